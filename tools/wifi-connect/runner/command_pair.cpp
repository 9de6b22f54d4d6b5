/*
 * Runs a send and its polls against the adapter and turns the result into an Outcome. command
 * builds on exchange, which builds on poll, and every step reaches the device layer through call,
 * so each one is bounded by the deadline and has its output relayed.
 */
#include "runner/command_pair.h"

#include <algorithm>

#include "reports/text.h"

namespace wificonnect {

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

// m_wait may refer to m_sleep, which is therefore declared first. `run` and `deadline` are held by
// reference and must outlive the pair.
CommandPair::CommandPair(const RunContext& run, const Deadline& deadline)
    : m_run(run),
      m_deadline(deadline),
      m_sleep(run.clock),
      m_wait(run.hooks.events != nullptr ? *run.hooks.events : m_sleep) {}

WiFiCmdResult CommandPair::call(const Call& call) {
    // Set anew for each call, because the time left shrinks from poll to poll.
    m_deadline.boundDeviceWaits();
    const WiFiCmdResult result = call();
    m_run.progress.relayDeviceOutput();
    return result;
}

WiFiCmdResult CommandPair::poll(const Call& recv, const OnWait& onWait) {
    for (;;) {
        const WiFiCmdResult result = call(recv);
        if (result != WIFICMD_WAIT) {
            return result;
        }
        if (onWait) {
            onWait();
        }
        // Tested after the poll, so `recv` is asked at least once even when the deadline has
        // already passed.
        if (m_deadline.isOver()) {
            return WIFICMD_WAIT;
        }
        m_wait.waitFor(std::min(m_run.timing.pollInterval, m_deadline.left()));
    }
}

Exchange CommandPair::exchange(const Call& send, const Call& recv, const OnWait& onWait) {
    Exchange done;
    done.sent = call(send);
    if (done.sent == WIFICMD_SUCCESS) {
        done.received = poll(recv, onWait);
    }
    return done;
}

Outcome CommandPair::command(const CommandWords& words, const Call& send, const Call& recv) {
    const Exchange done = exchange(send, recv);
    if (done.sent != WIFICMD_SUCCESS) {
        return failed(std::string(words.refused) + ": " + resultName(done.sent));
    }
    // Comes before the general test, which WIFICMD_WAIT would also meet.
    if (done.received == WIFICMD_WAIT) {
        return timedOut(std::string(words.late) + " within " + secondsText(m_run.options.timeout));
    }
    if (done.received != WIFICMD_SUCCESS) {
        return failed(std::string(words.failed) + ": " + resultName(done.received));
    }
    return Outcome();
}

}  // namespace wificonnect
