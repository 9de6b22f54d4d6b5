// Which access point a join picks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes.h"
#include "commands/join/select.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// A given BSSID settles the choice before strength does, and strength counts only among records
// that fit the name.
TEST(SelectTest, PicksByBssidThenByStrongestName) {
    // Numbers 2 and 3 tie at 80% to fix which of equals wins, and BSSID 6 appears twice, nameless
    // at 90% and as "Hid" at 30%.
    const std::vector<WiFiScanCmdResult> scan = {
        makeAP("Cafe", 1, 40), makeAP("Cafe", 2, 80), makeAP("Cafe", 3, 80), makeAP("Bar", 4, 99),
        makeAP("", 5, 70),     makeAP("", 6, 90),     makeAP("Hid", 6, 30),
    };
    // These follow the addresses makeAP builds, 02:00:00:00:00:n. The one ending in 9 belongs to
    // no record and serves the absent case.
    const UINT8 mac1[6] = {2, 0, 0, 0, 0, 1}, mac4[6] = {2, 0, 0, 0, 0, 4}, mac5[6] = {2, 0, 0, 0, 0, 5},
                mac6[6] = {2, 0, 0, 0, 0, 6}, mac9[6] = {2, 0, 0, 0, 0, 9};
    struct Case {
        const char* name;
        std::string ssid;
        const UINT8* bssid;
        Visibility visibility;
        Pick pick;
        int chosen;  // last BSSID byte when found
        const char* why;
    } cases[] = {
        {"strongest of the name, first of equals", "Cafe", nullptr, Visibility::Broadcast, Pick::Found, 2,
         ""},
        {"bssid over strength", "Cafe", mac1, Visibility::Broadcast, Pick::Found, 1, ""},
        {"name absent", "Nope", nullptr, Visibility::Broadcast, Pick::NotSeen, 0,
         "no access point named \"Nope\" in the scan (7 access points seen); a network that hides its name"},
        {"bssid absent", "Cafe", mac9, Visibility::Broadcast, Pick::NotSeen, 0,
         "no access point 02:00:00:00:00:09 in the scan"},
        {"bssid of another name", "Cafe", mac4, Visibility::Broadcast, Pick::Mismatch, 0,
         "02:00:00:00:00:04 is \"Bar\", not \"Cafe\""},
        {"nameless bssid without --hidden", "Cafe", mac5, Visibility::Broadcast, Pick::Mismatch, 0,
         "02:00:00:00:00:05 does not broadcast its name: join it with --hidden"},
        {"nameless bssid with --hidden", "Secret", mac5, Visibility::Hidden, Pick::Found, 5, ""},
        {"hidden, named line after association wins", "Hid", mac6, Visibility::Hidden, Pick::Found, 6, ""},
        {"hidden by name only: the strongest nameless one", "Secret", nullptr, Visibility::Hidden,
         Pick::Found, 6, ""},
        {"hidden but the name is shown", "Bar", nullptr, Visibility::Hidden, Pick::Found, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Selection s = selectAccessPoint(scan, {c.ssid, c.bssid, c.visibility});
        EXPECT_EQ(c.pick, s.pick);
        // The record is checked only for a pick that was found, and the reason only for one that
        // was not.
        if (c.pick == Pick::Found) {
            EXPECT_EQ(c.chosen, s.record.m_BSSID[5]);
        } else {
            EXPECT_THAT(s.why, HasSubstr(c.why));
        }
    }
    // The named line of a hidden BSS (seen once associated) goes with its name.
    Selection named = selectAccessPoint(scan, {"Hid", mac6, Visibility::Hidden});
    // The table compares only the last BSSID byte, which is 6 for both records of that access
    // point. The name shows that the named one was taken although its signal is weaker, 30%
    // against 90%.
    EXPECT_EQ("Hid", std::string(named.record.m_SSID));
}

TEST(SelectTest, AnEmptyScanAndAHostileNameInTheReason) {
    // An empty list is an ordinary NotSeen, not an error of its own. The full text is compared:
    // the escape byte of the name appears as four printable characters, and the hint about hidden
    // names, given above with 7 seen, is absent.
    Selection s = selectAccessPoint({}, {"\x1b[2Jx", nullptr, Visibility::Broadcast});
    EXPECT_EQ(Pick::NotSeen, s.pick);
    EXPECT_EQ("no access point named \"\\x1b[2Jx\" in the scan (0 access points seen)", s.why);
}

}  // namespace
}  // namespace wificonnect
