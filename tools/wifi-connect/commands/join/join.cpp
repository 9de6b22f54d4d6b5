#include "commands/join/join.h"

#include <csignal>
#include <functional>
#include <ostream>

#include "commands/join/eap_join.h"
#include "commands/join/join_steps.h"
#include "commands/leave/leave.h"
#include "runner/run_ends.h"

namespace wificonnect {

namespace {

class Join {
public:
    Join(const RunContext& run, WiFiCardAdapter* adapter, Millis from)
        : m_run(run),
          m_deadline(run),
          m_pairs(run, m_deadline),
          m_scanner(run, adapter, m_deadline, m_pairs),
          m_choice(run, m_scanner),
          m_secrets(run, adapter, m_deadline, m_pairs),
          m_association(run, adapter, m_deadline, m_pairs) {
        m_deadline.start(from);
    }

    Outcome run(KeySource& keys, JoinSummary& summary, WiFiIPConfig& config);
    JoinStage stage() const { return m_stage; }
    // After a failed join of the driver's path that no leave follows: the
    // driver keeps what the path set (the ESSID, the WEP key) until told.
    void undoDriverSettings();

private:
    // Before anything is scanned or sent: an 802.1X join that could not check its server.
    Outcome refuseEapOptions() const {
        const std::string refusal = eapOptionsRefusal(m_run.options);
        return refusal.empty() ? Outcome() : failed(refusal);
    }

    const RunContext& m_run;
    Deadline m_deadline;
    CommandPair m_pairs;
    Scanner m_scanner;
    NetworkChoice m_choice;
    JoinSecrets m_secrets;
    Association m_association;
    JoinStage m_stage = JoinStage::Nothing;
    bool m_isDriverSet = false;
};

Outcome Join::run(KeySource& keys, JoinSummary& summary, WiFiIPConfig& config) {
    JoinPlan plan(keys, summary, config);
    const std::function<Outcome()> steps[] = {
        [&] { return refuseEapOptions(); },
        [&] { return m_secrets.readKeyFile(plan); },
        [&] { return m_choice.choose(plan); },
        [&] { return m_secrets.hand(plan); },
        [&] { return m_association.authenticate(plan); },
        [&] { return m_association.associate(plan); },
        [&] { return m_association.configureIP(plan); },
    };
    Outcome outcome;
    for (const auto& step : steps) {
        outcome = step();
        if (!outcome.isDone()) {
            break;
        }
    }
    m_stage = plan.stage;
    m_isDriverSet = hasSetTheDriver(plan);
    return outcome;
}

void Join::undoDriverSettings() {
    if (!m_isDriverSet) {
        return;
    }
    const std::string refused = resetDriver(m_run);
    if (!refused.empty()) {
        m_run.progress.say("the driver keeps some of the join's settings: " + refused);
    }
}

// A join that a signal or a reader gone ended, at any step or once done,
// leaves as a failed join does (the tool's leave, on a fresh adapter, within
// its own bound) once it asked for the authentication; before that it
// changed nothing. The exit code is the shell's for that end.
int endJoin(const RunContext& run, WiFiCardAdapter* adapter, std::ostream& out, const JoinResult& joined) {
    const int end = run.endedBy();
    const double seconds = joined.status != Status::Done ? joined.summary.seconds : run.progress.seconds();
    if (joined.isAuthSent && run.hooks.leaver != nullptr) {
        run.progress.say(runEndText(end) + ": leaving what the join set up");
        run.hooks.leaver->leave(adapter);
    }
    const Closing closing = end != SIGPIPE ? run.closing() : Closing::LineOnly;
    return exitCodeAfter(end, finish(run.progress, out, stoppedBy(end), closing, seconds));
}

}  // namespace

JoinResult joinOnce(const RunContext& run, WiFiCardAdapter* adapter, Millis from, KeySource& keys) {
    // The whole join, the adapter's start included: the time the tool reports is the time it took.
    Join join(run, adapter, from);
    JoinResult result;
    const Outcome outcome = join.run(keys, result.summary, result.config);
    result.status = outcome.status;
    result.reason = outcome.reason;
    result.isAuthSent = join.stage() == JoinStage::AuthSent || join.stage() == JoinStage::Authenticated;
    if (!outcome.isDone()) {
        result.summary.seconds = run.progress.seconds();
        // The supplicant would keep our block and try it again, the driver its
        // association and key: nothing of a failed join stays. Before the
        // authentication only the driver's path has left anything.
        if (run.hooks.leaver != nullptr && join.stage() == JoinStage::Authenticated && !run.isStopped()) {
            run.hooks.leaver->leave(adapter);
        } else {
            join.undoDriverSettings();
        }
    }
    return result;
}

int runJoin(const RunContext& run, WiFiCardAdapter* adapter, KeySource& keys, std::ostream& out) {
    JoinResult joined = joinOnce(run, adapter, run.progress.started(), keys);
    if (run.isStopped()) {
        return endJoin(run, adapter, out, joined);
    }
    if (joined.status != Status::Done) {
        return finish(run.progress, out, Outcome{joined.status, joined.reason}, run.closing(),
                      joined.summary.seconds);
    }
    joined.summary.seconds = run.progress.seconds();
    if (run.options.json) {
        printJoinJson(out, joined.summary, joined.config);
    } else {
        printJoinText(out, joined.summary, joined.config);
    }
    out.flush();
    // The result's reader gone (or a signal as it was printed): nobody holds
    // the connection now.
    if (run.isStopped()) {
        return endJoin(run, adapter, out, joined);
    }
    return exitCodeOf(Status::Done);
}

}  // namespace wificonnect
