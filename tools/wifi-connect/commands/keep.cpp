/*
 * Keeps one network joined until a stop: it joins, watches the link and the lease, renews at half
 * the lease's time and joins again when either is lost. Keeper::run is the loop, and joinAfresh
 * replaces the adapter, the configuration and the lease times that the other methods read. A stop
 * is only a flag, which the loops poll; stop() then leaves the network and chooses the exit code.
 * HeldKeys answers later joins from the secrets of the first, and NetworkLeaver does the leaving
 * through an adapter of its own.
 */
#include "commands/keep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "runner/run_ends.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

std::string secondsText(Millis duration) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

// "a.b.c.d/prefix", or "/mask" when the mask is not contiguous.
std::string addressText(const WiFiIPConfig& config) {
    int prefix = prefixLength(config.m_SubNet);
    return formatIPv4(config.m_IPAddress) + "/" +
           (prefix >= 0 ? std::to_string(prefix) : formatIPv4(config.m_SubNet));
}

// Holds references to nearly all it is given, so those objects must outlive it. There is no
// adapter until the first joinAfresh.
class Keeper {
public:
    Keeper(const Options& options, AdapterSource& adapters, Clock& clock, Progress& progress, KeySource& keys,
           std::ostream& out, const Timing& timing, const KeepTiming& keepTiming, const KeepHooks& hooks)
        : m_options(options),
          m_adapters(adapters),
          m_clock(clock),
          m_progress(progress),
          m_keys(keys),
          m_out(out),
          m_timing(timing),
          m_keepTiming(keepTiming),
          m_hooks(hooks) {}

    int run();

private:
    // Has no value for failure: a failed try is followed by another until one joins or a stop
    // comes.
    enum class Rejoin { Joined, Stopped };

    // Without a flag keep cannot be stopped. stop() reads the flag without a null check, so it may
    // be called only after this has returned true.
    bool isStopped() const { return m_hooks.device.stop != nullptr && *m_hooks.device.stop != 0; }
    bool isLinkUp();
    // Sleeps in steps of the watch interval; false when a stop came first.
    bool pause(Millis duration);
    Millis backoffAfter(Millis base);
    JoinResult joinAfresh();
    void learnLease();
    bool renew(std::string& why);
    void bound(Millis left);
    Rejoin rejoin(const char* cause, const std::string& why);
    int stop();

    // One line, or one JSON document, per event.
    void begin(const char* event);
    void joined(const JoinResult& result);
    void lost(const char* cause, const std::string& why);
    void rejoined(const JoinResult& result, Millis after, int tries);
    void renewed();
    void gaveUp(const JoinResult& result);
    void stopped();
    void leaseFields();
    void end();

    const Options& m_options;
    AdapterSource& m_adapters;
    Clock& m_clock;
    Progress& m_progress;
    // Wraps the caller's source, so that each join asks here and the first answers are kept.
    HeldKeys m_keys;
    std::ostream& m_out;
    const Timing& m_timing;
    const KeepTiming& m_keepTiming;
    const KeepHooks& m_hooks;

    std::unique_ptr<WiFiCardAdapter> m_adapter;
    WiFiIPConfig m_config = {};
    // While this is false, m_lease and m_renewAt mean nothing.
    bool m_isLeaseKnown = false;
    Millis m_lease{0};
    Millis m_renewAt{0};
    bool m_isLeaseSilenceShown = false;
};

bool Keeper::isLinkUp() {
    if (!m_adapter->GetConnectedState()) {
        return false;
    }
    // Both have to agree: the adapter's own state first, then the link hook when there is one.
    return m_hooks.link == nullptr || m_hooks.link->isUp();
}

// With a watch interval of 2 s, a pause of 5 s sleeps 2, 2 and 1 s, so a stop is noticed between
// steps. The flag is checked before the time, so a stop during the last step still returns false.
bool Keeper::pause(Millis duration) {
    const Millis until = m_clock.now() + duration;
    for (;;) {
        if (isStopped()) {
            return false;
        }
        Millis now = m_clock.now();
        if (now >= until) {
            return true;
        }
        m_clock.sleepFor(std::min(m_keepTiming.watchEvery, until - now));
    }
}

