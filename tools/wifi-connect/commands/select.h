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

// The access point with `bssid` when one is given (null otherwise), else the
// strongest with `ssid`. A hidden network's access point shows an empty name:
// for --hidden, the strongest such one that `mayStandIn` takes stands in when
// none shows the name.
Selection selectAccessPoint(const std::vector<WiFiScanCmdResult>& records, const std::string& ssid,
                            const UINT8* bssid, bool hidden,
                            const std::function<bool(const WiFiScanCmdResult&)>& mayStandIn = {});

}  // namespace wificonnect

#endif
