#include "WiFiCardAdapterWPAPSKImp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "EngineTime.h"
#include "Logger.h"
#include "scanEntry.h"

namespace {

const char* const LOG_FILE = "data\\log.txt";

const UINT32 SSID_MAX = 32;
const UINT32 AUTH_RESTART_SECONDS = 4;  // restart once more than this has passed
const UINT32 AUTH_POLL_SLEEP_US = 500000;
const UINT32 AUTH_POLL_SLICES = 5;

// Marks the network blocks this adapter adds, so that a later run (another
// process) still finds and removes them.
const char* const NETWORK_TAG = "\"WiFiCardAdapter\"";

// Replies of the supplicant that carry text: ids, network lists, states.
const std::size_t SHORT_REPLY_SIZE = 256;

// "SET_NETWORK <id> psk " and 64 hexadecimal digits.
const std::size_t PSK_COMMAND_SIZE = 128;

// Writes the begin and end lines of an operation of this adapter.
class trace_log_wpa {
public:
    explicit trace_log_wpa(const char* pFuncName) : m_pFuncName(pFuncName) {
        Logger::Write(LOG_FILE, "\n%s begin. \n \n", m_pFuncName);
    }
    ~trace_log_wpa() { Logger::Write(LOG_FILE, "\n%s end. \n \n", m_pFuncName); }

private:
    trace_log_wpa(const trace_log_wpa&) = delete;
    trace_log_wpa& operator=(const trace_log_wpa&) = delete;
    const char* m_pFuncName;
};

void appendHex(std::string& text, const UINT8* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; i++) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
}

std::string bssidText(const UINT8 bssid[6]) {
    char text[18];
    snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1], bssid[2], bssid[3],
             bssid[4], bssid[5]);
    return text;
}

bool isZeroBSSID(const UINT8 bssid[6]) {
    static const UINT8 zero[6] = {0, 0, 0, 0, 0, 0};
    return memcmp(bssid, zero, 6) == 0;
}

// A network id as the supplicant writes it: decimal digits, maybe a newline.
bool readNetworkId(const char* text, int* pId) {
    long value = 0;
    std::size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
        if (digits == 6) {
            return false;
        }
        value = value * 10 + (text[digits] - '0');
    }
    if (digits == 0 || (text[digits] != '\0' && strcmp(text + digits, "\n") != 0)) {
        return false;
    }
    *pId = static_cast<int>(value);
    return true;
}

// The value of "key=" on a line of its own, or "" when there is none.
std::string valueOf(const std::string& reply, const std::string& key) {
    std::string::size_type start = 0;
    while (start < reply.size()) {
        std::string::size_type end = reply.find('\n', start);
        if (end == std::string::npos) {
            end = reply.size();
        }
        if (reply.compare(start, key.size() + 1, key + "=") == 0) {
            return reply.substr(start + key.size() + 1, end - start - key.size() - 1);
        }
        start = end + 1;
    }
    return "";
}

// The supplicant writes one bracket per protocol, e.g. "[WPA2-PSK+SAE-CCMP]"
// or "[WPA-EAP-TKIP]": the protocol, its key managements joined by '+', the
// ciphers. A network that takes a pre-shared key is one this adapter can
// join, so PSK wins over EAP; anything else keeps the base's reporting.
bool authTypeOfFlags(const std::string& flags, AuthType_SSID* pAuthType) {
    bool isPSK = false;
    bool isEAP = false;
    std::string::size_type open = flags.find('[');
    while (open != std::string::npos) {
        std::string::size_type close = flags.find(']', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string group = flags.substr(open + 1, close - open - 1);
        if (group.compare(0, 4, "WPA-") == 0 || group.compare(0, 5, "WPA2-") == 0 ||
            group.compare(0, 4, "RSN-") == 0) {
            std::string::size_type start = group.find('-') + 1;
            while (start <= group.size()) {
                std::string::size_type end = group.find_first_of("+-", start);
                if (end == std::string::npos) {
                    end = group.size();
                }
                const std::string token = group.substr(start, end - start);
                isPSK = isPSK || token == "PSK" || token == "FT/PSK";
                isEAP = isEAP || token == "EAP" || token == "FT/EAP";
                start = end + 1;
            }
        }
        open = flags.find('[', close);
    }
    if (isPSK) {
        *pAuthType = AuthType_WPA_PSK;
    } else if (isEAP) {
        *pAuthType = AuthType_WPA_EAP;
    }
    return isPSK || isEAP;
}

}  // namespace

