// Command lines, good and bad.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "cli/cli.h"
#include "cli/command_table.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Puts the program name in front, as argv[0]. The array has no null pointer at its end, unlike the
// one main receives, so parseArguments must go by the count alone.
bool parse(std::vector<const char*> args, Options& options, std::string& error) {
    args.insert(args.begin(), "wifi-connect");
    return parseArguments(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CliTest, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{}, "no command given"},
        {{"connect"}, "unknown command \"connect\""},
        {{"scan", "--frobnicate"}, "unknown option --frobnicate"},
        {{"scan", "extra"}, "unexpected argument \"extra\""},
        {{"join"}, "join needs the network's SSID"},
        {{"join", ""}, "an SSID has 1 to 32 bytes"},
        {{"join", "0123456789012345678901234567890123"}, "an SSID has 1 to 32 bytes"},
        {{"join", "a", "b"}, "unexpected argument \"b\""},
        {{"join", "a", "--timeout"}, "--timeout needs a value"},
        {{"join", "a", "--timeout", "0"}, "--timeout needs a number of seconds above 0"},
        {{"join", "a", "--timeout", "-5"}, "--timeout needs a number"},
        {{"join", "a", "--timeout", "10s"}, "--timeout needs a number"},
        {{"join", "a", "--timeout", "1e9"}, "--timeout needs a number"},
        {{"join", "a", "--timeout", "5", "--timeout", "6"}, "--timeout is given twice"},
        {{"join", "a", "--bssid", "02:00:00:00:00"}, "--bssid needs a MAC address"},
        {{"join", "a", "--bssid", "02:00:00:00:00:0g"}, "--bssid needs a MAC address"},
        {{"join", "a", "--bssid", "02:00-00:00:00:01"}, "--bssid needs a MAC address"},
        {{"join", "a", "--wep-key-file="}, "--wep-key-file needs a file name"},
        {{"join", "a", "--hidden=yes"}, "--hidden takes no value"},
        {{"join", "a", "--wep-key", "abcde"}, "a key is never taken from the command line"},
        {{"join", "a", "--key=abcde"}, "a key is never taken from the command line"},
        {{"join", "a", "--passphrase", "correct horse"}, "use --wep-key-file FILE or --psk-file FILE"},
        {{"join", "a", "--psk=0123456789"}, "a key is never taken from the command line"},
        {{"join", "a", "--psk-file"}, "--psk-file needs a value"},
        {{"join", "a", "--psk-file="}, "--psk-file needs a file name"},
        {{"join", "a", "--psk-file", "p", "--psk-file", "q"}, "--psk-file is given twice"},
        {{"join", "a", "--psk-file", "p", "--wep-key-file", "k"}, "--psk-file is for WPA networks"},
        {{"join", "a", "--psk-file", "-", "--shared"}, "--shared for WEP ones"},
        {{"join", "a", "--psk-file", "p", "--adhoc"}, "not an ad hoc one"},
        {{"scan", "--psk-file", "p"}, "--psk-file is not an option of scan"},
        {{"join", "a", "--repeat", "2"}, "--repeat is not an option of join"},
        {{"scan", "--bssid", "02:00:00:00:00:01"}, "--bssid is not an option of scan"},
        {{"scan", "--hidden"}, "--hidden is not an option of scan"},
        {{"scan", "--repeat", "0"}, "--repeat needs a count from 1 to 1000"},
        {{"scan", "--repeat", "1001"}, "--repeat needs a count from 1 to 1000"},
        {{"scan", "--interval", "x"}, "--interval needs a number of seconds"},
        {{"scan", "--ctrl-dir", ""}, "--ctrl-dir needs a folder"},
        {{"scan", "--dhcp-script", "/s"}, "--dhcp-script is not an option of scan"},
        {{"keep"}, "keep needs the network's SSID"},
        {{"keep", "a", "--repeat", "2"}, "--repeat is not an option of keep"},
        {{"status", "a"}, "unexpected argument \"a\""},
        {{"leave", "a"}, "unexpected argument \"a\""},
        {{"keep", "a", "--psk-file", "p", "--wep-key-file", "k"}, "--psk-file is for WPA networks"},
        // keep rejoins through the supplicant that the driver's road needs kept off.
        {{"keep", "a", "--wext"}, "--wext is not an option of keep"},
        {{"join", "a", "--wext", "--psk-file", "p"},
         "--wext joins open and WEP networks through the Wireless Extensions; --psk-file is for WPA ones"},
        {{"join", "a", "--psk-file", "-", "--wext"}, "--psk-file is for WPA ones"},
        {{"join", "a", "--wext=yes"}, "--wext takes no value"},
        {{"scan", "--wext"}, "--wext is not an option of scan"},
        {{"status", "--wext"}, "--wext is not an option of status"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const char* a : c.args) {
            line += std::string(a) + " ";
        }
        SCOPED_TRACE(line);
        Options options;
        std::string error;
        EXPECT_FALSE(parse(c.args, options, error));
        EXPECT_THAT(error, HasSubstr(c.reason));
    }
}

