// Keys, authentication and association: what reaches the driver console, the
// polling and its restarts, and what never reaches any output.
#include <algorithm>
#include <new>

#include "AdapterFixture.h"

namespace wctest {
namespace {

// Drives the adapter's key, authentication and association commands and compares what the scripted
// driver console, the log and the standard streams received. A Send call starts an operation and
// the matching Recv call finishes it; an authentication stays pending while RecvAuthRsp answers
// WIFICMD_WAIT, and with nothing pending the answer is WIFICMD_FAILED. The stored key, the last
// scan, the driver's recorded calls and the log carry over between the steps of a test. Loops
// therefore clear the request list or note the log's size before each step, and end a pending
// attempt with associate().
WiFiAuthCmdRequest authRequest(SecurityType security, EncryptionType encryption, UINT8 bssidLastByte = 1,
                               const char* ssid = "engine-name") {
    WiFiAuthCmdRequest request = {};
    request.m_NetworkType = WirelessNetworkType_Infrastructure;
    request.m_SecurityType = security;
    request.m_EncType = encryption;
    // Matches the "02:00:00:00:00:0N" addresses of the scan lines, so the last byte picks the
    // scanned network: 1 stands for the line ending in 01.
    const UINT8 bssid[6] = {2, 0, 0, 0, 0, bssidLastByte};
    memcpy(request.m_BSSID, bssid, 6);
    // Pads a short name with zeros; a name that fills the field gets no terminator.
    strncpy(request.m_SSID, ssid, sizeof(request.m_SSID));
    return request;
}

class AuthTest : public AdapterTest {
protected:
    // The kind goes to the adapter as it is, so callers must match it to the text: 0 for five
    // characters, 1 for thirteen, 2 to go by the text's length. A failed ASSERT here ends only
    // this helper, and the calling test goes on.
    void setKey(UINT8 kind, const char* text, UINT8 index = 3) {
        WiFiSetWEPKeyCmdRequest key = {};
        key.m_KeyIndex = index;
        key.m_KeySize = kind;
        // strnlen stops at the field's size, so a longer text is cut and not copied past the end;
        // the rest stays zero.
        memcpy(key.m_WEPKey, text, strnlen(text, sizeof(key.m_WEPKey)));
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&key));
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
    }

    // Brings a pending authentication to its end, back to idle.
    void associate() {
        // The driver reports an association for this one poll only. Left true, it would let the
        // next attempt finish on its first poll.
        wcdouble::wext().isAssociated = true;
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
        wcdouble::wext().isAssociated = false;
    }

    std::string lastSsid() const {
        return wcdouble::wext().ssids.empty() ? "<none>" : wcdouble::wext().ssids.back();
    }
};

// One row of the mode table. A row may have both isKeyApplied and isKeyOff false: then the attempt
// leaves the driver's encryption alone.
struct AuthCase {
    SecurityType security;
    EncryptionType encryption;
    WiFiCmdResult result;
    const char* caseLine;  // nullptr: none
    bool isKeyApplied;
    const char* algorithm;  // the driver request
    bool isKeyOff;
};

