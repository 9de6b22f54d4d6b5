/*
 * Turns facts that the caller has gathered about rights, interface and control socket into the one
 * message a user sees when a command cannot run. The checks go from the outside in: permission
 * first, then the interface, then the socket. The first that fails returns, so a later message can
 * take the earlier conditions as met. Nothing here touches the system; the result depends on the
 * arguments alone.
 */
#include "prerequisites.h"

namespace wificonnect {

namespace {

// The way Debian's wpasupplicant package starts the supplicant for one
// interface: the template unit wpa_supplicant@.service with
// /etc/wpa_supplicant/wpa_supplicant-IFNAME.conf.
std::string howToStart(const std::string& interfaceName, const std::string& ctrlDir) {
    return "start the supplicant for " + interfaceName +
           " as Debian's package does: systemctl start wpa_supplicant@" + interfaceName +
           " (/etc/wpa_supplicant/wpa_supplicant-" + interfaceName +
           ".conf needs the line ctrl_interface=DIR=" + ctrlDir + ")";
}

}  // namespace

bool changesInterface(Command command) {
    return command == Command::Join || command == Command::Keep || command == Command::Leave;
}

std::string missingPrerequisite(Command command, const std::string& interfaceName, const std::string& ctrlDir,
                                bool canChange, InterfaceKind kind, SocketState socket) {
    const std::string& name = interfaceName;
    // Join, Keep and Leave stop here without the right, whatever the interface or socket looks
    // like; a command that only asks goes on to the checks below.
    if (changesInterface(command) && !canChange) {
        return "not allowed to change " + name +
               ": joining and leaving need the CAP_NET_ADMIN capability (run wifi-connect as root)";
    }
    switch (kind) {
        case InterfaceKind::Missing:
            return "there is no network interface " + name + " on this machine (see /sys/class/net)";
        case InterfaceKind::NotWireless:
            return name + " is not a wireless interface";
        case InterfaceKind::WithoutWext:
            return name +
                   " is a wireless interface, but it answers no Wireless Extensions requests: this kernel or "
                   "its driver lacks their compatibility layer (cfg80211 without CONFIG_CFG80211_WEXT), "
                   "which wifi-connect drives the interface through";
        // The one kind that goes on to the socket check; the other three have returned.
        case InterfaceKind::Wireless:
            break;
    }
    // With ctrlDir "/run/wpa_supplicant" and interface "wlan0" this is
    // "/run/wpa_supplicant/wlan0": the supplicant names each control socket after its interface.
    const std::string path = ctrlDir + "/" + name;
    switch (socket) {
        case SocketState::Missing:
            return "no wpa_supplicant control socket at " + path + ": " + howToStart(name, ctrlDir);
        case SocketState::Refused:
            return "no wpa_supplicant answers at " + path +
                   " (the socket is left from one that stopped): " + howToStart(name, ctrlDir);
        case SocketState::NoAccess:
            return "not allowed to use wpa_supplicant's control socket " + path +
                   ": run wifi-connect as root, or as a member of the group that the supplicant's "
                   "ctrl_interface "
                   "line names (GROUP=...)";
        case SocketState::Present:
            break;
    }
    return "";
}

}  // namespace wificonnect
