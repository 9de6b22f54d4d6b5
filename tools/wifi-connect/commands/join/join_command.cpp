// join's handler: through the supplicant's network blocks on one adapter, or
// with --wext through the Wireless Extensions.
#include <algorithm>
#include <memory>

#include "WiFiCardAdapterImp.h"
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/join/join.h"
#include "commands/keep/keep.h"
#include "reports/text.h"
#include "runner/run_ends.h"
#include "setup/prerequisites.h"

namespace wificonnect {

namespace {

// join --wext: WiFiCardAdapterImp, the driver's path, on an interface that
// the supplicant has been told to keep off. Checked before anything else,
// never established here: the supplicant's networks are the device's.
int joinThroughWext(const Invocation& invocation) {
    const Options& options = invocation.options;
    Progress& progress = invocation.progress;
    const Timing timing;
    invocation.bounds.replyWithin(std::min(timing.replyWait, options.timeout));
    EngineSupplicantQuery supplicant;
    const std::string inTheWay = supplicantInTheWay(supplicant, options.interfaceName, options.ctrlDir);
    if (!inTheWay.empty()) {
        progress.line("wifi-connect: " + escapeForTerminal(inTheWay));
        return exitCodeOf(Status::Failed);
    }
    std::unique_ptr<WiFiCardAdapter> adapter(new WiFiCardAdapterImp());
    progress.relayDeviceOutput();
    SupplicantFlags flags;
    EngineScanWatch watch(invocation.clock, runEndFlag());
    WextDriverReset reset;
    DeviceHooks hooks;
    hooks.flags = &flags;
    hooks.bounds = &invocation.bounds;
    hooks.status = &invocation.status;
    hooks.scanWatch = &watch;
    hooks.driverReset = &reset;
    hooks.stop = runEndFlag();
    SupplicantAdapters adapters(options);
    NetworkLeaver leaver(RunContext(options, invocation.clock, progress, timing, hooks), adapters,
                         kFailedJoinLeave);
    hooks.leaver = &leaver;
    return runJoin(RunContext(options, invocation.clock, progress, timing, hooks), adapter.get(),
                   invocation.keys, invocation.out);
}

}  // namespace

int runJoinCommand(const Invocation& invocation) {
    const Options& options = invocation.options;
    if (options.wext) {
        return joinThroughWext(invocation);
    }
    JoiningAdapter joining(invocation);
    return runJoin(joining.context(), &joining.adapter(), invocation.keys, invocation.out);
}

}  // namespace wificonnect
