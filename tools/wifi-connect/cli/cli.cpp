/*
 * Reads a command line into an Options value and prints the help, both driven by one table of
 * options. Each row holds the option's value name, the commands that take it, the function that
 * stores its value, its refusal and its help. Reading queues options in a CommandLine and picks up
 * the command and SSID; the queued options are applied afterwards, since they may stand before the
 * command. Rules that span several options are checked last, for join and keep. Paths are left as
 * typed until resolvePaths is called on the finished Options.
 */
#include "cli/cli.h"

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

// 24 * 3600 seconds, shared by --timeout and --interval. Their refusals in kOptions repeat the
// number as text.
const double kMaxSeconds = 86400.0;

// The engine's log name as the file system spells it.
std::string logFileInWorkDir() {
    // The constant itself is left alone; the copy gets forward slashes, so that dir\file names a
    // file in a folder on POSIX too.
    std::string name = ENGINE_LOG_FILE;
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Leaves the reading to strtod and narrows what it accepts, then rounds to the nearest
// millisecond: "1.5" becomes 1500. Both limits are inclusive and in seconds.
bool parseSeconds(const std::string& text, double minimum, Millis& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    // Cleared because strtod sets errno on overflow, as with "1e999", and otherwise leaves the old
    // value, which the test below would take for its own.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // In order: out of strtod's range, no number at all, text left after the number as in "10s",
    // infinity or NaN, then the limits. NaN has to be caught by name, because it compares false
    // with both limits.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < minimum ||
        value > kMaxSeconds) {
        return false;
    }
    out = Millis(static_cast<long long>(std::llround(value * 1000.0)));
    // A positive minimum means that 0 milliseconds is no answer, even if rounding produced it. A
    // minimum of 0 allows it.
    return minimum == 0.0 || out.count() > 0;
}

