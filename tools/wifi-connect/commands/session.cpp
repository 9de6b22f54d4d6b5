#include "commands/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "secrets/psk.h"
#include "runner/run_ends.h"
#include "commands/status.h"
#include "commands/select.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

struct Outcome {
    Status status = Status::Done;
    std::string reason;
};

Outcome failed(const std::string& reason) {
    return Outcome{Status::Failed, reason};
}

Outcome timedOut(const std::string& reason) {
    return Outcome{Status::TimedOut, reason};
}

std::string quoted(const std::string& ssid) {
    return "\"" + escapeForTerminal(ssid) + "\"";
}

std::string secondsText(Millis duration) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g s", static_cast<double>(duration.count()) / 1000.0);
    return text;
}

// The key of a passphrase file, derived on a thread of its own while the scan
// runs: on a slow processor the derivation takes as long as the scan. It
// reads the passphrase that the join read, which must outlive it.
class EarlyKey {
public:
    EarlyKey(KeySource& keys, const Passphrase& passphrase, const std::string& ssid) {
        m_thread = std::thread([this, &keys, &passphrase, ssid] {
            std::string ignored;
            m_isDerived = keys.derive(passphrase, ssid, m_key, ignored);
        });
    }
    ~EarlyKey() {
        wait();
        m_key.wipe();
    }
    EarlyKey(const EarlyKey&) = delete;
    EarlyKey& operator=(const EarlyKey&) = delete;

    bool take(PreSharedKey& key) {
        wait();
        if (m_isDerived) {
            std::memcpy(key.data(), m_key.data(), PreSharedKey::kLength);
        }
        return m_isDerived;
    }

private:
    void wait() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    PreSharedKey m_key;
    bool m_isDerived = false;
    std::thread m_thread;
};

// One join as its steps hand it on: where its secrets come from, what it
// settled (the access point, the road to it, the keys) and what it hands back.
struct JoinPlan {
    JoinPlan(KeySource& keys, JoinSummary& summary, WiFiIPConfig& config)
        : keys(keys), summary(summary), config(config) {}

    KeySource& keys;
    JoinSummary& summary;
    WiFiIPConfig& config;
    // Until the adapter holds what it needs of them; the key derived from the
    // passphrase as soon as it is read.
    Passphrase passphrase;
    std::optional<EarlyKey> early;
    WepKey key;
    bool found = false;  // the scan shows the access point (a hidden network's join goes on without)
    WiFiScanCmdResult ap = {};
    Security security;
    bool adhoc = false;
    bool saeOnly = false;
    // A network that the record alone calls encrypted is WPA when a passphrase is given.
    bool wpa = false;
    // An open request that the adapter joins through the network's OWE side.
    bool owe = false;
    bool encrypted = false;  // WEP, or encrypted without telling how
    SecurityType wpaType = SecurityType_WPA_PSK;
    // Where both are offered and the adapter has the passphrase, its block puts SAE first.
    bool sae = false;
    bool wep = false;
    const UINT8* bssid = nullptr;  // the access point's, or the one asked for; null when neither
    // Every kind goes through the supplicant's network blocks, unless --wext
    // sends an open or WEP join through the driver's Wireless Extensions.
    bool supplicantRoad = true;
};

// How one command pair went: the Send...Cmd's answer, then the last poll's
// (WIFICMD_WAIT when the deadline came first; no poll when the send failed).
struct Exchange {
    WiFiCmdResult sent = WIFICMD_FAILED;
    WiFiCmdResult received = WIFICMD_FAILED;
};

// What a command pair's failures say: "REFUSED: RESULT", "LATE within T", "FAILED: RESULT".
struct CommandWords {
    const char* refused;
    const char* late;
    const char* failed;
};

class Session {
public:
    Session(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
            const Timing& timing, const DeviceHooks& hooks)
        : m_options(options),
          m_adapter(adapter),
          m_clock(clock),
          m_progress(progress),
          m_timing(timing),
          m_hooks(hooks) {}

    void startDeadline(Millis from) { m_deadline = from + m_options.timeout; }
    bool pastDeadline() { return isStopped() || m_clock.now() >= m_deadline; }

    Outcome scan(std::vector<WiFiScanCmdResult>& records);
    std::vector<ScanRow> rowsOf(const std::vector<WiFiScanCmdResult>& records) const;
    Outcome join(KeySource& keys, JoinSummary& summary, WiFiIPConfig& config);
    Outcome leave(LeaveOutcome& left);
    // The adapter reported the authentication done: from there a failed join leaves.
    bool isAuthenticated() const { return m_isAuthenticated; }
    // The authentication was asked for: from there a stopped join leaves.
    bool isAuthSent() const { return m_isAuthSent; }
    bool isStopped() const { return m_hooks.stop != nullptr && *m_hooks.stop != 0; }
    // After a failed join of the driver's road that no leave follows: the
    // driver keeps what the road set (the ESSID, the WEP key) until told.
    void undoDriverSettings();

private:
    using Call = std::function<WiFiCmdResult()>;

    // Polls `recv` until it stops answering WIFICMD_WAIT; WIFICMD_WAIT comes
    // back only when the deadline passed first.
    WiFiCmdResult poll(const Call& recv, const std::function<void()>& onWait = {});
    // A command pair: `send`, then the polls of `recv` when the send succeeded.
    Exchange exchange(const Call& send, const Call& recv, const std::function<void()>& onWait = {});
    // A command pair whose failures need no more words than `words`.
    Outcome command(const CommandWords& words, const Call& send, const Call& recv);
    void relay() { m_progress.relayDeviceOutput(); }
    // Before each call into the device layer: no wait inside it may outlast the deadline.
    void bound();
    template <typename Secret>
    bool promptFor(KeySource& keys, const std::string& text, Secret& secret, std::string& why);

    Outcome sendScan(ScanWatch* watch);
    Outcome readScan(std::vector<WiFiScanCmdResult>& records);
    void readFlags(const std::vector<WiFiScanCmdResult>& records);
    Security securityOf(const WiFiScanCmdResult& record) const {
        return wificonnect::securityOf(record, flagsOf(record, m_known));
    }
    std::string controlSocket() const;
    std::string scanRefusedReason();

    // The join's steps, in their order.
    Outcome readKeyFile(JoinPlan& plan);
    Outcome chooseNetwork(JoinPlan& plan);
    Outcome setSecrets(JoinPlan& plan);
    Outcome authenticate(JoinPlan& plan);
    Outcome associate(JoinPlan& plan);
    Outcome configureIP(JoinPlan& plan);

