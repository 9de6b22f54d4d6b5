#include <algorithm>
#include <cstring>
#include <string_view>

#include "SupplicantText.h"
#include "device/device_hooks.h"

namespace wificonnect {

std::vector<ScanFlags> parseScanFlags(const std::string& reply) {
    std::vector<ScanFlags> lines;
    supplicant_text::LineReader reader(reply);
    std::string_view line;
    while (reader.next(&line)) {
        supplicant_text::ScanLine scan;
        if (!supplicant_text::readScanLine(line, &scan)) {
            continue;
        }
        ScanFlags flags;
        std::memcpy(flags.bssid, scan.bssid, 6);
        flags.ssid = scan.ssid;
        flags.flags = scan.flags;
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
    m_adapter.WaitForEvents(static_cast<UINT32>(std::max<long long>(bound.count(), 0)));
}

}  // namespace wificonnect
