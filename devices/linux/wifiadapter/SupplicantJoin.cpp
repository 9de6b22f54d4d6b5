// SupplicantJoin: the join through the supplicant, its events and its end.
#include "SupplicantJoin.h"

#include <cstdio>
#include <cstring>

#include "AdapterConstants.h"
#include "EngineTime.h"
#include "Logger.h"
#include "NetworkBlocks.h"
#include "SupplicantGateway.h"
#include "wpa_console.h"

namespace {

const UINT32 AUTH_RESTART_SECONDS = 4;  // restart once more than this has passed
const UINT32 AUTH_POLL_SLEEP_US = 500000;
const UINT32 AUTH_POLL_SLICES = 5;
const UINT32 SILENT_POLL_SLEEP_US = 500000;
// Polls in a row without a word from the supplicant before the join fails;
// the first of them waits the console's reply bound, the others only sleep.
const int SILENT_POLLS = 3;
// Scans that do not find the network, with no attempt to reach it between them.
const int SCANS_NOT_FOUND = 2;
// Events read in one look: a peer that floods them does not hold the poll.
const int EVENTS_PER_LOOK = 64;
// IEEE 802.11's numbers: SAE authentication and the transaction of its
// confirm; shared-key authentication and the status of a failed challenge.
const int SAE_AUTH_TYPE = 3;
const int SAE_CONFIRM = 2;
const int SHARED_KEY_AUTH_TYPE = 1;
const int CHALLENGE_FAILED = 15;

using supplicant_text::Event;

JoinVerdict verdictOfCertError(int reason) {
    switch (reason) {
        case supplicant_text::CERT_ERROR_EXPIRED:
        case supplicant_text::CERT_ERROR_NOT_YET_VALID:
            return JoinVerdict::CertificateExpired;
        case supplicant_text::CERT_ERROR_SUBJECT:
        case supplicant_text::CERT_ERROR_ALT_SUBJECT:
        case supplicant_text::CERT_ERROR_DOMAIN_SUFFIX:
        case supplicant_text::CERT_ERROR_DOMAIN:
            return JoinVerdict::ServerNameMismatch;
        case supplicant_text::CERT_ERROR_CHAIN_PROBED:
            return JoinVerdict::ServerChainRead;
        default:
            return JoinVerdict::ServerUntrusted;
    }
}

// The server's TLS alert: it refused something of ours in the handshake.
void readEAPStatus(const Event& event, JoinFacts* pFacts) {
    if (event.text != "remote TLS alert" || pFacts->eapFault != JoinVerdict::Unknown) {
        return;
    }
    if (event.detail.find("expired") != std::string::npos) {
        pFacts->eapFault = JoinVerdict::CertificateExpired;
    } else if (pFacts->eap == EAPJoin_ClientCert) {
        pFacts->eapFault = JoinVerdict::ClientCertRefused;
    }
}

// The authentication server said no: to what, by what came before.
JoinVerdict verdictOfEAPFailure(const JoinFacts& facts) {
    if (facts.eapFault != JoinVerdict::Unknown) {
        return facts.eapFault;
    }
    if (facts.isEAPMethodSeen) {
        return facts.eap == EAPJoin_ClientCert ? JoinVerdict::ClientCertRefused : JoinVerdict::EAPRefused;
    }
    // It offered a method, and ours was not among those it went on with.
    return facts.isEAPProposed ? JoinVerdict::MethodNotOffered : JoinVerdict::EAPRefused;
}

// An 802.1X event: true when it ends the join.
bool readEAPEvent(const Event& event, JoinFacts* pFacts) {
    switch (event.kind) {
        case Event::EAPProposed:
            pFacts->isEAPProposed = true;
            return false;
        case Event::EAPMethod:
            pFacts->isEAPMethodSeen = true;
            return false;
        case Event::EAPStatus:
            readEAPStatus(event, pFacts);
            return false;
        case Event::EAPCertError:
            // The supplicant stops before it proves anything; a failure follows.
            pFacts->verdict = verdictOfCertError(event.number);
            pFacts->eapFault = pFacts->verdict;
            return true;
        case Event::EAPFailure:
            pFacts->verdict = verdictOfEAPFailure(*pFacts);
            return true;
        case Event::EAPTimeout:
            pFacts->verdict = JoinVerdict::AuthServerSilent;
            return true;
        default:
            return false;
    }
}

JoinVerdict verdictOfTempDisabled(const Event& event, const JoinFacts& facts) {
    if (facts.eap != EAPJoin_None && event.reason == "AUTH_FAILED") {
        return facts.eapFault != JoinVerdict::Unknown ? facts.eapFault : JoinVerdict::AuthServerSilent;
    }
    // Once SAE is in the block the supplicant prefers it, and its key comes
    // from the password.
    if (facts.isPasswordRefused || (facts.isSAEUsed && event.reason == "WRONG_KEY")) {
        return JoinVerdict::WrongPassword;
    }
    if (event.reason == "WRONG_KEY") {
        return JoinVerdict::WrongKey;
    }
    if (event.reason != "CONN_FAILED") {
        return JoinVerdict::Disabled;
    }
    if (facts.isSharedKeyRefused) {
        return JoinVerdict::SharedKeyRefused;
    }
    return facts.isRefusalSeen ? JoinVerdict::Refused : JoinVerdict::NoAnswer;
}

bool readAuthReject(const Event& event, JoinFacts* pFacts) {
    pFacts->isRefusalSeen = true;
    pFacts->scansNotFound = 0;
    // The access point refused SAE's confirm: the password's proof failed.
    pFacts->isPasswordRefused =
        pFacts->isPasswordRefused || (pFacts->isSAEUsed && event.authType == SAE_AUTH_TYPE &&
                                      event.authTransaction == SAE_CONFIRM && event.statusCode != 0);
    // A failed challenge is the access point's word that the key is not its own.
    if (event.authType == SHARED_KEY_AUTH_TYPE && event.statusCode == CHALLENGE_FAILED) {
        pFacts->isSharedKeyRefused = true;
        pFacts->verdict = JoinVerdict::SharedKeyRefused;
        return true;
    }
    pFacts->verdict = pFacts->isPasswordRefused ? JoinVerdict::WrongPassword : JoinVerdict::Refused;
    return false;
}

}  // namespace

