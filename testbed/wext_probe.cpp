// Drives the Wireless Extensions console against the real driver: the paths
// that only a wireless interface can take (the host's own tests cover the
// failures). Joins a WEP network through the console alone, then drops the
// association the way the adapter does when it restarts an attempt.
//
// usage: wext-probe IFNAME SSID KEYFILE
//   KEYFILE holds the network's WEP key (5 or 13 bytes) on its first line.
// Prints one line per check; exit code 0 when all passed, 1 otherwise.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "WiFiCardAdapterImp.h"
#include "wext_console_class.h"

namespace {

int g_failures = 0;

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void napMs(long ms) {
    timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

void check(bool isOk, const char* what, const std::string& detail) {
    std::printf("probe: %s %s (%s)\n", isOk ? "ok" : "FAILED", what, detail.c_str());
    std::fflush(stdout);
    if (!isOk) {
        ++g_failures;
    }
}

// Polls isAssociated() until it answers `wanted` or `limitMs` passes; the
// milliseconds it took, or -1.
long long waitAssociated(wext_console& console, bool wanted, long long limitMs) {
    const long long start = nowMs();
    for (;;) {
        if (console.isAssociated() == wanted) {
            return nowMs() - start;
        }
        if (nowMs() - start >= limitMs) {
            return -1;
        }
        napMs(20);
    }
}

bool readKey(const char* path, std::string& key) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        return false;
    }
    char line[64] = {};
    bool isRead = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!isRead) {
        return false;
    }
    key.assign(line, std::strcspn(line, "\r\n"));
    return key.size() == 5 || key.size() == 13;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IFNAME SSID KEYFILE\n", argv[0]);
        return 2;
    }
    std::string key;
    if (!readKey(argv[3], key)) {
        std::fprintf(stderr, "wext-probe: %s holds no 5- or 13-byte key\n", argv[3]);
        return 2;
    }

    wext_console console(argv[1]);
    check(console.checkIntf(), "checkIntf", std::string(argv[1]) + " answers the name request");
    check(!console.isAssociated(), "isAssociated before joining", "false expected");

    // The driver keeps the algorithm of the last join (a shared-key one, say).
    int algResult = console.setauthalg(wext_console::AUTH_OPEN_SYSTEM);
    check(algResult == 0, "setauthalg", "open system, result " + std::to_string(algResult));

    std::string keyBuffer = key;
    int keyResult = console.setwepkey(&keyBuffer[0], static_cast<int>(key.size()));
    check(keyResult == 0, "setwepkey",
          std::to_string(key.size()) + "-byte key, result " + std::to_string(keyResult));

    std::string ssid = argv[2];
    int ssidResult = console.setssid(&ssid[0]);
    check(ssidResult == 0, "setssid", "result " + std::to_string(ssidResult));

    long long joinedMs = waitAssociated(console, true, 15000);
    check(joinedMs >= 0, "isAssociated once associated",
          joinedMs >= 0 ? "true after " + std::to_string(joinedMs) + " ms" : "still false after 15 s");

    // disassociate() belongs to the adapter; its constructor probes the interface again.
    WiFiCardAdapterImp adapter;
    WiFiCmdResult dropResult = adapter.disassociate();
    check(dropResult == WIFICMD_SUCCESS, "disassociate", "result " + std::to_string(dropResult));
    long long droppedMs = waitAssociated(console, false, 3000);
    check(droppedMs >= 0, "isAssociated after disassociate",
          droppedMs >= 0 ? "false after " + std::to_string(droppedMs) + " ms" : "still true after 3 s");
    // The driver must not join again by itself.
    napMs(2000);
    check(!console.isAssociated(), "still not associated 2 s later", "false expected");

    std::printf("probe: %s\n", g_failures == 0 ? "all checks passed" : "some checks FAILED");
    return g_failures == 0 ? 0 : 1;
}
