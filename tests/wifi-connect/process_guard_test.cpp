// The guard over a failed run: an escaping exception still unwinds (the
// destructors that wipe keys run) and ends in one line and exit code 1; one
// that ends in std::terminate exits the same way; the process leaves no core.
#include "runner/process_guard.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "secrets/wep_key.h"

namespace wificonnect {
namespace {

using ::testing::HasSubstr;

// A key holder whose end the test can see: its key is wiped right after.
struct WatchedKey {
    explicit WatchedKey(bool& ended) : ended(ended) { key.assign("S3cr3tKey1234", 13); }
    ~WatchedKey() { ended = true; }
    bool& ended;
    WepKey key;
};

TEST(ProcessGuardTest, AnExceptionUnwindsAndEndsInOneLineAndExitCode1) {
    const struct {
        const char* name;
        std::function<void()> fail;
        const char* line;  // empty: the body returns
    } cases[] = {
        {"returns", [] {}, ""},
        {"std::exception", [] { throw std::runtime_error("no memory for \x1b[2J"); },
         "wifi-connect: failed: internal error: no memory for \\x1b[2J\n"},
        {"anything else", [] { throw 42; },
         "wifi-connect: failed: internal error: an exception of unknown type\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ended = false;
        std::ostringstream err;
        int code = runGuarded(
            [&] {
                WatchedKey key(ended);
                c.fail();
                return 2;
            },
            err);
        EXPECT_TRUE(ended) << "the key holder was not unwound";
        EXPECT_EQ(*c.line ? 1 : 2, code);
        EXPECT_EQ(c.line, err.str());
    }
}

// The child runs the program again ("threadsafe"), outside any memory checker
// that watches the parent; an emulator of another architecture cannot run it
// again, so there the child is forked ("fast"): nothing here has a second
// thread before it.
const char* deathTestStyle() {
    return std::getenv("WC_EMULATOR") != nullptr ? "fast" : "threadsafe";
}

TEST(ProcessGuardDeathTest, AnExceptionThatEndsInTerminateExitsWithCode1) {
    testing::FLAGS_gtest_death_test_style = deathTestStyle();
    std::ostringstream err;
    EXPECT_EXIT(runGuarded(
                    [] {
                        std::thread([] { throw std::logic_error("worker failed"); }).join();
                        return 0;
                    },
                    err),
                testing::ExitedWithCode(1), "^wifi-connect: failed: internal error: worker failed\n$");
}

TEST(ProcessGuardDeathTest, AGuardedProcessHasNoCoreAndIsNotDumpable) {
    testing::FLAGS_gtest_death_test_style = deathTestStyle();
    EXPECT_EXIT(
        {
            std::string why;
            const bool kept = keepMemoryPrivate(why);
            rlimit core{};
            getrlimit(RLIMIT_CORE, &core);
            const bool ok = kept && prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wificonnect
