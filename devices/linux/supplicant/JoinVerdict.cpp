#include "JoinVerdict.h"

const char* verdictText(JoinVerdict verdict) {
    switch (verdict) {
        case JoinVerdict::Joined:
            return "joined";
        case JoinVerdict::WrongKey:
            return "the key was rejected (the 4-way handshake failed)";
        case JoinVerdict::NotFound:
            return "the supplicant's scans do not find the network";
        case JoinVerdict::NoAnswer:
            return "the access point does not answer";
        case JoinVerdict::Refused:
            return "the access point refused the association";
        case JoinVerdict::Disabled:
            return "the supplicant disabled the network for a reason not heard";
        case JoinVerdict::SettingsRefused:
            return "the supplicant refused the network's settings";
        case JoinVerdict::NetworkLost:
            return "the supplicant no longer holds the network";
        case JoinVerdict::SupplicantGone:
            return "the supplicant is gone";
        case JoinVerdict::SupplicantRestarted:
            return "the supplicant restarted without the network";
        case JoinVerdict::SupplicantSilent:
            return "the supplicant stopped answering";
        case JoinVerdict::NeedsPassword:
            return "the network offers only WPA3-SAE, which needs the password itself (SetSAEPassword), not "
                   "a pre-shared key";
        case JoinVerdict::NotOffered:
            return "the access point offers no key management that the secrets at hand can join";
        case JoinVerdict::WrongPassword:
            return "the password was rejected (the SAE exchange failed)";
        case JoinVerdict::SharedKeyRefused:
            return "the access point refused shared-key authentication (not its WEP key)";
        case JoinVerdict::EAPRefused:
            return "the authentication server refused the identity or the password";
        case JoinVerdict::ServerUntrusted:
            return "the server's certificate is not trusted";
        case JoinVerdict::ServerNameMismatch:
            return "the server's certificate is not for the domain given";
        case JoinVerdict::CertificateExpired:
            return "a certificate has expired or is not valid yet";
        case JoinVerdict::ClientCertRefused:
            return "the authentication server refused the client certificate";
        case JoinVerdict::AuthServerSilent:
            return "the authentication server does not answer";
        case JoinVerdict::MethodNotOffered:
            return "the authentication server does not offer the method asked for";
        case JoinVerdict::ServerChainRead:
            return "the server's certificate chain was read";
        case JoinVerdict::NoServerCheck:
            return "nothing to check the authentication server with";
        case JoinVerdict::NeedsEAPCredentials:
            return "an 802.1X network, and no credentials for it (SetEAPCredentials)";
        case JoinVerdict::Unknown:
            break;
    }
    return "no verdict";
}
