/*
 * Puts a failed or late join into words. Both entry points find the verdict's row through rowOf:
 * joinFailureText picks the plain or the hidden wording and fills its marks from the facts, while
 * joinTimeoutHint returns the row's hint unchanged. The table is constant and nothing is kept
 * between calls, so neither function depends on the other having run.
 */
#include "reports/verdict_text.h"

#include "runner/command_pair.h"

namespace wificonnect {

namespace {

// In a message: {name} the network's, {socket} " (control socket DIR/IF)",
// {secret} what the join gave, {result} the adapter's answer.
struct VerdictRow {
    // What rowOf searches by. A second row for the same verdict would never be reached.
    JoinVerdict verdict;
    // Must not be null, as joinFailureText falls back on it. Each mark may stand in it once at
    // most, because replace fills only the first.
    const char* failure;
    const char* hiddenFailure;  // for --hidden; null: as without
    // Empty, not null, when there is nothing to add: joinTimeoutHint builds a std::string from it.
    // It can hold no marks, since none are filled in there.
    const char* timeoutHint;
};

// Kept outside the table so that rowOf can also return it when no row matches. The adapter's
// answer is all it has to tell: with WIFICMD_FAILED it reads "authentication failed:
// WIFICMD_FAILED".
const VerdictRow kUnknown = {JoinVerdict::Unknown, "authentication failed: {result}", nullptr, ""};

// The order of the rows carries no meaning, as each verdict appears once. NotFound alone has a
// wording for hidden networks. A verdict added to the enum but not here still compiles and reads
// as kUnknown.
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
    // 802.1X: a server's fault never reads as a wrong password, nor a password's as the server's.
    {JoinVerdict::EAPRefused,
     "authentication failed: the authentication server of {name} refused the identity or the password (are "
     "--identity and the password right?)",
     nullptr, " (its authentication server refused the identity or the password)"},
    {JoinVerdict::ServerUntrusted,
     "authentication stopped: the server of {name} is not the one given (its certificate is not signed by "
     "--ca-cert, or not the one --server-cert-sha256 names); no password was sent",
     nullptr, ""},
    {JoinVerdict::ServerNameMismatch,
     "authentication stopped: the server of {name} has a certificate for another name than --server-domain; "
     "no "
     "password was sent",
     nullptr, ""},
    {JoinVerdict::CertificateExpired,
     "authentication stopped: a certificate of the exchange with {name} has expired or is not valid yet (is "
     "the clock right?)",
     nullptr, ""},
    {JoinVerdict::ClientCertRefused,
     "authentication failed: the authentication server of {name} refused the client certificate", nullptr,
     ""},
    {JoinVerdict::AuthServerSilent,
     "authentication failed: {name}'s access point took this station, but its authentication server does not "
     "answer",
     nullptr, " (its authentication server does not answer)"},
    {JoinVerdict::MethodNotOffered,
     "authentication failed: the authentication server of {name} does not offer the --eap method asked for",
     nullptr, ""},
    {JoinVerdict::ServerChainRead,
     "the server of {name} showed its certificates, and the exchange stopped there", nullptr, ""},
    {JoinVerdict::NoServerCheck,
     "the join of {name} was refused before it started: nothing to check its authentication server with",
     nullptr, ""},
    {JoinVerdict::NeedsEAPCredentials, "{name} is an 802.1X network: the adapter was given no credentials",
     nullptr, ""},
};

// A verdict without a row of its own reads as one the device layer could not tell.
const VerdictRow& rowOf(JoinVerdict verdict) {
    // The reference returned points to a constant of static storage, so it stays valid after the
    // call.
    for (const VerdictRow& row : kRows) {
        if (row.verdict == verdict) {
            return row;
        }
    }
    return kUnknown;
}

void replace(std::string& text, const std::string& mark, const std::string& with) {
    // Only the first occurrence is replaced, and a text without the mark is left as it is. That
    // lets joinFailureText try every mark on every message without knowing which ones it holds.
    const std::string::size_type at = text.find(mark);
    if (at != std::string::npos) {
        text.replace(at, mark.size(), with);
    }
}

}  // namespace

std::string joinFailureText(JoinVerdict verdict, const VerdictFacts& facts) {
    const VerdictRow& row = rowOf(verdict);
    // The hidden wording needs both the flag and a row that has one: a hidden NotFound gets it, a
    // hidden WrongKey keeps the plain failure.
    std::string text = facts.isHidden && row.hiddenFailure != nullptr ? row.hiddenFailure : row.failure;
    replace(text, "{name}", facts.name);
    // The space and the brackets come with the value, so a message puts {socket} right after a
    // word: "during the join{socket}" becomes "during the join (control socket DIR/IF)".
    replace(text, "{socket}", " (control socket " + facts.socket + ")");
    // NotOffered for the name "Cafe" without isSae ends up as: "Cafe" offers no key management
    // that this device can join with a pre-shared key.
    replace(text, "{secret}", facts.isSae ? "a passphrase" : "a pre-shared key");
    replace(text, "{result}", resultName(facts.result));
    return text;
}

// A hint that is not empty starts with a space and stands in brackets, ready to follow the
// caller's sentence directly.
std::string joinTimeoutHint(JoinVerdict verdict) {
    return rowOf(verdict).timeoutHint;
}

}  // namespace wificonnect
