#include <iwlib.h>

#include <cerrno>
#include <cstring>

#include "EngineNames.h"
#include "Logger.h"
#include "WiFiCardAdapterImp.h"

// An empty ESSID with flags 0 ("any") drops the association and keeps the
// driver from joining again. setssid("") is not the same: it sends length 1,
// flags 1, which names an SSID. An all-zero SIOCSIWAP does nothing on cfg80211.
WiFiCmdResult WiFiCardAdapterImp::disassociate() {
    const char* ifname = m_pDeviceName != nullptr ? m_pDeviceName : EngineInterfaceName();
    int skfd = iw_sockets_open();
    if (skfd < 0) {
        Logger::Write(ENGINE_LOG_FILE, "WiFiCardAdapterImp::disassociate: no socket: %s\n",
                      std::strerror(errno));
        return WIFICMD_FAILED;
    }
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    char empty[1] = {'\0'};
    wrq.u.essid.pointer = empty;
    wrq.u.essid.length = 0;
    wrq.u.essid.flags = 0;
    int result = iw_set_ext(skfd, ifname, SIOCSIWESSID, &wrq);
    int error = errno;
    iw_sockets_close(skfd);
    if (result < 0) {
        Logger::Write(ENGINE_LOG_FILE, "WiFiCardAdapterImp::disassociate: SIOCSIWESSID on %.16s failed: %s\n",
                      ifname, std::strerror(error));
        return WIFICMD_FAILED;
    }
    return WIFICMD_SUCCESS;
}
