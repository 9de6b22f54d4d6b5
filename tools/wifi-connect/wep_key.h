// WEP keys: where they come from, what shape they must have, and keeping them
// out of memory once used. A key never reaches a log, stdout or stderr.
#ifndef WIFI_CONNECT_WEP_KEY_H
#define WIFI_CONNECT_WEP_KEY_H

#include <cstddef>
#include <string>

#include "Platform.h"

namespace wificonnect {

// Zeroes memory in a way the compiler cannot drop as a dead store.
void wipeMemory(void* data, std::size_t size);

class WepKey {
public:
    static const std::size_t kMaxLength = 32;  // what the adapter's key record holds

    WepKey() = default;
    ~WepKey() { wipe(); }
    WepKey(const WepKey&) = delete;
    WepKey& operator=(const WepKey&) = delete;

    // False (and the key left empty) when `length` is over kMaxLength.
    bool assign(const char* text, std::size_t length);
    void wipe();

    const char* data() const { return m_text; }
    std::size_t length() const { return m_length; }
    bool empty() const { return m_length == 0; }

private:
    char m_text[kMaxLength + 1] = {};
    std::size_t m_length = 0;
};

// A key is 5 or 13 characters, or 10 or 26 hexadecimal digits. `why` never
// quotes the key.
bool checkWepKey(const WepKey& key, std::string& why);

// The adapter's key-size kind: 0 for 5 characters, 1 for 13, 2 for anything
// else (the hexadecimal forms, which the adapter converts itself).
UINT8 wepKeySizeKind(std::size_t length);

// Reads the first line of `fd` (without its "\n" or "\r\n") into `key`, with
// read(2) into a buffer that is wiped afterwards, so no stdio buffer keeps a copy.
bool readKeyLine(int fd, WepKey& key, std::string& why);

class KeySource {
public:
    virtual ~KeySource() = default;
    // FILE, or "-" for standard input.
    virtual bool fromFile(const std::string& path, WepKey& key, std::string& why) = 0;
    // Whether a key may be asked for interactively.
    virtual bool canPrompt() = 0;
    virtual bool prompt(const std::string& text, WepKey& key, std::string& why) = 0;
};

// Files, standard input, and a prompt without echo on the terminal at `inFd`.
class SystemKeySource : public KeySource {
public:
    explicit SystemKeySource(int inFd = 0, int promptFd = 2) : m_inFd(inFd), m_promptFd(promptFd) {}

    bool fromFile(const std::string& path, WepKey& key, std::string& why) override;
    bool canPrompt() override;
    bool prompt(const std::string& text, WepKey& key, std::string& why) override;

private:
    int m_inFd;
    int m_promptFd;
};

}  // namespace wificonnect

#endif
