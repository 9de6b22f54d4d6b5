// `scan`, and the scan a join makes: the adapter's scan command pair, retried
// while the supplicant is busy, and the supplicant's flags of every access
// point it lists.
#ifndef WIFI_CONNECT_SCAN_H
#define WIFI_CONNECT_SCAN_H

#include <iosfwd>
#include <string>
#include <vector>

#include "WiFiCardAdapter.h"
#include "commands/security.h"
#include "reports/text.h"
#include "runner/command_pair.h"
#include "runner/deadline.h"
#include "runner/run_context.h"

namespace wificonnect {

// The supplicant's control socket as the tool names it in its reasons, escaped.
std::string controlSocketOf(const Options& options);

class Scanner {
public:
    Scanner(const RunContext& run, WiFiCardAdapter* adapter, const Deadline& deadline, CommandPair& pairs);

    Outcome scan(std::vector<WiFiScanCmdResult>& records);
    std::vector<ScanRow> rowsOf(const std::vector<WiFiScanCmdResult>& records) const;
    Security securityOf(const WiFiScanCmdResult& record) const;
    // The supplicant's flags for `record` were at hand.
    bool hasFlagsOf(const WiFiScanCmdResult& record) const;

private:
    Outcome sendScan();
    Outcome readScan(std::vector<WiFiScanCmdResult>& records);
    void readFlags(const std::vector<WiFiScanCmdResult>& records);
    std::string refusedReason() const;

    const RunContext& m_run;
    WiFiCardAdapter* m_adapter;
    const Deadline& m_deadline;
    CommandPair& m_pairs;
    std::vector<ScanFlags> m_known;  // flags of the access points the adapter lists
    bool m_isFlagFailureShown = false;
};

// Prints the results to `out` and returns the exit code; on failure, one line
// with the reason to the progress stream.
int runScan(const RunContext& run, WiFiCardAdapter* adapter, std::ostream& out);

}  // namespace wificonnect

#endif
