// WiFiCardAdapterWPAPSKImp: the object, its command state, and what it forwards.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <cstring>

#include "wext_console_class.h"

// Puts a supplicant join beside two inner adapters, with a command state of its own over theirs. A
// guarded Send passes admit, is forwarded to one of the adapters, and has its result recorded by
// afterSend; the matching Recv is refused unless that command is pending, then forwarded and
// settled by afterRecv. Key and assoc commands go to different adapters, so a Send and its Recv
// must name the same one. Other calls pass straight through without touching the command state.
// The object also holds the key and the SAE password, which are wiped when it goes.
WiFiCardAdapterWPAPSKImp::WiFiCardAdapterWPAPSKImp()
    : m_adapter(),
      m_linkAdapter(),
      m_wpaConsole(),
      m_events(),
      m_command(),
      m_isSupplicantAuth(FALSE),
      m_networkId(-1),
      m_startAuthTime(0),
      m_authCmdRequest(),
      m_WPAPSKKeyCmdRequest(),
      m_isWPAPSKKeySet(FALSE),
      m_SAEPassword(),
      m_SAEPasswordLength(0),
      m_isSAEUsed(FALSE),
      m_lastState(),
      m_enabledOthers(),
      m_verdict(JoinVerdict_None),
      m_isConnected(FALSE),
      m_missedPolls(0),
      m_heardAtMiss(0),
      m_scansNotFound(0),
      m_isScanSeen(FALSE),
      m_isRefusalSeen(FALSE),
      m_isPasswordRefused(FALSE),
      m_lastAnswer(Answer_OK),
      m_scanEvents(),
      m_isEventDriven(FALSE),
      m_scanReuseSeconds(0),
      m_hasScanned(FALSE),
      m_isBaseBehind(FALSE),
      m_scanAskedAt(0),
      m_scanCheckedAt(0),
      m_isScanOver(FALSE),
      m_isBaseReadOwed(FALSE),
      m_baseScanAskedAt(0),
      m_listedAPs(),
      m_scanResults(),
      m_knownAPs(),
      m_startDeauthTime(0),
      m_isLeftWhole(FALSE),
      m_pDriver(nullptr) {}

WiFiCardAdapterWPAPSKImp::~WiFiCardAdapterWPAPSKImp() {
    // Comes first, while the secrets and the driver object still exist; a join left open would
    // leave its network block in the supplicant.
    if (isSupplicantJoinPending()) {
        leaveJoin("the adapter goes");
    }
    wipeSecrets();
    // Owned here. It starts as null, and deleting null does nothing.
    delete m_pDriver;
}

void WiFiCardAdapterWPAPSKImp::wipeKey() {
    // explicit_bzero is used because the compiler may drop a plain memset on memory that is not
    // read again.
    explicit_bzero(&m_WPAPSKKeyCmdRequest, sizeof(m_WPAPSKKeyCmdRequest));
    // Cleared together with the bytes, or a key of zeros would pass for one that was set.
    m_isWPAPSKKeySet = FALSE;
}

void WiFiCardAdapterWPAPSKImp::wipeSecrets() {
    wipeKey();
    explicit_bzero(m_SAEPassword, sizeof(m_SAEPassword));
    m_SAEPasswordLength = 0;
}

// The old password is wiped before the new one is checked, so a refused call leaves no password
// set rather than the former one.
BOOL WiFiCardAdapterWPAPSKImp::SetSAEPassword(const CHAR* pPassword, UINT32 length) {
    explicit_bzero(m_SAEPassword, sizeof(m_SAEPassword));
    m_SAEPasswordLength = 0;
    // The pointer and the length are tested before memchr reads that many bytes. A zero byte
    // inside is refused: "ab", a zero and "cd" with length 5 would end after two characters
    // wherever it is read as a string.
    if (pPassword == nullptr || length == 0 || length > SAE_PASSWORD_MAX ||
        memchr(pPassword, '\0', length) != nullptr) {
        return FALSE;
    }
    // The bytes past the length are already zero from the wipe above.
    memcpy(m_SAEPassword, pPassword, length);
    m_SAEPasswordLength = length;
    return TRUE;
}

BOOL WiFiCardAdapterWPAPSKImp::isSupplicantJoinPending() const {
    // Both parts are needed: an authentication can also be pending without the supplicant, and
    // then there is no network block to remove.
    return m_command.isPending(Executing_ReceiveAuthCmd) && m_isSupplicantAuth;
}

