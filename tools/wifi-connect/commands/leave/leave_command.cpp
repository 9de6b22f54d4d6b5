// leave's handler: the leave on one supplicant adapter; with --wext the
// driver is reset too.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/leave/leave.h"

namespace wificonnect {

int runLeaveCommand(const Invocation& invocation) {
    OneSupplicantAdapter one(invocation);
    WextDriverReset reset;
    if (invocation.options.wext) {
        one.hooks().driverReset = &reset;
    }
    return runLeave(
        RunContext(invocation.options, invocation.clock, invocation.progress, Timing(), one.hooks()),
        &one.adapter(), invocation.out);
}

}  // namespace wificonnect
