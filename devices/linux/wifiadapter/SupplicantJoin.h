// A join through the supplicant, from the selection of our block to its
// end: its events, its verdicts and the supplicant's silence. What an event
// means for the join is decided by readJoinEvent, a pure function of the
// parsed event and what the join has seen so far; the class around it asks,
// listens and keeps the state.
#ifndef SUPPLICANTJOIN_H
#define SUPPLICANTJOIN_H

#include <string>

#include "JoinVerdict.h"
#include "Platform.h"
#include "ServerChain.h"
#include "SupplicantEvents.h"
#include "SupplicantText.h"
#include "WiFiEngineTypes.h"

class NetworkBlocks;
class SupplicantGateway;

// What an 802.1X join proves, and so which EAP failure means what.
enum EAPJoin {
    EAPJoin_None,        // no 802.1X
    EAPJoin_Password,    // PEAP, TTLS: an identity and its password
    EAPJoin_ClientCert,  // EAP-TLS: our certificate
    EAPJoin_Probe,       // the server's chain is read, nothing is proved
};

// What the join has heard so far.
struct JoinFacts {
    int networkId;
    bool isSAEUsed;      // the block proves the SAE password
    bool isConnected;    // the supplicant reported our block's connection
    UINT8 bssid[6];      // with whom, the last time it said
    bool isScanSeen;     // a scan started since the last "not found"
    int scansNotFound;   // such scans that did not find the network, with no attempt between them
    bool isRefusalSeen;  // the access point turned an attempt down
    bool isPasswordRefused;
    bool isSharedKeyRefused;
    EAPJoin eap;
    bool isEAPProposed;    // the authentication server offered a method
    bool isEAPMethodSeen;  // a method was agreed on and ran
    JoinVerdict eapFault;  // the fault a certificate error or a TLS alert named, before the failure
    JoinVerdict verdict;
};
JoinFacts freshJoinFacts(int networkId, bool isSAEUsed);
// One event of the supplicant read into the facts: true when it ends the
// join, with facts.verdict saying why. A connection to another access point
// of the same block (a roam) is a connection like the first.
bool readJoinEvent(const supplicant_text::Event& event, JoinFacts* pFacts);

class SupplicantJoin {
public:
    enum State {
        State_Idle,     // none under way
        State_Waiting,  // our block selected; waiting for the connection
        State_Silent,   // the supplicant stopped answering in the middle of it
        State_Joined,   // connected
        State_Failed,   // ended otherwise; the verdict says why
    };

    SupplicantJoin(SupplicantGateway& gateway, NetworkBlocks& blocks);

    // Before the blocks are written: a fresh verdict; the events connection
    // the selection attaches.
    void prepare(bool isSAEUsed, EAPJoin eap = EAPJoin_None);
    SupplicantEvents& events() { return m_events; }
    // Our block is selected: the wait begins.
    void start(UINT32 now);
    // One poll: WIFICMD_WAIT while under way. `isEventDriven`: the caller
    // waits on the events between polls, so a poll looks once.
    WiFiCmdResult poll(BOOL isEventDriven);
    // A command that sets up the join failed (refused, or not answered), or
    // the request cannot be joined at all.
    WiFiCmdResult failSetup();
    WiFiCmdResult refuse(JoinVerdict verdict);
    // The engine went on to something else: what is left of the join goes.
    void leave(const char* why);

    BOOL isPending() const { return m_state == State_Waiting || m_state == State_Silent; }
    State state() const { return m_state; }
    JoinVerdict verdict() const { return m_facts.verdict; }
    // A probe's: the server's chain as the supplicant reported it.
    const std::vector<supplicant_chain::Certificate>& chain() const { return m_chain; }
    static const char* nameOf(State state);

private:
    void enter(State state, const char* why);
    WiFiCmdResult fail(JoinVerdict verdict);
    WiFiCmdResult joined();
    bool lookAtJoin(WiFiCmdResult* pResult);
    bool checkNetwork(WiFiCmdResult* pResult);
    WiFiCmdResult restartIfDue();
    WiFiCmdResult missedPoll();
    WiFiCmdResult pollSilent();
    bool readEvents();
    JoinVerdict whyNoAnswer();
    JoinVerdict whyGone();

    SupplicantGateway& m_gateway;
    NetworkBlocks& m_blocks;
    SupplicantEvents m_events;
    State m_state;
    JoinFacts m_facts;
    UINT32 m_startTime;
    int m_missedPolls;            // in State_Silent: polls in a row without an answer
    unsigned long m_heardAtMiss;  // the events connection's count when it stopped answering
    std::string m_lastState;      // the supplicant's state last logged
    std::vector<supplicant_chain::Certificate> m_chain;
};

#endif