JoinFacts freshJoinFacts(int networkId, bool isSAEUsed) {
    JoinFacts facts;
    memset(&facts, 0, sizeof(facts));
    facts.networkId = networkId;
    facts.isSAEUsed = isSAEUsed;
    facts.eap = EAPJoin_None;
    facts.eapFault = JoinVerdict::Unknown;
    facts.verdict = JoinVerdict::Unknown;
    return facts;
}

bool readJoinEvent(const Event& event, JoinFacts* pFacts) {
    switch (event.kind) {
        case Event::Connected:
            if (event.id == pFacts->networkId) {
                pFacts->isConnected = true;
                if (event.hasBssid) {
                    memcpy(pFacts->bssid, event.bssid, 6);
                }
            }
            return false;
        case Event::TempDisabled:
            if (event.id != pFacts->networkId) {
                return false;
            }
            pFacts->verdict = verdictOfTempDisabled(event, *pFacts);
            return true;
        case Event::AuthReject:
            return readAuthReject(event, pFacts);
        case Event::AssocReject:
            pFacts->isRefusalSeen = pFacts->isRefusalSeen || !event.isTimeout;
            pFacts->verdict = event.isTimeout ? JoinVerdict::NoAnswer : JoinVerdict::Refused;
            pFacts->scansNotFound = 0;
            return false;
        case Event::Attempt:
            pFacts->scansNotFound = 0;
            return false;
        case Event::ScanStarted:
            pFacts->isScanSeen = true;
            return false;
        case Event::NetworkNotFound:
            // Only a scan that started after the selection speaks of our block alone.
            if (!pFacts->isScanSeen) {
                return false;
            }
            pFacts->isScanSeen = false;
            pFacts->verdict = JoinVerdict::NotFound;
            return ++pFacts->scansNotFound >= SCANS_NOT_FOUND;
        case Event::Terminating:
            pFacts->verdict = JoinVerdict::SupplicantGone;
            return true;
        default:
            return pFacts->eap != EAPJoin_None && readEAPEvent(event, pFacts);
    }
}

SupplicantJoin::SupplicantJoin(SupplicantGateway& gateway, NetworkBlocks& blocks)
    : m_gateway(gateway),
      m_blocks(blocks),
      m_events(),
      m_state(State_Idle),
      m_facts(freshJoinFacts(-1, false)),
      m_startTime(0),
      m_missedPolls(0),
      m_heardAtMiss(0),
      m_lastState() {}

const char* SupplicantJoin::nameOf(State state) {
    switch (state) {
        case State_Waiting:
            return "waiting";
        case State_Silent:
            return "silent";
        case State_Joined:
            return "joined";
        case State_Failed:
            return "failed";
        default:
            return "idle";
    }
}

void SupplicantJoin::enter(State state, const char* why) {
    Logger::Write(LOG_FILE, "join: %s -> %s (%s) \n", nameOf(m_state), nameOf(state), why);
    m_state = state;
}

void SupplicantJoin::prepare(bool isSAEUsed, EAPJoin eap) {
    m_facts = freshJoinFacts(-1, isSAEUsed);
    m_facts.eap = eap;
    m_chain.clear();
    m_missedPolls = 0;
    m_lastState.clear();
    if (m_state != State_Idle) {
        enter(State_Idle, "a new join");
    }
}

