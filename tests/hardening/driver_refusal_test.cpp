// A driver that refuses every request: no wireless interface, no name, no
// key, never associated. Each row is one join the engine may ask for; all of
// them must fail at once with nothing left pending, so the engine can scan
// and try again, and no key may show anywhere on the way.
#include <algorithm>
#include <string>
#include <vector>

#include "AdapterFixture.h"

namespace wctest {
namespace {

const char* const SECRET = "s3cr3tWEPk3y!";  // 13 characters

struct JoinCase {
    const char* name;
    SecurityType security;
    EncryptionType encryption;
    bool isHidden;
};

const JoinCase CASES[] = {
    {"open", SecurityType_Open, EncryptionType_None, false},
    {"open with WEP", SecurityType_Open, EncryptionType_WEP, false},
    {"shared WEP", SecurityType_Shared_WEP, EncryptionType_WEP, false},
    {"both", SecurityType_Both, EncryptionType_WEP, false},
    {"hidden open", SecurityType_Open, EncryptionType_None, true},
    {"hidden WEP", SecurityType_Shared_WEP, EncryptionType_WEP, true},
};

class DriverRefusalTest : public AdapterTest {
protected:
    void refuseEverything() {
        wcdouble::wext().isInterface = false;
        wcdouble::wext().setssidResult = -5;
        wcdouble::wext().setwepkeyResult = -5;
        wcdouble::wext().setkeyoffResult = -5;
        wcdouble::wext().setmodeResult = -5;
        wcdouble::wext().setauthalgResult = -5;
        wcdouble::wext().isAssociated = false;
    }

    static WiFiAuthCmdRequest request(const JoinCase& row) {
        WiFiAuthCmdRequest r = {};
        r.m_NetworkType = WirelessNetworkType_Infrastructure;
        r.m_SecurityType = row.security;
        r.m_EncType = row.encryption;
        const UINT8 bssid[6] = {2, 0, 0, 0, 0, 0xaa};
        memcpy(r.m_BSSID, bssid, 6);
        strncpy(r.m_SSID, "known", sizeof r.m_SSID);
        r.m_isHidden = row.isHidden;
        return r;
    }
};

TEST_F(DriverRefusalTest, EveryJoinFailsAtOnceAndTheEngineCanGoOn) {
    for (const JoinCase& row : CASES) {
        SCOPED_TRACE(row.name);
        wcdouble::resetWext();
        refuseEverything();
        rebuild();
        const std::size_t mark = log().size();
        EXPECT_EQ(nullptr, adapter().GetDeviceName());
        ASSERT_EQ(1u, scan(SCAN_HEADING + apLine("02:00:00:00:00:aa", -50, "[WEP][ESS]", "known")).size())
            << "scanning is the supplicant's and still works";
        WiFiSetWEPKeyCmdRequest key = {};
        key.m_KeySize = 1;
        memcpy(key.m_WEPKey, SECRET, 13);
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&key));
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());

        // Captured only around the join: a failure message must still show.
        WiFiAuthCmdRequest auth = request(row);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const WiFiCmdResult sent = adapter().SendAuthCmd(&auth);
        const WiFiCmdResult polled = adapter().RecvAuthRsp();
        const std::string out =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(WIFICMD_FAILED, sent);
        EXPECT_EQ(WIFICMD_FAILED, polled) << "nothing may be pending";
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr)) << "the adapter must be idle again";

        const std::string trace = logSince(mark);
        EXPECT_EQ(std::string::npos, out.find(SECRET)) << "the key reached stdout or stderr";
        EXPECT_EQ(std::string::npos, trace.find(SECRET)) << "the key reached the log";
    }
}

// The driver stops answering after the join started: the attempt is restarted
// every five seconds, each restart refused, and the engine keeps getting WAIT
// (never a stale success) until the driver reports an association.
TEST_F(DriverRefusalTest, RefusalsDuringTheJoinKeepItWaiting) {
    wcdouble::resetClock(2000);
    WiFiAuthCmdRequest auth = request(CASES[0]);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&auth));
    refuseEverything();
    std::vector<WiFiCmdResult> polls;
    testing::internal::CaptureStdout();
    for (int poll = 0; poll < 40; poll++) {  // 20 seconds of polls
        polls.push_back(adapter().RecvAuthRsp());
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<WiFiCmdResult>(40, WIFICMD_WAIT), polls);
    EXPECT_EQ(5, wcdouble::disassociateCalls()) << "the first attempt and four restarts";
    const std::vector<std::string>& requests = wcdouble::wext().requests;
    EXPECT_EQ(5, std::count(requests.begin(), requests.end(), "mode managed"))
        << "the first attempt and four refused restarts";
    EXPECT_EQ(1u, wcdouble::wext().ssids.size()) << "a refused restart goes no further than the mode";
    wcdouble::wext().isAssociated = true;
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
}

}  // namespace
}  // namespace wctest
