// What the WPA elements cost the read of a scan's results by the WPA adapter:
// a street of 25 access points, 13 of them WPA, whose BSS replies carry a
// beacon's worth of elements. A first scan asks for every WPA access point's
// element; a scan with the same flags asks for none. Beside them, one BSS
// round trip alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "FakeSupplicant.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterSupplicantImp.h"
#include "wpa_console.h"

namespace {

const int ACCESS_POINTS = 25;

std::string bssidOf(int i) {
    char text[18];
    snprintf(text, sizeof(text), "02:1a:2b:3c:%02x:%02x", i, 255 - i);
    return text;
}

bool isWPA(int i) {
    return i % 2 == 0;
}

std::string scanReply() {
    std::string reply = "bssid / frequency / signal level / flags / ssid\n";
    for (int i = 0; i < ACCESS_POINTS; i++) {
        char line[160];
        snprintf(line, sizeof(line), "%s\t%d\t%d\t%s\toffice-network-%02d-floor-%d-east\n",
                 bssidOf(i).c_str(), 2412 + 5 * (i % 13), -40 - 2 * i,
                 isWPA(i) ? "[WPA2-PSK-CCMP][ESS]" : "[ESS]", i, i % 7);
        reply += line;
    }
    return reply;
}

// About 240 bytes of elements, as a beacon of hostapd's carries them: the
// name, rates, DS, TIM, ERP, extended rates, RSN, HT capabilities and
// operation, extended capabilities, WMM.
std::string bssReply() {
    std::string ie = "0021" + std::string(66, '6') + "010882848b960c121824" + "030106" + "050400010000" +
                     "2a0100" + "32043048606c" + "30140100000fac040100000fac040100000fac020c00" + "2d1a" +
                     std::string(52, '0') + "3d16" + std::string(44, '0') + "7f080400000000000040" +
                     "dd180050f2020101000003a4000027a4000042435e0062322f00";
    return "ie=" + ie + "\n";
}

struct Setup {
    wctest::ScopedWorkingDir workDir;
    wctest::TempDir socketDir;
    wctest::FakeSupplicant supplicant{socketDir.path()};
    std::string reply = scanReply();
    std::string bss = bssReply();

    Setup() {
        wpa_console::setControlDirectory(socketDir.path().c_str());
        wcdouble::resetClock();
        wctest::FakeSupplicant* server = &supplicant;
        supplicant.setHandler([this, server](const std::string& command) -> std::string {
            if (command == "SCAN") {
                server->sendEvent("CTRL-EVENT-SCAN-RESULTS ");
                return "OK\n";
            }
            if (command == "SCAN_RESULTS") {
                return reply;
            }
            if (command.compare(0, 4, "BSS ") == 0) {
                return bss;
            }
            return command == "PING" ? "PONG\n" : "UNKNOWN COMMAND\n";
        });
    }
    ~Setup() { Logger::Close(); }
};

Setup* g_setup = nullptr;

// One scan; only the read of its results (RecvScanRsp) is timed: the request
// is the same for both and the base's read of the last scan goes with it.
bool scan(WiFiCardAdapter& adapter, benchmark::State* pState) {
    if (pState != nullptr) {
        pState->PauseTiming();
    }
    wcdouble::advanceSeconds(1);  // the last scan is no longer fresh
    const bool isSent = adapter.SendScanCmd(nullptr) == WIFICMD_SUCCESS;
    if (pState != nullptr) {
        pState->ResumeTiming();
    }
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    return isSent && adapter.RecvScanRsp(&results, &count) == WIFICMD_SUCCESS && count == ACCESS_POINTS &&
           results[0].m_WPATag == 48;
}

// A fresh adapter's scan, as wifi-connect makes one: every element is read.
void BM_FirstScan(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<WiFiCardAdapterSupplicantImp> adapter(new WiFiCardAdapterSupplicantImp());
        state.ResumeTiming();
        if (!scan(*adapter, &state)) {
            state.SkipWithError("the scan did not list the street with its elements");
            break;
        }
        state.PauseTiming();
        adapter.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstScan)->Unit(benchmark::kMicrosecond);

// The same adapter again, the flags unchanged: no element is read.
void BM_ScanAgain(benchmark::State& state) {
    WiFiCardAdapterSupplicantImp adapter;
    if (!scan(adapter, nullptr)) {
        state.SkipWithError("the first scan failed");
        return;
    }
    for (auto _ : state) {
        if (!scan(adapter, &state)) {
            state.SkipWithError("the scan did not list the street with its elements");
            break;
        }
    }
}
BENCHMARK(BM_ScanAgain)->Unit(benchmark::kMicrosecond);

// One BSS request and its reply, alone.
void BM_BSSRoundTrip(benchmark::State& state) {
    wpa_console console;
    char reply[4096];
    const std::string command = "BSS " + bssidOf(0) + " MASK=0x400";
    for (auto _ : state) {
        if (console.execute(command.c_str(), reply, sizeof(reply))) {
            state.SkipWithError("BSS failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_BSSRoundTrip)->Unit(benchmark::kMicrosecond);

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
