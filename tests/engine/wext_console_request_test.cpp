// What the console hands the driver, seen through the fake driver.
#include <gtest/gtest.h>
#include <iwlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "FakeWirelessDriver.h"
#include "wext_console_class.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

using wctest::g_driver;

// Each test starts from a fresh g_driver. A test sets the answers there before the call and
// afterwards reads the captured request from the same object.
class WextRequests : public ::testing::Test {
protected:
    WextRequests() { g_driver = wctest::WirelessDriver(); }
    // A name of 16 characters fills the field without a NUL, so the length is bounded by the field
    // size and does not rely on a terminator.
    std::string sentName() const { return std::string(g_driver.name, strnlen(g_driver.name, IFNAMSIZ)); }
};

TEST_F(WextRequests, WirelessInterfaceIsRecognised) {
    wext_console console("eth1");
    CaptureStdout();
    EXPECT_TRUE(console.checkIntf());
    EXPECT_EQ("eth1 is an wireless interface\n", GetCapturedStdout());
    EXPECT_EQ(static_cast<unsigned long>(SIOCGIWNAME), g_driver.request);
    EXPECT_EQ(1, g_driver.count) << "only the name request";
}

TEST_F(WextRequests, BasicConfigTakesOnlyTheName) {
    std::memcpy(g_driver.protocol, "0123456789abcdef", 16);  // 16 characters, no NUL
    wireless_config info;
    // Filled with a nonzero pattern, so that a field the function leaves untouched shows up in the
    // comparison with the zeroed record.
    std::memset(&info, 0x5a, sizeof info);
    EXPECT_EQ(0, iw_get_basic_config_modified(3, "eth1", &info));
    // The driver's 16 characters bring no terminator, so the function has to supply one; without
    // it this comparison would read past the name.
    EXPECT_STREQ("0123456789abcdef", info.name);
    wireless_config expected{};
    std::memcpy(expected.name, "0123456789abcdef", 16);
    EXPECT_EQ(0, std::memcmp(&expected, &info, sizeof info)) << "every other field stays zero";
}

TEST_F(WextRequests, SetSsidSendsTheNameWithItsNul) {
    wext_console console("eth1");
    // The expected lengths count the NUL: "cafe" is 4 + 1 = 5, the empty name is 1, and the
    // 32-byte name is 33.
    struct {
        const char* ssid;
        unsigned length;
    } cases[] = {{"cafe", 5}, {"", 1}, {"thirty-two-bytes-of-network-name", 33}};
    for (const auto& c : cases) {
        // For the empty name &ssid[0] still points at the terminator, so the call gets a real
        // one-byte buffer and not a null pointer.
        std::string ssid = c.ssid;
        EXPECT_EQ(0, console.setssid(&ssid[0]));
        EXPECT_EQ(static_cast<unsigned long>(SIOCSIWESSID), g_driver.request);
        EXPECT_EQ(c.length, g_driver.length) << c.ssid;
        // In this request flags of 1 switch the given name on, while 0 would ask for any network.
        EXPECT_EQ(1u, g_driver.flags);
        EXPECT_EQ(0, std::memcmp(c.ssid, g_driver.data.data(), c.length)) << c.ssid;
        EXPECT_EQ("eth1", sentName());
    }
}

