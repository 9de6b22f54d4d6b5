#include <cstring>

#include "TestDoubles.h"
#include "wpa_console.h"

namespace wcdouble {

Wpa& wpa() {
    static Wpa theWpa;
    return theWpa;
}

void resetWpa() {
    wpa() = Wpa();
}

std::string boundReply(const std::string& reply, std::size_t size) {
    if (reply.size() < size) {
        return reply;
    }
    std::string cut = reply.substr(0, size - 1);
    std::size_t lastNewline = cut.rfind('\n');
    return lastNewline == std::string::npos ? std::string() : cut.substr(0, lastNewline + 1);
}

}  // namespace wcdouble

// No control socket: the replies come from wcdouble::wpa().
wpa_console::wpa_console() : m_pCtrl(nullptr), m_isUnreachableReported(false), m_pMonitor(nullptr) {}
wpa_console::~wpa_console() {}

BOOL wpa_console::execute(char* cmd, char* out) {
    return execute(cmd, out, out != nullptr ? WPA_CONSOLE_REPLY_SIZE : 0);
}

// The real console's contract: without a buffer TRUE means "OK"; with one,
// FALSE means the reply is in it, TRUE that the command failed.
BOOL wpa_console::execute(const char* cmd, char* out, std::size_t outSize) {
    wcdouble::Wpa& script = wcdouble::wpa();
    if (out == nullptr) {
        return std::strcmp(cmd, "SCAN") == 0 && script.isScanAccepted;
    }
    if (outSize == 0) {
        return TRUE;
    }
    out[0] = '\0';
    if (std::strcmp(cmd, "SCAN_RESULTS") != 0 || script.scanResultsReplies.empty()) {
        return TRUE;
    }
    std::string reply = wcdouble::boundReply(script.scanResultsReplies.front(), outSize);
    script.scanResultsReplies.pop_front();
    std::memcpy(out, reply.data(), reply.size());
    out[reply.size()] = '\0';
    return std::strncmp(out, "FAIL", 4) == 0 || std::strcmp(out, "UNKNOWN COMMAND\n") == 0;
}

// No events come without a socket.
bool wpa_console::attach() {
    return false;
}
bool wpa_console::waitForEvent(const char* const[], std::size_t, unsigned int) {
    return false;
}
void wpa_console::detach() {}

void wpa_console::setControlDirectory(const char*) {}
void wpa_console::setInterface(const char*) {}
void wpa_console::setReplyTimeout(unsigned int) {}
std::string wpa_console::socketPath() {
    return "";
}
unsigned int wpa_console::replyTimeout() {
    return 0;
}
