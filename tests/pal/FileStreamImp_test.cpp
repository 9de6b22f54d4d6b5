/*
 * Runs FileStreamImp against real files in a temporary directory and compares its answers with
 * what a second, independent handle finds on disk. Written bytes may wait in the stream's buffer,
 * so much of this is about when they reach the file: on Close, on GetFileSize, on opening another
 * file and on destruction. The rest covers the open modes, reads that come up short, links and
 * directories, and a flush that fails. A small guard lowers the process's file size limit to
 * provoke such a failure.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "FileStreamImp.h"
#include "TempDir.h"

namespace {

// GetFileSize gives this for a missing file and for a directory, which keeps both apart from an
// empty file's 0.
const UINT32 SIZE_UNKNOWN = 0xFFFFFFFF;

class FileStreamTest : public testing::Test {
protected:
    std::string path(const char* name) const { return m_dir + "/" + name; }

    static void writeText(const std::string& file, const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the bytes are in the
        // file when the helper returns.
        std::ofstream(file, std::ios::binary) << text;
    }
    // The file's bytes as the disk has them, or "<missing>".
    static std::string onDisk(const std::string& file) {
        // A handle of its own sees only what the tested stream has already flushed.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            return "<missing>";
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    wctest::TempDir m_tempDir;
    // Initialized from m_tempDir, so it must stay declared after it.
    const std::string m_dir = m_tempDir.path();
};

TEST_F(FileStreamTest, OpenModes) {
    struct {
        UINT8 mode;
        const char* before;  // nullptr: no such file
        BOOL opens;
        UINT32 written;  // for a write of "XY"
        const char* after;
    } cases[] = {
        {1, "abc", TRUE, 0, "abc"},           // read only
        {1, nullptr, FALSE, 0, "<missing>"},  // nothing to read
        {3, "abc", TRUE, 2, "XY"},            // truncated
        {3, nullptr, TRUE, 2, "XY"},          // created
        {2, "abc", TRUE, 2, "abcXY"},         // every other mode appends
        {0, "abc", TRUE, 2, "abcXY"},        {255, nullptr, TRUE, 2, "XY"},
    };
    for (const auto& c : cases) {
        const std::string file = path("data.bin");
        // The rows share one file name; without this a "nothing there" row would find the file of
        // the row before.
        std::filesystem::remove(file);
        if (c.before != nullptr) {
            writeText(file, c.before);
        }
        FileStreamImp fs;
        const std::string where =
            "mode " + std::to_string(c.mode) + (c.before ? " on a file" : " on nothing");
        EXPECT_EQ(fs.Open(file.c_str(), c.mode), c.opens) << where;
        char xy[] = "XY";
        // Tried even when Open failed: the write then answers 0, and Close answers FALSE because
        // nothing is open.
        EXPECT_EQ(fs.Write(xy, 2), c.written) << where;
        EXPECT_EQ(fs.Close(), c.opens) << where;
        EXPECT_EQ(onDisk(file), c.after) << where;
    }
}

TEST_F(FileStreamTest, ReadIsAllOrNothing) {
    const std::string file = path("forty.bin");
    const std::string forty(40, 'k');
    writeText(file, "0123456789" + forty);
    FileStreamImp fs;
    ASSERT_TRUE(fs.Open(file.c_str(), 1));

    char buf[100];
    EXPECT_EQ(fs.Read(buf, 0), 0u);
    EXPECT_EQ(fs.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // The dots mark which bytes the next read leaves alone. Of the 50 bytes 40 remain, so a read
    // of 100 fills buf[0] to buf[39] and buf[40] keeps its dot.
    memset(buf, '.', sizeof(buf));
    EXPECT_EQ(fs.Read(buf, 100), 0u) << "a short read answers 0";
    EXPECT_EQ(std::string(buf, 40), forty) << "but keeps the bytes it read";
    EXPECT_EQ(buf[40], '.');
    EXPECT_EQ(fs.Write(buf, 0), 0u);
}

TEST_F(FileStreamTest, NothingOpen) {
    FileStreamImp fs;
    char buf[4] = {};
    EXPECT_EQ(fs.Read(buf, 4), 0u);
    EXPECT_EQ(fs.Write(buf, 4), 0u);
    EXPECT_FALSE(fs.Close());
    ASSERT_TRUE(fs.Open(path("a").c_str(), 3));
    EXPECT_TRUE(fs.Close());
    EXPECT_FALSE(fs.Close());
}

// The object's own buffered writes count, whichever file is measured.
TEST_F(FileStreamTest, SizeFlushesTheOpenFileFirst) {
    const std::string file = path("growing.bin");
    FileStreamImp fs;
    ASSERT_TRUE(fs.Open(file.c_str(), 3));
    char five[] = "12345";
    ASSERT_EQ(fs.Write(five, 5), 5u);
    EXPECT_EQ(fs.GetFileSize(file.c_str()), 5u);
    ASSERT_EQ(fs.Write(five, 3), 3u);
    // Measuring a different, even missing, file must flush the open one too: the disk then shows 5
    // + 3 = 8 bytes.
    EXPECT_EQ(fs.GetFileSize(path("missing").c_str()), SIZE_UNKNOWN);
    EXPECT_EQ(onDisk(file), "12345123");

    writeText(path("empty"), "");
    EXPECT_EQ(fs.GetFileSize(path("empty").c_str()), 0u);
}

// Opening the next file without Close keeps what was written to the first.
TEST_F(FileStreamTest, ReopenKeepsTheFirstFilesData) {
    const std::string first = path("first.txt");
    const std::string second = path("second.txt");
    FileStreamImp fs;
    ASSERT_TRUE(fs.Open(first.c_str(), 3));
    char text1[] = "first";
    ASSERT_EQ(fs.Write(text1, 5), 5u);
    ASSERT_TRUE(fs.Open(second.c_str(), 3));
    EXPECT_EQ(onDisk(first), "first");
    char text2[] = "second";
    ASSERT_EQ(fs.Write(text2, 6), 6u);
    EXPECT_TRUE(fs.Close());
    EXPECT_EQ(onDisk(second), "second");
    EXPECT_EQ(onDisk(first), "first");

    // A failed Open also leaves the object closed.
    ASSERT_TRUE(fs.Open(first.c_str(), 2));
    EXPECT_FALSE(fs.Open(path("missing").c_str(), 1));
    EXPECT_FALSE(fs.Close());
}

TEST_F(FileStreamTest, RemoveFile) {
    const std::string file = path("doomed");
    writeText(file, "x");
    FileStreamImp fs;
    EXPECT_TRUE(fs.RemoveFile(file.c_str()));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The second removal fails because the name is already gone.
    EXPECT_FALSE(fs.RemoveFile(file.c_str()));
    EXPECT_FALSE(fs.RemoveFile(nullptr));
}

// A link is removed, never what it points to. A name that ends in a slash
// stands for the directory behind the link, and a directory is not removed.
TEST_F(FileStreamTest, RemoveLinks) {
    const std::string photos = path("Fotos – Übersicht");
    const std::string empty = path("leer");
    const std::string letter = path("grüße.txt");
    ASSERT_TRUE(std::filesystem::create_directory(photos));
    ASSERT_TRUE(std::filesystem::create_directory(empty));
    writeText(photos + "/2024.jpg", "jpeg");
    writeText(letter, "Liebe Grüße");
    const struct {
        const char* link;
        std::string target;
        const char* suffix;
        BOOL removed;
    } rows[] = {
        {"to-photos", photos, "", TRUE},       {"to-empty", empty, "", TRUE},
        {"to-letter", letter, "", TRUE},       {"dangling", path("nowhere"), "", TRUE},
        {"to-empty-slash", empty, "/", FALSE},
    };
    FileStreamImp fs;
    for (const auto& row : rows) {
        const std::string link = path(row.link);
        std::filesystem::create_symlink(row.target, link);
        EXPECT_EQ(fs.RemoveFile((link + row.suffix).c_str()), row.removed) << row.link;
        // symlink_status looks at the link itself. A check that followed it would report the
        // dangling link as missing even before its removal.
        EXPECT_EQ(std::filesystem::is_symlink(std::filesystem::symlink_status(link)), !row.removed)
            << row.link;
    }
    EXPECT_EQ(onDisk(photos + "/2024.jpg"), "jpeg");
    EXPECT_TRUE(std::filesystem::is_directory(empty));
    EXPECT_EQ(onDisk(letter), "Liebe Grüße");
}

// Lowers the process's file size limit for a scope; a write past it fails
// with EFBIG instead of ending the process with SIGXFSZ.
class FileSizeLimit {
public:
    // The signal is ignored before the limit drops, so no write can meet the limit with the
    // default action in place. Only the soft limit changes; the hard limit stays as saved, which
    // lets the destructor raise the soft one again without privileges. The limit holds for the
    // whole process, so keep the scope to the call being tested.
    explicit FileSizeLimit(rlim_t bytes) {
        m_isSet = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_isSet = m_isSet && setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // The limit goes back first and the handler second, so the signal stays ignored for as long as
    // the low limit holds.
    ~FileSizeLimit() {
        if (m_isSet) {
            setrlimit(RLIMIT_FSIZE, &m_saved);
        }
        signal(SIGXFSZ, m_oldHandler);
    }
    bool isSet() const { return m_isSet; }

private:
    struct rlimit m_saved;
    sighandler_t m_oldHandler;
    bool m_isSet;
};

// The bytes of a Write wait in the buffer; when the final flush fails, the
// data is lost and Close says so. The file is closed all the same.
TEST_F(FileStreamTest, CloseReportsAFailedFlush) {
    char entry[] = "2024-05-01 12:00 verbunden mit »Café Zürich« (WEP, Kanal 6)\n";
    // Counts bytes without the terminator, not characters: the accented letters take more than one
    // byte each. The entry must stay smaller than the stream's buffer, or Write itself would reach
    // the device.
    const UINT32 size = sizeof(entry) - 1;
    const std::string journal = path("journal.log");
    FileStreamImp fs;

    ASSERT_TRUE(fs.Open("/dev/full", 3));
    EXPECT_EQ(fs.Write(entry, size), size) << "the bytes are only buffered yet";
    EXPECT_FALSE(fs.Close()) << "a full device took nothing";
    EXPECT_FALSE(fs.Close()) << "the failed Close closed the file";

    ASSERT_TRUE(fs.Open(journal.c_str(), 3));
    EXPECT_EQ(fs.Write(entry, size), size);
    {
        FileSizeLimit limit(16);
        // If this assertion fails, it returns from the test, and the guard's destructor still
        // restores the limit.
        ASSERT_TRUE(limit.isSet());
        EXPECT_FALSE(fs.Close()) << "the file may not grow past 16 bytes";
    }
    EXPECT_FALSE(fs.Close());
    // The part that fitted stays on disk: the first 16 bytes are "2024-05-01 12:00".
    EXPECT_EQ(onDisk(journal), std::string(entry, 16));

    // Within the limit the same Close succeeds.
    ASSERT_TRUE(fs.Open(journal.c_str(), 3));
    EXPECT_EQ(fs.Write(entry, size), size);
    {
        // The limit is the largest size allowed, so a file of exactly that many bytes still fits.
        FileSizeLimit limit(size);
        ASSERT_TRUE(limit.isSet());
        EXPECT_TRUE(fs.Close());
    }
    EXPECT_EQ(onDisk(journal), entry);
}

// A directory is no file: not opened, measured or removed.
TEST_F(FileStreamTest, DirectoryAsFileName) {
    const std::string dir = path("folder");
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    FileStreamImp fs;
    // Reading, truncating and appending are tried separately, because on Linux fopen lets a
    // directory be opened for reading and refuses it only for writing.
    for (UINT8 mode : {1, 3, 2}) {
        EXPECT_FALSE(fs.Open(dir.c_str(), mode)) << "mode " << int(mode);
        EXPECT_FALSE(fs.Close()) << "mode " << int(mode);
    }
    EXPECT_EQ(fs.GetFileSize(dir.c_str()), SIZE_UNKNOWN);
    EXPECT_FALSE(fs.RemoveFile(dir.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir));
}

TEST_F(FileStreamTest, FactoryMakesAPlatformStream) {
    const std::string file = path("made.txt");
    FileStream* fs = FileStream::CreateFileStream();
    // The cast gives null for a null pointer as well as for another type, so one check covers
    // both.
    ASSERT_NE(dynamic_cast<FileStreamImp*>(fs), nullptr);
    ASSERT_TRUE(fs->Open(file.c_str(), 3));
    char text[] = "kept";
    EXPECT_EQ(fs->Write(text, 4), 4u);
    // Deleting through the base pointer relies on a virtual destructor in FileStream; without one
    // the four buffered bytes might never be flushed.
    delete fs;  // closes the file
    EXPECT_EQ(onDisk(file), "kept");
}

}  // namespace