    bool mayStandIn(const WiFiScanCmdResult& record) const;
    Outcome findAccessPoint(Selection& selection);
    Outcome checkChoice(JoinPlan& plan);
    std::string refusalOf(const Security& security) const;
    void planRoad(JoinPlan& plan) const;
    Outcome setWpaSecrets(JoinPlan& plan, bool& saeGiven);
    Outcome setPreSharedKey(JoinPlan& plan);
    Outcome askWepKey(JoinPlan& plan);
    Outcome setWepKey(JoinPlan& plan);
    WiFiAuthCmdRequest authRequest(const JoinPlan& plan) const;
    void summarise(JoinPlan& plan) const;
    std::string roadOf(const JoinPlan& plan) const;
    Outcome authOutcome(const JoinPlan& plan, const Exchange& auth);
    Outcome dhcpOutcome(const JoinPlan& plan, WiFiCmdResult configured);
    JoinVerdict verdict() {
        return m_hooks.verdicts != nullptr ? m_hooks.verdicts->last(m_adapter) : JoinVerdict::Unknown;
    }
    std::string wpaFailure(JoinVerdict verdict, WiFiCmdResult result, bool sae) const;
    static std::string wpaTimeoutHint(JoinVerdict verdict);

    void sayLeaving(LeaveOutcome& left);
    std::string resetDriver();
    std::string readRemains(LeaveOutcome& left);

    const Options& m_options;
    WiFiCardAdapter* m_adapter;
    Clock& m_clock;
    Progress& m_progress;
    const Timing& m_timing;
    const DeviceHooks& m_hooks;
    Millis m_deadline{0};
    std::vector<ScanFlags> m_known;  // flags of the access points the adapter lists
    bool m_isFlagFailureShown = false;
    bool m_isAuthenticated = false;
    bool m_isAuthSent = false;
    bool m_isDriverSet = false;   // the driver's road gave the driver a setting
    bool m_isBeforeRead = false;  // the link before the leave
    LinkStatus m_before;
};

void Session::bound() {
    if (m_hooks.bounds == nullptr) {
        return;
    }
    Millis left = std::max(m_deadline - m_clock.now(), Millis(1));
    m_hooks.bounds->replyWithin(std::min(m_timing.replyWait, left));
    m_hooks.bounds->dhcpWithin(std::min(m_timing.dhcpRun, left));
    m_hooks.bounds->stopWith(m_hooks.stop);
}

WiFiCmdResult Session::poll(const Call& recv, const std::function<void()>& onWait) {
    for (;;) {
        bound();
        WiFiCmdResult result = recv();
        relay();
        if (result != WIFICMD_WAIT) {
            return result;
        }
        if (onWait) {
            onWait();
        }
        Millis now = m_clock.now();
        if (now >= m_deadline || isStopped()) {
            return WIFICMD_WAIT;
        }
        const Millis pause = std::min(m_timing.pollInterval, m_deadline - now);
        if (m_hooks.events != nullptr) {
            m_hooks.events->waitFor(pause);
        } else {
            m_clock.sleepFor(pause);
        }
    }
}

Exchange Session::exchange(const Call& send, const Call& recv, const std::function<void()>& onWait) {
    Exchange done;
    bound();
    done.sent = send();
    relay();
    if (done.sent == WIFICMD_SUCCESS) {
        done.received = poll(recv, onWait);
    }
    return done;
}

Outcome Session::command(const CommandWords& words, const Call& send, const Call& recv) {
    Exchange done = exchange(send, recv);
    if (done.sent != WIFICMD_SUCCESS) {
        return failed(std::string(words.refused) + ": " + resultName(done.sent));
    }
    if (done.received == WIFICMD_WAIT) {
        return timedOut(std::string(words.late) + " within " + secondsText(m_options.timeout));
    }
    if (done.received != WIFICMD_SUCCESS) {
        return failed(std::string(words.failed) + ": " + resultName(done.received));
    }
    return Outcome();
}

// The time a person takes to type does not count against the join.
template <typename Secret>
bool Session::promptFor(KeySource& keys, const std::string& text, Secret& secret, std::string& why) {
    Millis asked = m_clock.now();
    bool typed = keys.prompt(text, secret, why);
    m_deadline += m_clock.now() - asked;
    return typed;
}

std::string Session::controlSocket() const {
    std::string dir = m_options.ctrlDir.empty() ? kDefaultCtrlDir : m_options.ctrlDir;
    return escapeForTerminal(dir) + "/" + escapeForTerminal(m_options.interfaceName);
}

std::string Session::scanRefusedReason() {
    const std::string& name = m_options.interfaceName;
    std::string reason = "the supplicant did not accept the scan (control socket " + controlSocket();
    if (m_adapter->GetDeviceName() == nullptr) {
        reason += "; " + escapeForTerminal(name) + " is not a wireless interface on this machine";
    }
    return reason + ")";
}

void Session::readFlags(const std::vector<WiFiScanCmdResult>& records) {
    if (m_hooks.flags == nullptr) {
        return;
    }
    std::vector<ScanFlags> fresh;
    bound();
    if (!m_hooks.flags->read(fresh)) {
        if (!m_isFlagFailureShown) {
            m_progress.say(
                "the supplicant's scan flags could not be read: encrypted networks show as \"encrypted\"");
            m_isFlagFailureShown = true;
        }
        fresh.clear();
    }
    // An access point that this scan missed but the adapter still lists keeps its last flags.
    for (const ScanFlags& line : fresh) {
        auto same = std::find_if(m_known.begin(), m_known.end(), [&](const ScanFlags& known) {
            return std::memcmp(known.bssid, line.bssid, 6) == 0 && known.ssid == line.ssid;
        });
        if (same != m_known.end()) {
            *same = line;
        } else {
            m_known.push_back(line);
        }
    }
    m_known.erase(std::remove_if(m_known.begin(), m_known.end(),
                                 [&](const ScanFlags& known) {
                                     return std::none_of(
                                         records.begin(), records.end(), [&](const WiFiScanCmdResult& r) {
                                             return std::memcmp(r.m_BSSID, known.bssid, 6) == 0;
                                         });
                                 }),
                  m_known.end());
}

std::vector<ScanRow> Session::rowsOf(const std::vector<WiFiScanCmdResult>& records) const {
    std::vector<ScanRow> rows;
    for (const WiFiScanCmdResult& record : records) {
        ScanRow row;
        row.record = record;
        const ScanFlags* line = flagsOf(record, m_known);
        row.security = wificonnect::securityOf(record, line);
        if (line != nullptr) {
            row.hasFlags = true;
            row.flags = line->flags;
        }
        rows.push_back(row);
    }
    return rows;
}

// Ends the watch on the supplicant's scan once the scan's results are read.
struct Watching {
    ScanWatch* watch;
    ~Watching() {
        if (watch != nullptr) {
            watch->end();
        }
    }
};

Outcome Session::scan(std::vector<WiFiScanCmdResult>& records) {
    records.clear();
    m_progress.say("scanning...");
    Watching watching{m_hooks.scanWatch};
    Outcome sent = sendScan(watching.watch);
    if (sent.status != Status::Done) {
        return sent;
    }
    if (watching.watch != nullptr) {
        watching.watch->waitDone(
            std::min(m_timing.scanWait, std::max(m_deadline - m_clock.now(), Millis(0))));
    }
    return readScan(records);
}

