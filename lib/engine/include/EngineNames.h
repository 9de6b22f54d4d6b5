// Names fixed on the device; there are no settings for them.
#ifndef ENGINENAMES_H
#define ENGINENAMES_H

// The device's one wireless interface.
inline constexpr char ENGINE_INTERFACE_NAME[] = "eth1";

// The log as the engine names it, the Windows way: data/log.txt below the
// working folder.
inline constexpr char ENGINE_LOG_FILE[] = "data\\log.txt";

#endif
