// What a network block of ours tells the supplicant, for each kind of
// network, as a list of settings: decided here from the request alone, so
// that it can be checked without a supplicant. Secrets are not in the list:
// the block names their fields, and their bytes go on their own way
// (SupplicantGateway::setSecret), never as text that could end up in a log.
#ifndef NETWORKBLOCKSETTINGS_H
#define NETWORKBLOCKSETTINGS_H

#include <cstddef>
#include <string>
#include <vector>

#include "Platform.h"
#include "SupplicantText.h"

namespace supplicant_block {

enum Kind {
    Kind_Open,  // key_mgmt NONE
    Kind_WEP,   // key_mgmt NONE with a static key
    Kind_OWE,   // Enhanced Open
    Kind_WPA,   // a pre-shared key or an SAE password
    Kind_EAP,   // 802.1X: WPA2- or WPA3-Enterprise
};

// An 802.1X join: the method, who we are, and how the server is checked.
// None of it is secret; the password and the private key's passphrase go as
// secrets (secretFields).
enum EAPMethod {
    EAPMethod_PEAP,  // PEAP with MSCHAPv2 inside
    EAPMethod_TTLS,  // TTLS with `phase2` inside
    EAPMethod_TLS,   // EAP-TLS: a client certificate and its key
};
enum Phase2 {
    Phase2_MSCHAPv2,
    Phase2_PAP,
};
enum ServerCheck {
    ServerCheck_None,         // nothing to check the server with: refused, never joined
    ServerCheck_CAFile,       // `caCert`, and `domain` when given
    ServerCheck_SystemStore,  // the system's CAs, which only mean something with `domain`
    ServerCheck_Pin,          // the SHA-256 of the server's certificate, `pin`
    ServerCheck_Probe,        // no trust at all: the chain is reported and the exchange stops
};
struct EAPConfig {
    EAPMethod method = EAPMethod_PEAP;
    Phase2 phase2 = Phase2_MSCHAPv2;
    std::string identity;
    std::string anonymousIdentity;  // the outer identity; empty: the identity itself
    ServerCheck check = ServerCheck_None;
    std::string caCert;      // ServerCheck_CAFile: a path
    std::string domain;      // the server's name, matched as a suffix
    std::string pin;         // ServerCheck_Pin: 64 hexadecimal digits
    std::string clientCert;  // EAPMethod_TLS: paths
    std::string privateKey;
};
// What keeps a configuration from a join; EAPProblem_None when nothing does.
enum EAPProblem {
    EAPProblem_None,
    EAPProblem_NoServerCheck,        // neither a CA nor a pin
    EAPProblem_SystemWithoutDomain,  // the system's CAs trust any server they signed
    EAPProblem_BadPin,               // not 64 hexadecimal digits
    EAPProblem_NoIdentity,
    EAPProblem_NoClientCert,  // EAP-TLS without its certificate or key
    EAPProblem_BadText,       // a value with a NUL or a newline, or past what a block takes
};
EAPProblem problemOf(const EAPConfig& config);
// Where the system keeps its CAs.
constexpr const char* SYSTEM_CA_PATH = "/etc/ssl/certs";

// How a WEP access point is to authenticate us.
enum WEPAuth {
    WEPAuth_Open,    // open system: any key associates, only the right one carries traffic
    WEPAuth_Shared,  // shared key: the access point checks the key
    WEPAuth_Either,  // open system, then shared key
};

struct Request {
    Kind kind;
    const UINT8* ssid;
    std::size_t ssidLength;             // 1 to 32
    UINT8 bssid[6];                     // all zero: none asked for
    bool isBSSIDLocked;                 // only that access point; else it is a preference
    bool isHidden;                      // probed for by name
    bool isAdHoc;                       // an IBSS cell on `frequency`
    long frequency;                     // MHz, for an ad hoc cell; 0: unknown
    WEPAuth wepAuth;                    // Kind_WEP
    supplicant_text::JoinSettings wpa;  // Kind_WPA and Kind_OWE: key management and protected frames
    bool isWPA1Allowed;                 // Kind_WPA: the request takes WPA's TKIP as well as RSN
    EAPConfig eap;                      // Kind_EAP; `wpa` holds its key management
    bool hasKeyPassphrase;              // Kind_EAP with EAPMethod_TLS: the private key is encrypted
};

// The key management of an 802.1X block for an access point that offers
// `offered` (0: not known): WPA3-Enterprise (EAP-SHA256, protected frames
// required) where only that is offered, else WPA2-Enterprise (EAP, with
// EAP-SHA256 beside it where offered; protected frames optional). False when
// the access point offers no 802.1X.
bool chooseEAPSettings(unsigned offered, supplicant_text::JoinSettings* pSettings);

// A setting the join can do without: a supplicant built without it refuses it.
enum Need { Need_Required, Need_Optional };

struct Setting {
    const char* field;
    std::string value;  // as SET_NETWORK takes it
    Need need = Need_Required;
};

// The background scan of a block that may move within its network: while
// the signal is below -65 dBm (where rates fall away, and an access point
// a few dB stronger is worth the move) every 10 s, so that a device carried
// away from its access point finds the next within a minute; above it every
// 300 s, as each scan takes the radio off its channel for a moment.
constexpr const char* BGSCAN = "\"simple:10:-65:300\"";

// The channel an ad hoc cell is made on when the scan did not find it.
const long ADHOC_DEFAULT_FREQUENCY = 2412;

// The block's settings in the order they are sent; the secrets' fields come
// from secretFields().
std::vector<Setting> settingsOf(const Request& request);

// The fields that take a secret for this kind: "wep_key0", "psk", "sae_password",
// "password" and "private_key_passwd".
struct SecretFields {
    bool isWEPKey;
    bool isPSK;
    bool isSAEPassword;
    bool isEAPPassword = false;
    bool isKeyPassphrase = false;
};
SecretFields secretFields(const Request& request);

// The lengths a WEP key has: 40, 104 and 128 bits.
bool isWEPKeyLength(std::size_t length);

}  // namespace supplicant_block

#endif
