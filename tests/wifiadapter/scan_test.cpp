// The scan pair and the access-point list behind it, fed with replies in the
// supplicant's own format through a stand-in supplicant.
#include "AdapterFixture.h"

namespace wctest {
namespace {

// The addresses differ in the last byte alone, which is the part that Expected::lastByte names:
// A_MAC goes with 0x0a, D_MAC with 0x0d.
const std::string A_MAC = "02:00:00:00:00:0a";
const std::string B_MAC = "02:00:00:00:00:0b";
const std::string C_MAC = "02:00:00:00:00:0c";
const std::string D_MAC = "02:00:00:00:00:0d";

// Ready-made reply lines that the tests join in different orders. Their signals of -50, -80, -73
// and -90 dBm come back as 90, 36, 49 and 18 percent.
const std::string A = apLine(A_MAC, -50, "[WEP][ESS]", "alpha");
const std::string B = apLine(B_MAC, -80, "[ESS]", "beta");
const std::string C = apLine(C_MAC, -73, "[ESS]", "gamma");
const std::string D = apLine(D_MAC, -90, "[ESS]", "delta");

// The fields that vary between the access points of these tests; what stays the same for all of
// them is checked in expectResults. The name is a borrowed pointer, so the string behind it must
// live until the comparison is done.
struct Expected {
    const char* ssid;
    UINT8 lastByte;  // of the BSSID 02:00:00:00:00:xx
    UINT8 percent;
    AuthType_SSID auth;
};

// Compares position by position, so the order of the list is part of every expectation. A
// difference in size returns at once, which keeps the loop from indexing past the shorter vector.
void expectResults(const std::vector<WiFiScanCmdResult>& results, const std::vector<Expected>& expected) {
    ASSERT_EQ(expected.size(), results.size());
    for (std::size_t i = 0; i < results.size(); i++) {
        SCOPED_TRACE("result " + std::to_string(i));
        const WiFiScanCmdResult& r = results[i];
        EXPECT_STREQ(expected[i].ssid, r.m_SSID);
        const UINT8 bssid[6] = {2, 0, 0, 0, 0, expected[i].lastByte};
        // The cast to int makes the message show a number; a UINT8 would be streamed as a
        // character.
        EXPECT_EQ(0, memcmp(bssid, r.m_BSSID, 6)) << "BSSID ends in " << int(r.m_BSSID[5]);
        EXPECT_EQ(expected[i].percent, r.m_RSSI);
        EXPECT_EQ(expected[i].auth, r.m_AuthType);
        EXPECT_TRUE(r.m_IsInfrastructure);
        // The scan fills in none of the capability and WPA fields: they must arrive as zeros, not
        // as leftovers of an earlier record.
        EXPECT_EQ(0, r.m_CapInfo);
        EXPECT_EQ(0, r.m_WPATag);
        EXPECT_EQ(0, r.m_WPALength);
        EXPECT_EQ(0, r.m_WPAType);
        const UINT8 zeros[64] = {};
        EXPECT_EQ(0, memcmp(zeros, r.m_WPAPayLoad, 64));
    }
}

using ScanTest = AdapterTest;

// Pins the log text of a complete scan, line by line. The reply has two lines, the heading and one
// access point, hence "numitems: 2" with a list size of 1. BSSID bytes are logged in decimal, so
// 0a appears as 10, and the signal appears both as -60 dBm and as 72 percent.
TEST_F(ScanTest, OneScanWritesItsWholeTrace) {
    const std::string reply = SCAN_HEADING + apLine(A_MAC, -60, "[WEP][ESS]", "cafe");
    m_supplicant->setReply("SCAN_RESULTS", reply);
    std::size_t mark = log().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::SendScanCmd begin. \n \n"
        "m_pDeviceName: eth1\n"
        "Function ran successfully \n"
        "\nWiFiCardAdapterImp::SendScanCmd end. \n \n",
        logSince(mark));
    // Send starts the scan and no more; the results are requested later, by the Recv.
    EXPECT_EQ(std::vector<std::string>{"SCAN"}, m_supplicant->commands());

