#include "commands/security.h"

#include <cstring>
#include <string_view>

#include "SupplicantText.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

// The WPA generations seen for one kind of key management: the elements that offer it.
const unsigned kWpa1 = supplicant_text::ELEMENT_WPA;
const unsigned kRsn = supplicant_text::ELEMENT_RSN;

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

using namespace supplicant_text;

// The generations that offer any of `keyManagements`.
unsigned generationsOf(const FlagsShown& shown, unsigned keyManagements) {
    return ((shown.wpa & keyManagements) != 0 ? kWpa1 : 0) | ((shown.rsn & keyManagements) != 0 ? kRsn : 0);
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
    unsigned eapPlain = 0;  // the generations that offer 802.1X as the supplicant's block takes it
    bool eapSha256Only = false;
    bool owe = false;
    bool oweTransition = false;
    bool mesh = false;
    bool dpp = false;
    bool osen = false;
    bool cut = false;  // an element whose key managements were cut off
};

FlagsSeen seenIn(const FlagsShown& shown) {
    const unsigned offered = shown.wpa | shown.rsn;
    FlagsSeen seen;
    seen.wep = shown.isWEP;
    seen.adhoc = shown.isAdHoc;
    seen.mesh = shown.isMesh;
    seen.oweTransition = shown.isOWETransition;
    seen.osen = shown.isOSEN;
    seen.psk = generationsOf(shown, KEY_MGMT_PSKS);
    seen.eap = generationsOf(shown, KEY_MGMT_EAPS);
    seen.sae = (offered & KEY_MGMT_SAES) != 0;
    seen.suiteB = (offered & KeyMgmt_EAP_SuiteB) != 0;
    seen.eapPlain = generationsOf(shown, KeyMgmt_EAP | KeyMgmt_EAP_SHA256);
    seen.eapSha256Only = (offered & KeyMgmt_EAP_SHA256) != 0 && (offered & KeyMgmt_EAP) == 0;
    seen.owe = (offered & KeyMgmt_OWE) != 0;
    seen.dpp = (offered & KeyMgmt_DPP) != 0;
    // Shown only when nothing known is: an element whose key managements are
    // none of those above, or not known.
    seen.unknown = shown.elements;
    seen.cut = shown.elementsCut != 0;
    return seen;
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
        kinds.push_back(seen.suiteB || seen.eapSha256Only ? std::string("WPA3-Enterprise")
                                                          : generations(seen.eap) + "-Enterprise");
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
// RSN element reads "WPA2" whatever it offers, and "RSN" on a mesh. The
// supplicant adapter reads them the same way (supplicant_text::readFlags),
// a group cut short included: its element is there, what it offers is not
// known, so the network is encrypted of a kind the flags do not tell.
Security securityFromFlags(const std::string& flags) {
    const FlagsSeen seen = seenIn(readFlags(flags));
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
    } else if ((seen.eapPlain & kRsn) != 0 && station) {
        security.protection = Protection::Enterprise;
        security.wpa3Enterprise = seen.eapSha256Only;
    } else if (!kinds.empty()) {
        // Nothing known offered: what a cut took away may have been.
        const bool known = seen.psk != 0 || seen.sae || seen.eap != 0 || seen.owe || seen.dpp || seen.osen;
        security.protection = seen.cut && !known && station ? Protection::Encrypted : Protection::Beyond;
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
            // The supplicant adapter's 802.1X join picks the generation itself.
            security.protection = Protection::Enterprise;
            security.label = "WPA2-Enterprise";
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
