// wifi-connect: scans, joins and leaves WiFi networks through the device
// layer's WiFiCardAdapter, the way the engine drives it, and tells the link's status.
#include <unistd.h>

#include <iostream>
#include <string>

#include "cli/command_table.h"
#include "cli/parse.h"
#include "cli/usage.h"
#include "device/device_hooks.h"
#include "device/device_output.h"
#include "reports/text.h"
#include "runner/clock.h"
#include "runner/process_guard.h"
#include "runner/run_ends.h"
#include "secrets/wep_key.h"
#include "setup/setup.h"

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
    const CommandRow& command = commandRow(options.command);
    if (command.handler.print != nullptr) {
        return command.handler.print(options, std::cout);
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

    const int code = command.handler.run(Invocation{options, clock, progress, keys, out, bounds, status});
    out.flush();
    // A signal, or the reader gone, ends the run with the shell's code for it
    // (128 + the signal's number), but keep's stop by SIGINT or SIGTERM.
    const int end = runEndedBy();
    if (command.signalStop == SignalStop::IsItsEnd && isCleanStopOfKeep(end)) {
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
