// Escaping, JSON strings and the small formatting helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "reports/json.h"
#include "reports/text.h"

namespace wificonnect {
namespace {

TEST(TextTest, TerminalEscapingLeavesOnlyPrintableAscii) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"Plain Net-5_G", "Plain Net-5_G"},
        {"", ""},
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
        {"a\rb\nc\td\be", "a\\x0db\\x0ac\\x09d\\x08e"},
        {"\x9b"
         "31m",
         "\\x9b31m"},  // the 8-bit CSI
        {"back\\slash", "back\\\\slash"},
        {"\\x41", "\\\\x41"},  // cannot pass for an escaped byte
        {"caf\xc3\xa9", "caf\\xc3\\xa9"},
        {std::string("nul\0in", 6), "nul\\x00in"},
        {"\x7f\xff", "\\x7f\\xff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, escapeForTerminal(c.in));
    }
}

TEST(TextTest, JsonStringsAreAsciiAndDecodeToTheName) {
    struct Case {
        std::string in;
        std::string decoded;  // what a JSON parser reads back
    } cases[] = {
        {"plain", "plain"},
        {"quote\" back\\", "quote\" back\\"},
        {"\x01\x1f\x7f", "\x01\x1f\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe2\x80\xae"
         "evil",
         "\xe2\x80\xae"
         "evil"},                                  // right-to-left override, escaped
        {"\xf0\x9f\x93\xb6", "\xf0\x9f\x93\xb6"},  // surrogate pair
        {"\xff", "\xef\xbf\xbd"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong '/'
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate in UTF-8
        {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},                  // cut short
    };
    for (const Case& c : cases) {
        std::string json = jsonString(c.in);
        SCOPED_TRACE(json);
        for (char ch : json) {
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f);
        }
        EXPECT_EQ(c.decoded, nlohmann::json::parse(json).get<std::string>());
    }
}

TEST(TextTest, AddressesMasksAndBars) {
    const UINT8 mac[6] = {0x02, 0xab, 0x00, 0x10, 0xff, 0x01};
    EXPECT_EQ("02:ab:00:10:ff:01", formatMac(mac));
    const UINT8 ip[4] = {10, 0, 255, 1};
    EXPECT_EQ("10.0.255.1", formatIPv4(ip));

    struct Mask {
        UINT8 bytes[4];
        int prefix;
    } masks[] = {
        {{255, 255, 255, 0}, 24},   {{255, 255, 255, 255}, 32}, {{0, 0, 0, 0}, 0},
        {{255, 255, 240, 0}, 20},   {{255, 0, 255, 0}, -1},     {{0, 255, 255, 255}, -1},
        {{255, 255, 255, 254}, 31},
    };
    for (const Mask& m : masks) {
        EXPECT_EQ(m.prefix, prefixLength(m.bytes)) << formatIPv4(m.bytes);
    }

    struct Bar {
        UINT8 percent;
        const char* bar;
    } bars[] = {{1, "[#....]"},  {20, "[#....]"},  {21, "[##...]"}, {60, "[###..]"},
                {99, "[#####]"}, {100, "[#####]"}, {0, "[.....]"},  {255, "[#####]"}};
    for (const Bar& b : bars) {
        EXPECT_EQ(b.bar, signalBar(b.percent)) << int(b.percent);
    }
}

TEST(TextTest, TheNameOfAScanRecordIsBoundedByItsArray) {
    WiFiScanCmdResult record;
    std::memset(&record, 'x', sizeof(record));  // no terminator anywhere
    EXPECT_EQ(std::string(32, 'x'), ssidOf(record));
    record.m_SSID[3] = '\0';
    EXPECT_EQ("xxx", ssidOf(record));
}

TEST(TextTest, TheJoinSummaryShowsANonContiguousMaskWhole) {
    WiFiIPConfig config;
    std::memset(&config, 0, sizeof(config));
    const UINT8 address[4] = {10, 1, 2, 3}, mask[4] = {255, 0, 255, 0};
    std::memcpy(config.m_IPAddress, address, 4);
    std::memcpy(config.m_SubNet, mask, 4);
    JoinSummary summary;
    summary.ssid = "n";
    std::ostringstream text, json;
    printJoinText(text, summary, config);
    printJoinJson(json, summary, config);
    EXPECT_NE(std::string::npos, text.str().find("address      10.1.2.3/255.0.255.0\n"));
    EXPECT_NE(std::string::npos, text.str().find("(not from DHCP)"));
    nlohmann::json doc = nlohmann::json::parse(json.str());
    EXPECT_TRUE(doc["ip"]["prefix"].is_null());
    EXPECT_TRUE(doc["bssid"].is_null());
    EXPECT_EQ(false, doc["ip"]["dhcp"]);
}

}  // namespace
}  // namespace wificonnect
