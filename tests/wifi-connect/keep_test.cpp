// keep's decisions against adapters that live in a scripted world (an access
// point switched off and on, a DHCP server that stops answering, a signal), on
// a clock that only moves when keep or an adapter sleeps. The joins are the
// tool's real ones.
#include "commands/keep/keep.h"
#include "secrets/held_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fakes.h"

namespace wificonnect {
namespace {

using ::testing::ElementsAreArray;

struct Window {
    Millis from;
    Millis to;  // excluded
};

const Millis kNever{LLONG_MAX / 2};

struct World : FakeClock {
    // From the start of the run.
    std::vector<Window> apOff;        // off the air: missing from scans, no association, the link down
    std::vector<Window> linkOff;      // the link down, the access point still there
    std::vector<Window> assocOff;     // seen in scans, but no association comes
    std::vector<Window> dhcpOff;      // no lease
    std::vector<Window> authFails;    // the supplicant ends each authentication with a verdict
    std::vector<Window> authRefused;  // the adapter refuses the authentication's settings
    std::vector<Window> onOtherAP;    // the link on another access point of the network (BSSID ...:04)
    bool isBssidTold = true;          // the link says which access point it is on
    // The supplicant joins our block again by itself once the link can be up;
    // false: it holds no block of ours (restarted), and the link stays down
    // after a loss until keep joins again.
    bool isSupplicantReconnecting = true;
    bool isDownSinceJoin = false;
    std::vector<Millis> airScans;  // when keep asked the supplicant for a scan
    UINT32 leaseSeconds = 3600;    // 0: the lease does not say
    Millis signalAt = kNever;      // the first sleep past it brings the signal
    int signalInJoin = 0;          // or the authentication of this join (1: the first) does

    int signalNumber = SIGTERM;  // the signal that comes: SIGINT or SIGTERM are keep's clean stop
    volatile std::sig_atomic_t stop = 0;
    Millis start = now();
    Millis signalled = kNever;
    std::vector<Millis> joins;     // when each join began (a fresh adapter)
    std::vector<Millis> renewals;  // when each renewal began
    std::vector<std::vector<UINT8>> pskSends;
    int leaves = 0;
    bool leftWithAdapter = false;

    Millis since() { return now() - start; }
    bool within(const std::vector<Window>& windows) {
        for (const Window& w : windows) {
            if (since() >= w.from && since() < w.to) {
                return true;
            }
        }
        return false;
    }
    bool apOn() { return !within(apOff); }
    void signal() {
        if (!stop) {
            stop = signalNumber;
            signalled = since();
        }
    }
    void sleepFor(Millis duration) override {
        FakeClock::sleepFor(duration);
        if (since() >= signalAt) {
            signal();
        }
    }
};

class WorldAdapter : public FakeAdapter {
public:
    explicit WorldAdapter(World& world) : FakeAdapter(world), m_world(world), m_join(world.joins.size()) {
        scanWaitPolls = 0;  // a failed join takes no time: the pauses between joins are keep's alone
        authPollsToAssociate = 1;
        ipWaitPolls = 0;
        const UINT8 address[4] = {192, 168, 7, 23}, mask[4] = {255, 255, 255, 0};
        std::memcpy(ipConfig.m_IPAddress, address, 4);
        std::memcpy(ipConfig.m_SubNet, mask, 4);
    }

    AuthType_SSID auth = AuthType_None;

    WiFiCmdResult SendScanCmd(WiFiScanCmdRequest* request) override {
        scans = {m_world.apOn() ? std::vector<WiFiScanCmdResult>{makeAP("Cafe", 3, 70, auth)}
                                : std::vector<WiFiScanCmdResult>{}};
        return FakeAdapter::SendScanCmd(request);
    }
    WiFiCmdResult SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* request) override {
        m_world.pskSends.emplace_back(request->m_WPAPSKKey,
                                      request->m_WPAPSKKey + sizeof(request->m_WPAPSKKey));
        return FakeAdapter::SendSetWPAPSKKeyCmd(request);
    }
    WiFiCmdResult SendAuthCmd(WiFiAuthCmdRequest* request) override {
        authSendResult = m_world.within(m_world.authRefused) ? WIFICMD_FAILED : WIFICMD_SUCCESS;
        return FakeAdapter::SendAuthCmd(request);
    }
    WiFiCmdResult RecvAuthRsp() override {
        authVerdict = m_world.within(m_world.authFails) ? WIFICMD_FAILED : WIFICMD_SUCCESS;
        if (static_cast<int>(m_join) == m_world.signalInJoin) {
            m_world.signal();
        }
        authPollsToAssociate = m_world.apOn() && !m_world.within(m_world.assocOff) ? 1 : -1;
        return FakeAdapter::RecvAuthRsp();
    }
    WiFiCmdResult SendIPConfigCmd(WiFiIPConfig* request) override {
        if (GetConnectedState()) {
            m_world.renewals.push_back(m_world.since());
        }
        return FakeAdapter::SendIPConfigCmd(request);
    }
    WiFiCmdResult RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL isNeedAuth) override {
        ipResult = m_world.apOn() && !m_world.within(m_world.dhcpOff) ? WIFICMD_SUCCESS : WIFICMD_FAILED;
        return FakeAdapter::RecvIPConfigRsp(ppIPConfig, isNeedAuth);
    }

private:
    World& m_world;
    std::size_t m_join;  // 1 for the first
};

