// The tool's hooks into the engine's own services: the supplicant's scan flags
// read through the supplicant console, the bounds on the console's reply
// wait and the DHCP client's run, and for keep the driver's association and
// the lease's time.
#ifndef WIFI_CONNECT_DEVICE_HOOKS_H
#define WIFI_CONNECT_DEVICE_HOOKS_H

#include <memory>
#include <string>
#include <vector>

#include "keep.h"
#include "security.h"
#include "session.h"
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
    // The DHCP console counts whole seconds: a bound goes to the nearest one
    // (at least one), so a run cut by it ends within half a second of it.
    void dhcpWithin(Millis bound) override;
};

// Up while the driver reports an access point: on either road, the
// kernel's own view of the association.
class DriverLink : public LinkWatch {
public:
    explicit DriverLink(const char* ifname);
    ~DriverLink() override;
    bool isUp() override;

private:
    std::unique_ptr<wext_console> m_console;
};

class DhcpLeaseTime : public LeaseTime {
public:
    bool read(Millis& lease) override;
};

}  // namespace wificonnect

#endif
