/*
 * Answers three separate questions about an interface's IPv4 setup, each by opening its source,
 * reading it and closing it before returning. Nothing is cached, so every call sees the state of
 * that moment. The addresses come from ioctl requests on a short-lived socket, while the gateway
 * and the name server come from text files that are read line by line and split into fields. A
 * result is copied to the caller only once it has been read completely.
 */
#include "InterfaceIPConfig.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A const at namespace scope would be local to this file; the extern declarations in the header
// make these two visible to callers, who pass them, or another file of the same layout, to the
// readers.
const char* const IPCONFIG_ROUTE_FILE = "/proc/net/route";
const char* const IPCONFIG_RESOLV_FILE = "/etc/resolv.conf";

namespace {

const int LINE_SIZE = 512;

// One line into `buf` (without its newline). The rest of an overlong line is
// dropped so that it cannot pass for a line of its own. False at end of file.
bool readLine(FILE* file, char* buf, int size) {
    if (fgets(buf, size, file) == nullptr) {
        return false;
    }
    size_t len = strlen(buf);
    // Without a newline the line was either too long or the last of a file that does not end in
    // one. Both still count as a line; in the second case the loop below meets the end of file at
    // once.
    if (len > 0 && buf[len - 1] == '\n') {
        buf[len - 1] = '\0';
        return true;
    }
    int c;
    while ((c = fgetc(file)) != EOF && c != '\n') {
    }
    return true;
}

// Splits `line` in place at blanks; returns the number of fields found (at most `max`).
int splitFields(char* line, char* fields[], int max) {
    // The last field taken is terminated too, and what follows it is ignored: "a b c" with a `max`
    // of 2 gives "a" and "b".
    int count = 0;
    char* p = line;
    while (count < max) {
        while (*p == ' ' || *p == '\t' || *p == '\r') {
            p++;
        }
        if (*p == '\0') {
            break;
        }
        fields[count++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r') {
            p++;
        }
        if (*p == '\0') {
            break;
        }
        *p++ = '\0';
    }
    return count;
}

// Accepts a text only if all of it is one number of at most 32 bits. The sign is refused first
// because strtoul would take "-1" and wrap it to its largest value.
bool parseUnsigned(const char* text, int base, unsigned long* value) {
    if (*text == '\0' || *text == '-' || *text == '+') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    unsigned long v = strtoul(text, &end, base);
    // unsigned long has 64 bits on 64-bit Linux, so errno alone would let larger values through;
    // the check of `end` refuses trailing text such as "12x".
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFUL) {
        return false;
    }
    *value = v;
    return true;
}

bool readIPv4Request(int fd, const char* ifname, unsigned long request, UINT8 out[4]) {
    struct ifreq ifr;
    memset(&ifr, 0, sizeof(ifr));
    // The structure was zeroed and its last name byte is not written, so the name stays terminated
    // even when it is cut.
    strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
    if (ioctl(fd, request, &ifr) < 0) {
        return false;
    }
    struct sockaddr_in sin;
    // Address, netmask and broadcast share the same storage in ifreq, so reading ifr_addr serves
    // all three requests.
    memcpy(&sin, &ifr.ifr_addr, sizeof(sin));
    if (sin.sin_family != AF_INET) {
        return false;
    }
    memcpy(out, &sin.sin_addr.s_addr, 4);
    return true;
}

}  // namespace

bool readInterfaceAddresses(const char* ifname, UINT8 address[4], UINT8 netmask[4], UINT8 broadcast[4]) {
    // The socket is only a handle for the ioctl requests; nothing is sent through it.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool found = readIPv4Request(fd, ifname, SIOCGIFADDR, address);
    if (found) {
        readIPv4Request(fd, ifname, SIOCGIFNETMASK, netmask);
        readIPv4Request(fd, ifname, SIOCGIFBRDADDR, broadcast);
    }
    close(fd);
    return found;
}

bool readDefaultGateway(const char* routeFile, const char* ifname, UINT8 gateway[4]) {
    FILE* file = fopen(routeFile, "re");
    if (file == nullptr) {
        return false;
    }
    char line[LINE_SIZE];
    bool found = false;
    unsigned long bestMetric = 0;
    UINT32 bestGateway = 0;
    bool isHeading = true;
    while (readLine(file, line, sizeof(line))) {
        if (isHeading) {
            isHeading = false;
            continue;
        }
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        char* fields[8];
        if (splitFields(line, fields, 8) < 8 || strcmp(fields[0], ifname) != 0) {
            continue;
        }
        unsigned long destination, gw, flags, metric, mask;
        if (!parseUnsigned(fields[1], 16, &destination) || !parseUnsigned(fields[2], 16, &gw) ||
            !parseUnsigned(fields[3], 16, &flags) || !parseUnsigned(fields[6], 10, &metric) ||
            !parseUnsigned(fields[7], 16, &mask)) {
            continue;
        }
        // A default route has both destination and mask zero; it must also be up and lead through
        // a gateway.
        if (destination != 0 || mask != 0 || (flags & RTF_UP) == 0 || (flags & RTF_GATEWAY) == 0) {
            continue;
        }
        // The comparison is strict, so of equal metrics the earlier line wins: with 600, 100, 100
        // the second line is kept.
        if (!found || metric < bestMetric) {
            found = true;
            bestMetric = metric;
            bestGateway = static_cast<UINT32>(gw);
        }
    }
    fclose(file);
    if (found) {
        // The kernel prints the address as a native integer of network-order bytes.
        memcpy(gateway, &bestGateway, 4);
    }
    return found;
}

bool readNameServer(const char* resolvFile, UINT8 server[4]) {
    FILE* file = fopen(resolvFile, "re");
    if (file == nullptr) {
        return false;
    }
    char line[LINE_SIZE];
    bool found = false;
    while (!found && readLine(file, line, sizeof(line))) {
        char* fields[2];
        if (splitFields(line, fields, 2) < 2 || strcmp(fields[0], "nameserver") != 0) {
            continue;
        }
        struct in_addr addr;
        // An IPv6 address fails here, and the search goes on with the next line.
        if (inet_pton(AF_INET, fields[1], &addr) == 1) {
            memcpy(server, &addr.s_addr, 4);
            found = true;
        }
    }
    fclose(file);
    return found;
}
