// NetworkBlocks: our block in the supplicant, written, selected, kept or removed.
#include "NetworkBlocks.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AdapterConstants.h"
#include "AdapterSecrets.h"
#include "Logger.h"
#include "SupplicantEvents.h"
#include "SupplicantGateway.h"
#include "SupplicantText.h"
#include "wpa_console.h"

namespace {

// A supplicant with more blocks than this has more than a device configures.
const std::size_t MAX_NETWORKS = 1024;
// The longest line of "LIST_NETWORKS": an id, a 32-byte name at four
// characters a byte, a BSSID and every flag. A reply with room for one more
// was not cut.
const std::size_t LIST_LINE_MAX = 256;

using supplicant_text::NetworkLine;
using supplicant_text::SHORT_REPLY_SIZE;

}  // namespace

NetworkBlocks::NetworkBlocks(SupplicantGateway& gateway)
    : m_gateway(gateway),
      m_state(State_None),
      m_ownId(-1),
      m_others(),
      m_enabledOthers(),
      m_wasFree(false),
      m_isPrepared(false) {}

const char* NetworkBlocks::nameOf(State state) {
    switch (state) {
        case State_Added:
            return "added";
        case State_Selected:
            return "selected";
        case State_Kept:
            return "kept";
        default:
            return "none";
    }
}

void NetworkBlocks::enter(State state, const char* why) {
    if (state != m_state) {
        Logger::Write(LOG_FILE, "blocks: %s -> %s (%s) \n", nameOf(m_state), nameOf(state), why);
    }
    m_state = state;
    if (state == State_None) {
        m_ownId = -1;
        m_enabledOthers.clear();
    }
}

bool NetworkBlocks::prepare() {
    Found found;
    if (!find(&found)) {
        Logger::Write(LOG_FILE, "LIST_NETWORKS failed \n");
        return false;
    }
    if (!found.ownIds.empty()) {
        // An earlier run's block: what it found before it came stands.
        restore(found.ownIds, found.toEnable, false, false, nullptr);
        m_wasFree = found.wasFree;
        for (Other& other : found.others) {
            other.isEnabled = other.isEnabled || std::find(found.toEnable.begin(), found.toEnable.end(),
                                                           other.id) != found.toEnable.end();
        }
    } else if (!readWasFree()) {
        return false;
    }
    m_others.swap(found.others);
    m_isPrepared = true;
    Logger::Write(LOG_FILE, "the supplicant was %s before this join \n",
                  m_wasFree ? "free to connect" : "told to stay disconnected");
    return m_gateway.isAnswering();
}

// Free unless someone told it to stay disconnected (or the interface is off).
bool NetworkBlocks::readWasFree() {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_gateway.ask("STATUS", reply, sizeof(reply)) != SupplicantGateway::Answer_OK) {
        return false;
    }
    m_wasFree = !supplicant_text::isStayingOff(supplicant_text::readWpaState(reply));
    return true;
}

bool NetworkBlocks::add(const std::vector<supplicant_block::Setting>& settings,
                        const supplicant_block::SecretFields& fields, const AdapterSecrets& secrets,
                        const UINT8* wepKey, std::size_t wepKeyLength) {
    char reply[SHORT_REPLY_SIZE];
    int id = -1;
    if (m_gateway.ask("ADD_NETWORK", reply, sizeof(reply)) != SupplicantGateway::Answer_OK ||
        !supplicant_text::readNetworkId(reply, &id)) {
        Logger::Write(LOG_FILE, "ADD_NETWORK failed \n");
        return false;
    }
    m_ownId = id;
    Logger::Write(LOG_FILE, "network id: %d \n", id);
    enter(State_Added, "ADD_NETWORK");
    for (const supplicant_block::Setting& setting : settings) {
        if (!m_gateway.setNetwork(id, setting.field, setting.value.c_str()) &&
            (setting.need == supplicant_block::Need_Required || !m_gateway.isAnswering())) {
            return false;
        }
    }
    if (!m_gateway.setNetwork(id, "id_str", supplicant_text::ownIdStr({}, m_wasFree).c_str())) {
        return false;
    }
    if (fields.isWEPKey && !m_gateway.setSecret(id, "wep_key0", wepKey, wepKeyLength)) {
        return false;
    }
    if (fields.isPSK && !m_gateway.setSecret(id, "psk", secrets.key(), secrets.keyLength())) {
        return false;
    }
    if (fields.isSAEPassword &&
        !m_gateway.setSecret(id, "sae_password", secrets.password(), secrets.passwordLength())) {
        return false;
    }
    if (fields.isEAPPassword &&
        !m_gateway.setSecret(id, "password", secrets.eapPassword(), secrets.eapPasswordLength())) {
        return false;
    }
    return !fields.isKeyPassphrase || m_gateway.setSecret(id, "private_key_passwd", secrets.keyPassphrase(),
                                                          secrets.keyPassphraseLength());
}

