// wifi-connect over the real device layer: the adapter, its supplicant console
// (talking to a stand-in supplicant on a temporary socket), the scan-line
// parser and the log are the real ones; the driver console, the DHCP client
// and the clock are the adapter's test doubles. The tool's clock and the
// engine's are one, so no test waits for real seconds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "EngineNames.h"
#include "EngineTime.h"
#include "FakeNetworkBlocks.h"
#include "FakeSupplicant.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"
#include "WiFiCardAdapterSupplicantImp.h"
#include "cli/cli.h"
#include "device/device_hooks.h"
#include "commands/join/join.h"
#include "commands/keep/keep.h"
#include "commands/leave/leave.h"
#include "commands/scan/scan.h"
#include "runner/run_ends.h"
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

// The engine's clock moves only when something sleeps: the world changes then.
class ScriptedClock : public EngineClock {
public:
    std::function<void(Millis)> onSleep;
    void sleepFor(Millis duration) override {
        EngineClock::sleepFor(duration);
        onSleep(now());
    }
};

const char kHeading[] = "bssid / frequency / signal level / flags / ssid\n";

// Where the stand-in signal notes the run's end, and which end it is.
volatile std::sig_atomic_t* g_stopToSet = nullptr;
std::atomic<int> g_signalToNote{0};  // lock-free: a signal handler may read it

class StackTest : public ::testing::Test {
protected:
    void SetUp() override {
        wcdouble::resetAdapterSeams();
        m_testThread = pthread_self();
        g_stopToSet = &m_stop;
        struct sigaction noting;
        std::memset(&noting, 0, sizeof(noting));
        noting.sa_handler = noteSignal;
        sigemptyset(&noting.sa_mask);
        sigaction(SIGUSR2, &noting, &m_usr2Before);
        m_supplicant.reset(new wctest::FakeSupplicant(m_socketDir.path()));
        wctest::FakeSupplicant* supplicant = m_supplicant.get();
        m_blocks.setEventSink([supplicant](const std::string& event) { supplicant->sendEvent(event); });
        // The supplicant's network blocks too: the tool's adapter joins WPA networks through them.
        m_supplicant->setHandler(m_blocks.scanningHandler(
            [this] {
                std::lock_guard<std::mutex> lock(m_scanMutex);
                return m_scanReply;
            },
            [this, supplicant](const std::string& command) {
                if (command.compare(0, 15, "SELECT_NETWORK ") == 0) {
                    m_statuses = 0;
                    if (m_isAssociating) {
                        m_blocks.associateAtStatus(2);
                    }
                    if (m_isKeyWrong) {
                        m_blocks.rejectKey();
                    }
                    if (m_isOffAir) {
                        for (int scan = 0; scan < 2; scan++) {
                            supplicant->sendEvent("CTRL-EVENT-SCAN-STARTED ");
                            supplicant->sendEvent("CTRL-EVENT-NETWORK-NOT-FOUND");
                        }
                    }
                }
                signalIfAt(command);
                if (command == "STATUS" && ++m_statuses == 3 && m_isFreezing) {
                    supplicant->setFrozen(true);
                }
            }));
        wpa_console::setControlDirectory(m_socketDir.path().c_str());
        setScanResults(std::string(kHeading) +
                       "02:00:00:00:00:01\t2412\t-80\t[ESS]\tweak one\n"
                       "02:00:00:00:00:02\t2412\t-50\t[WEP][ESS]\tCafe\n"
                       "02:00:00:00:00:03\t2412\t-60\t[ESS]\t\\x1b[2J\\x1b]0;pwned\\x07\n");
    }

    void setScanResults(const std::string& reply) {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_scanReply = reply;
    }

    void TearDown() override {
        Logger::Close();
        m_supplicant.reset();
        wpa_console::setControlDirectory(nullptr);
        sigaction(SIGUSR2, &m_usr2Before, nullptr);
    }

    // The run's end comes as a signal does: to the tool's thread, in the
    // middle of whatever it is doing, when the supplicant takes the command.
    void signalAt(const std::string& command, int signal) {
        std::lock_guard<std::mutex> lock(m_signalMutex);
        m_signalAtCommand = command;
        m_signal = signal;
        m_isSignalled = false;
    }
    void signalIfAt(const std::string& command) {
        std::lock_guard<std::mutex> lock(m_signalMutex);
        if (m_signalAtCommand.empty() || m_isSignalled ||
            command.compare(0, m_signalAtCommand.size(), m_signalAtCommand) != 0) {
            return;
        }
        m_isSignalled = true;
        g_signalToNote = m_signal;
        pthread_kill(m_testThread, SIGUSR2);
    }
    static void noteSignal(int) { *g_stopToSet = g_signalToNote.load(); }

    // With `isEventDriven` the tool waits on the adapter's events between polls, as it does on a device.
    // --wext takes WiFiCardAdapterImp, the driver's path, with what the tool gives it.
    int run(std::vector<const char*> args, const Timing& timing = Timing(), bool isEventDriven = false) {
        args.insert(args.begin(), "wifi-connect");
        Options options;
        std::string error;
        EXPECT_TRUE(parseArguments(static_cast<int>(args.size()), args.data(), options, error)) << error;
        std::unique_ptr<WiFiCardAdapterSupplicantImp> supplicantAdapter(new WiFiCardAdapterSupplicantImp());
        WiFiCardAdapterSupplicantImp* wpaAdapter = supplicantAdapter.get();
        std::unique_ptr<WiFiCardAdapter> adapter;
        if (options.wext && options.command == Command::Join) {
            supplicantAdapter.reset();
            adapter.reset(new WiFiCardAdapterImp());
        } else {
            // As the tool's join, but a scan of its own: the tests script each.
            prepareJoin(*wpaAdapter, options, false);
            adapter = std::move(supplicantAdapter);
        }
        Progress progress(m_clock, m_err);
        SystemKeySource keys(-1, -1);
        SupplicantFlags flags;
        EngineWaitBounds bounds;
        AdapterVerdicts verdicts;
        AdapterSaePasswords sae;
        DeviceHooks hooks;
        hooks.flags = &flags;
        hooks.bounds = &bounds;
        hooks.verdicts = &verdicts;
        hooks.sae = &sae;
        hooks.stop = &m_stop;
        // As the tool's join: a failed join leaves on a fresh adapter.
        class Adapters : public AdapterSource {
        public:
            std::unique_ptr<WiFiCardAdapter> make() override {
                return std::unique_ptr<WiFiCardAdapter>(new WiFiCardAdapterSupplicantImp());
            }
        } adapters;
        NetworkLeaver leaver(RunContext(options, m_clock, progress, timing, hooks), adapters,
                             kFailedJoinLeave);
        if (m_isLeavingAfterFailure) {
            hooks.leaver = &leaver;
        }
        std::unique_ptr<AdapterEvents> events;
        if (isEventDriven && !options.wext) {
            wpaAdapter->SetEventDriven(TRUE);
            events.reset(new AdapterEvents(*wpaAdapter));
            hooks.events = events.get();
        }
        WextDriverReset reset;
        if (options.wext) {
            hooks.driverReset = &reset;
        }
        if (options.command == Command::Leave) {
            return runLeave(RunContext(options, m_clock, progress, timing, hooks), adapter.get(), m_out);
        }
        return options.command == Command::Scan
                   ? runScan(RunContext(options, m_clock, progress, timing, hooks), adapter.get(), m_out)
                   : runJoin(RunContext(options, m_clock, progress, timing, hooks), adapter.get(), keys,
                             m_out);
    }

