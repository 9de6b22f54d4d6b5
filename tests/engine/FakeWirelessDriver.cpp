/*
 * Stands in for the C library's ioctl() in the test program, so Wireless Extensions calls reach
 * g_driver instead of the kernel. A call first stores what it was asked in the record, then either
 * fails with the scripted error or fills the caller's iwreq from the scripted answers. A test sets
 * the script before the call and reads the record before the next request overwrites it.
 */
#include "FakeWirelessDriver.h"

#include <dlfcn.h>
#include <iwlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace wctest {
WirelessDriver g_driver;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if ((request & 0xFF00u) != 0x8B00u) {
        using Real = int (*)(int, unsigned long, ...);
        // RTLD_NEXT looks for the definition that follows this one in the search order; a default
        // lookup could find this function again and recurse.
        static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
        return real(fd, request, argument);
    }
    iwreq* wrq = static_cast<iwreq*>(argument);
    wctest::WirelessDriver& d = wctest::g_driver;
    ++d.count;
    d.request = request;
    std::memcpy(d.name, wrq->ifr_name, IFNAMSIZ);
    if (request == SIOCSIWESSID || request == SIOCSIWENCODE) {
        const iw_point& point = wrq->u.data;
        const unsigned char* bytes = static_cast<const unsigned char*>(point.pointer);
        d.hasData = bytes != nullptr;
        // A null pointer makes the empty range from null to null, so data is cleared while length
        // still shows what the caller claimed.
        d.data.assign(bytes, bytes != nullptr ? bytes + point.length : bytes);
        d.length = point.length;
        d.flags = point.flags;
    } else if (request == SIOCSIWMODE) {
        d.mode = wrq->u.mode;
    } else if (request == SIOCSIWAUTH) {
        d.flags = wrq->u.param.flags;
        d.value = wrq->u.param.value;
    }
    // Decided after the recording, so a refused request is counted and kept as well.
    if (d.result < 0) {
        errno = d.error;
        return -1;
    }
    if (request == SIOCGIWNAME) {
        std::memcpy(wrq->u.name, d.protocol, IFNAMSIZ);
    } else if (request == SIOCGIWAP) {
        wrq->u.ap_addr.sa_family = ARPHRD_ETHER;
        std::memcpy(wrq->u.ap_addr.sa_data, d.ap, 6);
    } else if (request == SIOCGIWESSID) {
        // The offered room is saved first because the same field then carries the answer's length.
        d.essidRoom = wrq->u.essid.length;
        if (!d.essid.empty()) {
            std::memcpy(wrq->u.essid.pointer, d.essid.data(), d.essid.size());
        }
        wrq->u.essid.length = static_cast<__u16>(d.essid.size());
    } else if (request == SIOCGIWFREQ) {
        wrq->u.freq.m = d.freqM;
        wrq->u.freq.e = d.freqE;
    } else if (request == SIOCGIWSTATS) {
        if (!d.isStatsAnswered) {
            errno = EOPNOTSUPP;
            return -1;
        }
        iw_statistics* stats = static_cast<iw_statistics*>(wrq->u.data.pointer);
        stats->qual.level = d.level;
        stats->qual.updated = d.updated;
    } else if (request == SIOCGIWENCODE) {
        std::memset(wrq->u.encoding.pointer, 0x5a, wrq->u.encoding.length);  // a key's bytes
        wrq->u.encoding.flags = static_cast<__u16>(d.encodeFlags);
    } else if (request == SIOCGIWMODE) {
        wrq->u.mode = d.readMode;
    }
    return 0;
}
