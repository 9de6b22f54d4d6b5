// What reaches standard error while the tool places the device's output: the
// device layer's prints, the consoles' own lines and those of the programs
// they run, all through the relay's escaping and prefix, none raw, and none
// on standard output, which carries the results.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "DevicePrint.h"
#include "TempDir.h"
#include "runner/progress.h"
#include "device/device_output.h"
#include "dhcp_console.h"
#include "fakes.h"

namespace wificonnect {
namespace {

// Standard output pointed at a file for the object's life.
class CaughtStdout {
public:
    explicit CaughtStdout(const std::string& path) : m_path(path) {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        FILE* file = std::fopen(path.c_str(), "w");
        dup2(fileno(file), STDOUT_FILENO);
        std::fclose(file);
    }
    ~CaughtStdout() { restore(); }
    std::string text() {
        restore();
        return wctest::readFile(m_path);
    }

private:
    void restore() {
        if (m_saved >= 0) {
            std::fflush(stdout);
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
    }
    std::string m_path;
    int m_saved = -1;
};

TEST(DeviceOutputTest, EverythingPrintedMeanwhileIsRelayedInTheToolsForm) {
    wctest::TempDir dir;
    // A client that gets no lease, and a DHCP script whose lines are those
    // of the client and `ip`, a terminal's escape sequence among them, on
    // both of its streams.
    wctest::writeFile(dir.file("udhcpc"), "#!/bin/sh\nexit 1\n", 0755);
    wctest::writeFile(dir.file("udhcpc-script"),
                      "#!/bin/sh\n"
                      "printf 'udhcpc: started, v1.36.1\\n' >&2\n"
                      "printf 'RTNETLINK answers: \\033[2JFile exists\\n' >&2\n"
                      "printf 'udhcpc-script: router 10.0.0.1 is outside 10.0.0.5/32'\n",
                      0755);
    dhcp_console::setClient(dir.file("udhcpc").c_str());
    dhcp_console::setScript(dir.file("udhcpc-script").c_str());
    dhcp_console::setStateDirectory(dir.file("state").c_str());
    dhcp_console::setInterface("eth1");

    FakeClock clock;
    std::ostringstream err;
    Progress progress(clock, err);
    bool isLeased = true;
    bool isReleased = false;
    std::string results;
    {
        CaughtStdout out(dir.file("stdout"));
        DeviceOutputTo to(progress);
        DevicePrint::Print(DevicePrint::Stream_Output, "%s is an wireless interface\n", "eth1");
        dhcp_console dhcp;
        isLeased = dhcp.renew() == TRUE;
        isReleased = dhcp.release() == TRUE;
        progress.relayDeviceOutput();
        progress.finishDeviceOutput();
        results = out.text();
    }
    dhcp_console::setClient(nullptr);
    dhcp_console::setScript(nullptr);
    dhcp_console::setStateDirectory(nullptr);
    dhcp_console::setInterface(nullptr);

    EXPECT_FALSE(isLeased);
    EXPECT_TRUE(isReleased);
    EXPECT_EQ(
        "[  0.0s] device: eth1 is an wireless interface\n"
        "[  0.0s] device: dhcp_console: no lease on eth1 (exit status 1)\n"
        "[  0.0s] device: udhcpc: started, v1.36.1\n"
        "[  0.0s] device: RTNETLINK answers: \\x1b[2JFile exists\n"
        "[  0.0s] device: udhcpc-script: router 10.0.0.1 is outside 10.0.0.5/32\n",
        err.str());
    EXPECT_EQ("", results) << "the results' stream got the device's output";
}

TEST(DeviceOutputTest, WithoutProgressTheDevicesLinesGoToStandardError) {
    wctest::TempDir dir;
    FakeClock clock;
    std::ostringstream err;
    Progress progress(clock, err);
    { DeviceOutputTo to(progress); }
    std::string results;
    testing::internal::CaptureStderr();
    {
        CaughtStdout out(dir.file("stdout"));
        DevicePrint::Print(DevicePrint::Stream_Output, "pssid: %s\n", "x");
        results = out.text();
    }
    EXPECT_EQ("pssid: x\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("", results);
    progress.finishDeviceOutput();
    EXPECT_EQ("", err.str()) << "a progress gone hears nothing more";
}

}  // namespace
}  // namespace wificonnect
