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
#include "WEPKeyText.h"

namespace {

using supplicant_text::readEvent;
using ::testing::ElementsAreArray;

const int OURS = 4;

struct Outcome {
    bool isEnded;
    JoinVerdict verdict;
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
    const struct {
        const char* name;
        std::vector<const char*> events;
        bool isSAEUsed;
        Outcome expected;
    } cases[] = {
        {"connected",
         {ATTEMPT, CONNECTED_A},
         false,
         {false, JoinVerdict::Unknown, true, "02:00:00:00:03:00"}},
        // A move to another access point of the same network is no loss.
        {"a roam",
         {CONNECTED_A, LOST_A, CONNECTED_B},
         false,
         {false, JoinVerdict::Unknown, true, "02:00:00:00:03:01"}},
        {"another block's connection",
         {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:00 completed [id=1 id_str=]"},
         false,
         {false, JoinVerdict::Unknown, false, "00:00:00:00:00:00"}},
        {"a wrong key",
         {ATTEMPT,
          "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         false,
         {true, JoinVerdict::WrongKey, false, "00:00:00:00:00:00"}},
        {"a wrong SAE password",
         {"CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         true,
         {true, JoinVerdict::WrongPassword, false, "00:00:00:00:00:00"}},
        {"another block disabled",
         {"CTRL-EVENT-SSID-TEMP-DISABLED id=1 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         false,
         {false, JoinVerdict::Unknown, false, "00:00:00:00:00:00"}},
        // A failed challenge is the access point's own word on the key.
        {"a shared key refused",
         {ATTEMPT, "CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:00 auth_type=1 auth_transaction=4 status_code=15"},
         false,
         {true, JoinVerdict::SharedKeyRefused, false, "00:00:00:00:00:00"}},
        {"open system refused, then given up",
         {"CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:00 auth_type=0 auth_transaction=2 status_code=13",
          "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=3 duration=60 reason=CONN_FAILED"},
         false,
         {true, JoinVerdict::Refused, false, "00:00:00:00:00:00"}},
        {"no answer, then given up",
         {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:03:00 status_code=1 timeout",
          "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"x\" auth_failures=3 duration=60 reason=CONN_FAILED"},
         false,
         {true, JoinVerdict::NoAnswer, false, "00:00:00:00:00:00"}},
        {"not found twice",
         {SCAN, NOT_FOUND, SCAN, NOT_FOUND},
         false,
         {true, JoinVerdict::NotFound, false, "00:00:00:00:00:00"}},
        // Only a scan since the selection speaks of our block; an attempt between
        // two misses starts the count again.
        {"not found before a scan of ours",
         {NOT_FOUND, SCAN, NOT_FOUND},
         false,
         {false, JoinVerdict::NotFound, false, "00:00:00:00:00:00"}},
        {"an attempt between misses",
         {SCAN, NOT_FOUND, ATTEMPT, SCAN, NOT_FOUND},
         false,
         {false, JoinVerdict::NotFound, false, "00:00:00:00:00:00"}},
        {"the supplicant terminating",
         {"CTRL-EVENT-TERMINATING"},
         false,
         {true, JoinVerdict::SupplicantGone, false, "00:00:00:00:00:00"}},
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
         {"ssid 63616665", "bssid_hint 02:00:00:00:03:00", "key_mgmt NONE", "bgscan \"simple:10:-65:300\""},
         {false, false, false}},
        // Pinned to one access point, or a cell: nowhere to move, no background scan.
        {"open, one access point",
         locked,
         {"ssid 63616665", "bssid 02:00:00:00:03:00", "key_mgmt NONE"},
         {false, false, false}},
        {"hidden, by name alone",
         noBSSID,
         {"ssid 63616665", "key_mgmt NONE", "scan_ssid 1", "bgscan \"simple:10:-65:300\""},
         {false, false, false}},
        // A cell's BSSID is whoever started it; a cell not scanned is made on the default channel.
        {"an ad hoc WEP cell",
         cell,
         {"ssid 63616665", "key_mgmt NONE", "wep_tx_keyidx 0", "auth_alg OPEN", "mode 1", "frequency 2412"},
         {true, false, false}},
        // The open side of an OWE pair is joined through the other BSSID.
        {"an OWE pair",
         pair,
         {"ssid 63616665", "key_mgmt OWE", "ieee80211w 2", "proto RSN", "bgscan \"simple:10:-65:300\""},
         {false, false, false}},
        {"WPA or WPA2",
         wpa1,
         {"ssid 63616665", "bssid_hint 02:00:00:00:03:00", "key_mgmt WPA-PSK", "ieee80211w 1",
          "proto WPA RSN", "bgscan \"simple:10:-65:300\""},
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

// The engine's key request read as the faithful adapter reads it: a text of
// 10 or 26 hexadecimal digits is its bytes, whatever the size kind says.
TEST(WEPKeyTextTest, AKeyRequestBecomesItsBytes) {
    const struct {
        UINT8 kind;
        const char* text;
        std::string bytes;
        bool isWEPLength;
    } cases[] = {
        {0, "Kp7#q", "Kp7#q", true},
        {1, "Kp7#qKp7#qKp7", "Kp7#qKp7#qKp7", true},
        {2, "d1e2f3a4b5c6d7e8f9000a1b2c",
         std::string("\xd1\xe2\xf3\xa4\xb5\xc6\xd7\xe8\xf9\x00\x0a\x1b\x2c", 13), true},
        {0, "0011223344", std::string("\x00\x11\x22\x33\x44", 5), true},
        {2, "sixteen-chars-ok", "sixteen-chars-ok", true},
        {2, "seven77", "seven77", false},
        {2, "d1e2f3a4b5c6d7e8f9000a1b2g", "d1e2f3a4b5c6d7e8f9000a1b2g", false},  // not hexadecimal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WiFiSetWEPKeyCmdRequest request = {};
        request.m_KeySize = c.kind;
        memcpy(request.m_WEPKey, c.text, strlen(c.text));
        UINT8 key[WEP_KEY_TEXT_MAX + 1];
        const UINT32 length = wepKeyBytes(request, key);
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(key), length));
        EXPECT_EQ(c.isWEPLength, supplicant_block::isWEPKeyLength(length));
    }
}

}  // namespace
