// Command line of wifi-connect.
#ifndef WIFI_CONNECT_CLI_H
#define WIFI_CONNECT_CLI_H

#include <iosfwd>
#include <string>

#include "Platform.h"
#include "clock.h"

namespace wificonnect {

enum class Command { Help, Scan, Join, Keep };  // keep takes join's options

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

    // environment
    std::string ctrlDir;     // empty: the console's default
    std::string dhcpScript;  // empty: the DHCP console's default
};

const Millis kDefaultTimeout{30000};
const char* const kDefaultCtrlDir = "/var/run/wpa_supplicant";

// False with `error` set when the arguments are not a valid command line.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error);

// "xx:xx:xx:xx:xx:xx" (or with '-'), either case.
bool parseMac(const std::string& text, UINT8 mac[6]);

// Where the device layer's log ends up for a tool started in `workDir`.
std::string logPathFor(const std::string& workDir);

void printUsage(std::ostream& os, const std::string& logPath);

}  // namespace wificonnect

#endif
