// WEP keys: where they come from, what shape they must have, and keeping them
// out of memory once used. A key never reaches a log, stdout or stderr.
#ifndef WIFI_CONNECT_WEP_KEY_H
#define WIFI_CONNECT_WEP_KEY_H

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "Platform.h"
#include "runner/clock.h"
#include "secrets/psk.h"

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

// Called before each read of a pipe: false (and `why` said) when its writer
// or the rest of its line did not come in time.
using BeforeRead = std::function<bool(std::string& why)>;

// Reads the first line of `fd` (without its "\n" or "\r\n") into `out`, with
// read(2) into a buffer that is wiped afterwards, so no stdio buffer keeps a copy.
bool readSecretLine(int fd, char* out, std::size_t capacity, std::size_t& length, std::string& why,
                    const BeforeRead& beforeRead = BeforeRead());

template <std::size_t Capacity>
bool readKeyLine(int fd, SecretText<Capacity>& key, std::string& why,
                 const BeforeRead& beforeRead = BeforeRead()) {
    key.wipe();
    char line[Capacity];
    std::size_t length = 0;
    bool ok = readSecretLine(fd, line, Capacity, length, why, beforeRead) && key.assign(line, length);
    wipeMemory(line, sizeof(line));
    return ok;
}

// Waits until `fd` has bytes to read or its writer is gone, for `bound` at
// most (a negative bound: for as long as it takes). False when the bound came first.
class InputWait {
public:
    virtual ~InputWait() = default;
    virtual bool readable(int fd, Millis bound) = 0;
};

class PollInputWait : public InputWait {
public:
    bool readable(int fd, Millis bound) override;
};

// How long a pipe's writer and its line may take: until `from` + `within` on
// `clock`. Without a clock, for as long as they take.
struct ReadBound {
    Clock* clock = nullptr;
    InputWait* wait = nullptr;  // without it, poll(2)
    Millis from{0};
    Millis within{0};
};

// What a network may ask of a passphrase once its key is derived.
enum class PassphraseUse { KeyAlone, ForSae };

class KeySource {
public:
    virtual ~KeySource() = default;
    // FILE, or "-" for standard input.
    virtual bool fromFile(const std::string& path, WepKey& key, std::string& why) = 0;
    // Whether a key may be asked for interactively.
    virtual bool canPrompt() = 0;
    virtual bool prompt(const std::string& text, WepKey& key, std::string& why) = 0;
    // The same for a WPA passphrase.
    // A source that holds only the key of an earlier join (the passphrase
    // not needed again) hands an empty passphrase.
    virtual bool fromFile(const std::string& path, Passphrase& passphrase, std::string& why) = 0;
    virtual bool prompt(const std::string& text, Passphrase& passphrase, std::string& why) = 0;
    // The key of `passphrase` for the network `ssid` (PBKDF2, seconds on a
    // slow processor, or the 64 digits decoded). May run on a thread of its own.
    virtual bool derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                        std::string& why);
    // A join has handed the adapter its WPA secrets; `use`: whether the
    // network may take the passphrase itself (WPA3-SAE), not only the key.
    virtual void handedOver(PassphraseUse use) { (void)use; }
};

// Files, standard input, and a prompt without echo on the terminal at `inFd`.
// Standard input that is a terminal is read like the prompt: without echo. A
// pipe (a named one, or standard input) is opened without waiting for its
// writer and read within `bound`.
class SystemKeySource : public KeySource {
public:
    explicit SystemKeySource(int inFd = 0, int promptFd = 2, const ReadBound& bound = ReadBound())
        : m_inFd(inFd), m_promptFd(promptFd), m_bound(bound) {}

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
    template <typename Secret>
    bool readOpened(int fd, Secret& secret, std::string& why);

    int m_inFd;
    int m_promptFd;
    ReadBound m_bound;
    PollInputWait m_poll;
};

}  // namespace wificonnect

#endif
