#include "dhcp_console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineNames.h"

extern char** environ;

namespace {

std::string g_client = WC_DHCP_CLIENT;
std::string g_script = WC_DHCP_SCRIPT;
// Empty: the engine's interface.
std::string g_interface;
std::string g_stateDir = WC_STATE_DIR;
// udhcpc below gives up after 3 discovers 2 s apart and its request round;
// this bound catches a client that hangs all the same.
unsigned int g_timeoutMs = 12000;

// The script writes the lease here; the variable tells it where.
const char* const kLeaseFile = "/lease";
const char* const kStateVariable = "WIFI_CONNECT_STATE_DIR=";
// The script's deconfiguration runs two quick commands.
const long long kReleaseMs = 5000;

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void napMs(long ms) {
    timespec pause = {0, ms * 1000000L};
    nanosleep(&pause, nullptr);
}

const std::string& interfaceName() {
    static std::string engines;
    engines = EngineInterfaceName();
    return g_interface.empty() ? engines : g_interface;
}

// Where a running client of ours is recorded, so that another run (a leave
// after a join that was killed) can still stop it.
std::string pidRecordPath() {
    return g_stateDir + "/udhcpc." + interfaceName() + ".pid";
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

// A program of ours in its own process group, with the state folder in its
// environment. False, with `execError` set when it could not be run at all.
bool startChild(const std::string& program, std::vector<std::string> args, std::vector<std::string> extraEnv,
                pid_t* pid, int* execError) {
    *execError = 0;
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    extraEnv.push_back(kStateVariable + g_stateDir);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, kStateVariable, std::strlen(kStateVariable)) != 0) {
            envp.push_back(*e);
        }
    }
    for (std::string& variable : extraEnv) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "dhcp_console: pipe: %s\n", std::strerror(errno));
        return false;
    }
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) {
        maxFd = 65536;
    }
    std::fflush(nullptr);
    *pid = fork();
    if (*pid < 0) {
        std::fprintf(stderr, "dhcp_console: fork: %s\n", std::strerror(errno));
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (*pid == 0) {
        close(report[0]);
        runClient(program.c_str(), argv.data(), envp.data(), report[1], maxFd);
    }
    setpgid(*pid, *pid);  // also here, so that the group exists before any kill
    close(report[1]);
    ssize_t got = read(report[0], execError, sizeof *execError);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof *execError)) {
        int status = 0;
        waitpid(*pid, &status, 0);
        return false;
    }
    *execError = 0;
    return true;
}

// Waits for a child of startChild(); at `deadline` (nowMs()) its whole group
// is killed and the result is false.
bool waitChild(pid_t pid, long long deadline, int* status) {
    for (;;) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            return false;
        }
        napMs(left < 20 ? static_cast<long>(left) : 20L);
    }
}

void recordClient(pid_t pid) {
    mkdir(g_stateDir.c_str(), 0755);
    std::ofstream record(pidRecordPath(), std::ios::trunc);
    record << pid << "\n";
}

// The recorded client of ours on the interface, if it still runs: its
// command line ends in our script and the interface ("-s SCRIPT -i IFNAME"),
// unlike a process that took its number since.
pid_t recordedClient() {
    std::ifstream record(pidRecordPath());
    long pid = 0;
    if (!(record >> pid) || pid <= 1) {
        return 0;
    }
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    const std::string tail =
        std::string("-s") + '\0' + g_script + '\0' + "-i" + '\0' + interfaceName() + '\0';
    if (args.size() < tail.size() || args.compare(args.size() - tail.size(), tail.size(), tail) != 0) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

bool stopRecordedClient() {
    pid_t pid = recordedClient();
    if (pid > 0) {
        // Its group takes the script it may be running along.
        kill(-pid, SIGTERM);
        kill(pid, SIGTERM);
        const long long deadline = nowMs() + 2000;
        while (recordedClient() == pid && nowMs() < deadline) {
            napMs(20);
        }
        if (recordedClient() == pid) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
        }
    }
    unlink(pidRecordPath().c_str());
    return pid > 0;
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
    g_interface = ifname != nullptr ? ifname : "";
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
    const std::string& ifname = interfaceName();
    pid_t pid = 0;
    int execError = 0;
    if (!startChild(g_client,
                    {"udhcpc", "-f", "-q", "-n", "-t", "3", "-T", "2", "-s", g_script, "-i", ifname}, {},
                    &pid, &execError)) {
        if (execError != 0) {
            std::fprintf(stderr, "dhcp_console: cannot run %s: %s\n", g_client.c_str(),
                         std::strerror(execError));
        }
        return FALSE;
    }
    recordClient(pid);
    int status = 0;
    const bool isDone = waitChild(pid, deadline, &status);
    unlink(pidRecordPath().c_str());

    if (!isDone) {
        std::fprintf(stderr, "dhcp_console: %s on %s stopped after %g s without a lease\n", g_client.c_str(),
                     ifname.c_str(), g_timeoutMs / 1000.0);
        return FALSE;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dhcp_console: no lease on %s (%s %d)\n", ifname.c_str(),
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

BOOL dhcp_console::release() {
    const std::string& ifname = interfaceName();
    stopRecordedClient();
    // The script undoes what it applied, as udhcpc has it do when a lease ends.
    pid_t pid = 0;
    int execError = 0;
    if (!startChild(g_script, {g_script, "deconfig"}, {"interface=" + ifname}, &pid, &execError)) {
        if (execError != 0) {
            std::fprintf(stderr, "dhcp_console: cannot run %s: %s\n", g_script.c_str(),
                         std::strerror(execError));
        }
        return FALSE;
    }
    int status = 0;
    if (!waitChild(pid, nowMs() + kReleaseMs, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "dhcp_console: %s could not give up the address of %s\n", g_script.c_str(),
                     ifname.c_str());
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