class WorldAdapters : public AdapterSource {
public:
    explicit WorldAdapters(World& world) : m_world(world) {}
    AuthType_SSID auth = AuthType_None;
    std::unique_ptr<WiFiCardAdapter> make() override {
        m_world.joins.push_back(m_world.since());
        m_world.isDownSinceJoin = false;
        auto adapter = std::make_unique<WorldAdapter>(m_world);
        adapter->auth = auth;
        return adapter;
    }

private:
    World& m_world;
};

class WorldLink : public LinkWatch {
public:
    explicit WorldLink(World& world) : m_world(world) {}
    bool isUp() override {
        const bool canBeUp = m_world.apOn() && !m_world.within(m_world.linkOff);
        m_world.isDownSinceJoin = m_world.isDownSinceJoin || !canBeUp;
        const bool isUp = canBeUp && (m_world.isSupplicantReconnecting || !m_world.isDownSinceJoin);
        // As the driver's link: its access point as of this look.
        m_seen = static_cast<UINT8>(m_world.within(m_world.onOtherAP) ? 4 : 3);
        m_isSeen = isUp && m_world.isBssidTold;
        return isUp;
    }
    bool readAccessPoint(UINT8 bssid[6]) override {
        const UINT8 ours[6] = {0x02, 0, 0, 0, 0, m_seen};
        std::memcpy(bssid, ours, 6);
        return m_isSeen;
    }

private:
    World& m_world;
    UINT8 m_seen = 3;
    bool m_isSeen = false;
};

class WorldLease : public LeaseTime {
public:
    explicit WorldLease(World& world) : m_world(world) {}
    bool read(Millis& lease) override {
        lease = Millis(m_world.leaseSeconds * 1000LL);
        return m_world.leaseSeconds != 0;
    }

private:
    World& m_world;
};

class WorldLeaver : public Leaver {
public:
    explicit WorldLeaver(World& world) : m_world(world) {}
    void leave(WiFiCardAdapter* adapter) override {
        ++m_world.leaves;
        m_world.leftWithAdapter = adapter != nullptr;
    }

private:
    World& m_world;
};

class WorldAirScan : public AirScan {
public:
    explicit WorldAirScan(World& world) : m_world(world) {}
    OwnBlock scan() override {
        m_world.airScans.push_back(m_world.since());
        return m_world.isSupplicantReconnecting ? OwnBlock::Held : OwnBlock::Gone;
    }

private:
    World& m_world;
};

class FixedJitter : public Jitter {
public:
    double next() override { return 0.5; }  // an eighth off each pause
};

// The supplicant's own reconnect has its table of its own: elsewhere keep's
// joins come at once after a loss.
KeepTiming ownJoinsAtOnce() {
    KeepTiming timing;
    timing.supplicantFirst = Millis(0);
    return timing;
}

// One run of keep in its world, with a signal's flag, a fixed jitter and
// scripted keys.
struct KeepRun {
    int keep(bool json = true) {
        Options options;
        options.command = Command::Keep;
        options.ssid = "Cafe";
        options.json = json;
        options.hasPskFile = !pskFile.empty();
        options.pskFile = pskFile;
        options.eap = eap;
        DeviceHooks device;
        device.flags = flags;
        device.sae = sae;
        device.eap = eapCredentials;
        device.verdicts = verdicts;
        device.stop = &world.stop;
        device.leaver = failedJoinLeaver;
        KeepHooks hooks;
        hooks.link = &link;
        hooks.lease = &lease;
        hooks.leaver = realLeaver != nullptr ? realLeaver : &leaver;
        hooks.jitter = &jitter;
        hooks.air = &air;
        Progress progress(world, err);
        return runKeep(RunContext(options, world, progress, Timing(), device),
                       KeepSetup(adapters, hooks, timing), keys, out);
    }

    std::vector<nlohmann::json> events() const {
        std::vector<nlohmann::json> docs;
        std::istringstream lines(out.str());
        std::string line;
        while (std::getline(lines, line)) {
            docs.push_back(nlohmann::json::parse(line));
        }
        return docs;
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const nlohmann::json& doc : events()) {
            names.push_back(doc["event"]);
        }
        return names;
    }

    World world;
    WorldAdapters adapters{world};
    WorldLink link{world};
    WorldLease lease{world};
    WorldLeaver leaver{world};
    Leaver* realLeaver = nullptr;  // instead of the one above
    Leaver* failedJoinLeaver = nullptr;
    FixedJitter jitter;
    WorldAirScan air{world};
    KeepTiming timing = ownJoinsAtOnce();
    FakeKeySource keys;
    std::string pskFile;  // --psk-file, when given
    FlagReader* flags = noFlags();
    SaePasswords* sae = noSae();
    EapOptions eap;
    EapCredentials* eapCredentials = noEap();
    JoinVerdicts* verdicts = noVerdicts();
    std::ostringstream out;
    std::ostringstream err;
};

