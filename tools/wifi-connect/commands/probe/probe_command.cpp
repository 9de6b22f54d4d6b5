// probe's handler: one supplicant adapter, as join's, with a block that
// trusts nothing and is gone once the server has shown its chain.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/probe/probe.h"

namespace wificonnect {

int runProbeCommand(const Invocation& invocation) {
    JoiningAdapter joining(invocation);
    AdapterServerChains chains;
    return runProbe(joining.context(), &joining.adapter(), invocation.keys, chains, invocation.out);
}

}  // namespace wificonnect
