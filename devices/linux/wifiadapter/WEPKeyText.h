// The engine's WEP key request as a key's bytes, read the same way by both
// adapters: the size kind (0: 40-bit, 1: 104-bit, else the text's own
// length), and a text of 10 or 26 hexadecimal digits taken as its 5 or 13
// bytes, whatever the kind says (no ASCII WEP key has such a length).
#ifndef WEPKEYTEXT_H
#define WEPKEYTEXT_H

#include <cstring>

#include "HexDigit.h"
#include "Platform.h"
#include "Structs.h"
#include "WiFiEngineTypes.h"

// The longest key text the request carries; its 33rd byte is not trusted.
constexpr UINT32 WEP_KEY_TEXT_MAX = 32;

// A key text of 10 or 26 hexadecimal digits becomes its 5 or 13 bytes, in
// place. Returns the number of bytes, or 0 when the text is no hexadecimal key.
inline UINT32 convertHexWEPKey(UINT8* key, UINT32 length) {
    if (length != KeySizeValue_40_64bit_HEX && length != KeySizeValue_104_128bit_HEX) {
        return 0;
    }
    for (UINT32 i = 0; i < length; i++) {
        if (HexDigitValue(static_cast<char>(key[i])) < 0) {
            return 0;
        }
    }
    for (UINT32 i = 0; i < length / 2; i++) {
        key[i] = static_cast<UINT8>(HexDigitValue(static_cast<char>(key[2 * i])) * 16 +
                                    HexDigitValue(static_cast<char>(key[2 * i + 1])));
    }
    return length / 2;
}

// The length the size kind gives the key text in `key` (NUL-terminated at WEP_KEY_TEXT_MAX).
inline UINT32 wepKindLength(UINT8 keySizeKind, const UINT8* key) {
    switch (keySizeKind) {
        case 0:
            return KeySizeValue_40_64bit_ASCII;
        case 1:
            return KeySizeValue_104_128bit_ASCII;
        default:
            return static_cast<UINT32>(strnlen(reinterpret_cast<const char*>(key), WEP_KEY_TEXT_MAX));
    }
}

// The key's bytes into `key` (WEP_KEY_TEXT_MAX + 1 bytes): how many there are.
inline UINT32 wepKeyBytes(const WiFiSetWEPKeyCmdRequest& request, UINT8* key) {
    memcpy(key, request.m_WEPKey, WEP_KEY_TEXT_MAX);
    key[WEP_KEY_TEXT_MAX] = 0;
    const UINT32 kindLength = wepKindLength(request.m_KeySize, key);
    const UINT32 hexLength = convertHexWEPKey(
        key, static_cast<UINT32>(strnlen(reinterpret_cast<const char*>(key), WEP_KEY_TEXT_MAX)));
    return hexLength != 0 ? hexLength : kindLength;
}

#endif
