// The supplicant's control texts: reading its replies, writing the values of its commands.
#include "SupplicantText.h"

#include <cstdio>
#include <cstring>

namespace supplicant_text {

// Appends to what `text` already holds, two digits per byte with the high half first: 0x0a becomes
// "0a".
void appendHex(std::string& text, const UINT8* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; i++) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
}

std::string bssidText(const UINT8 bssid[6]) {
    // Six pairs of digits and five colons make 17 characters, plus the terminator.
    char text[18];
    snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1], bssid[2], bssid[3],
             bssid[4], bssid[5]);
    return text;
}

bool isZeroBSSID(const UINT8 bssid[6]) {
    static const UINT8 zero[6] = {0, 0, 0, 0, 0, 0};
    return memcmp(bssid, zero, 6) == 0;
}

// The whole text must be the id, with at most one newline after it: "12" and "12\n" give 12, while
// "FAIL\n" and an empty text are refused. *pId is written only on success.
bool readNetworkId(const char* text, int* pId) {
    long value = 0;
    std::size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; digits++) {
        // Refusing a seventh digit also keeps the value from overflowing.
        if (digits == 6) {
            return false;
        }
        value = value * 10 + (text[digits] - '0');
    }
    if (digits == 0 || (text[digits] != '\0' && strcmp(text + digits, "\n") != 0)) {
        return false;
    }
    *pId = static_cast<int>(value);
    return true;
}

std::string valueOf(const std::string& reply, const std::string& key) {
    std::string::size_type start = 0;
    while (start < reply.size()) {
        std::string::size_type end = reply.find('\n', start);
        if (end == std::string::npos) {
            end = reply.size();
        }
        if (reply.compare(start, key.size() + 1, key + "=") == 0) {
            return reply.substr(start + key.size() + 1, end - start - key.size() - 1);
        }
        start = end + 1;
    }
    return "";
}

bool authTypeOfFlags(const std::string& flags, AuthType_SSID* pAuthType) {
    bool isPSK = false;
    bool isEAP = false;
    std::string::size_type open = flags.find('[');
    while (open != std::string::npos) {
        std::string::size_type close = flags.find(']', open);
        if (close == std::string::npos) {
            break;
        }
        const std::string group = flags.substr(open + 1, close - open - 1);
        if (group.compare(0, 4, "WPA-") == 0 || group.compare(0, 5, "WPA2-") == 0 ||
            group.compare(0, 4, "RSN-") == 0) {
            std::string::size_type start = group.find('-') + 1;
            while (start <= group.size()) {
                std::string::size_type end = group.find_first_of("+-", start);
                if (end == std::string::npos) {
                    end = group.size();
                }
                const std::string token = group.substr(start, end - start);
                isPSK = isPSK || token == "PSK" || token == "FT/PSK";
                isEAP = isEAP || token == "EAP" || token == "FT/EAP";
                start = end + 1;
            }
        }
        open = flags.find('[', close);
    }
    if (isPSK) {
        *pAuthType = AuthType_WPA_PSK;
    } else if (isEAP) {
        *pAuthType = AuthType_WPA_EAP;
    }
    return isPSK || isEAP;
}

}  // namespace supplicant_text
