// The WiFi card adapter for the engine's interface that also joins WPA-PSK,
// WPA2-PSK (also with fast transition, SHA-256 or protected management frames
// required), WPA3-Personal (SAE) and Enhanced Open (OWE) networks. Those joins
// go through the supplicant's network blocks; open and WEP joins and the IP
// configuration are WiFiCardAdapterImp's, unchanged. Its scan waits for the
// supplicant to end the scan it asked for (see the Scan source file) and fills
// the records' WPA information-element fields.
#ifndef WIFICARDADAPTERWPAPSKIMP_H
#define WIFICARDADAPTERWPAPSKIMP_H

#include <cstddef>
#include <string>
#include <vector>

#include "CommandState.h"
#include "Platform.h"
#include "SupplicantEvents.h"
#include "SupplicantText.h"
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

    // WPA3-Personal (SAE) proves the password itself, which the engine's key
    // request does not carry (only the key derived from it). The password
    // given here serves the next authentication, as the key does: a WPA join
    // of a network that offers SAE uses it (SAE first, where the network
    // offers a pre-shared key too), and it is wiped once that authentication,
    // whatever its kind, has started. Without it, a network that offers only
    // SAE is refused at once. 1 to SAE_PASSWORD_MAX bytes, none of them NUL;
    // anything else is refused (FALSE) and nothing is kept. It never reaches
    // the log.
    static const UINT32 SAE_PASSWORD_MAX = 128;
    BOOL SetSAEPassword(const CHAR* pPassword, UINT32 length);

    // What a join through the supplicant came to, beyond the engine's result
    // codes: how the last one ended, or what the one under way has met so far.
    enum JoinVerdict {
        JoinVerdict_None,
        JoinVerdict_Joined,
        JoinVerdict_WrongKey,             // the 4-way handshake failed: not the network's key
        JoinVerdict_NotFound,             // the supplicant's scans do not find the network
        JoinVerdict_NoAnswer,             // its access point does not answer authentication or association
        JoinVerdict_Refused,              // its access point refused authentication or association
        JoinVerdict_Disabled,             // the supplicant gave up on it for a reason not seen
        JoinVerdict_SettingsRefused,      // the supplicant refused the network block's settings
        JoinVerdict_NetworkLost,          // the supplicant no longer holds the network block
        JoinVerdict_SupplicantGone,       // the supplicant stopped: its socket does not answer
        JoinVerdict_SupplicantRestarted,  // the supplicant restarted, without the network block
        JoinVerdict_SupplicantSilent,     // the supplicant stopped answering
        JoinVerdict_NeedsPassword,        // only SAE offered: the key cannot join it, SetSAEPassword can
        JoinVerdict_NotOffered,           // the access point offers nothing the secrets at hand can join
        JoinVerdict_WrongPassword,        // the SAE exchange failed: not the network's password
        JoinVerdict_SharedKeyRefused,     // shared-key authentication refused: not the network's WEP key
    };
    JoinVerdict GetJoinVerdict() const { return m_verdict; }

    // Beyond the engine's interface, for a caller that waits on the
    // supplicant's events between polls rather than sleeping. Blocks until
    // the supplicant has sent an event to the scan or the join through the
    // supplicant under way, at most `milliseconds` (nothing else waits on the
    // supplicant); when neither listens, sleeps `milliseconds`. TRUE when an
    // event came.
    BOOL WaitForEvents(UINT32 milliseconds);
    // TRUE from such a caller: a poll of a join through the supplicant then
    // looks at it once instead of sleeping half a second between looks.
    void SetEventDriven(BOOL isEventDriven) { m_isEventDriven = isEventDriven; }
    // Lets the first scan be the supplicant's last one when that ended at most
    // `seconds` ago (0, the default: never), as the supplicant itself connects
    // from a scan that young. Only the first: a caller that scans again does
    // so because the last one missed a network. Meant for a caller that joins
    // through the supplicant: an open or WEP join after a scan that was not
    // asked for waits for a scan of the base's own.
    void SetScanReuse(UINT32 seconds) { m_scanReuseSeconds = seconds; }
    // TRUE pins a join to the request's BSSID; FALSE, the default, only
    // prefers it: the supplicant may roam to another access point of the
    // same network.
    void SetBSSIDLock(BOOL isLocked) { m_isBSSIDLocked = isLocked; }

    // The records' WPA fields: m_WPAType is supplicant_text::WPA_TYPE_RSN
    // (2) for the RSN element, WPA_TYPE_WPA (1) for the WPA one, 0 for none;
    // m_WPATag the element's tag (48, 221); m_WPAPayLoad its bytes after the
    // length byte, at most 64, and m_WPALength how many.

