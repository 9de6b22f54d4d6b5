// What a join through the supplicant says when it fails or runs out of time,
// from what the device layer saw of it (join_verdict.h): a wrong key, a
// network out of reach or refusing, and a supplicant that failed are
// different things to mend.
#ifndef WIFI_CONNECT_VERDICT_TEXT_H
#define WIFI_CONNECT_VERDICT_TEXT_H

#include <string>

#include "commands/join/join_verdict.h"

namespace wificonnect {

// The words a verdict's message is made of.
struct VerdictFacts {
    std::string name;    // the network's, quoted
    std::string socket;  // the supplicant's control socket, escaped
    bool isHidden = false;
    bool isSae = false;                     // the join gave the passphrase itself, not only its key
    WiFiCmdResult result = WIFICMD_FAILED;  // the adapter's answer
};

std::string joinFailureText(JoinVerdict verdict, const VerdictFacts& facts);
// What a join that ran out of time had met: " (...)", or "" when nothing.
std::string joinTimeoutHint(JoinVerdict verdict);

}  // namespace wificonnect

#endif
