// Test support: a stand-in wpa_supplicant control socket.
#ifndef FAKESUPPLICANT_H
#define FAKESUPPLICANT_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace wctest {

// A datagram server on the UNIX socket <dir>/<ifname> that speaks the
// supplicant's control protocol: one request datagram in, one reply datagram
// back to the sender. It serves on its own thread from construction to
// destruction.
//
// Replies: a handler, when set, answers every command; otherwise the reply set
// for the exact command; otherwise "OK\n" for SCAN, "PONG\n" for PING, the
// scan heading for SCAN_RESULTS and "UNKNOWN COMMAND\n" for anything else.
// "ATTACH" and "DETACH" are the server's own, as in the supplicant, unless a
// reply is set for them: the sender becomes a listener for sendEvent(), or no
// longer is.
class FakeSupplicant {
public:
    using Handler = std::function<std::string(const std::string& command)>;

    explicit FakeSupplicant(const std::string& dir, const std::string& ifname = "eth1");
    ~FakeSupplicant();

    const std::string& socketPath() const { return m_path; }

    void setReply(const std::string& command, const std::string& reply);
    void setHandler(Handler handler);
    // Received commands are recorded but never answered while silent.
    void setSilent(bool silent);
    // A stopped supplicant: while frozen nothing is read, so commands wait in
    // the socket's queue (the kernel's, of bounded length), and are answered
    // in order once thawed.
    void setFrozen(bool frozen);
    // Holds back the reply to the next command and sends it, to that command's
    // sender, right before the reply to the command after it: a late reply.
    void deferNextReply();
    // Sent as its own datagram ("<3>CTRL-EVENT-...") right before the next reply.
    void queueEvent(const std::string& event);
    // Sends "<3>" and the event to every attached listener now; a listener
    // whose socket is gone is dropped, as the supplicant drops it.
    void sendEvent(const std::string& event);
    std::size_t listenerCount() const;

    // Every command received so far, in order.
    std::vector<std::string> commands() const;
    // The same, each with the path of the socket that sent it.
    std::vector<std::pair<std::string, std::string>> received() const;
    // Waits until `count` commands have arrived; false if `timeout` passes first.
    bool waitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    FakeSupplicant(const FakeSupplicant&) = delete;
    FakeSupplicant& operator=(const FakeSupplicant&) = delete;

    void serve();
    std::string replyTo(const std::string& command);
    bool attachOrDetach(const std::string& command, const std::vector<char>& from, std::string* pReply);

    std::string m_path;
    int m_fd;
    int m_stopPipe[2];
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::map<std::string, std::string> m_replies;
    Handler m_handler;
    bool m_isSilent;
    bool m_isFrozen;
    std::vector<std::string> m_events;
    bool m_isDeferNext;
    bool m_hasHeld;
    std::string m_heldReply;
    std::vector<char> m_heldAddress;
    std::vector<std::string> m_commands;
    std::vector<std::string> m_senders;
    std::vector<std::vector<char>> m_listeners;  // their socket addresses
    std::thread m_thread;
};

}  // namespace wctest

#endif
