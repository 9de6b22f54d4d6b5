#include "EngineTime.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {

long long monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The wall clock of a device jumps when it learns the time; this one must not.
TEST(EngineTime, SecondsComeFromTheMonotonicClock) {
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    const UINT32 seconds = GET_SECONDS();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_LE(static_cast<UINT32>(before.tv_sec), seconds);
    EXPECT_GE(static_cast<UINT32>(after.tv_sec), seconds);
}

TEST(EngineTime, SleepCountsMicroseconds) {
    const long long start = monotonicMicroseconds();
    SLEEP_MICROSECONDS(1500);
    EXPECT_GE(monotonicMicroseconds() - start, 1500);
}

}  // namespace
