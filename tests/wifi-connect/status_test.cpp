// The status record from the driver's link and the supplicant's "STATUS"
// replies (as wpa_supplicant 2.10 writes them), and how it is shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "commands/status/status.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// As wpa_supplicant 2.10 answered on the simulated radio after a join of ours.
const char kWpa2[] =
    "bssid=02:00:00:00:03:00\nfreq=2412\nssid=tb-wpa2\nid=1\nid_str=WiFiCardAdapter\nmode=station\n"
    "pairwise_cipher=CCMP\ngroup_cipher=CCMP\nkey_mgmt=WPA2-PSK\nwpa_state=COMPLETED\n"
    "ip_address=198.18.12.148\np2p_device_address=42:00:00:00:00:00\naddress=02:00:00:00:00:00\n"
    "uuid=362db47b-a53a-5191-88fb-5458b986b2e4\n";
// The same lines for other key managements.
const char kSae[] =
    "bssid=02:00:00:00:03:02\nfreq=2412\nssid=tb-sae\nid=1\nmode=station\npairwise_cipher=CCMP\n"
    "group_cipher=CCMP\nkey_mgmt=SAE\nsae_group=19\nsae_h2e=0\nsae_pk=0\nwpa_state=COMPLETED\n"
    "address=02:00:00:00:01:00\n";
// key_mgmt=NONE stands for an open network as well as for WEP, so only the WEP cipher in
// pairwise_cipher tells this reply from an open one.
const char kWep[] =
    "bssid=02:00:00:00:00:01\nfreq=2412\nssid=tb-wep40\nid=2\nmode=station\npairwise_cipher=WEP-40\n"
    "group_cipher=WEP-40\nkey_mgmt=NONE\nwpa_state=COMPLETED\naddress=02:00:00:00:01:00\n";
// There is no bssid line here, so no driver link can match this reply, and the security has to
// come from the driver's key flags.
const char kDisconnected[] = "wpa_state=DISCONNECTED\nip_address=198.18.1.148\naddress=02:00:00:00:01:00\n";
const char kScanning[] = "wpa_state=SCANNING\naddress=02:00:00:00:01:00\n";

// Builds the driver's side of a case. An empty bssid gives a link that is not associated, though
// frequency and signal are still filled in, so the tests can see whether they are dropped. The
// essid has to fit in link.essid, because it is copied by its own length.
wext_link driverLink(const std::string& bssid, const std::string& essid, bool isKeyKnown, bool isKeyOn) {
    wext_link link;
    // Zeroing first leaves isAssociated and isAdHoc false unless something sets them later.
    std::memset(&link, 0, sizeof(link));
    if (!bssid.empty()) {
        // The result of the parse is not looked at, so callers have to pass a well-formed address.
        parseMac(bssid, link.bssid);
        link.isAssociated = true;
    }
    // An SSID is bytes with a length, not text, so control characters and bytes above 0x7f go in
    // unchanged.
    std::memcpy(link.essid, essid.data(), essid.size());
    link.essidLength = static_cast<int>(essid.size());
    link.frequencyMHz = 2412;
    link.hasSignal = true;
    link.signalDbm = -30;
    link.isKeyKnown = isKeyKnown;
    link.isKeyOn = isKeyOn;
    return link;
}

