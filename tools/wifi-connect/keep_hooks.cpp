/*
 * Answers keep's two questions from the system: whether the interface is associated, and how long
 * the DHCP lease lasts.
 */
#include "device_hooks.h"
#include "dhcp_console.h"
#include "wext_console_class.h"

namespace wificonnect {

DriverLink::DriverLink(const char* ifname) : m_console(new wext_console(ifname)) {}

DriverLink::~DriverLink() = default;

bool DriverLink::isUp() {
    return m_console->isAssociated();
}

bool DhcpLeaseTime::read(Millis& lease) {
    UINT32 seconds = 0;
    if (!dhcp_console::leaseTime(&seconds)) {
        return false;
    }
    // Widened before the multiplication, which would overflow 32 bits from 4294968 s on.
    lease = Millis(static_cast<long long>(seconds) * 1000);
    return true;
}

}  // namespace wificonnect
