// The run's ends in one place: the flag a signal sets, the second signal that
// changes nothing, the third that ends the process, the reader gone on a
// write that fails with EPIPE, and the exit codes the shell expects.
#include "runner/run_ends.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <sstream>

#include "runner/clock.h"
#include "fakes.h"
#include "commands/join/join.h"

namespace wificonnect {
namespace {

// Raises real signals and breaks a real pipe, then checks which event was recorded as the run's
// end and which exit code follows from it. The record is shared by the whole process, so a test
// that installs the handlers in its own process does so through this holder, whose destructor
// resets them even when an assertion leaves the test early. Tests that end the process, or need a
// signal from outside, do their work in a child.
struct Installed {
    Installed() { installRunEnds(); }
    ~Installed() { resetRunEnds(); }
};

TEST(RunEndsTest, TheFirstSignalIsTheRunsEndAndASecondChangesNothing) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        Installed installed;
        EXPECT_TRUE(areRunEndsInstalled());
        // Zero means that nothing has ended the run; it also shows that the reset after the
        // previous signal cleared the record.
        EXPECT_EQ(0, runEndedBy());
        raise(signal);
        EXPECT_EQ(signal, runEndedBy());
        EXPECT_EQ(signal, *runEndFlag());
        // Sends a signal other than the first, so a handler that overwrote the record would be
        // noticed: SIGINT is followed by SIGTERM, the others by SIGINT.
        raise(signal == SIGINT ? SIGTERM : SIGINT);
        EXPECT_EQ(signal, runEndedBy()) << "the second signal while the first is handled";
        // A lost reader is recorded as SIGPIPE, but only when no end has been noted before it.
        noteReaderGone();
        EXPECT_EQ(signal, runEndedBy());
    }
    EXPECT_FALSE(areRunEndsInstalled());
}

TEST(RunEndsTest, AThirdSignalEndsTheProcessAtOnceWithTheFirstOnesCode) {
    // The third raise must not return; if it did, the child would exit with 0. The code 129 is 128
    // plus 1 for SIGHUP, the first signal, where the third, SIGTERM, would give 143.
    EXPECT_EXIT(
        {
            installRunEnds();
            raise(SIGHUP);
            raise(SIGINT);
            raise(SIGTERM);
            _exit(0);
        },
        ::testing::ExitedWithCode(129), "");
}

TEST(RunEndsTest, AWriteToAReaderThatWentAwayNotesItAndKillsNothing) {
    Installed installed;
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    // With no reader left on the pipe, the write below fails instead of filling the pipe's buffer.
    close(ends[0]);
    {
        ResultsBuf buffer(ends[1]);
        std::ostream out(&buffer);
        out << "joined\n";
        // Forces the text out now, so the failure is met while the stream can still be asked about
        // it.
        out.flush();
        EXPECT_FALSE(out.good());
    }
    close(ends[1]);
    EXPECT_EQ(SIGPIPE, runEndedBy()) << "SIGPIPE is ignored, its EPIPE noted";
}

TEST(RunEndsTest, ExitCodesAreTheShells) {
    // A signal's code is 128 plus its number, whatever the command itself returned: SIGINT is 2
    // and gives 130. Without a signal the command's own code stays, as with the 3 below.
    EXPECT_EQ(130, exitCodeAfter(SIGINT, 1));
    EXPECT_EQ(143, exitCodeAfter(SIGTERM, 1));
    EXPECT_EQ(129, exitCodeAfter(SIGHUP, 0));
    EXPECT_EQ(131, exitCodeAfter(SIGQUIT, 3));
    EXPECT_EQ(141, exitCodeAfter(SIGPIPE, 1));
    EXPECT_EQ(3, exitCodeAfter(0, 3));
    EXPECT_TRUE(isCleanStopOfKeep(SIGINT));
    EXPECT_TRUE(isCleanStopOfKeep(SIGTERM));
    EXPECT_FALSE(isCleanStopOfKeep(SIGHUP));
    EXPECT_FALSE(isCleanStopOfKeep(SIGQUIT));
    EXPECT_FALSE(isCleanStopOfKeep(SIGPIPE));
    EXPECT_EQ("the reader of the output went away", runEndText(SIGPIPE));
    EXPECT_EQ("SIGHUP", runEndText(SIGHUP));
}

// A real signal to a real process: a join that waits for its association on
// the real clock ends within a poll of SIGINT, leaves, and the process exits
// with 130. The waits are bounded: a child that does not end within 5 s fails.
TEST(RunEndsTest, ARealSignalEndsAJoinAtItsNextPollWithTheShellsCode) {
    // Carries one byte from the child, sent when the join begins its authentication, so that the
    // parent doesn't signal too early.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // Must come before the byte is sent: without the handlers, SIGINT would kill the child by
        // its default action.
        installRunEnds();
        struct CountingLeaver : Leaver {
            void leave(WiFiCardAdapter*) override { ++leaves; }
            int leaves = 0;
        } leaver;
        FakeClock adapterClock;
        FakeAdapter adapter(adapterClock);
        adapter.scans = {{makeAP("Cafe", 1, 80)}};
        adapter.authPollsToAssociate = -1;  // never
        adapter.onCall = [&](const std::string& call) {
            if (call == "SendAuthCmd") {
                ssize_t ignored = write(ready[1], "a", 1);
                (void)ignored;
            }
        };
        // The join gets the real clock, while the fake adapter keeps its own, so the waiting takes
        // real time and a real signal can arrive during it.
        SteadyClock clock;
        std::ostringstream out;
        std::ostringstream err;
        Progress progress(clock, err);
        FakeKeySource keys;
        Options options;
        options.command = Command::Join;
        options.ssid = "Cafe";
        DeviceHooks hooks;
        hooks.stop = runEndFlag();
        hooks.leaver = &leaver;
        Timing timing;
        // A minute is far more than the 5 s the parent allows, so no restart on this interval
        // comes due during the test.
        timing.restartEvery = Millis(60000);
        const int code = runJoin(RunContext(options, clock, progress, timing, hooks), &adapter, keys, out);
        // Exit code 99 tells a join that was not left exactly once from one with a wrong code.
        // _exit skips the exit handlers that the child inherited from the test program.
        _exit(leaver.leaves == 1 ? code : 99);
    }
    close(ready[1]);
    pollfd authenticating = {ready[0], POLLIN, 0};
    ASSERT_EQ(1, poll(&authenticating, 1, 5000)) << "the join did not reach its authentication";
    close(ready[0]);
    kill(child, SIGINT);
    int status = 0;
    pid_t done = 0;
    // Asks up to 500 times, 10 ms apart, which makes the 5 s; WNOHANG returns 0 as long as the
    // child is running.
    for (int i = 0; i < 500 && done == 0; i++) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) {
            usleep(10000);
        }
    }
    if (done == 0) {
        // Ends and reaps the stuck child before the test fails, so that no process is left behind.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the join did not end within 5 s of SIGINT";
    }
    // The exit status has a meaning only if the child exited by itself, so this is checked before
    // the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "it ended by the signal itself, past its destructors";
    EXPECT_EQ(130, WEXITSTATUS(status)) << "99: the join was not left";
}

}  // namespace
}  // namespace wificonnect
