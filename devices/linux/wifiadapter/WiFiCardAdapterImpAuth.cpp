// WiFiCardAdapterImp: authentication (mode, security, network name), its poll, and association.
#include "WiFiCardAdapterImp.h"

#include <cstdio>
#include <cstring>

#include "AdapterConstants.h"
#include "DevicePrint.h"
#include "EngineTime.h"
#include "Logger.h"
#include "trace_log_adapter.h"
#include "wext_console_class.h"

namespace {

// Joins a network through the driver and waits for the link. SendAuthCmd keeps a copy of the
// request, drops the old association and runs sendAuthCmd, which sets mode, authentication
// algorithm, encryption and key, and the network name last. The engine then polls RecvAuthRsp,
// which reports the association or, when it takes too long, runs the same sequence again from the
// copy. The WEP key and the scan results come from earlier commands through member fields, so
// those must have finished before the join. The association command pair at the end changes
// command state and nothing in the driver.
const UINT32 AUTH_RESTART_SECONDS = 4;  // restart once more than this has passed
const UINT32 HIDDEN_AUTH_SLEEP_US = 1000000;
// Half a second between polls, spent inside RecvAuthRsp itself, so the engine may call again at
// once without spinning.
const UINT32 AUTH_POLL_SLEEP_US = 500000;

}  // namespace

