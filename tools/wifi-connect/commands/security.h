// What a network asks of a station that joins it: read from the supplicant's
// scan flags ("[WPA2-PSK-CCMP][ESS]") where they are at hand, else from the
// adapter's access-point record, which tells only encrypted or not.
#ifndef WIFI_CONNECT_SECURITY_H
#define WIFI_CONNECT_SECURITY_H

#include <string>
#include <vector>

#include "WiFiEngineTypes.h"

namespace wificonnect {

enum class Protection {
    Open,
    Wep,
    Encrypted,   // of a kind the adapter's record does not tell
    Psk,         // WPA-PSK or WPA2-PSK, maybe beside WPA3-SAE: joined with a pre-shared key
    Sae,         // WPA3-SAE alone: joined with the passphrase itself
    Owe,         // Enhanced Open, or an open network that points at its OWE side: no secret
    Beyond,      // Suite-B, FILS, DPP, a WPA ad hoc cell or mesh: nothing this device can join
    Enterprise,  // 802.1X over RSN (WPA2- or WPA3-Enterprise): joined with --eap and a server check
};

struct Security {
    Protection protection = Protection::Open;
    std::string label = "open";  // "open", "WEP", "WPA2-PSK", "WPA2-PSK/WPA3-SAE", "OWE", "open/OWE", ...
    bool adhoc = false;
    bool pskOverRsn = false;      // Psk: the network offers it over RSN (WPA2)
    bool sae = false;             // Psk or Sae: WPA3-SAE is offered
    bool owePair = false;         // one half of an OWE pair, which is reached through its open half's name
    bool wpa3Enterprise = false;  // Enterprise: only EAP-SHA256 offered, protected frames required
};

inline bool canJoin(const Security& security) {
    return security.protection != Protection::Beyond;
}

Security securityFromFlags(const std::string& flags);
Security securityFromRecord(const WiFiScanCmdResult& record);

// One line of the supplicant's scan results, as far as security goes.
struct ScanFlags {
    UINT8 bssid[6] = {};
    std::string ssid;  // the name's bytes
    std::string flags;
};

class FlagReader {
public:
    virtual ~FlagReader() = default;
    // The lines of the supplicant's latest scan results; false when they could not be read.
    virtual bool read(std::vector<ScanFlags>& lines) = 0;
};

// The line of `record` among `lines`: the one with its BSSID and name, else
// one with its BSSID (the same access point under a name decoded otherwise).
const ScanFlags* flagsOf(const WiFiScanCmdResult& record, const std::vector<ScanFlags>& lines);

// The flags of its line when there is one, else the record. A network that
// the record calls encrypted is never shown as open, whatever a stale line says.
Security securityOf(const WiFiScanCmdResult& record, const ScanFlags* line);

}  // namespace wificonnect

#endif
