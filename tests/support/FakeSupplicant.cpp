/*
 * Runs a small datagram server on its own thread. The constructor binds the socket, opens a pipe
 * and starts serve(), which waits on both: a datagram is recorded and, unless silent, answered,
 * while a byte in the pipe stops the loop or makes it read m_isFrozen again. The setters and the
 * server share their state under m_mutex, which serve() releases while a handler runs and while it
 * sends.
 */
#include "FakeSupplicant.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace wctest {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

FakeSupplicant::FakeSupplicant(const std::string& dir, const std::string& ifname)
    : m_path(dir + "/" + ifname),
      m_fd(-1),
      m_stopPipe{-1, -1},
      m_isSilent(false),
      m_isFrozen(false),
      m_isDeferNext(false),
      m_hasHeld(false) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte is kept for the terminator. No system call has failed here, so errno is set by hand
    // for fail() to report.
    if (m_path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        fail("socket path " + m_path);
    }
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        fail("socket");
    }
    // A socket file left at this path would make bind() fail with EADDRINUSE.
    unlink(m_path.c_str());
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        close(m_fd);
        fail("bind " + m_path);
    }
    if (pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        close(m_fd);
        fail("pipe");
    }
    m_thread = std::thread(&FakeSupplicant::serve, this);
}

FakeSupplicant::~FakeSupplicant() {
    char stop = 's';
    if (write(m_stopPipe[1], &stop, 1) != 1) {
        std::perror("FakeSupplicant stop");
    }
    // The join comes before the closes, or serve() could poll a closed or reused descriptor. It
    // also waits for a running handler, so whatever the handler uses must still exist.
    m_thread.join();
    close(m_stopPipe[0]);
    close(m_stopPipe[1]);
    close(m_fd);
    unlink(m_path.c_str());
}

void FakeSupplicant::setReply(const std::string& command, const std::string& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[command] = reply;
}

void FakeSupplicant::setHandler(Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handler = std::move(handler);
}

void FakeSupplicant::setSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_isSilent = silent;
}

void FakeSupplicant::setFrozen(bool frozen) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_isFrozen = frozen;
    }
    // The server looks again at what it should read.
    char wake = 'w';
    if (write(m_stopPipe[1], &wake, 1) != 1) {
        std::perror("FakeSupplicant wake");
    }
}

void FakeSupplicant::deferNextReply() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_isDeferNext = true;
}

// Unlike sendEvent(), this adds no "<3>", so the caller includes it, and it does not look at the
// listeners. While the server is silent the event stays queued.
void FakeSupplicant::queueEvent(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
}

void FakeSupplicant::sendEvent(const std::string& event) {
    const std::string datagram = "<3>" + event;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        // MSG_DONTWAIT keeps a listener with a full queue from blocking here with the lock held;
        // it misses this event but stays attached. ECONNREFUSED and ENOENT mean its socket is
        // closed or its file is gone.
        const ssize_t sent =
            sendto(m_fd, datagram.data(), datagram.size(), MSG_DONTWAIT,
                   reinterpret_cast<const sockaddr*>(it->data()), static_cast<socklen_t>(it->size()));
        if (sent < 0 && (errno == ECONNREFUSED || errno == ENOENT)) {
            it = m_listeners.erase(it);
        } else {
            ++it;
        }
    }
}

std::size_t FakeSupplicant::listenerCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listeners.size();
}

// Called with the lock held.
bool FakeSupplicant::attachOrDetach(const std::string& command, const std::vector<char>& from,
                                    std::string* pReply) {
    // A reply set for ATTACH or DETACH turns this off, and the command then goes the usual way, to
    // the handler if there is one.
    if ((command != "ATTACH" && command != "DETACH") || m_replies.count(command) > 0) {
        return false;
    }
    auto it = std::find(m_listeners.begin(), m_listeners.end(), from);
    // A second ATTACH adds no second entry, so an event is sent once per listener; DETACH from an
    // unknown sender still gets OK.
    if (command == "ATTACH" && it == m_listeners.end()) {
        m_listeners.push_back(from);
    } else if (command == "DETACH" && it != m_listeners.end()) {
        m_listeners.erase(it);
    }
    *pReply = "OK\n";
    return true;
}

