// The scan against a double of the adapter: retries, the supplicant's flags,
// the table and the JSON.
#include "command_fixture.h"

namespace wificonnect {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The double refuses far more sends than the command makes, so this run ends on its own limit of
// tries and gives exit code 1, not the 3 of a timeout.
TEST_F(CommandTest, ARefusedScanIsTriedAgainForAWhile) {
    adapter.scanSendFailures = 1000;
    Millis start = clock.now();

    // The directory given here has to come back in the closing reason with the interface name
    // joined to it, as /tmp/nowhere/eth1.
    EXPECT_EQ(1, join({"Cafe", "--ctrl-dir", "/tmp/nowhere"}));

    const Timing timing;
    EXPECT_EQ(timing.scanSendTries, std::count(adapter.calls.begin(), adapter.calls.end(), "SendScanCmd"));
    // Pauses fall between tries, so n tries cost n - 1 pauses. Equality can be exact because the
    // time is read from the test's own clock: a pause after the last refusal would show here.
    EXPECT_EQ((timing.scanSendTries - 1) * timing.scanRetryPause, clock.now() - start);
    EXPECT_THAT(lastLine(),
                HasSubstr("the supplicant did not accept the scan (control socket /tmp/nowhere/eth1)"));
    // The notice is given for the first refusal only, however many tries follow.
    EXPECT_EQ(1, countOf("trying again"));
}

// Without a device name the refusal cannot pass with time, so the command gives up after one send
// instead of pausing and repeating.
TEST_F(CommandTest, WithoutTheInterfaceAScanIsTriedOnceAndTheReasonSaysSo) {
    adapter.scanSendFailures = 1000;
    adapter.deviceName = nullptr;

    EXPECT_EQ(1, scan({}));

    EXPECT_EQ(1, std::count(adapter.calls.begin(), adapter.calls.end(), "SendScanCmd"));
    // The whole line is compared: 0.0 s shows that no pause was spent, and the reason names both
    // the default control socket and the interface that is not there.
    EXPECT_EQ(lastLine(),
              "wifi-connect: failed after 0.0 s: the supplicant did not accept the scan "
              "(control socket /var/run/wpa_supplicant/eth1; eth1 is not a wireless interface on "
              "this machine)");
}

TEST_F(CommandTest, AScanRefusedOnceIsRetried) {
    // One refusal and then success: the second send is accepted, so the join goes on to exit code
    // 0, with the notice as the only trace.
    adapter.scanSendFailures = 1;
    adapter.scans = {{makeAP("Cafe", 1, 60)}};

    EXPECT_EQ(0, join({"Cafe"}));

    EXPECT_EQ(1, countOf("the supplicant did not accept the scan: trying again for a few seconds"));
}

// The four records come unsorted and cover the awkward names: terminal escapes, a line break and
// no name at all. The rows must come out by signal, 88, 50, 30, 12.
TEST_F(CommandTest, ScanPrintsATableStrongestFirstWithHostileNamesDefused) {
    adapter.scans = {{makeAP("weak", 1, 12), makeAP("\x1b[2J\x1b]0;owned\x07", 2, 88, AuthType_WEP),
                      makeAP("mid\r\nfake line", 3, 50), makeAP("", 4, 30)}};

    EXPECT_EQ(0, scan({}));

    std::string table = out.str();
    for (char c : table) {
        // Checked byte by byte over the whole table, so a raw control byte fails the test in
        // whichever column it appears. The newline is the one control byte the table itself needs.
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(static_cast<unsigned char>(c));
    }
    std::istringstream lines(table);
    std::string header, first, second, third, fourth;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    std::getline(lines, fourth);
    EXPECT_THAT(header, HasSubstr("SSID"));
    EXPECT_THAT(header, HasSubstr("BSSID"));
    EXPECT_THAT(first, HasSubstr("\\x1b[2J\\x1b]0;owned\\x07"));
    // The bars expected here and in the labels test fit one mark for each 20% begun: 88 gives
    // five, 50 gives three, 12 gives one.
    EXPECT_THAT(first, HasSubstr("02:00:00:00:00:02   88% [#####]  encrypted"));
    // Left raw, this carriage return and newline would break the row in two, and the line reads
    // above would then take "fake line" for an access point.
    EXPECT_THAT(second, HasSubstr("mid\\x0d\\x0afake line"));
    EXPECT_THAT(second, HasSubstr(" 50% [###..]  open"));
    EXPECT_THAT(third, HasSubstr("(hidden)"));
    EXPECT_THAT(fourth, HasSubstr(" 12% [#....]  open"));
    EXPECT_THAT(err.str(), HasSubstr("4 access points found"));
}

TEST_F(CommandTest, ScanAsJsonIsValidAndKeepsEveryByteOfTheName) {
    const std::string hostile[] = {"\x1b[31mred", std::string("a\"b\\c\x01\x7f", 7), "\xff\xfe bad utf8",
                                   "caf\xc3\xa9", "\xf0\x9f\x93\xb6 signal"};
    std::vector<WiFiScanCmdResult> records;
    // One counter sets both the last BSSID byte and the signal: the first name gets 1 and 10%, the
    // fifth 5 and 50%. Sorted by signal, the output is therefore the reverse of the list of names.
    UINT8 n = 1;
    for (const std::string& name : hostile) {
        records.push_back(makeAP(name, n, static_cast<UINT8>(10 * n), AuthType_WEP));
        ++n;
    }
    adapter.scans = {records};

    EXPECT_EQ(0, scan({"--json"}));

    for (char c : out.str()) {
        // The JSON has to stay plain ASCII as well, so letters beyond it must arrive as escapes,
        // which the parse below turns back into UTF-8.
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(static_cast<unsigned char>(c));
    }
    nlohmann::json doc = nlohmann::json::parse(out.str());
    const nlohmann::json& aps = doc["access_points"];
    ASSERT_EQ(5u, aps.size());
    EXPECT_EQ(50, aps[0]["signal"]);             // strongest first
    EXPECT_EQ("encrypted", aps[0]["security"]);  // the record alone does not tell WEP from WPA
    EXPECT_EQ(true, aps[0]["infrastructure"]);
    // The hexadecimal field is the one that carries the exact bytes; the readable name cannot do
    // so when they are not valid UTF-8.
    for (const nlohmann::json& ap : aps) {
        std::string hex = ap["ssid_hex"];
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        }
        // The last BSSID digit leads back to the name: "02:00:00:00:00:03" gives index 2. A
        // character below '1' wraps to a huge unsigned value, so the one bound check catches both
        // sides. This holds for single-digit numbers only.
        unsigned index = ap["bssid"].get<std::string>().back() - '1';
        ASSERT_LT(index, 5u);
        EXPECT_EQ(hostile[index], bytes);
    }
    EXPECT_EQ("caf\xc3\xa9", aps[1]["ssid"]);
    EXPECT_EQ("\xf0\x9f\x93\xb6 signal", aps[0]["ssid"]);
    // The record with 30% comes third. Its two invalid bytes each become the replacement character
    // U+FFFD, so this field loses them.
    EXPECT_EQ("\xef\xbf\xbd\xef\xbf\xbd bad utf8", aps[2]["ssid"]);
}