TEST_F(WextRequests, SetWepKeyHandsOverTheCallersLength) {
    wext_console console("eth1");
    char key[] = "ABCDEFGHIJKLM";  // 13 bytes: a 104-bit key
    // Both rows pass the same 13-byte array, so the row with 5 shows that the length argument
    // decides how much is sent, and not the terminator.
    struct {
        int length;
        unsigned sent;
    } cases[] = {{13, 13}, {5, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(0, console.setwepkey(key, c.length));
        EXPECT_EQ(static_cast<unsigned long>(SIOCSIWENCODE), g_driver.request);
        EXPECT_EQ(c.sent, g_driver.length);
        EXPECT_EQ(1u, g_driver.flags) << "key index 1, no mode flag";
        EXPECT_EQ(0, std::memcmp(key, g_driver.data.data(), c.sent));
    }
    EXPECT_EQ(0, console.setwepkey(key));
    EXPECT_EQ(5u, g_driver.length) << "one argument: 40-bit key";
}

// What iwconfig's "key off" sends, for the slot setwepkey uses.
TEST_F(WextRequests, KeyOffDisablesKeyIndexOneWithoutKeyBytes) {
    wext_console console("eth1");
    EXPECT_EQ(0, console.setkeyoff());
    EXPECT_EQ(static_cast<unsigned long>(SIOCSIWENCODE), g_driver.request);
    EXPECT_FALSE(g_driver.hasData);
    EXPECT_EQ(0u, g_driver.length);
    // The whole flags word is 0x8801: 0x8000 for disabled, 0x0800 for no key present, and 1 in the
    // low index byte. The two masks check the mode part and the index part apart from each other.
    EXPECT_EQ(static_cast<unsigned>(IW_ENCODE_DISABLED | IW_ENCODE_NOKEY), g_driver.flags & ~IW_ENCODE_INDEX);
    EXPECT_EQ(1u, g_driver.flags & IW_ENCODE_INDEX);
    EXPECT_EQ("eth1", sentName());
}

TEST_F(WextRequests, ModeAndAuthenticationAlgorithm) {
    wext_console console("eth1");
    const struct {
        wext_console::Mode mode;
        unsigned sent;
    } modes[] = {{wext_console::MODE_ADHOC, IW_MODE_ADHOC}, {wext_console::MODE_MANAGED, IW_MODE_INFRA}};
    for (const auto& c : modes) {
        EXPECT_EQ(0, console.setmode(c.mode));
        EXPECT_EQ(static_cast<unsigned long>(SIOCSIWMODE), g_driver.request);
        EXPECT_EQ(c.sent, g_driver.mode);
    }
    // The algorithms are bits, so AUTH_EITHER must arrive as 1 | 2 = 3.
    const struct {
        wext_console::AuthAlg alg;
        int sent;
    } algorithms[] = {
        {wext_console::AUTH_OPEN_SYSTEM, IW_AUTH_ALG_OPEN_SYSTEM},
        {wext_console::AUTH_SHARED_KEY, IW_AUTH_ALG_SHARED_KEY},
        {wext_console::AUTH_EITHER, IW_AUTH_ALG_OPEN_SYSTEM | IW_AUTH_ALG_SHARED_KEY},
    };
    for (const auto& c : algorithms) {
        EXPECT_EQ(0, console.setauthalg(c.alg));
        EXPECT_EQ(static_cast<unsigned long>(SIOCSIWAUTH), g_driver.request);
        // In an authentication request flags name the parameter being set and the value travels
        // separately, so both have to be right.
        EXPECT_EQ(static_cast<unsigned>(IW_AUTH_80211_AUTH_ALG), g_driver.flags);
        EXPECT_EQ(c.sent, g_driver.value);
        EXPECT_EQ("eth1", sentName());
    }
}

TEST_F(WextRequests, NewRequestsAreRefusedWithTheirNames) {
    g_driver.result = -1;
    g_driver.error = EOPNOTSUPP;
    wext_console console("eth1");
    CaptureStderr();
    EXPECT_EQ(-5, console.setkeyoff());
    EXPECT_EQ(-5, console.setmode(wext_console::MODE_ADHOC));
    EXPECT_EQ(-5, console.setauthalg(wext_console::AUTH_SHARED_KEY));
    // Taken from strerror so that the expected text follows the C library's wording.
    const std::string reason = std::strerror(EOPNOTSUPP);
    // The three messages must appear in the order of the calls. The number in brackets is the
    // request code in hex, so each line also shows which request was refused.
    EXPECT_EQ(
        "Error for wireless request \"Set Encode\" (8B2A) :\n"
        "    SET failed on device eth1 ; " +
            reason +
            ".\n"
            "Error for wireless request \"Set Mode\" (8B06) :\n"
            "    SET failed on device eth1 ; " +
            reason +
            ".\n"
            "Error for wireless request \"Set Auth\" (8B32) :\n"
            "    SET failed on device eth1 ; " +
            reason + ".\n",
        GetCapturedStderr());

    // Values outside the enumerations never reach the driver.
    g_driver = wctest::WirelessDriver();
    // The reset above also lifted the scripted refusal, so the -5 results below cannot come from
    // the driver; the count of 0 confirms that nothing was sent.
    CaptureStderr();
    EXPECT_EQ(-5, console.setmode(static_cast<wext_console::Mode>(7)));
    EXPECT_EQ(-5, console.setauthalg(static_cast<wext_console::AuthAlg>(7)));
    GetCapturedStderr();
    EXPECT_EQ(0, g_driver.count);
}

TEST_F(WextRequests, AssociatedWhenAnyAddressByteIsSet) {
    wext_console console("eth1");
    EXPECT_FALSE(console.isAssociated());
    for (int i = 0; i < 6; ++i) {
        // Clearing first leaves exactly one byte set per turn, so a check that skips one of the
        // six positions fails at that index.
        std::memset(g_driver.ap, 0, 6);
        g_driver.ap[i] = 1;
        EXPECT_TRUE(console.isAssociated()) << i;
    }
    EXPECT_EQ(static_cast<unsigned long>(SIOCGIWAP), g_driver.request);
    // The address still has its last byte set from the loop, so the false result must come from
    // the failed request and not from an empty address.
    g_driver.result = -1;
    g_driver.error = ENETDOWN;
    EXPECT_FALSE(console.isAssociated());
}

TEST_F(WextRequests, LongNamesAreCutTo16InTheRequest) {
    const std::string name = "abcdefghijklmnopqrstuvwxyz";
    wext_console console(name.c_str());
    char ssid[] = "x";
    EXPECT_EQ(0, console.setssid(ssid));
    // The 26 letters are cut to "abcdefghijklmnop", which fills the field and leaves no room for a
    // NUL.
    EXPECT_EQ(name.substr(0, 16), sentName());
}

// The link, one read request each, quietly. A signal in dBm comes as one
// byte; a frequency below 1000 is a channel.
TEST_F(WextRequests, TheLinkIsReadFromTheDriversAnswers) {
    // A frequency is freqM times ten to the power freqE in hertz: 24370000 with exponent 2 is 2437
    // MHz. Small values are channels: 6 gives 2407 + 5 * 6 = 2437 and 36 gives 5000 + 5 * 36 =
    // 5180. A level byte in dBm above the positive range wraps: 226 - 256 = -30 and 166 - 256 =
    // -90, while 63 stays 63.
    struct Case {
        const char* name;
        int freqM;
        short freqE;
        unsigned char level;
        // A signal is reported only if the dBm bit is set and the invalid bit is not. The update
        // bit is not needed, as the -90 row shows, and a relative level without the dBm bit gives
        // no signal.
        unsigned char updated;
        // The key counts as on unless IW_ENCODE_DISABLED is set, so both 0 and a bare index of 1
        // expect isKeyOn to be true.
        unsigned encodeFlags;
        unsigned mode;
        unsigned frequencyMHz;
        bool hasSignal;
        int signalDbm;
        bool isKeyOn;
        bool isAdHoc;
    } cases[] = {
        {"cfg80211 station", 2412000, 3, 226, IW_QUAL_DBM | IW_QUAL_LEVEL_UPDATED, IW_ENCODE_DISABLED | 1,
         IW_MODE_INFRA, 2412, true, -30, false, false},
        {"WEP key on, -90 dBm", 24370000, 2, 166, IW_QUAL_DBM, 1, IW_MODE_INFRA, 2437, true, -90, true,
         false},
        {"channel 6, no level", 6, 0, 200, IW_QUAL_DBM | IW_QUAL_LEVEL_INVALID, 0, IW_MODE_ADHOC, 2437, false,
         0, true, true},
        {"channel 36, relative level", 36, 0, 60, IW_QUAL_LEVEL_UPDATED, 0, IW_MODE_INFRA, 5180, false, 0,
         true, false},
        {"+63 dBm stays positive", 2412000, 3, 63, IW_QUAL_DBM, 0, IW_MODE_INFRA, 2412, true, 63, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_driver = wctest::WirelessDriver();
        const unsigned char ap[6] = {2, 0, 0, 0, 3, 0};
        std::memcpy(g_driver.ap, ap, 6);
        g_driver.essid = {'t', 'b', 0, 'x'};  // a name may hold any byte
        g_driver.freqM = c.freqM;
        g_driver.freqE = c.freqE;
        g_driver.level = c.level;
        g_driver.updated = c.updated;
        g_driver.encodeFlags = c.encodeFlags;
        g_driver.readMode = c.mode;
        wext_console console("wlan0");
        wext_link link;
        // Both streams are captured around the call to show that a successful read prints nothing.
        CaptureStdout();
        CaptureStderr();
        ASSERT_TRUE(console.readLink(&link));
        EXPECT_EQ("", GetCapturedStdout() + GetCapturedStderr());
        EXPECT_TRUE(link.isAssociated);
        EXPECT_EQ(0, std::memcmp(ap, link.bssid, 6));
        EXPECT_EQ(4, link.essidLength);
        // Four bytes are compared because the name has a NUL in the middle; a string comparison
        // would stop after "tb" and miss the x.
        EXPECT_EQ(0, std::memcmp("tb\0x", link.essid, 4));
        EXPECT_EQ(32u, g_driver.essidRoom) << "33 would have the kernel count a terminator in";
        EXPECT_EQ(c.frequencyMHz, link.frequencyMHz);
        EXPECT_EQ(c.hasSignal, link.hasSignal);
        EXPECT_EQ(c.signalDbm, link.signalDbm);
        EXPECT_TRUE(link.isKeyKnown);
        EXPECT_EQ(c.isKeyOn, link.isKeyOn);
        EXPECT_EQ(c.isAdHoc, link.isAdHoc);
        EXPECT_EQ(6, g_driver.count) << "one request each";
        EXPECT_EQ("wlan0", sentName());
    }

    g_driver = wctest::WirelessDriver();
    // Unanswered statistics alone do not make readLink() fail: it returns true and hasSignal is
    // false. When the driver refuses everything, as further down, it returns false.
    g_driver.isStatsAnswered = false;
    wext_link link;
    ASSERT_TRUE(wext_console("wlan0").readLink(&link));
    EXPECT_FALSE(link.isAssociated) << "an all-zero access point";
    EXPECT_FALSE(link.hasSignal) << "no statistics without a link";

    g_driver.result = -1;
    g_driver.error = EOPNOTSUPP;
    EXPECT_FALSE(wext_console("wlan0").readLink(&link)) << "no Wireless Extensions";
}

TEST_F(WextRequests, DriverRefusalIsReportedWithItsReason) {
    g_driver.result = -1;
    g_driver.error = EINVAL;
    wext_console console("eth1");
    // The one-argument call uses 5 bytes, which is all of this key, so the search at the end looks
    // for the complete key.
    char key[] = "ABCDE";
    CaptureStderr();
    EXPECT_EQ(-5, console.setwepkey(key));
    const std::string errors = GetCapturedStderr();
    EXPECT_EQ(
        "Error for wireless request \"Set Encode\" (8B2A) :\n"
        "    SET failed on device eth1 ; Invalid argument.\n",
        errors);
    EXPECT_EQ(std::string::npos, errors.find("ABCDE")) << "the key never reaches stderr";
}

}  // namespace
