// The WiFi card adapter for the engine's interface that also joins WPA-PSK and WPA2-PSK networks.
// Those joins go through the supplicant's network blocks; scans, open and WEP
// joins and the IP configuration are WiFiCardAdapterImp's, unchanged.
#ifndef WIFICARDADAPTERWPAPSKIMP_H
#define WIFICARDADAPTERWPAPSKIMP_H

#include <string>
#include <vector>

#include "Platform.h"
#include "WiFiCardAdapter.h"
#include "WiFiCardAdapterImp.h"
#include "WiFiEngineTypes.h"
#include "wpa_console.h"

class wext_console;

class WiFiCardAdapterWPAPSKImp : public WiFiCardAdapter {
public:
    WiFiCardAdapterWPAPSKImp();
    virtual ~WiFiCardAdapterWPAPSKImp();

    virtual BOOL StartupCheckForConnect(CHAR* pConnectedSSID, UINT8* pConnectedBSSID, UINT8* pConnectedRSSI,
                                        WiFiIPConfig** ppIPConfig) override;
    virtual void SetConnectedState() override;
    virtual BOOL GetConnectedState() override;
    virtual CHAR* GetDeviceName() override;
    virtual BOOL CheckForConnect() override;
    virtual WiFiCmdResult SendScanCmd(WiFiScanCmdRequest* pScanCmdRq) override;
    virtual WiFiCmdResult RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) override;
    virtual WiFiCmdResult SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* pSetWEPKeyRq) override;
    virtual WiFiCmdResult RecvSetWEPKeyRsp() override;
    virtual WiFiCmdResult SendSetWPAEAPKeyCmd(WiFiSetWPAEAPKeyCmdRequest* pSetWPAEAPKeyRq) override;
    virtual WiFiCmdResult RecvSetWPAEAPKeyRsp() override;
    virtual WiFiCmdResult SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* pSetWPAPSKKeyRq) override;
    virtual WiFiCmdResult RecvSetWPAPSKKeyRsp() override;
    virtual WiFiCmdResult SendAuthCmd(WiFiAuthCmdRequest* pAuthCmdRq) override;
    virtual WiFiCmdResult RecvAuthRsp() override;
    virtual WiFiCmdResult SendAssocCmd(WiFiAssocCmdRequest* pAssocCmdRq) override;
    virtual WiFiCmdResult RecvAssocRsp() override;
    virtual WiFiCmdResult SendIPConfigCmd(WiFiIPConfig* pIPConfig) override;
    virtual WiFiCmdResult RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL isNeedAuth) override;
    virtual void AuthResult(BOOL isAuthPassed) override;
    // Leaves whatever network the interface is on, whoever joined it (see the
    // Leave source file); the BSSID is not needed for that.
    virtual WiFiCmdResult SendDeauthCmd(UINT8* pConnectedBSSID) override;
    virtual WiFiCmdResult RecvDeauthRsp() override;
    virtual WiFiCmdResult SetWiFiMode(BOOL* pWifiMode) override;
    virtual WiFiCmdResult GetWiFiMode(BOOL* pWiFiMode) override;
    virtual WiFiCmdResult SendGetRSSICmd() override;
    virtual WiFiCmdResult RecvGetRSSIRsp(WiFiGetRSSICmdResult** ppGetRSSIRes) override;
    virtual WiFiCmdResult SendMACAdrCmd() override;
    virtual WiFiCmdResult RecvMACAdrRsp(UINT8* pMACAddress) override;
    virtual void Notify(NotifyOperation newState) override;
    virtual ExecutingOperation GetCurrState() override;
    virtual CHAR* IPDNSCommand(const CHAR* pHostName, UINT32 timeOut) override;
    virtual INT8 IPPingCommand(const CHAR* pHostName, UINT32 timeOut) override;
    virtual UINT8 IPDropCommand(UINT32 timeOut) override;

    virtual BOOL TryUseWiFiAdapter();

private:
    WiFiCardAdapterWPAPSKImp(const WiFiCardAdapterWPAPSKImp&) = delete;
    WiFiCardAdapterWPAPSKImp& operator=(const WiFiCardAdapterWPAPSKImp&) = delete;

    // How an access point protects itself, as the supplicant's scan flags say.
    struct knownAP {
        CHAR m_SSID[33];
        UINT8 m_BSSID[6];
        AuthType_SSID m_AuthType;
    };

    WiFiCmdResult afterSend(ExecutingOperation operation, WiFiCmdResult result);
    WiFiCmdResult afterRecv(WiFiCmdResult result, BOOL isPendingAfterFailure);

    void learnAuthTypes();
    BOOL joinsThroughSupplicant(SecurityType securityType) const;
    WiFiCmdResult joinThroughSupplicant();
    WiFiCmdResult configureNetwork(int networkId, const CHAR* pSSID, UINT32 ssidLength);
    WiFiCmdResult pollSupplicant();
    void leaveSupplicant();
    void removeOwnNetworks(BOOL isDisconnect);
    BOOL isNetworkRejected();
    BOOL sendOK(const char* cmd);
    BOOL setNetwork(int networkId, const char* field, const char* value);
    void wipeKey();
    wext_console& driver();

    // Open and WEP joins, scans, IP configuration and the unsupported
    // operations; it keeps its own command state, which this adapter mirrors.
    WiFiCardAdapterImp m_adapter;
    wpa_console m_wpaConsole;

    ExecutingOperation m_executingOperation;
    BOOL m_isSupplicantAuth;  // the pending or last authentication is the supplicant's
    int m_networkId;          // the supplicant's network block of that authentication, or -1
    UINT32 m_startAuthTime;
    WiFiAuthCmdRequest m_authCmdRequest;
    WiFiSetWPAPSKKeyCmdRequest m_WPAPSKKeyCmdRequest;
    BOOL m_isWPAPSKKeySet;    // the key is here until the supplicant holds it
    std::string m_lastState;  // the supplicant's state last logged

    std::vector<WiFiScanCmdResult> m_scanResults;  // the base's records, with the WPA kinds
    std::vector<knownAP> m_knownAPs;

    UINT32 m_startDeauthTime;
    BOOL m_isLeftWhole;       // every step of the last leave was taken
    wext_console* m_pDriver;  // the leave's own console, made when first needed
};

#endif
