// WiFiCardAdapterWPAPSKImp: how a join through the supplicant ends: its events, its silence, the verdict.
#include "WiFiCardAdapterWPAPSKImp.h"

#include <string>

#include "AdapterConstants.h"
#include "EngineTime.h"
#include "Logger.h"
#include "SupplicantText.h"
#include "trace_log_adapter.h"

namespace {

const UINT32 SILENT_POLL_SLEEP_US = 500000;
// Polls in a row without a word from the supplicant before the join fails;
// the first of them waits the console's reply bound, the others only sleep.
const int SILENT_POLLS = 3;
// Scans that do not find the network, with no attempt to reach it between them.
const int SCANS_NOT_FOUND = 2;
// Events read in one look: a peer that floods them does not hold the poll.
const int EVENTS_PER_LOOK = 64;
// IEEE 802.11's number of SAE authentication, and the transaction of its confirm.
const int SAE_AUTH_TYPE = 3;
const int SAE_CONFIRM = 2;

}  // namespace

const char* WiFiCardAdapterWPAPSKImp::verdictText(JoinVerdict verdict) {
    switch (verdict) {
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_WrongKey:
            return "the key was rejected (the 4-way handshake failed)";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NotFound:
            return "the supplicant's scans do not find the network";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NoAnswer:
            return "the access point does not answer";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_Refused:
            return "the access point refused the association";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_Disabled:
            return "the supplicant disabled the network for a reason not heard";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SettingsRefused:
            return "the supplicant refused the network's settings";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NetworkLost:
            return "the supplicant no longer holds the network";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SupplicantGone:
            return "the supplicant is gone";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SupplicantRestarted:
            return "the supplicant restarted without the network";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_SupplicantSilent:
            return "the supplicant stopped answering";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NeedsPassword:
            return "the network offers only WPA3-SAE, which needs the password itself (SetSAEPassword), not "
                   "a pre-shared key";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_NotOffered:
            return "the access point offers no key management that the secrets at hand can join";
        case WiFiCardAdapterWPAPSKImp::JoinVerdict_WrongPassword:
            return "the password was rejected (the SAE exchange failed)";
        default:
            return "no verdict";
    }
}

using supplicant_text::Event;

WiFiCmdResult WiFiCardAdapterWPAPSKImp::failJoin(JoinVerdict verdict) {
    trace_log_adapter trace("WiFiCardAdapterWPAPSKImp::RecvAuthRsp");
    m_verdict = verdict;
    Logger::Write(LOG_FILE, "WPA join of network %d failed: %s \n", m_networkId, verdictText(verdict));
    leaveAfter(verdict);
    return WIFICMD_FAILED;
}

// A command that sets up the join failed: refused, or not answered.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::failSetup() {
    m_verdict = m_lastAnswer == Answer_None ? whyNoAnswer() : JoinVerdict_SettingsRefused;
    Logger::Write(LOG_FILE, "WPA join not started: %s \n", verdictText(m_verdict));
    leaveAfter(m_verdict);
    return WIFICMD_FAILED;
}

// What is left of the join goes, as far as the verdict lets: a supplicant
// that stopped or restarted took our block, and what it had disabled, with it.
void WiFiCardAdapterWPAPSKImp::leaveAfter(JoinVerdict verdict) {
    if (verdict == JoinVerdict_SupplicantGone || verdict == JoinVerdict_SupplicantRestarted) {
        m_networkId = -1;
        m_enabledOthers.clear();
        m_events.close();
        return;
    }
    if (verdict == JoinVerdict_NetworkLost) {
        m_networkId = -1;
    }
    leaveNetwork(verdict == JoinVerdict_SupplicantSilent);
}

// The supplicant did not answer: silent (its socket is there, nothing comes
// back) or gone.
WiFiCardAdapterWPAPSKImp::JoinVerdict WiFiCardAdapterWPAPSKImp::whyNoAnswer() {
    if (!m_events.isAttached()) {
        return m_events.isReachable() ? JoinVerdict_SupplicantSilent : JoinVerdict_SupplicantGone;
    }
    return m_events.isAlive() ? JoinVerdict_SupplicantSilent : whyGone();
}

// The supplicant we attached to is gone: stopped, or restarted (another one
// answers, without our block).
WiFiCardAdapterWPAPSKImp::JoinVerdict WiFiCardAdapterWPAPSKImp::whyGone() {
    char reply[16];
    return ask("PING", reply, sizeof(reply)) == Answer_OK ? JoinVerdict_SupplicantRestarted
                                                          : JoinVerdict_SupplicantGone;
}

