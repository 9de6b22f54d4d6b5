// The IP configuration command once the link is up, as both adapters run it:
// the DHCP lease renewed, the gateway checked on an infrastructure network,
// and the configuration record filled from what the system applied. Each
// adapter traces the steps under its own names; the command state stays its own.
#ifndef IPCONFIGCOMMAND_H
#define IPCONFIGCOMMAND_H

#include "Platform.h"
#include "WiFiEngineTypes.h"
#include "dhcp_console.h"

namespace ip_config_command {

// The names the steps are traced under, e.g. "WiFiCardAdapterImp::renewIPAddress".
struct TraceNames {
    const char* m_pRenew;
    const char* m_pPingGateway;
};

// Where the record is read from: the interface, and files laid out like
// /proc/net/route and /etc/resolv.conf.
struct Sources {
    const char* m_pInterface;
    const char* m_pRouteFile;
    const char* m_pResolvFile;
};

// The engine's interface on the running system.
Sources systemSources();

// WIFICMD_SUCCESS only with a lease.
WiFiCmdResult renewLease(dhcp_console& console, const char* traceName);

// No packet is sent on this device: TRUE.
BOOL pingGateway(const char* traceName);

// The whole record, the lease's DHCP server included; WIFICMD_FAILED when the
// interface has no address (the rest is filled as far as it is known).
WiFiCmdResult readConfig(const Sources& sources, WiFiIPConfig& config);

// The steps in order, the renewal's result logged. WIFICMD_FAILED: no lease;
// WIFICMD_WAIT: the gateway did not answer, a later poll renews again;
// WIFICMD_SUCCESS: `config` is filled (whether or not an address was read).
WiFiCmdResult run(dhcp_console& console, BOOL isInfrastructure, const TraceNames& names,
                  const Sources& sources, WiFiIPConfig& config);

}  // namespace ip_config_command

#endif