Outcome Session::sendScan(ScanWatch* watch) {
    WiFiScanCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    for (int attempt = 1;; ++attempt) {
        if (pastDeadline()) {
            return timedOut(attempt == 1 ? std::string("no time left to scan") : scanRefusedReason());
        }
        if (attempt == 1 && watch != nullptr) {
            bound();
            watch->begin();
        }
        bound();
        WiFiCmdResult sent = m_adapter->SendScanCmd(&request);
        relay();
        // An earlier scan still pending is as good as a new one.
        if (sent == WIFICMD_SUCCESS || sent == WIFICMD_ALREADY_RUNNING) {
            return Outcome();
        }
        // A busy supplicant refuses a scan for a moment; without the interface no try can work.
        if (sent != WIFICMD_FAILED || attempt >= m_timing.scanSendTries ||
            m_adapter->GetDeviceName() == nullptr) {
            return failed(sent == WIFICMD_FAILED
                              ? scanRefusedReason()
                              : std::string("the adapter refused the scan: ") + resultName(sent));
        }
        if (pastDeadline()) {
            return timedOut(scanRefusedReason());
        }
        if (attempt == 1) {
            m_progress.say("the supplicant did not accept the scan: trying again for a few seconds");
        }
        m_clock.sleepFor(std::min(m_timing.scanRetryPause, m_deadline - m_clock.now()));
    }
}

Outcome Session::readScan(std::vector<WiFiScanCmdResult>& records) {
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    WiFiCmdResult received = poll([&] { return m_adapter->RecvScanRsp(&results, &count); });
    if (received == WIFICMD_WAIT) {
        return timedOut("no scan results within " + secondsText(m_options.timeout));
    }
    if (received != WIFICMD_SUCCESS) {
        return failed(std::string("reading the scan results failed: ") + resultName(received));
    }
    if (count > 0 && results == nullptr) {
        return failed("the adapter reported scan results but handed none");
    }
    records.assign(results, results + count);
    readFlags(records);
    m_progress.say(std::to_string(count) + (count == 1 ? " access point" : " access points") + " found");
    return Outcome();
}

// Why a join through the supplicant failed, as far as the device layer could tell: a wrong key,
// a network out of reach or refusing, and a supplicant that failed are
// different things to mend.
std::string Session::wpaFailure(JoinVerdict verdict, WiFiCmdResult result, bool sae) const {
    const std::string name = quoted(m_options.ssid);
    const std::string socket = " (control socket " + controlSocket() + ")";
    switch (verdict) {
        case JoinVerdict::WrongKey:
            return "authentication failed: " + name + " did not take the key (is the passphrase right?)";
        case JoinVerdict::WrongPassword:
            return "authentication failed: " + name + " did not take the password (is the passphrase right?)";
        case JoinVerdict::SharedKeyRefused:
            return "authentication failed: " + name +
                   " did not take the WEP key (shared-key authentication refused: is the WEP key right?)";
        case JoinVerdict::NeedsPassword:
            return name +
                   " takes only WPA3-SAE, which needs the passphrase itself: the adapter was given none";
        case JoinVerdict::NotOffered:
            return name + " offers no key management that this device can join with " +
                   (sae ? "a passphrase" : "a pre-shared key");
        case JoinVerdict::NotFound:
            // A hidden network is found by its name alone: the name is as likely as the range.
            return name +
                   (m_options.hidden
                        ? " could not be reached: the hidden network may be out of range or its name wrong"
                        : " could not be reached: the supplicant no longer finds it (out of range or "
                          "switched off?)");
        case JoinVerdict::NoAnswer:
            return name + " could not be reached: its access point does not answer (out of range?)";
        case JoinVerdict::Refused:
            return name + " refused the association: its access point turns this station away";
        case JoinVerdict::Disabled:
            return "the supplicant gave up on " + name + " without saying why";
        case JoinVerdict::SettingsRefused:
            return "the supplicant refused the network settings for " + name;
        case JoinVerdict::NetworkLost:
            return "the supplicant no longer holds the network of the join (removed by another program?)";
        case JoinVerdict::SupplicantGone:
            return "the supplicant went away during the join" + socket;
        case JoinVerdict::SupplicantRestarted:
            return "the supplicant restarted during the join and lost its network" + socket;
        case JoinVerdict::SupplicantSilent:
            return "the supplicant stopped answering during the join" + socket;
        default:
            return std::string("authentication failed: ") + resultName(result);
    }
}

// What a join through the supplicant that ran out of time had met; nothing when it met nothing.
std::string Session::wpaTimeoutHint(JoinVerdict verdict) {
    switch (verdict) {
        case JoinVerdict::NotFound:
            return " (the supplicant does not find it: out of range or switched off?)";
        case JoinVerdict::NoAnswer:
            return " (its access point does not answer)";
        case JoinVerdict::Refused:
            return " (its access point refuses the association)";
        case JoinVerdict::SupplicantSilent:
            return " (the supplicant stopped answering)";
        case JoinVerdict::SharedKeyRefused:
            return " (its access point refuses the shared key: is the WEP key right?)";
        default:
            return "";
    }
}

Outcome Session::join(KeySource& keys, JoinSummary& summary, WiFiIPConfig& config) {
    using Step = Outcome (Session::*)(JoinPlan&);
    const Step steps[] = {&Session::readKeyFile,  &Session::chooseNetwork, &Session::setSecrets,
                          &Session::authenticate, &Session::associate,     &Session::configureIP};
    JoinPlan plan(keys, summary, config);
    for (Step step : steps) {
        Outcome outcome = (this->*step)(plan);
        if (outcome.status != Status::Done) {
            return outcome;
        }
    }
    return Outcome();
}

// Each key file is read once, here: a pipe's writer gives its line once.
Outcome Session::readKeyFile(JoinPlan& plan) {
    std::string why;
    if ((m_options.hasKeyFile &&
         (!plan.keys.fromFile(m_options.keyFile, plan.key, why) || !checkWepKey(plan.key, why))) ||
        (m_options.hasPskFile && !plan.keys.fromFile(m_options.pskFile, plan.passphrase, why))) {
        // A pipe that gave nothing within the bound is the bound's doing.
        return m_clock.now() + m_timing.boundSlack >= m_deadline ? timedOut(why) : failed(why);
    }
    if (!plan.passphrase.empty()) {
        plan.early.emplace(plan.keys, plan.passphrase, m_options.ssid);
    }
    return Outcome();
}

Outcome Session::chooseNetwork(JoinPlan& plan) {
    Selection selection;
    Outcome outcome = findAccessPoint(selection);
    if (outcome.status != Status::Done) {
        return outcome;
    }
    plan.found = selection.pick == Pick::Found;
    plan.ap = selection.record;
    plan.adhoc = m_options.adhoc;
    if (plan.found) {
        plan.security = securityOf(plan.ap);
        outcome = checkChoice(plan);
        if (outcome.status != Status::Done) {
            return outcome;
        }
    }
    planRoad(plan);
    return Outcome();
}

