/*
 * Picks the folder for the log and creates it. User, variables, account record and working folder
 * are first gathered into one struct, and the choice works from that struct alone, without
 * touching the disk. Creation is a separate step that takes the chosen path. An empty path means
 * the choice failed and the error text is set.
 */
#include "setup/logplace.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wificonnect {

namespace {

const char* const kRootLogFolder = "/var/log/wifi-connect";

bool isAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

// `folder` must not be empty, as back() needs a character; callers pass only paths that isAbsolute
// accepted.
std::string joined(const std::string& folder, const std::string& name) {
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

LogEnvironment currentLogEnvironment() {
    LogEnvironment environment;
    environment.isRoot = geteuid() == 0;
    environment.xdgStateHome = variable("XDG_STATE_HOME");
    environment.home = variable("HOME");
    const passwd* account = getpwuid(geteuid());
    if (account != nullptr && account->pw_dir != nullptr) {
        environment.accountHome = account->pw_dir;
    }
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
        environment.workDir = buffer.data();
    }
    return environment;
}

std::string logFolderFor(const std::string& logDir, const LogEnvironment& environment, std::string& error) {
    if (!logDir.empty()) {
        if (isAbsolute(logDir)) {
            return logDir;
        }
        if (!isAbsolute(environment.workDir)) {
            error = "the current folder cannot be told: give --log-dir an absolute folder";
            return "";
        }
        return joined(environment.workDir, logDir);
    }
    if (environment.isRoot) {
        return kRootLogFolder;
    }
    if (isAbsolute(environment.xdgStateHome)) {
        return joined(environment.xdgStateHome, "wifi-connect");
    }
    // With HOME=me, which is relative, and an account home of /home/me, the log goes below
    // /home/me.
    const std::string& home = isAbsolute(environment.home) ? environment.home : environment.accountHome;
    if (isAbsolute(home)) {
        return joined(home, ".local/state/wifi-connect");
    }
    error = "no place for the log: neither XDG_STATE_HOME nor HOME names a folder: give --log-dir DIR";
    return "";
}

bool makePrivateFolder(const std::string& folder, std::string& error) {
    // mkdir makes one level at a time, so parents come first: /a/b gives /a, then the whole path
    // when find returns npos.
    for (std::string::size_type end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && part.back() != '/' && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create the log folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    // mkdir reports EEXIST for a plain file too, so the result is checked here; stat follows
    // links, so a link to a folder passes.
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "the log folder " + folder + " is not a folder";
        return false;
    }
    return true;
}

}  // namespace wificonnect
