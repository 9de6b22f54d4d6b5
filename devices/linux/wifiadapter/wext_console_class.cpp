#include "wext_console_class.h"

#include <iwlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DevicePrint.h"

namespace {

const unsigned char ether_zero[6] = {0, 0, 0, 0, 0, 0};

// A frequency is m * 10^e Hz; below 1000 it is a channel number instead.
unsigned int frequencyMHzOf(const struct iw_freq& freq) {
    double value = freq.m;
    for (int i = 0; i < freq.e && i < 9; ++i) {
        value *= 10;
    }
    if (value <= 0) {
        return 0;
    }
    if (value < 1000) {
        const int channel = static_cast<int>(value);
        return channel == 14
                   ? 2484u
                   : static_cast<unsigned int>(channel < 14 ? 2407 + 5 * channel : 5000 + 5 * channel);
    }
    return static_cast<unsigned int>(value / 1e6 + 0.5);
}

// The level is one unsigned byte. Flagged as dBm it holds a signed value in
// two's complement, but drivers of old filled it as "dBm + 256" only for
// levels below 0 and as is above, so, like the Wireless Tools, a byte of 64
// or more counts as negative: no receiver sees +64 dBm.
bool signalDbmOf(const struct iw_quality& quality, int* pDbm) {
    if ((quality.updated & IW_QUAL_LEVEL_INVALID) != 0 || (quality.updated & IW_QUAL_DBM) == 0) {
        return false;
    }
    *pDbm = quality.level >= 64 ? quality.level - 0x100 : quality.level;
    return true;
}

void reportSetFailure(const char* request, int code, const char* ifname) {
    int error = errno;
    DevicePrint::Print(DevicePrint::Stream_Error, "Error for wireless request \"%s\" (%X) :\n", request,
                       code);
    DevicePrint::Print(DevicePrint::Stream_Error, "    SET failed on device %-1.16s ; %s.\n", ifname,
                       std::strerror(error));
}

}  // namespace

// Unlike iw_get_basic_config() this asks only for the protocol name: the
// other requests of the library's version are not needed to tell a wireless
// interface, and each one is a round trip to the driver.
int iw_get_basic_config_modified(int skfd, const char* ifname, wireless_config* info) {
    struct iwreq wrq;
    std::memset(info, 0, sizeof(*info));
    std::memset(&wrq, 0, sizeof wrq);
    if (iw_get_ext(skfd, ifname, SIOCGIWNAME, &wrq) < 0) {
        return -1;
    }
    std::strncpy(info->name, wrq.u.name, IFNAMSIZ);
    info->name[IFNAMSIZ] = '\0';
    return 0;
}

wext_console::wext_console(const char* f_intf) : skfd(-1), sock_ready(false), m_ifname(nullptr) {
    sock_ready = false;
    if (f_intf == nullptr) {
        f_intf = "";
    }
    std::size_t length = std::strlen(f_intf);
    m_ifname = new char[length + 1];
    std::memcpy(m_ifname, f_intf, length + 1);
    skfd = iw_sockets_open();
    if (skfd < 0) {
        DevicePrint::Print(DevicePrint::Stream_Error, "socket: %s\n", std::strerror(errno));
    }
    sock_ready = true;
}

wext_console::~wext_console() {
    if (skfd >= 0) {
        iw_sockets_close(skfd);
    }
    delete[] m_ifname;
}

bool wext_console::checkIntf() {
    wireless_config info;
    std::memset(&info, 0, sizeof info);
    if (iw_get_basic_config_modified(skfd, m_ifname, &info) < 0) {
        DevicePrint::Print(DevicePrint::Stream_Output, "%s is NOT an wireless interface\n", m_ifname);
        return false;
    }
    DevicePrint::Print(DevicePrint::Stream_Output, "%s is an wireless interface\n", m_ifname);
    return true;
}

int wext_console::setssid(char* f_ssid) {
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    int result = -1;
    if (f_ssid != nullptr) {
        wrq.u.essid.pointer = f_ssid;
        wrq.u.essid.length = static_cast<__u16>(std::strlen(f_ssid) + 1);
        wrq.u.essid.flags = 1;
        result = iw_set_ext(skfd, m_ifname, SIOCSIWESSID, &wrq);
    } else {
        errno = EINVAL;
    }
    if (result < 0) {
        reportSetFailure("Set ESSID", SIOCSIWESSID, m_ifname);
        return -5;
    }
    return 0;
}

int wext_console::setwepkey(char* f_wepkey, int keyLength) {
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    int result = -1;
    if (f_wepkey != nullptr && keyLength >= 0 && keyLength <= IW_ENCODING_TOKEN_MAX) {
        wrq.u.encoding.pointer = f_wepkey;
        wrq.u.encoding.length = static_cast<__u16>(keyLength);
        wrq.u.encoding.flags = 1;  // key index 1, no mode flag
        result = iw_set_ext(skfd, m_ifname, SIOCSIWENCODE, &wrq);
    } else {
        errno = EINVAL;
    }
    if (result < 0) {
        reportSetFailure("Set Encode", SIOCSIWENCODE, m_ifname);
        return -5;
    }
    return 0;
}

bool wext_console::isAssociated() {
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    if (iw_get_ext(skfd, m_ifname, SIOCGIWAP, &wrq) < 0) {
        return false;
    }
    return std::memcmp(wrq.u.ap_addr.sa_data, ether_zero, sizeof ether_zero) != 0;
}

