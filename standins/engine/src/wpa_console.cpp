/*
 * Sends text commands to wpa_supplicant over its control socket and, over a second socket, waits
 * for the events it pushes. execute() opens the command socket on demand through connect(), sends
 * one datagram and reads until a reply or the deadline; when no reply can be read it closes the
 * socket, so the next call starts on a new one. attach() must succeed before waitForEvent() can
 * report anything. The directory, interface and timeout are shared by all consoles, while each
 * console has its own two sockets.
 */
#include "wpa_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <wpa_ctrl.h>

#include "DevicePrint.h"
#include "EngineNames.h"
#include "WpaEvents.h"

namespace {

std::string g_directory = "/var/run/wpa_supplicant";
// Empty: the engine's interface.
std::string g_interface;
unsigned int g_replyTimeoutMs = 5000;

// Monotonic, so setting the wall clock neither stretches nor cuts a deadline. 12 s and 345678901
// ns give 12345.
long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// "<N>..." is an event the supplicant pushes on its own, not a reply.
bool isEvent(const char* head, std::size_t length) {
    if (length < 3 || head[0] != '<') {
        return false;
    }
    // At least one digit must stand between the brackets: "<3>CTRL" stops at i = 2 on '>' and is
    // an event, while "<>x" stops at i = 1 and is not.
    std::size_t i = 1;
    while (i < length && std::isdigit(static_cast<unsigned char>(head[i]))) {
        ++i;
    }
    return i > 1 && i < length && head[i] == '>';
}

// Diagnostics name only the command word: arguments may carry secrets.
int wordLength(const char* cmd) {
    return static_cast<int>(std::strcspn(cmd, " "));
}

// "FAIL" is matched as a prefix, so a longer text such as "FAIL-BUSY\n" counts too; the other text
// must match whole.
bool isFailure(const char* reply) {
    return std::strncmp(reply, "FAIL", 4) == 0 || std::strcmp(reply, "UNKNOWN COMMAND\n") == 0;
}

}  // namespace

wpa_console::wpa_console() : m_pCtrl(nullptr), m_isUnreachableReported(false), m_pMonitor(nullptr) {}

wpa_console::~wpa_console() {
    detach();
    disconnect();
}

// A socket that is already open stays on its old path; the new directory counts from the next
// open. Null restores the default.
void wpa_console::setControlDirectory(const char* dir) {
    g_directory = dir != nullptr ? dir : "/var/run/wpa_supplicant";
}

void wpa_console::setInterface(const char* ifname) {
    g_interface = ifname != nullptr ? ifname : "";
}

void wpa_console::setReplyTimeout(unsigned int milliseconds) {
    g_replyTimeoutMs = milliseconds;
}

std::string wpa_console::socketPath() {
    return g_directory + "/" + (g_interface.empty() ? std::string(EngineInterfaceName()) : g_interface);
}

unsigned int wpa_console::replyTimeout() {
    return g_replyTimeoutMs;
}

bool wpa_console::connect() {
    if (m_pCtrl != nullptr) {
        return true;
    }
    std::string path = socketPath();
    // wpa_ctrl_open() can fail without setting errno; clearing it keeps an older error out of the
    // message.
    errno = 0;
    m_pCtrl = wpa_ctrl_open(path.c_str());
    if (m_pCtrl == nullptr) {
        // Reported once per outage: the flag is cleared only by a successful open, so a caller
        // that keeps retrying does not flood the log.
        if (!m_isUnreachableReported) {
            DevicePrint::Print(DevicePrint::Stream_Error,
                               "wpa_console: cannot reach wpa_supplicant at %s: %s\n", path.c_str(),
                               errno != 0 ? std::strerror(errno) : "cannot connect");
            m_isUnreachableReported = true;
        }
        return false;
    }
    m_isUnreachableReported = false;
    int fd = wpa_ctrl_get_fd(m_pCtrl);
    // Programs this process starts must not inherit the socket. The flags are read first so that
    // the others are kept.
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    return true;
}

