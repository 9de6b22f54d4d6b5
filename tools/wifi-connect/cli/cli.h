// Command line of wifi-connect: the options, and reading them from a command line.
#ifndef WIFI_CONNECT_CLI_H
#define WIFI_CONNECT_CLI_H

#include "cli/options.h"
#include "cli/parse.h"
#include "cli/usage.h"

#endif
