// The tool's hooks into the device layer and the engine's own services: the
// supplicant's scan flags read through the supplicant console, the bounds on
// the console's reply wait and the DHCP client's run, the link's status, what
// the supplicant adapter's join saw, and for keep the driver's association and the
// lease's time.
#ifndef WIFI_CONNECT_DEVICE_HOOKS_H
#define WIFI_CONNECT_DEVICE_HOOKS_H

#include <memory>
#include <string>
#include <vector>

#include "WiFiCardAdapterSupplicantImp.h"
#include "commands/join/join_verdict.h"
#include "commands/keep/keep.h"
#include "commands/probe/probe.h"
#include "setup/prerequisites.h"
#include "commands/security.h"
#include "commands/status/status.h"
#include "runner/hooks.h"
#include "wpa_console.h"

class wext_console;

namespace wificonnect {

// The lines of a "SCAN_RESULTS" reply that parse as access points, heading
// and malformed lines left out.
std::vector<ScanFlags> parseScanFlags(const std::string& reply);

class SupplicantFlags : public FlagReader {
public:
    // Room for every line the supplicant writes: it cuts its own reply at 4 KiB.
    static const std::size_t kReplySize = 16384;

    bool read(std::vector<ScanFlags>& lines) override;

private:
    wpa_console m_console;
};

class EngineWaitBounds : public WaitBounds {
public:
    void replyWithin(Millis bound) override;
    void dhcpWithin(Millis bound) override;
    void stopWith(const volatile std::sig_atomic_t* stop) override;
};

// The supplicant adapter's wait on the supplicant's events, for an adapter told that
// its caller waits there (SetEventDriven).
class AdapterEvents : public EventWait {
public:
    explicit AdapterEvents(WiFiCardAdapterSupplicantImp& adapter) : m_adapter(adapter) {}
    void waitFor(Millis bound) override;

private:
    WiFiCardAdapterSupplicantImp& m_adapter;
};

// The link of the engine's interface: the driver through the Wireless
// Extensions console, the supplicant through its console, the addresses
// through the adapter's reader of the system's IP configuration.
class DeviceStatusSources : public StatusSources {
public:
    bool readDriver(wext_link& link) override;
    bool readSupplicant(std::string& reply) override;
    IPState readIP() override;
    bool readNetworkField(int id, const char* field, std::string& value) override;

private:
    wpa_console m_console;
};

// What the supplicant adapter's last join saw, in its own words, for `join`
// and each of keep's joins alike; nothing for another adapter.
class AdapterVerdicts : public JoinVerdicts {
public:
    JoinVerdict last(WiFiCardAdapter* adapter) override;
};

// The passphrase for WPA3-SAE, to the supplicant adapter (any other takes none).
class AdapterSaePasswords : public SaePasswords {
public:
    bool give(WiFiCardAdapter* adapter, const char* passphrase, std::size_t length) override;
};

// A probe's chain, from the supplicant adapter (any other reads none).
class AdapterServerChains : public ServerChains {
public:
    bool read(WiFiCardAdapter* adapter, std::vector<supplicant_chain::Certificate>& chain) override;
};

// An 802.1X join's credentials, to the supplicant adapter (any other takes none).
class AdapterEapCredentials : public EapCredentials {
public:
    bool give(WiFiCardAdapter* adapter, const supplicant_block::EAPConfig& config, const char* secret,
              std::size_t length) override;
};

// Up while the driver reports an access point of the network held: the
// kernel's own view of the association. Another access point of the same
// network is a move, not a loss; another network (the supplicant goes to a
// network of its own once ours is gone) is a loss, though the driver is
// associated. `ssid` empty: any association.
class DriverLink : public LinkWatch {
public:
    DriverLink(const char* ifname, const std::string& ssid);
    ~DriverLink() override;
    bool isUp() override;
    bool readAccessPoint(UINT8 bssid[6]) override;

private:
    std::unique_ptr<wext_console> m_console;
    std::string m_ssid;
    bool m_hasBssid = false;
    UINT8 m_bssid[6] = {};
};

// keep's nudge while the link is down: "SCAN" through the supplicant's
// console (a scan under way answers FAIL-BUSY, which serves as well), and a
// look for an enabled block tagged as ours. A supplicant that does not
// answer is given the benefit of the doubt.
class SupplicantAirScan : public AirScan {
public:
    OwnBlock scan() override;

private:
    wpa_console m_console;
};

// A join's settings of the supplicant adapter, beyond the engine's
// interface: --bssid pins it to that access point, else the supplicant may
// roam within the network. With `isScanReused` its first scan may be the
// supplicant's last, when young enough: the supplicant itself connects from
// a scan up to 5 s old.
void prepareJoin(WiFiCardAdapterSupplicantImp& adapter, const Options& options, bool isScanReused);

// The supplicant's console, for the check before `join --wext`.
class EngineSupplicantQuery : public SupplicantQuery {
public:
    bool ask(const std::string& command, std::string& reply) override;

private:
    wpa_console m_console;
};

// The end of the supplicant's scan, heard on a listening connection of the
// console's: for WiFiCardAdapterImp, which reads the results a second after
// it asked, whatever the scan has seen by then.
class EngineScanWatch : public ScanWatch {
public:
    // A wait ends within a poll interval of `stop` set.
    EngineScanWatch(Clock& clock, const volatile std::sig_atomic_t* stop = nullptr)
        : m_clock(clock), m_stop(stop) {}
    void begin() override;
    void waitDone(Millis bound) override;
    void end() override;

private:
    Clock& m_clock;
    const volatile std::sig_atomic_t* m_stop;
    wpa_console m_console;
    bool m_isListening = false;
};

// `leave --wext`'s reset of the driver: the association dropped as
// WiFiCardAdapterImp drops it, the ESSID cleared and the key off through the
// Wireless Extensions console.
class WextDriverReset : public DriverReset {
public:
    std::vector<std::string> reset() override;
};

class DhcpLeaseTime : public LeaseTime {
public:
    bool read(Millis& lease) override;
};

}  // namespace wificonnect

#endif
