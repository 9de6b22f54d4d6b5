// An adapter that does nothing: every command answers the result it is made
// with, every other operation FALSE, nothing or zero. A test derives from it
// and overrides what it exercises.
#ifndef ADAPTERSTUB_H
#define ADAPTERSTUB_H

#include "WiFiCardAdapter.h"

namespace wcdouble {

// Pointer parameters are unnamed and never written through. With a success answer, a caller
// therefore reads back whatever it had put in its result variables, so a test that needs scan
// results, an address or a signal level overrides that receive method.
class AdapterStub : public WiFiCardAdapter {
public:
    // The answer is fixed for the life of the object and shared by send and receive alike; to make
    // a send succeed and its response fail, override one of them.
    explicit AdapterStub(WiFiCmdResult answer) : m_answer(answer) {}

    BOOL StartupCheckForConnect(CHAR*, UINT8*, UINT8*, WiFiIPConfig**) override { return FALSE; }
    void SetConnectedState() override {}
    // Stays FALSE even after SetConnectedState, which records nothing.
    BOOL GetConnectedState() override { return FALSE; }
    // Callers get a null name here, and a null text from IPDNSCommand, so code under test that
    // reads either needs an override.
    CHAR* GetDeviceName() override { return nullptr; }
    BOOL CheckForConnect() override { return FALSE; }
    WiFiCmdResult SendScanCmd(WiFiScanCmdRequest*) override { return m_answer; }
    WiFiCmdResult RecvScanRsp(WiFiScanCmdResult**, UINT8*) override { return m_answer; }
    WiFiCmdResult SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest*) override { return m_answer; }
    WiFiCmdResult RecvSetWEPKeyRsp() override { return m_answer; }
    WiFiCmdResult SendSetWPAEAPKeyCmd(WiFiSetWPAEAPKeyCmdRequest*) override { return m_answer; }
    WiFiCmdResult RecvSetWPAEAPKeyRsp() override { return m_answer; }
    WiFiCmdResult SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest*) override { return m_answer; }
    WiFiCmdResult RecvSetWPAPSKKeyRsp() override { return m_answer; }
    WiFiCmdResult SendAuthCmd(WiFiAuthCmdRequest*) override { return m_answer; }
    WiFiCmdResult RecvAuthRsp() override { return m_answer; }
    WiFiCmdResult SendAssocCmd(WiFiAssocCmdRequest*) override { return m_answer; }
    WiFiCmdResult RecvAssocRsp() override { return m_answer; }
    WiFiCmdResult SendIPConfigCmd(WiFiIPConfig*) override { return m_answer; }
    WiFiCmdResult RecvIPConfigRsp(WiFiIPConfig**, BOOL) override { return m_answer; }
    void AuthResult(BOOL) override {}
    WiFiCmdResult SendDeauthCmd(UINT8*) override { return m_answer; }
    WiFiCmdResult RecvDeauthRsp() override { return m_answer; }
    WiFiCmdResult SetWiFiMode(BOOL*) override { return m_answer; }
    WiFiCmdResult GetWiFiMode(BOOL*) override { return m_answer; }
    WiFiCmdResult SendGetRSSICmd() override { return m_answer; }
    WiFiCmdResult RecvGetRSSIRsp(WiFiGetRSSICmdResult**) override { return m_answer; }
    WiFiCmdResult SendMACAdrCmd() override { return m_answer; }
    WiFiCmdResult RecvMACAdrRsp(UINT8*) override { return m_answer; }
    void Notify(NotifyOperation) override {}
    // Idle whatever was sent before, since no command is tracked.
    ExecutingOperation GetCurrState() override { return Executing_ReceiveIdle; }
    CHAR* IPDNSCommand(const CHAR*, UINT32) override { return nullptr; }
    INT8 IPPingCommand(const CHAR*, UINT32) override { return 0; }
    UINT8 IPDropCommand(UINT32) override { return 0; }

private:
    // Private, so an override in a derived test class has to bring its own result.
    WiFiCmdResult m_answer;
};

}  // namespace wcdouble

#endif
