// WiFiCardAdapterImp: the scan command and the scan results handed to the engine.
#include "WiFiCardAdapterImp.h"

#include <cstring>

#include "AdapterConstants.h"
#include "EngineTime.h"
#include "AdapterLog.h"
#include "Logger.h"
#include "trace_log_adapter.h"

namespace {

// A last line without its newline still counts. More lines than a byte can
// count are cut at 255 rather than wrapped to a handful.
UINT8 countLines(const char* reply, std::size_t replyLength) {
    UINT8 numItems = 0;
    const char* p = reply;
    // An empty reply counts no line. "a\nb" counts two: the first step lands after the newline,
    // the second finds none and jumps to the end of the text.
    while (*p != '\0' && numItems < 255) {
        const char* newline = strchr(p, '\n');
        p = newline != nullptr ? newline + 1 : reply + replyLength;
        numItems++;
    }
    return numItems;
}

}  // namespace

// The request is not read; each scan is the same plain SCAN.
WiFiCmdResult WiFiCardAdapterImp::SendScanCmd(WiFiScanCmdRequest* /*pScanCmdRq*/) {
    const WiFiCmdResult admitted = m_command.admit(Executing_ReceiveScanCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::SendScanCmd");
    Logger::Write(LOG_FILE, adapter_log::SCAN_DEVICE, m_pDeviceName != nullptr ? m_pDeviceName : "");
    m_startScanTime = GET_SECONDS();

    char command[] = "SCAN";
    if (m_wpaConsole.execute(command, nullptr)) {
        Logger::Write(LOG_FILE, adapter_log::SCAN_RAN);
        // Taken again because the console call may itself last a while, and RecvScanRsp measures
        // from the accepted scan.
        m_startScanTime = GET_SECONDS();
        m_command.start(Executing_ReceiveScanCmd);
        return WIFICMD_SUCCESS;
    }
    outFormatLastError("SendScanCmd");
    return WIFICMD_FAILED;
}

WiFiCmdResult WiFiCardAdapterImp::RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) {
    if (!m_command.isPending(Executing_ReceiveScanCmd)) {
        return WIFICMD_FAILED;
    }
    trace_log_adapter trace("WiFiCardAdapterImp::RecvScanRsp");
    // No results are asked for within the second in which the scan began.
    if (GET_SECONDS() == m_startScanTime) {
        return WIFICMD_WAIT;
    }
    // Zeroed first, so a failed read does not leave the caller an old count.
    if (pNumItems != nullptr) {
        *pNumItems = 0;
    }

    char reply[WPA_CONSOLE_REPLY_SIZE];
    reply[0] = '\0';
    // This form answers non-zero on failure, the reverse of the two-argument form used in
    // SendScanCmd.
    if (m_wpaConsole.execute("SCAN_RESULTS", reply, sizeof(reply))) {
        outFormatLastError("RecvScanRsp");
        return WIFICMD_FAILED;
    }
    // strlen and the line count both run to the terminator, so one is forced at the end of the
    // buffer.
    reply[sizeof(reply) - 1] = '\0';
    const std::size_t replyLength = strlen(reply);
    Logger::Write(LOG_FILE, adapter_log::SCAN_RAN);
    Logger::Write(LOG_FILE, adapter_log::SCAN_REPLY_BYTES, static_cast<int>(replyLength));

    const UINT8 numItems = countLines(reply, replyLength);
    Logger::Write(LOG_FILE, adapter_log::SCAN_LINES, numItems);

    // Must come before fillScanRecords, which copies from the adapter list.
    fillAdapterAPList(reply, numItems);

    // The number reported is the size of the list, not numItems, which counts lines of text.
    const UINT32 count = fillScanRecords();
    m_numScanResults = static_cast<UINT8>(count);
    if (pNumItems != nullptr) {
        *pNumItems = m_numScanResults;
    }
    // The array stays owned by this object and is deleted when the next results are filled in.
    // nameToJoin also reads it, so the engine must not free it.
    if (ppScanCmdRes != nullptr) {
        *ppScanCmdRes = m_pScanResults;
    }
    // Back to idle, or no join could ever follow a scan.
    m_command.end();
    return WIFICMD_SUCCESS;
}

// The engine's records of the list, anew.
UINT32 WiFiCardAdapterImp::fillScanRecords() {
    delete[] m_pScanResults;
    // Pointer and count are reset before the allocation, so that if it throws, no deleted array is
    // left to be read or deleted again.
    m_pScanResults = nullptr;
    m_numScanResults = 0;
    const UINT32 count = m_adapterAPList.Size();
    // A count of zero still gives a valid, empty array.
    m_pScanResults = new WiFiScanCmdResult[count]();

    for (UINT32 i = 0; i < count; i++) {
        const adapterAP& entry = m_adapterAPList[i];
        WiFiScanCmdResult& record = m_pScanResults[i];
        // A length of 40 is cut to 32, and the terminator then goes to index 32, so the record's
        // name needs SSID_MAX + 1 bytes.
        const UINT32 ssidLength = entry.m_SSIDLength <= SSID_MAX ? entry.m_SSIDLength : SSID_MAX;
        memcpy(record.m_SSID, entry.m_SSID, ssidLength);
        record.m_SSID[ssidLength] = '\0';
        memcpy(record.m_BSSID, entry.m_BSSID, sizeof(record.m_BSSID));
        record.m_RSSI = entry.m_RSSI;
        // One flag gives two outcomes, so no record is marked as WPA here, and the WPA fields
        // below stay empty to match.
        record.m_AuthType = entry.m_IsAuthenticated ? AuthType_WEP : AuthType_None;
        record.m_IsInfrastructure = entry.m_IsInfrastructure;
        record.m_CapInfo = 0;
        record.m_WPATag = 0;
        record.m_WPALength = 0;
        memset(record.m_WPAPayLoad, 0, sizeof(record.m_WPAPayLoad));
        record.m_WPAType = 0;

        Logger::Write(LOG_FILE, adapter_log::RECORD_FOUND);
        // The length as the entry gave it, which may exceed that of the name logged below.
        Logger::Write(LOG_FILE, adapter_log::RECORD_SSID_LENGTH, static_cast<int>(entry.m_SSIDLength));
        Logger::Write(LOG_FILE, adapter_log::RECORD_BSSID, record.m_BSSID[0], record.m_BSSID[1],
                      record.m_BSSID[2], record.m_BSSID[3], record.m_BSSID[4], record.m_BSSID[5]);
        Logger::Write(LOG_FILE, adapter_log::RECORD_SSID, record.m_SSID);
        Logger::Write(LOG_FILE, adapter_log::RECORD_RSSI, record.m_RSSI);
    }
    return count;
}
