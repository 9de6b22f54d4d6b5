/*
 * Keeps a table of network blocks in memory and answers control commands about it as text, while
 * the test moves the connection state by direct calls. A command enters through reply(), which
 * locks m_mutex and hands it to replyLocked(); that changes the state and has status() or
 * listNetworks() write the longer answers. Events are gathered in a local vector under the lock
 * and passed to send() once it is released. find(), connectedEvent(), status(), listNetworks() and
 * replyLocked() take no lock themselves and rely on the caller holding it. m_currentId is the
 * selected block's id, or -1 for none.
 */
#include "FakeNetworkBlocks.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace wctest {

namespace {

const char* const kAddress = "02:00:00:00:01:00";
// The supplicant's own reply buffer.
const std::size_t kReplySize = 4096;

// A network id the way the supplicant reads it; -1 when it is none.
int idOf(const std::string& text) {
    // At most six digits, so atoi() cannot overflow an int. "12" gives 12, while "all", "-1" and a
    // missing word give -1, which matches no block because ids count up from 0.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::atoi(text.c_str());
}

// The name as LIST_NETWORKS and STATUS print it: quoted text as it is, hex
// decoded, bytes outside printable ASCII as \xNN.
std::string ssidText(const std::string& value) {
    std::string bytes;
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        bytes = value.substr(1, value.size() - 2);
    } else {
        // Two digits make one byte, so 486f6d65 becomes "Home"; an odd digit at the end is
        // ignored.
        for (std::string::size_type i = 0; i + 1 < value.size(); i += 2) {
            bytes += static_cast<char>(std::strtol(value.substr(i, 2).c_str(), nullptr, 16));
        }
    }
    std::string text;
    // Unsigned, so a byte above 127 prints as two hex digits and fits the buffer below: four
    // characters and the terminator. A backslash is escaped too, as \x5c, which keeps it apart
    // from the start of an escape.
    for (unsigned char c : bytes) {
        if (c >= 32 && c <= 126 && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            text += escaped;
        }
    }
    return text;
}

}  // namespace

// The pointer leads into m_networks, so it holds only until a block is added or removed, and only
// while m_mutex stays locked.
FakeNetworkBlocks::Network* FakeNetworkBlocks::find(int id) {
    for (Network& network : m_networks) {
        if (network.id == id) {
            return &network;
        }
    }
    return nullptr;
}

void FakeNetworkBlocks::setEventSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

// Outside the lock: the sink may call back.
void FakeNetworkBlocks::send(const std::vector<std::string>& events) {
    // Copied once, so a whole batch goes to the same sink even if setEventSink() runs meanwhile.
    // Callers must have released m_mutex, which is not recursive. Without a sink the events are
    // dropped.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_sink;
    }
    for (const std::string& event : events) {
        if (sink) {
            sink(event);
        }
    }
}

// Ids are handed out in rising order and not reused after a removal; only clear() starts again
// from 0.
int FakeNetworkBlocks::add(const std::map<std::string, std::string>& fields, bool isEnabled) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_networks.push_back(Network{m_nextId, fields, isEnabled, false});
    return m_nextId++;
}

// The event sink and the setScansEnd() choice survive this.
void FakeNetworkBlocks::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_networks.clear();
    m_nextId = 0;
    m_currentId = -1;
    m_state = "DISCONNECTED";
    m_isDisconnected = true;
    m_statusesToAssociation = 0;
}

// Empty when m_currentId matches no block. The id_str value is stored with its quotes, which
// substr() strips: "home" in quotes is sent as bare home.
std::string FakeNetworkBlocks::connectedEvent() const {
    for (const Network& network : m_networks) {
        if (network.id == m_currentId) {
            auto bssid = network.fields.find("bssid");
            auto idStr = network.fields.find("id_str");
            return "CTRL-EVENT-CONNECTED - Connection to " +
                   (bssid != network.fields.end() ? bssid->second : std::string("02:00:00:00:00:00")) +
                   " completed [id=" + std::to_string(network.id) + " id_str=" +
                   (idStr != network.fields.end() ? idStr->second.substr(1, idStr->second.size() - 2) : "") +
                   "]";
        }
    }
    return "";
}

void FakeNetworkBlocks::associate() {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With no network selected, neither the state changes nor an event goes out.
        if (m_currentId >= 0) {
            m_state = "COMPLETED";
            events.push_back(connectedEvent());
        }
    }
    send(events);
}

// Sends no event and does not check the id, so add the block first and pass the id that add()
// returned.
void FakeNetworkBlocks::connectOwn(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_currentId = id;
    m_state = "COMPLETED";
    m_isDisconnected = false;
}

// 1 means the very next STATUS; 0 cancels a pending count.
void FakeNetworkBlocks::associateAtStatus(int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusesToAssociation = status;
}

void FakeNetworkBlocks::rejectKey() {
    tempDisable("WRONG_KEY");
}

