/*
 * Picks the scan record that a join goes to, by access point address when one is given and by
 * network name otherwise. Each question is put to the same search for the strongest matching
 * record, from the exact match down to nameless records for a hidden network. When nothing fits,
 * the result says whether another scan could help or the scan contradicts the request.
 */
#include "commands/join/select.h"

#include <cstring>

#include "reports/text.h"

namespace wificonnect {

namespace {

// The strongest record that `accept` takes; the first of equals wins.
template <typename Accept>
const WiFiScanCmdResult* strongest(const std::vector<WiFiScanCmdResult>& records, Accept accept) {
    const WiFiScanCmdResult* best = nullptr;
    for (const WiFiScanCmdResult& record : records) {
        // A higher RSSI is stronger, so -48 beats -60; the strict comparison keeps the earlier of
        // two equal records.
        if (accept(record) && (!best || record.m_RSSI > best->m_RSSI)) {
            best = &record;
        }
    }
    return best;
}

std::string seenCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " access point" : " access points") + " seen";
}

}  // namespace

Selection selectAccessPoint(const std::vector<WiFiScanCmdResult>& records, const Wanted& wanted,
                            const std::function<bool(const WiFiScanCmdResult&)>& mayBeHidden) {
    const std::string& ssid = wanted.ssid;
    const UINT8* bssid = wanted.bssid;
    const bool hidden = wanted.visibility == Visibility::Hidden;
    Selection selection;
    // Called only in the branch where `bssid` is not null.
    auto sameBssid = [bssid](const WiFiScanCmdResult& r) { return std::memcmp(r.m_BSSID, bssid, 6) == 0; };
    const WiFiScanCmdResult* chosen = nullptr;

    if (bssid) {
        // Leaves `pick` at NotSeen, since a later scan may still show the address.
        if (!strongest(records, sameBssid)) {
            selection.why =
                "no access point " + formatMac(bssid) + " in the scan (" + seenCount(records.size()) + ")";
            return selection;
        }
        // The name has to match too: one address may appear in several records, and a stronger one
        // with another name must not win.
        chosen =
            strongest(records, [&](const WiFiScanCmdResult& r) { return sameBssid(r) && ssidOf(r) == ssid; });
        if (!chosen) {
            const WiFiScanCmdResult* nameless = strongest(
                records, [&](const WiFiScanCmdResult& r) { return sameBssid(r) && ssidOf(r).empty(); });
            // The address already singles out the access point, so `mayBeHidden` is not consulted
            // here.
            if (nameless && hidden) {
                chosen = nameless;
            } else if (nameless) {
                selection.pick = Pick::Mismatch;
                selection.why = formatMac(bssid) + " does not broadcast its name: join it with --hidden";
                return selection;
            } else {
                selection.pick = Pick::Mismatch;
                selection.why = formatMac(bssid) + " is " + quoted(ssidOf(*strongest(records, sameBssid))) +
                                ", not " + quoted(ssid);
                return selection;
            }
        }
    } else {
        chosen = strongest(records, [&](const WiFiScanCmdResult& r) { return ssidOf(r) == ssid; });
        if (!chosen && hidden) {
            chosen = strongest(records, [&](const WiFiScanCmdResult& r) {
                // An empty function accepts each nameless record; calling it would throw.
                return ssidOf(r).empty() && (!mayBeHidden || mayBeHidden(r));
            });
        }
        if (!chosen) {
            selection.why =
                "no access point named " + quoted(ssid) + " in the scan (" + seenCount(records.size()) + ")";
            if (!hidden && strongest(records, [](const WiFiScanCmdResult& r) { return ssidOf(r).empty(); })) {
                selection.why += "; a network that hides its name needs --hidden";
            }
            return selection;
        }
    }
    selection.pick = Pick::Found;
    // Copied, so the selection does not depend on the scan's vector afterwards.
    selection.record = *chosen;
    return selection;
}

}  // namespace wificonnect
