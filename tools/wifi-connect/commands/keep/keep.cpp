#include "commands/keep/keep.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ostream>

#include "commands/join/join.h"
#include "commands/leave/leave.h"
#include "reports/keep_events.h"
#include "runner/command_pair.h"
#include "runner/deadline.h"
#include "runner/run_ends.h"
#include "secrets/held_keys.h"

namespace wificonnect {

namespace {

class AdapterStateOnly : public LinkWatch {
public:
    bool isUp() override { return true; }
};

class NoJitter : public Jitter {
public:
    double next() override { return 0.0; }
};

class NoAirScan : public AirScan {
public:
    OwnBlock scan() override { return OwnBlock::Held; }
};

class Keeper {
public:
    Keeper(const RunContext& run, const KeepSetup& setup, KeySource& keys, std::ostream& out)
        : m_run(run),
          m_setup(setup),
          m_keys(keys),
          m_events(out, run.progress, run.options.json ? EventFormat::Json : EventFormat::Lines,
                   run.options.ssid) {}

    int run();

private:
    enum class Rejoin { Joined, Stopped };
    enum class Wait { Back, NotBack, Stopped };

    bool isLinkUp();
    void holdAccessPoint(JoinSummary& summary);
    void noticeMove();
    // Sleeps in steps of the watch interval; false when a stop came first.
    bool pause(Millis duration) { return m_run.pause(duration, m_setup.timing.watchEvery); }
    Millis backoffAfter(Millis base);
    JoinResult joinAfresh();
    void learnLease();
    bool renew(std::string& why);
    Rejoin rejoin(const char* cause, const std::string& why);
    Wait awaitSupplicant();
    Rejoin rejoinOurselves(Millis lostAt);
    int stop();
    void sayStopped(const std::string& how);

    const RunContext& m_run;
    const KeepSetup& m_setup;
    HeldKeys m_keys;
    KeepEvents m_events;

