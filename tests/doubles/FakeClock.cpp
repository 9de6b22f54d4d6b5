/*
 * Keeps the engine's time as a microsecond count that moves when a test advances it or the code
 * sleeps, so sleeps return at once and can be added up.
 */
#include "EngineTime.h"
#include "TestDoubles.h"

namespace wcdouble {

Clock& clock() {
    static Clock theClock;
    return theClock;
}

void resetClock(UINT32 seconds) {
    clock() = Clock();
    clock().nowMicroseconds = static_cast<std::uint64_t>(seconds) * 1000000u;
}

void advanceSeconds(UINT32 seconds) {
    clock().nowMicroseconds += static_cast<std::uint64_t>(seconds) * 1000000u;
}

}  // namespace wcdouble

UINT32 GET_SECONDS() {
    // Rounds down: 1999999 microseconds is still second 1.
    return static_cast<UINT32>(wcdouble::clock().nowMicroseconds / 1000000u);
}

void SLEEP_MICROSECONDS(UINT32 microseconds) {
    wcdouble::Clock& c = wcdouble::clock();
    c.nowMicroseconds += microseconds;
    c.sleptMicroseconds += microseconds;
    c.sleeps++;
}
