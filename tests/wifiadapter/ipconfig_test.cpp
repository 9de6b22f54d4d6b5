// The IP configuration pair: DHCP renewal, the gateway check, re-authentication
// first when it is due, and the configuration handed back.
#include "AdapterFixture.h"

namespace wctest {
namespace {

// Each test needs a joined network before its lease, unless it looks at the command state alone.
// The join is a complete authentication pair, which leaves the adapter idle and ready for
// SendIPConfigCmd.
class IPConfigTest : public AdapterTest {
protected:
    // The ASSERT macros need a function returning void, and a failure leaves just this helper: the
    // calling test runs on.
    void joinNetwork(WirelessNetworkType type) {
        WiFiAuthCmdRequest request = {};
        request.m_NetworkType = type;
        request.m_SecurityType = SecurityType_Open;
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        wcdouble::wext().isAssociated = true;
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    }
};

// Follows one lease from Send to Recv, then a second one, to show who owns the record: the adapter
// fills its own and hands out a pointer, so the caller must not free it.
TEST_F(IPConfigTest, ARenewedLeaseHandsOutTheAdaptersOwnRecord) {
    wcdouble::dhcp().hasServer = true;
    const UINT8 server[4] = {192, 168, 7, 1};
    memcpy(wcdouble::dhcp().server, server, 4);
    joinNetwork(WirelessNetworkType_Infrastructure);

    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendIPConfigCmd(nullptr));
    // Taken after both Sends, so the text compared below holds the trace of the Recv alone.
    const std::size_t mark = log().size();
    WiFiIPConfig* config = nullptr;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    // The order matters here: the lease is renewed first, its result is logged (0 for success),
    // and the gateway is checked after that, all between the begin and end lines of the Recv.
    EXPECT_EQ(
        "\nWiFiCardAdapterImp::RecvIPConfigRsp begin. \n \n"
        "\nWiFiCardAdapterImp::renewIPAddress begin. \n \n"
        "\nWiFiCardAdapterImp::renewIPAddress end. \n \n"
        "connectResult: 0 \n"
        "\nWiFiCardAdapterImp::pingGateWay begin. \n \n"
        "\nWiFiCardAdapterImp::pingGateWay end. \n \n"
        "\nWiFiCardAdapterImp::RecvIPConfigRsp end. \n \n",
        logSince(mark));
    ASSERT_NE(nullptr, config);
    EXPECT_TRUE(config->m_IsDHCP);
    EXPECT_EQ(0, memcmp(server, config->m_DHCPIP, 4));
    EXPECT_TRUE(adapter().GetConnectedState());
    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);
    // Success ended the command, so a further Recv without a new Send is refused.
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvIPConfigRsp(&config, FALSE));

    WiFiIPConfig* again = nullptr;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&again, FALSE));
    EXPECT_EQ(config, again) << "the same record on every completion";
}

TEST_F(IPConfigTest, AdHocNetworksSkipTheGatewayCheck) {
    joinNetwork(WirelessNetworkType_AdHoc);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    WiFiIPConfig* config = nullptr;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    // The whole log is searched, so neither the begin nor the end line of the check may appear. On
    // an infrastructure network both do, as the trace in the test above shows.
    EXPECT_EQ(0u, countOf(log(), "pingGateWay"));
}

// A wrong WEP key or a network without a DHCP server: the engine hears of the
// failure once and can go on, retrying the lease or joining elsewhere.
TEST_F(IPConfigTest, AFailedRenewalEndsTheCommandAndTheLeaseCanBeTriedAgain) {
    joinNetwork(WirelessNetworkType_Infrastructure);
    wcdouble::dhcp().renewResult = false;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    // Never filled in: its address alone serves as a marker, to show that a failed Recv leaves the
    // caller's pointer as it was.
    WiFiIPConfig sentinel;
    WiFiIPConfig* config = &sentinel;
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_EQ(&sentinel, config);
    EXPECT_EQ(1u, countOf(log(), "connectResult: 1 \n"));
    EXPECT_FALSE(adapter().GetConnectedState());
    EXPECT_EQ(Executing_ReceiveIdle, WiFiCardAdapterImpPeer::pending(imp()));
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvIPConfigRsp(&config, FALSE)) << "nothing is pending any more";
    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);

    wcdouble::dhcp().renewResult = true;
    // No new join comes before this Send. A failed renewal ends the command but does not demand
    // another authentication.
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_EQ(1u, countOf(log(), "connectResult: 0 \n"));
    EXPECT_TRUE(adapter().GetConnectedState());
}

