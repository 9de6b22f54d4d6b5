/*
 * Reads the link's status from separate sources: the driver, the supplicant's console, and the
 * system's addresses, routes and name servers. Each read reports its own success, so one that
 * fails does not spoil the others.
 */
#include <cstdio>
#include <cstring>

#include "EngineNames.h"
#include "InterfaceIPConfig.h"
#include "device/device_hooks.h"
#include "wext_console_class.h"

namespace wificonnect {

bool DeviceStatusSources::readDriver(wext_link& link) {
    wext_console console(EngineInterfaceName());
    return console.readLink(&link);
}

bool DeviceStatusSources::readSupplicant(std::string& reply) {
    char text[WPA_CONSOLE_REPLY_SIZE];
    if (m_console.execute("STATUS", text, sizeof(text))) {
        return false;
    }
    reply = text;
    return true;
}

bool DeviceStatusSources::readNetworkField(int id, const char* field, std::string& value) {
    char command[64];
    snprintf(command, sizeof(command), "GET_NETWORK %d %s", id, field);
    char text[WPA_CONSOLE_REPLY_SIZE];
    // A reply that begins with FAIL is turned down too, or it would be taken for the field's
    // value.
    if (m_console.execute(command, text, sizeof(text)) || strncmp(text, "FAIL", 4) == 0) {
        return false;
    }
    value = text;
    // Drops the line end: "CCMP\n" becomes "CCMP". A lone "\n" becomes empty, hence the test
    // before back().
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) {
        value.pop_back();
    }
    return true;
}

IPState DeviceStatusSources::readIP() {
    const char* name = EngineInterfaceName();
    IPState ip;
    UINT8 broadcast[4];
    ip.hasAddress = readInterfaceAddresses(name, ip.address, ip.netmask, broadcast);
    ip.hasGateway = readDefaultGateway(IPCONFIG_ROUTE_FILE, name, ip.gateway);
    ip.hasDns = readNameServer(IPCONFIG_RESOLV_FILE, ip.dns);
    return ip;
}

}  // namespace wificonnect
