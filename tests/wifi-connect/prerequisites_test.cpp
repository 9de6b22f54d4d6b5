// The one line that tells what a command lacks before it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "prerequisites.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// The rows lack one or more things, and the line must name the first in a fixed order: the
// capability, then the interface, then the control socket. A join without the capability, the
// interface and the socket hears of the capability alone; a status on a wired interface without a
// socket hears of the interface.
TEST(PrerequisitesTest, TheFirstMissingOneIsNamed) {
    const InterfaceKind W = InterfaceKind::Wireless;
    const SocketState P = SocketState::Present;
    struct Case {
        Command command;
        // False is a fault for join, leave and keep, but not for scan and status, which pass with
        // an empty line when the interface and the socket are there.
        bool canChange;
        InterfaceKind kind;
        SocketState socket;
        // Matched as a part of the line, so the row may leave out its beginning or end.
        const char* says;  // "" when all hold
    } cases[] = {
        {Command::Join, false, InterfaceKind::Missing, SocketState::Missing,
         "not allowed to change wlan0: joining and leaving need the CAP_NET_ADMIN capability"},
        {Command::Leave, false, W, P, "need the CAP_NET_ADMIN capability (run wifi-connect as root)"},
        {Command::Keep, false, W, P, "need the CAP_NET_ADMIN capability (run wifi-connect as root)"},
        {Command::Scan, false, W, P, ""},
        {Command::Status, false, W, P, ""},
        {Command::Join, true, W, P, ""},
        {Command::Scan, true, InterfaceKind::Missing, P,
         "there is no network interface wlan0 on this machine"},
        {Command::Status, false, InterfaceKind::NotWireless, SocketState::Missing,
         "wlan0 is not a wireless interface"},
        {Command::Scan, true, InterfaceKind::WithoutWext, P,
         "wlan0 is a wireless interface, but it answers no Wireless Extensions requests"},
        {Command::Status, false, W, SocketState::Missing,
         "no wpa_supplicant control socket at /run/wpa_supplicant/wlan0: start the supplicant for wlan0 as "
         "Debian's package does: systemctl start wpa_supplicant@wlan0 (/etc/wpa_supplicant/"
         "wpa_supplicant-wlan0.conf needs the line ctrl_interface=DIR=/run/wpa_supplicant)"},
        {Command::Leave, true, W, SocketState::Refused,
         "no wpa_supplicant answers at /run/wpa_supplicant/wlan0 (the socket is left from one that stopped): "
         "start the supplicant for wlan0"},
        {Command::Scan, true, W, SocketState::NoAccess,
         "not allowed to use wpa_supplicant's control socket /run/wpa_supplicant/wlan0: run wifi-connect as "
         "root"},
    };
    for (const Case& c : cases) {
        const std::string line =
            missingPrerequisite(c.command, "wlan0", "/run/wpa_supplicant", c.canChange, c.kind, c.socket);
        SCOPED_TRACE(line);
        // An empty expectation is compared exactly, since HasSubstr with an empty text would match
        // any line and prove nothing.
        if (*c.says == '\0') {
            EXPECT_EQ("", line);
        } else {
            EXPECT_THAT(line, HasSubstr(c.says));
            // The advice for a missing socket is long and names a command and a file, yet it must
            // stay on a single line.
            EXPECT_EQ(std::string::npos, line.find('\n')) << "one line";
        }
    }
}

}  // namespace
}  // namespace wificonnect