void wpa_console::disconnect() {
    if (m_pCtrl != nullptr) {
        wpa_ctrl_close(m_pCtrl);
        m_pCtrl = nullptr;
    }
}

BOOL wpa_console::execute(char* cmd, char* out) {
    // The size is assumed, not measured: a non-null `out` must have room for
    // WPA_CONSOLE_REPLY_SIZE bytes.
    return execute(cmd, out, out != nullptr ? WPA_CONSOLE_REPLY_SIZE : 0);
}

BOOL wpa_console::execute(const char* cmd, char* out, std::size_t outSize) {
    // With a reply buffer, TRUE is the failure; without one, TRUE is "OK".
    const bool wantsText = out != nullptr;
    const BOOL failed = wantsText ? TRUE : FALSE;
    // Emptied before the first early return, so a caller that ignores the result still finds a
    // terminated string.
    if (wantsText && outSize > 0) {
        out[0] = '\0';
    }
    if (cmd == nullptr || (wantsText && outSize == 0)) {
        return failed;
    }
    const std::size_t cmdLength = std::strlen(cmd);

    // A supplicant restarted since the last command refuses the old socket:
    // one fresh connection is tried before giving up.
    bool isSent = false;
    int sendError = 0;
    for (int attempt = 0; attempt < 2 && !isSent; ++attempt) {
        if (!connect()) {
            return failed;
        }
        int fd = wpa_ctrl_get_fd(m_pCtrl);
        char stale[64];
        // Whatever is still queued, event or old reply, is thrown away before sending, so that the
        // next reply read belongs to this command.
        while (recv(fd, stale, sizeof stale, MSG_DONTWAIT) >= 0) {
        }
        // A full queue gives EAGAIN instead of blocking. The socket itself still works then, so it
        // is kept and no second attempt is made.
        if (send(fd, cmd, cmdLength, MSG_DONTWAIT) >= 0) {
            isSent = true;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            DevicePrint::Print(DevicePrint::Stream_Error,
                               "wpa_console: wpa_supplicant at %s takes no more commands\n",
                               socketPath().c_str());
            return failed;
        } else {
            // Saved before disconnect(), whose close may overwrite errno.
            sendError = errno;
            disconnect();
        }
    }
    if (!isSent) {
        DevicePrint::Print(DevicePrint::Stream_Error, "wpa_console: cannot send \"%.*s\" to %s: %s\n",
                           wordLength(cmd), cmd, socketPath().c_str(), std::strerror(sendError));
        return failed;
    }

    char okReply[16];
    char* reply = wantsText ? out : okReply;
    const std::size_t room = (wantsText ? outSize : sizeof okReply) - 1;  // one byte kept for the NUL
    // One deadline covers the whole wait: interrupted polls and skipped events use it up and do
    // not restart it. With a timeout of 0 no poll is made and the command counts as unanswered.
    const long long deadline = nowMs() + g_replyTimeoutMs;
    for (;;) {
        long long left = deadline - nowMs();
        pollfd pfd = {wpa_ctrl_get_fd(m_pCtrl), POLLIN, 0};
        int ready = left > 0 ? poll(&pfd, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            DevicePrint::Print(DevicePrint::Stream_Error,
                               "wpa_console: no reply to \"%.*s\" from %s within %u ms\n", wordLength(cmd),
                               cmd, socketPath().c_str(), g_replyTimeoutMs);
            // A late reply must not pass for the next command's: start afresh.
            disconnect();
            return failed;
        }
        // Peek first: the datagram's true length tells whether it fits.
        char head[16];
        // MSG_TRUNC returns the datagram's full length although only 16 bytes are copied, and
        // MSG_PEEK leaves it queued for the real read below.
        ssize_t full = recv(pfd.fd, head, sizeof head, MSG_PEEK | MSG_TRUNC);
        if (full < 0) {
            DevicePrint::Print(DevicePrint::Stream_Error,
                               "wpa_console: reading the reply to \"%.*s\" failed: %s\n", wordLength(cmd),
                               cmd, std::strerror(errno));
            disconnect();
            return failed;
        }
        const std::size_t fullLength = static_cast<std::size_t>(full);
        const std::size_t headLength = fullLength < sizeof head ? fullLength : sizeof head;
        size_t length = room;
        if (isEvent(head, headLength)) {
            char scratch[16];
            // A small buffer is enough to remove an event, because the rest of a datagram is
            // dropped once it is read.
            length = sizeof scratch;
            wpa_ctrl_recv(m_pCtrl, scratch, &length);
            continue;
        }
        if (wpa_ctrl_recv(m_pCtrl, reply, &length) != 0) {
            disconnect();
            return failed;
        }
        if (fullLength > room) {
            // Cut after the last whole line that fits.
            while (length > 0 && reply[length - 1] != '\n') {
                --length;
            }
        }
        reply[length] = '\0';
        break;
    }

    if (!wantsText) {
        return std::strcmp(reply, "OK\n") == 0 || std::strcmp(reply, "OK") == 0;
    }
    return isFailure(reply) ? TRUE : FALSE;
}

