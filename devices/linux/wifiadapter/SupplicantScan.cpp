// SupplicantScan: the scan, its end, its results, the list and the records.
#include "SupplicantScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "APListAging.h"
#include "AdapterConstants.h"
#include "EngineTime.h"
#include "Logger.h"
#include "SignalPercent.h"
#include "SupplicantGateway.h"
#include "SupplicantTable.h"
#include "trace_log_adapter.h"
#include "wpa_console.h"

namespace {

// The longest wait for the end of a scan: every channel of two bands, passively, takes seconds.
const UINT32 SCAN_WAIT_SECONDS = 10;
// A "BSS" reply of the element alone: the supplicant's information elements,
// as hexadecimal, in a reply of its own size.
const char* const BSS_ELEMENT_MASK = " MASK=0x400";
const std::size_t BSS_REPLY_SIZE = 4096;
// A "BSS" reply of what a scan line holds: BSSID, channel, level, flags, name.
const char* const BSS_LINE_MASK = " MASK=0x1886";
// Access points listed at most, as the faithful list reads them.
const int SCAN_LINES_MAX = 255;

template <typename AP>
bool isSameAP(const AP& ap, const CHAR* ssid, const UINT8 bssid[6]) {
    return strcmp(ap.m_SSID, ssid) == 0 && memcmp(ap.m_BSSID, bssid, 6) == 0;
}

using supplicant_text::bssidText;
using supplicant_text::LineReader;
using supplicant_text::ScanLine;

}  // namespace

SupplicantScan::SupplicantScan(SupplicantGateway& gateway)
    : m_gateway(gateway),
      m_events(),
      m_state(State_Idle),
      m_reuseSeconds(0),
      m_hasScanned(FALSE),
      m_askedAt(0),
      m_checkedAt(0),
      m_list(),
      m_known(),
      m_records() {}

const char* SupplicantScan::nameOf(State state) {
    switch (state) {
        case State_Asked:
            return "asked";
        case State_Reused:
            return "reused";
        case State_Over:
            return "over";
        default:
            return "idle";
    }
}

void SupplicantScan::enter(State state, const char* why) {
    Logger::Write(LOG_FILE, "scan: %s -> %s (%s) \n", nameOf(m_state), nameOf(state), why);
    m_state = state;
}

// A scan that ended moments ago does not stand for a new one, unless the
// caller allows it for its first scan: a caller scans again because the last
// one missed a network.
WiFiCmdResult SupplicantScan::start() {
    const Youth youth = !m_hasScanned && m_reuseSeconds > 0 ? lastScanYouth() : Youth_Old;
    if (youth == Youth_Young) {
        m_hasScanned = TRUE;
        enter(State_Reused, "the supplicant's last scan ended moments ago");
        return WIFICMD_SUCCESS;
    }
    // That look waited its bound on a supplicant that does not answer: the
    // request would wait it again.
    if (youth == Youth_Unanswered) {
        Logger::Write(LOG_FILE, "the supplicant does not answer: no scan \n");
        return WIFICMD_FAILED;
    }
    // Before the request, so that the scan's end is not missed. Without the
    // events the results are read after a second; a supplicant that did not
    // answer would not answer the request either.
    const unsigned long heard = m_events.messagesHeard();
    if (!m_events.attach()) {
        if (m_events.messagesHeard() == heard && SupplicantEvents::isReachable()) {
            Logger::Write(LOG_FILE, "the supplicant does not answer: no scan \n");
            return WIFICMD_FAILED;
        }
        Logger::Write(LOG_FILE,
                      "no events from the supplicant: the scan's results are read after a second \n");
    }
    char reply[64];
    const SupplicantGateway::Answer answer = m_gateway.ask("SCAN", reply, sizeof(reply));
    // Busy: a scan of the supplicant's own is under way, and its end serves.
    const bool isBusy = answer == SupplicantGateway::Answer_Refused && strncmp(reply, "FAIL-BUSY", 9) == 0;
    if (answer != SupplicantGateway::Answer_OK && !isBusy) {
        Logger::Write(LOG_FILE, "SCAN failed \n");
        m_events.close();
        return WIFICMD_FAILED;
    }
    m_askedAt = GET_SECONDS();
    m_checkedAt = m_askedAt - 1;
    m_hasScanned = TRUE;
    enter(State_Asked, isBusy ? "the supplicant's own scan is under way" : "SCAN");
    return WIFICMD_SUCCESS;
}