void FakeNetworkBlocks::failConnections() {
    tempDisable("CONN_FAILED");
}

void FakeNetworkBlocks::tempDisable(const char* reason) {
    std::vector<std::string> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Network* network = find(m_currentId);
        // No network is selected, so there is nothing to fail and no event to send.
        if (network == nullptr) {
            return;
        }
        // isEnabled stays as it was, so the block is listed as [TEMP-DISABLED] without [DISABLED].
        network->isTempDisabled = true;
        m_state = "DISCONNECTED";
        m_currentId = -1;
        auto ssid = network->fields.find("ssid");
        events.push_back("CTRL-EVENT-SSID-TEMP-DISABLED id=" + std::to_string(network->id) + " ssid=\"" +
                         (ssid != network->fields.end() ? ssidText(ssid->second) : "") +
                         "\" auth_failures=1 duration=10 reason=" + reason);
    }
    send(events);
}

std::vector<FakeNetworkBlocks::Network> FakeNetworkBlocks::networks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_networks;
}

std::string FakeNetworkBlocks::state() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

bool FakeNetworkBlocks::isDisconnected() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_isDisconnected;
}

std::string FakeNetworkBlocks::status() const {
    std::ostringstream out;
    // The network's details appear only once connected; in other states the reply holds just the
    // lines after this block.
    if (m_state == "COMPLETED") {
        for (const Network& network : m_networks) {
            if (network.id != m_currentId) {
                continue;
            }
            auto bssid = network.fields.find("bssid");
            if (bssid == network.fields.end()) {
                bssid = network.fields.find("bssid_hint");
            }
            auto ssid = network.fields.find("ssid");
            out << "bssid=" << (bssid != network.fields.end() ? bssid->second : "02:00:00:00:00:00") << "\n"
                << "freq=2412\n"
                << "ssid=" << (ssid != network.fields.end() ? ssidText(ssid->second) : "") << "\n"
                << "id=" << network.id << "\n";
            auto idStr = network.fields.find("id_str");
            if (idStr != network.fields.end()) {
                out << "id_str=" << idStr->second.substr(1, idStr->second.size() - 2) << "\n";
            }
            out << "mode=station\nwifi_generation=4\npairwise_cipher=CCMP\ngroup_cipher=CCMP\n"
                << "key_mgmt=WPA2-PSK\n";
        }
    }
    out << "wpa_state=" << m_state << "\naddress=" << kAddress
        << "\nuuid=c3bd1c19-1a1e-5f0f-a5c4-6e4e50ff6b4d\n";
    return out.str();
}

std::string FakeNetworkBlocks::listNetworks(const std::string& lastId) const {
    // -1 lists from the start. LAST_ID=3 continues with id 4, which works as paging because blocks
    // are kept in order of rising id.
    int after = -1;
    if (lastId.compare(0, 8, "LAST_ID=") == 0) {
        after = std::atoi(lastId.c_str() + 8);
    }
    std::string out = "network id / ssid / bssid / flags\n";
    for (const Network& network : m_networks) {
        if (after != -1 && network.id <= after) {
            continue;
        }
        auto ssid = network.fields.find("ssid");
        auto bssid = network.fields.find("bssid");
        const std::string line =
            std::to_string(network.id) + "\t" + (ssid != network.fields.end() ? ssidText(ssid->second) : "") +
            "\t" + (bssid != network.fields.end() ? bssid->second : "any") + "\t" +
            (network.id == m_currentId ? "[CURRENT]" : "") + (network.isEnabled ? "" : "[DISABLED]") +
            (network.isTempDisabled ? "[TEMP-DISABLED]" : "") + "\n";
        // Keeps the reply below 4096 bytes: at 4050 a line of 45 still fits and one of 46 ends the
        // page. The client gets the rest by sending the last id it saw.
        if (out.size() + line.size() >= kReplySize) {
            break;
        }
        out += line;
    }
    return out;
}

std::string FakeNetworkBlocks::reply(const std::string& command) {
    std::vector<std::string> events;
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answer = replyLocked(command, events);
    }
    // Sent before the answer is returned, so the sink sees a command's events ahead of its reply.
    send(events);
    return answer;
}