private:
    WiFiCardAdapterWPAPSKImp(const WiFiCardAdapterWPAPSKImp&) = delete;
    WiFiCardAdapterWPAPSKImp& operator=(const WiFiCardAdapterWPAPSKImp&) = delete;

    // How an access point protects itself, as the supplicant's scan flags
    // say, and its element as the supplicant's "BSS" reply gave it.
    struct knownAP {
        CHAR m_SSID[33];
        UINT8 m_BSSID[6];
        AuthType_SSID m_AuthType;
        BOOL m_isAuthTypeRead;  // FALSE: the base's reporting holds
        unsigned m_offered;     // supplicant_text::KeyManagement bits
        std::string m_flags;
        BOOL m_isElementRead;  // for these flags
        supplicant_text::WPAElement m_element;
    };
    // One access point of the scan list, as WiFiCardAdapterImp keeps its own.
    struct listedAP {
        CHAR m_SSID[33];
        UINT8 m_BSSID[6];
        UINT8 m_RSSI;  // percent
        BOOL m_isEncrypted;
        UINT8 m_missedScans;
    };

    // Another block in the supplicant, as a join found it.
    struct otherNetwork {
        int m_id;
        BOOL m_isEnabled;
    };
    // How the supplicant took a command.
    enum Answer { Answer_OK, Answer_Refused, Answer_None };

    WiFiCmdResult admit(ExecutingOperation operation);
    BOOL isSupplicantJoinPending() const;

    // The scan (…Scan.cpp).
    void settleBaseScan(BOOL isWaiting);
    BOOL isLastScanYoung();
    BOOL isScanOver();
    WiFiCmdResult readScan();
    void listScan(const char* reply);
    void learnAuthTypes(const char* reply);
    BOOL learnAuthType(const supplicant_text::ScanLine& scan, BOOL isAnswering);
    BOOL readElement(knownAP* pKnown);
    void fillRecords();
    BOOL joinsThroughSupplicant(const WiFiAuthCmdRequest& request) const;
    unsigned offeredBy(const UINT8 bssid[6]) const;

    // The join through the supplicant (…Join.cpp), its end (…Verdict.cpp).
    WiFiCmdResult joinThroughSupplicant();
    UINT32 nameOfRequest(CHAR* pName) const;  // pName: SSID_MAX + 1 bytes
    BOOL chooseSettings(supplicant_text::JoinSettings* pSettings);
    static const char* verdictText(JoinVerdict verdict);
    void startJoin();
    WiFiCmdResult pollSupplicant();
    BOOL lookAtJoin(WiFiCmdResult* pResult);
    BOOL checkNetwork(WiFiCmdResult* pResult);
    WiFiCmdResult joined();
    WiFiCmdResult failJoin(JoinVerdict verdict);
    WiFiCmdResult failSetup();
    void leaveAfter(JoinVerdict verdict);
    WiFiCmdResult missedPoll();
    WiFiCmdResult pollSilentSupplicant();
    BOOL readEvents();
    BOOL readEvent(const std::string& text);
    JoinVerdict whyNoAnswer();
    JoinVerdict whyGone();

    // The network blocks (…Networks.cpp).
    WiFiCmdResult configureNetwork(int networkId, const CHAR* pSSID, UINT32 ssidLength,
                                   const supplicant_text::JoinSettings& settings);
    BOOL setSecret(int networkId, const char* field, const UINT8* bytes, std::size_t length);
    WiFiCmdResult selectNetwork(int networkId, const std::vector<otherNetwork>& others);
    void leaveNetwork(BOOL isSupplicantSilent);
    void leaveJoin(const char* why);
    void leaveSupplicant();
    BOOL removeOwnNetworks(BOOL isDisconnect, std::vector<otherNetwork>* pOthers);
    BOOL listNetworks(std::vector<supplicant_text::NetworkLine>* pLines);
    Answer ask(const char* command, char* reply, std::size_t replySize);
    Answer ask(const std::string& command);
    BOOL sendOK(const char* cmd);
    BOOL setNetwork(int networkId, const char* field, const char* value);
    void wipeKey();
    void wipeSecrets();  // the key and the SAE password
    wext_console& driver();

    // Open and WEP joins, the unsupported operations, and the scans' SCAN
    // request, whose results it reads only after the next whole second: the
    // open and WEP joins name their network from them.
    WiFiCardAdapterImp m_adapter;
    // The association and IP configuration of either road: an instance that
    // never scans is free for them while the other still owes its read.
    WiFiCardAdapterImp m_linkAdapter;
    wpa_console m_wpaConsole;
    SupplicantEvents m_events;  // attached while a join through the supplicant runs

    // This adapter's command, of the same kind as each base instance's own
    // state but not either one's: its commands go to two instances or to
    // the supplicant, and its scan ends when this adapter has read it while
    // m_adapter's own read of that scan is still to come.
    CommandState m_command;
    BOOL m_isSupplicantAuth;  // the pending or last authentication is the supplicant's
    int m_networkId;          // the supplicant's network block of that authentication, or -1
    UINT32 m_startAuthTime;
    WiFiAuthCmdRequest m_authCmdRequest;
    WiFiSetWPAPSKKeyCmdRequest m_WPAPSKKeyCmdRequest;
    BOOL m_isWPAPSKKeySet;  // set for the next authentication, which takes it
    CHAR m_SAEPassword[SAE_PASSWORD_MAX];
    UINT32 m_SAEPasswordLength;  // 0: none for the next authentication
    BOOL m_isSAEUsed;            // the join under way (or the last) proves the SAE password
    std::string m_lastState;     // the supplicant's state last logged

    // The join through the supplicant: the blocks that selecting ours
    // disabled (they are enabled again when it is over), and what was seen.
    std::vector<int> m_enabledOthers;
    JoinVerdict m_verdict;
    BOOL m_isConnected;           // the supplicant reported our block's connection
    int m_missedPolls;            // polls in a row that the supplicant did not answer
    unsigned long m_heardAtMiss;  // the events connection's count when it stopped answering
    int m_scansNotFound;          // scans since the last attempt that did not find the network
    BOOL m_isScanSeen;            // a scan started since the last "not found"
    BOOL m_isRefusalSeen;         // the access point turned an attempt down
    BOOL m_isPasswordRefused;     // the access point refused SAE's confirm
    Answer m_lastAnswer;          // how the supplicant took the last command

    // The scan under way or last made.
    SupplicantEvents m_scanEvents;  // attached from the scan request to its results
    BOOL m_isEventDriven;
    UINT32 m_scanReuseSeconds;
    BOOL m_isBSSIDLocked = FALSE;
    BOOL m_hasScanned;         // a scan was asked for, or taken from the supplicant
    BOOL m_isBaseBehind;       // the list came from a scan the base did not ask for
    UINT32 m_scanAskedAt;      // GET_SECONDS() of its SCAN request
    UINT32 m_scanCheckedAt;    // when the supplicant was last found still there
    BOOL m_isScanOver;         // the supplicant ended it (or the wait for it did)
    BOOL m_isBaseReadOwed;     // m_adapter has not read its last scan yet
    UINT32 m_baseScanAskedAt;  // GET_SECONDS() of that scan's request
    std::vector<listedAP> m_listedAPs;
    std::vector<WiFiScanCmdResult> m_scanResults;  // the records, with the WPA kinds and elements
    std::vector<knownAP> m_knownAPs;

    UINT32 m_startDeauthTime;
    BOOL m_isLeftWhole;       // every step of the last leave was taken
    wext_console* m_pDriver;  // the leave's own console, made when first needed
};

#endif
