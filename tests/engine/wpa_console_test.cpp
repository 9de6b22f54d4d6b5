/*
 * Tests the supplicant console over a control socket in a temporary directory, with a fake
 * supplicant that records commands and gives scripted replies. The cases cover reply checks,
 * cutting to the buffer size, events mixed with replies, a missing, restarted, silent or late
 * supplicant, and a separate listening connection. Note the two senses of execute(): for SCAN
 * without a buffer true means started, but for SCAN_RESULTS or PING with a buffer false means
 * success and true means failure.
 */
#include "wpa_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "FakeSupplicant.h"

namespace {

using wctest::FakeSupplicant;
using wctest::TempDir;

const char* const kHeading = "bssid / frequency / signal level / flags / ssid\n";

class WpaConsoleTest : public ::testing::Test {
protected:
    WpaConsoleTest() {
        wpa_console::setControlDirectory(m_dir.path().c_str());
        wpa_console::setInterface("eth1");
        wpa_console::setReplyTimeout(2000);  // a bound, not a wait: replies come at once
    }
    // Directory and timeout belong to the class and not to one console, so they outlast the test.
    // This body runs before m_dir is destroyed, so the class stops pointing at the directory
    // first.
    ~WpaConsoleTest() override {
        wpa_console::setControlDirectory(nullptr);
        wpa_console::setReplyTimeout(5000);
    }

    TempDir m_dir;
};

TEST_F(WpaConsoleTest, ScanReadsOkAsStarted) {
    FakeSupplicant supplicant(m_dir.path());
    wpa_console console;
    char scan[] = "SCAN";
    EXPECT_TRUE(console.execute(scan, nullptr));

    // "OK but not quite" shows that the whole reply has to match and not just its beginning, and
    // an empty reply is no success either.
    for (const char* refusal : {"FAIL-BUSY\n", "FAIL\n", "UNKNOWN COMMAND\n", "OK but not quite\n", ""}) {
        supplicant.setReply("SCAN", refusal);
        EXPECT_FALSE(console.execute(scan, nullptr)) << "reply \"" << refusal << "\"";
    }
    // One accepted scan and five refused ones make six commands, so a refusal is not followed by
    // another try.
    EXPECT_EQ(std::vector<std::string>(6, "SCAN"), supplicant.commands());
}

TEST_F(WpaConsoleTest, ScanResultsArriveWholeInTheCallersBuffer) {
    FakeSupplicant supplicant(m_dir.path());
    const std::string reply = std::string(kHeading) + "02:00:00:00:01:00\t2412\t-30\t[WEP][ESS]\tcafe\n";
    supplicant.setReply("SCAN_RESULTS", reply);
    wpa_console console;
    char cmd[] = "SCAN_RESULTS";
    char out[WPA_CONSOLE_REPLY_SIZE];
    EXPECT_FALSE(console.execute(cmd, out));
    EXPECT_EQ(reply, out);
}

TEST_F(WpaConsoleTest, FailureRepliesToScanResultsAreFailures) {
    FakeSupplicant supplicant(m_dir.path());
    wpa_console console;
    char cmd[] = "SCAN_RESULTS";
    char out[WPA_CONSOLE_REPLY_SIZE];
    for (const char* refusal : {"FAIL\n", "FAIL-BUSY\n", "UNKNOWN COMMAND\n"}) {
        supplicant.setReply("SCAN_RESULTS", refusal);
        EXPECT_TRUE(console.execute(cmd, out)) << refusal;
        // The refusal text still reaches the caller's buffer although the call reports failure; a
        // timeout leaves the buffer empty instead.
        EXPECT_STREQ(refusal, out);
    }
}

// A reply that does not fit loses its trailing partial line, never a byte past the buffer.
TEST_F(WpaConsoleTest, LongReplyIsCutAtItsLastWholeLine) {
    FakeSupplicant supplicant(m_dir.path());
    std::string reply = kHeading;
    // Each line has 51 characters, so the 60 lines make 3060 besides the heading. The level runs
    // from -40 to -99 and keeps its two digits, which keeps the lines equally long.
    for (int i = 0; i < 60; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "02:00:00:00:%02x:00\t2412\t-%d\t[ESS]\tnetwork-number-%02d\n", i,
                      40 + i, i);
        reply += line;
    }
    ASSERT_GT(reply.size(), WPA_CONSOLE_REPLY_SIZE);
    supplicant.setReply("SCAN_RESULTS", reply);

    // Guard bytes around the buffer catch any write past either end.
    std::string memory(WPA_CONSOLE_REPLY_SIZE + 64, '#');
    char* out = &memory[32];
    char cmd[] = "SCAN_RESULTS";
    wpa_console console;
    EXPECT_FALSE(console.execute(cmd, out));

