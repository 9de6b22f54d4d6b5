#include "secrets/held_keys.h"

#include <cstring>

namespace wificonnect {

template <typename Secret, typename Take>
bool HeldKeys::hand(Secret& held, Secret& out, std::string& why, Take take) {
    if (held.empty()) {
        if (m_isSealed) {
            why =
                "keep takes its key once, at the start: this network now asks for one that was not given "
                "then";
            return false;
        }
        if (!take(held)) {
            return false;
        }
    }
    return out.assign(held.data(), held.length());
}

bool HeldKeys::fromFile(const std::string& path, WepKey& key, std::string& why) {
    return hand(m_wepKey, key, why, [&](WepKey& held) { return m_source.fromFile(path, held, why); });
}

// Once the key alone serves the network, the passphrase is neither read nor handed out.
template <typename Take>
bool HeldKeys::handPassphrase(Passphrase& passphrase, std::string& why, Take take) {
    if (m_isPassphraseDropped) {
        passphrase.wipe();
        return true;
    }
    return hand(m_passphrase, passphrase, why, take);
}

bool HeldKeys::fromFile(const std::string& path, Passphrase& passphrase, std::string& why) {
    return handPassphrase(passphrase, why,
                          [&](Passphrase& held) { return m_source.fromFile(path, held, why); });
}

bool HeldKeys::canPrompt() {
    return m_isSealed ? !m_wepKey.empty() || !m_passphrase.empty() || m_hasKey : m_source.canPrompt();
}

bool HeldKeys::prompt(const std::string& text, WepKey& key, std::string& why) {
    return hand(m_wepKey, key, why, [&](WepKey& held) { return m_source.prompt(text, held, why); });
}

bool HeldKeys::prompt(const std::string& text, Passphrase& passphrase, std::string& why) {
    return handPassphrase(passphrase, why,
                          [&](Passphrase& held) { return m_source.prompt(text, held, why); });
}

// Every join is of the one network: the first key serves them all.
bool HeldKeys::derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                      std::string& why) {
    if (!m_hasKey) {
        if (!m_source.derive(passphrase, ssid, m_key, why)) {
            return false;
        }
        m_hasKey = true;
    }
    std::memcpy(key.data(), m_key.data(), PreSharedKey::kLength);
    return true;
}

void HeldKeys::handedOver(PassphraseUse use) {
    if (use == PassphraseUse::KeyAlone && m_hasKey) {
        m_passphrase.wipe();
        m_isPassphraseDropped = true;
    }
}

}  // namespace wificonnect
