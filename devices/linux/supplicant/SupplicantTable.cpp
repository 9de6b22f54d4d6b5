// The supplicant's table, page by page.
#include "SupplicantTable.h"

#include <cstring>

namespace supplicant_text {

namespace {

// Gathers the supplicant's table into a list of scan lines, one reply at a time. take() walks a
// reply line by line, cuts it at the two marks below and hands the text between them to
// readTableEntry, which picks out the known fields and gives them to the scan results' reader.
// keep() then merges the line into the list. The caller sends command() and passes its reply to
// take() while the state is State_Reading; take() moves the id from which the next command() asks.
const std::string_view ENTRY_END = "====";
const std::string_view TABLE_END = "####";

// The value of "key=" when the line is that field's.
bool fieldOf(std::string_view line, std::string_view key, std::string_view* pValue) {
    // The line must be longer than the key, or there would be no character to compare with '='.
    // The key has to start the line, so "ssid" does not match "bssid=...".
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=') {
        return false;
    }
    *pValue = line.substr(key.size() + 1);
    return true;
}

}  // namespace

bool readTableEntry(std::string_view entry, int* pId, ScanLine* pLine) {
    std::string_view fields[5];  // in the order of a scan line
    static const std::string_view keys[5] = {"bssid", "freq", "level", "flags", "ssid"};
    bool hasId = false;
    LineReader lines(entry);
    std::string_view line;
    while (lines.next(&line)) {
        std::string_view value;
        if (fieldOf(line, "id", &value)) {
            const std::string digits(value);
            // The id reaches *pId before the other fields are judged, so an entry refused further
            // down still tells take() how far the page got.
            hasId = readNetworkId(digits.c_str(), pId);
            continue;
        }
        for (std::size_t i = 0; i < 5; i++) {
            if (fieldOf(line, keys[i], &value)) {
                fields[i] = value;
                break;
            }
        }
    }
    if (!hasId) {
        return false;
    }
    // The same reader as the scan results': one decoding of names and levels.
    std::string text;
    text.reserve(fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() +
                 fields[4].size() + 4);
    for (std::size_t i = 0; i < 5; i++) {
        text.append(fields[i]);
        if (i < 4) {
            text += '\t';
        }
    }
    return readScanLine(text, pLine);
}

std::string BssTablePager::command() const {
    return "BSS RANGE=" + std::to_string(m_nextId) + "- MASK=" + BSS_TABLE_MASK;
}

BssTablePager::State BssTablePager::take(std::string_view reply) {
    if (m_state != State_Reading) {
        return m_state;
    }
    m_pages++;
    bool isDelimited = false;
    bool isEnded = false;
    int whole = 0;
    int lastId = m_nextId - 1;
    std::string_view::size_type entryAt = 0;
    std::string_view::size_type at = 0;
    while (at < reply.size() && !isEnded) {
        std::string_view::size_type end = reply.find('\n', at);
        if (end == std::string_view::npos) {
            end = reply.size();
        }
        const std::string_view line = reply.substr(at, end - at);
        if (line == ENTRY_END) {
            isDelimited = true;
            int id = -1;
            ScanLine scan;
            if (readTableEntry(reply.substr(entryAt, at - entryAt), &id, &scan)) {
                keep(scan);
            }
            lastId = id > lastId ? id : lastId;
            whole++;
            entryAt = end + 1;
        } else if (line == TABLE_END) {
            // The supplicant ends its last entry with the table's end alone.
            int id = -1;
            ScanLine scan;
            if (at > entryAt && readTableEntry(reply.substr(entryAt, at - entryAt), &id, &scan)) {
                keep(scan);
            }
            isEnded = true;
        }
        at = end + 1;
    }
    // Past the last "====": an entry cut short, asked for again from its id.
    const bool isBlank = reply.find_first_not_of(" \n") == std::string_view::npos;
    if (isEnded || isBlank) {
        m_state = State_Whole;  // blank: nothing from that id on
    } else if (!isDelimited && m_pages == 1) {
        // Later pages are asked for only after a page with a "====", so a missing mark says
        // something about the supplicant on the first page alone.
        m_state = State_NoDelimiter;
    } else if (whole == 0 || m_pages >= PAGES_MAX) {
        m_state = State_Stuck;
    } else {
        // With ids 3 and 7 whole and 9 cut short, lastId is 7 and the next page starts from 8,
        // which brings 9 again from its beginning.
        m_nextId = lastId + 1;
    }
    return m_state;
}

void BssTablePager::keep(const ScanLine& line) {
    for (ScanLine& kept : m_lines) {
        // The same BSSID under another name is a separate entry; a match is replaced in place and
        // keeps its position.
        if (memcmp(kept.bssid, line.bssid, 6) == 0 && kept.ssid == line.ssid) {
            kept = line;
            return;
        }
    }
    m_lines.push_back(line);
}

}  // namespace supplicant_text