TEST(CliTest, AFullJoinLineIsRead) {
    Options options;
    std::string error;
    // Mixes the accepted forms on purpose: an option before the command, values after "=" and as
    // separate arguments, and hex digits in both cases. The "--" ends the options, which is what
    // lets an SSID start with a dash.
    ASSERT_TRUE(parse(
        {"--ctrl-dir", "/run/x", "join", "--bssid=0A:1b:2C:3d:4E:5f", "--hidden", "--adhoc", "--shared",
         "--wep-key-file", "-", "--timeout", "2.5", "--json", "--dhcp-script", "/x/s", "--", "-dash net"},
        options, error))
        << error;
    EXPECT_EQ(Command::Join, options.command);
    EXPECT_EQ("-dash net", options.ssid);
    ASSERT_TRUE(options.hasBssid);
    const UINT8 expected[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    // Compared as six raw bytes, in the order they were written: "0A" becomes 0x0a at index 0.
    EXPECT_EQ(0, std::memcmp(expected, options.bssid, 6));
    EXPECT_TRUE(options.hidden && options.adhoc && options.shared && options.json);
    EXPECT_TRUE(options.hasKeyFile);
    EXPECT_EQ("-", options.keyFile);
    // Fractions of a second are accepted and held in milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(2500, options.timeout.count());
    EXPECT_EQ("/run/x", options.ctrlDir);
    EXPECT_EQ("/x/s", options.dhcpScript);
}

TEST(CliTest, APassphraseFileIsTakenForAJoin) {
    Options options;
    std::string error;
    // The SSID is 12 bytes long, all of them outside ASCII, and must be accepted since the limit
    // counts bytes. The "-" comes after "=" here, and must still be taken as a file name.
    ASSERT_TRUE(
        parse({"join", "\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", "--psk-file=-"}, options, error))
        << error;
    EXPECT_TRUE(options.hasPskFile);
    EXPECT_EQ("-", options.pskFile);
    // The two key files have separate flags, so a passphrase file must not also look like a WEP
    // key file.
    EXPECT_FALSE(options.hasKeyFile);
}

TEST(CliTest, DefaultsAndScanOptions) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"join", "Net"}, options, error)) << error;
    // Without --timeout a join gets 30 seconds.
    EXPECT_EQ(30000, options.timeout.count());
    EXPECT_FALSE(options.hasKeyFile || options.hasBssid || options.hidden || options.adhoc ||
                 options.shared || options.json);
    EXPECT_TRUE(options.ctrlDir.empty());

    // keep takes join's options.
    ASSERT_TRUE(parse({"--interface", "wlan0", "keep", "Net", "--psk-file", "-", "--timeout", "20", "--json",
                       "--dhcp-script", "/s"},
                      options, error))
        << error;
    // Keep is a command of its own, although it is parsed with the options of join.
    EXPECT_EQ(Command::Keep, options.command);
    EXPECT_EQ("wlan0", options.interfaceName);
    EXPECT_EQ("/s", options.dhcpScript);
    EXPECT_EQ("Net", options.ssid);
    EXPECT_TRUE(options.hasPskFile && options.json);
    EXPECT_EQ(20000, options.timeout.count());

    ASSERT_TRUE(parse({"scan", "--repeat", "3", "--interval", "0.5", "--json"}, options, error)) << error;
    EXPECT_EQ(Command::Scan, options.command);
    EXPECT_EQ(3u, options.repeat);
    // As with the timeout, half a second is held as 500 milliseconds.
    EXPECT_EQ(500, options.interval.count());
    EXPECT_TRUE(options.json);
}

