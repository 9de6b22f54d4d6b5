// Doubles for wifi-connect's seams: a clock that sleeping advances, and an
// adapter that keeps the command state machine of the real one (a Send while
// another command is pending fails, a Recv of a command not pending fails), so
// a wrong order of calls shows up as a failed join.
#ifndef WIFI_CONNECT_TEST_FAKES_H
#define WIFI_CONNECT_TEST_FAKES_H

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AdapterStub.h"
#include "WiFiCardAdapter.h"
#include "commands/join/join_verdict.h"
#include "commands/security.h"
#include "commands/status/status.h"
#include "runner/clock.h"
#include "runner/hooks.h"
#include "secrets/wep_key.h"

namespace wificonnect {

class FakeClock : public Clock {
public:
    Millis now() override { return m_now; }
    void sleepFor(Millis duration) override { m_now += duration; }
    void advance(Millis duration) { m_now += duration; }

private:
    Millis m_now{1000000};
};

inline WiFiScanCmdResult makeAP(const std::string& ssid, UINT8 lastByte, UINT8 percent,
                                AuthType_SSID auth = AuthType_None) {
    WiFiScanCmdResult r;
    std::memset(&r, 0, sizeof(r));
    std::memcpy(r.m_SSID, ssid.data(), ssid.size() < 32 ? ssid.size() : 32);
    UINT8 bssid[6] = {0x02, 0x00, 0x00, 0x00, 0x00, lastByte};
    std::memcpy(r.m_BSSID, bssid, 6);
    r.m_RSSI = percent;
    r.m_AuthType = auth;
    r.m_IsInfrastructure = TRUE;
    return r;
}

class FakeAdapter : public wcdouble::AdapterStub {
public:
    explicit FakeAdapter(FakeClock& clock) : AdapterStub(WIFICMD_NOT_SUPPORTED), m_clock(clock) {
        std::memset(&ipConfig, 0, sizeof(ipConfig));
        std::memset(&authRequest, 0, sizeof(authRequest));
        std::memset(&keyRequest, 0, sizeof(keyRequest));
    }

    // Script.
    std::vector<std::vector<WiFiScanCmdResult>> scans;  // one per scan, the last one repeats
    int scanSendFailures = 0;                           // the first N SendScanCmd calls fail
    int scanWaitPolls = 2;                              // WIFICMD_WAIT answers before the results
    WiFiCmdResult scanRecvResult = WIFICMD_SUCCESS;
    WiFiCmdResult authSendResult = WIFICMD_SUCCESS;
    int authPollsToAssociate = 2;                 // -1: never
    WiFiCmdResult authVerdict = WIFICMD_SUCCESS;  // WIFICMD_FAILED: the supplicant rejected the key
    WiFiCmdResult ipResult = WIFICMD_SUCCESS;
    int ipWaitPolls = 1;
    WiFiIPConfig ipConfig;
    CHAR* deviceName = const_cast<CHAR*>("eth1");
    // A supplicant that is stopped, not dead: every console call waits out its
    // reply bound. A DHCP client that gets no answer runs until its bound.
    bool supplicantStopped = false;
    bool dhcpHangs = false;
    Millis replyBound{5000};
    Millis dhcpBound{12000};
    Millis dhcpEndsEarly{0};  // how long before its bound a DHCP run that gets no answer gives up
    WiFiCmdResult deauthSendResult = WIFICMD_SUCCESS;
    int deauthWaitPolls = 1;                        // -1: the driver never lets go
    WiFiCmdResult deauthVerdict = WIFICMD_SUCCESS;  // WIFICMD_FAILED: a step of the leave failed
    // Before each call is taken: a signal may come there.
    std::function<void(const std::string&)> onCall;

    // What the tool did.
    std::vector<std::string> calls;
    // The stop flag the tool handed the DHCP console (FakeBounds), and whether
    // a hanging DHCP run ended on it.
    const volatile std::sig_atomic_t* dhcpStop = nullptr;
    bool isDhcpStopped = false;
    int scansStarted = 0;
    int keySends = 0;
    WiFiSetWEPKeyCmdRequest keyRequest;
    int pskSends = 0;
    WiFiSetWPAPSKKeyCmdRequest pskRequest{};
    int eapSends = 0;
    int authSends = 0;
    WiFiAuthCmdRequest authRequest;
    WiFiAssocCmdRequest assocRequest{};
    bool hasDeauthBssid = false;
    UINT8 deauthBssid[6] = {};

    // Calls with consecutive repeats folded into one: the order of the steps.
    std::vector<std::string> steps() const {
        std::vector<std::string> folded;
        for (const std::string& c : calls) {
            if (folded.empty() || folded.back() != c) {
                folded.push_back(c);
            }
        }
        return folded;
    }

