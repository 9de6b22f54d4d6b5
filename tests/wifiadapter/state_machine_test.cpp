// Construction, the command state machine and the operations this device
// answers with a fixed result.
#include <stdexcept>

#include "AdapterFixture.h"
#include "CommandState.h"
#include "trace_log_adapter.h"

namespace wctest {
namespace {

// The values also serve as indexes into PAIR_NAMES, so a new pair needs its name at the same
// position there and an entry in ALL_PAIRS.
enum Pair { Scan, WEPKey, Auth, Assoc, IPConfig };
const Pair ALL_PAIRS[] = {Scan, WEPKey, Auth, Assoc, IPConfig};
const char* const PAIR_NAMES[] = {"scan", "WEP key", "authentication", "association", "IP configuration"};

// Lets the tests treat the five Send and Recv pairs alike: send starts one with the smallest
// request it accepts, recv polls it once and finish brings it to success. That way one loop can
// try each pair against each other.
class StateMachineTest : public AdapterTest {
protected:
    WiFiCmdResult send(Pair pair) {
        switch (pair) {
            case Scan:
                return adapter().SendScanCmd(nullptr);
            case WEPKey: {
                WiFiSetWEPKeyCmdRequest key = {};
                memcpy(key.m_WEPKey, "k3y!z", 5);
                return adapter().SendSetWEPKeyCmd(&key);
            }
            case Auth: {
                WiFiAuthCmdRequest request = {};
                request.m_NetworkType = WirelessNetworkType_Infrastructure;
                request.m_SecurityType = SecurityType_Open;
                request.m_EncType = EncryptionType_None;
                return adapter().SendAuthCmd(&request);
            }
            case Assoc: {
                WiFiAssocCmdRequest request = {};
                return adapter().SendAssocCmd(&request);
            }
            case IPConfig:
                return adapter().SendIPConfigCmd(nullptr);
        }
        // Reached by no value of the enum; it gives the function a result on the path behind the
        // switch.
        return WIFICMD_NOT_SUPPORTED;
    }

    // A refused Recv must leave its out-parameters alone: they hold sentinels.
    WiFiCmdResult recv(Pair pair) {
        // Neither sentinel object is filled in, because the checks below compare addresses and not
        // contents.
        WiFiScanCmdResult sentinelRecord;
        WiFiScanCmdResult* results = &sentinelRecord;
        UINT8 count = 77;
        WiFiIPConfig sentinelConfig;
        WiFiIPConfig* config = &sentinelConfig;
        WiFiCmdResult result = WIFICMD_NOT_SUPPORTED;
        switch (pair) {
            case Scan:
                result = adapter().RecvScanRsp(&results, &count);
                break;
            case WEPKey:
                result = adapter().RecvSetWEPKeyRsp();
                break;
            case Auth:
                result = adapter().RecvAuthRsp();
                break;
            case Assoc:
                result = adapter().RecvAssocRsp();
                break;
            case IPConfig:
                result = adapter().RecvIPConfigRsp(&config, FALSE);
                break;
        }
        // Meant for a Recv that is refused because its command is not pending. A pending scan
        // whose results fail also answers WIFICMD_FAILED but sets the count to 0, so it would not
        // pass here.
        if (result == WIFICMD_FAILED) {
            EXPECT_EQ(&sentinelRecord, results);
            EXPECT_EQ(77, count);
            EXPECT_EQ(&sentinelConfig, config);
        }
        return result;
    }

    // Completes a pending command the way the engine's polling would.
    void finish(Pair pair) {
        // The scan needs a new second, and the authentication and association need the link. Both
        // are provided for every pair, so no case has to be told apart.
        wcdouble::advanceSeconds(1);
        wcdouble::wext().isAssociated = true;
        EXPECT_EQ(WIFICMD_SUCCESS, recv(pair)) << PAIR_NAMES[pair] << " was no longer pending";
        // Put back so that the next pair does not start with an association left over from this
        // one.
        wcdouble::wext().isAssociated = false;
    }
};

// The constructor looks for the device and asks about eth1 once. Both consoles belong to the
// adapter, so the counts of living ones must drop to 0 with it.
TEST_F(StateMachineTest, ConstructionFindsEth1AndDestructionReleasesTheConsoles) {
    EXPECT_STREQ("eth1", adapter().GetDeviceName());
    EXPECT_EQ(std::vector<std::string>{"eth1"}, wcdouble::wext().interfaces);
    EXPECT_EQ(1, wcdouble::wext().checkIntfCalls);
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::enumerateDevices begin. \n \n"
        "\nWiFiCardAdapterImp::enumerateDevices end. \n \n",
        log());

