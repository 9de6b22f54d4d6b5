// status's handler: the link as the driver, the supplicant and the system's
// IP configuration tell it.
#include "cli/command_table.h"
#include "commands/status/status.h"

namespace wificonnect {

int runStatusCommand(const Invocation& invocation) {
    DeviceHooks hooks;
    hooks.bounds = &invocation.bounds;
    return runStatus(RunContext(invocation.options, invocation.clock, invocation.progress, Timing(), hooks),
                     invocation.status, invocation.out);
}

}  // namespace wificonnect
