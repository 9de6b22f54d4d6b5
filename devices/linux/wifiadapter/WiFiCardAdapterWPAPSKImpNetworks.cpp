// WiFiCardAdapterWPAPSKImp: our network blocks in the supplicant: written, watched, removed.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AdapterConstants.h"
#include "Logger.h"
#include "SupplicantText.h"
#include "trace_log_adapter.h"

namespace {

// "SET_NETWORK <id> psk " and 64 hexadecimal digits.
const std::size_t PSK_COMMAND_SIZE = 128;

}  // namespace

using supplicant_text::appendHex;
using supplicant_text::bssidText;
using supplicant_text::isZeroBSSID;
using supplicant_text::NETWORK_TAG;
using supplicant_text::readNetworkId;
using supplicant_text::SHORT_REPLY_SIZE;

WiFiCmdResult WiFiCardAdapterWPAPSKImp::configureNetwork(int networkId, const CHAR* pSSID,
                                                         UINT32 ssidLength) {
    const WiFiAuthCmdRequest& request = m_authCmdRequest;
    std::string ssidHex;
    appendHex(ssidHex, reinterpret_cast<const UINT8*>(pSSID), ssidLength);
    if (!setNetwork(networkId, "ssid", ssidHex.c_str())) {
        return WIFICMD_FAILED;
    }
    if (!isZeroBSSID(request.m_BSSID) &&
        !setNetwork(networkId, "bssid", bssidText(request.m_BSSID).c_str())) {
        return WIFICMD_FAILED;
    }
    // A WPA2 request must not end on WPA's TKIP; a WPA one takes either.
    const char* proto = request.m_SecurityType == SecurityType_WPA2_PSK ? "RSN" : "WPA RSN";
    if (!setNetwork(networkId, "key_mgmt", "WPA-PSK") || !setNetwork(networkId, "proto", proto)) {
        return WIFICMD_FAILED;
    }
    if (request.m_isHidden && !setNetwork(networkId, "scan_ssid", "1")) {
        return WIFICMD_FAILED;
    }
    if (!setNetwork(networkId, "id_str", NETWORK_TAG)) {
        return WIFICMD_FAILED;
    }

    char command[PSK_COMMAND_SIZE];
    int length = snprintf(command, sizeof(command), "SET_NETWORK %d psk ", networkId);
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < sizeof(m_WPAPSKKeyCmdRequest.m_WPAPSKKey); i++) {
        const UINT8 byte = m_WPAPSKKeyCmdRequest.m_WPAPSKKey[i];
        command[length++] = digits[byte >> 4];
        command[length++] = digits[byte & 15];
    }
    command[length] = '\0';
    const BOOL isKeyTaken = sendOK(command);
    explicit_bzero(command, sizeof(command));
    if (!isKeyTaken) {
        Logger::Write(LOG_FILE, "SET_NETWORK %d psk failed \n", networkId);
        return WIFICMD_FAILED;
    }
    // The supplicant keeps the key for the restarts; this copy is done.
    wipeKey();

    char selectCommand[48];
    snprintf(selectCommand, sizeof(selectCommand), "SELECT_NETWORK %d", networkId);
    if (!sendOK(selectCommand)) {
        Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", networkId);
        return WIFICMD_FAILED;
    }
    return WIFICMD_SUCCESS;
}

// After a failed 4-way handshake the supplicant disables the network for a
// while ("[TEMP-DISABLED]", reason WRONG_KEY), about 4 s after the selection.
BOOL WiFiCardAdapterWPAPSKImp::isNetworkRejected() {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_wpaConsole.execute("LIST_NETWORKS", reply, sizeof(reply))) {
        return FALSE;
    }
    const std::string id = std::to_string(m_networkId) + "\t";
    const char* line = reply;
    while (*line != '\0') {
        const char* newline = strchr(line, '\n');
        const std::string text(line,
                               newline != nullptr ? static_cast<std::size_t>(newline - line) : strlen(line));
        line = newline != nullptr ? newline + 1 : line + text.size();
        if (text.compare(0, id.size(), id) != 0) {
            continue;
        }
        const std::string::size_type lastTab = text.rfind('\t');
        const std::string flags = text.substr(lastTab + 1);
        return flags.find("[TEMP-DISABLED]") != std::string::npos ||
               flags.find("[DISABLED]") != std::string::npos;
    }
    return FALSE;
}

// The Wireless Extensions road needs the supplicant out of the way: no
// network of ours, and the supplicant told to disconnect, as at the device's
// start-up (else it drops any association it did not make).
void WiFiCardAdapterWPAPSKImp::leaveSupplicant() {
    removeOwnNetworks(TRUE);
    m_networkId = -1;
}

// Network blocks of ours, this run's or an earlier one's; foreign ones stay.
void WiFiCardAdapterWPAPSKImp::removeOwnNetworks(BOOL isDisconnect) {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_wpaConsole.execute("LIST_NETWORKS", reply, sizeof(reply))) {
        Logger::Write(LOG_FILE, "LIST_NETWORKS failed \n");
        return;
    }
    std::vector<int> ownIds;
    const char* line = strchr(reply, '\n');  // past the heading
    while (line != nullptr && *++line != '\0') {
        int networkId = -1;
        char idText[8];
        std::size_t length = strcspn(line, "\t\n");
        if (length < sizeof(idText)) {
            memcpy(idText, line, length);
            idText[length] = '\0';
            if (readNetworkId(idText, &networkId)) {
                char command[48];
                char value[SHORT_REPLY_SIZE];
                snprintf(command, sizeof(command), "GET_NETWORK %d id_str", networkId);
                if (!m_wpaConsole.execute(command, value, sizeof(value)) &&
                    (strcmp(value, NETWORK_TAG) == 0 ||
                     std::string(value) == std::string(NETWORK_TAG) + "\n")) {
                    ownIds.push_back(networkId);
                }
            }
        }
        line = strchr(line, '\n');
    }
    if (ownIds.empty()) {
        return;
    }
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::removeOwnNetworks");
    if (isDisconnect && !sendOK("DISCONNECT")) {
        Logger::Write(LOG_FILE, "DISCONNECT failed \n");
    }
    for (int networkId : ownIds) {
        char command[48];
        snprintf(command, sizeof(command), "REMOVE_NETWORK %d", networkId);
        Logger::Write(LOG_FILE, "%s \n", command);
        if (!sendOK(command)) {
            Logger::Write(LOG_FILE, "REMOVE_NETWORK %d failed \n", networkId);
        }
    }
}

BOOL WiFiCardAdapterWPAPSKImp::sendOK(const char* cmd) {
    return m_wpaConsole.execute(cmd, nullptr, 0);
}

BOOL WiFiCardAdapterWPAPSKImp::setNetwork(int networkId, const char* field, const char* value) {
    std::string command = "SET_NETWORK " + std::to_string(networkId) + " " + field + " " + value;
    if (sendOK(command.c_str())) {
        return TRUE;
    }
    Logger::Write(LOG_FILE, "SET_NETWORK %d %s failed \n", networkId, field);
    return FALSE;
}
