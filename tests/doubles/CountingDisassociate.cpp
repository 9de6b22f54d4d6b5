/*
 * Replaces the adapter's disassociate(): counts calls, records them in order among the wext
 * double's requests, and reports success.
 */
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"

namespace {
int theCalls = 0;
}

namespace wcdouble {

int disassociateCalls() {
    return theCalls;
}
void resetDisassociate() {
    theCalls = 0;
}

}  // namespace wcdouble

WiFiCmdResult WiFiCardAdapterImp::disassociate() {
    theCalls++;
    wcdouble::wext().requests.push_back("disassociate");
    return WIFICMD_SUCCESS;
}