// This poll got no answer. Later polls wait on nothing but the events
// connection, where anything the supplicant sends (the answer to a PING sent
// now, or an event) shows it running again.
WiFiCmdResult WiFiCardAdapterWPAPSKImp::missedPoll() {
    Logger::Write(LOG_FILE, "the supplicant did not answer \n");
    if (readEvents()) {
        return failJoin(m_verdict);
    }
    if (m_missedPolls == 0) {
        m_heardAtMiss = m_events.messagesHeard();
    }
    if (m_events.isAttached() && !m_events.isAlive()) {
        return failJoin(whyGone());
    }
    if (++m_missedPolls >= SILENT_POLLS) {
        return failJoin(whyNoAnswer());
    }
    return WIFICMD_WAIT;
}

WiFiCmdResult WiFiCardAdapterWPAPSKImp::pollSilentSupplicant() {
    SLEEP_MICROSECONDS(SILENT_POLL_SLEEP_US);
    if (readEvents()) {
        return failJoin(m_verdict);
    }
    if (m_events.messagesHeard() != m_heardAtMiss) {
        Logger::Write(LOG_FILE, "the supplicant answers again \n");
        m_missedPolls = 0;
        return WIFICMD_WAIT;
    }
    if (++m_missedPolls >= SILENT_POLLS) {
        return failJoin(whyNoAnswer());
    }
    return WIFICMD_WAIT;
}

// TRUE when an event ended the join; m_verdict then says why. Until then it
// holds what the join has met so far.
BOOL WiFiCardAdapterWPAPSKImp::readEvents() {
    std::string text;
    for (int count = 0; count < EVENTS_PER_LOOK && m_events.next(text); count++) {
        if (readEvent(text)) {
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WiFiCardAdapterWPAPSKImp::readEvent(const std::string& text) {
    const Event event = supplicant_text::readEvent(text.c_str());
    switch (event.kind) {
        case Event::Connected:
            m_isConnected = m_isConnected || event.id == m_networkId;
            return FALSE;
        case Event::TempDisabled:
            if (event.id != m_networkId) {
                return FALSE;
            }
            // After a failed 4-way handshake (about 4 s after the selection),
            // or after repeated failed attempts to reach it: a wrong SAE
            // password's three refused confirms take about 3 s.
            Logger::Write(LOG_FILE, "network %d disabled by the supplicant, reason %.32s \n", m_networkId,
                          event.reason.c_str());
            // Once SAE is in the block the supplicant prefers it, and its key
            // comes from the password.
            m_verdict = m_isPasswordRefused || (m_isSAEUsed && event.reason == "WRONG_KEY")
                            ? JoinVerdict_WrongPassword
                        : event.reason == "WRONG_KEY"   ? JoinVerdict_WrongKey
                        : event.reason != "CONN_FAILED" ? JoinVerdict_Disabled
                        : m_isRefusalSeen               ? JoinVerdict_Refused
                                                        : JoinVerdict_NoAnswer;
            return TRUE;
        case Event::AuthReject:
            // The access point refused SAE's confirm: the password's proof failed.
            m_isPasswordRefused =
                m_isPasswordRefused || (m_isSAEUsed && event.authType == SAE_AUTH_TYPE &&
                                        event.authTransaction == SAE_CONFIRM && event.statusCode != 0);
            m_isRefusalSeen = TRUE;
            m_verdict = m_isPasswordRefused ? JoinVerdict_WrongPassword : JoinVerdict_Refused;
            m_scansNotFound = 0;
            return FALSE;
        case Event::AssocReject:
            m_isRefusalSeen = m_isRefusalSeen || !event.isTimeout;
            m_verdict = event.isTimeout ? JoinVerdict_NoAnswer : JoinVerdict_Refused;
            m_scansNotFound = 0;
            return FALSE;
        case Event::Attempt:
            m_scansNotFound = 0;
            return FALSE;
        case Event::ScanStarted:
            m_isScanSeen = TRUE;
            return FALSE;
        case Event::NetworkNotFound:
            // Only a scan that started after the selection speaks of our block alone.
            if (!m_isScanSeen) {
                return FALSE;
            }
            m_isScanSeen = FALSE;
            m_verdict = JoinVerdict_NotFound;
            return ++m_scansNotFound >= SCANS_NOT_FOUND;
        case Event::Terminating:
            m_verdict = JoinVerdict_SupplicantGone;
            return TRUE;
        default:
            return FALSE;
    }
}
