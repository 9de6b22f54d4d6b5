// scan's handler: the scan on one supplicant adapter.
#include "cli/command_table.h"
#include "commands/command_hooks.h"
#include "commands/scan/scan.h"

namespace wificonnect {

int runScanCommand(const Invocation& invocation) {
    OneSupplicantAdapter one(invocation);
    return runScan(
        RunContext(invocation.options, invocation.clock, invocation.progress, Timing(), one.hooks()),
        &one.adapter(), invocation.out);
}

}  // namespace wificonnect
