// The settings of our network blocks, kind by kind.
#include "NetworkBlockSettings.h"

#include <cstring>

#include "Structs.h"

namespace supplicant_block {

namespace {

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

void addBSSID(const Request& request, std::vector<Setting>& settings) {
    // An OWE pair's open side is joined through its OWE side, another BSSID;
    // a cell's BSSID is made by whoever started it.
    if (supplicant_text::isZeroBSSID(request.bssid) || request.isAdHoc ||
        (request.kind == Kind_OWE && request.wpa.isOtherBSS)) {
        return;
    }
    settings.push_back(
        {request.isBSSIDLocked ? "bssid" : "bssid_hint", supplicant_text::bssidText(request.bssid)});
}

void addKind(const Request& request, std::vector<Setting>& settings) {
    switch (request.kind) {
        case Kind_WEP:
            settings.push_back({"key_mgmt", "NONE"});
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
        default:
            settings.push_back({"key_mgmt", "NONE"});
            break;
    }
}

}  // namespace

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
        settings.push_back({"bgscan", BGSCAN, Need_Optional});
    }
    if (request.isAdHoc) {
        settings.push_back({"mode", "1"});
        const long frequency = request.frequency > 0 ? request.frequency : ADHOC_DEFAULT_FREQUENCY;
        settings.push_back({"frequency", std::to_string(frequency)});
    }
    return settings;
}

SecretFields secretFields(const Request& request) {
    SecretFields fields = {false, false, false};
    fields.isWEPKey = request.kind == Kind_WEP;
    fields.isPSK = request.kind == Kind_WPA && request.wpa.isKeyUsed;
    fields.isSAEPassword = request.kind == Kind_WPA && request.wpa.isPasswordUsed;
    return fields;
}

bool isWEPKeyLength(std::size_t length) {
    return length == 5 || length == 13 || length == 16;
}

}  // namespace supplicant_block
