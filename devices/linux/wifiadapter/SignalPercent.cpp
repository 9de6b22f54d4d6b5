#include "SignalPercent.h"

UINT8 signalPercent(LONG dBm) {
    // Clamped before the arithmetic, so that no level can overflow it.
    LONG v;
    if (dBm <= -100) {
        v = 1;
    } else if (dBm >= -45) {
        v = 55;
    } else {
        v = dBm + 100;
    }
    const LONG percent = v * 100 / 55;
    return static_cast<UINT8>(percent >= 100 ? 100 : percent);
}