void SupplicantJoin::start(UINT32 now) {
    m_facts.networkId = m_blocks.ownId();
    m_startTime = now;
    enter(State_Waiting, "our block selected");
}

// One poll, on the rule of the Wireless Extensions road: a poll that finds no
// association sleeps half a second, and after 5 seconds the attempt starts
// again. The half second is spent in slices, each after a look at the
// supplicant's state and events, so that a join is seen as soon as it is
// done; for a caller that waits on the events between polls a poll is one
// look. The supplicant's verdict ends the attempt, and so does a supplicant
// that went away or stopped answering: no poll waits on it more than once.
WiFiCmdResult SupplicantJoin::poll(BOOL isEventDriven) {
    if (m_state == State_Silent) {
        return pollSilent();
    }
    // A supplicant that restarted lost our block with the rest of its
    // memory, even if a block of its own now has our block's id.
    if (m_events.isAttached() && !m_events.isAlive()) {
        return fail(whyGone());
    }
    const UINT32 looks = isEventDriven ? 1 : AUTH_POLL_SLICES;
    WiFiCmdResult result = WIFICMD_WAIT;
    for (UINT32 look = 0; look < looks; look++) {
        if (lookAtJoin(&result)) {
            return result;
        }
        if (!isEventDriven) {
            SLEEP_MICROSECONDS(AUTH_POLL_SLEEP_US / AUTH_POLL_SLICES);
        }
    }
    if (checkNetwork(&result)) {
        return result;
    }
    return restartIfDue();
}

// Selecting the network again keeps its failure count, so a rejected key
// still shows; a join under way is left alone by the supplicant.
WiFiCmdResult SupplicantJoin::restartIfDue() {
    if (static_cast<UINT32>(GET_SECONDS() - m_startTime) <= AUTH_RESTART_SECONDS) {
        return WIFICMD_WAIT;
    }
    Logger::Write(LOG_FILE, "GET_SECONDS = %d. startAuth = %d Repeat auth \n",
                  static_cast<int>(GET_SECONDS()), static_cast<int>(m_startTime));
    m_startTime = GET_SECONDS();
    if (!m_blocks.reselect() && !m_gateway.isAnswering()) {
        return missedPoll();
    }
    return WIFICMD_WAIT;
}

// One look: the supplicant's state, then its events. True when the poll
// ends here, with *pResult.
bool SupplicantJoin::lookAtJoin(WiFiCmdResult* pResult) {
    char reply[WPA_CONSOLE_REPLY_SIZE];
    if (m_gateway.ask("STATUS", reply, sizeof(reply)) == SupplicantGateway::Answer_None) {
        *pResult = missedPoll();
        return true;
    }
    m_missedPolls = 0;
    const std::string status(reply);
    const std::string state = supplicant_text::valueOf(status, "wpa_state");
    if (state != m_lastState) {
        Logger::Write(LOG_FILE, "wpa_state: %s \n", state.c_str());
        m_lastState = state;
    }
    if (readEvents()) {
        *pResult = fail(m_facts.verdict);
        return true;
    }
    if (m_facts.isConnected ||
        (supplicant_text::wpaStateOf(state) == supplicant_text::WpaState::Completed &&
         supplicant_text::valueOf(status, "id") == std::to_string(m_facts.networkId))) {
        *pResult = joined();
        return true;
    }
    return false;
}

// Our block's line, however long the list: the page that starts after the id
// before ours. True when the poll ends here, with *pResult.
bool SupplicantJoin::checkNetwork(WiFiCmdResult* pResult) {
    char command[48];
    snprintf(command, sizeof(command), "LIST_NETWORKS LAST_ID=%d", m_facts.networkId - 1);
    char reply[WPA_CONSOLE_REPLY_SIZE];
    const SupplicantGateway::Answer answer = m_gateway.ask(command, reply, sizeof(reply));
    if (answer == SupplicantGateway::Answer_None) {
        *pResult = missedPoll();
        return true;
    }
    if (answer == SupplicantGateway::Answer_Refused) {
        return false;
    }
    const std::vector<supplicant_text::NetworkLine> page = supplicant_text::readNetworkList(reply);
    const supplicant_text::NetworkLine network =
        page.empty() ? supplicant_text::NetworkLine{-1, false, false, false} : page.front();
    if (network.id != m_facts.networkId) {
        *pResult = fail(m_events.isAttached() && !m_events.isAlive() ? whyGone() : JoinVerdict::NetworkLost);
        return true;
    }
    if (!network.isDisabled && !network.isTempDisabled) {
        return false;
    }
    // The event that tells why came before this reply.
    *pResult = fail(readEvents() ? m_facts.verdict : JoinVerdict::Disabled);
    return true;
}