// A Send is admitted as the command state says, with one departure: a join
// through the supplicant that the engine leaves for another command ends
// there, so that its network block does not stay behind, and the new command
// runs.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::admit(ExecutingOperation operation) {
    // A second authentication is left out on purpose: the join stays as it is, and the command
    // state below decides whether to admit it.
    if (isSupplicantJoinPending() && operation != Executing_ReceiveAuthCmd) {
        leaveJoin("the engine went on to another command");
        // Without this the abandoned join would still be pending, and the new command would be
        // judged against it.
        m_command.end();
    }
    return m_command.admit(operation);
}

// ---- The base's, unchanged ----

BOOL WiFiCardAdapterWPAPSKImp::StartupCheckForConnect(CHAR* pConnectedSSID, UINT8* pConnectedBSSID,
                                                      UINT8* pConnectedRSSI, WiFiIPConfig** ppIPConfig) {
    return m_adapter.StartupCheckForConnect(pConnectedSSID, pConnectedBSSID, pConnectedRSSI, ppIPConfig);
}

void WiFiCardAdapterWPAPSKImp::SetConnectedState() {
    // The connected flag is kept in m_linkAdapter, unlike the neighbouring calls that go to
    // m_adapter; the getter below must ask the same object.
    m_linkAdapter.SetConnectedState();
}

BOOL WiFiCardAdapterWPAPSKImp::GetConnectedState() {
    return m_linkAdapter.GetConnectedState();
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
    // Passes by admit and m_command, so it neither ends a supplicant join nor becomes pending
    // here; m_adapter alone judges this command and its Recv.
    return m_adapter.SendSetWPAEAPKeyCmd(pSetWPAEAPKeyRq);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvSetWPAEAPKeyRsp() {
    return m_adapter.RecvSetWPAEAPKeyRsp();
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SetWiFiMode(BOOL* pWifiMode) {
    return m_adapter.SetWiFiMode(pWifiMode);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::GetWiFiMode(BOOL* pWiFiMode) {
    return m_adapter.GetWiFiMode(pWiFiMode);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendGetRSSICmd() {
    // Also outside m_command, so asking for the signal strength does not end a join through the
    // supplicant.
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
    const WiFiCmdResult admitted = admit(Executing_ReceiveWEPKeyCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    // Comes after admission, so a refused key command leaves the base's scan as it was, and before
    // the key is forwarded to that same base.
    settleBaseScan(TRUE);
    // The forwarded call runs first, as an argument, so the command state is updated with its
    // result already known.
    return m_command.afterSend(Executing_ReceiveWEPKeyCmd, m_adapter.SendSetWEPKeyCmd(pSetWEPKeyRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvSetWEPKeyRsp() {
    // A poll without a Send stops here and does not reach the inner adapter.
    if (!m_command.isPending(Executing_ReceiveWEPKeyCmd)) {
        return WIFICMD_FAILED;
    }
    // FALSE lets a failed answer end the command as well, so the engine is free to send another.
    return m_command.afterRecv(m_adapter.RecvSetWEPKeyRsp(), FALSE);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendAssocCmd(WiFiAssocCmdRequest* pAssocCmdRq) {
    // Through this class's admit, so a supplicant join still pending is left before the
    // association command runs.
    const WiFiCmdResult admitted = admit(Executing_ReceiveAssocCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    return m_command.afterSend(Executing_ReceiveAssocCmd, m_linkAdapter.SendAssocCmd(pAssocCmdRq));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvAssocRsp() {
    if (!m_command.isPending(Executing_ReceiveAssocCmd)) {
        return WIFICMD_FAILED;
    }
    return m_command.afterRecv(m_linkAdapter.RecvAssocRsp(), FALSE);
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendIPConfigCmd(WiFiIPConfig* pIPConfig) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveGetIPConfig);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    // The lease is the link adapter's work, so the record that RecvIPConfigRsp hands out comes
    // from m_linkAdapter too.
    return m_command.afterSend(Executing_ReceiveGetIPConfig, m_linkAdapter.SendIPConfigCmd(pIPConfig));
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL isNeedAuth) {
    if (!m_command.isPending(Executing_ReceiveGetIPConfig)) {
        return WIFICMD_FAILED;
    }
    // A failed renewal ends the command: the engine may scan, join or ask again.
    return m_command.afterRecv(m_linkAdapter.RecvIPConfigRsp(ppIPConfig, isNeedAuth), FALSE);
}