    std::string log() const { return wctest::readFile(m_workDir.path() + "/data/log.txt"); }

    wctest::ScopedWorkingDir m_workDir;
    wctest::TempDir m_socketDir;
    wctest::FakeNetworkBlocks m_blocks;
    std::mutex m_scanMutex;
    std::string m_scanReply;
    std::atomic<bool> m_isKeyWrong{false};     // the access point fails every 4-way handshake
    std::atomic<bool> m_isOffAir{false};       // the supplicant's scans no longer find the network
    std::atomic<bool> m_isFreezing{false};     // the supplicant stops in the middle of the join
    std::atomic<bool> m_isAssociating{false};  // every join reaches COMPLETED, at its second STATUS
    std::atomic<int> m_statuses{0};
    bool m_isLeavingAfterFailure = false;
    // The run's end, as the tool's signal handler notes it (run_ends.h), set
    // when the supplicant takes m_signalAtCommand.
    volatile std::sig_atomic_t m_stop = 0;
    std::mutex m_signalMutex;
    std::string m_signalAtCommand;
    int m_signal = 0;
    bool m_isSignalled = false;
    pthread_t m_testThread;
    struct sigaction m_usr2Before;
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
    // The adapter listens for the scan's end and reads the results once, for the
    // list and the WPA kinds; the tool reads them for the labels. The base's own
    // read waits for the end of its request's second, which has not come.
    // This supplicant does not page its table: each reads the results instead.
    EXPECT_EQ((std::vector<std::string>{"ATTACH", "SCAN", "DETACH", "BSS RANGE=0- MASK=0x21887",
                                        "SCAN_RESULTS", "BSS RANGE=0- MASK=0x21887", "SCAN_RESULTS"}),
              m_supplicant->commands());
}

// A WEP join through the supplicant: the key reaches it only as its block's
// wep_key0, in hexadecimal, and the driver hears nothing of it.
TEST_F(StackTest, JoinsAWepNetworkThroughTheSupplicantWithTheKeyOnlyInItsBlock) {
    const std::string key = "Zq9!xK3y-S3cr";
    wctest::writeFile(m_workDir.path() + "/key", key + "\n", 0600);
    m_blocks.associateAtStatus(2);

    ASSERT_EQ(0, run({"join", "Cafe", "--wep-key-file", "key"})) << m_err.str();

    const std::vector<wctest::FakeNetworkBlocks::Network> blocks = m_blocks.networks();
    ASSERT_EQ(1u, blocks.size()) << "the join's block stays";
    std::string hex;
    for (unsigned char c : key) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(hex, blocks[0].fields.at("wep_key0"));
    EXPECT_TRUE(wcdouble::wext().keys.empty());
    EXPECT_TRUE(wcdouble::wext().requests.empty()) << "the driver is the supplicant's";
    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);
    EXPECT_THAT(m_out.str(), HasSubstr("joined \"Cafe\" (02:00:00:00:00:02), wep"));
    EXPECT_THAT(m_err.str(), HasSubstr("] associated\n"));
    for (const std::string& secret : {key, hex}) {
        EXPECT_EQ(std::string::npos, m_out.str().find(secret)) << "the key is on stdout";
        EXPECT_EQ(std::string::npos, m_err.str().find(secret)) << "the key is on stderr";
        EXPECT_EQ(std::string::npos, log().find(secret)) << "the key is in the log";
    }
}

TEST_F(StackTest, JoinsAWepNetworkWithTheKeyFromAFileAndKeepsTheKeyOutOfEveryOutput) {
    const std::string key = "Zq9!xK3y-S3cr";
    wctest::writeFile(m_workDir.path() + "/key", key + "\n", 0600);
    wcdouble::wext().isAssociated = true;

    ASSERT_EQ(0, run({"join", "Cafe", "--wext", "--wep-key-file", "key"})) << m_err.str();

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

    EXPECT_EQ(3, run({"join", "Cafe", "--wext", "--shared", "--wep-key-file", "key", "--timeout", "16"}));

    std::string text = log();
    std::size_t restarts = 0;
    for (std::size_t at = text.find("Repeat auth"); at != std::string::npos;
         at = text.find("Repeat auth", at + 1)) {
        ++restarts;
    }
    EXPECT_EQ(3u, restarts);
    EXPECT_EQ(5, wcdouble::disassociateCalls())
        << "before the first attempt, at each restart and by the reset after the failure";
    std::size_t shown = 0;
    std::string progress = m_err.str();
    for (std::size_t at = progress.find("restarting (every 5 s)"); at != std::string::npos;
         at = progress.find("restarting (every 5 s)", at + 1)) {
        ++shown;
    }
    EXPECT_EQ(3u, shown);
    EXPECT_THAT(progress, HasSubstr("no association with \"Cafe\" within 16 s"));
}

