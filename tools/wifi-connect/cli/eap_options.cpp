// The 802.1X options: a method, the identities, the check of the server and
// where the secrets are read from. None of them carries a secret.
#include "cli/options.h"

namespace wificonnect {

namespace {

// An identity or a domain: one line of text, as a network block takes it.
bool isOneLine(const std::string& value) {
    // The length counts bytes, not characters: 253 pass, 254 do not. A line break anywhere is
    // refused, since the value would no longer be one line; other bytes are not looked at.
    return !value.empty() && value.size() <= 253 && value.find_first_of("\n\r") == std::string::npos;
}

// The member to fill is a template argument, so each option gets a plain function of its own with
// the signature the table's setters share, and no captured state is needed.
template <std::string EapOptions::*field>
bool setText(const std::string& value, Options& options) {
    // The check comes before the assignment, so a refused value leaves the options as they were.
    if (!isOneLine(value)) {
        return false;
    }
    options.eap.*field = value;
    return true;
}

// For the files that hold a secret. "-" is let through, as it stands for standard input, and
// resolvePaths later leaves it alone.
template <std::string EapOptions::*path, bool EapOptions::*given>
bool setFile(const std::string& value, Options& options) {
    if (value.empty()) {
        return false;
    }
    options.eap.*path = value;
    // Kept apart from the path so that later code can tell that the option was given without
    // judging the path's text.
    options.eap.*given = true;
    return true;
}

// For certificates and private keys, which are named by path and not read from standard input,
// hence the refusal of "-". The path must also fit on one line. For --ca-cert the word for the
// system's CAs passes here as ordinary text; resolvePaths keeps it from becoming a path.
template <std::string EapOptions::*path>
bool setCertFile(const std::string& value, Options& options) {
    if (!isOneLine(value) || value == "-") {
        return false;
    }
    options.eap.*path = value;
    return true;
}

// Accepts the three lower-case names and nothing else. When the option is repeated, the last
// accepted method stands.
bool setMethod(const std::string& value, Options& options) {
    if (value == "peap") {
        options.eap.method = supplicant_block::EAPMethod_PEAP;
    } else if (value == "ttls") {
        options.eap.method = supplicant_block::EAPMethod_TTLS;
    } else if (value == "tls") {
        options.eap.method = supplicant_block::EAPMethod_TLS;
    } else {
        return false;
    }
    // Reached with a known method only. The other setters here do not touch isGiven, so an
    // identity or a certificate without --eap leaves it unset.
    options.eap.isGiven = true;
    return true;
}

// Refuses unknown names first, so that the choice below has just two cases left.
bool setPhase2(const std::string& value, Options& options) {
    if (value != "mschapv2" && value != "pap") {
        return false;
    }
    options.eap.phase2 = value == "pap" ? supplicant_block::Phase2_PAP : supplicant_block::Phase2_MSCHAPv2;
    // Records that the option was on the command line, even when it names mschapv2, which is the
    // default anyway.
    options.eap.hasPhase2 = true;
    return true;
}

// As openssl and the administrators' pages print it: with or without colons, either case.
bool setPin(const std::string& value, Options& options) {
    // Collects the digits in one form, lower case without colons, so that the same certificate
    // gives the same pin however it was typed.
    std::string digits;
    for (char c : value) {
        if (c == ':') {
            // Colons are skipped wherever they stand, not just between pairs: "AB:cd" and "A:Bcd"
            // both give "abcd".
            continue;
        }
        const bool isHex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!isHex) {
            return false;
        }
        // The letter's offset from 'A' is moved to 'a': 'C' is 2 past 'A' and becomes 'c'. The sum
        // is an int, hence the cast back to char.
        digits += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    }
    // A SHA-256 has 32 bytes of two digits each. Counting after the colons are gone lets both the
    // plain 64 characters and the 95 with a colon between each pair pass.
    if (digits.size() != 64) {
        return false;
    }
    options.eap.serverPin = digits;
    return true;
}

}  // namespace

