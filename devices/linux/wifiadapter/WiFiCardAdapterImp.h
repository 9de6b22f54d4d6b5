// Linux implementation of the engine's WiFi card adapter, on the engine's interface (eth1 by default).
#ifndef WIFICARDADAPTERIMP_H
#define WIFICARDADAPTERIMP_H

#include "CommandState.h"
#include "Platform.h"
#include "VectorLite.h"
#include "WiFiCardAdapter.h"
#include "WiFiEngineTypes.h"
#include "dhcp_console.h"
#include "wpa_console.h"

// A forward declaration is enough for the pointer member, but the source that deletes it must
// include the full class, or its destructor would not run.
class wext_console;

class WiFiCardAdapterImp : public WiFiCardAdapter {
public:
    // One access point of the list, keyed by SSID text and BSSID together.
    struct adapterAP {
        // The first missed scan makes it 1, the second 2, and dropMissedAPs() removes the entry in
        // that same scan, so the byte cannot overflow.
        UINT8 m_FictCount;  // scans in a row that missed it; 0 once seen again
        UINT32 m_SSIDLength;
        // 32 name bytes and a terminator. Names are compared as text up to the first zero byte, so
        // the terminator must be kept.
        UINT8 m_SSID[33];
        UINT8 m_BSSID[6];
        // A scan record's byte must be read as signed: 196 is -60 dBm, which the list then stores
        // as (-60 + 100) * 100 / 55 = 72 percent.
        UINT8 m_RSSI;            // in the list the signal in percent; in one scan's records its dBm byte
        BOOL m_IsAuthenticated;  // the network is encrypted (asks for a key), not that we joined it
        BOOL m_IsInfrastructure;
    };

    WiFiCardAdapterImp();
    virtual ~WiFiCardAdapterImp();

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

    // Drops the current association (implemented with the engine's services).
    WiFiCmdResult disassociate();

private:
    // Copying is forbidden because the raw pointers are owned: two copies would delete the same
    // console, name and scan results.
    WiFiCardAdapterImp(const WiFiCardAdapterImp&) = delete;
    WiFiCardAdapterImp& operator=(const WiFiCardAdapterImp&) = delete;

    // Lets the unit tests reach the private steps (list maintenance, percentages).
    friend struct WiFiCardAdapterImpPeer;

    WiFiCmdResult enumerateDevices();
    // Called with the operation's name where a console call failed; writes
    // nothing, as the adapter's log has it. The place for a device that has
    // an error text to show.
    void outFormatLastError(const CHAR* pFuncName);

    // numItems counts lines, not access points: a heading and three access points need 4. A null
    // apList reads as empty text, so every known entry ages by one scan.
    void fillAdapterAPList(char* apList, unsigned char numItems);
    UINT32 fillScanRecords();
    // Appends to `seen` without removing duplicates; a skipped line still uses up one of numItems.
    void readAPLines(char* apList, unsigned char numItems, VectorLite<adapterAP>& seen);
    // Has to run before dropMissedAPs(), which judges by the counts set here. If a key occurs
    // twice in `seen`, the later record's values stay.
    void refreshAPList(VectorLite<adapterAP>& seen);
    // Checks against the list as it grows, so a new key that occurs twice in `seen` is added once,
    // with the first record's values.
    void appendNewAPs(VectorLite<adapterAP>& seen);
    void dropMissedAPs();
    // Takes dBm and gives 1 to 100: -100 gives 1, -46 gives 54 * 100 / 55 = 98. Do not pass it a
    // list entry's m_RSSI: that is already a percentage, and any value from -45 up turns into 100.
    UINT8 calcPercentRSSI(LONG rssi);

    WiFiCmdResult sendAuthCmd();
    WiFiCmdResult setEncryptionFor(const WiFiAuthCmdRequest& request, bool& applyKey);
    void nameToJoin(const WiFiAuthCmdRequest& request, CHAR* name);  // name: SSID_MAX + 1 bytes
    WiFiCmdResult setConnectionMode(BOOL isInfrastructure);
    WiFiCmdResult setAuthenticationMode(SecurityType securityType);
    WiFiCmdResult setEncryptionStatus(BOOL isEncrypted, EncryptionType encType);
    WiFiCmdResult setWEPKey(WiFiSetWEPKeyCmdRequest* pSetWEPKeyCmd);
    WiFiCmdResult setSSID(UCHAR* pSSID, ULONG SSIDLen);
    int getMediaConnect();

    BOOL m_isConnected;
    WiFiIPConfig m_IPConfig;
    // Never TRUE on this device: nothing here asks for authentication again
    // before the address. Kept with the branch of RecvIPConfigRsp that reads
    // it, so that the IP configuration's steps and log stay as they are.
    BOOL m_isNeedAuth;
    UINT32 m_startIPConfigTime;
    BOOL m_isInfrastructure;
    WiFiAuthCmdRequest m_authCmdRequest;
    UINT32 m_startAuthTime;
    // Holds key material for the object's lifetime; the destructor wipes it.
    WiFiSetWEPKeyCmdRequest m_WEPKeyCmdRequest;
    // Owned, from new[]. enumerateDevices() sets it together with m_isDeviceFound: non-null when
    // that is TRUE, null when FALSE.
    CHAR* m_pDeviceName;
    BOOL m_isDeviceFound;
    UINT32 m_startScanTime;
    // Owned and released with delete[], so it must come from new[], even for a single result.
    WiFiScanCmdResult* m_pScanResults;
    // Outlives the single scan, in order of first sight, with one entry per SSID and BSSID pair.
    // Removal shifts the later entries, so an index or reference must not be kept across scans.
    VectorLite<adapterAP> m_adapterAPList;
    UINT8 m_numScanResults;
    CommandState m_command;
    wpa_console m_wpaConsole;
    // Owned. Non-null once the constructor is done, even without a usable interface, so its
    // presence does not prove that a device was found.
    wext_console* m_pWextConsole;
    dhcp_console m_dhcpConsole;
};

#endif
