/*
 * Holds the constant table that describes the commands, and the lookups over it. A row joins what
 * reading a command line needs (spelling, operand, option bits) with what a run needs to know
 * beforehand (interface use, log use, what a signal means) and the function that carries the
 * command out. A typed word reaches its row through findCommand, a Command value through
 * commandRow. Both return into the same vector, which is not changed after its construction, so
 * their results stay valid and need no freeing.
 */
#include "cli/command_table.h"

#include "cli/usage.h"

namespace wificonnect {

namespace {

// The function named last selects the Handler constructor by its type, so one of print and run is
// set and the other stays null. The row order is the order of the help, and the first row is also
// commandRow's fallback. keep carries kForJoin without kForJoinOnce, which is how it takes join's
// options but not --wext.
const std::vector<CommandRow> kCommands = {
    {"help", Command::Help, Spelling::HiddenWord, 0, Command::Help, Operand::None, InterfaceUse::OnlyReads,
     LogUse::None, SignalStop::EndsTheRun, "", showHelp},
    {"version", Command::Version, Spelling::OptionOnly, 0, Command::Version, Operand::None,
     InterfaceUse::OnlyReads, LogUse::None, SignalStop::EndsTheRun, "", showVersion},
    {"scan", Command::Scan, Spelling::Word, kForScan, Command::Scan, Operand::None, InterfaceUse::OnlyReads,
     LogUse::Writes, SignalStop::EndsTheRun,
     "lists the access points, strongest first. SSID bytes outside printable\n"
     "ASCII are shown as \\xNN, a backslash as \\\\.",
     runScanCommand},
    {"join", Command::Join, Spelling::Word, kForJoin | kForJoinOnce, Command::Join, Operand::Ssid,
     InterfaceUse::Changes, LogUse::Writes, SignalStop::EndsTheRun,
     "scans, picks the access point (the given BSSID, else the strongest with\n"
     "that SSID), sets the WEP or WPA key, authenticates, associates, obtains an IP\n"
     "configuration by DHCP and prints it. Every kind of network is joined\n"
     "through the supplicant's network blocks; --bssid pins the join to that\n"
     "access point. With --wext, an open or WEP network through the Wireless\n"
     "Extensions instead, once the supplicant is off the interface.",
     runJoinCommand},
    {"keep", Command::Keep, Spelling::Word, kForJoin, Command::Join, Operand::Ssid, InterfaceUse::Changes,
     LogUse::Writes, SignalStop::IsItsEnd,
     "joins, then stays connected until SIGINT or SIGTERM: joins again when\n"
     "the link is lost, renews the lease at half its time; one line (with\n"
     "--json one document) per event. The key is read once, at the start;\n"
     "--timeout bounds each join and renewal.",
     runKeepCommand},
    {"status", Command::Status, Spelling::Word, kForStatus, Command::Status, Operand::None,
     InterfaceUse::OnlyReads, LogUse::None, SignalStop::EndsTheRun,
     "whether the interface is associated, with which network, on which\n"
     "frequency, its signal and security, and its address, gateway and name server.",
     runStatusCommand},
    {"leave", Command::Leave, Spelling::Word, kForLeave, Command::Leave, Operand::None, InterfaceUse::Changes,
     LogUse::Writes, SignalStop::EndsTheRun,
     "removes wifi-connect's network blocks from the supplicant (never others',\n"
     "which it may go back to) and gives the DHCP lease and address up; with\n"
     "--wext the driver also drops its association, ESSID and WEP key.",
     runLeaveCommand},
    {"probe", Command::Probe, Spelling::Word, kForProbe, Command::Probe, Operand::Ssid, InterfaceUse::Changes,
     LogUse::Writes, SignalStop::EndsTheRun,
     "shows the certificate chain of a WPA2- or WPA3-Enterprise network's server\n"
     "(each subject, its DNS names and its SHA-256, as --server-cert-sha256\n"
     "takes it) without sending any credential: an anonymous identity, and\n"
     "the supplicant's certificate probe. Compare it with what the network's\n"
     "administrator publishes before a join pinned to it.",
     runProbeCommand},
};

}  // namespace

const std::vector<CommandRow>& commandTable() {
    return kCommands;
}

// Returns a reference, so it needs a row even when nothing matches; that is the front one, help.
// Putting another row first changes this fallback too.
const CommandRow& commandRow(Command command) {
    for (const CommandRow& row : kCommands) {
        if (row.command == command) {
            return row;
        }
    }
    // Every command has its row: the table's test holds them to each other.
    return kCommands.front();
}

// The match is exact and case-sensitive. An OptionOnly row is passed over, so the word "version"
// finds nothing, while "help" is found although its row is a HiddenWord.
const CommandRow* findCommand(const std::string& name) {
    for (const CommandRow& row : kCommands) {
        if (row.spelling != Spelling::OptionOnly && name == row.name) {
            return &row;
        }
    }
    // Unlike commandRow there is no fallback row: an unknown or empty word ends here, and the
    // caller must test for it.
    return nullptr;
}

}  // namespace wificonnect