// A join of the driver's path that fails before its authentication leaves
// no ESSID and no WEP key in the driver (root would read the key there): the
// driver is reset as leave --wext resets it. A join that failed before it set
// anything writes nothing.
TEST_F(StackTest, AFailedJoinOfTheDriversPathTakesItsSettingsBack) {
    wctest::writeFile(m_workDir.path() + "/key", "abcde\n", 0600);
    const struct {
        const char* name;
        std::vector<const char*> args;
        int setmodeResult;
        int code;
        bool isReset;
    } cases[] = {
        {"no association", {"join", "Cafe", "--wext", "--wep-key-file", "key", "--timeout", "3"}, 0, 3, true},
        {"settings refused", {"join", "Cafe", "--wext", "--wep-key-file", "key"}, -1, 1, true},
        {"open, no association", {"join", "weak one", "--wext", "--timeout", "3"}, 0, 3, true},
        {"no such network", {"join", "absent", "--wext", "--wep-key-file", "key"}, 0, 1, false},
    };
    const std::vector<std::string> reset = {"disassociate", "essid ", "key off"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wcdouble::resetWext();
        wcdouble::wext().setmodeResult = c.setmodeResult;
        m_err.str("");

        EXPECT_EQ(c.code, run(c.args)) << m_err.str();

        const std::vector<std::string>& requests = wcdouble::wext().requests;
        if (c.isReset) {
            ASSERT_GE(requests.size(), reset.size());
            EXPECT_EQ(reset, std::vector<std::string>(requests.end() - 3, requests.end()));
            EXPECT_THAT(m_err.str(), HasSubstr("resetting the driver (Wireless Extensions)"));
        } else {
            EXPECT_TRUE(requests.empty());
        }
    }
}

TEST_F(StackTest, NoLeaseEndsTheJoinWithExitCode1) {
    m_blocks.associateAtStatus(2);
    wcdouble::dhcp().renewResult = false;

    EXPECT_EQ(1, run({"join", "weak one"}));

    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);
    EXPECT_THAT(m_err.str(), HasSubstr("no IP address: \"weak one\" gave no DHCP lease"));
    EXPECT_THAT(log(), HasSubstr("connectResult: 1 \n"));
}

// A DHCP client without an answer runs until the bound the tool gave it: the
// join ends at its --timeout by the tool's clock, whatever is left for DHCP.
TEST_F(StackTest, ADhcpRunWithoutAnAnswerEndsAtTheTimeout) {
    wcdouble::wext().isAssociated = true;
    wcdouble::dhcp().hangs = true;
    // The time left for DHCP is under half a second, or has a fraction of one.
    const struct {
        std::vector<const char*> args;
        long long timeoutMs;
    } cases[] = {
        {{"join", "weak one", "--timeout", "2.4"}, 2400},
        {{"join", "weak one", "--hidden", "--timeout", "2.4"}, 2400},
        {{"join", "weak one", "--timeout", "3.7"}, 3700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        SCOPED_TRACE(c.args.back());
        const int renewsBefore = wcdouble::dhcp().renewCalls;
        m_blocks.associateAtStatus(2);
        m_err.str("");
        const Millis start = m_clock.now();

        EXPECT_EQ(3, run(c.args)) << m_err.str();

        const long long spent = (m_clock.now() - start).count();
        EXPECT_EQ(renewsBefore + 1, wcdouble::dhcp().renewCalls) << m_err.str();
        EXPECT_LE(spent, c.timeoutMs) << "the DHCP run outlasted --timeout";
        EXPECT_GE(spent, c.timeoutMs - 100);
        EXPECT_THAT(m_err.str(), HasSubstr("no IP configuration within"));
    }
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

TEST_F(StackTest, TheSupplicantsFlagsLabelEveryNetworkAndAJoinBeyondThemIsRefusedBeforeTheDriverHearsOfIt) {
    setScanResults(std::string(kHeading) + kStreet +
                   "02:00:00:00:03:03\t2412\t-30\t[WPA2-EAP-CCMP][ESS]\ttb-eap\n");

    ASSERT_EQ(0, run({"scan", "--json"})) << m_err.str();
    nlohmann::json aps = nlohmann::json::parse(m_out.str())["access_points"];
    std::map<std::string, std::string> labels;
    for (const nlohmann::json& ap : aps) {
        labels[ap["ssid"].get<std::string>()] =
            ap["security"].get<std::string>() + (ap["infrastructure"] ? "" : ", ad hoc");
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"tb-wpa2", "wpa2-psk"},
                                                  {"tb-sae", "wpa3-sae"},
                                                  {"tb-eap", "wpa2-enterprise"},
                                                  {"tb-wpa-mixed", "wpa/wpa2-psk"},
                                                  {"tb-wep40", "wep"},
                                                  {"tb-adhoc", "open, ad hoc"},
                                                  {"Joe's \"Bar\"", "open"},
                                                  {"", "open"}}),
              labels);

    wctest::writeFile(m_workDir.path() + "/key", "k4Z!q\n", 0600);
    struct Refusal {
        const char* ssid;
        const char* keyOption;
        const char* reason;
    } refusals[] = {
        {"tb-wpa2", "--wep-key-file",
         "\"tb-wpa2\" is a WPA2-PSK network: give its passphrase with --psk-file"},
        {"tb-sae", "--wep-key-file",
         "\"tb-sae\" is a WPA3-SAE network: give its passphrase with --psk-file, not a WEP key"},
        {"tb-eap", "--psk-file", "\"tb-eap\" is a WPA2-Enterprise (802.1X) network: join it with --eap"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.ssid);
        m_err.str("");
        EXPECT_EQ(1, run({"join", r.ssid, r.keyOption, "key"}));
        EXPECT_THAT(m_err.str(), HasSubstr(r.reason));
    }
    EXPECT_TRUE(wcdouble::wext().ssids.empty());
    EXPECT_TRUE(wcdouble::wext().keys.empty());
    EXPECT_TRUE(m_blocks.networks().empty());
}

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// IEEE 802.11's test vector for the passphrase; a Cyrillic name with its key in hexadecimal.
TEST_F(StackTest, AWpa2JoinHandsTheSupplicantOnlyTheKeyAndNoOutputShowsEitherSecret) {
    const std::string ieeeKey = "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e";
    const std::string hexKey = "00FF0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e";
    struct Case {
        const char* ssid;
        const char* line;
        std::string secret;
        std::string psk;          // what the network block must get, if anything
        std::string saePassword;  // the same, in hexadecimal
        const char* joined;
    } cases[] = {
        {"IEEE", "02:00:00:00:03:08\t2412\t-40\t[WPA2-PSK-CCMP][ESS]\tIEEE\n", "password", ieeeKey, "",
         "joined \"IEEE\" (02:00:00:00:03:08), wpa2-psk, in "},
        {"\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0",
         "02:00:00:00:03:06\t2412\t-45\t[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]\t"
         "\\xd0\\x9e\\xd0\\xb1\\xd1\\x89\\xd0\\xb0\\xd0\\xb3\\xd0\\xb0\n",
         hexKey, "00ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e", "",
         "joined \"\\xd0\\x9e\\xd0\\xb1\\xd1\\x89\\xd0\\xb0\\xd0\\xb3\\xd0\\xb0\" (02:00:00:00:03:06), "
         "wpa2-psk"},
        {"tb-sae", "", "Quiet street 7", "", "5175696574207374726565742037",
         "joined \"tb-sae\" (02:00:00:00:03:02), wpa3-sae, in "},
        {"tb-wpa3-transition", "02:00:00:00:03:05\t2412\t-40\t[WPA2-PSK+SAE-CCMP][ESS]\ttb-wpa3-transition\n",
         "Corner shop 42!", "a54d2b1e83e5ac0a0e448511523b2f3613adcb2792fb45ec90491165bf41887d",
         "436f726e65722073686f7020343221",
         "joined \"tb-wpa3-transition\" (02:00:00:00:03:05), wpa3-sae, in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secret);
        setScanResults(std::string(kHeading) + kStreet + c.line);
        wctest::writeFile(m_workDir.path() + "/passphrase", c.secret + "\n", 0600);
        m_out.str("");
        m_err.str("");
        const std::size_t mark = m_supplicant->commands().size();
        m_blocks.associateAtStatus(2);
        testing::internal::CaptureStdout();

        EXPECT_EQ(0, run({"join", c.ssid, "--psk-file", "passphrase"})) << m_err.str();

        const std::string deviceOut = testing::internal::GetCapturedStdout();
        EXPECT_THAT(m_out.str(), HasSubstr(c.joined));
        std::vector<std::string> commands = m_supplicant->commands();
        commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(mark));
        const std::string id = std::to_string(m_blocks.networks()[0].id);
        for (const auto& value : {std::make_pair(std::string("psk"), c.psk),
                                  std::make_pair(std::string("sae_password"), c.saePassword)}) {
            std::size_t withValue = 0;
            for (const std::string& command : commands) {
                EXPECT_EQ(0u, countOf(command, c.secret));
                withValue += value.second.empty() ? 0 : countOf(command, value.second);
            }
            EXPECT_EQ(value.second.empty() ? 0u : 1u, withValue);
            EXPECT_EQ(value.second.empty() ? 0 : 1,
                      std::count(commands.begin(), commands.end(),
                                 "SET_NETWORK " + id + " " + value.first + " " + value.second));
            for (const std::string& text : {m_out.str(), m_err.str(), deviceOut, log()}) {
                EXPECT_EQ(0u, countOf(text, c.secret));
                EXPECT_EQ(0u, value.second.empty() ? 0u : countOf(text, value.second.substr(0, 16)));
            }
        }
        EXPECT_TRUE(wcdouble::wext().keys.empty()) << "a WPA join sets no WEP key in the driver";
    }
}

