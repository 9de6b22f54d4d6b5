// How access points, joins and times are shown: escaped for a terminal, as a
// table, or as JSON.
#ifndef WIFI_CONNECT_TEXT_H
#define WIFI_CONNECT_TEXT_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "WiFiEngineTypes.h"
#include "commands/security.h"
#include "reports/json.h"
#include "runner/clock.h"

namespace wificonnect {

// Printable ASCII stays, a backslash becomes "\\", every other byte "\xNN":
// nothing an access point calls itself can move the cursor.
std::string escapeForTerminal(const std::string& bytes);

// A network's name for a line of text: "\"Cafe\"", escaped.
std::string quoted(const std::string& ssid);

// "2.5 s": as many decimals as it takes, or one.
enum class Decimals { AsNeeded, One };
std::string secondsText(Millis duration, Decimals decimals = Decimals::AsNeeded);
// "%.*f".
std::string fixed(double value, int decimals);
// The time before a progress line or an event: "[  1.5s] ".
std::string timeStamp(double seconds);

std::string hexOf(const std::string& bytes);

// The network name of a scan record, bounded by the record's array.
std::string ssidOf(const WiFiScanCmdResult& record);

std::string formatMac(const UINT8 mac[6]);
std::string formatIPv4(const UINT8 address[4]);
// Length of a contiguous netmask, -1 for any other mask.
int prefixLength(const UINT8 mask[4]);
// "a.b.c.d/prefix", or "a.b.c.d/mask" when the mask is not contiguous.
std::string addressWithPrefix(const UINT8 address[4], const UINT8 mask[4]);

// Five cells, one per started 20 %: "[###..]".
std::string signalBar(UINT8 percent);

// One access point of a scan as it is shown.
struct ScanRow {
    WiFiScanCmdResult record = {};
    Security security;
    bool hasFlags = false;  // the supplicant's flags for it were at hand
    std::string flags;
};

// Strongest first; equal signals keep the adapter's order.
std::vector<ScanRow> strongestFirst(std::vector<ScanRow> rows);

void printScanTable(std::ostream& os, const std::vector<ScanRow>& rows);
void printScanJson(std::ostream& os, const std::vector<ScanRow>& rows);

struct JoinSummary {
    std::string ssid;
    bool hasBssid = false;
    UINT8 bssid[6] = {};
    const char* security = "open";  // the join path's label: "open", "wep", "wpa2-psk"...
    bool adhoc = false;
    bool hidden = false;
    double seconds = 0.0;
};

void printJoinText(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config);
void printJoinJson(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config);
void printErrorJson(std::ostream& os, const char* status, const std::string& reason);

}  // namespace wificonnect

#endif