// For open and either modes the encryption decides: None switches the key off, another value
// applies the stored key, so TKIP is handled like WEP. Shared key mode applies the key even with
// None. The WPA modes are refused, but only after the first three driver requests; the WPA2 modes
// go through with neither a key nor "key off".
TEST_F(AuthTest, SecurityModeAndEncryptionDecideWhatIsApplied) {
    const AuthCase cases[] = {
        {SecurityType_Open, EncryptionType_WEP, WIFICMD_SUCCESS, "case: SecurityType_Open (WEP) \n", true,
         "auth open system", false},
        {SecurityType_Open, EncryptionType_TKIP, WIFICMD_SUCCESS, "case: SecurityType_Open (WEP) \n", true,
         "auth open system", false},
        {SecurityType_Open, EncryptionType_None, WIFICMD_SUCCESS, "case: SecurityType_Open (WEP disabled) \n",
         false, "auth open system", true},
        {SecurityType_Shared_WEP, EncryptionType_WEP, WIFICMD_SUCCESS, "case: SecurityType_Shared_WEP \n",
         true, "auth shared key", false},
        {SecurityType_Shared_WEP, EncryptionType_None, WIFICMD_SUCCESS, "case: SecurityType_Shared_WEP \n",
         true, "auth shared key", false},
        {SecurityType_Both, EncryptionType_AES, WIFICMD_SUCCESS, "case: SecurityType_Both (WEP) \n", true,
         "auth either", false},
        {SecurityType_Both, EncryptionType_None, WIFICMD_SUCCESS, "case: SecurityType_Both (WEP disabled) \n",
         false, "auth either", true},
        {SecurityType_WPA_PSK, EncryptionType_TKIP, WIFICMD_NOT_SUPPORTED, nullptr, false, "auth open system",
         false},
        {SecurityType_WPA_EAP, EncryptionType_AES, WIFICMD_NOT_SUPPORTED, nullptr, false, "auth open system",
         false},
        {SecurityType_WPA2_PSK, EncryptionType_AES, WIFICMD_SUCCESS, nullptr, false, "auth open system",
         false},
        {SecurityType_WPA2_EAP, EncryptionType_AES, WIFICMD_SUCCESS, nullptr, false, "auth open system",
         false},
        {static_cast<SecurityType>(3), EncryptionType_WEP, WIFICMD_SUCCESS, nullptr, false, "auth either",
         false},
    };
    // The scan calls the network "target" while the requests say "engine-name", so the checks can
    // tell which of the two names reached the driver.
    scan(SCAN_HEADING + apLine("02:00:00:00:00:01", -50, "[WEP][ESS]", "target"));
    setKey(0, "Kp7#q");
    for (const AuthCase& c : cases) {
        SCOPED_TRACE("security " + std::to_string(c.security) + ", encryption " +
                     std::to_string(c.encryption));
        // Keys and names pile up over the cases, so they are compared by growth; only the request
        // list is cleared.
        const std::size_t keysBefore = wcdouble::wext().keys.size();
        const std::size_t ssidsBefore = wcdouble::wext().ssids.size();
        wcdouble::wext().requests.clear();
        const std::size_t mark = log().size();

        WiFiAuthCmdRequest request = authRequest(c.security, c.encryption);
        ASSERT_EQ(c.result, adapter().SendAuthCmd(&request));
        const std::vector<std::string>& requests = wcdouble::wext().requests;
        // Stops the test before the indexing below could read past the end of a shorter list.
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ("disassociate", requests[0]);
        EXPECT_EQ("mode managed", requests[1]);
        EXPECT_EQ(c.algorithm, requests[2]);
        EXPECT_EQ(c.isKeyOff ? 1 : 0, std::count(requests.begin(), requests.end(), "key off"));

        const std::string text = logSince(mark);
        // Counting the bare prefix as well as the full line also catches a second branch being
        // logged.
        EXPECT_EQ(c.caseLine != nullptr ? 1u : 0u, countOf(text, "case: "));
        if (c.caseLine != nullptr) {
            EXPECT_EQ(1u, countOf(text, c.caseLine));
        }
        EXPECT_EQ(c.caseLine != nullptr ? 1u : 0u,
                  countOf(text, "WiFiCardAdapterImp::setEncryptionStatus begin."));
        EXPECT_EQ(keysBefore + (c.isKeyApplied ? 1 : 0), wcdouble::wext().keys.size());
        if (c.result == WIFICMD_SUCCESS) {
            ASSERT_EQ(ssidsBefore + 1, wcdouble::wext().ssids.size());
            EXPECT_EQ("target", lastSsid());
            // The line mixes two sources: the name is the request's, the length that of the name
            // found in the scan. "target" has 6 characters, "engine-name" would have 11.
            EXPECT_EQ(1u, countOf(text, "setSSID: engine-name, length: 6 \n"));
            associate();
        } else {
            EXPECT_EQ(ssidsBefore, wcdouble::wext().ssids.size()) << "no name is set for WPA";
            // A refused attempt must not leave an operation to poll; if one were pending, the
            // answer would be WIFICMD_WAIT.
            EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp()) << "nothing may be pending";
        }
    }
}