// On the supplicant's events the scan's end and the association are seen as
// they happen, with no sleep on the engine's clock; a caller that does not
// wait on the events has the adapter sleep between its looks at the join.
TEST_F(StackTest, AWpa2JoinThatWaitsOnTheSupplicantsEventsSleepsNowhere) {
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "Corner shop 42!\n", 0600);
    Timing timing;
    timing.pollInterval = Millis(1);  // the one real wait, on the events connection
    for (bool isEventDriven : {true, false}) {
        SCOPED_TRACE(isEventDriven ? "waiting on the events" : "sleeping between polls");
        wcdouble::resetClock();
        m_blocks.associateAtStatus(2);

        EXPECT_EQ(0, run({"join", "tb-wpa2", "--psk-file", "passphrase"}, timing, isEventDriven))
            << m_err.str();

        EXPECT_EQ(isEventDriven, wcdouble::clock().sleeps == 0) << wcdouble::clock().sleeps << " sleeps";
        EXPECT_THAT(m_out.str(), HasSubstr("joined \"tb-wpa2\""));
        m_out.str("");
    }
}

TEST_F(StackTest, AWrongPassphraseFailsOnTheSupplicantsVerdictLongBeforeTheTimeout) {
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "not the passphrase\n", 0600);
    m_isKeyWrong = true;
    const Millis start = m_clock.now();

    EXPECT_EQ(1, run({"join", "tb-wpa2", "--psk-file", "passphrase", "--timeout", "30"}));

    EXPECT_LT((m_clock.now() - start).count(), 3000);
    EXPECT_THAT(m_err.str(), HasSubstr("\"tb-wpa2\" did not take the key (is the passphrase right?)"));
    EXPECT_TRUE(m_out.str().empty());
    EXPECT_TRUE(m_blocks.networks().empty()) << "the supplicant would try the wrong key again and again";
}

