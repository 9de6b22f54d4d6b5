// The engine's clock and sleeps. The device build links the real ones; unit
// tests link a clock of their own that sleeping advances.
#ifndef ENGINETIME_H
#define ENGINETIME_H

#include "Platform.h"

// Whole seconds of a monotonic clock: a wall-clock jump never stalls a wait.
UINT32 GET_SECONDS();

// Blocks the calling thread for `microseconds`.
void SLEEP_MICROSECONDS(UINT32 microseconds);

#endif
