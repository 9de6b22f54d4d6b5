// A wireless driver for the host: the test's own ioctl() answers the Wireless
// Extensions requests (0x8B00-0x8BFF) from this record and passes every other
// request to the C library.
#ifndef FAKEWIRELESSDRIVER_H
#define FAKEWIRELESSDRIVER_H

#include <net/if.h>

#include <vector>

namespace wctest {

struct WirelessDriver {
    // Script.
    int result = 0;  // 0, or -1 with `error`
    int error = 0;
    char protocol[IFNAMSIZ + 1] = "IEEE 802.11";
    unsigned char ap[6] = {};
    // What the read requests answer.
    std::vector<unsigned char> essid;
    unsigned essidRoom = 0;  // the room the caller offered for it
    int freqM = 0;           // m * 10^e
    short freqE = 0;
    unsigned char level = 0;    // the signal's byte
    unsigned char updated = 0;  // its flags, IW_QUAL_*
    bool isStatsAnswered = true;
    unsigned encodeFlags = 0;  // IW_ENCODE_*
    unsigned readMode = 0;     // IW_MODE_*

    // The last request as the driver saw it. Key bytes are for comparison only.
    unsigned long request = 0;
    char name[IFNAMSIZ] = {};
    std::vector<unsigned char> data;
    unsigned length = 0;
    unsigned flags = 0;    // of the data, or of the parameter
    unsigned mode = 0;     // SIOCSIWMODE
    int value = 0;         // the parameter's, SIOCSIWAUTH
    bool hasData = false;  // a non-null data pointer came
    int count = 0;
};

extern WirelessDriver g_driver;

}  // namespace wctest

#endif