TEST(CliTest, HelpWinsAnywhereAndNamesTheLogFile) {
    // The first element spells out its type because a range-for cannot deduce one from nested
    // braces alone; the others then convert to it. Help may be an option or a command, before or
    // after a complete command line.
    for (std::vector<const char*> args : {std::vector<const char*>{"--help"},
                                          {"join", "Net", "-h"},
                                          {"help"},
                                          {"scan", "--json", "--help"}}) {
        Options options;
        std::string error;
        // Asking for help counts as a successful parse even where no command is given, so the
        // caller must look at the command and not only at the result.
        ASSERT_TRUE(parse(args, options, error)) << error;
        EXPECT_EQ(Command::Help, options.command);
    }
    std::ostringstream usage;
    printUsage(usage, logPathFor("/home/me/work"));
    EXPECT_THAT(usage.str(), HasSubstr("Log: /home/me/work/data/log.txt"));
    EXPECT_THAT(usage.str(), HasSubstr("wifi-connect [--interface NAME] join SSID [--bssid MAC] [--hidden] "
                                       "[--adhoc]\n               [--wep-key-file FILE|-]"));
    EXPECT_THAT(usage.str(), HasSubstr("Exit codes: 0 done, 1 failed, 2 usage error, 3 timed out."));
    // The root folder already ends in a slash, and the path must not get a second one.
    EXPECT_EQ("/data/log.txt", logPathFor("/"));
}

// The option table: which command takes which option. Every option is
// accepted where the table has it and refused, by name, everywhere else.
TEST(CliTest, EachOptionBelongsToTheCommandsOfTheTable) {
    struct Case {
        const char* option;
        const char* value;  // nullptr for a flag
        unsigned commands;
    } cases[] = {
        {"--json", nullptr, kForScan | kForJoin | kForStatus | kForProbe},
        {"--timeout", "5", kForAll},
        {"--interface", "wlan0", kForAll},
        {"--ctrl-dir", "/run/wpa_supplicant", kForAll},
        {"--log-dir", "/var/log/x", kForAll},
        {"--log-size", "64K", kForAll},
        {"--repeat", "2", kForScan},
        {"--interval", "1", kForScan},
        {"--bssid", "02:00:00:00:00:01", kForJoin},
        {"--hidden", nullptr, kForJoin},
        {"--adhoc", nullptr, kForJoin},
        {"--wep-key-file", "k", kForJoin},
        {"--shared", nullptr, kForJoin},
        {"--psk-file", "p", kForJoin},
        {"--dhcp-script", "/s", kForJoin | kForLeave},
        {"--wext", nullptr, kForJoinOnce | kForLeave},
        {"--eap", "peap", kForJoin | kForProbe},
        {"--identity", "alice", kForJoin | kForProbe},
        {"--anonymous-identity", "anon", kForJoin | kForProbe},
        {"--password-file", "-", kForJoin},
        {"--phase2", "pap", kForJoin},
        {"--ca-cert", "system", kForJoin},
        {"--server-domain", "example.org", kForJoin},
        {"--server-cert-sha256",
         "AB:CD:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89",
         kForJoin},
        {"--client-cert", "/me.pem", kForJoin},
        {"--private-key", "/me.key", kForJoin},
        {"--private-key-password-file", "-", kForJoin},
    };
    const struct {
        const char* name;
        unsigned set;
        Command command;
    } commands[] = {{"scan", kForScan, Command::Scan},    {"join", kForJoin | kForJoinOnce, Command::Join},
                    {"keep", kForJoin, Command::Keep},    {"status", kForStatus, Command::Status},
                    {"leave", kForLeave, Command::Leave}, {"probe", kForProbe, Command::Probe}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.commands, commandsOfOption(c.option)) << c.option;
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " " + c.option);
            std::vector<const char*> args = {command.name};
            if (command.command == Command::Join || command.command == Command::Keep ||
                command.command == Command::Probe) {
                args.push_back("Net");
            }
            args.push_back(c.option);
            if (c.value != nullptr) {
                args.push_back(c.value);
            }
            Options options;
            std::string error;
            const bool taken = (c.commands & command.set) != 0;
            EXPECT_EQ(taken, parse(args, options, error)) << error;
            if (taken) {
                EXPECT_EQ(command.command, options.command);
            } else {
                EXPECT_EQ(std::string(c.option) + " is not an option of " + command.name, error);
            }
        }
    }
    EXPECT_EQ(0u, commandsOfOption("--frobnicate"));
}