// The clock moves only through the adapter's own sleeps here, so the number of polls fixes the
// second at which a restart happens.
TEST_F(AuthTest, AnAttemptIsRestartedEveryFiveSecondsUntilAssociated) {
    wcdouble::resetClock(1000);
    WiFiAuthCmdRequest request = authRequest(SecurityType_Open, EncryptionType_None);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    EXPECT_EQ(1u, countOf(log(), "m_startAuthTime = 1000 \n"));
    EXPECT_EQ(1, wcdouble::disassociateCalls()) << "a new attempt first drops the previous one";

    // Each poll without association sleeps half a second: polls 1 to 9 fall
    // within seconds 0 to 4, poll 10 lands on second 5.
    for (int poll = 1; poll <= 9; poll++) {
        EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp()) << "poll " << poll;
    }
    EXPECT_EQ(1, wcdouble::disassociateCalls());
    EXPECT_EQ(1u, wcdouble::wext().ssids.size());
    // Taken just before the tenth poll, so the "Repeat auth" line is tied to that poll.
    const std::size_t mark = log().size();
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    EXPECT_EQ(1u, countOf(logSince(mark), "GET_SECONDS = 1005. startAuth = 1000 Repeat auth \n"));
    EXPECT_EQ(2, wcdouble::disassociateCalls());
    EXPECT_EQ(2u, wcdouble::wext().ssids.size()) << "the restart applies the request again";
    // Ten polls of 500000 microseconds make 5000000, which is the move from second 1000 to 1005.
    EXPECT_EQ(10, wcdouble::clock().sleeps);
    EXPECT_EQ(5000000u, wcdouble::clock().sleptMicroseconds);

    // The next restart counts from the restart.
    for (int poll = 1; poll <= 9; poll++) {
        EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    }
    EXPECT_EQ(2, wcdouble::disassociateCalls());
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    EXPECT_EQ(3, wcdouble::disassociateCalls());
    // The start time moves with each restart: the second one comes at 1010, five seconds after
    // 1005 and not after 1000.
    EXPECT_EQ(1u, countOf(log(), "GET_SECONDS = 1010. startAuth = 1005 Repeat auth \n"));

    associate();
    // Success ended the operation, so one more poll finds nothing pending.
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp());
}

TEST_F(AuthTest, AHiddenNetworkUsesTheRequestsNameAndSucceedsAfterOneSecond) {
    // A 32-byte name fills the request's field without a terminator.
    WiFiAuthCmdRequest request = authRequest(SecurityType_Open, EncryptionType_None, 9, "");
    const std::string name32 = "H1dden-network-name-of-32-bytes!";
    // Guards the fixed 32-byte copy below.
    ASSERT_EQ(32u, name32.size());
    memcpy(request.m_SSID, name32.data(), 32);
    request.m_isHidden = TRUE;

    testing::internal::CaptureStdout();
    const WiFiCmdResult result = adapter().SendAuthCmd(&request);
    // The capture ends before the first assertion that can leave the test, so a failure does not
    // leave standard output redirected.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(WIFICMD_SUCCESS, result);
    EXPECT_EQ(name32, lastSsid());
    EXPECT_EQ("pssid: " + name32 + "\n", out);
    // Length 32 shows that reading stopped at the end of the name although no zero byte follows it
    // there.
    EXPECT_EQ(1u, countOf(log(), "setSSID: " + name32 + ", length: 32 \n"));

    // isAssociated is not set in this test. The poll sleeps one second, 1000000 microseconds, and
    // then reports success.
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp()) << "association plays no part for a hidden network";
    EXPECT_EQ(1000000u, wcdouble::clock().sleptMicroseconds);
}

// The name is looked up when the authentication is sent, so the same request gives an empty name
// before the scan and a scanned one after it.
TEST_F(AuthTest, TheNameIsLookedUpByBssidInTheLastScan) {
    // Before any scan there is no name to find.
    WiFiAuthCmdRequest request = authRequest(SecurityType_Open, EncryptionType_None, 1);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    EXPECT_EQ("", lastSsid());
    associate();

    // The address ending in 01 appears twice on purpose, with another network between, to show
    // which entry is taken.
    scan(SCAN_HEADING + apLine("02:00:00:00:00:01", -50, "[ESS]", "first") +
         apLine("02:00:00:00:00:02", -50, "[ESS]", "other") +
         apLine("02:00:00:00:00:01", -60, "[ESS]", "second"));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    EXPECT_EQ("second", lastSsid()) << "the last match wins";
    associate();

    const std::size_t mark = log().size();
    // No scan line ends in 07. For a network not marked hidden the request's own name is no
    // fallback: it appears in the log, but the driver gets an empty name, hence length 0.
    WiFiAuthCmdRequest unknown = authRequest(SecurityType_Open, EncryptionType_None, 7, "asked-for");
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&unknown));
    EXPECT_EQ("", lastSsid());
    EXPECT_EQ(1u, countOf(logSince(mark), "setSSID: asked-for, length: 0 \n"));
}