// A nameless access point that this device cannot join anyway is no stand-in
// for a hidden network. A WPA one stands in only when a passphrase is given for it.
bool Session::mayStandIn(const WiFiScanCmdResult& record) const {
    Security security = securityOf(record);
    const bool needsPassphrase =
        security.protection == Protection::Psk || security.protection == Protection::Sae;
    const bool throughSupplicantOnly = needsPassphrase || security.protection == Protection::Owe;
    return canJoin(security) && !security.owePair && (!needsPassphrase || m_options.hasPskFile) &&
           !(m_options.wext && throughSupplicantOnly);
}

Outcome Session::findAccessPoint(Selection& selection) {
    const Options& o = m_options;
    auto standsIn = [this](const WiFiScanCmdResult& record) { return mayStandIn(record); };
    std::vector<WiFiScanCmdResult> records;
    for (int scanNo = 1;; ++scanNo) {
        Outcome scanned = scan(records);
        if (scanned.status != Status::Done) {
            return scanned;
        }
        selection = selectAccessPoint(records, o.ssid, o.hasBssid ? o.bssid : nullptr, o.hidden, standsIn);
        if (selection.pick == Pick::Mismatch) {
            return failed(selection.why);
        }
        if (selection.pick == Pick::Found) {
            return Outcome();
        }
        if (scanNo < m_timing.joinScans) {
            m_progress.say(selection.why + ": scanning again");
            continue;
        }
        if (!o.hidden) {
            return failed(selection.why);
        }
        m_progress.say(selection.why + ": joining it as a hidden network all the same");
        return Outcome();
    }
}

Outcome Session::checkChoice(JoinPlan& plan) {
    const Options& o = m_options;
    const WiFiScanCmdResult& ap = plan.ap;
    const Security& security = plan.security;
    std::string shown = ssidOf(ap).empty() ? std::string("a hidden network") : quoted(ssidOf(ap));
    m_progress.say("chose " + shown + " at " + formatMac(ap.m_BSSID) + " (" + std::to_string(ap.m_RSSI) +
                   "%, " + security.label + (security.adhoc ? ", ad hoc" : "") + ")");
    std::string refusal = refusalOf(security);
    if (!refusal.empty()) {
        return failed(refusal);
    }
    if (security.adhoc && !o.adhoc) {
        m_progress.say("the scan shows " + quoted(o.ssid) +
                       " as an ad hoc network: joining it in ad hoc mode");
        plan.adhoc = true;
    } else if (o.adhoc && !security.adhoc && flagsOf(ap, m_known) != nullptr) {
        return failed(quoted(o.ssid) +
                      " is an access point's network, not an ad hoc one: join it without --adhoc");
    }
    return Outcome();
}

// Why the chosen network cannot be joined as asked; "" when it can.
std::string Session::refusalOf(const Security& security) const {
    const Options& o = m_options;
    if (!canJoin(security)) {
        return quoted(o.ssid) + " is a " + security.label +
               " network: this device joins only open, WEP, WPA-PSK, WPA2-PSK, WPA3-SAE and OWE networks";
    }
    const bool passphrased = security.protection == Protection::Psk || security.protection == Protection::Sae;
    if (o.wext && (passphrased || security.protection == Protection::Owe)) {
        return quoted(o.ssid) + " is a" + (security.protection == Protection::Owe ? "n " : " ") +
               security.label +
               " network, which only the supplicant joins: --wext is for open and WEP networks, join it "
               "without --wext";
    }
    if (passphrased && (o.hasKeyFile || o.shared)) {
        return quoted(o.ssid) + " is a " + security.label +
               " network: give its passphrase with --psk-file, not a WEP key";
    }
    if (security.protection == Protection::Owe && (o.hasKeyFile || o.shared)) {
        return quoted(o.ssid) + " is an " + security.label + " network: it takes no WEP key";
    }
    if (o.hasPskFile && !passphrased && security.protection != Protection::Encrypted) {
        return quoted(o.ssid) + " is a" +
               (security.protection == Protection::Wep   ? std::string(" WEP")
                : security.protection == Protection::Owe ? "n " + security.label
                                                         : std::string("n open")) +
               " network: --psk-file is for WPA-PSK, WPA2-PSK and WPA3-SAE networks";
    }
    return "";
}

void Session::planRoad(JoinPlan& plan) const {
    const Options& o = m_options;
    const Protection protection = plan.security.protection;
    plan.saeOnly = protection == Protection::Sae;
    plan.wpa = protection == Protection::Psk || plan.saeOnly || o.hasPskFile;
    plan.owe = !plan.wpa && protection == Protection::Owe;
    plan.encrypted = !plan.wpa && (protection == Protection::Wep || protection == Protection::Encrypted);
    // WPA2 where the scan's flags show it; where they do not tell, WPA-PSK lets
    // the supplicant take either.
    plan.wpaType = plan.found && (plan.security.pskOverRsn || plan.saeOnly) ? SecurityType_WPA2_PSK
                                                                            : SecurityType_WPA_PSK;
    plan.bssid = plan.found ? plan.ap.m_BSSID : (o.hasBssid ? o.bssid : nullptr);
    plan.supplicantRoad = !o.wext;
}

// The key, and for WPA3-SAE the passphrase; or the WEP key.
Outcome Session::setSecrets(JoinPlan& plan) {
    bool saeGiven = false;
    if (plan.wpa) {
        Outcome keyed = setWpaSecrets(plan, saeGiven);
        if (keyed.status != Status::Done) {
            return keyed;
        }
    }
    plan.sae = plan.wpa && (plan.saeOnly || (plan.security.sae && saeGiven));
    Outcome asked = askWepKey(plan);
    if (asked.status != Status::Done) {
        return asked;
    }
    plan.wep = !plan.key.empty();
    return plan.wep ? setWepKey(plan) : Outcome();
}