Millis Keeper::backoffAfter(Millis base) {
    if (m_hooks.jitter == nullptr) {
        return base;
    }
    // Takes off up to a quarter and adds nothing: a base of 8000 ms with a fraction of 0.5 gives
    // 7000 ms. The clamp holds that range whatever the jitter source returns.
    double fraction = std::min(std::max(m_hooks.jitter->next(), 0.0), 1.0);
    return base - Millis(static_cast<long long>(static_cast<double>(base.count()) * fraction / 4.0));
}

// The adapter before goes first: one adapter at a time drives the interface.
JoinResult Keeper::joinAfresh() {
    // An explicit reset, because assigning the new adapter directly would build it while the old
    // one still exists.
    m_adapter.reset();
    // Taken before the adapter is made, so that making it counts against --timeout.
    const Millis started = m_clock.now();
    m_adapter = m_adapters.make();
    m_progress.relayDeviceOutput();
    JoinResult result =
        joinOnce(m_options, m_adapter.get(), started, m_clock, m_progress, m_keys, m_timing, m_hooks.device);
    // A failed join leaves the previous configuration and lease in place; they are used again only
    // after a join succeeds.
    if (result.status == Status::Done) {
        m_config = result.config;
        learnLease();
    }
    return result;
}

// Renewed at half its time from now, which is a little after the server
// granted it.
void Keeper::learnLease() {
    m_isLeaseKnown = m_hooks.lease != nullptr && m_hooks.lease->read(m_lease);
    if (!m_isLeaseKnown) {
        // Said once per run; later joins with the same silent lease do not repeat it.
        if (m_hooks.lease != nullptr && !m_isLeaseSilenceShown) {
            m_progress.say("the lease does not say how long it lasts: it is not renewed");
            m_isLeaseSilenceShown = true;
        }
        return;
    }
    // A lease of 3600 s is renewed after 1800 s. The lower limit keeps a very short lease from
    // being renewed without a pause.
    m_renewAt = m_clock.now() + std::max(m_lease / 2, m_keepTiming.shortestRenewal);
}

void Keeper::bound(Millis left) {
    if (m_hooks.device.bounds != nullptr) {
        // The time left can be zero or negative when a sleep ran past the deadline, so at least 1
        // ms is passed on.
        left = std::max(left, Millis(1));
        m_hooks.device.bounds->replyWithin(std::min(m_timing.replyWait, left));
        m_hooks.device.bounds->dhcpWithin(std::min(m_timing.dhcpRun, left));
        m_hooks.device.bounds->stopWith(m_hooks.device.stop);
    }
}

// Through the adapter's IP command, as a join ends; --timeout bounds it.
bool Keeper::renew(std::string& why) {
    m_progress.say("renewing the lease...");
    // One deadline covers the whole renewal, and the device's bounds are narrowed to what is left
    // of it after each sleep.
    const Millis deadline = m_clock.now() + m_options.timeout;
    bound(m_options.timeout);
    WiFiIPConfig request = {};
    WiFiCmdResult sent = m_adapter->SendIPConfigCmd(&request);
    m_progress.relayDeviceOutput();
    if (sent != WIFICMD_SUCCESS) {
        why = std::string("the adapter refused the IP configuration: ") + resultName(sent);
        return false;
    }
    for (;;) {
        WiFiIPConfig* received = nullptr;
        WiFiCmdResult result = m_adapter->RecvIPConfigRsp(&received, FALSE);
        m_progress.relayDeviceOutput();
        // Only a success that brings a configuration renews. One without it falls through to the
        // failure below, as it is not WIFICMD_WAIT.
        if (result == WIFICMD_SUCCESS && received != nullptr) {
            m_config = *received;
            learnLease();
            return true;
        }
        if (result != WIFICMD_WAIT) {
            why = std::string("no DHCP lease came: ") + resultName(result);
            return false;
        }
        Millis now = m_clock.now();
        // A stop ends the wait with the same text as a timeout; run() checks the flag before it
        // treats that as a loss.
        if (now >= deadline || isStopped()) {
            why = "no DHCP lease within " + secondsText(m_options.timeout);
            return false;
        }
        m_clock.sleepFor(std::min(m_timing.pollInterval, deadline - now));
        bound(deadline - m_clock.now());
    }
}