    // Without this step the Recv would answer WIFICMD_WAIT, as the next test shows.
    wcdouble::advanceSeconds(1);
    mark = log().size();
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::RecvScanRsp begin. \n \n"
        "Function ran successfully \n"
        "BytesReturned: " +
            std::to_string(reply.size()) +
            " \n"
            "numitems: 2 \n"
            "\nWiFiCardAdapterImp::fillAdapterAPList begin. \n \n"
            "numItems: 2 \n"
            "Skipping line 1: not an access point \n"
            "\n Found: \n"
            "BSSID:  2 0 0 0 0 10\n"
            "SSID: cafe\n"
            "RSSI: -60 \n"
            "RSSI: -60 (percent: 72) \n"
            "Ndis802_Infrastructure \n"
            "2 step: \n"
            "3 step: \n"
            "currItemsList.Size = 1 \n"
            "Adding new m_adapterAPList for SSID: cafe \n"
            "RSSI: -60 \n"
            "4 step: \n"
            "4 step for cafe \n"
            "i = 0,size = 1 \n"
            "\nWiFiCardAdapterImp::fillAdapterAPList end. \n \n"
            "\n Found (scanCmdResult): \n"
            "SsidLength: 4 \n"
            "BSSID:  2 0 0 0 0 10\n"
            "SSID: cafe \n"
            "RSSI: 72 \n"
            "\nWiFiCardAdapterImp::RecvScanRsp end. \n \n",
        logSince(mark));
    // Checked before results[0] is read, since an empty scan has no first record.
    ASSERT_EQ(1, count);
    expectResults({results[0]}, {{"cafe", 0x0a, 72, AuthType_WEP}});
    // Back to idle: a join can follow.
    EXPECT_EQ(Executing_ReceiveIdle, WiFiCardAdapterImpPeer::pending(imp()));
}

// The clock is not moved between Send and Recv. The poll must then answer WIFICMD_WAIT, leave both
// outputs alone and not ask the supplicant for SCAN_RESULTS.
TEST_F(ScanTest, ResultsWaitForTheNextSecond) {
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    const std::size_t mark = log().size();
    WiFiScanCmdResult sentinel;
    WiFiScanCmdResult* results = &sentinel;
    UINT8 count = 42;
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(&sentinel, results);
    EXPECT_EQ(42, count);
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::RecvScanRsp begin. \n \n"
        "\nWiFiCardAdapterImp::RecvScanRsp end. \n \n",
        logSince(mark));
    EXPECT_EQ(std::vector<std::string>{"SCAN"}, m_supplicant->commands()) << "results read too early";
}

// An entry survives one missed scan and goes at the second. Refreshed entries keep their place and
// new ones go to the end, whatever the order of the reply: in the third scan delta comes before
// beta, yet beta stays first.
TEST_F(ScanTest, AccessPointsAgeOutAfterTwoMissedScansInTheirOrder) {
    expectResults(scan(SCAN_HEADING + A + B + C), {{"alpha", 0x0a, 90, AuthType_WEP},
                                                   {"beta", 0x0b, 36, AuthType_None},
                                                   {"gamma", 0x0c, 49, AuthType_None}});
    // Three access points and the heading make four.
    EXPECT_EQ(1u, countOf(log(), "numitems: 4 \n")) << "the heading counts as a reply line";

    // beta refreshed (stronger, now encrypted), delta new; alpha and gamma missed once.
    const std::string betaAgain = apLine(B_MAC, -46, "[WEP][ESS]", "beta");
    expectResults(scan(SCAN_HEADING + betaAgain + D), {{"alpha", 0x0a, 90, AuthType_WEP},
                                                       {"beta", 0x0b, 98, AuthType_WEP},
                                                       {"gamma", 0x0c, 49, AuthType_None},
                                                       {"delta", 0x0d, 18, AuthType_None}});

    // Missed twice: alpha and gamma go; the walk restarts after each removal.
    const std::size_t mark = log().size();
    expectResults(scan(SCAN_HEADING + D + betaAgain),
                  {{"beta", 0x0b, 98, AuthType_WEP}, {"delta", 0x0d, 18, AuthType_None}});
    const std::string third = logSince(mark);
    EXPECT_EQ(1u, countOf(third, "m_FictCount >= 2 for SSID: alpha. Removing \n"));
    EXPECT_EQ(1u, countOf(third, "m_FictCount >= 2 for SSID: gamma. Removing \n"));

    // Seen again after removal: a new entry behind the others.
    expectResults(scan(SCAN_HEADING + A), {{"beta", 0x0b, 98, AuthType_WEP},
                                           {"delta", 0x0d, 18, AuthType_None},
                                           {"alpha", 0x0a, 90, AuthType_WEP}});
    // beta and delta are missed for the second time here and go, while alpha, seen in the scan
    // before, is missed for the first time. The last scan then removes alpha too.
    expectResults(scan(SCAN_HEADING), {{"alpha", 0x0a, 90, AuthType_WEP}});
    expectResults(scan(SCAN_HEADING), {});
}

