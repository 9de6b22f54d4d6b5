#include "secrets/psk.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "HexDigit.h"

namespace wificonnect {

namespace {

const std::size_t kMinPassphrase = 8;
const std::size_t kMaxPassphrase = 63;
const std::size_t kHexKeyLength = 2 * PreSharedKey::kLength;
const std::size_t kMaxSsid = 32;
const int kRounds = 4096;

}  // namespace

bool isHexPreSharedKey(const char* secret, std::size_t length) {
    if (secret == nullptr || length != kHexKeyLength) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (HexDigitValue(secret[i]) < 0) {
            return false;
        }
    }
    return true;
}

void wipeSecret(void* data, std::size_t size) {
    OPENSSL_cleanse(data, size);
}

void PreSharedKey::wipe() {
    wipeSecret(m_bytes, sizeof(m_bytes));
}

bool derivePreSharedKey(const char* secret, std::size_t secretLength, const unsigned char* ssid,
                        std::size_t ssidLength, PreSharedKey& key, std::string& why) {
    key.wipe();
    if (secret == nullptr) {
        secretLength = 0;
    }
    if (isHexPreSharedKey(secret, secretLength)) {
        for (std::size_t i = 0; i < PreSharedKey::kLength; ++i) {
            key.data()[i] = static_cast<unsigned char>(HexDigitValue(secret[2 * i]) * 16 +
                                                       HexDigitValue(secret[2 * i + 1]));
        }
        return true;
    }
    if (secretLength == kHexKeyLength) {
        why = "a WPA key of 64 characters must be hexadecimal digits";
        return false;
    }
    if (secretLength < kMinPassphrase || secretLength > kMaxPassphrase) {
        why = "a WPA passphrase has 8 to 63 characters, or the key 64 hexadecimal digits; this one has " +
              std::to_string(secretLength);
        return false;
    }
    for (std::size_t i = 0; i < secretLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(secret[i]);
        if (c < 32 || c > 126) {
            why = "a WPA passphrase has printable ASCII characters only; character " + std::to_string(i + 1) +
                  " is not one";
            return false;
        }
    }
    if (ssid == nullptr || ssidLength == 0 || ssidLength > kMaxSsid) {
        why = "the network name for the key must have 1 to 32 bytes";
        return false;
    }
    if (PKCS5_PBKDF2_HMAC_SHA1(secret, static_cast<int>(secretLength), ssid, static_cast<int>(ssidLength),
                               kRounds, static_cast<int>(PreSharedKey::kLength), key.data()) != 1) {
        key.wipe();
        why = "the key could not be derived from the passphrase (OpenSSL's PBKDF2 failed)";
        return false;
    }
    return true;
}

}  // namespace wificonnect
