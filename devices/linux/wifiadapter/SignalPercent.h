// The signal quality in percent that the adapters report for a level in dBm.
#ifndef SIGNALPERCENT_H
#define SIGNALPERCENT_H

#include "Platform.h"

// 1 at -100 dBm and below, 100 at -45 dBm and above, linear in between
// (100/55 % per dB, rounded down): never 0.
UINT8 signalPercent(LONG dBm);

#endif