bool parseCount(const std::string& text, unsigned maximum, unsigned& out) {
    // The length limit stands in for an overflow test: six digits stay below one million, which
    // unsigned holds.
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
    // Zero is refused whatever the maximum, so "0" and "000" both fail. out is written only after
    // this test.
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
    // Stopping after ten digits keeps the later multiplication by 1024 * 1024 inside unsigned long
    // long. Further digits land in the unit and make it unknown.
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    // What follows the digits must be exactly one known letter or nothing: "8KB" leaves "KB" and
    // is refused.
    const std::string unit = text.substr(digits);
    if (unit == "K" || unit == "k") {
        value *= 1024;
    } else if (unit == "M" || unit == "m") {
        value *= 1024 * 1024;
    } else if (!unit.empty()) {
        return false;
    }
    // For "1M" the value is 1 * 1024 * 1024 = 1048576 bytes here; the limits are compared with
    // bytes, not with the number typed.
    if (value < minimum || value > maximum) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

// The smallest and the largest accepted log size, 4096 and 1073741824 bytes. The refusal in the
// --log-size row writes them as 4K and 1024M.
const std::size_t kMinLogSize = 4 * 1024;
const std::size_t kMaxLogSize = 1024 * 1024 * 1024;

// What an option does to the options with its value (a flag's is empty); false
// when it refuses the value.
using Apply = bool (*)(const std::string& value, Options& options);

// The member is a template argument, so every flag gets a plain function of its own that fits the
// Apply pointer. It cannot refuse, which is why flag rows may leave the refusal null.
template <bool Options::*flag>
bool setFlag(const std::string&, Options& options) {
    options.*flag = true;
    return true;
}

// A folder or a file: any name but an empty one.
template <std::string Options::*path>
bool setPath(const std::string& value, Options& options) {
    if (value.empty()) {
        return false;
    }
    options.*path = value;
    return true;
}

// For paths whose presence matters later: checkJoinLine looks at the mark, not at the path. The
// mark is set after the path is accepted, so a refused empty name leaves both unchanged.
template <std::string Options::*path, bool Options::*given>
bool setGivenPath(const std::string& value, Options& options) {
    if (!setPath<path>(value, options)) {
        return false;
    }
    options.*given = true;
    return true;
}

// The --interface refusal names the kernel's bound.
static_assert(IFNAMSIZ - 1 == 15, "the refusal of --interface says 15 bytes");

// One option: how it is read, which commands take it, what it does and its
// line in the help. Adding an option is adding a row.
struct OptionRule {
    const char* name;
    // Also decides how the option is read: nullptr makes readOption refuse "=VALUE" and leave the
    // next argument alone.
    const char* valueName;  // nullptr for a flag
    unsigned commands;      // CommandSet
    Apply apply;
    // applyOptions appends this to a std::string, which a null pointer must not reach, so a row
    // whose apply can return false needs a text.
    const char* refusal;       // after the name, when `apply` refuses the value
    const char* help;          // '\n' starts a line at the help's column
    // Text for the help and nothing more. Changing it does not change the default, which is the
    // value that Options starts with.
    const char* shownDefault;  // nullptr, or shown after the help as "(default X)"
};

// In the order of the help.
const OptionRule kOptions[] = {
    {"--interface", "NAME", kForAll,
     [](const std::string& value, Options& options) {
         // A lambda in a row must capture nothing, or it would not convert to the Apply function
         // pointer; what it needs comes in through its two parameters.
         if (!IsInterfaceName(value.c_str())) {
             return false;
         }
         options.interfaceName = value;
         return true;
     },
     "needs an interface's name: 1 to 15 bytes, without '/', ':' or blanks", "the wireless interface",
     ENGINE_INTERFACE_NAME},
    {"--json", nullptr, kForScan | kForJoin | kForStatus, setFlag<&Options::json>, nullptr,
     "results as JSON on standard output (one document per line)", nullptr},
    {"--timeout", "SECONDS", kForAll,
     [](const std::string& value, Options& options) { return parseSeconds(value, 0.001, options.timeout); },
     "needs a number of seconds above 0 and at most 86400", "give up after this long, exit code 3", "30"},
    {"--repeat", "N", kForScan,
     [](const std::string& value, Options& options) { return parseCount(value, 1000, options.repeat); },
     "needs a count from 1 to 1000", "scan N times in one session, one table each", "1"},
    {"--interval", "SECONDS", kForScan,
     [](const std::string& value, Options& options) { return parseSeconds(value, 0.0, options.interval); },
     "needs a number of seconds from 0 to 86400", "pause between repeated scans", "0"},
    {"--bssid", "MAC", kForJoin,
     [](const std::string& value, Options& options) {
         // parseMac may have written some bytes before it fails, so hasBssid, set below on
         // success, is what makes the address count.
         if (!parseMac(value, options.bssid)) {
             return false;
         }
         options.hasBssid = true;
         return true;
     },
     "needs a MAC address like 02:00:00:00:00:01", "join this access point", nullptr},
    {"--hidden", nullptr, kForJoin, setFlag<&Options::hidden>, nullptr,
     "the network does not broadcast its name", nullptr},
    {"--adhoc", nullptr, kForJoin, setFlag<&Options::adhoc>, nullptr,
     "an ad hoc network (default: infrastructure)", nullptr},
    {"--wep-key-file", "FILE", kForJoin, setGivenPath<&Options::keyFile, &Options::hasKeyFile>,
     "needs a file name, or - for standard input",
     "the WEP key is the first line of FILE; - reads standard input.\n"
     "Without it, a WEP network's key is asked for on the terminal,\n"
     "without echo. A key is never taken from the command line.\n"
     "5 or 13 characters, or 10 or 26 hexadecimal digits.",
     nullptr},
    {"--shared", nullptr, kForJoin, setFlag<&Options::shared>, nullptr,
     "shared-key WEP authentication only (default with a WEP key:\n"
     "open system or shared key, as the access point takes it)",
     nullptr},
    {"--psk-file", "FILE", kForJoin, setGivenPath<&Options::pskFile, &Options::hasPskFile>,
     "needs a file name, or - for standard input",
     "a WPA-PSK, WPA2-PSK or WPA3-SAE network's passphrase (8 to\n"
     "63 characters) or WPA key (64 hexadecimal digits) is the first\n"
     "line of FILE; - reads standard input. Without it, it is asked\n"
     "for on the terminal, without echo. Never on the command line.",
     nullptr},
    // keep rejoins on its own, through the supplicant that this road needs kept away.
    {"--wext", nullptr, kForJoinOnce | kForLeave, setFlag<&Options::wext>, nullptr,
     "join: an open or WEP network through the Wireless Extensions,\n"
     "with the supplicant kept off the interface beforehand (checked:\n"
     "wpa_cli disconnect and disable_network all). leave: also drop\n"
     "the driver's association, ESSID and WEP key",
     nullptr},
    {"--ctrl-dir", "DIR", kForAll, setPath<&Options::ctrlDir>, "needs a folder",
     "wpa_supplicant's control socket folder", kDefaultCtrlDir},
    // Leaving runs the script too: it takes the address away.
    {"--dhcp-script", "FILE", kForJoin | kForLeave, setPath<&Options::dhcpScript>, "needs a file name",
     "the script that the DHCP client runs (default: the installed one)", nullptr},
    {"--log-dir", "DIR", kForAll, setPath<&Options::logDir>, "needs a folder",
     "the folder of the log (default below)", nullptr},
    {"--log-size", "SIZE", kForAll,
     [](const std::string& value, Options& options) {
         return parseSize(value, kMinLogSize, kMaxLogSize, options.logSize);
     },
     "needs a size from 4K to 1024M: bytes, or a number and K or M",
     "rotate the log past SIZE bytes, or K or M", "1M"},
};

// Options that ask for a command of their own wherever they stand; taken only
// whole, never with "=VALUE".
struct AloneOption {
    const char* name;
    const char* alias;  // nullptr, or a short name
    Command command;
    const char* help;
};

// Kept apart from kOptions because these apply without a command and take no part in the check of
// which command takes which option. readOption searches this table first.
const AloneOption kAloneOptions[] = {
    {"--help", "-h", Command::Help, "this text"},
    {"--version", nullptr, Command::Version, "the version"},
};

struct CommandName {
    const char* name;
    Command command;
    unsigned set;
};

// join carries one bit more than keep. --wext asks for kForJoinOnce or kForLeave, so join and
// leave match it while keep, with kForJoin alone, does not; the other join options match both.
const CommandName kCommands[] = {
    {"scan", Command::Scan, kForScan},
    {"join", Command::Join, kForJoin | kForJoinOnce},
    // keep takes join's options
    {"keep", Command::Keep, kForJoin},
    {"status", Command::Status, kForStatus},
    {"leave", Command::Leave, kForLeave},
};

// The bits to test against OptionRule::commands. Help and Version have no row and get 0, which
// matches no option.
unsigned setOf(Command command) {
    for (const CommandName& c : kCommands) {
        if (c.command == command) {
            return c.set;
        }
    }
    return 0;
}

// Gives error messages the word the user typed. A command without a row gives an empty string, not
// a null pointer.
const char* nameOf(Command command) {
    for (const CommandName& c : kCommands) {
        if (c.command == command) {
            return c.name;
        }
    }
    return "";
}

// Decides both whether readWord accepts a word after the command and whether parseArguments runs
// checkJoinLine.
bool takesSsid(Command command) {
    return command == Command::Join || command == Command::Keep;
}

// Compares complete names, without "=VALUE". The pointer refers to a row of the static table, and
// hasGiven relies on it being the same for the same option.
const OptionRule* findOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

// Compares the argument whole, so "--help=x" is not found here and ends up as an unknown option in
// readOption.
const AloneOption* findAloneOption(const std::string& arg) {
    for (const AloneOption& option : kAloneOptions) {
        if (arg == option.name || (option.alias != nullptr && arg == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

// Answers with a mask of command bits, and with 0 when the name has no row. Together with
// optionNames it lets a caller go through the options without seeing the table.
unsigned commandsOfOption(const std::string& option) {
    const OptionRule* rule = findOption(option);
    return rule != nullptr ? rule->commands : 0;
}

// In the table's order, which is the order of the help. --help and --version live in the other
// table and are not in the list.
std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (const OptionRule& rule : kOptions) {
        names.push_back(rule.name);
    }
    return names;
}

namespace {

// These names are refused ahead of the table lookup so that the user learns where the key belongs.
// A new option must not use one of them, or its row could not be reached.
bool looksLikeKeyOption(const std::string& name) {
    return name == "--wep-key" || name == "--key" || name == "--password" || name == "--psk" ||
           name == "--passphrase";
}

// The command line as read, before its options are applied: they apply once
// the command is known.
struct CommandLine {
    struct Given {
        const OptionRule* rule;
        std::string value;
    };
    // In command-line order, which applyOptions keeps. A flag may be in here twice; a value option
    // may not.
    std::vector<Given> given;
    bool haveCommand = false;
    bool haveSsid = false;
    bool wantsHelp = false;
    bool wantsVersion = false;

    // Comparing pointers is enough, because findOption returns the same row for the same name.
    bool hasGiven(const OptionRule* rule) const {
        for (const Given& g : given) {
            if (g.rule == rule) {
                return true;
            }
        }
        return false;
    }
};

// Reads the option at argv[i], and its value at argv[i + 1] when it takes one
// and has no "=VALUE".
bool readOption(const std::string& arg, int argc, const char* const* argv, int& i, CommandLine& line,
                std::string& error) {
    // Comes before the other tests and stores just a mark. Reading goes on, so a later unknown
    // option still ends in an error.
    if (const AloneOption* alone = findAloneOption(arg)) {
        if (alone->command == Command::Help) {
            line.wantsHelp = true;
        } else {
            // Takes whatever is not Help for Version. A third row in kAloneOptions would need its
            // own case here.
            line.wantsVersion = true;
        }
        return true;
    }
    std::string name = arg;
    std::string value;
    bool inlineValue = false;
    std::string::size_type eq = arg.find('=');
    // A single dash does not take "=VALUE". With two, the first '=' ends the name: "--log-dir=a=b"
    // gives the value "a=b".
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inlineValue = true;
    }
    // Looks at the bare name, so "--psk=VALUE" is caught too and the message leaves the value out.
    if (looksLikeKeyOption(name)) {
        error =
            "a key is never taken from the command line, where every user of the machine can read it: "
            "use --wep-key-file FILE or --psk-file FILE, or - as FILE for standard input";
        return false;
    }
    const OptionRule* rule = findOption(name);
    if (!rule) {
        error = "unknown option " + name;
        return false;
    }
    if (rule->valueName == nullptr) {
        if (inlineValue) {
            error = name + " takes no value";
            return false;
        }
    } else {
        if (!inlineValue) {
            if (i + 1 >= argc || !argv[i + 1]) {
                error = name + " needs a value";
                return false;
            }
            // i belongs to the loop in parseArguments; moving it on marks the value as used. The
            // value may start with a dash, which "-" for standard input depends on.
            value = argv[++i];
        }
        // Applies to options with a value, where a second one would silently replace the first. A
        // repeated flag changes nothing and is let through.
        if (line.hasGiven(rule)) {
            error = name + " is given twice";
            return false;
        }
    }
    line.given.push_back(CommandLine::Given{rule, value});
    return true;
}

// A word that is no option: the command, then join's and keep's SSID.
bool readWord(const std::string& arg, CommandLine& line, Options& options, std::string& error) {
    // The first word must be a command. Options may surround it, since they do not pass through
    // here.
    if (!line.haveCommand) {
        // help is accepted as a word without a row in kCommands. It sets the same mark as --help,
        // and options.command keeps its default.
        bool known = arg == "help";
        line.wantsHelp = line.wantsHelp || known;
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
        line.haveCommand = true;
        return true;
    }
    // options.command was set by the word before, so this works only in that order. Once an SSID
    // is stored, a further word is an error.
    if (takesSsid(options.command) && !line.haveSsid) {
        options.ssid = arg;
        line.haveSsid = true;
        return true;
    }
    error = "unexpected argument \"" + arg + "\"";
    return false;
}

// In the order given: an option of another command stops there.
bool applyOptions(const CommandLine& line, Options& options, std::string& error) {
    for (const CommandLine::Given& given : line.given) {
        const OptionRule& rule = *given.rule;
        // Comes before the value is looked at: "keep x --wext" and "scan --bssid y" are both
        // refused for the command, whatever the value.
        if ((rule.commands & setOf(options.command)) == 0) {
            error = std::string(rule.name) + " is not an option of " + nameOf(options.command);
            return false;
        }
        if (!rule.apply(given.value, options)) {
            error = std::string(rule.name) + " " + rule.refusal;
            return false;
        }
    }
    return true;
}

// Expects the options to be applied already, since it reads the marks that they set. The first
// broken rule gives the message.
bool checkJoinLine(const CommandLine& line, const Options& options, std::string& error) {
    if (!line.haveSsid) {
        error = std::string(nameOf(options.command)) + " needs the network's SSID";
        return false;
    }
    // Counts bytes, so text outside ASCII reaches the limit with fewer than 32 characters. Quoting
    // an empty SSID on the command line gets as far as this test.
    if (options.ssid.empty() || options.ssid.size() > 32) {
        error = "an SSID has 1 to 32 bytes";
        return false;
    }
    // --shared and --wep-key-file go together; the WPA file excludes both. If all three are given,
    // the message names --shared.
    if (options.hasPskFile && (options.hasKeyFile || options.shared)) {
        error = std::string("--psk-file is for WPA networks; ") +
                (options.shared ? "--shared" : "--wep-key-file") + " for WEP ones: give one or the other";
        return false;
    }
    // --wext together with --wep-key-file, --shared or neither passes this function. keep does not
    // get this far with --wext, because applyOptions has refused it.
    if (options.wext && options.hasPskFile) {
        error =
            "--wext joins open and WEP networks through the Wireless Extensions; --psk-file is for WPA ones, "
            "which only the supplicant joins: give one or the other";
        return false;
    }
    if (options.hasPskFile && options.adhoc) {
        error = "--psk-file joins an access point's WPA network, not an ad hoc one";
        return false;
    }
    return true;
}

}  // namespace

// Reads six pairs of hexadecimal digits at a stride of three characters. On false, the leading
// bytes of mac may already be overwritten.
bool parseMac(const std::string& text, UINT8 mac[6]) {
    if (text.size() != 17) {
        return false;
    }
    // Whatever separates the first two pairs must separate the rest, so "02:00-00:00:00:01" fails.
    char separator = text[2];
    if (separator != ':' && separator != '-') {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        int hi = HexDigitValue(text[i * 3]);
        int lo = HexDigitValue(text[i * 3 + 1]);
        // HexDigitValue has to be negative for a character that is no digit. The pair at i = 5
        // ends the text at index 16, so no separator is looked for after it.
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != separator)) {
            return false;
        }
        mac[i] = static_cast<UINT8>(hi * 16 + lo);
    }
    return true;
}

// Reads everything first, then applies, then checks combinations. False means that error holds the
// reason and options may be half filled, so it should not be used.
bool parseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options();
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // An empty argument and a lone "-" count as words, as does everything after the first
        // "--"; "join -- -net" therefore joins a network called -net.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!(isOption ? readOption(arg, argc, argv, i, line, error) : readWord(arg, line, options, error))) {
            return false;
        }
    }

    // Placed before the command is required and before options are applied, so "--repeat 0 --help"
    // shows the help. With both marks set, help is chosen.
    if (line.wantsHelp || line.wantsVersion) {
        options.command = line.wantsHelp ? Command::Help : Command::Version;
        return true;
    }
    if (!line.haveCommand) {
        error = "no command given (scan, join, keep, status or leave)";
        return false;
    }
    if (!applyOptions(line, options, error)) {
        return false;
    }
    // scan, status and leave end here with true; the rules on SSID and keys do not concern them.
    return !takesSsid(options.command) || checkJoinLine(line, options, error);
}