WiFiCmdResult WiFiCardAdapterImp::SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) {
    // A refused command returns before the start time and the stored request are touched, so a
    // join already under way keeps its own.
    const WiFiCmdResult admitted = m_command.admit(Executing_ReceiveAuthCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (pAuthCmdRq == nullptr) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendAuthCmd");
    m_startAuthTime = GET_SECONDS();
    Logger::Write(LOG_FILE, "m_startAuthTime = %d \n", static_cast<int>(m_startAuthTime));
    // Copied because each restart in RecvAuthRsp reads the request again, long after the engine's
    // call has returned.
    memcpy(&m_authCmdRequest, pAuthCmdRq, sizeof(m_authCmdRequest));

    // After a failed join the driver keeps looking for the old network, and
    // the new name would not take until the first restart.
    disassociate();
    // Success here means that the driver took the settings; whether the link came up is learned by
    // polling RecvAuthRsp.
    return m_command.afterSend(Executing_ReceiveAuthCmd, sendAuthCmd());
}

// Runs for the first try and for each restart, so it works from member copies and leaves m_command
// to its callers. A step that fails stops the sequence before a name is set, so no join starts on
// half the settings.
WiFiCmdResult WiFiCardAdapterImp::sendAuthCmd() {
    trace_log_adapter trace("WiFiCardAdapterImp::sendAuthCmd (inner)");
    const WiFiAuthCmdRequest& request = m_authCmdRequest;

    // Must be set before setAuthenticationMode, which reads it; RecvIPConfigRsp reads it later to
    // decide on the gateway step. A type other than infrastructure counts as ad hoc.
    m_isInfrastructure = (request.m_NetworkType == WirelessNetworkType_Infrastructure);
    Logger::Write(LOG_FILE, "pAuthCmdRq->m_NetworkType = %d \n", static_cast<int>(request.m_NetworkType));
    Logger::Write(LOG_FILE, "m_isInfrastructure = %d \n", m_isInfrastructure);

    if (setConnectionMode(m_isInfrastructure) != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }
    if (setAuthenticationMode(request.m_SecurityType) != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }

    bool applyKey = false;
    const WiFiCmdResult encryption = setEncryptionFor(request, applyKey);
    // Handed on as it is, so that the engine can tell an unsupported security type from a driver
    // failure.
    if (encryption != WIFICMD_SUCCESS) {
        return encryption;
    }
    // The key is the one SendSetWEPKeyCmd stored, not part of the request.
    if (applyKey && setWEPKey(&m_WEPKeyCmdRequest) != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }

    // One byte more than the longest name, so a name of 32 bytes still ends in a zero.
    CHAR name[SSID_MAX + 1];
    nameToJoin(request, name);
    const ULONG lSSIDLength = strnlen(name, SSID_MAX);
    // The print is bounded because the request's name may have no terminator. The name logged is
    // the request's, while the length is that of the name chosen by nameToJoin.
    Logger::Write(LOG_FILE, "setSSID: %.32s, length: %d \n", request.m_SSID, static_cast<int>(lSSIDLength));

    return setSSID(reinterpret_cast<UCHAR*>(name), lSSIDLength) == WIFICMD_SUCCESS ? WIFICMD_SUCCESS
                                                                                   : WIFICMD_FAILED;
}

// The encryption the request's security asks for; whether its WEP key goes in too.
WiFiCmdResult WiFiCardAdapterImp::setEncryptionFor(const WiFiAuthCmdRequest& request, bool& applyKey) {
    // Open and Both networks may run with or without WEP, and the encryption type tells which.
    // Open with EncryptionType_None switches the key off and leaves applyKey false; Open with
    // another type leaves the key to the caller.
    const bool isEncrypted = request.m_EncType != EncryptionType_None;
    switch (request.m_SecurityType) {
        case SecurityType_Open:
            Logger::Write(LOG_FILE, isEncrypted ? "case: SecurityType_Open (WEP) \n"
                                                : "case: SecurityType_Open (WEP disabled) \n");
            if (setEncryptionStatus(isEncrypted, request.m_EncType) != WIFICMD_SUCCESS) {
                return WIFICMD_FAILED;
            }
            applyKey = isEncrypted;
            break;
        case SecurityType_Shared_WEP:
            Logger::Write(LOG_FILE, "case: SecurityType_Shared_WEP \n");
            if (setEncryptionStatus(TRUE, request.m_EncType) != WIFICMD_SUCCESS) {
                return WIFICMD_FAILED;
            }
            // No test of the encryption type here: shared-key authentication proves possession of
            // the WEP key, so it cannot work without one.
            applyKey = true;
            break;
        case SecurityType_Both:
            Logger::Write(LOG_FILE, isEncrypted ? "case: SecurityType_Both (WEP) \n"
                                                : "case: SecurityType_Both (WEP disabled) \n");
            if (setEncryptionStatus(isEncrypted, request.m_EncType) != WIFICMD_SUCCESS) {
                return WIFICMD_FAILED;
            }
            applyKey = isEncrypted;
            break;
        // Refused before encryption is touched, though the mode and the algorithm have already
        // been set by then.
        case SecurityType_WPA_EAP:
        case SecurityType_WPA_PSK:
            return WIFICMD_NOT_SUPPORTED;
        default:
            break;
    }
    return WIFICMD_SUCCESS;
}

// The name to set: the request's for a hidden network, else the scan's for its BSSID.
void WiFiCardAdapterImp::nameToJoin(const WiFiAuthCmdRequest& request, CHAR* name) {
    // The request's name may fill all 32 bytes without a terminator.
    memset(name, 0, SSID_MAX + 1);
    // A hidden network does not announce its name, so a scan cannot supply it.
    if (request.m_isHidden) {
        memcpy(name, request.m_SSID, SSID_MAX);
    } else if (m_pScanResults != nullptr) {
        for (UINT32 i = 0; i < m_numScanResults; i++) {
            const WiFiScanCmdResult& result = m_pScanResults[i];
            // The loop does not stop at a match, so the last record with this BSSID wins.
            if (memcmp(result.m_BSSID, request.m_BSSID, sizeof(result.m_BSSID)) == 0) {
                // Cleared again for each match, or a shorter name would keep the tail of a longer
                // one: "Cafe" copied over "HomeNet" would read "CafeNet".
                memset(name, 0, SSID_MAX + 1);
                memcpy(name, result.m_SSID, strnlen(result.m_SSID, SSID_MAX));
            }
        }
    }
}

WiFiCmdResult WiFiCardAdapterImp::setConnectionMode(BOOL isInfrastructure) {
    trace_log_adapter trace("WiFiCardAdapterImp::setConnectionMode");
    // The driver stays in the mode of the last join: an ad hoc cell is never
    // found in managed mode, nor an access point in ad hoc mode.
    const wext_console::Mode mode = isInfrastructure ? wext_console::MODE_MANAGED : wext_console::MODE_ADHOC;
    if (m_pWextConsole->setmode(mode) != 0) {
        outFormatLastError("setConnectionMode");
        return WIFICMD_FAILED;
    }
    Logger::Write(LOG_FILE, "Function ran successfully \n");
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::setAuthenticationMode(SecurityType securityType) {
    trace_log_adapter trace("WiFiCardAdapterImp::setAuthenticationMode");
    if (!m_isInfrastructure) {
        // An ad hoc cell has no such choice, and the driver refuses it there.
        Logger::Write(LOG_FILE, "Ad hoc: no authentication algorithm \n");
        return WIFICMD_SUCCESS;
    }
    // Left to the driver, a shared-key network is joined by its own fallback
    // whatever the engine asked for.
    wext_console::AuthAlg algorithm;
    switch (securityType) {
        case SecurityType_Shared_WEP:
            algorithm = wext_console::AUTH_SHARED_KEY;
            break;
        case SecurityType_Both:
            algorithm = wext_console::AUTH_EITHER;
            break;
        // WPA and WPA2 do their own key exchange after an open system authentication, so they
        // share its algorithm.
        case SecurityType_Open:
        case SecurityType_WPA_EAP:
        case SecurityType_WPA_PSK:
        case SecurityType_WPA2_EAP:
        case SecurityType_WPA2_PSK:
            algorithm = wext_console::AUTH_OPEN_SYSTEM;
            break;
        // An unknown type leaves the choice to the driver instead of failing the join.
        default:
            algorithm = wext_console::AUTH_EITHER;
            break;
    }
    if (m_pWextConsole->setauthalg(algorithm) != 0) {
        outFormatLastError("setAuthenticationMode");
        return WIFICMD_FAILED;
    }
    Logger::Write(LOG_FILE, "Function ran successfully \n");
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::setSSID(UCHAR* pSSID, ULONG /*SSIDLen*/) {
    trace_log_adapter trace("WiFiCardAdapterImp::setSSID");
    if (pSSID == nullptr) {
        return WIFICMD_FAILED;
    }
    DevicePrint::Print(DevicePrint::Stream_Output, "pssid: %s\n", reinterpret_cast<const char*>(pSSID));
    if (m_pWextConsole->setssid(reinterpret_cast<char*>(pSSID)) == 0) {
        Logger::Write(LOG_FILE, "Function ran successfully \n");
        return WIFICMD_SUCCESS;
    }
    outFormatLastError("setSSID");
    return WIFICMD_FAILED;
}

// Tells of the association with the network, not of an IP address.
int WiFiCardAdapterImp::getMediaConnect() {
    trace_log_adapter trace("wificardadapterimp::getmediaconnect");
    return m_pWextConsole->isAssociated() ? 1 : 0;
}

WiFiCmdResult WiFiCardAdapterImp::RecvAuthRsp() {
    if (!m_command.isPending(Executing_ReceiveAuthCmd)) {
        return WIFICMD_FAILED;
    }
    // Read before the sleeps below, so a link that comes up during a sleep is reported by the next
    // poll.
    const int mediaConnected = getMediaConnect();
    // A hidden join ends at its first poll, after one second, whatever the link state was.
    if (m_authCmdRequest.m_isHidden) {
        SLEEP_MICROSECONDS(HIDDEN_AUTH_SLEEP_US);
        m_command.end();
        return WIFICMD_SUCCESS;
    }
    if (mediaConnected) {
        m_command.end();
        return WIFICMD_SUCCESS;
    }
    SLEEP_MICROSECONDS(AUTH_POLL_SLEEP_US);
    // With a start at second 100, a poll at 104 still waits and one at 105 restarts. A negative
    // difference becomes a huge number through the unsigned cast and restarts at once.
    if (static_cast<UINT32>(GET_SECONDS() - m_startAuthTime) <= AUTH_RESTART_SECONDS) {
        return WIFICMD_WAIT;
    }
    Logger::Write(LOG_FILE, "GET_SECONDS = %d. startAuth = %d Repeat auth \n",
                  static_cast<int>(GET_SECONDS()), static_cast<int>(m_startAuthTime));
    disassociate();
    // Gives the new try its full time; with the old start, each later poll would restart the join
    // before it could finish.
    m_startAuthTime = GET_SECONDS();
    sendAuthCmd();
    // Keeps the command pending, so that the next poll comes back here and not to a refusal.
    m_command.start(Executing_ReceiveAuthCmd);
    return WIFICMD_WAIT;
}

// Nothing is sent to the driver: setting the name has already made it associate, and RecvAuthRsp
// has waited for that.
WiFiCmdResult WiFiCardAdapterImp::SendAssocCmd(WiFiAssocCmdRequest* /*pAssocCmdRq*/) {
    const WiFiCmdResult admitted = m_command.admit(Executing_ReceiveAssocCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendAssocCmd");
    m_command.start(Executing_ReceiveAssocCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::RecvAssocRsp() {
    if (!m_command.isPending(Executing_ReceiveAssocCmd)) {
        return WIFICMD_FAILED;
    }
    // Ends at the first poll, as there is no work to wait for.
    m_command.end();
    return WIFICMD_SUCCESS;
}
