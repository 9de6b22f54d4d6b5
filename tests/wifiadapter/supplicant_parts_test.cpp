// The supplicant adapter's decisions, without a socket: what each event
// means for a join under way, and what a block of each kind tells the
// supplicant.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NetworkBlockSettings.h"
#include "SupplicantJoin.h"
#include "SupplicantText.h"

namespace {

using supplicant_text::readEvent;
using ::testing::ElementsAreArray;

const int OURS = 4;

struct Outcome {
    bool isEnded;
    JoinVerdicts::JoinVerdict verdict;
    bool isConnected;
    std::string bssid;
};

// The events, one after another, until one ends the join.
Outcome afterEvents(const std::vector<const char*>& events, bool isSAEUsed = false) {
    JoinFacts facts = freshJoinFacts(OURS, isSAEUsed);
    bool isEnded = false;
    for (std::size_t i = 0; i < events.size() && !isEnded; i++) {
        isEnded = readJoinEvent(readEvent(events[i]), &facts);
    }
    return {isEnded, facts.verdict, facts.isConnected, supplicant_text::bssidText(facts.bssid)};
}

const char* const SCAN = "CTRL-EVENT-SCAN-STARTED ";
const char* const NOT_FOUND = "CTRL-EVENT-NETWORK-NOT-FOUND";
const char* const ATTEMPT = "SME: Trying to authenticate with 02:00:00:00:03:00 (SSID='x' freq=2412 MHz)";
const char* const CONNECTED_A =
    "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:00 completed [id=4 id_str=]";
const char* const CONNECTED_B =
    "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:01 completed [id=4 id_str=]";
const char* const LOST_A = "CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:03:00 reason=4 locally_generated=1";

TEST(SupplicantJoinTest, EachRunOfEventsEndsTheJoinAsItShould) {
    using V = JoinVerdicts;
    const struct {
        const char* name;
        std::vector<const char*> events;
        bool isSAEUsed;
        Outcome expected;
    } cases[] = {
        {"connected", {ATTEMPT, CONNECTED_A}, false, {false, V::JoinVerdict_None, true, "02:00:00:00:03:00"}},
        // A move to another access point of the same network is no loss.
        {"a roam",
         {CONNECTED_A, LOST_A, CONNECTED_B},
         false,
         {false, V::JoinVerdict_None, true, "02:00:00:00:03:01"}},
        {"another block's connection",
         {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:00 completed [id=1 id_str=]"},
         false,
         {false, V::JoinVerdict_None, false, "00:00:00:00:00:00"}},
        {"a wrong key",
         {ATTEMPT,
          "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         false,
         {true, V::JoinVerdict_WrongKey, false, "00:00:00:00:00:00"}},
        {"a wrong SAE password",
         {"CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         true,
         {true, V::JoinVerdict_WrongPassword, false, "00:00:00:00:00:00"}},
        {"another block disabled",
         {"CTRL-EVENT-SSID-TEMP-DISABLED id=1 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         false,
         {false, V::JoinVerdict_None, false, "00:00:00:00:00:00"}},
        // A failed challenge is the access point's own word on the key.
        {"a shared key refused",
         {ATTEMPT, "CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:00 auth_type=1 auth_transaction=4 status_code=15"},
         false,
         {true, V::JoinVerdict_SharedKeyRefused, false, "00:00:00:00:00:00"}},
        {"open system refused, then given up",
         {"CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:00 auth_type=0 auth_transaction=2 status_code=13",
          "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=3 duration=60 reason=CONN_FAILED"},
         false,
         {true, V::JoinVerdict_Refused, false, "00:00:00:00:00:00"}},
        {"no answer, then given up",
         {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:03:00 status_code=1 timeout",
          "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=3 duration=60 reason=CONN_FAILED"},
         false,
         {true, V::JoinVerdict_NoAnswer, false, "00:00:00:00:00:00"}},
        {"not found twice",
         {SCAN, NOT_FOUND, SCAN, NOT_FOUND},
         false,
         {true, V::JoinVerdict_NotFound, false, "00:00:00:00:00:00"}},
        // Only a scan since the selection speaks of our block; an attempt between
        // two misses starts the count again.
        {"not found before a scan of ours",
         {NOT_FOUND, SCAN, NOT_FOUND},
         false,
         {false, V::JoinVerdict_NotFound, false, "00:00:00:00:00:00"}},
        {"an attempt between misses",
         {SCAN, NOT_FOUND, ATTEMPT, SCAN, NOT_FOUND},
         false,
         {false, V::JoinVerdict_NotFound, false, "00:00:00:00:00:00"}},
        {"the supplicant terminating",
         {"CTRL-EVENT-TERMINATING"},
         false,
         {true, V::JoinVerdict_SupplicantGone, false, "00:00:00:00:00:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = afterEvents(c.events, c.isSAEUsed);
        EXPECT_EQ(c.expected.isEnded, outcome.isEnded);
        EXPECT_EQ(c.expected.verdict, outcome.verdict);
        EXPECT_EQ(c.expected.isConnected, outcome.isConnected);
        EXPECT_EQ(c.expected.bssid, outcome.bssid);
    }
}

std::vector<std::string> settingsText(const supplicant_block::Request& request) {
    std::vector<std::string> texts;
    for (const supplicant_block::Setting& setting : supplicant_block::settingsOf(request)) {
        texts.push_back(std::string(setting.field) + " " + setting.value);
    }
    return texts;
}

supplicant_block::Request requestOf(supplicant_block::Kind kind) {
    static const UINT8 name[] = {'c', 'a', 'f', 'e'};
    supplicant_block::Request request = supplicant_block::Request();
    request.kind = kind;
    request.ssid = name;
    request.ssidLength = sizeof(name);
    const UINT8 bssid[6] = {2, 0, 0, 0, 3, 0};
    memcpy(request.bssid, bssid, 6);
    request.wpa.ieee80211w = "0";
    return request;
}

TEST(NetworkBlockSettingsTest, EachKindTellsTheSupplicantWhatItNeeds) {
    using namespace supplicant_block;
    Request locked = requestOf(Kind_Open);
    locked.isBSSIDLocked = true;
    Request noBSSID = requestOf(Kind_Open);
    memset(noBSSID.bssid, 0, 6);
    noBSSID.isHidden = true;
    Request cell = requestOf(Kind_WEP);
    cell.isAdHoc = true;
    cell.wepAuth = WEPAuth_Open;
    Request pair = requestOf(Kind_OWE);
    pair.wpa.keyMgmt = "OWE";
    pair.wpa.ieee80211w = "2";
    pair.wpa.isOtherBSS = true;
    Request wpa1 = requestOf(Kind_WPA);
    wpa1.wpa.keyMgmt = "WPA-PSK";
    wpa1.wpa.ieee80211w = "1";
    wpa1.wpa.isKeyUsed = true;
    wpa1.isWPA1Allowed = true;
    const struct {
        const char* name;
        Request request;
        std::vector<std::string> settings;
        SecretFields secrets;
    } cases[] = {
        {"open, roaming allowed",
         requestOf(Kind_Open),
         {"ssid 63616665", "bssid_hint 02:00:00:00:03:00", "key_mgmt NONE"},
         {false, false, false}},
        {"open, one access point",
         locked,
         {"ssid 63616665", "bssid 02:00:00:00:03:00", "key_mgmt NONE"},
         {false, false, false}},
        {"hidden, by name alone",
         noBSSID,
         {"ssid 63616665", "key_mgmt NONE", "scan_ssid 1"},
         {false, false, false}},
        // A cell's BSSID is whoever started it; a cell not scanned is made on the default channel.
        {"an ad hoc WEP cell",
         cell,
         {"ssid 63616665", "key_mgmt NONE", "wep_tx_keyidx 0", "auth_alg OPEN", "mode 1", "frequency 2412"},
         {true, false, false}},
        // The open side of an OWE pair is joined through the other BSSID.
        {"an OWE pair",
         pair,
         {"ssid 63616665", "key_mgmt OWE", "ieee80211w 2", "proto RSN"},
         {false, false, false}},
        {"WPA or WPA2",
         wpa1,
         {"ssid 63616665", "bssid_hint 02:00:00:00:03:00", "key_mgmt WPA-PSK", "ieee80211w 1",
          "proto WPA RSN"},
         {false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(settingsText(c.request), ElementsAreArray(c.settings));
        const SecretFields fields = secretFields(c.request);
        EXPECT_EQ(c.secrets.isWEPKey, fields.isWEPKey);
        EXPECT_EQ(c.secrets.isPSK, fields.isPSK);
        EXPECT_EQ(c.secrets.isSAEPassword, fields.isSAEPassword);
    }
}

TEST(NetworkBlockSettingsTest, AWEPKeyHasOneOfWEPsLengths) {
    const UINT8 key[33] = "0123456789abcdefghijklmnopqrstu";
    UINT8 sixteen[33] = {};
    memcpy(sixteen, key, 16);
    UINT8 seven[33] = {};
    memcpy(seven, key, 7);
    const struct {
        UINT8 kind;
        const UINT8* key;
        std::size_t length;
    } cases[] = {{0, key, 5}, {1, key, 13}, {2, sixteen, 16}, {2, seven, 0}, {2, key, 0}, {3, key, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(c.length, supplicant_block::wepKeyLength(c.kind, c.key, 32));
    }
}

}  // namespace