TEST_F(AuthTest, LongAndEscapedNamesReachTheDriverByteExact) {
    const std::string name32 = "0123456789abcdefghijklmnopqrstuv";
    // The eight bytes the driver must get. The scan line below carries them in escaped form, in a
    // raw string, where for example \e stands for byte 1b; the adapter has to undo the escapes.
    const std::string escapedBytes = "\"q\\ \xc3\xa9\x1b\t";
    scan(SCAN_HEADING + apLine("02:00:00:00:00:01", -50, "[ESS]", name32) +
         apLine("02:00:00:00:00:02", -50, "[ESS]", R"(\"q\\ \xc3\xa9\e\t)"));

    WiFiAuthCmdRequest request = authRequest(SecurityType_Open, EncryptionType_None, 1);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    EXPECT_EQ(name32, lastSsid());
    associate();

    request = authRequest(SecurityType_Open, EncryptionType_None, 2);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    EXPECT_EQ(escapedBytes, lastSsid());
}

// One key as handed over and as the driver must receive it. The two differ when hex digits are
// decoded or when the kind fixes another size than the text has.
struct KeyCase {
    const char* name;
    UINT8 kind;
    std::string text;  // as the engine hands it (up to 32 characters)
    std::string applied;
    // Follows the kind and not the bytes applied: 5 for kind 0, 13 for kind 1, otherwise the
    // number of characters. Ten hex digits of kind 2 log 10 while 5 bytes are applied.
    int loggedLength;
};

// Exactly 10 or 26 hex digits are decoded whatever the kind: "a1B2c3D4e5" becomes the five bytes
// a1 b2 c3 d4 e5. Anything else is taken as text, sized by the kind: kind 0 gives five bytes, so
// "g1B2c3D4e5" is cut to "g1B2c" and "Wq" is padded with zeros. Kinds 2 and 7 use the text's
// length, so twelve hex digits stay twelve characters.
TEST_F(AuthTest, KeysAreAppliedAtTheirRealSizeAndNeverShown) {
    const KeyCase cases[] = {
        {"40-bit text", 0, "Kp7#q", "Kp7#q", 5},
        {"short text of kind 0", 0, "Wq", std::string("Wq\0\0\0", 5), 5},
        {"104-bit text", 1, "Zx9!Qw2@Er4$T", "Zx9!Qw2@Er4$T", 13},
        {"text by its length", 2, "Vb3%Nm", "Vb3%Nm", 6},
        {"40-bit hex", 2, "a1B2c3D4e5", "\xa1\xb2\xc3\xd4\xe5", 10},
        {"104-bit hex", 2, "00112233445566778899AaBbCc",
         std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc", 13), 26},
        {"ten characters, not hex", 2, "g1B2c3D4e5", "g1B2c3D4e5", 10},
        {"40-bit hex of kind 0", 0, "0a1b2c3d4e", "\x0a\x1b\x2c\x3d\x4e", 5},
        {"40-bit hex of kind 1", 1, "A1B2C3D4E5", "\xa1\xb2\xc3\xd4\xe5", 13},
        {"104-bit hex of kind 1", 1, "00112233445566778899aabbcc",
         std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc", 13), 13},
        {"104-bit hex of kind 0", 0, "c0ffee00c0ffee00c0ffee00c0",
         std::string("\xc0\xff\xee\x00\xc0\xff\xee\x00\xc0\xff\xee\x00\xc0", 13), 5},
        {"40-bit hex of an unknown kind", 7, "0a1b2c3d4e", "\x0a\x1b\x2c\x3d\x4e", 10},
        {"ten characters of kind 0, not hex", 0, "g1B2c3D4e5", "g1B2c", 5},
        {"twelve hex digits are text", 2, "0a1b2c3d4e5f", "0a1b2c3d4e5f", 12},
        {"32 characters", 2, "Yu8*Io9(Pl0)Mk7&Nj6^Hb5%Gv4$Fc3#", "Yu8*Io9(Pl0)Mk7&Nj6^Hb5%Gv4$Fc3#", 32},
        {"unknown kind", 7, "Qq1Ww2", "Qq1Ww2", 6},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = log().size();
        WiFiSetWEPKeyCmdRequest key = {};
        key.m_KeyIndex = 3;
        key.m_KeySize = c.kind;
        memcpy(key.m_WEPKey, c.text.data(), c.text.size());
        if (c.text.size() == 32) {
            // The field is longer than the 32 characters allowed. With a non-zero byte after them,
            // a read that relies on a terminator would run on, and the applied length would not be
            // 32.
            key.m_WEPKey[32] = 'X';  // no terminator anywhere
        }
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&key));
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
        EXPECT_EQ(mark, log().size()) << "storing a key writes nothing";

        WiFiAuthCmdRequest request = authRequest(SecurityType_Shared_WEP, EncryptionType_WEP);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const WiFiCmdResult result = adapter().SendAuthCmd(&request);
        // Both captures end before the ASSERT, so a failed call leaves neither stream redirected.
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(WIFICMD_SUCCESS, result);

        const wcdouble::Wext::KeyCall& applied = wcdouble::wext().keys.back();
        EXPECT_EQ(static_cast<int>(c.applied.size()), applied.length);
        // Sizes are compared first so that memcmp stays within both buffers. Since the whole test
        // is a single boolean, a failure prints the message below and not the key's bytes.
        EXPECT_TRUE(applied.bytes.size() == c.applied.size() &&
                    memcmp(applied.bytes.data(), c.applied.data(), c.applied.size()) == 0)
            << "the driver got other key bytes than expected";

        const std::string text = logSince(mark);
        EXPECT_EQ(1u, countOf(text, "KeyLength: " + std::to_string(c.loggedLength) + " \n"));
        EXPECT_EQ(1u, countOf(text, "keyIndex: 3 \n"));
        // Looks for the text as typed and for the decoded bytes, since either form would reveal
        // the key.
        for (const std::string* secret : {&c.text, &c.applied}) {
            // Shorter texts such as "Wq" could turn up in a log by chance. That case is still
            // covered by its padded five-byte form.
            if (secret->size() >= 5) {
                EXPECT_TRUE(log().find(*secret) == std::string::npos) << "key found in the log";
                EXPECT_TRUE(out.find(*secret) == std::string::npos) << "key found on stdout";
                EXPECT_TRUE(err.find(*secret) == std::string::npos) << "key found on stderr";
            }
        }
        associate();
    }
}

