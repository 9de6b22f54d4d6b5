/*
 * Collects the flags of the access points the supplicant knows, first by paging through its table
 * and, when that is refused, from a single SCAN_RESULTS reply. The pager names each command and
 * takes each reply until it leaves its reading state. Both ways build their records with
 * flagsOf().
 */
#include <algorithm>
#include <cstring>
#include <string_view>

#include "SupplicantTable.h"
#include "SupplicantText.h"
#include "device/device_hooks.h"

namespace wificonnect {

namespace {

ScanFlags flagsOf(const supplicant_text::ScanLine& scan) {
    ScanFlags flags;
    std::memcpy(flags.bssid, scan.bssid, 6);
    flags.ssid = scan.ssid;
    flags.flags = scan.flags;
    return flags;
}

bool isRefusal(const char* reply) {
    return std::strncmp(reply, "FAIL", 4) == 0 || std::strncmp(reply, "UNKNOWN COMMAND", 15) == 0;
}

}  // namespace

std::vector<ScanFlags> parseScanFlags(const std::string& reply) {
    std::vector<ScanFlags> lines;
    supplicant_text::LineReader reader(reply);
    std::string_view line;
    while (reader.next(&line)) {
        supplicant_text::ScanLine scan;
        if (supplicant_text::readScanLine(line, &scan)) {
            lines.push_back(flagsOf(scan));
        }
    }
    return lines;
}

// The whole table, as the adapter reads it; a supplicant that does not page
// it gives its scan results, cut at its own reply's size.
bool SupplicantFlags::read(std::vector<ScanFlags>& lines) {
    std::vector<char> reply(kReplySize, '\0');
    supplicant_text::BssTablePager pager;
    while (pager.state() == supplicant_text::BssTablePager::State_Reading) {
        // Emptied so that the page before is not judged again if the command writes nothing.
        reply[0] = '\0';
        const bool isFailed =
            m_console.execute(pager.command().c_str(), reply.data(), supplicant_text::BSS_PAGE_SIZE) == TRUE;
        // Tested before isFailed, so that a refusal leads to SCAN_RESULTS even when execute() also
        // reports a failure.
        if (isRefusal(reply.data())) {
            break;
        }
        // Not answered: the results would wait for it again.
        if (isFailed) {
            return false;
        }
        pager.take(reply.data());
    }
    const supplicant_text::BssTablePager::State state = pager.state();
    // A stuck pager's lines count as a result as well. After a refusal the state is still
    // State_Reading, which skips this branch and goes on to the fallback.
    if (state == supplicant_text::BssTablePager::State_Whole ||
        state == supplicant_text::BssTablePager::State_Stuck) {
        lines.clear();
        for (const supplicant_text::ScanLine& scan : pager.lines()) {
            lines.push_back(flagsOf(scan));
        }
        return true;
    }
    if (m_console.execute("SCAN_RESULTS", reply.data(), reply.size())) {
        return false;
    }
    lines = parseScanFlags(reply.data());
    return true;
}

void AdapterEvents::waitFor(Millis bound) {
    // A negative bound becomes 0; cast as it is, -1 would turn into 4294967295.
    m_adapter.WaitForEvents(static_cast<UINT32>(std::max<long long>(bound.count(), 0)));
}

}  // namespace wificonnect