    // release() takes the object away from the fixture, which therefore does not delete it a
    // second time.
    std::unique_ptr<WiFiCardAdapter> asInterface(m_adapter.release());
    asInterface.reset();  // through the interface: the implementation's destructor runs
    EXPECT_EQ(0, wcdouble::wext().liveConsoles);
    EXPECT_EQ(0, wcdouble::dhcp().liveConsoles);
}

TEST_F(StateMachineTest, MissingInterfaceLeavesNoNameButCommandsStillWork) {
    wcdouble::wext().isInterface = false;
    rebuild();
    EXPECT_EQ(nullptr, adapter().GetDeviceName());
    const std::size_t mark = log().size();
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    // The missing name is logged as empty text; the null pointer itself must not reach the output.
    EXPECT_NE(std::string::npos, logSince(mark).find("m_pDeviceName: \n"));
}

// The pairs run one after another on the same adapter, so each Send also proves that the pair
// before it gave the state back.
TEST_F(StateMachineTest, EachPairRunsFromIdleAndBackToIdle) {
    for (Pair pair : ALL_PAIRS) {
        SCOPED_TRACE(PAIR_NAMES[pair]);
        ASSERT_EQ(WIFICMD_SUCCESS, send(pair));
        finish(pair);
        EXPECT_EQ(Executing_ReceiveIdle, WiFiCardAdapterImpPeer::pending(imp()));
    }
}

// Every pair is made pending once and then disturbed by the others. Sending the pending command
// again answers WIFICMD_ALREADY_RUNNING, while any other Send or Recv answers WIFICMD_FAILED. The
// log must not grow, and finish shows at the end that the original command survived.
TEST_F(StateMachineTest, RefusedCallsChangeNothingAndWriteNothing) {
    for (Pair pending : ALL_PAIRS) {
        SCOPED_TRACE(std::string("pending: ") + PAIR_NAMES[pending]);
        ASSERT_EQ(WIFICMD_SUCCESS, send(pending));
        const std::string before = log();
        for (Pair other : ALL_PAIRS) {
            SCOPED_TRACE(std::string("called: ") + PAIR_NAMES[other]);
            EXPECT_EQ(other == pending ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED, send(other));
            // The Recv of the pending pair is left out, since it is a legitimate poll and could
            // end the command.
            if (other != pending) {
                EXPECT_EQ(WIFICMD_FAILED, recv(other));
            }
        }
        EXPECT_EQ(before, log()) << "a refused call wrote to the log";
        finish(pending);
    }
}

TEST_F(StateMachineTest, RecvWithNothingPendingFailsSilently) {
    const std::string before = log();
    for (Pair pair : ALL_PAIRS) {
        SCOPED_TRACE(PAIR_NAMES[pair]);
        EXPECT_EQ(WIFICMD_FAILED, recv(pair));
    }
    EXPECT_EQ(before, log());
    EXPECT_EQ(0, wcdouble::wext().isAssociatedCalls);
    EXPECT_EQ(0, wcdouble::dhcp().renewCalls);
}

// A scan is started first, so that the two checks at the end can show that none of these calls
// disturbed it. The out-parameters start with recognisable values and must keep them.
TEST_F(StateMachineTest, UnsupportedOperationsAnswerAtOnceAndLeaveThePendingCommand) {
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));

    BOOL mode = TRUE;
    WiFiGetRSSICmdResult rssiSentinel;
    WiFiGetRSSICmdResult* rssi = &rssiSentinel;
    UINT8 mac[6] = {9, 9, 9, 9, 9, 9};
    WiFiSetWPAPSKKeyCmdRequest psk = {};
    WiFiSetWPAEAPKeyCmdRequest eap = {};
    UINT8 bssid[6] = {};
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SetWiFiMode(&mode));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().GetWiFiMode(&mode));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SendGetRSSICmd());
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().RecvGetRSSIRsp(&rssi));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SendMACAdrCmd());
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().RecvMACAdrRsp(mac));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SendSetWPAPSKKeyCmd(&psk));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().RecvSetWPAPSKKeyRsp());
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SendSetWPAEAPKeyCmd(&eap));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().RecvSetWPAEAPKeyRsp());
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SendDeauthCmd(bssid));
    EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().RecvDeauthRsp());
    EXPECT_EQ(TRUE, mode);
    EXPECT_EQ(&rssiSentinel, rssi);
    EXPECT_EQ(9, mac[0]);

    // This is a fixed answer too: it reads idle although a scan is pending. The actual state is
    // read through the peer at the end of the test.
    EXPECT_EQ(Executing_ReceiveIdle, adapter().GetCurrState());
    adapter().Notify(Notify_ReceivedLinkLost);
    adapter().AuthResult(TRUE);
    EXPECT_EQ(nullptr, adapter().IPDNSCommand("example.org", 10));
    EXPECT_EQ(0, adapter().IPPingCommand("example.org", 10));
    EXPECT_EQ(0, adapter().IPDropCommand(10));
    EXPECT_FALSE(adapter().CheckForConnect());
    EXPECT_FALSE(imp().TryUseWiFiAdapter());

    CHAR ssid[4] = "abc";
    UINT8 percent = 55;
    WiFiIPConfig* config = nullptr;
    EXPECT_FALSE(adapter().StartupCheckForConnect(ssid, bssid, &percent, &config));
    EXPECT_STREQ("abc", ssid);
    EXPECT_EQ(55, percent);
    EXPECT_EQ(nullptr, config);

    EXPECT_EQ(Executing_ReceiveScanCmd, WiFiCardAdapterImpPeer::pending(imp()));
    EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendScanCmd(nullptr));
}

