// SupplicantGateway: commands to the supplicant and how it took them.
#include "SupplicantGateway.h"

#include <cstdio>
#include <cstring>

#include "EngineNames.h"
#include "Logger.h"

namespace {

const std::size_t OK_REPLY_SIZE = 64;

// The whole reply has to match, with or without its newline, so longer text that begins with OK
// does not pass.
bool isOK(const char* reply) {
    return strcmp(reply, "OK\n") == 0 || strcmp(reply, "OK") == 0;
}

}  // namespace

SupplicantGateway::Answer SupplicantGateway::ask(const char* command, char* reply, std::size_t size) {
    // Without room for even the NUL the command is not sent at all, and counts as refused.
    if (size == 0) {
        m_last = Answer_Refused;
        return m_last;
    }
    reply[0] = '\0';
    // execute() returns true on failure. The reply was emptied beforehand, so text found in it now
    // came with this command.
    if (!m_console.execute(command, reply, size)) {
        m_last = Answer_OK;
    } else {
        // A refusal leaves its text; silence leaves nothing.
        m_last = reply[0] != '\0' ? Answer_Refused : Answer_None;
    }
    return m_last;
}

SupplicantGateway::Answer SupplicantGateway::tell(const char* command) {
    char reply[OK_REPLY_SIZE];
    // ask() accepts any reply; here one other than OK turns into a refusal, in m_last as well, so
    // last() agrees with the result.
    if (ask(command, reply, sizeof(reply)) == Answer_OK && !isOK(reply)) {
        m_last = Answer_Refused;
    }
    return m_last;
}

SupplicantGateway::Answer SupplicantGateway::getNetwork(int id, const char* field, char* value,
                                                        std::size_t size) {
    const std::string command = "GET_NETWORK " + std::to_string(id) + " " + field;
    return ask(command.c_str(), value, size);
}

// The value is sent as it stands, so the caller has to quote or encode it. It is kept out of the
// log.
bool SupplicantGateway::setNetwork(int id, const char* field, const char* value) {
    const std::string command = "SET_NETWORK " + std::to_string(id) + " " + field + " " + value;
    if (tell(command) == Answer_OK) {
        return true;
    }
    Logger::Write(ENGINE_LOG_FILE, "SET_NETWORK %d %s failed \n", id, field);
    return false;
}

bool SupplicantGateway::setSecret(int id, const char* field, const UINT8* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    // 64 bytes for the head and two digits for each of 128 secret bytes make 320. A fixed buffer
    // also leaves a single place to wipe.
    char command[64 + 2 * SECRET_MAX];
    const int used = snprintf(command, sizeof(command), "SET_NETWORK %d %s ", id, field);
    // snprintf() returns the length it wanted, so a head that was cut fails here too. The >= keeps
    // a byte for the NUL.
    if (used < 0 || length > SECRET_MAX || static_cast<std::size_t>(used) + 2 * length >= sizeof(command)) {
        Logger::Write(ENGINE_LOG_FILE, "SET_NETWORK %d %s: the value is too long \n", id, field);
        m_last = Answer_Refused;
        return false;
    }
    std::size_t at = static_cast<std::size_t>(used);
    for (std::size_t i = 0; i < length; i++) {
        // High half first: 0xA7 becomes "a7".
        command[at++] = digits[bytes[i] >> 4];
        command[at++] = digits[bytes[i] & 15];
    }
    command[at] = '\0';
    const bool isTaken = tell(command) == Answer_OK;
    // Wiped whether or not the command was taken; unlike memset(), this call is not optimised
    // away.
    explicit_bzero(command, sizeof(command));
    if (!isTaken) {
        Logger::Write(ENGINE_LOG_FILE, "SET_NETWORK %d %s failed \n", id, field);
    }
    return isTaken;
}
