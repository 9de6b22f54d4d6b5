// What the device layer saw of a join through the supplicant beyond the
// adapter's result codes: how it ended, or what it has met so far.
#ifndef WIFI_CONNECT_JOIN_VERDICT_H
#define WIFI_CONNECT_JOIN_VERDICT_H

#include "WiFiCardAdapter.h"

namespace wificonnect {

enum class JoinVerdict {
    Unknown,
    WrongKey,             // the 4-way handshake failed
    NotFound,             // the supplicant's scans do not find the network
    NoAnswer,             // its access point does not answer
    Refused,              // its access point refused the association
    Disabled,             // the supplicant gave up on it, for a reason it did not tell
    SettingsRefused,      // the supplicant refused the network's settings
    NetworkLost,          // the supplicant no longer holds the network
    SupplicantGone,       // the supplicant stopped
    SupplicantRestarted,  // the supplicant restarted, without the network
    SupplicantSilent,     // the supplicant stopped answering
    NeedsPassword,        // only WPA3-SAE offered, and the adapter holds no passphrase for it
    NotOffered,           // nothing offered that the secrets at hand can join
    WrongPassword,        // the SAE exchange failed
    SharedKeyRefused,     // the access point refused shared-key authentication: not its WEP key
};

class JoinVerdicts {
public:
    virtual ~JoinVerdicts() = default;
    // Of the last join on `adapter`: each of keep's joins has an adapter of its own.
    virtual JoinVerdict last(WiFiCardAdapter* adapter) = 0;
};

}  // namespace wificonnect

#endif
