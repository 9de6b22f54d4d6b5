// What the interface is connected to, read through the device layer (the
// driver's Wireless Extensions, the IP configuration the system applied) and
// the supplicant's own status.
#ifndef WIFI_CONNECT_STATUS_H
#define WIFI_CONNECT_STATUS_H

#include <iosfwd>
#include <string>

#include "Platform.h"
#include "SupplicantText.h"
#include "cli/cli.h"
#include "runner/run_context.h"
#include "wext_console_class.h"

namespace wificonnect {

// The supplicant's "STATUS" reply, as far as the status goes.
struct SupplicantStatus {
    bool isRead = false;
    std::string state;  // wpa_state
    supplicant_text::WpaState wpaState = supplicant_text::WpaState::Unknown;
    bool hasBssid = false;
    UINT8 bssid[6] = {};
    std::string keyMgmt;  // key_mgmt, as the supplicant names it ("WPA2-PSK", "SAE", "NONE"...)
    std::string pairwiseCipher;
    int networkId = -1;     // id
    std::string eapMethod;  // 802.1X: "PEAP", "TTLS-PAP", "TLS"; "" for none
};

SupplicantStatus parseSupplicantStatus(const std::string& reply);

// The label of a link's security from the supplicant's key management, in
// the words of the scan's labels: "WPA2-PSK", "WPA3-SAE", "OWE", "WEP", "open"...
std::string securityOfKeyMgmt(const std::string& keyMgmt, const std::string& pairwiseCipher);

struct IPState {
    bool hasAddress = false;
    UINT8 address[4] = {};
    UINT8 netmask[4] = {};
    bool hasGateway = false;
    UINT8 gateway[4] = {};
    bool hasDns = false;
    UINT8 dns[4] = {};
};

struct LinkStatus {
    std::string interfaceName;
    bool isAssociated = false;
    std::string ssid;  // the name's bytes
    UINT8 bssid[6] = {};
    unsigned frequencyMHz = 0;  // 0: not told
    bool hasSignal = false;
    int signalDbm = 0;
    std::string security;  // "" when neither the supplicant nor the driver tells
    bool isAdHoc = false;
    bool isSupplicantsLink = false;  // the supplicant made it (a WPA join), not the driver alone
    std::string eapMethod;           // an 802.1X link's method, "" otherwise
    std::string eapIdentity;         // and its identity, when the supplicant tells it
    std::string supplicantState;
    IPState ip;
};

// The driver tells whether and where the interface is associated; the
// supplicant, when the link is its own, how it is secured. The name server
// belongs to the IP configuration only while the interface has an address.
LinkStatus linkStatusOf(const std::string& interfaceName, const wext_link& driver,
                        const SupplicantStatus& supplicant, const IPState& ip);

class StatusSources {
public:
    virtual ~StatusSources() = default;
    // False when the driver answers no Wireless Extensions request.
    virtual bool readDriver(wext_link& link) = 0;
    // The reply to "STATUS"; false when the supplicant gave none.
    virtual bool readSupplicant(std::string& reply) = 0;
    virtual IPState readIP() = 0;
    // A field of the supplicant's network `id` ("GET_NETWORK"); false when not told.
    virtual bool readNetworkField(int id, const char* field, std::string& value) {
        (void)id;
        (void)field;
        (void)value;
        return false;
    }
};

// False, with `why` set, when the link could not be read.
bool readLinkStatus(StatusSources& sources, const std::string& interfaceName, LinkStatus& status,
                    std::string& why);

void printStatusText(std::ostream& os, const LinkStatus& status);
void printStatusJson(std::ostream& os, const LinkStatus& status);

// `wifi-connect status`: 0 when the link was read, associated or not.
int runStatus(const RunContext& run, StatusSources& sources, std::ostream& out);

}  // namespace wificonnect

#endif
