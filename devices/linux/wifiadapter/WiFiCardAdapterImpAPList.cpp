// WiFiCardAdapterImp: the access-point list kept across scans, and the signal percentage.
#include "WiFiCardAdapterImp.h"

#include <cstring>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "APListAging.h"
#include "AdapterConstants.h"
#include "AdapterLog.h"
#include "Logger.h"
#include "SignalPercent.h"
#include "scanEntry.h"
#include "trace_log_adapter.h"

namespace {

// Reads a reply in place: a string stream would first copy the whole text.
class ReplyBuffer : public std::streambuf {
public:
    ReplyBuffer(char* text, std::size_t length) { setg(text, text, text + length); }
};

// The list stores the scan entry's signal byte as it came; it is a dBm value.
LONG signalOf(const WiFiCardAdapterImp::adapterAP& ap) {
    return static_cast<INT8>(ap.m_RSSI);
}

}  // namespace

UINT8 WiFiCardAdapterImp::calcPercentRSSI(LONG rssi) {
    Logger::Write(LOG_FILE, adapter_log::RSSI, static_cast<int>(rssi));
    return signalPercent(rssi);
}

// The list across scans: this scan's lines read, the access points seen
// again refreshed, the new ones appended, and those missed twice dropped.
void WiFiCardAdapterImp::fillAdapterAPList(char* apList, unsigned char numItems) {
    trace_log_adapter trace("WiFiCardAdapterImp::fillAdapterAPList");
    Logger::Write(LOG_FILE, adapter_log::AP_LIST_ITEMS, numItems);
    VectorLite<adapterAP> seen;
    seen.EnsureCapacity(numItems);
    readAPLines(apList, numItems, seen);
    refreshAPList(seen);
    appendNewAPs(seen);
    dropMissedAPs();
}

// One record per access-point line. A line is read whole: the supplicant
// writes each name byte outside printable ASCII as four characters, so a
// short non-ASCII name already makes a long line. The reply buffer bounds it;
// the scan entry bounds the name.
void WiFiCardAdapterImp::readAPLines(char* apList, unsigned char numItems, VectorLite<adapterAP>& seen) {
    ReplyBuffer replyBuffer(apList, apList != nullptr ? strlen(apList) : 0);
    std::istream apList_stream(&replyBuffer);
    std::string lineBuf;
    for (unsigned int line = 0; line < numItems; line++) {
        lineBuf.clear();  // a read past the end leaves it as it was
        std::getline(apList_stream, lineBuf, '\n');

        std::unique_ptr<scanEntry> pEntry(new scanEntry(lineBuf.c_str()));
        if (!pEntry->m_isValid) {
            // The heading, an empty or a malformed line: no access point.
            Logger::Write(LOG_FILE, adapter_log::AP_LINE_SKIPPED, static_cast<int>(line + 1));
            continue;
        }
        Logger::Write(LOG_FILE, adapter_log::AP_FOUND);

        adapterAP pAddingItem;
        memset(&pAddingItem, 0, sizeof(pAddingItem));
        memcpy(pAddingItem.m_BSSID, pEntry->m_mac_addr, sizeof(pAddingItem.m_BSSID));
        Logger::Write(LOG_FILE, adapter_log::AP_BSSID, pAddingItem.m_BSSID[0], pAddingItem.m_BSSID[1],
                      pAddingItem.m_BSSID[2], pAddingItem.m_BSSID[3], pAddingItem.m_BSSID[4],
                      pAddingItem.m_BSSID[5]);

        pAddingItem.m_SSIDLength = static_cast<UINT32>(strnlen(pEntry->m_ssid, SSID_MAX));
        memcpy(pAddingItem.m_SSID, pEntry->m_ssid, pAddingItem.m_SSIDLength);
        pAddingItem.m_SSID[pAddingItem.m_SSIDLength] = '\0';
        Logger::Write(LOG_FILE, adapter_log::AP_SSID, reinterpret_cast<const char*>(pAddingItem.m_SSID));

        // The byte is signed dBm; plain char would read it as 0..255 on ARM.
        const INT8 signal = static_cast<INT8>(pEntry->m_rssi);
        pAddingItem.m_RSSI = static_cast<UINT8>(signal);
        UINT8 percent = calcPercentRSSI(signal);
        Logger::Write(LOG_FILE, adapter_log::AP_SIGNAL, signal, percent);

        pAddingItem.m_IsAuthenticated = pEntry->m_wepEnabled;
        pAddingItem.m_IsInfrastructure = TRUE;
        pEntry.reset();
        Logger::Write(LOG_FILE, adapter_log::AP_INFRASTRUCTURE);
        seen.Append(pAddingItem);
    }
}

// The access points seen again are refreshed; the others age by a scan.
void WiFiCardAdapterImp::refreshAPList(VectorLite<adapterAP>& seen) {
    Logger::Write(LOG_FILE, adapter_log::AP_STEP_REFRESH);
    ap_list_aging::refreshListed(
        m_adapterAPList, seen, &adapterAP::m_FictCount, [this](adapterAP& entry, const adapterAP& record) {
            entry.m_RSSI = calcPercentRSSI(signalOf(record));
            entry.m_IsAuthenticated = record.m_IsAuthenticated;
            entry.m_IsInfrastructure = TRUE;
            Logger::Write(LOG_FILE, adapter_log::AP_SEEN_AGAIN, reinterpret_cast<const char*>(entry.m_SSID));
        });
}

// The access points seen for the first time, in line order.
void WiFiCardAdapterImp::appendNewAPs(VectorLite<adapterAP>& seen) {
    Logger::Write(LOG_FILE, adapter_log::AP_STEP_APPEND);
    Logger::Write(LOG_FILE, adapter_log::AP_SEEN_COUNT, static_cast<int>(seen.Size()));
    ap_list_aging::appendNew(m_adapterAPList, seen, &adapterAP::m_FictCount, [this](const adapterAP& record) {
        Logger::Write(LOG_FILE, adapter_log::AP_ADDED, reinterpret_cast<const char*>(record.m_SSID));
        adapterAP newFoundAP;
        memset(&newFoundAP, 0, sizeof(newFoundAP));
        memcpy(newFoundAP.m_BSSID, record.m_BSSID, sizeof(newFoundAP.m_BSSID));
        newFoundAP.m_SSIDLength = record.m_SSIDLength;
        memcpy(newFoundAP.m_SSID, record.m_SSID, sizeof(newFoundAP.m_SSID));
        newFoundAP.m_IsAuthenticated = record.m_IsAuthenticated;
        newFoundAP.m_IsInfrastructure = TRUE;
        newFoundAP.m_RSSI = calcPercentRSSI(signalOf(record));
        return newFoundAP;
    });
}

// The entries missed too often go. The walk restarts after every removal;
// the log shows it.
void WiFiCardAdapterImp::dropMissedAPs() {
    Logger::Write(LOG_FILE, adapter_log::AP_STEP_DROP);
    ap_list_aging::dropMissed(
        m_adapterAPList, &adapterAP::m_FictCount,
        [](const adapterAP& entry, UINT32 i, UINT32 size) {
            Logger::Write(LOG_FILE, adapter_log::AP_DROP_LOOK, reinterpret_cast<const char*>(entry.m_SSID));
            Logger::Write(LOG_FILE, adapter_log::AP_DROP_AT, static_cast<int>(i), static_cast<int>(size));
        },
        [](const adapterAP& entry) {
            Logger::Write(LOG_FILE, adapter_log::AP_DROPPED, reinterpret_cast<const char*>(entry.m_SSID));
        });
}
