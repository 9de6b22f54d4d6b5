// WiFiCardAdapterWPAPSKImp: our network blocks in the supplicant: written, watched, removed.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AdapterConstants.h"
#include "Logger.h"
#include "SupplicantText.h"
#include "trace_log_adapter.h"

namespace {

// "SET_NETWORK <id> sae_password " and the longest password in hexadecimal digits.
const std::size_t SECRET_COMMAND_SIZE = 64 + 2 * WiFiCardAdapterWPAPSKImp::SAE_PASSWORD_MAX;
// A supplicant with more blocks than this has more than a device configures.
const std::size_t MAX_NETWORKS = 1024;
// The longest line of "LIST_NETWORKS": an id, a 32-byte name at four
// characters a byte, a BSSID and every flag. A reply with room for one more
// was not cut.
const std::size_t LIST_LINE_MAX = 256;

BOOL isOK(const char* reply) {
    return strcmp(reply, "OK\n") == 0 || strcmp(reply, "OK") == 0;
}

}  // namespace

using supplicant_text::appendHex;
using supplicant_text::bssidText;
using supplicant_text::isZeroBSSID;
using supplicant_text::JoinSettings;
using supplicant_text::NETWORK_TAG;
using supplicant_text::NetworkLine;
using supplicant_text::ownIdStr;
using supplicant_text::readNetworkList;
using supplicant_text::readOwnIdStr;
using supplicant_text::SHORT_REPLY_SIZE;

WiFiCmdResult WiFiCardAdapterWPAPSKImp::configureNetwork(int networkId, const CHAR* pSSID, UINT32 ssidLength,
                                                         const JoinSettings& settings) {
    const WiFiAuthCmdRequest& request = m_authCmdRequest;
    std::string ssidHex;
    appendHex(ssidHex, reinterpret_cast<const UINT8*>(pSSID), ssidLength);
    if (!setNetwork(networkId, "ssid", ssidHex.c_str())) {
        return WIFICMD_FAILED;
    }
    if (!isZeroBSSID(request.m_BSSID) && !settings.isOtherBSS &&
        !setNetwork(networkId, "bssid", bssidText(request.m_BSSID).c_str())) {
        return WIFICMD_FAILED;
    }
    // A WPA2 request must not end on WPA's TKIP; a WPA one takes either.
    const char* proto = request.m_SecurityType == SecurityType_WPA_PSK ? "WPA RSN" : "RSN";
    if (!setNetwork(networkId, "key_mgmt", settings.keyMgmt.c_str()) ||
        !setNetwork(networkId, "ieee80211w", settings.ieee80211w) || !setNetwork(networkId, "proto", proto)) {
        return WIFICMD_FAILED;
    }
    if (request.m_isHidden && !setNetwork(networkId, "scan_ssid", "1")) {
        return WIFICMD_FAILED;
    }
    if (!setNetwork(networkId, "id_str", NETWORK_TAG)) {
        return WIFICMD_FAILED;
    }
    if (settings.isKeyUsed && !setSecret(networkId, "psk", m_WPAPSKKeyCmdRequest.m_WPAPSKKey,
                                         sizeof(m_WPAPSKKeyCmdRequest.m_WPAPSKKey))) {
        return WIFICMD_FAILED;
    }
    // As bytes in hexadecimal: no character of the password can end the value
    // or start another setting.
    if (settings.isPasswordUsed &&
        !setSecret(networkId, "sae_password", reinterpret_cast<const UINT8*>(m_SAEPassword),
                   m_SAEPasswordLength)) {
        return WIFICMD_FAILED;
    }
    // The supplicant keeps them for the restarts; these copies are done.
    wipeSecrets();
    return WIFICMD_SUCCESS;
}

// "SET_NETWORK <id> <field> <hex>", the command wiped once sent.
BOOL WiFiCardAdapterWPAPSKImp::setSecret(int networkId, const char* field, const UINT8* bytes,
                                         std::size_t length) {
    char command[SECRET_COMMAND_SIZE];
    int used = snprintf(command, sizeof(command), "SET_NETWORK %d %s ", networkId, field);
    static const char digits[] = "0123456789abcdef";
    if (used < 0 || static_cast<std::size_t>(used) + 2 * length >= sizeof(command)) {
        return FALSE;
    }
    std::size_t at = static_cast<std::size_t>(used);
    for (std::size_t i = 0; i < length; i++) {
        command[at++] = digits[bytes[i] >> 4];
        command[at++] = digits[bytes[i] & 15];
    }
    command[at] = '\0';
    const BOOL isTaken = sendOK(command);
    explicit_bzero(command, sizeof(command));
    if (!isTaken) {
        Logger::Write(LOG_FILE, "SET_NETWORK %d %s failed \n", networkId, field);
    }
    return isTaken;
}

