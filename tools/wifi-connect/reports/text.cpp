/*
 * Turns scan records, join results, addresses and times into text for a person or JSON for a
 * program. Both scan printers take the name from ssidOf and then part ways: the table escapes it
 * and shows "(hidden)" for an empty one, while the JSON is given the bytes as they are, with their
 * hex form beside them. Neither printer sorts: rows come out in the order handed in, which
 * strongestFirst can set beforehand. The small formatters keep no state and return their strings
 * by value.
 */
#include "reports/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "reports/json.h"

namespace wificonnect {

namespace {

const char kHex[] = "0123456789abcdef";

// Never cuts: text at or over the width comes back whole, which also keeps the unsigned
// subtraction from wrapping round.
std::string padRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Changes ASCII letters only, whatever the locale. `text` must not be null, since a std::string is
// built from it.
std::string lowerCase(const char* text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string displaySsid(const std::string& ssid) {
    return ssid.empty() ? std::string("(hidden)") : escapeForTerminal(ssid);
}

void printAddressLines(std::ostream& os, const WiFiIPConfig& config) {
    os << "  address      " << addressWithPrefix(config.m_IPAddress, config.m_SubNet) << "\n";
    os << "  netmask      " << formatIPv4(config.m_SubNet) << "\n";
    os << "  broadcast    " << formatIPv4(config.m_BroadCastIP) << "\n";
    os << "  gateway      " << formatIPv4(config.m_DefaultGatewayIP) << "\n";
    os << "  dns          " << formatIPv4(config.m_DnsIP) << "\n";
    // m_IsDHCP adds a remark but does not drop the address, so the block has the same six lines
    // for every join.
    os << "  dhcp server  " << formatIPv4(config.m_DHCPIP) << (config.m_IsDHCP ? "" : " (not from DHCP)")
       << "\n";
}

}  // namespace

std::string escapeForTerminal(const std::string& bytes) {
    std::string out;
    // A lower bound only: an escaped byte grows to four characters, as 0x1b does when it becomes
    // \x1b.
    out.reserve(bytes.size());
    // Unsigned, so that bytes from 0x80 up give kHex an index of 0 to 15; a signed char could turn
    // negative there.
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7e) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

std::string quoted(const std::string& ssid) {
    return "\"" + escapeForTerminal(ssid) + "\"";
}

// 2500 ms reads "2.5 s" in both forms, but 3000 ms reads "3 s" as needed and "3.0 s" with One. %g
// keeps six significant digits, so 1234567 ms becomes "1234.57 s".
std::string secondsText(Millis duration, Decimals decimals) {
    char text[32];
    const double seconds = static_cast<double>(duration.count()) / 1000.0;
    if (decimals == Decimals::One) {
        std::snprintf(text, sizeof(text), "%.1f s", seconds);
    } else {
        std::snprintf(text, sizeof(text), "%g s", seconds);
    }
    return text;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

std::string timeStamp(double seconds) {
    char stamp[32];
    // The width of five counts the point and the decimal: stamps line up to 999.9 s, and longer
    // times push the text after them to the right.
    std::snprintf(stamp, sizeof(stamp), "[%5.1fs] ", seconds);
    return stamp;
}

std::string hexOf(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kHex[c >> 4];
        out += kHex[c & 0xf];
    }
    return out;
}

std::string ssidOf(const WiFiScanCmdResult& record) {
    // Stops at the first zero byte or after 32 bytes, so a name that fills all 32 needs no
    // terminator, and a zero byte inside a name ends it there.
    return std::string(record.m_SSID, strnlen(record.m_SSID, 32));
}

std::string formatMac(const UINT8 mac[6]) {
    // Six pairs of digits, five colons and the terminator make exactly 18.
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

std::string formatIPv4(const UINT8 address[4]) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
    return text;
}

int prefixLength(const UINT8 mask[4]) {
    UINT32 value = (UINT32(mask[0]) << 24) | (UINT32(mask[1]) << 16) | (UINT32(mask[2]) << 8) | mask[3];
    int length = 0;
    // Counts the leading one bits. The bound is tested first, so that a mask of all ones never
    // shifts by 32, which is undefined.
    while (length < 32 && (value & (0x80000000u >> length))) {
        ++length;
    }
    UINT32 expected = length == 0 ? 0 : 0xffffffffu << (32 - length);
    return value == expected ? length : -1;
}

std::string addressWithPrefix(const UINT8 address[4], const UINT8 mask[4]) {
    const int prefix = prefixLength(mask);
    // An all-zero mask counts as contiguous and gives "/0"; only -1 falls back to the dotted mask.
    return formatIPv4(address) + "/" + (prefix >= 0 ? std::to_string(prefix) : formatIPv4(mask));
}

std::string signalBar(UINT8 percent) {
    // Adding 19 rounds the division up: 41 gives 60 / 20 = 3 cells, 1 gives one and 0 none. Values
    // from 100 up are held at 5, or the unsigned 5 - cells below would wrap round.
    unsigned cells = percent >= 100 ? 5 : (percent + 19u) / 20u;
    return "[" + std::string(cells, '#') + std::string(5 - cells, '.') + "]";
}

// Sorts its own copy, so a caller that passes a named list keeps that list's order. The comparison
// must stay strict: with >= two equal signals would each come before the other, which
// std::stable_sort does not allow.
std::vector<ScanRow> strongestFirst(std::vector<ScanRow> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanRow& a, const ScanRow& b) { return a.record.m_RSSI > b.record.m_RSSI; });
    return rows;
}

