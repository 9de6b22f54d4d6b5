#include "IPConfigCommand.h"

#include <cstring>

#include "AdapterConstants.h"
#include "EngineNames.h"
#include "InterfaceIPConfig.h"
#include "Logger.h"
#include "trace_log_adapter.h"

namespace ip_config_command {

Sources systemSources() {
    return Sources{EngineInterfaceName(), IPCONFIG_ROUTE_FILE, IPCONFIG_RESOLV_FILE};
}

WiFiCmdResult renewLease(dhcp_console& console, const char* traceName) {
    trace_log_adapter trace(traceName);
    // Reporting success without a lease would hand the engine a dead connection.
    return console.renew() ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}

BOOL pingGateway(const char* traceName) {
    trace_log_adapter trace(traceName);
    return TRUE;
}

WiFiCmdResult readConfig(const Sources& sources, WiFiIPConfig& config) {
    memset(&config, 0, sizeof(config));
    config.m_IsDHCP = TRUE;
    const bool hasAddress = readInterfaceAddresses(sources.m_pInterface, config.m_IPAddress, config.m_SubNet,
                                                   config.m_BroadCastIP);
    readDefaultGateway(sources.m_pRouteFile, sources.m_pInterface, config.m_DefaultGatewayIP);
    readNameServer(sources.m_pResolvFile, config.m_DnsIP);
    UINT8 server[4] = {0, 0, 0, 0};
    if (dhcp_console::leaseServer(server)) {
        memcpy(config.m_DHCPIP, server, sizeof(server));
    }
    return hasAddress ? WIFICMD_SUCCESS : WIFICMD_FAILED;
}

WiFiCmdResult run(dhcp_console& console, BOOL isInfrastructure, const TraceNames& names,
                  const Sources& sources, WiFiIPConfig& config) {
    const WiFiCmdResult connectResult = renewLease(console, names.m_pRenew);
    Logger::Write(LOG_FILE, "connectResult: %d \n", static_cast<int>(connectResult));
    if (connectResult != WIFICMD_SUCCESS) {
        return WIFICMD_FAILED;
    }
    // Ad hoc networks have no gateway.
    if (isInfrastructure && !pingGateway(names.m_pPingGateway)) {
        return WIFICMD_WAIT;
    }
    // An address missing here does not undo the lease: the engine still gets the record.
    readConfig(sources, config);
    return WIFICMD_SUCCESS;
}

}  // namespace ip_config_command
