// Runs a program against the stand-in supplicant: serves the control socket
// DIR/eth1, answering SCAN_RESULTS with the text of a file, while the program
// runs; then lists the commands received, one "received: COMMAND" line each on
// standard error, and exits with the program's status (124 when it had to be
// killed at the time bound).
//
// usage: fake-supplicant DIR SCAN_RESULTS_FILE SECONDS -- PROGRAM [ARG...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FakeSupplicant.h"

namespace {

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s DIR SCAN_RESULTS_FILE SECONDS -- PROGRAM [ARG...]\n", self);
    return 2;
}

// The child's exit status, or 124 when it is still running at the bound.
int waitBounded(pid_t child, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            std::fprintf(stderr, "fake-supplicant: the program died of signal %d\n", WTERMSIG(status));
            return 128 + WTERMSIG(status);
        }
        if (done < 0 && errno != EINTR) {
            std::perror("fake-supplicant: waitpid");
            return 1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "fake-supplicant: the program still ran after %d s: killed\n", seconds);
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return 124;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        return usage(argv[0]);
    }
    const std::string dir = argv[1];
    const std::string scanResults = wctest::readFile(argv[2]);
    if (scanResults.empty()) {
        std::fprintf(stderr, "fake-supplicant: %s is empty or cannot be read\n", argv[2]);
        return 2;
    }
    const int seconds = std::atoi(argv[3]);
    if (seconds <= 0) {
        return usage(argv[0]);
    }

    int status;
    std::vector<std::string> received;
    {
        wctest::FakeSupplicant supplicant(dir);
        supplicant.setReply("SCAN_RESULTS", scanResults);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fake-supplicant: fork");
            return 1;
        }
        if (child == 0) {
            execvp(argv[5], argv + 5);
            const char message[] = "fake-supplicant: cannot run the program\n";
            ssize_t ignored = write(STDERR_FILENO, message, sizeof(message) - 1);
            (void)ignored;
            _exit(127);
        }
        status = waitBounded(child, seconds);
        received = supplicant.commands();
    }
    for (const std::string& command : received) {
        std::fprintf(stderr, "received: %s\n", command.c_str());
    }
    return status;
}
