/*
 * Table-driven checks of how one tab-separated scan result line becomes a scanEntry: address,
 * frequency as a channel, level as a signed signal, flags as an encryption bit, and escaped text
 * as the network name. line() builds well-formed text with chosen fields varied, kLines pairs each
 * text with the expected fields, and one parameterised test runs over the whole table. The
 * separate tests cover flag words, lines cut at each position of their escapes, a null line, and
 * the address parser called directly.
 */
#include "scanEntry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The bytes of the address that line() spells. The text mixes ab and CD, so both letter cases of
// hex digits are parsed.
const unsigned char kMac[6] = {0x02, 0x00, 0x00, 0xab, 0xCD, 0x0f};

// One input with the fields it must give. A refused line expects an empty name and zeros, so
// nothing decoded before the fault may remain: the row with the unknown escape expects an empty
// name, not "ab".
struct Line {
    const char* name;
    std::string text;
    bool isValid;
    std::string ssid;  // decoded bytes
    int rssi;
    int channel;
    bool isWep;
};

// Joins the fields in the order address, frequency, level, flags, ssid, although the ssid is the
// first parameter. With the defaults a row expects signal -50 and, for 2437 MHz, channel 6.
std::string line(const std::string& ssid, const std::string& level = "-50",
                 const std::string& flags = "[ESS]", const std::string& frequency = "2437") {
    return "02:00:00:ab:CD:0f\t" + frequency + "\t" + level + "\t" + flags + "\t" + ssid;
}

// The signal rows fix how a level is read. 208 is taken as an unsigned byte, 208 - 256 = -48; 92
// gives 92 - 256 = -164, which clamps to -128; 63 stays as it is and 1000 clamps to 127. A number
// that matches no channel, such as 2400, keeps the line valid with channel 0, while text that is
// not a number refuses the whole line.
const Line kLines[] = {
    {"plain", line("cafe"), true, "cafe", -50, 6, false},
    {"hidden network, empty ssid", line(""), true, "", -50, 6, false},
    {"blanks and punctuation", line(" a b~!"), true, " a b~!", -50, 6, false},
    {"backslash and quote", line("a\\\\b\\\"c"), true, "a\\b\"c", -50, 6, false},
    {"escape, newline, return, tab", line("\\e\\n\\r\\t"), true, "\x1b\n\r\t", -50, 6, false},
    {"hex, both cases", line("\\x01\\xfF\\x7e"), true, "\x01\xff\x7e", -50, 6, false},
    {"32 bytes", line(std::string(32, 'N')), true, std::string(32, 'N'), -50, 6, false},
    {"32 bytes all escaped", line([] {
         std::string ssid;
         // Each turn adds four characters that decode to one byte. The 128 characters must pass as
         // a 32-byte name, so the limit counts decoded bytes and not the length of the text.
         for (int i = 0; i < 32; ++i) {
             ssid += "\\xc3";
         }
         return ssid;
     }()),
     true, std::string(32, '\xc3'), -50, 6, false},
    {"33 bytes", line(std::string(33, 'N')), false, "", 0, 0, false},
    {"NUL byte", line("ab\\x00cd"), false, "", 0, 0, false},
    {"unknown escape", line("ab\\qcd"), false, "", 0, 0, false},
    {"cut escape", line("abcd\\"), false, "", 0, 0, false},
    {"cut hex escape", line("abcd\\x4"), false, "", 0, 0, false},
    {"bad hex escape", line("ab\\xg1"), false, "", 0, 0, false},
    {"raw tab in ssid", line("ab\tcd"), false, "", 0, 0, false},
    {"raw byte over 126", line("caf\xc3\xa9"), false, "", 0, 0, false},
    {"WEP", line("w", "-50", "[WEP][ESS]"), true, "w", -50, 6, true},
    {"WPA2 is encrypted too", line("w", "-50", "[WPA2-PSK-CCMP][ESS]"), true, "w", -50, 6, true},
    {"no flags", line("w", "-50", ""), true, "w", -50, 6, false},
    {"signal -100", line("s", "-100"), true, "s", -100, 6, false},
    {"signal 0", line("s", "0"), true, "s", 0, 6, false},
    {"signal 63 stays", line("s", "63"), true, "s", 63, 6, false},
    {"signal 92 as unsigned is below -128", line("s", "92"), true, "s", -128, 6, false},
    {"signal 208 is unsigned -48", line("s", "208"), true, "s", -48, 6, false},
    {"signal 255 is unsigned -1", line("s", "255"), true, "s", -1, 6, false},
    {"signal -200 clamps", line("s", "-200"), true, "s", -128, 6, false},
    {"signal 1000 clamps", line("s", "1000"), true, "s", 127, 6, false},
    {"signal not a number", line("s", "-5x"), false, "", 0, 0, false},
    {"signal missing", line("s", ""), false, "", 0, 0, false},
    {"signal far too long", line("s", "-99999999999999999999"), false, "", 0, 0, false},
    {"channel 1", line("c", "-50", "[ESS]", "2412"), true, "c", -50, 1, false},
    {"channel 13", line("c", "-50", "[ESS]", "2472"), true, "c", -50, 13, false},
    {"channel 14", line("c", "-50", "[ESS]", "2484"), true, "c", -50, 14, false},
    {"channel 36", line("c", "-50", "[ESS]", "5180"), true, "c", -50, 36, false},
    {"channel 165", line("c", "-50", "[ESS]", "5825"), true, "c", -50, 165, false},
    {"unknown frequency", line("c", "-50", "[ESS]", "2400"), true, "c", -50, 0, false},
    {"frequency not a number", line("c", "-50", "[ESS]", "24x2"), false, "", 0, 0, false},
    {"frequency negative", line("c", "-50", "[ESS]", "-2412"), false, "", 0, 0, false},
    {"heading", "bssid / frequency / signal level / flags / ssid", false, "", 0, 0, false},
    {"empty", "", false, "", 0, 0, false},
    {"ssid field missing", "02:00:00:ab:CD:0f\t2437\t-50\t[ESS]", false, "", 0, 0, false},
    {"only bssid", "02:00:00:ab:CD:0f", false, "", 0, 0, false},
    {"bad mac digit", "02:00:00:ab:CG:0f\t2437\t-50\t[ESS]\tx", false, "", 0, 0, false},
    {"mac with dashes", "02-00-00-ab-CD-0f\t2437\t-50\t[ESS]\tx", false, "", 0, 0, false},
    {"mac too short", "02:00:00:ab:CD:0\t2437\t-50\t[ESS]\tx", false, "", 0, 0, false},
    {"mac too long", "02:00:00:ab:CD:0f0\t2437\t-50\t[ESS]\tx", false, "", 0, 0, false},
};