// The passphrase and its key live only until the adapter holds what it needs
// of them: the key and, for WPA3-SAE, the passphrase itself, which the adapter
// uses wherever the network offers SAE. Nothing of either stays on the stack
// through the authentication and DHCP.
Outcome Session::setWpaSecrets(JoinPlan& plan, bool& saeGiven) {
    struct Wiped {
        JoinPlan& plan;
        ~Wiped() {
            plan.early.reset();
            plan.passphrase.wipe();
        }
    } wiped{plan};
    const Options& o = m_options;
    const Security& security = plan.security;
    KeySource& keys = plan.keys;
    Passphrase& passphrase = plan.passphrase;
    std::string why;
    if (!o.hasPskFile) {
        std::string needs = quoted(o.ssid) + " is a " + security.label + " network and needs its passphrase";
        if (!keys.canPrompt()) {
            return failed(needs + ": give it with --psk-file FILE, or --psk-file - on standard input");
        }
        if (!promptFor(keys, "WPA passphrase for " + quoted(o.ssid) + ": ", passphrase, why)) {
            return failed(why);
        }
    }
    // Empty: the source holds only the key of an earlier join.
    const bool hasPassphrase = !passphrase.empty();
    const bool saeOnly = security.protection == Protection::Sae;
    const bool hexKey = isHexPreSharedKey(passphrase.data(), passphrase.length());
    if (saeOnly && !hasPassphrase) {
        return failed(
            quoted(o.ssid) +
            " now takes only WPA3-SAE, which needs the passphrase itself: only the key of the first "
            "join was kept");
    }
    if (saeOnly && hexKey) {
        return failed(quoted(o.ssid) +
                      " is a WPA3-SAE network: SAE proves the passphrase itself, which a 64-digit key cannot "
                      "stand for");
    }
    if (!saeOnly) {
        Outcome keyed = setPreSharedKey(plan);
        if (keyed.status != Status::Done) {
            return keyed;
        }
    }
    saeGiven = hasPassphrase && !hexKey && m_hooks.sae != nullptr &&
               m_hooks.sae->give(m_adapter, passphrase.data(), passphrase.length());
    if (saeOnly && !saeGiven) {
        return failed(m_hooks.sae == nullptr ? std::string("this adapter cannot join WPA3-SAE networks")
                                             : "the adapter refused the passphrase for WPA3-SAE");
    }
    // A network whose kind the scan did not tell may offer SAE too.
    keys.handedOver(saeGiven &&
                    (!plan.found || saeOnly || security.sae || security.protection == Protection::Encrypted));
    return Outcome();
}

Outcome Session::setPreSharedKey(JoinPlan& plan) {
    std::string why;
    PreSharedKey key;
    const bool derived =
        (plan.early && plan.early->take(key)) || plan.keys.derive(plan.passphrase, m_options.ssid, key, why);
    plan.early.reset();
    if (!derived) {
        return failed(why);
    }
    m_progress.say("setting the WPA pre-shared key");
    WiFiSetWPAPSKKeyCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.m_WPAPSKKey, key.data(), sizeof(request.m_WPAPSKKey));
    key.wipe();
    return command(
        {"the adapter refused the WPA key", "the WPA key was not taken", "setting the WPA key failed"},
        [&] {
            WiFiCmdResult sent = m_adapter->SendSetWPAPSKKeyCmd(&request);
            wipeSecret(&request, sizeof(request));
            return sent;
        },
        [&] { return m_adapter->RecvSetWPAPSKKeyRsp(); });
}

Outcome Session::askWepKey(JoinPlan& plan) {
    const Options& o = m_options;
    KeySource& keys = plan.keys;
    const bool needsKey = !plan.wpa && (!plan.key.empty() || o.shared || (plan.found && plan.encrypted));
    if (needsKey && plan.key.empty()) {
        std::string needs =
            o.shared ? "shared-key authentication needs a WEP key" : quoted(o.ssid) + " needs a WEP key";
        if (!keys.canPrompt()) {
            return failed(needs +
                          ": give it with --wep-key-file FILE, or --wep-key-file - on standard input");
        }
        std::string why;
        if (!promptFor(keys, "WEP key for " + quoted(o.ssid) + ": ", plan.key, why) ||
            !checkWepKey(plan.key, why)) {
            return failed(why);
        }
    }
    if (!plan.key.empty() && plan.found && !plan.encrypted) {
        m_progress.say("the scan shows " + quoted(o.ssid) + " as open: using the WEP key all the same");
    }
    if (plan.found && plan.security.protection == Protection::Encrypted) {
        m_progress.say("the scan does not tell how " + quoted(o.ssid) + " is encrypted: joining it with WEP");
    }
    return Outcome();
}

Outcome Session::setWepKey(JoinPlan& plan) {
    m_progress.say("setting the WEP key");
    m_isDriverSet = m_isDriverSet || !plan.supplicantRoad;
    WiFiSetWEPKeyCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    request.m_KeyIndex = 0;
    request.m_KeySize = wepKeySizeKind(plan.key.length());
    std::memcpy(request.m_WEPKey, plan.key.data(), plan.key.length());
    return command(
        {"the adapter refused the WEP key", "the WEP key was not taken", "setting the WEP key failed"},
        [&] {
            WiFiCmdResult sent = m_adapter->SendSetWEPKeyCmd(&request);
            wipeMemory(&request, sizeof(request));
            plan.key.wipe();
            return sent;
        },
        [&] { return m_adapter->RecvSetWEPKeyRsp(); });
}

// The driver's road answers a hidden network's authentication after a fixed
// wait, without looking for the association; the supplicant's waits for it.
bool isUnchecked(const Options& options, const JoinPlan& plan) {
    return options.hidden && !plan.supplicantRoad;
}

Outcome Session::authenticate(JoinPlan& plan) {
    const Options& o = m_options;
    WiFiAuthCmdRequest request = authRequest(plan);
    summarise(plan);
    // That fixed wait must fit.
    const bool unchecked = isUnchecked(o, plan);
    if (pastDeadline() || (unchecked && m_deadline - m_clock.now() < m_timing.hiddenAuthWait)) {
        return timedOut("no time left to authenticate");
    }
    m_progress.say("authenticating (" + roadOf(plan) + ")...");
    m_isAuthSent = true;
    m_isDriverSet = m_isDriverSet || !plan.supplicantRoad;
    Millis nextRestart = m_clock.now() + m_timing.restartEvery;
    Exchange auth =
        exchange([&] { return m_adapter->SendAuthCmd(&request); }, [&] { return m_adapter->RecvAuthRsp(); },
                 [&] {
                     if (m_clock.now() >= nextRestart) {
                         m_progress.say("association not yet up: restarting (every " +
                                        secondsText(m_timing.restartEvery) + ")");
                         nextRestart += m_timing.restartEvery;
                     }
                 });
    Outcome outcome = authOutcome(plan, auth);
    if (outcome.status == Status::Done) {
        m_isAuthenticated = true;
        m_progress.say(unchecked ? "authenticated (a hidden network's association is not checked)"
                                 : "associated");
    }
    return outcome;
}

// Without --shared a WEP network may take either algorithm: the driver tries
// open system, then shared key.
WiFiAuthCmdRequest Session::authRequest(const JoinPlan& plan) const {
    const Options& o = m_options;
    WiFiAuthCmdRequest auth;
    std::memset(&auth, 0, sizeof(auth));
    auth.m_NetworkType = plan.adhoc ? WirelessNetworkType_AdHoc : WirelessNetworkType_Infrastructure;
    auth.m_SecurityType =
        plan.wpa ? plan.wpaType
                 : (o.shared ? SecurityType_Shared_WEP : (plan.wep ? SecurityType_Both : SecurityType_Open));
    auth.m_EncType = plan.wpa
                         ? (plan.wpaType == SecurityType_WPA2_PSK ? EncryptionType_AES : EncryptionType_TKIP)
                         : (plan.wep ? EncryptionType_WEP : EncryptionType_None);
    if (plan.bssid) {
        std::memcpy(auth.m_BSSID, plan.bssid, 6);
    }
    std::memcpy(auth.m_SSID, o.ssid.data(), std::min(o.ssid.size(), sizeof(auth.m_SSID)));
    auth.m_isHidden = o.hidden;
    return auth;
}

