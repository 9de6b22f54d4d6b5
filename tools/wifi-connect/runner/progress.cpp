#include "runner/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "reports/text.h"

namespace wificonnect {

Progress::Progress(Clock& clock, std::ostream& err) : m_clock(clock), m_err(err), m_start(clock.now()) {}

double Progress::seconds() {
    return static_cast<double>((m_clock.now() - m_start).count()) / 1000.0;
}

void Progress::say(const std::string& text) {
    m_err << timeStamp(seconds()) << text << "\n";
    m_err.flush();
}

void Progress::line(const std::string& text) {
    m_err << text << "\n";
    m_err.flush();
}

void Progress::relayDeviceOutput() {
    if (m_deviceFd < 0) {
        return;
    }
    std::cout.flush();
    std::fflush(stdout);
    char buffer[512];
    for (;;) {
        ssize_t n = pread(m_deviceFd, buffer, sizeof(buffer), m_deviceOffset);
        if (n <= 0) {
            break;
        }
        m_deviceOffset += n;
        m_devicePartial.append(buffer, static_cast<std::size_t>(n));
    }
    // A process that runs for days must not keep every line it ever relayed:
    // once all is read the file starts over, where an appending writer goes on.
    const off_t kKeptBytes = 16384;
    if (m_deviceOffset >= kKeptBytes && (fcntl(m_deviceFd, F_GETFL) & O_APPEND) != 0 &&
        ftruncate(m_deviceFd, 0) == 0) {
        m_deviceOffset = 0;
    }
    std::string::size_type end;
    while ((end = m_devicePartial.find('\n')) != std::string::npos) {
        say("device: " + escapeForTerminal(m_devicePartial.substr(0, end)));
        m_devicePartial.erase(0, end + 1);
    }
    // A line that never ends is shown in pieces rather than held forever.
    const std::size_t kLongest = 1024;
    if (m_devicePartial.size() > kLongest) {
        finishDeviceOutput();
    }
}

void Progress::finishDeviceOutput() {
    if (!m_devicePartial.empty()) {
        say("device: " + escapeForTerminal(m_devicePartial));
        m_devicePartial.clear();
    }
}

}  // namespace wificonnect
