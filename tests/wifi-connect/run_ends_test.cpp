// The run's ends in one place: the flag a signal sets, the second signal that
// changes nothing, the third that ends the process, the reader gone on a
// write that fails with EPIPE, and the exit codes the shell expects.
#include "run_ends.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <ostream>

namespace wificonnect {
namespace {

struct Installed {
    Installed() { installRunEnds(); }
    ~Installed() { resetRunEnds(); }
};

TEST(RunEndsTest, TheFirstSignalIsTheRunsEndAndASecondChangesNothing) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        Installed installed;
        EXPECT_TRUE(areRunEndsInstalled());
        EXPECT_EQ(0, runEndedBy());
        raise(signal);
        EXPECT_EQ(signal, runEndedBy());
        EXPECT_EQ(signal, *runEndFlag());
        raise(signal == SIGINT ? SIGTERM : SIGINT);
        EXPECT_EQ(signal, runEndedBy()) << "the second signal while the first is handled";
        noteReaderGone();
        EXPECT_EQ(signal, runEndedBy());
    }
    EXPECT_FALSE(areRunEndsInstalled());
}

TEST(RunEndsTest, AThirdSignalEndsTheProcessAtOnceWithTheFirstOnesCode) {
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
    close(ends[0]);
    {
        ResultsBuf buffer(ends[1]);
        std::ostream out(&buffer);
        out << "joined\n";
        out.flush();
        EXPECT_FALSE(out.good());
    }
    close(ends[1]);
    EXPECT_EQ(SIGPIPE, runEndedBy()) << "SIGPIPE is ignored, its EPIPE noted";
}

TEST(RunEndsTest, ExitCodesAreTheShells) {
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

}  // namespace
}  // namespace wificonnect