// One case of the walk over the stored list. Each string in replies is one scan without its
// heading, which the test adds; only the last scan is compared with lastWalk.
struct RemovalWalk {
    const char* name;
    std::vector<std::string> replies;
    std::vector<std::string> lastWalk;  // "i = ..." and removal lines of the last scan
};

class RemovalWalkTest : public AdapterTest, public ::testing::WithParamInterface<RemovalWalk> {};

// After a removal the later entries move up, so a walk that simply went on would step over the
// next one. Starting again at index 0 avoids that, and the log lines show each step.
TEST_P(RemovalWalkTest, RestartsAtTheFirstEntryAfterEachRemoval) {
    const RemovalWalk& walk = GetParam();
    std::size_t mark = 0;
    for (const std::string& reply : walk.replies) {
        // Overwritten in each round, so after the loop it marks the start of the last scan and the
        // earlier walks are left out.
        mark = log().size();
        scan(SCAN_HEADING + reply);
    }
    std::vector<std::string> seen;
    for (const std::string& line : splitLines(logSince(mark))) {
        // With start position 0, rfind can match at the beginning of the line alone, which makes
        // it a prefix test. Other lines of the trace are dropped.
        if (line.rfind("i = ", 0) == 0 || line.rfind("m_FictCount", 0) == 0) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(walk.lastWalk, seen);
}

// In the first case gamma, at index 2, is removed and the walk runs again over two entries. In the
// second, alpha, beta and gamma go one after another at index 0, while the size falls from 4 to 1
// and delta remains. The expected lines end in a blank because the log writes one before each
// newline. GoogleTest takes the names for its test names, so they must be unique and free of
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Walks, RemovalWalkTest,
    ::testing::Values(
        RemovalWalk{"OnlyTheLastOfThreeIsStale",
                    {A + B + C, A + B, A + B},
                    {"i = 0,size = 3 ", "i = 1,size = 3 ", "i = 2,size = 3 ",
                     "m_FictCount >= 2 for SSID: gamma. Removing ", "i = 0,size = 2 ", "i = 1,size = 2 "}},
        RemovalWalk{"ThreeStaleAtTheFrontOfFour",
                    {A + B + C + D, D, D},
                    {"i = 0,size = 4 ", "m_FictCount >= 2 for SSID: alpha. Removing ", "i = 0,size = 3 ",
                     "m_FictCount >= 2 for SSID: beta. Removing ", "i = 0,size = 2 ",
                     "m_FictCount >= 2 for SSID: gamma. Removing ", "i = 0,size = 1 "}}),
    [](const ::testing::TestParamInfo<RemovalWalk>& info) { return std::string(info.param.name); });

// Two stations that share a name stay separate entries, and so do two names on one station.
// Matching by one half of the key alone would merge lines here and give fewer than four results.
TEST_F(ScanTest, AnAccessPointIsKeyedBySsidAndBssidTogether) {
    const std::string sameSsidOther = apLine("02:00:00:00:00:01", -50, "[ESS]", "shared");
    const std::string sameSsid = apLine("02:00:00:00:00:02", -60, "[ESS]", "shared");
    const std::string sameBssidOne = apLine("02:00:00:00:00:03", -70, "[ESS]", "one");
    const std::string sameBssidTwo = apLine("02:00:00:00:00:03", -80, "[ESS]", "two");
    expectResults(scan(SCAN_HEADING + sameSsidOther + sameSsid + sameBssidOne + sameBssidTwo),
                  {{"shared", 0x01, 90, AuthType_None},
                   {"shared", 0x02, 72, AuthType_None},
                   {"one", 0x03, 54, AuthType_None},
                   {"two", 0x03, 36, AuthType_None}});
}

