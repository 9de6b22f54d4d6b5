/*
 * Reads the monotonic clock in whole milliseconds and sleeps the thread; a zero or negative
 * duration returns at once.
 */
#include "runner/clock.h"

#include <thread>

namespace wificonnect {

Millis SteadyClock::now() {
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyClock::sleepFor(Millis duration) {
    if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

}  // namespace wificonnect
