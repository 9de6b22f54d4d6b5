// `join`: the scan, the choice of the access point, the keys, the
// authentication and association pairs and DHCP, as the engine makes them.
#ifndef WIFI_CONNECT_JOIN_H
#define WIFI_CONNECT_JOIN_H

#include <iosfwd>
#include <string>

#include "WiFiCardAdapter.h"
#include "reports/text.h"
#include "runner/run_context.h"
#include "secrets/wep_key.h"

namespace wificonnect {

// One join as `join` makes it, handed back instead of printed: for a caller
// that joins again and again. Nothing is printed on failure either.
struct JoinResult {
    Status status = Status::Done;
    std::string reason;  // why it failed
    JoinSummary summary;
    WiFiIPConfig config = {};
    bool isAuthSent = false;  // the authentication was asked for: the join may have left something
};

// Its --timeout counts from `from` on the run's clock.
JoinResult joinOnce(const RunContext& run, WiFiCardAdapter* adapter, Millis from, KeySource& keys);

// Prints the result to `out` and returns the exit code; on failure, one line
// with the reason to the progress stream.
int runJoin(const RunContext& run, WiFiCardAdapter* adapter, KeySource& keys, std::ostream& out);

}  // namespace wificonnect

#endif
