// Doubles of the engine services and the driver console that the adapter's
// unit tests link in place of the real ones. Each keeps its script and what it
// was handed in one global record; a test resets them in its fixture.
#ifndef TESTDOUBLES_H
#define TESTDOUBLES_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Platform.h"

namespace wcdouble {

// GET_SECONDS() reads this clock; SLEEP_MICROSECONDS() advances it.
struct Clock {
    std::uint64_t nowMicroseconds = 0;
    std::uint64_t sleptMicroseconds = 0;
    int sleeps = 0;
};
Clock& clock();
void resetClock(UINT32 seconds = 1000);
void advanceSeconds(UINT32 seconds);

// The driver console.
struct Wext {
    // Script.
    bool isInterface = true;
    int setssidResult = 0;
    int setwepkeyResult = 0;
    int setkeyoffResult = 0;
    int setmodeResult = 0;
    int setauthalgResult = 0;
    bool isAssociated = false;
    bool isLinkRead = true;  // readLink() answers with `link`
    // What readLink() reports; left zero, it tells an unassociated link.
    struct Link {
        unsigned char bssid[6] = {};
        std::string essid;
        unsigned int frequencyMHz = 0;
        bool hasSignal = false;
        int signalDbm = 0;
        bool isKeyKnown = false;
        bool isKeyOn = false;
        bool isAdHoc = false;
    } link;

    // Calls. Key bytes are kept for comparison only: a test must never print them.
    struct KeyCall {
        std::vector<unsigned char> bytes;
        int length;
    };
    std::vector<std::string> interfaces;  // constructor arguments
    int liveConsoles = 0;
    int checkIntfCalls = 0;
    std::vector<std::string> ssids;  // bytes before the terminator
    std::vector<KeyCall> keys;
    int isAssociatedCalls = 0;
    // Every request that changes the driver, in order, refused ones included:
    // "disassociate", "mode managed", "mode ad hoc", "auth open system",
    // "auth shared key", "auth either", "key off", "key N" (N bytes; never the
    // bytes), "essid NAME".
    std::vector<std::string> requests;
};
Wext& wext();
void resetWext();

// The DHCP client console.
struct Dhcp {
    bool renewResult = true;
    // A client that gets no answer: it runs for its whole bound on the
    // clock above, then fails.
    bool hangs = false;
    bool releaseResult = true;
    int releaseCalls = 0;
    bool hasServer = false;
    UINT8 server[4] = {0, 0, 0, 0};
    bool hasLeaseTime = false;
    UINT32 leaseSeconds = 0;
    int renewCalls = 0;
    int liveConsoles = 0;
    unsigned int boundMs = 12000;  // as last set
    // The stop flag as last set, and the renewals that found it set (the
    // client stopped): a hanging client ends there.
    const volatile std::sig_atomic_t* stopFlag = nullptr;
    int stoppedRenewals = 0;
    std::function<void()> onRenew;  // at the start of each renewal: a signal comes
};
Dhcp& dhcp();
void resetDhcp();

// The supplicant console without a socket, for a caller that runs thousands of
// scans a second (the fuzzer). Unit tests talk to a FakeSupplicant instead.
struct Wpa {
    // Replies that "SCAN_RESULTS" gets, in order; none left fails the command.
    std::deque<std::string> scanResultsReplies;
    bool isScanAccepted = true;
};
Wpa& wpa();
void resetWpa();
// The console's bound: a reply that does not fit `size` bytes with its
// terminator is cut after its last whole line.
std::string boundReply(const std::string& reply, std::size_t size);

// WiFiCardAdapterImp::disassociate().
int disassociateCalls();
void resetDisassociate();

// The clock, the driver console, the DHCP console and disassociate() afresh.
inline void resetAdapterSeams() {
    resetClock();
    resetWext();
    resetDhcp();
    resetDisassociate();
}

}  // namespace wcdouble

#endif
