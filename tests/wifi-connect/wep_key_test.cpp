// WEP keys from files and standard input, their shapes, and wiping.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "TempDir.h"
#include "fakes.h"
#include "secrets/wep_key.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// Reads keys and passphrases from files, pipes and standard input, and checks that the first line
// becomes the secret or that a reason is given. The fixture writes its files below a temporary
// folder, and SystemKeySource::fromFile fills either the key or the reason text. Where waiting
// matters, a fake clock and a scripted wait are handed over through a ReadBound, so no real
// seconds pass. The last two tests need no files and work on WepKey directly: its accepted lengths
// and digits, and the wiping of its bytes.
class WepKeyTest : public ::testing::Test {
protected:
    // The checks are EXPECT, not ASSERT, because an ASSERT cannot return from a function that has
    // a result. An existing file of the same name is cut to zero length first.
    std::string file(const std::string& name, const std::string& content) {
        std::string path = m_dir + "/" + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(static_cast<ssize_t>(content.size()), write(fd, content.data(), content.size()));
        close(fd);
        return path;
    }

    // Must stay declared before m_dir, which is initialised from its path; members are initialised
    // in the order of declaration.
    wctest::TempDir m_tempDir;
    const std::string m_dir = m_tempDir.path();
};

TEST_F(WepKeyTest, TheFirstLineOfTheFileIsTheKey) {
    // The line end, "\n" or "\r\n", does not count towards the limit: 32 characters and a newline
    // pass, 33 do not. Blanks inside the line are part of the key, and an empty first line is an
    // error even when a later line has text.
    struct Case {
        std::string content;
        bool ok;
        std::string key;  // or the reason
    } cases[] = {
        {"abcde\n", true, "abcde"},
        {"abcde", true, "abcde"},
        {"abcdefghijklm\r\n", true, "abcdefghijklm"},
        {"ab de\nsecond line\n", true, "ab de"},
        {std::string(32, 'k') + "\n", true, std::string(32, 'k')},
        {std::string(33, 'k') + "\n", false, "the key is longer than 32 characters"},
        {std::string(5000, 'k'), false, "the key is longer than 32 characters"},
        {"", false, "the key is empty"},
        {"\n", false, "the key is empty"},
        {"\r\nabcde\n", false, "the key is empty"},
    };
    // The cases name their files by path, so no input descriptor is needed and -1 stands in both
    // places.
    SystemKeySource source(-1, -1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // The counter gives each case a file of its own.
        std::string path = file("key" + std::to_string(n++), c.content);
        WepKey key;
        std::string why;
        ASSERT_EQ(c.ok, source.fromFile(path, key, why));
        if (c.ok) {
            EXPECT_EQ(c.key, std::string(key.data(), key.length()));
        } else {
            // A refused line must leave no part of itself in the key: an overlong one is not cut
            // to fit.
            EXPECT_TRUE(key.empty());
            EXPECT_THAT(why, HasSubstr(c.key));
            EXPECT_THAT(why, HasSubstr("key file " + path));
        }
    }
}

TEST_F(WepKeyTest, DashReadsStandardInputAndAMissingFileIsNamed) {
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    // Ten digits, a newline, "zz" and a newline make 14 bytes. The second line is there to show
    // that it does not end up in the key.
    ASSERT_EQ(14, write(pipeFds[1], "0123456789\nzz\n", 14));
    // With the writing end closed, a reader that goes on after the data meets the end of input
    // instead of blocking.
    close(pipeFds[1]);
    SystemKeySource source(pipeFds[0], -1);
    WepKey key;
    std::string why;
    ASSERT_TRUE(source.fromFile("-", key, why)) << why;
    EXPECT_EQ("0123456789", std::string(key.data(), key.length()));
    EXPECT_FALSE(source.canPrompt());
    close(pipeFds[0]);

    EXPECT_FALSE(source.fromFile(m_dir + "/absent", key, why));
    EXPECT_EQ("cannot open the key file " + m_dir + "/absent: No such file or directory", why);
    // A directory can be opened for reading, but read() on it fails, so the reason speaks of
    // reading and not of opening.
    EXPECT_FALSE(source.fromFile(m_dir, key, why));
    EXPECT_THAT(why, HasSubstr("cannot read the key"));
}

