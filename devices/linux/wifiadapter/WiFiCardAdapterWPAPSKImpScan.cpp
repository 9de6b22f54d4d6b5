// WiFiCardAdapterWPAPSKImp: the scan: the supplicant's results of the scan it asked for, the WPA kinds
// from the supplicant's flags and the WPA elements from its "BSS" replies.
//
// The base reads the supplicant's results once the whole second of its SCAN
// request is over, which may still be the last scan's. This adapter has the
// base send the request, waits for the supplicant's CTRL-EVENT-SCAN-RESULTS on
// a connection of its own and reads the results itself, into a list kept the
// way the base keeps its own. The base reads them too, when it is needed next
// (the next scan, or an open or WEP join, which names its network from the
// base's read), and no sooner than the end of its request's second.
//
// A scan that ended moments ago does not stand for a new one, unless the
// caller allows it for its first scan (SetScanReuse): a caller scans again
// because the last one missed a network, and an open or WEP join could not
// name a network from a scan the base did not ask for, so the base then asks.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "AdapterConstants.h"
#include "EngineTime.h"
#include "Logger.h"
#include "SupplicantText.h"
#include "trace_log_adapter.h"

namespace {

// The longest wait for the end of a scan: every channel of two bands, passively, takes seconds.
const UINT32 SCAN_WAIT_SECONDS = 10;
// How long the base's read is waited for, in slices, when a join needs it.
const UINT32 BASE_READ_SLICE_US = 50000;
const UINT32 BASE_READ_SLICES = 21;
// A "BSS" reply of the element alone: the supplicant's information elements,
// as hexadecimal, in a reply of its own size.
const char* const BSS_ELEMENT_MASK = " MASK=0x400";
const std::size_t BSS_REPLY_SIZE = 4096;

// The base's percentage of a signal in dBm.
UINT8 percentOf(int dBm) {
    const int v = dBm <= -100 ? 1 : (dBm >= -45 ? 55 : dBm + 100);
    const int percent = v * 100 / 55;
    return static_cast<UINT8>(percent >= 100 ? 100 : percent);
}

}  // namespace

using supplicant_text::appendHex;
using supplicant_text::authTypeOfFlags;
using supplicant_text::bssidText;
using supplicant_text::keyManagementsOfFlags;
using supplicant_text::LineReader;
using supplicant_text::namesWPAElement;
using supplicant_text::readScanLine;
using supplicant_text::readWPAElement;
using supplicant_text::ScanLine;

