// Progress lines on standard error, each with the time since the start.
#ifndef WIFI_CONNECT_PROGRESS_H
#define WIFI_CONNECT_PROGRESS_H

#include <sys/types.h>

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

    // The device layer prints a few lines of its own to standard output; the
    // tool points that at the file `fd` and relays what lands there, escaped,
    // after each adapter call. When the file is written in append mode it is
    // emptied from time to time, once read.
    void setDeviceOutput(int fd) { m_deviceFd = fd; }
    void relayDeviceOutput();
    void finishDeviceOutput();

private:
    Clock& m_clock;
    std::ostream& m_err;
    Millis m_start;
    int m_deviceFd = -1;
    off_t m_deviceOffset = 0;
    std::string m_devicePartial;
};

}  // namespace wificonnect

#endif