Millis s(double seconds) {
    return Millis(static_cast<long long>(seconds * 1000.0 + 0.5));
}

// A join takes 0.6 s here (half a second to associate, one poll); a join that
// finds no network takes none.
TEST(KeepTest, Decisions) {
    const struct {
        const char* name;
        std::function<void(World&)> script;
        std::vector<std::string> events;
        std::vector<Millis> joins;     // when each join began
        std::vector<Millis> renewals;  // when each renewal began
        int exitCode;
    } cases[] = {
        // Seen lost at the first look after 10 s; each join is refused after
        // its 0.6 s, and the pauses double from 1 s to the 30 s bound, each an
        // eighth short; the join after the refusals end succeeds.
        {"loss, backoff, rejoin",
         [](World& w) {
             w.linkOff = {{s(10), s(11)}};
             w.authFails = {{s(10), s(100)}};
             w.signalAt = s(130);
         },
         {"joined", "lost", "rejoined", "stopped"},
         {s(0), s(10.6), s(12.075), s(14.425), s(18.525), s(26.125), s(40.725), s(67.575), s(94.425),
          s(121.275)},
         {},
         0},
        {"renewal at half the lease",
         [](World& w) {
             w.leaseSeconds = 10;
             w.signalAt = s(32);
         },
         {"joined", "renewed", "renewed", "renewed", "renewed", "renewed", "renewed", "stopped"},
         {s(0)},
         {s(5.6), s(10.6), s(15.6), s(20.6), s(25.6), s(30.6)},
         0},
        // The second renewal gets no lease: a new join, which gets none
        // either until the server is back.
        {"renewal failure, new join",
         [](World& w) {
             w.leaseSeconds = 10;
             w.dhcpOff = {{s(7), s(12)}};
             w.signalAt = s(20);
         },
         {"joined", "renewed", "lost", "rejoined", "renewed", "stopped"},
         {s(0), s(10.6), s(12.075)},
         {s(5.6), s(10.6), s(17.675)},
         0},
        // A lease too short to halve is renewed once a second, not in a spin.
        {"renewal bounded below",
         [](World& w) {
             w.leaseSeconds = 1;
             w.signalAt = s(4);
         },
         {"joined", "renewed", "renewed", "renewed", "stopped"},
         {s(0)},
         {s(1.6), s(2.6), s(3.6)},
         0},
        {"no lease time, no renewal",
         [](World& w) {
             w.leaseSeconds = 0;
             w.signalAt = s(30);
         },
         {"joined", "stopped"},
         {s(0)},
         {},
         0},
        // The association never comes: only the signal ends the join.
        {"signal in the first join",
         [](World& w) {
             w.assocOff = {{s(0), s(1000)}};
             w.signalInJoin = 1;
         },
         {"stopped"},
         {s(0)},
         {},
         0},
        {"signal in a rejoin",
         [](World& w) {
             w.linkOff = {{s(5), s(6)}};
             w.assocOff = {{s(5), s(1000)}};
             w.signalInJoin = 2;
         },
         {"joined", "lost", "stopped"},
         {s(0), s(5.6)},
         {},
         0},
        // A join that finds no network looked at the air itself: the next
        // comes a watch interval later, and one comes a second after the
        // access point is back.
        {"the access point gone: a look every second",
         [](World& w) {
             w.apOff = {{s(10), s(14.5)}};
             w.signalAt = s(20);
         },
         {"joined", "lost", "rejoined", "stopped"},
         {s(0), s(10.6), s(11.6), s(12.6), s(13.6), s(14.6)},
         {},
         0},
        {"signal in a pause between joins",
         [](World& w) {
             w.linkOff = {{s(5), s(6)}};
             w.authFails = {{s(5), s(1000)}};
             w.signalAt = s(20);
         },
         {"joined", "lost", "stopped"},
         {s(0), s(5.6), s(7.075), s(9.425), s(13.525)},
         {},
         0},
        // Only the first join gives up: the command was wrong, or the network
        // is not there to start with.
        {"first join fails",
         [](World& w) {
             w.apOff = {{s(0), s(1000)}};
         },
         {"gave_up"},
         {s(0)},
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepRun run;
        World& world = run.world;
        c.script(world);

        EXPECT_EQ(c.exitCode, run.keep());

        EXPECT_THAT(run.eventNames(), ElementsAreArray(c.events));
        EXPECT_THAT(world.joins, ElementsAreArray(c.joins));
        EXPECT_THAT(world.renewals, ElementsAreArray(c.renewals));
        bool signalled = world.signalAt != kNever || world.signalInJoin != 0;
        EXPECT_EQ(signalled ? 1 : 0, world.leaves);
        EXPECT_EQ(signalled, world.leftWithAdapter);
        if (signalled) {
            // Within a watch interval of the signal, whatever keep was doing.
            double leftAt = run.events().back()["at"];
            EXPECT_LE(s(leftAt), world.signalled + Millis(1000));
        }
    }
}

// The supplicant moves to another access point of the network by itself:
// one line for each move, no new join, the lease renewed on its own time.
TEST(KeepTest, AMoveIsNotALoss) {
    const struct {
        const char* name;
        std::function<void(World&)> script;
        std::vector<std::string> events;
        std::vector<std::string> movedTo;
        std::vector<Millis> renewals;
        std::string joinedOn = "02:00:00:00:00:03";
    } cases[] = {
        {"no move", [](World&) {}, {"joined", "renewed", "stopped"}, {}, {s(5.6)}},
        {"there and back",
         [](World& w) {
             w.onOtherAP = {{s(3), s(8)}};
         },
         {"joined", "moved", "renewed", "moved", "stopped"},
         {"02:00:00:00:00:04", "02:00:00:00:00:03"},
         {s(5.6)}},
        {"a link that does not tell its access point",
         [](World& w) {
             w.onOtherAP = {{s(3), s(8)}};
             w.isBssidTold = false;
         },
         {"joined", "renewed", "stopped"},
         {},
         {s(5.6)}},
        // A loss is still a loss, and the access point held is the one the
        // link is on after the rejoin (...:03): another after it is a move.
        {"lost, rejoined, then on the other one",
         [](World& w) {
             w.linkOff = {{s(3), s(4)}};
             w.onOtherAP = {{s(6), s(20)}};
         },
         {"joined", "lost", "rejoined", "moved", "stopped"},
         {"02:00:00:00:00:04"},
         {}},
        // The scan chose ...:03, the supplicant took ...:04 of the same
        // network: that is where the join is, not a move.
        {"joined on another access point than the scan's choice",
         [](World& w) {
             w.onOtherAP = {{s(0), s(20)}};
         },
         {"joined", "renewed", "stopped"},
         {},
         {s(5.6)},
         "02:00:00:00:00:04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepRun run;
        run.world.leaseSeconds = 10;
        run.world.signalAt = s(9);
        c.script(run.world);
        EXPECT_EQ(0, run.keep());
        EXPECT_THAT(run.eventNames(), ElementsAreArray(c.events));
        std::vector<std::string> movedTo;
        for (const nlohmann::json& doc : run.events()) {
            if (doc["event"] == "moved") {
                movedTo.push_back(doc["bssid"]);
            }
        }
        EXPECT_THAT(movedTo, ElementsAreArray(c.movedTo));
        EXPECT_THAT(run.world.renewals, ElementsAreArray(c.renewals));
        ASSERT_FALSE(run.events().empty());
        EXPECT_EQ(c.joinedOn, run.events().front()["bssid"]) << "the joined line names where the link is";
    }
    KeepRun text;
    text.world.onOtherAP = {{s(3), s(100)}};
    text.world.signalAt = s(5);
    text.keep(false);
    EXPECT_THAT(text.out.str(), ::testing::HasSubstr("] moved to BSSID 02:00:00:00:00:04 of \"Cafe\"\n"));
}

// After a lost link the supplicant's own reconnect comes first (the link
// looked at every 0.1 s, a scan asked for every second), keep's joins after
// its 4 s bound; a supplicant without our block, and a failed renewal, are
// keep's at once.
std::vector<Millis> everySecond(double from, double to) {
    std::vector<Millis> times;
    for (double at = from; at <= to + 0.0001; at += 1.0) {
        times.push_back(s(at));
    }
    return times;
}

TEST(KeepTest, TheSupplicantsOwnReconnectComesFirst) {
    const struct {
        const char* name;
        std::function<void(World&)> script;
        std::vector<std::string> events;
        std::vector<Millis> joins;
        std::vector<Millis> airScans;
        int rejoinTries;
        double rejoinSeconds;
    } cases[] = {
        {"back within the bound: the supplicant's",
         [](World& w) {
             w.linkOff = {{s(5), s(6.05)}};
         },
         {"joined", "lost", "rejoined", "stopped"},
         {s(0)},
         {s(5.6)},
         0,
         0.5},
        {"not back within it: keep's joins, a second apart",
         [](World& w) {
             w.apOff = {{s(5), s(12)}};
         },
         {"joined", "lost", "rejoined", "stopped"},
         {s(0), s(9.6), s(10.6), s(11.6), s(12.6)},
         everySecond(5.6, 8.6),
         4,
         7.6},
        {"a supplicant without our block (restarted): keep's at once",
         [](World& w) {
             w.linkOff = {{s(5), s(5.7)}};
             w.isSupplicantReconnecting = false;
         },
         {"joined", "lost", "rejoined", "stopped"},
         {s(0), s(5.6)},
         {s(5.6)},
         1,
         0.6},
        {"a failed renewal: keep's at once",
         [](World& w) {
             w.leaseSeconds = 10;
             w.dhcpOff = {{s(7), s(12)}};
         },
         {"joined", "renewed", "lost", "rejoined", "stopped"},
         {s(0), s(10.6), s(12.075)},
         {},
         2,
         2.075},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepRun run;
        run.timing = KeepTiming();
        run.world.leaseSeconds = 0;
        run.world.signalAt = s(14);
        c.script(run.world);
        EXPECT_EQ(0, run.keep());
        EXPECT_THAT(run.eventNames(), ElementsAreArray(c.events));
        EXPECT_THAT(run.world.joins, ElementsAreArray(c.joins));
        EXPECT_THAT(run.world.airScans, ElementsAreArray(c.airScans));
        for (const nlohmann::json& doc : run.events()) {
            if (doc["event"] == "rejoined") {
                EXPECT_EQ(c.rejoinTries, doc["tries"]);
                EXPECT_NEAR(c.rejoinSeconds, doc["seconds"].get<double>(), 0.0005);
                EXPECT_EQ("02:00:00:00:00:03", doc["bssid"]);
            }
        }
    }
}

TEST(KeepTest, EventsTellWhatHappened) {
    KeepRun json;
    json.world.dhcpOff = {{s(7), s(12)}};
    json.world.leaseSeconds = 10;
    json.world.signalAt = s(13);
    ASSERT_EQ(0, json.keep());
    std::vector<nlohmann::json> docs = json.events();
    ASSERT_EQ(5u, docs.size());
    EXPECT_EQ(nlohmann::json::parse(R"({"event":"joined","at":0.6,"ssid":"Cafe","ssid_hex":"43616665",
        "bssid":"02:00:00:00:00:03","security":"open","address":"192.168.7.23","prefix":24,"lease":10})"),
              docs[0]);
    EXPECT_EQ(nlohmann::json::parse(R"({"event":"renewed","at":5.6,"address":"192.168.7.23","prefix":24,
        "lease":10})"),
              docs[1]);
    EXPECT_EQ(nlohmann::json::parse(R"({"event":"lost","at":10.6,"cause":"renewal",
        "reason":"the lease could not be renewed: no DHCP lease came: WIFICMD_FAILED"})"),
              docs[2]);
    EXPECT_EQ(nlohmann::json::parse(R"({"event":"rejoined","at":12.675,"seconds":2.075,"tries":2,
        "bssid":"02:00:00:00:00:03","address":"192.168.7.23","prefix":24,"lease":10})"),
              docs[3]);
    EXPECT_EQ(nlohmann::json::parse(R"({"event":"stopped","at":13.675})"), docs[4]);

    KeepRun text;
    text.world.apOff = {{s(5), s(8)}};
    text.world.leaseSeconds = 0;
    text.world.signalAt = s(12);
    ASSERT_EQ(0, text.keep(false));
    EXPECT_EQ(
        "[  0.6s] joined \"Cafe\" (02:00:00:00:00:03), open: 192.168.7.23/24, lease time unknown\n"
        "[  5.6s] lost \"Cafe\": the link is down\n"
        "[  9.2s] rejoined \"Cafe\" (02:00:00:00:00:03) in 3.6 s, 4 tries: 192.168.7.23/24, lease time "
        "unknown\n"
        "[ 12.2s] stopped by a signal\n",
        text.out.str());

    KeepRun gaveUp;
    gaveUp.world.apOff = {{s(0), s(1000)}};
    ASSERT_EQ(1, gaveUp.keep());
    EXPECT_EQ(nlohmann::json::parse(R"j({"event":"gave_up","at":0.0,"status":"failed",
        "error":"no access point named \"Cafe\" in the scan (0 access points seen)"})j"),
              gaveUp.events().at(0));
    EXPECT_THAT(gaveUp.err.str(),
                ::testing::HasSubstr("wifi-connect: gave up after 0.0 s: no access point named"));
}