TEST_F(CommandTest, RepeatedScansShowHowTheListChanges) {
    // The second list lacks B, so the second document must show one access point: a network that
    // is gone may not linger from the scan before.
    adapter.scans = {{makeAP("A", 1, 50), makeAP("B", 2, 40)}, {makeAP("A", 1, 50)}};

    // With --repeat each scan is one JSON document on a line of its own; the third read below
    // fails, which proves there are exactly two.
    EXPECT_EQ(0, scan({"--repeat", "2", "--interval", "3", "--json"}));

    std::istringstream lines(out.str());
    std::string first, second, rest;
    ASSERT_TRUE(std::getline(lines, first));
    ASSERT_TRUE(std::getline(lines, second));
    EXPECT_FALSE(std::getline(lines, rest));
    EXPECT_EQ(2u, nlohmann::json::parse(first)["access_points"].size());
    EXPECT_EQ(1u, nlohmann::json::parse(second)["access_points"].size());
    EXPECT_EQ(2, adapter.scansStarted);
}

TEST_F(CommandTest, ScanFailuresAndTimeouts) {
    // A read that fails ends the command with code 1 and names the adapter's result; running out
    // of time, tested below, gives 3.
    adapter.scanRecvResult = WIFICMD_FAILED;
    EXPECT_EQ(1, scan({}));
    EXPECT_THAT(lastLine(), HasSubstr("reading the scan results failed: WIFICMD_FAILED"));

    FakeAdapter stuck(clock);
    // Far more waiting polls than fit in two seconds, so only --timeout can end this run.
    stuck.scanWaitPolls = 1000000;
    Options options = parse({"scan", "--timeout", "2", "--json"});
    Progress progress(clock, err);
    // Emptied so that the parse below sees the output of this run alone.
    out.str("");
    EXPECT_EQ(3, runScan(RunContext(options, clock, progress), &stuck, out));
    EXPECT_THAT(lastLine(), HasSubstr("timed out after 2.0 s: no scan results within 2 s"));
    // A run that times out still writes a JSON document, so a program reading the output learns
    // the status without the error stream.
    EXPECT_EQ("timeout", nlohmann::json::parse(out.str())["status"]);
}

