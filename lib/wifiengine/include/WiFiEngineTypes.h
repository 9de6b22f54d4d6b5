// Records, enumerations and result codes that cross the WiFiCardAdapter interface.
// The engine compiles against the same declarations: names, field order, field
// widths and enumerator values are fixed, and pinned below.
#ifndef WIFIENGINETYPES_H
#define WIFIENGINETYPES_H

#include <cstddef>

#include "Platform.h"
#include "Structs.h"

// Defines the plain records and codes exchanged between the engine and a card adapter, then fixes
// their binary layout with compile-time checks. Requests travel to the adapter and results come
// back, mostly as pointers to these structures, so both sides must agree on each offset and size.
// A change to a field or its width stops the build at the matching assertion instead of letting
// the two sides read different bytes.
enum WiFiCmdResult : INT32 {
    WIFICMD_SUCCESS = 0,
    WIFICMD_FAILED = 1,
    WIFICMD_NOT_SUPPORTED = 2,
    WIFICMD_ALREADY_RUNNING = 3,
    WIFICMD_WAIT = 4,
};

// Coarser than SecurityType and numbered differently: WPA_PSK is 3 here but 5 there, and WPA2 has
// no value of its own. Convert between them by name, never by a cast.
enum AuthType_SSID : INT32 {
    AuthType_None = 0,
    AuthType_WEP = 1,
    AuthType_WPA_EAP = 2,
    AuthType_WPA_PSK = 3,
};

// The WPA key commands have no value here, and the last three values, 9 to 11, have no counterpart
// in ExecutingOperation.
enum NotifyOperation : INT32 {
    Notify_ReceivedIdle = 0,
    Notify_ReceivedScanCmd = 1,
    Notify_ReceivedWEPKeyCmd = 2,
    Notify_ReceivedAuthCmd = 3,
    Notify_ReceivedAssocCmd = 4,
    Notify_ReceivedDeauthCmd = 5,
    Notify_ReceivedGetRSSICmd = 6,
    Notify_ReceivedGetMACAddressCmd = 7,
    Notify_ReceivedGetIPConfigCmd = 8,
    Notify_ReceivedAuthProceed = 9,
    Notify_ReceivedError = 10,
    Notify_ReceivedLinkLost = 11,
};

// Not interchangeable with NotifyOperation: the values agree up to 2, but 3 is the auth command
// there and the WPA-EAP key command here, where auth is 5.
enum ExecutingOperation : INT32 {
    Executing_ReceiveIdle = 0,
    Executing_ReceiveScanCmd = 1,
    Executing_ReceiveWEPKeyCmd = 2,
    Executing_ReceiveWPAEAPKeyCmd = 3,
    Executing_ReceiveWPAPSKKeyCmd = 4,
    Executing_ReceiveAuthCmd = 5,
    Executing_ReceiveAssocCmd = 6,
    Executing_ReceiveDeauthCmd = 7,
    Executing_ReceiveGetRSSICmd = 8,
    Executing_ReceiveGetMACAddressCmd = 9,
    Executing_ReceiveGetIPConfig = 10,
};

// There is no length field for the name, and a 32-byte SSID fills the array without a terminator,
// so reads must be bounded by the array size.
struct WiFiScanCmdRequest {
    UINT8 m_ScanType;
    UINT8 m_BSSType;
    UINT8 m_BSSID[6];
    UINT8 m_SSID[32];
};

// The three leading byte fields take 33 + 6 + 1 = 40 bytes, which puts the 4-byte m_AuthType on
// its natural boundary without padding.
struct WiFiScanCmdResult {
    CHAR m_SSID[33];  // 32 characters and the terminator
    UINT8 m_BSSID[6];
    UINT8 m_RSSI;  // percent, 1 to 100
    AuthType_SSID m_AuthType;
    BOOL m_IsInfrastructure;
    UINT16 m_CapInfo;
    UINT8 m_WPATag;
    UINT8 m_WPALength;
    UINT8 m_WPAPayLoad[64];
    UINT8 m_WPAType;
};

// The key array has room for the longest WEP key length in Structs.h, 26 hexadecimal characters.
struct WiFiSetWEPKeyCmdRequest {
    UINT8 m_KeyIndex;
    UINT8 m_KeySize;
    UINT8 m_WEPKey[33];
};

// A 256-bit pre-shared key fills the 32 key bytes exactly, leaving no room for a terminator; a WPA
// passphrase can run to 63 characters and would not fit.
struct WiFiSetWPAPSKKeyCmdRequest {
    UINT8 m_SSID[32];
    UINT8 m_BSSID[6];
    UINT8 m_WPAPSKKey[32];
    UINT8 m_WPAType;
    UINT8 m_WPATag;
    UINT8 m_WPALength;
    UINT8 m_WPAPayload[64];
};

struct WiFiSetWPAEAPKeyCmdRequest {};

// The three enumerations come first, so they sit at offsets 0, 4 and 8 and the byte fields follow
// without gaps.
struct WiFiAuthCmdRequest {
    WirelessNetworkType m_NetworkType;
    SecurityType m_SecurityType;
    EncryptionType m_EncType;
    UINT8 m_BSSID[6];
    CHAR m_SSID[32];  // not terminated when the name has 32 characters
    BOOL m_isHidden;
};

struct WiFiAssocCmdRequest {
    UINT16 m_CapInfo;
    UINT8 m_BSSID[6];
};