// The passphrase's line holds up to 64 characters: 63 of a passphrase or the key's 64 digits.
TEST_F(WepKeyTest, APassphraseIsTheFirstLineOfItsFileOrOfStandardInput) {
    // Exactly at the limit of 64; adding the "b" in the table makes 65 and is refused.
    const std::string digits(64, 'a');
    struct Case {
        std::string content;
        bool ok;
        std::string text;  // or the reason
    } cases[] = {
        {"correct horse battery staple\n", true, "correct horse battery staple"},
        {"  blanks kept  \r\n", true, "  blanks kept  "},
        {digits + "\n", true, digits},
        {digits + "b\n", false, "the key is longer than 64 characters"},
        {std::string(100000, 'p'), false, "the key is longer than 64 characters"},
        {"\n", false, "the key is empty"},
    };
    SystemKeySource source(-1, -1);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        std::string path = file("passphrase" + std::to_string(n++), c.content);
        Passphrase passphrase;
        std::string why;
        ASSERT_EQ(c.ok, source.fromFile(path, passphrase, why));
        if (c.ok) {
            EXPECT_EQ(c.text, std::string(passphrase.data(), passphrase.length()));
        } else {
            EXPECT_TRUE(passphrase.empty());
            EXPECT_THAT(why, HasSubstr(c.text));
            // The file's own name contains single p's, so the search is for nine in a row, which a
            // quoted part of the 100000-character content would supply.
            EXPECT_EQ(std::string::npos, why.find("ppppppppp")) << "the text is never quoted";
        }
    }

    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    // The first line is 17 bytes, 12 of them from six two-byte UTF-8 letters. They must come
    // through unchanged, and "next" must stay out.
    const std::string typed = "\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c 2024\nnext\n";
    ASSERT_EQ(static_cast<ssize_t>(typed.size()), write(pipeFds[1], typed.data(), typed.size()));
    close(pipeFds[1]);
    SystemKeySource input(pipeFds[0], -1);
    Passphrase passphrase;
    std::string why;
    ASSERT_TRUE(input.fromFile("-", passphrase, why)) << why;
    EXPECT_EQ(typed.substr(0, typed.find('\n')), std::string(passphrase.data(), passphrase.length()));
    close(pipeFds[0]);
}

