// What the tool reaches beside the adapter: the device layer's own waits, the
// supplicant's flags, events and verdicts, the link, the leave. A hook that a
// run has no use for does nothing: each defaults to a shared instance that
// does nothing, but for the few whose absence the run tells in its words.
#ifndef WIFI_CONNECT_HOOKS_H
#define WIFI_CONNECT_HOOKS_H

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "NetworkBlockSettings.h"
#include "WiFiCardAdapter.h"
#include "runner/clock.h"

namespace wificonnect {

class FlagReader;
class JoinVerdicts;
class StatusSources;

// The waits inside the device layer that the time left must bound: the
// supplicant console's wait for a reply and the DHCP client's run.
class WaitBounds {
public:
    virtual ~WaitBounds() = default;
    virtual void replyWithin(Millis bound) = 0;
    virtual void dhcpWithin(Millis bound) = 0;
    // The run's stop flag (DeviceHooks::stop): a DHCP run ends within a
    // slice of it set, its client's process group killed and reaped.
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

// Gives the network up: the supplicant without our blocks, the station
// without its association, key and lease.
class Leaver {
public:
    virtual ~Leaver() = default;
    // `adapter` is the one of the last join, null when none was made.
    virtual void leave(WiFiCardAdapter* adapter) = 0;
};

// The driver's part of `leave --wext`, through the Wireless Extensions: the
// supplicant's leave leaves the driver's own settings as the join set them.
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
    // Why a passphrase was not taken, as the join's failure says it.
    virtual std::string refusal() const { return "the adapter refused the passphrase for WPA3-SAE"; }
};

// Hands an 802.1X join's settings and its one secret (the password, or the
// private key's passphrase; empty for none) to the adapter, whose engine
// interface carries neither.
class EapCredentials {
public:
    virtual ~EapCredentials() = default;
    // False when the adapter cannot join 802.1X networks or refuses these.
    virtual bool give(WiFiCardAdapter* adapter, const supplicant_block::EAPConfig& config, const char* secret,
                      std::size_t length) = 0;
};

// The hooks that do nothing: no flags, no bounds, no watch, no verdict, no
// SAE, a stop flag that never rises.
EapCredentials* noEap();
FlagReader* noFlags();
WaitBounds* noBounds();
ScanWatch* noScanWatch();
JoinVerdicts* noVerdicts();
SaePasswords* noSae();
Leaver* noLeaver();
const volatile std::sig_atomic_t* neverStopped();

struct DeviceHooks {
    FlagReader* flags = noFlags();  // the supplicant's scan flags, for the security of each network
    WaitBounds* bounds = noBounds();
    ScanWatch* scanWatch = noScanWatch();
    JoinVerdicts* verdicts = noVerdicts();
    SaePasswords* sae = noSae();
    EapCredentials* eap = noEap();
    // Set by a signal handler: a join ends at its next step, as if its time
    // were up; the caller knows why.
    const volatile std::sig_atomic_t* stop = neverStopped();
    // Null: the clock's sleep between polls.
    EventWait* events = nullptr;
    // Null: the link is not read; a leave then says less of what it left.
    StatusSources* status = nullptr;
    // Leaves after a join that failed once the adapter had authenticated; a
    // stopped join is left to its caller. Null: the join takes back only
    // what it gave the driver.
    Leaver* leaver = nullptr;
    // For --wext; null: the driver is not reset.
    DriverReset* driverReset = nullptr;
};

}  // namespace wificonnect

#endif
