// The adapter that also joins WPA-PSK networks: what it tells the supplicant,
// how it reads the join back, the wrong key, the restarts, the switch between
// the supplicant's road and the Wireless Extensions', and the command state
// machine across both; how a join ends when the supplicant fails or the
// engine leaves it, what each ending says, and that nothing of it stays.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "AdapterFixture.h"
#include "EngineTime.h"
#include "FakeBssTable.h"
#include "FakeNetworkBlocks.h"
#include "WiFiCardAdapterWPAPSKImp.h"

namespace wctest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A "BSS <bssid>" request for one access point's element, not a page of the table.
bool isElementRead(const std::string& command) {
    return command.compare(0, 4, "BSS ") == 0 && command.compare(0, 10, "BSS RANGE=") != 0;
}

const char* const TAG = "\"WiFiCardAdapter\"";

// A street of today: a Cyrillic WPA2 home, a mixed WPA/WPA2 café, an
// enterprise network, WPA3 and transition networks, an old WEP one, an open
// one, fast-transition and SHA-256 ones.
const std::string NEIGHBOURHOOD =
    std::string(SCAN_HEADING) +
    apLine("02:00:00:00:00:01", -48, "[WPA2-PSK-CCMP][ESS]", R"(\xd0\x94\xd0\xbe\xd0\xbc)") +
    apLine("02:00:00:00:00:02", -60, "[WPA-PSK-TKIP][WPA2-PSK-CCMP][ESS]", "cafe") +
    apLine("02:00:00:00:00:03", -70, "[WPA2-EAP-CCMP][ESS]", "campus") +
    apLine("02:00:00:00:00:04", -75, "[WPA2-SAE-CCMP][ESS]", "sae-only") +
    apLine("02:00:00:00:00:05", -80, "[WPA2-PSK+SAE-CCMP][ESS]", "transition") +
    apLine("02:00:00:00:00:06", -55, "[WEP][ESS]", "old-wep") +
    apLine("02:00:00:00:00:07", -50, "[ESS]", "open") +
    apLine("02:00:00:00:00:08", -65, "[WPA2-EAP+FT/EAP-CCMP][ESS]", "ft-eap") +
    apLine("02:00:00:00:00:09", -66, "[WPA2-FT/PSK-CCMP][ESS]", "ft-psk") +
    apLine("02:00:00:00:00:0a", -67, "[WPA2-PSK-SHA256-CCMP][ESS]", "psk-sha256");
// Enhanced Open, and an OWE pair: an open network and its hidden OWE side.
const std::string OWE_CAFES = apLine("02:00:00:00:00:0c", -68, "[WPA2-OWE-CCMP][ESS]", "owe") +
                              apLine("02:00:00:00:00:0d", -69, "[OWE-TRANS-OPEN][ESS]", "owe-pair") +
                              apLine("02:00:00:00:00:0e", -69, "[WPA2-OWE-CCMP][OWE-TRANS][ESS]", "");

// The IEEE 802.11 test key ("password" over "IEEE").
const UINT8 KEY[32] = {0xf4, 0x2c, 0x6f, 0xc5, 0x2d, 0xf0, 0xeb, 0xef, 0x9e, 0xbb, 0x4b,
                       0x90, 0xb3, 0x8a, 0x5f, 0x90, 0x2e, 0x83, 0xfe, 0x1b, 0x13, 0x5a,
                       0x70, 0xe2, 0x3a, 0xed, 0x76, 0x2e, 0x97, 0x10, 0xa1, 0x2e};
const char* const KEY_HEX = "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e";
// A password with what would end a quoted value or start another setting, and non-ASCII.
const char* const SAE_PASSWORD = "p\"a\\ss\n key_mgmt NONE \xc3\xa9";
const char* const SAE_PASSWORD_HEX = "7022615c73730a206b65795f6d676d74204e4f4e4520c3a9";

WiFiAuthCmdRequest authRequest(SecurityType security, UINT8 bssidLastByte, const std::string& ssid = "") {
    WiFiAuthCmdRequest request = {};
    request.m_NetworkType = WirelessNetworkType_Infrastructure;
    request.m_SecurityType = security;
    request.m_EncType = security == SecurityType_Open ? EncryptionType_None : EncryptionType_AES;
    const UINT8 bssid[6] = {2, 0, 0, 0, 0, bssidLastByte};
    memcpy(request.m_BSSID, bssid, 6);
    memcpy(request.m_SSID, ssid.data(), std::min<std::size_t>(ssid.size(), sizeof(request.m_SSID)));
    return request;
}

class WPAPSKAdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        wcdouble::resetAdapterSeams();
        // The supplicant's events reach whoever attached to the supplicant of the moment.
        m_blocks.setEventSink([this](const std::string& event) {
            std::lock_guard<std::mutex> lock(m_supplicantMutex);
            if (m_supplicant) {
                m_supplicant->sendEvent(event);
            }
        });
        startSupplicant();
        wpa_console::setControlDirectory(m_socketDir.path().c_str());
        wpa_console::setInterface("eth1");
        wpa_console::setReplyTimeout(5000);
        m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
    }

    void TearDown() override {
        m_adapter.reset();
        Logger::Close();
        replaceSupplicant(nullptr);
        wpa_console::setControlDirectory(nullptr);
    }

    // A supplicant on the socket, afresh: as after a restart. The old one goes
    // first, and its socket with it.
    void startSupplicant() {
        replaceSupplicant(nullptr);
        std::unique_ptr<FakeSupplicant> supplicant(new FakeSupplicant(m_socketDir.path()));
        auto blocks = m_blocks.scanningHandler([this] {
            std::lock_guard<std::mutex> lock(m_scanMutex);
            return m_scanReply;
        });
        supplicant->setHandler([this, blocks](const std::string& command) -> std::string {
            {
                std::lock_guard<std::mutex> lock(m_scanMutex);
                auto bss = m_bssReplies.find(command);
                if (bss != m_bssReplies.end()) {
                    return bss->second;
                }
                if (m_table != nullptr && command.compare(0, 10, "BSS RANGE=") == 0) {
                    return m_table->page(command);
                }
            }
            return m_isAddRefused && command == "ADD_NETWORK" ? "FAIL\n" : blocks(command);
        });
        replaceSupplicant(std::move(supplicant));
    }

    // The old one's thread ends outside the lock: its last events may still be on their way.
    void replaceSupplicant(std::unique_ptr<FakeSupplicant> next) {
        std::unique_ptr<FakeSupplicant> old;
        {
            std::lock_guard<std::mutex> lock(m_supplicantMutex);
            old = std::move(m_supplicant);
            m_supplicant = std::move(next);
        }
    }

    WiFiCardAdapter& adapter() { return *m_adapter; }
    void setScanReply(const std::string& reply) {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_scanReply = reply;
    }
    std::string log() const { return readFile(m_workDir.path() + "/data/log.txt"); }
    std::vector<std::string> commandsSince(std::size_t mark) const {
        std::vector<std::string> all = m_supplicant->commands();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(mark), all.end());
    }
    // What the console sent since `mark`: what the events connection sends
    // without waiting (PING, DETACH, what it queues) arrives when it will.
    std::vector<std::string> consoleCommandsSince(std::size_t mark) const {
        const std::vector<std::pair<std::string, std::string>> all = m_supplicant->received();
        std::set<std::string> listeners;
        for (const auto& command : all) {
            if (command.second == "ATTACH") {
                listeners.insert(command.first);
            }
        }
        std::vector<std::string> console;
        for (std::size_t i = mark; i < all.size(); i++) {
            if (listeners.count(all[i].first) == 0) {
                console.push_back(all[i].second);
            }
        }
        return console;
    }

    std::vector<WiFiScanCmdResult> scan(WiFiCardAdapter& target, const std::string& reply) {
        {
            std::lock_guard<std::mutex> lock(m_scanMutex);
            m_scanReply = reply;
        }
        // A second after the last scan, whose results would stand for a new one.
        if (m_scans++ > 0) {
            wcdouble::advanceSeconds(1);
        }
        EXPECT_EQ(WIFICMD_SUCCESS, target.SendScanCmd(nullptr));
        wcdouble::advanceSeconds(1);
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        EXPECT_EQ(WIFICMD_SUCCESS, target.RecvScanRsp(&results, &count));
        if (count > 0 && results == nullptr) {
            ADD_FAILURE() << "no result array for " << int(count) << " results";
            return {};
        }
        return std::vector<WiFiScanCmdResult>(results, results + count);
    }
    std::vector<WiFiScanCmdResult> scan(const std::string& reply) { return scan(adapter(), reply); }

    // The results of the scan already pending.
    std::vector<WiFiScanCmdResult> scanAgain(const std::string& reply) {
        {
            std::lock_guard<std::mutex> lock(m_scanMutex);
            m_scanReply = reply;
        }
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
        return results != nullptr ? std::vector<WiFiScanCmdResult>(results, results + count)
                                  : std::vector<WiFiScanCmdResult>();
    }

    void setKey() {
        WiFiSetWPAPSKKeyCmdRequest request = {};
        memcpy(request.m_WPAPSKKey, KEY, sizeof(KEY));
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWPAPSKKeyCmd(&request));
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWPAPSKKeyRsp());
    }

    // The engine's whole join of a WPA-PSK network, up to the association.
    void joinWPA(UINT8 bssidLastByte) {
        setKey();
        WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_PSK, bssidLastByte);
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
        m_blocks.associate();
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    }

    // A WPA2 join of the neighbourhood's network with this BSSID, started.
    void startWPA(UINT8 bssidLastByte) {
        setKey();
        WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_PSK, bssidLastByte);
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    }

    // Polls until the join ends, at most `most` times; the polls it took go to *pPolls.
    WiFiCmdResult pollAuth(int most, int* pPolls) {
        WiFiCmdResult result = WIFICMD_WAIT;
        for (*pPolls = 0; *pPolls < most && result == WIFICMD_WAIT; ++*pPolls) {
            result = adapter().RecvAuthRsp();
        }
        return result;
    }

    const FakeNetworkBlocks::Network* block(int id) const {
        static FakeNetworkBlocks::Network found;
        for (const FakeNetworkBlocks::Network& network : m_blocks.networks()) {
            if (network.id == id) {
                found = network;
                return &found;
            }
        }
        return nullptr;
    }

    std::vector<int> ownBlocks() const {
        std::vector<int> ids;
        for (const FakeNetworkBlocks::Network& network : m_blocks.networks()) {
            auto idStr = network.fields.find("id_str");
            if (idStr != network.fields.end() && idStr->second.compare(0, 16, "\"WiFiCardAdapter") == 0) {
                ids.push_back(network.id);
            }
        }
        return ids;
    }

    ScopedWorkingDir m_workDir;
    TempDir m_socketDir;
    FakeNetworkBlocks m_blocks;
    std::mutex m_scanMutex;
    std::string m_scanReply = SCAN_HEADING;
    std::map<std::string, std::string> m_bssReplies;  // by command
    wcsupport::FakeBssTable* m_table = nullptr;       // pages "BSS RANGE=" when set
    int m_scans = 0;
    std::atomic<bool> m_isAddRefused{false};
    std::mutex m_supplicantMutex;
    std::unique_ptr<FakeSupplicant> m_supplicant;
    std::unique_ptr<WiFiCardAdapterWPAPSKImp> m_adapter;
};

