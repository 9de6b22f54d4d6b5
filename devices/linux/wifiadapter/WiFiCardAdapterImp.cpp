#include "WiFiCardAdapterImp.h"

#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "EngineNames.h"
#include "EngineTime.h"
#include "HexDigit.h"
#include "InterfaceIPConfig.h"
#include "Logger.h"
#include "scanEntry.h"
#include "trace_log.h"
#include "wext_console_class.h"

namespace {

const char* const LOG_FILE = ENGINE_LOG_FILE;
const char* const INTERFACE_NAME = ENGINE_INTERFACE_NAME;

const UINT32 SSID_MAX = 32;
const UINT32 WEP_KEY_TEXT_MAX = 32;

const UINT32 AUTH_RESTART_SECONDS = 4;  // restart once more than this has passed
const UINT32 HIDDEN_AUTH_SLEEP_US = 1000000;
const UINT32 AUTH_POLL_SLEEP_US = 500000;

// Reads a reply in place: a string stream would first copy the whole text.
class ReplyBuffer : public std::streambuf {
public:
    ReplyBuffer(char* text, std::size_t length) { setg(text, text, text + length); }
};

bool sameKey(const WiFiCardAdapterImp::adapterAP& a, const WiFiCardAdapterImp::adapterAP& b) {
    return strncmp(reinterpret_cast<const char*>(a.m_SSID), reinterpret_cast<const char*>(b.m_SSID),
                   sizeof(a.m_SSID)) == 0 &&
           memcmp(a.m_BSSID, b.m_BSSID, sizeof(a.m_BSSID)) == 0;
}

// The list stores the scan entry's signal byte as it came; it is a dBm value.
LONG signalOf(const WiFiCardAdapterImp::adapterAP& ap) {
    return static_cast<INT8>(ap.m_RSSI);
}

// A key text of 10 or 26 hexadecimal digits becomes its 5 or 13 bytes, in
// place; no ASCII WEP key has such a length, so the text alone tells. Returns
// the number of bytes, or 0 when the text is no hexadecimal key.
UINT32 convertHexKey(UINT8* key, UINT32 length) {
    if (length != KeySizeValue_40_64bit_HEX && length != KeySizeValue_104_128bit_HEX) {
        return 0;
    }
    for (UINT32 i = 0; i < length; i++) {
        if (HexDigitValue(static_cast<char>(key[i])) < 0) {
            return 0;
        }
    }
    for (UINT32 i = 0; i < length / 2; i++) {
        key[i] = static_cast<UINT8>(HexDigitValue(static_cast<char>(key[2 * i])) * 16 +
                                    HexDigitValue(static_cast<char>(key[2 * i + 1])));
    }
    return length / 2;
}

}  // namespace

trace_log_adapter::trace_log_adapter(const CHAR* pFuncName) : m_pFuncName(pFuncName) {
    Logger::Write(LOG_FILE, "\n%s begin. \n \n", m_pFuncName);
}

trace_log_adapter::~trace_log_adapter() {
    Logger::Write(LOG_FILE, "\n%s end. \n \n", m_pFuncName);
}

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
      m_executingOperation(Executing_ReceiveIdle),
      m_wpaConsole(),
      m_pWextConsole(nullptr),
      m_dhcpConsole() {
    enumerateDevices();
}