// Byte for byte, as a script that reads the events line by line sees them:
// the order of the fields, three decimals of the times, null for a lease
// that did not tell.
TEST(KeepTest, EventDocumentsKeepTheirBytes) {
    KeepRun json;
    json.world.dhcpOff = {{s(7), s(12)}};
    json.world.leaseSeconds = 10;
    json.world.signalAt = s(13);
    ASSERT_EQ(0, json.keep());
    EXPECT_EQ(
        "{\"event\":\"joined\",\"at\":0.600,\"ssid\":\"Cafe\",\"ssid_hex\":\"43616665\","
        "\"bssid\":\"02:00:00:00:00:03\",\"security\":\"open\",\"address\":\"192.168.7.23\",\"prefix\":24,"
        "\"lease\":10}\n"
        "{\"event\":\"renewed\",\"at\":5.600,\"address\":\"192.168.7.23\",\"prefix\":24,\"lease\":10}\n"
        "{\"event\":\"lost\",\"at\":10.600,\"cause\":\"renewal\",\"reason\":\"the lease could not be "
        "renewed: "
        "no DHCP lease came: WIFICMD_FAILED\"}\n"
        "{\"event\":\"rejoined\",\"at\":12.675,\"seconds\":2.075,\"tries\":2,\"bssid\":\"02:00:00:00:00:03\","
        "\"address\":\"192.168.7.23\",\"prefix\":24,\"lease\":10}\n"
        "{\"event\":\"stopped\",\"at\":13.675}\n",
        json.out.str());

    KeepRun gaveUp;
    gaveUp.world.apOff = {{s(0), s(1000)}};
    ASSERT_EQ(1, gaveUp.keep());
    EXPECT_EQ(
        "{\"event\":\"gave_up\",\"at\":0.000,\"status\":\"failed\",\"error\":\"no access point named "
        "\\\"Cafe\\\" in the scan (0 access points seen)\"}\n",
        gaveUp.out.str());
}