TEST_F(WPAPSKAdapterTest, ScanResultsNameTheWPAKindsAndKeepTheBasesReportingForTheRest) {
    struct Expected {
        const char* ssid;
        int authType;  // -1: whatever WiFiCardAdapterImp reports
    } expected[] = {
        {"\xd0\x94\xd0\xbe\xd0\xbc", AuthType_WPA_PSK},
        {"cafe", AuthType_WPA_PSK},
        {"campus", AuthType_WPA_EAP},
        {"sae-only", AuthType_WPA_PSK},
        {"transition", AuthType_WPA_PSK},
        {"old-wep", -1},
        {"open", -1},
        {"ft-eap", AuthType_WPA_EAP},
        {"ft-psk", AuthType_WPA_PSK},
        {"psk-sha256", AuthType_WPA_PSK},
    };
    WiFiCardAdapterImp base;
    const std::vector<WiFiScanCmdResult> baseResults = scan(base, NEIGHBOURHOOD);
    const std::vector<WiFiScanCmdResult> results = scan(NEIGHBOURHOOD);
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), results.size());
    ASSERT_EQ(results.size(), baseResults.size());
    for (std::size_t i = 0; i < results.size(); i++) {
        SCOPED_TRACE(expected[i].ssid);
        EXPECT_STREQ(expected[i].ssid, results[i].m_SSID);
        EXPECT_EQ(0, memcmp(&baseResults[i], &results[i], offsetof(WiFiScanCmdResult, m_AuthType)));
        EXPECT_EQ(expected[i].authType >= 0 ? expected[i].authType : baseResults[i].m_AuthType,
                  results[i].m_AuthType);
    }

    // Missed in one scan, the café is still listed, and still WPA.
    std::string without = NEIGHBOURHOOD;
    const std::string cafeLine =
        apLine("02:00:00:00:00:02", -60, "[WPA-PSK-TKIP][WPA2-PSK-CCMP][ESS]", "cafe");
    without.erase(without.find(cafeLine), cafeLine.size());
    const std::vector<WiFiScanCmdResult> again = scan(without);
    ASSERT_EQ(results.size(), again.size());
    EXPECT_STREQ("cafe", again[1].m_SSID);
    EXPECT_EQ(AuthType_WPA_PSK, again[1].m_AuthType);

    // The enterprise network reconfigured as open is reported as the base reports it.
    std::string reconfigured = NEIGHBOURHOOD;
    const std::string campusFlags = "[WPA2-EAP-CCMP][ESS]\tcampus";
    reconfigured.replace(reconfigured.find(campusFlags), campusFlags.size(), "[ESS]\tcampus");
    const std::vector<WiFiScanCmdResult> reopened = scan(reconfigured);
    ASSERT_EQ(results.size(), reopened.size());
    EXPECT_STREQ("campus", reopened[2].m_SSID);
    EXPECT_EQ(AuthType_None, reopened[2].m_AuthType);
}

TEST_F(WPAPSKAdapterTest, AWPA2JoinAddsSelectsAndReadsBackTheNetworkWithTheKeyOnlyAsItsPsk) {
    scan(NEIGHBOURHOOD);
    const std::size_t mark = m_supplicant->commands().size();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    setKey();
    WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_PSK, 1, "engine-name");
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    EXPECT_THAT(
        commandsSince(mark),
        ElementsAre("LIST_NETWORKS", "STATUS", "ADD_NETWORK", "SET_NETWORK 0 ssid d094d0bed0bc",
                    "SET_NETWORK 0 bssid_hint 02:00:00:00:00:01", "SET_NETWORK 0 key_mgmt WPA-PSK",
                    "SET_NETWORK 0 ieee80211w 1", "SET_NETWORK 0 proto RSN",
                    "SET_NETWORK 0 bgscan \"simple:10:-65:300\"", std::string("SET_NETWORK 0 id_str ") + TAG,
                    std::string("SET_NETWORK 0 psk ") + KEY_HEX, "ATTACH", "SELECT_NETWORK 0 freq=2412"));
    EXPECT_EQ(0, wcdouble::disassociateCalls()) << "nothing is written to the driver: the supplicant owns it";
    EXPECT_TRUE(wcdouble::wext().ssids.empty());
    EXPECT_TRUE(wcdouble::wext().keys.empty());

    // Completed in the middle of the second poll: seen there, not half a second later.
    m_blocks.associateAtStatus(8);
    const std::uint64_t slept = wcdouble::clock().sleptMicroseconds;
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    EXPECT_EQ(700000u, wcdouble::clock().sleptMicroseconds - slept);
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp()) << "the join is over";

    // The rest of the engine's sequence runs on the base, as for WEP.
    WiFiAssocCmdRequest assoc = {};
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendAssocCmd(&assoc));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAssocRsp());
    WiFiIPConfig* config = nullptr;
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_NE(nullptr, config);
    EXPECT_EQ(1, wcdouble::dhcp().renewCalls);

    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    std::size_t withKey = 0;
    for (const std::string& command : m_supplicant->commands()) {
        withKey += countOf(command, KEY_HEX);
    }
    EXPECT_EQ(1u, withKey);
    const std::string keyBytes(reinterpret_cast<const char*>(KEY), sizeof(KEY));
    for (const std::string& text : {log(), out, err}) {
        EXPECT_EQ(0u, countOf(text, KEY_HEX));
        EXPECT_EQ(0u, countOf(text, keyBytes));
        EXPECT_EQ(0u, countOf(text, std::string(KEY_HEX).substr(0, 16)));
    }
    EXPECT_EQ(1u, countOf(log(), "setSSID: \xd0\x94\xd0\xbe\xd0\xbc, length: 6 \n"));
}

TEST_F(WPAPSKAdapterTest, TheRequestDecidesProtocolNameAndHiddenScan) {
    struct Case {
        const char* name;
        SecurityType security;
        bool isHidden;
        UINT8 bssidLastByte;
        std::string requestSSID;
        std::vector<std::string> settings;  // SET_NETWORK fields between ssid and id_str
        std::string ssidHex;
    } cases[] = {
        {"WPA takes WPA or WPA2",
         SecurityType_WPA_PSK,
         false,
         2,
         "",
         {"bssid_hint 02:00:00:00:00:02", "key_mgmt WPA-PSK", "ieee80211w 1", "proto WPA RSN"},
         "63616665"},
        {"hidden, by the request's 32-byte name",
         SecurityType_WPA2_PSK,
         true,
         0x0b,
         "\xd0\xa1\xd0\xba\xd1\x80\xd1\x8b\xd1\x82\xd0\xb0\xd1\x8f \xd1\x81\xd0\xb5\xd1\x82\xd1\x8c "
         "\xe2\x98\x95 2.4G",
         // Not in the scan: every key management a pre-shared key serves.
         {"bssid_hint 02:00:00:00:00:0b", "key_mgmt WPA-PSK WPA-PSK-SHA256 FT-PSK", "ieee80211w 1",
          "proto RSN", "scan_ssid 1"},
         "d0a1d0bad180d18bd182d0b0d18f20d181d0b5d182d18c20e2989520322e3447"},
    };
    scan(NEIGHBOURHOOD);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKey();
        const std::size_t mark = m_supplicant->commands().size();
        WiFiAuthCmdRequest request = authRequest(c.security, c.bssidLastByte, c.requestSSID);
        request.m_isHidden = c.isHidden ? TRUE : FALSE;
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));

        std::vector<std::string> settings;
        std::string ssid;
        for (const std::string& command : commandsSince(mark)) {
            const std::string prefix = "SET_NETWORK ";
            if (command.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const std::string setting = command.substr(command.find(' ', prefix.size()) + 1);
            if (setting.compare(0, 5, "ssid ") == 0) {
                ssid = setting.substr(5);
            } else if (setting.compare(0, 4, "psk ") != 0 && setting.compare(0, 7, "id_str ") != 0 &&
                       setting.compare(0, 7, "bgscan ") != 0) {  // the block settings' own table has it
                settings.push_back(setting);
            }
        }
        EXPECT_EQ(c.ssidHex, ssid);
        EXPECT_THAT(settings, ElementsAreArray(c.settings));
        m_blocks.associate();
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    }
    EXPECT_EQ(1u, m_blocks.networks().size()) << "each join replaces the network block of the one before";
}

// The block asks for what the access point offers and the secrets at hand
// can do: SAE first where both are offered, protected management frames
// optional beside a pre-shared key and required for SAE alone and OWE. Each
// secret goes as its own value, in hexadecimal, and nowhere else.
TEST_F(WPAPSKAdapterTest, TheBlockTakesWhatTheAccessPointOffersThatTheSecretsCanJoin) {
    enum Secrets { Key, Password, Both, None };
    struct Case {
        const char* name;
        UINT8 bssidLastByte;
        SecurityType security;
        Secrets secrets;
        const char* keyMgmt;  // nullptr: refused at once
        const char* ieee80211w;
        bool isBSSIDSet;
        JoinVerdict refusal;
    } cases[] = {
        {"WPA2-PSK", 1, SecurityType_WPA2_PSK, Both, "WPA-PSK", "1", true, {}},
        {"transition, with the password", 5, SecurityType_WPA2_PSK, Both, "WPA-PSK SAE", "1", true, {}},
        {"transition, the key alone", 5, SecurityType_WPA2_PSK, Key, "WPA-PSK", "1", true, {}},
        {"SAE only", 4, SecurityType_WPA2_PSK, Both, "SAE", "2", true, {}},
        {"SAE only, the password alone", 4, SecurityType_WPA2_PSK, Password, "SAE", "2", true, {}},
        {"fast transition only", 9, SecurityType_WPA2_PSK, Key, "FT-PSK", "1", true, {}},
        {"SHA-256 only", 0x0a, SecurityType_WPA2_PSK, Key, "WPA-PSK-SHA256", "1", true, {}},
        {"OWE, asked open", 0x0c, SecurityType_Open, None, "OWE", "2", true, {}},
        {"an OWE pair's open side, asked open", 0x0d, SecurityType_Open, None, "OWE", "2", false, {}},
        {"SAE only, the key alone", 4, SecurityType_WPA2_PSK, Key, nullptr, nullptr, false,
         JoinVerdict::NeedsPassword},
        {"802.1X", 3, SecurityType_WPA2_PSK, Both, nullptr, nullptr, false, JoinVerdict::NotOffered},
    };
    // OWE needs no secret: the engine joins it as an open network.
    const std::vector<WiFiScanCmdResult> results = scan(NEIGHBOURHOOD + OWE_CAFES);
    ASSERT_EQ(13u, results.size());
    for (std::size_t i = 10; i < results.size(); i++) {
        EXPECT_EQ(AuthType_None, results[i].m_AuthType) << i;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.secrets == Key || c.secrets == Both) {
            setKey();
        }
        if (c.secrets == Password || c.secrets == Both) {
            ASSERT_TRUE(m_adapter->SetSAEPassword(SAE_PASSWORD, strlen(SAE_PASSWORD)));
        }
        const std::size_t mark = m_supplicant->commands().size();
        WiFiAuthCmdRequest request = authRequest(c.security, c.bssidLastByte);
        if (c.keyMgmt == nullptr) {
            EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&request));
            EXPECT_EQ(c.refusal, m_adapter->GetJoinVerdict());
            EXPECT_TRUE(consoleCommandsSince(mark).empty()) << "nothing reaches the supplicant";
            continue;
        }
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        std::map<std::string, std::string> fields;
        for (const std::string& command : commandsSince(mark)) {
            const std::string prefix = "SET_NETWORK ";
            if (command.compare(0, prefix.size(), prefix) == 0) {
                const std::string setting = command.substr(command.find(' ', prefix.size()) + 1);
                fields[setting.substr(0, setting.find(' '))] = setting.substr(setting.find(' ') + 1);
            }
        }
        EXPECT_EQ(c.keyMgmt, fields["key_mgmt"]);
        EXPECT_EQ(c.ieee80211w, fields["ieee80211w"]);
        EXPECT_EQ(c.isBSSIDSet, fields.count("bssid_hint") == 1);
        const bool isKeyUsed = std::string(c.keyMgmt).find("PSK") != std::string::npos;
        const bool isPasswordUsed = std::string(c.keyMgmt).find("SAE") != std::string::npos;
        EXPECT_EQ(isKeyUsed ? KEY_HEX : "", fields["psk"]);
        EXPECT_EQ(isPasswordUsed ? SAE_PASSWORD_HEX : "", fields["sae_password"]);
        EXPECT_TRUE(wcdouble::wext().ssids.empty()) << "the driver is the supplicant's";
        m_blocks.associate();
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& text : {log(), out, err}) {
        EXPECT_EQ(0u, countOf(text, KEY_HEX));
        EXPECT_EQ(0u, countOf(text, SAE_PASSWORD_HEX));
        EXPECT_EQ(0u, countOf(text, SAE_PASSWORD));
    }
}

