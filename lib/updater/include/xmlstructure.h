// What the configuration updater reads from its XML: the functions the
// configuration switches and the error of the last update.
#ifndef XMLSTRUCTURE_H
#define XMLSTRUCTURE_H

#include "Platform.h"

enum XML_FNID {
    FNID_UNKNOWN = 0,
    FNID_WIFI_FUNCTIONS = 1,
    FNID_PROFILES_USERDEFINED = 2,
    FNID_PROFILES_CONNECTMODE = 3,
    FNID_SWCONFIG_UPDATE_AUTO = 4,
};

// One function of the configuration.
class XMLFunction {
public:
    virtual ~XMLFunction() {}
    virtual XML_FNID GetID() const = 0;
    virtual BOOL IsEnabled() const = 0;
};

// The outcome of the last update.
class XMLError {
public:
    virtual ~XMLError() {}
    // 0 when the last update went well, else the HTTP status or one of the
    // updater's own codes.
    virtual UINT32 GetCode() const = 0;
    virtual const CHAR* GetText() const = 0;
};

#endif
