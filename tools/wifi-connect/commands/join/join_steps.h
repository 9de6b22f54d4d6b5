// The join's steps, in their order: the network chosen from the scan, the
// secrets handed to the adapter, the association and the DHCP lease.
#ifndef WIFI_CONNECT_JOIN_STEPS_H
#define WIFI_CONNECT_JOIN_STEPS_H

#include <string>

#include "WiFiCardAdapter.h"
#include "commands/join/join_plan.h"
#include "commands/join/join_verdict.h"
#include "commands/join/select.h"
#include "commands/scan/scan.h"
#include "runner/command_pair.h"
#include "runner/deadline.h"
#include "runner/run_context.h"

namespace wificonnect {

// The access point from the scans, checked against what this device joins
// and what the command line asked, and the path to it.
class NetworkChoice {
public:
    NetworkChoice(const RunContext& run, Scanner& scanner) : m_run(run), m_scanner(scanner) {}

    Outcome choose(JoinPlan& plan);

private:
    bool mayBeHidden(const WiFiScanCmdResult& record) const;
    Outcome findAccessPoint(Selection& selection);
    Outcome checkChoice(JoinPlan& plan);
    std::string refusalOf(const Security& security) const;
    std::string enterpriseRefusal(const Security& security) const;
    void planPath(JoinPlan& plan) const;

    const RunContext& m_run;
    Scanner& m_scanner;
};

// The key files read once; the WPA key, and for WPA3-SAE the passphrase, or
// the WEP key handed to the adapter, and wiped once it holds them.
class JoinSecrets {
public:
    JoinSecrets(const RunContext& run, WiFiCardAdapter* adapter, Deadline& deadline, CommandPair& pairs)
        : m_run(run), m_adapter(adapter), m_deadline(deadline), m_pairs(pairs) {}

    Outcome readKeyFile(JoinPlan& plan);
    Outcome hand(JoinPlan& plan);

private:
    Outcome setWpaSecrets(JoinPlan& plan);
    Outcome setEapCredentials(JoinPlan& plan);
    Outcome readEapSecret(JoinPlan& plan, Passphrase& secret);
    Outcome setPreSharedKey(JoinPlan& plan);
    Outcome askWepKey(JoinPlan& plan);
    Outcome setWepKey(JoinPlan& plan);
    template <typename Secret>
    bool promptFor(KeySource& keys, const std::string& text, Secret& secret, std::string& why);

    const RunContext& m_run;
    WiFiCardAdapter* m_adapter;
    Deadline& m_deadline;
    CommandPair& m_pairs;
};

// The authentication and association pairs, and DHCP.
class Association {
public:
    Association(const RunContext& run, WiFiCardAdapter* adapter, const Deadline& deadline, CommandPair& pairs)
        : m_run(run), m_adapter(adapter), m_deadline(deadline), m_pairs(pairs) {}

    Outcome authenticate(JoinPlan& plan);
    Outcome associate(JoinPlan& plan);
    Outcome configureIP(JoinPlan& plan);

private:
    WiFiAuthCmdRequest authRequest(const JoinPlan& plan) const;
    void summarise(JoinPlan& plan) const;
    std::string pathText(const JoinPlan& plan) const;
    Outcome authOutcome(const JoinPlan& plan, const Exchange& auth);
    Outcome dhcpOutcome(const JoinPlan& plan, WiFiCmdResult configured);
    JoinVerdict verdict();
    std::string verdictText(const JoinPlan& plan, WiFiCmdResult result);

    const RunContext& m_run;
    WiFiCardAdapter* m_adapter;
    const Deadline& m_deadline;
    CommandPair& m_pairs;
};

}  // namespace wificonnect

#endif