// In the first scan alpha is new: the first line creates the entry and the second is ignored,
// giving 90 percent and no encryption. In the next scan alpha is known and each line refreshes it,
// so the last one stands, with 36 percent and WEP. Neither scan lists it twice.
TEST_F(ScanTest, AKeyTwiceInOneReplyTakesTheFirstLineWhenNewAndTheLastWhenKnown) {
    const std::string strong = apLine(A_MAC, -50, "[ESS]", "alpha");
    const std::string weakWep = apLine(A_MAC, -80, "[WEP][ESS]", "alpha");
    expectResults(scan(SCAN_HEADING + strong + weakWep), {{"alpha", 0x0a, 90, AuthType_None}});
    expectResults(scan(SCAN_HEADING + strong + weakWep), {{"alpha", 0x0a, 36, AuthType_WEP}});
}

TEST_F(ScanTest, LinesThatAreNoAccessPointAreSkippedAndLogged) {
    // The g at the end is no hex digit, so the address cannot be read although the rest of the
    // line is well formed.
    const std::string badMac = apLine("02:00:00:00:00:0g", -50, "[ESS]", "bad");
    const std::size_t mark = log().size();
    expectResults(scan(SCAN_HEADING + std::string("\n") + "not a scan line\n" + A + badMac),
                  {{"alpha", 0x0a, 90, AuthType_WEP}});
    const std::string text = logSince(mark);
    // Five lines: the heading, an empty one, the plain text, alpha and the bad address. All but
    // alpha are skipped, which gives the four messages counted below.
    EXPECT_EQ(1u, countOf(text, "numitems: 5 \n"));
    EXPECT_EQ(4u, countOf(text, ": not an access point \n"));
    EXPECT_EQ(1u, countOf(text, "\n Found: \n"));
}

TEST_F(ScanTest, ALastLineWithoutNewlineCounts) {
    std::string reply = SCAN_HEADING + B + A;
    // Removes the newline behind alpha, the last line of the reply.
    reply.pop_back();
    expectResults(scan(reply), {{"beta", 0x0b, 36, AuthType_None}, {"alpha", 0x0a, 90, AuthType_WEP}});
}

// One line of the long reply. The lengths that matter differ: the limit of 32 applies to the bytes
// of the name, while the escaped line that carries it can be several times longer.
struct LongLine {
    const char* name;
    std::string flags;
    std::string ssid;  // the name's bytes; the reply carries it escaped
    bool isAccessPoint;
};

// The supplicant writes each name byte outside printable ASCII as four
// characters: a short non-ASCII name, or long flags, make long lines.
TEST_F(ScanTest, LinesAreReadWholeWhateverTheirLength) {
    const std::string wpaWps = "[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][WPS][ESS]";
    // Ten characters of three bytes each and two ASCII letters make 32 bytes, the longest name
    // that 802.11 allows. The "H" added in the table makes it 33.
    const std::string cjk32 = "東京駅前無料公衆無線5G";
    const LongLine rows[] = {
        {"99 characters", wpaWps, "Kaffeehaus am Markt 22", true},
        {"100 characters", wpaWps, "Kaffeehaus am Markt 123", true},
        {"101 characters", wpaWps, "Kaffeehaus am Markt 1234", true},
        {"an 8-letter Cyrillic name on WEP", "[WEP][ESS]", "Столовая", true},
        {"32 bytes of Cyrillic", "[WPA2-SAE-CCMP][ESS]", "Столовая №12 — Wi-Fi", true},
        {"32 bytes of CJK behind long flags", wpaWps, cjk32, true},
        {"32 bytes with emoji", "[ESS]", "☕ Кофе & 🍩 Donuts 5 GHz", true},
        {"quote, backslash, tab, blanks", "[WPA2-EAP-CCMP][ESS]", " \"Bob's\" \\ net\t ", true},
        {"33 bytes are no name", "[ESS]", cjk32 + "H", false},
        {"after them all, a short one", "[ESS]", "tail", true},
    };
    std::string reply = SCAN_HEADING;
    std::vector<Expected> expected;
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
        const LongLine& row = rows[i];
        // Gives each row its own address, from 0x20 to 0x29, so that no two rows can be taken for
        // the same access point.
        const UINT8 last = static_cast<UINT8>(0x20 + i);
        // Seventeen characters and the terminator.
        char mac[18];
        snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", last);
        const std::string line = apLine(mac, -50, row.flags, supplicantEscaped(row.ssid));
        reply += line;
        if (row.isAccessPoint) {
            ASSERT_LE(row.ssid.size(), 32u) << row.name;
            // The pointer refers to the string inside rows, which outlives the comparison. A row
            // whose flags are exactly "[ESS]" is open; the WEP, WPA and WPA2 rows are all expected
            // as AuthType_WEP.
            expected.push_back(
                {row.ssid.c_str(), last, 90, row.flags == "[ESS]" ? AuthType_None : AuthType_WEP});
        }
    }
    // These checks guard the test data itself: if an edited name changed a length, the rows would
    // no longer test what their labels say.
    ASSERT_EQ(100u, apLine(A_MAC, -50, wpaWps, rows[0].ssid).size()) << "99 characters and the newline";
    ASSERT_EQ(32u, rows[4].ssid.size());
    ASSERT_EQ(32u, cjk32.size());
    ASSERT_EQ(32u, rows[6].ssid.size());
    // Thirty bytes escaped to four characters each and two plain letters take 122 characters; the
    // address, signal, flags, separators and newline take the other 78.
    ASSERT_EQ(200u, apLine(A_MAC, -50, wpaWps, supplicantEscaped(cjk32)).size());
    // Keeps the reply below the size at which it would be cut, so that line length is the one
    // thing tested here.
    ASSERT_LT(reply.size(), 2048u);

    const std::size_t mark = log().size();
    expectResults(scan(reply), expected);
    const std::string text = logSince(mark);
    EXPECT_EQ(2u, countOf(text, ": not an access point \n")) << "the heading and the 33-byte name";
    EXPECT_EQ(1u, countOf(text, "Skipping line 10: not an access point \n"));
}

