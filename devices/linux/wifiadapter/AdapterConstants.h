// Names and limits that the adapters' source files share.
#ifndef ADAPTERCONSTANTS_H
#define ADAPTERCONSTANTS_H

#include "EngineNames.h"
#include "Platform.h"

constexpr const char* LOG_FILE = ENGINE_LOG_FILE;

// The longest network name in bytes; the records keep one byte more for the terminator.
constexpr UINT32 SSID_MAX = 32;

#endif
