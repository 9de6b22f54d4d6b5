// The tool's hooks into the engine's own services: the supplicant's scan flags
// read through the supplicant console, and the bounds on the console's reply
// wait and the DHCP client's run.
#ifndef WIFI_CONNECT_DEVICE_HOOKS_H
#define WIFI_CONNECT_DEVICE_HOOKS_H

#include <string>
#include <vector>

#include "security.h"
#include "session.h"
#include "wpa_console.h"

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
};

}  // namespace wificonnect

#endif
