// The supplicant misbehaving around a scan: gone, silent, refusing, or gone
// between "SCAN" and "SCAN_RESULTS". Each row says what the engine sees and
// checks that the access point stored by an earlier scan is not lost: once the
// supplicant answers again, a scan that does not show it still reports it.
#include <string>
#include <vector>

#include "AdapterFixture.h"

namespace wctest {
namespace {

const std::string KNOWN = apLine("02:00:00:00:00:aa", -50, "[WEP][ESS]", "known");

enum class Peer {
    Answers,  // the reply of the row
    Silent,   // takes the command, never answers
    Gone,     // no socket at all
};

struct FailureCase {
    const char* name;
    Peer onScan;
    const char* scanReply;
    WiFiCmdResult sendResult;
    Peer onResults;  // only when the scan was accepted
    const char* resultsReply;
};

const FailureCase CASES[] = {
    {"no supplicant", Peer::Gone, "", WIFICMD_FAILED, Peer::Answers, ""},
    {"silent on SCAN", Peer::Silent, "", WIFICMD_FAILED, Peer::Answers, ""},
    {"SCAN unknown", Peer::Answers, "UNKNOWN COMMAND\n", WIFICMD_FAILED, Peer::Answers, ""},
    {"SCAN answered with an empty datagram", Peer::Answers, "", WIFICMD_FAILED, Peer::Answers, ""},
    {"SCAN answered with FAIL", Peer::Answers, "FAIL\n", WIFICMD_FAILED, Peer::Answers, ""},
    {"results FAIL-BUSY", Peer::Answers, "OK\n", WIFICMD_SUCCESS, Peer::Answers, "FAIL-BUSY\n"},
    {"results unknown", Peer::Answers, "OK\n", WIFICMD_SUCCESS, Peer::Answers, "UNKNOWN COMMAND\n"},
    {"silent on SCAN_RESULTS", Peer::Answers, "OK\n", WIFICMD_SUCCESS, Peer::Silent, ""},
    {"gone before SCAN_RESULTS", Peer::Answers, "OK\n", WIFICMD_SUCCESS, Peer::Gone, ""},
};

class SupplicantFailureTest : public AdapterTest {
protected:
    void behave(Peer peer, const char* command, const char* reply) {
        // Silence is noticed after the reply bound: short for the silent rows so
        // that the suite stays fast, generous for the others (memcheck is slow).
        wpa_console::setReplyTimeout(peer == Peer::Silent ? 20 : 2000);
        if (peer == Peer::Gone) {
            m_supplicant.reset();
            return;
        }
        if (!m_supplicant) {
            m_supplicant.reset(new FakeSupplicant(m_socketDir.path()));
        }
        m_supplicant->setSilent(peer == Peer::Silent);
        m_supplicant->setReply(command, reply);
    }

    void restore() {
        wpa_console::setReplyTimeout(2000);
        if (!m_supplicant) {
            m_supplicant.reset(new FakeSupplicant(m_socketDir.path()));
        }
        m_supplicant->setSilent(false);
        m_supplicant->setReply("SCAN", "OK\n");
    }
};

TEST_F(SupplicantFailureTest, TheEngineSeesAFailureAndNothingStoredIsLost) {
    for (const FailureCase& row : CASES) {
        SCOPED_TRACE(row.name);
        rebuild();
        restore();
        std::vector<WiFiScanCmdResult> before = scan(SCAN_HEADING + KNOWN);
        ASSERT_EQ(1u, before.size());
        WiFiScanCmdResult* handedOut = nullptr;
        UINT8 count = 0;

        testing::internal::CaptureStderr();
        behave(row.onScan, "SCAN", row.scanReply);
        EXPECT_EQ(row.sendResult, adapter().SendScanCmd(nullptr));
        if (row.sendResult == WIFICMD_SUCCESS) {
            behave(row.onResults, "SCAN_RESULTS", row.resultsReply);
            wcdouble::advanceSeconds(1);
            WiFiScanCmdResult* results = nullptr;
            count = 7;
            EXPECT_EQ(WIFICMD_FAILED, adapter().RecvScanRsp(&results, &count));
            EXPECT_EQ(0, count);
            EXPECT_EQ(nullptr, results) << "a failed poll hands out nothing";
            // The scan stays pending, so the engine polls again rather than scanning anew.
            EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendScanCmd(nullptr));
        } else {
            EXPECT_EQ(WIFICMD_FAILED, adapter().RecvScanRsp(&handedOut, &count)) << "nothing is pending";
            EXPECT_EQ(nullptr, handedOut);
        }
        testing::internal::GetCapturedStderr();

        // The supplicant is back and its results do not show the stored access point.
        restore();
        m_supplicant->setReply("SCAN_RESULTS", SCAN_HEADING);
        if (row.sendResult != WIFICMD_SUCCESS) {
            ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
            wcdouble::advanceSeconds(1);
        }
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&handedOut, &count));
        ASSERT_EQ(1, count);
        EXPECT_STREQ("known", handedOut[0].m_SSID);
        EXPECT_EQ(before[0].m_RSSI, handedOut[0].m_RSSI);
    }
}

}  // namespace
}  // namespace wctest
