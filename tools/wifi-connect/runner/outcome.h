// How a command ends: its status, which is the exit code, and why when it
// did not succeed; and the closing line that says so.
#ifndef WIFI_CONNECT_OUTCOME_H
#define WIFI_CONNECT_OUTCOME_H

#include <iosfwd>
#include <string>

namespace wificonnect {

class Progress;

enum class Status { Done = 0, Failed = 1, Usage = 2, TimedOut = 3 };

inline int exitCodeOf(Status status) {
    return static_cast<int>(status);
}

struct Outcome {
    Status status = Status::Done;
    std::string reason;  // unless done

    bool isDone() const { return status == Status::Done; }
};

inline Outcome failed(const std::string& reason) {
    return Outcome{Status::Failed, reason};
}

inline Outcome timedOut(const std::string& reason) {
    return Outcome{Status::TimedOut, reason};
}

// A run that a signal or a reader gone ended fails with the words of that
// end (run_ends.h), whatever the step it cut short said.
Outcome stoppedBy(int end);

// Whether a failure is also told on the results' stream, as JSON.
enum class Closing { LineOnly, LineAndJson };

const double kFailedNow = -1.0;

// The exit code of `outcome`; unless done, after the closing line with the
// reason on the progress stream ("wifi-connect: failed after 1.2 s: ..."),
// and with LineAndJson the error document on `out`. `seconds`: when it
// failed, when not now.
int finish(Progress& progress, std::ostream& out, const Outcome& outcome, Closing closing,
           double seconds = kFailedNow);

}  // namespace wificonnect

#endif
