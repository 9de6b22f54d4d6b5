// The time left of --timeout, and the bounds that it sets to the waits inside
// the device layer.
#ifndef WIFI_CONNECT_DEADLINE_H
#define WIFI_CONNECT_DEADLINE_H

#include "runner/run_context.h"

namespace wificonnect {

class Deadline {
public:
    explicit Deadline(const RunContext& run) : m_run(run) {}

    // --timeout from `from` on the run's clock.
    void start(Millis from) { m_at = from + m_run.options.timeout; }
    // The time a person takes to type does not count.
    void extend(Millis by) { m_at += by; }

    // Negative once past.
    Millis left() const { return m_at - m_run.clock.now(); }
    // Past, or the run stopped: a step ends as if its time were up.
    bool isOver() const { return m_run.isStopped() || left() <= Millis(0); }
    // A wait that failed this close to the end counts as cut by it.
    bool isWithin(Millis slack) const { return left() <= slack; }

    // Before each call into the device layer: no wait inside it may outlast the deadline.
    void boundDeviceWaits() const;

private:
    const RunContext& m_run;
    Millis m_at{0};
};

}  // namespace wificonnect

#endif