// Changes the five paths in place. It belongs after parseArguments, which starts by replacing the
// whole Options.
void resolvePaths(Options& options, const std::string& workDir) {
    auto resolve = [&workDir](std::string& path) {
        // Leaves three kinds of value alone: empty, meaning not given, "-", meaning standard
        // input, and a path that is already absolute.
        if (!path.empty() && path != "-" && path[0] != '/') {
            // "a.key" becomes "/srv/a.key" for a workDir of "/srv" or "/srv/". With an empty
            // workDir it becomes "/a.key".
            path = (workDir.empty() || workDir.back() != '/' ? workDir + "/" : workDir) + path;
        }
    };
    resolve(options.keyFile);
    resolve(options.pskFile);
    resolve(options.ctrlDir);
    resolve(options.dhcpScript);
    resolve(options.logDir);
}

// An empty workDir is treated like "/". The log's own name may contain a folder, which is kept
// under workDir.
std::string logPathFor(const std::string& workDir) {
    std::string path = workDir;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + logFileInWorkDir();
}

namespace {

// Where an option's help starts, after its name and value.
const std::size_t kHelpColumn = 24;

// Prints one option as syntax, padding and help text, with later lines indented to the same
// column.
void printOptionHelp(std::ostream& os, const std::string& syntax, const char* help,
                     const char* shownDefault) {
    std::string text = help;
    // Added before the text is split, so the default stands at the end of the last help line.
    if (shownDefault != nullptr) {
        text += std::string(" (default ") + shownDefault + ")";
    }
    const std::string lead = "  " + syntax;
    // "  --json" is 8 characters long and gets 24 - 8 = 16 spaces. A lead of 24 or more gets one,
    // since the unsigned subtraction would wrap round.
    os << lead << std::string(lead.size() < kHelpColumn ? kHelpColumn - lead.size() : 1, ' ');
    std::string::size_type start = 0;
    std::string::size_type end;
    // Each round prints up to a '\n' and indents the next line; the part after the last one is
    // printed below. A text without a '\n' skips the loop.
    while ((end = text.find('\n', start)) != std::string::npos) {
        os << text.substr(start, end - start) << "\n" << std::string(kHelpColumn, ' ');
        start = end + 1;
    }
    os << text.substr(start) << "\n";
}

// Goes through both tables in order, so a new row shows up in the help without a change here.
void printOptions(std::ostream& os) {
    for (const OptionRule& rule : kOptions) {
        const std::string syntax = rule.valueName ? std::string(rule.name) + " " + rule.valueName : rule.name;
        printOptionHelp(os, syntax, rule.help, rule.shownDefault);
    }
    for (const AloneOption& option : kAloneOptions) {
        // The short name comes first, as in "-h, --help"; without an alias the long name stands
        // alone.
        const std::string syntax =
            option.alias ? std::string(option.alias) + ", " + option.name : option.name;
        printOptionHelp(os, syntax, option.help, nullptr);
    }
}

}  // namespace

