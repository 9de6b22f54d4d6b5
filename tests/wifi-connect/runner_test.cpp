// What every command shares: the device layer's prints relayed, the bounds
// of --timeout on the waits inside the device layer, and the ends of a run.
#include "command_fixture.h"

namespace wificonnect {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(CommandTest, DeviceOutputIsRelayedEscapedWithItsTime) {
    Progress progress(clock, err);
    progress.deviceOutput("eth1 is an wireless interface\npssid: \x1b[2Jevil\npart");

    progress.relayDeviceOutput();
    EXPECT_EQ("[  0.0s] device: eth1 is an wireless interface\n[  0.0s] device: pssid: \\x1b[2Jevil\n",
              err.str());

    progress.deviceOutput("ial\n");
    clock.advance(Millis(1500));
    progress.relayDeviceOutput();
    progress.deviceOutput("tail!");
    progress.relayDeviceOutput();
    progress.finishDeviceOutput();
    EXPECT_THAT(err.str(), HasSubstr("[  1.5s] device: partial\n[  1.5s] device: tail!\n"));
}

// keep relays for days: each relay shows what came since the last one, and
// what comes after is relayed as before.
TEST_F(CommandTest, DeviceOutputIsRelayedOnceEach) {
    Progress progress(clock, err);
    const std::string line = "pssid: " + std::string(90, 'x') + "\n";
    for (int i = 0; i < 200; ++i) {
        progress.deviceOutput(line);
        progress.relayDeviceOutput();
    }
    EXPECT_EQ(200, countOf("device: pssid: x"));
    progress.deviceOutput("last\n");
    progress.relayDeviceOutput();
    EXPECT_THAT(err.str(), HasSubstr("device: last\n"));
    progress.relayDeviceOutput();
    EXPECT_EQ(200, countOf("device: pssid: x")) << "nothing relayed twice";
}

// --timeout bounds every wait, also those inside the device layer: a stopped
// supplicant holds each console call for its whole reply bound, a DHCP client
// without an answer runs for its whole bound.
TEST_F(CommandTest, TheTimeoutBoundsTheWaitsInsideTheDeviceLayer) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        bool supplicantStopped;
        bool dhcpHangs;
        long long bound;  // ms
        const char* reason;
        long long dhcpEndsEarly = 0;
    } cases[] = {
        {"scan, supplicant stopped",
         {"scan", "--timeout", "2"},
         true,
         false,
         2000,
         "the supplicant did not accept the scan"},
        {"join, supplicant stopped",
         {"join", "Cafe", "--timeout", "3"},
         true,
         false,
         3000,
         "the supplicant did not accept the scan"},
        {"join, no DHCP answer",
         {"join", "Cafe", "--timeout", "4"},
         false,
         true,
         4000,
         "no IP configuration within 4 s: no DHCP lease came"},
        {"join, the DHCP run cut at the second below the bound",
         {"join", "Cafe", "--timeout", "4"},
         false,
         true,
         3600,
         "no IP configuration within 4 s: no DHCP lease came",
         400},
        // The driver's path does not see whether a hidden network is there at all.
        {"hidden join through the driver, no DHCP answer",
         {"join", "Nowhere", "--hidden", "--wext", "--timeout", "4"},
         false,
         true,
         4000,
         "no IP configuration within 4 s: no DHCP lease came: the hidden network may be out of range or its "
         "name "
         "wrong"},
        {"hidden join, no DHCP answer",
         {"join", "Nowhere", "--hidden", "--timeout", "4"},
         false,
         true,
         4000,
         "no IP configuration within 4 s: no DHCP lease came\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock caseClock;
        FakeAdapter caseAdapter(caseClock);
        caseAdapter.scans = {{makeAP("Cafe", 1, 60)}};
        caseAdapter.authPollsToAssociate = 5;  // 2.5 s: DHCP starts near the bound
        caseAdapter.supplicantStopped = c.supplicantStopped;
        caseAdapter.dhcpHangs = c.dhcpHangs;
        caseAdapter.dhcpEndsEarly = Millis(c.dhcpEndsEarly);
        FakeBounds caseBounds(caseAdapter);
        DeviceHooks caseHooks;
        caseHooks.bounds = &caseBounds;
        FakeKeySource caseKeys;
        std::ostringstream caseOut, caseErr;
        Options options = parse(c.args);
        Progress progress(caseClock, caseErr);
        Millis start = caseClock.now();

        int code = options.command == Command::Scan
                       ? runScan(RunContext(options, caseClock, progress, Timing(), caseHooks), &caseAdapter,
                                 caseOut)
                       : runJoin(RunContext(options, caseClock, progress, Timing(), caseHooks), &caseAdapter,
                                 caseKeys, caseOut);

        EXPECT_EQ(3, code) << caseErr.str();
        long long spent = (caseClock.now() - start).count();
        EXPECT_GE(spent, c.bound);
        EXPECT_LE(spent, c.bound + 100);
        EXPECT_THAT(caseErr.str(), HasSubstr(c.reason));
        for (Millis b : caseBounds.replies) {
            EXPECT_LE(b.count(), 5000);
        }
        for (Millis b : caseBounds.dhcps) {
            EXPECT_LE(b.count(), 12000);
        }
    }
}

