#include "device/device_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace wificonnect {

namespace {

// A copy that the programs the device layer starts do not inherit.
int keptCopy(int fd) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    return copy >= 0 ? copy : fd;
}

}  // namespace

DeviceOutputCatch::DeviceOutputCatch()
    : m_results(keptCopy(STDOUT_FILENO)), m_errors(keptCopy(STDERR_FILENO)) {
    if (m_results == STDOUT_FILENO || m_errors == STDERR_FILENO) {
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/wifi-connect.XXXXXX";
    const int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    unlink(pattern.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    // One file for both, in append mode: lines keep their order, and the
    // relay may empty it once read.
    if (fcntl(fd, F_SETFL, O_APPEND) != 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) {
        restore();
        close(fd);
        return;
    }
    m_file = fd;
    // Unbuffered, as on a terminal: the device's lines keep their place among
    // those of the programs it runs, which write to the same file.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

DeviceOutputCatch::~DeviceOutputCatch() {
    restore();
    if (m_file >= 0) {
        close(m_file);
    }
    if (m_results != STDOUT_FILENO) {
        close(m_results);
    }
    if (m_errors != STDERR_FILENO) {
        close(m_errors);
    }
}

void DeviceOutputCatch::restore() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (m_results != STDOUT_FILENO) {
        dup2(m_results, STDOUT_FILENO);
    }
    if (m_errors != STDERR_FILENO) {
        dup2(m_errors, STDERR_FILENO);
    }
}

}  // namespace wificonnect
