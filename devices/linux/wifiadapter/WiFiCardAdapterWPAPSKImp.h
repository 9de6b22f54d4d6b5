// The supplicant adapter's name of the last release, kept for one more: it
// joins every kind of network now, not only WPA-PSK ones.
#ifndef WIFICARDADAPTERWPAPSKIMP_H
#define WIFICARDADAPTERWPAPSKIMP_H

#include "WiFiCardAdapterSupplicantImp.h"

typedef WiFiCardAdapterSupplicantImp WiFiCardAdapterWPAPSKImp;

#endif
