/*
 * Makes one join with altered options and reports the certificate chain read during it, not the
 * join itself. runProbe passes a changed copy of the options to joinOnce, then asks the verdict
 * hook and the ServerChains for a chain, which goes to the JSON or the text printer and counts as
 * success. Every other end goes through finish for its closing line and exit code.
 */
#include "commands/probe/probe.h"

#include <ostream>

#include "JoinVerdict.h"
#include "commands/join/join.h"
#include "commands/join/join_verdict.h"
#include "reports/json.h"
#include "reports/text.h"

namespace wificonnect {

namespace {

// The join's own steps with a block that trusts nothing and proves nothing.
Options probeOptionsOf(const Options& options) {
    // A copy, since the run's own options stay as they are: runProbe still reads the SSID and the
    // output format from them.
    Options probe = options;
    probe.eap.isGiven = true;
    probe.eap.isProbe = true;
    return probe;
}

}  // namespace

int runProbe(const RunContext& run, WiFiCardAdapter* adapter, KeySource& keys, ServerChains& chains,
             std::ostream& out) {
    const Options probeOptions = probeOptionsOf(run.options);
    const RunContext probe(probeOptions, run.clock, run.progress, run.timing, run.hooks);
    JoinResult result = joinOnce(probe, adapter, run.progress.started(), keys);
    // The conditions below run in this order: no chain is asked for unless authentication was sent
    // and the adapter's last verdict is ServerChainRead. An empty chain counts as none, so the
    // printers called from here get at least one certificate.
    std::vector<supplicant_chain::Certificate> chain;
    // Only this probe's authentication can have read a chain.
    const bool isRead = result.isAuthSent &&
                        run.hooks.verdicts->last(adapter) == JoinVerdict::ServerChainRead &&
                        chains.read(adapter, chain) && !chain.empty();
    // A stop goes before the result: a chain read just before it is not printed, and the exit code
    // tells of the stop.
    if (run.isStopped()) {
        return finish(run.progress, out, stoppedBy(run.endedBy()), run.closing());
    }
    if (isRead) {
        run.progress.say("the server showed " + std::to_string(chain.size()) + " certificate" +
                         (chain.size() == 1 ? "" : "s") + "; nothing was sent to it");
        if (run.options.json) {
            printChainJson(out, run.options.ssid, chain);
        } else {
            printChainText(out, run.options.ssid, chain);
        }
        out.flush();
        return exitCodeOf(Status::Done);
    }
    // A block that trusts nothing cannot join: whatever joined, it is left at once.
    if (result.status == Status::Done) {
        if (run.hooks.leaver != nullptr) {
            run.hooks.leaver->leave(adapter);
        }
        // Left at Done, the status would report success though no chain was shown. Other failures
        // keep the status and reason joinOnce gave.
        result.status = Status::Failed;
        result.reason = quoted(run.options.ssid) + " let the probe join without showing a certificate chain";
    }
    return finish(run.progress, out, Outcome{result.status, result.reason}, run.closing(),
                  result.summary.seconds);
}

void printChainText(std::ostream& out, const std::string& ssid,
                    const std::vector<supplicant_chain::Certificate>& chain) {
    out << "server certificates of " << quoted(ssid) << ", the server's own first:\n";
    for (const supplicant_chain::Certificate& certificate : chain) {
        out << "depth " << certificate.depth << "\n";
        out << "  subject  "
            << (certificate.subject.empty() ? std::string("(not told)")
                                            : escapeForTerminal(certificate.subject))
            << "\n";
        for (const std::string& name : certificate.dnsNames) {
            out << "  dns      " << escapeForTerminal(name) << "\n";
        }
        out << "  sha256   " << (certificate.sha256.empty() ? std::string("(not told)") : certificate.sha256)
            << "\n";
    }
    // The hint takes the first entry as the server's own and does not look at the depths, so the
    // chain must come in that order. Without a hash there is nothing to pin, and the hint is left
    // out.
    if (!chain.empty() && !chain.front().sha256.empty()) {
        out << "join pinned to this server with: --server-cert-sha256 " << chain.front().sha256 << "\n";
    }
}

void printChainJson(std::ostream& out, const std::string& ssid,
                    const std::vector<supplicant_chain::Certificate>& chain) {
    JsonWriter json;
    json.beginObject().field("ssid", ssid).field("ssid_hex", hexOf(ssid)).key("chain").beginArray();
    for (const supplicant_chain::Certificate& certificate : chain) {
        json.beginObject()
            .field("depth", certificate.depth)
            .field("subject", knownIf(!certificate.subject.empty(), certificate.subject))
            .key("dns")
            .beginArray();
        for (const std::string& name : certificate.dnsNames) {
            json.value(name);
        }
        // The array of names is closed before sha256 is written, which puts the hash in the
        // certificate's object.
        json.endArray().field("sha256", knownIf(!certificate.sha256.empty(), certificate.sha256)).endObject();
    }
    out << json.endArray().endObject().text() << "\n";
}

}  // namespace wificonnect
