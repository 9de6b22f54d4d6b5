// WiFiCardAdapterWPAPSKImp: the pre-shared key, and authentication by the supplicant or by the base.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "AdapterConstants.h"
#include "EngineTime.h"
#include "Logger.h"
#include "SupplicantText.h"
#include "trace_log_adapter.h"

namespace {

const UINT32 AUTH_RESTART_SECONDS = 4;  // restart once more than this has passed
const UINT32 AUTH_POLL_SLEEP_US = 500000;
const UINT32 AUTH_POLL_SLICES = 5;

}  // namespace

using supplicant_text::bssidText;
using supplicant_text::readNetworkId;
using supplicant_text::SHORT_REPLY_SIZE;
using supplicant_text::valueOf;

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
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::SendAuthCmd");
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
            trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::RecvAuthRsp");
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
    char selectCommand[48];
    snprintf(selectCommand, sizeof(selectCommand), "SELECT_NETWORK %d", m_networkId);
    if (!sendOK(selectCommand)) {
        Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", m_networkId);
    }
    return WIFICMD_WAIT;
}
