/*
 * Turns the argument vector into an Options value in two passes, and prints the help and version
 * texts. The first pass sorts arguments into options and words and queues the options without
 * judging their values. The second starts once the command is known, checks the queue against it
 * and stores the converted values. Two tables drive this, one of options and one of commands,
 * joined by bit sets that say which command takes which option. Relative paths stay as typed until
 * resolvePaths is run, which has to follow parseArguments because parsing starts by resetting the
 * Options.
 */
#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "EngineNames.h"
#include "HexDigit.h"

namespace wificonnect {

namespace {

// One day. The bound also keeps value * 1000 far inside long long. The messages for --timeout and
// --interval spell it out as 86400, so they have to change with it.
const double kMaxSeconds = 86400.0;

// The engine's log name as the file system spells it.
std::string logFileInWorkDir() {
    // Works on a copy of the engine's constant. POSIX takes a backslash as an ordinary character
    // of a file name, so without the replacement a name like a\b would be one file instead of b in
    // folder a.
    std::string name = ENGINE_LOG_FILE;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Converts decimal seconds to whole milliseconds: "0.25" gives 250, and "1e1" gives 10000 because
// strtod reads exponents. The minimum is in seconds and is itself accepted.
bool parseSeconds(const std::string& text, double minimum, Millis& out) {
    // strtod would skip a leading space and accept a sign on its own, so these are turned away
    // before it runs.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    // strtod reports overflow through errno but does not clear it on success; an error left by an
    // earlier call would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // An end at the start means no number was found, and a rest such as the s of "5s" stops the
    // second pointer test. isfinite is needed for "nan": comparisons with NaN are false, so it
    // would slip past both range tests.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < minimum ||
        value > kMaxSeconds) {
        return false;
    }
    out = Millis(static_cast<long long>(std::llround(value * 1000.0)));
    // With a positive minimum the rounded count must not be 0; with a minimum of 0, as --interval
    // has, no pause is a valid answer.
    return minimum == 0.0 || out.count() > 0;
}

// Plain decimal digits from 1 to maximum; out keeps its old value on a refusal. Leading zeros
// count towards the length, so "000005" is 5 but "0000005" is refused.
bool parseCount(const std::string& text, unsigned maximum, unsigned& out) {
    // Six digits give at most 999999, so the sum below cannot overflow unsigned.
    if (text.empty() || text.size() > 6) {
        return false;
    }
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > maximum) {
        return false;
    }
    out = value;
    return true;
}

// A size in bytes, or in KiB or MiB with a K or M after the number.
bool parseSize(const std::string& text, std::size_t minimum, std::size_t maximum, std::size_t& out) {
    std::size_t digits = 0;
    unsigned long long value = 0;
    // Ten digits at most: 9999999999 times 1024 * 1024 still fits in unsigned long long. An
    // eleventh digit stays in the text, is taken for the unit and is refused there.
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    const std::string unit = text.substr(digits);
    if (unit == "K" || unit == "k") {
        value *= 1024;
    } else if (unit == "M" || unit == "m") {
        value *= 1024 * 1024;
    } else if (!unit.empty()) {
        return false;
    }
    // Compared after the unit is applied, so the limits are in bytes: "4K" becomes 4096 and passes
    // a minimum of 4096, while "4" stays 4 and fails it.
    if (value < minimum || value > maximum) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

// Both limits are accepted values, 4096 and 1073741824 bytes. The --log-size message writes them
// as 4K and 1024M.
const std::size_t kMinLogSize = 4 * 1024;
const std::size_t kMaxLogSize = 1024 * 1024 * 1024;

enum class Takes { Flag, Value };

// Says how an option is read and who may use it, but not what it does: that is the branch for its
// name in parseArguments.
struct OptionRule {
    const char* name;
    Takes takes;
    unsigned commands;  // CommandSet
};

// A new option needs a row here, a branch in the second pass of parseArguments and a line in
// printUsage. The branch chain has no final else, so a row without a branch would be accepted and
// have no effect.
const OptionRule kOptions[] = {
    {"--json", Takes::Flag, kForScan | kForJoin | kForStatus},
    {"--timeout", Takes::Value, kForAll},
    {"--interface", Takes::Value, kForAll},
    {"--ctrl-dir", Takes::Value, kForAll},
    {"--log-dir", Takes::Value, kForAll},
    {"--log-size", Takes::Value, kForAll},
    {"--repeat", Takes::Value, kForScan},
    {"--interval", Takes::Value, kForScan},
    {"--bssid", Takes::Value, kForJoin},
    {"--hidden", Takes::Flag, kForJoin},
    {"--adhoc", Takes::Flag, kForJoin},
    {"--wep-key-file", Takes::Value, kForJoin},
    {"--shared", Takes::Flag, kForJoin},
    {"--psk-file", Takes::Value, kForJoin},
    // Leaving runs the script too: it takes the address away.
    {"--dhcp-script", Takes::Value, kForJoin | kForLeave},
};

// The set is the mask that is tested against OptionRule::commands. One shared bit is enough for a
// command to take an option.
struct CommandName {
    const char* name;
    Command command;
    unsigned set;
};

const CommandName kCommands[] = {
    {"scan", Command::Scan, kForScan},
    {"join", Command::Join, kForJoin},
    // keep takes join's options
    {"keep", Command::Keep, kForJoin},
    {"status", Command::Status, kForStatus},
    {"leave", Command::Leave, kForLeave},
};

// Commands outside the table, such as Help and Version, get 0, which shares no bit with an
// option's mask.
unsigned setOf(Command command) {
    for (const CommandName& c : kCommands) {
        if (c.command == command) {
            return c.set;
        }
    }
    return 0;
}

// The spelling for error messages. The empty string for a command without a row lets callers
// append the result without a null test.
const char* nameOf(Command command) {
    for (const CommandName& c : kCommands) {
        if (c.command == command) {
            return c.name;
        }
    }
    return "";
}

// Asked twice in parseArguments: while reading, to decide whether a second word is allowed, and at
// the end, to decide whether one is required.
bool takesSsid(Command command) {
    return command == Command::Join || command == Command::Keep;
}

// Matches whole names, so abbreviations are not recognised. The result points into the static
// table and stays valid after the call, which lets the queue in parseArguments keep it.
const OptionRule* findOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

// The mask of commands that take the option, or 0 for a name that has no row. The name is given
// with its dashes; --help and --version have no row and give 0.
unsigned commandsOfOption(const std::string& option) {
    const OptionRule* rule = findOption(option);
    return rule != nullptr ? rule->commands : 0;
}

namespace {

// Names under which a user might try to pass the key itself. None has a row in kOptions;
// parseArguments asks here before the table lookup, to answer with advice on the file options
// instead of "unknown option".
bool looksLikeKeyOption(const std::string& name) {
    return name == "--wep-key" || name == "--key" || name == "--password" || name == "--psk" ||
           name == "--passphrase";
}

}  // namespace

// Fills mac while it reads, so the bytes before a bad digit are already written when it returns
// false; use the result only on true.
bool parseMac(const std::string& text, UINT8 mac[6]) {
    // Six pairs of digits and five separators: 6 * 2 + 5 = 17. With the length fixed, the indexing
    // below stays inside the text.
    if (text.size() != 17) {
        return false;
    }
    // The first separator sets the one expected in the other four places, so a mix of ':' and '-'
    // is refused.
    char separator = text[2];
    if (separator != ':' && separator != '-') {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        int hi = HexDigitValue(text[i * 3]);
        int lo = HexDigitValue(text[i * 3 + 1]);
        // Pair i starts at i * 3: for i = 1 the digits are at 3 and 4 and the separator at 5. The
        // last pair has no separator after it, hence i < 5.
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != separator)) {
            return false;
        }
        mac[i] = static_cast<UINT8>(hi * 16 + lo);
    }
    return true;
}

