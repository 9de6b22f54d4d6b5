// The supplicant's scan lines, through the engine's scan entry: a file of its
// own, so that only a program that reads them needs the entry linked.
#include <cstdlib>
#include <cstring>

#include "SupplicantText.h"
#include "scanEntry.h"

namespace supplicant_text {

bool readScanLine(std::string_view line, ScanLine* pLine) {
    const std::string text(line);
    // bssid, frequency, signal level, flags, ssid
    std::string::size_type tabs[4];
    std::string::size_type at = 0;
    for (std::string::size_type& tab : tabs) {
        tab = text.find('\t', at);
        if (tab == std::string::npos) {
            return false;
        }
        at = tab + 1;
    }
    const scanEntry entry(text.c_str());
    if (!entry.m_isValid) {
        return false;
    }
    memcpy(pLine->bssid, entry.m_mac_addr, sizeof(pLine->bssid));
    pLine->frequency = strtol(text.c_str() + tabs[0] + 1, nullptr, 10);
    pLine->signal = entry.m_rssi;
    pLine->isEncrypted = entry.m_wepEnabled;
    pLine->flags = text.substr(tabs[2] + 1, tabs[3] - tabs[2] - 1);
    pLine->ssid.assign(entry.m_ssid, strnlen(entry.m_ssid, sizeof(entry.m_ssid) - 1));
    return true;
}

}  // namespace supplicant_text
