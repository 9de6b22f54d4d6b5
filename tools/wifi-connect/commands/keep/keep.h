// `keep`: joins like `join`, then holds the connection for as long as the
// process runs: watches the link, joins again when it is lost, renews the
// lease at half its time. Everything runs on the injected clock.
#ifndef WIFI_CONNECT_KEEP_H
#define WIFI_CONNECT_KEEP_H

#include <iosfwd>
#include <memory>
#include <random>
#include <string>

#include "WiFiCardAdapter.h"
#include "runner/run_context.h"
#include "secrets/wep_key.h"

namespace wificonnect {

// Makes the adapter for each join. Every join starts on a fresh one: the
// interface cannot cancel a command, and a join that failed may have left one
// pending that never ends (an association that never comes).
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    virtual std::unique_ptr<WiFiCardAdapter> make() = 0;
};

// Whether the association still holds. The adapter's own connected state,
// once set, stays set.
class LinkWatch {
public:
    virtual ~LinkWatch() = default;
    virtual bool isUp() = 0;
    // The access point the link is on; false when not told.
    virtual bool readAccessPoint(UINT8 bssid[6]) {
        (void)bssid;
        return false;
    }
};

// The time of the lease that the last DHCP run obtained.
class LeaseTime {
public:
    virtual ~LeaseTime() = default;
    // False when the lease did not say.
    virtual bool read(Millis& lease) = 0;
};

// The tool's own leave (disassociation, the key off, our network blocks
// removed, the lease given up), on a fresh adapter: a stop or a failed join
// may have left the last join's adapter in a command, which it cannot cancel.
// Within --timeout, or `within` when given.
class NetworkLeaver : public Leaver {
public:
    NetworkLeaver(const RunContext& run, AdapterSource& adapters, Millis within = Millis(0));
    void leave(WiFiCardAdapter* adapter) override;

private:
    RunContext m_run;
    AdapterSource& m_adapters;
    Millis m_within;
};

// The leave after a failed join has its own bound, whatever --timeout had
// left: the deauthentication pair waits up to 3 s for the driver.
const Millis kFailedJoinLeave{5000};

// A fraction in [0, 1) for each backoff, so that devices that lost the same
// access point do not all come back to it in step.
class Jitter {
public:
    virtual ~Jitter() = default;
    virtual double next() = 0;
};

class RandomJitter : public Jitter {
public:
    RandomJitter() : m_engine(std::random_device()()) {}
    double next() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::minstd_rand m_engine;
};

// Asks the supplicant for a scan now: alone, without a network, it rescans
// only every few seconds. Tells whether it still holds an enabled block of
// ours: a supplicant restarted has none, and cannot reconnect by itself.
enum class OwnBlock { Held, Gone };
class AirScan {
public:
    virtual ~AirScan() = default;
    virtual OwnBlock scan() = 0;
};

struct KeepTiming {
    Millis watchEvery{1000};  // how often the link is looked at
    // After a loss of the link the supplicant reconnects by itself to our
    // block, which stays enabled and unpinned, while the link is looked at
    // this often and a scan asked for every watchEvery; keep's own join
    // comes only once the bound has passed, or at once when the supplicant
    // holds no block of ours. A hardware access point
    // restarting or a moment out of range comes back within it.
    Millis downWatchEvery{100};
    Millis supplicantFirst{4000};
    // The pause after each failed join of a loss doubles from the first to
    // the last; the jitter takes up to a quarter off each. A join that did
    // not find the network looked at the air itself: the next one comes
    // after watchEvery, so that no pause delays an access point that is back.
    Millis firstBackoff{1000};
    Millis lastBackoff{30000};
    Millis shortestRenewal{1000};  // a lease of a second or two is not renewed in a spin
};

// The hooks that do nothing: a link as the adapter's connected state alone, no jitter, no scan.
LinkWatch* adapterStateOnly();
Jitter* noJitter();
AirScan* noAirScan();

// Beside the run's hooks, which serve each join and renewal (their stop flag ends keep).
struct KeepHooks {
    LinkWatch* link = adapterStateOnly();
    LeaseTime* lease = nullptr;  // null: the lease is not renewed, and nothing said of it
    Leaver* leaver = noLeaver();
    Jitter* jitter = noJitter();
    AirScan* air = noAirScan();
};

struct KeepSetup {
    explicit KeepSetup(AdapterSource& adapters, const KeepHooks& hooks = KeepHooks(),
                       const KeepTiming& timing = KeepTiming())
        : adapters(adapters), hooks(hooks), timing(timing) {}

    AdapterSource& adapters;
    KeepHooks hooks;
    KeepTiming timing;
};

// Prints one line per event (with --json one document): joined, lost,
// rejoined, renewed, gave up, stopped. Returns the exit code: 0 after a stop
// (the network left), the first join's code when that join fails: keep gives
// up only then, and tries again after any later failure.
int runKeep(const RunContext& run, const KeepSetup& setup, KeySource& keys, std::ostream& out);

}  // namespace wificonnect

#endif