WiFiCmdResult WiFiCardAdapterWPAPSKImp::SendScanCmd(WiFiScanCmdRequest* pScanCmdRq) {
    const WiFiCmdResult admitted = admit(Executing_ReceiveScanCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (!m_hasScanned && m_scanReuseSeconds > 0 && isLastScanYoung()) {
        Logger::Write(LOG_FILE,
                      "the supplicant's last scan ended moments ago: its results stand for this one \n");
        m_hasScanned = TRUE;
        m_isBaseBehind = TRUE;
        m_isScanOver = TRUE;
        m_command.start(Executing_ReceiveScanCmd);
        return WIFICMD_SUCCESS;
    }
    // Before the request, so that the scan's end is not missed. Without the
    // events the results are read after a second, as the base reads them; a
    // supplicant that did not answer would not answer the request either.
    const unsigned long heard = m_scanEvents.messagesHeard();
    if (!m_scanEvents.attach()) {
        if (m_scanEvents.messagesHeard() == heard && SupplicantEvents::isReachable()) {
            Logger::Write(LOG_FILE, "the supplicant does not answer: no scan \n");
            return WIFICMD_FAILED;
        }
        Logger::Write(LOG_FILE,
                      "no events from the supplicant: the scan's results are read after a second \n");
    }
    // The base sends the request unless it still owes the read of the last
    // one, asked in this same second: then this adapter does.
    settleBaseScan(FALSE);
    WiFiCmdResult result;
    if (m_isBaseReadOwed) {
        result = m_wpaConsole.execute("SCAN", nullptr, 0) ? WIFICMD_SUCCESS : WIFICMD_FAILED;
    } else {
        result = m_adapter.SendScanCmd(pScanCmdRq);
        m_baseScanAskedAt = GET_SECONDS();
        m_isBaseReadOwed = result == WIFICMD_SUCCESS;
    }
    if (result != WIFICMD_SUCCESS) {
        m_scanEvents.close();
        return result;
    }
    m_scanAskedAt = GET_SECONDS();
    m_scanCheckedAt = m_scanAskedAt - 1;
    m_isScanOver = FALSE;
    m_hasScanned = TRUE;
    m_isBaseBehind = FALSE;
    m_command.start(Executing_ReceiveScanCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) {
    if (!m_command.isPending(Executing_ReceiveScanCmd)) {
        return WIFICMD_FAILED;
    }
    if (!isScanOver()) {
        return WIFICMD_WAIT;
    }
    if (pNumItems != nullptr) {
        *pNumItems = 0;
    }
    const WiFiCmdResult result = readScan();
    if (result != WIFICMD_SUCCESS) {
        return m_command.afterRecv(result, TRUE);
    }
    // The list may outgrow what a byte counts: the engine gets the first 255.
    if (pNumItems != nullptr) {
        *pNumItems = static_cast<UINT8>(std::min<std::size_t>(m_scanResults.size(), 255));
    }
    if (ppScanCmdRes != nullptr) {
        *ppScanCmdRes = m_scanResults.data();
    }
    return m_command.afterRecv(WIFICMD_SUCCESS, TRUE);
}

BOOL WiFiCardAdapterWPAPSKImp::WaitForEvents(UINT32 milliseconds) {
    SupplicantEvents* pEvents = nullptr;
    if (m_command.isPending(Executing_ReceiveScanCmd) && !m_isScanOver) {
        pEvents = &m_scanEvents;
    } else if (isSupplicantJoinPending()) {
        pEvents = &m_events;
    }
    if (pEvents == nullptr || !pEvents->isAttached()) {
        SLEEP_MICROSECONDS(milliseconds * 1000);
        return FALSE;
    }
    return pEvents->waitForEvent(static_cast<int>(milliseconds)) ? TRUE : FALSE;
}

// Whether the scan asked for has ended: the supplicant said so, failed it or
// went away, or the wait for it is over. Never waits.
BOOL WiFiCardAdapterWPAPSKImp::isScanOver() {
    if (m_isScanOver) {
        return TRUE;
    }
    if (!m_scanEvents.isAttached()) {
        m_isScanOver = GET_SECONDS() != m_scanAskedAt;
        return m_isScanOver;
    }
    std::string event;
    while (!m_isScanOver && m_scanEvents.next(event)) {
        if (event.compare(0, 23, "CTRL-EVENT-SCAN-RESULTS") == 0) {
            m_isScanOver = TRUE;
        } else if (event.compare(0, 22, "CTRL-EVENT-SCAN-FAILED") == 0) {
            Logger::Write(LOG_FILE, "the supplicant's scan failed: its results as they are \n");
            m_isScanOver = TRUE;
        } else if (event.compare(0, 22, "CTRL-EVENT-TERMINATING") == 0) {
            m_isScanOver = TRUE;
        }
    }
    // A PING once a second at most, however often the engine polls.
    if (!m_isScanOver && GET_SECONDS() != m_scanCheckedAt) {
        m_scanCheckedAt = GET_SECONDS();
        if (!m_scanEvents.isAlive()) {
            Logger::Write(LOG_FILE, "the supplicant went away during the scan \n");
            m_isScanOver = TRUE;
        }
    }
    if (!m_isScanOver && static_cast<UINT32>(GET_SECONDS() - m_scanAskedAt) >= SCAN_WAIT_SECONDS) {
        Logger::Write(LOG_FILE, "the scan did not end within %d s: its results as they are \n",
                      static_cast<int>(SCAN_WAIT_SECONDS));
        m_isScanOver = TRUE;
    }
    if (m_isScanOver) {
        m_scanEvents.close();
    }
    return m_isScanOver;
}

// The supplicant's results, as the base reads them (a reply of the base's
// size), into the list, the WPA kinds and elements, and the records.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::readScan() {
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::RecvScanRsp");
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_wpaConsole.execute("SCAN_RESULTS", reply, sizeof(reply))) {
        Logger::Write(LOG_FILE, "SCAN_RESULTS failed \n");
        return WIFICMD_FAILED;
    }
    listScan(reply);
    learnAuthTypes(reply);
    fillRecords();
    return WIFICMD_SUCCESS;
}