    BOOL GetConnectedState() override { return m_connected; }
    CHAR* GetDeviceName() override { return deviceName; }

    WiFiCmdResult SendScanCmd(WiFiScanCmdRequest*) override {
        record("SendScanCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveScanCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        if (supplicantStopped) {
            m_clock.advance(replyBound);
            return WIFICMD_FAILED;
        }
        if (scanSendFailures > 0) {
            --scanSendFailures;
            return WIFICMD_FAILED;
        }
        m_pending = Executing_ReceiveScanCmd;
        m_polls = 0;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvScanRsp(WiFiScanCmdResult** ppScanCmdRes, UINT8* pNumItems) override {
        record("RecvScanRsp");
        if (m_pending != Executing_ReceiveScanCmd) {
            return WIFICMD_FAILED;
        }
        if (m_polls++ < scanWaitPolls) {
            return WIFICMD_WAIT;
        }
        *pNumItems = 0;
        if (scanRecvResult != WIFICMD_SUCCESS) {
            return scanRecvResult;
        }
        m_results = scans.empty() ? std::vector<WiFiScanCmdResult>()
                                  : scans[std::min<std::size_t>(scansStarted, scans.size() - 1)];
        ++scansStarted;
        *ppScanCmdRes = m_results.empty() ? nullptr : m_results.data();
        *pNumItems = static_cast<UINT8>(m_results.size());
        m_pending = Executing_ReceiveIdle;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult SendSetWEPKeyCmd(WiFiSetWEPKeyCmdRequest* request) override {
        record("SendSetWEPKeyCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveWEPKeyCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        keyRequest = *request;
        ++keySends;
        m_pending = Executing_ReceiveWEPKeyCmd;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvSetWEPKeyRsp() override {
        record("RecvSetWEPKeyRsp");
        return complete(Executing_ReceiveWEPKeyCmd);
    }

    // The key as the engine hands it: 32 bytes, no text of the passphrase.
    WiFiCmdResult SendSetWPAPSKKeyCmd(WiFiSetWPAPSKKeyCmdRequest* request) override {
        record("SendSetWPAPSKKeyCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveWPAPSKKeyCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        pskRequest = *request;
        ++pskSends;
        m_pending = Executing_ReceiveWPAPSKKeyCmd;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvSetWPAPSKKeyRsp() override {
        record("RecvSetWPAPSKKeyRsp");
        return complete(Executing_ReceiveWPAPSKKeyCmd);
    }

    WiFiCmdResult SendSetWPAEAPKeyCmd(WiFiSetWPAEAPKeyCmdRequest*) override {
        record("SendSetWPAEAPKeyCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveWPAEAPKeyCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        ++eapSends;
        m_pending = Executing_ReceiveWPAEAPKeyCmd;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvSetWPAEAPKeyRsp() override {
        record("RecvSetWPAEAPKeyRsp");
        return complete(Executing_ReceiveWPAEAPKeyCmd);
    }

    WiFiCmdResult SendAuthCmd(WiFiAuthCmdRequest* request) override {
        record("SendAuthCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveAuthCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        authRequest = *request;
        ++authSends;
        if (authSendResult != WIFICMD_SUCCESS) {
            return authSendResult;
        }
        m_pending = Executing_ReceiveAuthCmd;
        m_polls = 0;
        return WIFICMD_SUCCESS;
    }

    // Blocks like the real ones: the faithful adapter a second for a hidden
    // network (its verdict is the supplicant's, when one is scripted), half
    // a second for each poll that finds no association.
    WiFiCmdResult RecvAuthRsp() override {
        record("RecvAuthRsp");
        if (m_pending != Executing_ReceiveAuthCmd) {
            return WIFICMD_FAILED;
        }
        if (authRequest.m_isHidden) {
            m_clock.advance(Millis(1000));
            m_pending = Executing_ReceiveIdle;
            return authVerdict == WIFICMD_FAILED ? WIFICMD_FAILED : WIFICMD_SUCCESS;
        }
        if (authPollsToAssociate >= 0 && m_polls++ >= authPollsToAssociate) {
            m_pending = Executing_ReceiveIdle;
            return authVerdict;
        }
        m_clock.advance(Millis(500));
        return WIFICMD_WAIT;
    }

    WiFiCmdResult SendAssocCmd(WiFiAssocCmdRequest* request) override {
        record("SendAssocCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveAssocCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        assocRequest = *request;
        m_pending = Executing_ReceiveAssocCmd;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvAssocRsp() override {
        record("RecvAssocRsp");
        return complete(Executing_ReceiveAssocCmd);
    }

    WiFiCmdResult SendIPConfigCmd(WiFiIPConfig*) override {
        record("SendIPConfigCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveGetIPConfig);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        m_pending = Executing_ReceiveGetIPConfig;
        m_polls = 0;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvIPConfigRsp(WiFiIPConfig** ppIPConfig, BOOL) override {
        record("RecvIPConfigRsp");
        if (m_pending != Executing_ReceiveGetIPConfig) {
            return WIFICMD_FAILED;
        }
        if (m_polls++ < ipWaitPolls) {
            return WIFICMD_WAIT;
        }
        if (dhcpHangs && dhcpStop != nullptr && *dhcpStop != 0) {
            isDhcpStopped = true;  // the client's group stopped at once
            return WIFICMD_FAILED;
        }
        if (dhcpHangs) {
            m_clock.advance(dhcpBound - dhcpEndsEarly);
            return WIFICMD_FAILED;
        }
        if (ipResult != WIFICMD_SUCCESS) {
            return ipResult;  // stays pending, as the real one does
        }
        *ppIPConfig = &ipConfig;
        m_connected = TRUE;
        m_pending = Executing_ReceiveIdle;
        return WIFICMD_SUCCESS;
    }
    WiFiCmdResult SendDeauthCmd(UINT8* pConnectedBSSID) override {
        record("SendDeauthCmd");
        WiFiCmdResult guard = sendGuard(Executing_ReceiveDeauthCmd);
        if (guard != WIFICMD_SUCCESS) {
            return guard;
        }
        hasDeauthBssid = pConnectedBSSID != nullptr;
        if (hasDeauthBssid) {
            std::memcpy(deauthBssid, pConnectedBSSID, 6);
        }
        if (deauthSendResult != WIFICMD_SUCCESS) {
            return deauthSendResult;
        }
        m_pending = Executing_ReceiveDeauthCmd;
        m_polls = 0;
        return WIFICMD_SUCCESS;
    }

    WiFiCmdResult RecvDeauthRsp() override {
        record("RecvDeauthRsp");
        if (m_pending != Executing_ReceiveDeauthCmd) {
            return WIFICMD_FAILED;
        }
        if (deauthWaitPolls < 0 || m_polls++ < deauthWaitPolls) {
            return WIFICMD_WAIT;
        }
        m_pending = Executing_ReceiveIdle;
        return deauthVerdict;
    }

    // The operations the tool does not use answer WIFICMD_NOT_SUPPORTED.

private:
    void record(const std::string& call) {
        calls.push_back(call);
        if (onCall) {
            onCall(call);
        }
    }

    WiFiCmdResult sendGuard(ExecutingOperation mine) {
        if (m_pending == Executing_ReceiveIdle) {
            return WIFICMD_SUCCESS;
        }
        return m_pending == mine ? WIFICMD_ALREADY_RUNNING : WIFICMD_FAILED;
    }

    WiFiCmdResult complete(ExecutingOperation mine) {
        if (m_pending != mine) {
            return WIFICMD_FAILED;
        }
        m_pending = Executing_ReceiveIdle;
        return WIFICMD_SUCCESS;
    }

    FakeClock& m_clock;
    ExecutingOperation m_pending = Executing_ReceiveIdle;
    int m_polls = 0;
    std::vector<WiFiScanCmdResult> m_results;
    BOOL m_connected = FALSE;
};

// Hands the bounds the tool sets to the adapter double, and keeps them.
class FakeBounds : public WaitBounds {
public:
    explicit FakeBounds(FakeAdapter& adapter) : m_adapter(adapter) {}
    void replyWithin(Millis bound) override {
        m_adapter.replyBound = bound;
        replies.push_back(bound);
    }
    void dhcpWithin(Millis bound) override {
        m_adapter.dhcpBound = bound;
        dhcps.push_back(bound);
    }
    void stopWith(const volatile std::sig_atomic_t* stop) override { m_adapter.dhcpStop = stop; }
    std::vector<Millis> replies;
    std::vector<Millis> dhcps;

private:
    FakeAdapter& m_adapter;
};

// The supplicant's scan flags: one set per read, the last one repeats.
// What the device layer saw: the verdict, and of which adapter it was asked.
class FakeVerdicts : public JoinVerdicts {
public:
    JoinVerdict verdict = JoinVerdict::Unknown;
    std::vector<WiFiCardAdapter*> asked;
    JoinVerdict last(WiFiCardAdapter* adapter) override {
        asked.push_back(adapter);
        return verdict;
    }
};

// Takes the passphrase as the supplicant adapter would, and keeps a copy for the test.
class FakeSaePasswords : public SaePasswords {
public:
    std::string given;
    int gives = 0;
    bool accepts = true;
    bool give(WiFiCardAdapter*, const char* passphrase, std::size_t length) override {
        ++gives;
        given.assign(passphrase, length);
        return accepts;
    }
};

class FakeEapCredentials : public EapCredentials {
public:
    supplicant_block::EAPConfig config;
    std::string secret;
    int gives = 0;
    bool give(WiFiCardAdapter*, const supplicant_block::EAPConfig& given, const char* text,
              std::size_t length) override {
        ++gives;
        config = given;
        secret.assign(text, length);
        return true;
    }
};

class FakeFlagReader : public FlagReader {
public:
    std::vector<std::vector<ScanFlags>> reads;
    bool fails = false;
    int count = 0;

    bool read(std::vector<ScanFlags>& lines) override {
        ++count;
        if (fails) {
            return false;
        }
        lines = reads.empty() ? std::vector<ScanFlags>()
                              : reads[std::min<std::size_t>(count - 1, reads.size() - 1)];
        return true;
    }
};

// The link as the driver, the supplicant and the system tell it: one state
// per read, the last one repeats.
class FakeStatusSources : public StatusSources {
public:
    struct State {
        wext_link driver;
        std::string reply;  // to "STATUS"
        IPState ip;
    };
    std::vector<State> states;
    int reads = 0;

    bool readDriver(wext_link& link) override {
        link = current().driver;
        return true;
    }
    bool readSupplicant(std::string& reply) override {
        reply = current().reply;
        return !reply.empty();
    }
    // The last of a read's three calls.
    IPState readIP() override { return states[std::min<std::size_t>(reads++, states.size() - 1)].ip; }

private:
    const State& current() const { return states[std::min<std::size_t>(reads, states.size() - 1)]; }
};

inline ScanFlags flagsLine(const std::string& ssid, UINT8 lastByte, const std::string& flags) {
    ScanFlags line;
    UINT8 bssid[6] = {0x02, 0x00, 0x00, 0x00, 0x00, lastByte};
    std::memcpy(line.bssid, bssid, 6);
    line.ssid = ssid;
    line.flags = flags;
    return line;
}

// A pipe's writer on the test's clock: it comes `writerAfter` into the first
// wait (never when negative or past the bound), and then `writer` writes.
// A wait without it moves the clock to its bound.
class ScriptedInputWait : public InputWait {
public:
    explicit ScriptedInputWait(FakeClock& clock) : m_clock(clock) {}
    Millis writerAfter{-1};
    std::function<void()> writer;
    std::vector<Millis> bounds;

    bool readable(int, Millis bound) override {
        bounds.push_back(bound);
        if (m_isWritten) {
            return true;
        }
        if (writerAfter < Millis(0) || writerAfter > bound) {
            m_clock.advance(bound);
            return false;
        }
        m_clock.advance(writerAfter);
        if (writer) {
            writer();
        }
        m_isWritten = true;
        return true;
    }

private:
    FakeClock& m_clock;
    bool m_isWritten = false;
};

// Keys from a script; records the prompts, the reads and the derivations.
class FakeKeySource : public KeySource {
public:
    std::string fileKey;
    bool fileFails = false;
    bool interactive = false;
    std::string promptedKey;
    int prompts = 0;
    int reads = 0;
    int derivations = 0;
    std::string lastPath;
    std::function<void()> onPrompt;  // the person typing

    bool fromFile(const std::string& path, WepKey& key, std::string& why) override {
        ++reads;
        lastPath = path;
        if (fileFails) {
            why = "cannot open the key file " + path + ": No such file or directory";
            return false;
        }
        return key.assign(fileKey.data(), fileKey.size());
    }
    bool canPrompt() override { return interactive; }
    bool prompt(const std::string&, WepKey& key, std::string&) override {
        ++prompts;
        if (onPrompt) {
            onPrompt();
        }
        return key.assign(promptedKey.data(), promptedKey.size());
    }
    // The WPA passphrase: the same file and prompt, the same script.
    bool fromFile(const std::string& path, Passphrase& passphrase, std::string& why) override {
        ++reads;
        lastPath = path;
        if (fileFails) {
            why = "cannot open the key file " + path + ": No such file or directory";
            return false;
        }
        return passphrase.assign(fileKey.data(), fileKey.size());
    }
    bool prompt(const std::string&, Passphrase& passphrase, std::string&) override {
        ++prompts;
        if (onPrompt) {
            onPrompt();
        }
        return passphrase.assign(promptedKey.data(), promptedKey.size());
    }
    bool derive(const Passphrase& passphrase, const std::string& ssid, PreSharedKey& key,
                std::string& why) override {
        ++derivations;
        return KeySource::derive(passphrase, ssid, key, why);
    }
};

}  // namespace wificonnect

#endif