class ScanEntryLine : public ::testing::TestWithParam<Line> {};

TEST_P(ScanEntryLine, Parses) {
    const Line& c = GetParam();
    scanEntry entry(c.text.c_str());
    EXPECT_EQ(c.isValid, entry.m_isValid);
    // The last byte has to be NUL whatever was parsed, because the string conversion on the next
    // line needs a terminator inside the array.
    EXPECT_EQ('\0', entry.m_ssid[sizeof entry.m_ssid - 1]);
    EXPECT_EQ(c.ssid, std::string(entry.m_ssid));
    EXPECT_EQ(c.rssi, entry.m_rssi);
    EXPECT_EQ(c.channel, entry.m_channel);
    EXPECT_EQ(c.isWep, entry.m_wepEnabled);
    const unsigned char zero[6] = {};
    // For a refused line the address must be zero even where the address field itself was well
    // formed, as in the row whose ssid field is missing.
    EXPECT_EQ(0, std::memcmp(c.isValid ? kMac : zero, entry.m_mac_addr, 6));
    // The string comparison above stops at the first NUL, so the whole array is compared here to
    // find decoded bytes left behind it.
    if (!c.isValid) {
        EXPECT_EQ(std::string(sizeof entry.m_ssid, '\0'), std::string(entry.m_ssid, sizeof entry.m_ssid));
    }
}