// The base's list, step for step: the lines that parse (at most 255 lines
// are looked at), each access point seen again refreshed, the new ones
// appended in line order, and those missed in two scans in a row dropped.
void WiFiCardAdapterWPAPSKImp::listScan(const char* reply) {
    std::vector<listedAP> seen;
    LineReader lines(reply);
    std::string_view line;
    for (int count = 0; count < 255 && lines.next(&line); count++) {
        ScanLine scan;
        if (!readScanLine(line, &scan)) {
            continue;
        }
        listedAP ap;
        memset(&ap, 0, sizeof(ap));
        memcpy(ap.m_SSID, scan.ssid.data(), scan.ssid.size());
        memcpy(ap.m_BSSID, scan.bssid, 6);
        ap.m_RSSI = percentOf(scan.signal);
        ap.m_isEncrypted = scan.isEncrypted ? TRUE : FALSE;
        seen.push_back(ap);
    }
    auto isSame = [](const listedAP& a, const listedAP& b) {
        return strcmp(a.m_SSID, b.m_SSID) == 0 && memcmp(a.m_BSSID, b.m_BSSID, 6) == 0;
    };
    for (listedAP& listed : m_listedAPs) {
        BOOL isFound = FALSE;
        for (const listedAP& ap : seen) {
            if (isSame(listed, ap)) {
                listed.m_RSSI = ap.m_RSSI;
                listed.m_isEncrypted = ap.m_isEncrypted;
                listed.m_missedScans = 0;
                isFound = TRUE;
            }
        }
        if (!isFound) {
            listed.m_missedScans++;
        }
    }
    for (const listedAP& ap : seen) {
        BOOL isListed = FALSE;
        for (const listedAP& listed : m_listedAPs) {
            isListed = isListed || isSame(listed, ap);
        }
        if (!isListed) {
            m_listedAPs.push_back(ap);
        }
    }
    std::vector<listedAP> kept;
    for (const listedAP& listed : m_listedAPs) {
        if (listed.m_missedScans < 2) {
            kept.push_back(listed);
        }
    }
    m_listedAPs.swap(kept);
}

void WiFiCardAdapterWPAPSKImp::fillRecords() {
    m_scanResults.clear();
    for (const listedAP& listed : m_listedAPs) {
        WiFiScanCmdResult record;
        memset(&record, 0, sizeof(record));
        memcpy(record.m_SSID, listed.m_SSID, sizeof(record.m_SSID));
        memcpy(record.m_BSSID, listed.m_BSSID, 6);
        record.m_RSSI = listed.m_RSSI;
        record.m_AuthType = listed.m_isEncrypted ? AuthType_WEP : AuthType_None;
        record.m_IsInfrastructure = TRUE;
        for (const knownAP& known : m_knownAPs) {
            if (strcmp(known.m_SSID, record.m_SSID) != 0 || memcmp(known.m_BSSID, record.m_BSSID, 6) != 0) {
                continue;
            }
            if (known.m_isAuthTypeRead) {
                record.m_AuthType = known.m_AuthType;
                Logger::Write(LOG_FILE, "SSID: %s AuthType: %d \n", record.m_SSID,
                              static_cast<int>(known.m_AuthType));
            }
            record.m_WPAType = known.m_element.type;
            record.m_WPATag = known.m_element.tag;
            record.m_WPALength = known.m_element.length;
            memcpy(record.m_WPAPayLoad, known.m_element.payload, sizeof(record.m_WPAPayLoad));
        }
        m_scanResults.push_back(record);
    }
}