Keeper::Rejoin Keeper::rejoin(const char* cause, const std::string& why) {
    // The outage is counted from here, so the time in the rejoined event includes the failed tries
    // and the pauses between them.
    const Millis lostAt = m_clock.now();
    lost(cause, why);
    Millis backoff = m_keepTiming.firstBackoff;
    for (int tries = 1;; ++tries) {
        // The line of the loss may have found the reader gone.
        if (isStopped()) {
            return Rejoin::Stopped;
        }
        JoinResult result = joinAfresh();
        // A stop during the join outweighs its result: even a join that succeeded is left again,
        // without a rejoined event.
        if (isStopped()) {
            return Rejoin::Stopped;
        }
        if (result.status == Status::Done) {
            rejoined(result, m_clock.now() - lostAt, tries);
            return Rejoin::Joined;
        }
        Millis wait = backoffAfter(backoff);
        m_progress.say("joining again failed: " + result.reason + "; next try in " + secondsText(wait));
        if (!pause(wait)) {
            return Rejoin::Stopped;
        }
        // Doubles the plain value, not the shortened wait, so jitter does not add up. From 1 s
        // with a limit of 10 s the steps would be 1, 2, 4, 8, 10 and 10.
        backoff = std::min(backoff * 2, m_keepTiming.lastBackoff);
    }
}

// SIGINT and SIGTERM are keep's clean stop (exit code 0); any other end
// (a hang-up, SIGQUIT, the reader of its events gone) leaves the same way
// and exits with the shell's code for it.
int Keeper::stop() {
    // Leaves before the stopped event is written, so that event comes after the attempt.
    if (m_hooks.leaver != nullptr) {
        m_hooks.leaver->leave(m_adapter.get());
    }
    m_progress.relayDeviceOutput();
    const int end = *m_hooks.device.stop;
    // The reader of the events is gone, so no event is written and the progress stream alone gets
    // the reason.
    if (end == SIGPIPE) {
        m_progress.line("wifi-connect: stopped after " + fixed(m_progress.seconds(), 1) +
                        " s: " + runEndText(end) + "; the network is left");
        return exitCodeAfter(end, exitCodeOf(Status::Failed));
    }
    stopped();
    if (isCleanStopOfKeep(end)) {
        return exitCodeOf(Status::Done);
    }
    m_progress.line("wifi-connect: stopped after " + fixed(m_progress.seconds(), 1) + " s by " +
                    runEndText(end) + "; the network is left");
    return exitCodeAfter(end, exitCodeOf(Status::Failed));
}

// Only the first join may end keep by failing; after it, a failure leads to another try.
int Keeper::run() {
    JoinResult first = joinAfresh();
    // Sealed after the first join whatever its result: from here on a missing secret is an error,
    // not a prompt.
    m_keys.seal();
    // Comes before the result is judged, since a join cut short by a stop may also report failure.
    if (isStopped()) {
        return stop();
    }
    if (first.status != Status::Done) {
        gaveUp(first);
        return exitCodeOf(first.status);
    }
    joined(first);
    m_progress.say("watching the link every " + secondsText(m_keepTiming.watchEvery));
    for (;;) {
        if (isStopped()) {
            return stop();
        }
        // The link comes before the lease, so a renewal that falls due on a dead link becomes a
        // rejoin.
        if (!isLinkUp()) {
            if (rejoin("link", "the link is down") == Rejoin::Stopped) {
                return stop();
            }
            // Starts over without a pause, as the rejoin has replaced the lease times and may have
            // taken long.
            continue;
        }
        Millis now = m_clock.now();
        if (m_isLeaseKnown && now >= m_renewAt) {
            std::string why;
            // A renewal that fails leads to a full rejoin, except after a stop, where the loss is
            // not reported and nothing is joined again.
            if (renew(why)) {
                renewed();
            } else if (isStopped() ||
                       rejoin("renewal", "the lease could not be renewed: " + why) == Rejoin::Stopped) {
                return stop();
            }
            continue;
        }
        // Wakes early when the renewal is due before the next check: with 2 s between checks and
        // 0.5 s to go, it sleeps 0.5 s. The difference is positive, as the branch above took the
        // other case. The result can be ignored, because the loop checks for a stop first.
        pause(m_isLeaseKnown ? std::min(m_keepTiming.watchEvery, m_renewAt - now) : m_keepTiming.watchEvery);
    }
}

