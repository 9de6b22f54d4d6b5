// The secrets a join through the supplicant is given: the pre-shared key,
// the SAE password and the WEP key. Each serves the one authentication after
// it and is wiped once that has handed it to the supplicant, which keeps it
// for its own retries; whatever is left goes with this object.
#ifndef ADAPTERSECRETS_H
#define ADAPTERSECRETS_H

#include <cstring>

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

    void wipe() {
        explicit_bzero(&m_key, sizeof(m_key));
        m_isKeySet = FALSE;
        wipePassword();
        explicit_bzero(&m_wepKey, sizeof(m_wepKey));
        m_isWEPKeySet = FALSE;
    }

private:
    AdapterSecrets(const AdapterSecrets&) = delete;
    AdapterSecrets& operator=(const AdapterSecrets&) = delete;

    void wipePassword() {
        explicit_bzero(m_password, sizeof(m_password));
        m_passwordLength = 0;
    }

    WiFiSetWPAPSKKeyCmdRequest m_key;
    BOOL m_isKeySet;
    CHAR m_password[SAE_PASSWORD_MAX];
    UINT32 m_passwordLength;
    WiFiSetWEPKeyCmdRequest m_wepKey;
    BOOL m_isWEPKeySet;
};

#endif
