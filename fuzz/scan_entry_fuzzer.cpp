// One line of the supplicant's "SCAN_RESULTS" reply through scanEntry.
// Any bytes: the entry must stay within its fields and keep m_ssid terminated.
// The same bytes also serve as an SSID: escaped the way the supplicant escapes
// it, a well-formed line must decode back to exactly those bytes, and a signal
// level must come back as the same dBm in both of its spellings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "SupplicantEscape.h"
#include "scanEntry.h"

namespace {

void checkRawLine(const std::string& line) {
    scanEntry entry(line.c_str());
    FUZZ_CHECK(memchr(entry.m_ssid, '\0', sizeof entry.m_ssid) != nullptr);
    if (entry.m_isValid) {
        // The name field holds at least as many characters as the decoded name.
        FUZZ_CHECK(std::strlen(entry.m_ssid) <= line.size());
    }
    scanEntry other(nullptr);
    FUZZ_CHECK(!other.m_isValid);
    other.parseMacAddress(line.c_str());
}

void checkRoundTrip(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const int level = static_cast<int8_t>(data[0]);
    // The flags of open and of encrypted networks as the supplicant writes them.
    static const struct {
        const char* flags;
        bool isEncrypted;
    } kFlags[] = {
        {"[ESS]", false},
        {"[WEP][ESS]", true},
        {"[WPA2-PSK-CCMP][ESS]", true},
        {"[WPA2-SAE-CCMP][ESS]", true},
        {"[WPA2-EAP-CCMP][ESS]", true},
        {"[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS][WPS]", true},
        {"[IBSS]", false},
        {"[ESS][WPS-PBC][P2P]", false},
    };
    const auto& kind = kFlags[data[1] % (sizeof kFlags / sizeof kFlags[0])];
    std::string ssid(reinterpret_cast<const char*>(data + 2), size - 2);
    ssid = ssid.substr(0, std::strlen(ssid.c_str()));  // a name never holds a NUL byte
    if (ssid.size() > 32) {
        ssid.resize(32);
    }
    const std::string flags = kind.flags;
    // Drivers that report 8-bit unsigned dBm send -48 as 208.
    const int spellings[2] = {level, level < 0 ? level + 256 : level};
    for (int spelled : spellings) {
        if (spelled >= 64 && spelled == level) {
            continue;  // a positive level that high is the unsigned form by definition
        }
        std::string line = "02:1a:ff:00:9c:e4\t2437\t" + std::to_string(spelled) + "\t" + flags + "\t" +
                           wcsupport::supplicantEscaped(ssid);
        scanEntry entry(line.c_str());
        FUZZ_CHECK(entry.m_isValid);
        FUZZ_CHECK(ssid == entry.m_ssid);
        FUZZ_CHECK(entry.m_rssi == level);
        FUZZ_CHECK(entry.m_wepEnabled == kind.isEncrypted);
        const unsigned char mac[6] = {0x02, 0x1a, 0xff, 0x00, 0x9c, 0xe4};
        FUZZ_CHECK(std::memcmp(entry.m_mac_addr, mac, 6) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkRawLine(std::string(reinterpret_cast<const char*>(data), size));
    checkRoundTrip(data, size);
    return 0;
}