// Opens an event and, in JSON, leaves the object open. The fields that follow each start with a
// comma, and end() must close it.
void Keeper::begin(const char* event) {
    if (m_options.json) {
        m_out << "{\"event\":\"" << event << "\",\"at\":" << fixed(m_progress.seconds(), 3);
    } else {
        char stamp[32];
        std::snprintf(stamp, sizeof(stamp), "[%5.1fs] ", m_progress.seconds());
        m_out << stamp;
    }
}

void Keeper::end() {
    m_out << (m_options.json ? "}\n" : "\n");
    // Flushed per event, so that a program reading through a pipe gets each line as it happens.
    m_out.flush();
}

void Keeper::leaseFields() {
    if (m_options.json) {
        int prefix = prefixLength(m_config.m_SubNet);
        m_out << ",\"address\":\"" << formatIPv4(m_config.m_IPAddress)
              << "\",\"prefix\":" << (prefix >= 0 ? std::to_string(prefix) : std::string("null"))
              << ",\"lease\":"
              << (m_isLeaseKnown ? std::to_string(m_lease.count() / 1000) : std::string("null"));
    } else {
        m_out << addressText(m_config) << ", lease "
              << (m_isLeaseKnown ? std::to_string(m_lease.count() / 1000) + " s"
                                 : std::string("time unknown"));
    }
}

void Keeper::joined(const JoinResult& result) {
    const JoinSummary& s = result.summary;
    begin("joined");
    if (m_options.json) {
        m_out << ",\"ssid\":" << jsonString(s.ssid) << ",\"ssid_hex\":\"" << hexOf(s.ssid)
              << "\",\"bssid\":" << (s.hasBssid ? "\"" + formatMac(s.bssid) + "\"" : std::string("null"))
              << ",\"security\":\"" << s.security << "\"";
    } else {
        m_out << "joined \"" << escapeForTerminal(s.ssid) << "\""
              << (s.hasBssid ? " (" + formatMac(s.bssid) + ")" : std::string()) << ", " << s.security << ": ";
    }
    leaseFields();
    end();
}

// `cause` is written into the JSON unescaped, so it has to be a plain literal, as run() passes;
// `why` may hold outside text and is escaped in both forms.
void Keeper::lost(const char* cause, const std::string& why) {
    begin("lost");
    if (m_options.json) {
        m_out << ",\"cause\":\"" << cause << "\",\"reason\":" << jsonString(why);
    } else {
        m_out << "lost \"" << escapeForTerminal(m_options.ssid) << "\": " << escapeForTerminal(why);
    }
    end();
}

// `after` runs from the loss to this join, and `tries` counts the successful one too, so a first
// success prints "1 try".
void Keeper::rejoined(const JoinResult& result, Millis after, int tries) {
    const JoinSummary& s = result.summary;
    begin("rejoined");
    if (m_options.json) {
        m_out << ",\"seconds\":" << fixed(static_cast<double>(after.count()) / 1000.0, 3)
              << ",\"tries\":" << tries
              << ",\"bssid\":" << (s.hasBssid ? "\"" + formatMac(s.bssid) + "\"" : std::string("null"));
    } else {
        m_out << "rejoined \"" << escapeForTerminal(s.ssid) << "\""
              << (s.hasBssid ? " (" + formatMac(s.bssid) + ")" : std::string()) << " in "
              << secondsText(after) << ", " << tries << (tries == 1 ? " try" : " tries") << ": ";
    }
    leaseFields();
    end();
}

void Keeper::renewed() {
    begin("renewed");
    if (!m_options.json) {
        m_out << "renewed the lease: ";
    }
    leaseFields();
    end();
}

// Reports twice: an event for the reader of the output, and a line on the progress stream.
void Keeper::gaveUp(const JoinResult& result) {
    const char* status = result.status == Status::TimedOut ? "timeout" : "failed";
    begin("gave_up");
    if (m_options.json) {
        m_out << ",\"status\":\"" << status << "\",\"error\":" << jsonString(result.reason);
    } else {
        m_out << "gave up: " << escapeForTerminal(result.reason);
    }
    end();
    m_progress.line(std::string("wifi-connect: gave up after ") + fixed(m_progress.seconds(), 1) +
                    " s: " + escapeForTerminal(result.reason));
}

void Keeper::stopped() {
    begin("stopped");
    if (!m_options.json) {
        m_out << "stopped by a signal";
    }
    end();
}

}  // namespace

