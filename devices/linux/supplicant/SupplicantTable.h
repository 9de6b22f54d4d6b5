// The supplicant's whole table of access points, read page by page with
// "BSS RANGE=<id>-": one reply holds what fits in it, so a crowded place's
// table takes several, and nothing depends on one reply's size.
#ifndef SUPPLICANTTABLE_H
#define SUPPLICANTTABLE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "SupplicantText.h"

namespace supplicant_text {

// Id, BSSID, channel, level, flags, name, and the delimiter bit: entries are
// parted by "====", and the table's last entry ends in "####" instead (seen
// on the packaged supplicant); an entry followed by both is read once.
constexpr const char* BSS_TABLE_MASK = "0x21887";
// The supplicant's own reply buffer: a page never holds more.
constexpr std::size_t BSS_PAGE_SIZE = 4096;

// Reads one page after the other; which page to ask for next follows from
// the ids read. Ids only grow, so an entry added between pages comes in a
// later one and an entry removed is simply not there; an entry that was
// removed and added again (a new id) is kept once, as last read.
class BssTablePager {
public:
    enum State {
        State_Reading,      // ask for command() and take() its reply
        State_Whole,        // the table's last entry was read
        State_NoDelimiter,  // a supplicant that does not delimit its entries: read SCAN_RESULTS instead
        State_Stuck,        // a page without one whole entry, or too many pages: what was read stands
    };

    BssTablePager() : m_state(State_Reading), m_nextId(0), m_pages(0), m_lines() {}

    // "BSS RANGE=<id>- MASK=..."
    std::string command() const;
    // One page's reply, as the console read it (an entry past its buffer is cut short).
    State take(std::string_view reply);
    State state() const { return m_state; }
    int pages() const { return m_pages; }
    // The entries read, in the order of their ids.
    const std::vector<ScanLine>& lines() const { return m_lines; }
    std::vector<ScanLine>& lines() { return m_lines; }

    // More pages than the largest table (the supplicant keeps 200 entries by
    // default, and at least one fits in a page) mean a table that never ends.
    static constexpr int PAGES_MAX = 256;

private:
    void keep(const ScanLine& line);

    State m_state;
    int m_nextId;
    int m_pages;
    std::vector<ScanLine> m_lines;
};

// One entry's lines ("id=", "bssid=", ...) as a scan line and its id; false
// when it is no access point's.
bool readTableEntry(std::string_view entry, int* pId, ScanLine* pLine);

}  // namespace supplicant_text

#endif
