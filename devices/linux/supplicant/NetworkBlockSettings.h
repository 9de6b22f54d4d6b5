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
};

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
};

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

// The fields that take a secret for this kind: "wep_key0", "psk", "sae_password".
struct SecretFields {
    bool isWEPKey;
    bool isPSK;
    bool isSAEPassword;
};
SecretFields secretFields(const Request& request);

// The lengths a WEP key has: 40, 104 and 128 bits.
bool isWEPKeyLength(std::size_t length);

}  // namespace supplicant_block

#endif
