// The command table: one row per command, read by the parser, the help and
// main's dispatch. Adding a command is adding a row and its handler's module.
#ifndef WIFI_CONNECT_COMMAND_TABLE_H
#define WIFI_CONNECT_COMMAND_TABLE_H

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/invocation.h"
#include "cli/options.h"

namespace wificonnect {

// How a command line names the command.
enum class Spelling {
    Word,        // its name, listed where the help names the commands
    HiddenWord,  // its name too, though not listed ("help", beside --help)
    OptionOnly,  // only an option names it (--version)
};

enum class Operand { None, Ssid };

// Joining and leaving change the interface; scanning and status only ask.
enum class InterfaceUse { OnlyReads, Changes };

// Reading the link writes no log.
enum class LogUse { None, Writes };

// A signal ends a run with the shell's code for it, but keep's stop by
// SIGINT or SIGTERM, which is the way keep is meant to end.
enum class SignalStop { EndsTheRun, IsItsEnd };

// What runs the command. One that only prints runs before anything is set up;
// the others get what main sets up for every command.
struct Handler {
    using Print = int (*)(const Options& options, std::ostream& out);
    using Run = int (*)(const Invocation& invocation);
    Handler(Print printer) : print(printer) {}
    Handler(Run runner) : run(runner) {}
    Print print = nullptr;
    Run run = nullptr;
};

struct CommandRow {
    const char* name;
    Command command;
    Spelling spelling;
    unsigned options;  // CommandSet
    // The command whose options it takes, the synopsis says "the options of
    // X but ..." for it; itself for the others.
    Command optionsOf;
    Operand operand;
    InterfaceUse interfaceUse;
    LogUse log;
    SignalStop signalStop;
    const char* help;  // '\n' starts a line at the help's column
    Handler handler;
};

// The handlers of the commands that run, each in commands/NAME/NAME_command.cpp.
int runScanCommand(const Invocation& invocation);
int runJoinCommand(const Invocation& invocation);
int runKeepCommand(const Invocation& invocation);
int runStatusCommand(const Invocation& invocation);
int runLeaveCommand(const Invocation& invocation);
int runProbeCommand(const Invocation& invocation);

// In the order of the help.
const std::vector<CommandRow>& commandTable();
const CommandRow& commandRow(Command command);
// The row that the word `name` names on a command line, or nullptr.
const CommandRow* findCommand(const std::string& name);

}  // namespace wificonnect

#endif
