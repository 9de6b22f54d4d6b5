// How access points and IP configurations are shown: escaped for a terminal,
// as a table, or as JSON.
#ifndef WIFI_CONNECT_TEXT_H
#define WIFI_CONNECT_TEXT_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "WiFiEngineTypes.h"
#include "commands/security.h"

namespace wificonnect {

// Printable ASCII stays, a backslash becomes "\\", every other byte "\xNN":
// nothing an access point calls itself can move the cursor.
std::string escapeForTerminal(const std::string& bytes);

// A JSON string literal in plain ASCII: valid UTF-8 comes out as \uXXXX escapes,
// every byte that is not part of valid UTF-8 as \ufffd.
std::string jsonString(const std::string& bytes);

std::string hexOf(const std::string& bytes);

// The network name of a scan record, bounded by the record's array.
std::string ssidOf(const WiFiScanCmdResult& record);

std::string formatMac(const UINT8 mac[6]);
std::string formatIPv4(const UINT8 address[4]);
// Length of a contiguous netmask, -1 for any other mask.
int prefixLength(const UINT8 mask[4]);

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
    const char* security = "open";  // "open", "wep" or "wep-shared"
    bool adhoc = false;
    bool hidden = false;
    double seconds = 0.0;
};

void printJoinText(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config);
void printJoinJson(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config);
void printErrorJson(std::ostream& os, const char* status, const std::string& reason);

}  // namespace wificonnect

#endif
