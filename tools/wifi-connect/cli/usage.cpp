#include "cli/usage.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "EngineNames.h"
#include "cli/command_table.h"
#include "runner/outcome.h"
#include "reports/text.h"
#include "setup/setup.h"

namespace wificonnect {

namespace {

// Where an option's help starts, after its name and value.
const std::size_t kHelpColumn = 24;
// The synopsis' lines, their indent aside.
const std::size_t kSynopsisWidth = 80;
const char* const kProgram = "wifi-connect";

// `lead`, then `text` from `column` on, each of its lines.
void printAtColumn(std::ostream& os, const std::string& lead, const std::string& text, std::size_t column) {
    // A lead that reaches the column has its text start on the next line, at the column.
    os << lead
       << (lead.size() < column ? std::string(column - lead.size(), ' ') : "\n" + std::string(column, ' '));
    std::string::size_type start = 0;
    std::string::size_type end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        os << text.substr(start, end - start) << "\n" << std::string(column, ' ');
        start = end + 1;
    }
    os << text.substr(start) << "\n";
}

void printOptions(std::ostream& os) {
    for (const OptionRule& rule : optionTable()) {
        const std::string syntax = rule.valueName ? std::string(rule.name) + " " + rule.valueName : rule.name;
        const std::string help =
            rule.shownDefault.empty() ? rule.help : rule.help + (" (default " + rule.shownDefault + ")");
        printAtColumn(os, "  " + syntax, help, kHelpColumn);
    }
    for (const AloneOption& option : aloneOptions()) {
        const std::string syntax =
            option.alias ? std::string(option.alias) + ", " + option.name : option.name;
        printAtColumn(os, "  " + syntax, option.help, kHelpColumn);
    }
}

void printCommands(std::ostream& os) {
    std::size_t longest = 0;
    for (const CommandRow& row : commandTable()) {
        longest = row.spelling == Spelling::Word ? std::max(longest, std::string(row.name).size()) : longest;
    }
    for (const CommandRow& row : commandTable()) {
        if (row.spelling == Spelling::Word) {
            printAtColumn(os, std::string("  ") + row.name, row.help, 2 + longest + 1);
        }
    }
}

bool isForEveryCommand(const OptionRule& rule) {
    return (rule.commands & kForAll) == kForAll;
}

// The options that the synopsis names after the command in its line: a
// command's own options first, then those it shares, each in the table's order.
std::vector<const OptionRule*> optionsInLine(const CommandRow& row) {
    std::vector<const OptionRule*> own;
    std::vector<const OptionRule*> shared;
    for (const OptionRule& rule : optionTable()) {
        if (rule.place == SynopsisPlace::AfterCommand && !isForEveryCommand(rule) &&
            (rule.commands & row.options) != 0) {
            ((rule.commands & ~row.options) == 0 ? own : shared).push_back(&rule);
        }
    }
    own.insert(own.end(), shared.begin(), shared.end());
    return own;
}

// The options of the command whose options `row` takes that it does not.
std::vector<const OptionRule*> optionsLacked(const CommandRow& row) {
    std::vector<const OptionRule*> lacked;
    for (const OptionRule* rule : optionsInLine(commandRow(row.optionsOf))) {
        if ((rule->commands & row.options) == 0) {
            lacked.push_back(rule);
        }
    }
    return lacked;
}

std::vector<const OptionRule*> optionsForEveryCommand(SynopsisPlace place) {
    std::vector<const OptionRule*> rules;
    for (const OptionRule& rule : optionTable()) {
        if (isForEveryCommand(rule) && rule.place == place) {
            rules.push_back(&rule);
        }
    }
    return rules;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

std::vector<std::string> namesOf(const std::vector<const OptionRule*>& rules) {
    std::vector<std::string> names;
    for (const OptionRule* rule : rules) {
        names.push_back(rule->name);
    }
    return names;
}

std::string valueText(const OptionRule& rule) {
    return std::string(rule.valueName) + (rule.file == FileValue::NamedOrStandardInput ? "|-" : "");
}

std::string optionText(const OptionRule& rule) {
    return "[" + std::string(rule.name) + (rule.valueName ? " " + valueText(rule) : "") + "]";
}

// The words of a command's line, each kept whole when the line is broken.
std::vector<std::string> synopsisWords(const CommandRow& row) {
    std::vector<std::string> words = {kProgram};
    for (const OptionRule* rule : optionsForEveryCommand(SynopsisPlace::BeforeCommand)) {
        words.push_back(optionText(*rule));
    }
    words.push_back(row.name);
    if (row.operand == Operand::Ssid) {
        words.push_back("SSID");
    }
    if (row.optionsOf != row.command) {
        words.push_back(std::string("[the options of ") + commandRow(row.optionsOf).name + " but " +
                        listed(namesOf(optionsLacked(row))) + "]");
        return words;
    }
    for (const OptionRule* rule : optionsInLine(row)) {
        words.push_back(optionText(*rule));
    }
    return words;
}

// Lines that go on from the first start under its first word's end.
void printWords(std::ostream& os, const std::string& indent, const std::vector<std::string>& words) {
    const std::string goesOn(words.front().size() + 1, ' ');
    std::string line = words.front();
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (line.size() + 1 + words[i].size() > kSynopsisWidth) {
            os << indent << line << "\n";
            line = goesOn + words[i];
        } else {
            line += " " + words[i];
        }
    }
    os << indent << line << "\n";
}

std::string aloneOptionsText() {
    std::string text;
    for (const AloneOption& option : aloneOptions()) {
        text += (text.empty() ? "" : " | ") + std::string(option.name);
    }
    return text;
}

// Roff: a hyphen as the minus sign that a command line types.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

void printManOption(std::ostream& os, const OptionRule& rule) {
    if (rule.valueName == nullptr) {
        os << ".RB [ " << roff(rule.name) << " ]\n";
        return;
    }
    os << ".RB [ " << roff(rule.name) << "\n.IR " << rule.valueName
       << (rule.file == FileValue::NamedOrStandardInput ? " | \\-" : "") << " ]\n";
}

// In bold, "a", "a and b" or "a, b and c", then `end` in roman.
void printManList(std::ostream& os, const std::vector<std::string>& names, const std::string& end) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + 1 == names.size()) {
            os << ".BR " << roff(names[i]) << " " << end << "\n";
        } else if (i + 2 == names.size()) {
            os << ".B " << roff(names[i]) << "\nand\n";
        } else {
            os << ".BR " << roff(names[i]) << " ,\n";
        }
    }
}

