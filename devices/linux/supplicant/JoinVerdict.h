// What a join through the supplicant came to, beyond the engine's result
// codes: how the last one ended, or what the one under way has met so far.
// One vocabulary for the adapter that reaches it and for whoever reads it.
#ifndef JOINVERDICT_H
#define JOINVERDICT_H

enum class JoinVerdict {
    Unknown,  // none yet: no join, or one that met nothing telling
    Joined,
    WrongKey,             // the 4-way handshake failed: not the network's key
    NotFound,             // the supplicant's scans do not find the network
    NoAnswer,             // its access point does not answer authentication or association
    Refused,              // its access point refused authentication or association
    Disabled,             // the supplicant gave up on it for a reason not seen
    SettingsRefused,      // the supplicant refused the network block's settings
    NetworkLost,          // the supplicant no longer holds the network block
    SupplicantGone,       // the supplicant stopped: its socket does not answer
    SupplicantRestarted,  // the supplicant restarted, without the network block
    SupplicantSilent,     // the supplicant stopped answering
    NeedsPassword,        // only SAE offered: the key cannot join it, SetSAEPassword can
    NotOffered,           // the access point offers nothing the secrets at hand can join
    WrongPassword,        // the SAE exchange failed: not the network's password
    SharedKeyRefused,     // shared-key authentication refused: not the network's WEP key
    // 802.1X: each its own fault, so that a refused server never reads as a wrong password.
    EAPRefused,           // the authentication server refused the identity or the password
    ServerUntrusted,      // the server's certificate is not signed by the CA given, or not the one pinned
    ServerNameMismatch,   // the server's certificate is not for the domain given
    CertificateExpired,   // a certificate of the exchange has expired (or is not valid yet)
    ClientCertRefused,    // the authentication server refused our certificate
    AuthServerSilent,     // the access point took us, its authentication server never answered
    MethodNotOffered,     // the authentication server does not offer the method asked for
    ServerChainRead,      // a probe: the server's chain was reported, and the exchange stopped there
    NoServerCheck,        // refused before anything was sent: nothing to check the server with
    NeedsEAPCredentials,  // an 802.1X network, and no SetEAPCredentials before its key pair
};

// The verdict in the words of the adapter's log.
const char* verdictText(JoinVerdict verdict);

#endif
