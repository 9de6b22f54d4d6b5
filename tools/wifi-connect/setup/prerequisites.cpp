/*
 * Turns what was found out about the interface and the supplicant into one line for the user, or
 * an empty string when nothing stands in the way. One check works purely from values its caller
 * has already probed. The other talks to the supplicant: it asks for the status, then pages
 * through the network list, and builds its advice from both answers. Neither changes anything; the
 * commands they name are left for the user to run.
 */
#include "setup/prerequisites.h"

#include <vector>

#include "SupplicantText.h"
#include "commands/status/status.h"

namespace wificonnect {

namespace {

// A word as a shell takes it: quoted unless every byte is plain.
std::string shellWord(const std::string& word) {
    // An empty word counts as not plain, so it comes out as '' and still takes its place as an
    // argument.
    bool plain = !word.empty();
    for (char c : word) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-' || c == '/' || c == '@' || c == '+' || c == '%';
        plain = plain && safe;
    }
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The supplicant lists its blocks a page at a time; a page that does not go
// on from the last ends the read. False when a page got no reply.
bool countEnabledBlocks(SupplicantQuery& supplicant, int& enabled) {
    enabled = 0;
    // Below every id the loop accepts, so that block 0 counts and the first request goes out
    // without LAST_ID.
    int lastId = -1;
    for (;;) {
        std::string reply;
        if (!supplicant.ask(
                lastId < 0 ? std::string("LIST_NETWORKS") : "LIST_NETWORKS LAST_ID=" + std::to_string(lastId),
                reply)) {
            return false;
        }
        bool isMore = false;
        for (const supplicant_text::NetworkLine& line : supplicant_text::readNetworkList(reply.c_str())) {
            // Only ids above the highest so far count. If the first page holds 0, 1 and 2, the
            // next request says LAST_ID=2; a reply that repeats that page, or lists nothing, adds
            // no block and ends the loop. Without this test a repeated page would be counted twice
            // and the loop would not end.
            if (line.id > lastId) {
                lastId = line.id;
                isMore = true;
                enabled += line.isDisabled ? 0 : 1;
            }
        }
        if (!isMore) {
            return true;
        }
    }
}

// The way Debian's wpasupplicant package starts the supplicant for one
// interface: the template unit wpa_supplicant@.service with
// /etc/wpa_supplicant/wpa_supplicant-IFNAME.conf.
std::string howToStart(const std::string& interfaceName, const std::string& ctrlDir) {
    // The ctrl_interface line carries the same `ctrlDir` that the tool looks in, so a supplicant
    // set up this way puts its socket where the next run expects it.
    return "start the supplicant for " + interfaceName +
           " as Debian's package does: systemctl start wpa_supplicant@" + interfaceName +
           " (/etc/wpa_supplicant/wpa_supplicant-" + interfaceName +
           ".conf needs the line ctrl_interface=DIR=" + ctrlDir + ")";
}

}  // namespace

std::string supplicantInTheWay(SupplicantQuery& supplicant, const std::string& interfaceName,
                               const std::string& ctrlDir) {
    std::string reply;
    if (!supplicant.ask("STATUS", reply)) {
        return "";
    }
    const SupplicantStatus status = parseSupplicantStatus(reply);
    const std::string& state = status.state;
    const bool isOff = supplicant_text::isStayingOff(status.wpaState);
    int enabled = 0;
    // After a failed listing `enabled` may hold the count of the earlier pages only, so `isListed`
    // is tested before the count is relied on.
    const bool isListed = countEnabledBlocks(supplicant, enabled);
    // Both halves are needed: a disconnected supplicant with an enabled block can start to
    // associate again by itself.
    if (isOff && isListed && enabled == 0) {
        return "";
    }
    std::string wpaCli = "wpa_cli";
    // wpa_cli needs -p only when the socket is not in the default folder; without it the suggested
    // command would look in the wrong place.
    if (!ctrlDir.empty() && ctrlDir != kDefaultCtrlDir) {
        wpaCli += " -p " + shellWord(ctrlDir);
    }
    wpaCli += " -i " + shellWord(interfaceName);
    std::vector<std::string> commands;
    if (!isOff) {
        commands.push_back("\"" + wpaCli + " disconnect\"");
    }
    // A list that could not be read is treated as if it had enabled blocks, so the advice covers
    // the worse case.
    if (!isListed || enabled > 0) {
        commands.push_back("\"" + wpaCli + " disable_network all\"");
    }
    std::string seen =
        "the supplicant is " + (state.empty() ? std::string("in a state it does not tell") : state);
    seen += !isListed      ? ", its networks could not be listed"
            : enabled == 1 ? ", 1 network enabled"
            : enabled > 1  ? ", " + std::to_string(enabled) + " networks enabled"
                           : "";
    // There is at least one command here: the early return took the case where the supplicant is
    // off, listed and without enabled blocks, and each other case adds one. A connected supplicant
    // with 2 enabled blocks gets both, disconnect first.
    std::string run = commands[0];
    for (std::size_t i = 1; i < commands.size(); ++i) {
        run += " and " + commands[i];
    }
    return "--wext needs the supplicant off the interface (" + seen + "): run " + run + " first";
}

std::string missingPrerequisite(InterfaceUse use, const std::string& interfaceName,
                                const std::string& ctrlDir, bool canChange, InterfaceKind kind,
                                SocketState socket) {
    const std::string& name = interfaceName;
    // The checks run from rights to interface to socket, and the first that fails decides the
    // line, so a user is not told to start a supplicant for an interface that does not exist.
    if (use == InterfaceUse::Changes && !canChange) {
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
        case InterfaceKind::Wireless:
            break;
    }
    // Put together as prepareRun does for its probe, so the message names the socket that was
    // tried.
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
