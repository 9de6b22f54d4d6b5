// Escaping, JSON strings and the small formatting helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "reports/json.h"
#include "reports/text.h"

namespace wificonnect {
namespace {

// Feeds fixed names, addresses, masks and records to the text and JSON helpers and compares what
// comes back with literal expected strings. The first tests walk small tables through one helper
// at a time. The later ones fill scan and join records by hand, print them into string streams,
// and then look for fragments, parse the result or compare it whole. The tests share no state, so
// they can run in any order.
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
    // Well-formed UTF-8 has to survive the round trip unchanged. In the ill-formed rows each
    // offending byte turns into its own U+FFFD, so the two bytes e2 82 come back as two
    // replacement characters, not one.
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
        // Both bounds are needed whichever way plain char is signed: a byte above 0x7f is negative
        // if signed and fails the first test, or fails the second if unsigned. DEL (0x7f) has to
        // be escaped too.
        for (char ch : json) {
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f);
        }
        // Decoding goes through an independent parser, so an escape that is valid ASCII but means
        // another character is still caught.
        EXPECT_EQ(c.decoded, nlohmann::json::parse(json).get<std::string>());
    }
}

TEST(TextTest, AddressesMasksAndBars) {
    // Bytes below 0x10 must keep their leading zero in a MAC address, while the decimal parts of
    // an IPv4 address are not padded.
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

    // Five cells of 20 percent each, rounded up: 20 fills one cell, 21 already fills two, and 99
    // fills all five. Zero fills none, and values above 100 stay at five.
    struct Bar {
        UINT8 percent;
        const char* bar;
    } bars[] = {{1, "[#....]"},  {20, "[#....]"},  {21, "[##...]"}, {60, "[###..]"},
                {99, "[#####]"}, {100, "[#####]"}, {0, "[.....]"},  {255, "[#####]"}};
    for (const Bar& b : bars) {
        // The cast makes a failure message show the percentage as a number; a UINT8 would be
        // streamed as a character.
        EXPECT_EQ(b.bar, signalBar(b.percent)) << int(b.percent);
    }
}

TEST(TextTest, TheNameOfAScanRecordIsBoundedByItsArray) {
    WiFiScanCmdResult record;
    // The bytes after the name are 'x' as well, so a copy that ran on until a terminator would
    // return more than 32 characters.
    std::memset(&record, 'x', sizeof(record));  // no terminator anywhere
    EXPECT_EQ(std::string(32, 'x'), ssidOf(record));
    // With a terminator inside the array, the name ends there and the rest of the array is
    // ignored.
    record.m_SSID[3] = '\0';
    EXPECT_EQ("xxx", ssidOf(record));
}

TEST(TextTest, TheJoinSummaryShowsANonContiguousMaskWhole) {
    WiFiIPConfig config;
    // Zeroing also clears m_IsDHCP, which the "(not from DHCP)" text and the false "dhcp" field
    // below depend on.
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
    // The -1 of a mask without a prefix must not leak into the document as a number; it becomes
    // null.
    EXPECT_TRUE(doc["ip"]["prefix"].is_null());
    EXPECT_TRUE(doc["bssid"].is_null());
    EXPECT_EQ(false, doc["ip"]["dhcp"]);
}