// A row of the option table makes the option whole: its line in the help, at
// least one command, and a refusal by name (no option takes an empty value).
TEST(CliTest, EveryOptionOfTheTableHasAHelpLineACommandAndARefusal) {
    std::ostringstream usage;
    printUsage(usage, "/log");
    const std::string help = usage.str();
    const std::vector<std::string> names = optionNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(1, std::count(names.begin(), names.end(), name));

        // "  --name VALUE        what it does": the text starts at column 24, on
        // the next line for a name and value that reach it.
        std::string::size_type at = help.find("\n  " + name + " ");
        ASSERT_NE(std::string::npos, at);
        std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
        if (line.size() >= 24 && line.find(' ', 2 + name.size() + 1) == std::string::npos) {
            at = help.find('\n', at + 1);
            line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
            EXPECT_EQ(std::string(24, ' '), line.substr(0, 24)) << line;
        }
        ASSERT_GT(line.size(), 24u) << line;
        EXPECT_EQ(' ', line[23]) << line;
        EXPECT_NE(' ', line[24]) << line;

        const unsigned commands = commandsOfOption(name);
        EXPECT_NE(0u, commands & kForAll);
        std::vector<const char*> args;
        if (commands & kForScan) {
            args = {"scan"};
        } else if (commands & kForJoin) {
            args = {"join", "Net"};
        } else {
            args = {(commands & kForStatus) ? "status" : "leave"};
        }
        const std::string empty = name + "=";
        args.push_back(empty.c_str());
        Options options;
        std::string error;
        EXPECT_FALSE(parse(args, options, error));
        EXPECT_THAT(error, StartsWith(name + " "));
        EXPECT_GT(error.size(), name.size() + 1) << "a refusal says why";
        EXPECT_THAT(error, Not(HasSubstr("is not an option of")));
    }
}

TEST(CliTest, TheDriversRoadIsAskedForOnAJoinOrALeave) {
    Options options;
    std::string error;
    ASSERT_TRUE(
        parse({"join", "Cafe", "--wext", "--wep-key-file", "k", "--shared", "--hidden"}, options, error))
        << error;
    EXPECT_TRUE(options.wext && options.hasKeyFile && options.shared && options.hidden);
    ASSERT_TRUE(parse({"--wext", "leave"}, options, error)) << error;
    EXPECT_EQ(Command::Leave, options.command);
    EXPECT_TRUE(options.wext);
    ASSERT_TRUE(parse({"join", "Cafe"}, options, error)) << error;
    EXPECT_FALSE(options.wext) << "the supplicant's road unless asked";
}