// Walks the whole recovery path on one adapter: join the first network, fail to get a lease, scan
// again, set a WEP key, join the second network and get the lease there. Each step needs the one
// before it to have returned the adapter to idle, otherwise its Send would be refused.
TEST_F(IPConfigTest, AfterAFailedRenewalTheEngineScansAndJoinsAnotherNetwork) {
    const std::string reply =
        SCAN_HEADING + apLine("02:00:00:00:00:01", -50, "[ESS]", "no-dhcp") +
        apLine("02:00:00:00:00:02", -60, "[WEP][ESS]", R"(\xd0\x9a\xd0\xb0\xd1\x84\xd0\xb5)");
    scan(reply);
    WiFiAuthCmdRequest request = {};
    request.m_NetworkType = WirelessNetworkType_Infrastructure;
    request.m_SecurityType = SecurityType_Open;
    // Together with the zeroed rest this is 02:00:00:00:00:01, the network "no-dhcp" in the reply
    // above.
    request.m_BSSID[0] = 2;
    request.m_BSSID[5] = 1;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    wcdouble::wext().isAssociated = true;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    wcdouble::dhcp().renewResult = false;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    WiFiIPConfig* config = nullptr;
    ASSERT_EQ(WIFICMD_FAILED, adapter().RecvIPConfigRsp(&config, FALSE));

    ASSERT_EQ(2u, scan(reply).size()) << "a scan is accepted again";
    WiFiSetWEPKeyCmdRequest key = {};
    key.m_KeySize = 1;
    // Thirteen characters are copied without a terminator; the request was zeroed, so whatever
    // follows them in the array is zero.
    memcpy(key.m_WEPKey, "Zx9!Qw2@Er4$T", 13);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&key));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
    // The earlier request is used again: with the encryption type and the last address byte
    // changed, it names 02:00:00:00:00:02.
    request.m_EncType = EncryptionType_WEP;
    request.m_BSSID[5] = 2;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    // The reply carried this name as backslash escapes, four characters for each byte, since the
    // raw string keeps them unchanged. The join must use the decoded bytes: \xd0\x9a becomes the
    // two bytes of the first letter.
    EXPECT_EQ("\xd0\x9a\xd0\xb0\xd1\x84\xd0\xb5", wcdouble::wext().ssids.back());  // "Кафе"
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    wcdouble::dhcp().renewResult = true;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_NE(nullptr, config);
    // One call for the failed lease and one for the good one: neither the scan nor the key nor the
    // second join renews anything.
    EXPECT_EQ(2, wcdouble::dhcp().renewCalls);
}

// Three polls are needed: the first waits for the association, the second completes the
// re-authentication and the third fetches the lease. The IP configuration command stays pending
// through the first two, so the engine just keeps polling and sends nothing again.
TEST_F(IPConfigTest, AReAuthenticationComesFirstAndTheLeaseOnTheNextPoll) {
    wcdouble::resetClock(2000);
    joinNetwork(WirelessNetworkType_Infrastructure);
    // The association is dropped after the join, so that the first poll below finds none.
    wcdouble::wext().isAssociated = false;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    WiFiCardAdapterImpPeer::setNeedAuth(imp(), TRUE);

    WiFiIPConfig* config = nullptr;
    // Not associated yet: the re-authentication waits.
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_TRUE(WiFiCardAdapterImpPeer::isNeedAuth(imp()));
    EXPECT_EQ(Executing_ReceiveGetIPConfig, WiFiCardAdapterImpPeer::pending(imp()));
    EXPECT_EQ(500000u, wcdouble::clock().sleptMicroseconds) << "one authentication poll";

    // Associated: re-authentication done, but the lease waits for the next poll.
    wcdouble::wext().isAssociated = true;
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_FALSE(WiFiCardAdapterImpPeer::isNeedAuth(imp()));
    EXPECT_EQ(Executing_ReceiveGetIPConfig, WiFiCardAdapterImpPeer::pending(imp()));
    // The poll that completed the re-authentication must not touch DHCP, and the caller's pointer
    // stays null until there is a lease.
    EXPECT_EQ(0, wcdouble::dhcp().renewCalls);
    EXPECT_EQ(nullptr, config);

    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);
    EXPECT_NE(nullptr, config);
}

TEST_F(IPConfigTest, ARefusedSendKeepsAPendingReAuthentication) {
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    // Raised after the accepted Send and before the refused one, so whatever the flag reads at the
    // end is the effect of the refused call.
    WiFiCardAdapterImpPeer::setNeedAuth(imp(), TRUE);
    EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendIPConfigCmd(nullptr));
    EXPECT_TRUE(WiFiCardAdapterImpPeer::isNeedAuth(imp())) << "a refused send changes nothing";
}

}  // namespace
}  // namespace wctest