// Ours is tried alone: selecting it disables every other block. Those that
// were enabled are written into ours first, so that whoever removes it (this
// run or a later one) enables them again; a priority above theirs keeps the
// supplicant with ours once they are.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::selectNetwork(int networkId,
                                                      const std::vector<otherNetwork>& others) {
    int highest = 0;
    for (const otherNetwork& other : others) {
        if (other.m_isEnabled) {
            m_enabledOthers.push_back(other.m_id);
        }
        char command[48];
        char reply[SHORT_REPLY_SIZE];
        snprintf(command, sizeof(command), "GET_NETWORK %d priority", other.m_id);
        const Answer answer = ask(command, reply, sizeof(reply));
        if (answer == Answer_None) {
            return WIFICMD_FAILED;
        }
        const long priority = answer == Answer_OK ? strtol(reply, nullptr, 10) : 0;
        highest =
            priority > highest ? static_cast<int>(priority < INT_MAX ? priority : INT_MAX - 1) : highest;
    }
    if (!m_enabledOthers.empty() && !setNetwork(networkId, "id_str", ownIdStr(m_enabledOthers).c_str())) {
        return WIFICMD_FAILED;
    }
    if (!others.empty() && !setNetwork(networkId, "priority", std::to_string(highest + 1).c_str())) {
        return WIFICMD_FAILED;
    }
    if (!m_events.attach()) {
        Logger::Write(LOG_FILE,
                      "the supplicant's events are not heard: the join is read from its state alone \n");
    }
    if (ask("SELECT_NETWORK " + std::to_string(networkId)) != Answer_OK) {
        Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", networkId);
        return WIFICMD_FAILED;
    }
    return WIFICMD_SUCCESS;
}

// The end of a join other than success: the supplicant is told to
// disconnect, our block goes, the blocks that selecting it disabled are
// enabled again. A supplicant that does not answer costs one wait at most:
// what is left is queued on the events connection, for when it reads again.
void WiFiCardAdapterWPAPSKImp::leaveNetwork(BOOL isSupplicantSilent) {
    std::vector<std::string> commands(1, "DISCONNECT");
    if (m_networkId >= 0) {
        commands.push_back("REMOVE_NETWORK " + std::to_string(m_networkId));
    }
    for (int id : m_enabledOthers) {
        commands.push_back("ENABLE_NETWORK " + std::to_string(id));
    }
    BOOL isAnswering = !isSupplicantSilent;
    int notQueued = 0;
    for (const std::string& command : commands) {
        Logger::Write(LOG_FILE, "%s \n", command.c_str());
        if (isAnswering) {
            const Answer answer = ask(command);
            if (answer == Answer_Refused) {
                Logger::Write(LOG_FILE, "%s failed \n", command.c_str());
            }
            // Unanswered, the command still waits in the supplicant's queue.
            isAnswering = answer != Answer_None;
        } else if (!m_events.post(command.c_str())) {
            notQueued++;
        }
    }
    if (notQueued > 0) {
        Logger::Write(LOG_FILE, "%d of these could not reach the supplicant \n", notQueued);
    }
    m_events.close();
    m_enabledOthers.clear();
    m_networkId = -1;
}

void WiFiCardAdapterWPAPSKImp::leaveJoin(const char* why) {
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::leaveJoin");
    Logger::Write(LOG_FILE, "WPA join of network %d left unfinished: %s \n", m_networkId, why);
    leaveNetwork(m_missedPolls > 0 && m_events.isAttached());
}

// The Wireless Extensions road needs the supplicant out of the way: no
// network of ours, and the supplicant told to disconnect, as at the device's
// start-up (else it drops any association it did not make).
void WiFiCardAdapterWPAPSKImp::leaveSupplicant() {
    removeOwnNetworks(TRUE, nullptr);
    m_networkId = -1;
}

