#include "commands/leave/leave.h"

#include <cstring>
#include <ostream>

#include "reports/text.h"
#include "runner/command_pair.h"
#include "runner/deadline.h"
#include "runner/run_ends.h"

namespace wificonnect {

namespace {

class Leave {
public:
    Leave(const RunContext& run, WiFiCardAdapter* adapter)
        : m_run(run), m_adapter(adapter), m_deadline(run), m_pairs(run, m_deadline) {
        m_deadline.start(run.clock.now());
    }

    Outcome leave(LeaveOutcome& left);

private:
    void sayLeaving(LeaveOutcome& left);
    std::string readRemains(LeaveOutcome& left);

    const RunContext& m_run;
    WiFiCardAdapter* m_adapter;
    Deadline m_deadline;
    CommandPair m_pairs;
    bool m_isBeforeRead = false;  // the link before the leave
    LinkStatus m_before;
};

Outcome Leave::leave(LeaveOutcome& left) {
    sayLeaving(left);
    const Exchange deauth =
        m_pairs.exchange([&] { return m_adapter->SendDeauthCmd(left.wasAssociated ? left.bssid : nullptr); },
                         [&] { return m_adapter->RecvDeauthRsp(); });
    if (deauth.sent == WIFICMD_NOT_SUPPORTED) {
        return failed("the adapter cannot leave a network");
    }
    if (deauth.sent != WIFICMD_SUCCESS) {
        return failed(std::string("the adapter refused to leave: ") + resultName(deauth.sent));
    }
    // The driver's settings go whatever became of the supplicant's leave.
    const std::string refused = resetDriver(m_run);
    const std::string driverSaid = refused.empty() ? "" : "; " + refused;
    if (deauth.received == WIFICMD_WAIT) {
        return timedOut("the driver still reported the association after " +
                        secondsText(m_run.options.timeout) + driverSaid);
    }
    const std::string what = readRemains(left);
    if (deauth.received != WIFICMD_SUCCESS) {
        return failed("the leave missed a step (the log tells which)" + driverSaid +
                      (what.empty() ? "" : ": " + what));
    }
    if (!refused.empty()) {
        return failed(refused + (what.empty() ? "" : ": " + what));
    }
    if (!what.empty()) {
        return failed(what);
    }
    return Outcome();
}

// Reads the link before the leave, into `left`, and says what is left.
void Leave::sayLeaving(LeaveOutcome& left) {
    StatusSources* const link = m_run.hooks.status;
    if (link == nullptr) {
        m_run.progress.say("leaving...");
        return;
    }
    std::string why;
    m_deadline.boundDeviceWaits();
    m_isBeforeRead = readLinkStatus(*link, m_run.options.interfaceName, m_before, why);
    if (m_isBeforeRead && m_before.isAssociated) {
        left.wasAssociated = true;
        left.ssid = m_before.ssid;
        std::memcpy(left.bssid, m_before.bssid, 6);
        m_run.progress.say("leaving " + quoted(left.ssid) + "...");
    } else {
        m_run.progress.say(m_run.options.interfaceName + " is not associated: leaving all the same");
    }
}

// What the link still holds of our network after a leave, or why it could
// not be read; "" when nothing, or no reader. Notes in `left` where the
// supplicant took the interface.
std::string Leave::readRemains(LeaveOutcome& left) {
    StatusSources* const sources = m_run.hooks.status;
    if (sources == nullptr) {
        return "";
    }
    LinkStatus link;
    std::string why;
    m_deadline.boundDeviceWaits();
    if (!readLinkStatus(*sources, m_run.options.interfaceName, link, why)) {
        return why;
    }
    const std::string what = remains(link, m_isBeforeRead ? &m_before : nullptr);
    if (what.empty() && link.isAssociated) {
        left.isOnOwnNetwork = true;
        left.ownSsid = link.ssid;
        std::memcpy(left.ownBssid, link.bssid, 6);
        left.hasOwnAddress = link.ip.hasAddress;
        std::memcpy(left.ownAddress, link.ip.address, 4);
        m_run.progress.say("the supplicant went back to its own network " + quoted(link.ssid));
    }
    return what;
}

void printLeft(const Options& options, const LeaveOutcome& left, std::ostream& out) {
    if (left.wasAssociated) {
        out << "left \"" << escapeForTerminal(left.ssid) << "\" (" << formatMac(left.bssid) << ")\n";
    } else {
        out << "left nothing: " << options.interfaceName << " was not associated\n";
    }
    if (left.isOnOwnNetwork) {
        out << options.interfaceName << ": on the supplicant's own network \""
            << escapeForTerminal(left.ownSsid) << "\" (" << formatMac(left.ownBssid) << "), "
            << (left.hasOwnAddress ? "address " + formatIPv4(left.ownAddress) : std::string("no address"))
            << "\n";
    } else {
        out << options.interfaceName << ": not associated, no address\n";
    }
    out.flush();
}

}  // namespace

// The supplicant may have gone back to a network of its own, as it is free
// to: that association is no remnant, nor the address that network gave. An
// address counts while nothing else could have given it: the interface is on
// no other network, or it is the address held before the leave.
std::string remains(const LinkStatus& after, const LinkStatus* before) {
    const bool onLeftNetwork =
        after.isAssociated && (before == nullptr || (before->isAssociated && after.ssid == before->ssid));
    const bool elsewhere = after.isAssociated && !onLeftNetwork;
    const bool heldBefore = before != nullptr && before->ip.hasAddress &&
                            std::memcmp(before->ip.address, after.ip.address, 4) == 0;
    std::string what;
    if (onLeftNetwork) {
        what = after.interfaceName + " is still associated with \"" + escapeForTerminal(after.ssid) + "\" (" +
               formatMac(after.bssid) + ")";
    }
    if (after.ip.hasAddress && (!elsewhere || heldBefore)) {
        what += (what.empty() ? after.interfaceName + " still holds " : " and still holds ") +
                formatIPv4(after.ip.address);
        if (elsewhere) {
            what += " from before the leave";
        }
    }
    return what;
}

std::string resetDriver(const RunContext& run) {
    DriverReset* const driver = run.hooks.driverReset;
    if (!run.options.wext || driver == nullptr) {
        return "";
    }
    run.progress.say("resetting the driver (Wireless Extensions)");
    const std::vector<std::string> refused = driver->reset();
    run.progress.relayDeviceOutput();
    std::string text;
    for (const std::string& step : refused) {
        text += (text.empty() ? "the driver refused " : ", ") + step;
    }
    return text;
}

LeaveOutcome leaveNetwork(const RunContext& run, WiFiCardAdapter* adapter) {
    Leave leave(run, adapter);
    LeaveOutcome left;
    const Outcome outcome = leave.leave(left);
    left.status = outcome.status;
    left.reason = outcome.reason;
    return left;
}

int runLeave(const RunContext& run, WiFiCardAdapter* adapter, std::ostream& out) {
    // A signal does not cut the leave short: the leave is what a stop would
    // do, and it has its bounds (--timeout, the adapter's own waits).
    RunContext unstopped = run;
    unstopped.hooks.stop = neverStopped();
    const LeaveOutcome left = leaveNetwork(unstopped, adapter);
    const int end = run.endedBy();
    if (left.status != Status::Done) {
        return exitCodeAfter(end,
                             finish(run.progress, out, Outcome{left.status, left.reason}, Closing::LineOnly));
    }
    printLeft(run.options, left, out);
    if (run.endedBy() != 0) {
        // Left all the same: the closing line says what ended the run.
        return exitCodeAfter(run.endedBy(),
                             finish(run.progress, out, stoppedBy(run.endedBy()), Closing::LineOnly));
    }
    return exitCodeOf(Status::Done);
}

}  // namespace wificonnect