// Shared key mode makes its key call even when no SendSetWEPKeyCmd came before.
TEST_F(AuthTest, WepBeforeAnyKeyAppliesTheEmptyKey) {
    WiFiAuthCmdRequest request = authRequest(SecurityType_Shared_WEP, EncryptionType_WEP);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    ASSERT_EQ(1u, wcdouble::wext().keys.size());
    EXPECT_EQ(std::vector<unsigned char>(5, 0), wcdouble::wext().keys[0].bytes);
}

TEST_F(AuthTest, ADriverRefusalFailsTheAuthenticationWithNothingPending) {
    WiFiAuthCmdRequest request = authRequest(SecurityType_Shared_WEP, EncryptionType_WEP);
    // The key is set before the name, so a refusal here must end the attempt with no name
    // recorded.
    wcdouble::wext().setwepkeyResult = -5;
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&request));
    EXPECT_TRUE(wcdouble::wext().ssids.empty()) << "no name after a refused key";
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp());

    wcdouble::wext().setwepkeyResult = 0;
    // Now the key is accepted and the last step, setting the name, is refused; the outcome must be
    // the same.
    wcdouble::wext().setssidResult = -5;
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&request));
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp());

    wcdouble::wext().setssidResult = 0;
    // The same request works once the driver accepts it, so the two failures left nothing behind
    // that blocks a new attempt.
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
}

// One step of the journey: the request to send and the exact driver calls expected for it, in
// order.
struct Join {
    const char* name;
    WirelessNetworkType network;
    SecurityType security;
    EncryptionType encryption;
    UINT8 bssidLastByte;
    const char* key;  // a new key before the join; nullptr: the stored one stays
    std::vector<std::string> requests;
};

