/*
 * Decides which network a join goes to and by what path, and writes the network type, security,
 * path, BSSID and carrier into the JoinPlan for the later steps. The search ends with a scan
 * record, with a failure, or, for a hidden network that no scan showed, with neither. A record is
 * checked against the command line before the path is planned; without one the checks are skipped
 * and the path comes from the options. The refusal methods change nothing and return a text, where
 * an empty one lets the join go on.
 */
#include <vector>

#include "commands/join/join_steps.h"

namespace wificonnect {

Outcome NetworkChoice::choose(JoinPlan& plan) {
    Selection selection;
    Outcome outcome = findAccessPoint(selection);
    if (!outcome.isDone()) {
        return outcome;
    }
    // Set before the record is looked at, so that --adhoc also holds for a hidden network without
    // a record. Without the option, checkChoice may still switch to ad hoc by what the scan shows.
    if (m_run.options.adhoc) {
        plan.network = WirelessNetworkType_AdHoc;
    }
    if (selection.pick == Pick::Found) {
        plan.ap = selection.record;
        plan.security = m_scanner.securityOf(*plan.ap);
        outcome = checkChoice(plan);
        if (!outcome.isDone()) {
            return outcome;
        }
    }
    planPath(plan);
    return Outcome();
}

// A nameless access point that this device cannot join anyway is not taken
// for a hidden network. A WPA one is taken only when a passphrase is given for it.
bool NetworkChoice::mayBeHidden(const WiFiScanCmdResult& record) const {
    const Security security = m_scanner.securityOf(record);
    // As soon as either side speaks of 802.1X, both must: an Enterprise record without --eap is
    // turned down, and so is a WPA-PSK record with --eap. When both agree, --wext still rules it
    // out.
    if (security.protection == Protection::Enterprise || m_run.options.eap.isGiven) {
        return security.protection == Protection::Enterprise && m_run.options.eap.isGiven &&
               !m_run.options.wext;
    }
    const bool needsPassphrase =
        security.protection == Protection::Psk || security.protection == Protection::Sae;
    const bool throughSupplicantOnly = needsPassphrase || security.protection == Protection::Owe;
    // For a nameless WPA-PSK record: without --psk-file the answer is no, with it yes, and with
    // --wext added no again, since the driver's path carries neither passphrases nor OWE.
    return canJoin(security) && !security.owePair && (!needsPassphrase || m_run.options.hasPskFile) &&
           !(m_run.options.wext && throughSupplicantOnly);
}

Outcome NetworkChoice::findAccessPoint(Selection& selection) {
    const Options& o = m_run.options;
    const Wanted wanted{o.ssid, o.hasBssid ? o.bssid : nullptr,
                        o.hidden ? Visibility::Hidden : Visibility::Broadcast};
    auto hiddenCandidate = [this](const WiFiScanCmdResult& record) { return mayBeHidden(record); };
    std::vector<WiFiScanCmdResult> records;
    // With joinScans at 3, the first two misses each announce another scan and the third falls
    // through to the decision below. A mismatch ends the loop at once, and a scan that is not done
    // passes its outcome on.
    for (int scanNo = 1;; ++scanNo) {
        Outcome scanned = m_scanner.scan(records);
        if (!scanned.isDone()) {
            return scanned;
        }
        selection = selectAccessPoint(records, wanted, hiddenCandidate);
        if (selection.pick == Pick::Mismatch) {
            return failed(selection.why);
        }
        if (selection.pick == Pick::Found) {
            return Outcome();
        }
        if (scanNo < m_run.timing.joinScans) {
            m_run.progress.say(selection.why + ": scanning again");
            continue;
        }
        // A network that broadcasts its name should have shown up by now, so its absence is a
        // failure. A hidden one may be there without being recognised, so its join goes on with no
        // record.
        if (!o.hidden) {
            return failed(selection.why);
        }
        m_run.progress.say(selection.why + ": joining it as a hidden network all the same");
        return Outcome();
    }
}

Outcome NetworkChoice::checkChoice(JoinPlan& plan) {
    const Options& o = m_run.options;
    const WiFiScanCmdResult& ap = *plan.ap;
    const Security& security = plan.security;
    std::string shown = ssidOf(ap).empty() ? std::string("a hidden network") : quoted(ssidOf(ap));
    // Said before the checks, so that a refusal below follows the access point it is about.
    m_run.progress.say("chose " + shown + " at " + formatMac(ap.m_BSSID) + " (" + std::to_string(ap.m_RSSI) +
                       "%, " + security.label + (security.adhoc ? ", ad hoc" : "") + ")");
    std::string refusal = refusalOf(security);
    if (!refusal.empty()) {
        return failed(refusal);
    }
    if (security.adhoc && !o.adhoc) {
        m_run.progress.say("the scan shows " + quoted(o.ssid) +
                           " as an ad hoc network: joining it in ad hoc mode");
        plan.network = WirelessNetworkType_AdHoc;
    } else if (o.adhoc && !security.adhoc && m_scanner.hasFlagsOf(ap)) {
        // Refused only when the scan gave flags for this record. Without them, a record not marked
        // ad hoc proves nothing, and --adhoc stands as given.
        return failed(quoted(o.ssid) +
                      " is an access point's network, not an ad hoc one: join it without --adhoc");
    }
    return Outcome();
}

// Why the chosen network cannot be joined as asked; "" when it can.
std::string NetworkChoice::refusalOf(const Security& security) const {
    const Options& o = m_run.options;
    // Comes first, so that an 802.1X network gets advice on --eap and its options, which the
    // general list of joinable networks below does not mention.
    const std::string enterprise = enterpriseRefusal(security);
    if (!enterprise.empty()) {
        return enterprise;
    }
    if (!canJoin(security)) {
        return quoted(o.ssid) + " is a " + security.label +
               " network: this device joins only open, WEP, WPA-PSK, WPA2-PSK, WPA3-SAE and OWE networks";
    }
    const bool passphrased = security.protection == Protection::Psk || security.protection == Protection::Sae;
    if (o.wext && (passphrased || security.protection == Protection::Owe)) {
        return quoted(o.ssid) + " is a" + (security.protection == Protection::Owe ? "n " : " ") +
               security.label +
               " network, which only the supplicant joins: --wext is for open and WEP networks, join it "
               "without --wext";
    }
    // --shared counts as a WEP option just as a key file does, here and in the OWE check below.
    if (passphrased && (o.hasKeyFile || o.shared)) {
        return quoted(o.ssid) + " is a " + security.label +
               " network: give its passphrase with --psk-file, not a WEP key";
    }
    if (security.protection == Protection::Owe && (o.hasKeyFile || o.shared)) {
        return quoted(o.ssid) + " is an " + security.label + " network: it takes no WEP key";
    }
    // Encrypted is let through because such a record does not tell WEP from WPA; planPath then
    // takes the passphrase as the sign of WPA. The pieces below carry the article's ending: "a"
    // and "n open" make "an open", "a" and " WEP" make "a WEP".
    if (o.hasPskFile && !passphrased && security.protection != Protection::Encrypted) {
        return quoted(o.ssid) + " is a" +
               (security.protection == Protection::Wep   ? std::string(" WEP")
                : security.protection == Protection::Owe ? "n " + security.label
                                                         : std::string("n open")) +
               " network: --psk-file is for WPA-PSK, WPA2-PSK and WPA3-SAE networks";
    }
    return "";
}

// An 802.1X network asked for as another kind, or --eap for another kind; "" otherwise.
std::string NetworkChoice::enterpriseRefusal(const Security& security) const {
    const Options& o = m_run.options;
    const bool isEnterprise = security.protection == Protection::Enterprise;
    // The order sets which advice is given when several things are wrong: the missing --eap first,
    // then --wext, then a secret of the wrong kind.
    if (isEnterprise && !o.eap.isGiven) {
        return quoted(o.ssid) + " is a " + security.label +
               " (802.1X) network: join it with --eap peap|ttls|tls, --identity NAME and a check of its "
               "server (--ca-cert FILE, --ca-cert system with --server-domain NAME, or --server-cert-sha256 "
               "HEX)";
    }
    if (isEnterprise && o.wext) {
        return quoted(o.ssid) + " is a " + security.label +
               " network, which only the supplicant joins: join it without --wext";
    }
    if (isEnterprise && (o.hasPskFile || o.hasKeyFile || o.shared)) {
        return quoted(o.ssid) + " is a " + security.label +
               " network: it takes --eap and its credentials, not a passphrase or a WEP key";
    }
    // A record known only as Encrypted may still be 802.1X, so a join with --eap goes on, but a
    // probe is refused.
    if (!isEnterprise && o.eap.isGiven && (o.eap.isProbe || security.protection != Protection::Encrypted)) {
        return quoted(o.ssid) + " is a" + (security.protection == Protection::Open ? "n " : " ") +
               security.label + " network: " + (o.eap.isProbe ? "probe" : "--eap") +
               " is for WPA2- and WPA3-Enterprise networks";
    }
    return "";
}

// The path as far as the scan and the command line tell it: the secrets
// step decides on SAE beside a pre-shared key, and WEP.
void NetworkChoice::planPath(JoinPlan& plan) const {
    const Options& o = m_run.options;
    const Protection protection = plan.security.protection;
    // A network that the record alone calls encrypted is WPA when a passphrase is given.
    if (o.eap.isGiven) {
        // --eap decides before the record's own protection does, so a hidden 802.1X network
        // without a record still gets an Enterprise path.
        plan.path = plan.security.wpa3Enterprise ? JoinPath::Wpa3Enterprise : JoinPath::Enterprise;
    } else if (protection == Protection::Sae) {
        plan.path = JoinPath::Sae;
    } else if (protection == Protection::Psk || o.hasPskFile) {
        // WPA2 where the scan's flags show it; where they do not tell, WPA-PSK
        // lets the supplicant take either.
        plan.path = plan.ap && plan.security.pskOverRsn ? JoinPath::Wpa2Psk : JoinPath::Psk;
    } else if (protection == Protection::Owe) {
        plan.path = JoinPath::Owe;
    } else {
        plan.path = JoinPath::Open;
    }
    // The chosen record's address goes before the one on the command line. With neither it is
    // null, and the authentication request then leaves its BSSID field zero.
    plan.bssid = plan.ap ? plan.ap->m_BSSID : (o.hasBssid ? o.bssid : nullptr);
    // The carrier follows --wext alone; the checks above have already refused records that the
    // driver's path cannot join.
    plan.carrier = o.wext ? Carrier::Driver : Carrier::Supplicant;
}

}  // namespace wificonnect