// On false, options may be partly filled and error holds one message, for the first problem met.
// On true, error is left untouched.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    // Starts from the defaults, so nothing from an earlier parse of the same object remains.
    options = Options();
    bool haveCommand = false;
    bool haveSsid = false;
    bool optionsEnded = false;
    bool wantsHelp = false;
    bool wantsVersion = false;
    std::string seenValueOptions;  // "|--name|" for each value option already given

    // An option waits here because it may stand before the command, as in "--json scan", and only
    // the command tells whether it is allowed.
    struct Pending {
        const OptionRule* rule;
        std::string value;
    };
    std::vector<Pending> given;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        // The first "--" is dropped and makes the rest plain words, which is how an SSID that
        // starts with '-' can be given. A second one is then a word itself.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" and an empty argument are words, not options.
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") {
                wantsHelp = true;
                continue;
            }
            if (arg == "--version") {
                wantsVersion = true;
                continue;
            }
            std::string name = arg;
            std::string value;
            bool inlineValue = false;
            std::string::size_type eq = arg.find('=');
            // Splits at the first '=', so a value may contain more of them. "--ctrl-dir=" counts
            // as given with an empty value, which the second pass refuses.
            if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
            // Tested on the name without its "=VALUE", so the message does not repeat the key that
            // was typed.
            if (looksLikeKeyOption(name)) {
                error =
                    "a key is never taken from the command line, where every user of the machine can read "
                    "it: "
                    "use --wep-key-file FILE or --psk-file FILE, or - as FILE for standard input";
                return false;
            }
            const OptionRule* rule = findOption(name);
            if (!rule) {
                error = "unknown option " + name;
                return false;
            }
            if (rule->takes == Takes::Flag && inlineValue) {
                error = name + " takes no value";
                return false;
            }
            if (rule->takes == Takes::Value && !inlineValue) {
                if (i + 1 >= argc || !argv[i + 1]) {
                    error = name + " needs a value";
                    return false;
                }
                // Takes the next argument whatever it looks like, so "--psk-file -" works and
                // "--timeout --json" reads "--json" as the value. Advancing i keeps the loop from
                // reading it again.
                value = argv[++i];
            }
            if (rule->takes == Takes::Value) {
                // The bars make the search match a whole name and not a part of a longer one.
                // Flags are not recorded: repeating one sets the same bool again.
                std::string key = "|" + name + "|";
                if (seenValueOptions.find(key) != std::string::npos) {
                    error = name + " is given twice";
                    return false;
                }
                seenValueOptions += key;
            }
            given.push_back(Pending{rule, value});
            continue;
        }
        if (!haveCommand) {
            bool known = arg == "help";
            // The word help has no row in kCommands; it raises the same mark as --help and fills
            // the place of the command.
            wantsHelp = wantsHelp || known;
            for (const CommandName& c : kCommands) {
                if (arg == c.name) {
                    options.command = c.command;
                    known = true;
                }
            }
            if (!known) {
                error = "unknown command \"" + arg + "\" (scan, join, keep, status or leave)";
                return false;
            }
            haveCommand = true;
            continue;
        }
        // Until a command is read the branch above takes the word, so the SSID comes after join or
        // keep. For other commands a second word falls through to the error.
        if (takesSsid(options.command) && !haveSsid) {
            options.ssid = arg;
            haveSsid = true;
            continue;
        }
        error = "unexpected argument \"" + arg + "\"";
        return false;
    }

    // Help wins over version, and both win over a missing command and over values that have not
    // been checked: "--timeout abc --help" prints the help. An unknown option has already ended
    // the first pass with an error.
    if (wantsHelp || wantsVersion) {
        options.command = wantsHelp ? Command::Help : Command::Version;
        return true;
    }
    if (!haveCommand) {
        error = "no command given (scan, join, keep, status or leave)";
        return false;
    }

    for (const Pending& option : given) {
        const OptionRule& rule = *option.rule;
        const std::string& value = option.value;
        std::string name = rule.name;
        // Tested before the value, so "scan --bssid x" is told that --bssid is not scan's and not
        // that x is no MAC address.
        if ((rule.commands & setOf(options.command)) == 0) {
            error = name + " is not an option of " + nameOf(options.command);
            return false;
        }
        if (name == "--json") {
            options.json = true;
        } else if (name == "--timeout") {
            // The minimum of 0.001 is one millisecond, the smallest step Millis can hold here, so
            // a timeout of 0 is refused.
            if (!parseSeconds(value, 0.001, options.timeout)) {
                error = "--timeout needs a number of seconds above 0 and at most 86400";
                return false;
            }
        } else if (name == "--ctrl-dir") {
            if (value.empty()) {
                error = "--ctrl-dir needs a folder";
                return false;
            }
            options.ctrlDir = value;
        } else if (name == "--interface") {
            if (!IsInterfaceName(value.c_str())) {
                // IFNAMSIZ counts the terminating zero byte, so a name has one byte less.
                error = "--interface needs an interface's name: 1 to " + std::to_string(IFNAMSIZ - 1) +
                        " bytes, without '/', ':' or blanks";
                return false;
            }
            options.interfaceName = value;
        } else if (name == "--log-dir") {
            if (value.empty()) {
                error = "--log-dir needs a folder";
                return false;
            }
            options.logDir = value;
        } else if (name == "--log-size") {
            if (!parseSize(value, kMinLogSize, kMaxLogSize, options.logSize)) {
                error = "--log-size needs a size from 4K to 1024M: bytes, or a number and K or M";
                return false;
            }
        } else if (name == "--dhcp-script") {
            if (value.empty()) {
                error = "--dhcp-script needs a file name";
                return false;
            }
            options.dhcpScript = value;
        } else if (name == "--repeat") {
            if (!parseCount(value, 1000, options.repeat)) {
                error = "--repeat needs a count from 1 to 1000";
                return false;
            }
        } else if (name == "--interval") {
            if (!parseSeconds(value, 0.0, options.interval)) {
                error = "--interval needs a number of seconds from 0 to 86400";
                return false;
            }
        } else if (name == "--bssid") {
            // parseMac writes straight into options.bssid; hasBssid is set after it succeeds, so
            // the bytes count only when that mark is true.
            if (!parseMac(value, options.bssid)) {
                error = "--bssid needs a MAC address like 02:00:00:00:00:01";
                return false;
            }
            options.hasBssid = true;
        } else if (name == "--hidden") {
            options.hidden = true;
        } else if (name == "--adhoc") {
            options.adhoc = true;
        } else if (name == "--shared") {
            options.shared = true;
        } else if (name == "--wep-key-file") {
            if (value.empty()) {
                error = "--wep-key-file needs a file name, or - for standard input";
                return false;
            }
            options.keyFile = value;
            options.hasKeyFile = true;
        } else if (name == "--psk-file") {
            if (value.empty()) {
                error = "--psk-file needs a file name, or - for standard input";
                return false;
            }
            options.pskFile = value;
            options.hasPskFile = true;
        }
    }

    // These rules compare several arguments, so they wait until the queue is empty and the order
    // on the command line does not matter.
    if (takesSsid(options.command)) {
        if (!haveSsid) {
            error = std::string(nameOf(options.command)) + " needs the network's SSID";
            return false;
        }
        // The length is in bytes, not characters: in UTF-8 a letter of two bytes uses up two of
        // the 32. An empty word, as in join "", gets here and is refused.
        if (options.ssid.empty() || options.ssid.size() > 32) {
            error = "an SSID has 1 to 32 bytes";
            return false;
        }
        // --shared alone or together with --wep-key-file passes; it is the WPA file next to either
        // that conflicts. When both WEP options are there, the message names --shared.
        if (options.hasPskFile && (options.hasKeyFile || options.shared)) {
            error = std::string("--psk-file is for WPA networks; ") +
                    (options.shared ? "--shared" : "--wep-key-file") + " for WEP ones: give one or the other";
            return false;
        }
        if (options.hasPskFile && options.adhoc) {
            error = "--psk-file joins an access point's WPA network, not an ad hoc one";
            return false;
        }
    }
    return true;
}

