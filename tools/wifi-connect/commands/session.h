// The engine's part: Send...Cmd, then polls of Recv...Rsp, against any
// WiFiCardAdapter. Everything here runs on an injected clock.
#ifndef WIFI_CONNECT_SESSION_H
#define WIFI_CONNECT_SESSION_H

#include <csignal>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <sys/types.h>
#include <vector>

#include "JoinVerdict.h"
#include "WiFiCardAdapter.h"
#include "cli/cli.h"
#include "runner/clock.h"
#include "commands/security.h"
#include "reports/text.h"
#include "secrets/wep_key.h"

namespace wificonnect {

enum class Status { Done = 0, Failed = 1, Usage = 2, TimedOut = 3 };

inline int exitCodeOf(Status status) {
    return static_cast<int>(status);
}

// Progress lines on standard error, each with the time since the start.
class Progress {
public:
    Progress(Clock& clock, std::ostream& err);

    void say(const std::string& text);
    // A line without the time, such as the closing reason of a failure.
    void line(const std::string& text);
    double seconds();
    Millis started() const { return m_start; }

    // What the device layer prints (its lines and those of the programs it
    // runs) comes here as it is printed and is relayed, escaped, after each
    // adapter call.
    void deviceOutput(const std::string& text) { m_devicePartial += text; }
    void relayDeviceOutput();
    void finishDeviceOutput();

private:
    Clock& m_clock;
    std::ostream& m_err;
    Millis m_start;
    std::string m_devicePartial;
};

struct Timing {
    Millis pollInterval{100};
    Millis scanRetryPause{500};
    int scanSendTries = 10;  // the supplicant refuses a scan while one runs (a full one takes ~4 s)
    int joinScans = 3;       // scans before a network counts as absent
    Millis restartEvery{5000};
    // How long the device layer waits when nothing bounds it: the supplicant
    // console for a reply, the DHCP client for a lease.
    Millis replyWait{5000};
    Millis dhcpRun{12000};
    // A DHCP run that fails this close to the deadline counts as cut by it.
    Millis boundSlack{500};
    // The adapter answers a hidden network's authentication after this long, whatever the time left.
    Millis hiddenAuthWait{1000};
    // The longest wait for the supplicant's scan to end (every channel of two bands takes seconds).
    Millis scanWait{10000};
};

// The waits inside the device layer that the time left must bound: the
// supplicant console's wait for a reply and the DHCP client's run.
class WaitBounds {
public:
    virtual ~WaitBounds() = default;
    virtual void replyWithin(Millis bound) = 0;
    virtual void dhcpWithin(Millis bound) = 0;
    // The run's stop flag (DeviceHooks::stop; null: none): a DHCP run ends
    // within a slice of it set, its client's process group killed and reaped.
    virtual void stopWith(const volatile std::sig_atomic_t* stop) = 0;
};

// Tells when the supplicant's scan is over, for an adapter that reads the
// results a second after it asked for the scan (WiFiCardAdapterImp): a scan
// of every channel takes longer, and a first scan read early shows nothing.
class ScanWatch {
public:
    virtual ~ScanWatch() = default;
    // Before the scan is asked for, so that its end is not missed.
    virtual void begin() = 0;
    // Returns when the scan is over, at `bound` at the latest.
    virtual void waitDone(Millis bound) = 0;
    virtual void end() = 0;
};

// Waits between two polls of the adapter: until the supplicant has something
// to say to the command under way, at `bound` at the latest.
class EventWait {
public:
    virtual ~EventWait() = default;
    virtual void waitFor(Millis bound) = 0;
};

class StatusSources;

// What the device layer saw of a join through the supplicant beyond the adapter's result codes:
// how it ended, or what it has met so far; the adapter's own vocabulary.
using JoinVerdict = ::JoinVerdict;

class JoinVerdicts {
public:
    virtual ~JoinVerdicts() = default;
    // Of the last join on `adapter`: each of keep's joins has an adapter of its own.
    virtual JoinVerdict last(WiFiCardAdapter* adapter) = 0;
};

// Gives the network up: the supplicant without our blocks, the station
// without its association, key and lease.
class Leaver {
public:
    virtual ~Leaver() = default;
    // `adapter` is the one of the last join, null when none was made.
    virtual void leave(WiFiCardAdapter* adapter) = 0;
};

// The driver's part of `leave --wext`, through the Wireless Extensions: the
// supplicant's leave leaves the driver's own settings as the road set them.
class DriverReset {
public:
    virtual ~DriverReset() = default;
    // Drops the association, clears the ESSID and turns the WEP key off, each
    // whatever became of the one before. What the driver refused, in words
    // ("dropping the association"...); empty when it took every step.
    virtual std::vector<std::string> reset() = 0;
};

// Hands the passphrase itself to the adapter: WPA3-SAE proves it, and the
// engine's key request carries only the key derived from it.
class SaePasswords {
public:
    virtual ~SaePasswords() = default;
    // False when the adapter cannot join WPA3-SAE or refuses this passphrase.
    virtual bool give(WiFiCardAdapter* adapter, const char* passphrase, std::size_t length) = 0;
};

// What the tool reaches beside the adapter; any may be missing.
struct DeviceHooks {
    FlagReader* flags = nullptr;  // the supplicant's scan flags, for the security of each network
    WaitBounds* bounds = nullptr;
    StatusSources* status = nullptr;  // the link, before and after a leave
    ScanWatch* scanWatch = nullptr;
    JoinVerdicts* verdicts = nullptr;
    SaePasswords* sae = nullptr;
    EventWait* events = nullptr;  // in place of the clock's sleep between polls
    // Set by a signal handler: a join ends at its next step, as if its time
    // were up; the caller knows why.
    const volatile std::sig_atomic_t* stop = nullptr;
    // Leaves after a join that failed once the adapter had authenticated; a
    // stopped join is left to its caller.
    Leaver* leaver = nullptr;
    DriverReset* driverReset = nullptr;  // for --wext
};

// Each returns the exit code, after printing the results to `out` and, on
// failure, one line with the reason to the progress stream.
int runScan(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
            std::ostream& out, const Timing& timing = Timing(), const DeviceHooks& hooks = DeviceHooks());
int runJoin(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
            KeySource& keys, std::ostream& out, const Timing& timing = Timing(),
            const DeviceHooks& hooks = DeviceHooks());

// One join as `join` makes it, handed back instead of printed: for a caller
// that joins again and again. Nothing is printed on failure either.
struct JoinResult {
    Status status = Status::Done;
    std::string reason;  // why it failed
    JoinSummary summary;
    WiFiIPConfig config = {};
    bool isAuthSent = false;  // the authentication was asked for: the join may have left something
};
// Its --timeout counts from `from` on `clock`.
JoinResult joinOnce(const Options& options, WiFiCardAdapter* adapter, Millis from, Clock& clock,
                    Progress& progress, KeySource& keys, const Timing& timing = Timing(),
                    const DeviceHooks& hooks = DeviceHooks());

// How a leave ended, and what it left: the link before, as far as it could be read.
struct LeaveOutcome {
    Status status = Status::Done;
    std::string reason;  // unless done
    bool wasAssociated = false;
    std::string ssid;
    UINT8 bssid[6] = {};
    // Where the supplicant took the interface afterwards: back to a network of
    // its own, which is no failure of the leave.
    bool isOnOwnNetwork = false;
    std::string ownSsid;
    UINT8 ownBssid[6] = {};
    bool hasOwnAddress = false;
    UINT8 ownAddress[4] = {};
};

// Leaves the network through the adapter's deauthentication pair, within
// --timeout, and reads the link afterwards: done when the interface is no
// longer associated with the network left and holds no address of it (the
// supplicant may have gone back to its own network meanwhile). Prints
// nothing but progress.
LeaveOutcome leaveNetwork(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
                          const Timing& timing = Timing(), const DeviceHooks& hooks = DeviceHooks());
int runLeave(const Options& options, WiFiCardAdapter* adapter, Clock& clock, Progress& progress,
             std::ostream& out, const Timing& timing = Timing(), const DeviceHooks& hooks = DeviceHooks());

const char* resultName(WiFiCmdResult result);

}  // namespace wificonnect

#endif
