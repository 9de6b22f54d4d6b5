// WiFiCardAdapterSupplicantImp: the object, its command state, the scan, the
// keys and the operations with a fixed answer.
#include "WiFiCardAdapterSupplicantImp.h"

#include <algorithm>
#include <cstring>

#include "AdapterConstants.h"
#include "EngineNames.h"
#include "EngineTime.h"
#include "Logger.h"
#include "trace_log.h"
#include "trace_log_adapter.h"
#include "wext_console_class.h"

// Runs the engine's Send and Recv pairs for the scan, the keys and association, and gives fixed
// answers to what this device does not support. The working Sends pass through admit, and
// m_command then holds the pending operation; the matching Recv fails unless its own operation is
// the pending one. A key Send only stores its secret in m_secrets, so it has to come before the
// authentication that uses it. Scan records stay in m_scan, where the join later looks up the
// network's name and what it offers. WaitForEvents chooses its event source from the same command
// state.
WiFiCardAdapterSupplicantImp::WiFiCardAdapterSupplicantImp()
    : m_command(),
      m_gateway(),
      m_secrets(),
      m_blocks(m_gateway),
      m_join(m_gateway, m_blocks),
      m_scan(m_gateway),
      m_dhcpConsole(),
      m_IPConfig(),
      m_isConnected(FALSE),
      m_isInfrastructure(FALSE),
      m_deviceName(),
      m_isDeviceFound(FALSE),
      m_isEventDriven(FALSE),
      m_isBSSIDLocked(FALSE),
      m_leftBSSID(),
      m_startDeauthTime(0),
      m_isLeftWhole(FALSE) {
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::enumerateDevices");
    // A read: whether the engine's interface is a wireless one.
    const char* interfaceName = EngineInterfaceName();
    wext_console console(interfaceName);
    // When the check fails the object is still built; the only effect is that GetDeviceName
    // answers null.
    if (console.checkIntf()) {
        m_isDeviceFound = TRUE;
        // The copy takes at most 32 of the 33 bytes. The array was zeroed by the initializer list,
        // so the last byte stays zero and a longer name is cut but still terminated.
        strncpy(m_deviceName, interfaceName, sizeof(m_deviceName) - 1);
    }
}

WiFiCardAdapterSupplicantImp::~WiFiCardAdapterSupplicantImp() {
    // Only a join still under way is left. One that succeeded keeps its block, so the connection
    // outlives this object. The members are still alive in the destructor's body, so the join can
    // still use the blocks and the gateway.
    if (m_join.isPending()) {
        m_join.leave("the adapter goes");
    }
}

// A Send is admitted as the command state says, with one departure: a join
// that the engine leaves for another command ends there, so that its block
// does not stay behind, and the new command runs.
WiFiCmdResult WiFiCardAdapterSupplicantImp::admit(ExecutingOperation operation) {
    // A second authentication Send does not take this branch: the running join is left alone and
    // the command state alone decides on the repeat.
    if (m_command.isPending(Executing_ReceiveAuthCmd) && m_join.isPending() &&
        operation != Executing_ReceiveAuthCmd) {
        m_join.leave("the engine went on to another command");
        // The authentication has to end before the admission below, or the new operation would be
        // judged against a join that is already gone.
        m_command.end();
    }
    return m_command.admit(operation);
}

// ---- The scan ----

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendScanCmd(WiFiScanCmdRequest* /*pScanCmdRq*/) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveScanCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::SendScanCmd");
    return m_command.afterSend(Executing_ReceiveScanCmd, m_scan.start());
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) {
    if (!m_command.isPending(Executing_ReceiveScanCmd)) {
        return WIFICMD_FAILED;
    }
    // The command stays pending on a wait, so the engine can call again until the scan is over.
    if (!m_scan.isOver()) {
        return WIFICMD_WAIT;
    }
    // Zeroed before the read, so that a failed read reports no records; the caller's record
    // pointer is not written in that case.
    if (pNumItems != nullptr) {
        *pNumItems = 0;
    }
    const WiFiCmdResult result = m_scan.read();
    if (result != WIFICMD_SUCCESS) {
        return m_command.afterRecv(result, TRUE);
    }
    // A reference, not a copy: the pointer handed out below points into the scan's own vector. The
    // engine must not free it, and it holds only until that vector changes. With 300 records the
    // count given is 255, where a bare cast would give 44. For an empty list the pointer may or
    // may not be null, so the count has to be checked.
    std::vector<WiFiScanCmdResult>& records = m_scan.records();
    // The list may outgrow what a byte counts: the engine gets the first 255.
    if (pNumItems != nullptr) {
        *pNumItems = static_cast<UINT8>(std::min<std::size_t>(records.size(), 255));
    }
    if (ppScanCmdRes != nullptr) {
        *ppScanCmdRes = records.data();
    }
    return m_command.afterRecv(WIFICMD_SUCCESS, TRUE);
}

