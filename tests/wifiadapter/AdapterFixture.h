// The adapter under test, wired to its seams: a stand-in supplicant on a
// temporary socket, the scripted driver console, the scripted DHCP client and
// a clock that only moves when told (or when the adapter sleeps). The log is
// the real one, written below a temporary working folder.
#ifndef ADAPTERFIXTURE_H
#define ADAPTERFIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeSupplicant.h"
#include "SupplicantEscape.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"
#include "wpa_console.h"

// Reaches the adapter's private steps.
struct WiFiCardAdapterImpPeer {
    static UINT8 calcPercentRSSI(WiFiCardAdapterImp& adapter, LONG rssi) {
        return adapter.calcPercentRSSI(rssi);
    }
    static void setNeedAuth(WiFiCardAdapterImp& adapter, BOOL isNeedAuth) {
        adapter.m_isNeedAuth = isNeedAuth;
    }
    static BOOL isNeedAuth(WiFiCardAdapterImp& adapter) { return adapter.m_isNeedAuth; }
    static ExecutingOperation pending(WiFiCardAdapterImp& adapter) { return adapter.m_command.pending(); }
};

namespace wctest {

using wcsupport::supplicantEscaped;

const char* const SCAN_HEADING = "bssid / frequency / signal level / flags / ssid\n";

// One line of a "SCAN_RESULTS" reply.
inline std::string apLine(const std::string& bssid, int signal, const std::string& flags,
                          const std::string& ssid) {
    return bssid + "\t2412\t" + std::to_string(signal) + "\t" + flags + "\t" + ssid + "\n";
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Lines of `text` that start with `prefix`, in order.
inline std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : splitLines(text)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

inline std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::string::size_type at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        count++;
    }
    return count;
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override {
        wcdouble::resetAdapterSeams();
        m_supplicant.reset(new FakeSupplicant(m_socketDir.path()));
        wpa_console::setControlDirectory(m_socketDir.path().c_str());
        wpa_console::setInterface("eth1");
        wpa_console::setReplyTimeout(5000);
        rebuild();
    }

    void TearDown() override {
        m_adapter.reset();
        Logger::Close();
        m_supplicant.reset();
        wpa_console::setControlDirectory(nullptr);
    }

    // A fresh adapter, after the old one is gone.
    void rebuild() {
        m_adapter.reset();
        m_adapter.reset(new WiFiCardAdapterImp());
    }

    WiFiCardAdapterImp& imp() { return *m_adapter; }
    // Tests drive the adapter the way the engine does: through its interface.
    WiFiCardAdapter& adapter() { return imp(); }

    std::string log() const { return readFile(m_workDir.path() + "/data/log.txt"); }
    // What the log gained since `mark` (a size taken with log().size()).
    std::string logSince(std::size_t mark) const { return log().substr(mark); }

    // One whole scan: SCAN accepted, the clock moves on, the results are read.
    std::vector<WiFiScanCmdResult> scan(const std::string& reply) {
        m_supplicant->setReply("SCAN_RESULTS", reply);
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().SendScanCmd(nullptr));
        wcdouble::advanceSeconds(1);
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        EXPECT_EQ(WIFICMD_SUCCESS, adapter().RecvScanRsp(&results, &count));
        if (count > 0 && results == nullptr) {
            ADD_FAILURE() << "no result array for " << int(count) << " results";
            return {};
        }
        return std::vector<WiFiScanCmdResult>(results, results + count);
    }

    ScopedWorkingDir m_workDir;
    TempDir m_socketDir;
    std::unique_ptr<FakeSupplicant> m_supplicant;
    std::unique_ptr<WiFiCardAdapterImp> m_adapter;
};

}  // namespace wctest

#endif
