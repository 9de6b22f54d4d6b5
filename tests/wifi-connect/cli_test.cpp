// Command lines, good and bad.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "cli.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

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
        {{"keep", "a", "--psk-file", "p", "--wep-key-file", "k"}, "--psk-file is for WPA networks"},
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
    ASSERT_TRUE(parse(
        {"--ctrl-dir", "/run/x", "join", "--bssid=0A:1b:2C:3d:4E:5f", "--hidden", "--adhoc", "--shared",
         "--wep-key-file", "-", "--timeout", "2.5", "--json", "--dhcp-script", "/x/s", "--", "-dash net"},
        options, error))
        << error;
    EXPECT_EQ(Command::Join, options.command);
    EXPECT_EQ("-dash net", options.ssid);
    ASSERT_TRUE(options.hasBssid);
    const UINT8 expected[6] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    EXPECT_EQ(0, std::memcmp(expected, options.bssid, 6));
    EXPECT_TRUE(options.hidden && options.adhoc && options.shared && options.json);
    EXPECT_TRUE(options.hasKeyFile);
    EXPECT_EQ("-", options.keyFile);
    EXPECT_EQ(2500, options.timeout.count());
    EXPECT_EQ("/run/x", options.ctrlDir);
    EXPECT_EQ("/x/s", options.dhcpScript);
}

TEST(CliTest, APassphraseFileIsTakenForAJoin) {
    Options options;
    std::string error;
    ASSERT_TRUE(
        parse({"join", "\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", "--psk-file=-"}, options, error))
        << error;
    EXPECT_TRUE(options.hasPskFile);
    EXPECT_EQ("-", options.pskFile);
    EXPECT_FALSE(options.hasKeyFile);
}

TEST(CliTest, DefaultsAndScanOptions) {
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"join", "Net"}, options, error)) << error;
    EXPECT_EQ(30000, options.timeout.count());
    EXPECT_FALSE(options.hasKeyFile || options.hasBssid || options.hidden || options.adhoc ||
                 options.shared || options.json);
    EXPECT_TRUE(options.ctrlDir.empty());

    // keep takes join's options.
    ASSERT_TRUE(parse({"keep", "Net", "--psk-file", "-", "--timeout", "20", "--json"}, options, error))
        << error;
    EXPECT_EQ(Command::Keep, options.command);
    EXPECT_EQ("Net", options.ssid);
    EXPECT_TRUE(options.hasPskFile && options.json);
    EXPECT_EQ(20000, options.timeout.count());

    ASSERT_TRUE(parse({"scan", "--repeat", "3", "--interval", "0.5", "--json"}, options, error)) << error;
    EXPECT_EQ(Command::Scan, options.command);
    EXPECT_EQ(3u, options.repeat);
    EXPECT_EQ(500, options.interval.count());
    EXPECT_TRUE(options.json);
}

TEST(CliTest, HelpWinsAnywhereAndNamesTheLogFile) {
    for (std::vector<const char*> args : {std::vector<const char*>{"--help"},
                                          {"join", "Net", "-h"},
                                          {"help"},
                                          {"scan", "--json", "--help"}}) {
        Options options;
        std::string error;
        ASSERT_TRUE(parse(args, options, error)) << error;
        EXPECT_EQ(Command::Help, options.command);
    }
    std::ostringstream usage;
    printUsage(usage, logPathFor("/home/me/work"));
    EXPECT_THAT(usage.str(), HasSubstr("Log: /home/me/work/data/log.txt"));
    EXPECT_THAT(usage.str(), HasSubstr("wifi-connect join SSID [--bssid MAC] [--hidden] [--adhoc] "
                                       "[--wep-key-file FILE|-]"));
    EXPECT_THAT(usage.str(), HasSubstr("Exit codes: 0 done, 1 failed, 2 usage error, 3 timed out."));
    EXPECT_EQ("/data/log.txt", logPathFor("/"));
}

}  // namespace
}  // namespace wificonnect