void Session::summarise(JoinPlan& plan) const {
    const Options& o = m_options;
    JoinSummary& summary = plan.summary;
    const char* wpaLabel = plan.sae                                ? "wpa3-sae"
                           : plan.wpaType == SecurityType_WPA2_PSK ? "wpa2-psk"
                                                                   : "wpa-psk";
    summary.ssid = o.ssid;
    summary.hasBssid = plan.bssid != nullptr;
    if (plan.bssid) {
        std::memcpy(summary.bssid, plan.bssid, 6);
    }
    summary.security = plan.wpa   ? wpaLabel
                       : plan.owe ? "owe"
                                  : (o.shared ? "wep-shared" : (plan.wep ? "wep" : "open"));
    summary.adhoc = plan.adhoc;
    summary.hidden = o.hidden;
}

// How the join authenticates, as the progress line tells it.
std::string Session::roadOf(const JoinPlan& plan) const {
    const Options& o = m_options;
    return std::string(plan.wpa   ? (plan.saeOnly                            ? "WPA3-SAE"
                                     : plan.sae                              ? "WPA3-SAE or WPA2-PSK"
                                     : plan.wpaType == SecurityType_WPA2_PSK ? "WPA2-PSK"
                                                                             : "WPA-PSK or WPA2-PSK")
                       : plan.owe ? "OWE"
                       : o.shared ? "shared key, WEP"
                       : plan.wep ? "WEP, open system or shared key"
                                  : "open") +
           (plan.adhoc ? ", ad hoc" : "") + (o.hidden ? ", hidden" : "");
}

Outcome Session::authOutcome(const JoinPlan& plan, const Exchange& auth) {
    const Options& o = m_options;
    const bool supplicantRoad = plan.supplicantRoad;
    if (auth.sent == WIFICMD_NOT_SUPPORTED) {
        return failed("the adapter does not support this security mode");
    }
    if (auth.sent != WIFICMD_SUCCESS) {
        if (supplicantRoad && verdict() != JoinVerdict::Unknown && verdict() != JoinVerdict::Joined) {
            return failed(wpaFailure(verdict(), auth.sent, plan.sae));
        }
        return failed(std::string("the driver refused the network settings (") +
                      (plan.wep ? "WEP key or " : "") + "network name): " + resultName(auth.sent));
    }
    if (auth.received == WIFICMD_WAIT) {
        return timedOut("no association with " + quoted(o.ssid) + " within " + secondsText(o.timeout) +
                        (o.shared         ? " (shared-key authentication: is the WEP key right?)"
                         : supplicantRoad ? wpaTimeoutHint(verdict())
                                          : ""));
    }
    if (auth.received != WIFICMD_SUCCESS) {
        return failed(supplicantRoad ? wpaFailure(verdict(), auth.received, plan.sae)
                                     : std::string("authentication failed: ") + resultName(auth.received));
    }
    return Outcome();
}

Outcome Session::associate(JoinPlan& plan) {
    WiFiAssocCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    request.m_CapInfo = plan.found ? plan.ap.m_CapInfo : 0;
    if (plan.bssid) {
        std::memcpy(request.m_BSSID, plan.bssid, 6);
    }
    return command(
        {"the adapter refused the association", "the association did not complete", "association failed"},
        [&] { return m_adapter->SendAssocCmd(&request); }, [&] { return m_adapter->RecvAssocRsp(); });
}

// A hidden network's join on the driver's road gets to DHCP without any sign
// that the network is there at all.
const char* const kHiddenHint = ": the hidden network may be out of range or its name wrong";

Outcome Session::configureIP(JoinPlan& plan) {
    if (pastDeadline()) {
        return timedOut("no time left for DHCP" +
                        std::string(isUnchecked(m_options, plan) ? kHiddenHint : ""));
    }
    m_progress.say("requesting an IP configuration (DHCP)...");
    WiFiIPConfig request;
    std::memset(&request, 0, sizeof(request));
    WiFiIPConfig* received = nullptr;
    Exchange dhcp = exchange([&] { return m_adapter->SendIPConfigCmd(&request); },
                             [&] { return m_adapter->RecvIPConfigRsp(&received, FALSE); });
    if (dhcp.sent != WIFICMD_SUCCESS) {
        return failed(std::string("the adapter refused the IP configuration: ") + resultName(dhcp.sent));
    }
    Outcome outcome = dhcpOutcome(plan, dhcp.received);
    if (outcome.status != Status::Done) {
        return outcome;
    }
    if (!received) {
        return failed("the adapter reported an IP configuration but handed none");
    }
    plan.config = *received;
    m_progress.say("IP configuration received: " + formatIPv4(plan.config.m_IPAddress));
    return Outcome();
}

Outcome Session::dhcpOutcome(const JoinPlan& plan, WiFiCmdResult configured) {
    const Options& o = m_options;
    const std::string keyHint = plan.wep ? " (is the WEP key right?)" : "";
    const bool unchecked = isUnchecked(o, plan);
    const std::string whyNot = unchecked ? kHiddenHint : keyHint;
    // A DHCP run cut short by the deadline is the deadline's doing.
    bool cut = m_clock.now() + m_timing.boundSlack >= m_deadline;
    if (configured == WIFICMD_WAIT || (configured != WIFICMD_SUCCESS && cut)) {
        return timedOut("no IP configuration within " + secondsText(o.timeout) + ": no DHCP lease came" +
                        whyNot);
    }
    if (configured != WIFICMD_SUCCESS) {
        if (unchecked) {
            return failed("no IP address: no DHCP lease from the hidden network " + quoted(o.ssid) +
                          kHiddenHint + (plan.wep ? " (or the WEP key wrong)" : ""));
        }
        return failed("no IP address: " + quoted(o.ssid) + " gave no DHCP lease" + keyHint + ": " +
                      resultName(configured));
    }
    return Outcome();
}