// The documents byte for byte, as scripts that do not parse JSON read them:
// the order of the fields, the escapes, the decimals, null for what is not known.
TEST(TextTest, JsonDocumentsKeepTheirBytes) {
    WiFiScanCmdResult a;
    std::memset(&a, 0, sizeof(a));
    // Nine bytes: ESC, "[2J", a quote, "q", a backslash and the two bytes of U+041E. The memset
    // before it leaves the byte after them zero, which ends the name.
    std::memcpy(a.m_SSID, "\x1b[2J\"q\\\xd0\x9e", 9);
    const UINT8 b1[6] = {2, 0, 0, 0, 0, 1};
    std::memcpy(a.m_BSSID, b1, 6);
    a.m_RSSI = 77;
    ScanRow r1;
    r1.record = a;
    r1.security = securityFromFlags("[WPA2-PSK-CCMP][ESS]");
    r1.hasFlags = true;
    r1.flags = "[WPA2-PSK-CCMP][ESS]";
    ScanRow r2;
    r2.record = a;
    r2.record.m_SSID[0] = 'Z';
    // Nothing else in r2 is set beyond the record, so it prints as "open" with null flags, and the
    // ad hoc mark turns "infrastructure" to false.
    r2.security.adhoc = true;
    std::ostringstream os;
    // All the documents go into one stream, each ending in a newline, so the comparison also
    // covers how they are separated. The empty list still prints its "access_points" array.
    printScanJson(os, {r1, r2});
    printScanJson(os, {});
    WiFiIPConfig config;
    std::memset(&config, 0, sizeof(config));
    const UINT8 address[4] = {10, 1, 2, 3}, mask[4] = {255, 255, 252, 0}, odd[4] = {255, 0, 255, 0};
    std::memcpy(config.m_IPAddress, address, 4);
    std::memcpy(config.m_SubNet, mask, 4);
    config.m_IsDHCP = TRUE;
    JoinSummary summary;
    summary.ssid = "Caf\xc3\xa9";
    summary.hasBssid = true;
    std::memcpy(summary.bssid, b1, 6);
    summary.security = "wpa3-sae";
    summary.adhoc = true;
    summary.hidden = true;
    // Three decimals are printed, and this value is expected as 1.234, not 1.235.
    summary.seconds = 1.2345;
    printJoinJson(os, summary, config);
    // Only the mask changes, so the address and the DHCP flag carry over into the next document.
    // Its prefix goes from 22 (8 + 8 + 6) to null while the netmask is still printed.
    std::memcpy(config.m_SubNet, odd, 4);
    JoinSummary plain;
    // Just the name is set, which pins the defaults: null bssid, "open", "infrastructure", not
    // hidden and 0.000 seconds.
    plain.ssid = "n";
    printJoinJson(os, plain, config);
    printErrorJson(os, "timeout", "x\"y\x01");
    EXPECT_EQ(
        "{\"access_points\":[{\"ssid\":\"\\u001b[2J\\\"q\\\\\\u041e\",\"ssid_hex\":\"1b5b324a22715cd09e\","
        "\"bssid\":\"02:00:00:00:00:01\",\"signal\":77,\"security\":\"wpa2-psk\",\"infrastructure\":true,"
        "\"flags\":\"[WPA2-PSK-CCMP][ESS]\"},{\"ssid\":\"Z[2J\\\"q\\\\\\u041e\",\"ssid_hex\":"
        "\"5a5b324a22715cd09e\","
        "\"bssid\":\"02:00:00:00:00:01\",\"signal\":77,\"security\":\"open\",\"infrastructure\":false,"
        "\"flags\":null}]}\n"
        "{\"access_points\":[]}\n"
        "{\"ssid\":\"Caf\\u00e9\",\"ssid_hex\":\"436166c3a9\",\"bssid\":\"02:00:00:00:00:01\",\"security\":"
        "\"wpa3-sae\","
        "\"network\":\"adhoc\",\"hidden\":true,\"seconds\":1.234,\"ip\":{\"dhcp\":true,\"address\":\"10.1.2."
        "3\","
        "\"prefix\":22,\"netmask\":\"255.255.252.0\",\"broadcast\":\"0.0.0.0\",\"gateway\":\"0.0.0.0\","
        "\"dns\":\"0.0.0.0\",\"dhcp_server\":\"0.0.0.0\"}}\n"
        "{\"ssid\":\"n\",\"ssid_hex\":\"6e\",\"bssid\":null,\"security\":\"open\",\"network\":"
        "\"infrastructure\","
        "\"hidden\":false,\"seconds\":0.000,\"ip\":{\"dhcp\":true,\"address\":\"10.1.2.3\",\"prefix\":null,"
        "\"netmask\":\"255.0.255.0\",\"broadcast\":\"0.0.0.0\",\"gateway\":\"0.0.0.0\",\"dns\":\"0.0.0.0\","
        "\"dhcp_server\":\"0.0.0.0\"}}\n"
        "{\"status\":\"timeout\",\"error\":\"x\\\"y\\u0001\"}\n",
        os.str());
}

}  // namespace
}  // namespace wificonnect
