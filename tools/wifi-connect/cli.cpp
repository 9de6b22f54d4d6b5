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

const double kMaxSeconds = 86400.0;

// The engine's log name as the file system spells it.
std::string logFileBelowWorkDir() {
    std::string name = ENGINE_LOG_FILE;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool parseSeconds(const std::string& text, double minimum, Millis& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < minimum ||
        value > kMaxSeconds) {
        return false;
    }
    out = Millis(static_cast<long long>(std::llround(value * 1000.0)));
    return minimum == 0.0 || out.count() > 0;
}

bool parseCount(const std::string& text, unsigned maximum, unsigned& out) {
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

enum class Takes { Flag, Value };

struct OptionRule {
    const char* name;
    Takes takes;
    bool scan;
    bool join;
};

const OptionRule kOptions[] = {
    {"--json", Takes::Flag, true, true},           {"--timeout", Takes::Value, true, true},
    {"--ctrl-dir", Takes::Value, true, true},      {"--repeat", Takes::Value, true, false},
    {"--interval", Takes::Value, true, false},     {"--bssid", Takes::Value, false, true},
    {"--hidden", Takes::Flag, false, true},        {"--adhoc", Takes::Flag, false, true},
    {"--wep-key-file", Takes::Value, false, true}, {"--shared", Takes::Flag, false, true},
    {"--dhcp-script", Takes::Value, false, true},  {"--psk-file", Takes::Value, false, true},
};

const OptionRule* findOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

bool looksLikeKeyOption(const std::string& name) {
    return name == "--wep-key" || name == "--key" || name == "--password" || name == "--psk" ||
           name == "--passphrase";
}

}  // namespace

bool parseMac(const std::string& text, UINT8 mac[6]) {
    if (text.size() != 17) {
        return false;
    }
    char separator = text[2];
    if (separator != ':' && separator != '-') {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        int hi = HexDigitValue(text[i * 3]);
        int lo = HexDigitValue(text[i * 3 + 1]);
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != separator)) {
            return false;
        }
        mac[i] = static_cast<UINT8>(hi * 16 + lo);
    }
    return true;
}

bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options();
    bool haveCommand = false;
    bool haveSsid = false;
    bool optionsEnded = false;
    bool wantsHelp = false;
    std::string seenValueOptions;  // "|--name|" for each value option already given

    struct Pending {
        const OptionRule* rule;
        std::string value;
    };
    std::vector<Pending> given;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "-h" || arg == "--help") {
                wantsHelp = true;
                continue;
            }
            std::string name = arg;
            std::string value;
            bool inlineValue = false;
            std::string::size_type eq = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
                inlineValue = true;
            }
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
                value = argv[++i];
            }
            if (rule->takes == Takes::Value) {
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
            if (arg == "scan") {
                options.command = Command::Scan;
            } else if (arg == "join") {
                options.command = Command::Join;
            } else if (arg == "keep") {
                options.command = Command::Keep;
            } else if (arg == "help") {
                options.command = Command::Help;
                wantsHelp = true;
            } else {
                error = "unknown command \"" + arg + "\" (scan, join or keep)";
                return false;
            }
            haveCommand = true;
            continue;
        }
        if (options.command != Command::Scan && !haveSsid) {
            options.ssid = arg;
            haveSsid = true;
            continue;
        }
        error = "unexpected argument \"" + arg + "\"";
        return false;
    }

    if (wantsHelp) {
        options.command = Command::Help;
        return true;
    }
    if (!haveCommand) {
        error = "no command given (scan, join or keep)";
        return false;
    }

    bool isScan = options.command == Command::Scan;
    const char* commandName = isScan ? "scan" : options.command == Command::Keep ? "keep" : "join";
    for (const Pending& option : given) {
        const OptionRule& rule = *option.rule;
        const std::string& value = option.value;
        std::string name = rule.name;
        if (isScan ? !rule.scan : !rule.join) {
            error = name + " is not an option of " + commandName;
            return false;
        }
        if (name == "--json") {
            options.json = true;
        } else if (name == "--timeout") {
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

    if (!isScan) {
        if (!haveSsid) {
            error = std::string(commandName) + " needs the network's SSID";
            return false;
        }
        if (options.ssid.empty() || options.ssid.size() > 32) {
            error = "an SSID has 1 to 32 bytes";
            return false;
        }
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

std::string logPathFor(const std::string& workDir) {
    std::string path = workDir;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + logFileBelowWorkDir();
}

void printUsage(std::ostream& os, const std::string& logPath) {
    os << "Usage:\n"
          "  wifi-connect scan [--json] [--repeat N] [--interval SECONDS] [--timeout SECONDS]\n"
          "  wifi-connect join SSID [--bssid MAC] [--hidden] [--adhoc] [--wep-key-file FILE|-]\n"
          "                         [--shared] [--psk-file FILE|-] [--timeout SECONDS] [--json]\n"
          "  wifi-connect keep SSID [the options of join]\n"
          "  wifi-connect --help\n"
          "\n"
          "Drives the wireless interface "
       << ENGINE_INTERFACE_NAME
       << " through the device layer's WiFi card adapter.\n"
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
          "\n"
          "Options:\n"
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
          "  --psk-file FILE       a WPA-PSK or WPA2-PSK network's passphrase (8 to 63\n"
          "                        characters) or key (64 hexadecimal digits) is the first line\n"
          "                        of FILE; - reads standard input. Without it, it is asked for\n"
          "                        on the terminal, without echo. Never on the command line.\n"
          "  --ctrl-dir DIR        wpa_supplicant's control socket folder (default "
       << kDefaultCtrlDir
       << ")\n"
          "  --dhcp-script FILE    the script that the DHCP client runs (default: the installed one)\n"
          "  -h, --help            this text\n"
          "\n"
          "Progress goes to standard error, results to standard output. Lines that the\n"
          "device layer prints itself appear on standard error as \"device: ...\".\n"
          "Exit codes: 0 done, 1 failed, 2 usage error, 3 timed out.\n"
          "Log: "
       << logPath << " (" << logFileBelowWorkDir() << " under the working folder)\n";
}

}  // namespace wificonnect
