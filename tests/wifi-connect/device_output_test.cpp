// What reaches standard error while the device's output is caught: the
// device layer's prints, the consoles' own lines and those of the programs
// they run, all through the relay's escaping and prefix, none raw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "device/device_output.h"
#include "fakes.h"
#include "runner/progress.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

ino_t inodeOf(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? info.st_ino : 0;
}

TEST(DeviceOutputTest, EverythingPrintedMeanwhileIsRelayedInTheToolsForm) {
    FakeClock clock;
    std::ostringstream err;
    Progress progress(clock, err);
    const ino_t realOut = inodeOf(STDOUT_FILENO);
    const ino_t realErr = inodeOf(STDERR_FILENO);
    int status = 0;
    ino_t caughtErr = 0;
    ino_t keptOut = 0;
    ino_t keptErr = 0;
    {
        DeviceOutputCatch caught;
        ASSERT_GE(caught.file(), 0);
        progress.setDeviceOutput(caught.file());
        std::printf("eth1 is an wireless interface\n");
        std::fprintf(stderr, "dhcp_console: no lease on eth1 (exit status 1)\n");
        // A child's lines, as the DHCP client and `ip` print them, a terminal's
        // escape sequence among them.
        status = std::system(
            "printf 'udhcpc: started, v1.36.1\\n' >&2; printf 'RTNETLINK answers: \\033[2JFile exists\\n' "
            ">&2;"
            " printf 'udhcpc-script: router 10.0.0.1 is outside 10.0.0.5/32'");
        caughtErr = inodeOf(STDERR_FILENO);
        keptOut = inodeOf(caught.resultsFd());
        keptErr = inodeOf(caught.errorsFd());
        progress.relayDeviceOutput();
        progress.finishDeviceOutput();
    }
    EXPECT_EQ(0, status);
    EXPECT_NE(realErr, caughtErr);
    // The tool's own lines go to the real descriptors meanwhile.
    EXPECT_EQ(realOut, keptOut);
    EXPECT_EQ(realErr, keptErr);
    EXPECT_EQ(
        "[  0.0s] device: eth1 is an wireless interface\n"
        "[  0.0s] device: dhcp_console: no lease on eth1 (exit status 1)\n"
        "[  0.0s] device: udhcpc: started, v1.36.1\n"
        "[  0.0s] device: RTNETLINK answers: \\x1b[2JFile exists\n"
        "[  0.0s] device: udhcpc-script: router 10.0.0.1 is outside 10.0.0.5/32\n",
        err.str());
    EXPECT_EQ(realOut, inodeOf(STDOUT_FILENO)) << "the real standard output is back";
    EXPECT_EQ(realErr, inodeOf(STDERR_FILENO)) << "the real standard error is back";
}

}  // namespace
}  // namespace wificonnect
