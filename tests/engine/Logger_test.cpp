/*
 * Writes messages through Logger and reads the resulting files back, covering where the log lands,
 * its permissions, rotation, recovery after a failed open and writing from several threads.
 * Logger's open file and size limit are shared by the whole process, so they would carry over from
 * one test to the next; the fixture closes the file and sets the limit again after each one. The
 * threaded tests produce numbered messages with one helper and check the files line by line with
 * another.
 */
#include "Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeSupplicant.h"
#include "trace_log.h"

namespace {

using wctest::readFile;
using wctest::ScopedWorkingDir;

// The backslash counts as a folder separator for Logger: the tests find this log at data/log.txt.
const char* const kLog = "data\\log.txt";

class LoggerTest : public ::testing::Test {
protected:
    // This body runs before m_work is destroyed, so the log is closed while the test's folder is
    // still the current one. The limit goes back to 1 MiB because some tests lower it to 100 or
    // 8192 bytes.
    ~LoggerTest() override {
        Logger::Close();
        Logger::SetMaxSize(1024 * 1024);
    }
    ScopedWorkingDir m_work;
};

TEST_F(LoggerTest, MessagesLandInDataLogTxtBelowTheWorkingFolder) {
    Logger::Write(kLog, "\n%s begin. \n \n", "WiFiCardAdapterImp::SendScanCmd");
    Logger::Write(kLog, "start time %d, %u items\n", -3, 7u);
    { trace_log trace("WiFiCardAdapterImp::SendDeauthCmd"); }
    // The trace object has left its block by now, so its end line is written too. Nothing has
    // closed the log: a message must be readable as soon as Write() returns.
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::SendScanCmd begin. \n \n"
        "start time -3, 7 items\n"
        "\nWiFiCardAdapterImp::SendDeauthCmd begin. \n \n"
        "\nWiFiCardAdapterImp::SendDeauthCmd end. \n \n",
        readFile("data/log.txt"));
}