// 802.1X: the credentials come through SetEAPCredentials, the key pair
// takes them into the join, each secret goes as its own hexadecimal value
// and nowhere else, and a join that could not check the server never
// reaches the supplicant.
TEST_F(WPAPSKAdapterTest, AnEnterpriseJoinSendsItsCredentialsOnlyAsTheirOwnValues) {
    const char* const password = "p\"w\n eap NONE";
    const char* const passwordHex = "7022770a20656170204e4f4e45";
    const char* const passphrase = "k\\ey'";
    const char* const passphraseHex = "6b5c657927";
    supplicant_block::EAPConfig peap;
    peap.identity = "alice";
    peap.check = supplicant_block::ServerCheck_SystemStore;
    peap.domain = "radius.campus.example";
    supplicant_block::EAPConfig tls = peap;
    tls.method = supplicant_block::EAPMethod_TLS;
    tls.check = supplicant_block::ServerCheck_Pin;
    tls.pin = std::string(64, '0');
    tls.clientCert = "/etc/me.pem";
    tls.privateKey = "/etc/me.key";
    supplicant_block::EAPConfig unchecked = peap;
    unchecked.check = supplicant_block::ServerCheck_SystemStore;
    unchecked.domain.clear();
    enum Credentials { Given, NotGiven };
    const struct {
        const char* name;
        Credentials credentials;
        supplicant_block::EAPConfig config;
        const char* password;
        const char* passphrase;
        WiFiCmdResult keyPair;
        JoinVerdict refusal;  // Unknown: the join goes on
        const char* eap;
    } cases[] = {
        {"PEAP", Given, peap, password, nullptr, WIFICMD_SUCCESS, JoinVerdict::Unknown, "PEAP"},
        {"EAP-TLS with a passphrase", Given, tls, nullptr, passphrase, WIFICMD_SUCCESS, JoinVerdict::Unknown,
         "TLS"},
        {"the system's CAs without a domain", Given, unchecked, password, nullptr, WIFICMD_FAILED,
         JoinVerdict::NoServerCheck, nullptr},
        {"no credentials", NotGiven, peap, nullptr, nullptr, WIFICMD_FAILED, JoinVerdict::Unknown, nullptr},
    };
    scan(NEIGHBOURHOOD);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.credentials == Given) {
            ASSERT_TRUE(m_adapter->SetEAPCredentials(c.config, c.password,
                                                     c.password ? strlen(c.password) : 0, c.passphrase,
                                                     c.passphrase ? strlen(c.passphrase) : 0));
        }
        const std::size_t mark = m_supplicant->commands().size();
        WiFiSetWPAEAPKeyCmdRequest eapKey;
        ASSERT_EQ(c.keyPair, adapter().SendSetWPAEAPKeyCmd(&eapKey));
        if (c.keyPair != WIFICMD_SUCCESS) {
            if (c.refusal != JoinVerdict::Unknown) {
                EXPECT_EQ(c.refusal, m_adapter->GetJoinVerdict());
            }
            WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_EAP, 3);
            EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&request));
            EXPECT_EQ(JoinVerdict::NeedsEAPCredentials, m_adapter->GetJoinVerdict());
            EXPECT_TRUE(consoleCommandsSince(mark).empty()) << "nothing reaches the supplicant";
            continue;
        }
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWPAEAPKeyRsp());
        WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_EAP, 3);
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        std::map<std::string, std::string> fields;
        for (const std::string& command : commandsSince(mark)) {
            const std::string prefix = "SET_NETWORK ";
            if (command.compare(0, prefix.size(), prefix) == 0) {
                const std::string setting = command.substr(command.find(' ', prefix.size()) + 1);
                fields[setting.substr(0, setting.find(' '))] = setting.substr(setting.find(' ') + 1);
            }
        }
        EXPECT_EQ("WPA-EAP", fields["key_mgmt"]);
        EXPECT_EQ(c.eap, fields["eap"]);
        EXPECT_EQ(c.password ? passwordHex : "", fields["password"]);
        EXPECT_EQ(c.passphrase ? passphraseHex : "", fields["private_key_passwd"]);
        m_blocks.associate();
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
        // The credentials served that one join.
        EXPECT_EQ(WIFICMD_FAILED, adapter().SendSetWPAEAPKeyCmd(&eapKey));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& text : {log(), out, err}) {
        for (const char* secret : {password, passwordHex, passphrase, passphraseHex}) {
            EXPECT_EQ(0u, countOf(text, secret));
        }
    }
}

// A probe sends no credential: its block trusts nothing, the chain comes
// from the events, and the block goes once the supplicant has stopped at it.
TEST_F(WPAPSKAdapterTest, AProbeReadsTheServersChainAndLeavesNothingBehind) {
    scan(NEIGHBOURHOOD);
    supplicant_block::EAPConfig probe;
    probe.identity = "anonymous";
    probe.check = supplicant_block::ServerCheck_Probe;
    ASSERT_TRUE(m_adapter->SetEAPCredentials(probe, nullptr, 0, nullptr, 0));
    WiFiSetWPAEAPKeyCmdRequest eapKey;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWPAEAPKeyCmd(&eapKey));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWPAEAPKeyRsp());
    const std::size_t mark = m_supplicant->commands().size();
    WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_EAP, 3);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    bool isProbeSet = false;
    for (const std::string& command : commandsSince(mark)) {
        EXPECT_EQ(std::string::npos, command.find(" password")) << command;
        isProbeSet = isProbeSet || command.find(" ca_cert 70726f62653a2f2f") != std::string::npos;
    }
    EXPECT_TRUE(isProbeSet);
    const std::string hash(64, 'd');
    m_supplicant->sendEvent("CTRL-EVENT-EAP-STARTED EAP authentication started");
    m_supplicant->sendEvent("CTRL-EVENT-EAP-METHOD EAP vendor 0 method 25 (PEAP) selected");
    m_supplicant->sendEvent("CTRL-EVENT-EAP-PEER-CERT depth=0 subject='/CN=radius.campus' hash=" + hash);
    m_supplicant->sendEvent("CTRL-EVENT-EAP-PEER-ALT depth=0 DNS:radius.campus");
    m_supplicant->sendEvent(
        "CTRL-EVENT-EAP-TLS-CERT-ERROR reason=8 depth=0 subject='/CN=radius.campus' err='Server certificate "
        "chain probe'");
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp());
    EXPECT_EQ(JoinVerdict::ServerChainRead, m_adapter->GetJoinVerdict());
    ASSERT_EQ(1u, m_adapter->GetServerChain().size());
    EXPECT_EQ(hash, m_adapter->GetServerChain()[0].sha256);
    EXPECT_EQ(std::vector<std::string>{"radius.campus"}, m_adapter->GetServerChain()[0].dnsNames);
    EXPECT_TRUE(ownBlocks().empty());
}

TEST_F(WPAPSKAdapterTest, AWrongKeyEndsTheJoinOnceTheSupplicantDisablesTheNetwork) {
    scan(NEIGHBOURHOOD);
    setKey();
    WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_PSK, 1);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));

    // The supplicant's verdict comes about 4 s after the selection: between
    // the 9th poll and the 10th, which would otherwise restart the attempt.
    for (int poll = 1; poll <= 9; poll++) {
        ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp()) << "poll " << poll;
    }
    // Heard at the first look after it, from the supplicant's event.
    m_blocks.rejectKey();
    const std::size_t mark = m_supplicant->commands().size();
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp());
    EXPECT_THAT(consoleCommandsSince(mark), ElementsAre("STATUS", "DISCONNECT", "REMOVE_NETWORK 0"));
    EXPECT_EQ(1u, countOf(log(), "network 0 disabled by the supplicant, reason WRONG_KEY \n"));
    EXPECT_EQ(
        1u, countOf(log(), "join of network 0 failed: the key was rejected (the 4-way handshake failed) \n"));
    EXPECT_EQ(JoinVerdict::WrongKey, m_adapter->GetJoinVerdict());
    EXPECT_EQ(0u, countOf(log(), "Repeat auth"));
    EXPECT_TRUE(m_blocks.networks().empty());
    EXPECT_TRUE(m_blocks.isDisconnected()) << "the supplicant would try the wrong key again and again";

    // The adapter is free again; the key went to the supplicant and is gone here.
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp());
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&request));
    EXPECT_EQ(1u, countOf(log(), "no pre-shared key: SendSetWPAPSKKeyCmd must come first \n"));
    joinWPA(1);
}

TEST_F(WPAPSKAdapterTest, AnAttemptIsSelectedAgainEveryFiveSecondsWithoutAddingANetwork) {
    wcdouble::resetClock(1000);
    scan(NEIGHBOURHOOD);
    setKey();
    WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_PSK, 2);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
    const std::size_t mark = m_supplicant->commands().size();

    for (int poll = 1; poll <= 9; poll++) {
        EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp()) << "poll " << poll;
    }
    EXPECT_EQ(0u, countOf(log(), "Repeat auth"));
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    EXPECT_EQ(1u, countOf(log(), "GET_SECONDS = 1006. startAuth = 1001 Repeat auth \n"));
    for (int poll = 1; poll <= 10; poll++) {
        EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    }
    EXPECT_EQ(1u, countOf(log(), "GET_SECONDS = 1011. startAuth = 1006 Repeat auth \n"));
    EXPECT_EQ(10000000u, wcdouble::clock().sleptMicroseconds);

    std::vector<std::string> sent = commandsSince(mark);
    EXPECT_EQ(2, std::count(sent.begin(), sent.end(), "SELECT_NETWORK 0"));
    EXPECT_EQ(100, std::count(sent.begin(), sent.end(), "STATUS")) << "five looks in each half-second poll";
    EXPECT_EQ(0, std::count(sent.begin(), sent.end(), "ADD_NETWORK"));
    EXPECT_EQ(0, wcdouble::disassociateCalls()) << "a restart leaves the driver to the supplicant";

    m_blocks.associate();
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
}

