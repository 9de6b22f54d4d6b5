// The one way commands reach the supplicant: the engine's console, with one
// reading of its answers (the console's own result is TRUE on failure for a
// reply and TRUE on success without one; nothing here repeats that).
#ifndef SUPPLICANTGATEWAY_H
#define SUPPLICANTGATEWAY_H

#include <cstddef>
#include <string>

#include "Platform.h"
#include "wpa_console.h"

class SupplicantGateway {
public:
    enum Answer {
        Answer_OK,       // done, or its reply is in the buffer
        Answer_Refused,  // "FAIL", "UNKNOWN COMMAND", or not the "OK" asked for
        Answer_None,     // no answer within the console's bound: not running, or not answering
    };

    SupplicantGateway() : m_console(), m_last(Answer_OK) {}

    // A command with a reply of its own (at most `size` bytes, NUL-terminated).
    Answer ask(const char* command, char* reply, std::size_t size);
    // A command whose answer is "OK".
    Answer tell(const char* command);
    Answer tell(const std::string& command) { return tell(command.c_str()); }
    // "GET_NETWORK <id> <field>" into `value` (the supplicant never gives a
    // secret back: it answers "*").
    Answer getNetwork(int id, const char* field, char* value, std::size_t size);
    // "SET_NETWORK <id> <field> <value>"; a refusal is logged.
    bool setNetwork(int id, const char* field, const char* value);
    // The same with the value as hexadecimal digits of `bytes`, so that no
    // character of a secret can end the value or start another setting; the
    // command is wiped once sent.
    bool setSecret(int id, const char* field, const UINT8* bytes, std::size_t length);

    // How the last command was taken; Answer_None means the next one should
    // not wait on the supplicant again.
    Answer last() const { return m_last; }
    bool isAnswering() const { return m_last != Answer_None; }

    // The longest secret setSecret takes, in bytes.
    static const std::size_t SECRET_MAX = 128;

private:
    SupplicantGateway(const SupplicantGateway&) = delete;
    SupplicantGateway& operator=(const SupplicantGateway&) = delete;

    wpa_console m_console;
    Answer m_last;
};

#endif
