// File names that name no file, beyond the missing file and the directory that
// the file stream's own tests try. Each row must be refused by every
// operation at once, create nothing, and leave the file that the same stream
// has open (and its unflushed bytes) as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <string>

#include "FileStreamImp.h"
#include "TempDir.h"

namespace {

const UINT32 SIZE_UNKNOWN = 0xFFFFFFFF;

class FileNameTest : public testing::Test {
protected:
    void SetUp() override { std::ofstream(m_dir + "/plain") << "plain"; }

    std::size_t entries() const {
        std::size_t n = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(m_dir);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            n++;
        }
        return n;
    }

    wctest::TempDir m_tempDir;
    const std::string m_dir = m_tempDir.path();
};

TEST_F(FileNameTest, NamesOfNoFileAreRefusedEverywhere) {
    const struct {
        const char* name;
        std::string path;
    } rows[] = {
        {"empty name", ""},
        {"inside a missing folder", m_dir + "/missing/file"},
        {"below a regular file", m_dir + "/plain/child"},
        {"a regular file with a trailing slash", m_dir + "/plain/"},
        {"a component longer than 255 bytes", m_dir + "/" + std::string(300, 'n')},
        {"a path longer than PATH_MAX", m_dir + "/" +
                                            [] {
                                                std::string p;
                                                for (int i = 0; i < 500; i++) {
                                                    p += "dir/";
                                                }
                                                return p + "file";
                                            }()},
    };

    const std::string kept = m_dir + "/kept.bin";
    FileStreamImp owner;
    ASSERT_TRUE(owner.Open(kept.c_str(), 3));
    std::string written;
    const std::size_t before = entries();

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FileStreamImp other;
        for (UINT8 mode : {1, 2, 3}) {
            EXPECT_FALSE(other.Open(row.path.c_str(), mode)) << "mode " << int(mode);
            EXPECT_FALSE(other.Close()) << "a refused Open leaves nothing open";
        }
        EXPECT_EQ(SIZE_UNKNOWN, owner.GetFileSize(row.path.c_str()));
        EXPECT_FALSE(owner.RemoveFile(row.path.c_str()));
        EXPECT_EQ(before, entries()) << "nothing was created or removed";

        char chunk[] = "0123456789";
        ASSERT_EQ(10u, owner.Write(chunk, 10)) << "the open file stays usable";
        written += chunk;
    }
    EXPECT_EQ(written.size(), owner.GetFileSize(kept.c_str()));
    EXPECT_TRUE(owner.Close());
    std::ifstream in(kept, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(written, text.str());
    std::ifstream plain(m_dir + "/plain");
    std::string content;
    plain >> content;
    EXPECT_EQ("plain", content);
}

// A FIFO is no file either, but opening one for reading waits for a writer:
// Open(name, 1) and GetFileSize(name) then block their caller for good.
// Disabled until FileStreamImp refuses such names (reported with the issue);
// when it blocks, the test unblocks it by writing and fails instead of hanging.
// Opening a pipe for reading waits for its writer, as a pipe should; measuring
// one must not.
TEST_F(FileNameTest, MeasuringAFifoNeverWaitsForAWriter) {
    const std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::future<UINT32> done = std::async(std::launch::async, [&fifo] {
        FileStreamImp fs;
        return fs.GetFileSize(fifo.c_str());
    });
    if (done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        done.wait();
        if (writer >= 0) {
            close(writer);
        }
        FAIL() << "blocked on a FIFO without a writer";
    }
    EXPECT_EQ(SIZE_UNKNOWN, done.get());
}

}  // namespace
