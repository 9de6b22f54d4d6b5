// wifi-connect: scans, joins and leaves WiFi networks through the device
// layer's WiFiCardAdapter, the way the engine drives it, and tells the link's status.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "EngineNames.h"
#include "WiFiCardAdapter.h"
#include "WiFiCardAdapterImp.h"
#include "WiFiCardAdapterSupplicantImp.h"
#include "cli/cli.h"
#include "runner/clock.h"
#include "device/device_hooks.h"
#include "device/device_output.h"
#include "dhcp_console.h"
#include "commands/keep.h"
#include "runner/process_guard.h"
#include "runner/run_ends.h"
#include "commands/session.h"
#include "setup/setup.h"
#include "commands/status.h"
#include "reports/text.h"
#include "secrets/wep_key.h"
#include "wpa_console.h"

namespace {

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
// flags, the link, the SAE passphrase's way in, the verdicts of the join's
// adapter. Keep makes a fresh adapter for each join and has no `adapter` here
// (the adapters wait for their scans themselves); the other commands run on
// one adapter and also wait on its events.
class CommandHooks {
public:
    CommandHooks(wificonnect::EngineWaitBounds& bounds, wificonnect::DeviceStatusSources& status,
                 WiFiCardAdapterSupplicantImp* adapter = nullptr) {
        m_hooks.flags = &m_flags;
        m_hooks.bounds = &bounds;
        m_hooks.status = &status;
        m_hooks.sae = &m_sae;
        m_hooks.verdicts = &m_verdicts;
        if (adapter != nullptr) {
            // Between polls the tool waits on the supplicant's events, through
            // the adapter, which then looks once a poll instead of sleeping.
            adapter->SetEventDriven(TRUE);
            m_events.reset(new wificonnect::AdapterEvents(*adapter));
            m_hooks.events = m_events.get();
        }
    }
    CommandHooks(const CommandHooks&) = delete;
    CommandHooks& operator=(const CommandHooks&) = delete;

    const wificonnect::DeviceHooks& hooks() const { return m_hooks; }

private:
    wificonnect::SupplicantFlags m_flags;
    wificonnect::AdapterSaePasswords m_sae;
    std::unique_ptr<wificonnect::AdapterEvents> m_events;
    wificonnect::AdapterVerdicts m_verdicts;
    wificonnect::DeviceHooks m_hooks;
};

int keepConnected(const wificonnect::Options& options, wificonnect::Clock& clock,
                  wificonnect::Progress& progress, wificonnect::KeySource& keys, std::ostream& out,
                  const wificonnect::DeviceHooks& device) {
    using namespace wificonnect;
    SupplicantAdapters adapters(options);
    DriverLink link(options.interfaceName.c_str(), options.ssid);
    DhcpLeaseTime lease;
    const Timing timing;
    // The leave comes after the stop: its hooks carry no stop flag.
    NetworkLeaver leaver(options, adapters, clock, progress, timing, device);
    NetworkLeaver failedJoinLeaver(options, adapters, clock, progress, timing, device, kFailedJoinLeave);
    RandomJitter jitter;
    KeepHooks hooks;
    hooks.device = device;
    hooks.device.stop = runEndFlag();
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
    EngineScanWatch watch(clock, runEndFlag());
    WextDriverReset reset;
    DeviceHooks hooks;
    hooks.flags = &flags;
    hooks.bounds = &bounds;
    hooks.status = &status;
    hooks.scanWatch = &watch;
    hooks.driverReset = &reset;
    hooks.stop = runEndFlag();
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
    hooks.stop = runEndFlag();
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

namespace {

class RelayAtTheEnd {
public:
    explicit RelayAtTheEnd(wificonnect::Progress& progress) : m_progress(progress) {}
    ~RelayAtTheEnd() {
        m_progress.relayDeviceOutput();
        m_progress.finishDeviceOutput();
    }
    RelayAtTheEnd(const RelayAtTheEnd&) = delete;
    RelayAtTheEnd& operator=(const RelayAtTheEnd&) = delete;

private:
    wificonnect::Progress& m_progress;
};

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

    // From here on every end of the run is one of ours: the network left,
    // the consoles closed, the shell's exit code.
    installRunEnds();
    ResultsBuf resultsBuf(STDOUT_FILENO);
    std::ostream out(&resultsBuf);
    ResultsBuf errorsBuf(STDERR_FILENO);
    std::ostream err(&errorsBuf);

    SteadyClock clock;
    Progress progress(clock, err);
    DeviceOutputTo deviceOutput(progress);
    // Also when an exception ends the run: what the device said before it is shown.
    RelayAtTheEnd relay(progress);
    // A key file that is a pipe gives its line within the join's --timeout.
    ReadBound keyBound;
    keyBound.clock = &clock;
    keyBound.from = progress.started();
    keyBound.within = options.timeout;
    SystemKeySource keys(STDIN_FILENO, STDERR_FILENO, keyBound);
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
    out.flush();
    // A signal, or the reader gone, ends the run with the shell's code for it
    // (128 + the signal's number), but keep's stop by SIGINT or SIGTERM.
    const int end = runEndedBy();
    if (options.command == Command::Keep && isCleanStopOfKeep(end)) {
        return code;
    }
    return exitCodeAfter(end, code);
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