std::string FakeNetworkBlocks::replyLocked(const std::string& command, std::vector<std::string>& events) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;

    if (verb == "ADD_NETWORK") {
        // A new block starts disabled, as in the supplicant.
        m_networks.push_back(Network{m_nextId, {}, false, false});
        return std::to_string(m_nextId++) + "\n";
    }
    if (verb == "LIST_NETWORKS") {
        std::string lastId;
        words >> lastId;
        return listNetworks(lastId);
    }
    if (verb == "STATUS") {
        // After associateAtStatus(2) the first STATUS counts down to 1 and the second to 0,
        // completing before status() runs, so that same reply already says COMPLETED. If no
        // network is selected at that moment, the count is used up without effect.
        if (m_statusesToAssociation > 0 && --m_statusesToAssociation == 0 && m_currentId >= 0) {
            m_state = "COMPLETED";
            events.push_back(connectedEvent());
        }
        return status();
    }
    if (verb == "DISCONNECT") {
        m_isDisconnected = true;
        m_currentId = -1;
        m_state = "DISCONNECTED";
        return "OK\n";
    }
    // Free to connect again; nothing is in range here, so it scans.
    if (verb == "RECONNECT") {
        // No block is selected here, so after a DISCONNECT associate() does nothing until
        // SELECT_NETWORK or connectOwn() names one.
        m_isDisconnected = false;
        m_state = "SCANNING";
        return "OK\n";
    }

    std::string idText;
    words >> idText;
    // The remaining verbs take an id as their second word. Null is not yet an error, since "all"
    // is valid for two of them and an unknown verb must reach the empty answer at the end.
    Network* network = find(idOf(idText));
    if (verb == "SET_NETWORK" || verb == "GET_NETWORK") {
        std::string field;
        words >> field;
        if (network == nullptr || field.empty()) {
            return "FAIL\n";
        }
        if (verb == "GET_NETWORK") {
            auto value = network->fields.find(field);
            if (value != network->fields.end()) {
                return value->second;
            }
            // Numbers have a value whether set or not.
            return field == "priority"   ? "0"
                   : field == "disabled" ? (network->isEnabled ? "0" : "1")
                                         : "FAIL\n";
        }
        std::string value;
        // Takes the rest of the line, so a quoted name with spaces stays whole.
        std::getline(words >> std::ws, value);
        if (value.empty()) {
            return "FAIL\n";
        }
        network->fields[field] = value;
        return "OK\n";
    }
    if (verb == "SELECT_NETWORK") {
        if (network == nullptr) {
            return "FAIL\n";
        }
        m_isDisconnected = false;
        // Selecting the current network again keeps its state, even COMPLETED, and leaves the
        // other blocks enabled.
        if (network->id == m_currentId && m_state != "DISCONNECTED") {
            return "OK\n";  // "Already associated with the selected network - do nothing"
        }
        // Selecting one block disables all the others.
        for (Network& other : m_networks) {
            other.isEnabled = other.id == network->id;
        }
        m_currentId = network->id;
        m_state = "SCANNING";
        return "OK\n";
    }
    if (verb == "ENABLE_NETWORK" || verb == "DISABLE_NETWORK") {
        const bool isAll = idText == "all";
        if (network == nullptr && !isAll) {
            return "FAIL\n";
        }
        for (Network& each : m_networks) {
            // isAll is tested first because network may be null then.
            if (isAll || each.id == network->id) {
                each.isEnabled = verb == "ENABLE_NETWORK";
                // Enabling lifts a temporary disable; disabling leaves the mark in place.
                each.isTempDisabled = each.isTempDisabled && !each.isEnabled;
            }
        }
        return "OK\n";
    }
    if (verb == "REMOVE_NETWORK") {
        if (network == nullptr) {
            return "FAIL\n";
        }
        // Done before the erase, which invalidates network.
        if (network->id == m_currentId) {
            m_currentId = -1;
            m_state = "DISCONNECTED";
        }
        // The pointer's distance from the start of the vector is the block's index.
        m_networks.erase(m_networks.begin() + (network - m_networks.data()));
        return "OK\n";
    }
    return "";
}

void FakeNetworkBlocks::setScansEnd(bool isEnding) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_isScanEnding = isEnding;
}

std::function<std::string(const std::string&)> FakeNetworkBlocks::scanningHandler(
    std::function<std::string()> scanReply, std::function<void(const std::string&)> seen) {
    // The handler keeps a pointer to this object, which must outlive it. `seen` and `scanReply`
    // run without the lock, so they may call back into the blocks.
    return [this, scanReply, seen](const std::string& command) -> std::string {
        std::string answer = reply(command);
        if (seen) {
            seen(command);
        }
        // An empty answer means the blocks did not know the command, so it is handled below.
        if (!answer.empty()) {
            return answer;
        }
        if (command == "SCAN") {
            bool isEnding;
            {
                // Held only to read the flag, because send() takes the same mutex.
                std::lock_guard<std::mutex> lock(m_mutex);
                isEnding = m_isScanEnding;
            }
            std::vector<std::string> events = {"CTRL-EVENT-SCAN-STARTED "};
            if (isEnding) {
                events.push_back("CTRL-EVENT-SCAN-RESULTS ");
            }
            send(events);
            return "OK\n";
        }
        if (command == "PING") {
            return "PONG\n";
        }
        if (command == "SCAN_RESULTS") {
            return scanReply();
        }
        return "UNKNOWN COMMAND\n";
    };
}

}  // namespace wctest
