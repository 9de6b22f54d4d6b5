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
#include "cli/cli.h"
#include "runner/clock.h"
#include "commands/session.h"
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
    NetworkLeaver(const Options& options, AdapterSource& adapters, Clock& clock, Progress& progress,
                  const Timing& timing, const DeviceHooks& hooks, Millis within = Millis(0))
        : m_options(options),
          m_adapters(adapters),
          m_clock(clock),
          m_progress(progress),
          m_timing(timing),
          m_hooks(hooks),
          m_within(within) {
        m_hooks.stop = nullptr;  // the stop that asked for the leave must not cut it short
        m_hooks.leaver = nullptr;
    }
    void leave(WiFiCardAdapter* adapter) override;

private:
    const Options& m_options;
    AdapterSource& m_adapters;
    Clock& m_clock;
    Progress& m_progress;
    const Timing m_timing;  // a copy: callers may pass a temporary
    DeviceHooks m_hooks;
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

struct KeepTiming {
    Millis watchEvery{1000};  // how often the link is looked at
    // The pause after each failed join of a loss doubles from the first to
    // the last; the jitter takes up to a quarter off each.
    Millis firstBackoff{1000};
    Millis lastBackoff{30000};
    Millis shortestRenewal{1000};  // a lease of a second or two is not renewed in a spin
};

struct KeepHooks {
    DeviceHooks device;          // for each join and renewal; its stop flag ends keep
    LinkWatch* link = nullptr;   // without it, only the adapter's connected state
    LeaseTime* lease = nullptr;  // without it, the lease is not renewed
    Leaver* leaver = nullptr;
    Jitter* jitter = nullptr;  // without it, no jitter
};

// Prints one line per event (with --json one document): joined, lost,
// rejoined, renewed, gave up, stopped. Returns the exit code: 0 after a stop
// (the network left), the first join's code when that join fails: keep gives
// up only then, and tries again after any later failure.
int runKeep(const Options& options, AdapterSource& adapters, Clock& clock, Progress& progress,
            KeySource& keys, std::ostream& out, const Timing& timing, const KeepTiming& keepTiming,
            const KeepHooks& hooks);

// The secrets of a long run: taken from `source` (file, standard input or
// prompt) when the first join asks for them and handed from memory to every
// later one. The WPA key is derived once; the passphrase stays only where
// WPA3-SAE may need it again. Once sealed, nothing more is read or asked.
// Wiped when the holder goes.
class HeldKeys : public KeySource {
public:
    explicit HeldKeys(KeySource& source) : m_source(source) {}

    void seal() { m_isSealed = true; }

    bool fromFile(const std::string& path, WepKey& key, std::string& why) override;
    bool canPrompt() override;
    bool prompt(const std::string& text, WepKey& key, std::string& why) override;
    bool fromFile(const std::string& path, Passphrase& passphrase, std::string& why) override;
    bool prompt(const std::string& text, Passphrase& passphrase, std::string& why) override;
    bool derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                std::string& why) override;
    void handedOver(bool isPassphraseNeeded) override;

private:
    template <typename Secret, typename Take>
    bool hand(Secret& held, Secret& out, std::string& why, Take take);

    KeySource& m_source;
    WepKey m_wepKey;
    Passphrase m_passphrase;
    bool m_isPassphraseDropped = false;  // the key alone serves the network
    PreSharedKey m_key;
    bool m_hasKey = false;
    bool m_isSealed = false;
};

}  // namespace wificonnect

#endif
