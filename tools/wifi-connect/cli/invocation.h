// What main hands every command that runs: the options and what it set up
// for the run once they were checked.
#ifndef WIFI_CONNECT_INVOCATION_H
#define WIFI_CONNECT_INVOCATION_H

#include <iosfwd>

namespace wificonnect {

struct Options;
class Clock;
class Progress;
class KeySource;
class WaitBounds;
class StatusSources;

struct Invocation {
    const Options& options;
    Clock& clock;
    Progress& progress;  // standard error's lines, and the device's own
    KeySource& keys;
    std::ostream& out;  // the results
    WaitBounds& bounds;
    StatusSources& status;
};

}  // namespace wificonnect

#endif
