// The poll loop's sense of time. The tool runs on the real monotonic clock;
// tests hand in a clock that sleeping advances.
#ifndef WIFI_CONNECT_CLOCK_H
#define WIFI_CONNECT_CLOCK_H

#include <chrono>

namespace wificonnect {

using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    // Time since some fixed point; never goes back.
    virtual Millis now() = 0;
    virtual void sleepFor(Millis duration) = 0;
};

class SteadyClock final : public Clock {
public:
    Millis now() override;
    void sleepFor(Millis duration) override;
};

}  // namespace wificonnect

#endif