// wpa_ctrl_attach() would wait ten seconds for a stopped supplicant: the
// request is made here, bounded by the reply timeout.
bool wpa_console::attach() {
    // A repeated call replaces the earlier listener. Events get a socket apart from m_pCtrl, where
    // execute() would discard them.
    detach();
    m_pMonitor = wpa_ctrl_open(socketPath().c_str());
    if (m_pMonitor == nullptr) {
        return false;
    }
    const int fd = wpa_ctrl_get_fd(m_pMonitor);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    const long long deadline = nowMs() + g_replyTimeoutMs;
    bool isAttached = send(fd, "ATTACH", 6, MSG_DONTWAIT) == 6;
    while (isAttached) {
        const long long left = deadline - nowMs();
        pollfd pfd = {fd, POLLIN, 0};
        if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            isAttached = false;
            break;
        }
        char reply[64];
        const ssize_t length = recv(fd, reply, sizeof reply - 1, 0);
        if (length < 0) {
            isAttached = false;
            break;
        }
        reply[length] = '\0';
        // Events may arrive ahead of the answer and are skipped; the first other datagram decides.
        if (!isEvent(reply, static_cast<std::size_t>(length))) {
            isAttached = std::strcmp(reply, "OK\n") == 0;
            break;
        }
    }
    // Closing on failure keeps the rule that a non-null m_pMonitor is an attached one, which
    // waitForEvent() relies on.
    if (!isAttached) {
        wpa_ctrl_close(m_pMonitor);
        m_pMonitor = nullptr;
    }
    return isAttached;
}

// Returns true at the first event whose name is in the list. Events read before it are consumed,
// so a later call cannot find them. Those queued since attach() count too, which lets a caller
// attach, start an action and then wait without missing a quick answer.
bool wpa_console::waitForEvent(const char* const names[], std::size_t count, unsigned int milliseconds) {
    if (m_pMonitor == nullptr) {
        return false;
    }
    const int fd = wpa_ctrl_get_fd(m_pMonitor);
    const long long deadline = nowMs() + milliseconds;
    for (;;) {
        const long long left = deadline - nowMs();
        pollfd pfd = {fd, POLLIN, 0};
        const int ready = left > 0 ? poll(&pfd, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char event[256];
        const ssize_t length = recv(fd, event, sizeof event - 1, 0);
        if (length <= 0) {
            return false;
        }
        event[length] = '\0';
        // "<3>CTRL-EVENT-SCAN-RESULTS ": the name follows the priority.
        const char* name = std::strchr(event, '>');
        // Text without a '>' is compared from its start.
        name = name != nullptr ? name + 1 : event;
        for (std::size_t i = 0; i < count; ++i) {
            if (isWpaEvent(name, names[i])) {
                return true;
            }
        }
    }
}

void wpa_console::detach() {
    if (m_pMonitor != nullptr) {
        // The supplicant drops a listener whose socket is gone; this only says so sooner.
        send(wpa_ctrl_get_fd(m_pMonitor), "DETACH", 6, MSG_DONTWAIT);
        wpa_ctrl_close(m_pMonitor);
        m_pMonitor = nullptr;
    }
}
