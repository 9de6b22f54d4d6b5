// WiFiCardAdapterWPAPSKImp: the pre-shared key, and authentication by the supplicant or by the base.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
using supplicant_text::NetworkLine;
using supplicant_text::readNetworkId;
using supplicant_text::readNetworkList;
using supplicant_text::SHORT_REPLY_SIZE;
using supplicant_text::valueOf;

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* pSetWPAPSKKeyRq) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveWPAPSKKeyCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (pSetWPAPSKKeyRq == nullptr) {
        return WIFICMD_FAILED;
    }
    wipeKey();
    memcpy(&m_WPAPSKKeyCmdRequest, pSetWPAPSKKeyRq, sizeof(m_WPAPSKKeyCmdRequest));
    m_isWPAPSKKeySet = TRUE;
    m_command.start(Executing_ReceiveWPAPSKKeyCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvSetWPAPSKKeyRsp() {
    if (!m_command.isPending(Executing_ReceiveWPAPSKKeyCmd)) {
        return WIFICMD_FAILED;
    }
    m_command.end();
    return WIFICMD_SUCCESS;
}

// WPA, and an open request for a network that offers OWE (or whose open
// side points at its OWE side): OWE is what the driver alone cannot do.
BOOL WiFiCardAdapterWPAPSKImp::joinsThroughSupplicant(const WiFiAuthCmdRequest& request) const {
    if (request.m_SecurityType == SecurityType_WPA_PSK || request.m_SecurityType == SecurityType_WPA2_PSK) {
        return TRUE;
    }
    return request.m_SecurityType == SecurityType_Open && request.m_EncType == EncryptionType_None &&
           request.m_NetworkType == WirelessNetworkType_Infrastructure &&
           (offeredBy(request.m_BSSID) & supplicant_text::KEY_MGMT_OWES) != 0;
}

// The key managements that the last scans saw the BSSID offer; 0 when they did not tell.
unsigned WiFiCardAdapterWPAPSKImp::offeredBy(const UINT8 bssid[6]) const {
    for (const knownAP& known : m_knownAPs) {
        if (memcmp(known.m_BSSID, bssid, 6) == 0) {
            return known.m_offered;
        }
    }
    return 0;
}

// A pre-shared key and an SAE password serve the one authentication that
// follows them, whatever its kind: a later WPA join must be given its own.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveAuthCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (pAuthCmdRq == nullptr) {
        return WIFICMD_FAILED;
    }
    if (joinsThroughSupplicant(*pAuthCmdRq)) {
        memcpy(&m_authCmdRequest, pAuthCmdRq, sizeof(m_authCmdRequest));
        const WiFiCmdResult result = joinThroughSupplicant();
        wipeSecrets();
        return m_command.afterSend(Executing_ReceiveAuthCmd, result);
    }
    wipeSecrets();
    // The base refuses WPA-EAP without touching the driver; everything else
    // goes through the Wireless Extensions, so the supplicant must let go.
    if (pAuthCmdRq->m_SecurityType != SecurityType_WPA_EAP) {
        leaveSupplicant();
    }
    m_isSupplicantAuth = FALSE;
    // The base names the network from its own read of the scan.
    settleBaseScan(TRUE);
    return m_command.afterSend(Executing_ReceiveAuthCmd, m_adapter.SendAuthCmd(pAuthCmdRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvAuthRsp() {
    if (!m_command.isPending(Executing_ReceiveAuthCmd)) {
        return WIFICMD_FAILED;
    }
    if (!m_isSupplicantAuth) {
        return m_command.afterRecv(m_adapter.RecvAuthRsp(), FALSE);
    }
    return m_command.afterRecv(pollSupplicant(), FALSE);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::joinThroughSupplicant() {
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::SendAuthCmd");
    const WiFiAuthCmdRequest& request = m_authCmdRequest;
    m_startAuthTime = GET_SECONDS();
    Logger::Write(LOG_FILE, "m_startAuthTime = %d \n", static_cast<int>(m_startAuthTime));
    Logger::Write(LOG_FILE, request.m_SecurityType == SecurityType_WPA2_PSK ? "case: SecurityType_WPA2_PSK \n"
                            : request.m_SecurityType == SecurityType_WPA_PSK
                                ? "case: SecurityType_WPA_PSK \n"
                                : "case: SecurityType_Open, OWE \n");
    startJoin();
    supplicant_text::JoinSettings settings;
    if (!chooseSettings(&settings)) {
        return WIFICMD_FAILED;
    }

    CHAR name[SSID_MAX + 1];
    const UINT32 ssidLength = nameOfRequest(name);
    Logger::Write(LOG_FILE, "setSSID: %s, length: %d \n", name, static_cast<int>(ssidLength));
    if (ssidLength == 0) {
        Logger::Write(LOG_FILE, "BSSID %s is not among the scan results \n",
                      bssidText(request.m_BSSID).c_str());
        return WIFICMD_FAILED;
    }

    // The supplicant connects through nl80211; an association or a name left
    // in the driver by the Wireless Extensions would be tried alongside.
    m_adapter.disassociate();
    std::vector<otherNetwork> others;
    if (!removeOwnNetworks(FALSE, &others)) {
        return failSetup();
    }

    char reply[SHORT_REPLY_SIZE];
    int networkId = -1;
    if (ask("ADD_NETWORK", reply, sizeof(reply)) != Answer_OK || !readNetworkId(reply, &networkId)) {
        Logger::Write(LOG_FILE, "ADD_NETWORK failed \n");
        return failSetup();
    }
    Logger::Write(LOG_FILE, "network id: %d \n", networkId);
    m_networkId = networkId;
    WiFiCmdResult result = configureNetwork(networkId, name, ssidLength, settings);
    if (result == WIFICMD_SUCCESS) {
        result = selectNetwork(networkId, others);
    }
    if (result != WIFICMD_SUCCESS) {
        return failSetup();
    }
    m_isSupplicantAuth = TRUE;
    m_lastState.clear();
    return WIFICMD_SUCCESS;
}

// The name as the base finds it: the request's own for a hidden network,
// else the last scan result with the request's BSSID. Returns its length.
UINT32 WiFiCardAdapterWPAPSKImp::nameOfRequest(CHAR* pName) const {
    const WiFiAuthCmdRequest& request = m_authCmdRequest;
    memset(pName, 0, SSID_MAX + 1);
    if (request.m_isHidden) {
        memcpy(pName, request.m_SSID, SSID_MAX);
    } else {
        for (const WiFiScanCmdResult& record : m_scanResults) {
            if (memcmp(record.m_BSSID, request.m_BSSID, 6) == 0) {
                memset(pName, 0, SSID_MAX + 1);
                memcpy(pName, record.m_SSID, strnlen(record.m_SSID, SSID_MAX));
            }
        }
    }
    return static_cast<UINT32>(strnlen(pName, SSID_MAX));
}

// What the block asks of the access point, from what it offers and the
// secrets at hand; FALSE, with the verdict, when that cannot join it.
BOOL WiFiCardAdapterWPAPSKImp::chooseSettings(supplicant_text::JoinSettings* pSettings) {
    const WiFiAuthCmdRequest& request = m_authCmdRequest;
    const BOOL isOpen = request.m_SecurityType == SecurityType_Open ? TRUE : FALSE;
    const supplicant_text::JoinChoice choice = supplicant_text::chooseJoinSettings(
        offeredBy(request.m_BSSID), isOpen, m_isWPAPSKKeySet, m_SAEPasswordLength > 0, pSettings);
    switch (choice) {
        case supplicant_text::JoinChoice_OK:
            Logger::Write(LOG_FILE, "key_mgmt %s, ieee80211w %s \n", pSettings->keyMgmt.c_str(),
                          pSettings->ieee80211w);
            m_isSAEUsed = pSettings->isPasswordUsed ? TRUE : FALSE;
            return TRUE;
        case supplicant_text::JoinChoice_NoSecret:
            Logger::Write(LOG_FILE, "no pre-shared key: SendSetWPAPSKKeyCmd must come first \n");
            return FALSE;
        case supplicant_text::JoinChoice_NeedsPassword:
            m_verdict = JoinVerdict_NeedsPassword;
            break;
        default:
            m_verdict = JoinVerdict_NotOffered;
            break;
    }
    Logger::Write(LOG_FILE, "WPA join not started: %s \n", verdictText(m_verdict));
    return FALSE;
}

void WiFiCardAdapterWPAPSKImp::startJoin() {
    m_networkId = -1;
    m_enabledOthers.clear();
    m_verdict = JoinVerdict_None;
    m_isConnected = FALSE;
    m_missedPolls = 0;
    m_scansNotFound = 0;
    m_isScanSeen = FALSE;
    m_isRefusalSeen = FALSE;
    m_isPasswordRefused = FALSE;
    m_isSAEUsed = FALSE;
}

// One poll of the supplicant's join, on the rule of the Wireless Extensions
// road: a poll that finds no association sleeps half a second, and after 5
// seconds the attempt starts again. The half second is spent in slices, each
// after a look at the supplicant's state and events, so that a join is seen
// as soon as it is done; for a caller that waits on the events between polls
// (SetEventDriven) a poll is one look. The supplicant's verdict on the
// network ends the attempt, and so does a supplicant that went away or
// stopped answering: no poll waits on it more than once.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::pollSupplicant() {
    if (m_missedPolls > 0 && m_events.isAttached()) {
        return pollSilentSupplicant();
    }
    // A supplicant that restarted lost our block with the rest of its
    // memory, even if a block of its own now has our block's id.
    if (m_events.isAttached() && !m_events.isAlive()) {
        return failJoin(whyGone());
    }
    // A caller that waits on the events between polls needs one look.
    const UINT32 looks = m_isEventDriven ? 1 : AUTH_POLL_SLICES;
    WiFiCmdResult result = WIFICMD_WAIT;
    for (UINT32 look = 0; look < looks; look++) {
        if (lookAtJoin(&result)) {
            return result;
        }
        if (!m_isEventDriven) {
            SLEEP_MICROSECONDS(AUTH_POLL_SLEEP_US / AUTH_POLL_SLICES);
        }
    }
    if (checkNetwork(&result)) {
        return result;
    }
    if (static_cast<UINT32>(GET_SECONDS() - m_startAuthTime) <= AUTH_RESTART_SECONDS) {
        return WIFICMD_WAIT;
    }
    Logger::Write(LOG_FILE, "GET_SECONDS = %d. startAuth = %d Repeat auth \n",
                  static_cast<int>(GET_SECONDS()), static_cast<int>(m_startAuthTime));
    m_startAuthTime = GET_SECONDS();
    // Selecting the network again keeps its failure count, so a rejected key
    // still shows; a join under way is left alone.
    if (ask("SELECT_NETWORK " + std::to_string(m_networkId)) != Answer_OK) {
        Logger::Write(LOG_FILE, "SELECT_NETWORK %d failed \n", m_networkId);
        if (m_lastAnswer == Answer_None) {
            return missedPoll();
        }
    }
    return WIFICMD_WAIT;
}

// One look at the join: the supplicant's state, then its events. TRUE when
// the poll ends here, with *pResult.
BOOL WiFiCardAdapterWPAPSKImp::lookAtJoin(WiFiCmdResult* pResult) {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (ask("STATUS", reply, sizeof(reply)) == Answer_None) {
        *pResult = missedPoll();
        return TRUE;
    }
    m_missedPolls = 0;
    const std::string status(reply);
    const std::string state = valueOf(status, "wpa_state");
    if (state != m_lastState) {
        Logger::Write(LOG_FILE, "wpa_state: %s \n", state.c_str());
        m_lastState = state;
    }
    if (readEvents()) {
        *pResult = failJoin(m_verdict);
        return TRUE;
    }
    if (m_isConnected || (state == "COMPLETED" && valueOf(status, "id") == std::to_string(m_networkId))) {
        *pResult = joined();
        return TRUE;
    }
    return FALSE;
}

// Our block's line, however long the list: the page that starts after the id
// before ours. TRUE when the poll ends here, with *pResult.
BOOL WiFiCardAdapterWPAPSKImp::checkNetwork(WiFiCmdResult* pResult) {
    char command[48];
    snprintf(command, sizeof(command), "LIST_NETWORKS LAST_ID=%d", m_networkId - 1);
    char reply[WPA_CONSOLE_REPLY_SIZE];
    const Answer answer = ask(command, reply, sizeof(reply));
    if (answer == Answer_None) {
        *pResult = missedPoll();
        return TRUE;
    }
    if (answer == Answer_Refused) {
        return FALSE;
    }
    const std::vector<NetworkLine> page = readNetworkList(reply);
    const NetworkLine network = page.empty() ? NetworkLine{-1, false, false, false} : page.front();
    if (network.id != m_networkId) {
        *pResult =
            failJoin(m_events.isAttached() && !m_events.isAlive() ? whyGone() : JoinVerdict_NetworkLost);
        return TRUE;
    }
    if (!network.isDisabled && !network.isTempDisabled) {
        return FALSE;
    }
    // The event that tells why came before this reply.
    *pResult = failJoin(readEvents() ? m_verdict : JoinVerdict_Disabled);
    return TRUE;
}

// The supplicant reported our block's connection: the blocks that selecting
// it disabled run again (ours, connected and above them in priority, stays),
// and our block no longer needs to name them.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::joined() {
    Logger::Write(LOG_FILE, "WPA join of network %d done \n", m_networkId);
    m_events.close();
    BOOL isEveryOneEnabled = TRUE;
    for (int id : m_enabledOthers) {
        if (ask("ENABLE_NETWORK " + std::to_string(id)) != Answer_OK) {
            Logger::Write(LOG_FILE, "ENABLE_NETWORK %d failed \n", id);
            isEveryOneEnabled = FALSE;
            if (m_lastAnswer == Answer_None) {
                break;
            }
        }
    }
    if (isEveryOneEnabled && !m_enabledOthers.empty()) {
        setNetwork(m_networkId, "id_str", supplicant_text::NETWORK_TAG);
    }
    m_enabledOthers.clear();
    m_verdict = JoinVerdict_Joined;
    return WIFICMD_SUCCESS;
}