// Addresses are byte arrays, which gives the record an alignment of 1 and leaves them at odd
// offsets. Copy them bytewise or with memcpy; reading one through a UINT32 pointer could be
// misaligned.
struct WiFiIPConfig {
    BOOL m_IsDHCP;
    UINT8 m_IPAddress[4];
    UINT8 m_SubNet[4];
    UINT8 m_BroadCastIP[4];
    UINT8 m_DefaultGatewayIP[4];
    UINT8 m_DnsIP[4];
    UINT8 m_DHCPIP[4];
};

struct WiFiGetRSSICmdResult {
    UINT8 m_RSSI;
};

// The layout is a contract with the engine: it must not move on any target.
#define WC_PIN(rec, field, off, size)                                         \
    static_assert(offsetof(rec, field) == (off), #rec "::" #field " offset"); \
    static_assert(sizeof(rec::field) == (size), #rec "::" #field " size")

// The fixed INT32 underlying type gives this size; without it a compiler could choose another
// width and move the fields behind an enumeration.
static_assert(sizeof(WiFiCmdResult) == 4 && sizeof(AuthType_SSID) == 4 && sizeof(NotifyOperation) == 4 &&
                  sizeof(ExecutingOperation) == 4,
              "enumerations are stored in 32 bits");

WC_PIN(WiFiScanCmdRequest, m_ScanType, 0, 1);
WC_PIN(WiFiScanCmdRequest, m_BSSType, 1, 1);
WC_PIN(WiFiScanCmdRequest, m_BSSID, 2, 6);
WC_PIN(WiFiScanCmdRequest, m_SSID, 8, 32);
static_assert(sizeof(WiFiScanCmdRequest) == 40, "");

WC_PIN(WiFiScanCmdResult, m_SSID, 0, 33);
WC_PIN(WiFiScanCmdResult, m_BSSID, 33, 6);
WC_PIN(WiFiScanCmdResult, m_RSSI, 39, 1);
WC_PIN(WiFiScanCmdResult, m_AuthType, 40, 4);
WC_PIN(WiFiScanCmdResult, m_IsInfrastructure, 44, 1);
// m_IsInfrastructure ends at 45, and a 2-byte field needs an even offset, so byte 45 is padding.
WC_PIN(WiFiScanCmdResult, m_CapInfo, 46, 2);
WC_PIN(WiFiScanCmdResult, m_WPATag, 48, 1);
WC_PIN(WiFiScanCmdResult, m_WPALength, 49, 1);
WC_PIN(WiFiScanCmdResult, m_WPAPayLoad, 50, 64);
WC_PIN(WiFiScanCmdResult, m_WPAType, 114, 1);
// The last field ends at 115; the 4-byte alignment of m_AuthType rounds the size up to 116, which
// is also the step between elements of a result array.
static_assert(sizeof(WiFiScanCmdResult) == 116, "");

WC_PIN(WiFiSetWEPKeyCmdRequest, m_KeyIndex, 0, 1);
WC_PIN(WiFiSetWEPKeyCmdRequest, m_KeySize, 1, 1);
WC_PIN(WiFiSetWEPKeyCmdRequest, m_WEPKey, 2, 33);
static_assert(sizeof(WiFiSetWEPKeyCmdRequest) == 35, "");

WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_SSID, 0, 32);
WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_BSSID, 32, 6);
WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_WPAPSKKey, 38, 32);
WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_WPAType, 70, 1);
WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_WPATag, 71, 1);
WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_WPALength, 72, 1);
WC_PIN(WiFiSetWPAPSKKeyCmdRequest, m_WPAPayload, 73, 64);
// Only byte-sized fields, so the size is the plain sum 73 + 64 = 137 with no padding.
static_assert(sizeof(WiFiSetWPAPSKKeyCmdRequest) == 137, "");

WC_PIN(WiFiAuthCmdRequest, m_NetworkType, 0, 4);
WC_PIN(WiFiAuthCmdRequest, m_SecurityType, 4, 4);
WC_PIN(WiFiAuthCmdRequest, m_EncType, 8, 4);
WC_PIN(WiFiAuthCmdRequest, m_BSSID, 12, 6);
WC_PIN(WiFiAuthCmdRequest, m_SSID, 18, 32);
WC_PIN(WiFiAuthCmdRequest, m_isHidden, 50, 1);
// The fields end at 51, and the 4-byte enumerations round the size up to 52.
static_assert(sizeof(WiFiAuthCmdRequest) == 52, "");

WC_PIN(WiFiAssocCmdRequest, m_CapInfo, 0, 2);
WC_PIN(WiFiAssocCmdRequest, m_BSSID, 2, 6);
static_assert(sizeof(WiFiAssocCmdRequest) == 8, "");

WC_PIN(WiFiIPConfig, m_IsDHCP, 0, 1);
WC_PIN(WiFiIPConfig, m_IPAddress, 1, 4);
WC_PIN(WiFiIPConfig, m_SubNet, 5, 4);
WC_PIN(WiFiIPConfig, m_BroadCastIP, 9, 4);
WC_PIN(WiFiIPConfig, m_DefaultGatewayIP, 13, 4);
WC_PIN(WiFiIPConfig, m_DnsIP, 17, 4);
WC_PIN(WiFiIPConfig, m_DHCPIP, 21, 4);
static_assert(sizeof(WiFiIPConfig) == 25, "");

WC_PIN(WiFiGetRSSICmdResult, m_RSSI, 0, 1);
// An empty structure still occupies one byte in C++.
static_assert(sizeof(WiFiSetWPAEAPKeyCmdRequest) == 1, "");

#undef WC_PIN

#endif
