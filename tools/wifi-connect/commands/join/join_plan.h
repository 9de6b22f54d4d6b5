// One join as its steps hand it on: where its secrets come from, what it
// decided (the access point, the path to it, the keys) and what it hands back.
#ifndef WIFI_CONNECT_JOIN_PLAN_H
#define WIFI_CONNECT_JOIN_PLAN_H

#include <optional>
#include <string>

#include "WiFiCardAdapter.h"
#include "commands/security.h"
#include "reports/text.h"
#include "secrets/early_key.h"
#include "secrets/wep_key.h"

namespace wificonnect {

// How a join authenticates: what the network asks and what the join gives it.
enum class JoinPath {
    Open,
    Wep,             // the driver tries open system, then shared key
    WepShared,       // --shared
    Owe,             // an open request that the adapter joins through the network's OWE side
    Psk,             // WPA-PSK or WPA2-PSK: the scan did not tell which, the supplicant takes either
    Wpa2Psk,         // the scan shows it over RSN
    SaeOrWpa2Psk,    // both offered and the adapter holds the passphrase: its block puts SAE first
    SaeOrWpaPsk,     // the same beside a WPA-PSK that the scan shows over WPA only
    Sae,             // WPA3-SAE alone: the passphrase itself
    Enterprise,      // 802.1X: the credentials through the adapter's own method, the EAP key pair
    Wpa3Enterprise,  // the same where only EAP-SHA256 is offered
};

struct JoinPathRow {
    JoinPath path;
    const char* summary;   // the result's security label ("wpa2-psk")
    const char* progress;  // the authentication's progress line ("WPA2-PSK")
    SecurityType security;
    EncryptionType encryption;
};

const JoinPathRow& rowOf(JoinPath path);

// A passphrase or its key, given to the supplicant.
bool takesPassphrase(JoinPath path);
bool takesWepKey(JoinPath path);
// The adapter holds the passphrase itself for WPA3-SAE.
bool usesSae(JoinPath path);
bool isEnterprise(JoinPath path);

// Which part of the device carries the join: every kind goes through the
// supplicant's network blocks, unless --wext sends an open or WEP join
// through the driver's Wireless Extensions.
enum class Carrier { Supplicant, Driver };

// How far the join went: from a key sent, the driver's path has given the
// driver a setting; from the authentication asked for, a stopped join leaves.
enum class JoinStage { Nothing, KeySent, AuthSent, Authenticated };

struct JoinPlan {
    JoinPlan(KeySource& keys, JoinSummary& summary, WiFiIPConfig& config)
        : keys(keys), summary(summary), config(config) {}

    KeySource& keys;
    JoinSummary& summary;
    WiFiIPConfig& config;
    // Until the adapter holds what it needs of them; the key derived from the
    // passphrase as soon as it is read.
    Passphrase passphrase;
    std::optional<EarlyKey> early;
    WepKey key;
    // The scan shows the access point (a hidden network's join goes on without).
    std::optional<WiFiScanCmdResult> ap;
    Security security;
    WirelessNetworkType network = WirelessNetworkType_Infrastructure;
    JoinPath path = JoinPath::Open;
    const UINT8* bssid = nullptr;  // the access point's, or the one asked for; null when neither
    Carrier carrier = Carrier::Supplicant;
    JoinStage stage = JoinStage::Nothing;
};

// The driver keeps what the driver's path set (the ESSID, the WEP key) until told.
inline bool hasSetTheDriver(const JoinPlan& plan) {
    return plan.carrier == Carrier::Driver && plan.stage != JoinStage::Nothing;
}

}  // namespace wificonnect

#endif
