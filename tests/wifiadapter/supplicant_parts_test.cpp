// The supplicant adapter's decisions, without a socket: what each event
// means for a join under way, and what a block of each kind tells the
// supplicant.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NetworkBlockSettings.h"
#include "ServerChain.h"
#include "SupplicantJoin.h"
#include "SupplicantText.h"
#include "WEPKeyText.h"

namespace {

using supplicant_text::readEvent;
using ::testing::ElementsAreArray;

// The id of the network block that each run joins. Events carrying id=4 speak of it. An event with
// another id, such as id=1 in the tables, must leave the facts as they were.
const int OURS = 4;

// What a run of events leaves behind. The address is kept as text, so that a failed comparison
// prints it readably and a join that never connected compares as 00:00:00:00:00:00.
struct Outcome {
    bool isEnded;
    JoinVerdict verdict;
    bool isConnected;
    std::string bssid;
};

// The events, one after another, until one ends the join.
Outcome afterEvents(const std::vector<const char*>& events, bool isSAEUsed = false) {
    // Fresh facts for each run: a miss or a refusal remembered from an earlier case would
    // otherwise change the verdict of the next one.
    JoinFacts facts = freshJoinFacts(OURS, isSAEUsed);
    bool isEnded = false;
    // Reading stops at the event that ends the join, so a later event cannot overwrite its
    // verdict. If no event ends it, the facts are those left by the last one.
    for (std::size_t i = 0; i < events.size() && !isEnded; i++) {
        // The facts are both input and output: readJoinEvent keeps in them what earlier events
        // said, which is how one event can mean different things depending on what came before it.
        isEnded = readJoinEvent(readEvent(events[i]), &facts);
    }
    return {isEnded, facts.verdict, facts.isConnected, supplicant_text::bssidText(facts.bssid)};
}

// A miss counts only once this has been read, so the runs about missing networks put it before
// NOT_FOUND wherever the miss has to count.
const char* const SCAN = "CTRL-EVENT-SCAN-STARTED ";
const char* const NOT_FOUND = "CTRL-EVENT-NETWORK-NOT-FOUND";
// This one has no CTRL-EVENT prefix, yet it must be recognised: read between two misses, it sets
// the count of misses back.
const char* const ATTEMPT = "SME: Trying to authenticate with 02:00:00:00:03:00 (SSID='x' freq=2412 MHz)";
// CONNECTED_A and CONNECTED_B carry the same block id and differ only in the last byte of the
// address, so they stand for two access points of one network.
const char* const CONNECTED_A =
    "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:00 completed [id=4 id_str=]";
const char* const CONNECTED_B =
    "CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:01 completed [id=4 id_str=]";
// It names the address of CONNECTED_A. In the roam the loss comes before CONNECTED_B, and the run
// must still end up connected, now with the address ending in 03:01.
const char* const LOST_A = "CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:03:00 reason=4 locally_generated=1";

// The verdict is also compared for a join that goes on: one counted miss already leaves NotFound
// while isEnded stays false, and only the second ends it. In NOT_FOUND, SCAN, NOT_FOUND the first
// miss precedes any scan, so the count is 1. In SCAN, NOT_FOUND, ATTEMPT, SCAN, NOT_FOUND the
// attempt clears the first miss, and the count is again 1.
TEST(SupplicantJoinTest, EachRunOfEventsEndsTheJoinAsItShould) {
    const struct {
        const char* name;
        std::vector<const char*> events;
        // The supplicant reports reason=WRONG_KEY in the same words with and without SAE, so this
        // flag alone decides between WrongPassword and WrongKey.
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
    // Each field is compared on its own, so a failure tells which one is off, and the trace adds
    // the name of the run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = afterEvents(c.events, c.isSAEUsed);
        EXPECT_EQ(c.expected.isEnded, outcome.isEnded);
        EXPECT_EQ(c.expected.verdict, outcome.verdict);
        EXPECT_EQ(c.expected.isConnected, outcome.isConnected);
        EXPECT_EQ(c.expected.bssid, outcome.bssid);
    }
}

// Turns a block into lines of field, space and value, in the order settingsOf gives them. The
// expected lists can then be plain text, and they fix the order as well as the content.
std::vector<std::string> settingsText(const supplicant_block::Request& request) {
    std::vector<std::string> texts;
    for (const supplicant_block::Setting& setting : supplicant_block::settingsOf(request)) {
        texts.push_back(std::string(setting.field) + " " + setting.value);
    }
    return texts;
}

// The common ground of the block tests: a four-byte name, one access point and no protection of
// management frames. A test changes only what its case is about, so each difference in the
// expected settings can be traced to one changed member.
supplicant_block::Request requestOf(supplicant_block::Kind kind) {
    // Static because the request takes the address of this array and is returned to the caller; a
    // local array would be gone by then. The braces add no terminator, so sizeof gives 4, and the
    // name reads 63616665 in hexadecimal.
    static const UINT8 name[] = {'c', 'a', 'f', 'e'};
    // The empty parentheses value-initialise the request, so members that are not set below do not
    // start with leftover stack contents.
    supplicant_block::Request request = supplicant_block::Request();
    request.kind = kind;
    request.ssid = name;
    request.ssidLength = sizeof(name);
    const UINT8 bssid[6] = {2, 0, 0, 0, 3, 0};
    memcpy(request.bssid, bssid, 6);
    // With "0" the open and WEP blocks are expected to have no ieee80211w line at all, while "1"
    // and "2" are passed on as they stand.
    request.wpa.ieee80211w = "0";
    return request;
}

TEST(NetworkBlockSettingsTest, EachKindTellsTheSupplicantWhatItNeeds) {
    using namespace supplicant_block;
    // Compared with the plain open request, the lock turns bssid_hint into bssid, a hint into a
    // binding choice, and takes the bgscan line away.
    Request locked = requestOf(Kind_Open);
    locked.isBSSIDLocked = true;
    Request noBSSID = requestOf(Kind_Open);
    // An address of all zeros stands for none known: neither bssid nor bssid_hint is expected. The
    // hidden flag adds scan_ssid 1, which has the supplicant probe for the name, since such a
    // network does not announce it.
    memset(noBSSID.bssid, 0, 6);
    noBSSID.isHidden = true;
    // The request still holds the address from requestOf, but an ad hoc block must not pass it on.
    // No frequency is set here either, which is why 2412 is expected.
    Request cell = requestOf(Kind_WEP);
    cell.isAdHoc = true;
    cell.wepAuth = WEPAuth_Open;
    Request pair = requestOf(Kind_OWE);
    pair.wpa.keyMgmt = "OWE";
    pair.wpa.ieee80211w = "2";
    // This flag keeps the address out of the settings: it belongs to the open side, and a hint to
    // it would point the supplicant at the wrong half of the pair.
    pair.wpa.isOtherBSS = true;
    Request wpa1 = requestOf(Kind_WPA);
    wpa1.wpa.keyMgmt = "WPA-PSK";
    wpa1.wpa.ieee80211w = "1";
    wpa1.wpa.isKeyUsed = true;
    // Allowing WPA1 widens proto from RSN to WPA RSN. The OWE block, which leaves the flag unset,
    // expects RSN alone.
    wpa1.isWPA1Allowed = true;
    const struct {
        const char* name;
        Request request;
        std::vector<std::string> settings;
        // Which secrets must accompany the block; the settings list itself shows none. The three
        // values in each case are the WEP key, the PSK and the SAE password, and only these three
        // are compared in this test.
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
        // The match is exact in number and order: a setting too many, such as a bgscan line on a
        // locked block, fails just as a missing one does.
        EXPECT_THAT(settingsText(c.request), ElementsAreArray(c.settings));
        const SecretFields fields = secretFields(c.request);
        EXPECT_EQ(c.secrets.isWEPKey, fields.isWEPKey);
        EXPECT_EQ(c.secrets.isPSK, fields.isPSK);
        EXPECT_EQ(c.secrets.isSAEPassword, fields.isSAEPassword);
    }
}

// 802.1X: every failure names its own fault, so that a refused server never
// reads as a wrong password nor a refused password as the server's fault.
const char* const EAP_STARTED = "CTRL-EVENT-EAP-STARTED EAP authentication started";
// The server proposing a method and the supplicant selecting it are separate events. A proposal
// followed by a failure with no selection in between means that the two sides found no common
// method.
const char* const PROPOSED_PEAP = "CTRL-EVENT-EAP-PROPOSED-METHOD vendor=0 method=25";
const char* const PEAP_SELECTED = "CTRL-EVENT-EAP-METHOD EAP vendor 0 method 25 (PEAP) selected";
const char* const TLS_SELECTED = "CTRL-EVENT-EAP-METHOD EAP vendor 0 method 13 (TLS) selected";
const char* const EAP_FAILURE = "CTRL-EVENT-EAP-FAILURE EAP authentication failed";
// It carries the id of our block and is no answer from the server. Without an EAP failure before
// it, the run counts as a silent server, not as a refusal.
const char* const AUTH_FAILED =
    "CTRL-EVENT-SSID-TEMP-DISABLED id=4 ssid=\"corp\" auth_failures=1 duration=10 reason=AUTH_FAILED";

// Only the reason number varies; the subject and the err text stay the same. The different
// verdicts therefore have to come from the number, as with certError(4) for an expired certificate
// and certError(9) for a suffix that does not match.
std::string certError(int reason) {
    return "CTRL-EVENT-EAP-TLS-CERT-ERROR reason=" + std::to_string(reason) +
           " depth=0 subject='/CN=radius.example.org' err='some words'";
}

// What precedes EAP_FAILURE decides its meaning. For a password join, a failure straight after the
// start or after a selected method is EAPRefused, but after a mere proposal it is
// MethodNotOffered. For a client certificate, a failure after TLS was selected is
// ClientCertRefused, unless the alert said the certificate had expired.
TEST(SupplicantJoinTest, EachRunOfEAPEventsNamesItsOwnFault) {
    // These strings need names because the table keeps only the pointers from c_str(). A temporary
    // would be destroyed before the loop reads its text.
    const std::string untrusted = certError(1);
    const std::string expired = certError(4);
    const std::string suffix = certError(9);
    const std::string domain = certError(10);
    const std::string altSubject = certError(6);
    const std::string probed = certError(8);
    const struct {
        const char* name;
        EAPJoin eap;
        std::vector<const char*> events;
        bool isEnded;
        JoinVerdict verdict;
    } cases[] = {
        {"the inner method refused",
         EAPJoin_Password,
         {EAP_STARTED, PROPOSED_PEAP, PEAP_SELECTED, EAP_FAILURE},
         true,
         JoinVerdict::EAPRefused},
        {"an identity refused before any method",
         EAPJoin_Password,
         {EAP_STARTED, EAP_FAILURE},
         true,
         JoinVerdict::EAPRefused},
        {"our method not among the server's",
         EAPJoin_Password,
         {EAP_STARTED, PROPOSED_PEAP, EAP_FAILURE},
         true,
         JoinVerdict::MethodNotOffered},
        // The certificate's fault ends the join at once: no password goes out after it.
        {"a server of another CA",
         EAPJoin_Password,
         {EAP_STARTED, PEAP_SELECTED, untrusted.c_str()},
         true,
         JoinVerdict::ServerUntrusted},
        {"a certificate expired",
         EAPJoin_Password,
         {PEAP_SELECTED, expired.c_str()},
         true,
         JoinVerdict::CertificateExpired},
        {"a domain suffix that does not match",
         EAPJoin_Password,
         {PEAP_SELECTED, suffix.c_str()},
         true,
         JoinVerdict::ServerNameMismatch},
        {"a domain that does not match",
         EAPJoin_Password,
         {domain.c_str()},
         true,
         JoinVerdict::ServerNameMismatch},
        {"an alternative subject that does not match",
         EAPJoin_Password,
         {altSubject.c_str()},
         true,
         JoinVerdict::ServerNameMismatch},
        {"a probe's chain read",
         EAPJoin_Probe,
         {EAP_STARTED, PEAP_SELECTED, probed.c_str()},
         true,
         JoinVerdict::ServerChainRead},
        {"our certificate refused by its alert",
         EAPJoin_ClientCert,
         {TLS_SELECTED, "CTRL-EVENT-EAP-STATUS status='remote TLS alert' parameter='unknown CA'",
          EAP_FAILURE},
         true,
         JoinVerdict::ClientCertRefused},
        {"our certificate refused without an alert",
         EAPJoin_ClientCert,
         {TLS_SELECTED, EAP_FAILURE},
         true,
         JoinVerdict::ClientCertRefused},
        {"our certificate expired, as the server says",
         EAPJoin_ClientCert,
         {TLS_SELECTED, "CTRL-EVENT-EAP-STATUS status='remote TLS alert' parameter='certificate expired'",
          EAP_FAILURE},
         true,
         JoinVerdict::CertificateExpired},
        // A remote alert in PEAP proves nothing about a certificate of ours.
        {"a remote alert, then the password refused",
         EAPJoin_Password,
         {PEAP_SELECTED, "CTRL-EVENT-EAP-STATUS status='remote TLS alert' parameter='internal error'",
          EAP_FAILURE},
         true,
         JoinVerdict::EAPRefused},
        {"the server stopped answering",
         EAPJoin_Password,
         {EAP_STARTED,
          "CTRL-EVENT-EAP-TIMEOUT-FAILURE EAP authentication failed due to no response received"},
         true,
         JoinVerdict::AuthServerSilent},
        {"given up without a word from the server",
         EAPJoin_Password,
         {EAP_STARTED, AUTH_FAILED},
         true,
         JoinVerdict::AuthServerSilent},
        {"under way",
         EAPJoin_Password,
         {EAP_STARTED, PEAP_SELECTED, "CTRL-EVENT-EAP-SUCCESS EAP authentication completed successfully"},
         false,
         JoinVerdict::Unknown},
        // The same events mean nothing to a join without 802.1X.
        {"not an 802.1X join",
         EAPJoin_None,
         {EAP_STARTED, EAP_FAILURE, untrusted.c_str()},
         false,
         JoinVerdict::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JoinFacts facts = freshJoinFacts(OURS, false);
        // The kind of 802.1X join has to be set before the first event is read. With EAPJoin_None
        // the same failure and certificate error must leave the verdict Unknown.
        facts.eap = c.eap;
        bool isEnded = false;
        for (std::size_t i = 0; i < c.events.size() && !isEnded; i++) {
            isEnded = readJoinEvent(readEvent(c.events[i]), &facts);
        }
        EXPECT_EQ(c.isEnded, isEnded);
        EXPECT_EQ(c.verdict, facts.verdict);
    }
}

// Writes the expected hexadecimal of a run of equal characters: 32 times the letter a becomes "61"
// 32 times, 64 digits in all. Zero times gives an empty string.
std::string repeat(const char* text, int times) {
    std::string all;
    for (int i = 0; i < times; i++) {
        all += text;
    }
    return all;
}

// A valid 802.1X request for any method and check. The CA file and the pin are both filled in
// whatever the check is, so the expected lists also prove that only the source the check names
// reaches the supplicant.
supplicant_block::Request eapRequestOf(supplicant_block::EAPMethod method,
                                       supplicant_block::ServerCheck check) {
    supplicant_block::Request request = requestOf(supplicant_block::Kind_EAP);
    // Clears the address that requestOf put in, so no bssid_hint line comes between the name and
    // key_mgmt in any of the 802.1X lists.
    memset(request.bssid, 0, 6);
    request.wpa.keyMgmt = "WPA-EAP";
    request.wpa.ieee80211w = "1";
    request.eap.method = method;
    request.eap.check = check;
    request.eap.identity = "alice";
    request.eap.caCert = "/etc/ca.pem";
    request.eap.pin = std::string(64, 'a');
    return request;
}

// The secrets follow the method and the check: PEAP and TTLS ask for a password unless the block
// is a probe, and TLS asks for a passphrase only when its key is encrypted. The TTLS request that
// leaves phase2 unset expects the same phase2 value as PEAP.
TEST(NetworkBlockSettingsTest, EachMethodAndCheckTellsTheSupplicantWhatItNeeds) {
    using namespace supplicant_block;
    Request peap = eapRequestOf(EAPMethod_PEAP, ServerCheck_CAFile);
    peap.eap.anonymousIdentity = "anon";
    peap.eap.domain = "radius.example.org";
    Request wpa3 = eapRequestOf(EAPMethod_PEAP, ServerCheck_SystemStore);
    wpa3.eap.domain = "radius.example.org";
    wpa3.wpa.keyMgmt = "WPA-EAP-SHA256";
    wpa3.wpa.ieee80211w = "2";
    Request ttls = eapRequestOf(EAPMethod_TTLS, ServerCheck_Pin);
    ttls.eap.phase2 = Phase2_PAP;
    // Two different halves, so that a pin cut short, swapped or reordered on its way into ca_cert
    // shows up in the comparison.
    ttls.eap.pin = std::string(32, 'a') + std::string(32, 'b');
    Request tls = eapRequestOf(EAPMethod_TLS, ServerCheck_CAFile);
    tls.eap.clientCert = "/etc/me.pem";
    tls.eap.privateKey = "/etc/me.key";
    tls.hasKeyPassphrase = true;
    // Copied only after the certificate and key paths are set, so the two requests differ in the
    // passphrase flag alone. Their settings must be identical, and just the secret asked for
    // changes.
    Request plainKey = tls;
    plainKey.hasKeyPassphrase = false;
    Request probe = eapRequestOf(EAPMethod_PEAP, ServerCheck_Probe);
    // The domain is set on purpose although the probe's expected list has no domain_suffix_match:
    // a probe must drop it.
    probe.eap.domain = "radius.example.org";
    // Every string as hexadecimal: no quote or newline of a value can start another setting.
    Request quoted = eapRequestOf(EAPMethod_TTLS, ServerCheck_CAFile);
    // The quote becomes 22 and the newline 0a, so the whole value travels as 6122620a, with no
    // character left that has a meaning in the supplicant's syntax.
    quoted.eap.identity = "a\"b\n";
    const std::string head = "ssid 63616665";
    const struct {
        const char* name;
        Request request;
        std::vector<std::string> settings;
        bool isPassword;
        bool isKeyPassphrase;
    } cases[] = {
        {"PEAP, a CA file and the server's domain",
         peap,
         {head, "key_mgmt WPA-EAP", "ieee80211w 1", "proto RSN", "eap PEAP", "identity 616c696365",
          "anonymous_identity 616e6f6e", "phase2 617574683d4d53434841505632",
          "ca_cert 2f6574632f63612e70656d", "domain_suffix_match 7261646975732e6578616d706c652e6f7267"},
         true,
         false},
        {"WPA3-Enterprise, the system's CAs",
         wpa3,
         {head, "key_mgmt WPA-EAP-SHA256", "ieee80211w 2", "proto RSN", "eap PEAP", "identity 616c696365",
          "phase2 617574683d4d53434841505632", "ca_path 2f6574632f73736c2f6365727473",
          "domain_suffix_match 7261646975732e6578616d706c652e6f7267"},
         true,
         false},
        {"TTLS-PAP, pinned",
         ttls,
         {head, "key_mgmt WPA-EAP", "ieee80211w 1", "proto RSN", "eap TTLS", "identity 616c696365",
          "phase2 617574683d504150",
          "ca_cert 686173683a2f2f7365727665722f7368613235362f" + repeat("61", 32) + repeat("62", 32)},
         true,
         false},
        {"EAP-TLS with an encrypted key",
         tls,
         {head, "key_mgmt WPA-EAP", "ieee80211w 1", "proto RSN", "eap TLS", "identity 616c696365",
          "client_cert 2f6574632f6d652e70656d", "private_key 2f6574632f6d652e6b6579",
          "ca_cert 2f6574632f63612e70656d"},
         false,
         true},
        {"EAP-TLS with a key in the clear",
         plainKey,
         {head, "key_mgmt WPA-EAP", "ieee80211w 1", "proto RSN", "eap TLS", "identity 616c696365",
          "client_cert 2f6574632f6d652e70656d", "private_key 2f6574632f6d652e6b6579",
          "ca_cert 2f6574632f63612e70656d"},
         false,
         false},
        // A probe trusts nothing, so it proves nothing either.
        {"a probe",
         probe,
         {head, "key_mgmt WPA-EAP", "ieee80211w 1", "proto RSN", "eap PEAP", "identity 616c696365",
          "phase2 617574683d4d53434841505632", "ca_cert 70726f62653a2f2f"},
         false,
         false},
        {"an identity with a quote and a newline",
         quoted,
         {head, "key_mgmt WPA-EAP", "ieee80211w 1", "proto RSN", "eap TTLS", "identity 6122620a",
          "phase2 617574683d4d53434841505632", "ca_cert 2f6574632f63612e70656d"},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every block, an 802.1X one too, ends with its background scan.
        std::vector<std::string> expected = c.settings;
        // Added here rather than repeated in every list. It comes last because the comparison is
        // ordered, and it applies to all these requests since none is locked to one access point
        // or ad hoc.
        expected.push_back("bgscan \"simple:10:-65:300\"");
        EXPECT_THAT(settingsText(c.request), ElementsAreArray(expected));
        const SecretFields fields = secretFields(c.request);
        EXPECT_EQ(c.isPassword, fields.isEAPPassword);
        EXPECT_EQ(c.isKeyPassphrase, fields.isKeyPassphrase);
        // The three secrets of the other kinds must stay off, so that an 802.1X block never asks
        // for a PSK, an SAE password or a WEP key as well.
        EXPECT_FALSE(fields.isPSK || fields.isSAEPassword || fields.isWEPKey);
    }
}

TEST(NetworkBlockSettingsTest, AConfigurationThatCannotCheckTheServerIsRefused) {
    using namespace supplicant_block;
    // Builds a configuration that is complete except for what the arguments leave out. The CA file
    // is present for every check, so the case with ServerCheck_None shows that neither a file nor
    // a domain counts when no check is chosen. The method keeps its default, and the EAP-TLS case
    // sets its own.
    const auto with = [](ServerCheck check, const char* domain, const char* pin) {
        EAPConfig config;
        config.identity = "alice";
        config.check = check;
        config.caCert = "/etc/ca.pem";
        config.domain = domain;
        config.pin = pin;
        return config;
    };
    // Upper-case digits are accepted in a pin, as the case "a pin" shows; 64 digits are the 32
    // bytes of a SHA-256 hash.
    const std::string pin(64, 'F');
    EAPConfig tlsWithoutKey = with(ServerCheck_CAFile, "", "");
    tlsWithoutKey.method = EAPMethod_TLS;
    tlsWithoutKey.clientCert = "/etc/me.pem";
    // Taken over with its private key still missing: the same gap that gives NoClientCert under a
    // CA file must be no problem for a probe.
    EAPConfig probeTLS = tlsWithoutKey;
    probeTLS.check = ServerCheck_Probe;
    EAPConfig noIdentity = with(ServerCheck_CAFile, "", "");
    noIdentity.identity.clear();
    EAPConfig emptyCA = with(ServerCheck_CAFile, "", "");
    emptyCA.caCert.clear();
    // Written out as it stands, the text after the newline would be read as a setting of its own
    // and could replace the CA that was chosen.
    EAPConfig newline = with(ServerCheck_CAFile, "evil.org\nca_cert=x", "");
    // The two bad pins fail for different reasons. Dropping one digit leaves 63, the wrong length.
    // Dropping two and adding ":a" gives 64 characters again, so only the colon can be what is
    // refused. The temporaries behind c_str() last until the configuration has copied them.
    const struct {
        const char* name;
        EAPConfig config;
        EAPProblem problem;
    } cases[] = {
        {"nothing to check with", with(ServerCheck_None, "example.org", ""), EAPProblem_NoServerCheck},
        {"a CA file alone", with(ServerCheck_CAFile, "", ""), EAPProblem_None},
        {"a CA option without a file", emptyCA, EAPProblem_NoServerCheck},
        {"the system's CAs without a domain", with(ServerCheck_SystemStore, "", ""),
         EAPProblem_SystemWithoutDomain},
        {"the system's CAs and a domain", with(ServerCheck_SystemStore, "example.org", ""), EAPProblem_None},
        {"a pin", with(ServerCheck_Pin, "", pin.c_str()), EAPProblem_None},
        {"a pin one digit short", with(ServerCheck_Pin, "", pin.substr(1).c_str()), EAPProblem_BadPin},
        {"a pin with a colon", with(ServerCheck_Pin, "", (pin.substr(2) + ":a").c_str()), EAPProblem_BadPin},
        {"EAP-TLS without its key", tlsWithoutKey, EAPProblem_NoClientCert},
        {"a probe needs no certificate of ours", probeTLS, EAPProblem_None},
        {"no identity", noIdentity, EAPProblem_NoIdentity},
        {"a newline in a value", newline, EAPProblem_BadText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.problem, problemOf(c.config));
    }
}

// Protection of management frames is required ("2") only when the SHA256 variant is the sole
// 802.1X offer. Where plain EAP is offered beside it, both are listed and "1" keeps older access
// points joinable. A network offering only PSK is refused with an empty keyMgmt, whereas empty
// flags are not a refusal: every variant is tried.
TEST(NetworkBlockSettingsTest, TheEnterpriseGenerationComesFromWhatIsOffered) {
    using namespace supplicant_text;
    const struct {
        const char* flags;
        bool isJoinable;
        const char* keyMgmt;
        const char* ieee80211w;
    } cases[] = {
        {"[WPA2-EAP-CCMP][ESS]", true, "WPA-EAP", "1"},
        {"[WPA2-EAP+EAP-SHA256-CCMP][ESS]", true, "WPA-EAP WPA-EAP-SHA256", "1"},
        {"[WPA2-EAP-SHA256-CCMP][ESS]", true, "WPA-EAP-SHA256", "2"},
        {"[WPA2-PSK-CCMP][ESS]", false, "", "1"},
        {"", true, "WPA-EAP WPA-EAP-SHA256", "1"},  // a hidden network: not known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // New settings for each case, so the values checked after a refusal cannot be those of the
        // network before it.
        JoinSettings settings;
        EXPECT_EQ(c.isJoinable,
                  supplicant_block::chooseEAPSettings(keyManagementsOfFlags(c.flags), &settings));
        EXPECT_EQ(c.keyMgmt, settings.keyMgmt);
        // This member is a C string, so its text is compared; EXPECT_EQ would compare two
        // addresses.
        EXPECT_STREQ(c.ieee80211w, settings.ieee80211w);
    }
}

// The chain a probe prints, from the supplicant's events: each certificate
// once, in the order of depth, whatever the order of the events; long
// subjects and many names kept within bounds; a cut or foreign event adds
// nothing false.
TEST(ServerChainTest, TheChainIsReadFromTheEventsWithinBounds) {
    using supplicant_chain::Certificate;
    const std::string leafHash(64, 'a');
    // Also 64 digits, but in upper case: the chain must hold it in lower case, so that a printed
    // hash has one spelling whatever the supplicant sends.
    const std::string caHash = std::string(63, 'B') + "C";
    // 2004 characters with the prefix, well past the bound on a text, and expected to be cut to
    // MAX_TEXT and not dropped.
    const std::string longSubject = "/CN=" + std::string(2000, 'x');
    // Depth 1 comes before depth 0, and twice, once with a hash and once with the certificate
    // itself; the second must not make another entry. Depth 16 is out of range and adds none.
    // Depths 0 to 4 remain, hence five certificates, and the error event at the end must not
    // replace the subject read for depth 0.
    std::vector<std::string> events = {
        "CTRL-EVENT-EAP-PEER-CERT depth=1 subject='/C=FR/O=Campus/CN=Campus CA' hash=" + caHash,
        "CTRL-EVENT-EAP-PEER-CERT depth=1 subject='/C=FR/O=Campus/CN=Campus CA' cert=308201",
        "CTRL-EVENT-EAP-PEER-CERT depth=0 subject='/C=FR/O=Campus/CN=radius.example.org' hash=" + leafHash,
        "CTRL-EVENT-EAP-PEER-ALT depth=0 DNS:radius.example.org",
        "CTRL-EVENT-EAP-PEER-ALT depth=0 DNS:radius.example.org",  // told twice
        "CTRL-EVENT-EAP-PEER-ALT depth=0 EMAIL:admin@example.org",
        "CTRL-EVENT-EAP-PEER-ALT depth=0 DNS:",
        "CTRL-EVENT-EAP-PEER-CERT depth=2 subject='/CN=short hash' hash=abc",
        "CTRL-EVENT-EAP-PEER-CERT depth=3 subject='" + longSubject + "' hash=" + leafHash,
        "CTRL-EVENT-EAP-PEER-CERT depth=16 subject='/CN=too deep' hash=" + leafHash,
        "CTRL-EVENT-EAP-PEER-CERT depth=4 subject='/CN=cut sh",
        "CTRL-EVENT-EAP-TLS-CERT-ERROR reason=8 depth=0 subject='/CN=x' err='Server certificate chain probe'",
    };
    // These overfill the list of names. The repeated name, the e-mail address and the empty DNS
    // entry take no place, so radius.example.org and then n0 to n62 make 64 names, and n63 onwards
    // is left out.
    for (int i = 0; i < 100; i++) {
        events.push_back("CTRL-EVENT-EAP-PEER-ALT depth=0 DNS:n" + std::to_string(i) + ".example.org");
    }
    std::vector<Certificate> chain;
    for (const std::string& event : events) {
        supplicant_chain::readChainEvent(readEvent(event.c_str()), &chain);
    }
    // An assertion that stops the test, because the lines below index up to chain[4]; the same
    // holds for the count of names before back() is called.
    ASSERT_EQ(5u, chain.size());
    EXPECT_EQ(0, chain[0].depth);
    EXPECT_EQ("/C=FR/O=Campus/CN=radius.example.org", chain[0].subject);
    EXPECT_EQ(leafHash, chain[0].sha256);
    ASSERT_EQ(supplicant_chain::MAX_NAMES, chain[0].dnsNames.size());
    EXPECT_EQ("radius.example.org", chain[0].dnsNames[0]);
    EXPECT_EQ("n62.example.org", chain[0].dnsNames.back());
    EXPECT_EQ("/C=FR/O=Campus/CN=Campus CA", chain[1].subject);
    EXPECT_EQ(std::string(63, 'b') + "c", chain[1].sha256) << "as --server-cert-sha256 takes it";
    // The hash "abc" is too short, so it is left empty, but the certificate keeps its place in the
    // chain.
    EXPECT_EQ("", chain[2].sha256) << "not a hash a pin could name";
    EXPECT_EQ(supplicant_chain::MAX_TEXT, chain[3].subject.size());
    EXPECT_EQ(4, chain[4].depth);
    // The event was cut inside the subject. Its depth is still known, so the entry exists, but
    // half a subject is not shown as if it were whole.
    EXPECT_EQ("", chain[4].subject);
}

// The engine's key request read as the faithful adapter reads it: a text of
// 10 or 26 hexadecimal digits is its bytes, whatever the size kind says.
TEST(WEPKeyTextTest, AKeyRequestBecomesItsBytes) {
    const struct {
        UINT8 kind;
        const char* text;
        // A string with an explicit length where the key holds zero bytes: built from a plain
        // literal, "\x00\x11" would end at its first byte.
        std::string bytes;
        // Judged on the resulting bytes, not on the text. Lengths 5, 13 and 16 pass and 7 does
        // not. The last text has 26 characters but ends in g, so it stays 26 bytes of text, which
        // is no WEP length.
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
        // The braces zero the whole request, so the bytes after the copied text are 0. No length
        // is passed along with the text, and strlen copies no terminator.
        WiFiSetWEPKeyCmdRequest request = {};
        request.m_KeySize = c.kind;
        memcpy(request.m_WEPKey, c.text, strlen(c.text));
        UINT8 key[WEP_KEY_TEXT_MAX + 1];
        const UINT32 length = wepKeyBytes(request, key);
        // Exactly the returned number of bytes is compared: the buffer is not initialised beyond
        // them, and a key may contain zeros that would end a C string early.
        EXPECT_EQ(c.bytes, std::string(reinterpret_cast<const char*>(key), length));
        EXPECT_EQ(c.isWEPLength, supplicant_block::isWEPKeyLength(length));
    }
}

}  // namespace
