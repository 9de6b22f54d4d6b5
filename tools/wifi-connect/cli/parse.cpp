#include "cli/parse.h"

#include <vector>

#include "cli/command_table.h"

namespace wificonnect {

namespace {

// "scan, join, keep, status or leave": the commands that the help lists.
std::string listedCommands() {
    std::vector<const char*> names;
    for (const CommandRow& row : commandTable()) {
        if (row.spelling == Spelling::Word) {
            names.push_back(row.name);
        }
    }
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    }
    return list;
}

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
    std::vector<Given> given;
    bool haveCommand = false;
    bool haveSsid = false;
    bool wantsHelp = false;
    bool wantsVersion = false;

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
    if (const AloneOption* alone = findAloneOption(arg)) {
        if (alone->command == Command::Help) {
            line.wantsHelp = true;
        } else {
            line.wantsVersion = true;
        }
        return true;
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
            value = argv[++i];
        }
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
    if (!line.haveCommand) {
        const CommandRow* row = findCommand(arg);
        if (row == nullptr) {
            error = "unknown command \"" + arg + "\" (" + listedCommands() + ")";
            return false;
        }
        options.command = row->command;
        line.wantsHelp = line.wantsHelp || row->command == Command::Help;
        line.haveCommand = true;
        return true;
    }
    if (commandRow(options.command).operand == Operand::Ssid && !line.haveSsid) {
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
        const CommandRow& command = commandRow(options.command);
        if ((rule.commands & command.options) == 0) {
            error = std::string(rule.name) + " is not an option of " + command.name;
            return false;
        }
        if (!rule.apply(given.value, options)) {
            error = std::string(rule.name) + " " + rule.refusal;
            return false;
        }
    }
    return true;
}

bool checkJoinLine(const CommandLine& line, const Options& options, std::string& error) {
    if (!line.haveSsid) {
        error = std::string(commandRow(options.command).name) + " needs the network's SSID";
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
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!(isOption ? readOption(arg, argc, argv, i, line, error) : readWord(arg, line, options, error))) {
            return false;
        }
    }

    if (line.wantsHelp || line.wantsVersion) {
        options.command = line.wantsHelp ? Command::Help : Command::Version;
        return true;
    }
    if (!line.haveCommand) {
        error = "no command given (" + listedCommands() + ")";
        return false;
    }
    if (!applyOptions(line, options, error)) {
        return false;
    }
    return commandRow(options.command).operand != Operand::Ssid || checkJoinLine(line, options, error);
}

}  // namespace wificonnect