TEST_F(CommandTest, WithTimeToSpareTheDeviceLayerKeepsItsOwnWaits) {
    adapter.scans = {{makeAP("Cafe", 1, 60)}};
    ASSERT_EQ(0, join({"Cafe"}));
    ASSERT_FALSE(bounds.replies.empty());
    EXPECT_EQ(5000, bounds.replies.front().count());
    EXPECT_EQ(12000, bounds.dhcps.back().count());
}

// Every end of a run on the tool's fakes: a signal (or the reader gone) at
// each step stops the command at its next poll. A join that asked for the
// authentication is left through the Leaver (a stopped DHCP run first told
// to stop: the hanging client ends at once); one stopped in its scan changed
// nothing and is not. A leave is not cut short. The exit code is 128 + the
// signal, the closing line says what ended the run.
TEST_F(CommandTest, EveryEndOfARunStopsItAndLeavesWhatAJoinSetUp) {
    struct CountingLeaver : Leaver {
        void leave(WiFiCardAdapter*) override { ++leaves; }
        int leaves = 0;
    };
    const struct {
        const char* name;
        const char* command;
        const char* step;  // the adapter call that the signal comes before
        int signal;
        int leaves;
        bool isDhcpStopped;
    } cases[] = {
        {"SIGINT while scanning", "join", "RecvScanRsp", SIGINT, 0, false},
        {"SIGTERM while scanning", "scan", "RecvScanRsp", SIGTERM, 0, false},
        {"SIGHUP while authenticating", "join", "RecvAuthRsp", SIGHUP, 1, false},
        {"SIGQUIT while authenticating", "join", "RecvAuthRsp", SIGQUIT, 1, false},
        {"SIGTERM during DHCP", "join", "RecvIPConfigRsp", SIGTERM, 1, true},
        {"the reader gone during DHCP", "join", "RecvIPConfigRsp", SIGPIPE, 1, true},
        {"SIGINT while leaving", "leave", "RecvDeauthRsp", SIGINT, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter fresh(clock);
        fresh.scans = {{makeAP("Cafe", 1, 80)}};
        fresh.ipConfig = adapter.ipConfig;
        fresh.dhcpHangs = true;
        fresh.ipWaitPolls = 0;
        fresh.deauthWaitPolls = 2;
        volatile std::sig_atomic_t stop = 0;
        Millis signalled{0};
        fresh.onCall = [&](const std::string& call) {
            if (call == c.step && stop == 0) {
                stop = c.signal;
                signalled = clock.now();
            }
        };
        FakeBounds freshBounds(fresh);
        CountingLeaver leaver;
        DeviceHooks h = hooks();
        h.bounds = &freshBounds;
        h.stop = &stop;
        h.leaver = &leaver;
        std::vector<const char*> args = {c.command};
        if (std::string(c.command) == "join") {
            args.push_back("Cafe");
        }
        Options options = parse(args);
        err.str("");
        out.str("");
        Progress progress(clock, err);
        int code;
        if (options.command == Command::Join) {
            code = runJoin(RunContext(options, clock, progress, Timing(), h), &fresh, keys, out);
        } else if (options.command == Command::Scan) {
            code = runScan(RunContext(options, clock, progress, Timing(), h), &fresh, out);
        } else {
            code = runLeave(RunContext(options, clock, progress, Timing(), h), &fresh, out);
        }

        EXPECT_EQ(128 + c.signal, code) << err.str();
        EXPECT_EQ(c.leaves, leaver.leaves);
        EXPECT_EQ(c.isDhcpStopped, fresh.isDhcpStopped) << "the DHCP console is told to stop";
        if (options.command != Command::Leave) {
            EXPECT_EQ(&stop, fresh.dhcpStop) << "the stop flag reaches the DHCP console";
        }
        EXPECT_THAT(lastLine(), ::testing::StartsWith("wifi-connect: failed after "));
        EXPECT_THAT(lastLine(),
                    ::testing::EndsWith(c.signal == SIGPIPE ? " s: the reader of the output went away"
                                                            : " s: stopped by " + runEndText(c.signal)));
        EXPECT_LE((clock.now() - signalled).count(), 500) << "within a poll of the signal";
        if (options.command == Command::Leave) {
            EXPECT_THAT(fresh.steps(), ::testing::ElementsAre("SendDeauthCmd", "RecvDeauthRsp"))
                << "the leave goes on to its end";
            EXPECT_EQ(3, std::count(fresh.calls.begin(), fresh.calls.end(), "RecvDeauthRsp"));
        }
    }
}

}  // namespace
}  // namespace wificonnect