// When the driver's bssid equals the one in the reply, the security comes from the reply: the
// first row has the driver's key off and still gives WPA2-PSK. Otherwise the driver's key flags
// decide: known and on is WEP, known and off is open, not known is an empty string.
TEST(StatusTest, TheDriverTellsTheLinkAndTheSupplicantHowItsOwnIsSecured) {
    // The state is expected even where the link is not the supplicant's: against another access
    // point, the row still wants COMPLETED together with isSupplicantsLink false.
    struct Case {
        const char* name;
        const char* reply;  // "" when the supplicant gave none
        wext_link driver;
        bool isAssociated;
        const char* security;
        bool isSupplicantsLink;
        const char* state;
    } cases[] = {
        {"WPA2 join", kWpa2, driverLink("02:00:00:00:03:00", "tb-wpa2", true, false), true, "WPA2-PSK", true,
         "COMPLETED"},
        {"WPA3", kSae, driverLink("02:00:00:00:03:02", "tb-sae", true, true), true, "WPA3-SAE", true,
         "COMPLETED"},
        {"the supplicant's WEP", kWep, driverLink("02:00:00:00:00:01", "tb-wep40", true, true), true, "WEP",
         true, "COMPLETED"},
        {"the driver's open join", kDisconnected, driverLink("02:00:00:00:00:00", "tb-open", true, false),
         true, "open", false, "DISCONNECTED"},
        {"the driver's WEP join", kScanning, driverLink("02:00:00:00:00:01", "tb-wep40", true, true), true,
         "WEP", false, "SCANNING"},
        {"another access point than the supplicant's", kWpa2,
         driverLink("02:00:00:00:00:07", "x", true, false), true, "open", false, "COMPLETED"},
        {"the driver keeps its key to itself", kDisconnected,
         driverLink("02:00:00:00:00:01", "x", false, false), true, "", false, "DISCONNECTED"},
        {"no supplicant", "", driverLink("02:00:00:00:00:00", "tb-open", true, false), true, "open", false,
         ""},
        {"the driver is not associated", kWpa2, driverLink("", "", true, false), false, "", false,
         "COMPLETED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty IPState will do, since none of these checks look at addresses.
        const LinkStatus status = linkStatusOf("wlan0", c.driver, parseSupplicantStatus(c.reply), IPState());
        EXPECT_EQ("wlan0", status.interfaceName);
        EXPECT_EQ(c.isAssociated, status.isAssociated);
        EXPECT_EQ(c.security, status.security);
        EXPECT_EQ(c.isSupplicantsLink, status.isSupplicantsLink);
        EXPECT_EQ(c.state, status.supplicantState);
        if (c.isAssociated) {
            // The string is built from essidLength, so the comparison does not lean on a
            // terminating zero.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(c.driver.essid),
                                  static_cast<std::size_t>(c.driver.essidLength)),
                      status.ssid);
            EXPECT_EQ(0, std::memcmp(c.driver.bssid, status.bssid, 6));
            EXPECT_EQ(2412u, status.frequencyMHz);
            EXPECT_EQ(-30, status.signalDbm);
        } else {
            // driverLink set hasSignal even for the row without an association, so this shows that
            // linkStatusOf drops the driver's values rather than copying them.
            EXPECT_TRUE(status.ssid.empty());
            EXPECT_FALSE(status.hasSignal);
        }
    }
}

// Variants fold into one label: FT-PSK and WPA2-PSK-SHA256 both become WPA2-PSK. NONE needs the
// pairwise cipher to choose between open and WEP, and a name without a label of its own, such as
// DPP, comes back as it is.
TEST(StatusTest, KeyManagementsAreLabelledAsTheScanLabelsThem) {
    struct Case {
        const char* keyMgmt;
        const char* pairwise;
        const char* label;
    } cases[] = {
        {"WPA2-PSK", "CCMP", "WPA2-PSK"}, {"WPA-PSK", "TKIP", "WPA-PSK"},
        {"FT-PSK", "CCMP", "WPA2-PSK"},   {"WPA2-PSK-SHA256", "CCMP", "WPA2-PSK"},
        {"SAE", "CCMP", "WPA3-SAE"},      {"FT-SAE", "CCMP", "WPA3-SAE"},
        {"OWE", "CCMP", "OWE"},           {"WPA2/IEEE 802.1X/EAP", "CCMP", "WPA2-Enterprise"},
        {"NONE", "NONE", "open"},         {"NONE", "WEP-104", "WEP"},
        {"DPP", "CCMP", "DPP"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.label, securityOfKeyMgmt(c.keyMgmt, c.pairwise)) << c.keyMgmt;
    }
}