// What remains of our network after a leave; "" when nothing does. The
// supplicant may have gone back to a network of its own, as it is free to:
// that association is no remnant, nor the address that network gave. An
// address counts while nothing else could have given it: the interface is on
// no other network, or it is the address held before the leave. Without the
// link before (`before` null), any association may be ours.
std::string remains(const LinkStatus& after, const LinkStatus* before) {
    const bool onLeftNetwork =
        after.isAssociated && (before == nullptr || (before->isAssociated && after.ssid == before->ssid));
    const bool elsewhere = after.isAssociated && !onLeftNetwork;
    const bool heldBefore = before != nullptr && before->ip.hasAddress &&
                            std::memcmp(before->ip.address, after.ip.address, 4) == 0;
    std::string what;
    if (onLeftNetwork) {
        what = after.interfaceName + " is still associated with \"" + escapeForTerminal(after.ssid) + "\" (" +
               formatMac(after.bssid) + ")";
    }
    if (after.ip.hasAddress && (!elsewhere || heldBefore)) {
        what += (what.empty() ? after.interfaceName + " still holds " : " and still holds ") +
                formatIPv4(after.ip.address);
        if (elsewhere) {
            what += " from before the leave";
        }
    }
    return what;
}

Outcome Session::leave(LeaveOutcome& left) {
    sayLeaving(left);
    Exchange deauth =
        exchange([&] { return m_adapter->SendDeauthCmd(left.wasAssociated ? left.bssid : nullptr); },
                 [&] { return m_adapter->RecvDeauthRsp(); });
    if (deauth.sent == WIFICMD_NOT_SUPPORTED) {
        return failed("the adapter cannot leave a network");
    }
    if (deauth.sent != WIFICMD_SUCCESS) {
        return failed(std::string("the adapter refused to leave: ") + resultName(deauth.sent));
    }
    // The driver's settings go whatever became of the supplicant's leave.
    const std::string refused = resetDriver();
    const std::string driverSaid = refused.empty() ? "" : "; " + refused;
    if (deauth.received == WIFICMD_WAIT) {
        return timedOut("the driver still reported the association after " + secondsText(m_options.timeout) +
                        driverSaid);
    }
    std::string what = readRemains(left);
    if (deauth.received != WIFICMD_SUCCESS) {
        return failed("the leave missed a step (the log tells which)" + driverSaid +
                      (what.empty() ? "" : ": " + what));
    }
    if (!refused.empty()) {
        return failed(refused + (what.empty() ? "" : ": " + what));
    }
    if (!what.empty()) {
        return failed(what);
    }
    return Outcome();
}

// Reads the link before the leave, into `left`, and says what is left.
void Session::sayLeaving(LeaveOutcome& left) {
    std::string why;
    if (m_hooks.status != nullptr) {
        bound();
        m_isBeforeRead = readLinkStatus(*m_hooks.status, m_options.interfaceName, m_before, why);
        if (m_isBeforeRead && m_before.isAssociated) {
            left.wasAssociated = true;
            left.ssid = m_before.ssid;
            std::memcpy(left.bssid, m_before.bssid, 6);
        }
    }
    if (left.wasAssociated) {
        m_progress.say("leaving " + quoted(left.ssid) + "...");
    } else {
        m_progress.say(m_hooks.status != nullptr
                           ? m_options.interfaceName + " is not associated: leaving all the same"
                           : std::string("leaving..."));
    }
}

void Session::undoDriverSettings() {
    if (!m_isDriverSet) {
        return;
    }
    const std::string refused = resetDriver();
    if (!refused.empty()) {
        m_progress.say("the driver keeps some of the join's settings: " + refused);
    }
}

// --wext: what the driver refused of its reset, "" when it took it all.
std::string Session::resetDriver() {
    if (!m_options.wext || m_hooks.driverReset == nullptr) {
        return "";
    }
    m_progress.say("resetting the driver (Wireless Extensions)");
    const std::vector<std::string> refused = m_hooks.driverReset->reset();
    relay();
    std::string text;
    for (const std::string& step : refused) {
        text += (text.empty() ? "the driver refused " : ", ") + step;
    }
    return text;
}

// What the link still holds of our network after a leave, or why it could
// not be read; "" when nothing, or no reader. Notes in `left` where the
// supplicant took the interface.
std::string Session::readRemains(LeaveOutcome& left) {
    if (m_hooks.status == nullptr) {
        return "";
    }
    LinkStatus link;
    std::string why;
    bound();
    if (!readLinkStatus(*m_hooks.status, m_options.interfaceName, link, why)) {
        return why;
    }
    const std::string what = remains(link, m_isBeforeRead ? &m_before : nullptr);
    if (what.empty() && link.isAssociated) {
        left.isOnOwnNetwork = true;
        left.ownSsid = link.ssid;
        std::memcpy(left.ownBssid, link.bssid, 6);
        left.hasOwnAddress = link.ip.hasAddress;
        std::memcpy(left.ownAddress, link.ip.address, 4);
        m_progress.say("the supplicant went back to its own network " + quoted(link.ssid));
    }
    return what;
}

// What ended the run before its own end (run_ends.h): the signal's number, 0 while nothing has.
int endOf(const DeviceHooks& hooks) {
    return hooks.stop != nullptr ? *hooks.stop : 0;
}

// A run that a signal or a reader gone ended fails with the words of that
// end, whatever the step it cut short said.
Outcome stoppedBy(int end) {
    return failed(end == SIGPIPE ? runEndText(end) : "stopped by " + runEndText(end));
}

// `seconds`: when it failed, when not now.
int finish(Progress& progress, std::ostream& out, bool json, const Outcome& outcome, double seconds = -1.0) {
    if (outcome.status == Status::Done) {
        return exitCodeOf(Status::Done);
    }
    char what[64];
    std::snprintf(what, sizeof(what), "%s after %.1f s",
                  outcome.status == Status::TimedOut ? "timed out" : "failed",
                  seconds < 0.0 ? progress.seconds() : seconds);
    progress.line(std::string("wifi-connect: ") + what + ": " + outcome.reason);
    if (json) {
        printErrorJson(out, outcome.status == Status::TimedOut ? "timeout" : "failed", outcome.reason);
    }
    return exitCodeOf(outcome.status);
}

}  // namespace

LeaveOutcome leaveNetwork(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
                          const Timing& timing, const DeviceHooks& hooks) {
    Session session(options, adapter, clock, progress, timing, hooks);
    session.startDeadline(clock.now());
    LeaveOutcome left;
    Outcome outcome = session.leave(left);
    left.status = outcome.status;
    left.reason = outcome.reason;
    return left;
}

int runLeave(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
             std::ostream& out, const Timing& timing, const DeviceHooks& hooks) {
    // A signal does not cut the leave short: the leave is what a stop would
    // do, and it has its bounds (--timeout, the adapter's own waits).
    DeviceHooks unstopped = hooks;
    unstopped.stop = nullptr;
    LeaveOutcome left = leaveNetwork(options, adapter, clock, progress, timing, unstopped);
    if (left.status != Status::Done) {
        return exitCodeAfter(endOf(hooks), finish(progress, out, false, Outcome{left.status, left.reason}));
    }
    if (left.wasAssociated) {
        out << "left \"" << escapeForTerminal(left.ssid) << "\" (" << formatMac(left.bssid) << ")\n";
    } else {
        out << "left nothing: " << options.interfaceName << " was not associated\n";
    }
    if (left.isOnOwnNetwork) {
        out << options.interfaceName << ": on the supplicant's own network \""
            << escapeForTerminal(left.ownSsid) << "\" (" << formatMac(left.ownBssid) << "), "
            << (left.hasOwnAddress ? "address " + formatIPv4(left.ownAddress) : std::string("no address"))
            << "\n";
    } else {
        out << options.interfaceName << ": not associated, no address\n";
    }
    out.flush();
    const int end = endOf(hooks);
    if (end != 0) {
        // Left all the same: the closing line says what ended the run.
        return exitCodeAfter(end, finish(progress, out, false, stoppedBy(end)));
    }
    return exitCodeOf(Status::Done);
}

