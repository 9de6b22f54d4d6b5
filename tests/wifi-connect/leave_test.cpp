// The leave against a double of the adapter: the deauthentication pair and
// what the link still holds afterwards.
#include "command_fixture.h"

namespace wificonnect {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

FakeStatusSources::State linkState(bool isAssociated, bool hasAddress) {
    FakeStatusSources::State state;
    std::memset(&state.driver, 0, sizeof(state.driver));
    if (isAssociated) {
        const UINT8 bssid[6] = {2, 0, 0, 0, 3, 0};
        std::memcpy(state.driver.bssid, bssid, 6);
        std::memcpy(state.driver.essid, "tb-wpa2", 7);
        state.driver.essidLength = 7;
        state.driver.isAssociated = true;
    }
    state.reply = "wpa_state=DISCONNECTED\n";
    if (hasAddress) {
        state.ip.hasAddress = true;
        const UINT8 address[4] = {198, 18, 12, 148};
        std::memcpy(state.ip.address, address, 4);
    }
    return state;
}

// A leave reads the link, leaves through the adapter's deauthentication pair
// and reads the link again: done only when nothing of it remains.
TEST_F(CommandTest, ALeaveGoesThroughTheAdapterAndSaysWhatRemains) {
    struct Case {
        const char* name;
        bool wasAssociated;
        WiFiCmdResult sendResult;
        int waitPolls;
        WiFiCmdResult verdict;
        FakeStatusSources::State after;
        int code;
        const char* said;  // on stdout when done, else the closing line
    } cases[] = {
        {"left", true, WIFICMD_SUCCESS, 2, WIFICMD_SUCCESS, linkState(false, false), 0,
         "left \"tb-wpa2\" (02:00:00:00:03:00)\nwlan0: not associated, no address\n"},
        {"nothing to leave", false, WIFICMD_SUCCESS, 0, WIFICMD_SUCCESS, linkState(false, false), 0,
         "left nothing: wlan0 was not associated\nwlan0: not associated, no address\n"},
        {"a step missed", true, WIFICMD_SUCCESS, 1, WIFICMD_FAILED, linkState(false, true), 1,
         "the leave missed a step (the log tells which): wlan0 still holds 198.18.12.148"},
        {"still associated", true, WIFICMD_SUCCESS, 1, WIFICMD_SUCCESS, linkState(true, false), 1,
         "wlan0 is still associated with \"tb-wpa2\" (02:00:00:00:03:00)"},
        {"the driver never lets go", true, WIFICMD_SUCCESS, -1, WIFICMD_SUCCESS, linkState(true, true), 3,
         "timed out after 2.0 s: the driver still reported the association after 2 s"},
        {"no such pair", true, WIFICMD_NOT_SUPPORTED, 0, WIFICMD_SUCCESS, linkState(true, true), 1,
         "the adapter cannot leave a network"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter leaving{clock};
        leaving.deauthSendResult = c.sendResult;
        leaving.deauthWaitPolls = c.waitPolls;
        leaving.deauthVerdict = c.verdict;
        FakeStatusSources link;
        link.states = {linkState(c.wasAssociated, c.wasAssociated), c.after};
        FakeBounds leaveBounds{leaving};
        DeviceHooks h;
        h.bounds = &leaveBounds;
        h.status = &link;
        out.str("");
        err.str("");
        Progress progress(clock, err);

        EXPECT_EQ(c.code, runLeave(RunContext(parse({"--interface", "wlan0", "leave", "--timeout", "2"}),
                                              clock, progress, Timing(), h),
                                   &leaving, out));

        EXPECT_EQ(c.wasAssociated, leaving.hasDeauthBssid) << "the BSSID of the link, when there was one";
        if (c.code == 0) {
            EXPECT_EQ(c.said, out.str());
            EXPECT_EQ(2, link.reads) << "before and after";
        } else {
            EXPECT_THAT(lastLine(), HasSubstr(c.said));
            EXPECT_EQ("", out.str());
        }
        EXPECT_THAT(leaveBounds.replies, Not(::testing::IsEmpty())) << "every wait inside is bounded";
    }
}

// The link on a network of that name and with that address, if any ("" for none).
FakeStatusSources::State linkOn(const std::string& ssid, UINT8 bssidByte, const std::string& address) {
    FakeStatusSources::State state = linkState(false, false);
    if (!ssid.empty()) {
        const UINT8 bssid[6] = {2, 0, 0, 0, 9, bssidByte};
        std::memcpy(state.driver.bssid, bssid, 6);
        std::memcpy(state.driver.essid, ssid.data(), ssid.size());
        state.driver.essidLength = static_cast<int>(ssid.size());
        state.driver.isAssociated = true;
        state.reply = "wpa_state=COMPLETED\n";
    }
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) == 4) {
        state.ip.hasAddress = true;
        const UINT8 bytes[4] = {static_cast<UINT8>(a), static_cast<UINT8>(b), static_cast<UINT8>(c),
                                static_cast<UINT8>(d)};
        std::memcpy(state.ip.address, bytes, 4);
    }
    return state;
}