// Every kind of network is a block of the supplicant's: nothing reaches the
// driver, and a key appears only as its own value, never in the log.
TEST_F(WPAPSKAdapterTest, EveryKindOfNetworkIsABlockWithItsOwnSettings) {
    const std::string street = NEIGHBOURHOOD + OWE_CAFES +
                               apLine("02:00:00:00:00:0f", -40, "[WEP][ESS]", "wep104") +
                               std::string("6a:11:22:33:44:55\t2437\t-40\t[IBSS]\tcell\n");
    const UINT8 KEY13[13] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc};
    const struct {
        const char* name;
        SecurityType security;
        EncryptionType encryption;
        UINT8 bssid;  // 0: the ad hoc cell
        bool isHidden;
        bool isAdHoc;
        UINT8 keySize;  // 0: 5 bytes, 1: 13, 2: 26 hexadecimal digits; 9: no key
        std::vector<std::string> settings;
    } cases[] = {
        {"open",
         SecurityType_Open,
         EncryptionType_None,
         7,
         false,
         false,
         9,
         {"ssid 6f70656e", "bssid_hint 02:00:00:00:00:07", "key_mgmt NONE"}},
        {"WEP-40, open system",
         SecurityType_Open,
         EncryptionType_WEP,
         6,
         false,
         false,
         0,
         {"ssid 6f6c642d776570", "bssid_hint 02:00:00:00:00:06", "key_mgmt NONE", "wep_tx_keyidx 0",
          "auth_alg OPEN", "wep_key0 4b70372371"}},
        {"WEP-104 from hex, either",
         SecurityType_Both,
         EncryptionType_WEP,
         0x0f,
         false,
         false,
         1,
         {"ssid 776570313034", "bssid_hint 02:00:00:00:00:0f", "key_mgmt NONE", "wep_tx_keyidx 0",
          "auth_alg OPEN SHARED", "wep_key0 00112233445566778899aabbcc"}},
        {"shared key",
         SecurityType_Shared_WEP,
         EncryptionType_WEP,
         6,
         false,
         false,
         0,
         {"ssid 6f6c642d776570", "bssid_hint 02:00:00:00:00:06", "key_mgmt NONE", "wep_tx_keyidx 0",
          "auth_alg SHARED", "wep_key0 4b70372371"}},
        {"hidden",
         SecurityType_Open,
         EncryptionType_None,
         0x20,
         true,
         false,
         9,
         {"ssid 68696464656e", "bssid_hint 02:00:00:00:00:20", "key_mgmt NONE", "scan_ssid 1"}},
        {"ad hoc",
         SecurityType_Open,
         EncryptionType_None,
         0,
         false,
         true,
         9,
         {"ssid 63656c6c", "key_mgmt NONE", "mode 1", "frequency 2437"}},
        {"OWE",
         SecurityType_Open,
         EncryptionType_None,
         0x0c,
         false,
         false,
         9,
         {"ssid 6f7765", "bssid_hint 02:00:00:00:00:0c", "key_mgmt OWE", "ieee80211w 2", "proto RSN"}},
    };
    scan(street);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keySize != 9) {
            WiFiSetWEPKeyCmdRequest wep = {};
            wep.m_KeySize = c.keySize;
            const char* const hexText = "00112233445566778899aabbcc";
            if (c.keySize == 2) {
                memcpy(wep.m_WEPKey, hexText, strlen(hexText));
            } else {
                memcpy(wep.m_WEPKey, c.keySize == 0 ? reinterpret_cast<const UINT8*>("Kp7#q") : KEY13,
                       c.keySize == 0 ? 5 : 13);
            }
            ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&wep));
            ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
        }
        WiFiAuthCmdRequest request = authRequest(c.security, c.bssid, c.isHidden ? "hidden" : "");
        request.m_EncType = c.encryption;
        request.m_isHidden = c.isHidden ? TRUE : FALSE;
        if (c.isAdHoc) {
            const UINT8 cell[6] = {0x6a, 0x11, 0x22, 0x33, 0x44, 0x55};
            memcpy(request.m_BSSID, cell, 6);
            request.m_NetworkType = WirelessNetworkType_AdHoc;
        }
        const std::size_t mark = m_supplicant->commands().size();
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        std::vector<std::string> settings;
        for (const std::string& command : commandsSince(mark)) {
            const std::string prefix = "SET_NETWORK " + std::to_string(ownBlocks().back()) + " ";
            if (command.compare(0, prefix.size(), prefix) == 0 &&
                command.find(" id_str ") == std::string::npos &&
                command.find(" priority ") == std::string::npos &&
                command.find(" bgscan ") == std::string::npos) {  // the block settings' own table has it
                settings.push_back(command.substr(prefix.size()));
            }
        }
        EXPECT_THAT(settings, ElementsAreArray(c.settings));
        m_blocks.associate();
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
        EXPECT_EQ(JoinVerdict::Joined, m_adapter->GetJoinVerdict());
        const std::string text = log();
        EXPECT_EQ(0u, countOf(text, "4b70372371"));
        EXPECT_EQ(0u, countOf(text, "Kp7#q"));
        EXPECT_EQ(0u, countOf(text, "00112233445566778899aabbcc"));
    }
    EXPECT_EQ(0, wcdouble::disassociateCalls());
    EXPECT_TRUE(wcdouble::wext().ssids.empty());
    EXPECT_TRUE(wcdouble::wext().keys.empty());
    EXPECT_EQ(1u, ownBlocks().size()) << "each join took the one before away";
}

// Asked for one access point, the block is locked to it: no roaming.
TEST_F(WPAPSKAdapterTest, ALockedJoinNamesTheBSSIDItself) {
    scan(NEIGHBOURHOOD);
    m_adapter->SetBSSIDLock(TRUE);
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    const std::size_t mark = m_supplicant->commands().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&open));
    const std::vector<std::string> sent = commandsSince(mark);
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "SET_NETWORK 0 bssid 02:00:00:00:00:07"));
}

TEST_F(WPAPSKAdapterTest, AnEarlierRunsNetworkIsRemovedAndForeignOnesAreKept) {
    const int earlier = m_blocks.add({{"ssid", "\"cafe\""}, {"id_str", TAG}});
    const int foreign = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
    const int plain = m_blocks.add({{"ssid", "\"lab\""}});
    scan(NEIGHBOURHOOD);

    const std::size_t mark = m_supplicant->commands().size();
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&open));
    const std::vector<std::string> sent = commandsSince(mark);
    ASSERT_LE(6u, sent.size());
    EXPECT_THAT(
        std::vector<std::string>(sent.begin(), sent.begin() + 6),
        ElementsAre("LIST_NETWORKS", "GET_NETWORK 0 id_str", "GET_NETWORK 1 id_str", "GET_NETWORK 2 id_str",
                    "DISCONNECT", "REMOVE_NETWORK " + std::to_string(earlier)));
    std::vector<int> left;
    for (const FakeNetworkBlocks::Network& network : m_blocks.networks()) {
        left.push_back(network.id);
    }
    EXPECT_THAT(left, ElementsAre(foreign, plain, 3));
}

// Leaving: the supplicant disconnects and loses the blocks of ours, whichever
// run added them; its own blocks stay as they were, and where it was free to
// connect before our join (our block says so) it is told to reconnect. The
// driver is not touched; the lease is given up.
TEST_F(WPAPSKAdapterTest, LeavingRemovesOnlyOurBlocksAndLeavesTheSupplicantAsFound) {
    const struct {
        const char* name;
        const char* idStr;
        bool isReconnected;
    } cases[] = {{"it was told to stay disconnected", "\"WiFiCardAdapter\"", false},
                 {"it was free to connect", "\"WiFiCardAdapter+\"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_blocks.clear();
        const int foreign = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
        const int ours = m_blocks.add({{"ssid", "\"cafe\""}, {"id_str", c.idStr}});
        const std::vector<FakeNetworkBlocks::Network> before = m_blocks.networks();
        const int releases = wcdouble::dhcp().releaseCalls;
        const std::size_t mark = m_supplicant->commands().size();
        UINT8 bssid[6] = {2, 0, 0, 0, 0, 1};
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendDeauthCmd(bssid));
        std::vector<std::string> expected = {"STATUS",
                                             "LIST_NETWORKS",
                                             "GET_NETWORK " + std::to_string(foreign) + " id_str",
                                             "GET_NETWORK " + std::to_string(ours) + " id_str",
                                             "DISCONNECT",
                                             "REMOVE_NETWORK " + std::to_string(ours)};
        if (c.isReconnected) {
            expected.push_back("RECONNECT");
        }
        EXPECT_THAT(commandsSince(mark), ElementsAreArray(expected));
        ASSERT_EQ(1u, m_blocks.networks().size());
        EXPECT_EQ(foreign, m_blocks.networks()[0].id);
        EXPECT_EQ(before[0].fields, m_blocks.networks()[0].fields);
        EXPECT_EQ(before[0].isEnabled, m_blocks.networks()[0].isEnabled);
        EXPECT_TRUE(wcdouble::wext().requests.empty());
        EXPECT_EQ(releases + 1, wcdouble::dhcp().releaseCalls);
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvDeauthRsp());
        EXPECT_EQ(WIFICMD_FAILED, adapter().RecvDeauthRsp()) << "nothing pending any more";
    }
    EXPECT_THAT(log(), HasSubstr("\nWiFiCardAdapterSupplicantImp::SendDeauthCmd begin. \n \n"));
}

// A leave that could not take every step says so.
TEST_F(WPAPSKAdapterTest, ALeaveThatMissedAStepFails) {
    wcdouble::dhcp().releaseResult = false;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendDeauthCmd(nullptr));
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvDeauthRsp());
    EXPECT_THAT(log(), HasSubstr("the address was not given up \n"));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr)) << "the adapter is free again";
}

TEST_F(WPAPSKAdapterTest, AFailedScanReadStaysPendingAsInTheBase) {
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    wcdouble::advanceSeconds(1);
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_scanReply = "FAIL\n";
    }
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 7;
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, results);
    WiFiSetWPAPSKKeyCmdRequest psk = {};
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendSetWPAPSKKeyCmd(&psk));
    EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendScanCmd(nullptr));

    const std::vector<WiFiScanCmdResult> listed = scanAgain(NEIGHBOURHOOD);
    ASSERT_EQ(10u, listed.size());
    EXPECT_EQ(AuthType_WPA_PSK, listed[0].m_AuthType);
}

