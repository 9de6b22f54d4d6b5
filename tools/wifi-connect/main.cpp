// wifi-connect: scans, joins and leaves WiFi networks through the device
// layer's WiFiCardAdapter, the way the engine drives it, and tells the link's status.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "EngineNames.h"
#include "WiFiCardAdapter.h"
#include "WiFiCardAdapterImp.h"
#include "WiFiCardAdapterSupplicantImp.h"
#include "cli.h"
#include "clock.h"
#include "device_hooks.h"
#include "dhcp_console.h"
#include "keep.h"
#include "process_guard.h"
#include "session.h"
#include "setup.h"
#include "status.h"
#include "text.h"
#include "wep_key.h"
#include "wpa_console.h"

namespace {

// An output stream on a file descriptor: the tool's results keep the real
// standard output while the device layer's own prints are caught elsewhere.
class FdBuf : public std::streambuf {
public:
    explicit FdBuf(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof(m_buffer)); }
    ~FdBuf() override { sync(); }

protected:
    int overflow(int c) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        const char* p = pbase();
        while (p < pptr()) {
            ssize_t n = write(m_fd, p, static_cast<std::size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                setp(m_buffer, m_buffer + sizeof(m_buffer));
                return -1;
            }
            p += n;
        }
        setp(m_buffer, m_buffer + sizeof(m_buffer));
        return 0;
    }

private:
    int m_fd;
    char m_buffer[4096];
};

// Points standard output at an unlinked temporary file and returns a
// descriptor to read it back, or -1 (the device layer then prints straight to
// standard output).
int catchDeviceOutput(int& resultsFd) {
    resultsFd = dup(STDOUT_FILENO);
    if (resultsFd < 0) {
        resultsFd = STDOUT_FILENO;
        return -1;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wifi-connect.XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        return -1;
    }
    unlink(pattern.c_str());
    std::fflush(stdout);
    if (dup2(fd, STDOUT_FILENO) < 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_APPEND);  // so that the relay may empty it once read
    return fd;
}

volatile std::sig_atomic_t g_stop = 0;

void requestStop(int) {
    g_stop = 1;
}

// Keep's joins scan afresh each time: a rejoin comes after a loss.
class SupplicantAdapters : public wificonnect::AdapterSource {
public:
    explicit SupplicantAdapters(const wificonnect::Options& options) : m_options(options) {}
    std::unique_ptr<WiFiCardAdapter> make() override {
        WiFiCardAdapterSupplicantImp* adapter = new WiFiCardAdapterSupplicantImp();
        wificonnect::prepareJoin(*adapter, m_options, false);
        return std::unique_ptr<WiFiCardAdapter>(adapter);
    }

private:
    const wificonnect::Options& m_options;
};

// What a join, scan or leave reaches beside its adapter: the supplicant's
// flags, the link, the SAE passphrase's way in. Keep makes a fresh adapter for
// each join and has no `adapter` here (the adapters wait for their scans
// themselves); the other commands run on one adapter and also hear its
// verdicts and wait on its events.
class CommandHooks {
public:
    CommandHooks(wificonnect::EngineWaitBounds& bounds, wificonnect::DeviceStatusSources& status,
                 WiFiCardAdapterSupplicantImp* adapter = nullptr) {
        m_hooks.flags = &m_flags;
        m_hooks.bounds = &bounds;
        m_hooks.status = &status;
        m_hooks.sae = &m_sae;
        if (adapter != nullptr) {
            // Between polls the tool waits on the supplicant's events, through
            // the adapter, which then looks once a poll instead of sleeping.
            adapter->SetEventDriven(TRUE);
            m_events.reset(new wificonnect::AdapterEvents(*adapter));
            m_verdicts.reset(new wificonnect::AdapterVerdicts(*adapter));
            m_hooks.events = m_events.get();
            m_hooks.verdicts = m_verdicts.get();
        }
    }
    CommandHooks(const CommandHooks&) = delete;
    CommandHooks& operator=(const CommandHooks&) = delete;

    const wificonnect::DeviceHooks& hooks() const { return m_hooks; }

private:
    wificonnect::SupplicantFlags m_flags;
    wificonnect::AdapterSaePasswords m_sae;
    std::unique_ptr<wificonnect::AdapterEvents> m_events;
    std::unique_ptr<wificonnect::AdapterVerdicts> m_verdicts;
    wificonnect::DeviceHooks m_hooks;
};

int keepConnected(const wificonnect::Options& options, wificonnect::Clock& clock,
                  wificonnect::Progress& progress, wificonnect::KeySource& keys, std::ostream& out,
                  const wificonnect::DeviceHooks& device) {
    using namespace wificonnect;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    SupplicantAdapters adapters(options);
    DriverLink link(options.interfaceName.c_str());
    DhcpLeaseTime lease;
    const Timing timing;
    // The leave comes after the stop: its hooks carry no stop flag.
    NetworkLeaver leaver(options, adapters, clock, progress, timing, device);
    NetworkLeaver failedJoinLeaver(options, adapters, clock, progress, timing, device, kFailedJoinLeave);
    RandomJitter jitter;
    KeepHooks hooks;
    hooks.device = device;
    hooks.device.stop = &g_stop;
    hooks.device.leaver = &failedJoinLeaver;
    hooks.link = &link;
    hooks.lease = &lease;
    hooks.leaver = &leaver;
    hooks.jitter = &jitter;
    return runKeep(options, adapters, clock, progress, keys, out, timing, KeepTiming(), hooks);
}