    // A missing terminator would let strlen run on into the guard bytes, and the bound on the next
    // line would then fail.
    const std::size_t length = std::strlen(out);
    ASSERT_LT(length, WPA_CONSOLE_REPLY_SIZE);
    EXPECT_EQ('\n', out[length - 1]);
    EXPECT_EQ(reply.substr(0, length), std::string(out));
    EXPECT_EQ('\n', reply[length - 1]) << "cut inside a line";
    // A line takes 51 characters, so a cut at the last line that fits leaves fewer than 80 bytes
    // unused.
    EXPECT_GT(length + 80, WPA_CONSOLE_REPLY_SIZE) << "cut far too early";
    EXPECT_EQ(std::string(32, '#'), memory.substr(0, 32));
    EXPECT_EQ(std::string(32, '#'), memory.substr(32 + WPA_CONSOLE_REPLY_SIZE));
}

TEST_F(WpaConsoleTest, SmallBuffersAndExactFits) {
    FakeSupplicant supplicant(m_dir.path());
    supplicant.setReply("SCAN_RESULTS", "one\ntwo\nthree\n");
    wpa_console console;
    // The reply has 4 + 4 + 6 = 14 characters and needs 15 bytes with its NUL. Size 14 loses the
    // third line, 9 holds two lines exactly, and 8 has room for only 7 characters, which drops the
    // second line too. Size 4 could hold "one" but not its newline, so nothing is kept.
    struct Case {
        std::size_t size;
        const char* expected;
    } cases[] = {
        {15, "one\ntwo\nthree\n"},  // exactly fits with its NUL
        {14, "one\ntwo\n"},
        {9, "one\ntwo\n"},
        {8, "one\n"},
        {4, ""},  // not even the first line fits
        {1, ""},
    };
    for (const Case& c : cases) {
        // One guard byte stands before the buffer and one behind it.
        std::string memory(c.size + 2, '#');
        // Cutting does not count as failure: even size 1, which holds nothing but the terminator,
        // returns false. Size 0 further down does fail, since not even the terminator fits, and
        // then nothing is written.
        EXPECT_FALSE(console.execute("SCAN_RESULTS", &memory[1], c.size)) << c.size;
        EXPECT_STREQ(c.expected, &memory[1]) << c.size;
        EXPECT_EQ('#', memory[0]);
        EXPECT_EQ('#', memory[c.size + 1]) << c.size;
    }
    char none[1] = {'#'};
    EXPECT_TRUE(console.execute("SCAN_RESULTS", none, 0)) << "no room at all";
    EXPECT_EQ('#', none[0]);
}

TEST_F(WpaConsoleTest, EventMessagesBeforeTheReplyAreSkipped) {
    FakeSupplicant supplicant(m_dir.path());
    supplicant.setReply("SCAN_RESULTS", kHeading);
    // Events start with a priority in angle brackets, such as <3>. execute() has to read past both
    // of them to reach the heading, and none of their text may end up in the buffer.
    supplicant.queueEvent("<3>CTRL-EVENT-SCAN-STARTED ");
    supplicant.queueEvent("<2>CTRL-EVENT-SCAN-RESULTS ");
    wpa_console console;
    char out[WPA_CONSOLE_REPLY_SIZE];
    EXPECT_FALSE(console.execute("SCAN_RESULTS", out, sizeof out));
    EXPECT_STREQ(kHeading, out);

    supplicant.queueEvent("<3>CTRL-EVENT-BSS-ADDED 0 02:00:00:00:01:00");
    char scan[] = "SCAN";
    // If the event were taken for the reply, it would not read as OK and the scan would count as
    // refused.
    EXPECT_TRUE(console.execute(scan, nullptr));
}

TEST_F(WpaConsoleTest, NoSupplicantFailsAtOnceAndSaysWhereItLooked) {
    wpa_console console;
    char scan[] = "SCAN";
    char cmd[] = "SCAN_RESULTS";
    char out[WPA_CONSOLE_REPLY_SIZE];
    // Filled with x, so the empty string expected below shows that the failed call wrote a
    // terminator itself.
    std::memset(out, 'x', sizeof out);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.execute(scan, nullptr));
    EXPECT_TRUE(console.execute(cmd, out));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_STREQ("", out);
    EXPECT_EQ(
        "wpa_console: cannot reach wpa_supplicant at " + m_dir.path() + "/eth1: No such file or directory\n",
        errors)
        << "reported once per console, not per call";

    // The supplicant starts later: the same console reaches it.
    FakeSupplicant supplicant(m_dir.path());
    EXPECT_TRUE(console.execute(scan, nullptr));
}

TEST_F(WpaConsoleTest, SupplicantRestartIsFollowed) {
    wpa_console console;
    char scan[] = "SCAN";
    {
        FakeSupplicant first(m_dir.path());
        EXPECT_TRUE(console.execute(scan, nullptr));
    }
    // The first supplicant ended with its block, while the console had already used its
    // connection. The second one takes the same path, so the console has to connect again within
    // the next call and not report a failure.
    FakeSupplicant second(m_dir.path());
    EXPECT_TRUE(console.execute(scan, nullptr));
    // The command arrives once, so connecting again does not deliver it twice.
    EXPECT_EQ(1u, second.commands().size());
}