// Each situation leaves one command pending; every other command is refused
// without a word to the supplicant or the log, and the pending one goes on.
// (A WPA2 join is left, not kept, when the engine sends another command: see
// TheEngineLeavingAJoinLeavesNothingOfItInTheSupplicant.)
TEST_F(WPAPSKAdapterTest, OneCommandIsPendingAtATimeAcrossBothRoads) {
    enum Call {
        SendScan,
        SendWEPKey,
        SendWPAPSKKey,
        SendAuthWPA2,
        SendAuthOpen,
        SendAssoc,
        SendIPConfig,
        SendDeauth,
        RecvScan,
        RecvWEPKey,
        RecvWPAPSKKey,
        RecvAuth,
        RecvAssoc,
        RecvIPConfig,
        RecvDeauth,
        CallCount
    };
    struct Situation {
        const char* name;
        Call send;
        Call recv;
    } situations[] = {
        {"WPA key pending", SendWPAPSKKey, RecvWPAPSKKey},
        {"WPA2 join pending", SendAuthWPA2, RecvAuth},
        {"scan pending", SendScan, RecvScan},
        {"open join pending", SendAuthOpen, RecvAuth},
        {"WEP key pending", SendWEPKey, RecvWEPKey},
        {"IP configuration pending", SendIPConfig, RecvIPConfig},
        {"leave pending", SendDeauth, RecvDeauth},
    };
    auto call = [this](Call which) -> WiFiCmdResult {
        WiFiSetWEPKeyCmdRequest wep = {};
        WiFiSetWPAPSKKeyCmdRequest psk = {};
        memcpy(psk.m_WPAPSKKey, KEY, sizeof(KEY));
        WiFiAuthCmdRequest wpa2 = authRequest(SecurityType_WPA2_PSK, 1);
        WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
        WiFiAssocCmdRequest assoc = {};
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        WiFiIPConfig* config = nullptr;
        switch (which) {
            case SendScan:
                return adapter().SendScanCmd(nullptr);
            case SendWEPKey:
                return adapter().SendSetWEPKeyCmd(&wep);
            case SendWPAPSKKey:
                return adapter().SendSetWPAPSKKeyCmd(&psk);
            case SendAuthWPA2:
                return adapter().SendAuthCmd(&wpa2);
            case SendAuthOpen:
                return adapter().SendAuthCmd(&open);
            case SendAssoc:
                return adapter().SendAssocCmd(&assoc);
            case SendIPConfig:
                return adapter().SendIPConfigCmd(nullptr);
            case SendDeauth:
                return adapter().SendDeauthCmd(nullptr);
            case RecvScan:
                return adapter().RecvScanRsp(&results, &count);
            case RecvWEPKey:
                return adapter().RecvSetWEPKeyRsp();
            case RecvWPAPSKKey:
                return adapter().RecvSetWPAPSKKeyRsp();
            case RecvAuth:
                return adapter().RecvAuthRsp();
            case RecvAssoc:
                return adapter().RecvAssocRsp();
            case RecvIPConfig:
                return adapter().RecvIPConfigRsp(&config, FALSE);
            case RecvDeauth:
                return adapter().RecvDeauthRsp();
            default:
                return WIFICMD_NOT_SUPPORTED;
        }
    };
    setScanReply(NEIGHBOURHOOD);
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
        scan(NEIGHBOURHOOD);
        if (s.send == SendAuthWPA2) {
            ASSERT_EQ(WIFICMD_SUCCESS, call(SendWPAPSKKey));
            ASSERT_EQ(WIFICMD_SUCCESS, call(RecvWPAPSKKey));
        }
        ASSERT_EQ(WIFICMD_SUCCESS, call(s.send));

        for (int c = 0; c < CallCount; c++) {
            if (c == s.recv) {
                continue;
            }
            const bool isSend = c < RecvScan;
            const bool isSamePair =
                c == s.send || (s.recv == RecvAuth && (c == SendAuthWPA2 || c == SendAuthOpen));
            if ((s.send == SendAuthWPA2 || s.send == SendAuthOpen) && isSend && !isSamePair) {
                continue;
            }
            SCOPED_TRACE("call " + std::to_string(c));
            const std::size_t commands = m_supplicant->commands().size();
            const std::size_t logSize = log().size();
            EXPECT_EQ(isSend && isSamePair ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED,
                      call(static_cast<Call>(c)));
            EXPECT_EQ(commands, m_supplicant->commands().size());
            EXPECT_EQ(logSize, log().size());
        }
        // The operations without a pair answer as the base does, whatever is pending.
        BOOL mode = TRUE;
        EXPECT_EQ(WIFICMD_NOT_SUPPORTED, adapter().SetWiFiMode(&mode));
        EXPECT_EQ(Executing_ReceiveIdle, adapter().GetCurrState());
        // The 802.1X key pair is a pair like the others (a join it would end, as they do).
        if (s.send != SendAuthWPA2 && s.send != SendAuthOpen) {
            WiFiSetWPAEAPKeyCmdRequest eap;
            const std::size_t commands = m_supplicant->commands().size();
            EXPECT_EQ(WIFICMD_FAILED, adapter().SendSetWPAEAPKeyCmd(&eap));
            EXPECT_EQ(commands, m_supplicant->commands().size());
        }

        m_blocks.associate();
        // A leave ends once the driver reports no association; every other pair once it reports one.
        wcdouble::wext().isAssociated = s.recv != RecvDeauth;
        wcdouble::advanceSeconds(1);
        EXPECT_EQ(WIFICMD_SUCCESS, call(s.recv)) << "the pending command goes on";
        wcdouble::wext().isAssociated = false;
        EXPECT_EQ(WIFICMD_SUCCESS, call(SendScan)) << "and then the adapter is free";
        wcdouble::advanceSeconds(1);
        EXPECT_EQ(WIFICMD_SUCCESS, call(RecvScan));
    }
}

// The supplicant fails in the middle of a join: the join ends within a few
// polls, each of them waiting on the supplicant once at most, and takes away
// what the supplicant still holds of it, or will hold once it reads again.
TEST_F(WPAPSKAdapterTest, ASupplicantThatFailsMidJoinEndsItWithinAFewPolls) {
    enum Fault { SocketGone, RestartedWithoutOurBlock, Frozen };
    const struct {
        const char* name;
        Fault fault;
        JoinVerdict verdict;
        int polls;
    } cases[] = {
        {"its socket gone", SocketGone, JoinVerdict::SupplicantGone, 1},
        // Restarted from its configuration: a block of its own now has our block's id.
        {"restarted without our block", RestartedWithoutOurBlock, JoinVerdict::SupplicantRestarted, 1},
        {"frozen", Frozen, JoinVerdict::SupplicantSilent, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_adapter.reset();
        m_blocks.clear();
        startSupplicant();
        wpa_console::setReplyTimeout(5000);
        const int system = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
        m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
        scan(NEIGHBOURHOOD);
        startWPA(1);
        ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
        ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
        ASSERT_EQ(1u, ownBlocks().size());

        std::size_t mark = m_supplicant->commands().size();
        if (c.fault == SocketGone) {
            replaceSupplicant(nullptr);
        } else if (c.fault == RestartedWithoutOurBlock) {
            m_blocks.clear();
            m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
            m_blocks.add({{"ssid", "\"lab\""}});
            startSupplicant();
            mark = 0;
        } else {
            wpa_console::setReplyTimeout(20);  // a bound, not a wait: nothing will answer
            m_supplicant->setFrozen(true);
        }
        const std::uint64_t before = wcdouble::clock().nowMicroseconds;
        int polls = 0;
        EXPECT_EQ(WIFICMD_FAILED, pollAuth(10, &polls));
        EXPECT_EQ(c.polls, polls);
        EXPECT_LE(wcdouble::clock().nowMicroseconds - before, 1500000u) << "time the engine's clock saw";
        EXPECT_EQ(c.verdict, m_adapter->GetJoinVerdict());
        EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp()) << "the join is over";
        WiFiSetWPAPSKKeyCmdRequest psk = {};
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendSetWPAPSKKeyCmd(&psk)) << "and the adapter free";
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWPAPSKKeyRsp());

        if (c.fault == RestartedWithoutOurBlock) {
            // Nothing of ours is there to take away, and theirs stay as they are.
            EXPECT_THAT(consoleCommandsSince(mark), ElementsAre("PING"));
            EXPECT_EQ(2u, m_blocks.networks().size());
            EXPECT_TRUE(m_blocks.isDisconnected());
        }
        if (c.fault == Frozen) {
            const std::size_t read = m_supplicant->commands().size();
            m_supplicant->setFrozen(false);
            wpa_console::setReplyTimeout(5000);
            ASSERT_TRUE(m_supplicant->waitForCommands(read + 8, std::chrono::seconds(5)))
                << "what the adapter left in the supplicant's queue";
            // One console wait in all; the rest waited in the queue.
            EXPECT_THAT(consoleCommandsSince(mark), ElementsAre("STATUS"));
            EXPECT_TRUE(ownBlocks().empty());
            EXPECT_TRUE(m_blocks.isDisconnected());
            ASSERT_NE(nullptr, block(system));
            EXPECT_TRUE(block(system)->isEnabled) << "selecting ours had disabled it";
        }
    }
}

// The engine leaves a join unfinished: it deletes the adapter, goes on to a
// WEP network, or sends a scan after its own deadline. The supplicant is told
// to disconnect, our block goes, the system's block that was enabled is
// enabled again and the one that was not stays disabled.
TEST_F(WPAPSKAdapterTest, TheEngineLeavingAJoinLeavesNothingOfItInTheSupplicant) {
    enum Leave { AdapterDeleted, WEPRoad, ScanAfterDeadline };
    const struct {
        const char* name;
        Leave leave;
    } cases[] = {{"adapter deleted", AdapterDeleted},
                 {"WEP road", WEPRoad},
                 {"scan after its deadline", ScanAfterDeadline}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_adapter.reset();
        m_blocks.clear();
        const int enabled = m_blocks.add({{"ssid", "\"office\""}, {"priority", "5"}});
        const int disabled = m_blocks.add({{"ssid", "\"lab\""}}, false);
        m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
        scan(NEIGHBOURHOOD);
        startWPA(1);
        const int ours = 2;
        ASSERT_NE(nullptr, block(ours));
        EXPECT_EQ("\"WiFiCardAdapter 0\"", block(ours)->fields.at("id_str")) << "who to enable again";
        EXPECT_EQ("6", block(ours)->fields.at("priority"));
        EXPECT_FALSE(block(enabled)->isEnabled);
        ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());

        const std::size_t mark = m_supplicant->commands().size();
        const std::size_t logMark = log().size();
        if (c.leave == AdapterDeleted) {
            m_adapter.reset();
        } else if (c.leave == WEPRoad) {
            WiFiSetWEPKeyCmdRequest wep = {};
            memcpy(wep.m_WEPKey, "Kp7#q", 5);
            EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&wep));
            EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
        } else {
            for (int poll = 0; poll < 12; poll++) {
                ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
            }
            EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
        }
        EXPECT_THAT(consoleCommandsSince(mark),
                    ::testing::IsSupersetOf({"DISCONNECT", "REMOVE_NETWORK 2", "ENABLE_NETWORK 0"}));
        EXPECT_TRUE(ownBlocks().empty());
        EXPECT_TRUE(m_blocks.isDisconnected());
        ASSERT_EQ(2u, m_blocks.networks().size());
        EXPECT_TRUE(block(enabled)->isEnabled);
        EXPECT_FALSE(block(disabled)->isEnabled);
        EXPECT_EQ(1u, countOf(log().substr(logMark), "join of network 2 left unfinished"));
    }
}

// A deauthentication while a join is pending (a tool stopped by a signal
// leaves this way too) leaves the join first, as any other command does: our
// block goes, the system's block is enabled again, the deauthentication pair
// succeeds, and the join does not complete afterwards, whatever the
// supplicant then reports.
TEST_F(WPAPSKAdapterTest, ADeauthenticationDuringAPendingJoinLeavesTheJoinFirst) {
    m_blocks.clear();
    const int system = m_blocks.add({{"ssid", "\"office\""}, {"id_str", "\"system\""}});
    scan(NEIGHBOURHOOD);
    startWPA(1);
    ASSERT_EQ(1u, ownBlocks().size());
    ASSERT_FALSE(block(system)->isEnabled) << "the join disabled the system's block";
    ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    const int releases = wcdouble::dhcp().releaseCalls;
    const std::size_t logMark = log().size();

    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendDeauthCmd(nullptr));

    EXPECT_TRUE(ownBlocks().empty()) << "our block is gone";
    ASSERT_EQ(1u, m_blocks.networks().size());
    EXPECT_TRUE(block(system)->isEnabled) << "the system's block is enabled again";
    EXPECT_EQ(releases + 1, wcdouble::dhcp().releaseCalls);
    EXPECT_EQ(1u, countOf(log().substr(logMark), "left unfinished: the engine went on to another command"));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvDeauthRsp());

    // The supplicant now completes an association: no join of ours waits for it.
    m_blocks.associate();
    EXPECT_EQ(WIFICMD_FAILED, adapter().RecvAuthRsp()) << "the join is over";
    EXPECT_FALSE(adapter().GetConnectedState());
    EXPECT_TRUE(ownBlocks().empty());
    EXPECT_TRUE(block(system)->isEnabled);
}

