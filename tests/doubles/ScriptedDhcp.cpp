/*
 * Replaces the DHCP console with scripted answers, so no client process runs. Every dhcp_console
 * reads and updates the one record behind dhcp(): a test sets the results there, lets the code
 * under test call the console, then checks the counters.
 */
#include <cstring>

#include "EngineTime.h"
#include "TestDoubles.h"
#include "dhcp_console.h"

namespace wcdouble {

Dhcp& dhcp() {
    static Dhcp theDhcp;
    return theDhcp;
}

void resetDhcp() {
    // Also clears the callback, the stop flag and liveConsoles, so reset only while no console
    // exists, or its destructor takes the count below zero.
    dhcp() = Dhcp();
}

}  // namespace wcdouble

dhcp_console::dhcp_console() {
    wcdouble::dhcp().liveConsoles++;
}

dhcp_console::~dhcp_console() {
    wcdouble::dhcp().liveConsoles--;
}

BOOL dhcp_console::renew() {
    wcdouble::Dhcp& d = wcdouble::dhcp();
    d.renewCalls++;
    // Runs before the stop flag is checked, so a callback that raises the flag stops this same
    // renewal.
    if (d.onRenew) {
        d.onRenew();
    }
    if (d.stopFlag != nullptr && *d.stopFlag != 0) {
        d.stoppedRenewals++;
        return FALSE;
    }
    if (d.hangs) {
        // Milliseconds to microseconds: the default 12000 becomes 12000000.
        SLEEP_MICROSECONDS(d.boundMs * 1000u);
        return FALSE;
    }
    return d.renewResult;
}

BOOL dhcp_console::leaseServer(UINT8 server[4]) {
    if (!wcdouble::dhcp().hasServer) {
        return FALSE;
    }
    memcpy(server, wcdouble::dhcp().server, 4);
    return TRUE;
}

BOOL dhcp_console::release() {
    wcdouble::dhcp().releaseCalls++;
    return wcdouble::dhcp().releaseResult;
}

BOOL dhcp_console::leaseTime(UINT32* pSeconds) {
    if (!wcdouble::dhcp().hasLeaseTime || pSeconds == nullptr) {
        return FALSE;
    }
    *pSeconds = wcdouble::dhcp().leaseSeconds;
    return TRUE;
}

void dhcp_console::setClient(const char*) {}
void dhcp_console::setScript(const char*) {}
void dhcp_console::setInterface(const char*) {}
void dhcp_console::setStateDirectory(const char*) {}
void dhcp_console::setTimeoutMs(unsigned int milliseconds) {
    wcdouble::dhcp().boundMs = milliseconds;
}
void dhcp_console::setStopFlag(const volatile sig_atomic_t* flag) {
    wcdouble::dhcp().stopFlag = flag;
}