WiFiCardAdapterWPAPSKImp::WiFiCardAdapterWPAPSKImp()
    : m_adapter(),
      m_wpaConsole(),
      m_executingOperation(Executing_ReceiveIdle),
      m_isSupplicantAuth(FALSE),
      m_networkId(-1),
      m_startAuthTime(0),
      m_authCmdRequest(),
      m_WPAPSKKeyCmdRequest(),
      m_isWPAPSKKeySet(FALSE),
      m_lastState(),
      m_scanResults(),
      m_knownAPs() {}

WiFiCardAdapterWPAPSKImp::~WiFiCardAdapterWPAPSKImp() {
    wipeKey();
}

void WiFiCardAdapterWPAPSKImp::wipeKey() {
    explicit_bzero(&m_WPAPSKKeyCmdRequest, sizeof(m_WPAPSKKeyCmdRequest));
    m_isWPAPSKKeySet = FALSE;
}

// The base keeps its own command state, out of sight: this adapter follows
// it from the results. A Send that succeeds makes its command pending; a Recv
// ends it on success, and on failure unless the pair keeps it (the scan does).
WiFiCmdResult WiFiCardAdapterWPAPSKImp::afterSend(ExecutingOperation operation, WiFiCmdResult result) {
    if (result == WIFICMD_SUCCESS) {
        m_executingOperation = operation;
    }
    return result;
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::afterRecv(WiFiCmdResult result, BOOL isPendingAfterFailure) {
    if (result == WIFICMD_SUCCESS || (result == WIFICMD_FAILED && !isPendingAfterFailure)) {
        m_executingOperation = Executing_ReceiveIdle;
    }
    return result;
}

// ---- The base's, unchanged ----

BOOL WiFiCardAdapterWPAPSKImp::StartupCheckForConnect(CHAR* pConnectedSSID, UINT8* pConnectedBSSID,
                                                      UINT8* pConnectedRSSI, WiFiIPConfig** ppIPConfig) {
    return m_adapter.StartupCheckForConnect(pConnectedSSID, pConnectedBSSID, pConnectedRSSI, ppIPConfig);
}

void WiFiCardAdapterWPAPSKImp::SetConnectedState() {
    m_adapter.SetConnectedState();
}

BOOL WiFiCardAdapterWPAPSKImp::GetConnectedState() {
    return m_adapter.GetConnectedState();
}

CHAR* WiFiCardAdapterWPAPSKImp::GetDeviceName() {
    return m_adapter.GetDeviceName();
}

BOOL WiFiCardAdapterWPAPSKImp::CheckForConnect() {
    return m_adapter.CheckForConnect();
}

BOOL WiFiCardAdapterWPAPSKImp::TryUseWiFiAdapter() {
    return m_adapter.TryUseWiFiAdapter();
}

void WiFiCardAdapterWPAPSKImp::AuthResult(BOOL isAuthPassed) {
    m_adapter.AuthResult(isAuthPassed);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendSetWPAEAPKeyCmd(WiFiSetWPAEAPKeyCmdRequest* pSetWPAEAPKeyRq) {
    return m_adapter.SendSetWPAEAPKeyCmd(pSetWPAEAPKeyRq);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvSetWPAEAPKeyRsp() {
    return m_adapter.RecvSetWPAEAPKeyRsp();
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendDeauthCmd(UINT8* pConnectedBSSID) {
    return m_adapter.SendDeauthCmd(pConnectedBSSID);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvDeauthRsp() {
    return m_adapter.RecvDeauthRsp();
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SetWiFiMode(BOOL* pWifiMode) {
    return m_adapter.SetWiFiMode(pWifiMode);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::GetWiFiMode(BOOL* pWiFiMode) {
    return m_adapter.GetWiFiMode(pWiFiMode);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendGetRSSICmd() {
    return m_adapter.SendGetRSSICmd();
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvGetRSSIRsp(WiFiGetRSSICmdResult** ppGetRSSIRes) {
    return m_adapter.RecvGetRSSIRsp(ppGetRSSIRes);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendMACAdrCmd() {
    return m_adapter.SendMACAdrCmd();
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvMACAdrRsp(UINT8* pMACAddress) {
    return m_adapter.RecvMACAdrRsp(pMACAddress);
}

void WiFiCardAdapterWPAPSKImp::Notify(NotifyOperation newState) {
    m_adapter.Notify(newState);
}

ExecutingOperation WiFiCardAdapterWPAPSKImp::GetCurrState() {
    return m_adapter.GetCurrState();
}

CHAR* WiFiCardAdapterWPAPSKImp::IPDNSCommand(const CHAR* pHostName, UINT32 timeOut) {
    return m_adapter.IPDNSCommand(pHostName, timeOut);
}

INT8 WiFiCardAdapterWPAPSKImp::IPPingCommand(const CHAR* pHostName, UINT32 timeOut) {
    return m_adapter.IPPingCommand(pHostName, timeOut);
}

UINT8 WiFiCardAdapterWPAPSKImp::IPDropCommand(UINT32 timeOut) {
    return m_adapter.IPDropCommand(timeOut);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* pSetWEPKeyRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveWEPKeyCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    return afterSend(Executing_ReceiveWEPKeyCmd, m_adapter.SendSetWEPKeyCmd(pSetWEPKeyRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvSetWEPKeyRsp() {
    if (m_executingOperation != Executing_ReceiveWEPKeyCmd) {
        return WIFICMD_FAILED;
    }
    return afterRecv(m_adapter.RecvSetWEPKeyRsp(), FALSE);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendAssocCmd(WiFiAssocCmdRequest* pAssocCmdRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveAssocCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    return afterSend(Executing_ReceiveAssocCmd, m_adapter.SendAssocCmd(pAssocCmdRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvAssocRsp() {
    if (m_executingOperation != Executing_ReceiveAssocCmd) {
        return WIFICMD_FAILED;
    }
    return afterRecv(m_adapter.RecvAssocRsp(), FALSE);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendIPConfigCmd(WiFiIPConfig* pIPConfig) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveGetIPConfig ? WIFICMD_ALREADY_RUNNING
                                                                    : WIFICMD_FAILED;
    }
    return afterSend(Executing_ReceiveGetIPConfig, m_adapter.SendIPConfigCmd(pIPConfig));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL isNeedAuth) {
    if (m_executingOperation != Executing_ReceiveGetIPConfig) {
        return WIFICMD_FAILED;
    }
    // A failed renewal ends the command: the engine may scan, join or ask again.
    return afterRecv(m_adapter.RecvIPConfigRsp(ppIPConfig, isNeedAuth), FALSE);
}

// ---- Scan: the base's list, with the WPA kinds from the supplicant's flags ----

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendScanCmd(WiFiScanCmdRequest* pScanCmdRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveScanCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    return afterSend(Executing_ReceiveScanCmd, m_adapter.SendScanCmd(pScanCmdRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) {
    if (m_executingOperation != Executing_ReceiveScanCmd) {
        return WIFICMD_FAILED;
    }
    WiFiScanCmdResult* pBaseResults = nullptr;
    UINT8 numItems = 0;
    const WiFiCmdResult result = afterRecv(m_adapter.RecvScanRsp(&pBaseResults, &numItems), TRUE);
    if (pNumItems != nullptr && result != WIFICMD_WAIT) {
        *pNumItems = numItems;
    }
    if (result != WIFICMD_SUCCESS) {
        return result;
    }

    trace_log_wpa trace("WiFiCardAdapterWPAPSKImp::RecvScanRsp");
    m_scanResults.assign(pBaseResults, pBaseResults + numItems);
    learnAuthTypes();
    for (WiFiScanCmdResult& record : m_scanResults) {
        for (const knownAP& known : m_knownAPs) {
            if (strcmp(known.m_SSID, record.m_SSID) == 0 && memcmp(known.m_BSSID, record.m_BSSID, 6) == 0) {
                record.m_AuthType = known.m_AuthType;
                Logger::Write(LOG_FILE, "SSID: %s AuthType: %d \n", record.m_SSID,
                              static_cast<int>(known.m_AuthType));
            }
        }
    }
    if (ppScanCmdRes != nullptr) {
        *ppScanCmdRes = m_scanResults.empty() ? pBaseResults : m_scanResults.data();
    }
    return WIFICMD_SUCCESS;
}

// Reads the supplicant's scan flags once more. An access point the base still
// lists but this reply misses keeps what was learnt of it before; entries the
// base has dropped are forgotten.
void WiFiCardAdapterWPAPSKImp::learnAuthTypes() {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_wpaConsole.execute("SCAN_RESULTS", reply, sizeof(reply))) {
        Logger::Write(LOG_FILE, "SCAN_RESULTS failed: WPA kinds as last seen \n");
    } else {
        const char* line = reply;
        while (*line != '\0') {
            const char* newline = strchr(line, '\n');
            const std::string text(
                line, newline != nullptr ? static_cast<std::size_t>(newline - line) : strlen(line));
            line = newline != nullptr ? newline + 1 : line + text.size();

            // bssid, frequency, signal level, flags, ssid
            const std::string::size_type tab1 = text.find('\t');
            const std::string::size_type tab2 = tab1 != std::string::npos ? text.find('\t', tab1 + 1) : tab1;
            const std::string::size_type tab3 = tab2 != std::string::npos ? text.find('\t', tab2 + 1) : tab2;
            const std::string::size_type tab4 = tab3 != std::string::npos ? text.find('\t', tab3 + 1) : tab3;
            scanEntry entry(text.c_str());
            if (!entry.m_isValid || tab4 == std::string::npos) {
                continue;
            }
            knownAP ap;
            memset(&ap, 0, sizeof(ap));
            ap.m_AuthType = AuthType_None;
            const bool isWPA = authTypeOfFlags(text.substr(tab3 + 1, tab4 - tab3 - 1), &ap.m_AuthType);
            memcpy(ap.m_SSID, entry.m_ssid, strnlen(entry.m_ssid, SSID_MAX));
            memcpy(ap.m_BSSID, entry.m_mac_addr, 6);
            bool isKnown = false;
            for (std::size_t i = 0; i < m_knownAPs.size(); i++) {
                knownAP& known = m_knownAPs[i];
                if (strcmp(known.m_SSID, ap.m_SSID) != 0 || memcmp(known.m_BSSID, ap.m_BSSID, 6) != 0) {
                    continue;
                }
                if (!isWPA) {
                    // No longer WPA (reconfigured): the base's reporting holds again.
                    m_knownAPs.erase(m_knownAPs.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
                known.m_AuthType = ap.m_AuthType;
                isKnown = true;
            }
            if (isWPA && !isKnown) {
                m_knownAPs.push_back(ap);
            }
        }
    }

    std::vector<knownAP> listed;
    for (const knownAP& known : m_knownAPs) {
        for (const WiFiScanCmdResult& record : m_scanResults) {
            if (strcmp(known.m_SSID, record.m_SSID) == 0 && memcmp(known.m_BSSID, record.m_BSSID, 6) == 0) {
                listed.push_back(known);
                break;
            }
        }
    }
    m_knownAPs.swap(listed);
}

// ---- Keys ----

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* pSetWPAPSKKeyRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveWPAPSKKeyCmd ? WIFICMD_ALREADY_RUNNING
                                                                     : WIFICMD_FAILED;
    }
    if (pSetWPAPSKKeyRq == nullptr) {
        return WIFICMD_FAILED;
    }
    wipeKey();
    memcpy(&m_WPAPSKKeyCmdRequest, pSetWPAPSKKeyRq, sizeof(m_WPAPSKKeyCmdRequest));
    m_isWPAPSKKeySet = TRUE;
    m_executingOperation = Executing_ReceiveWPAPSKKeyCmd;
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvSetWPAPSKKeyRsp() {
    if (m_executingOperation != Executing_ReceiveWPAPSKKeyCmd) {
        return WIFICMD_FAILED;
    }
    m_executingOperation = Executing_ReceiveIdle;
    return WIFICMD_SUCCESS;
}

// ---- Authentication: the supplicant's road for WPA-PSK, the base's for the rest ----

BOOL WiFiCardAdapterWPAPSKImp::joinsThroughSupplicant(SecurityType securityType) const {
    return securityType == SecurityType_WPA_PSK || securityType == SecurityType_WPA2_PSK;
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveAuthCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    if (pAuthCmdRq == nullptr) {
        return WIFICMD_FAILED;
    }
    if (joinsThroughSupplicant(pAuthCmdRq->m_SecurityType)) {
        memcpy(&m_authCmdRequest, pAuthCmdRq, sizeof(m_authCmdRequest));
        return afterSend(Executing_ReceiveAuthCmd, joinThroughSupplicant());
    }
    // The base refuses WPA-EAP without touching the driver; everything else
    // goes through the Wireless Extensions, so the supplicant must let go.
    if (pAuthCmdRq->m_SecurityType != SecurityType_WPA_EAP) {
        leaveSupplicant();
    }
    m_isSupplicantAuth = FALSE;
    return afterSend(Executing_ReceiveAuthCmd, m_adapter.SendAuthCmd(pAuthCmdRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvAuthRsp() {
    if (m_executingOperation != Executing_ReceiveAuthCmd) {
        return WIFICMD_FAILED;
    }
    if (!m_isSupplicantAuth) {
        return afterRecv(m_adapter.RecvAuthRsp(), FALSE);
    }
    return afterRecv(pollSupplicant(), FALSE);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::joinThroughSupplicant() {
    trace_log_wpa trace("WiFiCardAdapterWPAPSKImp::SendAuthCmd");
    const WiFiAuthCmdRequest& request = m_authCmdRequest;
    m_startAuthTime = GET_SECONDS();
    Logger::Write(LOG_FILE, "m_startAuthTime = %d \n", static_cast<int>(m_startAuthTime));
    Logger::Write(LOG_FILE, request.m_SecurityType == SecurityType_WPA2_PSK
                                ? "case: SecurityType_WPA2_PSK \n"
                                : "case: SecurityType_WPA_PSK \n");
    if (!m_isWPAPSKKeySet) {
        Logger::Write(LOG_FILE, "no pre-shared key: SendSetWPAPSKKeyCmd must come first \n");
        return WIFICMD_FAILED;
    }

    // The name as the base finds it: the request's own for a hidden network,
    // else the last scan result with the request's BSSID.
    CHAR name[SSID_MAX + 1];
    memset(name, 0, sizeof(name));
    if (request.m_isHidden) {
        memcpy(name, request.m_SSID, SSID_MAX);
    } else {
        for (const WiFiScanCmdResult& record : m_scanResults) {
            if (memcmp(record.m_BSSID, request.m_BSSID, 6) == 0) {
                memset(name, 0, sizeof(name));
                memcpy(name, record.m_SSID, strnlen(record.m_SSID, SSID_MAX));
            }
        }
    }
    const UINT32 ssidLength = static_cast<UINT32>(strnlen(name, SSID_MAX));
    Logger::Write(LOG_FILE, "setSSID: %s, length: %d \n", name, static_cast<int>(ssidLength));
    if (ssidLength == 0) {
        Logger::Write(LOG_FILE, "BSSID %s is not among the scan results \n",
                      bssidText(request.m_BSSID).c_str());
        return WIFICMD_FAILED;
    }

    // The supplicant connects through nl80211; an association or a name left
    // in the driver by the Wireless Extensions would be tried alongside.
    m_adapter.disassociate();
    removeOwnNetworks(FALSE);

    char reply[SHORT_REPLY_SIZE];
    int networkId = -1;
    if (m_wpaConsole.execute("ADD_NETWORK", reply, sizeof(reply)) || !readNetworkId(reply, &networkId)) {
        Logger::Write(LOG_FILE, "ADD_NETWORK failed \n");
        return WIFICMD_FAILED;
    }
    Logger::Write(LOG_FILE, "network id: %d \n", networkId);
    const WiFiCmdResult result = configureNetwork(networkId, name, ssidLength);
    if (result != WIFICMD_SUCCESS) {
        char command[48];
        snprintf(command, sizeof(command), "REMOVE_NETWORK %d", networkId);
        sendOK(command);
        return result;
    }
    m_networkId = networkId;
    m_isSupplicantAuth = TRUE;
    m_lastState.clear();
    return WIFICMD_SUCCESS;
}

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

    char select[48];
    snprintf(select, sizeof(select), "SELECT_NETWORK %d", networkId);
    if (!sendOK(select)) {
        Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", networkId);
        return WIFICMD_FAILED;
    }
    return WIFICMD_SUCCESS;
}

// One poll of the supplicant's join, on the rule of the Wireless Extensions
// road: a poll that finds no association sleeps half a second, and after 5
// seconds the attempt starts again. The half second is spent in slices, each
// after a look at the supplicant, so that a join is seen as soon as it is
// done. A key the supplicant rejected ends the attempt.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::pollSupplicant() {
    for (UINT32 slice = 0; slice < AUTH_POLL_SLICES; slice++) {
        char reply[WPA_CONSOLE_REPLY_SIZE];
        if (!m_wpaConsole.execute("STATUS", reply, sizeof(reply))) {
            const std::string status(reply);
            const std::string state = valueOf(status, "wpa_state");
            if (state != m_lastState) {
                Logger::Write(LOG_FILE, "wpa_state: %s \n", state.c_str());
                m_lastState = state;
            }
            if (state == "COMPLETED" && valueOf(status, "id") == std::to_string(m_networkId)) {
                return WIFICMD_SUCCESS;
            }
        }
        if (isNetworkRejected()) {
            trace_log_wpa trace("WiFiCardAdapterWPAPSKImp::RecvAuthRsp");
            Logger::Write(LOG_FILE, "network %d disabled by the supplicant: the key was rejected \n",
                          m_networkId);
            leaveSupplicant();
            return WIFICMD_FAILED;
        }
        SLEEP_MICROSECONDS(AUTH_POLL_SLEEP_US / AUTH_POLL_SLICES);
    }
    if (static_cast<UINT32>(GET_SECONDS() - m_startAuthTime) <= AUTH_RESTART_SECONDS) {
        return WIFICMD_WAIT;
    }
    Logger::Write(LOG_FILE, "GET_SECONDS = %d. startAuth = %d Repeat auth \n",
                  static_cast<int>(GET_SECONDS()), static_cast<int>(m_startAuthTime));
    m_startAuthTime = GET_SECONDS();
    // Selecting the network again keeps its failure count, so a rejected key
    // still shows; a join under way is left alone.
    char select[48];
    snprintf(select, sizeof(select), "SELECT_NETWORK %d", m_networkId);
    if (!sendOK(select)) {
        Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", m_networkId);
    }
    return WIFICMD_WAIT;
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
    trace_log_wpa trace("WiFiCardAdapterWPAPSKImp::removeOwnNetworks");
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
