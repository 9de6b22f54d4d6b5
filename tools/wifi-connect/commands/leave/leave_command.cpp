// leave's handler: the leave on one supplicant adapter; with --wext the
// driver is reset too.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/session.h"

namespace wificonnect {

int runLeaveCommand(const Invocation& invocation) {
    OneSupplicantAdapter one(invocation);
    WextDriverReset reset;
    if (invocation.options.wext) {
        one.hooks().driverReset = &reset;
    }
    return runLeave(invocation.options, &one.adapter(), invocation.clock, invocation.progress, invocation.out,
                    Timing(), one.hooks());
}

}  // namespace wificonnect
