/*
 * Listens on a control connection and tells events from replies by their leading '<'. attach() has
 * to succeed first; until then the calls that use the connection return false. waitForEvent() only
 * looks at an event and leaves it for next() to take, while both discard replies. Events and
 * replies feed one count, which is where the answer to isAlive()'s PING shows.
 */
#include "SupplicantEvents.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include <wpa_ctrl.h>

#include "wpa_console.h"

namespace {

// The supplicant's own buffers hold 4 KiB; a longer datagram would be cut.
const std::size_t EVENT_SIZE = 4096;

long long nowMs() {
    timespec now{};
    // Monotonic, so setting the system's clock neither stretches nor cuts a wait.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

SupplicantEvents::SupplicantEvents() : m_pCtrl(nullptr), m_messagesHeard(0) {}

SupplicantEvents::~SupplicantEvents() {
    close();
}

// Drops an earlier connection first, but keeps the count of messages, which runs on over
// reattachments.
bool SupplicantEvents::attach() {
    close();
    const std::string path = wpa_console::socketPath();
    m_pCtrl = wpa_ctrl_open(path.c_str());
    if (m_pCtrl == nullptr) {
        return false;
    }
    const int fd = wpa_ctrl_get_fd(m_pCtrl);
    // Keeps the socket from passing to a program this process starts.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);

    // wpa_ctrl_attach() would wait up to 10 s for the answer; the wait here is the console's.
    bool isAttached = false;
    if (sendNow("ATTACH") == 0) {
        const long long deadline = nowMs() + wpa_console::replyTimeout();
        for (;;) {
            const long long left = deadline - nowMs();
            pollfd pfd = {fd, POLLIN, 0};
            const int ready = left > 0 ? poll(&pfd, 1, static_cast<int>(left)) : 0;
            // The deadline is fixed outside the loop, so repeated signals cannot prolong the wait.
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            char reply[16];
            // One byte is held back for the NUL. A timeout or a failed poll gives -1 and ends as
            // not attached, like an answer other than "OK\n".
            const ssize_t length = ready > 0 ? recv(fd, reply, sizeof(reply) - 1, 0) : -1;
            if (length >= 0) {
                reply[length] = '\0';
                m_messagesHeard++;
                isAttached = strcmp(reply, "OK\n") == 0;
            }
            break;
        }
    }
    if (!isAttached) {
        wpa_ctrl_close(m_pCtrl);
        m_pCtrl = nullptr;
    }
    return isAttached;
}

void SupplicantEvents::close() {
    if (m_pCtrl == nullptr) {
        return;
    }
    // Unanswered: the supplicant also drops a listener whose socket is gone.
    sendNow("DETACH");
    wpa_ctrl_close(m_pCtrl);
    m_pCtrl = nullptr;
}

// Replies queued ahead of an event are dropped on the way to it: "PONG\n" followed by "<3>text"
// gives "text" in a single call.
bool SupplicantEvents::next(std::string& event) {
    while (m_pCtrl != nullptr && wpa_ctrl_pending(m_pCtrl) > 0) {
        char buffer[EVENT_SIZE];
        size_t length = sizeof(buffer) - 1;
        if (wpa_ctrl_recv(m_pCtrl, buffer, &length) != 0) {
            return false;
        }
        buffer[length] = '\0';
        m_messagesHeard++;
        // "<N>text" is an event; anything else answers a command sent here.
        if (buffer[0] != '<') {
            continue;
        }
        const char* text = buffer + 1;
        while (*text >= '0' && *text <= '9') {
            text++;
        }
        if (*text == '>') {
            event.assign(text + 1);
            return true;
        }
    }
    return false;
}

bool SupplicantEvents::waitForEvent(int milliseconds) {
    if (m_pCtrl == nullptr) {
        return false;
    }
    const int fd = wpa_ctrl_get_fd(m_pCtrl);
    // Zero or less still polls once, so an event already queued is reported.
    const long long deadline = nowMs() + (milliseconds > 0 ? milliseconds : 0);
    for (;;) {
        pollfd pfd = {fd, POLLIN, 0};
        const long long left = deadline - nowMs();
        const int ready = poll(&pfd, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char head[2];
        // Peeking matters: a plain read into two bytes would take the whole datagram and lose the
        // rest of the event.
        const ssize_t length = recv(fd, head, sizeof(head), MSG_PEEK | MSG_DONTWAIT);
        if (length < 0) {
            return false;
        }
        if (length > 0 && head[0] == '<') {
            return true;
        }
        // The answer to a PING or a posted command: the supplicant is there, nothing more.
        char reply[EVENT_SIZE];
        // The reply has to be taken off the queue, or poll() would return at once for it over and
        // over until the deadline.
        if (recv(fd, reply, sizeof(reply), MSG_DONTWAIT) >= 0) {
            m_messagesHeard++;
        }
    }
}

// True means that the PING could be queued, not that it was answered; an answer only shows later,
// as messagesHeard() grows.
bool SupplicantEvents::isAlive() {
    if (m_pCtrl == nullptr) {
        return false;
    }
    // A full queue is a supplicant that is there but does not read.
    const int error = sendNow("PING");
    return error == 0 || error == EAGAIN || error == EWOULDBLOCK;
}

bool SupplicantEvents::isReachable() {
    struct wpa_ctrl* pCtrl = wpa_ctrl_open(wpa_console::socketPath().c_str());
    if (pCtrl == nullptr) {
        return false;
    }
    wpa_ctrl_close(pCtrl);
    return true;
}

bool SupplicantEvents::post(const char* command) {
    return m_pCtrl != nullptr && sendNow(command) == 0;
}

// Needs an open connection: each caller checks m_pCtrl before it gets here.
int SupplicantEvents::sendNow(const char* command) {
    if (send(wpa_ctrl_get_fd(m_pCtrl), command, strlen(command), MSG_DONTWAIT) >= 0) {
        return 0;
    }
    return errno;
}