// The synopsis names, for each command, every option of the table that it
// takes; those of every command are named once, after it.
TEST(CliTest, TheSynopsisFollowsTheOptionTable) {
    std::ostringstream usage;
    printUsage(usage, "/log");
    const std::string help = usage.str();
    const std::string synopsis = help.substr(0, help.find("\n\n"));
    // A command's lines: its own, and those that go on from it.
    auto linesOf = [&synopsis](const std::string& command) {
        const std::string lead = "  wifi-connect [--interface NAME] " + command + " ";
        std::string::size_type at = synopsis.find(lead);
        EXPECT_NE(std::string::npos, at) << command;
        std::string text;
        while (at != std::string::npos && at < synopsis.size()) {
            const std::string::size_type end = synopsis.find('\n', at);
            const std::string line = synopsis.substr(at, end - at);
            if (!text.empty() && line.compare(0, 15, std::string(15, ' ')) != 0) {
                break;
            }
            text += line + " ";
            at = end == std::string::npos ? end : end + 1;
        }
        return text;
    };
    const std::string everyCommand = synopsis.substr(synopsis.find("Every command also takes"));
    const struct {
        const char* name;
        unsigned set;
    } commands[] = {
        {"scan", kForScan}, {"join", kForJoin | kForJoinOnce}, {"status", kForStatus}, {"leave", kForLeave}};
    for (const std::string& name : optionNames()) {
        SCOPED_TRACE(name);
        const unsigned taken = commandsOfOption(name);
        if (name == "--interface") {
            continue;
        }
        if (taken == kForAll) {
            EXPECT_THAT(everyCommand, HasSubstr(name));
            continue;
        }
        for (const auto& command : commands) {
            EXPECT_EQ((taken & command.set) != 0, linesOf(command.name).find("[" + name) != std::string::npos)
                << command.name;
        }
        // keep takes join's options but those for a join alone, which its line names.
        const std::string keep = linesOf("keep");
        EXPECT_EQ((taken & kForJoinOnce) != 0 && (taken & kForJoin) == 0,
                  keep.find("but " + name) != std::string::npos);
    }
}

TEST(CliTest, InterfaceLogAndVersionOptions) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"status"}, options, error)) << error;
    EXPECT_EQ("eth1", options.interfaceName);
    // The default log size is 1 MiB, and an empty logDir means that none was given.
    EXPECT_EQ(1024u * 1024u, options.logSize);
    EXPECT_TRUE(options.logDir.empty());

    ASSERT_TRUE(
        parse({"--interface", "wlan0", "leave", "--log-dir=logs", "--log-size", "4M"}, options, error))
        << error;
    EXPECT_EQ(Command::Leave, options.command);
    EXPECT_EQ("wlan0", options.interfaceName);
    EXPECT_EQ("logs", options.logDir);
    EXPECT_EQ(4u * 1024u * 1024u, options.logSize);

    // The sizes sit on both sides of the limits: 4096 and 1024M pass, 4095 and 1025M do not. The
    // suffix may be lower case, as in "4k". "1G" is refused although it equals 1024M, because G is
    // not an accepted unit, and a suffix without digits is no size.
    struct Size {
        const char* text;
        std::size_t bytes;  // 0: refused
    } sizes[] = {{"4096", 4096},    {"4k", 4096}, {"1024M", 1024u * 1024u * 1024u},
                 {"4095", 0},       {"1025M", 0}, {"1G", 0},
                 {"", 0},           {"K", 0},     {"-4K", 0},
                 {"12345678901", 0}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.text);
        const bool taken = parse({"scan", "--log-size", size.text}, options, error);
        // The byte count doubles as the expected outcome: zero stands for a refusal, which works
        // because no accepted size is 0.
        EXPECT_EQ(size.bytes != 0, taken);
        if (taken) {
            EXPECT_EQ(size.bytes, options.logSize);
        } else {
            EXPECT_THAT(error, HasSubstr("--log-size needs a size from 4K to 1024M"));
        }
    }

    // The kernel's rule for a name: 1 to 15 bytes, not "." or "..", no '/', ':' or blank.
    for (const char* name : {"", "0123456789abcdef", "wlan/0", "wlan:0", "wl an0", ".", ".."}) {
        EXPECT_FALSE(parse({"scan", "--interface", name}, options, error)) << name;
        EXPECT_THAT(error, HasSubstr("--interface needs an interface's name: 1 to 15 bytes")) << name;
    }
    // Exactly 15 bytes, the longest name allowed; the 16-byte name in the loop above is one too
    // many.
    EXPECT_TRUE(parse({"scan", "--interface", "0123456789abcde"}, options, error)) << error;

    for (std::vector<const char*> args :
         {std::vector<const char*>{"--version"}, {"status", "--version"}, {"join", "Net", "--version"}}) {
        // Like help, the version request succeeds without a command and overrides one that is
        // given.
        ASSERT_TRUE(parse(args, options, error)) << error;
        EXPECT_EQ(Command::Version, options.command);
    }
    std::ostringstream version;
    printVersion(version);
    EXPECT_EQ(std::string("wifi-connect ") + WC_VERSION + "\n", version.str());
}

