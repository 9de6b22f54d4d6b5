// Security settings of a network and WEP key sizes, shared with the engine's storage.
#ifndef STRUCTS_H
#define STRUCTS_H

#include "Platform.h"

enum SecurityType : INT32 {
    SecurityType_Open = 1,
    SecurityType_Shared_WEP = 2,
    // 3 is not assigned
    SecurityType_WPA_EAP = 4,
    SecurityType_WPA_PSK = 5,
    SecurityType_WPA2_EAP = 6,
    SecurityType_WPA2_PSK = 7,
    SecurityType_Both = 8,
};

enum EncryptionType : INT32 {
    EncryptionType_None = 0,
    EncryptionType_WEP = 1,
    EncryptionType_TKIP = 2,
    EncryptionType_AES = 3,
};

enum WirelessNetworkType : INT32 {
    WirelessNetworkType_Infrastructure = 1,
    WirelessNetworkType_AdHoc = 2,
};

// Length of a WEP key in characters.
const UINT8 KeySizeValue_40_64bit_ASCII = 5;
const UINT8 KeySizeValue_40_64bit_HEX = 10;
const UINT8 KeySizeValue_104_128bit_ASCII = 13;
const UINT8 KeySizeValue_104_128bit_HEX = 26;

static_assert(sizeof(SecurityType) == 4 && sizeof(EncryptionType) == 4 && sizeof(WirelessNetworkType) == 4,
              "enumerations are stored in 32 bits");

#endif