// A leave is about our network: the supplicant may go back to a network of
// its own afterwards, and that network may give the interface an address.
// What remains is an association with the network left, or an address that
// nothing but our network gave: held with no network at all, or the one held
// before the leave.
TEST_F(CommandTest, ALeaveEndsOnceOurNetworkIsGoneWhateverTheSupplicantJoinsAfter) {
    struct Case {
        const char* name;
        FakeStatusSources::State before;
        FakeStatusSources::State after;
        int code;
        const char* said;  // on stdout when done, else the closing line
    } cases[] = {
        {"back on its own network, with its own address", linkOn("ours", 1, "198.18.12.148"),
         linkOn("home", 2, "10.0.0.7"), 0,
         "left \"ours\" (02:00:00:00:09:01)\n"
         "wlan0: on the supplicant's own network \"home\" (02:00:00:00:09:02), address 10.0.0.7\n"},
        {"back on its own network, no address yet", linkOn("ours", 1, "198.18.12.148"), linkOn("home", 2, ""),
         0,
         "left \"ours\" (02:00:00:00:09:01)\n"
         "wlan0: on the supplicant's own network \"home\" (02:00:00:00:09:02), no address\n"},
        {"nothing left before, its own network after", linkOn("", 0, ""), linkOn("home", 2, "10.0.0.7"), 0,
         "left nothing: wlan0 was not associated\n"
         "wlan0: on the supplicant's own network \"home\" (02:00:00:00:09:02), address 10.0.0.7\n"},
        {"our network under another access point", linkOn("ours", 1, ""), linkOn("ours", 3, ""), 1,
         "wlan0 is still associated with \"ours\" (02:00:00:00:09:03)"},
        {"its own network, but our address kept", linkOn("ours", 1, "198.18.12.148"),
         linkOn("home", 2, "198.18.12.148"), 1, "wlan0 still holds 198.18.12.148 from before the leave"},
        {"no network, an address all the same", linkOn("ours", 1, "198.18.12.148"), linkOn("", 0, "10.0.0.7"),
         1, "wlan0 still holds 10.0.0.7"},
        {"our network and our address", linkOn("ours", 1, "198.18.12.148"),
         linkOn("ours", 1, "198.18.12.148"), 1,
         "wlan0 is still associated with \"ours\" (02:00:00:00:09:01) and still holds 198.18.12.148"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter leaving{clock};
        FakeStatusSources link;
        link.states = {c.before, c.after};
        DeviceHooks h;
        h.status = &link;
        out.str("");
        err.str("");
        Progress progress(clock, err);

        EXPECT_EQ(c.code,
                  runLeave(RunContext(parse({"--interface", "wlan0", "leave"}), clock, progress, Timing(), h),
                           &leaving, out));

        if (c.code == 0) {
            EXPECT_EQ(c.said, out.str());
        } else {
            EXPECT_THAT(lastLine(), HasSubstr(c.said));
            EXPECT_EQ("", out.str());
        }
    }
}

// leave --wext: the supplicant's leave, then the driver's settings of the
// path, each step whatever became of the one before; a refused one fails it.
TEST_F(CommandTest, ALeaveOfTheDriversPathResetsTheDriverAfterTheSupplicant) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        std::vector<std::string> refused;
        int deauthWaitPolls;
        int code;
        bool isReset;
        const char* said;  // the closing line, when it fails
    } cases[] = {
        {"every step taken", {"leave", "--wext"}, {}, 1, 0, true, ""},
        {"without --wext the driver is the supplicant's", {"leave"}, {"to clear the ESSID"}, 1, 0, false, ""},
        {"the ESSID kept",
         {"leave", "--wext"},
         {"to clear the ESSID"},
         1,
         1,
         true,
         "failed after 0.1 s: the driver refused to clear the ESSID"},
        {"two steps refused",
         {"leave", "--wext"},
         {"to drop the association", "to turn the WEP key off"},
         1,
         1,
         true,
         "the driver refused to drop the association, to turn the WEP key off"},
        {"the supplicant's leave runs out of time",
         {"leave", "--wext", "--timeout", "1"},
         {"to turn the WEP key off"},
         -1,
         3,
         true,
         "the driver still reported the association after 1 s; the driver refused to turn the WEP key off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAdapter leaving{clock};
        leaving.deauthWaitPolls = c.deauthWaitPolls;
        FakeDriverReset reset(leaving);
        reset.refused = c.refused;
        FakeStatusSources link;
        link.states = {linkState(true, true), linkState(false, false)};
        DeviceHooks h;
        h.status = &link;
        h.driverReset = &reset;
        out.str("");
        err.str("");
        Progress progress(clock, err);

        EXPECT_EQ(c.code, runLeave(RunContext(parse(c.args), clock, progress, Timing(), h), &leaving, out));

        const std::vector<std::string> steps = leaving.steps();
        const auto at = std::find(steps.begin(), steps.end(), "driver reset");
        EXPECT_EQ(c.isReset, at != steps.end());
        if (c.isReset) {
            EXPECT_EQ(1, std::count(steps.begin(), steps.end(), "driver reset"));
            EXPECT_EQ((std::vector<std::string>{"SendDeauthCmd", "RecvDeauthRsp", "driver reset"}), steps)
                << "after the supplicant's leave";
        }
        if (c.code == 0) {
            EXPECT_THAT(out.str(), HasSubstr("not associated, no address"));
        } else {
            EXPECT_THAT(lastLine(), HasSubstr(c.said));
        }
    }
}

}  // namespace
}  // namespace wificonnect