// What the tool says when a WPA join fails comes from what the adapter heard:
// not the passphrase for a network gone off the air or a supplicant that
// stopped answering; and nothing of the join stays with the supplicant.
TEST_F(StackTest, AFailedWPAJoinSaysWhatReallyHappened) {
    const struct {
        const char* name;
        std::atomic<bool>* fault;
        const char* reason;
    } cases[] = {
        {"off the air", &m_isOffAir,
         "\"tb-wpa2\" could not be reached: the supplicant no longer finds it (out of range or switched "
         "off?)"},
        {"the supplicant stops", &m_isFreezing,
         "the supplicant stopped answering during the join (control socket "},
    };
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "Corner shop 42!\n", 0600);
    Timing timing;
    timing.replyWait = Millis(20);  // a bound, not a wait: a stopped supplicant answers nothing
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_err.str("");
        *c.fault = true;
        const Millis start = m_clock.now();
        EXPECT_EQ(1, run({"join", "tb-wpa2", "--psk-file", "passphrase", "--timeout", "30"}, timing));
        *c.fault = false;
        EXPECT_LT((m_clock.now() - start).count(), 5000);
        EXPECT_THAT(m_err.str(), HasSubstr(c.reason));
        EXPECT_EQ(std::string::npos, m_err.str().find("passphrase right")) << m_err.str();
        // Once it reads again, the supplicant gets the end of the join: the events connection's DETACH last.
        m_supplicant->setFrozen(false);
        for (int wait = 0; wait < 2000 && m_supplicant->commands().back() != "DETACH"; wait++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ("DETACH", m_supplicant->commands().back());
        EXPECT_TRUE(m_blocks.networks().empty());
        EXPECT_TRUE(m_blocks.isDisconnected());
    }
}

// A WPA join that the DHCP step fails, the client refused or cut at --timeout,
// leaves as `leave` does: the supplicant is told to disconnect, keeps no block
// of ours and has the block the join disabled enabled again; the driver is
// told to drop the association and the lease is given up. The exit code and
// the closing line are the failure's, its seconds those when the leave began;
// a leave that does not finish (the driver keeps reporting the association)
// adds one line and ends within its own bound.
TEST_F(StackTest, AWpaJoinThatFailsAtDhcpLeavesNothingOfItsOwn) {
    const struct {
        const char* name;
        bool hangs;  // else the client is refused at once
        bool staysAssociated;
        const char* timeout;
        int code;
        const char* closing;  // after the seconds
    } cases[] = {
        {"no lease", false, false, "30", 1,
         " s: no IP address: \"tb-wpa2\" gave no DHCP lease: WIFICMD_FAILED"},
        {"no answer", true, false, "4", 3, " s: no IP configuration within 4 s: no DHCP lease came"},
        {"no lease, the driver stays associated", false, true, "30", 1,
         " s: no IP address: \"tb-wpa2\" gave no DHCP lease: WIFICMD_FAILED"},
    };
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "Corner shop 42!\n", 0600);
    m_isLeavingAfterFailure = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_blocks.clear();
        const int system = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
        m_blocks.associateAtStatus(2);
        wcdouble::wext().isAssociated = c.staysAssociated;
        wcdouble::dhcp().renewResult = false;
        wcdouble::dhcp().hangs = c.hangs;
        const int releases = wcdouble::dhcp().releaseCalls;
        const std::size_t mark = m_supplicant->commands().size();
        m_err.str("");
        const Millis start = m_clock.now();

        EXPECT_EQ(c.code, run({"join", "tb-wpa2", "--psk-file", "passphrase", "--timeout", c.timeout}))
            << m_err.str();

        const std::vector<wctest::FakeNetworkBlocks::Network> blocks = m_blocks.networks();
        ASSERT_EQ(1u, blocks.size()) << "a block of ours stays with the supplicant";
        EXPECT_EQ(system, blocks[0].id);
        EXPECT_TRUE(blocks[0].isEnabled) << "the system's block stays disabled";
        std::vector<std::string> commands = m_supplicant->commands();
        commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(mark));
        const auto selected = std::find_if(commands.begin(), commands.end(), [](const std::string& command) {
            return command.compare(0, 15, "SELECT_NETWORK ") == 0;
        });
        EXPECT_NE(commands.end(), std::find(selected, commands.end(), "DISCONNECT"));
        EXPECT_TRUE(m_blocks.isDisconnected());
        EXPECT_EQ(releases + 1, wcdouble::dhcp().releaseCalls) << "the lease is given up";
        EXPECT_TRUE(wcdouble::wext().requests.empty()) << "the leave goes through the supplicant alone";

        // "[  1.0s] leaving...", and the closing line "wifi-connect: failed after 1.0 s: ...".
        const std::string err = m_err.str();
        const std::size_t leaving = err.find("s] leaving...\n");
        ASSERT_NE(std::string::npos, leaving) << err;
        const std::string failedAt =
            err.substr(err.rfind('[', leaving) + 1, leaving - err.rfind('[', leaving) - 1);
        const std::string closing = err.substr(err.rfind('\n', err.size() - 2) + 1);
        EXPECT_EQ(std::string("wifi-connect: ") + (c.code == 3 ? "timed out" : "failed") + " after " +
                      failedAt.substr(failedAt.find_first_not_of(' ')) + c.closing + "\n",
                  closing);
        // The supplicant's leave ends on the supplicant's word: what the driver
        // still reports is for the closing check of a leave to read.
        EXPECT_EQ(0u, countOf(err, "the leave did not finish")) << err;
        EXPECT_LE((m_clock.now() - start).count(),
                  static_cast<long long>(std::stod(failedAt) * 1000.0) + 50 + kFailedJoinLeave.count());
    }
    wcdouble::dhcp().hangs = false;
    wcdouble::wext().isAssociated = false;
}

