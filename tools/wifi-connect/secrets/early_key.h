// The key of a passphrase file, derived on a thread of its own while the scan
// runs: on a slow processor the derivation takes as long as the scan. It
// reads the passphrase that the join read, which must outlive it.
#ifndef WIFI_CONNECT_EARLY_KEY_H
#define WIFI_CONNECT_EARLY_KEY_H

#include <string>
#include <thread>

#include "secrets/psk.h"
#include "secrets/wep_key.h"

namespace wificonnect {

class EarlyKey {
public:
    EarlyKey(KeySource& keys, const Passphrase& passphrase, const std::string& ssid);
    ~EarlyKey();
    EarlyKey(const EarlyKey&) = delete;
    EarlyKey& operator=(const EarlyKey&) = delete;

    // False when the derivation failed.
    bool take(PreSharedKey& key);

private:
    void wait();

    PreSharedKey m_key;
    bool m_isDerived = false;
    std::thread m_thread;
};

}  // namespace wificonnect

#endif