// Makes relative paths independent of the current folder. Call it after parseArguments, with the
// folder that the user's paths are relative to.
void resolvePaths(Options& options, const std::string& workDir) {
    auto resolve = [&workDir](std::string& path) {
        // Empty means that no path was given and "-" stands for standard input; both must stay as
        // they are to keep that meaning.
        if (!path.empty() && path != "-" && path[0] != '/') {
            // Adds a slash unless workDir ends in one: "key" becomes "/home/key" with "/home" as
            // well as with "/home/". An empty workDir counts as the root.
            path = (workDir.empty() || workDir.back() != '/' ? workDir + "/" : workDir) + path;
        }
    };
    resolve(options.keyFile);
    resolve(options.pskFile);
    resolve(options.ctrlDir);
    resolve(options.dhcpScript);
    resolve(options.logDir);
}

// Joins with exactly the slash that is needed: none is added after "/tmp/", one is after "/tmp",
// and an empty workDir gives a path from the root.
std::string logPathFor(const std::string& workDir) {
    std::string path = workDir;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + logFileInWorkDir();
}

// The option list is written by hand, apart from the kOptions table, with the help text starting
// at column 24. Defaults such as 30 and 1M are plain text here and have to follow the values that
// Options starts with.
void printUsage(std::ostream& os, const std::string& logPath) {
    os << "Usage:\n"
          "  wifi-connect [--interface NAME] scan [--json] [--repeat N] [--interval SECONDS]\n"
          "  wifi-connect [--interface NAME] join SSID [--bssid MAC] [--hidden] [--adhoc]\n"
          "               [--wep-key-file FILE|-] [--shared] [--psk-file FILE|-] [--json]\n"
          "  wifi-connect [--interface NAME] keep SSID [the options of join]\n"
          "  wifi-connect [--interface NAME] status [--json]\n"
          "  wifi-connect [--interface NAME] leave\n"
          "  wifi-connect --help | --version\n"
          "Every command also takes --timeout, --ctrl-dir, --log-dir and --log-size.\n"
          "\n"
          "Drives a wireless interface (default "
       << ENGINE_INTERFACE_NAME
       << ") through the device layer's WiFi card adapter.\n"
          "\n"
          "  scan   lists the access points, strongest first. SSID bytes outside printable\n"
          "         ASCII are shown as \\xNN, a backslash as \\\\.\n"
          "  join   scans, picks the access point (the given BSSID, else the strongest with\n"
          "         that SSID), sets the WEP or WPA key, authenticates, associates, obtains an IP\n"
          "         configuration by DHCP and prints it.\n"
          "  keep   joins, then stays connected until SIGINT or SIGTERM: joins again when\n"
          "         the link is lost, renews the lease at half its time; one line (with\n"
          "         --json one document) per event. The key is read once, at the start;\n"
          "         --timeout bounds each join and renewal.\n"
          "  status whether the interface is associated, with which network, on which\n"
          "         frequency, its signal and security, and its address, gateway and name server.\n"
          "  leave  disassociates, turns the key off, removes wifi-connect's network blocks from\n"
          "         the supplicant (never others'), and gives the DHCP lease and address up.\n"
          "\n"
          "Options:\n"
          "  --interface NAME      the wireless interface (default "
       << ENGINE_INTERFACE_NAME
       << ")\n"
          "  --json                results as JSON on standard output (one document per line)\n"
          "  --timeout SECONDS     give up after this long, exit code 3 (default 30)\n"
          "  --repeat N            scan N times in one session, one table each (default 1)\n"
          "  --interval SECONDS    pause between repeated scans (default 0)\n"
          "  --bssid MAC           join this access point\n"
          "  --hidden              the network does not broadcast its name\n"
          "  --adhoc               an ad hoc network (default: infrastructure)\n"
          "  --wep-key-file FILE   the WEP key is the first line of FILE; - reads standard input.\n"
          "                        Without it, a WEP network's key is asked for on the terminal,\n"
          "                        without echo. A key is never taken from the command line.\n"
          "                        5 or 13 characters, or 10 or 26 hexadecimal digits.\n"
          "  --shared              shared-key WEP authentication only (default with a WEP key:\n"
          "                        open system or shared key, as the access point takes it)\n"
          "  --psk-file FILE       a WPA-PSK, WPA2-PSK or WPA3-SAE network's passphrase (8 to\n"
          "                        63 characters) or WPA key (64 hexadecimal digits) is the first\n"
          "                        line of FILE; - reads standard input. Without it, it is asked\n"
          "                        for on the terminal, without echo. Never on the command line.\n"
          "  --ctrl-dir DIR        wpa_supplicant's control socket folder (default "
       << kDefaultCtrlDir
       << ")\n"
          "  --dhcp-script FILE    the script that the DHCP client runs (default: the installed one)\n"
          "  --log-dir DIR         the folder of the log (default below)\n"
          "  --log-size SIZE       rotate the log past SIZE bytes, or K or M (default 1M)\n"
          "  -h, --help            this text\n"
          "  --version             the version\n"
          "\n"
          "Progress goes to standard error, results to standard output. Lines that the\n"
          "device layer prints itself appear on standard error as \"device: ...\".\n"
          "Exit codes: 0 done, 1 failed, 2 usage error, 3 timed out.\n"
          "Joining, keeping and leaving need the CAP_NET_ADMIN capability (root).\n"
          "Log: "
       << logPath
       << "\n"
          "  (data/log.txt in --log-dir DIR; else in /var/log/wifi-connect as root, else in\n"
          "  $XDG_STATE_HOME/wifi-connect or ~/.local/state/wifi-connect; one older file\n"
          "  beside it, log.txt.1)\n";
}

// The name is fixed text and does not come from argv[0], so a renamed program prints the same
// line.
void printVersion(std::ostream& os) {
    os << "wifi-connect " << WC_VERSION << "\n";
}

}  // namespace wificonnect