// A key file of each kind, read within a bound of 5 s on the test's clock. A
// pipe is opened without waiting for its writer and waited on for its line,
// never past the bound; the writer is a one-shot one, woken by that one open.
TEST_F(WepKeyTest, EachKindOfKeyFileGivesItsLineWithinTheBound) {
    const std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string regular = file("regular", "k4Z!q\n");
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    // The returned writer runs after this helper has returned, so it holds its own copy of the
    // text. The path is captured by reference because it outlives the whole table.
    const auto writeFifo = [&](const std::string& text) {
        return [&fifo, text] {
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails without a reader
            ASSERT_GE(fd, 0) << "no reader holds the pipe open";
            ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
            close(fd);
        };
    };
    // Unlike the named pipe's writer, this one leaves its descriptor open. The next standard input
    // case therefore finds an idle pipe and has to run into the bound, not into the end of input.
    const auto writeStdin = [&](const std::string& text) {
        return [&pipeFds, text] {
            ASSERT_EQ(static_cast<ssize_t>(text.size()), write(pipeFds[1], text.data(), text.size()));
        };
    };
    const struct {
        const char* name;
        std::string path;
        // Delay on the fake clock before the writer runs. Millis(-1) goes with a null writer:
        // nothing is ever written.
        Millis writerAfter;
        std::function<void()> writer;
        bool ok;
        std::string said;  // the key, or the reason
    } cases[] = {
        {"a file", regular, Millis(-1), nullptr, true, "k4Z!q"},
        {"a pipe whose writer comes late", fifo, Millis(3000), writeFifo("abcde\n"), true, "abcde"},
        {"a pipe whose writer never comes", fifo, Millis(-1), nullptr, false,
         "key file " + fifo + ": nothing wrote a line to it within 5 s"},
        {"a pipe whose writer gives no line", fifo, Millis(0), writeFifo(""), false,
         "key file " + fifo + ": the key is empty"},
        {"standard input", "-", Millis(200), writeStdin("0123456789\n"), true, "0123456789"},
        {"standard input that gives nothing", "-", Millis(-1), nullptr, false,
         "standard input: nothing wrote a line to it within 5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock and wait for each case, so time used up by one does not shorten the bound of
        // the next.
        FakeClock clock;
        ScriptedInputWait wait(clock);
        wait.writerAfter = c.writerAfter;
        wait.writer = c.writer;
        ReadBound bound;
        bound.clock = &clock;
        bound.wait = &wait;
        // The bound runs from this moment: a writer at 3000 ms is inside the 5000 ms, and a
        // missing one uses them up.
        bound.from = clock.now();
        bound.within = Millis(5000);
        // The pipe's reading end plays standard input and matters only to the cases whose path is
        // "-".
        SystemKeySource source(pipeFds[0], -1, bound);
        WepKey key;
        std::string why;

        ASSERT_EQ(c.ok, source.fromFile(c.path, key, why)) << why;

        // A failed read must leave the key empty, so the expected text is then the empty string.
        EXPECT_EQ(c.ok ? c.said : "", std::string(key.data(), key.length()));
        if (!c.ok) {
            EXPECT_EQ(c.said, why);
        }
        EXPECT_LE(clock.now() - bound.from, bound.within) << "the wait went past the bound";
        EXPECT_EQ(c.path == regular, wait.bounds.empty()) << "only a pipe is waited on";
    }
    close(pipeFds[0]);
    close(pipeFds[1]);

    // The real wait tells a pipe that no writer has opened yet (wait on) from
    // one whose writer came and went (read what it left).
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    PollInputWait poll;
    // A zero timeout asks for the state right now. No writer has opened the pipe, so there is
    // nothing to read and no end of input yet.
    EXPECT_FALSE(poll.readable(fd, Millis(0)));
    // The open succeeds at once because fd already holds the reading end. Closing it straight away
    // leaves an empty pipe whose writer has gone.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(poll.readable(fd, Millis(0)));
    close(fd);
}

TEST(WepKeyShapeTest, LengthsAndHexDigitsDecideTheKind) {
    // The kind follows from the length alone: 5 gives 0, 13 gives 1 and any other length here
    // gives 2. That is why "012345678g" still has kind 2 although its last character makes
    // checkWepKey refuse it.
    struct Case {
        std::string key;
        bool ok;
        int kind;
    } cases[] = {
        {"abcde", true, 0},
        {"abcdefghijklm", true, 1},
        {"0123456789", true, 2},
        {"0123456789ABCDEFabcdef0123", true, 2},
        {"012345678g", false, 2},
        {"0123456789ABCDEFabcdef012z", false, 2},
        {"abcd", false, 2},
        {"abcdef", false, 2},
        {std::string(32, 'a'), false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.size());
        WepKey key;
        ASSERT_TRUE(key.assign(c.key.data(), c.key.size()));
        std::string why;
        EXPECT_EQ(c.ok, checkWepKey(key, why));
        // Holds for the accepted keys as well, since their reason stays empty.
        EXPECT_EQ(std::string::npos, why.find(c.key)) << "the reason quotes the key";
        EXPECT_EQ(c.kind, wepKeySizeKind(c.key.size()));
    }
}

TEST(WepKeyShapeTest, WipingLeavesNothingBehind) {
    WepKey key;
    ASSERT_TRUE(key.assign("abcdefghijklm", 13));
    key.wipe();
    EXPECT_TRUE(key.empty());
    // The loop runs to kMaxLength and not to length(), which is zero after the wipe and would
    // check nothing.
    for (std::size_t i = 0; i < WepKey::kMaxLength; ++i) {
        ASSERT_EQ('\0', key.data()[i]);
    }
    // One character over the limit is refused outright, and the key stays empty instead of taking
    // the first 32.
    EXPECT_FALSE(key.assign(std::string(33, 'a').data(), 33));
    EXPECT_TRUE(key.empty());

    char buffer[16];
    // Filled with a non-zero byte first, so that a wipe that misses any byte shows up.
    std::memset(buffer, 'z', sizeof(buffer));
    wipeMemory(buffer, sizeof(buffer));
    for (char c : buffer) {
        ASSERT_EQ('\0', c);
    }
}

}  // namespace
}  // namespace wificonnect
