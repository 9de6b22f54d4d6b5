#include "runner/progress.h"

#include <ostream>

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