// Twenty blocks with 32-byte Cyrillic names fill more than a reply: an
// earlier run's block of ours behind them is still found and removed (and
// what it had disabled enabled again), and ours is still read by its id,
// whether the supplicant's events are heard or not.
TEST_F(WPAPSKAdapterTest, OurBlockIsFoundAndReadHoweverLongTheList) {
    const struct {
        const char* name;
        bool isHeard;
        JoinVerdict verdict;
    } cases[] = {{"events heard", true, JoinVerdict::WrongKey},
                 {"events not heard", false, JoinVerdict::Disabled}};
    std::string name;
    for (int i = 0; i < 16; i++) {
        name += "d094";  // Д
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_adapter.reset();
        m_blocks.clear();
        startSupplicant();
        // 3 and 7 disabled by the earlier run's selection, 11 by the system.
        for (int i = 0; i < 20; i++) {
            char id[3];
            snprintf(id, sizeof(id), "%02x", i);
            m_blocks.add({{"ssid", name.substr(0, 62) + id}}, i != 3 && i != 7 && i != 11);
        }
        m_blocks.add({{"ssid", "\"cafe\""}, {"id_str", "\"WiFiCardAdapter 3 7\""}}, true);
        if (!c.isHeard) {
            m_supplicant->setReply("ATTACH", "FAIL\n");
        }
        m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
        scan(NEIGHBOURHOOD);
        const std::size_t mark = m_supplicant->commands().size();
        startWPA(1);
        std::vector<std::string> sent = consoleCommandsSince(mark);
        for (const char* command : {"REMOVE_NETWORK 20", "ENABLE_NETWORK 3", "ENABLE_NETWORK 7"}) {
            EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), command)) << command;
        }
        EXPECT_NE(sent.end(), std::find_if(sent.begin(), sent.end(),
                                           [](const std::string& command) {
                                               return command.compare(0, 22, "LIST_NETWORKS LAST_ID=") == 0;
                                           }))
            << "the list takes more than one reply";
        ASSERT_NE(nullptr, block(21));
        EXPECT_EQ("\"WiFiCardAdapter 0 1 2 3 4 5 6 7 8 9 10 12 13 14 15 16 17 18 19\"",
                  block(21)->fields.at("id_str"));

        ASSERT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
        m_blocks.rejectKey();
        int polls = 0;
        EXPECT_EQ(WIFICMD_FAILED, pollAuth(2, &polls));
        EXPECT_EQ(c.verdict, m_adapter->GetJoinVerdict());
        EXPECT_TRUE(ownBlocks().empty());
        for (int i = 0; i < 20; i++) {
            EXPECT_EQ(i != 11, block(i)->isEnabled) << "block " << i;
        }
    }
}

// The supplicant's events tell a wrong key from a network that is out of
// reach or refuses, each in words of its own; a name cannot pass for a
// reason, and what concerns other blocks, or a scan from before ours was
// selected, ends nothing.
TEST_F(WPAPSKAdapterTest, TheSupplicantsEventsGiveTheVerdict) {
    const std::string disabled = "CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"\\xd0\\x94\" auth_failures=";
    const std::string started = "CTRL-EVENT-SCAN-STARTED ";
    const std::string notFound = "CTRL-EVENT-NETWORK-NOT-FOUND";
    const std::string saeRefused = "CTRL-EVENT-AUTH-REJECT 02:00:00:00:00:04 auth_type=3 auth_transaction=";
    const struct {
        const char* name;
        std::vector<std::string> events;
        WiFiCmdResult result;
        JoinVerdict verdict;
        const char* logged;
        bool isSAE = false;  // an SAE-only network's join, with its password
    } cases[] = {
        {"a failed 4-way handshake",
         {"CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:00:01 reason=15",
          disabled + "1 duration=10 reason=WRONG_KEY"},
         WIFICMD_FAILED,
         JoinVerdict::WrongKey,
         "the key was rejected (the 4-way handshake failed)"},
        {"refused, then given up",
         {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:00:01 status_code=17",
          disabled + "4 duration=60 reason=CONN_FAILED"},
         WIFICMD_FAILED,
         JoinVerdict::Refused,
         "the access point refused the association"},
        {"no answer, then given up",
         {"CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:00:01 status_code=1 timeout",
          disabled + "4 duration=60 reason=CONN_FAILED"},
         WIFICMD_FAILED,
         JoinVerdict::NoAnswer,
         "the access point does not answer"},
        {"two scans without it",
         {started, notFound, started, notFound},
         WIFICMD_FAILED,
         JoinVerdict::NotFound,
         "the supplicant's scans do not find the network"},
        {"a name that reads like a reason",
         {"CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"x reason=WRONG_KEY\" auth_failures=4 duration=60 "
          "reason=CONN_FAILED"},
         WIFICMD_FAILED,
         JoinVerdict::NoAnswer,
         "the access point does not answer"},
        {"the supplicant terminating",
         {"CTRL-EVENT-TERMINATING"},
         WIFICMD_FAILED,
         JoinVerdict::SupplicantGone,
         "the supplicant is gone"},
        {"another block's key",
         {"CTRL-EVENT-SSID-TEMP-DISABLED id=7 ssid=\"x\" auth_failures=1 duration=10 reason=WRONG_KEY"},
         WIFICMD_WAIT,
         JoinVerdict::Unknown,
         nullptr},
        {"not found, by scans from before ours",
         {notFound, notFound, notFound},
         WIFICMD_WAIT,
         JoinVerdict::Unknown,
         nullptr},
        {"found again between two scans without it",
         {started, notFound, "SME: Trying to authenticate with 02:00:00:00:00:01 (SSID='x' freq=2412 MHz)",
          started, notFound},
         WIFICMD_WAIT,
         JoinVerdict::NotFound,
         nullptr},
        {"SAE's confirm refused, then given up",
         {saeRefused + "2 status_code=15", saeRefused + "2 status_code=15",
          disabled + "4 duration=60 reason=CONN_FAILED"},
         WIFICMD_FAILED,
         JoinVerdict::WrongPassword,
         "the password was rejected (the SAE exchange failed)",
         true},
        {"SAE's key rejected",
         {disabled + "1 duration=10 reason=WRONG_KEY"},
         WIFICMD_FAILED,
         JoinVerdict::WrongPassword,
         "the password was rejected (the SAE exchange failed)",
         true},
        {"SAE's commit refused, then given up",
         {saeRefused + "1 status_code=77", disabled + "4 duration=60 reason=CONN_FAILED"},
         WIFICMD_FAILED,
         JoinVerdict::Refused,
         "the access point refused the association",
         true},
    };
    scan(NEIGHBOURHOOD);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.isSAE) {
            ASSERT_TRUE(m_adapter->SetSAEPassword(SAE_PASSWORD, strlen(SAE_PASSWORD)));
            WiFiAuthCmdRequest request = authRequest(SecurityType_WPA2_PSK, 4);
            ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&request));
        } else {
            startWPA(1);
        }
        const int ours = ownBlocks().at(0);
        const std::size_t logMark = log().size();
        for (std::string event : c.events) {
            const std::string::size_type id = event.find("id=0 ");
            if (id != std::string::npos) {
                event.replace(id, 5, "id=" + std::to_string(ours) + " ");
            }
            m_supplicant->sendEvent(event);
        }
        EXPECT_EQ(c.result, adapter().RecvAuthRsp());
        EXPECT_EQ(c.verdict, m_adapter->GetJoinVerdict());
        if (c.logged != nullptr) {
            EXPECT_EQ(1u, countOf(log().substr(logMark), "join of network " + std::to_string(ours) +
                                                             " failed: " + c.logged + " \n"));
        }
        if (c.result == WIFICMD_WAIT) {
            m_blocks.associate();
            EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
        } else if (c.verdict != JoinVerdict::SupplicantGone) {
            EXPECT_TRUE(ownBlocks().empty());
        }
    }
}

// A key and an SAE password are for the one join after them: a later WPA
// join without secrets of its own fails at once, whatever came between.
TEST_F(WPAPSKAdapterTest, AKeyServesTheOneJoinAfterIt) {
    enum Between { OpenJoin, WEPJoin, RefusedWPAJoin };
    const struct {
        const char* name;
        Between between;
    } cases[] = {{"an open join", OpenJoin},
                 {"a WEP join", WEPJoin},
                 {"a WPA join the supplicant refused", RefusedWPAJoin}};
    scan(NEIGHBOURHOOD);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setKey();
        ASSERT_TRUE(m_adapter->SetSAEPassword(SAE_PASSWORD, strlen(SAE_PASSWORD)));
        if (c.between == RefusedWPAJoin) {
            m_isAddRefused = true;
            WiFiAuthCmdRequest wpa = authRequest(SecurityType_WPA2_PSK, 1);
            EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&wpa));
            EXPECT_EQ(JoinVerdict::SettingsRefused, m_adapter->GetJoinVerdict());
            m_isAddRefused = false;
        } else {
            WiFiAuthCmdRequest other = authRequest(SecurityType_Open, c.between == OpenJoin ? 7 : 6);
            if (c.between == WEPJoin) {
                WiFiSetWEPKeyCmdRequest wep = {};
                memcpy(wep.m_WEPKey, "Kp7#q", 5);
                ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&wep));
                ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
                other.m_EncType = EncryptionType_WEP;
            }
            ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&other));
            m_blocks.associate();
            ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
        }
        const std::size_t mark = m_supplicant->commands().size();
        const std::size_t logMark = log().size();
        WiFiAuthCmdRequest wpa = authRequest(SecurityType_WPA2_PSK, 5);
        EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&wpa));
        // The last join's events connection may still be saying goodbye.
        std::vector<std::string> sent = commandsSince(mark);
        sent.erase(std::remove(sent.begin(), sent.end(), "DETACH"), sent.end());
        EXPECT_TRUE(sent.empty()) << "nothing reaches the supplicant";
        EXPECT_EQ(
            1u, countOf(log().substr(logMark), "no pre-shared key: SendSetWPAPSKKeyCmd must come first \n"));
    }
}

// After a join the system's blocks run again; ours stays, above them, and
// no longer names them. The next run takes ours away and leaves theirs be.
TEST_F(WPAPSKAdapterTest, AJoinLeavesTheSystemsBlocksAsTheyWereAndOursAboveThem) {
    const int enabled = m_blocks.add({{"ssid", "\"office\""}, {"priority", "5"}, {"id_str", "\"system\""}});
    const int disabled = m_blocks.add({{"ssid", "\"lab\""}}, false);
    scan(NEIGHBOURHOOD);
    joinWPA(1);
    ASSERT_THAT(ownBlocks(), ElementsAre(2));
    EXPECT_EQ(TAG, block(2)->fields.at("id_str"));
    EXPECT_EQ("6", block(2)->fields.at("priority"));
    EXPECT_TRUE(block(enabled)->isEnabled);
    EXPECT_FALSE(block(disabled)->isEnabled);
    EXPECT_EQ("COMPLETED", m_blocks.state());

    m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
    scan(NEIGHBOURHOOD);
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&open));
    EXPECT_EQ(nullptr, block(2)) << "the earlier run's block goes";
    ASSERT_THAT(ownBlocks(), ElementsAre(3));
    m_blocks.associate();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    ASSERT_EQ(3u, m_blocks.networks().size());
    EXPECT_TRUE(block(enabled)->isEnabled);
    EXPECT_FALSE(block(disabled)->isEnabled);
}