void printScanTable(std::ostream& os, const std::vector<ScanRow>& rows) {
    // Starts at the length of the heading "SSID", so the column fits it even with shorter names or
    // no rows. Names are measured escaped, as they are printed: the single byte 0x07 takes four
    // columns.
    std::size_t width = 4;
    for (const ScanRow& row : rows) {
        width = std::max(width, displaySsid(ssidOf(row.record)).size());
    }
    os << padRight("SSID", width) << "  BSSID              SIGNAL        SECURITY\n";
    for (const ScanRow& row : rows) {
        const WiFiScanCmdResult& record = row.record;
        char percent[8];
        // Three places for the number keep the bars under each other from 0 to 100.
        std::snprintf(percent, sizeof(percent), "%3u%%", static_cast<unsigned>(record.m_RSSI));
        os << padRight(displaySsid(ssidOf(record)), width) << "  " << formatMac(record.m_BSSID) << "  "
           << percent << " " << signalBar(record.m_RSSI) << "  " << row.security.label
           << (row.security.adhoc ? ", ad hoc" : "") << "\n";
    }
    if (rows.empty()) {
        os << "(no access points found)\n";
    }
}

void printScanJson(std::ostream& os, const std::vector<ScanRow>& rows) {
    JsonWriter json;
    json.beginObject().key("access_points").beginArray();
    for (const ScanRow& row : rows) {
        const WiFiScanCmdResult& record = row.record;
        const std::string ssid = ssidOf(record);
        // The label is lower-cased here, while the table prints it as it stands. hasFlags goes
        // along with the flags because an empty string alone could not tell flags that were not at
        // hand from flags that were empty.
        json.beginObject()
            .field("ssid", ssid)
            .field("ssid_hex", hexOf(ssid))
            .field("bssid", formatMac(record.m_BSSID))
            .field("signal", static_cast<unsigned>(record.m_RSSI))
            .field("security", lowerCase(row.security.label.c_str()))
            .field("infrastructure", !row.security.adhoc)
            .field("flags", knownIf(row.hasFlags, row.flags))
            .endObject();
    }
    os << json.endArray().endObject().text() << "\n";
}

void printJoinText(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config) {
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.1f", summary.seconds);
    os << "joined \"" << escapeForTerminal(summary.ssid) << "\"";
    // Without hasBssid the array may still hold its zero default, which would print as a real
    // address.
    if (summary.hasBssid) {
        os << " (" << formatMac(summary.bssid) << ")";
    }
    os << ", " << summary.security << (summary.adhoc ? ", ad hoc" : "") << (summary.hidden ? ", hidden" : "")
       << ", in " << seconds << " s\n";
    printAddressLines(os, config);
}

void printJoinJson(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config) {
    // Serves as both the condition and the value of "prefix" below. "netmask" is written either
    // way, so a mask that is not contiguous can still be read from the output.
    const int prefix = prefixLength(config.m_SubNet);
    JsonWriter json;
    json.beginObject()
        .field("ssid", summary.ssid)
        .field("ssid_hex", hexOf(summary.ssid))
        .field("bssid", knownIf(summary.hasBssid, formatMac(summary.bssid)))
        .field("security", summary.security)
        .field("network", summary.adhoc ? "adhoc" : "infrastructure")
        .field("hidden", summary.hidden)
        .field("seconds", Fixed{summary.seconds, 3})
        .key("ip")
        .beginObject()
        .field("dhcp", config.m_IsDHCP != FALSE)
        .field("address", formatIPv4(config.m_IPAddress))
        .field("prefix", knownIf(prefix >= 0, prefix))
        .field("netmask", formatIPv4(config.m_SubNet))
        .field("broadcast", formatIPv4(config.m_BroadCastIP))
        .field("gateway", formatIPv4(config.m_DefaultGatewayIP))
        .field("dns", formatIPv4(config.m_DnsIP))
        .field("dhcp_server", formatIPv4(config.m_DHCPIP))
        .endObject();
    os << json.endObject().text() << "\n";
}

void printErrorJson(std::ostream& os, const char* status, const std::string& reason) {
    JsonWriter json;
    os << json.beginObject().field("status", status).field("error", reason).endObject().text() << "\n";
}
}  // namespace wificonnect
