// The scan pipeline with logging on: a full "SCAN_RESULTS" reply of about
// 2048 bytes (25 access points) through RecvScanRsp, beside three floors: the
// supplicant round trip alone, the same log bytes written at once, and the
// same log messages written with one write() each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "EngineTime.h"
#include "FakeSupplicant.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"
#include "wpa_console.h"

// Counts the heap allocations of the calling thread (not the stand-in
// supplicant's), to check what one scan costs beside its time.
static thread_local bool t_isCounting = false;
// A plain counter is enough: only a thread whose own t_isCounting is set adds to it, and the Setup
// constructor sets that flag on its own thread alone.
static long g_allocations = 0;

void* operator new(std::size_t size) {
    if (t_isCounting) {
        g_allocations++;
    }
    // malloc(0) may return null, which would look like exhausted memory, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
// The nothrow and array forms end in the one operator above, so each allocation is counted once.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
// The replaced operator new takes its memory from malloc, so every form of delete must give it
// back with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

// The sizes of the calling thread's write() calls while counting: the log's
// messages, one write() each. Linked with --wrap=write.
static const int MAX_WRITES = 4096;
// A fixed array, because a growing vector would allocate while the allocations are being counted.
static std::size_t g_writeSizes[MAX_WRITES];
static int g_writes = 0;

extern "C" ssize_t __real_write(int fd, const void* buffer, std::size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* buffer, std::size_t count) {
    // Sizes past MAX_WRITES are dropped though the write still happens; the sum that main checks
    // then falls short of the log.
    if (t_isCounting && g_writes < MAX_WRITES) {
        g_writeSizes[g_writes++] = count;
    }
    return __real_write(fd, buffer, count);
}

namespace {

const char* const HEADING = "bssid / frequency / signal level / flags / ssid\n";

std::string fullReply() {
    const char* const flags[] = {"[WPA2-PSK-CCMP][ESS]", "[WEP][ESS]", "[ESS]", "[WPA-PSK-TKIP][WPS][ESS]"};
    std::string reply = HEADING;
    // For i = 14 the line has the address 02:1a:2b:3c:0e:f1, frequency 2412 + 5 * 1 = 2417, level
    // -68, flags[2] and the name office-network-14-floor-0-east.
    for (int i = 0; i < 25; i++) {
        char line[160];
        snprintf(line, sizeof(line), "02:1a:2b:3c:%02x:%02x\t%d\t%d\t%s\toffice-network-%02d-floor-%d-east\n",
                 i, 255 - i, 2412 + 5 * (i % 13), -40 - 2 * i, flags[i % 4], i, i % 7);
        reply += line;
    }
    return reply;
}

// The member order matters: supplicant is built from socketDir's path, so socketDir must be
// declared before it.
struct Setup {
    wctest::ScopedWorkingDir workDir;
    wctest::TempDir socketDir;
    wctest::FakeSupplicant supplicant{socketDir.path()};
    std::string reply = fullReply();
    std::string logBytes;                   // what one RecvScanRsp writes
    std::vector<std::size_t> messageSizes;  // its messages, in order
    long allocations = 0;                   // made by one RecvScanRsp
    WiFiCardAdapterImp* adapter = nullptr;

    Setup() {
        wpa_console::setControlDirectory(socketDir.path().c_str());
        supplicant.setReply("SCAN_RESULTS", reply);
        wcdouble::resetClock();
        adapter = new WiFiCardAdapterImp();
        scanOnce();  // the list now holds all 25 access points
        adapter->SendScanCmd(nullptr);
        wcdouble::advanceSeconds(1);
        // Taken after SendScanCmd, so that what the request logs stays out of logBytes. The
        // counters are zeroed only afterwards, because reading the file allocates.
        const std::size_t before = logSize();
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        g_allocations = 0;
        g_writes = 0;
        // The flag covers the RecvScanRsp call alone; the copying and file reading below allocate
        // too.
        t_isCounting = true;
        adapter->RecvScanRsp(&results, &count);
        t_isCounting = false;
        allocations = g_allocations;
        messageSizes.assign(g_writeSizes, g_writeSizes + g_writes);
        logBytes = wctest::readFile(workDir.path() + "/data/log.txt").substr(before);
    }
    // This body runs before the members are destroyed, so the adapter goes while the supplicant
    // and both directories still exist.
    ~Setup() {
        delete adapter;
        Logger::Close();
    }

    std::size_t logSize() { return wctest::readFile(workDir.path() + "/data/log.txt").size(); }

    UINT8 scanOnce() {
        adapter->SendScanCmd(nullptr);
        wcdouble::advanceSeconds(1);
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        adapter->RecvScanRsp(&results, &count);
        return count;
    }
};

// Benchmark functions receive only their State, so they reach the setup through this pointer; main
// sets it before it runs them.
Setup* g_setup = nullptr;

void BM_RecvScanRsp(benchmark::State& state) {
    WiFiCardAdapter& adapter = *g_setup->adapter;
    for (auto _ : state) {
        // The request and the step of the test clock prepare each scan and are kept out of the
        // measured time.
        state.PauseTiming();
        adapter.SendScanCmd(nullptr);
        wcdouble::advanceSeconds(1);
        state.ResumeTiming();
        WiFiScanCmdResult* results = nullptr;
        UINT8 count = 0;
        // Checked on every pass, so that a failed or short scan is not timed as a fast one.
        if (adapter.RecvScanRsp(&results, &count) != WIFICMD_SUCCESS || count != 25) {
            state.SkipWithError("the scan did not return 25 access points");
            break;
        }
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_RecvScanRsp)->Unit(benchmark::kMicrosecond);

// The supplicant round trip that RecvScanRsp makes, alone.
void BM_SupplicantRoundTrip(benchmark::State& state) {
    wpa_console console;
    char reply[WPA_CONSOLE_REPLY_SIZE];
    for (auto _ : state) {
        if (console.execute("SCAN_RESULTS", reply, sizeof(reply))) {
            state.SkipWithError("SCAN_RESULTS failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_SupplicantRoundTrip)->Unit(benchmark::kMicrosecond);

// The least any logger could do: the same bytes, one buffered write.
void BM_LogFloor(benchmark::State& state) {
    FILE* file = fopen("data/floor.txt", "w");
    const std::string& bytes = g_setup->logBytes;
    long written = 0;
    for (auto _ : state) {
        fwrite(bytes.data(), 1, bytes.size(), file);
        // Without the flush, stdio could gather several iterations in its buffer and write them
        // together.
        fflush(file);
        written += static_cast<long>(bytes.size());
        // With 2000 bytes of log, the 525th iteration brings the total to 1050000, above 1048576,
        // and the file starts again empty. That cost falls inside the timed loop.
        if (written > 1024 * 1024) {  // the log rotates at the same size
            file = freopen("data/floor.txt", "w", file);
            written = 0;
        }
    }
    fclose(file);
}
BENCHMARK(BM_LogFloor)->Unit(benchmark::kMicrosecond);

// The least a logger that writes each message whole can do: the same messages,
// one write() each, to a file opened the way the log is.
void BM_LogFloorPerMessage(benchmark::State& state) {
    const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
    int fd = open("data/floor.txt", flags | O_TRUNC, 0644);
    const std::string& bytes = g_setup->logBytes;
    const std::vector<std::size_t>& sizes = g_setup->messageSizes;
    long written = 0;
    for (auto _ : state) {
        // Cuts logBytes back into its messages: sizes 40 and 60 would write bytes 0 to 39, then 40
        // to 99. main has checked that the sizes add up to the whole, so the offset stays within
        // the text.
        std::size_t offset = 0;
        for (std::size_t size : sizes) {
            if (write(fd, bytes.data() + offset, size) != static_cast<ssize_t>(size)) {
                state.SkipWithError("write to data/floor.txt failed");
                break;
            }
            offset += size;
        }
        written += static_cast<long>(bytes.size());
        if (written > 1024 * 1024) {  // the log rotates at the same size
            close(fd);
            fd = open("data/floor.txt", flags | O_TRUNC, 0644);
            written = 0;
        }
    }
    close(fd);
}
BENCHMARK(BM_LogFloorPerMessage)->Unit(benchmark::kMicrosecond);

// Prints the usual console table and also keeps the times by benchmark name, for the ratios main
// prints after the run. All four benchmarks are registered in microseconds, so the stored times
// share one unit.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : benchmark::ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as a mean are passed over, and so are failed runs. If a benchmark is
            // repeated, its last run replaces the earlier ones.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_real[run.benchmark_name()] = run.GetAdjustedRealTime();
                m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double real(const std::string& name) const { return find(m_real, name); }
    double cpu(const std::string& name) const { return find(m_cpu, name); }

private:
    // 0.0 stands for a benchmark without a stored time, for instance one that a filter left out.
    static double find(const std::map<std::string, double>& times, const std::string& name) {
        auto it = times.find(name);
        return it != times.end() ? it->second : 0.0;
    }
    std::map<std::string, double> m_real;
    std::map<std::string, double> m_cpu;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    g_setup = new Setup();
    std::size_t messageBytes = 0;
    for (std::size_t size : g_setup->messageSizes) {
        messageBytes += size;
    }
    // The per-message floor replays logBytes by these sizes, so both must describe the same bytes.
    // They differ if the thread also wrote to another descriptor while counting, or made more than
    // MAX_WRITES writes.
    if (g_setup->messageSizes.empty() || messageBytes != g_setup->logBytes.size()) {
        fprintf(stderr,
                "one RecvScanRsp logged %zu bytes but wrote %zu in %zu messages: the floor would differ\n",
                g_setup->logBytes.size(), messageBytes, g_setup->messageSizes.size());
        return 1;
    }
    printf(
        "reply: %zu bytes, 25 access points; one RecvScanRsp logs %zu bytes in %zu messages and makes %ld "
        "heap "
        "allocations\n",
        g_setup->reply.size(), g_setup->logBytes.size(), g_setup->messageSizes.size(), g_setup->allocations);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* const names[] = {"BM_RecvScanRsp", "BM_SupplicantRoundTrip", "BM_LogFloor",
                                 "BM_LogFloorPerMessage"};
    // The first pass compares real times, the second CPU times.
    for (int pass = 0; pass < 2; pass++) {
        double t[4];
        for (int i = 0; i < 4; i++) {
            t[i] = pass == 0 ? reporter.real(names[i]) : reporter.cpu(names[i]);
        }
        // t[0], t[2] and t[3] enter the ratios, so a missing one suppresses the line; t[1] is only
        // printed. Times of 300, 100, 20 and 150 give the ratios 15.0 and 2.00.
        if (t[0] > 0 && t[2] > 0 && t[3] > 0) {
            printf(
                "%s time: RecvScanRsp / log floor = %.1f, RecvScanRsp / per-message log floor = %.2f "
                "(RecvScanRsp %.1f us, of which the supplicant round trip %.1f us; log floor %.1f us, "
                "per message %.1f us)\n",
                pass == 0 ? "real" : "CPU", t[0] / t[2], t[0] / t[3], t[0], t[1], t[2], t[3]);
        }
    }
    // Deleted by hand, since a heap object's destructor would not run at exit: it closes the log
    // and lets the members clean up.
    delete g_setup;
    return 0;
}
