/*
 * Answers what keep asks while it holds a network: whether the driver's link is up, whether the
 * supplicant still has a block carrying the tool's own id_str, and how long the lease runs. isUp()
 * has to run before readAccessPoint(), which only hands out the address that look stored.
 */
#include <cstring>
#include <string>
#include <vector>

#include "SupplicantText.h"

#include "device/device_hooks.h"
#include "dhcp_console.h"
#include "wext_console_class.h"

namespace wificonnect {

DriverLink::DriverLink(const char* ifname, const std::string& ssid)
    : m_console(new wext_console(ifname)), m_ssid(ssid) {}

DriverLink::~DriverLink() = default;

// The network's name is compared only where the driver tells it.
bool DriverLink::isUp() {
    // Cleared first, so a look that fails leaves no address from an earlier one.
    m_hasBssid = false;
    if (!m_console->isAssociated()) {
        return false;
    }
    wext_link link;
    const bool isRead = m_console->readLink(&link) && link.isAssociated;
    if (isRead) {
        std::memcpy(m_bssid, link.bssid, 6);
        m_hasBssid = true;
    }
    // With no name to compare with, or none told by the driver, the association alone counts as
    // up.
    if (m_ssid.empty() || !isRead || link.essidLength <= 0) {
        return true;
    }
    const std::size_t length = static_cast<std::size_t>(link.essidLength);
    return length == m_ssid.size() && std::memcmp(link.essid, m_ssid.data(), length) == 0;
}

// As isUp() last read it: one reading of the driver a look.
bool DriverLink::readAccessPoint(UINT8 bssid[6]) {
    if (m_hasBssid) {
        std::memcpy(bssid, m_bssid, 6);
    }
    return m_hasBssid;
}

OwnBlock SupplicantAirScan::scan() {
    char reply[64];
    m_console.execute("SCAN", reply, sizeof(reply));
    std::vector<char> list(4096, '\0');
    if (m_console.execute("LIST_NETWORKS", list.data(), list.size())) {
        // execute() returns true on failure. A list that did not come does not prove the block
        // gone, so it counts as held.
        return OwnBlock::Held;
    }
    for (const supplicant_text::NetworkLine& line : supplicant_text::readNetworkList(list.data())) {
        if (line.id < 0 || line.isDisabled) {
            continue;
        }
        const std::string command = "GET_NETWORK " + std::to_string(line.id) + " id_str";
        char value[supplicant_text::SHORT_REPLY_SIZE] = {};
        std::vector<int> others;
        if (!m_console.execute(command.c_str(), value, sizeof(value)) &&
            supplicant_text::readOwnIdStr(value, &others)) {
            return OwnBlock::Held;
        }
    }
    return OwnBlock::Gone;
}

bool DhcpLeaseTime::read(Millis& lease) {
    UINT32 seconds = 0;
    if (!dhcp_console::leaseTime(&seconds)) {
        return false;
    }
    // Widened before multiplying: 5000000 s make 5000000000 ms, more than 32 bits hold.
    lease = Millis(static_cast<long long>(seconds) * 1000);
    return true;
}

}  // namespace wificonnect
