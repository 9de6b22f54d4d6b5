/*
 * Carries a planned join from the authentication request through association to a DHCP lease, and
 * words each refusal, failure and timeout for the user. Join::run calls authenticate, associate
 * and configureIP in that order and stops at the first that is not done, so each builds on what
 * earlier steps left in the shared JoinPlan. The steps also share one deadline and the
 * send-and-poll exchanges of m_pairs. Failed authentications on the supplicant's path are
 * explained by the adapter's last verdict, those on the driver's path by the result code.
 */
#include <algorithm>
#include <cstring>

#include "commands/join/join_steps.h"
#include "reports/verdict_text.h"

namespace wificonnect {

namespace {

// The driver's path answers a hidden network's authentication after a fixed
// wait, without looking for the association; the supplicant's waits for it.
bool isUnchecked(const Options& options, const JoinPlan& plan) {
    return options.hidden && plan.carrier == Carrier::Driver;
}

// A hidden network's join on the driver's path gets to DHCP without any sign
// that the network is there at all.
const char* const kHiddenHint = ": the hidden network may be out of range or its name wrong";

}  // namespace

JoinVerdict Association::verdict() {
    // Asked of the hooks afresh on each call and not kept here, so the answer may differ before
    // and after an exchange. The verdicts hook must be set.
    return m_run.hooks.verdicts->last(m_adapter);
}

std::string Association::verdictText(const JoinPlan& plan, WiFiCmdResult result) {
    VerdictFacts facts;
    facts.name = quoted(m_run.options.ssid);
    facts.socket = controlSocketOf(m_run.options);
    facts.isHidden = m_run.options.hidden;
    facts.isSae = usesSae(plan.path);
    facts.result = result;
    return joinFailureText(verdict(), facts);
}

Outcome Association::authenticate(JoinPlan& plan) {
    // The security and encryption come from the row of plan.path, so the path must be final by
    // now: the secrets step, which runs just before, may still change it.
    WiFiAuthCmdRequest request = authRequest(plan);
    // Filled in before the deadline check, so that the summary names the network even when the
    // join ends right here.
    summarise(plan);
    // That fixed wait must fit.
    const bool unchecked = isUnchecked(m_run.options, plan);
    // The second test is for unchecked joins alone: with 5 s left and a fixed wait of 8 s,
    // starting would overrun the deadline, so the join times out without sending anything.
    if (m_deadline.isOver() || (unchecked && m_deadline.left() < m_run.timing.hiddenAuthWait)) {
        return timedOut("no time left to authenticate");
    }
    m_run.progress.say("authenticating (" + pathText(plan) + ")...");
    // Set before the send, not after it: a join that a signal ends in the middle of the exchange
    // must already count as having asked, since endJoin decides by this stage whether to leave.
    plan.stage = JoinStage::AuthSent;
    const Millis every = m_run.timing.restartEvery;
    Millis nextRestart = m_run.clock.now() + every;
    const Exchange auth = m_pairs.exchange(
        [&] { return m_adapter->SendAuthCmd(&request); }, [&] { return m_adapter->RecvAuthRsp(); },
        [&] {
            if (m_run.clock.now() >= nextRestart) {
                m_run.progress.say("association not yet up: restarting (every " + secondsText(every) + ")");
                // Stepped from the last due time and not from now, which keeps the rhythm: with an
                // interval of 10 s, a poll at 10.3 s prints the line and the next is due at 20 s,
                // not 20.3 s. The callback only reports; it sends nothing.
                nextRestart += every;
            }
        });
    Outcome outcome = authOutcome(plan, auth);
    if (outcome.isDone()) {
        // From here on a failure in association or DHCP makes joinOnce call the leaver, if there
        // is one and the run was not stopped.
        plan.stage = JoinStage::Authenticated;
        m_run.progress.say(unchecked ? "authenticated (a hidden network's association is not checked)"
                                     : "associated");
    }
    return outcome;
}

// Without --shared a WEP network may take either algorithm: the driver tries
// open system, then shared key.
WiFiAuthCmdRequest Association::authRequest(const JoinPlan& plan) const {
    const Options& o = m_run.options;
    const JoinPathRow& row = rowOf(plan.path);
    WiFiAuthCmdRequest auth;
    // Zeroed first, so that a field left unset below, such as the BSSID of a network that no scan
    // showed, goes out as zeros.
    std::memset(&auth, 0, sizeof(auth));
    auth.m_NetworkType = plan.network;
    auth.m_SecurityType = row.security;
    auth.m_EncType = row.encryption;
    if (plan.bssid) {
        std::memcpy(auth.m_BSSID, plan.bssid, 6);
    }
    // Bounded by the field's size; after a shorter name the zeros from the memset remain.
    std::memcpy(auth.m_SSID, o.ssid.data(), std::min(o.ssid.size(), sizeof(auth.m_SSID)));
    auth.m_isHidden = o.hidden;
    return auth;
}

void Association::summarise(JoinPlan& plan) const {
    JoinSummary& summary = plan.summary;
    summary.ssid = m_run.options.ssid;
    summary.hasBssid = plan.bssid != nullptr;
    if (plan.bssid) {
        std::memcpy(summary.bssid, plan.bssid, 6);
    }
    summary.security = rowOf(plan.path).summary;
    summary.adhoc = plan.network == WirelessNetworkType_AdHoc;
    summary.hidden = m_run.options.hidden;
}

// How the join authenticates, as the progress line tells it.
std::string Association::pathText(const JoinPlan& plan) const {
    return std::string(rowOf(plan.path).progress) +
           (plan.network == WirelessNetworkType_AdHoc ? ", ad hoc" : "") +
           (m_run.options.hidden ? ", hidden" : "");
}

// Looks at the send's result before the answer's, because the answer means something only once the
// request was accepted.
Outcome Association::authOutcome(const JoinPlan& plan, const Exchange& auth) {
    const Options& o = m_run.options;
    const bool throughSupplicant = plan.carrier == Carrier::Supplicant;
    if (auth.sent == WIFICMD_NOT_SUPPORTED) {
        return failed("the adapter does not support this security mode");
    }
    if (auth.sent != WIFICMD_SUCCESS) {
        // Unknown and Joined give no reason for a refusal, so those two fall through to the
        // general text with the result code.
        if (throughSupplicant && verdict() != JoinVerdict::Unknown && verdict() != JoinVerdict::Joined) {
            return failed(verdictText(plan, auth.sent));
        }
        return failed(std::string("the driver refused the network settings (") +
                      (takesWepKey(plan.path) ? "WEP key or " : "") +
                      "network name): " + resultName(auth.sent));
    }
    // Still waiting when the polling ended means that no answer came in time. The hint about
    // --shared goes before the supplicant's verdict.
    if (auth.received == WIFICMD_WAIT) {
        return timedOut("no association with " + quoted(o.ssid) + " within " + secondsText(o.timeout) +
                        (o.shared            ? " (shared-key authentication: is the WEP key right?)"
                         : throughSupplicant ? joinTimeoutHint(verdict())
                                             : ""));
    }
    if (auth.received != WIFICMD_SUCCESS) {
        return failed(throughSupplicant ? verdictText(plan, auth.received)
                                        : std::string("authentication failed: ") + resultName(auth.received));
    }
    return Outcome();
}

Outcome Association::associate(JoinPlan& plan) {
    WiFiAssocCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    // A hidden network joined without a scan record has no capabilities to repeat, so it sends 0.
    request.m_CapInfo = plan.ap ? plan.ap->m_CapInfo : 0;
    if (plan.bssid) {
        std::memcpy(request.m_BSSID, plan.bssid, 6);
    }
    return m_pairs.command(
        {"the adapter refused the association", "the association did not complete", "association failed"},
        [&] { return m_adapter->SendAssocCmd(&request); }, [&] { return m_adapter->RecvAssocRsp(); });
}

Outcome Association::configureIP(JoinPlan& plan) {
    if (m_deadline.isOver()) {
        return timedOut("no time left for DHCP" +
                        std::string(isUnchecked(m_run.options, plan) ? kHiddenHint : ""));
    }
    m_run.progress.say("requesting an IP configuration (DHCP)...");
    WiFiIPConfig request;
    std::memset(&request, 0, sizeof(request));
    WiFiIPConfig* received = nullptr;
    const Exchange dhcp = m_pairs.exchange([&] { return m_adapter->SendIPConfigCmd(&request); },
                                           [&] { return m_adapter->RecvIPConfigRsp(&received, FALSE); });
    if (dhcp.sent != WIFICMD_SUCCESS) {
        return failed(std::string("the adapter refused the IP configuration: ") + resultName(dhcp.sent));
    }
    // The DHCP result is judged first; a success that comes without a configuration is a failure
    // of its own, caught below before the pointer is used.
    Outcome outcome = dhcpOutcome(plan, dhcp.received);
    if (!outcome.isDone()) {
        return outcome;
    }
    if (!received) {
        return failed("the adapter reported an IP configuration but handed none");
    }
    // Copied by value, so the plan does not depend on the adapter's structure afterwards.
    plan.config = *received;
    m_run.progress.say("IP configuration received: " + formatIPv4(plan.config.m_IPAddress));
    return Outcome();
}

Outcome Association::dhcpOutcome(const JoinPlan& plan, WiFiCmdResult configured) {
    const Options& o = m_run.options;
    const bool withWepKey = takesWepKey(plan.path);
    const std::string keyHint = withWepKey ? " (is the WEP key right?)" : "";
    const bool unchecked = isUnchecked(o, plan);
    // An unchecked join may never have met its network, so that hint replaces the one about the
    // WEP key.
    const std::string whyNot = unchecked ? kHiddenHint : keyHint;
    // A DHCP run cut short by the deadline is the deadline's doing.
    const bool cut = m_deadline.isWithin(m_run.timing.boundSlack);
    // With a limit of 30 s and a slack of 1 s, a DHCP failure at 29.5 s is told as a timeout,
    // while one at 12 s goes on to the failure texts below.
    if (configured == WIFICMD_WAIT || (configured != WIFICMD_SUCCESS && cut)) {
        return timedOut("no IP configuration within " + secondsText(o.timeout) + ": no DHCP lease came" +
                        whyNot);
    }
    if (configured != WIFICMD_SUCCESS) {
        if (unchecked) {
            return failed("no IP address: no DHCP lease from the hidden network " + quoted(o.ssid) +
                          kHiddenHint + (withWepKey ? " (or the WEP key wrong)" : ""));
        }
        return failed("no IP address: " + quoted(o.ssid) + " gave no DHCP lease" + keyHint + ": " +
                      resultName(configured));
    }
    return Outcome();
}

}  // namespace wificonnect