// The flag is set here without any join or lease, so GetConnectedState reports what was stored and
// does not question the link.
TEST_F(StateMachineTest, ConnectedStateIsTheAdaptersFlag) {
    EXPECT_FALSE(adapter().GetConnectedState());
    adapter().SetConnectedState();
    EXPECT_TRUE(adapter().GetConnectedState());
}

TEST_F(StateMachineTest, TraceWritesItsEndLineWhenAnExceptionPasses) {
    const std::size_t mark = log().size();
    try {
        // It has to be a named object: its destructor writes the end line while the exception
        // unwinds the block. An unnamed temporary would end before the throw.
        trace_log_adapter trace("Some::operation");
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ("\nSome::operation begin. \n \n\nSome::operation end. \n \n", logSince(mark));
}

// The rule both adapters keep their commands by.
TEST(CommandStateTest, OneCommandAtATimeFromItsSendToTheRecvThatEndsIt) {
    CommandState command;
    EXPECT_EQ(Executing_ReceiveIdle, command.pending());
    EXPECT_EQ(WIFICMD_SUCCESS, command.admit(Executing_ReceiveScanCmd));
    EXPECT_EQ(WIFICMD_FAILED, command.afterSend(Executing_ReceiveScanCmd, WIFICMD_FAILED));
    EXPECT_EQ(Executing_ReceiveIdle, command.pending()) << "a refused Send starts nothing";

    // The flag matters for WIFICMD_FAILED alone: with TRUE the command can be polled again, as a
    // scan with failed results is; with FALSE it ends, as a failed lease does. WIFICMD_SUCCESS
    // ends it even with TRUE, and the remaining results keep it even with FALSE.
    const struct {
        WiFiCmdResult result;
        BOOL isPendingAfterFailure;
        bool isStillPending;
    } cases[] = {
        {WIFICMD_WAIT, FALSE, true},          {WIFICMD_SUCCESS, TRUE, false},
        {WIFICMD_FAILED, FALSE, false},       {WIFICMD_FAILED, TRUE, true},
        {WIFICMD_NOT_SUPPORTED, FALSE, true}, {WIFICMD_ALREADY_RUNNING, FALSE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "result " << c.result << ", kept after failure " << c.isPendingAfterFailure);
        // Some rows leave the command pending, so each round starts by clearing it.
        command.end();
        EXPECT_EQ(WIFICMD_SUCCESS, command.afterSend(Executing_ReceiveAuthCmd, WIFICMD_SUCCESS));
        EXPECT_TRUE(command.isPending(Executing_ReceiveAuthCmd));
        EXPECT_EQ(WIFICMD_ALREADY_RUNNING, command.admit(Executing_ReceiveAuthCmd));
        EXPECT_EQ(WIFICMD_FAILED, command.admit(Executing_ReceiveScanCmd));
        EXPECT_EQ(c.result, command.afterRecv(c.result, c.isPendingAfterFailure));
        EXPECT_EQ(c.isStillPending ? Executing_ReceiveAuthCmd : Executing_ReceiveIdle, command.pending());
    }
}

}  // namespace
}  // namespace wctest
