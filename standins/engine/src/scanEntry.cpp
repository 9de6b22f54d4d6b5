#include "scanEntry.h"

#include <cstring>
#include "HexDigit.h"

namespace {

const std::size_t kMaxSsid = 32;

// "xx:xx:xx:xx:xx:xx" at the start of `text`; the character after it is not checked.
bool readMac(const char* text, unsigned char mac[6]) {
    for (int i = 0; i < 6; ++i) {
        const char* p = text + 3 * i;
        int high = HexDigitValue(p[0]);
        int low = high < 0 ? -1 : HexDigitValue(p[1]);
        if (low < 0 || (i < 5 && p[2] != ':')) {
            return false;
        }
        mac[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

// An optionally signed decimal number filling [begin, end); at most 9 digits.
bool readNumber(const char* begin, const char* end, long* value) {
    bool negative = false;
    if (begin < end && *begin == '-') {
        negative = true;
        ++begin;
    }
    if (begin == end || end - begin > 9) {
        return false;
    }
    long v = 0;
    for (const char* c = begin; c < end; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        v = v * 10 + (*c - '0');
    }
    *value = negative ? -v : v;
    return true;
}

unsigned char channelOf(long frequency) {
    if (frequency >= 2412 && frequency <= 2472 && (frequency - 2407) % 5 == 0) {
        return static_cast<unsigned char>((frequency - 2407) / 5);
    }
    if (frequency == 2484) {
        return 14;
    }
    if (frequency > 5000 && frequency <= 5900 && frequency % 5 == 0) {
        return static_cast<unsigned char>((frequency - 5000) / 5);
    }
    return 0;
}

// The supplicant reports dBm, but some drivers hand it an unsigned 8-bit dBm:
// -48 dBm arrives as 208. No real signal is at or above +64 dBm, so such a
// value is taken as the unsigned form and brought back by subtracting 256.
signed char dbmOf(long level) {
    if (level >= 64 && level <= 255) {
        level -= 256;
    }
    if (level < -128) {
        level = -128;
    }
    if (level > 127) {
        level = 127;
    }
    return static_cast<signed char>(level);
}

// Undoes the supplicant's escaping of SSID bytes. False on a raw byte it
// never writes, an unknown or cut escape, a NUL byte or more than 32 bytes.
bool decodeSsid(const char* text, char out[kMaxSsid + 1]) {
    std::size_t length = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 32 || byte > 126) {
            return false;
        }
        if (byte == '\\') {
            ++c;
            switch (*c) {
                case '\\':
                case '"':
                    byte = static_cast<unsigned char>(*c);
                    break;
                case 'e':
                    byte = 0x1b;
                    break;
                case 'n':
                    byte = '\n';
                    break;
                case 'r':
                    byte = '\r';
                    break;
                case 't':
                    byte = '\t';
                    break;
                case 'x': {
                    int high = HexDigitValue(c[1]);
                    int low = high < 0 ? -1 : HexDigitValue(c[2]);
                    if (low < 0) {
                        return false;
                    }
                    byte = static_cast<unsigned char>(high * 16 + low);
                    c += 2;
                    break;
                }
                default:  // unknown escape, or the line ends inside one
                    return false;
            }
            if (byte == 0) {
                return false;
            }
        }
        if (length == kMaxSsid) {
            return false;
        }
        out[length++] = static_cast<char>(byte);
    }
    out[length] = '\0';
    return true;
}

// Whether the flags, "[WPA2-PSK-CCMP][ESS]" and the like, show the privacy
// bit: "[WEP]", or a WPA element of any kind, SAE, EAP and OWE included
// ("[WPA-...]", "[WPA2-...]", "[RSN-...]" on a mesh, "[OSEN-...]"). The
// other flags ("[ESS]", "[IBSS]", "[WPS-PBC]", "[OWE-TRANS-OPEN]"...) say
// nothing about it.
bool isEncrypted(const char* begin, const char* end) {
    static const char* const kPrivacy[] = {"WEP", "WPA", "WPA2", "WPA3", "RSN", "OSEN"};
    for (const char* c = begin; c < end; ++c) {
        if (*c != '[') {
            continue;
        }
        const char* name = c + 1;
        const char* nameEnd = name;
        while (nameEnd < end && *nameEnd != ']' && *nameEnd != '-') {
            ++nameEnd;
        }
        const std::size_t length = static_cast<std::size_t>(nameEnd - name);
        for (const char* privacy : kPrivacy) {
            if (length == std::strlen(privacy) && std::strncmp(name, privacy, length) == 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

scanEntry::scanEntry(const char* line)
    : m_ssid(), m_mac_addr(), m_channel(0), m_rssi(0), m_wepEnabled(false), m_isValid(false) {
    if (line == nullptr) {
        return;
    }
    // bssid, frequency, signal level and flags end at a tab; the SSID takes the rest.
    const char* fields[5];
    const char* ends[4];
    const char* c = line;
    for (int i = 0; i < 4; ++i) {
        fields[i] = c;
        c = std::strchr(c, '\t');
        if (c == nullptr) {
            return;
        }
        ends[i] = c++;
    }
    fields[4] = c;

    unsigned char mac[6];
    long frequency = 0;
    long level = 0;
    char ssid[sizeof m_ssid] = {};
    if (ends[0] - fields[0] != 17 || !readMac(fields[0], mac) ||
        !readNumber(fields[1], ends[1], &frequency) || frequency <= 0 ||
        !readNumber(fields[2], ends[2], &level) || !decodeSsid(fields[4], ssid)) {
        return;
    }

    std::memcpy(m_ssid, ssid, sizeof m_ssid);
    std::memcpy(m_mac_addr, mac, sizeof m_mac_addr);
    m_channel = channelOf(frequency);
    m_rssi = dbmOf(level);
    m_wepEnabled = isEncrypted(fields[3], ends[3]);
    m_isValid = true;
}

scanEntry::~scanEntry() {}

bool scanEntry::parseMacAddress(const char* text) {
    unsigned char mac[6];
    if (text == nullptr || std::strlen(text) != 17 || !readMac(text, mac)) {
        return false;
    }
    std::memcpy(m_mac_addr, mac, sizeof m_mac_addr);
    return true;
}