const char* resultName(WiFiCmdResult result) {
    switch (result) {
        case WIFICMD_SUCCESS:
            return "WIFICMD_SUCCESS";
        case WIFICMD_FAILED:
            return "WIFICMD_FAILED";
        case WIFICMD_NOT_SUPPORTED:
            return "WIFICMD_NOT_SUPPORTED";
        case WIFICMD_ALREADY_RUNNING:
            return "WIFICMD_ALREADY_RUNNING";
        case WIFICMD_WAIT:
            return "WIFICMD_WAIT";
    }
    return "unknown result";
}

Progress::Progress(Clock& clock, std::ostream& err) : m_clock(clock), m_err(err), m_start(clock.now()) {}

double Progress::seconds() {
    return static_cast<double>((m_clock.now() - m_start).count()) / 1000.0;
}

void Progress::say(const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "[%5.1fs] ", seconds());
    m_err << stamp << text << "\n";
    m_err.flush();
}

void Progress::line(const std::string& text) {
    m_err << text << "\n";
    m_err.flush();
}

void Progress::relayDeviceOutput() {
    std::string::size_type end;
    while ((end = m_devicePartial.find('\n')) != std::string::npos) {
        say("device: " + escapeForTerminal(m_devicePartial.substr(0, end)));
        m_devicePartial.erase(0, end + 1);
    }
    // A line that never ends is shown in pieces rather than held forever.
    const std::size_t kLongest = 1024;
    if (m_devicePartial.size() > kLongest) {
        finishDeviceOutput();
    }
}

void Progress::finishDeviceOutput() {
    if (!m_devicePartial.empty()) {
        say("device: " + escapeForTerminal(m_devicePartial));
        m_devicePartial.clear();
    }
}

int runScan(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
            std::ostream& out, const Timing& timing, const DeviceHooks& hooks) {
    Session session(options, adapter, clock, progress, timing, hooks);
    std::vector<WiFiScanCmdResult> records;
    for (unsigned round = 1; round <= options.repeat; ++round) {
        if (round > 1 && options.interval.count() > 0) {
            // In slices: a stop ends the pause.
            const Millis until = clock.now() + options.interval;
            for (Millis now = clock.now(); now < until && endOf(hooks) == 0; now = clock.now()) {
                clock.sleepFor(std::min(timing.pollInterval, until - now));
            }
        }
        if (endOf(hooks) != 0) {
            break;
        }
        session.startDeadline(clock.now());
        Outcome outcome = session.scan(records);
        if (endOf(hooks) != 0) {
            break;
        }
        if (outcome.status != Status::Done) {
            out.flush();
            return finish(progress, out, options.json, outcome);
        }
        std::vector<ScanRow> sorted = strongestFirst(session.rowsOf(records));
        if (options.json) {
            printScanJson(out, sorted);
        } else {
            if (options.repeat > 1) {
                char when[32];
                std::snprintf(when, sizeof(when), "%.1f", progress.seconds());
                out << (round > 1 ? "\n" : "") << "scan " << round << " of " << options.repeat << " at "
                    << when << " s\n";
            }
            printScanTable(out, sorted);
        }
        out.flush();
    }
    const int end = endOf(hooks);
    if (end != 0) {
        return exitCodeAfter(end, finish(progress, out, options.json && end != SIGPIPE, stoppedBy(end)));
    }
    return exitCodeOf(Status::Done);
}

JoinResult joinOnce(const Options& options, WiFiCardAdapter* adapter, Millis from, Clock& clock,
                    Progress& progress, KeySource& keys, const Timing& timing, const DeviceHooks& hooks) {
    Session session(options, adapter, clock, progress, timing, hooks);
    // The whole join, the adapter's start included: the time the tool reports is the time it took.
    session.startDeadline(from);
    JoinResult result;
    Outcome outcome = session.join(keys, result.summary, result.config);
    result.status = outcome.status;
    result.reason = outcome.reason;
    result.isAuthSent = session.isAuthSent();
    if (outcome.status != Status::Done) {
        result.summary.seconds = progress.seconds();
        // The supplicant would keep our block and try it again, the driver its
        // association and key: nothing of a failed join stays. Before the
        // authentication only the driver's road has left anything.
        if (hooks.leaver != nullptr && session.isAuthenticated() && !session.isStopped()) {
            hooks.leaver->leave(adapter);
        } else {
            session.undoDriverSettings();
        }
    }
    return result;
}

namespace {

// A join that a signal or a reader gone ended, at any step or once done,
// leaves as a failed join does (the tool's leave, on a fresh adapter, within
// its own bound) once it asked for the authentication; before that it
// changed nothing. The exit code is the shell's for that end.
int endJoin(const Options& options, WiFiCardAdapter* adapter, Progress& progress, std::ostream& out,
            const DeviceHooks& hooks, const JoinResult& joined, int end) {
    const double seconds = joined.status != Status::Done ? joined.summary.seconds : progress.seconds();
    if (joined.isAuthSent && hooks.leaver != nullptr) {
        progress.say(runEndText(end) + ": leaving what the join set up");
        hooks.leaver->leave(adapter);
    }
    return exitCodeAfter(end, finish(progress, out, options.json && end != SIGPIPE, stoppedBy(end), seconds));
}

}  // namespace

int runJoin(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
            KeySource& keys, std::ostream& out, const Timing& timing, const DeviceHooks& hooks) {
    JoinResult joined = joinOnce(options, adapter, progress.started(), clock, progress, keys, timing, hooks);
    if (endOf(hooks) != 0) {
        return endJoin(options, adapter, progress, out, hooks, joined, endOf(hooks));
    }
    if (joined.status != Status::Done) {
        return finish(progress, out, options.json, Outcome{joined.status, joined.reason},
                      joined.summary.seconds);
    }
    joined.summary.seconds = progress.seconds();
    if (options.json) {
        printJoinJson(out, joined.summary, joined.config);
    } else {
        printJoinText(out, joined.summary, joined.config);
    }
    out.flush();
    // The result's reader gone (or a signal as it was printed): nobody holds
    // the connection now.
    if (endOf(hooks) != 0) {
        return endJoin(options, adapter, progress, out, hooks, joined, endOf(hooks));
    }
    return exitCodeOf(Status::Done);
}

}  // namespace wificonnect