// The passphrase is asked for once; every join hands the adapter the same key.
TEST(KeepTest, KeyIsTakenOnceForTheWholeRun) {
    KeepRun run;
    run.adapters.auth = AuthType_WPA_PSK;
    run.keys.interactive = true;
    run.keys.promptedKey = "correct horse battery";
    run.world.linkOff = {{s(5), s(6)}};
    run.world.signalAt = s(10);
    ASSERT_EQ(0, run.keep());
    EXPECT_THAT(run.eventNames(), ElementsAreArray({"joined", "lost", "rejoined", "stopped"}));
    EXPECT_EQ(1, run.keys.prompts);
    ASSERT_EQ(2u, run.world.pskSends.size());
    EXPECT_EQ(run.world.pskSends[0], run.world.pskSends[1]);
    EXPECT_NE(std::vector<UINT8>(32, 0), run.world.pskSends[0]);
}

// The key is read once, at the start, and derived once: every rejoin hands
// the adapter the same key from memory. The passphrase itself goes again only
// to a network that may take it (WPA3-SAE).
TEST(KeepTest, TheKeyIsReadAndDerivedOnceForTheWholeRun) {
    const struct {
        const char* name;
        const char* pskFile;
        const char* flags;
        int reads;
        int prompts;
        bool isPassphraseKept;
    } cases[] = {
        {"typed, WPA2", "", "[WPA2-PSK-CCMP][ESS]", 0, 1, false},
        {"a file, WPA2", "p", "[WPA2-PSK-CCMP][ESS]", 1, 0, false},
        {"standard input, WPA2/WPA3", "-", "[WPA2-PSK+SAE-CCMP][ESS]", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepRun run;
        run.adapters.auth = AuthType_WPA_PSK;
        run.keys.interactive = true;
        run.keys.promptedKey = run.keys.fileKey = "correct horse battery";
        run.pskFile = c.pskFile;
        FakeFlagReader flags;
        flags.reads = {{flagsLine("Cafe", 3, c.flags)}};
        run.flags = &flags;
        FakeSaePasswords sae;
        run.sae = &sae;
        run.world.linkOff = {{s(5), s(6)}, {s(10), s(11)}};
        run.world.signalAt = s(15);

        ASSERT_EQ(0, run.keep());

        const std::vector<std::string> events = run.eventNames();
        EXPECT_GE(std::count(events.begin(), events.end(), "rejoined"), 2);
        EXPECT_EQ(c.reads, run.keys.reads);
        EXPECT_EQ(c.prompts, run.keys.prompts);
        EXPECT_EQ(1, run.keys.derivations);
        const std::vector<std::vector<UINT8>>& keys = run.world.pskSends;
        ASSERT_EQ(run.world.joins.size(), keys.size());
        EXPECT_EQ(static_cast<std::ptrdiff_t>(keys.size()), std::count(keys.begin(), keys.end(), keys[0]));
        EXPECT_EQ(c.isPassphraseKept ? static_cast<int>(keys.size()) : 1, sae.gives);
        EXPECT_EQ("correct horse battery", sae.given);
    }
}

// An 802.1X network's password is read once, at the start, and every rejoin
// hands the adapter the same credentials from memory.
TEST(KeepTest, EveryRejoinOfAnEnterpriseNetworkHasItsCredentialsFromMemory) {
    KeepRun run;
    run.adapters.auth = AuthType_WPA_EAP;
    run.keys.fileKey = "the 802.1X password";
    run.eap.isGiven = true;
    run.eap.identity = "alice";
    run.eap.caCert = "/ca.pem";
    run.eap.hasPasswordFile = true;
    run.eap.passwordFile = "-";
    FakeFlagReader flags;
    flags.reads = {{flagsLine("Cafe", 3, "[WPA2-EAP-CCMP][ESS]")}};
    run.flags = &flags;
    FakeEapCredentials eap;
    run.eapCredentials = &eap;
    run.world.linkOff = {{s(5), s(6)}, {s(10), s(11)}};
    run.world.signalAt = s(15);

    ASSERT_EQ(0, run.keep()) << run.err.str();

    const std::vector<std::string> events = run.eventNames();
    EXPECT_GE(std::count(events.begin(), events.end(), "rejoined"), 2);
    EXPECT_EQ(1, run.keys.reads);
    EXPECT_EQ(static_cast<int>(run.world.joins.size()), eap.gives);
    EXPECT_EQ("the 802.1X password", eap.secret);
    EXPECT_EQ(supplicant_block::ServerCheck_CAFile, eap.config.check);
    EXPECT_TRUE(run.world.pskSends.empty());
}

// keep says what join says: the device layer's verdict of each join, through
// the tool's one mapping, in its gave-up line and in its joining-again lines.
TEST(KeepTest, AFailedJoinSaysWhatTheDeviceLayerSaw) {
    const struct {
        JoinVerdict verdict;
        bool isRefused;  // the settings, at once
        std::string reason;
    } cases[] = {
        {JoinVerdict::WrongKey, false,
         "authentication failed: \"Cafe\" did not take the key (is the passphrase right?)"},
        {JoinVerdict::NotFound, false,
         "\"Cafe\" could not be reached: the supplicant no longer finds it (out of range or switched off?)"},
        {JoinVerdict::SettingsRefused, true, "the supplicant refused the network settings for \"Cafe\""},
        {JoinVerdict::SupplicantGone, false,
         "the supplicant went away during the join (control socket /var/run/wpa_supplicant/eth1)"},
        {JoinVerdict::Unknown, false, "authentication failed: WIFICMD_FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        for (bool isFirst : {true, false}) {
            SCOPED_TRACE(isFirst ? "the first join" : "a rejoin");
            KeepRun run;
            run.adapters.auth = AuthType_WPA_PSK;
            run.keys.fileKey = "correct horse battery";
            run.pskFile = "p";
            FakeVerdicts verdicts;
            verdicts.verdict = c.verdict;
            run.verdicts = &verdicts;
            const Window failing = isFirst ? Window{s(0), s(1000)} : Window{s(5), s(7)};
            (c.isRefused ? run.world.authRefused : run.world.authFails) = {failing};
            run.world.linkOff = {{s(5), s(6)}};
            run.world.signalAt = s(12);

            const int code = run.keep(false);

            if (isFirst) {
                EXPECT_EQ(1, code);
                EXPECT_THAT(run.out.str(), ::testing::EndsWith("s] gave up: " + c.reason + "\n"));
            } else {
                EXPECT_EQ(0, code);
                EXPECT_THAT(run.err.str(),
                            ::testing::HasSubstr("joining again failed: " + c.reason + "; next try in"));
                EXPECT_THAT(run.out.str(), ::testing::HasSubstr("rejoined \"Cafe\""));
            }
            EXPECT_FALSE(verdicts.asked.empty());
            EXPECT_EQ(0, std::count(verdicts.asked.begin(), verdicts.asked.end(), nullptr));
        }
    }
}

// A stop in the middle of a join leaves through the tool's own leave: on a
// fresh adapter (the join's one still waits for its association), whole
// although the stop flag is up, and keep still ends with 0.
TEST(KeepTest, StopLeavesThroughTheToolsLeave) {
    struct LeavingAdapter : FakeAdapter {
        LeavingAdapter(FakeClock& clock, std::vector<std::string>& seen) : FakeAdapter(clock), m_seen(seen) {}
        ~LeavingAdapter() override { m_seen = calls; }
        std::vector<std::string>& m_seen;
    };
    struct LeavingAdapters : AdapterSource {
        LeavingAdapters(FakeClock& clock, WiFiCmdResult verdict) : m_clock(clock), m_verdict(verdict) {}
        std::unique_ptr<WiFiCardAdapter> make() override {
            ++made;
            auto adapter = std::make_unique<LeavingAdapter>(m_clock, calls);
            adapter->deauthVerdict = m_verdict;
            return adapter;
        }
        FakeClock& m_clock;
        WiFiCmdResult m_verdict;
        int made = 0;
        std::vector<std::string> calls;
    };
    const struct {
        WiFiCmdResult verdict;
        const char* said;  // on the progress stream
    } cases[] = {
        {WIFICMD_SUCCESS, "leaving..."},
        {WIFICMD_FAILED, "the leave did not finish: the leave missed a step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        KeepRun run;
        run.world.signalInJoin = 1;
        LeavingAdapters leaving(run.world, c.verdict);
        Options options;
        options.command = Command::Keep;
        options.ssid = "Cafe";
        options.json = true;
        DeviceHooks device;
        device.stop = &run.world.stop;
        Progress progress(run.world, run.err);
        NetworkLeaver leaver(RunContext(options, run.world, progress, Timing(), device), leaving);
        run.realLeaver = &leaver;

        EXPECT_EQ(0, run.keep());

        EXPECT_EQ(1, leaving.made);
        EXPECT_THAT(leaving.calls, ElementsAreArray({"SendDeauthCmd", "RecvDeauthRsp", "RecvDeauthRsp"}));
        EXPECT_THAT(run.err.str(), ::testing::HasSubstr(c.said));
        EXPECT_THAT(run.eventNames(), ElementsAreArray({"stopped"}));
    }
}

// A join that fails once the adapter authenticated is left at once, with its
// own adapter; one that found no network, or that a stop ended, is not: the
// stop's leave follows.
TEST(KeepTest, AJoinThatFailsAfterAuthenticationIsLeft) {
    struct Counting : Leaver {
        void leave(WiFiCardAdapter* adapter) override {
            ++leaves;
            withAdapter = withAdapter && adapter != nullptr;
        }
        int leaves = 0;
        bool withAdapter = true;
    };
    const struct {
        const char* name;
        std::function<void(World&)> script;
        int failedLeaves;
        int stopLeaves;
    } cases[] = {
        // The rejoin at 10.6 s gets no lease; the one at 12.075 s does.
        {"no lease after the renewal failed",
         [](World& w) {
             w.leaseSeconds = 10;
             w.dhcpOff = {{s(7), s(12)}};
             w.signalAt = s(20);
         },
         1, 1},
        {"no network in the rejoins",
         [](World& w) {
             w.apOff = {{s(5), s(8)}};
             w.signalAt = s(12);
         },
         0, 1},
        // The stop comes in the last poll of the authentication: the join ends
        // before its DHCP step, which would fail.
        {"a stop after the authentication",
         [](World& w) {
             w.signalAt = s(0.6);
             w.dhcpOff = {{s(0), s(1000)}};
         },
         0, 1},
        {"the first join gets no lease",
         [](World& w) {
             w.dhcpOff = {{s(0), s(1000)}};
         },
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepRun run;
        Counting failed;
        run.failedJoinLeaver = &failed;
        c.script(run.world);

        run.keep();

        EXPECT_EQ(c.failedLeaves, failed.leaves) << run.err.str();
        EXPECT_TRUE(failed.withAdapter);
        EXPECT_EQ(c.stopLeaves, run.world.leaves);
    }
}

// Every end but keep's clean stop (SIGINT, SIGTERM) leaves the same way and
// exits with the shell's code: a hang-up during the first join, SIGQUIT in a
// pause, and a reader of the events that went away (a write that failed with
// EPIPE, which the tool's output notes as SIGPIPE) before the link was lost.
TEST(KeepTest, EveryOtherEndLeavesAndExitsWithTheSignalsCode) {
    // The tool's results stream: a write past the reader's end fails and
    // notes the reader gone, as run_ends' ResultsBuf does.
    struct GoneReader : std::streambuf {
        explicit GoneReader(World& world) : m_world(world) {}
        int overflow(int c) override {
            if (m_world.since() >= goneAt) {
                m_world.stop = SIGPIPE;
                return traits_type::eof();
            }
            written.push_back(static_cast<char>(c));
            return c;
        }
        World& m_world;
        Millis goneAt = kNever;
        std::string written;
    };
    const struct {
        const char* name;
        std::function<void(World&)> script;
        Millis readerGoneAt;
        int exitCode;
        const char* closing;  // on the progress stream
    } cases[] = {
        {"SIGHUP during the first join",
         [](World& w) {
             w.signalNumber = SIGHUP;
             w.assocOff = {{s(0), s(1000)}};
             w.signalInJoin = 1;
         },
         kNever, 129, " s by SIGHUP; the network is left\n"},
        {"SIGQUIT in a pause between joins",
         [](World& w) {
             w.signalNumber = SIGQUIT;
             w.apOff = {{s(5), s(1000)}};
             w.signalAt = s(20);
         },
         kNever, 131, " s by SIGQUIT; the network is left\n"},
        // `keep ... | head -n1`: the reader has gone after the first line; the
        // line of the loss cannot be written, and keep leaves at once.
        {"the reader gone, then a lost link",
         [](World& w) {
             w.linkOff = {{s(5), s(1000)}};
         },
         s(1), 141, " s: the reader of the output went away; the network is left\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeepRun run;
        c.script(run.world);
        GoneReader reader(run.world);
        reader.goneAt = c.readerGoneAt;
        run.out.std::ios::rdbuf(&reader);

        EXPECT_EQ(c.exitCode, run.keep(false));

        EXPECT_EQ(1, run.world.leaves) << "the network is left";
        const std::string err = run.err.str();
        EXPECT_EQ(c.closing, err.substr(err.rfind(" s", err.size() - 1 - std::string(c.closing).size() + 2)))
            << err;
        if (c.readerGoneAt != kNever) {
            EXPECT_EQ(1u, run.world.joins.size()) << "no rejoin for nobody";
            EXPECT_THAT(reader.written, ::testing::StartsWith("[  0.6s] joined \"Cafe\""));
            EXPECT_EQ(std::string::npos, reader.written.find("lost")) << reader.written;
        }
        run.out.std::ios::rdbuf(nullptr);
    }
}

TEST(HeldKeysTest, SealedAsksNothingMore) {
    FakeKeySource source;
    source.fileKey = "abcde";
    source.interactive = true;
    HeldKeys held(source);
    WepKey key;
    std::string why;
    ASSERT_TRUE(held.fromFile("-", key, why));
    source.fileKey = "zzzzz";  // standard input is read once
    held.seal();
    ASSERT_TRUE(held.fromFile("-", key, why));
    EXPECT_EQ("abcde", std::string(key.data(), key.length()));
    Passphrase passphrase;
    EXPECT_TRUE(held.canPrompt());
    EXPECT_FALSE(held.prompt("WPA passphrase: ", passphrase, why));
    EXPECT_EQ(0, source.prompts);
    EXPECT_THAT(why, ::testing::HasSubstr("once, at the start"));
}

}  // namespace
}  // namespace wificonnect
