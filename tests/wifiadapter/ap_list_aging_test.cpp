// The access-point list's aging across scans: the plain form on a vector,
// and the steps' hooks on the faithful adapter's kind of list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "APListAging.h"
#include "VectorLite.h"

namespace {

// Carries a list of access points across scans and checks which entries are refreshed, kept,
// appended or dropped. The first test gives whole scans to ageAcrossScan; the others call
// refreshListed, appendNew and dropMissed themselves, with hooks that record each call. An entry
// is known by SSID and BSSID together, a match sets its missed count back to 0, and a count of 2
// removes it. Entries are turned into short strings so that the expected lists can be read and
// compared as text.
struct Entry {
    char m_SSID[33];
    UINT8 m_BSSID[6];
    int m_value;  // stands for the fields a scan refreshes
    // Handed to the list functions as a member pointer, which is how they find the count in a
    // record type they do not know.
    UINT8 m_missed;
};

// "ssid/b=value": the BSSID's last byte is b, the others 2:0:0:0:0.
Entry line(const char* ssid, UINT8 b, int value) {
    Entry e;
    memset(&e, 0, sizeof(e));
    // Copies at most 32 characters; the last byte stays zero from the memset, so the name is
    // always terminated.
    strncpy(e.m_SSID, ssid, sizeof(e.m_SSID) - 1);
    e.m_BSSID[0] = 2;
    e.m_BSSID[5] = b;
    e.m_value = value;
    e.m_missed = 77;  // a scan's records carry no count; the list sets its own
    return e;
}

// One entry as text, the missed count last: "ssid/b=value#missed".
std::string text(const Entry& e) {
    return std::string(e.m_SSID) + "/" + std::to_string(e.m_BSSID[5]) + "=" + std::to_string(e.m_value) +
           "#" + std::to_string(e.m_missed);
}

// Keeps the list's order, so comparing the result checks positions as well as values.
std::vector<std::string> texts(const std::vector<Entry>& list) {
    std::vector<std::string> out;
    for (const Entry& e : list) {
        out.push_back(text(e));
    }
    return out;
}

TEST(APListAgingTest, ScansRefreshAgeAppendAndDrop) {
    const struct {
        const char* name;
        // The scans of a case run one after another on a list that starts empty, so the first scan
        // can only append. An empty inner list is a scan that found nothing, and it still ages the
        // entries.
        std::vector<std::vector<Entry>> scans;
        // Duplicate lines behave differently by history. A key not yet listed is appended once,
        // from its first line (10 of 10 and 11). A key already listed is refreshed by each line,
        // so the last one stands (21 of 20 and 21).
        std::vector<std::string> listed;  // after the last scan
    } cases[] = {
        {"seen again: refreshed", {{line("a", 1, 10)}, {line("a", 1, 20)}}, {"a/1=20#0"}},
        {"missed once: kept with its last values",
         {{line("a", 1, 10), line("b", 2, 30)}, {line("b", 2, 31)}},
         {"a/1=10#1", "b/2=31#0"}},
        {"missed twice in a row: dropped",
         {{line("a", 1, 10), line("b", 2, 30)}, {line("b", 2, 31)}, {line("b", 2, 32)}},
         {"b/2=32#0"}},
        {"missed, seen, missed: never two in a row",
         {{line("a", 1, 10)}, {}, {line("a", 1, 11)}, {}},
         {"a/1=11#1"}},
        {"empty scans age everything", {{line("a", 1, 10), line("b", 2, 20)}, {}, {}}, {}},
        {"re-appearing after a miss: refreshed in place",
         {{line("a", 1, 10), line("b", 2, 20)}, {line("b", 2, 21)}, {line("b", 2, 22), line("a", 1, 12)}},
         {"a/1=12#0", "b/2=22#0"}},
        {"re-appearing after the drop: appended behind the others",
         {{line("a", 1, 10), line("b", 2, 20)},
          {line("b", 2, 21)},
          {line("b", 2, 22)},
          {line("a", 1, 13), line("b", 2, 23)}},
         {"b/2=23#0", "a/1=13#0"}},
        {"a new key on two lines: once, the first line stands",
         {{line("a", 1, 10), line("a", 1, 11)}},
         {"a/1=10#0"}},
        {"a listed key on two lines: the later line stands",
         {{line("a", 1, 10)}, {line("a", 1, 20), line("a", 1, 21)}},
         {"a/1=21#0"}},
        {"the key is SSID and BSSID together",
         {{line("a", 1, 10), line("a", 2, 20), line("b", 1, 30), line("", 1, 40), line("", 1, 41)}},
         {"a/1=10#0", "a/2=20#0", "b/1=30#0", "/1=40#0"}},
        {"appends in line order, behind the listed ones",
         {{line("b", 2, 20)}, {line("c", 3, 30), line("a", 1, 10), line("b", 2, 21), line("d", 4, 40)}},
         {"b/2=21#0", "c/3=30#0", "a/1=10#0", "d/4=40#0"}},
        {"a drop keeps the order of the others",
         {{line("a", 1, 10), line("b", 2, 20), line("c", 3, 30)},
          {line("c", 3, 31), line("a", 1, 11)},
          {line("a", 1, 12), line("c", 3, 32)}},
         {"a/1=12#0", "c/3=32#0"}},
    };
    for (const auto& c : cases) {
        std::vector<Entry> listed;
        for (const std::vector<Entry>& scan : c.scans) {
            // The list is changed in place and carries the counts to the next scan. In "missed,
            // seen, missed" the count of a goes 0, 1, 0, 1, never reaching 2, so the entry stays
            // with its last value 11.
            ap_list_aging::ageAcrossScan(listed, scan, &Entry::m_missed);
        }
        EXPECT_EQ(c.listed, texts(listed)) << c.name;
    }
}

// The faithful adapter logs inside each step: the hooks must be called for
// each match, each new key and each entry looked at, in its order.
TEST(APListAgingTest, TheStepsCallTheirHooksInOrderOnAVectorLite) {
    VectorLite<Entry> listed;
    listed.Append(line("a", 1, 10));
    listed.Append(line("b", 2, 20));
    for (UINT32 i = 0; i < listed.Size(); i++) {
        // Replaces the 77 from line() with one earlier miss, so that "a", absent from the scan
        // below, reaches 2 and is dropped, while "b" is saved by its match.
        listed[i].m_missed = 1;
    }
    // Holds a listed key twice and a new key twice, so both duplicate rules show in the recorded
    // calls.
    VectorLite<Entry> seen;
    seen.Append(line("b", 2, 21));
    seen.Append(line("c", 3, 30));
    seen.Append(line("b", 2, 22));
    seen.Append(line("c", 3, 31));

    std::vector<std::string> calls;
    // The hook runs before the count is reset: the first call for b still shows #1 and the second
    // shows #0. The second also shows 21, the value the first call stored, because copying the
    // fields is the hook's job.
    ap_list_aging::refreshListed(listed, seen, &Entry::m_missed, [&](Entry& entry, const Entry& record) {
        calls.push_back("refresh " + text(entry) + " by " + text(record));
        entry.m_value = record.m_value;
    });
    // The hook returns the entry to be stored. The count it sees is still the record's 77; the
    // list holds 0 afterwards. The second line for c makes no call, as its key is listed by then.
    ap_list_aging::appendNew(listed, seen, &Entry::m_missed, [&](const Entry& record) {
        calls.push_back("new " + text(record));
        return record;
    });
    // The first hook sees each entry looked at, with its index and the size at that moment; the
    // second sees an entry about to go, its fields still intact.
    ap_list_aging::dropMissed(
        listed, &Entry::m_missed,
        [&](const Entry& entry, UINT32 i, UINT32 size) {
            calls.push_back("look " + std::string(entry.m_SSID) + " " + std::to_string(i) + "/" +
                            std::to_string(size));
        },
        [&](const Entry& entry) { calls.push_back("drop " + text(entry)); });

    const std::vector<std::string> expected = {
        "refresh b/2=20#1 by b/2=21#77",
        "refresh b/2=21#0 by b/2=22#77",
        "new c/3=30#77",
        "look a 0/3",
        "drop a/1=10#2",
        "look b 0/2",
        "look c 1/2",
    };
    EXPECT_EQ(expected, calls);
    ASSERT_EQ(2u, listed.Size());
    // 22 comes from the later of the two lines for b, and 30 below from the first of the two for
    // c.
    EXPECT_EQ("b/2=22#0", text(listed[0]));
    EXPECT_EQ("c/3=30#0", text(listed[1]));
}

// Every drop starts the walk again at the first entry.
TEST(APListAgingTest, TheDropWalkRestartsAfterEveryDrop) {
    // For counts {0, 1, 2} the walk looks at 0, 1 and 2 of three entries, drops the last, then
    // looks again at 0 and 1 of two. For {2, 2, 2, 1} each drop moves the next entry to the front,
    // so the index stays 0 while the size falls from 4 to 1.
    const struct {
        std::vector<UINT8> missed;
        std::vector<std::pair<UINT32, UINT32>> looks;  // index, size
        std::vector<std::string> kept;
    } cases[] = {
        {{}, {}, {}},
        {{0, 1, 2}, {{0, 3}, {1, 3}, {2, 3}, {0, 2}, {1, 2}}, {"e0", "e1"}},
        {{2, 2, 2, 1}, {{0, 4}, {0, 3}, {0, 2}, {0, 1}}, {"e3"}},
        {{1, 3, 0}, {{0, 3}, {1, 3}, {0, 2}, {1, 2}}, {"e0", "e2"}},
        {{2}, {{0, 1}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<Entry> listed;
        for (std::size_t i = 0; i < c.missed.size(); i++) {
            // The entries differ only in name, e0, e1 and so on after their starting position, so
            // the kept names tell which ones were removed.
            listed.push_back(line(("e" + std::to_string(i)).c_str(), 1, 0));
            listed.back().m_missed = c.missed[i];
        }
        std::vector<std::pair<UINT32, UINT32>> looks;
        std::vector<std::string> dropped;
        ap_list_aging::dropMissed(
            listed, &Entry::m_missed,
            [&](const Entry&, UINT32 i, UINT32 size) { looks.emplace_back(i, size); },
            [&](const Entry& entry) { dropped.push_back(entry.m_SSID); });
        std::vector<std::string> kept;
        for (const Entry& e : listed) {
            kept.push_back(e.m_SSID);
        }
        EXPECT_EQ(c.looks, looks) << ::testing::PrintToString(c.missed);
        EXPECT_EQ(c.kept, kept) << ::testing::PrintToString(c.missed);
        // Together with the kept list this shows that the drop hook ran once for each entry
        // removed.
        EXPECT_EQ(c.missed.size(), kept.size() + dropped.size());
    }
}

}  // namespace
