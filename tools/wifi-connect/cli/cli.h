// Command line of wifi-connect.
#ifndef WIFI_CONNECT_CLI_H
#define WIFI_CONNECT_CLI_H

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "EngineNames.h"
#include "Platform.h"
#include "runner/clock.h"

namespace wificonnect {

enum class Command { Help, Version, Scan, Join, Keep, Status, Leave };  // keep takes join's options

// The log's bound before it is rotated once.
const std::size_t kDefaultLogSize = 1024 * 1024;

struct Options {
    Command command = Command::Help;
    bool json = false;
    Millis timeout{30000};

    // scan
    unsigned repeat = 1;
    Millis interval{0};

    // join
    std::string ssid;  // raw bytes, 1 to 32 of them
    bool hasBssid = false;
    UINT8 bssid[6] = {};
    bool hidden = false;
    bool adhoc = false;
    bool shared = false;
    bool hasKeyFile = false;
    std::string keyFile;  // "-" is standard input
    bool hasPskFile = false;
    std::string pskFile;  // the WPA passphrase's; "-" is standard input

    // join, leave: the Wireless Extensions road beside the supplicant's
    bool wext = false;

    // environment
    std::string interfaceName = ENGINE_INTERFACE_NAME;
    std::string ctrlDir;     // empty: the console's default
    std::string dhcpScript;  // empty: the DHCP console's default
    std::string logDir;      // empty: the place for this user (logplace.h)
    std::size_t logSize = kDefaultLogSize;
};

const Millis kDefaultTimeout{30000};
const char* const kDefaultCtrlDir = "/var/run/wpa_supplicant";

// The commands an option belongs to, as the option table has them.
enum CommandSet : unsigned {
    kForScan = 1,
    kForJoin = 2,  // join and keep
    kForStatus = 4,
    kForLeave = 8,
    kForJoinOnce = 16,  // join, not keep
    kForAll = kForScan | kForJoin | kForStatus | kForLeave,
};
// Which commands take `option` ("--json"); 0 for none.
unsigned commandsOfOption(const std::string& option);
// The names of the options that commands take ("--json"...), as the help lists them.
std::vector<std::string> optionNames();

// False with `error` set when the arguments are not a valid command line.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

// "xx:xx:xx:xx:xx:xx" (or with '-'), either case.
bool parseMac(const std::string& text, UINT8 mac[6]);

// Makes the files and folders of the options absolute, relative to the
// caller's folder `workDir`: the engine works in the log's folder instead.
void resolvePaths(Options& options, const std::string& workDir);

// The log file in the engine's working folder `workDir`.
std::string logPathFor(const std::string& workDir);

void printUsage(std::ostream& os, const std::string& logPath);

// The version, as the build was given it from the project's one place.
void printVersion(std::ostream& os);

}  // namespace wificonnect

#endif
