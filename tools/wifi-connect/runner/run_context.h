// What every command runs with: its options, the clock, the progress lines,
// its timing and its hooks, handed on as one.
#ifndef WIFI_CONNECT_RUN_CONTEXT_H
#define WIFI_CONNECT_RUN_CONTEXT_H

#include "cli/cli.h"
#include "runner/clock.h"
#include "runner/hooks.h"
#include "runner/outcome.h"
#include "runner/progress.h"

namespace wificonnect {

struct Timing {
    Millis pollInterval{100};
    Millis scanRetryPause{500};
    int scanSendTries = 10;  // the supplicant refuses a scan while one runs (a full one takes ~4 s)
    int joinScans = 3;       // scans before a network counts as absent
    Millis restartEvery{5000};
    // How long the device layer waits when nothing bounds it: the supplicant
    // console for a reply, the DHCP client for a lease.
    Millis replyWait{5000};
    Millis dhcpRun{12000};
    // A DHCP run that fails this close to the deadline counts as cut by it.
    Millis boundSlack{500};
    // The adapter answers a hidden network's authentication after this long, whatever the time left.
    Millis hiddenAuthWait{1000};
    // The longest wait for the supplicant's scan to end (every channel of two bands takes seconds).
    Millis scanWait{10000};
};

class RunContext {
public:
    RunContext(const Options& options, Clock& clock, Progress& progress, const Timing& timing = Timing(),
               const DeviceHooks& hooks = DeviceHooks())
        : options(options), clock(clock), progress(progress), timing(timing), hooks(hooks) {}

    // What ended the run before its own end (run_ends.h): the signal's number, 0 while nothing has.
    int endedBy() const { return *hooks.stop; }
    bool isStopped() const { return endedBy() != 0; }

    // Sleeps for `duration` in slices of `slice`; false when a stop came first.
    bool pause(Millis duration, Millis slice) const;

    // The closing of a failure on `out`: JSON as well with --json.
    Closing closing() const { return options.json ? Closing::LineAndJson : Closing::LineOnly; }

    const Options& options;
    Clock& clock;
    Progress& progress;
    Timing timing;  // a copy: callers may pass a temporary
    DeviceHooks hooks;
};

}  // namespace wificonnect

#endif
