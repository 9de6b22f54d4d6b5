// The engine's view of a wireless card. Slot order is part of the contract.
#ifndef WIFICARDADAPTER_H
#define WIFICARDADAPTER_H

#include "Platform.h"
#include "WiFiEngineTypes.h"

// Abstract interface that splits most card operations into a Send call, which takes the request
// record, and a Recv call, which reports the outcome and hands back any data. Both halves answer
// with a WiFiCmdResult, so a result code has to be checked at each step. Virtual calls are bound
// to a position in the class, so adding, removing or reordering a method shifts the later ones for
// callers compiled against the old order.
class WiFiCardAdapter {
public:
    WiFiCardAdapter() {}
    virtual ~WiFiCardAdapter() {}

    // No buffer lengths are passed, so both sides must agree on them; WiFiScanCmdResult uses 33
    // characters for a terminated name and 6 bytes for a BSSID.
    virtual BOOL StartupCheckForConnect(CHAR* pConnectedSSID, UINT8* pConnectedBSSID, UINT8* pConnectedRSSI,
                                        WiFiIPConfig** ppIPConfig) = 0;
    virtual void SetConnectedState() = 0;
    virtual BOOL GetConnectedState() = 0;
    virtual CHAR* GetDeviceName() = 0;
    virtual BOOL CheckForConnect() = 0;
    virtual WiFiCmdResult SendScanCmd(WiFiScanCmdRequest* pScanCmdRq) = 0;
    // The count is a UINT8, so one reply can describe at most 255 networks.
    virtual WiFiCmdResult RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) = 0;
    virtual WiFiCmdResult SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* pSetWEPKeyRq) = 0;
    virtual WiFiCmdResult RecvSetWEPKeyRsp() = 0;
    // The request record has no fields, so no EAP credentials can travel through this call.
    virtual WiFiCmdResult SendSetWPAEAPKeyCmd(WiFiSetWPAEAPKeyCmdRequest* pSetWPAEAPKeyRq) = 0;
    virtual WiFiCmdResult RecvSetWPAEAPKeyRsp() = 0;
    virtual WiFiCmdResult SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* pSetWPAPSKKeyRq) = 0;
    virtual WiFiCmdResult RecvSetWPAPSKKeyRsp() = 0;
    virtual WiFiCmdResult SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) = 0;
    virtual WiFiCmdResult RecvAuthRsp() = 0;
    virtual WiFiCmdResult SendAssocCmd(WiFiAssocCmdRequest* pAssocCmdRq) = 0;
    virtual WiFiCmdResult RecvAssocRsp() = 0;
    virtual WiFiCmdResult SendIPConfigCmd(WiFiIPConfig* pIPConfig) = 0;
    virtual WiFiCmdResult RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL isNeedAuth) = 0;
    virtual void AuthResult(BOOL isAuthPassed) = 0;
    virtual WiFiCmdResult SendDeauthCmd(UINT8* pConnectedBSSID) = 0;
    virtual WiFiCmdResult RecvDeauthRsp() = 0;
    virtual WiFiCmdResult SetWiFiMode(BOOL* pWifiMode) = 0;
    virtual WiFiCmdResult GetWiFiMode(BOOL* pWiFiMode) = 0;
    virtual WiFiCmdResult SendGetRSSICmd() = 0;
    virtual WiFiCmdResult RecvGetRSSIRsp(WiFiGetRSSICmdResult** ppGetRSSIRes) = 0;
    virtual WiFiCmdResult SendMACAdrCmd() = 0;
    virtual WiFiCmdResult RecvMACAdrRsp(UINT8* pMACAddress) = 0;
    // Takes a NotifyOperation, whereas GetCurrState returns an ExecutingOperation; the two number
    // their values differently.
    virtual void Notify(NotifyOperation newState) = 0;
    virtual ExecutingOperation GetCurrState() = 0;
    virtual CHAR* IPDNSCommand(const CHAR* pHostName, UINT32 timeOut) = 0;
    virtual INT8 IPPingCommand(const CHAR* pHostName, UINT32 timeOut) = 0;
    virtual UINT8 IPDropCommand(UINT32 timeOut) = 0;
};

#endif
