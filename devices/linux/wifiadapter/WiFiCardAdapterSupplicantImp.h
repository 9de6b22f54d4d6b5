// The WiFi card adapter for the engine's interface that joins every kind of
// network through the supplicant's network blocks: open, WEP (open system or
// shared key), hidden, ad hoc, Enhanced Open (OWE), WPA-PSK and WPA2-PSK
// (also with fast transition, SHA-256 or protected management frames
// required), WPA3-Personal (SAE), and WPA2- and WPA3-Enterprise (802.1X:
// PEAP, TTLS, EAP-TLS, the server always checked). It writes nothing to the driver through
// the Wireless Extensions, so nothing it does fights the supplicant, which
// owns the interface on a device. A thin front over its parts: the scan
// (SupplicantScan), the join (SupplicantJoin), our network blocks
// (NetworkBlocks) and the secrets (AdapterSecrets).
//
// Whatever ends a join but success, or leaves it (another command, the
// adapter's end, the deauthentication pair), takes our block away, tells the
// supplicant to disconnect, enables again the blocks that the join had
// disabled and, where the supplicant was free to connect before the join,
// tells it to reconnect: it is left as it was found. A success keeps our
// block, so that the connection outlives the process; what was found before
// the join is kept in that block for a later leave.
#ifndef WIFICARDADAPTERSUPPLICANTIMP_H
#define WIFICARDADAPTERSUPPLICANTIMP_H

#include "AdapterSecrets.h"
#include "CommandState.h"
#include "NetworkBlocks.h"
#include "Platform.h"
#include "SupplicantGateway.h"
#include "SupplicantJoin.h"
#include "SupplicantScan.h"
#include "WiFiCardAdapter.h"
#include "WiFiEngineTypes.h"
#include "dhcp_console.h"

class WiFiCardAdapterSupplicantImp : public WiFiCardAdapter {
public:
    WiFiCardAdapterSupplicantImp();
    virtual ~WiFiCardAdapterSupplicantImp();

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
    // Leaves our network, whichever run joined it: our blocks go, the
    // supplicant is left as that join found it, the lease is given up. The
    // BSSID is not needed for that. A join under way is left first.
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

    // WPA3-Personal (SAE) proves the password itself, which the engine's key
    // request does not carry (only the key derived from it). The password
    // given here serves the next authentication, as the key does: a WPA join
    // of a network that offers SAE uses it (SAE first, where the network
    // offers a pre-shared key too), and it is wiped once that authentication,
    // whatever its kind, has started. Without it, a network that offers only
    // SAE is refused at once. 1 to SAE_PASSWORD_MAX bytes, none of them NUL;
    // anything else is refused (FALSE) and nothing is kept. It never reaches
    // the log.
    static const UINT32 SAE_PASSWORD_MAX = AdapterSecrets::SAE_PASSWORD_MAX;
    BOOL SetSAEPassword(const CHAR* pPassword, UINT32 length) {
        return m_secrets.setPassword(pPassword, length);
    }

    // 802.1X: the engine's WiFiSetWPAEAPKeyCmdRequest carries nothing, so the
    // credentials come here first: the method, the identities, how the
    // server is checked (a CA file, the system's CAs with the server's
    // domain, or the SHA-256 of its certificate; never nothing), the client
    // certificate and key for EAP-TLS, and the secrets (the password for
    // PEAP and TTLS, the private key's passphrase, each nullptr and 0 when
    // there is none, at most EAP_SECRET_MAX bytes, no NUL). The EAP key pair
    // (SendSetWPAEAPKeyCmd, RecvSetWPAEAPKeyRsp) then takes them into the next
    // authentication, which wipes them once it has started, as it does the
    // pre-shared key. FALSE, with nothing kept, for secrets out of bounds;
    // a configuration that cannot check the server is kept, and refused by
    // the key pair (NoServerCheck). Without them an 802.1X join is refused
    // (NeedsEAPCredentials). The secrets never reach the log. A probe
    // (ServerCheck_Probe) sends no credential: its join ends with
    // ServerChainRead and the chain in GetServerChain.
    static const UINT32 EAP_SECRET_MAX = AdapterSecrets::EAP_SECRET_MAX;
    BOOL SetEAPCredentials(const supplicant_block::EAPConfig& config, const CHAR* pPassword,
                           UINT32 passwordLength, const CHAR* pKeyPassphrase, UINT32 keyPassphraseLength) {
        return m_secrets.setEAP(config, pPassword, passwordLength, pKeyPassphrase, keyPassphraseLength);
    }

