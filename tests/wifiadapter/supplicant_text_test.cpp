// The supplicant's texts as the WPA adapter and wifi-connect read them: the
// lines of a reply, its scan lines and their flags, its status fields, its
// events, the lines of its network list, and the id_str that marks our blocks
// and names the blocks to enable again. Peers' text is hostile: a network's
// name must not pass for a field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "SupplicantText.h"
#include "WpaEvents.h"

namespace supplicant_text {
namespace {

using ::testing::ElementsAreArray;

// Each row gives one event's text and the fields readEvent must fill from it, and a field the text
// lacks has a fixed value: -1, an empty reason or false. The kind depends on more than the name
// for a connection: without the bracketed "[id=" part the CONNECTED text is read as Other, so a
// caller that gets Connected here also gets an id.
TEST(SupplicantTextTest, EventsAreReadByTheirKindIdAndReason) {
    const struct {
        const char* text;
        Event::Kind kind;
        // The id is -1 when the text has none or has one too long to accept: 12 and 3 are read,
        // while the seven digits of 1234567 give -1 and the kind and reason of that event still
        // stand.
        int id;
        // The reason stays text whatever the event puts there, so a disconnection's reason=3 is
        // expected as "3". A reader that searched for the first "reason=" would take the one
        // inside the quoted network name, which the row with "a reason=WRONG_KEY b" rules out.
        const char* reason;
        // True when the rejection carries the whole word "timeout" after its status code.
        // "timeoutX" differs by one letter and must leave it false.
        bool isTimeout;
    } cases[] = {
        {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:00 completed [id=12 id_str=WiFiCardAdapter 0 "
         "3]",
         Event::Connected, 12, "", false},
        {"CTRL-EVENT-SSID-TEMP-DISABLED id=3 ssid=\"tb-wpa2\" auth_failures=1 duration=10 reason=WRONG_KEY",
         Event::TempDisabled, 3, "WRONG_KEY", false},
        // The name comes before the real reason, whatever it says.
        {"CTRL-EVENT-SSID-TEMP-DISABLED id=3 ssid=\"a reason=WRONG_KEY b\" auth_failures=4 duration=60 "
         "reason=CONN_FAILED",
         Event::TempDisabled, 3, "CONN_FAILED", false},
        {"CTRL-EVENT-SSID-TEMP-DISABLED id=1234567 ssid=\"x\" reason=WRONG_KEY", Event::TempDisabled, -1,
         "WRONG_KEY", false},
        {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:03:00 status_code=17", Event::AssocReject, -1, "", false},
        {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:03:00 status_code=1 timeout", Event::AssocReject, -1, "",
         true},
        {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:03:00 status_code=1 timeoutX", Event::AssocReject, -1, "",
         false},
        {"CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:00 auth_type=0 auth_transaction=2 status_code=1",
         Event::AuthReject, -1, "", false},
        {"CTRL-EVENT-NETWORK-NOT-FOUND", Event::NetworkNotFound, -1, "", false},
        {"CTRL-EVENT-SCAN-STARTED ", Event::ScanStarted, -1, "", false},
        {"Trying to associate with 02:00:00:00:03:00 (SSID='x' freq=2412 MHz)", Event::Attempt, -1, "",
         false},
        {"SME: Trying to authenticate with 02:00:00:00:03:00 (SSID='x' freq=2412 MHz)", Event::Attempt, -1,
         "", false},
        {"CTRL-EVENT-TERMINATING", Event::Terminating, -1, "", false},
        {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:00 completed", Event::Other, -1, "", false},
        {"CTRL-EVENT-SCAN-RESULTS ", Event::ScanResults, -1, "", false},
        {"CTRL-EVENT-SCAN-FAILED ret=-16", Event::ScanFailed, -1, "", false},
        {"CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:03:00 reason=3 locally_generated=1", Event::Disconnected,
         -1, "3", false},
        {"", Event::Other, -1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Event event = readEvent(c.text);
        EXPECT_EQ(c.kind, event.kind);
        EXPECT_EQ(c.id, event.id);
        EXPECT_EQ(c.reason, event.reason);
        EXPECT_EQ(c.isTimeout, event.isTimeout);
    }
    // Whom a connection or a loss is with: a roam is told apart by it.
    const Event connected =
        readEvent("CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:03:0A completed [id=1 id_str=]");
    // The last octet is written 0A in the event and is expected as 0x0a, so upper-case digits have
    // to be accepted in an address.
    const UINT8 roamedTo[6] = {2, 0, 0, 0, 3, 0x0a};
    EXPECT_TRUE(connected.hasBssid);
    EXPECT_EQ(0, memcmp(roamedTo, connected.bssid, 6));
    // Five octets are no address: hasBssid must be false, and bssid is then not to be used.
    EXPECT_FALSE(readEvent("CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:03 reason=3").hasBssid);
    const Event refused =
        readEvent("CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:02 auth_type=3 auth_transaction=2 status_code=15");
    EXPECT_EQ(3, refused.authType);
    EXPECT_EQ(2, refused.authTransaction);
    EXPECT_EQ(15, refused.statusCode);
    // A value that is no number gives -1 and not 0, because 0 is a value the field can really
    // hold, as auth_type=0 in the table above.
    EXPECT_EQ(-1, readEvent("CTRL-EVENT-AUTH-REJECT 02:00:00:00:03:02 auth_type=x").authType);
}

// 802.1X's events: what a join's verdict and a probe's chain are read from.
// A subject holds quotes and blanks of its own; an event may be cut short.
TEST(SupplicantTextTest, EAPEventsCarryWhatTheirReadersNeed) {
    const std::string hash(64, 'c');
    // Some 320 characters with an apostrophe inside. Ending the quoted value at its first quote
    // would leave the name as "it", so the closing quote has to be told apart from those of the
    // subject itself, and no short fixed buffer can hold the result.
    const std::string longSubject = "/C=FR/O=" + std::string(300, 'x') + "/CN=it's radius";
    const struct {
        std::string text;
        Event::Kind kind;
        // What the number means depends on the kind: the depth for a peer's certificate or
        // alternative name, the reason for a certificate error. It is -1 where there is none or
        // where it is not a number, as in reason=x. The method number 21 is not put here; it stays
        // within the text.
        int number;
        // The subject, the status, the alternative name or the method's description, by kind. A
        // subject whose closing quote was cut off gives an empty text rather than a part of the
        // name, while the depth read before it is kept.
        std::string text1;
        // The second value of the kinds that have one: the parameter of a status, or the hash of a
        // peer's certificate.
        std::string detail;
    } cases[] = {
        {"CTRL-EVENT-EAP-STARTED EAP authentication started", Event::EAPStarted, -1, "", ""},
        {"CTRL-EVENT-EAP-PROPOSED-METHOD vendor=0 method=25", Event::EAPProposed, -1, "", ""},
        {"CTRL-EVENT-EAP-METHOD EAP vendor 0 method 21 (TTLS) selected", Event::EAPMethod, -1,
         "EAP vendor 0 method 21 (TTLS) selected", ""},
        {"CTRL-EVENT-EAP-SUCCESS EAP authentication completed successfully", Event::EAPSuccess, -1, "", ""},
        {"CTRL-EVENT-EAP-FAILURE EAP authentication failed", Event::EAPFailure, -1, "", ""},
        {"CTRL-EVENT-EAP-FAILURE2 EAP authentication failed", Event::Other, -1, "", ""},
        {"CTRL-EVENT-EAP-TIMEOUT-FAILURE EAP authentication failed due to no response received",
         Event::EAPTimeout, -1, "", ""},
        {"CTRL-EVENT-EAP-TLS-CERT-ERROR reason=9 depth=0 subject='/CN=a.b' err='Domain suffix mismatch'",
         Event::EAPCertError, 9, "/CN=a.b", ""},
        {"CTRL-EVENT-EAP-TLS-CERT-ERROR reason=x", Event::EAPCertError, -1, "", ""},
        {"CTRL-EVENT-EAP-STATUS status='remote TLS alert' parameter='bad certificate'", Event::EAPStatus, -1,
         "remote TLS alert", "bad certificate"},
        {"CTRL-EVENT-EAP-PEER-CERT depth=1 subject='" + longSubject + "' hash=" + hash, Event::EAPPeerCert, 1,
         longSubject, hash},
        // The event with the whole certificate has no hash to read.
        {"CTRL-EVENT-EAP-PEER-CERT depth=0 subject='/CN=a' cert=3082", Event::EAPPeerCert, 0, "/CN=a", ""},
        {"CTRL-EVENT-EAP-PEER-CERT depth=0 subject='/CN=cut sh", Event::EAPPeerCert, 0, "", ""},
        {"CTRL-EVENT-EAP-PEER-ALT depth=0 DNS:radius.example.org", Event::EAPPeerAlt, 0,
         "DNS:radius.example.org", ""},
        {"CTRL-EVENT-EAP-PEER-ALT depth=0", Event::EAPPeerAlt, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Event event = readEvent(c.text.c_str());
        EXPECT_EQ(c.kind, event.kind);
        EXPECT_EQ(c.number, event.number);
        EXPECT_EQ(c.text1, event.text);
        EXPECT_EQ(c.detail, event.detail);
    }
}

// ownIdStr writes the mark and readOwnIdStr reads it back, so the two must change together. The
// reader takes the value whole or not at all: a blank after the last id, a letter after a digit,
// an id of seven digits or a missing closing quote each make the block not ours. Being lenient
// would let us claim a block that someone else configured.
TEST(SupplicantTextTest, OurIdStrCarriesTheBlocksToEnableAgain) {
    EXPECT_EQ(NETWORK_TAG, ownIdStr({}));
    // The quotes belong to the value itself, and the same string is read back to 0, 3 and 17 by a
    // row below.
    EXPECT_EQ("\"WiFiCardAdapter 0 3 17\"", ownIdStr({0, 3, 17}));

    const struct {
        const char* value;  // as GET_NETWORK answers
        bool isOurs;
        std::vector<int> ids;
    } cases[] = {
        {"\"WiFiCardAdapter\"", true, {}},
        {"\"WiFiCardAdapter\"\n", true, {}},
        {"\"WiFiCardAdapter 0 3 17\"", true, {0, 3, 17}},
        {"\"WiFiCardAdapterX\"", false, {}},
        {"\"WiFiCardAdapter 3 \"", false, {}},
        {"\"WiFiCardAdapter 1234567\"", false, {}},
        {"\"WiFiCardAdapter 3x\"", false, {}},
        {"\"WiFiCardAdapter", false, {}},
        {"\"system\"", false, {}},
        {"FAIL\n", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The 99 stands for ids the caller gathered earlier. For "0 3 17" the list must become 99,
        // 0, 3, 17. For "3x" it must stay at 99 alone, so a reader may not append the 3 before it
        // has accepted the rest of the value.
        std::vector<int> ids = {99};
        EXPECT_EQ(c.isOurs, readOwnIdStr(c.value, &ids));
        std::vector<int> expected = {99};
        expected.insert(expected.end(), c.ids.begin(), c.ids.end());
        EXPECT_THAT(ids, ElementsAreArray(expected)) << "added to what was there, and only when ours";
    }
}

// The columns are divided by tabs, and flags count in the fourth one alone: a network named
// "[DISABLED]" in the second column is not disabled. The flags are also matched whole, so
// [TEMP-DISABLED] sets isTempDisabled and leaves isDisabled false.
TEST(SupplicantTextTest, ANetworkLineGivesItsIdAndFlagsWhateverTheName) {
    const struct {
        std::string line;
        bool isLine;
        int id;
        bool isDisabled, isTempDisabled, isPersistent;
    } cases[] = {
        {"0\tsys-one\tany\t", true, 0, false, false, false},
        {"12\t\\xd0\\x94\\t\tany\t[CURRENT][TEMP-DISABLED]", true, 12, false, true, false},
        {"3\t[DISABLED]\t02:00:00:00:00:01\t[CURRENT]", true, 3, false, false, false},
        {"4\tlab\tany\t[DISABLED]", true, 4, true, false, false},
        {"5\tgroup\tany\t[DISABLED][P2P-PERSISTENT]", true, 5, true, false, true},
        {"network id / ssid / bssid / flags", false, 0, false, false, false},
        {"7", false, 0, false, false, false},
        {"1234567\tx\tany\t", false, 0, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The id starts at -1 so that the 0 expected of the first row can come only from the
        // reader.
        NetworkLine line = {-1, false, false, false};
        ASSERT_EQ(c.isLine, readNetworkLine(c.line.c_str(), c.line.size(), &line));
        // For a refused line the row's id and flags are fillers: what the reader leaves in the
        // struct is not promised.
        if (c.isLine) {
            EXPECT_EQ(c.id, line.id);
            EXPECT_EQ(c.isDisabled, line.isDisabled);
            EXPECT_EQ(c.isTempDisabled, line.isTempDisabled);
            EXPECT_EQ(c.isPersistent, line.isPersistent);
        }
    }
}

// A newline ends a line and does not divide two: "OK\n" is one line, "\n" is one empty line, and
// an empty text has none. Text left after the last newline still counts as a line.
TEST(SupplicantTextTest, ARepliesLinesAreReadWithoutTheirNewlines) {
    const struct {
        // The row with a NUL inside gives its length, 11, because a string built from the bare
        // literal would end after "nul". The reader must go by the text's size and not stop at the
        // NUL.
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"OK\n", {"OK"}},
        {"last\nwithout newline", {"last", "without newline"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {std::string("nul\0inside\n", 11), {std::string("nul\0inside", 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines;
        LineReader reader(c.text);
        std::string_view line;
        while (reader.next(&line)) {
            lines.emplace_back(line);
        }
        EXPECT_THAT(lines, ElementsAreArray(c.lines));
        // A call past the end must keep returning false, so a loop that asks once more does no
        // harm.
        EXPECT_FALSE(reader.next(&line)) << "the end stays the end";
    }
}

// The key has to start its line and be followed directly by '='. Searching for "id=" anywhere
// would find the end of "bssid=" first and answer with the address instead of 1, and "id" must not
// match "id_str" either. The last line of this status has no newline and is read all the same.
TEST(SupplicantTextTest, AStatusFieldIsTheValueOfItsOwnLine) {
    const std::string status =
        "bssid=02:00:00:00:03:00\nid=1\nid_str=WiFiCardAdapter\nssid=x\nwpa_state=COMPLETED";
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"bssid", "02:00:00:00:03:00"},
        {"id", "1"},
        {"id_str", "WiFiCardAdapter"},
        {"wpa_state", "COMPLETED"},
        {"ssid", "x"},
        {"key_mgmt", ""},
        {"state", ""},  // not the end of another key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, valueOf(status, c.key)) << c.key;
    }
    // A key with an empty value and a key that is absent both give an empty string, so a caller
    // cannot tell them apart by the result.
    EXPECT_EQ("", valueOf("ssid=a\nwpa_state=\n", "wpa_state"));
    // When a key is repeated, its first line wins.
    EXPECT_EQ("first", valueOf("id=first\nid=second\n", "id"));
}

// The control library's names end in a blank that an event with nothing
// after its name may lack; a longer name is another event.
TEST(SupplicantTextTest, AnEventIsItsNameThenABlankOrTheEnd) {
    const struct {
        const char* text;
        const char* name;
        // The rest of the text after the name and its blank. An event with nothing more gives an
        // empty string, which is a match, so callers must test for nullptr and not for emptiness.
        const char* after;  // nullptr: not that event
    } cases[] = {
        {"CTRL-EVENT-SCAN-RESULTS ", WPA_EVENT_SCAN_RESULTS, ""},
        {"CTRL-EVENT-NETWORK-NOT-FOUND", WPA_EVENT_NETWORK_NOT_FOUND, ""},
        {"CTRL-EVENT-SCAN-FAILED ret=-16", WPA_EVENT_SCAN_FAILED, "ret=-16"},
        {"CTRL-EVENT-SSID-TEMP-DISABLED id=3 ssid=\"x\"", WPA_EVENT_TEMP_DISABLED, "id=3 ssid=\"x\""},
        {"Trying to associate with 02:00:00:00:03:00", WPA_EVENT_TRYING_ASSOCIATE, "02:00:00:00:03:00"},
        {"CTRL-EVENT-SCAN-RESULTSX", WPA_EVENT_SCAN_RESULTS, nullptr},
        {"CTRL-EVENT-SCAN-RESULT", WPA_EVENT_SCAN_RESULTS, nullptr},
        {"CTRL-EVENT-CONNECTED", WPA_EVENT_DISCONNECTED, nullptr},
        {"", WPA_EVENT_TERMINATING, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* after = afterWpaEvent(c.text, c.name);
        // isWpaEvent must agree with afterWpaEvent on each text, as callers may use either one to
        // recognise an event.
        EXPECT_EQ(c.after != nullptr, isWpaEvent(c.text, c.name));
        if (c.after == nullptr) {
            EXPECT_EQ(nullptr, after);
        } else {
            ASSERT_NE(nullptr, after);
            // Compared as text: EXPECT_EQ on two char pointers would compare their addresses.
            EXPECT_STREQ(c.after, after);
        }
    }
}

// Every state the supplicant names, and what is none of them.
TEST(SupplicantTextTest, TheSupplicantsStateIsReadOnceFromItsName) {
    const struct {
        const char* name;
        WpaState state;
        // True for a disconnected and for a disabled interface. Unknown is not among them, so a
        // state that could not be read is never taken as a sign that the supplicant stays off.
        bool isStayingOff;
    } cases[] = {
        {"DISCONNECTED", WpaState::Disconnected, true},
        {"INTERFACE_DISABLED", WpaState::InterfaceDisabled, true},
        {"INACTIVE", WpaState::Inactive, false},
        {"SCANNING", WpaState::Scanning, false},
        {"AUTHENTICATING", WpaState::Authenticating, false},
        {"ASSOCIATING", WpaState::Associating, false},
        {"ASSOCIATED", WpaState::Associated, false},
        {"4WAY_HANDSHAKE", WpaState::FourWayHandshake, false},
        {"GROUP_HANDSHAKE", WpaState::GroupHandshake, false},
        {"COMPLETED", WpaState::Completed, false},
        {"", WpaState::Unknown, false},
        {"completed", WpaState::Unknown, false},
        {"COMPLETED ", WpaState::Unknown, false},
        {"UNKNOWN", WpaState::Unknown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state, wpaStateOf(c.name));
        EXPECT_EQ(c.isStayingOff, isStayingOff(wpaStateOf(c.name)));
        // The same name is read again from within a status. The network called COMPLETED on the
        // line before must not be taken for the state, and "COMPLETED " keeps its blank up to the
        // newline and so stays Unknown.
        EXPECT_EQ(c.state, readWpaState(std::string("ssid=COMPLETED\nwpa_state=") + c.name + "\nid=0\n"));
    }
    EXPECT_EQ(WpaState::Unknown, readWpaState("ssid=x\n")) << "no state told";
}

TEST(SupplicantTextTest, AScanLineGivesItsFiveColumnsAsTheScanEntryReadsThem) {
    ScanLine line;
    // The name arrives escaped: the backslash before each inner quote belongs to the text and must
    // be gone from line.ssid.
    ASSERT_TRUE(readScanLine("02:00:00:00:03:0a\t5180\t-48\t[WPA2-PSK-CCMP][ESS]\tJoe's \\\"Bar\\\"", &line));
    const UINT8 bssid[6] = {0x02, 0, 0, 0, 0x03, 0x0a};
    EXPECT_EQ(0, memcmp(bssid, line.bssid, 6));
    EXPECT_EQ(5180, line.frequency);
    EXPECT_EQ(-48, line.signal);
    EXPECT_TRUE(line.isEncrypted);
    EXPECT_EQ("[WPA2-PSK-CCMP][ESS]", line.flags);
    EXPECT_EQ("Joe's \"Bar\"", line.ssid);

    // The same ScanLine is filled again, so the flags and isEncrypted of the first access point
    // must be overwritten here, not left standing. A level of 208 is above what a signed byte
    // holds and is read as 208 - 256 = -48. The name is eight characters of escapes that become
    // two bytes.
    ASSERT_TRUE(readScanLine("02:00:00:00:00:01\t2412\t208\t\t\\xd0\\x94", &line));
    EXPECT_EQ(-48, line.signal) << "8-bit unsigned dBm";
    EXPECT_FALSE(line.isEncrypted);
    EXPECT_EQ("", line.flags);
    EXPECT_EQ("\xd0\x94", line.ssid);

    // Refused in turn: the heading, an empty line, lines of three and of four columns, a frequency
    // of 0, an address with a 'g' in it, and a name whose escape stands for a zero byte. A hidden
    // network's line would still have its last tab, which the four-column line lacks.
    for (const char* text :
         {"bssid / frequency / signal level / flags / ssid", "", "02:00:00:00:00:09\t2412\t-30",
          "02:00:00:00:00:09\t2412\t-30\t[ESS]", "02:00:00:00:00:09\t0\t-30\t[ESS]\tx",
          "02:00:00:00:00:0g\t2412\t-30\t[ESS]\tx", "02:00:00:00:00:09\t2412\t-30\t[ESS]\tx\\x00"}) {
        EXPECT_FALSE(readScanLine(text, &line)) << text;
    }
}

// A group runs from its '[' to the next ']', past any '[' between them. In "[A[B]x[C]" the first
// group is therefore "A[B", the second is "B", marked inner because it opens within the first, and
// the third is "C"; the x outside is dropped. A group with no ']' after it runs to the end and is
// marked cut.
TEST(SupplicantTextTest, EachBracketOfTheFlagsOpensAGroup) {
    struct Group {
        std::string text;
        bool isCut, isInner;
        bool operator==(const Group& other) const {
            return text == other.text && isCut == other.isCut && isInner == other.isInner;
        }
    };
    const struct {
        const char* flags;
        std::vector<Group> groups;
    } cases[] = {
        {"[WPA2-PSK-CCMP][ESS]", {{"WPA2-PSK-CCMP", false, false}, {"ESS", false, false}}},
        {"", {}},
        {"ESS]", {}},
        {"[ESS][WPA2-PSK-CC", {{"ESS", false, false}, {"WPA2-PSK-CC", true, false}}},
        {"[A[B]x[C]", {{"A[B", false, false}, {"B", false, true}, {"C", false, false}}},
        {"[A[B", {{"A[B", true, false}, {"B", true, true}}},
        {"[]", {{"", false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<Group> groups;
        for (const FlagGroup& group : flagGroups(c.flags)) {
            groups.push_back({std::string(group.text), group.isCut, group.isInner});
        }
        EXPECT_TRUE(groups == c.groups);
    }
}

// The kind the WPA adapter reports: PSK and SAE before EAP, OWE as open.
TEST(SupplicantTextTest, ScanFlagsGiveTheAuthTypeOfTheKeyManagementsOffered) {
    const struct {
        const char* flags;
        // Whether a key management was recognised, which is apart from the type: OWE is true with
        // AuthType_None, so None must not be read as a failure.
        bool isWPA;
        AuthType_SSID authType;
    } cases[] = {
        {"[WPA2-PSK-CCMP][ESS]", true, AuthType_WPA_PSK},
        {"[WPA-EAP-TKIP][WPA2-PSK-CCMP][ESS]", true, AuthType_WPA_PSK},
        {"[WPA2-FT/SAE-CCMP][ESS]", true, AuthType_WPA_PSK},
        {"[WPA2-EAP+FT/EAP-CCMP][ESS]", true, AuthType_WPA_EAP},
        {"[RSN-SAE-CCMP][MESH]", true, AuthType_WPA_PSK},
        {"[WPA2-OWE-CCMP][ESS]", true, AuthType_None},
        {"[OWE-TRANS-OPEN][ESS]", false, AuthType_WEP},
        {"[WEP][ESS]", false, AuthType_WEP},
        {"[WPA2-PSK-CCMP", false, AuthType_WEP},       // cut short: nothing is guessed
        {"[ESS[WPA2-PSK-CCMP]", false, AuthType_WEP},  // a group inside another is that one's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // WEP is what no recognised row expects. Where the call returns false, finding WEP still
        // there shows that the caller's value was left alone.
        AuthType_SSID authType = AuthType_WEP;
        EXPECT_EQ(c.isWPA, authTypeOfFlags(c.flags, &authType));
        EXPECT_EQ(c.authType, authType);
    }
}

// A line that cannot be read keeps its place with an id of -1, so the size, 3 here, tells how many
// lines the page had and not how many networks were understood. Callers have to skip the -1
// entries.
TEST(SupplicantTextTest, ANetworkListPageGivesEveryLinePastItsHeading) {
    const std::vector<NetworkLine> page = readNetworkList(
        "network id / ssid / bssid / flags\n4\tlab\tany\t[DISABLED]\nnot a line\n7\tx\tany\t");
    ASSERT_EQ(3u, page.size());
    EXPECT_EQ(4, page[0].id);
    EXPECT_TRUE(page[0].isDisabled);
    EXPECT_EQ(-1, page[1].id);
    EXPECT_EQ(7, page[2].id);
    EXPECT_FALSE(page[2].isDisabled);
    EXPECT_TRUE(readNetworkList("network id / ssid / bssid / flags\n").empty());
    EXPECT_TRUE(readNetworkList("").empty());
}

// The key managements in the scan flags, as wpa_supplicant 2.10 writes them:
// names that carry '-' themselves are not taken for the ciphers after them.
TEST(SupplicantTextTest, ScanFlagsNameTheKeyManagementsOffered) {
    const struct {
        const char* flags;
        // A set of bits joined over all the groups that are closed. EAP and its SHA256 form come
        // together with KeyMgmt_Other, and names without a bit of their own give KeyMgmt_Other
        // alone, so an unfamiliar offer does not look like an open network's 0. The inner group
        // counts here, though authTypeOfFlags refuses the same text.
        unsigned offered;
    } cases[] = {
        {"[WPA2-PSK-CCMP][ESS]", KeyMgmt_PSK},
        {"[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]", KeyMgmt_PSK},
        {"[WPA2-FT/PSK-CCMP][ESS]", KeyMgmt_FT_PSK},
        {"[WPA2-PSK-SHA256-CCMP][ESS]", KeyMgmt_PSK_SHA256},
        {"[WPA2-PSK+PSK-SHA256+FT/PSK-CCMP-preauth][ESS]", KEY_MGMT_PSKS},
        {"[WPA2-SAE-CCMP][ESS]", KeyMgmt_SAE},
        {"[WPA2-PSK+SAE+FT/SAE-CCMP][ESS]", KeyMgmt_PSK | KEY_MGMT_SAES},
        {"[WPA2-OWE-CCMP][OWE-TRANS][ESS]", KeyMgmt_OWE},
        {"[OWE-TRANS-OPEN][ESS]", KeyMgmt_OWETransition},
        {"[WPA2-EAP+FT/EAP-CCMP][ESS]", KeyMgmt_Other | KeyMgmt_EAP},
        {"[WPA2-EAP-SHA256-CCMP][ESS]", KeyMgmt_Other | KeyMgmt_EAP_SHA256},
        {"[WPA2-EAP-SUITE-B-192-GCMP-256][ESS]", KeyMgmt_Other},
        {"[WPA2-?][ESS]", KeyMgmt_Other},
        {"[WEP][ESS]", 0},
        {"[ESS]", 0},
        {"[WPA2-PSK-CCMP", 0},  // cut short: nothing is guessed
        {"[ESS][WPA2-SAE-CCMP][WPA-PSK-TKIP", KeyMgmt_SAE},
        {"[ESS[WPA2-PSK-CCMP]", KeyMgmt_PSK},  // a group inside another counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(c.offered, keyManagementsOfFlags(c.flags));
    }
}

// A line cut at the end of a reply cuts its last group anywhere: "PSK-SHA"
// of "PSK-SHA256", "PSK+SA" of "PSK+SAE". What such a group offers is not
// read; that it names an element is, and a mark spelled whole counts.
TEST(SupplicantTextTest, AGroupCutShortNamesItsElementButNotWhatItOffers) {
    const struct {
        const char* flags;
        // rsn and wpa hold the key managements by element, elements says which elements were
        // named, and elementsCut which of those were cut short. In "[WPA2-SAE-CCMP][WPA-PSK-TK"
        // the first group gives SAE to rsn, the second gives nothing to wpa, both elements are
        // named and WPA alone is cut. A 0 in wpa thus means "unknown" when its bit is in
        // elementsCut.
        unsigned rsn, wpa, elements, elementsCut;
        // The ad hoc mark needs its whole name but not its closing bracket: "[IBSS" counts, "[IBS"
        // does not.
        bool isAdHoc;
    } cases[] = {
        {"[WPA2-PSK-SHA", 0, 0, ELEMENT_RSN, ELEMENT_RSN, false},
        {"[WPA2-PSK+SA", 0, 0, ELEMENT_RSN, ELEMENT_RSN, false},
        {"[WPA2-SAE-CCMP][WPA-PSK-TK", KeyMgmt_SAE, 0, ELEMENT_RSN | ELEMENT_WPA, ELEMENT_WPA, false},
        {"[WPA2-PSK-CCMP][IBS", KeyMgmt_PSK, 0, ELEMENT_RSN, 0, false},
        {"[WPA2-PSK-CCMP][IBSS", KeyMgmt_PSK, 0, ELEMENT_RSN, 0, true},
        {"[WPA-", 0, 0, ELEMENT_WPA, ELEMENT_WPA, false},
        {"[WPA", 0, 0, 0, 0, false},  // not even its protocol whole
        {"[WPA2-PSK-CCMP][ESS]", KeyMgmt_PSK, 0, ELEMENT_RSN, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const FlagsShown shown = readFlags(c.flags);
        EXPECT_EQ(c.rsn, shown.rsn);
        EXPECT_EQ(c.wpa, shown.wpa);
        EXPECT_EQ(c.elements, shown.elements);
        EXPECT_EQ(c.elementsCut, shown.elementsCut);
        EXPECT_EQ(c.isAdHoc, shown.isAdHoc);
        EXPECT_EQ(c.elements != 0, namesWPAElement(c.flags));
        EXPECT_EQ(c.rsn | c.wpa, keyManagementsOfFlags(c.flags));
    }
}

// Elements as hexadecimal: an SSID, rates, the WPA and RSN elements of a
// WPA/WPA2 access point, WMM (a vendor element that is not WPA).
const std::string SSID_ELEMENT =
    "0006"
    "74622d777061";
const std::string RATES = "010882848b960c121824";
const std::string RSN_PAYLOAD = "0100000fac040100000fac040100000fac020c00";
// An element is a tag byte, a length byte and the payload: 0x30 is tag 48 and 0x14 is 20, the
// number of bytes in RSN_PAYLOAD. A change to a payload must change the length before it.
const std::string RSN = "3014" + RSN_PAYLOAD;
const std::string WPA_PAYLOAD = "0050f20101000050f20201000050f20201000050f202";
const std::string WPA = "dd16" + WPA_PAYLOAD;
// It shares the tag 0xdd, 221, and the first three payload bytes with the WPA element above; the
// fourth byte, 02 against 01, is the first to differ. The tag alone cannot identify WPA.
const std::string WMM = "dd070050f202000100";

// Two digits make a byte; an odd last digit is ignored and an empty string gives no bytes.
// std::stoi throws on text that does not start as a number, so this is for the expected payloads
// and not for the malformed replies.
std::vector<UINT8> bytesOf(const std::string& hex) {
    std::vector<UINT8> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<UINT8>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST(SupplicantTextTest, TheRSNOrWPAElementComesFromTheBSSReplyWithinTheRecordsSize) {
    // Each byte equals its own index, so a payload copied from the wrong offset would show. The 70
    // bytes are announced as 0x46 in the reply, and 64 of them, 128 digits, are expected back.
    std::string longPayload;  // 70 bytes: 0x00, 0x01, ... 0x45
    for (int i = 0; i < 70; i++) {
        longPayload += "0123456789abcdef"[i / 16];
        longPayload += "0123456789abcdef"[i % 16];
    }
    const struct {
        const char* name;
        // A cut and a malformed line are treated differently. RSN.substr(0, 20) is ten bytes, the
        // header and 8 of the 20 promised: that element is dropped, but a whole WPA element before
        // it is still used. An odd digit or a letter that is not hexadecimal spoils the line
        // entirely, even after a complete RSN element.
        std::string reply;
        UINT8 type;  // 0: no element
        UINT8 tag;
        std::string payload;
    } cases[] = {
        {"RSN alone, the reply with the element only", "ie=" + SSID_ELEMENT + RATES + RSN + "\n",
         WPA_TYPE_RSN, 48, RSN_PAYLOAD},
        {"RSN before WPA wins", "ie=" + SSID_ELEMENT + WPA + RSN + WMM + "\n", WPA_TYPE_RSN, 48, RSN_PAYLOAD},
        {"WPA alone, after WMM", "ie=" + SSID_ELEMENT + WMM + WPA + "\n", WPA_TYPE_WPA, 221, WPA_PAYLOAD},
        {"the whole reply of BSS, upper case",
         "id=3\nbssid=02:00:00:00:03:00\nfreq=2412\ncapabilities=0x0411\nie=" + SSID_ELEMENT + "3014" +
             "0100000FAC040100000FAC040100000FAC020C00" + "\nflags=[WPA2-PSK-CCMP][ESS]\nssid=tb-wpa\n",
         WPA_TYPE_RSN, 48, RSN_PAYLOAD},
        {"long: cut to 64 bytes", "ie=" + SSID_ELEMENT + "3046" + longPayload + "\n", WPA_TYPE_RSN, 48,
         longPayload.substr(0, 128)},
        {"short: the RSN element cut", "ie=" + SSID_ELEMENT + RSN.substr(0, 20) + "\n", 0, 0, ""},
        {"short: whole before the cut", "ie=" + SSID_ELEMENT + WPA + RSN.substr(0, 20) + "\n", WPA_TYPE_WPA,
         221, WPA_PAYLOAD},
        {"no element of either kind", "ie=" + SSID_ELEMENT + RATES + WMM + "\n", 0, 0, ""},
        {"missing: no ie line", "bssid=02:00:00:00:03:00\nflags=[WPA2-PSK-CCMP][ESS]\n", 0, 0, ""},
        {"missing: an empty reply (an unknown BSS)", "", 0, 0, ""},
        {"missing: a name that says ie=", "ssid=ie=" + RSN + "\n", 0, 0, ""},
        {"malformed: an odd digit", "ie=" + RSN + "0\n", 0, 0, ""},
        {"malformed: not hexadecimal", "ie=" + RSN + "zz\n", 0, 0, ""},
        {"malformed: a truncated vendor element", "ie=dd0300\n", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WPAElement element;
        // Filled with a value no row expects, so that a field the reader forgets shows up. On
        // failure too it must clear the type, tag, length and payload.
        memset(&element, 0xee, sizeof(element));
        EXPECT_EQ(c.type != 0, readWPAElement(c.reply.c_str(), &element));
        EXPECT_EQ(c.type, element.type);
        EXPECT_EQ(c.tag, element.tag);
        const std::vector<UINT8> payload = bytesOf(c.payload);
        // An ASSERT, because std::equal below reads as many bytes of element.payload as the
        // expected payload has.
        ASSERT_EQ(payload.size(), element.length);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), element.payload));
        // The rest of the fixed-size payload must be zero, so nothing of the caller's old memory
        // is left in the record.
        for (std::size_t i = payload.size(); i < sizeof(element.payload); i++) {
            EXPECT_EQ(0, element.payload[i]) << "byte " << i;
        }
    }
}

TEST(SupplicantTextTest, FlagsTellWhetherTheAccessPointHasAWPAElement) {
    for (const char* flags : {"[WPA2-PSK-CCMP][ESS]", "[WPA-PSK-TKIP][ESS]", "[WPA2-SAE-CCMP][ESS]",
                              "[WPA2-OWE-CCMP][ESS]", "[RSN-SAE-CCMP][MESH]", "[OSEN-OSEN-CCMP][ESS]"}) {
        EXPECT_TRUE(namesWPAElement(flags)) << flags;
    }
    // Encryption is not the question here: a WEP network is encrypted and yet has no such element,
    // and neither [WPS] nor [IBSS] implies one.
    for (const char* flags : {"[ESS]", "[WEP][ESS]", "[IBSS]", "[WPS][ESS]", ""}) {
        EXPECT_FALSE(namesWPAElement(flags)) << flags;
    }
}

}  // namespace
}  // namespace supplicant_text
