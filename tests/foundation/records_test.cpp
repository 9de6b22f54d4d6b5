// Values the engine was compiled with; a change here breaks every engine build.
#include <gtest/gtest.h>

#include <type_traits>

#include "AdapterStub.h"
#include "Structs.h"
#include "WiFiCardAdapter.h"
#include "WiFiEngineTypes.h"

namespace {

// The checks in this group run while compiling, so a renumbered value stops the build before any
// test can start.
static_assert(WIFICMD_SUCCESS == 0 && WIFICMD_FAILED == 1 && WIFICMD_NOT_SUPPORTED == 2 &&
                  WIFICMD_ALREADY_RUNNING == 3 && WIFICMD_WAIT == 4,
              "");
// No name holds 3: the numbering jumps from 2 to 4, and the record test below stores exactly that
// unnamed value.
static_assert(SecurityType_Open == 1 && SecurityType_Shared_WEP == 2 && SecurityType_WPA_EAP == 4 &&
                  SecurityType_WPA_PSK == 5 && SecurityType_WPA2_EAP == 6 && SecurityType_WPA2_PSK == 7 &&
                  SecurityType_Both == 8,
              "");
static_assert(EncryptionType_None == 0 && EncryptionType_WEP == 1 && EncryptionType_TKIP == 2 &&
                  EncryptionType_AES == 3,
              "");
static_assert(WirelessNetworkType_Infrastructure == 1 && WirelessNetworkType_AdHoc == 2, "");
static_assert(AuthType_None == 0 && AuthType_WEP == 1 && AuthType_WPA_EAP == 2 && AuthType_WPA_PSK == 3, "");
// These numbers differ from the Executing_ values below: association is 4 here but 6 there,
// because two WPA key commands take 3 and 4 in that list. The two sets cannot be swapped without a
// mapping.
static_assert(Notify_ReceivedIdle == 0 && Notify_ReceivedScanCmd == 1 && Notify_ReceivedWEPKeyCmd == 2 &&
                  Notify_ReceivedAuthCmd == 3 && Notify_ReceivedAssocCmd == 4 &&
                  Notify_ReceivedDeauthCmd == 5 && Notify_ReceivedGetRSSICmd == 6 &&
                  Notify_ReceivedGetMACAddressCmd == 7 && Notify_ReceivedGetIPConfigCmd == 8 &&
                  Notify_ReceivedAuthProceed == 9 && Notify_ReceivedError == 10 &&
                  Notify_ReceivedLinkLost == 11,
              "");
static_assert(Executing_ReceiveIdle == 0 && Executing_ReceiveScanCmd == 1 &&
                  Executing_ReceiveWEPKeyCmd == 2 && Executing_ReceiveWPAEAPKeyCmd == 3 &&
                  Executing_ReceiveWPAPSKKeyCmd == 4 && Executing_ReceiveAuthCmd == 5 &&
                  Executing_ReceiveAssocCmd == 6 && Executing_ReceiveDeauthCmd == 7 &&
                  Executing_ReceiveGetRSSICmd == 8 && Executing_ReceiveGetMACAddressCmd == 9 &&
                  Executing_ReceiveGetIPConfig == 10,
              "");
// Key lengths in characters: 40 bits are 5 bytes, so 5 ASCII characters or 10 hex digits; 104 bits
// are 13 bytes, so 13 or 26.
static_assert(KeySizeValue_40_64bit_ASCII == 5 && KeySizeValue_40_64bit_HEX == 10 &&
                  KeySizeValue_104_128bit_ASCII == 13 && KeySizeValue_104_128bit_HEX == 26,
              "");
static_assert(std::is_same<std::underlying_type<SecurityType>::type, INT32>::value, "");
static_assert(std::is_abstract<WiFiCardAdapter>::value, "");
// Deleting an implementation through an interface pointer is undefined behaviour unless this
// holds; the first test below does exactly that.
static_assert(std::has_virtual_destructor<WiFiCardAdapter>::value, "");

// The smallest adapter: it only records its own destruction.
class CountingAdapter : public wcdouble::AdapterStub {
public:
    explicit CountingAdapter(int* destroyed) : AdapterStub(WIFICMD_FAILED), m_pDestroyed(destroyed) {}
    ~CountingAdapter() override { ++*m_pDestroyed; }

private:
    // Borrowed from the test; the destructor writes through it, so the counter must outlive the
    // adapter.
    int* m_pDestroyed;
};

TEST(AdapterInterface, DeletingThroughTheInterfaceRunsTheImplementationsDestructor) {
    int destroyed = 0;
    WiFiCardAdapter* adapter = new CountingAdapter(&destroyed);
    delete adapter;
    EXPECT_EQ(destroyed, 1);
}

TEST(Records, NamesAndAddressesHoldTheirFullLength) {
    WiFiScanCmdResult result = {};
    EXPECT_EQ(sizeof(result.m_SSID), 33u);  // 32 characters still terminated
    WiFiAuthCmdRequest auth = {};
    // No room for a terminator here: a 32-character name fills the field, so a reader must stop at
    // its size.
    EXPECT_EQ(sizeof(auth.m_SSID), 32u);
    WiFiSetWEPKeyCmdRequest key = {};
    // The longest key length checked above, 26 hex digits, fits with its terminator.
    EXPECT_EQ(sizeof(key.m_WEPKey), 33u);
    // An enumeration field holds values the enumeration does not name (e.g. 3).
    auth.m_SecurityType = static_cast<SecurityType>(3);
    EXPECT_EQ(static_cast<INT32>(auth.m_SecurityType), 3);
}

}  // namespace