// Network blocks of ours, this run's or an earlier one's, go, and the blocks
// that they had disabled are enabled again; others' blocks stay. With
// pOthers, the other blocks as they are then. FALSE when the supplicant did
// not answer.
BOOL WiFiCardAdapterWPAPSKImp::removeOwnNetworks(BOOL isDisconnect, std::vector<otherNetwork>* pOthers) {
    std::vector<NetworkLine> lines;
    if (!listNetworks(&lines)) {
        Logger::Write(LOG_FILE, "LIST_NETWORKS failed \n");
        return FALSE;
    }
    std::vector<int> ownIds;
    std::vector<int> toEnable;
    std::vector<otherNetwork> others;
    for (const NetworkLine& line : lines) {
        char command[48];
        char value[SHORT_REPLY_SIZE];
        snprintf(command, sizeof(command), "GET_NETWORK %d id_str", line.id);
        const Answer answer = ask(command, value, sizeof(value));
        if (answer == Answer_None) {
            return FALSE;
        }
        if (answer == Answer_OK && readOwnIdStr(value, &toEnable)) {
            ownIds.push_back(line.id);
        } else if (!line.isPersistent) {
            others.push_back(otherNetwork{line.id, line.isDisabled ? FALSE : TRUE});
        }
    }
    if (!ownIds.empty()) {
        trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::removeOwnNetworks");
        if (isDisconnect && ask("DISCONNECT") != Answer_OK) {
            Logger::Write(LOG_FILE, "DISCONNECT failed \n");
        }
        for (std::size_t i = 0; i < ownIds.size() && m_lastAnswer != Answer_None; i++) {
            Logger::Write(LOG_FILE, "REMOVE_NETWORK %d \n", ownIds[i]);
            if (ask("REMOVE_NETWORK " + std::to_string(ownIds[i])) != Answer_OK) {
                Logger::Write(LOG_FILE, "REMOVE_NETWORK %d failed \n", ownIds[i]);
            }
        }
        for (std::size_t i = 0; i < others.size() && m_lastAnswer != Answer_None; i++) {
            otherNetwork& other = others[i];
            if (other.m_isEnabled ||
                std::find(toEnable.begin(), toEnable.end(), other.m_id) == toEnable.end()) {
                continue;
            }
            Logger::Write(LOG_FILE, "ENABLE_NETWORK %d \n", other.m_id);
            other.m_isEnabled =
                ask("ENABLE_NETWORK " + std::to_string(other.m_id)) == Answer_OK ? TRUE : FALSE;
        }
        if (m_lastAnswer == Answer_None) {
            return FALSE;
        }
    }
    if (pOthers != nullptr) {
        pOthers->swap(others);
    }
    return TRUE;
}

// Every block, page after page: a reply holds what fits in the console's
// buffer (and the supplicant's own 4 KiB), cut at a whole line.
BOOL WiFiCardAdapterWPAPSKImp::listNetworks(std::vector<NetworkLine>* pLines) {
    int lastId = -1;
    for (;;) {
        char command[48];
        snprintf(command, sizeof(command), lastId < 0 ? "LIST_NETWORKS" : "LIST_NETWORKS LAST_ID=%d", lastId);
        char reply[WPA_CONSOLE_REPLY_SIZE];
        if (ask(command, reply, sizeof(reply)) != Answer_OK) {
            return FALSE;
        }
        BOOL isMore = FALSE;
        for (const NetworkLine& network : readNetworkList(reply)) {
            // Each page must go on from the last: a list that does not is read no further.
            if (network.id > lastId && pLines->size() < MAX_NETWORKS) {
                pLines->push_back(network);
                lastId = network.id;
                isMore = TRUE;
            }
        }
        if (!isMore || strlen(reply) + LIST_LINE_MAX < sizeof(reply)) {
            return TRUE;
        }
    }
}

// With a reply buffer: any reply but a refusal is the answer. Without: only "OK".
WiFiCardAdapterWPAPSKImp::Answer WiFiCardAdapterWPAPSKImp::ask(const char* command, char* reply,
                                                               std::size_t replySize) {
    if (!m_wpaConsole.execute(command, reply, replySize)) {
        m_lastAnswer = Answer_OK;
    } else {
        m_lastAnswer = reply[0] != '\0' ? Answer_Refused : Answer_None;
    }
    return m_lastAnswer;
}

WiFiCardAdapterWPAPSKImp::Answer WiFiCardAdapterWPAPSKImp::ask(const std::string& command) {
    return sendOK(command.c_str()) ? Answer_OK : m_lastAnswer;
}

BOOL WiFiCardAdapterWPAPSKImp::sendOK(const char* cmd) {
    char reply[SHORT_REPLY_SIZE];
    if (ask(cmd, reply, sizeof(reply)) == Answer_OK && !isOK(reply)) {
        m_lastAnswer = Answer_Refused;
    }
    return m_lastAnswer == Answer_OK;
}

BOOL WiFiCardAdapterWPAPSKImp::setNetwork(int networkId, const char* field, const char* value) {
    std::string command = "SET_NETWORK " + std::to_string(networkId) + " " + field + " " + value;
    if (sendOK(command.c_str())) {
        return TRUE;
    }
    Logger::Write(LOG_FILE, "SET_NETWORK %d %s failed \n", networkId, field);
    return FALSE;
}
