// The supplicant's control texts: reading its replies, writing the values of its commands.
#ifndef SUPPLICANTTEXT_H
#define SUPPLICANTTEXT_H

#include <cstddef>
#include <string>

#include "Platform.h"
#include "WiFiEngineTypes.h"

namespace supplicant_text {

// Marks the network blocks this adapter adds, so that a later run (another
// process) still finds and removes them.
constexpr const char* NETWORK_TAG = "\"WiFiCardAdapter\"";

// Replies of the supplicant that carry text: ids, network lists, states.
constexpr std::size_t SHORT_REPLY_SIZE = 256;

// The bytes as lower-case hexadecimal digits, appended to the text.
void appendHex(std::string& text, const UINT8* bytes, std::size_t length);

// "aa:bb:cc:dd:ee:ff"
std::string bssidText(const UINT8 bssid[6]);

bool isZeroBSSID(const UINT8 bssid[6]);

// A network id as the supplicant writes it: decimal digits, maybe a newline.
bool readNetworkId(const char* text, int* pId);

// The value of "key=" on a line of its own, or "" when there is none.
std::string valueOf(const std::string& reply, const std::string& key);

// The supplicant writes one bracket per protocol, e.g. "[WPA2-PSK+SAE-CCMP]"
// or "[WPA-EAP-TKIP]": the protocol, its key managements joined by '+', the
// ciphers. A network that takes a pre-shared key is one this adapter can
// join, so PSK wins over EAP; anything else keeps the base's reporting.
// Returns whether the flags name WPA at all; only then is *pAuthType set.
bool authTypeOfFlags(const std::string& flags, AuthType_SSID* pAuthType);

}  // namespace supplicant_text

#endif
