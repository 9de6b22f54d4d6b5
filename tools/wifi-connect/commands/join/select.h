// Which access point of a scan a join goes to.
#ifndef WIFI_CONNECT_SELECT_H
#define WIFI_CONNECT_SELECT_H

#include <functional>
#include <string>
#include <vector>

#include "WiFiEngineTypes.h"

namespace wificonnect {

enum class Pick {
    Found,
    NotSeen,   // another scan may still show it
    Mismatch,  // the scan shows something that contradicts the request
};

struct Selection {
    Pick pick = Pick::NotSeen;
    WiFiScanCmdResult record = {};
    std::string why;  // for NotSeen and Mismatch, escaped for the terminal
};

// Whether the network broadcasts its name: a hidden network's access point shows an empty one.
enum class Visibility { Broadcast, Hidden };

// What the join asks for: the network's name and, when given, its access point.
struct Wanted {
    std::string ssid;
    const UINT8* bssid = nullptr;
    Visibility visibility = Visibility::Broadcast;
};

// The access point with `wanted.bssid` when one is given, else the strongest
// with `wanted.ssid`. For a hidden network, the strongest nameless one that
// `mayBeHidden` accepts is taken when none shows the name.
Selection selectAccessPoint(const std::vector<WiFiScanCmdResult>& records, const Wanted& wanted,
                            const std::function<bool(const WiFiScanCmdResult&)>& mayBeHidden = {});

}  // namespace wificonnect

#endif