WiFiCmdResult SupplicantJoin::joined() {
    Logger::Write(LOG_FILE, "join of network %d done \n", m_facts.networkId);
    m_events.close();
    m_blocks.keep();
    m_facts.verdict = JoinVerdict::Joined;
    enter(State_Joined, "connected");
    return WIFICMD_SUCCESS;
}

WiFiCmdResult SupplicantJoin::fail(JoinVerdict verdict) {
    m_facts.verdict = verdict;
    Logger::Write(LOG_FILE, "join of network %d failed: %s \n", m_facts.networkId, verdictText(verdict));
    // A supplicant that stopped or restarted took our block, and what it had
    // disabled, with it.
    if (verdict == JoinVerdict::SupplicantGone || verdict == JoinVerdict::SupplicantRestarted) {
        m_blocks.forget();
    } else {
        m_blocks.leave(verdict == JoinVerdict::SupplicantSilent, m_events);
    }
    m_events.close();
    enter(State_Failed, verdictText(verdict));
    return WIFICMD_FAILED;
}

WiFiCmdResult SupplicantJoin::failSetup() {
    return fail(m_gateway.isAnswering() ? JoinVerdict::SettingsRefused : whyNoAnswer());
}

WiFiCmdResult SupplicantJoin::refuse(JoinVerdict verdict) {
    m_facts.verdict = verdict;
    Logger::Write(LOG_FILE, "join not started: %s \n", verdictText(verdict));
    enter(State_Failed, verdictText(verdict));
    return WIFICMD_FAILED;
}

void SupplicantJoin::leave(const char* why) {
    Logger::Write(LOG_FILE, "join of network %d left unfinished: %s \n", m_facts.networkId, why);
    m_blocks.leave(m_state == State_Silent && m_events.isAttached(), m_events);
    m_events.close();
    enter(State_Idle, why);
}

// This poll got no answer. Later polls wait on nothing but the events
// connection, where anything the supplicant sends (the answer to a PING, or
// an event) shows it running again.
WiFiCmdResult SupplicantJoin::missedPoll() {
    Logger::Write(LOG_FILE, "the supplicant did not answer \n");
    if (readEvents()) {
        return fail(m_facts.verdict);
    }
    if (m_missedPolls == 0) {
        m_heardAtMiss = m_events.messagesHeard();
    }
    if (m_events.isAttached() && !m_events.isAlive()) {
        return fail(whyGone());
    }
    if (++m_missedPolls >= SILENT_POLLS) {
        return fail(whyNoAnswer());
    }
    if (m_state != State_Silent && m_events.isAttached()) {
        enter(State_Silent, "no answer");
    }
    return WIFICMD_WAIT;
}

WiFiCmdResult SupplicantJoin::pollSilent() {
    SLEEP_MICROSECONDS(SILENT_POLL_SLEEP_US);
    if (readEvents()) {
        return fail(m_facts.verdict);
    }
    if (m_events.messagesHeard() != m_heardAtMiss) {
        m_missedPolls = 0;
        enter(State_Waiting, "the supplicant answers again");
        return WIFICMD_WAIT;
    }
    if (++m_missedPolls >= SILENT_POLLS) {
        return fail(whyNoAnswer());
    }
    return WIFICMD_WAIT;
}

bool SupplicantJoin::readEvents() {
    std::string text;
    for (int count = 0; count < EVENTS_PER_LOOK && m_events.next(text); count++) {
        const Event event = supplicant_text::readEvent(text.c_str());
        if (m_facts.eap == EAPJoin_Probe) {
            supplicant_chain::readChainEvent(event, &m_chain);
        }
        if (event.kind == Event::TempDisabled && event.id == m_facts.networkId) {
            Logger::Write(LOG_FILE, "network %d disabled by the supplicant, reason %.32s \n",
                          m_facts.networkId, event.reason.c_str());
        }
        if (readJoinEvent(event, &m_facts)) {
            return true;
        }
    }
    return false;
}

// The supplicant did not answer: silent (its socket is there, nothing comes
// back) or gone.
JoinVerdict SupplicantJoin::whyNoAnswer() {
    if (!m_events.isAttached()) {
        return SupplicantEvents::isReachable() ? JoinVerdict::SupplicantSilent : JoinVerdict::SupplicantGone;
    }
    return m_events.isAlive() ? JoinVerdict::SupplicantSilent : whyGone();
}

// The supplicant we attached to is gone: stopped, or restarted (another one
// answers, without our block).
JoinVerdict SupplicantJoin::whyGone() {
    char reply[16];
    return m_gateway.ask("PING", reply, sizeof(reply)) == SupplicantGateway::Answer_OK
               ? JoinVerdict::SupplicantRestarted
               : JoinVerdict::SupplicantGone;
}
