// The secrets a join through the supplicant is given: the pre-shared key,
// the SAE password, the WEP key, and an 802.1X join's credentials (its
// settings, its password and its private key's passphrase). Each serves the one authentication after
// it and is wiped once that has handed it to the supplicant, which keeps it
// for its own retries; whatever is left goes with this object.
#ifndef ADAPTERSECRETS_H
#define ADAPTERSECRETS_H

#include <cstring>
#include <string>

#include "NetworkBlockSettings.h"
#include "Platform.h"
#include "WiFiEngineTypes.h"

class AdapterSecrets {
public:
    static const UINT32 SAE_PASSWORD_MAX = 128;

    AdapterSecrets() { wipe(); }
    ~AdapterSecrets() { wipe(); }

    void setKey(const WiFiSetWPAPSKKeyCmdRequest& request) {
        memcpy(&m_key, &request, sizeof(m_key));
        m_isKeySet = TRUE;
    }
    // 1 to SAE_PASSWORD_MAX bytes, none of them NUL; FALSE (and none kept) otherwise.
    BOOL setPassword(const CHAR* pPassword, UINT32 length) {
        wipePassword();
        if (pPassword == nullptr || length == 0 || length > SAE_PASSWORD_MAX ||
            memchr(pPassword, '\0', length) != nullptr) {
            return FALSE;
        }
        memcpy(m_password, pPassword, length);
        m_passwordLength = length;
        return TRUE;
    }
    // The EAP password and the key's passphrase as setPassword takes the SAE
    // one (either may be absent: nullptr, 0); FALSE, with nothing kept, for
    // anything else.
    static const UINT32 EAP_SECRET_MAX = 128;
    BOOL setEAP(const supplicant_block::EAPConfig& config, const CHAR* pPassword, UINT32 passwordLength,
                const CHAR* pKeyPassphrase, UINT32 keyPassphraseLength) {
        wipeEAP();
        if (!copySecret(pPassword, passwordLength, m_eapPassword, &m_eapPasswordLength) ||
            !copySecret(pKeyPassphrase, keyPassphraseLength, m_keyPassphrase, &m_keyPassphraseLength)) {
            wipeEAP();
            return FALSE;
        }
        m_eap = config;
        m_isEAPSet = TRUE;
        return TRUE;
    }
    // The engine's EAP key pair: the credentials serve the next authentication.
    BOOL armEAP() {
        m_isEAPArmed = m_isEAPSet;
        return m_isEAPArmed;
    }
    void setWEPKey(const WiFiSetWEPKeyCmdRequest& request) {
        memcpy(&m_wepKey, &request, sizeof(m_wepKey));
        m_isWEPKeySet = TRUE;
    }

    BOOL hasKey() const { return m_isKeySet; }
    const UINT8* key() const { return m_key.m_WPAPSKKey; }
    UINT32 keyLength() const { return sizeof(m_key.m_WPAPSKKey); }
    BOOL hasPassword() const { return m_passwordLength > 0 ? TRUE : FALSE; }
    const UINT8* password() const { return reinterpret_cast<const UINT8*>(m_password); }
    UINT32 passwordLength() const { return m_passwordLength; }
    BOOL hasWEPKey() const { return m_isWEPKeySet; }
    const WiFiSetWEPKeyCmdRequest& wepKey() const { return m_wepKey; }
    BOOL hasEAP() const { return m_isEAPArmed; }
    const supplicant_block::EAPConfig& eap() const { return m_eap; }
    const UINT8* eapPassword() const { return reinterpret_cast<const UINT8*>(m_eapPassword); }
    UINT32 eapPasswordLength() const { return m_eapPasswordLength; }
    const UINT8* keyPassphrase() const { return reinterpret_cast<const UINT8*>(m_keyPassphrase); }
    UINT32 keyPassphraseLength() const { return m_keyPassphraseLength; }

    void wipe() {
        explicit_bzero(&m_key, sizeof(m_key));
        m_isKeySet = FALSE;
        wipePassword();
        explicit_bzero(&m_wepKey, sizeof(m_wepKey));
        m_isWEPKeySet = FALSE;
        wipeEAP();
    }

private:
    AdapterSecrets(const AdapterSecrets&) = delete;
    AdapterSecrets& operator=(const AdapterSecrets&) = delete;

    void wipePassword() {
        explicit_bzero(m_password, sizeof(m_password));
        m_passwordLength = 0;
    }

    static BOOL copySecret(const CHAR* pSecret, UINT32 length, CHAR* pTo, UINT32* pLength) {
        if (pSecret == nullptr && length == 0) {
            return TRUE;
        }
        if (pSecret == nullptr || length == 0 || length > EAP_SECRET_MAX ||
            memchr(pSecret, '\0', length) != nullptr) {
            return FALSE;
        }
        memcpy(pTo, pSecret, length);
        *pLength = length;
        return TRUE;
    }
    void wipeEAP() {
        explicit_bzero(m_eapPassword, sizeof(m_eapPassword));
        m_eapPasswordLength = 0;
        explicit_bzero(m_keyPassphrase, sizeof(m_keyPassphrase));
        m_keyPassphraseLength = 0;
        m_eap = supplicant_block::EAPConfig();
        m_isEAPSet = FALSE;
        m_isEAPArmed = FALSE;
    }

    WiFiSetWPAPSKKeyCmdRequest m_key;
    BOOL m_isKeySet;
    CHAR m_password[SAE_PASSWORD_MAX];
    UINT32 m_passwordLength;
    WiFiSetWEPKeyCmdRequest m_wepKey;
    BOOL m_isWEPKeySet;
    supplicant_block::EAPConfig m_eap;
    CHAR m_eapPassword[EAP_SECRET_MAX];
    UINT32 m_eapPasswordLength;
    CHAR m_keyPassphrase[EAP_SECRET_MAX];
    UINT32 m_keyPassphraseLength;
    BOOL m_isEAPSet;
    BOOL m_isEAPArmed;
};

#endif