// The flags of this reply's access points. One the list still holds but this
// reply misses keeps what was learnt of it before; those the list has dropped
// are forgotten. An element is asked for only when the flags show one and
// have changed since it was read.
void WiFiCardAdapterWPAPSKImp::learnAuthTypes(const char* reply) {
    BOOL isAnswering = TRUE;  // a supplicant that stops answering is asked nothing more
    LineReader lines(reply);
    std::string_view line;
    while (lines.next(&line)) {
        ScanLine scan;
        if (readScanLine(line, &scan)) {
            isAnswering = learnAuthType(scan, isAnswering);
        }
    }

    std::vector<knownAP> listed;
    for (const knownAP& known : m_knownAPs) {
        for (const listedAP& ap : m_listedAPs) {
            if (strcmp(known.m_SSID, ap.m_SSID) == 0 && memcmp(known.m_BSSID, ap.m_BSSID, 6) == 0) {
                listed.push_back(known);
                break;
            }
        }
    }
    m_knownAPs.swap(listed);
}

// One line's flags; its element is read while the supplicant answers
// (isAnswering). FALSE once it has stopped answering.
BOOL WiFiCardAdapterWPAPSKImp::learnAuthType(const ScanLine& scan, BOOL isAnswering) {
    AuthType_SSID authType = AuthType_None;
    const BOOL isAuthTypeRead = authTypeOfFlags(scan.flags, &authType) ? TRUE : FALSE;
    const unsigned offered = keyManagementsOfFlags(scan.flags);
    CHAR ssid[SSID_MAX + 1];
    memset(ssid, 0, sizeof(ssid));
    memcpy(ssid, scan.ssid.data(), scan.ssid.size());
    knownAP* pKnown = nullptr;
    for (knownAP& known : m_knownAPs) {
        if (strcmp(known.m_SSID, ssid) == 0 && memcmp(known.m_BSSID, scan.bssid, 6) == 0) {
            pKnown = &known;
        }
    }
    if (!namesWPAElement(scan.flags) && offered == 0) {
        // No longer WPA nor an OWE pair (reconfigured): the base's reporting holds again.
        if (pKnown != nullptr) {
            m_knownAPs.erase(m_knownAPs.begin() + (pKnown - m_knownAPs.data()));
        }
        return isAnswering;
    }
    if (pKnown == nullptr) {
        knownAP ap;
        memcpy(ap.m_SSID, ssid, sizeof(ap.m_SSID));
        memcpy(ap.m_BSSID, scan.bssid, 6);
        ap.m_isElementRead = FALSE;
        memset(&ap.m_element, 0, sizeof(ap.m_element));
        m_knownAPs.push_back(ap);
        pKnown = &m_knownAPs.back();
    }
    pKnown->m_AuthType = authType;
    pKnown->m_isAuthTypeRead = isAuthTypeRead;
    pKnown->m_offered = offered;
    if (!namesWPAElement(scan.flags)) {
        // An OWE pair's open side: no element to read.
        pKnown->m_flags = scan.flags;
        pKnown->m_isElementRead = TRUE;
        memset(&pKnown->m_element, 0, sizeof(pKnown->m_element));
    } else if (isAnswering && (!pKnown->m_isElementRead || pKnown->m_flags != scan.flags)) {
        pKnown->m_flags = scan.flags;
        return readElement(pKnown);
    }
    return isAnswering;
}

