#include "reports/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace wificonnect {

namespace {

const char kHex[] = "0123456789abcdef";

void appendU16(std::string& out, unsigned unit) {
    out += "\\u";
    out += kHex[(unit >> 12) & 0xf];
    out += kHex[(unit >> 8) & 0xf];
    out += kHex[(unit >> 4) & 0xf];
    out += kHex[unit & 0xf];
}

// Length of the well-formed UTF-8 sequence at `p` (at most `left` bytes) and its
// code point; 0 when the bytes there are not one (overlong forms, surrogates and
// values past U+10FFFF included).
std::size_t decodeUtf8(const unsigned char* p, std::size_t left, unsigned& codePoint) {
    unsigned char b0 = p[0];
    std::size_t length;
    unsigned minimum;
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    } else if (b0 >= 0xc2 && b0 <= 0xdf) {
        length = 2;
        codePoint = b0 & 0x1f;
        minimum = 0x80;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        length = 3;
        codePoint = b0 & 0x0f;
        minimum = 0x800;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        length = 4;
        codePoint = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (p[i] & 0x3f);
    }
    if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
        return 0;
    }
    return length;
}

std::string padRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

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
    int prefix = prefixLength(config.m_SubNet);
    std::string address = formatIPv4(config.m_IPAddress);
    address += "/";
    address += prefix >= 0 ? std::to_string(prefix) : formatIPv4(config.m_SubNet);
    os << "  address      " << address << "\n";
    os << "  netmask      " << formatIPv4(config.m_SubNet) << "\n";
    os << "  broadcast    " << formatIPv4(config.m_BroadCastIP) << "\n";
    os << "  gateway      " << formatIPv4(config.m_DefaultGatewayIP) << "\n";
    os << "  dns          " << formatIPv4(config.m_DnsIP) << "\n";
    os << "  dhcp server  " << formatIPv4(config.m_DHCPIP) << (config.m_IsDHCP ? "" : " (not from DHCP)")
       << "\n";
}

}  // namespace

std::string escapeForTerminal(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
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

std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        unsigned codePoint = 0;
        std::size_t length = decodeUtf8(p, left, codePoint);
        if (length == 0) {
            appendU16(out, 0xfffd);
            length = 1;
        } else if (codePoint == '"') {
            out += "\\\"";
        } else if (codePoint == '\\') {
            out += "\\\\";
        } else if (codePoint >= 0x20 && codePoint < 0x7f) {
            out += static_cast<char>(codePoint);
        } else if (codePoint < 0x10000) {
            appendU16(out, codePoint);
        } else {
            unsigned v = codePoint - 0x10000;
            appendU16(out, 0xd800 + (v >> 10));
            appendU16(out, 0xdc00 + (v & 0x3ff));
        }
        p += length;
        left -= length;
    }
    out += "\"";
    return out;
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
    return std::string(record.m_SSID, strnlen(record.m_SSID, 32));
}

std::string formatMac(const UINT8 mac[6]) {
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
    while (length < 32 && (value & (0x80000000u >> length))) {
        ++length;
    }
    UINT32 expected = length == 0 ? 0 : 0xffffffffu << (32 - length);
    return value == expected ? length : -1;
}

std::string signalBar(UINT8 percent) {
    unsigned cells = percent >= 100 ? 5 : (percent + 19u) / 20u;
    return "[" + std::string(cells, '#') + std::string(5 - cells, '.') + "]";
}

std::vector<ScanRow> strongestFirst(std::vector<ScanRow> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanRow& a, const ScanRow& b) { return a.record.m_RSSI > b.record.m_RSSI; });
    return rows;
}

void printScanTable(std::ostream& os, const std::vector<ScanRow>& rows) {
    std::size_t width = 4;
    for (const ScanRow& row : rows) {
        width = std::max(width, displaySsid(ssidOf(row.record)).size());
    }
    os << padRight("SSID", width) << "  BSSID              SIGNAL        SECURITY\n";
    for (const ScanRow& row : rows) {
        const WiFiScanCmdResult& record = row.record;
        char percent[8];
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
    os << "{\"access_points\":[";
    bool first = true;
    for (const ScanRow& row : rows) {
        const WiFiScanCmdResult& record = row.record;
        std::string ssid = ssidOf(record);
        os << (first ? "" : ",") << "{\"ssid\":" << jsonString(ssid) << ",\"ssid_hex\":\"" << hexOf(ssid)
           << "\",\"bssid\":\"" << formatMac(record.m_BSSID)
           << "\",\"signal\":" << static_cast<unsigned>(record.m_RSSI) << ",\"security\":\""
           << lowerCase(row.security.label.c_str())
           << "\",\"infrastructure\":" << (row.security.adhoc ? "false" : "true") << ",\"flags\":";
        if (row.hasFlags) {
            os << jsonString(row.flags);
        } else {
            os << "null";
        }
        os << "}";
        first = false;
    }
    os << "]}\n";
}

void printJoinText(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config) {
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.1f", summary.seconds);
    os << "joined \"" << escapeForTerminal(summary.ssid) << "\"";
    if (summary.hasBssid) {
        os << " (" << formatMac(summary.bssid) << ")";
    }
    os << ", " << summary.security << (summary.adhoc ? ", ad hoc" : "") << (summary.hidden ? ", hidden" : "")
       << ", in " << seconds << " s\n";
    printAddressLines(os, config);
}

void printJoinJson(std::ostream& os, const JoinSummary& summary, const WiFiIPConfig& config) {
    char seconds[32];
    std::snprintf(seconds, sizeof(seconds), "%.3f", summary.seconds);
    int prefix = prefixLength(config.m_SubNet);
    os << "{\"ssid\":" << jsonString(summary.ssid) << ",\"ssid_hex\":\"" << hexOf(summary.ssid)
       << "\",\"bssid\":";
    if (summary.hasBssid) {
        os << "\"" << formatMac(summary.bssid) << "\"";
    } else {
        os << "null";
    }
    os << ",\"security\":\"" << summary.security << "\",\"network\":\""
       << (summary.adhoc ? "adhoc" : "infrastructure")
       << "\",\"hidden\":" << (summary.hidden ? "true" : "false") << ",\"seconds\":" << seconds
       << ",\"ip\":{\"dhcp\":" << (config.m_IsDHCP ? "true" : "false") << ",\"address\":\""
       << formatIPv4(config.m_IPAddress) << "\",\"prefix\":";
    if (prefix >= 0) {
        os << prefix;
    } else {
        os << "null";
    }
    os << ",\"netmask\":\"" << formatIPv4(config.m_SubNet) << "\",\"broadcast\":\""
       << formatIPv4(config.m_BroadCastIP) << "\",\"gateway\":\"" << formatIPv4(config.m_DefaultGatewayIP)
       << "\",\"dns\":\"" << formatIPv4(config.m_DnsIP) << "\",\"dhcp_server\":\""
       << formatIPv4(config.m_DHCPIP) << "\"}}\n";
}

void printErrorJson(std::ostream& os, const char* status, const std::string& reason) {
    os << "{\"status\":\"" << status << "\",\"error\":" << jsonString(reason) << "}\n";
}

}  // namespace wificonnect
