// The files the adapter reads its IP configuration from: the routing table
// (laid out like /proc/net/route) and the resolver configuration (like
// /etc/resolv.conf). Input: any bytes, read as both files. An answer must be
// all or nothing: a lookup that fails leaves the output untouched.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "FuzzCheck.h"
#include "InterfaceIPConfig.h"

namespace {

// One in-memory file for the whole run, rewritten for every input.
int fileFd() {
    static int fd = memfd_create("ipconfig", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = fileFd();
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    const UINT8 untouched[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    UINT8 gateway[4];
    std::memcpy(gateway, untouched, 4);
    const bool hasGateway = readDefaultGateway(path, "eth1", gateway);
    if (!hasGateway) {
        FUZZ_CHECK(std::memcmp(gateway, untouched, 4) == 0);
    }
    UINT8 again[4];
    std::memcpy(again, untouched, 4);
    FUZZ_CHECK(readDefaultGateway(path, "eth1", again) == hasGateway);
    FUZZ_CHECK(!hasGateway || std::memcmp(gateway, again, 4) == 0);

    UINT8 server[4];
    std::memcpy(server, untouched, 4);
    const bool hasServer = readNameServer(path, server);
    if (!hasServer) {
        FUZZ_CHECK(std::memcmp(server, untouched, 4) == 0);
    }
    return 0;
}
