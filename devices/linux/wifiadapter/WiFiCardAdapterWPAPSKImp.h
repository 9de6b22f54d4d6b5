// The supplicant adapter's name of the last release, kept for one more: it
// joins every kind of network now, not only WPA-PSK ones.
#ifndef WIFICARDADAPTERWPAPSKIMP_H
#define WIFICARDADAPTERWPAPSKIMP_H

#include "WiFiCardAdapterSupplicantImp.h"

typedef WiFiCardAdapterSupplicantImp WiFiCardAdapterWPAPSKImp;

// The library that replaces this one's name, for a build that still links
// WiFiCardAdapterWPAPSKImp and wants to say so.
const char* WiFiCardAdapterWPAPSKImpSuccessor();

#endif
