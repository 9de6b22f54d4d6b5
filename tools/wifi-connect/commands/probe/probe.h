// `probe SSID`: an 802.1X network's server shows its certificate chain, and
// nothing is sent to it but an anonymous identity. What it prints is what
// a person compares with what the network's administrator publishes, and
// then pins with --server-cert-sha256.
#ifndef WIFI_CONNECT_PROBE_H
#define WIFI_CONNECT_PROBE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "ServerChain.h"
#include "WiFiCardAdapter.h"
#include "runner/run_context.h"
#include "secrets/wep_key.h"

namespace wificonnect {

// The chain the adapter's last join read; false for an adapter that reads none.
class ServerChains {
public:
    virtual ~ServerChains() = default;
    virtual bool read(WiFiCardAdapter* adapter, std::vector<supplicant_chain::Certificate>& chain) = 0;
};

// The probe's outer identity when none is given.
const char* const kProbeIdentity = "anonymous";

// Joins as a probe and prints the chain: exit 0 when it was read.
int runProbe(const RunContext& run, WiFiCardAdapter* adapter, KeySource& keys, ServerChains& chains,
             std::ostream& out);

void printChainText(std::ostream& out, const std::string& ssid,
                    const std::vector<supplicant_chain::Certificate>& chain);
void printChainJson(std::ostream& out, const std::string& ssid,
                    const std::vector<supplicant_chain::Certificate>& chain);

}  // namespace wificonnect

#endif
