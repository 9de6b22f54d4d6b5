// wifi-connect over the real device layer: the adapter, its supplicant console
// (talking to a stand-in supplicant on a temporary socket), the scan-line
// parser and the log are the real ones; the driver console, the DHCP client
// and the clock are the adapter's test doubles. The tool's clock and the
// engine's are one, so no test waits for real seconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "EngineTime.h"
#include "FakeSupplicant.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"
#include "cli.h"
#include "device_hooks.h"
#include "session.h"
#include "wpa_console.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

class EngineClock : public Clock {
public:
    Millis now() override {
        return Millis(static_cast<long long>(wcdouble::clock().nowMicroseconds / 1000u));
    }
    void sleepFor(Millis duration) override {
        SLEEP_MICROSECONDS(static_cast<UINT32>(duration.count() * 1000));
    }
};

const char kHeading[] = "bssid / frequency / signal level / flags / ssid\n";

class StackTest : public ::testing::Test {
protected:
    void SetUp() override {
        wcdouble::resetAdapterSeams();
        m_supplicant.reset(new wctest::FakeSupplicant(m_socketDir.path()));
        wpa_console::setControlDirectory(m_socketDir.path().c_str());
        m_supplicant->setReply("SCAN_RESULTS",
                               std::string(kHeading) +
                                   "02:00:00:00:00:01\t2412\t-80\t[ESS]\tweak one\n"
                                   "02:00:00:00:00:02\t2412\t-50\t[WEP][ESS]\tCafe\n"
                                   "02:00:00:00:00:03\t2412\t-60\t[ESS]\t\\x1b[2J\\x1b]0;pwned\\x07\n");
    }

    void TearDown() override {
        Logger::Close();
        m_supplicant.reset();
        wpa_console::setControlDirectory(nullptr);
    }

    int run(std::vector<const char*> args) {
        args.insert(args.begin(), "wifi-connect");
        Options options;
        std::string error;
        EXPECT_TRUE(parseArguments(static_cast<int>(args.size()), args.data(), options, error)) << error;
        std::unique_ptr<WiFiCardAdapter> adapter(new WiFiCardAdapterImp());
        Progress progress(m_clock, m_err);
        SystemKeySource keys(-1, -1);
        SupplicantFlags flags;
        EngineWaitBounds bounds;
        DeviceHooks hooks;
        hooks.flags = &flags;
        hooks.bounds = &bounds;
        return options.command == Command::Scan
                   ? runScan(options, adapter.get(), m_clock, progress, m_out, Timing(), hooks)
                   : runJoin(options, adapter.get(), m_clock, progress, keys, m_out, Timing(), hooks);
    }

    std::string log() const { return wctest::readFile(m_workDir.path() + "/data/log.txt"); }

    wctest::ScopedWorkingDir m_workDir;
    wctest::TempDir m_socketDir;
    std::unique_ptr<wctest::FakeSupplicant> m_supplicant;
    EngineClock m_clock;
    std::ostringstream m_out;
    std::ostringstream m_err;
};

TEST_F(StackTest, ScanShowsTheSupplicantsAccessPointsStrongestFirstAndDefused) {
    ASSERT_EQ(0, run({"scan"})) << m_err.str();

    std::vector<std::string> lines;
    std::istringstream table(m_out.str());
    for (std::string line; std::getline(table, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(4u, lines.size()) << m_out.str();
    EXPECT_THAT(lines[1], HasSubstr("Cafe"));
    EXPECT_THAT(lines[1], HasSubstr("02:00:00:00:00:02   90% [#####]  WEP"));
    EXPECT_THAT(lines[2], HasSubstr("\\x1b[2J\\x1b]0;pwned\\x07"));
    EXPECT_THAT(lines[2], HasSubstr("72% [####.]  open"));
    EXPECT_THAT(lines[3], HasSubstr("weak one"));
    EXPECT_THAT(lines[3], HasSubstr("36% [##...]  open"));
    // The adapter's read, then the tool's own for the flags.
    EXPECT_EQ((std::vector<std::string>{"SCAN", "SCAN_RESULTS", "SCAN_RESULTS"}), m_supplicant->commands());
}

TEST_F(StackTest, JoinsAWepNetworkWithTheKeyFromAFileAndKeepsTheKeyOutOfEveryOutput) {
    const std::string key = "Zq9!xK3y-S3cr";
    wctest::writeFile(m_workDir.path() + "/key", key + "\n", 0600);
    wcdouble::wext().isAssociated = true;

    ASSERT_EQ(0, run({"join", "Cafe", "--wep-key-file", "key"})) << m_err.str();

    ASSERT_EQ(1u, wcdouble::wext().keys.size());
    EXPECT_EQ(13, wcdouble::wext().keys[0].length);
    EXPECT_TRUE(std::equal(key.begin(), key.end(), wcdouble::wext().keys[0].bytes.begin()));
    EXPECT_EQ((std::vector<std::string>{"Cafe"}), wcdouble::wext().ssids);
    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);
    EXPECT_THAT(m_out.str(), HasSubstr("joined \"Cafe\" (02:00:00:00:00:02), wep"));
    EXPECT_TRUE(m_out.str().find(key) == std::string::npos) << "the key is on stdout";
    EXPECT_TRUE(m_err.str().find(key) == std::string::npos) << "the key is on stderr";
    EXPECT_TRUE(log().find(key) == std::string::npos) << "the key is in the log";
    EXPECT_THAT(log(), HasSubstr("KeyLength: 13 \n"));
}

TEST_F(StackTest, SharedKeyThatNeverAssociatesRestartsEveryFiveSecondsAndTimesOut) {
    wctest::writeFile(m_workDir.path() + "/key", "abcde\n", 0600);

    EXPECT_EQ(3, run({"join", "Cafe", "--shared", "--wep-key-file", "key", "--timeout", "16"}));

    std::string text = log();
    std::size_t restarts = 0;
    for (std::size_t at = text.find("Repeat auth"); at != std::string::npos;
         at = text.find("Repeat auth", at + 1)) {
        ++restarts;
    }
    EXPECT_EQ(3u, restarts);
    EXPECT_EQ(4, wcdouble::disassociateCalls()) << "before the first attempt and at each restart";
    std::size_t shown = 0;
    std::string progress = m_err.str();
    for (std::size_t at = progress.find("restarting (every 5 s)"); at != std::string::npos;
         at = progress.find("restarting (every 5 s)", at + 1)) {
        ++shown;
    }
    EXPECT_EQ(3u, shown);
    EXPECT_THAT(progress, HasSubstr("no association with \"Cafe\" within 16 s"));
}

TEST_F(StackTest, NoLeaseEndsTheJoinWithExitCode1) {
    wcdouble::wext().isAssociated = true;
    wcdouble::dhcp().renewResult = false;

    EXPECT_EQ(1, run({"join", "weak one"}));

    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);
    EXPECT_THAT(m_err.str(), HasSubstr("no IP address: \"weak one\" gave no DHCP lease"));
    EXPECT_THAT(log(), HasSubstr("connectResult: 1 \n"));
}

