// WPA pre-shared keys: the 256-bit key from a passphrase and the network's
// name (IEEE 802.11 PBKDF2-HMAC-SHA1, 4096 rounds) or from its 64 hexadecimal
// digits. Neither the passphrase nor the key ever reaches a log or an error text.
#ifndef WIFI_CONNECT_PSK_H
#define WIFI_CONNECT_PSK_H

#include <cstddef>
#include <string>

namespace wificonnect {

// Zeroes memory in a way the compiler cannot drop as a dead store.
void wipeSecret(void* data, std::size_t size);

class PreSharedKey {
public:
    static const std::size_t kLength = 32;

    PreSharedKey() = default;
    ~PreSharedKey() { wipe(); }
    PreSharedKey(const PreSharedKey&) = delete;
    PreSharedKey& operator=(const PreSharedKey&) = delete;

    void wipe();
    const unsigned char* data() const { return m_bytes; }
    unsigned char* data() { return m_bytes; }

private:
    unsigned char m_bytes[kLength] = {};
};

// Whether the secret is the key itself: 64 hexadecimal digits.
bool isHexPreSharedKey(const char* secret, std::size_t length);

// A passphrase has 8 to 63 printable ASCII characters; 64 hexadecimal digits
// are the key itself. The network name has 1 to 32 bytes. On failure `key` is
// wiped and `why` says what is wrong without quoting the secret.
bool derivePreSharedKey(const char* secret, std::size_t secretLength, const unsigned char* ssid,
                        std::size_t ssidLength, PreSharedKey& key, std::string& why);

}  // namespace wificonnect

#endif