// One "BSS" request. A reply without the element leaves the fields empty;
// one that did not come is asked again at the next scan. FALSE when the
// supplicant did not answer.
BOOL WiFiCardAdapterWPAPSKImp::readElement(knownAP* pKnown) {
    const std::string command = "BSS " + bssidText(pKnown->m_BSSID) + BSS_ELEMENT_MASK;
    std::vector<char> reply(BSS_REPLY_SIZE, '\0');
    const BOOL isFailed = m_wpaConsole.execute(command.c_str(), reply.data(), reply.size());
    pKnown->m_isElementRead = !isFailed || reply[0] != '\0';
    const supplicant_text::WPAElement& element = pKnown->m_element;
    if (isFailed || !readWPAElement(reply.data(), &pKnown->m_element)) {
        memset(&pKnown->m_element, 0, sizeof(pKnown->m_element));
        Logger::Write(LOG_FILE, "BSS %s: no WPA element \n", bssidText(pKnown->m_BSSID).c_str());
        return pKnown->m_isElementRead;
    }
    std::string payload;
    appendHex(payload, element.payload, element.length);
    Logger::Write(LOG_FILE, "BSS %s: element %d, %d bytes: %s \n", bssidText(pKnown->m_BSSID).c_str(),
                  static_cast<int>(element.tag), static_cast<int>(element.length), payload.c_str());
    return TRUE;
}

// The base's read of its last scan, once its request's second is over; a
// join that needs it (isWaiting) waits for that second to end.
void WiFiCardAdapterWPAPSKImp::settleBaseScan(BOOL isWaiting) {
    // The list came from a scan the base did not ask for: it asks now.
    if (m_isBaseBehind && isWaiting) {
        m_isBaseBehind = FALSE;
        if (m_adapter.SendScanCmd(nullptr) == WIFICMD_SUCCESS) {
            m_baseScanAskedAt = GET_SECONDS();
            m_isBaseReadOwed = TRUE;
        } else {
            Logger::Write(LOG_FILE, "the base's scan failed \n");
        }
    }
    if (!m_isBaseReadOwed) {
        return;
    }
    for (UINT32 slice = 0; isWaiting && GET_SECONDS() == m_baseScanAskedAt && slice < BASE_READ_SLICES;
         slice++) {
        SLEEP_MICROSECONDS(BASE_READ_SLICE_US);
    }
    if (GET_SECONDS() == m_baseScanAskedAt) {
        return;
    }
    WiFiScanCmdResult* pResults = nullptr;
    UINT8 count = 0;
    const WiFiCmdResult result = m_adapter.RecvScanRsp(&pResults, &count);
    if (result == WIFICMD_SUCCESS) {
        m_isBaseReadOwed = FALSE;
    } else if (result == WIFICMD_FAILED) {
        Logger::Write(LOG_FILE, "the base's read of the scan failed \n");
    }
}

// Whether the supplicant's results are young enough to stand for a new scan:
// the youngest of its access points ("age=", seconds since a scan last saw
// it, in a BSS reply of the ages alone) was seen at most that long ago.
BOOL WiFiCardAdapterWPAPSKImp::isLastScanYoung() {
    std::vector<char> reply(BSS_REPLY_SIZE, '\0');
    if (m_wpaConsole.execute("BSS RANGE=ALL MASK=0x200", reply.data(), reply.size())) {
        return FALSE;
    }
    long youngest = -1;
    supplicant_text::LineReader lines(reply.data());
    std::string_view line;
    while (lines.next(&line)) {
        const std::string_view digits = line.substr(0, 4) == "age=" ? line.substr(4) : std::string_view();
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        const long age = std::stol(std::string(digits));
        if (youngest < 0 || age < youngest) {
            youngest = age;
        }
    }
    return youngest >= 0 && youngest <= static_cast<long>(m_scanReuseSeconds) ? TRUE : FALSE;
}