// Lines as wpa_supplicant 2.10 wrote them on the simulated radio.
const char kStreet[] =
    "02:00:00:00:03:00\t2412\t-30\t[WPA2-PSK-CCMP][ESS]\ttb-wpa2\n"
    "02:00:00:00:03:02\t2412\t-30\t[WPA2-SAE-CCMP][ESS]\ttb-sae\n"
    "02:00:00:00:03:04\t2412\t-30\t[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]\ttb-wpa-mixed\n"
    "02:00:00:00:00:01\t2412\t-30\t[WEP][ESS]\ttb-wep40\n"
    "02:00:00:00:06:01\t2412\t-30\t[IBSS]\ttb-adhoc\n"
    "02:00:00:00:04:02\t2412\t-30\t[ESS]\tJoe's \\\"Bar\\\"\n"
    "02:00:00:00:00:04\t2412\t-30\t[ESS]\t\n";

TEST_F(StackTest, TheSupplicantsFlagsLabelEveryNetworkAndAWpaJoinIsRefusedBeforeTheDriverHearsOfIt) {
    m_supplicant->setReply("SCAN_RESULTS", std::string(kHeading) + kStreet);

    ASSERT_EQ(0, run({"scan", "--json"})) << m_err.str();
    nlohmann::json aps = nlohmann::json::parse(m_out.str())["access_points"];
    std::map<std::string, std::string> labels;
    for (const nlohmann::json& ap : aps) {
        labels[ap["ssid"].get<std::string>()] =
            ap["security"].get<std::string>() + (ap["infrastructure"] ? "" : ", ad hoc");
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"tb-wpa2", "wpa2-psk"},
                                                  {"tb-sae", "wpa3-sae"},
                                                  {"tb-wpa-mixed", "wpa/wpa2-psk"},
                                                  {"tb-wep40", "wep"},
                                                  {"tb-adhoc", "open, ad hoc"},
                                                  {"Joe's \"Bar\"", "open"},
                                                  {"", "open"}}),
              labels);

    wctest::writeFile(m_workDir.path() + "/key", "k4Z!q\n", 0600);
    m_err.str("");
    EXPECT_EQ(1, run({"join", "tb-wpa2", "--wep-key-file", "key"}));
    EXPECT_THAT(m_err.str(),
                HasSubstr("\"tb-wpa2\" is a WPA2-PSK network: this device joins only open and WEP networks"));
    EXPECT_TRUE(wcdouble::wext().ssids.empty());
    EXPECT_TRUE(wcdouble::wext().keys.empty());
}

TEST(ScanFlagsTest, EveryWellFormedLineGivesItsBssidNameAndFlags) {
    std::vector<ScanFlags> lines =
        parseScanFlags(std::string(kHeading) + kStreet +
                       "not a line\n"
                       "02:00:00:00:00:09\t2412\t-30\n"
                       "02:00:00:00:05:0b\t2412\t-30\t[ESS]\t\\xd0\\x81\\xd0\\xbb\\xd0\\xba\\xd0\\xb0");
    ASSERT_EQ(8u, lines.size());
    EXPECT_EQ("tb-wpa2", lines[0].ssid);
    EXPECT_EQ("[WPA2-PSK-CCMP][ESS]", lines[0].flags);
    EXPECT_EQ(0, lines[0].bssid[5]);
    EXPECT_EQ(3, lines[0].bssid[4]);
    EXPECT_EQ("[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]", lines[2].flags);
    EXPECT_EQ("Joe's \"Bar\"", lines[5].ssid);
    EXPECT_EQ("", lines[6].ssid);
    EXPECT_EQ("\xd0\x81\xd0\xbb\xd0\xba\xd0\xb0", lines[7].ssid);  // the last line, without its newline
    EXPECT_EQ(0x0b, lines[7].bssid[5]);
}

}  // namespace
}  // namespace wificonnect
