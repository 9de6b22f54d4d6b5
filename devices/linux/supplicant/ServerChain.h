// The authentication server's certificate chain, as the supplicant reports it
// for a probe (ca_cert "probe://"): one entry per depth, the server's own at 0.
// Read from its events alone, so that it can be checked without a supplicant.
#ifndef SERVERCHAIN_H
#define SERVERCHAIN_H

#include <string>
#include <vector>

#include "SupplicantText.h"

namespace supplicant_chain {

struct Certificate {
    int depth;
    std::string subject;                // "/C=FR/O=Campus/CN=radius.example.org"
    std::string sha256;                 // 64 lower-case hexadecimal digits of the DER; "" when not told
    std::vector<std::string> dnsNames;  // the alternative names' DNS entries, without "DNS:"
};

// A peer may send anything: the chain keeps at most this much of it.
const int MAX_DEPTH = 16;
const std::size_t MAX_NAMES = 64;
const std::size_t MAX_TEXT = 1024;

// What one event adds to `chain` (EAPPeerCert, EAPPeerAlt; others add nothing),
// kept in the order of depth.
void readChainEvent(const supplicant_text::Event& event, std::vector<Certificate>* pChain);

}  // namespace supplicant_chain

#endif
