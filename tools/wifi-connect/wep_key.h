// WEP keys: where they come from, what shape they must have, and keeping them
// out of memory once used. A key never reaches a log, stdout or stderr.
#ifndef WIFI_CONNECT_WEP_KEY_H
#define WIFI_CONNECT_WEP_KEY_H

#include <cstddef>
#include <cstring>
#include <string>

#include "Platform.h"

namespace wificonnect {

// Zeroes memory in a way the compiler cannot drop as a dead store.
void wipeMemory(void* data, std::size_t size);

// A secret typed or read as one line: at most `Capacity` characters, wiped
// when replaced and when it goes.
template <std::size_t Capacity>
class SecretText {
public:
    static const std::size_t kMaxLength = Capacity;

    SecretText() = default;
    ~SecretText() { wipe(); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    // False (and the text left empty) when `length` is over kMaxLength.
    bool assign(const char* text, std::size_t length) {
        wipe();
        if (length > kMaxLength) {
            return false;
        }
        std::memcpy(m_text, text, length);
        m_length = length;
        return true;
    }
    void wipe() {
        wipeMemory(m_text, sizeof(m_text));
        m_length = 0;
    }

    const char* data() const { return m_text; }
    std::size_t length() const { return m_length; }
    bool empty() const { return m_length == 0; }

private:
    char m_text[Capacity + 1] = {};
    std::size_t m_length = 0;
};

// What the adapter's key record holds.
using WepKey = SecretText<32>;
// A WPA passphrase (8 to 63 characters) or the key's 64 hexadecimal digits.
using Passphrase = SecretText<64>;

// A key is 5 or 13 characters, or 10 or 26 hexadecimal digits. `why` never
// quotes the key.
bool checkWepKey(const WepKey& key, std::string& why);

// The adapter's key-size kind: 0 for 5 characters, 1 for 13, 2 for anything
// else (the hexadecimal forms, which the adapter converts itself).
UINT8 wepKeySizeKind(std::size_t length);

// Reads the first line of `fd` (without its "\n" or "\r\n") into `out`, with
// read(2) into a buffer that is wiped afterwards, so no stdio buffer keeps a copy.
bool readSecretLine(int fd, char* out, std::size_t capacity, std::size_t& length, std::string& why);

template <std::size_t Capacity>
bool readKeyLine(int fd, SecretText<Capacity>& key, std::string& why) {
    key.wipe();
    char line[Capacity];
    std::size_t length = 0;
    bool ok = readSecretLine(fd, line, Capacity, length, why) && key.assign(line, length);
    wipeMemory(line, sizeof(line));
    return ok;
}

class KeySource {
public:
    virtual ~KeySource() = default;
    // FILE, or "-" for standard input.
    virtual bool fromFile(const std::string& path, WepKey& key, std::string& why) = 0;
    // Whether a key may be asked for interactively.
    virtual bool canPrompt() = 0;
    virtual bool prompt(const std::string& text, WepKey& key, std::string& why) = 0;
    // The same for a WPA passphrase.
    virtual bool fromFile(const std::string& path, Passphrase& passphrase, std::string& why) = 0;
    virtual bool prompt(const std::string& text, Passphrase& passphrase, std::string& why) = 0;
};

// Files, standard input, and a prompt without echo on the terminal at `inFd`.
// Standard input that is a terminal is read like the prompt: without echo.
class SystemKeySource : public KeySource {
public:
    explicit SystemKeySource(int inFd = 0, int promptFd = 2) : m_inFd(inFd), m_promptFd(promptFd) {}

    bool fromFile(const std::string& path, WepKey& key, std::string& why) override;
    bool canPrompt() override;
    bool prompt(const std::string& text, WepKey& key, std::string& why) override;
    bool fromFile(const std::string& path, Passphrase& passphrase, std::string& why) override;
    bool prompt(const std::string& text, Passphrase& passphrase, std::string& why) override;

private:
    template <typename Secret>
    bool readFile(const std::string& path, Secret& secret, std::string& why, const char* promptText);
    template <typename Secret>
    bool readQuietly(const std::string& text, Secret& secret, std::string& why);

    int m_inFd;
    int m_promptFd;
};

}  // namespace wificonnect

#endif
