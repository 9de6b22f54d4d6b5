/*
 * Reads what a wireless interface is connected to and prints it as text or JSON. Facts from the
 * driver, the supplicant's "STATUS" reply and the IP configuration are merged into one LinkStatus,
 * which both printers take as it stands. The driver decides whether there is an association at
 * all. The supplicant's word on security counts only when it names the same access point as the
 * driver. Only a driver that cannot be read makes the run fail; whatever else is missing shows as
 * unknown, none or null, or is left out.
 */
#include "commands/status/status.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "HexDigit.h"
#include "SupplicantText.h"
#include "reports/json.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

struct KeyMgmtLabel {
    // Compared whole, so the order of the table's entries does not matter and "WPA2-PSK-SHA256" is
    // not taken for "WPA2-PSK".
    const char* keyMgmt;
    const char* label;
};

// The supplicant's names of key managements (wpa_key_mgmt_txt).
const KeyMgmtLabel kKeyMgmtLabels[] = {
    {"WPA2-PSK", "WPA2-PSK"},
    {"WPA-PSK", "WPA-PSK"},
    {"FT-PSK", "WPA2-PSK"},
    {"WPA2-PSK-SHA256", "WPA2-PSK"},
    {"SAE", "WPA3-SAE"},
    {"FT-SAE", "WPA3-SAE"},
    {"SAE-EXT-KEY", "WPA3-SAE"},
    {"OWE", "OWE"},
    {"WPA2/IEEE 802.1X/EAP", "WPA2-Enterprise"},
    {"WPA/IEEE 802.1X/EAP", "WPA-Enterprise"},
    {"FT-EAP", "WPA2-Enterprise"},
    // Also a WPA2-Enterprise network's where both are offered: the supplicant takes the stronger.
    {"WPA2-EAP-SHA256", "WPA2-Enterprise (SHA-256)"},
    {"WPA2-EAP-SUITE-B", "WPA3-Enterprise"},
    {"WPA2-EAP-SUITE-B-192", "WPA3-Enterprise"},
};

// "selectedMethod=25 (EAP-PEAP)" and, inside TTLS, "EAP-TTLS Phase2 method=PAP".
std::string eapMethodOf(const std::string& reply) {
    const std::string selected = supplicant_text::valueOf(reply, "selectedMethod");
    // An empty or differently shaped value ends here as "no method". The search comes first
    // because back() must not be called on an empty string.
    const std::string::size_type open = selected.find("(EAP-");
    if (open == std::string::npos || selected.back() != ')') {
        return "";
    }
    // Skips the five characters of "(EAP-" and drops the closing parenthesis. For "25 (EAP-PEAP)"
    // the size is 13 and open is 3, so 4 characters from position 8 give "PEAP".
    const std::string method = selected.substr(open + 5, selected.size() - open - 6);
    const std::string inner = supplicant_text::valueOf(reply, "EAP-" + method + " Phase2 method");
    // An inner method is appended to the outer one, as in "TTLS-PAP", except for PEAP, which is
    // reported alone.
    return inner.empty() || method == "PEAP" ? method : method + "-" + inner;
}

