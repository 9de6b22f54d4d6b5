/*
 * Gathers a server's certificate chain from events that each tell something about one depth.
 * readChainEvent() drops what is out of range, has entryAt() find or make the entry for the depth,
 * then fills in the certificate or adds a DNS name. A name may come before its certificate, as
 * either makes the entry.
 */
#include "ServerChain.h"

#include <algorithm>

namespace supplicant_chain {

namespace {

Certificate* entryAt(int depth, std::vector<Certificate>* pChain) {
    for (Certificate& certificate : *pChain) {
        if (certificate.depth == depth) {
            return &certificate;
        }
    }
    // Sorting moves entries about, so the new one is looked up afresh; that second call finds it
    // and goes no deeper. The pointer holds only until the vector changes again.
    pChain->push_back(Certificate{depth, "", "", {}});
    std::sort(pChain->begin(), pChain->end(),
              [](const Certificate& a, const Certificate& b) { return a.depth < b.depth; });
    return entryAt(depth, pChain);
}

// A hash that is not 64 digits is not one that a pin could name.
std::string sha256Of(const std::string& text) {
    if (text.size() != 64 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return "";
    }
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

}  // namespace

void readChainEvent(const supplicant_text::Event& event, std::vector<Certificate>* pChain) {
    using supplicant_text::Event;
    if ((event.kind != Event::EAPPeerCert && event.kind != Event::EAPPeerAlt) || event.number < 0 ||
        event.number >= MAX_DEPTH) {
        return;
    }
    Certificate* pCertificate = entryAt(event.number, pChain);
    if (event.kind == Event::EAPPeerCert) {
        // The first subject told stays, whereas a later valid hash replaces an earlier one.
        if (pCertificate->subject.empty()) {
            pCertificate->subject = event.text.substr(0, MAX_TEXT);
        }
        const std::string sha256 = sha256Of(event.detail);
        if (!sha256.empty()) {
            pCertificate->sha256 = sha256;
        }
        return;
    }
    const std::string prefix = "DNS:";
    // Other kinds of alternative name are skipped, and so is a bare "DNS:".
    if (event.text.compare(0, prefix.size(), prefix) != 0 || event.text.size() == prefix.size()) {
        return;
    }
    const std::string name = event.text.substr(prefix.size(), MAX_TEXT);
    std::vector<std::string>& names = pCertificate->dnsNames;
    if (names.size() < MAX_NAMES && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

}  // namespace supplicant_chain
