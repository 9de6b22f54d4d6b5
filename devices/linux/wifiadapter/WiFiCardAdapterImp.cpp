// WiFiCardAdapterImp: the object, its device discovery and the operations with a fixed answer.
#include "WiFiCardAdapterImp.h"

#include <cstring>

#include "AdapterConstants.h"
#include "trace_log.h"
#include "trace_log_adapter.h"
#include "wext_console_class.h"

// The initialisers must null the pointers first: the discovery called from the body deletes
// whatever m_pWextConsole and m_pDeviceName hold. A constructor returns no result, so a failed
// discovery shows only in m_isDeviceFound and in a null device name.
WiFiCardAdapterImp::WiFiCardAdapterImp()
    : m_isConnected(FALSE),
      m_IPConfig(),
      m_isNeedAuth(FALSE),
      m_startIPConfigTime(0),
      m_isInfrastructure(FALSE),
      m_authCmdRequest(),
      m_startAuthTime(0),
      m_WEPKeyCmdRequest(),
      m_pDeviceName(nullptr),
      m_isDeviceFound(FALSE),
      m_startScanTime(0),
      m_pScanResults(nullptr),
      m_adapterAPList(),
      m_numScanResults(0),
      m_command(),
      m_wpaConsole(),
      m_pWextConsole(nullptr),
      m_dhcpConsole() {
    enumerateDevices();
}

WiFiCardAdapterImp::~WiFiCardAdapterImp() {
    // explicit_bzero, since a plain memset on an object about to die may be optimised away,
    // leaving the WEP key in freed memory.
    explicit_bzero(&m_WEPKeyCmdRequest, sizeof(m_WEPKeyCmdRequest));
    if (m_pDeviceName != nullptr) {
        delete[] m_pDeviceName;
        m_pDeviceName = nullptr;
    }
    delete m_pWextConsole;
    m_pWextConsole = nullptr;
    delete[] m_pScanResults;
    m_pScanResults = nullptr;
}

// Can run again on a live object: the old console and name are released before the new ones are
// made. The console is kept even when the check fails; only the name and m_isDeviceFound depend on
// the answer.
WiFiCmdResult WiFiCardAdapterImp::enumerateDevices() {
    delete m_pWextConsole;
    // Nulled before the allocation below, so that a throwing new leaves no dangling pointer for
    // the destructor to delete again.
    m_pWextConsole = nullptr;
    // The engine's interface: eth1 unless it named another.
    const char* interfaceName = EngineInterfaceName();
    m_pWextConsole = new wext_console(interfaceName);

    trace_log_adapter trace("WiFiCardAdapterImp::enumerateDevices");
    if (m_pDeviceName != nullptr) {
        delete[] m_pDeviceName;
        m_pDeviceName = nullptr;
    }
    if (m_pWextConsole->checkIntf()) {
        m_isDeviceFound = TRUE;
        // One more than the length, for the terminator: "eth1" takes 5 bytes. The private copy
        // keeps GetDeviceName() independent of the engine's own string.
        const size_t size = strlen(interfaceName) + 1;
        m_pDeviceName = new CHAR[size];
        memcpy(m_pDeviceName, interfaceName, size);
        return WIFICMD_SUCCESS;
    }
    // The name was already cleared above, so a lost interface leaves null here, not the name of an
    // earlier success.
    m_isDeviceFound = FALSE;
    return WIFICMD_FAILED;
}

void WiFiCardAdapterImp::outFormatLastError(const CHAR* /*pFuncName*/) {}

// ---- Operations with a fixed answer on this device ----

BOOL WiFiCardAdapterImp::TryUseWiFiAdapter() {
    return FALSE;
}

// None of the output arguments is written, so after FALSE the caller must not read them.
BOOL WiFiCardAdapterImp::StartupCheckForConnect(CHAR* /*pConnectedSSID*/, UINT8* /*pConnectedBSSID*/,
                                                UINT8* /*pConnectedRSSI*/, WiFiIPConfig** /*ppIPConfig*/) {
    return FALSE;
}

// FALSE even after SetConnectedState(): this answer does not look at m_isConnected, which
// GetConnectedState() reports.
BOOL WiFiCardAdapterImp::CheckForConnect() {
    return FALSE;
}

void WiFiCardAdapterImp::AuthResult(BOOL /*isAuthPassed*/) {}

// Can only raise the flag; there is no argument to lower it with.
void WiFiCardAdapterImp::SetConnectedState() {
    m_isConnected = TRUE;
}