// One power cycle, one network after another, as a device on the move: each
// join must set the driver up from scratch, whatever the last one left there.
TEST_F(AuthTest, EachJoinSetsTheDriverUpWhateverTheLastOneLeft) {
    scan(SCAN_HEADING + apLine("02:00:00:00:00:01", -50, "[WEP][ESS]", "tb-wep40") +
         apLine("02:00:00:00:00:02", -50, "[ESS]", "tb-open") +
         apLine("02:00:00:00:00:03", -50, "[WEP][ESS]", "tb-wep104hex") +
         apLine("02:00:00:00:00:04", -50, "[IBSS]", R"(\xd0\xa1\xd0\xb5\xd1\x82\xd1\x8c)"));
    const std::string cell = "\xd0\xa1\xd0\xb5\xd1\x82\xd1\x8c";  // "Сеть"
    // "key 5" and "key 13" give the number of bytes applied, so the 26 hex digits show as 13. An
    // ad hoc join has no "auth" request. The last row gives no new key and still expects "key 13":
    // the "key off" requests of the joins between clear the driver's key, not the one stored in
    // the adapter.
    const Join joins[] = {
        {"WEP-40",
         WirelessNetworkType_Infrastructure,
         SecurityType_Open,
         EncryptionType_WEP,
         1,
         "Kp7#q",
         {"disassociate", "mode managed", "auth open system", "key 5", "essid tb-wep40"}},
        {"open after WEP",
         WirelessNetworkType_Infrastructure,
         SecurityType_Open,
         EncryptionType_None,
         2,
         nullptr,
         {"disassociate", "mode managed", "auth open system", "key off", "essid tb-open"}},
        {"WEP-104 hex, shared key",
         WirelessNetworkType_Infrastructure,
         SecurityType_Shared_WEP,
         EncryptionType_WEP,
         3,
         "00112233445566778899aabbcc",
         {"disassociate", "mode managed", "auth shared key", "key 13", "essid tb-wep104hex"}},
        {"ad hoc",
         WirelessNetworkType_AdHoc,
         SecurityType_Open,
         EncryptionType_None,
         4,
         nullptr,
         {"disassociate", "mode ad hoc", "key off", "essid " + cell}},
        {"open after ad hoc",
         WirelessNetworkType_Infrastructure,
         SecurityType_Open,
         EncryptionType_None,
         2,
         nullptr,
         {"disassociate", "mode managed", "auth open system", "key off", "essid tb-open"}},
        {"either algorithm, the stored key",
         WirelessNetworkType_Infrastructure,
         SecurityType_Both,
         EncryptionType_WEP,
         3,
         nullptr,
         {"disassociate", "mode managed", "auth either", "key 13", "essid tb-wep104hex"}},
    };
    for (const Join& join : joins) {
        SCOPED_TRACE(join.name);
        if (join.key != nullptr) {
            // Kind 2 leaves the size to the text, so one call serves both the five characters and
            // the 26 hex digits.
            setKey(2, join.key);
        }
        // Cleared after the key is stored, so the list compared below holds only what SendAuthCmd
        // caused.
        wcdouble::wext().requests.clear();
        const std::size_t mark = log().size();
        WiFiAuthCmdRequest request = authRequest(join.security, join.encryption, join.bssidLastByte);
        // authRequest fills in infrastructure mode, so the ad hoc row needs this override.
        request.m_NetworkType = join.network;
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        // The lists are compared whole: a missing, extra or misplaced request fails the join.
        EXPECT_EQ(join.requests, wcdouble::wext().requests);
        EXPECT_EQ(join.network == WirelessNetworkType_AdHoc ? 1u : 0u,
                  countOf(logSince(mark), "Ad hoc: no authentication algorithm \n"));
        associate();
    }
}

TEST_F(AuthTest, ARefusedModeAlgorithmOrKeyOffFailsTheJoinWithNothingPending) {
    struct Refusal {
        const char* name;
        // Points to the scripted result to change, so one loop can make a different driver call
        // fail in each case.
        int wcdouble::Wext::*result;
        std::vector<std::string> requests;
    };
    // Each list ends with the refused request itself, which shows that the attempt stopped there.
    const Refusal refusals[] = {
        {"mode", &wcdouble::Wext::setmodeResult, {"disassociate", "mode managed"}},
        {"algorithm",
         &wcdouble::Wext::setauthalgResult,
         {"disassociate", "mode managed", "auth open system"}},
        {"key off",
         &wcdouble::Wext::setkeyoffResult,
         {"disassociate", "mode managed", "auth open system", "key off"}},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        wcdouble::wext().requests.clear();
        wcdouble::wext().*refusal.result = -5;
        WiFiAuthCmdRequest request = authRequest(SecurityType_Open, EncryptionType_None);
        EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&request));
        EXPECT_EQ(refusal.requests, wcdouble::wext().requests) << "nothing after the refusal";
        EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp()) << "nothing may be pending";

        // Reset before the next case: a mode still refused would end that attempt before it
        // reached the algorithm or the key.
        wcdouble::wext().*refusal.result = 0;
        // The retry goes through the same steps to the end, so a refusal does not outlast its
        // cause.
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        associate();
    }
}