// The scan asked for is read once the supplicant says it ended, not at the
// next whole second; a scan that never ends is read at the adapter's bound,
// and a supplicant gone during the scan fails the read at once.
TEST_F(WPAPSKAdapterTest, AScanIsReadWhenTheSupplicantEndsIt) {
    enum Ending { Ends, NeverEnds, SupplicantGone };
    const struct {
        const char* name;
        Ending ending;
        UINT32 secondsToResults;
        WiFiCmdResult result;
        const char* logged;
    } cases[] = {
        {"the supplicant ends it", Ends, 0, WIFICMD_SUCCESS,
         "WiFiCardAdapterSupplicantImp::RecvScanRsp begin."},
        {"it never ends", NeverEnds, 10, WIFICMD_SUCCESS, "the scan did not end within 10 s"},
        {"the supplicant goes", SupplicantGone, 0, WIFICMD_FAILED,
         "the supplicant went away during the scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wcdouble::resetClock(2000);
        startSupplicant();
        m_adapter.reset(new WiFiCardAdapterWPAPSKImp());
        setScanReply(NEIGHBOURHOOD);
        m_blocks.setScansEnd(c.ending == Ends);
        ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
        EXPECT_THAT(m_supplicant->commands(), ElementsAre("ATTACH", "SCAN"));
        if (c.ending == SupplicantGone) {
            replaceSupplicant(nullptr);
        }
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        if (c.secondsToResults > 0) {
            EXPECT_EQ(WIFICMD_WAIT, adapter().RecvScanRsp(&results, &count));
            wcdouble::advanceSeconds(c.secondsToResults - 1);
            EXPECT_EQ(WIFICMD_WAIT, adapter().RecvScanRsp(&results, &count));
            wcdouble::advanceSeconds(1);
        }
        EXPECT_EQ(c.result, adapter().RecvScanRsp(&results, &count));
        EXPECT_EQ(0, wcdouble::clock().sleeps);
        EXPECT_THAT(log(), HasSubstr(c.logged));
        if (c.result == WIFICMD_SUCCESS) {
            EXPECT_EQ(10, count);
            ASSERT_NE(nullptr, results);
            EXPECT_STREQ("cafe", results[1].m_SSID);
            EXPECT_EQ(AuthType_WPA_PSK, results[1].m_AuthType);
        } else {
            EXPECT_EQ(0, count);
            EXPECT_EQ(WIFICMD_ALREADY_RUNNING, adapter().SendScanCmd(nullptr)) << "pending, as in the base";
        }
    }
    m_blocks.setScansEnd(true);
}

// A scan right after a scan is a new one; a join after it, of any kind,
// waits for nothing but the supplicant.
TEST_F(WPAPSKAdapterTest, AScanRightAfterAScanIsANewOneAndNoJoinWaitsForASecond) {
    m_adapter->SetEventDriven(TRUE);
    setScanReply(NEIGHBOURHOOD);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(0u, countOf(log(), "BytesReturned: ")) << "the base waits for its second";

    std::string without = NEIGHBOURHOOD;
    const std::string openLine = apLine("02:00:00:00:00:07", -50, "[ESS]", "open");
    without.erase(without.find(openLine), openLine.size());
    setScanReply(without);
    std::size_t mark = m_supplicant->commands().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    // This supplicant does not page its table: the results are read instead.
    EXPECT_THAT(consoleCommandsSince(mark), ElementsAre("SCAN", "BSS RANGE=0- MASK=0x21887", "SCAN_RESULTS"));
    ASSERT_EQ(10, count) << "missed once, still listed";
    setScanReply(NEIGHBOURHOOD);

    // A WPA2 join, its association and IP configuration: no sleep, not a second.
    setKey();
    WiFiAuthCmdRequest wpa2 = authRequest(SecurityType_WPA2_PSK, 1);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&wpa2));
    mark = m_supplicant->commands().size();
    EXPECT_EQ(WIFICMD_WAIT, adapter().RecvAuthRsp());
    const std::vector<std::string> polled = commandsSince(mark);
    EXPECT_EQ(1, std::count(polled.begin(), polled.end(), "STATUS"))
        << "one look a poll for a caller that waits on the events";
    m_blocks.associate();
    EXPECT_TRUE(m_adapter->WaitForEvents(5000)) << "the connection's event is there";
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    WiFiAssocCmdRequest assoc = {};
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAssocCmd(&assoc));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAssocRsp());
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendIPConfigCmd(nullptr));
    WiFiIPConfig* config = nullptr;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvIPConfigRsp(&config, FALSE));
    EXPECT_TRUE(adapter().GetConnectedState());
    EXPECT_EQ(0, wcdouble::clock().sleeps);
    EXPECT_EQ(0u, countOf(log(), "BytesReturned: "));

    // An open join is the same road: it names its network from this scan,
    // at once, and waits on nothing but the supplicant.
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&open));
    EXPECT_TRUE(wcdouble::wext().ssids.empty());
    EXPECT_EQ(1000u, GET_SECONDS());
    m_blocks.associate();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    EXPECT_EQ(0, wcdouble::clock().sleeps);
    mark = m_supplicant->commands().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    EXPECT_THAT(consoleCommandsSince(mark), ElementsAre("SCAN"));
    EXPECT_THAT(log(), HasSubstr("WiFiCardAdapterSupplicantImp::SendScanCmd begin."));
}

// While nothing listens for the supplicant the wait is a sleep; an event
// that came ends it at once.
TEST_F(WPAPSKAdapterTest, TheWaitBetweenPollsEndsOnTheSupplicantsEvent) {
    EXPECT_FALSE(m_adapter->WaitForEvents(100));
    EXPECT_EQ(100000u, wcdouble::clock().sleptMicroseconds);
    m_blocks.setScansEnd(false);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    m_supplicant->sendEvent("CTRL-EVENT-SCAN-RESULTS ");
    EXPECT_TRUE(m_adapter->WaitForEvents(5000));
    EXPECT_EQ(100000u, wcdouble::clock().sleptMicroseconds);
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    m_blocks.setScansEnd(true);
}

// A caller that allows it has its first scan be the supplicant's last, when
// a scan saw an access point at most that long ago; a later scan, an older or
// unreadable one, or a caller that does not allow it, asks for a new one.
// An open join after a scan that was not asked for has the base ask for one.
TEST_F(WPAPSKAdapterTest, AFirstScanTakesTheSupplicantsLastOnlyWhenAllowedAndYoung) {
    const struct {
        const char* name;
        UINT32 reuse;
        const char* ages;  // the reply to the ages' BSS request
        bool isReused;
    } cases[] = {
        {"allowed, seen 2 s ago", 4, "age=9\nage=2\n", true},
        {"allowed, seen 4 s ago", 4, "age=4\n", true},
        {"allowed, seen 5 s ago", 4, "age=5\nage=12\n", false},
        {"allowed, no access point held", 4, "", false},
        {"allowed, not a number", 4, "age=2s\nage=\nage=-1\n", false},
        {"not allowed", 0, "age=0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> lock(m_scanMutex);
            m_bssReplies["BSS RANGE=ALL MASK=0x200"] = c.ages;
        }
        WiFiCardAdapterWPAPSKImp fresh;
        fresh.SetScanReuse(c.reuse);
        std::size_t mark = m_supplicant->received().size();
        const std::size_t reusedBefore = countOf(log(), "the supplicant's last scan ended moments ago");
        EXPECT_EQ(10u, scan(fresh, NEIGHBOURHOOD).size());
        std::vector<std::string> sent = consoleCommandsSince(mark);
        EXPECT_EQ(c.isReused ? 0 : 1, std::count(sent.begin(), sent.end(), "SCAN"));
        EXPECT_EQ(c.reuse > 0 ? 1 : 0, std::count(sent.begin(), sent.end(), "BSS RANGE=ALL MASK=0x200"));
        if (!c.isReused) {
            continue;
        }
        EXPECT_EQ(reusedBefore + 1, countOf(log(), "the supplicant's last scan ended moments ago"));

        // Only the first: the next scan is a new one.
        mark = m_supplicant->received().size();
        scan(fresh, NEIGHBOURHOOD);
        sent = consoleCommandsSince(mark);
        EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "SCAN")) << "the second scan";
    }

    // An open join names its network from the reused results: no scan of its own.
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_bssReplies["BSS RANGE=ALL MASK=0x200"] = "age=1\n";
    }
    WiFiCardAdapterWPAPSKImp fresh;
    fresh.SetScanReuse(4);
    scan(fresh, NEIGHBOURHOOD);
    const std::size_t mark = m_supplicant->received().size();
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    fresh.SendAuthCmd(&open);
    const std::vector<std::string> sent = consoleCommandsSince(mark);
    EXPECT_EQ(0, std::count(sent.begin(), sent.end(), "SCAN"));
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "SET_NETWORK 0 ssid 6f70656e"));
}

// Each access point with a WPA or RSN element in its flags gets it from one
// BSS request; an unchanged one is not asked again, and the rest are not asked.
TEST_F(WPAPSKAdapterTest, ScanResultsCarryTheWPAElementOfEachAccessPointThatHasOne) {
    const std::string rsn = "0100000fac040100000fac040100000fac020c00";
    const std::string wpa = "0050f20101000050f20201000050f20201000050f202";
    m_bssReplies["BSS 02:00:00:00:00:01 MASK=0x400"] = "ie=0003446f6d3014" + rsn + "\n";
    m_bssReplies["BSS 02:00:00:00:00:02 MASK=0x400"] = "ie=000463616665dd16" + wpa + "3014" + rsn + "\n";
    m_bssReplies["BSS 02:00:00:00:00:04 MASK=0x400"] = "ie=dd16" + wpa + "\n";
    m_bssReplies["BSS 02:00:00:00:00:05 MASK=0x400"] = "";  // the supplicant no longer holds it
    std::size_t mark = m_supplicant->commands().size();
    const std::vector<WiFiScanCmdResult> results = scan(NEIGHBOURHOOD);
    ASSERT_EQ(10u, results.size());

    std::vector<std::string> asked;
    for (const std::string& command : commandsSince(mark)) {
        if (isElementRead(command)) {
            asked.push_back(command.substr(4, 17));
        }
    }
    EXPECT_THAT(asked, ElementsAre("02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03",
                                   "02:00:00:00:00:04", "02:00:00:00:00:05", "02:00:00:00:00:08",
                                   "02:00:00:00:00:09", "02:00:00:00:00:0a"));
    const struct {
        std::size_t index;
        UINT8 type;
        UINT8 tag;
        std::string payload;
    } expected[] = {
        {0, 2, 48, rsn}, {1, 2, 48, rsn}, {2, 0, 0, ""}, {3, 1, 221, wpa},
        {4, 0, 0, ""},   {5, 0, 0, ""},   {6, 0, 0, ""},
    };
    for (const auto& e : expected) {
        const WiFiScanCmdResult& record = results[e.index];
        SCOPED_TRACE(record.m_SSID);
        EXPECT_EQ(e.type, record.m_WPAType);
        EXPECT_EQ(e.tag, record.m_WPATag);
        std::string payload;
        supplicant_text::appendHex(payload, record.m_WPAPayLoad, record.m_WPALength);
        EXPECT_EQ(e.payload, payload);
    }

    // The same flags again: nothing asked. Other flags: that one is asked again.
    std::string changed = NEIGHBOURHOOD;
    const std::string saeFlags = "[WPA2-SAE-CCMP][ESS]\tsae-only";
    changed.replace(changed.find(saeFlags), saeFlags.size(), "[WPA2-PSK+SAE-CCMP][ESS]\tsae-only");
    mark = m_supplicant->commands().size();
    const std::vector<WiFiScanCmdResult> again = scan(changed);
    asked.clear();
    for (const std::string& command : commandsSince(mark)) {
        if (isElementRead(command)) {
            asked.push_back(command);
        }
    }
    EXPECT_THAT(asked, ElementsAre("BSS 02:00:00:00:00:04 MASK=0x400"));
    EXPECT_EQ(AuthType_WPA_PSK, again[3].m_AuthType);
    EXPECT_EQ(1, again[3].m_WPAType);
    EXPECT_EQ(2, again[0].m_WPAType) << "kept from the first scan";
}

// The background scan is a wish: a supplicant built without it refuses the
// setting, and the join goes on without it; any other refusal ends it.
TEST_F(WPAPSKAdapterTest, ARefusedBackgroundScanDoesNotEndTheJoin) {
    scan(NEIGHBOURHOOD);
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_bssReplies["SET_NETWORK 0 bgscan \"simple:10:-65:300\""] = "FAIL\n";
    }
    joinWPA(1);
    const std::vector<std::string> sent = m_supplicant->commands();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "SELECT_NETWORK 0 freq=2412"));
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_bssReplies.clear();
    }
}