WiFiCardAdapterImp::~WiFiCardAdapterImp() {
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

WiFiCmdResult WiFiCardAdapterImp::enumerateDevices() {
    delete m_pWextConsole;
    m_pWextConsole = nullptr;
    m_pWextConsole = new wext_console(INTERFACE_NAME);

    trace_log_adapter trace("WiFiCardAdapterImp::enumerateDevices");
    if (m_pDeviceName != nullptr) {
        delete[] m_pDeviceName;
        m_pDeviceName = nullptr;
    }
    if (m_pWextConsole->checkIntf()) {
        m_isDeviceFound = TRUE;
        m_pDeviceName = new CHAR[5];
        memcpy(m_pDeviceName, INTERFACE_NAME, 5);
        return WIFICMD_SUCCESS;
    }
    m_isDeviceFound = FALSE;
    return WIFICMD_FAILED;
}

void WiFiCardAdapterImp::outFormatLastError(const CHAR* /*pFuncName*/) {}

// ---- Operations with a fixed answer on this device ----

BOOL WiFiCardAdapterImp::TryUseWiFiAdapter() {
    return FALSE;
}

BOOL WiFiCardAdapterImp::StartupCheckForConnect(CHAR* /*pConnectedSSID*/, UINT8* /*pConnectedBSSID*/,
                                                UINT8* /*pConnectedRSSI*/, WiFiIPConfig** /*ppIPConfig*/) {
    return FALSE;
}

BOOL WiFiCardAdapterImp::CheckForConnect() {
    return FALSE;
}

void WiFiCardAdapterImp::AuthResult(BOOL /*isAuthPassed*/) {}

void WiFiCardAdapterImp::SetConnectedState() {
    m_isConnected = TRUE;
}

BOOL WiFiCardAdapterImp::GetConnectedState() {
    return m_isConnected;
}

CHAR* WiFiCardAdapterImp::GetDeviceName() {
    return m_pDeviceName;
}

WiFiCmdResult WiFiCardAdapterImp::SetWiFiMode(BOOL* /*pWifiMode*/) {
    trace_log trace("WiFiCardAdapterImp::SetWiFiMode");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::GetWiFiMode(BOOL* /*pWiFiMode*/) {
    trace_log trace("WiFiCardAdapterImp::GetWiFiMode");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::SendGetRSSICmd() {
    trace_log trace("WiFiCardAdapterImp::SendGetRSSICmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvGetRSSIRsp(WiFiGetRSSICmdResult** /*ppGetRSSIRes*/) {
    trace_log trace("WiFiCardAdapterImp::RecvGetRSSIRsp");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::SendMACAdrCmd() {
    trace_log trace("WiFiCardAdapterImp::SendMACAdrCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvMACAdrRsp(UINT8* /*pMACAddress*/) {
    trace_log trace("WiFiCardAdapterImp::RecvMACAdrRsp");
    return WIFICMD_NOT_SUPPORTED;
}

void WiFiCardAdapterImp::Notify(NotifyOperation /*newState*/) {
    trace_log trace("WiFiCardAdapterImp::Notify");
}

ExecutingOperation WiFiCardAdapterImp::GetCurrState() {
    trace_log trace("WiFiCardAdapterImp::GetCurrState");
    return Executing_ReceiveIdle;
}

CHAR* WiFiCardAdapterImp::IPDNSCommand(const CHAR* /*pHostName*/, UINT32 /*timeOut*/) {
    trace_log trace("WiFiCardAdapterImp::IPDNSCommand");
    return nullptr;
}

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

WiFiCmdResult WiFiCardAdapterImp::SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* /*pSetWPAPSKKeyRq*/) {
    trace_log trace("WiFiCardAdapterImp::SendSetWPAPSKKeyCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvSetWPAPSKKeyRsp() {
    trace_log trace("WiFiCardAdapterImp::RecvSetWPAPSKKeyRsp");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::SendDeauthCmd(UINT8* /*pConnectedBSSID*/) {
    trace_log trace("WiFiCardAdapterImp::SendDeauthCmd");
    return WIFICMD_NOT_SUPPORTED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvDeauthRsp() {
    trace_log trace("WiFiCardAdapterImp::RecvDeauthRsp");
    return WIFICMD_NOT_SUPPORTED;
}

// ---- Access-point list ----

UINT8 WiFiCardAdapterImp::calcPercentRSSI(LONG rssi) {
    Logger::Write(LOG_FILE, "RSSI: %d \n", static_cast<int>(rssi));
    // Clamped before the arithmetic: -100 dBm and below give 1 %, -45 and above 100 %.
    LONG v;
    if (rssi <= -100) {
        v = 1;
    } else if (rssi >= -45) {
        v = 55;
    } else {
        v = rssi + 100;
    }
    LONG percent = v * 100 / 55;
    if (percent >= 100) {
        percent = 100;
    }
    return static_cast<UINT8>(percent);
}

void WiFiCardAdapterImp::fillAdapterAPList(char* apList, unsigned char numItems) {
    trace_log_adapter trace("WiFiCardAdapterImp::fillAdapterAPList");
    Logger::Write(LOG_FILE, "numItems: %d \n", numItems);

    VectorLite<adapterAP> currItemsList;
    currItemsList.EnsureCapacity(numItems);
    ReplyBuffer replyBuffer(apList, apList != nullptr ? strlen(apList) : 0);
    std::istream apList_stream(&replyBuffer);

    // Step 1: one record per access-point line. A line is read whole: the
    // supplicant writes each name byte outside printable ASCII as four
    // characters, so a short non-ASCII name already makes a long line. The
    // reply buffer bounds it; the scan entry bounds the name.
    std::string lineBuf;
    for (unsigned int line = 0; line < numItems; line++) {
        lineBuf.clear();  // a read past the end leaves it as it was
        std::getline(apList_stream, lineBuf, '\n');

        std::unique_ptr<scanEntry> pEntry(new scanEntry(lineBuf.c_str()));
        if (!pEntry->m_isValid) {
            // The heading, an empty or a malformed line: no access point.
            Logger::Write(LOG_FILE, "Skipping line %d: not an access point \n", static_cast<int>(line + 1));
            continue;
        }
        Logger::Write(LOG_FILE, "\n Found: \n");

        adapterAP pAddingItem;
        memset(&pAddingItem, 0, sizeof(pAddingItem));
        memcpy(pAddingItem.m_BSSID, pEntry->m_mac_addr, sizeof(pAddingItem.m_BSSID));
        Logger::Write(LOG_FILE, "BSSID:  %d %d %d %d %d %d\n", pAddingItem.m_BSSID[0], pAddingItem.m_BSSID[1],
                      pAddingItem.m_BSSID[2], pAddingItem.m_BSSID[3], pAddingItem.m_BSSID[4],
                      pAddingItem.m_BSSID[5]);

        pAddingItem.m_SSIDLength = static_cast<UINT32>(strnlen(pEntry->m_ssid, SSID_MAX));
        memcpy(pAddingItem.m_SSID, pEntry->m_ssid, pAddingItem.m_SSIDLength);
        pAddingItem.m_SSID[pAddingItem.m_SSIDLength] = '\0';
        Logger::Write(LOG_FILE, "SSID: %s\n", reinterpret_cast<const char*>(pAddingItem.m_SSID));

        // The byte is signed dBm; plain char would read it as 0..255 on ARM.
        const INT8 signal = static_cast<INT8>(pEntry->m_rssi);
        pAddingItem.m_RSSI = static_cast<UINT8>(signal);
        UINT8 percent = calcPercentRSSI(signal);
        Logger::Write(LOG_FILE, "RSSI: %d (percent: %d) \n", signal, percent);

        pAddingItem.m_IsAuthenticated = pEntry->m_wepEnabled;
        pAddingItem.m_IsInfrastructure = TRUE;
        pEntry.reset();
        Logger::Write(LOG_FILE, "Ndis802_Infrastructure \n");
        currItemsList.Append(pAddingItem);
    }

    // Step 2: refresh the access points seen again, age the others.
    Logger::Write(LOG_FILE, "2 step: \n");
    const UINT32 knownCount = m_adapterAPList.Size();
    for (UINT32 i = 0; i < knownCount; i++) {
        adapterAP& entry = m_adapterAPList[i];
        BOOL isFound = FALSE;
        for (UINT32 j = 0; j < currItemsList.Size(); j++) {
            const adapterAP& record = currItemsList[j];
            if (!sameKey(entry, record)) {
                continue;
            }
            entry.m_RSSI = calcPercentRSSI(signalOf(record));
            entry.m_IsAuthenticated = record.m_IsAuthenticated;
            entry.m_IsInfrastructure = TRUE;
            Logger::Write(LOG_FILE, "Found AP for %s \n", reinterpret_cast<const char*>(entry.m_SSID));
            entry.m_FictCount = 0;
            isFound = TRUE;
        }
        if (!isFound) {
            entry.m_FictCount++;
        }
    }

    // Step 3: append the access points seen for the first time, in line order.
    Logger::Write(LOG_FILE, "3 step: \n");
    Logger::Write(LOG_FILE, "currItemsList.Size = %d \n", static_cast<int>(currItemsList.Size()));
    for (UINT32 j = 0; j < currItemsList.Size(); j++) {
        const adapterAP& record = currItemsList[j];
        BOOL isFound = FALSE;
        for (UINT32 i = 0; i < m_adapterAPList.Size(); i++) {
            if (sameKey(m_adapterAPList[i], record)) {
                isFound = TRUE;
            }
        }
        if (isFound) {
            continue;
        }
        Logger::Write(LOG_FILE, "Adding new m_adapterAPList for SSID: %s \n",
                      reinterpret_cast<const char*>(record.m_SSID));
        adapterAP newFoundAP;
        memset(&newFoundAP, 0, sizeof(newFoundAP));
        newFoundAP.m_FictCount = 0;
        memcpy(newFoundAP.m_BSSID, record.m_BSSID, sizeof(newFoundAP.m_BSSID));
        newFoundAP.m_SSIDLength = record.m_SSIDLength;
        memcpy(newFoundAP.m_SSID, record.m_SSID, sizeof(newFoundAP.m_SSID));
        newFoundAP.m_IsAuthenticated = record.m_IsAuthenticated;
        newFoundAP.m_IsInfrastructure = TRUE;
        newFoundAP.m_RSSI = calcPercentRSSI(signalOf(record));
        m_adapterAPList.Append(newFoundAP);
    }

    // Step 4: drop the entries missed in two scans in a row. The walk restarts
    // after every removal; the log shows it.
    Logger::Write(LOG_FILE, "4 step: \n");
    UINT32 i = 0;
    while (i < m_adapterAPList.Size()) {
        adapterAP& entry = m_adapterAPList[i];
        Logger::Write(LOG_FILE, "4 step for %s \n", reinterpret_cast<const char*>(entry.m_SSID));
        Logger::Write(LOG_FILE, "i = %d,size = %d \n", static_cast<int>(i),
                      static_cast<int>(m_adapterAPList.Size()));
        if (entry.m_FictCount >= 2) {
            Logger::Write(LOG_FILE, "m_FictCount >= 2 for SSID: %s. Removing \n",
                          reinterpret_cast<const char*>(entry.m_SSID));
            m_adapterAPList.Remove(i);
            i = 0;
        } else {
            i++;
        }
    }
}

// ---- Scan ----

WiFiCmdResult WiFiCardAdapterImp::SendScanCmd(WiFiScanCmdRequest* /*pScanCmdRq*/) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveScanCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendScanCmd");
    Logger::Write(LOG_FILE, "m_pDeviceName: %s\n", m_pDeviceName != nullptr ? m_pDeviceName : "");
    m_startScanTime = GET_SECONDS();

    char command[] = "SCAN";
    if (m_wpaConsole.execute(command, nullptr)) {
        Logger::Write(LOG_FILE, "Function ran successfully \n");
        m_startScanTime = GET_SECONDS();
        m_executingOperation = Executing_ReceiveScanCmd;
        return WIFICMD_SUCCESS;
    }
    outFormatLastError("SendScanCmd");
    return WIFICMD_FAILED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) {
    if (m_executingOperation != Executing_ReceiveScanCmd) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::RecvScanRsp");
    if (GET_SECONDS() == m_startScanTime) {
        return WIFICMD_WAIT;
    }
    if (pNumItems != nullptr) {
        *pNumItems = 0;
    }

    char reply[WPA_CONSOLE_REPLY_SIZE];
    reply[0] = '\0';
    if (m_wpaConsole.execute("SCAN_RESULTS", reply, sizeof(reply))) {
        outFormatLastError("RecvScanRsp");
        return WIFICMD_FAILED;
    }
    reply[sizeof(reply) - 1] = '\0';
    const std::size_t replyLength = strlen(reply);
    Logger::Write(LOG_FILE, "Function ran successfully \n");
    Logger::Write(LOG_FILE, "BytesReturned: %d \n", static_cast<int>(replyLength));

    // A last line without its newline still counts. More lines than a byte
    // can count are cut at 255 rather than wrapped to a handful.
    UINT8 numItems = 0;
    const char* p = reply;
    while (*p != '\0' && numItems < 255) {
        const char* newline = strchr(p, '\n');
        p = newline != nullptr ? newline + 1 : reply + replyLength;
        numItems++;
    }
    Logger::Write(LOG_FILE, "numitems: %d \n", numItems);

    fillAdapterAPList(reply, numItems);

    delete[] m_pScanResults;
    m_pScanResults = nullptr;
    m_numScanResults = 0;
    const UINT32 count = m_adapterAPList.Size();
    m_pScanResults = new WiFiScanCmdResult[count]();

    for (UINT32 i = 0; i < count; i++) {
        const adapterAP& entry = m_adapterAPList[i];
        WiFiScanCmdResult& record = m_pScanResults[i];
        const UINT32 ssidLength = entry.m_SSIDLength <= SSID_MAX ? entry.m_SSIDLength : SSID_MAX;
        memcpy(record.m_SSID, entry.m_SSID, ssidLength);
        record.m_SSID[ssidLength] = '\0';
        memcpy(record.m_BSSID, entry.m_BSSID, sizeof(record.m_BSSID));
        record.m_RSSI = entry.m_RSSI;
        record.m_AuthType = entry.m_IsAuthenticated ? AuthType_WEP : AuthType_None;
        record.m_IsInfrastructure = entry.m_IsInfrastructure;
        record.m_CapInfo = 0;
        record.m_WPATag = 0;
        record.m_WPALength = 0;
        memset(record.m_WPAPayLoad, 0, sizeof(record.m_WPAPayLoad));
        record.m_WPAType = 0;

        Logger::Write(LOG_FILE, "\n Found (scanCmdResult): \n");
        Logger::Write(LOG_FILE, "SsidLength: %d \n", static_cast<int>(entry.m_SSIDLength));
        Logger::Write(LOG_FILE, "BSSID:  %d %d %d %d %d %d\n", record.m_BSSID[0], record.m_BSSID[1],
                      record.m_BSSID[2], record.m_BSSID[3], record.m_BSSID[4], record.m_BSSID[5]);
        Logger::Write(LOG_FILE, "SSID: %s \n", record.m_SSID);
        Logger::Write(LOG_FILE, "RSSI: %d \n", record.m_RSSI);
    }

    m_numScanResults = static_cast<UINT8>(count);
    if (pNumItems != nullptr) {
        *pNumItems = m_numScanResults;
    }
    if (ppScanCmdRes != nullptr) {
        *ppScanCmdRes = m_pScanResults;
    }
    // Back to idle, or no join could ever follow a scan.
    m_executingOperation = Executing_ReceiveIdle;
    return WIFICMD_SUCCESS;
}

// ---- Keys, authentication, association ----

WiFiCmdResult WiFiCardAdapterImp::SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* pSetWEPKeyRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveWEPKeyCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    if (pSetWEPKeyRq == nullptr) {
        return WIFICMD_FAILED;
    }
    // Kept until replaced: every restart of an authentication applies it again.
    explicit_bzero(&m_WEPKeyCmdRequest, sizeof(m_WEPKeyCmdRequest));
    memcpy(&m_WEPKeyCmdRequest, pSetWEPKeyRq, sizeof(m_WEPKeyCmdRequest));
    m_executingOperation = Executing_ReceiveWEPKeyCmd;
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::RecvSetWEPKeyRsp() {
    if (m_executingOperation != Executing_ReceiveWEPKeyCmd) {
        return WIFICMD_FAILED;
    }
    m_executingOperation = Executing_ReceiveIdle;
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveAuthCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    if (pAuthCmdRq == nullptr) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendAuthCmd");
    m_startAuthTime = GET_SECONDS();
    Logger::Write(LOG_FILE, "m_startAuthTime = %d \n", static_cast<int>(m_startAuthTime));
    memcpy(&m_authCmdRequest, pAuthCmdRq, sizeof(m_authCmdRequest));

    // After a failed join the driver keeps looking for the old network, and
    // the new name would not take until the first restart.
    disassociate();
    WiFiCmdResult recvAuth = sendAuthCmd();
    if (recvAuth == WIFICMD_SUCCESS) {
        m_executingOperation = Executing_ReceiveAuthCmd;
    }
    return recvAuth;
}

WiFiCmdResult WiFiCardAdapterImp::sendAuthCmd() {
    trace_log_adapter trace("WiFiCardAdapterImp::sendAuthCmd (inner)");
    const WiFiAuthCmdRequest& request = m_authCmdRequest;

    m_isInfrastructure = (request.m_NetworkType == WirelessNetworkType_Infrastructure);
    Logger::Write(LOG_FILE, "pAuthCmdRq->m_NetworkType = %d \n", static_cast<int>(request.m_NetworkType));
    Logger::Write(LOG_FILE, "m_isInfrastructure = %d \n", m_isInfrastructure);

    if (setConnectionMode(m_isInfrastructure) != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }
    if (setAuthenticationMode(request.m_SecurityType) != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }

    const bool isEncrypted = request.m_EncType != EncryptionType_None;
    bool applyKey = false;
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
        case SecurityType_WPA_EAP:
        case SecurityType_WPA_PSK:
            return WIFICMD_NOT_SUPPORTED;
        default:
            break;
    }
    if (applyKey && setWEPKey(&m_WEPKeyCmdRequest) != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }

    // The request's name may fill all 32 bytes without a terminator.
    CHAR name[SSID_MAX + 1];
    memset(name, 0, sizeof(name));
    if (request.m_isHidden) {
        memcpy(name, request.m_SSID, SSID_MAX);
    } else if (m_pScanResults != nullptr) {
        for (UINT32 i = 0; i < m_numScanResults; i++) {
            const WiFiScanCmdResult& result = m_pScanResults[i];
            if (memcmp(result.m_BSSID, request.m_BSSID, sizeof(result.m_BSSID)) == 0) {
                memset(name, 0, sizeof(name));
                memcpy(name, result.m_SSID, strnlen(result.m_SSID, SSID_MAX));
            }
        }
    }
    const ULONG lSSIDLength = strnlen(name, SSID_MAX);
    Logger::Write(LOG_FILE, "setSSID: %.32s, length: %d \n", request.m_SSID, static_cast<int>(lSSIDLength));

    return setSSID(reinterpret_cast<UCHAR*>(name), lSSIDLength) == WIFICMD_SUCCESS ? WIFICMD_SUCCESS
                                                                                   : WIFICMD_FAILED;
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
        case SecurityType_Open:
        case SecurityType_WPA_EAP:
        case SecurityType_WPA_PSK:
        case SecurityType_WPA2_EAP:
        case SecurityType_WPA2_PSK:
            algorithm = wext_console::AUTH_OPEN_SYSTEM;
            break;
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

WiFiCmdResult WiFiCardAdapterImp::setEncryptionStatus(BOOL isEncrypted, EncryptionType /*encType*/) {
    trace_log_adapter trace("WiFiCardAdapterImp::setEncryptionStatus");
    if (isEncrypted) {
        return WIFICMD_SUCCESS;  // setWEPKey follows
    }
    // A key left by an earlier WEP join makes the driver look only for
    // encrypted networks.
    if (m_pWextConsole->setkeyoff() != 0) {
        outFormatLastError("setEncryptionStatus");
        return WIFICMD_FAILED;
    }
    Logger::Write(LOG_FILE, "Function ran successfully \n");
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::setWEPKey(WiFiSetWEPKeyCmdRequest* pSetWEPKeyCmd) {
    trace_log_adapter trace("WiFiCardAdapterImp::setWEPKey");

    // The key text may fill all 32 characters; the record's 33rd byte is not trusted.
    UINT8 key[sizeof(pSetWEPKeyCmd->m_WEPKey)];
    memcpy(key, pSetWEPKeyCmd->m_WEPKey, sizeof(key));
    key[WEP_KEY_TEXT_MAX] = 0;

    UINT32 keyLength;
    switch (pSetWEPKeyCmd->m_KeySize) {
        case 0:
            keyLength = KeySizeValue_40_64bit_ASCII;
            break;
        case 1:
            keyLength = KeySizeValue_104_128bit_ASCII;
            break;
        default:
            keyLength = static_cast<UINT32>(strnlen(reinterpret_cast<const char*>(key), WEP_KEY_TEXT_MAX));
            break;
    }
    Logger::Write(LOG_FILE, "KeyLength: %d \n", static_cast<int>(keyLength));
    Logger::Write(LOG_FILE, "keyIndex: %d \n", pSetWEPKeyCmd->m_KeyIndex);

    // The engine's size kind may not match the text: a hexadecimal key of kind 0
    // would otherwise go out as its first five digits.
    UINT32 appliedLength = convertHexKey(
        key, static_cast<UINT32>(strnlen(reinterpret_cast<const char*>(key), WEP_KEY_TEXT_MAX)));
    if (appliedLength != 0) {
        Logger::Write(LOG_FILE, "Hexadecimal key of %d bytes \n", static_cast<int>(appliedLength));
    } else {
        appliedLength = keyLength;
    }
    const int result =
        m_pWextConsole->setwepkey(reinterpret_cast<char*>(key), static_cast<int>(appliedLength));
    explicit_bzero(key, sizeof(key));

    if (result == 0) {
        Logger::Write(LOG_FILE, "Function ran successfully \n");
        return WIFICMD_SUCCESS;
    }
    outFormatLastError("setWEPKey");
    return WIFICMD_FAILED;
}

WiFiCmdResult WiFiCardAdapterImp::setSSID(UCHAR* pSSID, ULONG /*SSIDLen*/) {
    trace_log_adapter trace("WiFiCardAdapterImp::setSSID");
    if (pSSID == nullptr) {
        return WIFICMD_FAILED;
    }
    printf("pssid: %s\n", reinterpret_cast<const char*>(pSSID));
    fflush(stdout);
    if (m_pWextConsole->setssid(reinterpret_cast<char*>(pSSID)) == 0) {
        Logger::Write(LOG_FILE, "Function ran successfully \n");
        return WIFICMD_SUCCESS;
    }
    outFormatLastError("setSSID");
    return WIFICMD_FAILED;
}

int WiFiCardAdapterImp::getMediaConnect() {
    trace_log_adapter trace("wificardadapterimp::getmediaconnect");
    return m_pWextConsole->isAssociated() ? 1 : 0;
}

WiFiCmdResult WiFiCardAdapterImp::RecvAuthRsp() {
    if (m_executingOperation != Executing_ReceiveAuthCmd) {
        return WIFICMD_FAILED;
    }
    const int mediaConnected = getMediaConnect();
    if (m_authCmdRequest.m_isHidden) {
        SLEEP_MICROSECONDS(HIDDEN_AUTH_SLEEP_US);
        m_executingOperation = Executing_ReceiveIdle;
        return WIFICMD_SUCCESS;
    }
    if (mediaConnected) {
        m_executingOperation = Executing_ReceiveIdle;
        return WIFICMD_SUCCESS;
    }
    SLEEP_MICROSECONDS(AUTH_POLL_SLEEP_US);
    if (static_cast<UINT32>(GET_SECONDS() - m_startAuthTime) <= AUTH_RESTART_SECONDS) {
        return WIFICMD_WAIT;
    }
    Logger::Write(LOG_FILE, "GET_SECONDS = %d. startAuth = %d Repeat auth \n",
                  static_cast<int>(GET_SECONDS()), static_cast<int>(m_startAuthTime));
    disassociate();
    m_startAuthTime = GET_SECONDS();
    sendAuthCmd();
    m_executingOperation = Executing_ReceiveAuthCmd;
    return WIFICMD_WAIT;
}

WiFiCmdResult WiFiCardAdapterImp::SendAssocCmd(WiFiAssocCmdRequest* /*pAssocCmdRq*/) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveAssocCmd ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendAssocCmd");
    m_executingOperation = Executing_ReceiveAssocCmd;
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::RecvAssocRsp() {
    if (m_executingOperation != Executing_ReceiveAssocCmd) {
        return WIFICMD_FAILED;
    }
    m_executingOperation = Executing_ReceiveIdle;
    return WIFICMD_SUCCESS;
}

// ---- IP configuration ----

WiFiCmdResult WiFiCardAdapterImp::SendIPConfigCmd(WiFiIPConfig* /*pIPConfig*/) {
    if (m_executingOperation != Executing_ReceiveIdle) {
        return m_executingOperation == Executing_ReceiveGetIPConfig ? WIFICMD_ALREADY_RUNNING
                                                                    : WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendIPConfigCmd");
    m_startIPConfigTime = GET_SECONDS();
    m_isNeedAuth = FALSE;
    m_executingOperation = Executing_ReceiveGetIPConfig;
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL /*isNeedAuth*/) {
    if (m_executingOperation != Executing_ReceiveGetIPConfig) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::RecvIPConfigRsp");

    if (m_isNeedAuth) {
        m_executingOperation = Executing_ReceiveAuthCmd;
        WiFiCardAdapter* self = this;
        const WiFiCmdResult authResult = self->RecvAuthRsp();
        m_executingOperation = Executing_ReceiveGetIPConfig;
        if (authResult == WIFICMD_SUCCESS) {
            m_isNeedAuth = FALSE;
        }
        return WIFICMD_WAIT;
    }

    const WiFiCmdResult connectResult = renewIPAddress();
    Logger::Write(LOG_FILE, "connectResult: %d \n", static_cast<int>(connectResult));
    if (connectResult != WIFICMD_SUCCESS) {
        // Left pending, nothing could ever end it: no scan, join or retry
        // would be accepted again.
        m_executingOperation = Executing_ReceiveIdle;
        return WIFICMD_FAILED;
    }
    BOOL isGatewayReached = TRUE;
    if (m_isInfrastructure) {
        isGatewayReached = pingGateWay();
    }
    if (!isGatewayReached) {
        return WIFICMD_WAIT;
    }
    getConnectedIPParameters();
    if (ppIPConfig != nullptr) {
        *ppIPConfig = &m_IPConfig;
    }
    m_isConnected = TRUE;
    m_executingOperation = Executing_ReceiveIdle;
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::renewIPAddress() {
    trace_log_adapter trace("WiFiCardAdapterImp::renewIPAddress");
    // Reporting success without a lease would hand the engine a dead connection.
    return m_dhcpConsole.renew() ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}

BOOL WiFiCardAdapterImp::pingGateWay() {
    trace_log_adapter trace("WiFiCardAdapterImp::pingGateWay");
    return TRUE;
}

WiFiCmdResult WiFiCardAdapterImp::getConnectedIPParameters() {
    memset(&m_IPConfig, 0, sizeof(m_IPConfig));
    m_IPConfig.m_IsDHCP = TRUE;
    const bool hasAddress = readInterfaceAddresses(INTERFACE_NAME, m_IPConfig.m_IPAddress,
                                                   m_IPConfig.m_SubNet, m_IPConfig.m_BroadCastIP);
    readDefaultGateway(IPCONFIG_ROUTE_FILE, INTERFACE_NAME, m_IPConfig.m_DefaultGatewayIP);
    readNameServer(IPCONFIG_RESOLV_FILE, m_IPConfig.m_DnsIP);
    UINT8 server[4] = {0, 0, 0, 0};
    if (dhcp_console::leaseServer(server)) {
        memcpy(m_IPConfig.m_DHCPIP, server, sizeof(server));
    }
    return hasAddress ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}
