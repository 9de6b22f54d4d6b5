// scan's handler: the scan on one supplicant adapter.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/session.h"

namespace wificonnect {

int runScanCommand(const Invocation& invocation) {
    OneSupplicantAdapter one(invocation);
    return runScan(invocation.options, &one.adapter(), invocation.clock, invocation.progress, invocation.out,
                   Timing(), one.hooks());
}

}  // namespace wificonnect