// The Keeper lives only for this call, so its held keys and its last adapter end with it.
int runKeep(const Options& options, AdapterSource& adapters, Clock& clock, Progress& progress,
            KeySource& keys, std::ostream& out, const Timing& timing, const KeepTiming& keepTiming,
            const KeepHooks& hooks) {
    Keeper keeper(options, adapters, clock, progress, keys, out, timing, keepTiming, hooks);
    return keeper.run();
}

// The last join's adapter is left alone: keep drives it no more.
void NetworkLeaver::leave(WiFiCardAdapter*) {
    // A copy, so that a time limit for the leave can replace --timeout without touching the run's
    // options; a limit of zero keeps --timeout.
    Options options = m_options;
    if (m_within > Millis(0)) {
        options.timeout = m_within;
    }
    std::unique_ptr<WiFiCardAdapter> fresh = m_adapters.make();
    m_progress.relayDeviceOutput();
    LeaveOutcome left = leaveNetwork(options, fresh.get(), m_clock, m_progress, m_timing, m_hooks);
    m_progress.relayDeviceOutput();
    // A failed leave is only mentioned: the caller gets no result and goes on to its exit code.
    if (left.status != Status::Done) {
        m_progress.say("the leave did not finish: " + left.reason);
    }
}

// Fills the held secret through `take` on first use and gives out copies from then on, so a prompt
// appears once and a pipe is read once. When sealed, an empty secret is refused without asking the
// source.
template <typename Secret, typename Take>
bool HeldKeys::hand(Secret& held, Secret& out, std::string& why, Take take) {
    if (held.empty()) {
        if (m_isSealed) {
            why =
                "keep takes its key once, at the start: this network now asks for one that was not given "
                "then";
            return false;
        }
        if (!take(held)) {
            return false;
        }
    }
    // A copy, because the join wipes the one it receives.
    return out.assign(held.data(), held.length());
}

bool HeldKeys::fromFile(const std::string& path, WepKey& key, std::string& why) {
    return hand(m_wepKey, key, why, [&](WepKey& held) { return m_source.fromFile(path, held, why); });
}

bool HeldKeys::fromFile(const std::string& path, Passphrase& passphrase, std::string& why) {
    // Success with an empty passphrase: the join takes that to mean that only the derived key is
    // left.
    if (m_isPassphraseDropped) {
        passphrase.wipe();
        return true;
    }
    return hand(m_passphrase, passphrase, why,
                [&](Passphrase& held) { return m_source.fromFile(path, held, why); });
}

bool HeldKeys::canPrompt() {
    // Once sealed, a prompt is answered from memory, so this asks whether anything is held. The
    // derived key counts, since it can stand in for a dropped passphrase.
    return m_isSealed ? !m_wepKey.empty() || !m_passphrase.empty() || m_hasKey : m_source.canPrompt();
}

bool HeldKeys::prompt(const std::string& text, WepKey& key, std::string& why) {
    return hand(m_wepKey, key, why, [&](WepKey& held) { return m_source.prompt(text, held, why); });
}

bool HeldKeys::prompt(const std::string& text, Passphrase& passphrase, std::string& why) {
    // Answers as the file version does, so that a join which prompted first can go on with the key
    // alone.
    if (m_isPassphraseDropped) {
        passphrase.wipe();
        return true;
    }
    return hand(m_passphrase, passphrase, why,
                [&](Passphrase& held) { return m_source.prompt(text, held, why); });
}

// Every join is of the one network: the first key serves them all.
bool HeldKeys::derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                      std::string& why) {
    // After the first success the passphrase and the name are ignored, which is why an empty
    // passphrase still yields the key.
    if (!m_hasKey) {
        if (!m_source.derive(passphrase, ssid, m_key, why)) {
            return false;
        }
        m_hasKey = true;
    }
    std::memcpy(key.data(), m_key.data(), PreSharedKey::kLength);
    return true;
}

void HeldKeys::handedOver(bool isPassphraseNeeded) {
    // Dropped only when the derived key can take its place. After a join by SAE alone no key was
    // derived, so the passphrase stays for the next one.
    if (!isPassphraseNeeded && m_hasKey) {
        m_passphrase.wipe();
        m_isPassphraseDropped = true;
    }
}

}  // namespace wificonnect
