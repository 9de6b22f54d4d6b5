// status's handler: the link as the driver, the supplicant and the system's
// IP configuration tell it.
#include "cli/command_table.h"
#include "commands/session.h"
#include "commands/status.h"

namespace wificonnect {

int runStatusCommand(const Invocation& invocation) {
    DeviceHooks hooks;
    hooks.bounds = &invocation.bounds;
    return runStatus(invocation.options, invocation.status, invocation.progress, invocation.out, hooks);
}

}  // namespace wificonnect