// Without it the driver keeps the last WEP key and then looks only for
// networks with the privacy bit: an open one is never found.
int wext_console::setkeyoff() {
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    wrq.u.encoding.pointer = nullptr;
    wrq.u.encoding.length = 0;
    wrq.u.encoding.flags = 1 | IW_ENCODE_DISABLED | IW_ENCODE_NOKEY;  // the index setwepkey uses
    if (iw_set_ext(skfd, m_ifname, SIOCSIWENCODE, &wrq) < 0) {
        reportSetFailure("Set Encode", SIOCSIWENCODE, m_ifname);
        return -5;
    }
    return 0;
}

int wext_console::setmode(Mode f_mode) {
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    int result = -1;
    if (f_mode == MODE_MANAGED || f_mode == MODE_ADHOC) {
        wrq.u.mode = f_mode == MODE_ADHOC ? IW_MODE_ADHOC : IW_MODE_INFRA;
        result = iw_set_ext(skfd, m_ifname, SIOCSIWMODE, &wrq);
    } else {
        errno = EINVAL;
    }
    if (result < 0) {
        reportSetFailure("Set Mode", SIOCSIWMODE, m_ifname);
        return -5;
    }
    return 0;
}

bool wext_console::readLink(wext_link* pLink) {
    std::memset(pLink, 0, sizeof *pLink);
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    if (iw_get_ext(skfd, m_ifname, SIOCGIWAP, &wrq) < 0) {
        return false;
    }
    std::memcpy(pLink->bssid, wrq.u.ap_addr.sa_data, 6);
    pLink->isAssociated = std::memcmp(pLink->bssid, ether_zero, sizeof ether_zero) != 0;

    // Room for 32 bytes exactly: offered 33, the kernel takes the caller for
    // one of Wireless Extensions 20 or older and counts a terminator in.
    char essid[IW_ESSID_MAX_SIZE] = {};
    std::memset(&wrq, 0, sizeof wrq);
    wrq.u.essid.pointer = essid;
    wrq.u.essid.length = IW_ESSID_MAX_SIZE;
    if (iw_get_ext(skfd, m_ifname, SIOCGIWESSID, &wrq) == 0) {
        const int length = wrq.u.essid.length < IW_ESSID_MAX_SIZE ? wrq.u.essid.length : IW_ESSID_MAX_SIZE;
        std::memcpy(pLink->essid, essid, static_cast<std::size_t>(length));
        pLink->essidLength = length;
    }

    std::memset(&wrq, 0, sizeof wrq);
    if (iw_get_ext(skfd, m_ifname, SIOCGIWFREQ, &wrq) == 0) {
        pLink->frequencyMHz = frequencyMHzOf(wrq.u.freq);
    }

    struct iw_statistics stats;
    std::memset(&stats, 0, sizeof stats);
    std::memset(&wrq, 0, sizeof wrq);
    wrq.u.data.pointer = &stats;
    wrq.u.data.length = sizeof stats;
    wrq.u.data.flags = 1;  // clear the updated flags
    if (iw_get_ext(skfd, m_ifname, SIOCGIWSTATS, &wrq) == 0) {
        pLink->hasSignal = signalDbmOf(stats.qual, &pLink->signalDbm);
    }

    // The reply may carry the key itself: it is wiped at once.
    unsigned char key[IW_ENCODING_TOKEN_MAX];
    std::memset(&wrq, 0, sizeof wrq);
    wrq.u.encoding.pointer = key;
    wrq.u.encoding.length = sizeof key;
    if (iw_get_ext(skfd, m_ifname, SIOCGIWENCODE, &wrq) == 0) {
        pLink->isKeyKnown = true;
        pLink->isKeyOn = (wrq.u.encoding.flags & IW_ENCODE_DISABLED) == 0;
    }
    explicit_bzero(key, sizeof key);

    std::memset(&wrq, 0, sizeof wrq);
    if (iw_get_ext(skfd, m_ifname, SIOCGIWMODE, &wrq) == 0) {
        pLink->isAdHoc = wrq.u.mode == IW_MODE_ADHOC;
    }
    return true;
}

// cfg80211 takes this in managed mode only (EOPNOTSUPP in ad hoc mode); both
// algorithms at once let the driver fall back from open system to shared key.
int wext_console::setauthalg(AuthAlg f_alg) {
    struct iwreq wrq;
    std::memset(&wrq, 0, sizeof wrq);
    int result = -1;
    int algorithms = 0;
    switch (f_alg) {
        case AUTH_OPEN_SYSTEM:
            algorithms = IW_AUTH_ALG_OPEN_SYSTEM;
            break;
        case AUTH_SHARED_KEY:
            algorithms = IW_AUTH_ALG_SHARED_KEY;
            break;
        case AUTH_EITHER:
            algorithms = IW_AUTH_ALG_OPEN_SYSTEM | IW_AUTH_ALG_SHARED_KEY;
            break;
    }
    if (algorithms != 0) {
        wrq.u.param.flags = IW_AUTH_80211_AUTH_ALG;
        wrq.u.param.value = algorithms;
        result = iw_set_ext(skfd, m_ifname, SIOCSIWAUTH, &wrq);
    } else {
        errno = EINVAL;
    }
    if (result < 0) {
        reportSetFailure("Set Auth", SIOCSIWAUTH, m_ifname);
        return -5;
    }
    return 0;
}
