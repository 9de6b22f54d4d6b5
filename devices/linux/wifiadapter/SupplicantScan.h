// The scan through the supplicant: asked for, or the supplicant's young last
// one reused; over when the supplicant reports its end (or the wait for it
// is). Its results become the access-point list, kept across scans as the
// faithful adapter keeps its own, and the engine's records, with the WPA
// kinds from the supplicant's flags and the WPA elements from its "BSS"
// replies.
#ifndef SUPPLICANTSCAN_H
#define SUPPLICANTSCAN_H

#include <string>
#include <vector>

#include "Platform.h"
#include "SupplicantEvents.h"
#include "SupplicantText.h"
#include "WiFiEngineTypes.h"

class SupplicantGateway;

class SupplicantScan {
public:
    enum State {
        State_Idle,    // none asked for yet
        State_Asked,   // SCAN sent; waiting for its end
        State_Reused,  // the supplicant's last scan stands for this one
        State_Over,    // ended: its results can be read
    };

    explicit SupplicantScan(SupplicantGateway& gateway);

    // Lets the first scan be the supplicant's last one when a scan saw an
    // access point at most `seconds` ago (0: never).
    void setReuse(UINT32 seconds) { m_reuseSeconds = seconds; }
    WiFiCmdResult start();
    // Whether the scan has ended; never waits.
    BOOL isOver();
    // The results into the list and the records.
    WiFiCmdResult read();
    BOOL waitForEvent(UINT32 milliseconds);
    BOOL isWaiting() const { return m_state == State_Asked; }

    std::vector<WiFiScanCmdResult>& records() { return m_records; }
    // What the last scans saw of an access point: the key managements it
    // offers (0: not told), the name of the last record with its BSSID (0
    // bytes when none), its channel. An access point that the records miss
    // (a supplicant without paging gives what fits in the engine's buffer)
    // is looked up in the supplicant's table by its BSSID.
    unsigned offeredBy(const UINT8 bssid[6]) const;
    UINT32 nameOf(const UINT8 bssid[6], CHAR* pName);  // pName: SSID_MAX + 1 bytes
    long frequencyOf(const UINT8 bssid[6]) const;
    // The channels of the listed access points with this name and of the one
    // with this BSSID, "2412,2437", in the list's order; "" when none is known.
    std::string frequenciesOf(const CHAR* ssid, const UINT8 bssid[6]) const;
    State state() const { return m_state; }
    static const char* nameOf(State state);

private:
    // One access point of the list.
    struct ListedAP {
        CHAR m_SSID[33];
        UINT8 m_BSSID[6];
        UINT8 m_RSSI;  // percent
        BOOL m_isEncrypted;
        long m_frequency;
        UINT8 m_missedScans;
    };
    // How an access point protects itself, as the flags say, and its element.
    struct KnownAP {
        CHAR m_SSID[33];
        UINT8 m_BSSID[6];
        AuthType_SSID m_AuthType;
        BOOL m_isAuthTypeRead;  // FALSE: the WEP-or-none reporting holds
        unsigned m_offered;     // supplicant_text::KeyManagement bits
        std::string m_flags;
        BOOL m_isElementRead;  // for these flags
        supplicant_text::WPAElement m_element;
    };

    // Whether the supplicant's last scan can stand for a new one.
    enum Youth { Youth_Young, Youth_Old, Youth_Unanswered };

    void enter(State state, const char* why);
    Youth lastScanYouth();
    bool readTable(std::vector<supplicant_text::ScanLine>& lines);
    bool readScanResults(std::vector<supplicant_text::ScanLine>& lines);
    void listScan(const std::vector<supplicant_text::ScanLine>& lines);
    void learnAuthTypes(const std::vector<supplicant_text::ScanLine>& lines);
    BOOL learnAuthType(const supplicant_text::ScanLine& scan, BOOL isAnswering);
    KnownAP* knownOf(const CHAR* ssid, const UINT8 bssid[6]);
    BOOL readElement(KnownAP* pKnown);
    bool lookUp(const UINT8 bssid[6], supplicant_text::ScanLine* pLine);
    void fillRecords();

    SupplicantGateway& m_gateway;
    SupplicantEvents m_events;  // attached from the request to the results
    State m_state;
    UINT32 m_reuseSeconds;
    BOOL m_hasScanned;
    UINT32 m_askedAt;
    UINT32 m_checkedAt;  // when the supplicant was last found still there
    std::vector<ListedAP> m_list;
    std::vector<KnownAP> m_known;
    std::vector<WiFiScanCmdResult> m_records;
};

#endif