// Test names may hold only letters, digits and underscores, so "signal -100" becomes
// "signal__100". Two row names that differ only in punctuation would collide, and GoogleTest
// requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Lines, ScanEntryLine, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<Line>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 // The cast matters where char is signed: isalnum is undefined for
                                 // negative values other than EOF.
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// m_wepEnabled carries the privacy bit: every kind of encryption, as the
// supplicant's flags show it, and nothing else.
TEST(ScanEntry, EncryptedByTheFlags) {
    // The unencrypted rows include near misses: WPS starts like WPA and WEPX starts like WEP, yet
    // neither may set the bit. OWE-TRANS-OPEN is open too, while the row with WPA2-OWE-CCMP is
    // encrypted.
    const struct {
        const char* flags;
        bool isEncrypted;
    } rows[] = {
        {"[WEP][ESS]", true},
        {"[WPA2-PSK-CCMP][ESS]", true},
        {"[WPA2-EAP-CCMP][ESS]", true},
        {"[WPA2-SAE-CCMP][ESS]", true},
        {"[WPA2-PSK+SAE-CCMP][ESS][WPS]", true},
        {"[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]", true},
        {"[WPA-PSK-TKIP][ESS]", true},
        {"[WPA2-OWE-CCMP][OWE-TRANS][ESS]", true},
        {"[WPA2-EAP-SUITE-B-192-GCMP-256][ESS]", true},
        {"[WPA2-FT/PSK-CCMP][ESS]", true},
        {"[WPA-?][ESS]", true},
        {"[RSN-SAE-CCMP][MESH]", true},
        {"[OSEN-OSEN-CCMP][ESS]", true},
        {"[WEP][IBSS]", true},
        {"[ESS]", false},
        {"[IBSS]", false},
        {"", false},
        {"[ESS][WPS]", false},
        {"[WPS-PBC][ESS][P2P]", false},
        {"[OWE-TRANS-OPEN][ESS]", false},
        {"[ESS][HS20][UTF-8]", false},
        {"[ESS][WEPX]", false},
    };
    for (const auto& row : rows) {
        scanEntry entry(line("x", "-50", row.flags).c_str());
        // Validity comes first: a refused line also leaves the bit false, so the unencrypted rows
        // would otherwise pass for the wrong reason.
        ASSERT_TRUE(entry.m_isValid) << row.flags;
        EXPECT_EQ(row.isEncrypted, entry.m_wepEnabled) << row.flags;
    }
    // A name is no flag.
    for (const char* name : {"WEP", "[WEP]", "[WPA2-PSK-CCMP]"}) {
        // The flag text sits in the ssid field here, so a search over the whole line would find it
        // and give the wrong answer.
        scanEntry entry(line(name, "-50", "[ESS]").c_str());
        EXPECT_FALSE(entry.m_wepEnabled) << name;
    }
}

// A line cut inside an escape (a reply cut short) is refused, not misread.
TEST(ScanEntry, LineCutInsideAnEscapeIsInvalid) {
    std::string full = line(std::string(24, 'a') + "\\x41\\x42\\x43\\x44\\x45\\x46");
    // The last 24 characters are six escapes of four characters each. The first cut falls just
    // before the first backslash and leaves the 24 plain letters, which is a valid line.
    for (std::size_t cut = full.size() - 24; cut < full.size(); ++cut) {
        scanEntry entry(full.substr(0, cut).c_str());
        // Finds the last backslash kept by the cut. An escape that starts at slash ends at slash +
        // 4, so a cut one to three characters after the backslash is inside it, and a cut exactly
        // at slash + 4 leaves it whole and the line valid.
        const std::size_t slash = full.rfind('\\', cut - 1);
        const bool endsInsideEscape = slash != std::string::npos && slash + 4 > cut;
        EXPECT_EQ(!endsInsideEscape, entry.m_isValid) << full.substr(0, cut);
    }
}

TEST(ScanEntry, NullLineIsInvalid) {
    scanEntry entry(nullptr);
    EXPECT_FALSE(entry.m_isValid);
    EXPECT_EQ('\0', entry.m_ssid[0]);
}

TEST(ScanEntry, ParseMacAddressIsStrict) {
    scanEntry entry("");
    EXPECT_TRUE(entry.parseMacAddress("02:00:00:ab:CD:0f"));
    EXPECT_EQ(0, std::memcmp(kMac, entry.m_mac_addr, 6));
    // The last two texts have the right 17 characters but their colons in the wrong places, so a
    // check of the length alone would let them through.
    for (const char* bad :
         {"", "02:00:00:ab:CD:0", "02:00:00:ab:CD:0f:", "02:00:00:ab:CD:0f ", "02:00:00:ab:CD-0f",
          "02:00:00:ab:CD:0g", "2:00:00:ab:CD:0f0", "0200:00:ab:CD:0f:"}) {
        EXPECT_FALSE(entry.parseMacAddress(bad)) << bad;
        EXPECT_EQ(0, std::memcmp(kMac, entry.m_mac_addr, 6)) << "a refused text leaves the address alone";
    }
    EXPECT_FALSE(entry.parseMacAddress(nullptr));
}

}  // namespace
