#include "commands/security.h"

#include <cstring>
#include <string_view>

#include "SupplicantText.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

// The WPA generations seen for one kind of key management.
const unsigned kWpa1 = 1;
const unsigned kRsn = 2;

std::string generations(unsigned seen) {
    switch (seen) {
        case kWpa1:
            return "WPA";
        case kRsn:
            return "WPA2";
        default:
            return "WPA/WPA2";
    }
}

bool has(std::string_view text, const char* part) {
    return text.find(part) != std::string_view::npos;
}

// What the groups of the flags show.
struct FlagsSeen {
    bool wep = false;
    bool adhoc = false;
    unsigned psk = 0;  // the generations of each kind of key management
    unsigned eap = 0;
    unsigned unknown = 0;
    bool sae = false;
    bool suiteB = false;
    bool owe = false;
    bool oweTransition = false;
    bool mesh = false;
    bool dpp = false;
    bool osen = false;
};

// The key managements of one WPA or RSN element's group, after its protocol.
void readKeyManagements(std::string_view keys, unsigned generation, FlagsSeen& seen) {
    bool known = false;
    if (has(keys, "PSK")) {
        seen.psk |= generation;
        known = true;
    }
    if (has(keys, "SAE")) {
        seen.sae = known = true;
    }
    if (has(keys, "EAP") || has(keys, "FILS")) {
        seen.eap |= generation;
        seen.suiteB = seen.suiteB || has(keys, "SUITE-B");
        known = true;
    }
    if (has(keys, "OWE")) {
        seen.owe = known = true;
    }
    if (has(keys, "DPP")) {
        seen.dpp = known = true;
    }
    if (!known) {
        seen.unknown |= generation;
    }
}

void readGroup(std::string_view token, FlagsSeen& seen) {
    if (token == "WEP") {
        seen.wep = true;
    } else if (token == "IBSS") {
        seen.adhoc = true;
    } else if (token == "MESH") {
        seen.mesh = true;
    } else if (token.compare(0, 9, "OWE-TRANS") == 0) {
        // Either half of an OWE pair; the OWE half also names OWE.
        seen.oweTransition = true;
    } else if (token.compare(0, 4, "WPA-") == 0) {
        readKeyManagements(token.substr(4), kWpa1, seen);
    } else if (token.compare(0, 5, "WPA2-") == 0 || token.compare(0, 4, "RSN-") == 0) {
        readKeyManagements(token.substr(token[3] == '-' ? 4 : 5), kRsn, seen);
    } else if (token.compare(0, 5, "OSEN-") == 0) {
        seen.osen = true;
    }
}

// The label's parts, strongest first.
std::vector<std::string> kindsOf(const FlagsSeen& seen) {
    std::vector<std::string> kinds;
    if (seen.psk != 0) {
        kinds.push_back(generations(seen.psk) + "-PSK");
    }
    if (seen.sae) {
        kinds.push_back("WPA3-SAE");
    }
    if (seen.eap != 0) {
        kinds.push_back(seen.suiteB ? std::string("WPA3-EAP") : generations(seen.eap) + "-EAP");
    }
    if (seen.owe) {
        kinds.push_back("OWE");
    }
    if (seen.dpp) {
        kinds.push_back("DPP");
    }
    if (seen.osen) {
        kinds.push_back("OSEN");
    }
    if (kinds.empty() && seen.unknown != 0) {
        kinds.push_back(generations(seen.unknown));
    }
    return kinds;
}

}  // namespace

// The supplicant writes one "[PROTO-KEYMGMT-CIPHERS]" token per WPA or RSN
// element, with the key managements joined by '+' ("[WPA2-PSK+SAE-CCMP]"); an
// RSN element reads "WPA2" whatever it offers, and "RSN" on a mesh. Names of
// key managements carry '-' themselves ("EAP-SHA256"), so they are recognised
// by what they contain rather than split.
Security securityFromFlags(const std::string& flags) {
    FlagsSeen seen;
    for (const supplicant_text::FlagGroup& group : supplicant_text::flagGroups(flags)) {
        // A token cut short still counts: better WPA than a false "open".
        readGroup(group.text, seen);
    }
    std::vector<std::string> kinds = kindsOf(seen);

    // The open half of an OWE pair: joined through its OWE half.
    const bool openHalf = seen.oweTransition && kinds.empty() && !seen.wep;
    if (openHalf) {
        kinds.push_back("open");
        kinds.push_back("OWE");
    }

    Security security;
    security.adhoc = seen.adhoc;
    security.sae = seen.sae;
    security.owePair = seen.oweTransition;
    // The supplicant's IBSS RSN and mesh SAE are not what the adapter's network block sets up.
    const bool station = !seen.adhoc && !seen.mesh;
    if (seen.psk != 0 && station) {
        security.protection = Protection::Psk;
        security.pskOverRsn = (seen.psk & kRsn) != 0;
    } else if (seen.sae && station) {
        security.protection = Protection::Sae;
    } else if ((seen.owe || openHalf) && station && seen.eap == 0) {
        security.protection = Protection::Owe;
    } else if (!kinds.empty()) {
        security.protection = Protection::Beyond;
    }
    if (!kinds.empty()) {
        security.label.clear();
        for (const std::string& kind : kinds) {
            security.label += (security.label.empty() ? "" : "/") + kind;
        }
    } else if (seen.wep) {
        security.protection = Protection::Wep;
        security.label = "WEP";
    }
    return security;
}

Security securityFromRecord(const WiFiScanCmdResult& record) {
    Security security;
    security.adhoc = !record.m_IsInfrastructure;
    switch (record.m_AuthType) {
        case AuthType_None:
            break;
        case AuthType_WEP:
            // The adapter's flag means "encrypted": WEP or any WPA kind.
            security.protection = Protection::Encrypted;
            security.label = "encrypted";
            break;
        case AuthType_WPA_PSK:
            // WPA or WPA2: the record does not tell.
            security.protection = Protection::Psk;
            security.label = "WPA-PSK";
            break;
        case AuthType_WPA_EAP:
            security.protection = Protection::Beyond;
            security.label = "WPA-EAP";
            break;
        default:
            security.protection = Protection::Encrypted;
            security.label = "encrypted";
            break;
    }
    return security;
}

const ScanFlags* flagsOf(const WiFiScanCmdResult& record, const std::vector<ScanFlags>& lines) {
    const std::string ssid = ssidOf(record);
    const ScanFlags* sameBssid = nullptr;
    for (const ScanFlags& line : lines) {
        if (std::memcmp(line.bssid, record.m_BSSID, 6) != 0) {
            continue;
        }
        if (line.ssid == ssid) {
            return &line;
        }
        if (sameBssid == nullptr) {
            sameBssid = &line;
        }
    }
    return sameBssid;
}

Security securityOf(const WiFiScanCmdResult& record, const ScanFlags* line) {
    if (line == nullptr) {
        return securityFromRecord(record);
    }
    Security security = securityFromFlags(line->flags);
    if (security.protection == Protection::Open && record.m_AuthType != AuthType_None) {
        bool adhoc = security.adhoc;
        security = securityFromRecord(record);
        security.adhoc = adhoc;
    }
    return security;
}

}  // namespace wificonnect
