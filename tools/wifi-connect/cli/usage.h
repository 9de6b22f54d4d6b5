// The usage and the synopsis, made from the option and command tables: for
// --help, and for the manual page and the README (wifi-connect-synopsis).
#ifndef WIFI_CONNECT_USAGE_H
#define WIFI_CONNECT_USAGE_H

#include <iosfwd>
#include <string>

#include "cli/options.h"

namespace wificonnect {

void printUsage(std::ostream& os, const std::string& logPath);

// The version, as the build was given it from the project's one place.
void printVersion(std::ostream& os);

// The synopsis as the usage has it, each line after `indent`.
void printSynopsis(std::ostream& os, const std::string& indent);
// The manual page's SYNOPSIS, in roff.
void printManSynopsis(std::ostream& os);

// The handlers of --help and --version: the usage with the log's path, the version.
int showHelp(const Options& options, std::ostream& out);
int showVersion(const Options& options, std::ostream& out);

}  // namespace wificonnect

#endif
