// Where wifi-connect keeps the engine's log: the engine writes data/log.txt
// below its working folder, and the tool chooses that folder instead of the
// caller's.
#ifndef WIFI_CONNECT_LOGPLACE_H
#define WIFI_CONNECT_LOGPLACE_H

#include <string>

namespace wificonnect {

// What the choice depends on.
struct LogEnvironment {
    bool isRoot = false;
    std::string xdgStateHome;  // $XDG_STATE_HOME, "" when unset
    std::string home;          // $HOME, "" when unset
    std::string accountHome;   // the user's home folder in the account database
    std::string workDir;       // the caller's folder, for a relative --log-dir
};

LogEnvironment currentLogEnvironment();

// The folder: --log-dir (`logDir`, relative to the caller's folder); else
// /var/log/wifi-connect for root; else $XDG_STATE_HOME/wifi-connect, or
// ~/.local/state/wifi-connect. Relative values of the variables count as
// unset, as the XDG base directories have it. "" with `error` set when no
// folder can be told.
std::string logFolderFor(const std::string& logDir, const LogEnvironment& environment, std::string& error);

// Creates `folder` and the folders above it that are missing, each readable
// by its owner alone. An existing folder keeps its permissions.
bool makePrivateFolder(const std::string& folder, std::string& error);

}  // namespace wificonnect

#endif
