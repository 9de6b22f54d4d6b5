#include "reports/verdict_text.h"

#include "runner/command_pair.h"

namespace wificonnect {

namespace {

// In a message: {name} the network's, {socket} " (control socket DIR/IF)",
// {secret} what the join gave, {result} the adapter's answer.
struct VerdictRow {
    JoinVerdict verdict;
    const char* failure;
    const char* hiddenFailure;  // for --hidden; null: as without
    const char* timeoutHint;
};

const VerdictRow kUnknown = {JoinVerdict::Unknown, "authentication failed: {result}", nullptr, ""};

const VerdictRow kRows[] = {
    kUnknown,
    {JoinVerdict::WrongKey, "authentication failed: {name} did not take the key (is the passphrase right?)",
     nullptr, ""},
    {JoinVerdict::WrongPassword,
     "authentication failed: {name} did not take the password (is the passphrase right?)", nullptr, ""},
    {JoinVerdict::SharedKeyRefused,
     "authentication failed: {name} did not take the WEP key (shared-key authentication refused: is the WEP "
     "key right?)",
     nullptr, " (its access point refuses the shared key: is the WEP key right?)"},
    {JoinVerdict::NeedsPassword,
     "{name} takes only WPA3-SAE, which needs the passphrase itself: the adapter was given none", nullptr,
     ""},
    {JoinVerdict::NotOffered, "{name} offers no key management that this device can join with {secret}",
     nullptr, ""},
    // A hidden network is found by its name alone: the name is as likely as the range.
    {JoinVerdict::NotFound,
     "{name} could not be reached: the supplicant no longer finds it (out of range or switched off?)",
     "{name} could not be reached: the hidden network may be out of range or its name wrong",
     " (the supplicant does not find it: out of range or switched off?)"},
    {JoinVerdict::NoAnswer, "{name} could not be reached: its access point does not answer (out of range?)",
     nullptr, " (its access point does not answer)"},
    {JoinVerdict::Refused, "{name} refused the association: its access point turns this station away",
     nullptr, " (its access point refuses the association)"},
    {JoinVerdict::Disabled, "the supplicant gave up on {name} without saying why", nullptr, ""},
    {JoinVerdict::SettingsRefused, "the supplicant refused the network settings for {name}", nullptr, ""},
    {JoinVerdict::NetworkLost,
     "the supplicant no longer holds the network of the join (removed by another program?)", nullptr, ""},
    {JoinVerdict::SupplicantGone, "the supplicant went away during the join{socket}", nullptr, ""},
    {JoinVerdict::SupplicantRestarted,
     "the supplicant restarted during the join and lost its network{socket}", nullptr, ""},
    {JoinVerdict::SupplicantSilent, "the supplicant stopped answering during the join{socket}", nullptr,
     " (the supplicant stopped answering)"},
};

// A verdict without a row of its own reads as one the device layer could not tell.
const VerdictRow& rowOf(JoinVerdict verdict) {
    for (const VerdictRow& row : kRows) {
        if (row.verdict == verdict) {
            return row;
        }
    }
    return kUnknown;
}

void replace(std::string& text, const std::string& mark, const std::string& with) {
    const std::string::size_type at = text.find(mark);
    if (at != std::string::npos) {
        text.replace(at, mark.size(), with);
    }
}

}  // namespace

std::string joinFailureText(JoinVerdict verdict, const VerdictFacts& facts) {
    const VerdictRow& row = rowOf(verdict);
    std::string text = facts.isHidden && row.hiddenFailure != nullptr ? row.hiddenFailure : row.failure;
    replace(text, "{name}", facts.name);
    replace(text, "{socket}", " (control socket " + facts.socket + ")");
    replace(text, "{secret}", facts.isSae ? "a passphrase" : "a pre-shared key");
    replace(text, "{result}", resultName(facts.result));
    return text;
}

std::string joinTimeoutHint(JoinVerdict verdict) {
    return rowOf(verdict).timeoutHint;
}

}  // namespace wificonnect
