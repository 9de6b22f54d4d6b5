// What must hold before a command runs, said in one line when it does not:
// the right to change the interface, a wireless interface that answers the
// Wireless Extensions, and a supplicant behind its control socket.
#ifndef WIFI_CONNECT_PREREQUISITES_H
#define WIFI_CONNECT_PREREQUISITES_H

#include <string>

#include "cli/command_table.h"

namespace wificonnect {

enum class InterfaceKind {
    Missing,
    NotWireless,
    WithoutWext,  // wireless (cfg80211), but no answer to Wireless Extensions requests
    Wireless,
};

enum class SocketState {
    Present,
    Missing,
    Refused,   // the socket file is left from a supplicant that is gone
    NoAccess,  // its permissions keep this user out
};

// The supplicant's control socket, one command and its reply at a time.
class SupplicantQuery {
public:
    virtual ~SupplicantQuery() = default;
    // False when the supplicant gave no reply.
    virtual bool ask(const std::string& command, std::string& reply) = 0;
};

// `join --wext` drives the driver beside the supplicant, which must keep off
// the interface: DISCONNECTED (or its interface disabled) with no network
// block enabled, or no supplicant answering at all. The tool does not take
// it off itself: the device's own networks are its owner's to stop. The one
// line that names the commands that would, or "" when it is off.
std::string supplicantInTheWay(SupplicantQuery& supplicant, const std::string& interfaceName,
                               const std::string& ctrlDir);

// The line that names the first prerequisite missing, or "" when all hold.
// `canChange` matters only for a command that changes the interface.
std::string missingPrerequisite(InterfaceUse use, const std::string& interfaceName,
                                const std::string& ctrlDir, bool canChange, InterfaceKind kind,
                                SocketState socket);

}  // namespace wificonnect

#endif