// Builds the rows anew at each call; optionTable calls it once and places them after --psk-file.
// Their order here is their order in that table.
std::vector<OptionRule> eapOptionRules() {
    // The method and the identities serve probe as well. The rows for passwords, the server check
    // and the client certificate carry kForJoin alone, because probe sends no credential and is
    // there to show the server's certificate before one is pinned.
    const unsigned forAll = kForJoin | kForProbe;
    return {
        {"--eap", "METHOD", forAll, setMethod, "needs peap, ttls or tls",
         "a WPA2- or WPA3-Enterprise (802.1X) network: peap (MSCHAPv2\n"
         "inside), ttls (--phase2 inside) or tls (a client certificate).\n"
         "The server is always checked: --ca-cert, or --server-cert-sha256",
         "", SynopsisPlace::AfterCommand, FileValue::Named},
        {"--identity", "NAME", forAll, setText<&EapOptions::identity>, "needs a name on one line",
         "the 802.1X identity (the user's name)", "", SynopsisPlace::AfterCommand, FileValue::Named},
        {"--anonymous-identity", "NAME", forAll, setText<&EapOptions::anonymousIdentity>,
         "needs a name on one line",
         "the outer identity, which the access point sees (default: the\n"
         "identity; probe: anonymous)",
         "", SynopsisPlace::AfterCommand, FileValue::Named},
        {"--password-file", "FILE", kForJoin,
         setFile<&EapOptions::passwordFile, &EapOptions::hasPasswordFile>,
         "needs a file name, or - for standard input",
         "PEAP's or TTLS's password is the first line of FILE; - reads\n"
         "standard input. Without it, it is asked for on the terminal,\n"
         "without echo. Never on the command line.",
         "", SynopsisPlace::AfterCommand, FileValue::NamedOrStandardInput},
        {"--phase2", "METHOD", kForJoin, setPhase2, "needs mschapv2 or pap",
         "TTLS's inner method: mschapv2 or pap", "mschapv2", SynopsisPlace::AfterCommand, FileValue::Named},
        {"--ca-cert", "FILE", kForJoin, setCertFile<&EapOptions::caCert>, "needs a file name, or system",
         "the CA that signed the server's certificate (PEM); system: the\n"
         "system's CAs, which need --server-domain",
         "", SynopsisPlace::AfterCommand, FileValue::Named},
        {"--server-domain", "NAME", kForJoin, setText<&EapOptions::serverDomain>, "needs a domain name",
         "the server's certificate must be for NAME or a name below it", "", SynopsisPlace::AfterCommand,
         FileValue::Named},
        {"--server-cert-sha256", "HEX", kForJoin, setPin, "needs 64 hexadecimal digits (colons allowed)",
         "the SHA-256 of the server's certificate, as probe prints it", "", SynopsisPlace::AfterCommand,
         FileValue::Named},
        {"--client-cert", "FILE", kForJoin, setCertFile<&EapOptions::clientCert>, "needs a file name",
         "EAP-TLS: the client certificate (PEM)", "", SynopsisPlace::AfterCommand, FileValue::Named},
        {"--private-key", "FILE", kForJoin, setCertFile<&EapOptions::privateKey>, "needs a file name",
         "EAP-TLS: the client certificate's private key (PEM)", "", SynopsisPlace::AfterCommand,
         FileValue::Named},
        {"--private-key-password-file", "FILE", kForJoin,
         setFile<&EapOptions::keyPasswordFile, &EapOptions::hasKeyPasswordFile>,
         "needs a file name, or - for standard input",
         "the private key's passphrase is the first line of FILE; - reads\n"
         "standard input. Without it, an encrypted key's is asked for on\n"
         "the terminal, without echo.",
         "", SynopsisPlace::AfterCommand, FileValue::NamedOrStandardInput},
    };
}

}  // namespace wificonnect