BOOL WiFiCardAdapterImp::GetConnectedState() {
    return m_isConnected;
}

// Hands out the adapter's own buffer, null when discovery found no interface. The caller must not
// free it, and it dies with the next enumerateDevices() or with the object.
CHAR* WiFiCardAdapterImp::GetDeviceName() {
    return m_pDeviceName;
}

WiFiCmdResult WiFiCardAdapterImp::SetWiFiMode(BOOL* /*pWifiMode*/) {
    trace_log trace("WiFiCardAdapterImp::SetWiFiMode");
    return WIFICMD_NOT_SUPPORTED;
}

// *pWiFiMode stays as the caller left it, so the result code has to be checked before the value is
// used.
WiFiCmdResult WiFiCardAdapterImp::GetWiFiMode(BOOL* /*pWiFiMode*/) {
    trace_log trace("WiFiCardAdapterImp::GetWiFiMode");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::SendGetRSSICmd() {
    trace_log trace("WiFiCardAdapterImp::SendGetRSSICmd");
    return WIFICMD_NOT_SUPPORTED;
}

// *ppGetRSSIRes is left unset. Signal strength reaches the adapter through the scan lines instead,
// as adapterAP::m_RSSI.
WiFiCmdResult WiFiCardAdapterImp::RecvGetRSSIRsp(WiFiGetRSSICmdResult** /*ppGetRSSIRes*/) {
    trace_log trace("WiFiCardAdapterImp::RecvGetRSSIRsp");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::SendMACAdrCmd() {
    trace_log trace("WiFiCardAdapterImp::SendMACAdrCmd");
    return WIFICMD_NOT_SUPPORTED;
}

// The address buffer is not filled; its old bytes remain.
WiFiCmdResult WiFiCardAdapterImp::RecvMACAdrRsp(UINT8* /*pMACAddress*/) {
    trace_log trace("WiFiCardAdapterImp::RecvMACAdrRsp");
    return WIFICMD_NOT_SUPPORTED;
}

void WiFiCardAdapterImp::Notify(NotifyOperation /*newState*/) {
    trace_log trace("WiFiCardAdapterImp::Notify");
}

// A constant, whatever m_command holds: a caller cannot use it to wait for a running operation.
ExecutingOperation WiFiCardAdapterImp::GetCurrState() {
    trace_log trace("WiFiCardAdapterImp::GetCurrState");
    return Executing_ReceiveIdle;
}

// Null without any lookup or waiting, so the timeout has no effect and there is no text to
// release.
CHAR* WiFiCardAdapterImp::IPDNSCommand(const CHAR* /*pHostName*/, UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterImp::IPDNSCommand");
    return nullptr;
}

// No packet is sent; the 0 says nothing about whether the host can be reached.
INT8 WiFiCardAdapterImp::IPPingCommand(const CHAR* /*pHostName*/, UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterImp::IPPingCommand");
    return 0;
}

UINT8 WiFiCardAdapterImp::IPDropCommand(UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterImp::IPDropCommand");
    return 0;
}

WiFiCmdResult WiFiCardAdapterImp::SendSetWPAEAPKeyCmd(WiFiSetWPAEAPKeyCmdRequest* /*pSetWPAEAPKeyRq*/) {
    trace_log trace("WiFiCardAdapterImp::SendSetWPAEAPKeyCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvSetWPAEAPKeyRsp() {
    trace_log trace("WiFiCardAdapterImp::RecvSetWPAEAPKeyRsp");
    return WIFICMD_NOT_SUPPORTED;
}

// The key in the request is neither read nor stored, so nothing of it has to be wiped here.
WiFiCmdResult WiFiCardAdapterImp::SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* /*pSetWPAPSKKeyRq*/) {
    trace_log trace("WiFiCardAdapterImp::SendSetWPAPSKKeyCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvSetWPAPSKKeyRsp() {
    trace_log trace("WiFiCardAdapterImp::RecvSetWPAPSKKeyRsp");
    return WIFICMD_NOT_SUPPORTED;
}

// Leaves the link as it is; dropping the association is the job of disassociate().
WiFiCmdResult WiFiCardAdapterImp::SendDeauthCmd(UINT8* /*pConnectedBSSID*/) {
    trace_log trace("WiFiCardAdapterImp::SendDeauthCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvDeauthRsp() {
    trace_log trace("WiFiCardAdapterImp::RecvDeauthRsp");
    return WIFICMD_NOT_SUPPORTED;
}
