// A small connection engine on top of the installed WiFi device layer: it
// creates the adapter, and drives it through its interface alone along the
// road of one connection: scan, pick, key, authenticate, associate, IP
// configuration. Each step is printed as a line starting with "engine: ".
//
// usage: example-engine SSID [--key-file FILE] [--ctrl-dir DIR] [--timeout SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "WiFiCardAdapter.h"
#include "WiFiCardAdapterImp.h"
#include "wpa_console.h"

namespace {

using Clock = std::chrono::steady_clock;

// The parsed command line as parse() fills it. An empty ssid marks the positional argument as not
// seen yet; an empty keyFile or ctrlDir means the option was not given. timeoutSeconds is one
// budget for the whole connection, not for each step.
struct Settings {
    std::string ssid;
    std::string keyFile;
    std::string ctrlDir;
    int timeoutSeconds = 30;
};

const char* resultName(WiFiCmdResult result) {
    switch (result) {
        case WIFICMD_SUCCESS:
            return "WIFICMD_SUCCESS";
        case WIFICMD_FAILED:
            return "WIFICMD_FAILED";
        case WIFICMD_NOT_SUPPORTED:
            return "WIFICMD_NOT_SUPPORTED";
        case WIFICMD_ALREADY_RUNNING:
            return "WIFICMD_ALREADY_RUNNING";
        case WIFICMD_WAIT:
            return "WIFICMD_WAIT";
    }
    return "unknown result";
}

// Flushed line by line, so that a reader on a pipe sees a step before the next one starts waiting.
void step(const std::string& text) {
    std::printf("engine: %s\n", text.c_str());
    std::fflush(stdout);
}

// Bytes outside printable ASCII as \xNN, so that any SSID prints safely.
std::string printable(const char* bytes, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        // The backslash is escaped too, as \x5c; otherwise an SSID that contains the four
        // characters \x41 would print like an escaped byte.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // Backslash, x, two digits and the terminator make 5.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

std::string mac(const UINT8* address) {
    // Six pairs of digits, five colons and the terminator: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", address[0], address[1], address[2],
                  address[3], address[4], address[5]);
    return text;
}

std::string ipv4(const UINT8* address) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

// Polls a Recv...Rsp operation until it stops answering WIFICMD_WAIT, or
// answers WIFICMD_WAIT itself when the deadline passes.
WiFiCmdResult poll(const std::function<WiFiCmdResult()>& recv, Clock::time_point deadline) {
    // The operation is asked before the clock is read, so a step that starts after the deadline
    // still gets one try. A wait can overrun the deadline by about one 100 ms sleep plus the last
    // call.
    for (;;) {
        const WiFiCmdResult result = recv();
        if (result != WIFICMD_WAIT || Clock::now() >= deadline) {
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The key is the first line of the file. It is never printed.
bool readKey(const std::string& path, WiFiSetWEPKeyCmdRequest& request) {
    std::ifstream file(path);
    std::string key;
    if (!file || !std::getline(file, key)) {
        return false;
    }
    if (!key.empty() && key.back() == '\r') {
        key.pop_back();
    }
    // The length alone decides the kind of key; whether 10 or 26 characters really are hexadecimal
    // digits is not checked here. On any other length the request is left untouched.
    const bool ok = key.size() == 5 || key.size() == 13 || key.size() == 10 || key.size() == 26;
    if (ok) {
        std::memset(&request, 0, sizeof(request));
        request.m_KeyIndex = 0;
        // 0: 5 characters, 1: 13 characters, 2: hexadecimal digits.
        request.m_KeySize = key.size() == 5 ? 0 : key.size() == 13 ? 1 : 2;
        // Copied as text without a terminator, hexadecimal digits included; the memset above has
        // zeroed the rest of the request.
        std::memcpy(request.m_WEPKey, key.data(), key.size());
    }
    std::fill(key.begin(), key.end(), '\0');
    return ok;
}

// Returns 1, so that connect() can leave with the message and the process exit code in one
// statement.
int fail(const std::string& why) {
    step("failed: " + why);
    return 1;
}

// Runs the steps in order; each sends its command and, if that is accepted, polls for the
// response. The first failure ends the run. All polls share one deadline: with 30 seconds, a scan
// that takes 12 leaves 18 for everything after it.
int connect(WiFiCardAdapter& adapter, const Settings& settings) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(settings.timeoutSeconds);
    const CHAR* device = adapter.GetDeviceName();
    // A null device name is only printed; the result of the scan command decides whether the run
    // goes on.
    step(std::string("adapter: ") + (device != nullptr ? device : "no wireless interface found"));

    WiFiScanCmdRequest scanRequest;
    std::memset(&scanRequest, 0, sizeof(scanRequest));
    WiFiCmdResult result = adapter.SendScanCmd(&scanRequest);
    if (result != WIFICMD_SUCCESS) {
        return fail(std::string("scan refused: ") + resultName(result));
    }
    WiFiScanCmdResult* records = nullptr;
    UINT8 count = 0;
    result = poll([&] { return adapter.RecvScanRsp(&records, &count); }, deadline);
    if (result != WIFICMD_SUCCESS) {
        return fail(std::string("scan: ") + resultName(result));
    }
    step("scan: " + std::to_string(count) + " access points");
    const WiFiScanCmdResult* picked = nullptr;
    for (UINT8 i = 0; i < count; i++) {
        const WiFiScanCmdResult& ap = records[i];
        // The length is bounded by the field, because an SSID that fills it leaves no room for a
        // terminator.
        const std::size_t length = strnlen(ap.m_SSID, sizeof(ap.m_SSID));
        step("  \"" + printable(ap.m_SSID, length) + "\" " + mac(ap.m_BSSID) + " " +
             std::to_string(ap.m_RSSI) + "% " + (ap.m_AuthType == AuthType_WEP ? "encrypted" : "open"));
        // Equal lengths are required first, so "home" does not match "home2" and memcmp stays
        // within both texts. Among access points of the same name the strongest wins, and a tie
        // keeps the earlier one: of 40%, 70% and 70% the second is picked.
        if (length == settings.ssid.size() && std::memcmp(ap.m_SSID, settings.ssid.data(), length) == 0 &&
            (picked == nullptr || ap.m_RSSI > picked->m_RSSI)) {
            picked = &ap;
        }
    }
    if (picked == nullptr) {
        return fail("\"" + printable(settings.ssid.data(), settings.ssid.size()) + "\" is not in the scan");
    }
    const WiFiScanCmdResult ap = *picked;  // the adapter reuses its array at the next scan
    // This adapter reports every encrypted network so; WEP is the kind it can join.
    const bool wep = ap.m_AuthType == AuthType_WEP;
    step("pick: \"" + printable(ap.m_SSID, strnlen(ap.m_SSID, sizeof(ap.m_SSID))) + "\" " + mac(ap.m_BSSID) +
         (wep ? ", WEP" : ", open"));

    if (wep) {
        WiFiSetWEPKeyCmdRequest keyRequest;
        // keyRequest is uninitialised until readKey() returns true; the return below keeps a
        // request that was not filled from reaching the adapter.
        if (settings.keyFile.empty() || !readKey(settings.keyFile, keyRequest)) {
            return fail(
                "a WEP network needs --key-file with 5 or 13 characters or 10 or 26 hexadecimal digits");
        }
        result = adapter.SendSetWEPKeyCmd(&keyRequest);
        std::memset(&keyRequest, 0, sizeof(keyRequest));
        if (result == WIFICMD_SUCCESS) {
            result = poll([&] { return adapter.RecvSetWEPKeyRsp(); }, deadline);
        }
        if (result != WIFICMD_SUCCESS) {
            return fail(std::string("key: ") + resultName(result));
        }
        step("key: WEP key set");
    } else {
        step("key: none (open network)");
    }

    WiFiAuthCmdRequest auth;
    std::memset(&auth, 0, sizeof(auth));
    auth.m_NetworkType =
        ap.m_IsInfrastructure ? WirelessNetworkType_Infrastructure : WirelessNetworkType_AdHoc;
    // Stays open for WEP as well; the difference between the two kinds of network is carried by
    // m_EncType alone.
    auth.m_SecurityType = SecurityType_Open;
    auth.m_EncType = wep ? EncryptionType_WEP : EncryptionType_None;
    std::memcpy(auth.m_BSSID, ap.m_BSSID, sizeof(auth.m_BSSID));
    std::memcpy(auth.m_SSID, ap.m_SSID, strnlen(ap.m_SSID, sizeof(auth.m_SSID)));
    // Taken before the command is sent, so the printed time covers both the send and the polling,
    // including its 100 ms sleeps.
    const Clock::time_point authStart = Clock::now();
    result = adapter.SendAuthCmd(&auth);
    // A refused command is not polled; its result drops through to the check below, which handles
    // a refusal and a failed response alike.
    if (result == WIFICMD_SUCCESS) {
        result = poll([&] { return adapter.RecvAuthRsp(); }, deadline);
    }
    if (result != WIFICMD_SUCCESS) {
        return fail(std::string("authenticate: ") + resultName(result));
    }
    const auto authMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - authStart).count();
    step("authenticate: associated in " + std::to_string(authMs) + " ms");

    // The association request names the access point by BSSID only; the SSID went with the
    // authentication request.
    WiFiAssocCmdRequest assoc;
    std::memset(&assoc, 0, sizeof(assoc));
    std::memcpy(assoc.m_BSSID, ap.m_BSSID, sizeof(assoc.m_BSSID));
    result = adapter.SendAssocCmd(&assoc);
    if (result == WIFICMD_SUCCESS) {
        result = poll([&] { return adapter.RecvAssocRsp(); }, deadline);
    }
    if (result != WIFICMD_SUCCESS) {
        return fail(std::string("associate: ") + resultName(result));
    }
    step("associate: done");

    WiFiIPConfig ipRequest;
    std::memset(&ipRequest, 0, sizeof(ipRequest));
    WiFiIPConfig* config = nullptr;
    result = adapter.SendIPConfigCmd(&ipRequest);
    if (result == WIFICMD_SUCCESS) {
        result = poll([&] { return adapter.RecvIPConfigRsp(&config, FALSE); }, deadline);
    }
    // config is set through the pointer passed to the response call, so it is checked as well as
    // the result before its addresses are read.
    if (result != WIFICMD_SUCCESS || config == nullptr) {
        return fail(std::string("IP configuration: ") + resultName(result));
    }
    step("IP configuration: address " + ipv4(config->m_IPAddress) + " netmask " + ipv4(config->m_SubNet) +
         " gateway " + ipv4(config->m_DefaultGatewayIP) + " dns " + ipv4(config->m_DnsIP) + " dhcp server " +
         ipv4(config->m_DHCPIP));
    step(adapter.GetConnectedState() ? "connected" : "not connected");
    // Success of every step is not enough for exit code 0: the adapter must also report the
    // connected state at the end.
    return adapter.GetConnectedState() ? 0 : 1;
}

// Accepts the SSID before, between or after the options. An option without its value falls through
// to the last branch and is refused, as are a second SSID, one that starts with a dash and one
// above 32 bytes, the 802.11 limit.
bool parse(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--key-file" && hasValue) {
            settings.keyFile = argv[++i];
        } else if (arg == "--ctrl-dir" && hasValue) {
            settings.ctrlDir = argv[++i];
        } else if (arg == "--timeout" && hasValue) {
            // atoi gives 0 for text without a leading number, so "abc" is refused like "0", while
            // "10s" counts as 10.
            settings.timeoutSeconds = std::atoi(argv[++i]);
            if (settings.timeoutSeconds <= 0) {
                return false;
            }
        } else if (settings.ssid.empty() && !arg.empty() && arg[0] != '-' && arg.size() <= 32) {
            settings.ssid = arg;
        } else {
            return false;
        }
    }
    return !settings.ssid.empty();
}

}  // namespace

// Exit codes: 0 when connected, 1 when a step failed or the link is not up at the end, 2 for a
// wrong command line.
int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s SSID [--key-file FILE] [--ctrl-dir DIR] [--timeout SECONDS]\n"
                     "The WEP key is the first line of FILE; it never goes on the command line.\n",
                     argv[0]);
        return 2;
    }
    // Set before the adapter is constructed, so the directory is already in place whenever the
    // adapter first needs it.
    if (!settings.ctrlDir.empty()) {
        wpa_console::setControlDirectory(settings.ctrlDir.c_str());
    }
    // The engine owns the adapter and sees it only through its interface.
    std::unique_ptr<WiFiCardAdapter> adapter(new WiFiCardAdapterImp());
    return connect(*adapter, settings);
}
