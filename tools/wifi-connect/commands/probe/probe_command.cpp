// probe's handler: one supplicant adapter, as join's, with a block that
// trusts nothing and is gone once the server has shown its chain.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/probe/probe.h"

namespace wificonnect {

int runProbeCommand(const Invocation& invocation) {
    const Options& options = invocation.options;
    OneSupplicantAdapter one(invocation);
    DeviceHooks& hooks = one.hooks();
    const Timing timing;
    prepareJoin(one.adapter(), options, true);
    SupplicantAdapters adapters(options);
    NetworkLeaver leaver(RunContext(options, invocation.clock, invocation.progress, timing, hooks), adapters,
                         kFailedJoinLeave);
    hooks.leaver = &leaver;
    AdapterServerChains chains;
    return runProbe(RunContext(options, invocation.clock, invocation.progress, timing, hooks), &one.adapter(),
                    invocation.keys, chains, invocation.out);
}

}  // namespace wificonnect
