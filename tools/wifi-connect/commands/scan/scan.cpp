/*
 * Runs scans through the adapter's command pair and joins the results with the supplicant's flags.
 * A scan sends the command, waits on the scan watch, reads the records and then refreshes m_known,
 * which the row and security lookups use afterwards. The Scanner works within a Deadline that its
 * caller starts; runScan starts it anew for each round and keeps one Scanner, so flags carry over
 * between rounds.
 */
#include "commands/scan/scan.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ostream>

#include "runner/run_ends.h"

namespace wificonnect {

std::string controlSocketOf(const Options& options) {
    const std::string dir = options.ctrlDir.empty() ? kDefaultCtrlDir : options.ctrlDir;
    return escapeForTerminal(dir) + "/" + escapeForTerminal(options.interfaceName);
}

// The run, the deadline and the pairs are held by reference and must outlive the Scanner.
Scanner::Scanner(const RunContext& run, WiFiCardAdapter* adapter, const Deadline& deadline,
                 CommandPair& pairs)
    : m_run(run), m_adapter(adapter), m_deadline(deadline), m_pairs(pairs) {}

// The namespace is spelled out because this member hides the free function of the same name.
// Without a flags line, that function judges by the record alone.
Security Scanner::securityOf(const WiFiScanCmdResult& record) const {
    return wificonnect::securityOf(record, flagsOf(record, m_known));
}

// flagsOf falls back to a line with the same BSSID and another SSID, so true does not mean that
// the names match.
bool Scanner::hasFlagsOf(const WiFiScanCmdResult& record) const {
    return flagsOf(record, m_known) != nullptr;
}

std::string Scanner::refusedReason() const {
    std::string reason =
        "the supplicant did not accept the scan (control socket " + controlSocketOf(m_run.options);
    if (m_adapter->GetDeviceName() == nullptr) {
        reason += "; " + escapeForTerminal(m_run.options.interfaceName) +
                  " is not a wireless interface on this machine";
    }
    return reason + ")";
}

void Scanner::readFlags(const std::vector<WiFiScanCmdResult>& records) {
    std::vector<ScanFlags> fresh;
    // This read does not go through m_pairs, so the device's waits are bounded here.
    m_deadline.boundDeviceWaits();
    if (!m_run.hooks.flags->read(fresh)) {
        if (!m_isFlagFailureShown) {
            m_run.progress.say(
                "the supplicant's scan flags could not be read: encrypted networks show as \"encrypted\"");
            m_isFlagFailureShown = true;
        }
        // Drops whatever a failed read left behind; the flags known from earlier scans then serve
        // for the records still listed.
        fresh.clear();
    }
    // An access point that this scan missed but the adapter still lists keeps its last flags.
    for (const ScanFlags& line : fresh) {
        // BSSID and SSID together make the key: one BSSID seen under two names keeps two lines.
        auto same = std::find_if(m_known.begin(), m_known.end(), [&](const ScanFlags& known) {
            return std::memcmp(known.bssid, line.bssid, 6) == 0 && known.ssid == line.ssid;
        });
        if (same != m_known.end()) {
            *same = line;
        } else {
            m_known.push_back(line);
        }
    }
    // Pruning goes by BSSID alone. With A and B known and only B in the records, A's lines go and
    // all of B's stay, whatever their SSID. Empty records clear the list.
    m_known.erase(std::remove_if(m_known.begin(), m_known.end(),
                                 [&](const ScanFlags& known) {
                                     return std::none_of(
                                         records.begin(), records.end(), [&](const WiFiScanCmdResult& r) {
                                             return std::memcmp(r.m_BSSID, known.bssid, 6) == 0;
                                         });
                                 }),
                  m_known.end());
}

std::vector<ScanRow> Scanner::rowsOf(const std::vector<WiFiScanCmdResult>& records) const {
    std::vector<ScanRow> rows;
    for (const WiFiScanCmdResult& record : records) {
        ScanRow row;
        row.record = record;
        const ScanFlags* line = flagsOf(record, m_known);
        row.security = wificonnect::securityOf(record, line);
        if (line != nullptr) {
            row.hasFlags = true;
            row.flags = line->flags;
        }
        rows.push_back(row);
    }
    return rows;
}

namespace {

// Ends the watch on the supplicant's scan once the scan's results are read.
struct Watching {
    ScanWatch& watch;
    // Runs on every return from scan(), even when the time was over before begin() was called, so
    // end() must accept that.
    ~Watching() { watch.end(); }
};

}  // namespace

Outcome Scanner::scan(std::vector<WiFiScanCmdResult>& records) {
    // Cleared first, so a scan that fails leaves no records of an earlier one.
    records.clear();
    m_run.progress.say("scanning...");
    Watching watching{*m_run.hooks.scanWatch};
    Outcome sent = sendScan();
    if (!sent.isDone()) {
        return sent;
    }
    // The shorter of scanWait and the time left, never below zero: with a scanWait of 5 s and 2 s
    // left it is 2 s, and past the deadline it is 0. The results are read however the wait ended.
    watching.watch.waitDone(std::min(m_run.timing.scanWait, std::max(m_deadline.left(), Millis(0))));
    return readScan(records);
}

Outcome Scanner::sendScan() {
    WiFiScanCmdRequest request;
    std::memset(&request, 0, sizeof(request));
    for (int attempt = 1;; ++attempt) {
        // Before the first attempt no refusal has been seen, so the reason names only the time;
        // later it is the supplicant's refusal.
        if (m_deadline.isOver()) {
            return timedOut(attempt == 1 ? std::string("no time left to scan") : refusedReason());
        }
        if (attempt == 1) {
            m_deadline.boundDeviceWaits();
            // Begun once, before the command goes out, so that a scan that ends quickly falls
            // within the watch. Retries share it.
            m_run.hooks.scanWatch->begin();
        }
        const WiFiCmdResult sent = m_pairs.call([&] { return m_adapter->SendScanCmd(&request); });
        // An earlier scan still pending is as good as a new one.
        if (sent == WIFICMD_SUCCESS || sent == WIFICMD_ALREADY_RUNNING) {
            return Outcome();
        }
        // A busy supplicant refuses a scan for a moment; without the interface no try can work.
        if (sent != WIFICMD_FAILED || attempt >= m_run.timing.scanSendTries ||
            m_adapter->GetDeviceName() == nullptr) {
            // With scanSendTries at 3, the first two refusals lead to a pause and the third ends
            // here. A result other than WIFICMD_FAILED ends here at once.
            return failed(sent == WIFICMD_FAILED
                              ? refusedReason()
                              : std::string("the adapter refused the scan: ") + resultName(sent));
        }
        // Checked again because the send itself takes time, and the pause below is cut to what is
        // left.
        if (m_deadline.isOver()) {
            return timedOut(refusedReason());
        }
        if (attempt == 1) {
            m_run.progress.say("the supplicant did not accept the scan: trying again for a few seconds");
        }
        m_run.clock.sleepFor(std::min(m_run.timing.scanRetryPause, m_deadline.left()));
    }
}

Outcome Scanner::readScan(std::vector<WiFiScanCmdResult>& records) {
    WiFiScanCmdResult* results = nullptr;
    UINT8 count = 0;
    const WiFiCmdResult received = m_pairs.poll([&] { return m_adapter->RecvScanRsp(&results, &count); });
    // Still WAIT after the polling means that the time ran out.
    if (received == WIFICMD_WAIT) {
        return timedOut("no scan results within " + secondsText(m_run.options.timeout));
    }
    if (received != WIFICMD_SUCCESS) {
        return failed(std::string("reading the scan results failed: ") + resultName(received));
    }
    if (count > 0 && results == nullptr) {
        return failed("the adapter reported scan results but handed none");
    }
    // The records are copied out of the adapter's array. A count of zero gives an empty list,
    // which is a scan that worked.
    records.assign(results, results + count);
    // Comes after the copy, since pruning compares with the new records. A failed flags read does
    // not fail the scan.
    readFlags(records);
    m_run.progress.say(std::to_string(count) + (count == 1 ? " access point" : " access points") + " found");
    return Outcome();
}

namespace {

void printRound(const RunContext& run, std::ostream& out, unsigned round,
                const std::vector<ScanRow>& sorted) {
    if (run.options.json) {
        printScanJson(out, sorted);
    } else {
        // The heading is for repeated text output alone; a blank line parts the rounds from the
        // second on.
        if (run.options.repeat > 1) {
            out << (round > 1 ? "\n" : "") << "scan " << round << " of " << run.options.repeat << " at "
                << fixed(run.progress.seconds(), 1) << " s\n";
        }
        printScanTable(out, sorted);
    }
    out.flush();
}

}  // namespace

int runScan(const RunContext& run, WiFiCardAdapter* adapter, std::ostream& out) {
    Deadline deadline(run);
    CommandPair pairs(run, deadline);
    Scanner scanner(run, adapter, deadline, pairs);
    std::vector<WiFiScanCmdResult> records;
    for (unsigned round = 1; round <= run.options.repeat; ++round) {
        // In slices: a stop ends the pause.
        if (round > 1 && run.options.interval.count() > 0 &&
            !run.pause(run.options.interval, run.timing.pollInterval)) {
            break;
        }
        // Also catches a stop before the first round, or between rounds when no interval is set.
        if (run.isStopped()) {
            break;
        }
        // Started after the pause, so the interval does not eat into the round's timeout.
        deadline.start(run.clock.now());
        Outcome outcome = scanner.scan(records);
        // Looked at before the outcome, since a stop can make the scan fail; the run then ends as
        // stopped, not as failed.
        if (run.isStopped()) {
            break;
        }
        // The first failed round ends the run; the rounds already printed stand.
        if (!outcome.isDone()) {
            out.flush();
            return finish(run.progress, out, outcome, run.closing());
        }
        printRound(run, out, round, strongestFirst(scanner.rowsOf(records)));
    }
    const int end = run.endedBy();
    if (end != 0) {
        // After SIGPIPE the reader of the output is gone, so only the closing line is asked for.
        const Closing closing = end != SIGPIPE ? run.closing() : Closing::LineOnly;
        return exitCodeAfter(end, finish(run.progress, out, stoppedBy(end), closing));
    }
    return exitCodeOf(Status::Done);
}

}  // namespace wificonnect