std::vector<std::string> FakeSupplicant::commands() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::vector<std::pair<std::string, std::string>> FakeSupplicant::received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<std::string, std::string>> all;
    // Both vectors grow together under one lock in serve(), so index i is the same datagram in
    // each.
    for (std::size_t i = 0; i < m_commands.size(); i++) {
        all.emplace_back(m_senders[i], m_commands[i]);
    }
    return all;
}

// Counts from construction, not from this call, so it returns at once when enough have come. True
// means recorded, not necessarily answered.
bool FakeSupplicant::waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_arrived.wait_for(lock, timeout, [&] { return m_commands.size() >= count; });
}

std::string FakeSupplicant::replyTo(const std::string& command) {
    auto it = m_replies.find(command);
    if (it != m_replies.end()) {
        return it->second;
    }
    if (command == "SCAN") {
        return "OK\n";
    }
    if (command == "PING") {
        return "PONG\n";
    }
    if (command == "SCAN_RESULTS") {
        return "bssid / frequency / signal level / flags / ssid\n";
    }
    return "UNKNOWN COMMAND\n";
}

void FakeSupplicant::serve() {
    std::vector<char> buffer(65536);
    for (;;) {
        bool frozen;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            frozen = m_isFrozen;
        }
        // poll() skips a negative descriptor, so a frozen server leaves its datagrams in the
        // kernel while the pipe can still wake or stop it.
        pollfd fds[2] = {{frozen ? -1 : m_fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("FakeSupplicant poll");
            return;
        }
        // The pipe goes first, so a stop is not held up by waiting commands. One byte is read per
        // pass; 's' or a failed read ends the thread, 'w' goes round to read m_isFrozen.
        if (fds[1].revents != 0) {
            char what = 's';
            if (read(m_stopPipe[0], &what, 1) != 1 || what == 's') {
                return;
            }
            continue;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        sockaddr_un from{};
        socklen_t fromLen = sizeof from;
        ssize_t n =
            recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            continue;
        }
        std::string command(buffer.data(), static_cast<std::size_t>(n));
        const std::vector<char> sender(reinterpret_cast<char*>(&from),
                                       reinterpret_cast<char*>(&from) + fromLen);
        std::vector<std::string> events;
        std::string reply;
        Handler handler;
        bool silent;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commands.push_back(command);
            // sun_path need not end in a zero byte, so the length is bounded. A sender with no
            // bound path is recorded as "".
            m_senders.emplace_back(from.sun_path, strnlen(from.sun_path, sizeof from.sun_path));
            silent = m_isSilent;
            if (!silent) {
                events.swap(m_events);
                if (!attachOrDetach(command, sender, &reply)) {
                    handler = m_handler;
                    if (!handler) {
                        reply = replyTo(command);
                    }
                }
            }
        }
        m_arrived.notify_all();
        if (silent) {
            continue;
        }
        // Outside the lock, so a handler may use the setters.
        if (handler) {
            reply = handler(command);
        }
        std::string held;
        std::vector<char> heldAddress;
        bool hasHeld;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // With deferNextReply() and then commands A and B, A's reply and address are stored
            // and nothing is sent. On B the flag is off, so A's reply goes to A's sender first and
            // then B's reply to B's.
            if (m_isDeferNext) {
                m_isDeferNext = false;
                m_hasHeld = true;
                m_heldReply = reply;
                m_heldAddress.assign(reinterpret_cast<char*>(&from),
                                     reinterpret_cast<char*>(&from) + fromLen);
                continue;
            }
            hasHeld = m_hasHeld;
            m_hasHeld = false;
            held.swap(m_heldReply);
            heldAddress.swap(m_heldAddress);
        }
        if (hasHeld) {
            sendto(m_fd, held.data(), held.size(), 0, reinterpret_cast<sockaddr*>(heldAddress.data()),
                   static_cast<socklen_t>(heldAddress.size()));
        }
        for (const std::string& event : events) {
            sendto(m_fd, event.data(), event.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
        }
        sendto(m_fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}

}  // namespace wctest