// The log names the networks the device saw and joined: only its owner reads it.
TEST_F(LoggerTest, TheFolderAndTheFileItMakesAreTheOwnersAlone) {
    // With no mask the modes seen below are the ones Logger asked for; a mask of 077 would make
    // even a 0644 file look like 0600. It is restored before the assertions, which may leave the
    // test early.
    const mode_t before = umask(0);
    Logger::Write(kLog, "one\n");
    umask(before);
    struct stat info {};
    ASSERT_EQ(0, stat("data", &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u);
    ASSERT_EQ(0, stat("data/log.txt", &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
}

TEST_F(LoggerTest, LongMessageIsWrittenWhole) {
    const std::string text(5000, 'x');
    Logger::Write(kLog, "<%s>\n", text.c_str());
    EXPECT_EQ("<" + text + ">\n", readFile("data/log.txt"));
}

TEST_F(LoggerTest, FileStaysOpenBetweenMessages) {
    Logger::Write(kLog, "one\n");
    // An open file follows its rename, so the second message lands in moved.txt. A Logger that
    // opened the log by name for each message would have made a new log.txt instead.
    ASSERT_EQ(0, std::rename("data/log.txt", "data/moved.txt"));
    Logger::Write(kLog, "two\n");
    EXPECT_EQ("one\ntwo\n", readFile("data/moved.txt"));
    Logger::Close();
    Logger::Write(kLog, "three\n");
    EXPECT_EQ("three\n", readFile("data/log.txt"));
}

TEST_F(LoggerTest, AppendsToTheLogOfAnEarlierRun) {
    mkdir("data", 0755);
    wctest::writeFile("data/log.txt", "earlier\n");
    Logger::Write(kLog, "now\n");
    EXPECT_EQ("earlier\nnow\n", readFile("data/log.txt"));
}

TEST_F(LoggerTest, RotatesOnceWhenFull) {
    Logger::SetMaxSize(100);
    const std::string line(29, 'a');  // 30 bytes with its line break
    // Each message is the tag, 28 letters and a line break. Three make 90 bytes; the fourth would
    // make 120, over the limit of 100, so the file is moved aside before it is written.
    for (char tag : {'1', '2', '3', '4'}) {
        Logger::Write(kLog, "%c%s\n", tag, line.c_str() + 1);
    }
    const std::string first = "1" + line.substr(1) + "\n2" + line.substr(1) + "\n3" + line.substr(1) + "\n";
    EXPECT_EQ(first, readFile("data/log.txt.1"));
    EXPECT_EQ("4" + line.substr(1) + "\n", readFile("data/log.txt"));

    // Messages 4, 5 and 6 fill the file to 90 bytes again, and 7 forces a second rotation that
    // replaces the first log.txt.1.
    for (char tag : {'5', '6', '7'}) {
        Logger::Write(kLog, "%c%s\n", tag, line.c_str() + 1);
    }
    EXPECT_EQ("4" + line.substr(1) + "\n5" + line.substr(1) + "\n6" + line.substr(1) + "\n",
              readFile("data/log.txt.1"));
    EXPECT_EQ("7" + line.substr(1) + "\n", readFile("data/log.txt"));
    struct stat info;
    EXPECT_NE(0, stat("data/log.txt.2", &info)) << "only one generation is kept";
}

TEST_F(LoggerTest, RotationCountsWhatAnEarlierRunLeft) {
    mkdir("data", 0755);
    wctest::writeFile("data/log.txt", std::string(90, 'e'));
    Logger::SetMaxSize(100);
    // These 14 bytes would bring the 90 already there to 104, so the size found at opening has to
    // count towards the limit.
    Logger::Write(kLog, "0123456789abc\n");
    EXPECT_EQ(std::string(90, 'e'), readFile("data/log.txt.1"));
    EXPECT_EQ("0123456789abc\n", readFile("data/log.txt"));
}

// The working folder is read when the file opens, not for every message.
TEST_F(LoggerTest, StaysInTheFolderWhereItWasOpened) {
    Logger::Write(kLog, "first folder\n");
    // Taken as a full path because the current folder changes below.
    const std::string first = m_work.path() + "/data/log.txt";
    {
        ScopedWorkingDir other;
        Logger::Write(kLog, "still the first\n");
        EXPECT_EQ("first folder\nstill the first\n", readFile(first));
        EXPECT_EQ("", readFile("data/log.txt"));

        Logger::Close();
        Logger::Write(kLog, "second folder\n");
        EXPECT_EQ("second folder\n", readFile("data/log.txt"));
        // Without this the open file would still be the one in the other folder, and the last
        // message would go there.
        Logger::Close();
    }
    Logger::Write(kLog, "first again\n");
    EXPECT_EQ("first folder\nstill the first\nfirst again\n", readFile("data/log.txt"));
}

TEST_F(LoggerTest, UnwritableLogIsDroppedQuietly) {
    // A plain file of that name keeps the folder from being made, so the log cannot be opened.
    wctest::writeFile("data", "a file where the folder should be");
    Logger::Write(kLog, "lost\n");
    Logger::Write(kLog, "lost too\n");
    EXPECT_EQ("a file where the folder should be", readFile("data"));
    Logger::Write(nullptr, "x\n");
    Logger::Write(kLog, nullptr);

    // Once the folder can be made, logging resumes.
    ASSERT_EQ(0, std::remove("data"));
    // A failed open must not be remembered for good: this call has to try again.
    Logger::Write(kLog, "back\n");
    EXPECT_EQ("back\n", readFile("data/log.txt"));
}

const int kThreads = 4;
const int kMessages = 500;

// Joins the threads before it returns, so the caller reads files that no one is still writing.
void writeFromThreads() {
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kThreads; ++writer) {
        threads.emplace_back([writer] {
            for (int message = 0; message < kMessages; ++message) {
                Logger::Write(kLog, "thread %d message %d %s\n", writer, message,
                              "........................................");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

// Every line of `file` is one whole message, none twice; returns them.
std::set<std::string> wholeMessages(const std::string& file) {
    std::istringstream log(readFile(file));
    std::set<std::string> seen;
    std::string text;
    while (std::getline(log, text)) {
        int writer = -1;
        int message = -1;
        char dots[64] = {};
        // Text from two messages run together fails here or at the count of 40 dots. The width 63
        // leaves room for the terminator in dots.
        EXPECT_EQ(3, std::sscanf(text.c_str(), "thread %d message %d %63s", &writer, &message, dots)) << text;
        EXPECT_EQ(std::string(40, '.'), dots) << text;
        EXPECT_TRUE(seen.insert(text).second) << "twice: " << text;
    }
    return seen;
}

TEST_F(LoggerTest, MessagesFromManyThreadsStayWhole) {
    writeFromThreads();
    // All 2000 messages come to 123,560 bytes, far below 1 MiB, so they are expected in one file.
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kMessages), wholeMessages("data/log.txt").size());
}

TEST_F(LoggerTest, RotationUnderManyThreadsKeepsMessagesWholeAndBounded) {
    const std::size_t kMax = 8192;
    Logger::SetMaxSize(kMax);
    writeFromThreads();
    const std::string current = readFile("data/log.txt");
    const std::string previous = readFile("data/log.txt.1");
    EXPECT_LE(current.size(), kMax);
    EXPECT_LE(previous.size(), kMax);
    // A message has at most 62 bytes, so a file moved aside because the next one did not fit holds
    // at least 8131 of its 8192. Most messages are lost to later rotations, which is why the sets
    // are not compared with the full 2000.
    EXPECT_GT(previous.size(), kMax - 100) << "rotated long before full";
    EXPECT_FALSE(wholeMessages("data/log.txt").empty());
    EXPECT_GT(wholeMessages("data/log.txt.1").size(), kMax / 100);
}

}  // namespace
