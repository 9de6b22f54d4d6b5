// Progress lines on standard error, each with the time since the start.
#ifndef WIFI_CONNECT_PROGRESS_H
#define WIFI_CONNECT_PROGRESS_H

#include <iosfwd>
#include <string>

#include "runner/clock.h"

namespace wificonnect {

class Progress {
public:
    Progress(Clock& clock, std::ostream& err);

    void say(const std::string& text);
    // A line without the time, such as the closing reason of a failure.
    void line(const std::string& text);
    double seconds();
    Millis started() const { return m_start; }

    // What the device layer prints (its lines and those of the programs it
    // runs) comes here as it is printed and is relayed, escaped, after each
    // adapter call.
    void deviceOutput(const std::string& text) { m_devicePartial += text; }
    void relayDeviceOutput();
    void finishDeviceOutput();

private:
    Clock& m_clock;
    std::ostream& m_err;
    Millis m_start;
    std::string m_devicePartial;
};

}  // namespace wificonnect

#endif
