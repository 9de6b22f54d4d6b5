// Keeps the keys that wifi-connect holds out of what a failed run leaves: no
// core file or other process of the same user reads them, and no exception
// ends the run before the destructors that wipe them have run.
#ifndef WIFI_CONNECT_PROCESS_GUARD_H
#define WIFI_CONNECT_PROCESS_GUARD_H

#include <functional>
#include <iosfwd>
#include <string>

namespace wificonnect {

// Makes the process non-dumpable and its core size 0 (for the programs it
// starts too). False with `why` when the system refuses either.
bool keepMemoryPrivate(std::string& why);

// Runs `body` and returns its exit code. An exception that escapes it ends as
// one line on `err` and exit code 1, after the stack has unwound. An exception
// that ends in std::terminate (from another thread, a destructor or a noexcept
// function) prints the same line and exits with code 1 without unwinding.
int runGuarded(const std::function<int()>& body, std::ostream& err);

// Where that last line goes (standard error unless told): while the device's
// output is caught, the real standard error is another descriptor.
void setTerminateFd(int fd);

}  // namespace wificonnect

#endif