// Ours is tried alone: selecting it disables every other block. Those that
// were enabled are written into ours first, so that whoever removes it (this
// run or a later one) enables them again; a priority above theirs keeps the
// supplicant with ours once they are.
bool NetworkBlocks::select(SupplicantEvents& events, const std::string& frequencies) {
    for (const Other& other : m_others) {
        if (other.isEnabled) {
            m_enabledOthers.push_back(other.id);
        }
    }
    if (!m_enabledOthers.empty() &&
        !m_gateway.setNetwork(m_ownId, "id_str",
                              supplicant_text::ownIdStr(m_enabledOthers, m_wasFree).c_str())) {
        return false;
    }
    if (!raisePriority()) {
        return false;
    }
    if (!events.attach()) {
        Logger::Write(LOG_FILE,
                      "the supplicant's events are not heard: the join is read from its state alone \n");
    }
    if (frequencies.empty() ? !reselect() : !selectOn(frequencies)) {
        return false;
    }
    enter(State_Selected, "SELECT_NETWORK");
    return true;
}

bool NetworkBlocks::raisePriority() {
    if (m_others.empty()) {
        return true;
    }
    long highest = 0;
    for (const Other& other : m_others) {
        char reply[SHORT_REPLY_SIZE];
        const SupplicantGateway::Answer answer =
            m_gateway.getNetwork(other.id, "priority", reply, sizeof(reply));
        if (answer == SupplicantGateway::Answer_None) {
            return false;
        }
        const long priority = answer == SupplicantGateway::Answer_OK ? strtol(reply, nullptr, 10) : 0;
        highest = std::max(highest, std::min<long>(priority, INT_MAX - 1));
    }
    return m_gateway.setNetwork(m_ownId, "priority", std::to_string(highest + 1).c_str());
}

bool NetworkBlocks::selectOn(const std::string& frequencies) {
    const std::string command = "SELECT_NETWORK " + std::to_string(m_ownId) + " freq=" + frequencies;
    if (m_gateway.tell(command) == SupplicantGateway::Answer_OK) {
        return true;
    }
    // A supplicant that does not take the list still takes the block.
    return m_gateway.isAnswering() && reselect();
}

bool NetworkBlocks::reselect() {
    if (m_gateway.tell("SELECT_NETWORK " + std::to_string(m_ownId)) == SupplicantGateway::Answer_OK) {
        return true;
    }
    Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", m_ownId);
    return false;
}

// Ours, connected and above them in priority, stays; it no longer needs to
// name them, but keeps what was found for a later leave.
void NetworkBlocks::keep() {
    bool isEveryOneEnabled = true;
    for (int id : m_enabledOthers) {
        if (m_gateway.tell("ENABLE_NETWORK " + std::to_string(id)) != SupplicantGateway::Answer_OK) {
            Logger::Write(LOG_FILE, "ENABLE_NETWORK %d failed \n", id);
            isEveryOneEnabled = false;
            if (!m_gateway.isAnswering()) {
                break;
            }
        }
    }
    if (isEveryOneEnabled && !m_enabledOthers.empty()) {
        m_gateway.setNetwork(m_ownId, "id_str", supplicant_text::ownIdStr({}, m_wasFree).c_str());
    }
    m_enabledOthers.clear();
    m_isPrepared = false;
    enter(State_Kept, "connected");
}

// Also when ours was never added: an earlier run's block that the
// preparation took away may have been what the supplicant was connected to.
void NetworkBlocks::leave(bool isSilent, SupplicantEvents& events) {
    if (!m_isPrepared && m_ownId < 0) {
        return;
    }
    m_isPrepared = false;
    std::vector<int> own;
    if (m_ownId >= 0) {
        own.push_back(m_ownId);
    }
    restore(own, m_enabledOthers, m_wasFree, isSilent, &events);
    enter(State_None, "left");
}