TEST_F(NeighbourhoodTest, ScanLabelsEachNetworkFromTheSupplicantsFlags) {
    ASSERT_EQ(0, scan({})) << err.str();
    std::string table = out.str();
    // The column is as wide as the widest name shown: the escaped Cyrillic one, 48 characters.
    const std::pair<std::string, const char*> expected[] = {
        {"tb-wpa2", "02:00:00:00:00:01   90% [#####]  WPA2-PSK\n"},
        {"tb-sae", "02:00:00:00:00:02   80% [####.]  WPA3-SAE\n"},
        {"tb-eap", "02:00:00:00:00:03   70% [####.]  WPA2-Enterprise\n"},
        {"tb-wep40", "02:00:00:00:00:04   60% [###..]  WEP\n"},
        {"tb-adhoc", "02:00:00:00:00:05   50% [###..]  open, ad hoc\n"},
        {"tb-open", "02:00:00:00:00:06   40% [##...]  open\n"},
        {"\\xd0\\x9e\\xd0\\xb1\\xd1\\x89\\xd0\\xb0\\xd0\\xb3\\xd0\\xb0",
         "02:00:00:00:00:07   30% [##...]  WPA/WPA2-PSK\n"},
    };
    // The leading newline ties each match to the start of a row. Padding fills the name to 48
    // characters: the longest is 12 bytes, each shown as four characters. A longer name in the
    // list would make the subtraction wrap.
    for (const auto& line : expected) {
        EXPECT_THAT(table, HasSubstr("\n" + line.first + std::string(48 - line.first.size(), ' ') + "  " +
                                     line.second));
    }

    // The table must go first, or the text before the JSON would break the parse.
    out.str("");
    ASSERT_EQ(0, scan({"--json"}));
    nlohmann::json aps = nlohmann::json::parse(out.str())["access_points"];
    ASSERT_EQ(7u, aps.size());
    const char* security[] = {"wpa2-psk", "wpa3-sae", "wpa2-enterprise", "wep",
                              "open",     "open",     "wpa/wpa2-psk"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(security[i], aps[i]["security"]) << i;
        // Only the fifth network is ad hoc. Its security is plain "open", as for the sixth, so
        // this field alone tells them apart in the JSON.
        EXPECT_EQ(i != 4, aps[i]["infrastructure"]) << i;
    }
    EXPECT_EQ("[WPA2-SAE-CCMP][ESS]", aps[1]["flags"]);
    EXPECT_EQ("\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", aps[6]["ssid"]);
}

