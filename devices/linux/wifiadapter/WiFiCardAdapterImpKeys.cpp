// WiFiCardAdapterImp: the WEP key command and how a key reaches the driver.
#include "WiFiCardAdapterImp.h"

#include <cstring>

#include "AdapterConstants.h"
#include "WEPKeyText.h"
#include "Logger.h"
#include "trace_log_adapter.h"
#include "wext_console_class.h"

WiFiCmdResult WiFiCardAdapterImp::SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* pSetWEPKeyRq) {
    const WiFiCmdResult admitted = m_command.admit(Executing_ReceiveWEPKeyCmd);
    if (admitted != WIFICMD_SUCCESS) {
        return admitted;
    }
    if (pSetWEPKeyRq == nullptr) {
        return WIFICMD_FAILED;
    }
    // Kept until replaced: every restart of an authentication applies it again.
    explicit_bzero(&m_WEPKeyCmdRequest, sizeof(m_WEPKeyCmdRequest));
    memcpy(&m_WEPKeyCmdRequest, pSetWEPKeyRq, sizeof(m_WEPKeyCmdRequest));
    m_command.start(Executing_ReceiveWEPKeyCmd);
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::RecvSetWEPKeyRsp() {
    if (!m_command.isPending(Executing_ReceiveWEPKeyCmd)) {
        return WIFICMD_FAILED;
    }
    m_command.end();
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::setEncryptionStatus(BOOL isEncrypted, EncryptionType /*encType*/) {
    trace_log_adapter trace("WiFiCardAdapterImp::setEncryptionStatus");
    if (isEncrypted) {
        return WIFICMD_SUCCESS;  // setWEPKey follows
    }
    // A key left by an earlier WEP join makes the driver look only for
    // encrypted networks.
    if (m_pWextConsole->setkeyoff() != 0) {
        outFormatLastError("setEncryptionStatus");
        return WIFICMD_FAILED;
    }
    Logger::Write(LOG_FILE, "Function ran successfully \n");
    return WIFICMD_SUCCESS;
}

WiFiCmdResult WiFiCardAdapterImp::setWEPKey(WiFiSetWEPKeyCmdRequest* pSetWEPKeyCmd) {
    trace_log_adapter trace("WiFiCardAdapterImp::setWEPKey");

    // The key text may fill all 32 characters; the record's 33rd byte is not trusted.
    UINT8 key[sizeof(pSetWEPKeyCmd->m_WEPKey)];
    memcpy(key, pSetWEPKeyCmd->m_WEPKey, sizeof(key));
    key[WEP_KEY_TEXT_MAX] = 0;

    const UINT32 keyLength = wepKindLength(pSetWEPKeyCmd->m_KeySize, key);
    Logger::Write(LOG_FILE, "KeyLength: %d \n", static_cast<int>(keyLength));
    Logger::Write(LOG_FILE, "keyIndex: %d \n", pSetWEPKeyCmd->m_KeyIndex);

    // The engine's size kind may not match the text: a hexadecimal key of kind 0
    // would otherwise go out as its first five digits.
    UINT32 appliedLength = convertHexWEPKey(
        key, static_cast<UINT32>(strnlen(reinterpret_cast<const char*>(key), WEP_KEY_TEXT_MAX)));
    if (appliedLength != 0) {
        Logger::Write(LOG_FILE, "Hexadecimal key of %d bytes \n", static_cast<int>(appliedLength));
    } else {
        appliedLength = keyLength;
    }
    const int result =
        m_pWextConsole->setwepkey(reinterpret_cast<char*>(key), static_cast<int>(appliedLength));
    explicit_bzero(key, sizeof(key));

    if (result == 0) {
        Logger::Write(LOG_FILE, "Function ran successfully \n");
        return WIFICMD_SUCCESS;
    }
    outFormatLastError("setWEPKey");
    return WIFICMD_FAILED;
}
