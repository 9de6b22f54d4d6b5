// The options of wifi-connect: what a command line sets, and the table of the
// options with the commands that take each one.
#ifndef WIFI_CONNECT_OPTIONS_H
#define WIFI_CONNECT_OPTIONS_H

#include <cstddef>
#include <string>
#include <vector>

#include "EngineNames.h"
#include "NetworkBlockSettings.h"
#include "Platform.h"
#include "runner/clock.h"

namespace wificonnect {

// One per row of the command table (cli/command_table.h).
enum class Command { Help, Version, Scan, Join, Keep, Status, Leave, Probe };  // keep takes join's options

// The log's bound before it is rotated once.
const std::size_t kDefaultLogSize = 1024 * 1024;
const Millis kDefaultTimeout{30000};
const char* const kDefaultCtrlDir = "/var/run/wpa_supplicant";

// An 802.1X join's options: the method, who we are, how the server is
// checked. The secrets' files only; the secrets are read when the join needs them.
struct EapOptions {
    bool isGiven = false;  // --eap
    bool isProbe = false;  // probe: the server's chain is read, nothing proved, no check needed
    supplicant_block::EAPMethod method = supplicant_block::EAPMethod_PEAP;
    bool hasPhase2 = false;
    supplicant_block::Phase2 phase2 = supplicant_block::Phase2_MSCHAPv2;
    std::string identity;
    std::string anonymousIdentity;
    std::string caCert;  // a file, or kSystemCAs
    std::string serverDomain;
    std::string serverPin;  // 64 hexadecimal digits
    std::string clientCert;
    std::string privateKey;
    bool hasPasswordFile = false;
    std::string passwordFile;  // "-" is standard input
    bool hasKeyPasswordFile = false;
    std::string keyPasswordFile;
};
// --ca-cert's word for the system's CAs.
const char* const kSystemCAs = "system";

struct Options {
    Command command = Command::Help;
    bool json = false;
    Millis timeout = kDefaultTimeout;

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

    // join, keep, probe
    EapOptions eap;

    // join, leave: the Wireless Extensions path beside the supplicant's
    bool wext = false;

    // environment
    std::string interfaceName = ENGINE_INTERFACE_NAME;
    std::string ctrlDir;     // empty: the console's default
    std::string dhcpScript;  // empty: the DHCP console's default
    std::string logDir;      // empty: the place for this user (logplace.h)
    std::size_t logSize = kDefaultLogSize;
};

// The commands an option belongs to, as the option table has them.
enum CommandSet : unsigned {
    kForScan = 1,
    kForJoin = 2,  // join and keep
    kForStatus = 4,
    kForLeave = 8,
    kForJoinOnce = 16,  // join, not keep
    kForProbe = 32,
    kForAll = kForScan | kForJoin | kForStatus | kForLeave | kForProbe,
};

// What an option does to the options with its value (a flag's is empty); false
// when it refuses the value.
using Apply = bool (*)(const std::string& value, Options& options);

// Where the synopsis names an option: before the command (every command
// takes it and it picks what they work on), or after it.
enum class SynopsisPlace { BeforeCommand, AfterCommand };

// A file option whose value may be "-", standard input.
enum class FileValue { Named, NamedOrStandardInput };

// One option: how it is read, which commands take it, what it does and its
// line in the help. Adding an option is adding a row.
struct OptionRule {
    const char* name;
    const char* valueName;  // nullptr for a flag
    unsigned commands;      // CommandSet
    Apply apply;
    const char* refusal;       // after the name, when `apply` refuses the value
    const char* help;          // '\n' starts a line at the help's column
    std::string shownDefault;  // empty, or shown after the help as "(default X)"
    SynopsisPlace place;
    FileValue file;
};

// In the order of the help.
const std::vector<OptionRule>& optionTable();
// The 802.1X options' rows (cli/eap_options.cpp), which the table shows after --psk-file.
std::vector<OptionRule> eapOptionRules();
const OptionRule* findOption(const std::string& name);

// Options that ask for a command of their own wherever they stand; taken only
// whole, never with "=VALUE".
struct AloneOption {
    const char* name;
    const char* alias;  // nullptr, or a short name
    Command command;
    const char* help;
};

const std::vector<AloneOption>& aloneOptions();
const AloneOption* findAloneOption(const std::string& arg);

// Which commands take `option` ("--json"); 0 for none.
unsigned commandsOfOption(const std::string& option);
// The names of the options that commands take ("--json"...), as the help lists them.
std::vector<std::string> optionNames();

// "xx:xx:xx:xx:xx:xx" (or with '-'), either case.
bool parseMac(const std::string& text, UINT8 mac[6]);

// Makes the files and folders of the options absolute, relative to the
// caller's folder `workDir`: the engine works in the log's folder instead.
void resolvePaths(Options& options, const std::string& workDir);

// The log file in the engine's working folder `workDir`.
std::string logPathFor(const std::string& workDir);

}  // namespace wificonnect

#endif