// A street of 30 networks in many scripts: more than the 2048-byte reply
// holds. The console keeps the whole lines that fit; every one of them must
// be listed, byte-exact, and nothing else.
TEST_F(ScanTest, ABusyStreetIsListedUpToWhatTheReplyHolds) {
    const char* const names[] = {
        "Столовая",          "FRITZ!Box 7590 XY", "東京駅前無料公衆無線5G",
        "☕ Coffee",          "Кафе «Пушкинъ»",    "eduroam",
        "中国移动-5G",       "🏠 Home sweet home", "Дом.ру 5G",
        "星巴克WiFi",        "Vodafone-A1B2",     "セブンイレブン",
        "Καφενείο",          "🐱 Cat Café",        "우리집 공유기",
        "مقهى الحي",         "ร้านกาแฟ",           "Библиотека",
        "NETGEAR42-5G",      "📶 Free WiFi 📶",     "चाय की दुकान",
        "Telekom_FON",       "МТС Router 2.4",    "スターバックス",
        "DIRECT-7F-HP M479", "Hôtel de Ville",    "קפה שכונתי",
        "linksys",           "Ünal Market",       "xfinitywifi",
    };
    const char* const flags[] = {
        "[ESS]",
        "[WEP][ESS]",
        "[WPA2-PSK-CCMP][ESS]",
        "[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]",
        "[WPA2-EAP-CCMP][ESS]",
        "[WPA2-SAE-CCMP][ESS]",
        "[WPA2-PSK+SAE-CCMP][ESS][WPS]",
        "[IBSS]",
    };
    std::string reply = SCAN_HEADING;
    // The reply only grows, so once it passes 2047 bytes no later name is added and the vector
    // stays an unbroken run from the first one.
    std::vector<std::string> listed;  // names whose line ends within 2047 bytes
    std::vector<AuthType_SSID> auth;
    for (std::size_t i = 0; i < sizeof names / sizeof names[0]; i++) {
        ASSERT_LE(strlen(names[i]), 32u) << names[i];
        char mac[18];
        // The last byte is the index of the name, which lets the loop at the end match each result
        // with its position in the reply.
        snprintf(mac, sizeof mac, "02:00:00:00:01:%02x", static_cast<unsigned>(i));
        // The eight flag sets repeat along the street, so index 8 is open again like index 0. The
        // "[IBSS]" entries must be listed too, as open networks.
        const std::string flag = flags[i % (sizeof flags / sizeof flags[0])];
        reply += apLine(mac, static_cast<int>(-40 - i), flag, supplicantEscaped(names[i]));
        if (reply.size() <= 2047) {
            listed.push_back(names[i]);
            auth.push_back(flag == "[ESS]" || flag == "[IBSS]" ? AuthType_None : AuthType_WEP);
        }
    }
    // Both checks protect the purpose of the test: the reply has to be cut somewhere, yet enough
    // lines have to come before the cut.
    ASSERT_GT(reply.size(), 2048u) << "the street must not fit";
    ASSERT_GE(listed.size(), 10u);

    // Compared by hand, since expectResults fixes the fifth address byte at 0 and here it is 1.
    const std::vector<WiFiScanCmdResult> results = scan(reply);
    ASSERT_EQ(listed.size(), results.size());
    for (std::size_t i = 0; i < results.size(); i++) {
        EXPECT_EQ(listed[i], std::string(results[i].m_SSID)) << "entry " << i;
        EXPECT_EQ(i, results[i].m_BSSID[5]);
        EXPECT_EQ(auth[i], results[i].m_AuthType) << listed[i];
    }
}