TEST_F(WpaConsoleTest, SilentSupplicantFailsAfterTheReplyTimeout) {
    FakeSupplicant supplicant(m_dir.path());
    supplicant.setSilent(true);
    // Replaces the fixture's 2000 ms, since each of the two calls below waits out the whole time.
    wpa_console::setReplyTimeout(100);
    wpa_console console;
    char scan[] = "SCAN";
    char out[WPA_CONSOLE_REPLY_SIZE];

    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.execute(scan, nullptr));
    EXPECT_TRUE(console.execute("SCAN_RESULTS", out, sizeof out));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_STREQ("", out);
    EXPECT_NE(std::string::npos,
              errors.find("no reply to \"SCAN\" from " + supplicant.socketPath() + " within 100 ms"))
        << errors;
    // Here both calls report their timeout, whereas an unreachable supplicant is reported once per
    // console.
    EXPECT_NE(std::string::npos, errors.find("no reply to \"SCAN_RESULTS\""));
    // Both commands did arrive, so the failures come from the missing replies and not from a
    // missing connection.
    EXPECT_EQ(2u, supplicant.commands().size());
}

// A reply that comes after the console gave up must not pass for the next command's.
TEST_F(WpaConsoleTest, LateReplyIsNotTakenForTheNextOne) {
    FakeSupplicant supplicant(m_dir.path());
    supplicant.setReply("SCAN_RESULTS", "late\n");
    supplicant.deferNextReply();
    wpa_console::setReplyTimeout(100);
    wpa_console console;
    char out[64];

    testing::internal::CaptureStderr();
    EXPECT_TRUE(console.execute("SCAN_RESULTS", out, sizeof out));
    testing::internal::GetCapturedStderr();

    supplicant.setReply("SCAN_RESULTS", "fresh\n");
    // Raised again so that the second call has ample time. It must return the fresh reply and not
    // the held-back one, which belongs to the command that was given up.
    wpa_console::setReplyTimeout(2000);
    EXPECT_FALSE(console.execute("SCAN_RESULTS", out, sizeof out));
    EXPECT_STREQ("fresh\n", out);
}

// Diagnostics carry only the command word: arguments can hold a key.
TEST_F(WpaConsoleTest, DiagnosticsNameOnlyTheCommandWord) {
    FakeSupplicant supplicant(m_dir.path());
    supplicant.setSilent(true);
    wpa_console::setReplyTimeout(50);
    wpa_console console;
    testing::internal::CaptureStderr();
    // Without a buffer the result has the same sense as for SCAN, so false is the failure here.
    EXPECT_FALSE(console.execute("SET_NETWORK 0 wep_key0 \"s3cr3\"", nullptr, 0));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("\"SET_NETWORK\""));
    EXPECT_EQ(std::string::npos, errors.find("s3cr3"));
}

}  // namespace

namespace {

// Events come on a listening connection of their own; the commands' one is
// not disturbed, and a supplicant that does not answer bounds the attach.
TEST_F(WpaConsoleTest, EventsComeToTheListenerWithinTheirBound) {
    FakeSupplicant supplicant(m_dir.path());
    wpa_console console;
    ASSERT_TRUE(console.attach());
    ASSERT_EQ(1u, supplicant.listenerCount());

    // A wait ends with whichever of these names comes first.
    const char* const ends[] = {"CTRL-EVENT-SCAN-RESULTS", "CTRL-EVENT-SCAN-FAILED"};
    // This event is not among the awaited names, so the wait has to read past it to the scan
    // results. That one is sent with a trailing blank and must still match the name without it.
    supplicant.sendEvent("CTRL-EVENT-BSS-ADDED 0 02:00:00:00:00:01");
    supplicant.sendEvent("CTRL-EVENT-SCAN-RESULTS ");
    EXPECT_TRUE(console.waitForEvent(ends, 2, 2000));
    const auto start = std::chrono::steady_clock::now();
    // The first wait used up the matching event, so this one has to run out after its 50 ms.
    EXPECT_FALSE(console.waitForEvent(ends, 2, 50)) << "no further event";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    char reply[64];
    EXPECT_FALSE(console.execute("PING", reply, sizeof reply));
    EXPECT_STREQ("PONG\n", reply);

    console.detach();
    // The listener count is taken on the supplicant's side, so the test first waits until DETACH
    // has arrived there.
    EXPECT_TRUE(supplicant.waitForCommands(3, std::chrono::seconds(2)));  // ATTACH, PING, DETACH
    EXPECT_EQ(0u, supplicant.listenerCount());
    EXPECT_FALSE(console.waitForEvent(ends, 2, 10)) << "not listening";

    supplicant.setSilent(true);
    wpa_console::setReplyTimeout(100);
    const auto silent = std::chrono::steady_clock::now();
    EXPECT_FALSE(console.attach());
    // The attach is bounded by the reply timeout of 100 ms; the 2 seconds leave room for a slow
    // machine.
    EXPECT_LT(std::chrono::steady_clock::now() - silent, std::chrono::seconds(2));
}

}  // namespace