// The first select after a scan names the channels the scan found the
// network on, each once; a supplicant that refuses the list gets the plain one.
TEST_F(WPAPSKAdapterTest, TheFirstSelectNamesTheChannelsTheScanFound) {
    wcsupport::FakeBssTable table;
    table.add("02:00:00:00:00:01", -60, "[WPA2-PSK-CCMP][ESS]", "home", 2412);
    table.add("02:00:00:00:00:02", -40, "[WPA2-PSK-CCMP][ESS]", "home", 5180);
    table.add("02:00:00:00:00:03", -50, "[WPA2-PSK-CCMP][ESS]", "home", 2412);
    table.add("02:00:00:00:00:04", -30, "[ESS]", "next door", 2437);
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_table = &table;
        // The second join's block, whose list is refused.
        m_bssReplies["SELECT_NETWORK 1 freq=5180,2412"] = "FAIL\n";
    }
    const std::vector<std::vector<std::string>> expected = {
        {"SELECT_NETWORK 0 freq=5180,2412"},
        {"SELECT_NETWORK 1 freq=5180,2412", "SELECT_NETWORK 1"},
    };
    for (const std::vector<std::string>& selects : expected) {
        scan(NEIGHBOURHOOD);
        const std::size_t mark = m_supplicant->commands().size();
        joinWPA(1);
        std::vector<std::string> sent;
        for (const std::string& command : commandsSince(mark)) {
            if (command.compare(0, 15, "SELECT_NETWORK ") == 0) {
                sent.push_back(command);
            }
        }
        EXPECT_THAT(sent, ElementsAreArray(selects));
    }
    std::lock_guard<std::mutex> lock(m_scanMutex);
    m_table = nullptr;
    m_bssReplies.clear();
}

// A crowded place: the whole table, page by page, strongest first, and the
// list's rules across scans (missed once still listed, twice dropped).
TEST_F(WPAPSKAdapterTest, ACrowdedTableIsListedWholeStrongestFirst) {
    wcsupport::FakeBssTable table;
    for (int i = 0; i < 120; i++) {
        table.add(wcsupport::bssidNumbered(i), -90 + (i * 37) % 60,
                  i % 3 == 0 ? "[WPA2-PSK-CCMP][ESS]" : "[ESS]",
                  "thirty-two-bytes-of-a-name-" + std::to_string(10000 + i));
    }
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_table = &table;
    }
    std::size_t mark = m_supplicant->commands().size();
    std::vector<WiFiScanCmdResult> results = scan(NEIGHBOURHOOD);
    ASSERT_EQ(120u, results.size());
    std::set<std::string> bssids;
    for (std::size_t i = 0; i < results.size(); i++) {
        bssids.insert(supplicant_text::bssidText(results[i].m_BSSID));
        EXPECT_EQ(32u, strnlen(results[i].m_SSID, sizeof(results[i].m_SSID)));
        if (i > 0) {
            EXPECT_GE(results[i - 1].m_RSSI, results[i].m_RSSI) << i;
        }
    }
    EXPECT_EQ(120u, bssids.size());
    const std::vector<std::string> sent = commandsSince(mark);
    EXPECT_EQ(0, std::count(sent.begin(), sent.end(), "SCAN_RESULTS"));
    EXPECT_GT(
        std::count_if(sent.begin(), sent.end(),
                      [](const std::string& command) { return command.compare(0, 10, "BSS RANGE=") == 0; }),
        2);

    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        for (int id = 0; id < 10; id++) {
            table.removeId(id);
        }
    }
    EXPECT_EQ(120u, scan(NEIGHBOURHOOD).size()) << "missed once, still listed";
    results = scan(NEIGHBOURHOOD);
    EXPECT_EQ(110u, results.size()) << "missed twice, dropped";
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_table = nullptr;
    }
}

// A supplicant that answers the results but no BSS request costs the scan
// one console wait: the elements not read are asked for at the next scan.
TEST_F(WPAPSKAdapterTest, ASupplicantThatStopsAnsweringCostsTheScanOneWait) {
    wpa_console::setReplyTimeout(20);  // a bound, not a wait: nothing answers
    setScanReply(NEIGHBOURHOOD);
    FakeSupplicant* supplicant = m_supplicant.get();
    auto blocks = m_blocks.scanningHandler([this] {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        return m_scanReply;
    });
    supplicant->setHandler([supplicant, blocks](const std::string& command) {
        if (command == "SCAN_RESULTS") {
            supplicant->setSilent(true);  // from the next command on
        }
        return blocks(command);
    });
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
    EXPECT_EQ(10, count);
    const std::vector<std::string> sent = m_supplicant->commands();
    EXPECT_EQ(1, std::count_if(sent.begin(), sent.end(), isElementRead));

    supplicant->setSilent(false);
    supplicant->setHandler(blocks);
    wcdouble::advanceSeconds(1);
    const std::size_t mark = sent.size();
    scan(NEIGHBOURHOOD);
    std::size_t asked = 0;
    for (const std::string& command : commandsSince(mark)) {
        asked += isElementRead(command) ? 1 : 0;
    }
    EXPECT_EQ(8u, asked) << "every element again: none was read";
}

// A supplicant that stopped does not answer the events' ATTACH: the scan is
// refused after that one wait, without a request that would wait again.
TEST_F(WPAPSKAdapterTest, AStoppedSupplicantRefusesTheScanAfterOneWait) {
    wpa_console::setReplyTimeout(20);  // a bound, not a wait: nothing answers
    m_supplicant->setFrozen(true);
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendScanCmd(nullptr));
    EXPECT_THAT(log(), HasSubstr("the supplicant does not answer: no scan"));
    m_supplicant->setFrozen(false);
    ASSERT_TRUE(m_supplicant->waitForCommands(1, std::chrono::seconds(2)));
    EXPECT_THAT(m_supplicant->commands(), ElementsAre("ATTACH"));

    // A first scan that may be the supplicant's last asks for its age first:
    // unanswered, that is the one wait.
    WiFiCardAdapterSupplicantImp reusing;
    reusing.SetScanReuse(4);
    m_supplicant->setFrozen(true);
    EXPECT_EQ(WIFICMD_FAILED, reusing.SendScanCmd(nullptr));
    m_supplicant->setFrozen(false);
    // Answered in turn: once the PING is, everything queued before it was read.
    wpa_console::setReplyTimeout(5000);
    wpa_console console;
    char pong[16];
    ASSERT_FALSE(console.execute("PING", pong, sizeof(pong)));
    EXPECT_THAT(m_supplicant->commands(), ElementsAre("ATTACH", "BSS RANGE=ALL MASK=0x200", "PING"));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr)) << "and the next scan once it runs again";
}

}  // namespace
}  // namespace wctest

namespace wctest {
namespace {

// A device's supplicant is on a network of its own when a join comes: the
// join takes the interface through a block of ours, and every end gives the
// supplicant back its network: a failure at once, a success at the leave.
TEST_F(WPAPSKAdapterTest, TheSupplicantsOwnNetworkComesBackAfterAFailureAndAfterALeave) {
    const int home = m_blocks.add({{"ssid", "\"home\""}, {"priority", "2"}});
    m_blocks.connectOwn(home);
    scan(NEIGHBOURHOOD);

    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&open));
    EXPECT_FALSE(block(home)->isEnabled) << "ours is tried alone";
    m_blocks.failConnections();
    int polls = 0;
    EXPECT_EQ(WIFICMD_FAILED, pollAuth(5, &polls));
    EXPECT_EQ(JoinVerdict::NoAnswer, m_adapter->GetJoinVerdict());
    EXPECT_TRUE(ownBlocks().empty());
    EXPECT_TRUE(block(home)->isEnabled);
    EXPECT_FALSE(m_blocks.isDisconnected()) << "told to reconnect: it was free to before";

    m_blocks.connectOwn(home);
    WiFiSetWEPKeyCmdRequest wep = {};
    memcpy(wep.m_WEPKey, "Kp7#q", 5);
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendSetWEPKeyCmd(&wep));
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvSetWEPKeyRsp());
    WiFiAuthCmdRequest oldWep = authRequest(SecurityType_Open, 6);
    oldWep.m_EncType = EncryptionType_WEP;
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&oldWep));
    m_blocks.associate();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().RecvAuthRsp());
    ASSERT_EQ(1u, ownBlocks().size());
    EXPECT_EQ("\"WiFiCardAdapter+\"", block(ownBlocks()[0])->fields.at("id_str")) << "what was found, kept";
    EXPECT_EQ("3", block(ownBlocks()[0])->fields.at("priority"));
    EXPECT_TRUE(block(home)->isEnabled);

    // Another run leaves it.
    m_adapter.reset(new WiFiCardAdapterSupplicantImp());
    const std::size_t mark = m_supplicant->commands().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendDeauthCmd(nullptr));
    EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvDeauthRsp());
    const std::vector<std::string> sent = commandsSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("RECONNECT", sent.back());
    EXPECT_TRUE(ownBlocks().empty());
    EXPECT_TRUE(block(home)->isEnabled);
    EXPECT_FALSE(m_blocks.isDisconnected());
}

// The block of an earlier run that the supplicant was connected to goes
// before ours is added; a supplicant that then refuses ours is still told to
// reconnect, as that run found it free to.
TEST_F(WPAPSKAdapterTest, ARefusedJoinAfterAnEarlierRunsBlockStillGivesTheSupplicantBack) {
    const int earlier = m_blocks.add({{"ssid", "\"cafe\""}, {"id_str", "\"WiFiCardAdapter+\""}});
    m_blocks.connectOwn(earlier);
    scan(NEIGHBOURHOOD);
    m_isAddRefused = true;
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 7);
    const std::size_t mark = m_supplicant->commands().size();
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&open));
    EXPECT_EQ(JoinVerdict::SettingsRefused, m_adapter->GetJoinVerdict());
    const std::vector<std::string> sent = commandsSince(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("RECONNECT", sent.back());
    EXPECT_TRUE(ownBlocks().empty());
    EXPECT_FALSE(m_blocks.isDisconnected());
}

// An access point past what the scan's reply holds is named from the
// supplicant's own entry for its BSSID, read as a scan line is.
TEST_F(WPAPSKAdapterTest, AnAccessPointPastTheReplyIsNamedFromTheSupplicantsTable) {
    scan(NEIGHBOURHOOD);
    {
        std::lock_guard<std::mutex> lock(m_scanMutex);
        m_bssReplies["BSS 02:00:00:00:00:30 MASK=0x1886"] =
            "bssid=02:00:00:00:00:30\nfreq=2412\nlevel=-40\nflags=[ESS]\nssid=far \\xc3\\xa9nd\n";
    }
    WiFiAuthCmdRequest open = authRequest(SecurityType_Open, 0x30);
    const std::size_t mark = m_supplicant->commands().size();
    ASSERT_EQ(WIFICMD_SUCCESS, adapter().SendAuthCmd(&open));
    const std::vector<std::string> sent = commandsSince(mark);
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "SET_NETWORK 0 ssid 66617220c3a96e64"));

    // One the supplicant does not know either is not joined.
    WiFiAuthCmdRequest unknown = authRequest(SecurityType_Open, 0x31);
    m_adapter.reset(new WiFiCardAdapterSupplicantImp());
    scan(NEIGHBOURHOOD);
    EXPECT_EQ(WIFICMD_FAILED, adapter().SendAuthCmd(&unknown));
    EXPECT_THAT(log(), HasSubstr("BSSID 02:00:00:00:00:31 is not among the scan results"));
}

}  // namespace
}  // namespace wctest
