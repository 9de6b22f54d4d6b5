// Bad "SCAN_RESULTS" replies through the whole scan path: the real supplicant
// console on a stand-in supplicant, the real scan-line parser, the adapter's
// list. Each row is one reply the supplicant could send after an earlier scan
// had stored one access point; the row names the access points that must come
// back. Nothing may be read past a buffer (the sanitizer build runs this too)
// and the stored access point must survive every reply that does not show it.
#include <cstdio>
#include <string>
#include <vector>

#include "AdapterFixture.h"

namespace wctest {
namespace {

const std::string KNOWN = apLine("02:00:00:00:00:aa", -50, "[WEP][ESS]", "known");
const std::string HEADING = SCAN_HEADING;

std::string numberedAPLine(int number, std::size_t ssidLength = 8) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ap%02d", number);
    std::string ssid = std::string(prefix) + std::string(ssidLength > 4 ? ssidLength - 4 : 0, '-');
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:00:00:00:01:%02x", number);
    return apLine(mac, -60, "[ESS]", ssid.substr(0, ssidLength));
}

std::string ssidOf(const std::string& line) {
    std::string text = line.substr(line.rfind('\t') + 1);
    return text.substr(0, text.size() - 1);
}

// A reply of exactly `total` bytes made of whole access-point lines, and the
// names of those whose line ends within the first `limit` bytes.
struct Sized {
    std::string reply;
    std::vector<std::string> fitting;
};

Sized sizedReply(std::size_t total, std::size_t limit) {
    Sized s{HEADING, {}};
    int n = 0;
    while (total - s.reply.size() > 2 * 66) {
        std::string line = numberedAPLine(n++, 20);
        s.reply += line;
        if (s.reply.size() <= limit) {
            s.fitting.push_back(ssidOf(line));
        }
    }
    // Two last lines share what is left (each 39 to 66 bytes: names of 5 to 32).
    std::size_t left = total - s.reply.size();
    std::size_t first = left / 2;
    for (std::size_t length : {first, left - first}) {
        std::string line = numberedAPLine(n++, length - 34);
        s.reply += line;
        if (s.reply.size() <= limit) {
            s.fitting.push_back(ssidOf(line));
        }
    }
    return s;
}

struct ReplyCase {
    const char* name;
    std::string reply;
    std::vector<std::string> expected;  // names in list order; "known" is the stored one
    std::size_t size = 0;               // the reply's length where it matters
};

std::vector<ReplyCase> cases() {
    std::vector<ReplyCase> rows;
    rows.push_back({"empty reply", "", {"known"}});
    rows.push_back({"heading only", HEADING, {"known"}});
    rows.push_back({"heading without its newline", HEADING.substr(0, HEADING.size() - 1), {"known"}});

    // The console's buffer holds 2047 bytes and the terminator.
    Sized fits = sizedReply(2047, 2047);
    std::vector<std::string> all = {"known"};
    all.insert(all.end(), fits.fitting.begin(), fits.fitting.end());
    rows.push_back({"2047 bytes: fits whole", fits.reply, all, 2047});
    Sized over = sizedReply(2048, 2047);
    std::vector<std::string> allButLast = {"known"};
    allButLast.insert(allButLast.end(), over.fitting.begin(), over.fitting.end());
    rows.push_back({"2048 bytes: the last line is dropped whole", over.reply, allButLast, 2048});
    Sized twice = sizedReply(4096, 2047);
    std::vector<std::string> firstHalf = {"known"};
    firstHalf.insert(firstHalf.end(), twice.fitting.begin(), twice.fitting.end());
    rows.push_back({"4096 bytes: only the lines within 2047 bytes", twice.reply, firstHalf, 4096});

    // Lines are read whole, however long (the adapter's own tests have the
    // realistic ones); only the reply's size bounds them.
    const std::string flags99 = "[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP][ESS]";  // 39 characters
    const std::string line100 = apLine("02:00:00:00:02:02", -60, flags99 + "x", std::string(32, 'o'));
    const std::string line300 = apLine("02:00:00:00:02:03", -60, std::string(240, 'f'), std::string(32, 'p'));
    const std::string line1960 =
        apLine("02:00:00:00:02:04", -60, std::string(1900, 'f'), std::string(32, 'q'));
    rows.push_back({"a line of 100 characters is read whole",
                    HEADING + line100 + numberedAPLine(1),
                    {"known", std::string(32, 'o'), "ap01----"}});
    rows.push_back({"a line of 300 characters is read whole",
                    HEADING + numberedAPLine(1) + line300 + numberedAPLine(2),
                    {"known", "ap01----", std::string(32, 'p'), "ap02----"}});
    rows.push_back(
        {"a line of 1960 characters is read whole", HEADING + line1960, {"known", std::string(32, 'q')}});
    rows.push_back({"a line ending past 2047 bytes is dropped whole",
                    HEADING + numberedAPLine(1) + line1960 + numberedAPLine(2),
                    {"known", "ap01----"}});

    rows.push_back({"control and high bytes in a name",
                    HEADING + numberedAPLine(1) + apLine("02:00:00:00:03:01", -60, "[ESS]", "a\x01\x1f\x7f") +
                        apLine("02:00:00:00:03:02", -60, "[ESS]", "caf\xc3\xa9") + numberedAPLine(2),
                    {"known", "ap01----", "ap02----"}});
    rows.push_back({"a line of binary garbage",
                    HEADING + std::string("\xff\xfe\x01\x02\t\t\t\t\x80\n") + numberedAPLine(1),
                    {"known", "ap01----"}});
    rows.push_back({"a NUL byte ends the reply",
                    HEADING + numberedAPLine(1) + std::string(1, '\0') + numberedAPLine(2),
                    {"known", "ap01----"}});
    rows.push_back({"carriage returns before each newline",
                    "bssid / frequency / signal level / flags / ssid\r\n" +
                        numberedAPLine(1).substr(0, numberedAPLine(1).size() - 1) + "\r\n",
                    {"known"}});

    rows.push_back({"a name cut inside an escape at the reply's end",
                    HEADING + numberedAPLine(1) + "02:00:00:00:04:01\t2412\t-60\t[ESS]\tname\\x4",
                    {"known", "ap01----"}});
    rows.push_back({"bssid with a missing byte",
                    HEADING + "02:00:00:00:04\t2412\t-60\t[ESS]\tshort\n" + numberedAPLine(1),
                    {"known", "ap01----"}});

    // The 255th line is the last one read.
    std::string manyLines = HEADING + std::string(253, '\n') + numberedAPLine(1) + numberedAPLine(2);
    rows.push_back({"the 255th line is read, the 256th is not", manyLines, {"known", "ap01----"}});
    rows.push_back({"300 empty lines hide what follows",
                    HEADING + std::string(300, '\n') + numberedAPLine(1),
                    {"known"}});
    return rows;
}

class ScanReplyTest : public AdapterTest {};

TEST_F(ScanReplyTest, BadRepliesKeepTheStoredAccessPoint) {
    for (const ReplyCase& row : cases()) {
        SCOPED_TRACE(row.name);
        if (row.size != 0) {
            ASSERT_EQ(row.size, row.reply.size());
        }
        rebuild();
        std::vector<WiFiScanCmdResult> before = scan(HEADING + KNOWN);
        ASSERT_EQ(1u, before.size());

        std::vector<WiFiScanCmdResult> after = scan(row.reply);
        std::vector<std::string> names;
        for (const WiFiScanCmdResult& r : after) {
            names.push_back(std::string(r.m_SSID, strnlen(r.m_SSID, sizeof r.m_SSID)));
        }
        EXPECT_EQ(row.expected, names);
        ASSERT_FALSE(after.empty());
        // Missed once: still reported with what the earlier scan stored.
        EXPECT_STREQ(before[0].m_SSID, after[0].m_SSID);
        EXPECT_EQ(0, memcmp(before[0].m_BSSID, after[0].m_BSSID, 6));
        EXPECT_EQ(before[0].m_RSSI, after[0].m_RSSI);
        EXPECT_EQ(AuthType_WEP, after[0].m_AuthType);
    }
}

// Levels a driver cannot report still give a percentage from 1 to 100, or no
// access point at all when they are not numbers the parser takes.
TEST_F(ScanReplyTest, SignalLevelsOutOfRange) {
    const struct {
        const char* level;
        int percent;  // 0: the line is no access point
    } rows[] = {
        {"-1000", 1}, {"1000", 100}, {"999999999", 100}, {"9999999999", 0}, {"+50", 0}, {"0x10", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        rebuild();
        std::string line = std::string("02:00:00:00:05:01\t2412\t") + row.level + "\t[ESS]\tlevel\n";
        std::vector<WiFiScanCmdResult> results = scan(HEADING + line);
        if (row.percent == 0) {
            EXPECT_TRUE(results.empty());
            continue;
        }
        ASSERT_EQ(1u, results.size());
        EXPECT_EQ(row.percent, results[0].m_RSSI);
    }
}

}  // namespace
}  // namespace wctest