// Every way a run ends (run_ends.h) ends like a failure: a signal at any step
// of a join stops it at its next slice, and what the join set up is left
// through the tool's leave on a fresh adapter: our block gone, the system's
// block enabled again, a DHCP run told to stop (its client's group killed)
// and the lease given up; a join stopped in its scan changed nothing and
// leaves nothing. The exit code is the shell's: 128 + the signal.
TEST_F(StackTest, ASignalAtAnyStepOfAJoinLeavesNothingOfOurs) {
    enum Step { Scanning, Authenticating, DuringDhcp };
    const struct {
        const char* name;
        int signal;
        Step step;
    } cases[] = {
        {"SIGINT while scanning", SIGINT, Scanning},
        {"SIGTERM while scanning", SIGTERM, Scanning},
        {"SIGINT while authenticating", SIGINT, Authenticating},
        {"SIGHUP while authenticating", SIGHUP, Authenticating},
        {"SIGQUIT while authenticating", SIGQUIT, Authenticating},
        {"SIGTERM during DHCP", SIGTERM, DuringDhcp},
        {"SIGHUP during DHCP", SIGHUP, DuringDhcp},
        {"the reader gone during DHCP", SIGPIPE, DuringDhcp},
    };
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "Corner shop 42!\n", 0600);
    m_isLeavingAfterFailure = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_blocks.clear();
        const int system = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
        if (c.step == DuringDhcp) {
            m_blocks.associateAtStatus(2);
        }
        m_stop = 0;
        signalAt(c.step == Scanning ? "SCAN" : c.step == Authenticating ? "SELECT_NETWORK" : "", c.signal);
        wcdouble::dhcp().renewResult = true;
        wcdouble::dhcp().hangs = true;  // no lease would come before the bound
        wcdouble::dhcp().onRenew = [this, &c] {
            if (c.step == DuringDhcp) {
                m_stop = c.signal;
            }
        };
        const int releases = wcdouble::dhcp().releaseCalls;
        const int stopped = wcdouble::dhcp().stoppedRenewals;
        m_err.str("");
        m_out.str("");
        const Millis start = m_clock.now();

        EXPECT_EQ(128 + c.signal, run({"join", "tb-wpa2", "--psk-file", "passphrase"})) << m_err.str();

        const std::vector<wctest::FakeNetworkBlocks::Network> blocks = m_blocks.networks();
        ASSERT_EQ(1u, blocks.size()) << "a block of ours stays with the supplicant";
        EXPECT_EQ(system, blocks[0].id);
        EXPECT_TRUE(blocks[0].isEnabled) << "the system's block stays disabled";
        EXPECT_EQ(stopped + (c.step == DuringDhcp ? 1 : 0), wcdouble::dhcp().stoppedRenewals)
            << "the DHCP run is told to stop";
        EXPECT_EQ(releases + (c.step == Scanning ? 0 : 1), wcdouble::dhcp().releaseCalls)
            << "the lease is given up once the join asked for the authentication, not before";
        EXPECT_EQ("", m_out.str());
        const std::string err = m_err.str();
        EXPECT_THAT(err, HasSubstr(c.signal == SIGPIPE ? "s: the reader of the output went away\n"
                                                       : "s: stopped by " + runEndText(c.signal) + "\n"));
        EXPECT_EQ(0u, countOf(err, "the leave did not finish")) << err;
        // Within a poll of the signal, and the leave's own bound.
        EXPECT_LE((m_clock.now() - start).count(), 2000 + kFailedJoinLeave.count()) << err;
    }
    wcdouble::dhcp().hangs = false;
    wcdouble::dhcp().onRenew = nullptr;
    signalAt("", 0);
    m_stop = 0;
}

// A signal during a leave does not cut it short: the leave is what a stop
// does. It ends whole, and exits with the signal's code.
TEST_F(StackTest, ASignalDuringALeaveLetsItFinish) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(runEndText(signal));
        m_blocks.clear();
        const int system = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}}, false);
        m_blocks.add({{"ssid", "\"tb-wpa2\""}, {"id_str", "\"WiFiCardAdapter+ 0\""}});
        m_stop = 0;
        signalAt("LIST_NETWORKS", signal);
        const int releases = wcdouble::dhcp().releaseCalls;
        m_err.str("");

        EXPECT_EQ(128 + signal, run({"leave"})) << m_err.str();

        const std::vector<wctest::FakeNetworkBlocks::Network> blocks = m_blocks.networks();
        ASSERT_EQ(1u, blocks.size()) << "our block stays";
        EXPECT_EQ(system, blocks[0].id);
        EXPECT_TRUE(blocks[0].isEnabled);
        EXPECT_EQ(releases + 1, wcdouble::dhcp().releaseCalls);
        EXPECT_THAT(m_err.str(), HasSubstr("stopped by " + runEndText(signal)));
    }
    signalAt("", 0);
    m_stop = 0;
}

// keep's ends other than its clean stop, over the real adapters and the
// tool's leave: a hang-up in the first join, and a reader gone (`keep ... |
// head -n1`) before the link is lost. Each leaves: our block gone, the
// system's block enabled again, the lease given up; the exit code is 128 +
// the signal.
TEST_F(StackTest, KeepLeavesOnAHangUpAndOnItsReaderGone) {
    // The results' stream of the tool: a write after the first line finds the
    // reader gone, which ResultsBuf notes as SIGPIPE.
    struct HeadOfOne : std::streambuf {
        explicit HeadOfOne(volatile std::sig_atomic_t& stop) : m_stop(stop) {}
        int overflow(int c) override {
            if (m_isGone) {
                m_stop = SIGPIPE;
                return traits_type::eof();
            }
            written.push_back(static_cast<char>(c));
            m_isGone = c == '\n';
            return c;
        }
        volatile std::sig_atomic_t& m_stop;
        bool m_isGone = false;
        std::string written;
    };
    const struct {
        const char* name;
        bool isHangUp;  // else the reader goes after the first line and the link is lost at 3 s
        int code;
    } cases[] = {{"SIGHUP during the first join", true, 129},
                 {"the reader gone, then a lost link", false, 141}};
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "Corner shop 42!\n", 0600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_blocks.clear();
        const int system = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
        m_stop = 0;
        signalAt(c.isHangUp ? "SELECT_NETWORK" : "", SIGHUP);
        m_isAssociating = !c.isHangUp;
        wcdouble::wext().isAssociated = !c.isHangUp;
        const int releases = wcdouble::dhcp().releaseCalls;

        ScriptedClock clock;
        const Millis start = clock.now();
        clock.onSleep = [&](Millis now) {
            if (!c.isHangUp && now - start >= Millis(3000)) {
                wcdouble::wext().isAssociated = false;
            }
        };
        class Adapters : public AdapterSource {
        public:
            std::unique_ptr<WiFiCardAdapter> make() override {
                return std::unique_ptr<WiFiCardAdapter>(new WiFiCardAdapterSupplicantImp());
            }
        } adapters;
        Options options;
        std::vector<const char*> args = {"wifi-connect", "keep", "tb-wpa2", "--psk-file", "passphrase"};
        std::string error;
        ASSERT_TRUE(parseArguments(static_cast<int>(args.size()), args.data(), options, error)) << error;
        HeadOfOne head(m_stop);
        std::ostream out(&head);
        m_err.str("");
        int code;
        {
            Progress progress(clock, m_err);
            SystemKeySource keys(-1, -1);
            SupplicantFlags flags;
            EngineWaitBounds bounds;
            DriverLink link(ENGINE_INTERFACE_NAME, "");
            DeviceHooks device;
            device.flags = &flags;
            device.bounds = &bounds;
            const Timing timing;
            NetworkLeaver leaver(RunContext(options, clock, progress, timing, device), adapters);
            NetworkLeaver failedJoinLeaver(RunContext(options, clock, progress, timing, device), adapters,
                                           kFailedJoinLeave);
            DeviceHooks joins = device;
            joins.stop = &m_stop;
            joins.leaver = &failedJoinLeaver;
            KeepHooks hooks;
            hooks.link = &link;
            hooks.leaver = &leaver;
            code = runKeep(RunContext(options, clock, progress, timing, joins), KeepSetup(adapters, hooks),
                           keys, out);
        }

        EXPECT_EQ(c.code, code) << m_err.str();
        const std::vector<wctest::FakeNetworkBlocks::Network> blocks = m_blocks.networks();
        ASSERT_EQ(1u, blocks.size()) << "a block of ours stays with the supplicant";
        EXPECT_EQ(system, blocks[0].id);
        EXPECT_TRUE(blocks[0].isEnabled) << "the system's block stays disabled";
        EXPECT_EQ(releases + 1, wcdouble::dhcp().releaseCalls) << "the lease is given up";
        if (!c.isHangUp) {
            EXPECT_THAT(head.written, HasSubstr("joined \"tb-wpa2\""));
            EXPECT_THAT(m_err.str(),
                        HasSubstr(" s: the reader of the output went away; the network is left\n"));
        } else {
            EXPECT_EQ(std::string::npos, head.written.find("joined")) << head.written;
            EXPECT_THAT(m_err.str(), HasSubstr(" s by SIGHUP; the network is left\n"));
        }
        EXPECT_EQ(0, wcdouble::dhcp().liveConsoles);
    }
    signalAt("", 0);
    m_stop = 0;
    m_isAssociating = false;
    wcdouble::wext().isAssociated = false;
}

