// Test support: the supplicant's network blocks, as its control interface
// shows them, for a FakeSupplicant handler.
#ifndef FAKENETWORKBLOCKS_H
#define FAKENETWORKBLOCKS_H

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wctest {

// Answers ADD_NETWORK, SET_NETWORK, GET_NETWORK, SELECT_NETWORK,
// ENABLE_NETWORK, DISABLE_NETWORK, REMOVE_NETWORK, LIST_NETWORKS (with
// LAST_ID=, cut at a whole line past 4 KiB), DISCONNECT, RECONNECT and STATUS in the
// formats of wpa_supplicant 2.10. Nothing happens on its own: after
// SELECT_NETWORK the state stays SCANNING until the test calls associate()
// or rejectKey(), which also send the supplicant's events to the sink.
// Safe to use from the server's thread and the test's at once.
class FakeNetworkBlocks {
public:
    struct Network {
        int id;
        std::map<std::string, std::string> fields;  // as SET_NETWORK gave them
        bool isEnabled;
        bool isTempDisabled;
    };

    // The reply to `command`, or "" when it is none of the commands above.
    std::string reply(const std::string& command);

    // A whole supplicant's handler: these blocks, "OK" to SCAN, `scanReply()`
    // to SCAN_RESULTS, "UNKNOWN COMMAND" to the rest. `seen` (may be empty)
    // sees every command after the blocks have answered it. A SCAN sends
    // CTRL-EVENT-SCAN-STARTED and, unless scans never end,
    // CTRL-EVENT-SCAN-RESULTS to the sink before its "OK".
    std::function<std::string(const std::string&)> scanningHandler(
        std::function<std::string()> scanReply, std::function<void(const std::string&)> seen = {});

    // Where events go ("CTRL-EVENT-..."), e.g. FakeSupplicant::sendEvent.
    void setEventSink(std::function<void(const std::string&)> sink);
    // Scans that start and never end (a supplicant whose driver hangs).
    void setScansEnd(bool isEnding);

    // A network block that is already there (another run's, or the system's).
    int add(const std::map<std::string, std::string>& fields, bool isEnabled = true);
    // A supplicant that restarted with nothing configured.
    void clear();
    // The supplicant on a network of its own configuration, by itself, as a
    // device's supplicant is once it has started: free to connect, connected.
    void connectOwn(int id);

    // The selected network reaches COMPLETED, now or in the reply to the
    // `status`-th STATUS from now.
    void associate();
    void associateAtStatus(int status);
    // The selected network's 4-way handshake fails: it is disabled for a while
    // ("[TEMP-DISABLED]", reason WRONG_KEY) and the state falls back.
    void rejectKey();
    // The same after repeated failed attempts to reach it (reason CONN_FAILED).
    void failConnections();

    std::vector<Network> networks() const;
    std::string state() const;
    bool isDisconnected() const;

private:
    std::string status() const;
    Network* find(int id);
    std::string replyLocked(const std::string& command, std::vector<std::string>& events);
    std::string listNetworks(const std::string& lastId) const;
    void tempDisable(const char* reason);
    std::string connectedEvent() const;
    void send(const std::vector<std::string>& events);

    mutable std::mutex m_mutex;
    std::vector<Network> m_networks;
    int m_nextId = 0;
    int m_currentId = -1;
    std::string m_state = "DISCONNECTED";
    bool m_isDisconnected = true;  // as the device's start-up leaves it
    int m_statusesToAssociation = 0;
    bool m_isScanEnding = true;
    std::function<void(const std::string&)> m_sink;
};

}  // namespace wctest

#endif
