/*
 * Checks the 802.1X options for gaps and contradictions, and turns accepted ones into the
 * adapter's settings. Join::run asks eapOptionsRefusal as its first step, before a key file is
 * read or a scan is sent, and eapConfigOf relies on options that passed it. Nothing is kept
 * between calls; the functions work from the options alone, except the key check, which reads the
 * file.
 */
#include "commands/join/eap_join.h"

#include <fstream>

namespace wificonnect {

namespace {

const char* const kHowToCheck =
    ": give --ca-cert FILE (with --server-domain NAME), --ca-cert system with --server-domain NAME, or "
    "--server-cert-sha256 HEX; 'wifi-connect probe SSID' shows the server's certificates and their SHA-256";

// Asked when --eap is missing, so that a stray 802.1X option is refused and not silently ignored.
// A new option of this kind must be added here too.
bool isAnyGiven(const EapOptions& eap) {
    return !eap.identity.empty() || !eap.anonymousIdentity.empty() || !eap.caCert.empty() ||
           !eap.serverDomain.empty() || !eap.serverPin.empty() || !eap.clientCert.empty() ||
           !eap.privateKey.empty() || eap.hasPasswordFile || eap.hasKeyPasswordFile || eap.hasPhase2;
}

std::string methodRefusal(const EapOptions& eap) {
    // The first complaint wins. For example, --eap peap with an identity and --client-cert passes
    // the first two checks and is refused by the third, which keeps certificate options to TLS.
    const bool isTLS = eap.method == supplicant_block::EAPMethod_TLS;
    if (eap.identity.empty()) {
        return "--eap needs --identity NAME";
    }
    if (isTLS && (eap.clientCert.empty() || eap.privateKey.empty())) {
        return "--eap tls needs --client-cert FILE and --private-key FILE";
    }
    if (!isTLS && (!eap.clientCert.empty() || !eap.privateKey.empty() || eap.hasKeyPasswordFile)) {
        return "--client-cert, --private-key and --private-key-password-file are for --eap tls";
    }
    if (isTLS && eap.hasPasswordFile) {
        return "--password-file is for --eap peap and ttls: EAP-TLS proves the client certificate";
    }
    if (eap.hasPhase2 && eap.method != supplicant_block::EAPMethod_TTLS) {
        return "--phase2 is for --eap ttls";
    }
    return "";
}

}  // namespace

std::string eapOptionsRefusal(const Options& options) {
    const EapOptions& eap = options.eap;
    // A probe is run to learn the server's certificates, so it cannot be asked for a check of them
    // beforehand.
    if (eap.isProbe) {
        return "";
    }
    if (!eap.isGiven) {
        return isAnyGiven(eap) ? "the 802.1X options need --eap peap|ttls|tls" : "";
    }
    if (eap.caCert.empty() && eap.serverPin.empty()) {
        return "--eap needs a check of the authentication server, or the password would go to anyone who "
               "puts up an access point of that name" +
               std::string(kHowToCheck);
    }
    if (eap.caCert == kSystemCAs && eap.serverDomain.empty()) {
        return "--ca-cert system needs --server-domain NAME: the system's CAs sign servers of every domain" +
               std::string(kHowToCheck);
    }
    // Giving both must end here: eapConfigOf tests the pin first and would drop the CA without a
    // word.
    if (!eap.caCert.empty() && !eap.serverPin.empty()) {
        return "--ca-cert and --server-cert-sha256 are two checks of the server: give one";
    }
    return methodRefusal(eap);
}

supplicant_block::EAPConfig eapConfigOf(const EapOptions& eap) {
    supplicant_block::EAPConfig config;
    config.method = eap.method;
    config.phase2 = eap.phase2;
    config.identity = eap.identity;
    config.anonymousIdentity = eap.anonymousIdentity;
    config.domain = eap.serverDomain;
    // A probe returns early with no client certificate or key in its settings, and goes by
    // "anonymous" when no identity was given.
    if (eap.isProbe) {
        config.check = supplicant_block::ServerCheck_Probe;
        config.identity = eap.identity.empty() ? std::string("anonymous") : eap.identity;
        return config;
    }
    // Outside a probe one of these branches matches, because eapOptionsRefusal turns down options
    // with neither a pin nor a CA.
    if (!eap.serverPin.empty()) {
        config.check = supplicant_block::ServerCheck_Pin;
        config.pin = eap.serverPin;
    } else if (eap.caCert == kSystemCAs) {
        config.check = supplicant_block::ServerCheck_SystemStore;
    } else if (!eap.caCert.empty()) {
        config.check = supplicant_block::ServerCheck_CAFile;
        config.caCert = eap.caCert;
    }
    // Empty for PEAP and TTLS, where methodRefusal accepts neither.
    config.clientCert = eap.clientCert;
    config.privateKey = eap.privateKey;
    return config;
}

std::string eapMethodText(const EapOptions& eap) {
    switch (eap.method) {
        case supplicant_block::EAPMethod_TTLS:
            // The inner method counts for TTLS alone; a value other than PAP reads as MSCHAPv2.
            return eap.phase2 == supplicant_block::Phase2_PAP ? "TTLS-PAP" : "TTLS-MSCHAPv2";
        case supplicant_block::EAPMethod_TLS:
            return "EAP-TLS";
        default:
            return "PEAP-MSCHAPv2";
    }
}

// PEM says so in its own lines: "BEGIN ENCRYPTED PRIVATE KEY", or "Proc-Type: 4,ENCRYPTED".
bool isEncryptedKey(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    // Reads at most eight lines, as both markers stand at the head of a PEM key. A file that
    // cannot be opened fails the first getline and gives false.
    for (int count = 0; count < 8 && std::getline(file, line); count++) {
        if (line.find("ENCRYPTED") != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace wificonnect