// GET_NETWORK answers a string as "\"text\"", or as hexadecimal digits when it holds other bytes.
std::string networkText(const std::string& value) {
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    std::string text;
    // Takes two digits a byte, so "6162" becomes "ab"; an odd digit at the end is ignored.
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        const int high = HexDigitValue(value[i]);
        const int low = HexDigitValue(value[i + 1]);
        if (high < 0 || low < 0) {
            // One character that is no hexadecimal digit discards the whole value, so that no
            // half-decoded text is shown.
            return "";
        }
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

std::optional<std::string> knownAddress(bool has, const UINT8 address[4]) {
    return knownIf(has, formatIPv4(address));
}

// Changes ASCII letters only, whatever the locale, so other bytes pass through as they are.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

SupplicantStatus parseSupplicantStatus(const std::string& reply) {
    using supplicant_text::valueOf;
    SupplicantStatus status;
    status.state = valueOf(reply, "wpa_state");
    status.wpaState = supplicant_text::wpaStateOf(status.state);
    status.isRead = !status.state.empty();
    status.hasBssid = parseMac(valueOf(reply, "bssid"), status.bssid);
    status.keyMgmt = valueOf(reply, "key_mgmt");
    status.pairwiseCipher = valueOf(reply, "pairwise_cipher");
    const std::string id = valueOf(reply, "id");
    // An id that is absent or does not parse becomes -1, which keeps readLinkStatus from asking
    // for a network's fields.
    if (!supplicant_text::readNetworkId(id.c_str(), &status.networkId)) {
        status.networkId = -1;
    }
    status.eapMethod = eapMethodOf(reply);
    return status;
}

std::string securityOfKeyMgmt(const std::string& keyMgmt, const std::string& pairwiseCipher) {
    // "NONE" stands for both open and WEP networks, so the pairwise cipher tells them apart. An
    // empty cipher reads as open.
    if (keyMgmt == "NONE") {
        return pairwiseCipher.compare(0, 3, "WEP") == 0 ? "WEP" : "open";
    }
    for (const KeyMgmtLabel& entry : kKeyMgmtLabels) {
        if (keyMgmt == entry.keyMgmt) {
            return entry.label;
        }
    }
    // A key management not in the table is passed on in the supplicant's own words; an empty one
    // stays empty, which the printers show as unknown.
    return keyMgmt;
}

LinkStatus linkStatusOf(const std::string& interfaceName, const wext_link& driver,
                        const SupplicantStatus& supplicant, const IPState& ip) {
    LinkStatus status;
    status.interfaceName = interfaceName;
    status.supplicantState = supplicant.state;
    status.ip = ip;
    // A name server without an address is dropped here, so the printers need no check of their
    // own.
    status.ip.hasDns = ip.hasAddress && ip.hasDns;
    status.isAssociated = driver.isAssociated;
    if (!driver.isAssociated) {
        // The link's fields keep their defaults, whatever the supplicant says; its state and the
        // IP configuration are already filled in.
        return status;
    }
    // Copied by length, not up to a terminator, because a network name may hold zero bytes.
    status.ssid.assign(reinterpret_cast<const char*>(driver.essid),
                       static_cast<std::size_t>(driver.essidLength));
    std::memcpy(status.bssid, driver.bssid, 6);
    status.frequencyMHz = driver.frequencyMHz;
    status.hasSignal = driver.hasSignal;
    status.signalDbm = driver.signalDbm;
    status.isAdHoc = driver.isAdHoc;
    // A link the driver holds with another access point than the supplicant's is not the supplicant's.
    status.isSupplicantsLink = supplicant.wpaState == supplicant_text::WpaState::Completed &&
                               supplicant.hasBssid && std::memcmp(supplicant.bssid, driver.bssid, 6) == 0;
    if (status.isSupplicantsLink) {
        status.security = securityOfKeyMgmt(supplicant.keyMgmt, supplicant.pairwiseCipher);
        status.eapMethod = supplicant.eapMethod;
    } else if (driver.isKeyKnown) {
        // The driver tells only whether a key is on, so WEP or open is all that can be said. When
        // it does not know even that, security stays empty.
        status.security = driver.isKeyOn ? "WEP" : "open";
    }
    return status;
}

bool readLinkStatus(StatusSources& sources, const std::string& interfaceName, LinkStatus& status,
                    std::string& why) {
    wext_link driver;
    if (!sources.readDriver(driver)) {
        why = interfaceName + " answers no Wireless Extensions requests: its link cannot be read";
        return false;
    }
    std::string reply;
    SupplicantStatus supplicant;
    // Without a reply the defaults remain: no state, no access point and id -1, so the link cannot
    // count as the supplicant's.
    if (sources.readSupplicant(reply)) {
        supplicant = parseSupplicantStatus(reply);
    }
    status = linkStatusOf(interfaceName, driver, supplicant, sources.readIP());
    std::string identity;
    // eapMethod is set only on the supplicant's own link, so the identity is never asked for a
    // network the driver joined alone.
    if (!status.eapMethod.empty() && supplicant.networkId >= 0 &&
        sources.readNetworkField(supplicant.networkId, "identity", identity)) {
        status.eapIdentity = networkText(identity);
    }
    return true;
}

void printStatusText(std::ostream& os, const LinkStatus& status) {
    os << status.interfaceName << ": ";
    if (status.isAssociated) {
        // The name comes from the access point and may hold control bytes, so it is escaped before
        // it reaches the terminal.
        os << "associated with \"" << escapeForTerminal(status.ssid) << "\" (" << formatMac(status.bssid)
           << ")\n";
        os << "  frequency    ";
        if (status.frequencyMHz > 0) {
            os << status.frequencyMHz << " MHz\n";
        } else {
            os << "unknown\n";
        }
        os << "  signal       ";
        if (status.hasSignal) {
            os << status.signalDbm << " dBm\n";
        } else {
            os << "unknown\n";
        }
        os << "  security     " << (status.security.empty() ? "unknown" : status.security) << "\n";
        if (!status.eapMethod.empty()) {
            os << "  802.1X       " << status.eapMethod
               << (status.eapIdentity.empty()
                       ? ""
                       : ", identity \"" + escapeForTerminal(status.eapIdentity) + "\"")
               << "\n";
        }
        os << "  network      " << (status.isAdHoc ? "ad hoc" : "infrastructure") << "\n";
    } else {
        os << "not associated\n";
    }
    os << "  supplicant   " << (status.supplicantState.empty() ? "unknown" : status.supplicantState) << "\n";
    const IPState& ip = status.ip;
    if (!ip.hasAddress) {
        os << "  address      none\n";
        // Gateway and name server are not listed without an address.
        return;
    }
    os << "  address      " << addressWithPrefix(ip.address, ip.netmask) << "\n";
    os << "  gateway      " << (ip.hasGateway ? formatIPv4(ip.gateway) : "none") << "\n";
    os << "  dns          " << (ip.hasDns ? formatIPv4(ip.dns) : "none") << "\n";
}

void printStatusJson(std::ostream& os, const LinkStatus& status) {
    const bool a = status.isAssociated;
    JsonWriter json;
    json.beginObject()
        .field("interface", status.interfaceName)
        .field("associated", a)
        .field("ssid", knownIf(a, status.ssid))
        .field("ssid_hex", knownIf(a, hexOf(status.ssid)))
        .field("bssid", knownIf(a, formatMac(status.bssid)))
        .field("frequency", knownIf(a && status.frequencyMHz > 0, status.frequencyMHz))
        .field("signal", knownIf(a && status.hasSignal, status.signalDbm))
        .field("security", knownIf(a && !status.security.empty(), lowerCase(status.security)))
        .field("network", knownIf(a, std::string(status.isAdHoc ? "adhoc" : "infrastructure")));
    // Only an 802.1X link has them.
    if (a && !status.eapMethod.empty()) {
        // These two keys are absent on other links, not null, so a reader of the JSON must allow
        // for that.
        json.field("eap_method", lowerCase(status.eapMethod))
            .field("eap_identity", knownIf(!status.eapIdentity.empty(), status.eapIdentity));
    }
    json.field("supplicant_state", knownIf(!status.supplicantState.empty(), status.supplicantState))
        .key("ip");
    const IPState& ip = status.ip;
    if (!ip.hasAddress) {
        // The key "ip" is already written and needs a value, so null takes the place of the
        // object.
        os << json.null().endObject().text() << "\n";
        return;
    }
    // A negative result means the netmask has no prefix length; the netmask itself is still
    // printed.
    const int prefix = prefixLength(ip.netmask);
    json.beginObject()
        .field("address", formatIPv4(ip.address))
        .field("prefix", knownIf(prefix >= 0, prefix))
        .field("netmask", formatIPv4(ip.netmask))
        .field("gateway", knownAddress(ip.hasGateway, ip.gateway))
        .field("dns", knownAddress(ip.hasDns, ip.dns))
        .endObject();
    os << json.endObject().text() << "\n";
}

int runStatus(const RunContext& run, StatusSources& sources, std::ostream& out) {
    const Options& options = run.options;
    // Set before the first question to the supplicant. The shorter time wins: a timeout of 3 s
    // gives 3 s, one of 20 s the default replyWait of 5 s. hooks.bounds must not be null here;
    // runStatusCommand sets it.
    run.hooks.bounds->replyWithin(std::min(options.timeout, run.timing.replyWait));
    LinkStatus status;
    std::string why;
    if (!readLinkStatus(sources, options.interfaceName, status, why)) {
        run.progress.line("wifi-connect: failed: " + why);
        if (options.json) {
            // The reason goes to the progress stream in either mode; with JSON asked for, `out`
            // carries an error object as well.
            printErrorJson(out, "failed", why);
        }
        return exitCodeOf(Status::Failed);
    }
    if (status.supplicantState.empty()) {
        // Only a notice: the link was read, so the run still ends as done.
        run.progress.say("the supplicant did not tell its state: the security of its links is not shown");
    }
    if (options.json) {
        printStatusJson(out, status);
    } else {
        printStatusText(out, status);
    }
    out.flush();
    return exitCodeOf(Status::Done);
}

}  // namespace wificonnect
