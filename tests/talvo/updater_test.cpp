/*
 * Exercises the updater's settings file by saving from one Updater and loading into another, or by
 * loading a file written by hand. Each test gets its own temporary folder, and the two objects
 * share nothing but that file, so a value seen after Load came from it or is a default. The cases
 * cover a full round trip, a missing file, damaged lines and a URL that contains a line break.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "TempDir.h"
#include "updater.h"

namespace {

class UpdaterSettings : public testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and m_dir and
    // m_file are built from its path.
    wctest::TempDir m_tempDir;
    const std::string m_dir = m_tempDir.path();
    const std::string m_file = m_dir + "/settings.cfg";
};

TEST_F(UpdaterSettings, SaveThenLoadRestoresThem) {
    Updater saved(nullptr);
    // A finished update, then settings of the user's.
    saved.UpdateNow(FALSE);
    // Announces 10 bytes, and Downloading then delivers exactly 10, so the download is complete
    // when DownloadFinished ends it.
    saved.RequestResult(200, 10);
    saved.Downloading(10);
    saved.DownloadFinished();
    ASSERT_FALSE(saved.GetIsFirstUpdate());
    saved.SetAutoUpdate(TRUE, 3600, "http://config.example/update.xml");
    saved.SetLastTry(1700000123u);
    saved.Save(m_file.c_str());

    Updater loaded(nullptr);
    // Makes sure the flag starts as TRUE, so the FALSE expected after Load can only come from the
    // file.
    EXPECT_TRUE(loaded.GetIsFirstUpdate());
    loaded.Load(m_file.c_str());
    UINT32 interval = 0;
    CHAR* url = nullptr;
    EXPECT_TRUE(loaded.GetAutoUpdate(interval, &url));
    EXPECT_EQ(interval, 3600u);
    EXPECT_STREQ(url, "http://config.example/update.xml");
    EXPECT_FALSE(loaded.GetIsFirstUpdate());
    EXPECT_EQ(loaded.m_LastTry, static_cast<time_t>(1700000123));
    EXPECT_EQ(loaded.GetVersion(), 1u);
}

TEST_F(UpdaterSettings, MissingFileKeepsTheDefaults) {
    Updater updater(nullptr);
    updater.Load((m_dir + "/none.cfg").c_str());
    UINT32 interval = 0;
    CHAR* url = nullptr;
    EXPECT_FALSE(updater.GetAutoUpdate(interval, &url));
    // The default URL is an empty string and not a null pointer.
    EXPECT_STREQ(url, "");
    EXPECT_TRUE(updater.GetIsFirstUpdate());
}

// Damaged lines are skipped whole; the good ones around them still count.
TEST_F(UpdaterSettings, DamagedFileIsReadWithinBounds) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it. 99999999999 does not fit in 32 bits, and the last line has no line
    // break yet must count.
    std::ofstream(m_file) << "url=http://" << std::string(5000, 'x') << "\n"
                          << "interval=12abc\n"
                          << "version=99999999999\n"
                          << "no equals sign\n"
                          << "auto_update=1\r\n"
                          << "serial=" << std::string(300, 's') << "\n"
                          << "last_try=42";
    Updater updater(nullptr);
    updater.Load(m_file.c_str());
    UINT32 interval = 0;
    CHAR* url = nullptr;
    EXPECT_TRUE(updater.GetAutoUpdate(interval, &url));
    EXPECT_STREQ(url, "") << "an over-long line is dropped";
    EXPECT_EQ(interval, 24u * 60 * 60) << "a bad number is ignored";
    EXPECT_EQ(updater.GetVersion(), 0u);
    // Unlike the 5000-character URL line, the 300-character serial is kept, cut to
    // MAX_SERIAL_LENGTH.
    EXPECT_EQ(std::string(updater.GetSerialNumber()), std::string(Updater::MAX_SERIAL_LENGTH, 's'));
    EXPECT_EQ(updater.m_LastTry, static_cast<time_t>(42));
}

// A URL cannot smuggle a setting of its own into the file.
TEST_F(UpdaterSettings, UrlStaysOnItsLine) {
    Updater saved(nullptr);
    saved.SetAutoUpdate(TRUE, 60, "http://a.example/\nversion=99");
    saved.Save(m_file.c_str());
    Updater loaded(nullptr);
    loaded.Load(m_file.c_str());
    UINT32 interval = 0;
    CHAR* url = nullptr;
    loaded.GetAutoUpdate(interval, &url);
    // The URL ends at the line break; the rest is dropped, so the version stays 0 and not 99.
    EXPECT_STREQ(url, "http://a.example/");
    EXPECT_EQ(loaded.GetVersion(), 0u);
}

}  // namespace
