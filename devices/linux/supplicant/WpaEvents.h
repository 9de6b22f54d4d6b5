// The supplicant's events, as an attached control connection receives them
// after their "<N>" level: named by the control library's WPA_EVENT_*
// constants, matched by one helper, so that no reader counts a length by hand.
#ifndef WPAEVENTS_H
#define WPAEVENTS_H

// Before the control library's header, which uses size_t without declaring it.
#include <cstddef>
#include <cstring>

#include <wpa_ctrl.h>

// Not events of their own, but the lines that say an attempt has started.
constexpr const char* WPA_EVENT_TRYING_ASSOCIATE = "Trying to associate with ";
constexpr const char* WPA_EVENT_TRYING_AUTHENTICATE = "SME: Trying to authenticate with ";

// What follows the event `name` (a WPA_EVENT_* constant) in `text`, past its
// blank, or nullptr when `text` is another event. The constants end in a
// blank, which an event with nothing after its name may not carry.
inline const char* afterWpaEvent(const char* text, const char* name) {
    std::size_t length = strlen(name);
    if (length > 0 && name[length - 1] == ' ') {
        length--;
    }
    if (strncmp(text, name, length) != 0) {
        return nullptr;
    }
    return text[length] == '\0' ? text + length : text[length] == ' ' ? text + length + 1 : nullptr;
}

// Whether `text` is the event `name`.
inline bool isWpaEvent(const char* text, const char* name) {
    return afterWpaEvent(text, name) != nullptr;
}

#endif
