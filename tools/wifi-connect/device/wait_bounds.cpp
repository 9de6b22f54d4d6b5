/*
 * Passes the run's time bounds and stop flag to the consoles through calls that need no console
 * object; a bound already spent, say -20, goes down as 1, never as 0 or a huge unsigned number.
 */
#include <algorithm>

#include "device/device_hooks.h"
#include "dhcp_console.h"
#include "wpa_console.h"

namespace wificonnect {

void EngineWaitBounds::replyWithin(Millis bound) {
    wpa_console::setReplyTimeout(static_cast<unsigned int>(std::max<long long>(bound.count(), 1)));
}

void EngineWaitBounds::dhcpWithin(Millis bound) {
    dhcp_console::setTimeoutMs(static_cast<unsigned int>(std::max<long long>(bound.count(), 1)));
}

void EngineWaitBounds::stopWith(const volatile std::sig_atomic_t* stop) {
    dhcp_console::setStopFlag(stop);
}

}  // namespace wificonnect
