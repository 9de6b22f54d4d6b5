// Several "SCAN_RESULTS" replies in a row through the adapter's scan response:
// SendScanCmd, RecvScanRsp, the access-point list maintenance (refresh, aging,
// removal) and the conversion into result records. Input: the replies,
// separated by NUL bytes. After every reply the list and the records are checked
// against what the replies said: each access point of the latest reply is
// listed as seen, one missing from it once is kept as missed, one missing twice
// is gone, and the order is first-seen order.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "EngineTime.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"
#include "scanEntry.h"

struct WiFiCardAdapterImpPeer {
    static VectorLite<WiFiCardAdapterImp::adapterAP>& list(WiFiCardAdapterImp& a) {
        return a.m_adapterAPList;
    }
    static WiFiScanCmdResult* results(WiFiCardAdapterImp& a) { return a.m_pScanResults; }
};

namespace {

using Key = std::pair<std::string, std::string>;  // SSID bytes, BSSID bytes

// Access points of one reply as the adapter reads it: at most 255 lines, each
// read whole; lines that are no access point carry none.
std::vector<Key> keysOf(const std::string& reply) {
    std::string text = reply.substr(0, std::strlen(reply.c_str()));
    std::vector<Key> keys;
    std::size_t start = 0;
    for (int line = 0; line < 255 && start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string content = text.substr(start, end - start);
        start = end + 1;
        scanEntry entry(content.c_str());
        if (!entry.m_isValid) {
            continue;
        }
        Key key(std::string(entry.m_ssid, strnlen(entry.m_ssid, 32)),
                std::string(reinterpret_cast<const char*>(entry.m_mac_addr), 6));
        bool known = false;
        for (const Key& k : keys) {
            known = known || k == key;
        }
        if (!known) {
            keys.push_back(key);
        }
    }
    return keys;
}

bool contains(const std::vector<Key>& keys, const Key& key) {
    for (const Key& k : keys) {
        if (k == key) {
            return true;
        }
    }
    return false;
}

bool isFailure(const std::string& reply) {
    return reply.compare(0, 4, "FAIL") == 0 || reply == "UNKNOWN COMMAND\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> replies = splitAtNul(data, size);
    if (replies.size() > 16) {
        replies.resize(16);
    }
    wcdouble::resetAdapterSeams();
    wcdouble::resetWpa();

    WiFiCardAdapterImp adapter;
    // Expected list: key and whether the latest reply saw it, in list order.
    std::vector<std::pair<Key, bool>> expected;

    for (const std::string& raw : replies) {
        const std::string reply = wcdouble::boundReply(raw, WPA_CONSOLE_REPLY_SIZE);
        wcdouble::wpa().scanResultsReplies.push_back(raw);

        WiFiCmdResult sent = adapter.SendScanCmd(nullptr);
        FUZZ_CHECK(sent == WIFICMD_SUCCESS || sent == WIFICMD_ALREADY_RUNNING);
        WiFiScanCmdResult* records = nullptr;
        UINT8 count = 0xEE;
        if (sent == WIFICMD_SUCCESS) {
            // Within the second of the scan's start nothing is read yet.
            FUZZ_CHECK(adapter.RecvScanRsp(&records, &count) == WIFICMD_WAIT);
            FUZZ_CHECK(records == nullptr && count == 0xEE);
        }
        wcdouble::advanceSeconds(1);

        WiFiCmdResult received = adapter.RecvScanRsp(&records, &count);
        if (isFailure(reply)) {
            FUZZ_CHECK(received == WIFICMD_FAILED && count == 0);
            continue;
        }
        FUZZ_CHECK(received == WIFICMD_SUCCESS);

        // Survivors keep their order, then the new ones in line order.
        std::vector<Key> seen = keysOf(reply);
        std::vector<std::pair<Key, bool>> next;
        for (const auto& entry : expected) {
            bool again = contains(seen, entry.first);
            if (again || entry.second) {
                next.emplace_back(entry.first, again);
            }
        }
        for (const Key& key : seen) {
            bool known = false;
            for (const auto& entry : next) {
                known = known || entry.first == key;
            }
            if (!known) {
                next.emplace_back(key, true);
            }
        }
        expected = std::move(next);

        VectorLite<WiFiCardAdapterImp::adapterAP>& list = WiFiCardAdapterImpPeer::list(adapter);
        FUZZ_CHECK(list.Size() == expected.size());
        FUZZ_CHECK(count == static_cast<UINT8>(list.Size()));
        FUZZ_CHECK(records == WiFiCardAdapterImpPeer::results(adapter));
        for (UINT32 i = 0; i < list.Size(); ++i) {
            const WiFiCardAdapterImp::adapterAP& ap = list[i];
            const char* ssid = reinterpret_cast<const char*>(ap.m_SSID);
            FUZZ_CHECK(std::memchr(ssid, '\0', sizeof ap.m_SSID) != nullptr);
            FUZZ_CHECK(ap.m_SSIDLength == std::strlen(ssid) && ap.m_SSIDLength <= 32);
            Key key(std::string(ssid), std::string(reinterpret_cast<const char*>(ap.m_BSSID), 6));
            FUZZ_CHECK(key == expected[i].first);
            FUZZ_CHECK(ap.m_FictCount == (expected[i].second ? 0 : 1));
            FUZZ_CHECK(ap.m_RSSI >= 1 && ap.m_RSSI <= 100);
            FUZZ_CHECK(ap.m_IsInfrastructure);

            const WiFiScanCmdResult& r = records[i];
            FUZZ_CHECK(std::memchr(r.m_SSID, '\0', sizeof r.m_SSID) != nullptr);
            FUZZ_CHECK(key.first == r.m_SSID);
            FUZZ_CHECK(std::memcmp(r.m_BSSID, ap.m_BSSID, 6) == 0);
            FUZZ_CHECK(r.m_RSSI == ap.m_RSSI);
            FUZZ_CHECK(r.m_AuthType == (ap.m_IsAuthenticated ? AuthType_WEP : AuthType_None));
            FUZZ_CHECK(r.m_CapInfo == 0 && r.m_WPATag == 0 && r.m_WPALength == 0 && r.m_WPAType == 0);
            for (UINT8 b : r.m_WPAPayLoad) {
                FUZZ_CHECK(b == 0);
            }
        }
    }
    return 0;
}
