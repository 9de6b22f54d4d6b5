#include "runner/outcome.h"

#include <csignal>
#include <cstdio>

#include "reports/text.h"
#include "runner/progress.h"
#include "runner/run_ends.h"

namespace wificonnect {

Outcome stoppedBy(int end) {
    return failed(end == SIGPIPE ? runEndText(end) : "stopped by " + runEndText(end));
}

int finish(Progress& progress, std::ostream& out, const Outcome& outcome, Closing closing, double seconds) {
    if (outcome.isDone()) {
        return exitCodeOf(Status::Done);
    }
    const bool isLate = outcome.status == Status::TimedOut;
    char what[64];
    std::snprintf(what, sizeof(what), "%s after %.1f s", isLate ? "timed out" : "failed",
                  seconds < 0.0 ? progress.seconds() : seconds);
    progress.line(std::string("wifi-connect: ") + what + ": " + outcome.reason);
    if (closing == Closing::LineAndJson) {
        printErrorJson(out, isLate ? "timeout" : "failed", outcome.reason);
    }
    return exitCodeOf(outcome.status);
}

}  // namespace wificonnect
