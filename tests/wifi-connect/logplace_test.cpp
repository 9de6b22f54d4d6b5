// Where the log goes, for each kind of caller; and its folder, made private.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "setup/logplace.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// Tests the two steps in the order a run would need them: logFolderFor works out a path from the
// option and a LogEnvironment filled in by hand, then makePrivateFolder creates such a path on the
// real file system. The first step touches no real user or environment variable, so its rows can
// claim to be root or to have no home. The second works below a temporary folder and reads the
// modes back with stat.
TEST(LogPlaceTest, TheFolderFollowsTheOptionTheUserAndTheEnvironment) {
    struct Case {
        const char* name;
        const char* logDir;
        bool isRoot;
        const char* xdgStateHome;
        const char* home;
        const char* accountHome;
        const char* folder;  // "" when none can be told
    } cases[] = {
        {"--log-dir wins, even for root", "/srv/log", true, "/x", "/root", "/root", "/srv/log"},
        {"--log-dir relative to the caller's folder", "logs", false, "", "/home/me", "/home/me",
         "/home/me/work/logs"},
        {"root", "", true, "/root/.state", "/root", "/root", "/var/log/wifi-connect"},
        {"XDG_STATE_HOME", "", false, "/home/me/.state", "/home/me", "/home/me",
         "/home/me/.state/wifi-connect"},
        {"XDG_STATE_HOME ending in /", "", false, "/st/", "/home/me", "/home/me", "/st/wifi-connect"},
        {"a relative XDG_STATE_HOME counts as unset", "", false, "state", "/home/me", "/home/me",
         "/home/me/.local/state/wifi-connect"},
        {"HOME", "", false, "", "/home/me", "/elsewhere", "/home/me/.local/state/wifi-connect"},
        {"no HOME: the account's", "", false, "", "", "/home/acct", "/home/acct/.local/state/wifi-connect"},
        {"a relative HOME: the account's", "", false, "", "me", "/home/acct",
         "/home/acct/.local/state/wifi-connect"},
        {"nothing at all", "", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogEnvironment environment;
        environment.isRoot = c.isRoot;
        environment.xdgStateHome = c.xdgStateHome;
        environment.home = c.home;
        environment.accountHome = c.accountHome;
        // Stands in for the caller's current folder. A relative option is joined to it: "logs"
        // gives "/home/me/work/logs", while "/srv/log" is taken as it is.
        environment.workDir = "/home/me/work";
        std::string error;
        EXPECT_EQ(c.folder, logFolderFor(c.logDir, environment, error));
        // An empty folder is how logFolderFor reports that it found none, and then the error must
        // tell the user which option to give.
        if (*c.folder == '\0') {
            EXPECT_THAT(error, HasSubstr("give --log-dir DIR"));
        }
    }
}

TEST(LogPlaceTest, TheFoldersMadeAreTheOwnersAloneAndAnExistingOneIsLeftAsItIs) {
    wctest::TempDir dir;
    // Gives the parent a known mode other than 0700, so the later check on it can tell whether the
    // call also changed a folder that was there before.
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    std::string error;
    ASSERT_TRUE(makePrivateFolder(dir.file(".local/state/wifi-connect"), error)) << error;
    // None of the three levels existed, so each one was created by the call; checking only the
    // last would miss a parent left open to others.
    for (const char* made : {".local", ".local/state", ".local/state/wifi-connect"}) {
        struct stat info {};
        ASSERT_EQ(0, stat(dir.file(made).c_str(), &info)) << made;
        EXPECT_EQ(0700u, info.st_mode & 0777u) << made;
    }
    struct stat info {};
    ASSERT_EQ(0, stat(dir.path().c_str(), &info));
    EXPECT_EQ(0755u, info.st_mode & 0777u);
    // A folder that already exists counts as success, since each later run finds the one made by
    // the first.
    EXPECT_TRUE(makePrivateFolder(dir.file(".local/state/wifi-connect"), error)) << "a second run";

    // A plain file where the folder should be has to be told apart from an existing folder.
    wctest::writeFile(dir.file("file"), "");
    EXPECT_FALSE(makePrivateFolder(dir.file("file"), error));
    EXPECT_THAT(error, HasSubstr("is not a folder"));
    // Here the file is in the middle of the path, so creation itself fails and the error names the
    // full path asked for.
    EXPECT_FALSE(makePrivateFolder(dir.file("file/below"), error));
    EXPECT_THAT(error, HasSubstr("cannot create the log folder " + dir.file("file/below")));
}

}  // namespace
}  // namespace wificonnect
