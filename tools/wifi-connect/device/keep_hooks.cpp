#include <cstring>

#include "device/device_hooks.h"
#include "dhcp_console.h"
#include "wext_console_class.h"

namespace wificonnect {

DriverLink::DriverLink(const char* ifname, const std::string& ssid)
    : m_console(new wext_console(ifname)), m_ssid(ssid) {}

DriverLink::~DriverLink() = default;

// The network's name is compared only where the driver tells it.
bool DriverLink::isUp() {
    if (!m_console->isAssociated()) {
        return false;
    }
    wext_link link;
    if (m_ssid.empty() || !m_console->readLink(&link) || !link.isAssociated || link.essidLength <= 0) {
        return true;
    }
    const std::size_t length = static_cast<std::size_t>(link.essidLength);
    return length == m_ssid.size() && std::memcmp(link.essid, m_ssid.data(), length) == 0;
}

bool DhcpLeaseTime::read(Millis& lease) {
    UINT32 seconds = 0;
    if (!dhcp_console::leaseTime(&seconds)) {
        return false;
    }
    lease = Millis(static_cast<long long>(seconds) * 1000);
    return true;
}

}  // namespace wificonnect