TEST_F(NeighbourhoodTest, ANetworkMissedOnceKeepsItsLabelAndFailedFlagsFallBackToEncrypted) {
    // The adapter keeps tb-sae for one scan that missed it; the supplicant no longer lists it.
    adapter.scans.push_back(adapter.scans[0]);
    // The second read of the flags lists tb-wpa2 alone, so the WPA3 label expected for tb-sae in
    // the second document can only come from the first read.
    flags.reads.push_back({flagsLine("tb-wpa2", 1, "[WPA2-PSK-CCMP][ESS]")});

    ASSERT_EQ(0, scan({"--repeat", "2", "--json"}));

    std::istringstream lines(out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ("wpa3-sae", nlohmann::json::parse(second)["access_points"][1]["security"]);

    // When the flags cannot be read the scan still succeeds, on the adapter's records alone:
    // tb-sae drops to "encrypted" and its flags are null, while the open network stays "open". The
    // label learned by the run above is not expected to carry over.
    flags.fails = true;
    out.str("");
    ASSERT_EQ(0, scan({"--json"}));
    nlohmann::json aps = nlohmann::json::parse(out.str())["access_points"];
    EXPECT_EQ("encrypted", aps[1]["security"]);
    EXPECT_TRUE(aps[1]["flags"].is_null());
    EXPECT_EQ("open", aps[5]["security"]);
    EXPECT_EQ(1, countOf("the supplicant's scan flags could not be read"));
}

// Logs its calls in the adapter's own list, so one sequence shows how the watch and the adapter's
// calls interleave. It keeps only a reference, so the adapter must outlive it.
class FakeScanWatch : public ScanWatch {
public:
    explicit FakeScanWatch(FakeAdapter& adapter) : m_adapter(adapter) {}
    void begin() override { m_adapter.calls.push_back("watch begin"); }
    // Returns at once without moving the clock; the bound is kept so that the test can check how
    // long the command was ready to wait.
    void waitDone(Millis bound) override {
        m_adapter.calls.push_back("watch wait");
        bounds.push_back(bound);
    }
    void end() override { m_adapter.calls.push_back("watch end"); }
    std::vector<Millis> bounds;

private:
    FakeAdapter& m_adapter;
};

// The results are read once the supplicant's scan is over: the watch listens
// before the scan is asked for and is waited on, within the time left, before
// the first read; it is let go on every end.
TEST_F(CommandTest, AScanIsReadOnceTheSupplicantsScanIsOver) {
    adapter.scans = {{makeAP("Cafe", 1, 80)}};
    FakeScanWatch watch(adapter);
    DeviceHooks h = hooks();
    h.scanWatch = &watch;
    Progress progress(clock, err);
    ASSERT_EQ(0, runScan(RunContext(parse({"scan", "--timeout", "4"}), clock, progress, Timing(), h),
                         &adapter, out));
    EXPECT_EQ(
        (std::vector<std::string>{"watch begin", "SendScanCmd", "watch wait", "RecvScanRsp", "watch end"}),
        adapter.steps());
    ASSERT_EQ(1u, watch.bounds.size());
    // No time has passed on the clock before the wait, so the full 4 s of --timeout are left.
    EXPECT_EQ(4000, watch.bounds[0].count()) << "the time left, below the longest wait";

    // Only the call list is cleared, so its front and back belong to the second run. The bounds
    // are kept: a size still at 1 shows that the refused scan never waited.
    adapter.calls.clear();
    adapter.scanSendFailures = 100;
    EXPECT_EQ(1, runScan(RunContext(parse({"scan", "--timeout", "30"}), clock, progress, Timing(), h),
                         &adapter, out));
    EXPECT_EQ("watch begin", adapter.calls.front());
    EXPECT_EQ("watch end", adapter.calls.back()) << "a refused scan lets the watch go too";
    EXPECT_EQ(1u, watch.bounds.size()) << "nothing to wait for";
}

}  // namespace
}  // namespace wificonnect
