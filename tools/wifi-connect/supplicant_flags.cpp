#include <algorithm>
#include <cstring>
#include <memory>

#include "device_hooks.h"
#include "scanEntry.h"

namespace wificonnect {

std::vector<ScanFlags> parseScanFlags(const std::string& reply) {
    std::vector<ScanFlags> lines;
    std::size_t start = 0;
    while (start < reply.size()) {
        std::size_t end = reply.find('\n', start);
        if (end == std::string::npos) {
            end = reply.size();
        }
        const std::string line = reply.substr(start, end - start);
        start = end + 1;
        // The flags are the fourth field; the scan entry checks the rest.
        std::size_t tab1 = line.find('\t');
        std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        std::size_t tab3 = tab2 == std::string::npos ? tab2 : line.find('\t', tab2 + 1);
        std::size_t tab4 = tab3 == std::string::npos ? tab3 : line.find('\t', tab3 + 1);
        if (tab4 == std::string::npos) {
            continue;
        }
        std::unique_ptr<scanEntry> entry(new scanEntry(line.c_str()));
        if (!entry->m_isValid) {
            continue;
        }
        ScanFlags flags;
        std::memcpy(flags.bssid, entry->m_mac_addr, 6);
        flags.ssid.assign(entry->m_ssid, strnlen(entry->m_ssid, sizeof entry->m_ssid));
        flags.flags = line.substr(tab3 + 1, tab4 - tab3 - 1);
        lines.push_back(flags);
    }
    return lines;
}

bool SupplicantFlags::read(std::vector<ScanFlags>& lines) {
    std::vector<char> reply(kReplySize, '\0');
    if (m_console.execute("SCAN_RESULTS", reply.data(), reply.size())) {
        return false;
    }
    lines = parseScanFlags(reply.data());
    return true;
}

void AdapterEvents::waitFor(Millis bound) {
    // A negative bound is raised to 0 first; cast directly, -1 would become 4294967295.
    m_adapter.WaitForEvents(static_cast<UINT32>(std::max<long long>(bound.count(), 0)));
}

}  // namespace wificonnect