// Scan, join and leave.

// join --wext: WiFiCardAdapterImp, the driver's road, on an interface that
// the supplicant has been told to keep off. Checked before anything else,
// never established here: the supplicant's networks are the device's.
int joinThroughWext(const wificonnect::Options& options, wificonnect::Clock& clock,
                    wificonnect::Progress& progress, wificonnect::KeySource& keys, std::ostream& out,
                    wificonnect::EngineWaitBounds& bounds, wificonnect::DeviceStatusSources& status) {
    using namespace wificonnect;
    const Timing timing;
    bounds.replyWithin(std::min(timing.replyWait, options.timeout));
    EngineSupplicantQuery supplicant;
    const std::string inTheWay = supplicantInTheWay(supplicant, options.interfaceName, options.ctrlDir);
    if (!inTheWay.empty()) {
        progress.line("wifi-connect: " + escapeForTerminal(inTheWay));
        return exitCodeOf(Status::Failed);
    }
    std::unique_ptr<WiFiCardAdapter> adapter(new WiFiCardAdapterImp());
    progress.relayDeviceOutput();
    SupplicantFlags flags;
    EngineScanWatch watch(clock);
    WextDriverReset reset;
    DeviceHooks hooks;
    hooks.flags = &flags;
    hooks.bounds = &bounds;
    hooks.status = &status;
    hooks.scanWatch = &watch;
    hooks.driverReset = &reset;
    SupplicantAdapters adapters(options);
    NetworkLeaver leaver(options, adapters, clock, progress, timing, hooks, kFailedJoinLeave);
    hooks.leaver = &leaver;
    return runJoin(options, adapter.get(), clock, progress, keys, out, timing, hooks);
}

int runOnOneAdapter(const wificonnect::Options& options, wificonnect::Clock& clock,
                    wificonnect::Progress& progress, wificonnect::KeySource& keys, std::ostream& out,
                    wificonnect::EngineWaitBounds& bounds, wificonnect::DeviceStatusSources& status) {
    using namespace wificonnect;
    if (options.command == Command::Join && options.wext) {
        return joinThroughWext(options, clock, progress, keys, out, bounds, status);
    }
    WiFiCardAdapterSupplicantImp* wpaAdapter = new WiFiCardAdapterSupplicantImp();
    std::unique_ptr<WiFiCardAdapter> adapter(wpaAdapter);
    progress.relayDeviceOutput();
    CommandHooks device(bounds, status, wpaAdapter);
    DeviceHooks hooks = device.hooks();
    const Timing timing;
    if (options.command == Command::Scan) {
        return runScan(options, adapter.get(), clock, progress, out, timing, hooks);
    }
    if (options.command == Command::Join) {
        prepareJoin(*wpaAdapter, options, true);
        SupplicantAdapters adapters(options);
        NetworkLeaver leaver(options, adapters, clock, progress, timing, hooks, kFailedJoinLeave);
        hooks.leaver = &leaver;
        return runJoin(options, adapter.get(), clock, progress, keys, out, timing, hooks);
    }
    WextDriverReset reset;
    if (options.wext) {
        hooks.driverReset = &reset;
    }
    return runLeave(options, adapter.get(), clock, progress, out, timing, hooks);
}

}  // namespace

static int runTool(int argc, char** argv) {
    using namespace wificonnect;

    Options options;
    std::string error;
    if (!parseArguments(argc, argv, options, error)) {
        std::cerr << "wifi-connect: " << escapeForTerminal(error) << "\n\n";
        printUsage(std::cerr, escapeForTerminal(logPathOf(options)));
        return exitCodeOf(Status::Usage);
    }
    if (options.command == Command::Help) {
        printUsage(std::cout, escapeForTerminal(logPathOf(options)));
        return exitCodeOf(Status::Done);
    }
    if (options.command == Command::Version) {
        printVersion(std::cout);
        return exitCodeOf(Status::Done);
    }
    if (!prepareRun(options, error)) {
        std::cerr << "wifi-connect: " << escapeForTerminal(error) << "\n";
        return exitCodeOf(Status::Failed);
    }

    int resultsFd = STDOUT_FILENO;
    int deviceFd = catchDeviceOutput(resultsFd);
    FdBuf resultsBuf(resultsFd);
    std::ostream out(&resultsBuf);

    SteadyClock clock;
    Progress progress(clock, std::cerr);
    progress.setDeviceOutput(deviceFd);
    SystemKeySource keys(STDIN_FILENO, STDERR_FILENO);
    EngineWaitBounds bounds;
    DeviceStatusSources status;

    int code;
    if (options.command == Command::Status) {
        DeviceHooks hooks;
        hooks.bounds = &bounds;
        code = runStatus(options, status, progress, out, hooks);
    } else if (options.command == Command::Keep) {
        CommandHooks device(bounds, status);
        code = keepConnected(options, clock, progress, keys, out, device.hooks());
    } else {
        code = runOnOneAdapter(options, clock, progress, keys, out, bounds, status);
    }
    progress.relayDeviceOutput();
    progress.finishDeviceOutput();
    out.flush();
    return code;
}

int main(int argc, char** argv) {
    // Before any key is read, for as long as the process lives: the adapter
    // keeps the WPA key until it goes.
    std::string why;
    if (!wificonnect::keepMemoryPrivate(why)) {
        std::cerr << "wifi-connect: " << why << "\n";
    }
    return wificonnect::runGuarded([&] { return runTool(argc, argv); }, std::cerr);
}
