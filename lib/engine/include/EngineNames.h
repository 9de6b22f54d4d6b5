// Names the engine gives the device layer: its wireless interface and its log.
#ifndef ENGINENAMES_H
#define ENGINENAMES_H

#include <net/if.h>

#include <cctype>
#include <cstring>

// The engine's own name for the wireless interface, the default.
inline constexpr char ENGINE_INTERFACE_NAME[] = "eth1";

// The log as the engine names it, the Windows way: data/log.txt below the
// working folder.
inline constexpr char ENGINE_LOG_FILE[] = "data\\log.txt";

// Whether the kernel takes `name` for a network interface: 1 to IFNAMSIZ - 1
// bytes, not "." or "..", no '/', ':' or blank.
inline bool IsInterfaceName(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= IFNAMSIZ || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return false;
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/' || *c == ':' || std::isspace(static_cast<unsigned char>(*c))) {
            return false;
        }
    }
    return true;
}

namespace engine_names {
inline char g_interfaceName[IFNAMSIZ] = "eth1";
}

// The wireless interface that the adapters, the supplicant console and the
// DHCP console drive: ENGINE_INTERFACE_NAME unless the engine named another
// before it created them.
inline const char* EngineInterfaceName() {
    return engine_names::g_interfaceName;
}

// False, and nothing changes, for a name the kernel would refuse.
inline bool SetEngineInterfaceName(const char* name) {
    if (!IsInterfaceName(name)) {
        return false;
    }
    std::strcpy(engine_names::g_interfaceName, name);
    return true;
}

#endif
