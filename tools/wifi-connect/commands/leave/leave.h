// `leave`: the adapter's deauthentication pair within --timeout, then what
// the link still holds of the network left.
#ifndef WIFI_CONNECT_LEAVE_H
#define WIFI_CONNECT_LEAVE_H

#include <iosfwd>
#include <string>

#include "WiFiCardAdapter.h"
#include "commands/status/status.h"
#include "runner/run_context.h"

namespace wificonnect {

// How a leave ended, and what it left: the link before, as far as it could be read.
struct LeaveOutcome {
    Status status = Status::Done;
    std::string reason;  // unless done
    bool wasAssociated = false;
    std::string ssid;
    UINT8 bssid[6] = {};
    // Where the supplicant took the interface afterwards: back to a network of
    // its own, which is no failure of the leave.
    bool isOnOwnNetwork = false;
    std::string ownSsid;
    UINT8 ownBssid[6] = {};
    bool hasOwnAddress = false;
    UINT8 ownAddress[4] = {};
};

// Leaves the network through the adapter's deauthentication pair, within
// --timeout, and reads the link afterwards: done when the interface is no
// longer associated with the network left and holds no address of it (the
// supplicant may have gone back to its own network meanwhile). Prints
// nothing but progress.
LeaveOutcome leaveNetwork(const RunContext& run, WiFiCardAdapter* adapter);
// Prints what was left to `out` and returns the exit code.
int runLeave(const RunContext& run, WiFiCardAdapter* adapter, std::ostream& out);

// What remains of our network after a leave; "" when nothing does. Without
// the link before (`before` null), any association may be ours.
std::string remains(const LinkStatus& after, const LinkStatus* before);

// --wext: resets the driver's settings (DeviceHooks::driverReset); what the
// driver refused of it, "" when it took it all or there is nothing to reset.
std::string resetDriver(const RunContext& run);

}  // namespace wificonnect

#endif