// The engine works in the log's folder: every file of the options is made
// absolute against the caller's folder first; "-" stays standard input.
TEST(CliTest, RelativePathsAreTheCallersFolders) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"join", "Net", "--psk-file", "keys/p", "--ctrl-dir", "run", "--dhcp-script", "/abs/s",
                       "--log-dir", "../logs"},
                      options, error))
        << error;
    // Paths are joined as text, not simplified, so "../logs" keeps its dots. "/abs/s" is already
    // absolute and stays as it is.
    resolvePaths(options, "/home/me");
    EXPECT_EQ("/home/me/keys/p", options.pskFile);
    EXPECT_EQ("/home/me/run", options.ctrlDir);
    EXPECT_EQ("/abs/s", options.dhcpScript);
    EXPECT_EQ("/home/me/../logs", options.logDir);

    // Reuses the options on purpose: ctrlDir still holds "/home/me/run" from above, so finding it
    // empty afterwards shows that parsing starts again from the defaults.
    ASSERT_TRUE(parse({"join", "Net", "--wep-key-file", "-"}, options, error)) << error;
    // An empty path must be left empty and not turned into the folder itself, or an option that
    // was not given would look as if it had been.
    resolvePaths(options, "/");
    EXPECT_EQ("-", options.keyFile);
    EXPECT_TRUE(options.ctrlDir.empty()) << "the console's default stays";
}

// Each command's row: found by the word that names it, or only by its option,
// and run by its own handler. Help and version only print, before anything is
// set up.
TEST(CommandTableTest, EachCommandIsDispatchedToItsOwnRow) {
    const struct {
        Command command;
        const char* word;  // nullptr: no word names it
        Handler::Run run;  // nullptr: it only prints
    } cases[] = {
        {Command::Help, "help", nullptr},           {Command::Version, nullptr, nullptr},
        {Command::Scan, "scan", runScanCommand},    {Command::Join, "join", runJoinCommand},
        {Command::Keep, "keep", runKeepCommand},    {Command::Status, "status", runStatusCommand},
        {Command::Leave, "leave", runLeaveCommand}, {Command::Probe, "probe", runProbeCommand},
    };
    ASSERT_EQ(sizeof cases / sizeof cases[0], commandTable().size());
    for (const auto& c : cases) {
        const CommandRow& row = commandRow(c.command);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(c.command, row.command);
        EXPECT_EQ(c.run, row.handler.run);
        EXPECT_EQ(c.run == nullptr, row.handler.print != nullptr) << "one handler, of one kind";
        EXPECT_EQ(c.word != nullptr ? &row : nullptr, findCommand(row.name));
        if (c.word == nullptr) {
            continue;
        }
        std::vector<const char*> args = {c.word};
        if (row.operand == Operand::Ssid) {
            args.push_back("Net");
        }
        Options options;
        std::string error;
        ASSERT_TRUE(parse(args, options, error)) << error;
        EXPECT_EQ(c.command, options.command);
    }
    EXPECT_EQ(nullptr, findCommand("version")) << "only --version names it";
}

