// The secrets of keep's joins, held for the whole run.
#ifndef WIFI_CONNECT_HELD_KEYS_H
#define WIFI_CONNECT_HELD_KEYS_H

#include <string>

#include "secrets/psk.h"
#include "secrets/wep_key.h"

namespace wificonnect {

// The secrets of a long run: taken from `source` (file, standard input or
// prompt) when the first join asks for them and handed from memory to every
// later one. The WPA key is derived once; the passphrase stays only where
// WPA3-SAE may need it again. Once sealed, nothing more is read or asked.
// Wiped when the holder goes.
class HeldKeys : public KeySource {
public:
    explicit HeldKeys(KeySource& source) : m_source(source) {}

    void seal() { m_isSealed = true; }

    bool fromFile(const std::string& path, WepKey& key, std::string& why) override;
    bool canPrompt() override;
    bool prompt(const std::string& text, WepKey& key, std::string& why) override;
    bool fromFile(const std::string& path, Passphrase& passphrase, std::string& why) override;
    bool prompt(const std::string& text, Passphrase& passphrase, std::string& why) override;
    bool derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                std::string& why) override;
    void handedOver(PassphraseUse use) override;

private:
    template <typename Secret, typename Take>
    bool hand(Secret& held, Secret& out, std::string& why, Take take);
    template <typename Take>
    bool handPassphrase(Passphrase& passphrase, std::string& why, Take take);

    KeySource& m_source;
    WepKey m_wepKey;
    Passphrase m_passphrase;
    bool m_isPassphraseDropped = false;  // the key alone serves the network
    PreSharedKey m_key;
    bool m_hasKey = false;
    bool m_isSealed = false;
};

}  // namespace wificonnect

#endif
