// WPA pre-shared keys: the IEEE 802.11 test vectors, the shapes a passphrase
// may have, and error texts that never quote the secret.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "secrets/psk.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Derives keys from passphrases and network names and compares them, as hexadecimal text, with
// known results. The tests take the accepted secrets first, then the refused ones with their error
// texts, then the wiping. Going through text keeps the expected keys readable and lets one
// comparison cover the whole key, where an all-zero key is 64 characters '0'.
std::string hexOf(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // The high half of the byte comes first: 0xf4 gives 'f' and then '4'. The bytes are
        // unsigned, so the shift can't yield a negative index.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Passes both texts with their lengths, so that an empty secret or name, or one with unusual
// bytes, arrives exactly as the table gives it.
bool derive(const std::string& secret, const std::string& ssid, PreSharedKey& key, std::string& why) {
    return derivePreSharedKey(secret.data(), secret.size(),
                              reinterpret_cast<const unsigned char*>(ssid.data()), ssid.size(), key, why);
}

TEST(PreSharedKey, PassphrasesAndHexKeysGiveTheStandardKeys) {
    struct Case {
        std::string secret;
        std::string ssid;
        std::string key;
    } cases[] = {
        // IEEE 802.11, annex J (PSK test vectors).
        {"password", "IEEE", "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"},
        {"ThisIsAPassword", "ThisIsASSID",
         "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af"},
        {std::string(32, 'a'), std::string(32, 'Z'),
         "becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62"},
        // The shortest and the longest passphrase over a UTF-8 name (checked with wpa_passphrase).
        {"12345678", "\xd0\x94\xd0\xbe\xd0\xbc-Wi-Fi \xe2\x98\x95",
         "519aeb5956aba04d43e47baed14667350652aa41edd5036829dd6be2408a2e3d"},
        {"~!@# correct horse battery staple, 63 characters long..........",
         "\xd0\x94\xd0\xbe\xd0\xbc-Wi-Fi \xe2\x98\x95",
         "a783ecbef234ed4f967f3312024d48b6a9bf6f2d07b247e205441b4bbc10a3ec"},
        // 64 hexadecimal digits are the key itself, in either case; the name plays no part.
        {"F42C6FC52DF0EBEF9EBB4B90B38A5F902E83FE1B135A70E23AED762E9710A12E", "any",
         "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"},
        {std::string(64, '0'), "", std::string(64, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secret + " / " + c.ssid);
        PreSharedKey key;
        std::string why;
        ASSERT_TRUE(derive(c.secret, c.ssid, key, why)) << why;
        // The expected text is in lower case, so the key given in upper-case digits also shows
        // that both cases lead to the same bytes.
        EXPECT_EQ(c.key, hexOf(key.data(), PreSharedKey::kLength));
    }
}

// Lengths are tested on both sides of the limits: 7 and 65 are refused outright, while 64 selects
// the hexadecimal form, where the 'q's fail. Positions in the errors count from 1 and in bytes: in
// "caf\xc3\xa9-secret" the first byte of the accented letter is character 4, and the newline after
// the 14 characters of "newline-secret" is character 15.
TEST(PreSharedKey, ASecretOfTheWrongShapeIsRefusedWithoutQuotingIt) {
    struct Case {
        std::string secret;
        std::string ssid;
        std::string reason;
    } cases[] = {
        {"Seven77", "home", "8 to 63 characters, or the key 64 hexadecimal digits; this one has 7"},
        {"", "home", "this one has 0"},
        {std::string(63, 'q') + "X", "home", "a WPA key of 64 characters must be hexadecimal digits"},
        {std::string(65, 'a'), "home", "this one has 65"},
        {"tab\there-secret", "home", "character 4 is not one"},
        {"caf\xc3\xa9-secret", "home", "character 4 is not one"},
        {"newline-secret\n", "home", "character 15 is not one"},
        {"long-enough-secret", "", "the network name for the key must have 1 to 32 bytes"},
        {"long-enough-secret", std::string(33, 'n'), "the network name for the key must have 1 to 32 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        PreSharedKey key;
        // Fills the key with a value other than zero first. Otherwise the zeros expected after the
        // refusal could simply be those it started with.
        std::memset(key.data(), 0x5a, PreSharedKey::kLength);
        std::string why;
        EXPECT_FALSE(derive(c.secret, c.ssid, key, why));
        EXPECT_THAT(why, HasSubstr(c.reason));
        // Leaves out the empty secret: its first four characters are an empty string, which every
        // text contains, so the check would fail for no reason.
        if (c.secret.size() >= 4) {
            EXPECT_THAT(why, Not(HasSubstr(c.secret.substr(0, 4)))) << "the error quotes the secret";
        }
        EXPECT_EQ(std::string(64, '0'), hexOf(key.data(), PreSharedKey::kLength)) << "a refused key is wiped";
    }
}

TEST(PreSharedKey, WipingLeavesNoByteOfTheKey) {
    PreSharedKey key;
    std::string why;
    // Starts from a key known not to be zero, so the zeros after the wipe must come from the wipe.
    ASSERT_TRUE(derive("password", "IEEE", key, why));
    key.wipe();
    EXPECT_EQ(std::string(64, '0'), hexOf(key.data(), PreSharedKey::kLength));

    char passphrase[] = "ThisIsAPassword";
    // sizeof counts the terminating zero too, so 16 bytes are wiped for 15 characters, and the
    // loop then looks at the whole array.
    wipeSecret(passphrase, sizeof(passphrase));
    for (char c : passphrase) {
        EXPECT_EQ('\0', c);
    }
}

}  // namespace
}  // namespace wificonnect