void NetworkBlocks::forget() {
    m_isPrepared = false;
    if (m_state != State_None) {
        enter(State_None, "the supplicant lost it");
    }
}

int NetworkBlocks::removeOwn() {
    Found found;
    if (!find(&found)) {
        Logger::Write(LOG_FILE, "LIST_NETWORKS failed \n");
        return -1;
    }
    if (found.ownIds.empty()) {
        Logger::Write(LOG_FILE, "no network of ours in the supplicant \n");
        return 0;
    }
    restore(found.ownIds, found.toEnable, found.wasFree, false, nullptr);
    if (m_state != State_None) {
        enter(State_None, "left");
    }
    return m_gateway.isAnswering() ? static_cast<int>(found.ownIds.size()) : -1;
}

// The supplicant as found: disconnected from ours, ours gone, the blocks
// that ours disabled enabled, and connecting by itself again where it was
// free to. An unanswered command still waits in the supplicant's queue; the
// rest go on the events connection, for when it reads again.
void NetworkBlocks::restore(const std::vector<int>& ownIds, const std::vector<int>& toEnable, bool wasFree,
                            bool isSilent, SupplicantEvents* pEvents) {
    std::vector<std::string> commands(1, "DISCONNECT");
    for (int id : ownIds) {
        commands.push_back("REMOVE_NETWORK " + std::to_string(id));
    }
    for (int id : toEnable) {
        commands.push_back("ENABLE_NETWORK " + std::to_string(id));
    }
    if (wasFree) {
        commands.push_back("RECONNECT");
    }
    bool isAnswering = !isSilent;
    int notQueued = 0;
    for (const std::string& command : commands) {
        Logger::Write(LOG_FILE, "%s \n", command.c_str());
        if (isAnswering) {
            if (m_gateway.tell(command) == SupplicantGateway::Answer_Refused) {
                Logger::Write(LOG_FILE, "%s failed \n", command.c_str());
            }
            isAnswering = m_gateway.isAnswering();
        } else if (pEvents == nullptr || !pEvents->post(command.c_str())) {
            notQueued++;
        }
    }
    if (notQueued > 0) {
        Logger::Write(LOG_FILE, "%d of these could not reach the supplicant \n", notQueued);
    }
}

// Ours by their id_str, the others with their enabled state.
bool NetworkBlocks::find(Found* pFound) {
    std::vector<NetworkLine> lines;
    if (!listNetworks(&lines)) {
        return false;
    }
    pFound->hasMarker = false;
    pFound->wasFree = false;
    for (const NetworkLine& line : lines) {
        char value[SHORT_REPLY_SIZE];
        const SupplicantGateway::Answer answer =
            m_gateway.getNetwork(line.id, "id_str", value, sizeof(value));
        if (answer == SupplicantGateway::Answer_None) {
            return false;
        }
        bool wasFree = false;
        if (answer == SupplicantGateway::Answer_OK &&
            supplicant_text::readOwnIdStr(value, &pFound->toEnable, &wasFree)) {
            pFound->ownIds.push_back(line.id);
            pFound->wasFree = pFound->wasFree || wasFree;
            pFound->hasMarker = true;
        } else if (!line.isPersistent) {
            pFound->others.push_back(Other{line.id, !line.isDisabled});
        }
    }
    return true;
}

// Every block, page after page: a reply holds what fits in the console's
// buffer (and the supplicant's own 4 KiB), cut at a whole line.
bool NetworkBlocks::listNetworks(std::vector<NetworkLine>* pLines) {
    int lastId = -1;
    for (;;) {
        char command[48];
        snprintf(command, sizeof(command), lastId < 0 ? "LIST_NETWORKS" : "LIST_NETWORKS LAST_ID=%d", lastId);
        char reply[WPA_CONSOLE_REPLY_SIZE];
        if (m_gateway.ask(command, reply, sizeof(reply)) != SupplicantGateway::Answer_OK) {
            return false;
        }
        bool isMore = false;
        for (const NetworkLine& network : supplicant_text::readNetworkList(reply)) {
            // Each page must go on from the last: a list that does not is read no further.
            if (network.id > lastId && pLines->size() < MAX_NETWORKS) {
                pLines->push_back(network);
                lastId = network.id;
                isMore = true;
            }
        }
        if (!isMore || strlen(reply) + LIST_LINE_MAX < sizeof(reply)) {
            return true;
        }
    }
}
