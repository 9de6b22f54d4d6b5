// An 802.1X join as the command line asks for it: whether it may start at
// all (the server is always checked), and the adapter's settings for it.
#ifndef WIFI_CONNECT_EAP_JOIN_H
#define WIFI_CONNECT_EAP_JOIN_H

#include <string>

#include "NetworkBlockSettings.h"
#include "cli/options.h"

namespace wificonnect {

// Why the 802.1X options cannot make a join, before anything is scanned or
// sent; "" when they can (or none was given). The missing check of the server
// comes first, with the way to get one.
std::string eapOptionsRefusal(const Options& options);

// The adapter's settings for the options (the check of the server included).
supplicant_block::EAPConfig eapConfigOf(const EapOptions& eap);

// The method as the progress and the status say it: "PEAP", "TTLS-PAP", "EAP-TLS".
std::string eapMethodText(const EapOptions& eap);

// Whether the PEM key at `path` is encrypted, so that its passphrase is
// needed. False when it cannot be read: the supplicant then says so itself.
bool isEncryptedKey(const std::string& path);

}  // namespace wificonnect

#endif