// Ends on the supplicant's word, a failed scan, a supplicant gone, or the bound.
BOOL SupplicantScan::isOver() {
    if (m_state != State_Asked) {
        return TRUE;
    }
    if (!m_events.isAttached()) {
        if (GET_SECONDS() != m_askedAt) {
            enter(State_Over, "a second has passed");
        }
        return m_state == State_Over;
    }
    const char* why = nullptr;
    std::string text;
    while (why == nullptr && m_events.next(text)) {
        const supplicant_text::Event event = supplicant_text::readEvent(text.c_str());
        why = event.kind == supplicant_text::Event::ScanResults   ? "results"
              : event.kind == supplicant_text::Event::ScanFailed  ? "the supplicant's scan failed"
              : event.kind == supplicant_text::Event::Terminating ? "the supplicant is terminating"
                                                                  : nullptr;
    }
    // A PING once a second at most, however often the engine polls.
    if (why == nullptr && GET_SECONDS() != m_checkedAt) {
        m_checkedAt = GET_SECONDS();
        why = m_events.isAlive() ? nullptr : "the supplicant went away during the scan";
    }
    if (why == nullptr && static_cast<UINT32>(GET_SECONDS() - m_askedAt) >= SCAN_WAIT_SECONDS) {
        why = "the scan did not end within 10 s: its results as they are";
    }
    if (why != nullptr) {
        m_events.close();
        enter(State_Over, why);
    }
    return m_state == State_Over;
}

BOOL SupplicantScan::waitForEvent(UINT32 milliseconds) {
    if (m_state != State_Asked || !m_events.isAttached()) {
        SLEEP_MICROSECONDS(milliseconds * 1000);
        return FALSE;
    }
    return m_events.waitForEvent(static_cast<int>(milliseconds)) ? TRUE : FALSE;
}

WiFiCmdResult SupplicantScan::read() {
    trace_log_adapter trace("WiFiCardAdapterSupplicantImp::RecvScanRsp");
    std::vector<ScanLine> lines;
    // A supplicant that did not answer one command is not waited on for another.
    if (!readTable(lines) && (!m_gateway.isAnswering() || !readScanResults(lines))) {
        return WIFICMD_FAILED;
    }
    listScan(lines);
    learnAuthTypes(lines);
    fillRecords();
    return WIFICMD_SUCCESS;
}

// The whole table, strongest first as the scan results list it. False when
// the supplicant does not page it: the scan results are read instead.
bool SupplicantScan::readTable(std::vector<ScanLine>& lines) {
    supplicant_text::BssTablePager pager;
    std::vector<char> reply(supplicant_text::BSS_PAGE_SIZE, '\0');
    while (pager.state() == supplicant_text::BssTablePager::State_Reading) {
        const SupplicantGateway::Answer answer =
            m_gateway.ask(pager.command().c_str(), reply.data(), reply.size());
        if (answer != SupplicantGateway::Answer_OK) {
            Logger::Write(LOG_FILE, "BSS RANGE %s \n",
                          answer == SupplicantGateway::Answer_None ? "not answered" : "refused");
            return false;
        }
        pager.take(reply.data());
    }
    if (pager.state() == supplicant_text::BssTablePager::State_NoDelimiter) {
        return false;
    }
    if (pager.state() == supplicant_text::BssTablePager::State_Stuck) {
        Logger::Write(LOG_FILE, "BSS RANGE: a page without a whole entry: the table as read \n");
    }
    lines.swap(pager.lines());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ScanLine& a, const ScanLine& b) { return a.signal > b.signal; });
    Logger::Write(LOG_FILE, "BSS RANGE: %u access points in %d pages \n", static_cast<unsigned>(lines.size()),
                  pager.pages());
    return true;
}