void printManCommand(std::ostream& os, const CommandRow& row) {
    os << ".B " << kProgram << "\n";
    for (const OptionRule* rule : optionsForEveryCommand(SynopsisPlace::BeforeCommand)) {
        printManOption(os, *rule);
    }
    os << ".B " << row.name << "\n";
    if (row.operand == Operand::Ssid) {
        os << ".I SSID\n";
    }
    if (row.optionsOf != row.command) {
        os << "[the options of\n.B " << commandRow(row.optionsOf).name << "\nbut\n";
        printManList(os, namesOf(optionsLacked(row)), "]");
        return;
    }
    for (const OptionRule* rule : optionsInLine(row)) {
        printManOption(os, *rule);
    }
}

}  // namespace

void printSynopsis(std::ostream& os, const std::string& indent) {
    for (const CommandRow& row : commandTable()) {
        if (row.spelling == Spelling::Word) {
            printWords(os, indent, synopsisWords(row));
        }
    }
    os << indent << kProgram << " " << aloneOptionsText() << "\n";
}

void printManSynopsis(std::ostream& os) {
    for (const CommandRow& row : commandTable()) {
        if (row.spelling == Spelling::Word) {
            printManCommand(os, row);
            os << ".br\n";
        }
    }
    const char* separator = "";
    os << ".B " << kProgram;
    for (const AloneOption& option : aloneOptions()) {
        os << separator << " " << roff(option.name) << "\n";
        separator = "|\n.B";
    }
    os << ".PP\nEvery command also takes\n";
    printManList(os, namesOf(optionsForEveryCommand(SynopsisPlace::AfterCommand)), ".");
}

void printUsage(std::ostream& os, const std::string& logPath) {
    os << "Usage:\n";
    printSynopsis(os, "  ");
    os << "Every command also takes " << listed(namesOf(optionsForEveryCommand(SynopsisPlace::AfterCommand)))
       << ".\n"
          "\n"
          "Drives a wireless interface (default "
       << ENGINE_INTERFACE_NAME
       << ") through the device layer's WiFi card adapter.\n"
          "\n";
    printCommands(os);
    os << "\n"
          "Options:\n";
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

void printVersion(std::ostream& os) {
    os << "wifi-connect " << WC_VERSION << "\n";
}

int showHelp(const Options& options, std::ostream& out) {
    printUsage(out, escapeForTerminal(logPathOf(options)));
    return exitCodeOf(Status::Done);
}

int showVersion(const Options&, std::ostream& out) {
    printVersion(out);
    return exitCodeOf(Status::Done);
}

}  // namespace wificonnect
