#include "security.h"

#include <algorithm>
#include <cstring>

#include "text.h"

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

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// The supplicant writes one "[PROTO-KEYMGMT-CIPHERS]" token per WPA or RSN
// element, with the key managements joined by '+' ("[WPA2-PSK+SAE-CCMP]"); an
// RSN element reads "WPA2" whatever it offers, and "RSN" on a mesh. Names of
// key managements carry '-' themselves ("EAP-SHA256"), so they are recognised
// by what they contain rather than split.
Security securityFromFlags(const std::string& flags) {
    bool wep = false;
    bool adhoc = false;
    unsigned psk = 0;
    unsigned eap = 0;
    unsigned unknown = 0;
    bool sae = false;
    bool suiteB = false;
    bool owe = false;
    bool oweTransition = false;
    bool mesh = false;
    bool dpp = false;
    bool osen = false;
    for (std::size_t open = flags.find('['); open != std::string::npos; open = flags.find('[', open + 1)) {
        // A token cut short still counts: better WPA than a false "open".
        std::size_t close = std::min(flags.find(']', open), flags.size());
        const std::string token = flags.substr(open + 1, close - open - 1);
        unsigned generation = 0;
        std::string keys;
        if (token == "WEP") {
            wep = true;
        } else if (token == "IBSS") {
            adhoc = true;
        } else if (token == "MESH") {
            mesh = true;
        } else if (token.compare(0, 9, "OWE-TRANS") == 0) {
            // Either half of an OWE pair; the OWE half also names OWE.
            oweTransition = true;
        } else if (token.compare(0, 4, "WPA-") == 0) {
            generation = kWpa1;
            keys = token.substr(4);
        } else if (token.compare(0, 5, "WPA2-") == 0 || token.compare(0, 4, "RSN-") == 0) {
            generation = kRsn;
            keys = token.substr(token[3] == '-' ? 4 : 5);
        } else if (token.compare(0, 5, "OSEN-") == 0) {
            osen = true;
        }
        if (generation == 0) {
            continue;
        }
        bool known = false;
        if (has(keys, "PSK")) {
            psk |= generation;
            known = true;
        }
        if (has(keys, "SAE")) {
            sae = known = true;
        }
        if (has(keys, "EAP") || has(keys, "FILS")) {
            eap |= generation;
            suiteB = suiteB || has(keys, "SUITE-B");
            known = true;
        }
        if (has(keys, "OWE")) {
            owe = known = true;
        }
        if (has(keys, "DPP")) {
            dpp = known = true;
        }
        if (!known) {
            unknown |= generation;
        }
    }

    std::vector<std::string> kinds;
    if (psk != 0) {
        kinds.push_back(generations(psk) + "-PSK");
    }
    if (sae) {
        kinds.push_back("WPA3-SAE");
    }
    if (eap != 0) {
        kinds.push_back(suiteB ? std::string("WPA3-EAP") : generations(eap) + "-EAP");
    }
    if (owe) {
        kinds.push_back("OWE");
    }
    if (dpp) {
        kinds.push_back("DPP");
    }
    if (osen) {
        kinds.push_back("OSEN");
    }
    if (kinds.empty() && unknown != 0) {
        kinds.push_back(generations(unknown));
    }

    // The open half of an OWE pair: joined through its OWE half.
    const bool openHalf = oweTransition && kinds.empty() && !wep;
    if (openHalf) {
        kinds.push_back("open");
        kinds.push_back("OWE");
    }

    Security security;
    security.adhoc = adhoc;
    security.sae = sae;
    security.owePair = oweTransition;
    // The supplicant's IBSS RSN and mesh SAE are not what the adapter's network block sets up.
    const bool station = !adhoc && !mesh;
    if (psk != 0 && station) {
        security.protection = Protection::Psk;
        security.pskOverRsn = (psk & kRsn) != 0;
    } else if (sae && station) {
        security.protection = Protection::Sae;
    } else if ((owe || openHalf) && station && eap == 0) {
        security.protection = Protection::Owe;
    } else if (!kinds.empty()) {
        security.protection = Protection::Beyond;
    }
    if (!kinds.empty()) {
        security.label.clear();
        for (const std::string& kind : kinds) {
            security.label += (security.label.empty() ? "" : "/") + kind;
        }
    } else if (wep) {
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
