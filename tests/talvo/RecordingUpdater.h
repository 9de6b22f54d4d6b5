// An Updater that records every call, linked in place of the engine's.
#ifndef RECORDINGUPDATER_H
#define RECORDINGUPDATER_H

#include <string>
#include <vector>

#include "updater.h"

struct UpdaterRecording {
    std::vector<std::string> calls;
    Updater* pLive = nullptr;  // the updater constructed last, until destroyed
    bool throwOnCreate = false;

    // What the next calls answer.
    BOOL boolResult = FALSE;
    UINT32 u32Result = 0;
    UINT32 intervalOut = 0;
    CHAR* pTextResult = nullptr;
    XMLFunction* pFunctionResult = nullptr;
    XMLError* pErrorResult = nullptr;
};

extern UpdaterRecording g_Recording;

// A pointer as recorded.
std::string recordedPointer(const void* p);

#endif
