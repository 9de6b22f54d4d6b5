// The paged reader of the supplicant's table: pages as the supplicant writes
// them (FakeBssTable), a table that changes between pages, replies cut short.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FakeBssTable.h"
#include "SupplicantTable.h"

namespace {

using supplicant_text::BssTablePager;
using supplicant_text::ScanLine;
using wcsupport::bssidNumbered;
using wcsupport::FakeBssTable;

// Every page asked for, with `between(page)` run after each one was taken.
BssTablePager::State readAll(const FakeBssTable& table, BssTablePager& pager,
                             std::vector<std::string>* pCommands = nullptr,
                             const std::function<void(int)>& between = nullptr) {
    while (pager.state() == BssTablePager::State_Reading) {
        const std::string command = pager.command();
        if (pCommands != nullptr) {
            pCommands->push_back(command);
        }
        pager.take(table.page(command));
        if (between) {
            between(pager.pages());
        }
    }
    return pager.state();
}

FakeBssTable street(int count) {
    FakeBssTable table;
    for (int i = 0; i < count; i++) {
        table.add(bssidNumbered(i), -30 - i % 60, i % 2 == 0 ? "[WPA2-PSK-CCMP][ESS]" : "[ESS]",
                  "a-name-of-thirty-two-bytes-" + std::to_string(10000 + i), 2412 + 5 * (i % 13));
    }
    return table;
}

// Each access point of the table exactly once.
void expectEachOnce(const std::vector<ScanLine>& lines, const std::set<std::string>& expected) {
    std::multiset<std::string> seen;
    for (const ScanLine& line : lines) {
        seen.insert(supplicant_text::bssidText(line.bssid));
    }
    EXPECT_EQ(std::multiset<std::string>(expected.begin(), expected.end()), seen);
}

std::set<std::string> bssidsOf(FakeBssTable& table) {
    std::set<std::string> bssids;
    for (const wcsupport::FakeBss& bss : table.entries()) {
        bssids.insert(bss.bssid);
    }
    return bssids;
}

TEST(SupplicantTableTest, OnePageReadsEachFieldAndEndsOnTheTablesEnd) {
    FakeBssTable table;
    table.add("02:00:00:00:00:01", -41, "[WPA2-PSK-CCMP][ESS]", std::string(32, 'x'), 2437);
    table.add("02:00:00:00:00:02", -77, "[ESS]", "caf\xc3\xa9\t\"bar\"", 5180);
    table.add("02:00:00:00:00:03", -60, "[ESS]", "");  // a hidden network's access point
    BssTablePager pager;
    std::vector<std::string> commands;
    ASSERT_EQ(BssTablePager::State_Whole, readAll(table, pager, &commands));
    EXPECT_EQ((std::vector<std::string>{"BSS RANGE=0- MASK=0x21887"}), commands);
    const std::vector<ScanLine>& lines = pager.lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(std::string(32, 'x'), lines[0].ssid);
    EXPECT_EQ(2437, lines[0].frequency);
    EXPECT_EQ(-41, lines[0].signal);
    EXPECT_TRUE(lines[0].isEncrypted);
    EXPECT_EQ("[WPA2-PSK-CCMP][ESS]", lines[0].flags);
    EXPECT_EQ("caf\xc3\xa9\t\"bar\"", lines[1].ssid);
    EXPECT_EQ(5180, lines[1].frequency);
    EXPECT_FALSE(lines[1].isEncrypted);
    EXPECT_EQ("", lines[2].ssid);
    EXPECT_EQ("02:00:00:00:00:03", supplicant_text::bssidText(lines[2].bssid));
}

// Pages follow from the ids read: each asks from the id after the last one.
TEST(SupplicantTableTest, ManyPagesReadTheWholeTableInIdOrder) {
    for (int count : {0, 1, 20, 200}) {
        SCOPED_TRACE(count);
        FakeBssTable table = street(count);
        BssTablePager pager;
        std::vector<std::string> commands;
        ASSERT_EQ(BssTablePager::State_Whole, readAll(table, pager, &commands));
        ASSERT_EQ(static_cast<std::size_t>(count), pager.lines().size());
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(bssidNumbered(i), supplicant_text::bssidText(pager.lines()[i].bssid));
        }
        EXPECT_EQ(count == 200, commands.size() > 5) << "a page holds some 25 entries";
        for (std::size_t i = 1; i < commands.size(); i++) {
            EXPECT_LT(std::stoi(commands[i - 1].substr(10)), std::stoi(commands[i].substr(10)));
        }
    }
}

