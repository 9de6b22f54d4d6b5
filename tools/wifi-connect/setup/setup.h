// Before a command runs: what it needs is checked, the engine takes the
// settings of the options, and the log's folder becomes its working folder.
#ifndef WIFI_CONNECT_SETUP_H
#define WIFI_CONNECT_SETUP_H

#include <string>

#include "cli/cli.h"
#include "setup/prerequisites.h"

namespace wificonnect {

// This machine's answers to the prerequisites.
bool hasNetAdmin();
InterfaceKind probeInterface(const std::string& interfaceName);
SocketState probeControlSocket(const std::string& path);

// The log file for this user and these options, or why there is none.
std::string logPathOf(const Options& options);

// False, with `problem` set to the one line to print, when the command must
// not run. The right to change the interface is checked before anything else.
bool prepareRun(Options& options, std::string& problem);

}  // namespace wificonnect

#endif
