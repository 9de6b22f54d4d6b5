/*
 * Defines the options as table rows and turns their text into fields of Options. A row carries its
 * own setter, which checks the value and stores it or returns false, so the rules for a value sit
 * beside its help and refusal text. The 802.1X rows come from eapOptionRules and are merged in on
 * first use; the lookups by name go through that merged table. Setters store paths as typed, so
 * resolvePaths has to run after the last option is read to tie relative ones to a folder.
 */
#include "cli/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "EngineNames.h"
#include "HexDigit.h"

namespace wificonnect {

namespace {

// The refusals of --timeout and --interval spell this bound out as 86400, so they must change
// along with it.
const double kMaxSeconds = 86400.0;

// The engine's log name as the file system spells it.
std::string logFileInWorkDir() {
    std::string name = ENGINE_LOG_FILE;
    // A backslash is an ordinary character in a POSIX file name. Without the replacement, "a\b"
    // would be one file instead of b in the folder a.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Reads decimal seconds into whole milliseconds: "2.5" gives 2500. The entire text must be a
// number, so "30s" is refused, while an exponent as in "1e2" is taken as 100 seconds.
bool parseSeconds(const std::string& text, double minimum, Millis& out) {
    // strtod would itself accept a sign or skip a leading space. "-0" would even pass the range
    // check for a minimum of 0, as it compares equal to zero.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    // strtod sets errno on a range error but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The finite test also catches "nan", for which both range comparisons are false.
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < minimum ||
        value > kMaxSeconds) {
        return false;
    }
    out = Millis(static_cast<long long>(std::llround(value * 1000.0)));
    // With a minimum of 0 a value may round down to nothing: an interval of 0.0004 becomes 0 ms.
    // With a larger minimum, a duration of 0 ms is refused.
    return minimum == 0.0 || out.count() > 0;
}

// Takes digits alone, from 1 to the maximum; out is written only on success. Leading zeros are
// allowed, so "007" is 7.
bool parseCount(const std::string& text, unsigned maximum, unsigned& out) {
    // Six digits keep the value at 999999 or below, so the multiplication in the loop cannot
    // overflow; the real maximum is tested afterwards.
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
    // Stops after ten digits. The largest value, 9999999999, still fits 64 bits after
    // multiplication by 1024 * 1024. An eleventh digit is left over for the unit, where it is
    // refused.
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    // Whatever follows the digits must be exactly one known letter or nothing, so "4KB" and "1G"
    // are refused.
    const std::string unit = text.substr(digits);
    if (unit == "K" || unit == "k") {
        value *= 1024;
    } else if (unit == "M" || unit == "m") {
        value *= 1024 * 1024;
    } else if (!unit.empty()) {
        return false;
    }
    // The bounds apply to bytes, after the unit: for the log, "4K" becomes 4096 and just passes,
    // and "1024M" becomes 1073741824, the largest accepted.
    if (value < minimum || value > maximum) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

// The refusal of --log-size names both bounds as 4K and 1024M and has to follow them.
const std::size_t kMinLogSize = 4 * 1024;
const std::size_t kMaxLogSize = 1024 * 1024 * 1024;

// "30", "2.5": seconds as the help shows a default.
std::string secondsText(Millis duration) {
    std::string text = std::to_string(duration.count() / 1000);
    const long long rest = duration.count() % 1000;
    if (rest != 0) {
        // Adding 1000 keeps the leading zeros: a rest of 50 gives "1050", then "050", and without
        // its trailing zero "05", so 2050 ms reads "2.05". The rest is not 0 here, so a digit
        // always remains.
        std::string fraction = std::to_string(1000 + rest).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

// The value is ignored: these options take none. They can be repeated without effect, and no value
// is refused.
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

// Like setPath, but also notes that the option was given, and does so only once the path is
// accepted. "-" passes as any other name.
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

// Rows without a value have nullptr both for the value's name and for the refusal, as setFlag
// cannot fail. The command bits decide where an option is allowed: a kForJoin option serves join
// and keep, a kForJoinOnce one join but not keep. The default given in a row is text for the help;
// changing it does not change the value that Options starts with.
const std::vector<OptionRule> kOptions = {
    {"--interface", "NAME", kForAll,
     [](const std::string& value, Options& options) {
         if (!IsInterfaceName(value.c_str())) {
             return false;
         }
         options.interfaceName = value;
         return true;
     },
     "needs an interface's name: 1 to 15 bytes, without '/', ':' or blanks", "the wireless interface",
     ENGINE_INTERFACE_NAME, SynopsisPlace::BeforeCommand, FileValue::Named},
    {"--json", nullptr, kForScan | kForJoin | kForStatus | kForProbe, setFlag<&Options::json>, nullptr,
     "results as JSON on standard output (one document per line)", "", SynopsisPlace::AfterCommand,
     FileValue::Named},
    {"--timeout", "SECONDS", kForAll,
     [](const std::string& value, Options& options) { return parseSeconds(value, 0.001, options.timeout); },
     "needs a number of seconds above 0 and at most 86400", "give up after this long, exit code 3",
     secondsText(kDefaultTimeout), SynopsisPlace::AfterCommand, FileValue::Named},
    {"--repeat", "N", kForScan,
     [](const std::string& value, Options& options) { return parseCount(value, 1000, options.repeat); },
     "needs a count from 1 to 1000", "scan N times in one session, one table each", "1",
     SynopsisPlace::AfterCommand, FileValue::Named},
    {"--interval", "SECONDS", kForScan,
     [](const std::string& value, Options& options) { return parseSeconds(value, 0.0, options.interval); },
     "needs a number of seconds from 0 to 86400", "pause between repeated scans", "0",
     SynopsisPlace::AfterCommand, FileValue::Named},
    {"--bssid", "MAC", kForJoin,
     [](const std::string& value, Options& options) {
         if (!parseMac(value, options.bssid)) {
             return false;
         }
         // parseMac writes the bytes as it reads them, so bssid has a meaning only together with
         // this flag, which is set after all six were good.
         options.hasBssid = true;
         return true;
     },
     "needs a MAC address like 02:00:00:00:00:01", "join this access point", "", SynopsisPlace::AfterCommand,
     FileValue::Named},
    {"--hidden", nullptr, kForJoin, setFlag<&Options::hidden>, nullptr,
     "the network does not broadcast its name", "", SynopsisPlace::AfterCommand, FileValue::Named},
    {"--adhoc", nullptr, kForJoin, setFlag<&Options::adhoc>, nullptr,
     "an ad hoc network (default: infrastructure)", "", SynopsisPlace::AfterCommand, FileValue::Named},
    {"--wep-key-file", "FILE", kForJoin, setGivenPath<&Options::keyFile, &Options::hasKeyFile>,
     "needs a file name, or - for standard input",
     "the WEP key is the first line of FILE; - reads standard input.\n"
     "Without it, a WEP network's key is asked for on the terminal,\n"
     "without echo. A key is never taken from the command line.\n"
     "5 or 13 characters, or 10 or 26 hexadecimal digits.",
     "", SynopsisPlace::AfterCommand, FileValue::NamedOrStandardInput},
    {"--shared", nullptr, kForJoin, setFlag<&Options::shared>, nullptr,
     "shared-key WEP authentication only (default with a WEP key:\n"
     "open system or shared key, as the access point takes it)",
     "", SynopsisPlace::AfterCommand, FileValue::Named},
    {"--psk-file", "FILE", kForJoin, setGivenPath<&Options::pskFile, &Options::hasPskFile>,
     "needs a file name, or - for standard input",
     "a WPA-PSK, WPA2-PSK or WPA3-SAE network's passphrase (8 to\n"
     "63 characters) or WPA key (64 hexadecimal digits) is the first\n"
     "line of FILE; - reads standard input. Without it, it is asked\n"
     "for on the terminal, without echo. Never on the command line.",
     "", SynopsisPlace::AfterCommand, FileValue::NamedOrStandardInput},
    // keep rejoins on its own, through the supplicant that this path needs kept away.
    {"--wext", nullptr, kForJoinOnce | kForLeave, setFlag<&Options::wext>, nullptr,
     "join: an open or WEP network through the Wireless Extensions,\n"
     "with the supplicant kept off the interface beforehand (checked:\n"
     "wpa_cli disconnect and disable_network all). leave: also drop\n"
     "the driver's association, ESSID and WEP key",
     "", SynopsisPlace::AfterCommand, FileValue::Named},
    {"--ctrl-dir", "DIR", kForAll, setPath<&Options::ctrlDir>, "needs a folder",
     "wpa_supplicant's control socket folder", kDefaultCtrlDir, SynopsisPlace::AfterCommand,
     FileValue::Named},
    // Leaving runs the script too: it takes the address away.
    {"--dhcp-script", "FILE", kForJoin | kForLeave, setPath<&Options::dhcpScript>, "needs a file name",
     "the script that the DHCP client runs (default: the installed one)", "", SynopsisPlace::AfterCommand,
     FileValue::Named},
    {"--log-dir", "DIR", kForAll, setPath<&Options::logDir>, "needs a folder",
     "the folder of the log (default below)", "", SynopsisPlace::AfterCommand, FileValue::Named},
    {"--log-size", "SIZE", kForAll,
     [](const std::string& value, Options& options) {
         return parseSize(value, kMinLogSize, kMaxLogSize, options.logSize);
     },
     "needs a size from 4K to 1024M: bytes, or a number and K or M",
     "rotate the log past SIZE bytes, or K or M", "1M", SynopsisPlace::AfterCommand, FileValue::Named},
};

// Options that name a command instead of setting a field. They are not in optionTable, so
// findOption does not know them. A nullptr alias means there is no short form.
const std::vector<AloneOption> kAloneOptions = {
    {"--help", "-h", Command::Help, "this text"},
    {"--version", nullptr, Command::Version, "the version"},
};

}  // namespace

// The merged table is built on the first call and kept, so references and pointers into it stay
// valid. A local static is initialized once even when several threads arrive together.
const std::vector<OptionRule>& optionTable() {
    static const std::vector<OptionRule> table = [] {
        std::vector<OptionRule> rows = kOptions;
        const std::vector<OptionRule> eap = eapOptionRules();
        auto after = std::find_if(rows.begin(), rows.end(), [](const OptionRule& rule) {
            return std::string(rule.name) == "--psk-file";
        });
        // insert places rows before its position, hence the + 1 to come after --psk-file. If that
        // row were renamed, find_if would give end(), which must not be advanced, and the rows
        // would go last.
        rows.insert(after == rows.end() ? after : after + 1, eap.begin(), eap.end());
        return rows;
    }();
    return table;
}

// Compares whole names, so an abbreviation such as "--time" finds nothing and gives nullptr.
const OptionRule* findOption(const std::string& name) {
    for (const OptionRule& rule : optionTable()) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

const std::vector<AloneOption>& aloneOptions() {
    return kAloneOptions;
}

const AloneOption* findAloneOption(const std::string& arg) {
    for (const AloneOption& option : kAloneOptions) {
        // The alias is tested first because comparing a std::string with a null pointer is
        // undefined.
        if (arg == option.name || (option.alias != nullptr && arg == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

// An unknown name gives 0, a set without any command, so a test against a command's bits fails
// without a separate check. The same goes for --help and --version.
unsigned commandsOfOption(const std::string& option) {
    const OptionRule* rule = findOption(option);
    return rule != nullptr ? rule->commands : 0;
}

// Names come in table order with the 802.1X ones in their merged place; the options that stand
// alone are left out.
std::vector<std::string> optionNames() {
    std::vector<std::string> names;
    for (const OptionRule& rule : optionTable()) {
        names.push_back(rule.name);
    }
    return names;
}

// Reads six pairs of hexadecimal digits. On failure, mac may already hold the first bytes, so
// callers must go by the result.
bool parseMac(const std::string& text, UINT8 mac[6]) {
    // Six pairs and five separators make 17 characters. The fixed length also keeps the indexes
    // below within the text.
    if (text.size() != 17) {
        return false;
    }
    // The first separator sets the one for the rest: "02:00:00:00:00:01" and "02-00-00-00-00-01"
    // pass, a mixture does not.
    char separator = text[2];
    if (separator != ':' && separator != '-') {
        return false;
    }
    for (int i = 0; i < 6; ++i) {
        int hi = HexDigitValue(text[i * 3]);
        int lo = HexDigitValue(text[i * 3 + 1]);
        // Pair i starts at 3 * i, so the last one occupies 15 and 16. Nothing follows it, hence i
        // < 5 for the separator test.
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != separator)) {
            return false;
        }
        mac[i] = static_cast<UINT8>(hi * 16 + lo);
    }
    return true;
}

// Makes relative paths start at workDir, so that they no longer depend on the process's current
// folder. Any new option that holds a path needs its own line here.
void resolvePaths(Options& options, const std::string& workDir) {
    auto resolve = [&workDir](std::string& path) {
        // An empty path means that none was set and must stay recognizable as such; "-" is
        // standard input, and a path from the root is complete already.
        if (!path.empty() && path != "-" && path[0] != '/') {
            // Adds a slash only where one is needed: "/home/u" and "k.txt" give "/home/u/k.txt",
            // and "/" gives "/k.txt". An empty workDir counts as the root.
            path = (workDir.empty() || workDir.back() != '/' ? workDir + "/" : workDir) + path;
        }
    };
    resolve(options.keyFile);
    resolve(options.pskFile);
    resolve(options.eap.passwordFile);
    resolve(options.eap.keyPasswordFile);
    resolve(options.eap.clientCert);
    resolve(options.eap.privateKey);
    // kSystemCAs is a keyword, not a file. Resolving it would turn it into a path and lose its
    // meaning.
    if (options.eap.caCert != kSystemCAs) {
        resolve(options.eap.caCert);
    }
    resolve(options.ctrlDir);
    resolve(options.dhcpScript);
    resolve(options.logDir);
}

// Joins the folder and the log's name with the same slash rule as resolvePaths: "/var/log" and
// "/var/log/" lead to the same path, and an empty folder to the root.
std::string logPathFor(const std::string& workDir) {
    std::string path = workDir;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + logFileInWorkDir();
}

}  // namespace wificonnect
