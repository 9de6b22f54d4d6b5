/*
 * Caps the reply and DHCP waits at the time left, but at 1 ms at least, as left() can be negative.
 */
#include "runner/deadline.h"

#include <algorithm>

namespace wificonnect {

void Deadline::boundDeviceWaits() const {
    const Millis bound = std::max(left(), Millis(1));
    WaitBounds& waits = *m_run.hooks.bounds;
    waits.replyWithin(std::min(m_run.timing.replyWait, bound));
    waits.dhcpWithin(std::min(m_run.timing.dhcpRun, bound));
    waits.stopWith(m_run.hooks.stop);
}

}  // namespace wificonnect
