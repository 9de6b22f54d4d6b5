// keep's handler: a fresh supplicant adapter for each join, the driver's
// view of the link, the lease's time, the supplicant's scans while the link
// is down, and the leave after the stop.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/keep/keep.h"
#include "runner/run_ends.h"

namespace wificonnect {

int runKeepCommand(const Invocation& invocation) {
    const Options& options = invocation.options;
    CommandHooks device(invocation.bounds, invocation.status);
    SupplicantAdapters adapters(options);
    DriverLink link(options.interfaceName.c_str(), options.ssid);
    DhcpLeaseTime lease;
    const Timing timing;
    // The leave comes after the stop: its hooks carry no stop flag.
    const RunContext leaves(options, invocation.clock, invocation.progress, timing, device.hooks());
    NetworkLeaver leaver(leaves, adapters);
    NetworkLeaver failedJoinLeaver(leaves, adapters, kFailedJoinLeave);
    RandomJitter jitter;
    SupplicantAirScan air;
    KeepHooks hooks;
    DeviceHooks joins = device.hooks();
    joins.stop = runEndFlag();
    joins.leaver = &failedJoinLeaver;
    hooks.link = &link;
    hooks.lease = &lease;
    hooks.leaver = &leaver;
    hooks.jitter = &jitter;
    hooks.air = &air;
    return runKeep(RunContext(options, invocation.clock, invocation.progress, timing, joins),
                   KeepSetup(adapters, hooks), invocation.keys, invocation.out);
}

}  // namespace wificonnect
