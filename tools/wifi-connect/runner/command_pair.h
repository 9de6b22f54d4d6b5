// The engine's way with the adapter: a Send...Cmd, then polls of its
// Recv...Rsp until it stops answering WIFICMD_WAIT, with the supplicant's
// events or the clock's sleep between, all within the deadline.
#ifndef WIFI_CONNECT_COMMAND_PAIR_H
#define WIFI_CONNECT_COMMAND_PAIR_H

#include <functional>

#include "WiFiCardAdapter.h"
#include "runner/deadline.h"
#include "runner/outcome.h"
#include "runner/run_context.h"

namespace wificonnect {

const char* resultName(WiFiCmdResult result);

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

class CommandPair {
public:
    using Call = std::function<WiFiCmdResult()>;
    using OnWait = std::function<void()>;

    CommandPair(const RunContext& run, const Deadline& deadline);
    CommandPair(const CommandPair&) = delete;
    CommandPair& operator=(const CommandPair&) = delete;

    // One call into the device layer, bounded, its prints relayed.
    WiFiCmdResult call(const Call& call);
    // Polls `recv` until it stops answering WIFICMD_WAIT; WIFICMD_WAIT comes
    // back only when the deadline passed first.
    WiFiCmdResult poll(const Call& recv, const OnWait& onWait = {});
    // `send`, then the polls of `recv` when the send succeeded.
    Exchange exchange(const Call& send, const Call& recv, const OnWait& onWait = {});
    // A command pair whose failures need no more words than `words`.
    Outcome command(const CommandWords& words, const Call& send, const Call& recv);

private:
    class ClockSleep : public EventWait {
    public:
        explicit ClockSleep(Clock& clock) : m_clock(clock) {}
        void waitFor(Millis bound) override { m_clock.sleepFor(bound); }

    private:
        Clock& m_clock;
    };

    const RunContext& m_run;
    const Deadline& m_deadline;
    ClockSleep m_sleep;
    EventWait& m_wait;
};

}  // namespace wificonnect

#endif
