/*
 * Keeps one table that ties each join path to its labels and its security and encryption types,
 * and answers questions about a path from it. The predicates look up the row instead of listing
 * paths, so the types in a row also decide which secret the join asks for.
 */
#include "commands/join/join_plan.h"

namespace wificonnect {

namespace {

const JoinPathRow kRows[] = {
    {JoinPath::Open, "open", "open", SecurityType_Open, EncryptionType_None},
    {JoinPath::Wep, "wep", "WEP, open system or shared key", SecurityType_Both, EncryptionType_WEP},
    {JoinPath::WepShared, "wep-shared", "shared key, WEP", SecurityType_Shared_WEP, EncryptionType_WEP},
    {JoinPath::Owe, "owe", "OWE", SecurityType_Open, EncryptionType_None},
    {JoinPath::Psk, "wpa-psk", "WPA-PSK or WPA2-PSK", SecurityType_WPA_PSK, EncryptionType_TKIP},
    {JoinPath::Wpa2Psk, "wpa2-psk", "WPA2-PSK", SecurityType_WPA2_PSK, EncryptionType_AES},
    {JoinPath::SaeOrWpa2Psk, "wpa3-sae", "WPA3-SAE or WPA2-PSK", SecurityType_WPA2_PSK, EncryptionType_AES},
    {JoinPath::SaeOrWpaPsk, "wpa3-sae", "WPA3-SAE or WPA2-PSK", SecurityType_WPA_PSK, EncryptionType_TKIP},
    {JoinPath::Sae, "wpa3-sae", "WPA3-SAE", SecurityType_WPA2_PSK, EncryptionType_AES},
    {JoinPath::Enterprise, "wpa2-enterprise", "WPA2-Enterprise", SecurityType_WPA2_EAP, EncryptionType_AES},
    {JoinPath::Wpa3Enterprise, "wpa3-enterprise", "WPA3-Enterprise", SecurityType_WPA2_EAP,
     EncryptionType_AES},
};

}  // namespace

// Falls back to the first row, the open one, for a path that has no row, so that row has to stay
// first.
const JoinPathRow& rowOf(JoinPath path) {
    for (const JoinPathRow& row : kRows) {
        if (row.path == path) {
            return row;
        }
    }
    return kRows[0];
}

// Sae counts, since its row carries SecurityType_WPA2_PSK; Owe does not, since its row is open.
bool takesPassphrase(JoinPath path) {
    return rowOf(path).security == SecurityType_WPA_PSK || rowOf(path).security == SecurityType_WPA2_PSK;
}

bool takesWepKey(JoinPath path) {
    return rowOf(path).encryption == EncryptionType_WEP;
}

bool isEnterprise(JoinPath path) {
    return rowOf(path).security == SecurityType_WPA2_EAP;
}

// Compares the paths themselves, because Sae and Wpa2Psk share the same types in the table.
bool usesSae(JoinPath path) {
    return path == JoinPath::Sae || path == JoinPath::SaeOrWpa2Psk || path == JoinPath::SaeOrWpaPsk;
}

}  // namespace wificonnect