    std::unique_ptr<WiFiCardAdapter> m_adapter;
    HeldLease m_lease;
    Millis m_renewAt{0};
    bool m_isLeaseSilenceShown = false;
    JoinSummary m_summary;    // of the last join
    bool m_hasBssid = false;  // the access point the link is on, as last seen
    UINT8 m_bssid[6] = {};
};

bool Keeper::isLinkUp() {
    return m_adapter->GetConnectedState() && m_setup.hooks.link->isUp();
}

// The access point the link is on after a join: the supplicant takes the
// scan's choice as a preference and may associate with another access point
// of the network, which is where the join is, not a move.
void Keeper::holdAccessPoint(JoinSummary& summary) {
    UINT8 bssid[6] = {};
    // The link tells its access point as of its last look.
    if (m_setup.hooks.link->isUp() && m_setup.hooks.link->readAccessPoint(bssid)) {
        summary.hasBssid = true;
        std::memcpy(summary.bssid, bssid, 6);
    }
    m_summary = summary;
    m_hasBssid = summary.hasBssid;
    std::memcpy(m_bssid, summary.bssid, 6);
}

// The supplicant moved to another access point of the network by itself:
// the same network on the same LAN, so the lease holds.
void Keeper::noticeMove() {
    UINT8 bssid[6] = {};
    if (!m_setup.hooks.link->readAccessPoint(bssid) || (m_hasBssid && std::memcmp(bssid, m_bssid, 6) == 0)) {
        return;
    }
    if (m_hasBssid) {
        m_events.moved(bssid);
    }
    m_hasBssid = true;
    std::memcpy(m_bssid, bssid, 6);
}

Millis Keeper::backoffAfter(Millis base) {
    const double fraction = std::min(std::max(m_setup.hooks.jitter->next(), 0.0), 1.0);
    return base - Millis(static_cast<long long>(static_cast<double>(base.count()) * fraction / 4.0));
}

// The adapter before goes first: one adapter at a time drives the interface.
JoinResult Keeper::joinAfresh() {
    m_adapter.reset();
    const Millis started = m_run.clock.now();
    m_adapter = m_setup.adapters.make();
    m_run.progress.relayDeviceOutput();
    JoinResult result = joinOnce(m_run, m_adapter.get(), started, m_keys);
    if (result.status == Status::Done) {
        m_lease.config = result.config;
        learnLease();
    }
    return result;
}

// Renewed at half its time from now, which is a little after the server
// granted it.
void Keeper::learnLease() {
    LeaseTime* const told = m_setup.hooks.lease;
    m_lease.time.reset();
    if (told == nullptr) {
        return;
    }
    Millis time{0};
    if (!told->read(time)) {
        if (!m_isLeaseSilenceShown) {
            m_run.progress.say("the lease does not say how long it lasts: it is not renewed");
            m_isLeaseSilenceShown = true;
        }
        return;
    }
    m_lease.time = time;
    m_renewAt = m_run.clock.now() + std::max(*m_lease.time / 2, m_setup.timing.shortestRenewal);
}

// Through the adapter's IP command, as a join ends; --timeout bounds it.
bool Keeper::renew(std::string& why) {
    m_run.progress.say("renewing the lease...");
    Deadline deadline(m_run);
    deadline.start(m_run.clock.now());
    CommandPair pairs(m_run, deadline);
    WiFiIPConfig request = {};
    WiFiIPConfig* received = nullptr;
    const Exchange dhcp = pairs.exchange([&] { return m_adapter->SendIPConfigCmd(&request); },
                                         [&] {
                                             received = nullptr;
                                             return m_adapter->RecvIPConfigRsp(&received, FALSE);
                                         });
    if (dhcp.sent != WIFICMD_SUCCESS) {
        why = std::string("the adapter refused the IP configuration: ") + resultName(dhcp.sent);
        return false;
    }
    if (dhcp.received == WIFICMD_SUCCESS && received != nullptr) {
        m_lease.config = *received;
        learnLease();
        return true;
    }
    why = dhcp.received == WIFICMD_WAIT
              ? "no DHCP lease within " + secondsText(m_run.options.timeout, Decimals::One)
              : std::string("no DHCP lease came: ") + resultName(dhcp.received);
    return false;
}

// The supplicant's own reconnect first after a lost link; our own joins
// after its bound, or at once when the lease is what failed.
Keeper::Rejoin Keeper::rejoin(const char* cause, const std::string& why) {
    const Millis lostAt = m_run.clock.now();
    m_events.lost(cause, why);
    const Wait wait = std::strcmp(cause, "link") == 0 ? awaitSupplicant() : Wait::NotBack;
    if (wait == Wait::Stopped) {
        return Rejoin::Stopped;
    }
    if (wait == Wait::NotBack) {
        return rejoinOurselves(lostAt);
    }
    noticeMove();
    JoinSummary summary = m_summary;
    summary.hasBssid = m_hasBssid;
    std::memcpy(summary.bssid, m_bssid, 6);
    m_events.rejoined(summary, m_run.clock.now() - lostAt, 0, m_lease);
    return Rejoin::Joined;
}

// The link looked at often, a scan asked for every watch interval, up to the bound.
Keeper::Wait Keeper::awaitSupplicant() {
    const KeepTiming& timing = m_setup.timing;
    const Millis until = m_run.clock.now() + timing.supplicantFirst;
    Millis scanAt = m_run.clock.now();
    while (m_run.clock.now() < until) {
        if (m_run.isStopped()) {
            return Wait::Stopped;
        }
        if (m_run.clock.now() >= scanAt) {
            if (m_setup.hooks.air->scan() == OwnBlock::Gone) {
                return Wait::NotBack;
            }
            scanAt = m_run.clock.now() + timing.watchEvery;
        }
        if (isLinkUp()) {
            return Wait::Back;
        }
        m_run.clock.sleepFor(std::min(timing.downWatchEvery, until - m_run.clock.now()));
    }
    return m_run.isStopped() ? Wait::Stopped : Wait::NotBack;
}

Keeper::Rejoin Keeper::rejoinOurselves(Millis lostAt) {
    Millis backoff = m_setup.timing.firstBackoff;
    for (int tries = 1;; ++tries) {
        // The line of the loss may have found the reader gone.
        if (m_run.isStopped()) {
            return Rejoin::Stopped;
        }
        JoinResult result = joinAfresh();
        if (m_run.isStopped()) {
            return Rejoin::Stopped;
        }
        if (result.status == Status::Done) {
            holdAccessPoint(result.summary);
            m_events.rejoined(result.summary, m_run.clock.now() - lostAt, tries, m_lease);
            return Rejoin::Joined;
        }
        const Millis wait = result.isAuthSent ? backoffAfter(backoff) : m_setup.timing.watchEvery;
        m_run.progress.say("joining again failed: " + result.reason + "; next try in " +
                           secondsText(wait, Decimals::One));
        if (!pause(wait)) {
            return Rejoin::Stopped;
        }
        if (result.isAuthSent) {
            backoff = std::min(backoff * 2, m_setup.timing.lastBackoff);
        }
    }
}

void Keeper::sayStopped(const std::string& how) {
    m_run.progress.line("wifi-connect: stopped after " + fixed(m_run.progress.seconds(), 1) + " s" + how +
                        "; the network is left");
}

// SIGINT and SIGTERM are keep's clean stop (exit code 0); any other end
// (a hang-up, SIGQUIT, the reader of its events gone) leaves the same way
// and exits with the shell's code for it.
int Keeper::stop() {
    m_setup.hooks.leaver->leave(m_adapter.get());
    m_run.progress.relayDeviceOutput();
    const int end = m_run.endedBy();
    if (end == SIGPIPE) {
        sayStopped(": " + runEndText(end));
        return exitCodeAfter(end, exitCodeOf(Status::Failed));
    }
    m_events.stopped();
    if (isCleanStopOfKeep(end)) {
        return exitCodeOf(Status::Done);
    }
    sayStopped(" by " + runEndText(end));
    return exitCodeAfter(end, exitCodeOf(Status::Failed));
}

int Keeper::run() {
    JoinResult first = joinAfresh();
    m_keys.seal();
    if (m_run.isStopped()) {
        return stop();
    }
    if (first.status != Status::Done) {
        m_events.gaveUp(first.status, first.reason);
        m_run.progress.line(std::string("wifi-connect: gave up after ") + fixed(m_run.progress.seconds(), 1) +
                            " s: " + escapeForTerminal(first.reason));
        return exitCodeOf(first.status);
    }
    holdAccessPoint(first.summary);
    m_events.joined(first.summary, m_lease);
    m_run.progress.say("watching the link every " + secondsText(m_setup.timing.watchEvery, Decimals::One));
    for (;;) {
        if (m_run.isStopped()) {
            return stop();
        }
        if (!isLinkUp()) {
            if (rejoin("link", "the link is down") == Rejoin::Stopped) {
                return stop();
            }
            continue;
        }
        noticeMove();
        const Millis now = m_run.clock.now();
        if (m_lease.time && now >= m_renewAt) {
            std::string why;
            if (renew(why)) {
                m_events.renewed(m_lease);
            } else if (m_run.isStopped() ||
                       rejoin("renewal", "the lease could not be renewed: " + why) == Rejoin::Stopped) {
                return stop();
            }
            continue;
        }
        pause(m_lease.time ? std::min(m_setup.timing.watchEvery, m_renewAt - now)
                           : m_setup.timing.watchEvery);
    }
}

}  // namespace

LinkWatch* adapterStateOnly() {
    static AdapterStateOnly none;
    return &none;
}

Jitter* noJitter() {
    static NoJitter none;
    return &none;
}

AirScan* noAirScan() {
    static NoAirScan none;
    return &none;
}

int runKeep(const RunContext& run, const KeepSetup& setup, KeySource& keys, std::ostream& out) {
    Keeper keeper(run, setup, keys, out);
    return keeper.run();
}

NetworkLeaver::NetworkLeaver(const RunContext& run, AdapterSource& adapters, Millis within)
    : m_run(run), m_adapters(adapters), m_within(within) {
    m_run.hooks.stop = neverStopped();  // the stop that asked for the leave must not cut it short
    m_run.hooks.leaver = nullptr;
}

// The last join's adapter is left alone: keep drives it no more.
void NetworkLeaver::leave(WiFiCardAdapter*) {
    Options options = m_run.options;
    if (m_within > Millis(0)) {
        options.timeout = m_within;
    }
    const RunContext run(options, m_run.clock, m_run.progress, m_run.timing, m_run.hooks);
    std::unique_ptr<WiFiCardAdapter> fresh = m_adapters.make();
    m_run.progress.relayDeviceOutput();
    const LeaveOutcome left = leaveNetwork(run, fresh.get());
    m_run.progress.relayDeviceOutput();
    if (left.status != Status::Done) {
        m_run.progress.say("the leave did not finish: " + left.reason);
    }
}

}  // namespace wificonnect
