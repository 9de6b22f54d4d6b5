// What the device layer saw of a join through the supplicant beyond the
// adapter's result codes: how it ended, or what it has met so far.
#ifndef WIFI_CONNECT_JOIN_VERDICT_H
#define WIFI_CONNECT_JOIN_VERDICT_H

#include "JoinVerdict.h"
#include "WiFiCardAdapter.h"

namespace wificonnect {

// The adapter's own vocabulary, as it is.
using JoinVerdict = ::JoinVerdict;

class JoinVerdicts {
public:
    virtual ~JoinVerdicts() = default;
    // Of the last join on `adapter`: each of keep's joins has an adapter of its own.
    virtual JoinVerdict last(WiFiCardAdapter* adapter) = 0;
};

}  // namespace wificonnect

#endif
