// Reading a command line into the options, by the option and command tables.
#ifndef WIFI_CONNECT_PARSE_H
#define WIFI_CONNECT_PARSE_H

#include <string>

#include "cli/options.h"

namespace wificonnect {

// False with `error` set when the arguments are not a valid command line.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

}  // namespace wificonnect

#endif
