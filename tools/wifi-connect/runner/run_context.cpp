#include "runner/run_context.h"

#include <algorithm>

namespace wificonnect {

bool RunContext::pause(Millis duration, Millis slice) const {
    const Millis until = clock.now() + duration;
    for (;;) {
        if (isStopped()) {
            return false;
        }
        const Millis now = clock.now();
        if (now >= until) {
            return true;
        }
        clock.sleepFor(std::min(slice, until - now));
    }
}

}  // namespace wificonnect