// The key stays while restarts may apply it again, and no longer.
TEST_F(AuthTest, TheStoredKeyIsWipedWhenReplacedAndWhenTheAdapterGoes) {
    const std::string first = "Zx9!Qw2@Er4$T";
    const std::string second = "Kp7#q";
    // The adapter is built in a local byte array so that its memory can still be searched after
    // its destructor has run. alignas gives the array the alignment that placement new needs.
    alignas(WiFiCardAdapterImp) unsigned char storage[sizeof(WiFiCardAdapterImp)];
    // Searches the object's own bytes only; memory the adapter might allocate elsewhere is not
    // covered.
    const auto holds = [&storage](const std::string& text) {
        return std::search(storage, storage + sizeof storage, text.begin(), text.end()) !=
               storage + sizeof storage;
    };
    memset(storage, 0, sizeof storage);  // padding included: every byte read below is defined
    WiFiCardAdapterImp* other = new (storage) WiFiCardAdapterImp();

    WiFiSetWEPKeyCmdRequest key = {};
    key.m_KeySize = 1;
    memcpy(key.m_WEPKey, first.data(), first.size());
    ASSERT_EQ(WIFICMD_SUCCESS, other->SendSetWEPKeyCmd(&key));
    ASSERT_EQ(WIFICMD_SUCCESS, other->RecvSetWEPKeyRsp());
    WiFiAuthCmdRequest request = authRequest(SecurityType_Shared_WEP, EncryptionType_WEP);
    ASSERT_EQ(WIFICMD_SUCCESS, other->SendAuthCmd(&request));
    // Jumps straight to the five-second limit, so the single poll below restarts the attempt and
    // applies the key a second time.
    wcdouble::advanceSeconds(5);
    EXPECT_EQ(WIFICMD_WAIT, other->RecvAuthRsp());
    ASSERT_EQ(2u, wcdouble::wext().keys.size()) << "the restart applies the key again";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), wcdouble::wext().keys[1].bytes.begin()));
    wcdouble::wext().isAssociated = true;
    ASSERT_EQ(WIFICMD_SUCCESS, other->RecvAuthRsp());

    // Clears the old text from the request and sets the kind back to 0, the five-character size.
    // Without this the last eight characters of the first key would be handed in again.
    memset(&key, 0, sizeof key);
    memcpy(key.m_WEPKey, second.data(), second.size());
    ASSERT_EQ(WIFICMD_SUCCESS, other->SendSetWEPKeyCmd(&key));
    ASSERT_EQ(WIFICMD_SUCCESS, other->RecvSetWEPKeyRsp());
    EXPECT_FALSE(holds(first)) << "the replaced key is still in the adapter";
    // Overwriting only the first five bytes would already break up the full text and satisfy the
    // check above, so the remaining eight characters, "w2@Er4$T", are searched for separately.
    EXPECT_FALSE(holds(first.substr(second.size()))) << "the replaced key's tail is still in the adapter";
    EXPECT_TRUE(holds(second));

    // An object made with placement new is destroyed by an explicit call. The array itself stays
    // in scope, so the next line can look at what is left in it.
    other->~WiFiCardAdapterImp();
    EXPECT_FALSE(holds(second)) << "the key outlived the adapter";
}

// Association needs no polling: the first RecvAssocRsp reports success and ends the operation, and
// a second one finds nothing pending and fails.
TEST_F(AuthTest, AssociationCompletesAtOnce) {
    WiFiAssocCmdRequest request = {};
    const std::size_t mark = log().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAssocCmd(&request));
    // Compares everything logged since the mark, so any further line written by the command would
    // fail the test.
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::SendAssocCmd begin. \n \n"
        "\nWiFiCardAdapterImp::SendAssocCmd end. \n \n",
        logSince(mark));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAssocRsp());
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAssocRsp());
}

}  // namespace
}  // namespace wctest