TEST(StatusTest, TextAndJsonShowEveryFieldAndTheNameServerOnlyWithAnAddress) {
    IPState ip;
    ip.hasAddress = true;
    const UINT8 address[4] = {198, 18, 12, 148}, netmask[4] = {255, 255, 255, 0},
                gateway[4] = {198, 18, 12, 1}, dns[4] = {198, 18, 12, 53};
    std::memcpy(ip.address, address, 4);
    std::memcpy(ip.netmask, netmask, 4);
    ip.hasGateway = true;
    std::memcpy(ip.gateway, gateway, 4);
    ip.hasDns = true;
    std::memcpy(ip.dns, dns, 4);
    // The SSID holds a two-byte UTF-8 character followed by the escape control byte, so it tries
    // both kinds of byte that need care in output.
    const LinkStatus joined =
        linkStatusOf("wlan0", driverLink("02:00:00:00:03:06", "\xd0\x9e\x1b", true, false),
                     parseSupplicantStatus(kWpa2), ip);
    // The supplicant's record names another access point: the security is the driver's.
    std::ostringstream text;
    printStatusText(text, joined);
    // The text form writes all three SSID bytes as \x escapes, so a raw control byte does not
    // reach the terminal.
    EXPECT_EQ(
        "wlan0: associated with \"\\xd0\\x9e\\x1b\" (02:00:00:00:03:06)\n"
        "  frequency    2412 MHz\n"
        "  signal       -30 dBm\n"
        "  security     open\n"
        "  network      infrastructure\n"
        "  supplicant   COMPLETED\n"
        "  address      198.18.12.148/24\n"
        "  gateway      198.18.12.1\n"
        "  dns          198.18.12.53\n",
        text.str());
    std::ostringstream json;
    printStatusJson(json, joined);
    nlohmann::json document = nlohmann::json::parse(json.str());
    // Parsing has to give back the original bytes, while ssid_hex carries the same bytes in a form
    // that needs no escaping.
    EXPECT_EQ("\xd0\x9e\x1b", document["ssid"].get<std::string>());
    EXPECT_EQ("d09e1b", document["ssid_hex"]);
    EXPECT_EQ("02:00:00:00:03:06", document["bssid"]);
    EXPECT_EQ(2412, document["frequency"]);
    EXPECT_EQ(-30, document["signal"]);
    EXPECT_EQ("open", document["security"]);
    EXPECT_EQ("infrastructure", document["network"]);
    EXPECT_EQ(true, document["associated"]);
    EXPECT_EQ(24, document["ip"]["prefix"]);
    EXPECT_EQ("198.18.12.53", document["ip"]["dns"]);

    IPState none;
    none.hasDns = true;  // /etc/resolv.conf names one, but the interface has no address
    const LinkStatus left =
        linkStatusOf("wlan0", driverLink("", "", false, false), parseSupplicantStatus(""), none);
    // The stream still holds the first record; without emptying it the comparison below would see
    // both.
    text.str("");
    printStatusText(text, left);
    // hasDns is set, yet no dns line is expected, because there is no address to go with it.
    EXPECT_EQ("wlan0: not associated\n  supplicant   unknown\n  address      none\n", text.str());
    json.str("");
    printStatusJson(json, left);
    document = nlohmann::json::parse(json.str());
    // On a mutable document operator[] also gives null for a key that is absent, so it is the
    // byte-for-byte test below that pins these keys as present.
    for (const char* field :
         {"ssid", "bssid", "frequency", "signal", "security", "network", "supplicant_state", "ip"}) {
        EXPECT_TRUE(document[field].is_null()) << field;
    }
    // This field is a plain false, not null: not being associated is a known answer.
    EXPECT_EQ(false, document["associated"]);
}

// Byte for byte: the order of the fields, null for each one not known.
TEST(StatusTest, TheJsonDocumentKeepsItsBytes) {
    // hasGateway stays unset, so the ip object is expected with a null gateway inside it, unlike
    // the later records, where the whole object is null.
    IPState ip;
    ip.hasAddress = true;
    const UINT8 address[4] = {198, 18, 12, 148}, netmask[4] = {255, 255, 255, 0}, dns[4] = {198, 18, 12, 53};
    std::memcpy(ip.address, address, 4);
    std::memcpy(ip.netmask, netmask, 4);
    ip.hasDns = true;
    std::memcpy(ip.dns, dns, 4);
    std::ostringstream os;
    // The three records go into one stream, and each has to end in a newline so that they come out
    // one per line.
    printStatusJson(os, linkStatusOf("wlan0", driverLink("02:00:00:00:03:00", "tb-wpa2", true, false),
                                     parseSupplicantStatus(kWpa2), ip));
    wext_link noFreq = driverLink("02:00:00:00:03:00", "\x1b", false, false);
    // A frequency of 0 counts as not known and has to come out as null, not as the number 0.
    noFreq.frequencyMHz = 0;
    // signalDbm still holds -30, so the null in the output depends on this flag alone.
    noFreq.hasSignal = false;
    noFreq.isAdHoc = true;
    printStatusJson(os, linkStatusOf("wlan0", noFreq, parseSupplicantStatus(kScanning), IPState()));
    printStatusJson(
        os, linkStatusOf("wlan0", driverLink("", "", false, false), parseSupplicantStatus(""), IPState()));
    // The JSON writes the security in lower case, wpa2-psk, where the status itself holds
    // WPA2-PSK. In ssid_hex each byte takes two digits: 74 62 2d 77 70 61 32 is tb-wpa2.
    EXPECT_EQ(
        "{\"interface\":\"wlan0\",\"associated\":true,\"ssid\":\"tb-wpa2\",\"ssid_hex\":\"74622d77706132\","
        "\"bssid\":\"02:00:00:00:03:00\",\"frequency\":2412,\"signal\":-30,\"security\":\"wpa2-psk\","
        "\"network\":\"infrastructure\",\"supplicant_state\":\"COMPLETED\",\"ip\":{\"address\":\"198.18.12."
        "148\","
        "\"prefix\":24,\"netmask\":\"255.255.255.0\",\"gateway\":null,\"dns\":\"198.18.12.53\"}}\n"
        "{\"interface\":\"wlan0\",\"associated\":true,\"ssid\":\"\\u001b\",\"ssid_hex\":\"1b\","
        "\"bssid\":\"02:00:00:00:03:00\",\"frequency\":null,\"signal\":null,\"security\":null,\"network\":"
        "\"adhoc\","
        "\"supplicant_state\":\"SCANNING\",\"ip\":null}\n"
        "{\"interface\":\"wlan0\",\"associated\":false,\"ssid\":null,\"ssid_hex\":null,\"bssid\":null,"
        "\"frequency\":null,\"signal\":null,\"security\":null,\"network\":null,\"supplicant_state\":null,"
        "\"ip\":null}\n",
        os.str());
}