    JoinVerdict GetJoinVerdict() const { return m_join.verdict(); }
    // After a probe's join (ServerChainRead): the server's chain, its own
    // certificate first; empty for any other join.
    const std::vector<supplicant_chain::Certificate>& GetServerChain() const { return m_join.chain(); }

    // Beyond the engine's interface, for a caller that waits on the
    // supplicant's events between polls rather than sleeping. Blocks until
    // the supplicant has sent an event to the scan or the join under way, at
    // most `milliseconds`; when neither listens, sleeps `milliseconds`. TRUE
    // when an event came.
    BOOL WaitForEvents(UINT32 milliseconds);
    // TRUE from such a caller: a poll of a join then looks at it once instead
    // of sleeping half a second between looks.
    void SetEventDriven(BOOL isEventDriven) { m_isEventDriven = isEventDriven; }
    // Lets the first scan be the supplicant's last one when that ended at most
    // `seconds` ago (0, the default: never), as the supplicant itself connects
    // from a scan that young. Only the first: a caller that scans again does
    // so because the last one missed a network.
    void SetScanReuse(UINT32 seconds) { m_scan.setReuse(seconds); }
    // TRUE: a join goes to the request's access point alone. FALSE, the
    // default: its BSSID is a preference, and the supplicant may move to
    // another access point of the same network (roaming).
    void SetBSSIDLock(BOOL isLocked) { m_isBSSIDLocked = isLocked; }

    // The records' WPA fields: m_WPAType is supplicant_text::WPA_TYPE_RSN
    // (2) for the RSN element, WPA_TYPE_WPA (1) for the WPA one, 0 for none;
    // m_WPATag the element's tag (48, 221); m_WPAPayLoad its bytes after the
    // length byte, at most 64, and m_WPALength how many.

private:
    WiFiCardAdapterSupplicantImp(const WiFiCardAdapterSupplicantImp&) = delete;
    WiFiCardAdapterSupplicantImp& operator=(const WiFiCardAdapterSupplicantImp&) = delete;

    WiFiCmdResult admit(ExecutingOperation operation);
    WiFiCmdResult startJoin(const WiFiAuthCmdRequest& request);
    WiFiCmdResult blockRequestOf(const WiFiAuthCmdRequest& request, supplicant_block::Request* pBlock);
    WiFiCmdResult wpaSettingsOf(const WiFiAuthCmdRequest& request, bool isOpen,
                                supplicant_block::Request* pBlock);
    WiFiCmdResult eapSettingsOf(const WiFiAuthCmdRequest& request, supplicant_block::Request* pBlock);
    bool readLeftBSSID();

    CommandState m_command;
    SupplicantGateway m_gateway;
    AdapterSecrets m_secrets;
    NetworkBlocks m_blocks;
    SupplicantJoin m_join;
    SupplicantScan m_scan;
    dhcp_console m_dhcpConsole;
    WiFiIPConfig m_IPConfig;
    BOOL m_isConnected;
    BOOL m_isInfrastructure;
    CHAR m_deviceName[33];
    BOOL m_isDeviceFound;
    BOOL m_isEventDriven;
    BOOL m_isBSSIDLocked;
    UINT8 m_leftBSSID[6];  // the access point of ours the last leave left
    UINT32 m_startDeauthTime;
    BOOL m_isLeftWhole;  // every step of the last leave was taken
};

#endif