// keep over the real adapters: the driver's association is the link, the
// lease is renewed through the adapter's IP command, each join is a fresh
// adapter with a fresh scan, and nothing of one is left when it goes.
TEST_F(StackTest, KeepRenewsRejoinsAndLeaves) {
    // The engine's clock moves only when something sleeps: the world changes then.
    ScriptedClock clock;
    volatile std::sig_atomic_t stop = 0;
    const Millis start = clock.now();
    // The access point is off from 12 s to 15 s: the driver loses it, and the
    // supplicant reaches it again once it is back.
    clock.onSleep = [&](Millis now) {
        Millis t = now - start;
        const bool isOn = t < Millis(12000) || t >= Millis(15000);
        if (isOn && !m_isAssociating) {
            m_blocks.associate();
        }
        m_isAssociating = isOn;
        wcdouble::wext().isAssociated = isOn;
        if (t >= Millis(30000)) {
            stop = SIGTERM;  // keep's clean stop
        }
    };
    wcdouble::wext().isAssociated = true;
    m_isAssociating = true;
    wcdouble::dhcp().hasLeaseTime = true;
    wcdouble::dhcp().leaseSeconds = 10;

    class Adapters : public AdapterSource {
    public:
        int made = 0;
        std::unique_ptr<WiFiCardAdapter> make() override {
            ++made;
            return std::unique_ptr<WiFiCardAdapter>(new WiFiCardAdapterSupplicantImp());
        }
    } adapters;
    Options options;
    options.command = Command::Keep;
    options.ssid = "weak one";
    options.json = true;
    int code;
    {
        Progress progress(clock, m_err);
        SystemKeySource keys(-1, -1);
        SupplicantFlags flags;
        EngineWaitBounds bounds;
        DriverLink link(ENGINE_INTERFACE_NAME, "");
        DhcpLeaseTime lease;
        DeviceHooks device;
        device.flags = &flags;
        device.bounds = &bounds;
        device.stop = &stop;
        KeepHooks hooks;
        hooks.link = &link;
        hooks.lease = &lease;
        code = runKeep(RunContext(options, clock, progress, Timing(), device), KeepSetup(adapters, hooks),
                       keys, m_out);
    }
    EXPECT_EQ(0, code) << m_err.str();

    std::vector<std::string> events;
    std::istringstream lines(m_out.str());
    for (std::string line; std::getline(lines, line);) {
        events.push_back(nlohmann::json::parse(line)["event"]);
    }
    // Renewed at 5 s and 10 s, lost at 12 s, back at 15 s by the supplicant's
    // own reconnect (within keep's bound for it: no join of keep's, the lease
    // held), renewed at 15 s, 20 s and 25 s.
    EXPECT_EQ((std::vector<std::string>{"joined", "renewed", "renewed", "lost", "rejoined", "renewed",
                                        "renewed", "renewed", "stopped"}),
              events)
        << m_out.str() << m_err.str();
    EXPECT_EQ(1 + 5, wcdouble::dhcp().renewCalls);
    EXPECT_EQ(1, adapters.made);
    const std::vector<std::string> commands = m_supplicant->commands();
    EXPECT_EQ(1, std::count(commands.begin(), commands.end(), "SCAN"));
    EXPECT_EQ(0, wcdouble::wext().liveConsoles);
    EXPECT_EQ(0, wcdouble::dhcp().liveConsoles);
}

// keep hears the verdict of each join from that join's own adapter, through
// the mapping join uses, and gives up with the words join would say.
TEST_F(StackTest, KeepGivesUpWithTheSupplicantsVerdict) {
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "not the passphrase\n", 0600);
    m_isKeyWrong = true;
    class Adapters : public AdapterSource {
    public:
        std::unique_ptr<WiFiCardAdapter> make() override {
            return std::unique_ptr<WiFiCardAdapter>(new WiFiCardAdapterSupplicantImp());
        }
    } adapters;
    Options options;
    options.command = Command::Keep;
    options.ssid = "tb-wpa2";
    options.hasPskFile = true;
    options.pskFile = "passphrase";
    Progress progress(m_clock, m_err);
    SystemKeySource keys(-1, -1);
    SupplicantFlags flags;
    EngineWaitBounds bounds;
    AdapterVerdicts verdicts;
    AdapterSaePasswords sae;
    DeviceHooks device;
    device.flags = &flags;
    device.bounds = &bounds;
    device.verdicts = &verdicts;
    device.sae = &sae;

    EXPECT_EQ(1, runKeep(RunContext(options, m_clock, progress, Timing(), device), KeepSetup(adapters), keys,
                         m_out));

    EXPECT_THAT(
        m_out.str(),
        HasSubstr("] gave up: authentication failed: \"tb-wpa2\" did not take the key (is the passphrase "
                  "right?)\n"));
    EXPECT_TRUE(m_blocks.networks().empty());
}

