// The one line that tells what a command lacks before it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "setup/prerequisites.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

TEST(PrerequisitesTest, TheFirstMissingOneIsNamed) {
    const InterfaceKind W = InterfaceKind::Wireless;
    const SocketState P = SocketState::Present;
    struct Case {
        Command command;
        bool canChange;
        InterfaceKind kind;
        SocketState socket;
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
        const std::string line = missingPrerequisite(commandRow(c.command).interfaceUse, "wlan0",
                                                     "/run/wpa_supplicant", c.canChange, c.kind, c.socket);
        SCOPED_TRACE(line);
        if (*c.says == '\0') {
            EXPECT_EQ("", line);
        } else {
            EXPECT_THAT(line, HasSubstr(c.says));
            EXPECT_EQ(std::string::npos, line.find('\n')) << "one line";
        }
    }
}

const char kListHeading[] = "network id / ssid / bssid / flags\n";

// The supplicant's replies by command; a command it has no reply for gets
// none, but for a page past the first list, which is empty as the
// supplicant's is past its last block.
class FakeSupplicantQuery : public SupplicantQuery {
public:
    std::map<std::string, std::string> replies;
    std::vector<std::string> asked;
    bool ask(const std::string& command, std::string& reply) override {
        asked.push_back(command);
        auto found = replies.find(command);
        if (found == replies.end()) {
            const bool isLaterPage = command.rfind("LIST_NETWORKS LAST_ID=", 0) == 0;
            if (isLaterPage && replies.count("LIST_NETWORKS") != 0) {
                reply = kListHeading;
                return true;
            }
            return false;
        }
        reply = found->second;
        return true;
    }
};

// --wext needs the supplicant off the interface: its state and its blocks,
// each, decide; the line names only the commands that would take it off.
TEST(PrerequisitesTest, TheWextRoadNeedsTheSupplicantOffTheInterface) {
    const std::string disconnect = "\"wpa_cli -i wlan0 disconnect\"";
    const std::string disable = "\"wpa_cli -i wlan0 disable_network all\"";
    const std::string none = std::string(kListHeading);
    const std::string disabledOnly =
        none + "0\thome\tany\t[DISABLED]\n1\tp2p\tany\t[DISABLED][P2P-PERSISTENT]\n";
    const std::string oneEnabled = none + "0\thome\tany\t[DISABLED]\n1\twork\tany\t\n";
    const std::string tempDisabled = none + "0\thome\tany\t[TEMP-DISABLED]\n2\twork\tany\t[CURRENT]\n";
    struct Case {
        const char* state;     // nullptr: no supplicant answers
        const char* networks;  // nullptr: LIST_NETWORKS gets no reply
        const char* seen;      // what the line says it found; nullptr: the road is free
        bool needsDisconnect;
        bool needsDisable;
    } cases[] = {
        {nullptr, nullptr, nullptr, false, false},
        {"DISCONNECTED", none.c_str(), nullptr, false, false},
        {"DISCONNECTED", disabledOnly.c_str(), nullptr, false, false},
        {"INTERFACE_DISABLED", none.c_str(), nullptr, false, false},
        {"DISCONNECTED", oneEnabled.c_str(), "(the supplicant is DISCONNECTED, 1 network enabled)", false,
         true},
        {"DISCONNECTED", tempDisabled.c_str(), "(the supplicant is DISCONNECTED, 2 networks enabled)", false,
         true},
        {"INTERFACE_DISABLED", oneEnabled.c_str(), "1 network enabled", false, true},
        {"DISCONNECTED", nullptr, "its networks could not be listed", false, true},
        {"COMPLETED", oneEnabled.c_str(), "(the supplicant is COMPLETED, 1 network enabled)", true, true},
        {"COMPLETED", none.c_str(), "(the supplicant is COMPLETED)", true, false},
        // Without blocks it still scans and drops an association the driver makes.
        {"INACTIVE", none.c_str(), "(the supplicant is INACTIVE)", true, false},
        {"SCANNING", disabledOnly.c_str(), "(the supplicant is SCANNING)", true, false},
        {"", none.c_str(), "in a state it does not tell", true, false},
    };
    for (const Case& c : cases) {
        FakeSupplicantQuery supplicant;
        if (c.state != nullptr) {
            supplicant.replies["STATUS"] =
                std::string("bssid=02:00:00:00:03:00\nwpa_state=") + c.state + "\nkey_mgmt=NONE\n";
        }
        if (c.networks != nullptr) {
            supplicant.replies["LIST_NETWORKS"] = c.networks;
        }
        const std::string line = supplicantInTheWay(supplicant, "wlan0", "/var/run/wpa_supplicant");
        SCOPED_TRACE(std::string(c.state ? c.state : "no supplicant") + " / " +
                     (c.networks ? c.networks : "no list"));
        if (c.seen == nullptr) {
            EXPECT_EQ("", line);
            continue;
        }
        EXPECT_THAT(line, ::testing::StartsWith("--wext needs the supplicant off the interface "));
        EXPECT_THAT(line, HasSubstr(c.seen));
        EXPECT_EQ(c.needsDisconnect, line.find(disconnect) != std::string::npos) << line;
        EXPECT_EQ(c.needsDisable, line.find(disable) != std::string::npos) << line;
        EXPECT_THAT(line, ::testing::EndsWith(" first"));
        EXPECT_EQ(std::string::npos, line.find('\n')) << "one line";
    }
}

// A long list comes in pages, each after the last id of the one before; an
// enabled block on a later page counts. A page that does not go on ends the read.
TEST(PrerequisitesTest, EveryPageOfTheSupplicantsNetworksIsRead) {
    FakeSupplicantQuery supplicant;
    supplicant.replies["STATUS"] = "wpa_state=DISCONNECTED\n";
    supplicant.replies["LIST_NETWORKS"] = std::string(kListHeading) + "0\ta\tany\t[DISABLED]\n";
    supplicant.replies["LIST_NETWORKS LAST_ID=0"] = std::string(kListHeading) + "7\tb\tany\t\n";
    supplicant.replies["LIST_NETWORKS LAST_ID=7"] = std::string(kListHeading) + "7\tb\tany\t\n";

    EXPECT_THAT(supplicantInTheWay(supplicant, "wlan0", "/var/run/wpa_supplicant"),
                HasSubstr("1 network enabled"));
    EXPECT_EQ((std::vector<std::string>{"STATUS", "LIST_NETWORKS", "LIST_NETWORKS LAST_ID=0",
                                        "LIST_NETWORKS LAST_ID=7"}),
              supplicant.asked);
}

// The commands work as printed: another control folder is named, and a name
// the shell would split or expand is quoted.
TEST(PrerequisitesTest, TheWextCommandsNameTheControlFolderAndQuoteForTheShell) {
    FakeSupplicantQuery supplicant;
    supplicant.replies["STATUS"] = "wpa_state=COMPLETED\n";
    supplicant.replies["LIST_NETWORKS"] = kListHeading;

    EXPECT_THAT(supplicantInTheWay(supplicant, "wlan0", "/var/run/wpa_supplicant"),
                HasSubstr("run \"wpa_cli -i wlan0 disconnect\" first"));
    EXPECT_THAT(supplicantInTheWay(supplicant, "wl$0", "/tmp/my ctl"),
                HasSubstr("run \"wpa_cli -p '/tmp/my ctl' -i 'wl$0' disconnect\" first"));
    EXPECT_THAT(supplicantInTheWay(supplicant, "it's", "/run/w"),
                HasSubstr("\"wpa_cli -p /run/w -i 'it'\\''s' disconnect\""));
}

}  // namespace
}  // namespace wificonnect
