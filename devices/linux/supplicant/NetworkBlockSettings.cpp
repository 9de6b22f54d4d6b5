// The settings of our network blocks, kind by kind.
#include "NetworkBlockSettings.h"

#include <cstring>

#include "Structs.h"

namespace supplicant_block {

namespace {

// WEPAuth_Open and a value outside the enumerators both end as open system.
const char* authAlgOf(WEPAuth auth) {
    switch (auth) {
        case WEPAuth_Shared:
            return "SHARED";
        case WEPAuth_Either:
            return "OPEN SHARED";
        default:
            return "OPEN";
    }
}

// A string value as hexadecimal digits: no character of it can end the value.
std::string hexOf(const std::string& text) {
    std::string hex;
    // Two digits a byte and no quotes around them, which is how the supplicant tells hexadecimal
    // from quoted text: "ab" becomes 6162.
    supplicant_text::appendHex(hex, reinterpret_cast<const UINT8*>(text.data()), text.size());
    return hex;
}

const char* methodName(EAPMethod method) {
    switch (method) {
        case EAPMethod_TTLS:
            return "TTLS";
        case EAPMethod_TLS:
            return "TLS";
        default:
            return "PEAP";
    }
}

// ServerCheck_None adds no setting and raises no error here, so a caller has to ask problemOf()
// first: it turns such a configuration down.
void addServerCheck(const EAPConfig& eap, std::vector<Setting>& settings) {
    switch (eap.check) {
        case ServerCheck_CAFile:
            settings.push_back({"ca_cert", hexOf(eap.caCert)});
            break;
        case ServerCheck_SystemStore:
            settings.push_back({"ca_path", hexOf(SYSTEM_CA_PATH)});
            break;
        case ServerCheck_Pin:
            // The pin takes the place of a CA path in the same field. The whole URI is encoded,
            // not just the hash: 21 characters of prefix and 64 digits of pin make 170 digits.
            settings.push_back({"ca_cert", hexOf("hash://server/sha256/" + eap.pin)});
            break;
        case ServerCheck_Probe:
            settings.push_back({"ca_cert", hexOf("probe://")});
            break;
        default:
            break;
    }
    // A probe is there to report whatever chain the server shows, so no name is asked of it. With
    // a pin or a CA file the name is an additional condition.
    if (!eap.domain.empty() && eap.check != ServerCheck_Probe) {
        settings.push_back({"domain_suffix_match", hexOf(eap.domain)});
    }
}

// Key management and protected frames are copied from request.wpa, so that has to be filled in
// beforehand, as chooseEAPSettings() does. The password and the key's passphrase are left to
// secretFields().
void addEAP(const Request& request, std::vector<Setting>& settings) {
    const EAPConfig& eap = request.eap;
    settings.push_back({"key_mgmt", request.wpa.keyMgmt});
    settings.push_back({"ieee80211w", request.wpa.ieee80211w});
    settings.push_back({"proto", "RSN"});
    settings.push_back({"eap", methodName(eap.method)});
    settings.push_back({"identity", hexOf(eap.identity)});
    if (!eap.anonymousIdentity.empty()) {
        settings.push_back({"anonymous_identity", hexOf(eap.anonymousIdentity)});
    }
    if (eap.method == EAPMethod_PEAP) {
        settings.push_back({"phase2", hexOf("auth=MSCHAPV2")});
    } else if (eap.method == EAPMethod_TTLS) {
        settings.push_back({"phase2", hexOf(eap.phase2 == Phase2_PAP ? "auth=PAP" : "auth=MSCHAPV2")});
    } else if (eap.check != ServerCheck_Probe) {
        // Only EAP-TLS gets here. A probe stops once it has the server's chain, before a client
        // certificate matters, and problemOf() does not ask for one then either.
        settings.push_back({"client_cert", hexOf(eap.clientCert)});
        settings.push_back({"private_key", hexOf(eap.privateKey)});
    }
    addServerCheck(eap, settings);
}

bool isPlainText(const std::string& text) {
    // A block's value is one line of a control request of 8192 bytes at most.
    return text.size() <= 1024 && text.find_first_of(std::string("\0\n\r", 3)) == std::string::npos;
}

bool isHexDigits(const std::string& text, std::size_t count) {
    return text.size() == count && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

void addBSSID(const Request& request, std::vector<Setting>& settings) {
    // An OWE pair's open side is joined through its OWE side, another BSSID;
    // a cell's BSSID is made by whoever started it.
    if (supplicant_text::isZeroBSSID(request.bssid) || request.isAdHoc ||
        (request.kind == Kind_OWE && request.wpa.isOtherBSS)) {
        return;
    }
    // "bssid" ties the block to that access point, while "bssid_hint" only has it tried first.
    // settingsOf() leaves out the background scan on the same flag, so the two must agree.
    settings.push_back(
        {request.isBSSIDLocked ? "bssid" : "bssid_hint", supplicant_text::bssidText(request.bssid)});
}

// Each kind states its key_mgmt, because the supplicant's default is WPA and a block without the
// field would not match an open or WEP network. An unknown kind is treated as open.
void addKind(const Request& request, std::vector<Setting>& settings) {
    switch (request.kind) {
        case Kind_WEP:
            settings.push_back({"key_mgmt", "NONE"});
            // Index 0 goes with "wep_key0", the one WEP key field that secretFields() stands for.
            settings.push_back({"wep_tx_keyidx", "0"});
            settings.push_back({"auth_alg", authAlgOf(request.wepAuth)});
            break;
        case Kind_OWE:
            settings.push_back({"key_mgmt", request.wpa.keyMgmt});
            settings.push_back({"ieee80211w", request.wpa.ieee80211w});
            settings.push_back({"proto", "RSN"});
            break;
        case Kind_WPA:
            settings.push_back({"key_mgmt", request.wpa.keyMgmt});
            settings.push_back({"ieee80211w", request.wpa.ieee80211w});
            // A WPA2 request must not end on WPA's TKIP; a WPA one takes either.
            settings.push_back({"proto", request.isWPA1Allowed ? "WPA RSN" : "RSN"});
            break;
        case Kind_EAP:
            addEAP(request, settings);
            break;
        default:
            settings.push_back({"key_mgmt", "NONE"});
            break;
    }
}

}  // namespace

// Builds the list without judging the request. The SSID is taken by its length and may hold any
// byte, a NUL included, as it goes out in hexadecimal.
std::vector<Setting> settingsOf(const Request& request) {
    std::vector<Setting> settings;
    std::string ssidHex;
    supplicant_text::appendHex(ssidHex, request.ssid, request.ssidLength);
    settings.push_back({"ssid", ssidHex});
    addBSSID(request, settings);
    addKind(request, settings);
    if (request.isHidden) {
        settings.push_back({"scan_ssid", "1"});
    }
    // A block pinned to one access point, or a cell, has nowhere to move.
    if (!request.isAdHoc && !request.isBSSIDLocked) {
        // The only setting marked optional; the others keep Need_Required by default. BGSCAN
        // carries its own quotes, so it is not encoded.
        settings.push_back({"bgscan", BGSCAN, Need_Optional});
    }
    if (request.isAdHoc) {
        settings.push_back({"mode", "1"});
        // A zero or negative frequency falls back to 2412 MHz, since a new cell needs a channel to
        // start on.
        const long frequency = request.frequency > 0 ? request.frequency : ADHOC_DEFAULT_FREQUENCY;
        settings.push_back({"frequency", std::to_string(frequency)});
    }
    return settings;
}

// Reports the first problem only: texts, then the server check, the identity and the client
// certificate. A default EAPConfig thus gives EAPProblem_NoServerCheck, though its identity is
// missing too. The texts are checked even where the method does not use them, so a newline in
// clientCert fails a PEAP configuration.
EAPProblem problemOf(const EAPConfig& config) {
    for (const std::string* text : {&config.identity, &config.anonymousIdentity, &config.caCert,
                                    &config.domain, &config.pin, &config.clientCert, &config.privateKey}) {
        if (!isPlainText(*text)) {
            return EAPProblem_BadText;
        }
    }
    switch (config.check) {
        case ServerCheck_None:
            return EAPProblem_NoServerCheck;
        case ServerCheck_CAFile:
            if (config.caCert.empty()) {
                return EAPProblem_NoServerCheck;
            }
            break;
        case ServerCheck_SystemStore:
            if (config.domain.empty()) {
                return EAPProblem_SystemWithoutDomain;
            }
            break;
        case ServerCheck_Pin:
            if (!isHexDigits(config.pin, 64)) {
                return EAPProblem_BadPin;
            }
            break;
        default:
            break;
    }
    // Holds for a probe as well: an EAP exchange opens with the identity, before the server shows
    // its chain.
    if (config.identity.empty()) {
        return EAPProblem_NoIdentity;
    }
    if (config.method == EAPMethod_TLS && config.check != ServerCheck_Probe &&
        (config.clientCert.empty() || config.privateKey.empty())) {
        return EAPProblem_NoClientCert;
    }
    return EAPProblem_None;
}

bool chooseEAPSettings(unsigned offered, supplicant_text::JoinSettings* pSettings) {
    using supplicant_text::KeyMgmt_EAP;
    using supplicant_text::KeyMgmt_EAP_SHA256;
    *pSettings = supplicant_text::JoinSettings{"", "1", false, false, false};
    if (offered == 0) {
        offered = KeyMgmt_EAP | KeyMgmt_EAP_SHA256;
    }
    const bool isPlain = (offered & KeyMgmt_EAP) != 0;
    const bool isSHA256 = (offered & KeyMgmt_EAP_SHA256) != 0;
    if (!isPlain && !isSHA256) {
        return false;
    }
    // With both bits, as when `offered` was 0, the result is "WPA-EAP WPA-EAP-SHA256" and "1".
    // With KeyMgmt_EAP_SHA256 alone it is "WPA-EAP-SHA256" and "2", which makes protected frames
    // required.
    pSettings->keyMgmt = isPlain ? (isSHA256 ? "WPA-EAP WPA-EAP-SHA256" : "WPA-EAP") : "WPA-EAP-SHA256";
    pSettings->ieee80211w = isPlain ? "1" : "2";
    return true;
}

// A WPA block may need both "psk" and "sae_password", as the two flags are set independently. For
// 802.1X the password and the key passphrase exclude each other by method. Open and OWE blocks
// need no secret.
SecretFields secretFields(const Request& request) {
    SecretFields fields = {false, false, false};
    fields.isWEPKey = request.kind == Kind_WEP;
    fields.isPSK = request.kind == Kind_WPA && request.wpa.isKeyUsed;
    fields.isSAEPassword = request.kind == Kind_WPA && request.wpa.isPasswordUsed;
    // A probe sends no credential at all.
    const bool isEAPJoin = request.kind == Kind_EAP && request.eap.check != ServerCheck_Probe;
    fields.isEAPPassword = isEAPJoin && request.eap.method != EAPMethod_TLS;
    fields.isKeyPassphrase = isEAPJoin && request.eap.method == EAPMethod_TLS && request.hasKeyPassphrase;
    return fields;
}

bool isWEPKeyLength(std::size_t length) {
    // Counts raw key bytes, not typed digits: a 40-bit key written as 10 hexadecimal digits has to
    // be decoded to 5 bytes first.
    return length == 5 || length == 13 || length == 16;
}

}  // namespace supplicant_block
