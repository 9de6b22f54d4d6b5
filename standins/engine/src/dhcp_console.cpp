#include "dhcp_console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "EngineNames.h"

extern char** environ;

namespace {

std::string g_client = WC_DHCP_CLIENT;
std::string g_script = WC_DHCP_SCRIPT;
std::string g_interface = ENGINE_INTERFACE_NAME;
std::string g_stateDir = WC_STATE_DIR;
// udhcpc below gives up after 3 discovers 2 s apart and its request round;
// this bound catches a client that hangs all the same.
unsigned int g_timeoutMs = 12000;

// The script writes the lease here; the variable tells it where.
const char* const kLeaseFile = "/lease";
const char* const kStateVariable = "WIFI_CONNECT_STATE_DIR=";

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void napMs(long ms) {
    timespec pause = {0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

// Only async-signal-safe calls between fork and exec: the engine has threads.
[[noreturn]] void runClient(const char* program, char* const argv[], char* const envp[], int reportFd,
                            long maxFd) {
    setpgid(0, 0);  // its own group, so a kill also reaches the script it runs
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
    // The engine's sockets and files are not the client's business.
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = STDERR_FILENO + 1; fd < maxFd; ++fd) {
            if (fd != reportFd) {
                close(fd);
            }
        }
    }
    execve(program, argv, envp);
    int error = errno;
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

dhcp_console::dhcp_console() {}

dhcp_console::~dhcp_console() {}

void dhcp_console::setClient(const char* program) {
    g_client = program != nullptr ? program : WC_DHCP_CLIENT;
}

void dhcp_console::setScript(const char* path) {
    g_script = path != nullptr ? path : WC_DHCP_SCRIPT;
}

void dhcp_console::setInterface(const char* ifname) {
    g_interface = ifname != nullptr ? ifname : ENGINE_INTERFACE_NAME;
}

void dhcp_console::setStateDirectory(const char* dir) {
    g_stateDir = dir != nullptr ? dir : WC_STATE_DIR;
}

void dhcp_console::setTimeoutMs(unsigned int milliseconds) {
    g_timeoutMs = milliseconds;
}

BOOL dhcp_console::renew() {
    // The bound covers the whole run, the client's start included.
    const long long deadline = nowMs() + g_timeoutMs;

    // A lease recorded before this run says nothing about this one.
    const std::string leasePath = g_stateDir + kLeaseFile;
    unlink(leasePath.c_str());

    // Foreground, quit once the lease is applied, give up when none comes.
    std::vector<std::string> args = {"udhcpc", "-f", "-q", "-n",     "-t", "3",
                                     "-T",     "2",  "-s", g_script, "-i", g_interface};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    std::string stateVariable = kStateVariable + g_stateDir;
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, kStateVariable, std::strlen(kStateVariable)) != 0) {
            envp.push_back(*e);
        }
    }
    envp.push_back(&stateVariable[0]);
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "dhcp_console: pipe: %s\n", std::strerror(errno));
        return FALSE;
    }
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) {
        maxFd = 65536;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "dhcp_console: fork: %s\n", std::strerror(errno));
        close(report[0]);
        close(report[1]);
        return FALSE;
    }
    if (pid == 0) {
        close(report[0]);
        runClient(g_client.c_str(), argv.data(), envp.data(), report[1], maxFd);
    }
    setpgid(pid, pid);  // also here, so that the group exists before any kill
    close(report[1]);
    int execError = 0;
    ssize_t got = read(report[0], &execError, sizeof execError);
    close(report[0]);

    int status = 0;
    bool isKilled = false;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            isKilled = true;
            break;
        }
        napMs(left < 20 ? static_cast<long>(left) : 20L);
    }

    if (got == static_cast<ssize_t>(sizeof execError)) {
        std::fprintf(stderr, "dhcp_console: cannot run %s: %s\n", g_client.c_str(), std::strerror(execError));
        return FALSE;
    }
    if (isKilled) {
        std::fprintf(stderr, "dhcp_console: %s on %s stopped after %g s without a lease\n", g_client.c_str(),
                     g_interface.c_str(), g_timeoutMs / 1000.0);
        return FALSE;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dhcp_console: no lease on %s (%s %d)\n", g_interface.c_str(),
                     WIFEXITED(status) ? "exit status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return FALSE;
    }
    UINT8 server[4];
    if (!leaseServer(server)) {
        std::fprintf(stderr, "dhcp_console: %s recorded no lease in %s\n", g_script.c_str(),
                     leasePath.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL dhcp_console::leaseServer(UINT8 server[4]) {
    std::ifstream lease(g_stateDir + kLeaseFile);
    std::string line;
    while (std::getline(lease, line)) {
        if (line.compare(0, 9, "serverid=") == 0) {
            in_addr address{};
            if (inet_pton(AF_INET, line.c_str() + 9, &address) != 1) {
                return FALSE;
            }
            std::memcpy(server, &address.s_addr, 4);
            return TRUE;
        }
    }
    return FALSE;
}