// What one reply of the engine's size holds.
bool SupplicantScan::readScanResults(std::vector<ScanLine>& lines) {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_gateway.ask("SCAN_RESULTS", reply, sizeof(reply)) != SupplicantGateway::Answer_OK) {
        Logger::Write(LOG_FILE, "SCAN_RESULTS failed \n");
        return false;
    }
    LineReader reader(reply);
    std::string_view line;
    ScanLine scan;
    while (reader.next(&line)) {
        if (supplicant_text::readScanLine(line, &scan)) {
            lines.push_back(scan);
        }
    }
    return true;
}

// Those that parse, each access point seen again refreshed, the new ones
// appended in line order, and those missed in two scans in a row dropped.
void SupplicantScan::listScan(const std::vector<ScanLine>& lines) {
    std::vector<ListedAP> seen;
    const std::size_t count = std::min<std::size_t>(lines.size(), SCAN_LINES_MAX);
    for (std::size_t i = 0; i < count; i++) {
        const ScanLine& scan = lines[i];
        ListedAP ap;
        memset(&ap, 0, sizeof(ap));
        memcpy(ap.m_SSID, scan.ssid.data(), scan.ssid.size());
        memcpy(ap.m_BSSID, scan.bssid, 6);
        ap.m_RSSI = signalPercent(scan.signal);
        ap.m_isEncrypted = scan.isEncrypted ? TRUE : FALSE;
        ap.m_frequency = scan.frequency;
        seen.push_back(ap);
    }
    ap_list_aging::ageAcrossScan(m_list, seen, &ListedAP::m_missedScans);
}

void SupplicantScan::fillRecords() {
    m_records.clear();
    for (const ListedAP& listed : m_list) {
        WiFiScanCmdResult record;
        memset(&record, 0, sizeof(record));
        memcpy(record.m_SSID, listed.m_SSID, sizeof(record.m_SSID));
        memcpy(record.m_BSSID, listed.m_BSSID, 6);
        record.m_RSSI = listed.m_RSSI;
        record.m_AuthType = listed.m_isEncrypted ? AuthType_WEP : AuthType_None;
        record.m_IsInfrastructure = TRUE;
        const KnownAP* pKnown = knownOf(listed.m_SSID, listed.m_BSSID);
        if (pKnown != nullptr) {
            if (pKnown->m_isAuthTypeRead) {
                record.m_AuthType = pKnown->m_AuthType;
                Logger::Write(LOG_FILE, "SSID: %s AuthType: %d \n", record.m_SSID,
                              static_cast<int>(pKnown->m_AuthType));
            }
            record.m_WPAType = pKnown->m_element.type;
            record.m_WPATag = pKnown->m_element.tag;
            record.m_WPALength = pKnown->m_element.length;
            memcpy(record.m_WPAPayLoad, pKnown->m_element.payload, sizeof(record.m_WPAPayLoad));
        }
        m_records.push_back(record);
    }
}

SupplicantScan::KnownAP* SupplicantScan::knownOf(const CHAR* ssid, const UINT8 bssid[6]) {
    for (KnownAP& known : m_known) {
        if (isSameAP(known, ssid, bssid)) {
            return &known;
        }
    }
    return nullptr;
}

