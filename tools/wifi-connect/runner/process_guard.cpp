#include "runner/process_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <ostream>

#include "runner/outcome.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

const char kPrefix[] = "wifi-connect: failed: internal error: ";

volatile int g_terminateFd = STDERR_FILENO;

std::string whatOf(const std::exception_ptr& error) {
    if (!error) {
        return "ended without an exception";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return escapeForTerminal(e.what());
    } catch (...) {
        return "an exception of unknown type";
    }
}

// Past this point nothing unwinds: a plain exit, and no abort that could dump
// the memory the keys are in.
[[noreturn]] void endOnTerminate() {
    const std::string line = kPrefix + whatOf(std::current_exception()) + "\n";
    ssize_t ignored = write(g_terminateFd, line.data(), line.size());
    (void)ignored;
    _exit(exitCodeOf(Status::Failed));
}

}  // namespace

bool keepMemoryPrivate(std::string& why) {
    const rlimit none = {0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0) {
        why = std::string("cannot turn core files off: ") + std::strerror(errno);
        return false;
    }
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        why = std::string("cannot make the process non-dumpable: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void setTerminateFd(int fd) {
    g_terminateFd = fd;
}

int runGuarded(const std::function<int()>& body, std::ostream& err) {
    std::set_terminate(endOnTerminate);
    try {
        return body();
    } catch (abi::__forced_unwind&) {
        throw;  // a cancelled thread must finish unwinding
    } catch (...) {
        err << kPrefix << whatOf(std::current_exception()) << "\n";
    }
    err.flush();
    return exitCodeOf(Status::Failed);
}

}  // namespace wificonnect
