#include "secrets/early_key.h"

#include <cstring>

namespace wificonnect {

EarlyKey::EarlyKey(KeySource& keys, const Passphrase& passphrase, const std::string& ssid) {
    m_thread = std::thread([this, &keys, &passphrase, ssid] {
        std::string ignored;
        m_isDerived = keys.derive(passphrase, ssid, m_key, ignored);
    });
}

EarlyKey::~EarlyKey() {
    wait();
    m_key.wipe();
}

bool EarlyKey::take(PreSharedKey& key) {
    wait();
    if (m_isDerived) {
        std::memcpy(key.data(), m_key.data(), PreSharedKey::kLength);
    }
    return m_isDerived;
}

void EarlyKey::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

}  // namespace wificonnect
