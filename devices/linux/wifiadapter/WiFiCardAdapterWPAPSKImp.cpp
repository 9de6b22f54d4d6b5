// The last release's library name, kept for one more release: linking it
// links the supplicant adapter, which it names (see WiFiCardAdapterWPAPSKImp.h).
#include "WiFiCardAdapterWPAPSKImp.h"

const char* WiFiCardAdapterWPAPSKImpSuccessor() {
    return "WiFiCardAdapterSupplicantImp";
}