// The synopsis and the command descriptions are fixed text, unlike the option list. A new option
// that belongs in a command's synopsis has to be added here by hand.
void printUsage(std::ostream& os, const std::string& logPath) {
    os << "Usage:\n"
          "  wifi-connect [--interface NAME] scan [--json] [--repeat N] [--interval SECONDS]\n"
          "  wifi-connect [--interface NAME] join SSID [--bssid MAC] [--hidden] [--adhoc]\n"
          "               [--wep-key-file FILE|-] [--shared] [--psk-file FILE|-] [--json]\n"
          "               [--dhcp-script FILE] [--wext]\n"
          "  wifi-connect [--interface NAME] keep SSID [the options of join but --wext]\n"
          "  wifi-connect [--interface NAME] status [--json]\n"
          "  wifi-connect [--interface NAME] leave [--dhcp-script FILE] [--wext]\n"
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
          "         configuration by DHCP and prints it. Every kind of network is joined\n"
          "         through the supplicant's network blocks; --bssid pins the join to that\n"
          "         access point. With --wext, an open or WEP network through the Wireless\n"
          "         Extensions instead, once the supplicant is off the interface.\n"
          "  keep   joins, then stays connected until SIGINT or SIGTERM: joins again when\n"
          "         the link is lost, renews the lease at half its time; one line (with\n"
          "         --json one document) per event. The key is read once, at the start;\n"
          "         --timeout bounds each join and renewal.\n"
          "  status whether the interface is associated, with which network, on which\n"
          "         frequency, its signal and security, and its address, gateway and name server.\n"
          "  leave  removes wifi-connect's network blocks from the supplicant (never others',\n"
          "         which it may go back to) and gives the DHCP lease and address up; with\n"
          "         --wext the driver also drops its association, ESSID and WEP key.\n"
          "\n"
          "Options:\n";
    // Has to stand between the two blocks of text, because it writes the lines under the
    // "Options:" heading straight to the same stream.
    printOptions(os);
    os << "\n"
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

// One line of program name and version; the name is fixed and does not depend on how the program
// was started.
void printVersion(std::ostream& os) {
    os << "wifi-connect " << WC_VERSION << "\n";
}

}  // namespace wificonnect
