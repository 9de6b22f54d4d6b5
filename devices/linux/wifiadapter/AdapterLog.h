// The adapter's log lines for the scan and the access-point list.
//
// These texts are a contract, not decoration: the engine's field tools and
// our tests read the log byte for byte (tests/wifiadapter/scan_test.cpp pins
// them), so a format here changes only with everyone who reads it.
#ifndef ADAPTERLOG_H
#define ADAPTERLOG_H

namespace adapter_log {

// The supplicant's scan reply, as the scan's read found it.
constexpr const char* SCAN_DEVICE = "m_pDeviceName: %s\n";
constexpr const char* SCAN_RAN = "Function ran successfully \n";
constexpr const char* SCAN_REPLY_BYTES = "BytesReturned: %d \n";
constexpr const char* SCAN_LINES = "numitems: %d \n";

// The list across scans, step by step.
constexpr const char* AP_LIST_ITEMS = "numItems: %d \n";
constexpr const char* AP_LINE_SKIPPED = "Skipping line %d: not an access point \n";
constexpr const char* AP_FOUND = "\n Found: \n";
constexpr const char* AP_BSSID = "BSSID:  %d %d %d %d %d %d\n";
constexpr const char* AP_SSID = "SSID: %s\n";
constexpr const char* AP_SIGNAL = "RSSI: %d (percent: %d) \n";
constexpr const char* AP_INFRASTRUCTURE = "Ndis802_Infrastructure \n";
constexpr const char* AP_STEP_REFRESH = "2 step: \n";
constexpr const char* AP_SEEN_AGAIN = "Found AP for %s \n";
constexpr const char* AP_STEP_APPEND = "3 step: \n";
constexpr const char* AP_SEEN_COUNT = "currItemsList.Size = %d \n";
constexpr const char* AP_ADDED = "Adding new m_adapterAPList for SSID: %s \n";
constexpr const char* AP_STEP_DROP = "4 step: \n";
constexpr const char* AP_DROP_LOOK = "4 step for %s \n";
constexpr const char* AP_DROP_AT = "i = %d,size = %d \n";
constexpr const char* AP_DROPPED = "m_FictCount >= 2 for SSID: %s. Removing \n";
// A signal as it goes into the percentage.
constexpr const char* RSSI = "RSSI: %d \n";

// The engine's records of the list.
constexpr const char* RECORD_FOUND = "\n Found (scanCmdResult): \n";
constexpr const char* RECORD_SSID_LENGTH = "SsidLength: %d \n";
constexpr const char* RECORD_BSSID = AP_BSSID;
constexpr const char* RECORD_SSID = "SSID: %s \n";
constexpr const char* RECORD_RSSI = RSSI;

}  // namespace adapter_log

#endif