// The flags of this reply's access points. One the list still holds but this
// reply misses keeps what was learnt of it before; those the list has dropped
// are forgotten. An element is asked for only when the flags show one and
// have changed since it was read.
void SupplicantScan::learnAuthTypes(const std::vector<ScanLine>& lines) {
    BOOL isAnswering = TRUE;  // a supplicant that stops answering is asked nothing more
    for (const ScanLine& scan : lines) {
        isAnswering = learnAuthType(scan, isAnswering);
    }
    m_known.erase(std::remove_if(m_known.begin(), m_known.end(),
                                 [this](const KnownAP& known) {
                                     return std::none_of(m_list.begin(), m_list.end(),
                                                         [&](const ListedAP& ap) {
                                                             return isSameAP(ap, known.m_SSID, known.m_BSSID);
                                                         });
                                 }),
                  m_known.end());
}

// One line's flags; its element is read while the supplicant answers.
// FALSE once it has stopped answering.
BOOL SupplicantScan::learnAuthType(const ScanLine& scan, BOOL isAnswering) {
    AuthType_SSID authType = AuthType_None;
    const BOOL isAuthTypeRead = supplicant_text::authTypeOfFlags(scan.flags, &authType) ? TRUE : FALSE;
    const unsigned offered = supplicant_text::keyManagementsOfFlags(scan.flags);
    CHAR ssid[SSID_MAX + 1];
    memset(ssid, 0, sizeof(ssid));
    memcpy(ssid, scan.ssid.data(), scan.ssid.size());
    KnownAP* pKnown = knownOf(ssid, scan.bssid);
    const bool hasElement = supplicant_text::namesWPAElement(scan.flags);
    if (!hasElement && offered == 0) {
        // No longer WPA nor an OWE pair (reconfigured): the plain reporting holds again.
        if (pKnown != nullptr) {
            m_known.erase(m_known.begin() + (pKnown - m_known.data()));
        }
        return isAnswering;
    }
    if (pKnown == nullptr) {
        KnownAP ap = KnownAP();  // every field set: the list copies it whole
        memcpy(ap.m_SSID, ssid, sizeof(ap.m_SSID));
        memcpy(ap.m_BSSID, scan.bssid, 6);
        ap.m_isElementRead = FALSE;
        memset(&ap.m_element, 0, sizeof(ap.m_element));
        m_known.push_back(ap);
        pKnown = &m_known.back();
    }
    pKnown->m_AuthType = authType;
    pKnown->m_isAuthTypeRead = isAuthTypeRead;
    pKnown->m_offered = offered;
    if (!hasElement) {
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
BOOL SupplicantScan::readElement(KnownAP* pKnown) {
    const std::string command = "BSS " + bssidText(pKnown->m_BSSID) + BSS_ELEMENT_MASK;
    std::vector<char> reply(BSS_REPLY_SIZE, '\0');
    const SupplicantGateway::Answer answer = m_gateway.ask(command.c_str(), reply.data(), reply.size());
    pKnown->m_isElementRead = answer != SupplicantGateway::Answer_None;
    const supplicant_text::WPAElement& element = pKnown->m_element;
    if (answer != SupplicantGateway::Answer_OK ||
        !supplicant_text::readWPAElement(reply.data(), &pKnown->m_element)) {
        memset(&pKnown->m_element, 0, sizeof(pKnown->m_element));
        Logger::Write(LOG_FILE, "BSS %s: no WPA element \n", bssidText(pKnown->m_BSSID).c_str());
        return pKnown->m_isElementRead;
    }
    std::string payload;
    supplicant_text::appendHex(payload, element.payload, element.length);
    Logger::Write(LOG_FILE, "BSS %s: element %d, %d bytes: %s \n", bssidText(pKnown->m_BSSID).c_str(),
                  static_cast<int>(element.tag), static_cast<int>(element.length), payload.c_str());
    return TRUE;
}

// The youngest of its access points ("age=", seconds since a scan last saw
// it, in a BSS reply of the ages alone) was seen at most that long ago.
SupplicantScan::Youth SupplicantScan::lastScanYouth() {
    std::vector<char> reply(BSS_REPLY_SIZE, '\0');
    const SupplicantGateway::Answer answer =
        m_gateway.ask("BSS RANGE=ALL MASK=0x200", reply.data(), reply.size());
    if (answer != SupplicantGateway::Answer_OK) {
        return answer == SupplicantGateway::Answer_None ? Youth_Unanswered : Youth_Old;
    }
    long youngest = -1;
    LineReader lines(reply.data());
    std::string_view line;
    while (lines.next(&line)) {
        const std::string_view digits = line.substr(0, 4) == "age=" ? line.substr(4) : std::string_view();
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        const long age = std::stol(std::string(digits));
        youngest = youngest < 0 ? age : std::min(youngest, age);
    }
    return youngest >= 0 && youngest <= static_cast<long>(m_reuseSeconds) ? Youth_Young : Youth_Old;
}

unsigned SupplicantScan::offeredBy(const UINT8 bssid[6]) const {
    for (const KnownAP& known : m_known) {
        if (memcmp(known.m_BSSID, bssid, 6) == 0) {
            return known.m_offered;
        }
    }
    return 0;
}

UINT32 SupplicantScan::nameOf(const UINT8 bssid[6], CHAR* pName) {
    memset(pName, 0, SSID_MAX + 1);
    bool isFound = false;
    for (const WiFiScanCmdResult& record : m_records) {
        if (memcmp(record.m_BSSID, bssid, 6) == 0) {
            memset(pName, 0, SSID_MAX + 1);
            memcpy(pName, record.m_SSID, strnlen(record.m_SSID, SSID_MAX));
            isFound = true;
        }
    }
    ScanLine line;
    if (!isFound && !supplicant_text::isZeroBSSID(bssid) && lookUp(bssid, &line)) {
        memcpy(pName, line.ssid.data(), std::min<std::size_t>(line.ssid.size(), SSID_MAX));
        Logger::Write(LOG_FILE, "BSS %s: named from the supplicant's table \n", bssidText(bssid).c_str());
    }
    return static_cast<UINT32>(strnlen(pName, SSID_MAX));
}

// One entry of the supplicant's table as a line of its scan results, read
// by the same reader: "BSS <bssid>" with its BSSID, channel, level, flags and name.
bool SupplicantScan::lookUp(const UINT8 bssid[6], ScanLine* pLine) {
    const std::string command = "BSS " + bssidText(bssid) + BSS_LINE_MASK;
    std::vector<char> reply(BSS_REPLY_SIZE, '\0');
    if (m_gateway.ask(command.c_str(), reply.data(), reply.size()) != SupplicantGateway::Answer_OK) {
        return false;
    }
    const std::string text(reply.data());
    const std::string line =
        supplicant_text::valueOf(text, "bssid") + "\t" + supplicant_text::valueOf(text, "freq") + "\t" +
        supplicant_text::valueOf(text, "level") + "\t" + supplicant_text::valueOf(text, "flags") + "\t" +
        supplicant_text::valueOf(text, "ssid");
    return supplicant_text::readScanLine(line, pLine) && memcmp(pLine->bssid, bssid, 6) == 0;
}

long SupplicantScan::frequencyOf(const UINT8 bssid[6]) const {
    for (const ListedAP& listed : m_list) {
        if (memcmp(listed.m_BSSID, bssid, 6) == 0) {
            return listed.m_frequency;
        }
    }
    return 0;
}

std::string SupplicantScan::frequenciesOf(const CHAR* ssid, const UINT8 bssid[6]) const {
    std::vector<long> frequencies;
    for (const ListedAP& listed : m_list) {
        const bool isOfNetwork =
            (ssid[0] != '\0' && strcmp(listed.m_SSID, ssid) == 0) || memcmp(listed.m_BSSID, bssid, 6) == 0;
        if (isOfNetwork && listed.m_frequency > 0 &&
            std::find(frequencies.begin(), frequencies.end(), listed.m_frequency) == frequencies.end()) {
            frequencies.push_back(listed.m_frequency);
        }
    }
    std::string text;
    for (long frequency : frequencies) {
        text += (text.empty() ? "" : ",") + std::to_string(frequency);
    }
    return text;
}