// An 802.1X link shows its method and identity, never a secret; another link neither.
TEST(StatusTest, AnEnterpriseLinkShowsItsMethodAndIdentity) {
    // Stands in for the driver, the supplicant and the address lookup, so readLinkStatus runs
    // without a radio. It logs each network field asked for, which lets the test check what was
    // requested as well as what was shown.
    struct Sources : StatusSources {
        std::string reply;
        std::string identity;
        std::vector<std::string> asked;
        bool readDriver(wext_link& link) override {
            // The bssid is the one in the reply below, which makes this the supplicant's link. The
            // key state is left unknown, so WPA2-Enterprise can come only from the reply.
            link = driverLink("02:00:00:00:03:00", "tb-eap", false, false);
            return true;
        }
        bool readSupplicant(std::string& text) override {
            text = reply;
            return true;
        }
        IPState readIP() override { return IPState(); }
        bool readNetworkField(int id, const char* field, std::string& value) override {
            asked.push_back(std::to_string(id) + " " + field);
            value = identity;
            // An empty identity plays a field that could not be read, as in the EAP-TLS row, where
            // the JSON identity is then null.
            return !identity.empty();
        }
    };
    const std::string head =
        "bssid=02:00:00:00:03:00\nfreq=2412\nssid=tb-eap\nid=3\nmode=station\npairwise_cipher=CCMP\n"
        "key_mgmt=WPA2/IEEE 802.1X/EAP\nwpa_state=COMPLETED\nSupplicant PAE state=AUTHENTICATED\n"
        "suppPortStatus=Authorized\nEAP state=SUCCESS\n";
    const struct {
        std::string eapLines;
        std::string identity;
        const char* text;  // "" for no line
        const char* json;
    } cases[] = {
        {"selectedMethod=25 (EAP-PEAP)\nEAP-PEAPv0 Phase2 method=MSCHAPV2\n", "\"alice\"",
         "  802.1X       PEAP, identity \"alice\"\n", "\"eap_method\":\"peap\",\"eap_identity\":\"alice\""},
        {"selectedMethod=21 (EAP-TTLS)\nEAP-TTLS Phase2 method=PAP\n", "626f620a",
         "  802.1X       TTLS-PAP, identity \"bob\\x0a\"\n",
         "\"eap_method\":\"ttls-pap\",\"eap_identity\":\"bob\\u000a\""},
        {"selectedMethod=13 (EAP-TLS)\n", "", "  802.1X       TLS\n",
         "\"eap_method\":\"tls\",\"eap_identity\":null"},
        {"selectedMethod=13 (EAP-TL", "\"x\"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eapLines);
        // A new object for each row keeps the log of one from counting in the next.
        Sources sources;
        sources.reply = head + c.eapLines;
        sources.identity = c.identity;
        LinkStatus status;
        std::string why;
        ASSERT_TRUE(readLinkStatus(sources, "wlan0", status, why));
        std::ostringstream text, json;
        printStatusText(text, status);
        printStatusJson(json, status);
        if (std::string(c.text).empty()) {
            EXPECT_EQ(std::string::npos, text.str().find("802.1X"));
            // Without a method the eap_ keys are left out altogether, not written as null as other
            // unknown fields are.
            EXPECT_EQ(std::string::npos, json.str().find("eap_"));
            EXPECT_TRUE(sources.asked.empty());
            continue;
        }
        // Joining the two lines in one substring also pins the 802.1X line directly below the
        // security line.
        EXPECT_THAT(text.str(), HasSubstr("  security     WPA2-Enterprise\n" + std::string(c.text)));
        EXPECT_THAT(json.str(), HasSubstr(c.json));
        // The 3 comes from id=3 in the reply. Comparing the whole log proves that the identity was
        // asked for once and that no other field, such as a password, was requested.
        EXPECT_EQ(std::vector<std::string>{"3 identity"}, sources.asked);
    }
}

}  // namespace
}  // namespace wificonnect