// The supplicant's refusal must leave the adapter idle. That shows in the second Send, which would
// answer WIFICMD_ALREADY_RUNNING if the first had stayed pending. The refused call still writes
// its end line, but no success line.
TEST_F(ScanTest, RefusedScanLeavesNothingPending) {
    m_supplicant->setReply("SCAN", "FAIL-BUSY\n");
    const std::size_t mark = log().size();
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendScanCmd(nullptr));
    EXPECT_EQ(0u, countOf(logSince(mark), "Function ran successfully"));
    EXPECT_EQ(1u, countOf(logSince(mark), "WiFiCardAdapterImp::SendScanCmd end."));
    m_supplicant->setReply("SCAN", "OK\n");
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
}

// When the supplicant refuses the results, the scan stays pending and can be polled again, and the
// array handed out earlier remains readable. The count is set to 0 while the pointer is left
// alone, so a caller has to go by the count.
TEST_F(ScanTest, FailedResultsKeepTheScanPendingAndThePreviousArray) {
    std::vector<WiFiScanCmdResult> first = scan(SCAN_HEADING + A);
    ASSERT_EQ(1u, first.size());
    m_supplicant->setReply("SCAN_RESULTS", std::string(SCAN_HEADING) + B);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    wcdouble::advanceSeconds(1);
    // Received here directly because the test needs the adapter's own array, not the vector that
    // scan returns.
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    WiFiScanCmdResult* const handedOut = results;

    m_supplicant->setReply("SCAN_RESULTS", "FAIL\n");
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    wcdouble::advanceSeconds(1);
    count = 9;
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(handedOut, results);
    // alpha was missed once in the scan of beta, so it was still the first record of that array.
    EXPECT_STREQ("alpha", handedOut[0].m_SSID) << "the previous array must stay valid";
    EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendScanCmd(nullptr));

    m_supplicant->setReply("SCAN_RESULTS", std::string(SCAN_HEADING) + B);
    // The retry needs neither a new Send nor another second on the clock.
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(1, count) << "alpha, missed twice, is gone";
}

TEST_F(ScanTest, NoAccessPointsIsASuccessWithNoRecords) {
    m_supplicant->setReply("SCAN_RESULTS", SCAN_HEADING);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    wcdouble::advanceSeconds(1);
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 5;
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(0, count);
}

// The expected values fit 100 * (rssi + 100) / 55 with the fraction dropped, held between 1 and
// 100: -73 gives 2700 / 55 = 49, and -46 gives 5400 / 55 = 98. From -45 upwards the answer is 100,
// and from -100 downwards it is 1, not 0. The largest 32-bit value must also end at 100, without
// being spoiled by an overflow.
TEST_F(ScanTest, PercentFollowsTheSignalInDbm) {
    const struct {
        LONG rssi;
        UINT8 percent;
    } cases[] = {{-128, 1},  {-101, 1},  {-100, 1}, {-99, 1},   {-90, 18},
                 {-80, 36},  {-73, 49},  {-60, 72}, {-50, 90},  {-46, 98},
                 {-45, 100}, {-44, 100}, {0, 100},  {127, 100}, {2147483647L, 100}};
    for (const auto& c : cases) {
        const std::size_t mark = log().size();
        EXPECT_EQ(c.percent, WiFiCardAdapterImpPeer::calcPercentRSSI(imp(), c.rssi)) << "rssi " << c.rssi;
        // Each conversion logs the signal in dBm as it was passed in, before any limit is applied.
        EXPECT_EQ("RSSI: " + std::to_string(static_cast<int>(c.rssi)) + " \n", logSince(mark));
    }
}

}  // namespace
}  // namespace wctest