// Between the pages, entries go (before and after the next id), come, or
// go and come back under a new id: each one there at the end is read once.
TEST(SupplicantTableTest, ATableThatChangesBetweenPagesLosesAndDoublesNothing) {
    const struct {
        const char* name;
        std::function<void(FakeBssTable&)> change;
    } cases[] = {
        {"shrinks",
         [](FakeBssTable& table) {
             table.removeId(3);    // already read
             table.removeId(150);  // not yet read
             table.removeId(151);
         }},
        {"grows",
         [](FakeBssTable& table) {
             table.add(bssidNumbered(500), -20, "[ESS]", "new");
             table.add(bssidNumbered(501), -90, "[ESS]", "newer");
         }},
        {"an entry again under a new id",
         [](FakeBssTable& table) {
             table.removeId(2);
             table.add(bssidNumbered(2), -35, "[ESS]", "a-name-of-thirty-two-bytes-10002");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBssTable table = street(160);
        BssTablePager pager;
        readAll(table, pager, nullptr, [&](int page) {
            if (page == 1) {
                c.change(table);
            }
        });
        ASSERT_EQ(BssTablePager::State_Whole, pager.state());
        std::set<std::string> expected = bssidsOf(table);
        if (std::string(c.name) == "shrinks") {
            expected.insert(bssidNumbered(3));  // read before it went
        }
        expectEachOnce(pager.lines(), expected);
    }
}

// The console cuts a reply past its buffer at its last whole line: the
// entry cut short is asked for again from its id, and read whole.
TEST(SupplicantTableTest, AnEntryCutShortIsReadAgainFromItsId) {
    FakeBssTable table = street(3);
    const std::string whole = table.page("BSS RANGE=0-");
    const std::string cut = whole.substr(0, whole.find("level=", whole.find("id=2")));
    BssTablePager pager;
    ASSERT_EQ(BssTablePager::State_Reading, pager.take(cut));
    EXPECT_EQ(2u, pager.lines().size());
    EXPECT_EQ("BSS RANGE=2- MASK=0x21887", pager.command());
    ASSERT_EQ(BssTablePager::State_Whole, pager.take(table.page(pager.command())));
    expectEachOnce(pager.lines(), bssidsOf(table));
}

// Replies that cannot be paged end the reading, bounded, with what was read.
TEST(SupplicantTableTest, RepliesThatCannotBePagedEndTheReading) {
    const std::string entry = "id=0\nbssid=02:00:00:00:00:01\nfreq=2412\nlevel=-40\nflags=[ESS]\nssid=one\n";
    const struct {
        const char* name;
        std::vector<std::string> replies;
        BssTablePager::State state;
        std::size_t lines;
    } cases[] = {
        {"no delimiter: an older supplicant", {entry + entry}, BssTablePager::State_NoDelimiter, 0},
        {"blank: nothing from that id on", {""}, BssTablePager::State_Whole, 0},
        {"only the end", {"####\n"}, BssTablePager::State_Whole, 0},
        {"a page with no whole entry",
         {entry + "====\n", "id=1\nbssid=02:00:00:00:00:02\nfr"},
         BssTablePager::State_Stuck,
         1},
        {"an entry that is no access point's",
         {"id=0\nbssid=zz\n====\n" + entry + "====\n####\n"},
         BssTablePager::State_Whole,
         1},
        {"an entry without its id",
         {"bssid=02:00:00:00:00:05\nlevel=-3\n====\n####\n"},
         BssTablePager::State_Whole,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BssTablePager pager;
        for (const std::string& reply : c.replies) {
            pager.take(reply);
        }
        EXPECT_EQ(c.state, pager.state());
        EXPECT_EQ(c.lines, pager.lines().size());
    }
}

// A supplicant that never writes the end, each page a new id: bounded.
TEST(SupplicantTableTest, ATableThatNeverEndsStopsAtTheBound) {
    BssTablePager pager;
    int id = 0;
    while (pager.state() == BssTablePager::State_Reading) {
        pager.take("id=" + std::to_string(id) + "\nbssid=" + bssidNumbered(id) +
                   "\nfreq=2412\nlevel=-40\nflags=[ESS]\nssid=x\n====\n");
        id++;
    }
    EXPECT_EQ(BssTablePager::State_Stuck, pager.state());
    EXPECT_EQ(BssTablePager::PAGES_MAX, pager.pages());
    EXPECT_EQ(static_cast<std::size_t>(BssTablePager::PAGES_MAX), pager.lines().size());
}

}  // namespace
