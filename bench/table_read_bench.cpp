// The supplicant adapter's read of a crowded table: from the scan's end to
// the records handed out, for 20 and 200 access points paged with
// "BSS RANGE". Its floor is the same pages' bare round trips through the
// engine's console. The same adapter scans again with the flags unchanged,
// so no element is read: what is left is the paging, the reading and the list.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeBssTable.h"
#include "FakeSupplicant.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterSupplicantImp.h"
#include "wpa_console.h"

namespace {

struct Street {
    std::map<std::string, std::string> pages;  // by command, as the adapter asks for them
    std::vector<std::string> commands;
};

// Pages written beforehand, so that the stand-in's own work is a lookup in
// both the measure and its floor.
Street streetOf(int count) {
    wcsupport::FakeBssTable table;
    for (int i = 0; i < count; i++) {
        table.add(wcsupport::bssidNumbered(i), -30 - (i * 7) % 60,
                  i % 2 == 0 ? "[WPA2-PSK-CCMP][ESS]" : "[WPA-PSK-TKIP][WPA2-PSK-CCMP][WPS][ESS]",
                  "block-of-flats-" + std::to_string(100 + i) + "-floor-" + std::to_string(i % 9),
                  2412 + 5 * (i % 13));
    }
    Street street;
    int next = 0;
    for (;;) {
        const std::string command = "BSS RANGE=" + std::to_string(next) + "- MASK=0x21887";
        const std::string page = table.page(command);
        street.pages[command] = page;
        street.commands.push_back(command);
        const std::string::size_type last = page.rfind("====\nid=");  // not bssid=
        if (page.find("####") != std::string::npos || last == std::string::npos) {
            break;
        }
        next = std::atoi(page.c_str() + last + 8) + 1;
    }
    return street;
}

struct Setup {
    wctest::ScopedWorkingDir workDir;
    wctest::TempDir socketDir;
    wctest::FakeSupplicant supplicant{socketDir.path()};
    const Street* street = nullptr;

    Setup() {
        wpa_console::setControlDirectory(socketDir.path().c_str());
        wcdouble::resetClock();
        wctest::FakeSupplicant* server = &supplicant;
        supplicant.setHandler([this, server](const std::string& command) -> std::string {
            if (command == "SCAN") {
                server->sendEvent("CTRL-EVENT-SCAN-RESULTS ");
                return "OK\n";
            }
            auto page = street->pages.find(command);
            if (page != street->pages.end()) {
                return page->second;
            }
            if (command.compare(0, 4, "BSS ") == 0) {
                return "ie=30140100000fac040100000fac040100000fac020c00\n";
            }
            return command == "PING" ? "PONG\n" : "UNKNOWN COMMAND\n";
        });
    }
    ~Setup() { Logger::Close(); }
};

Setup* g_setup = nullptr;

bool scan(WiFiCardAdapter& adapter, int count, benchmark::State* pState) {
    if (pState != nullptr) {
        pState->PauseTiming();
    }
    wcdouble::advanceSeconds(1);
    const bool isSent = adapter.SendScanCmd(nullptr) == WIFICMD_SUCCESS;
    if (pState != nullptr) {
        pState->ResumeTiming();
    }
    WiFiScanCmdResult* results = nullptr;
    UINT8 items = 0;
    return isSent && adapter.RecvScanRsp(&results, &items) == WIFICMD_SUCCESS && items == count;
}

void BM_ReadTable(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Street street = streetOf(count);
    g_setup->street = &street;
    WiFiCardAdapterSupplicantImp adapter;
    if (!scan(adapter, count, nullptr)) {
        state.SkipWithError("the first scan failed");
        return;
    }
    for (auto _ : state) {
        if (!scan(adapter, count, &state)) {
            state.SkipWithError("the scan did not list the whole table");
            break;
        }
    }
    state.counters["pages"] = static_cast<double>(street.commands.size());
}
BENCHMARK(BM_ReadTable)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// The same pages, asked and answered, nothing read.
void BM_TableRoundTrips(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Street street = streetOf(count);
    g_setup->street = &street;
    wpa_console console;
    std::vector<char> reply(4096);
    for (auto _ : state) {
        for (const std::string& command : street.commands) {
            if (console.execute(command.c_str(), reply.data(), reply.size())) {
                state.SkipWithError("BSS RANGE failed");
                return;
            }
            benchmark::DoNotOptimize(reply.data());
        }
    }
    state.counters["pages"] = static_cast<double>(street.commands.size());
}
BENCHMARK(BM_TableRoundTrips)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Setup setup;
    g_setup = &setup;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_setup = nullptr;
    return 0;
}