// --bssid pins the join to its access point; without it the block only
// prefers the one chosen, and the supplicant may roam within the network.
TEST_F(StackTest, AGivenBssidPinsTheJoinAndAChosenOneIsAPreference) {
    setScanResults(std::string(kHeading) + kStreet);
    wctest::writeFile(m_workDir.path() + "/passphrase", "Corner shop 42!\n", 0600);
    const struct {
        std::vector<const char*> args;
        const char* field;
        const char* other;
    } cases[] = {
        {{"join", "tb-wpa2", "--psk-file", "passphrase", "--bssid", "02:00:00:00:03:00"},
         "bssid",
         "bssid_hint"},
        {{"join", "tb-wpa2", "--psk-file", "passphrase"}, "bssid_hint", "bssid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        m_blocks.clear();
        m_blocks.associateAtStatus(2);

        ASSERT_EQ(0, run(c.args)) << m_err.str();

        const std::vector<wctest::FakeNetworkBlocks::Network> blocks = m_blocks.networks();
        ASSERT_EQ(1u, blocks.size());
        ASSERT_EQ(1u, blocks[0].fields.count(c.field));
        EXPECT_EQ("02:00:00:00:03:00", blocks[0].fields.at(c.field));
        EXPECT_EQ(0u, blocks[0].fields.count(c.other));
    }
}

// leave leaves through the supplicant alone; leave --wext then resets what
// the driver's path set, through the Wireless Extensions.
TEST_F(StackTest, OnlyALeaveOfTheDriversPathWritesToTheDriver) {
    ASSERT_EQ(0, run({"leave"})) << m_err.str();
    EXPECT_TRUE(wcdouble::wext().requests.empty());

    ASSERT_EQ(0, run({"leave", "--wext"})) << m_err.str();
    EXPECT_EQ((std::vector<std::string>{"disassociate", "essid ", "key off"}), wcdouble::wext().requests);
    EXPECT_EQ(1, wcdouble::disassociateCalls());

    wcdouble::wext().requests.clear();
    wcdouble::wext().setkeyoffResult = -5;
    m_err.str("");
    EXPECT_EQ(1, run({"leave", "--wext"}));
    EXPECT_EQ((std::vector<std::string>{"disassociate", "essid ", "key off"}), wcdouble::wext().requests)
        << "every step, whatever the one before";
    EXPECT_THAT(m_err.str(), HasSubstr("failed after 0.0 s: the driver refused to turn the WEP key off\n"));
}

// The check before join --wext, through the engine's console, on the
// supplicant's own replies to STATUS and LIST_NETWORKS.
TEST_F(StackTest, TheDriversPathIsRefusedWhileTheSupplicantHoldsTheInterface) {
    EngineSupplicantQuery supplicant;
    EXPECT_EQ("", supplicantInTheWay(supplicant, "wlan0", "")) << "as the device's start-up leaves it";

    m_blocks.add({{"ssid", "\"office\""}}, false);
    EXPECT_EQ("", supplicantInTheWay(supplicant, "wlan0", ""));

    const int home = m_blocks.add({{"ssid", "\"home\""}});
    EXPECT_EQ(
        "--wext needs the supplicant off the interface (the supplicant is DISCONNECTED, 1 network "
        "enabled): run \"wpa_cli -i wlan0 disable_network all\" first",
        supplicantInTheWay(supplicant, "wlan0", ""));

    std::string reply;
    ASSERT_TRUE(supplicant.ask("SELECT_NETWORK " + std::to_string(home), reply));
    m_blocks.associate();
    EXPECT_THAT(supplicantInTheWay(supplicant, "wlan0", ""),
                HasSubstr("(the supplicant is COMPLETED, 1 network enabled): run \"wpa_cli -i wlan0 "
                          "disconnect\" and \"wpa_cli -i wlan0 disable_network all\" first"));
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

namespace wificonnect {
namespace {

// keep's link is the driver's association with the network it holds: the
// supplicant going on to a network of its own once ours is gone is a loss,
// though the driver is associated; another access point of ours is not.
TEST(DriverLinkTest, TheLinkIsUpOnTheNetworkHeldAlone) {
    const unsigned char ours[6] = {2, 0, 0, 0, 3, 0};
    const unsigned char other[6] = {2, 0, 0, 0, 3, 1};
    const struct {
        const char* name;
        bool isAssociated;
        const unsigned char* bssid;
        const char* essid;
        const char* held;
        bool isUp;
    } cases[] = {
        {"on ours", true, ours, "tb-wpa2", "tb-wpa2", true},
        {"moved to another access point of ours", true, other, "tb-wpa2", "tb-wpa2", true},
        {"on the supplicant's own network", true, other, "tb-open", "tb-wpa2", false},
        {"a name that only starts like ours", true, other, "tb-wpa2-hex", "tb-wpa2", false},
        {"not associated", false, nullptr, "", "tb-wpa2", false},
        {"the driver tells no name", true, ours, "", "tb-wpa2", true},
        {"any network", true, other, "tb-open", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wcdouble::resetAdapterSeams();
        wcdouble::wext().isAssociated = c.isAssociated;
        if (c.bssid != nullptr) {
            std::memcpy(wcdouble::wext().link.bssid, c.bssid, 6);
        }
        wcdouble::wext().link.essid = c.essid;
        DriverLink link(ENGINE_INTERFACE_NAME, c.held);
        EXPECT_EQ(c.isUp, link.isUp());
    }
}

}  // namespace
}  // namespace wificonnect