BOOL WiFiCardAdapterSupplicantImp::WaitForEvents(UINT32 milliseconds) {
    if (m_command.isPending(Executing_ReceiveScanCmd) && m_scan.isWaiting()) {
        return m_scan.waitForEvent(milliseconds);
    }
    // A join whose event connection is not attached falls through to the sleep, so a caller that
    // polls in a loop is still slowed down.
    if (m_command.isPending(Executing_ReceiveAuthCmd) && m_join.isPending() && m_join.events().isAttached()) {
        return m_join.events().waitForEvent(static_cast<int>(milliseconds)) ? TRUE : FALSE;
    }
    SLEEP_MICROSECONDS(milliseconds * 1000);
    return FALSE;
}

// ---- The keys: each serves the one authentication after it ----

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* pSetWEPKeyRq) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveWEPKeyCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    // Fails before the command is started, so the matching Recv fails too, and a key stored
    // earlier stays as it was.
    if (pSetWEPKeyRq == nullptr) {
        return WIFICMD_FAILED;
    }
    // The length is not checked here. A key that has no WEP length is accepted now and fails in
    // startJoin, when SendAuthCmd builds the block.
    m_secrets.setWEPKey(*pSetWEPKeyRq);
    m_command.start(Executing_ReceiveWEPKeyCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvSetWEPKeyRsp() {
    if (!m_command.isPending(Executing_ReceiveWEPKeyCmd)) {
        return WIFICMD_FAILED;
    }
    // There is nothing to wait for, since the Send did all the work. Ending the command makes a
    // second Recv without a new Send fail.
    m_command.end();
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* pSetWPAPSKKeyRq) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveWPAPSKKeyCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (pSetWPAPSKKeyRq == nullptr) {
        return WIFICMD_FAILED;
    }
    // wpaSettingsOf later asks only whether a key is there, to choose the key management.
    // SendAuthCmd wipes it after the join has started or failed, so a retry needs this pair again.
    m_secrets.setKey(*pSetWPAPSKKeyRq);
    m_command.start(Executing_ReceiveWPAPSKKeyCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvSetWPAPSKKeyRsp() {
    if (!m_command.isPending(Executing_ReceiveWPAPSKKeyCmd)) {
        return WIFICMD_FAILED;
    }
    m_command.end();
    return WIFICMD_SUCCESS;
}

// ---- Association completes at once: the supplicant associated already ----

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendAssocCmd(WiFiAssocCmdRequest* /*pAssocCmdRq*/) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveAssocCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::SendAssocCmd");
    // Only marks the operation as pending, so that RecvAssocRsp can succeed once; the request is
    // not read.
    m_command.start(Executing_ReceiveAssocCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvAssocRsp() {
    if (!m_command.isPending(Executing_ReceiveAssocCmd)) {
        return WIFICMD_FAILED;
    }
    m_command.end();
    return WIFICMD_SUCCESS;
}

// ---- Operations with a fixed answer on this device ----

BOOL WiFiCardAdapterSupplicantImp::StartupCheckForConnect(CHAR* /*pConnectedSSID*/,
                                                          UINT8* /*pConnectedBSSID*/,
                                                          UINT8* /*pConnectedRSSI*/,
                                                          WiFiIPConfig** /*ppIPConfig*/) {
    // The output parameters are not written, so the caller must not read them after this answer.
    return FALSE;
}

void WiFiCardAdapterSupplicantImp::SetConnectedState() {
    // RecvIPConfigRsp sets the same flag once an address is obtained; SendAuthCmd and
    // SendDeauthCmd clear it.
    m_isConnected = TRUE;
}

BOOL WiFiCardAdapterSupplicantImp::GetConnectedState() {
    return m_isConnected;
}

CHAR* WiFiCardAdapterSupplicantImp::GetDeviceName() {
    // The pointer is to the object's own array and is valid only as long as the adapter lives.
    return m_isDeviceFound ? m_deviceName : nullptr;
}

BOOL WiFiCardAdapterSupplicantImp::CheckForConnect() {
    return FALSE;
}

BOOL WiFiCardAdapterSupplicantImp::TryUseWiFiAdapter() {
    return FALSE;
}

void WiFiCardAdapterSupplicantImp::AuthResult(BOOL /*isAuthPassed*/) {}

// The request is empty: what it stands for came through SetEAPCredentials.
WiFiCmdResult WiFiCardAdapterSupplicantImp::SendSetWPAEAPKeyCmd(
    WiFiSetWPAEAPKeyCmdRequest* /*pSetWPAEAPKeyRq*/) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveWPAEAPKeyCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log trace("WiFiCardAdapterSupplicantImp::SendSetWPAEAPKeyCmd");
    if (!m_secrets.armEAP()) {
        Logger::Write(LOG_FILE, "no 802.1X credentials: SetEAPCredentials must come first \n");
        return WIFICMD_FAILED;
    }
    // Checked before the join, so that bad settings are refused here and no block is written for
    // them. The result is held in a local because the secrets are wiped before it is used again.
    const supplicant_block::EAPProblem problem = supplicant_block::problemOf(m_secrets.eap());
    if (problem != supplicant_block::EAPProblem_None) {
        Logger::Write(LOG_FILE, "802.1X credentials refused: problem %d \n", static_cast<int>(problem));
        m_secrets.wipe();
        // These three problems mean that the server could not be checked, and they get their own
        // verdict. A bad pin, for example, gives NoServerCheck, while a problem outside the three
        // gives SettingsRefused. The caller reads it through GetJoinVerdict.
        const bool isCheckMissing = problem == supplicant_block::EAPProblem_NoServerCheck ||
                                    problem == supplicant_block::EAPProblem_SystemWithoutDomain ||
                                    problem == supplicant_block::EAPProblem_BadPin;
        return m_join.refuse(isCheckMissing ? JoinVerdict::NoServerCheck : JoinVerdict::SettingsRefused);
    }
    m_command.start(Executing_ReceiveWPAEAPKeyCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvSetWPAEAPKeyRsp() {
    if (!m_command.isPending(Executing_ReceiveWPAEAPKeyCmd)) {
        return WIFICMD_FAILED;
    }
    // The credentials stay in m_secrets past this point; eapSettingsOf takes them from there when
    // the authentication is sent.
    m_command.end();
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::SetWiFiMode(BOOL* /*pWifiMode*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::SetWiFiMode");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::GetWiFiMode(BOOL* /*pWiFiMode*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::GetWiFiMode");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendGetRSSICmd() {
    trace_log trace("WiFiCardAdapterSupplicantImp::SendGetRSSICmd");
    // No command is started, so a pending operation is not disturbed; the same holds for the other
    // unsupported calls here.
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvGetRSSIRsp(WiFiGetRSSICmdResult** /*ppGetRSSIRes*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::RecvGetRSSIRsp");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::SendMACAdrCmd() {
    trace_log trace("WiFiCardAdapterSupplicantImp::SendMACAdrCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterSupplicantImp::RecvMACAdrRsp(UINT8* /*pMACAddress*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::RecvMACAdrRsp");
    return WIFICMD_NOT_SUPPORTED;
}

void WiFiCardAdapterSupplicantImp::Notify(NotifyOperation /*newState*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::Notify");
}

ExecutingOperation WiFiCardAdapterSupplicantImp::GetCurrState() {
    trace_log trace("WiFiCardAdapterSupplicantImp::GetCurrState");
    // The answer is fixed and does not follow m_command: a scan or join under way does not show
    // here.
    return Executing_ReceiveIdle;
}

CHAR* WiFiCardAdapterSupplicantImp::IPDNSCommand(const CHAR* /*pHostName*/, UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::IPDNSCommand");
    return nullptr;
}

INT8 WiFiCardAdapterSupplicantImp::IPPingCommand(const CHAR* /*pHostName*/, UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::IPPingCommand");
    return 0;
}

UINT8 WiFiCardAdapterSupplicantImp::IPDropCommand(UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterSupplicantImp::IPDropCommand");
    // Gives up no address; SendDeauthCmd is where the lease is released.
    return 0;
}
