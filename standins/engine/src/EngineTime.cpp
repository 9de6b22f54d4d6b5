/*
 * Reads whole seconds from the monotonic clock and sleeps for a given time without letting a
 * signal cut it short.
 */
#include "EngineTime.h"

#include <cerrno>
#include <ctime>

UINT32 GET_SECONDS() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<UINT32>(now.tv_sec);
}

void SLEEP_MICROSECONDS(UINT32 microseconds) {
    timespec left{};
    left.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    left.tv_nsec = static_cast<long>(microseconds % 1000000u) * 1000L;
    // After EINTR `left` holds the time not yet slept, so the retry waits only for that.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
