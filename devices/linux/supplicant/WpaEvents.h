// The supplicant's event names, as an attached control connection receives
// them after their "<N>" level. One place for each, so that no reader counts
// their lengths by hand.
#ifndef WPAEVENTS_H
#define WPAEVENTS_H

#include <cstring>

constexpr const char* WPA_EVENT_CONNECTED = "CTRL-EVENT-CONNECTED ";
constexpr const char* WPA_EVENT_DISCONNECTED = "CTRL-EVENT-DISCONNECTED ";
constexpr const char* WPA_EVENT_TEMP_DISABLED = "CTRL-EVENT-SSID-TEMP-DISABLED ";
constexpr const char* WPA_EVENT_ASSOC_REJECT = "CTRL-EVENT-ASSOC-REJECT ";
constexpr const char* WPA_EVENT_AUTH_REJECT = "CTRL-EVENT-AUTH-REJECT ";
constexpr const char* WPA_EVENT_NETWORK_NOT_FOUND = "CTRL-EVENT-NETWORK-NOT-FOUND";
constexpr const char* WPA_EVENT_SCAN_STARTED = "CTRL-EVENT-SCAN-STARTED";
constexpr const char* WPA_EVENT_SCAN_RESULTS = "CTRL-EVENT-SCAN-RESULTS";
constexpr const char* WPA_EVENT_SCAN_FAILED = "CTRL-EVENT-SCAN-FAILED";
constexpr const char* WPA_EVENT_TERMINATING = "CTRL-EVENT-TERMINATING";
// Not events of their own, but the lines that say an attempt has started.
constexpr const char* WPA_EVENT_TRYING_ASSOCIATE = "Trying to associate with ";
constexpr const char* WPA_EVENT_TRYING_AUTHENTICATE = "SME: Trying to authenticate with ";

// Whether `text` is the event `name`.
inline bool isWpaEvent(const char* text, const char* name) {
    return strncmp(text, name, strlen(name)) == 0;
}

#endif
