// The fixture of the commands' tests: a double of the adapter and of the
// device layer's hooks, on a clock that only moves when the tool or the
// adapter sleeps.
#ifndef WIFI_CONNECT_TEST_COMMAND_FIXTURE_H
#define WIFI_CONNECT_TEST_COMMAND_FIXTURE_H

#include <gmock/gmock.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "TempDir.h"
#include "cli/cli.h"
#include "fakes.h"
#include "secrets/psk.h"
#include "runner/run_ends.h"
#include "commands/join/join.h"
#include "commands/leave/leave.h"
#include "commands/scan/scan.h"

namespace wificonnect {

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        WiFiIPConfig& ip = adapter.ipConfig;
        ip.m_IsDHCP = TRUE;
        const UINT8 address[4] = {192, 168, 7, 23}, mask[4] = {255, 255, 255, 0},
                    bcast[4] = {192, 168, 7, 255}, gw[4] = {192, 168, 7, 1}, dns[4] = {192, 168, 7, 53},
                    server[4] = {192, 168, 7, 2};
        std::memcpy(ip.m_IPAddress, address, 4);
        std::memcpy(ip.m_SubNet, mask, 4);
        std::memcpy(ip.m_BroadCastIP, bcast, 4);
        std::memcpy(ip.m_DefaultGatewayIP, gw, 4);
        std::memcpy(ip.m_DnsIP, dns, 4);
        std::memcpy(ip.m_DHCPIP, server, 4);
    }

    Options parse(std::vector<const char*> args) {
        args.insert(args.begin(), "wifi-connect");
        Options options;
        std::string error;
        EXPECT_TRUE(parseArguments(static_cast<int>(args.size()), args.data(), options, error)) << error;
        return options;
    }

    int join(std::vector<const char*> args) {
        args.insert(args.begin(), "join");
        Options options = parse(args);
        Progress progress(clock, err);
        return runJoin(RunContext(options, clock, progress, Timing(), hooks()), &adapter, keys, out);
    }

    int scan(std::vector<const char*> args) {
        args.insert(args.begin(), "scan");
        Options options = parse(args);
        Progress progress(clock, err);
        return runScan(RunContext(options, clock, progress, Timing(), hooks()), &adapter, out);
    }

    DeviceHooks hooks() {
        DeviceHooks h;
        h.flags = &flags;
        h.bounds = &bounds;
        h.verdicts = &verdicts;
        h.sae = &sae;
        return h;
    }

    // The closing line of a failure.
    std::string lastLine() const {
        std::string text = err.str();
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text.substr(text.rfind('\n') + 1);
    }

    int countOf(const std::string& needle) const {
        int n = 0;
        std::string text = err.str();
        for (std::string::size_type at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + 1)) {
            ++n;
        }
        return n;
    }

    FakeClock clock;
    FakeAdapter adapter{clock};
    FakeKeySource keys;
    FakeFlagReader flags;
    FakeBounds bounds{adapter};
    FakeVerdicts verdicts;
    FakeSaePasswords sae;
    std::ostringstream out;
    std::ostringstream err;
};

// A street as the supplicant shows it: the adapter's records call every
// encrypted network encrypted, the flags tell how.
class NeighbourhoodTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        adapter.scans = {{makeAP("tb-wpa2", 1, 90, AuthType_WEP), makeAP("tb-sae", 2, 80, AuthType_WEP),
                          makeAP("tb-eap", 3, 70, AuthType_WEP), makeAP("tb-wep40", 4, 60, AuthType_WEP),
                          makeAP("tb-adhoc", 5, 50), makeAP("tb-open", 6, 40),
                          makeAP("\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", 7, 30, AuthType_WEP)}};
        flags.reads = {
            {flagsLine("tb-wpa2", 1, "[WPA2-PSK-CCMP][ESS]"), flagsLine("tb-sae", 2, "[WPA2-SAE-CCMP][ESS]"),
             flagsLine("tb-eap", 3, "[WPA2-EAP-CCMP][ESS]"), flagsLine("tb-wep40", 4, "[WEP][ESS]"),
             flagsLine("tb-adhoc", 5, "[IBSS]"), flagsLine("tb-open", 6, "[ESS]"),
             flagsLine("\xd0\x9e\xd0\xb1\xd1\x89\xd0\xb0\xd0\xb3\xd0\xb0", 7,
                       "[WPA-PSK-CCMP+TKIP][WPA2-PSK-CCMP+TKIP][ESS]")}};
    }
};

class FakeDriverReset : public DriverReset {
public:
    explicit FakeDriverReset(FakeAdapter& adapter) : m_adapter(adapter) {}
    std::vector<std::string> refused;
    std::vector<std::string> reset() override {
        m_adapter.calls.push_back("driver reset");
        return refused;
    }

private:
    FakeAdapter& m_adapter;
};

}  // namespace wificonnect

#endif
