/*
 * Gets the process ready for a command: probes rights, interface and control socket, hands the
 * options to the engine, and moves into the log folder. The probes only gather facts; the wording
 * of a failure comes from missingPrerequisite. The order in prepareRun matters, because the
 * working folder changes at the end and relative paths must be settled before that.
 */
#include "setup/setup.h"

#include <linux/capability.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "EngineNames.h"
#include "Logger.h"
#include "dhcp_console.h"
#include "setup/logplace.h"
#include "setup/prerequisites.h"
#include "wext_console_class.h"
#include "wpa_console.h"

namespace wificonnect {

namespace {

// lstat looks at the entry itself, so a symbolic link counts even when its target cannot be
// reached.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool hasNetAdmin() {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    // Version 3 splits the capabilities over two 32-bit words, and the kernel fills both.
    // CAP_NET_ADMIN is number 12, so it is bit 12 of word 0.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_NET_ADMIN)].effective & CAP_TO_MASK(CAP_NET_ADMIN)) != 0;
}

InterfaceKind probeInterface(const std::string& interfaceName) {
    if (if_nametoindex(interfaceName.c_str()) == 0) {
        return InterfaceKind::Missing;
    }
    wext_console console(interfaceName.c_str());
    wext_link link;
    if (console.readLink(&link)) {
        return InterfaceKind::Wireless;
    }
    // cfg80211 links every wireless interface to its radio, Wireless Extensions or not.
    const std::string sysfs = "/sys/class/net/" + interfaceName;
    return exists(sysfs + "/phy80211") || exists(sysfs + "/wireless") ? InterfaceKind::WithoutWext
                                                                      : InterfaceKind::NotWireless;
}

SocketState probeControlSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for its final NUL: with Linux's 108-byte sun_path, 107 characters
    // fit and 108 do not.
    if (path.size() >= sizeof(address.sun_path)) {
        return SocketState::Missing;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return SocketState::Missing;
    }
    // Connecting a datagram socket sends nothing, yet the kernel checks the path, the permissions
    // and whether a socket is still bound there.
    const int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // Saved before close, which may overwrite errno.
    const int error = errno;
    close(fd);
    if (result == 0) {
        return SocketState::Present;
    }
    if (error == ECONNREFUSED) {
        return SocketState::Refused;
    }
    return error == EACCES || error == EPERM ? SocketState::NoAccess : SocketState::Missing;
}

// Gives the error text in place of a path when no folder can be told; the folder is worked out but
// not created.
std::string logPathOf(const Options& options) {
    std::string error;
    const std::string folder = logFolderFor(options.logDir, currentLogEnvironment(), error);
    return folder.empty() ? error : logPathFor(folder);
}

bool prepareRun(Options& options, std::string& problem) {
    const CommandRow& command = commandRow(options.command);
    const std::string& name = options.interfaceName;
    const std::string ctrlDir = options.ctrlDir.empty() ? kDefaultCtrlDir : options.ctrlDir;
    if (command.interfaceUse == InterfaceUse::Changes && !hasNetAdmin()) {
        problem = missingPrerequisite(command.interfaceUse, name, ctrlDir, false, InterfaceKind::Wireless,
                                      SocketState::Present);
        return false;
    }
    problem = missingPrerequisite(command.interfaceUse, name, ctrlDir, true, probeInterface(name),
                                  probeControlSocket(ctrlDir + "/" + name));
    if (!problem.empty()) {
        return false;
    }

    // Taken while the caller's folder is still the working folder; after the chdir below, workDir
    // would name the log folder and relative paths would resolve against it.
    const LogEnvironment environment = currentLogEnvironment();
    resolvePaths(options, environment.workDir);
    SetEngineInterfaceName(name.c_str());
    if (!options.ctrlDir.empty()) {
        wpa_console::setControlDirectory(options.ctrlDir.c_str());
    }
    if (!options.dhcpScript.empty()) {
        dhcp_console::setScript(options.dhcpScript.c_str());
    }
    Logger::SetMaxSize(options.logSize);
    // A command that writes no log needs no folder of its own.
    if (command.log == LogUse::None) {
        return true;
    }
    const std::string folder = logFolderFor(options.logDir, environment, problem);
    if (folder.empty() || !makePrivateFolder(folder, problem)) {
        return false;
    }
    // The engine writes its log relative to the working folder, so this move is what places it.
    // Coming last, it leaves the caller's folder in place when an earlier step fails.
    if (chdir(folder.c_str()) != 0) {
        problem = "cannot work in the log folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace wificonnect
