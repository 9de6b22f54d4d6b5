// The launcher's text handling, on the host. The launcher itself runs under
// wine in scripts/test.d/60-launcher.sh.
#include "LaunchCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace setuplauncher;

namespace {

// A buffer with guard bytes behind its usable part, so a write past the end shows.
class Guarded {
public:
    // The usable part starts out filled with a nonzero byte, so a terminator that the tested
    // function forgets to write is not supplied by zeroed memory.
    explicit Guarded(std::size_t size, char fill = '\x7f') : m_size(size), m_bytes(size + kGuard, fill) {
        for (std::size_t i = size; i < m_bytes.size(); ++i) {
            m_bytes[i] = '#';
        }
    }
    char* data() { return m_bytes.data(); }
    std::size_t size() const { return m_size; }
    // Sees changes in the 16 bytes behind the usable part; a stray '#' or a write beyond those
    // bytes would go unnoticed.
    bool guardIntact() const {
        return std::string(m_bytes.begin() + m_size, m_bytes.end()) == std::string(kGuard, '#');
    }

private:
    static constexpr std::size_t kGuard = 16;
    std::size_t m_size;
    std::vector<char> m_bytes;
};

struct ValueCase {
    const char* name;
    std::string stored;  // the bytes the registry put into the buffer
    // The size the registry claims, passed on as it is. It can exceed the bytes in the buffer, as
    // in the row that reports kPathSize + 1.
    std::size_t reported;
    bool ok;
    std::string text;  // the path read, when ok
};

// The reported size counts the terminator if one was stored: the first path has 18 characters and
// reports 19. Without a stored zero, kPathSize - 1 bytes still pass because one byte is left to
// add it, while kPathSize bytes are refused.
TEST(TerminateValueTest, ReadsTextOnlyWhenTerminatedInsideTheBuffer) {
    const std::string full(kPathSize, 'A');
    // Texts with an inner zero are built with an explicit length, since the constructor from a
    // plain literal would stop at that zero.
    const ValueCase cases[] = {
        {"terminated path", std::string("C:\\Apps\\target.exe\0", 19), 19, true, "C:\\Apps\\target.exe"},
        {"text stops at the first zero", std::string("C:\\a.exe\0junk", 13), 13, true, "C:\\a.exe"},
        {"zero in the last byte", std::string(kPathSize - 1, 'B') + '\0', kPathSize, true,
         std::string(kPathSize - 1, 'B')},
        {"unterminated but room for a zero", std::string(kPathSize - 1, 'C'), kPathSize - 1, true,
         std::string(kPathSize - 1, 'C')},
        {"empty value without bytes", "", 0, true, ""},
        {"empty text", std::string(1, '\0'), 1, true, ""},
        {"fills the buffer without a zero", full, kPathSize, false, ""},
        {"reports more than the buffer", full, kPathSize + 1, false, ""},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded buffer(kPathSize);
        std::copy(c.stored.begin(), c.stored.end(), buffer.data());
        ASSERT_EQ(c.ok, TerminateValue(buffer.data(), buffer.size(), c.reported));
        // After a refusal the buffer may hold no zero at all, so reading it as a string could run
        // past its end.
        if (c.ok) {
            EXPECT_EQ(c.text, std::string(buffer.data()));
        }
        EXPECT_TRUE(buffer.guardIntact());
    }
}

struct DirectoryCase {
    const char* name;
    std::string directory;
    unsigned long reported;  // GetCurrentDirectoryA's answer for a buffer of kPathSize
    std::string argument;
};

// A reported length from 1 to kPathSize - 1 is used as the directory; 0 or anything from kPathSize
// up falls back to the bare "setup.ini". The fallback still counts as success, so the call returns
// true in each row.
TEST(FormSetupArgumentTest, QuotesDirectoryAndSetupIni) {
    const std::string longest(kPathSize - 1, 'd');
    const DirectoryCase cases[] = {
        {"plain directory", "D:\\Setup", 8, "\"D:\\Setup\\setup.ini\""},
        {"directory with blanks", "C:\\Setup Disk\\Install", 21, "\"C:\\Setup Disk\\Install\\setup.ini\""},
        // The root keeps its own backslash, as the algorithm joins without looking.
        {"drive root", "C:\\", 3, "\"C:\\\\setup.ini\""},
        {"longest directory that fits", longest, kPathSize - 1, "\"" + longest + "\\setup.ini\""},
        {"reading failed", "", 0, "\"setup.ini\""},
        {"directory too long: needs one more", std::string(kPathSize, 'x'), kPathSize + 1, "\"setup.ini\""},
        {"directory too long: answer equals the buffer", std::string(kPathSize, 'x'), kPathSize,
         "\"setup.ini\""},
        {"directory far too long", std::string(kPathSize, 'x'), 1000, "\"setup.ini\""},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory buffer holds exactly what GetCurrentDirectoryA could have left:
        // no terminator when it did not fit.
        Guarded directory(kPathSize, 'x');
        std::copy(c.directory.begin(), c.directory.begin() + std::min(c.directory.size(), kPathSize),
                  directory.data());
        // Only a successful answer leaves a terminated text. In the "reading failed" row the
        // buffer stays full of 'x', so using it in spite of the 0 would show in the argument.
        if (c.reported != 0 && c.reported < kPathSize) {
            directory.data()[c.reported] = '\0';
        }
        // The longest row needs kPathSize + 12 bytes: kPathSize - 1 for the directory, 10 for
        // "\setup.ini", two quotes and the terminator.
        Guarded argument(kArgumentSize);
        ASSERT_TRUE(
            FormSetupArgument(directory.data(), c.reported, kPathSize, argument.data(), argument.size()));
        EXPECT_EQ(c.argument, std::string(argument.data()));
        EXPECT_TRUE(argument.guardIntact());
    }
}

TEST(FormSetupArgumentTest, RefusesAnArgumentBufferThatIsTooSmall) {
    const char directory[] = "D:\\Setup";
    const std::string want = "\"D:\\Setup\\setup.ini\"";
    // The argument has 20 characters: two quotes, 8 for the directory and 10 for "\setup.ini". So
    // 21 bytes are just enough, and the 20 of the second buffer lack room for the terminator.
    Guarded exact(want.size() + 1);
    ASSERT_TRUE(FormSetupArgument(directory, 8, kPathSize, exact.data(), exact.size()));
    EXPECT_EQ(want, exact.data());
    EXPECT_TRUE(exact.guardIntact());

    Guarded small(want.size());
    EXPECT_FALSE(FormSetupArgument(directory, 8, kPathSize, small.data(), small.size()));
    // A refusal leaves an empty string, not a cut-off argument.
    EXPECT_EQ('\0', small.data()[0]);
    EXPECT_TRUE(small.guardIntact());
}

struct PathCase {
    const char* name;
    std::string path;
    std::string argument0;
};

// A tab counts as a blank because it also separates arguments on a command line. An empty path
// stays empty and does not become a pair of quotes.
TEST(QuoteProgramPathTest, QuotesPathsWithBlanksOnly) {
    // The prefix has 17 characters, so the whole path comes to kPathSize - 1, the longest that
    // fits a path buffer with its terminator. Quoted, it needs kPathSize + 2 bytes.
    const std::string longest = "C:\\Program Files\\" + std::string(kPathSize - 1 - 17, 'p');
    const PathCase cases[] = {
        {"no blank", "C:\\Apps\\target.exe", "C:\\Apps\\target.exe"},
        {"blanks", "C:\\Program Files\\Some Dir\\target.exe", "\"C:\\Program Files\\Some Dir\\target.exe\""},
        {"tab", "C:\\Odd\tDir\\target.exe", "\"C:\\Odd\tDir\\target.exe\""},
        {"empty", "", ""},
        {"longest path with a blank", longest, "\"" + longest + "\""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded quoted(kProgramSize);
        ASSERT_TRUE(QuoteProgramPath(c.path.c_str(), quoted.data(), quoted.size()));
        EXPECT_EQ(c.argument0, std::string(quoted.data()));
        EXPECT_TRUE(quoted.guardIntact());
    }
}

TEST(QuoteProgramPathTest, RefusesABufferThatIsTooSmall) {
    const char path[] = "C:\\Program Files\\target.exe";
    // sizeof counts the terminator: 27 characters make 28, so the buffer has 29 bytes, one short
    // of the 30 that the quoted path needs.
    Guarded small(sizeof path + 1);  // room for the path, not for both quotes
    EXPECT_FALSE(QuoteProgramPath(path, small.data(), small.size()));
    EXPECT_EQ('\0', small.data()[0]);
    EXPECT_TRUE(small.guardIntact());
}

}  // namespace