// What a command needs and how its run ends, as the prerequisites, the set-up
// and main read it from the row.
TEST(CommandTableTest, TheTraitsOfEachCommand) {
    const struct {
        Command command;
        Operand operand;
        InterfaceUse interfaceUse;
        LogUse log;
        SignalStop signalStop;
    } cases[] = {
        {Command::Scan, Operand::None, InterfaceUse::OnlyReads, LogUse::Writes, SignalStop::EndsTheRun},
        {Command::Join, Operand::Ssid, InterfaceUse::Changes, LogUse::Writes, SignalStop::EndsTheRun},
        {Command::Keep, Operand::Ssid, InterfaceUse::Changes, LogUse::Writes, SignalStop::IsItsEnd},
        {Command::Status, Operand::None, InterfaceUse::OnlyReads, LogUse::None, SignalStop::EndsTheRun},
        {Command::Leave, Operand::None, InterfaceUse::Changes, LogUse::Writes, SignalStop::EndsTheRun},
        {Command::Probe, Operand::Ssid, InterfaceUse::Changes, LogUse::Writes, SignalStop::EndsTheRun},
    };
    for (const auto& c : cases) {
        const CommandRow& row = commandRow(c.command);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(c.operand, row.operand);
        EXPECT_EQ(c.interfaceUse, row.interfaceUse);
        EXPECT_EQ(c.log, row.log);
        EXPECT_EQ(c.signalStop, row.signalStop);
    }
}

// The usage names the commands of the table, each with its synopsis and its
// help, and the refusals list those the help lists.
TEST(CommandTableTest, TheUsageIsMadeFromTheTable) {
    std::ostringstream usage;
    printUsage(usage, "/log");
    const std::string help = usage.str();
    const std::string synopsis = help.substr(0, help.find("\n\n"));
    std::string::size_type start = 0;
    std::string::size_type end;
    while ((end = synopsis.find('\n', start)) != std::string::npos) {
        const std::string line = synopsis.substr(start, end - start);
        EXPECT_LE(line.size(), 2u + 80u) << line;
        EXPECT_TRUE(line == "Usage:" || line.compare(0, 15, "  wifi-connect ") == 0 ||
                    line.compare(0, 15, std::string(15, ' ')) == 0)
            << line;
        start = end + 1;
    }
    for (const CommandRow& row : commandTable()) {
        SCOPED_TRACE(row.name);
        const bool isListed = row.spelling == Spelling::Word;
        EXPECT_EQ(
            isListed,
            synopsis.find(std::string("[--interface NAME] ") + row.name + " ") != std::string::npos ||
                synopsis.find(std::string("[--interface NAME] ") + row.name + "\n") != std::string::npos);
        if (isListed) {
            const std::string firstLine = std::string(row.help).substr(0, std::string(row.help).find('\n'));
            // "  scan   lists ...": the help from the column after the longest name.
            const std::string lead =
                "\n  " + std::string(row.name) + std::string(7 - std::strlen(row.name), ' ');
            EXPECT_NE(std::string::npos, help.find(lead + firstLine));
        }
    }
    EXPECT_THAT(synopsis, HasSubstr("\n  wifi-connect --help | --version\n"));

    Options options;
    std::string error;
    EXPECT_FALSE(parse({"connect"}, options, error));
    EXPECT_EQ("unknown command \"connect\" (scan, join, keep, status, leave or probe)", error);
    EXPECT_FALSE(parse({"--json"}, options, error));
    EXPECT_EQ("no command given (scan, join, keep, status, leave or probe)", error);
    EXPECT_FALSE(parse({"version"}, options, error));
    EXPECT_THAT(error, HasSubstr("unknown command \"version\""));
}

}  // namespace
}  // namespace wificonnect
