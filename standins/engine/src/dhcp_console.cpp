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
unsigned int g_timeoutSeconds = 12;
// The script alone, taking an address off, is done in a moment.
const unsigned int kDeconfigSeconds = 2;

// The script writes the lease here; the variable tells it where.
const char* const kLeaseFile = "/lease";
const char* const kStateVariable = "WIFI_CONNECT_STATE_DIR=";
// The address/prefix of the lease before, which the script leaves in place
// unless the server gives another.
const char* const kHeldVariable = "WIFI_CONNECT_HELD=";
// How udhcpc names the interface to its script.
const char* const kInterfaceVariable = "interface=";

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
[[noreturn]] void runChild(const char* program, char* const argv[], char* const envp[], int reportFd,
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

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

struct Run {
    int execError = 0;  // the program could not be started: why
    bool isKilled = false;
    int status = 0;
};

// Runs `program` in a process group of its own with the engine's environment
// and `variables` (ours replace any inherited ones), and kills the group once
// `seconds` have passed. False when no process could be made.
bool runBounded(const std::string& program, std::vector<std::string> args, std::vector<std::string> variables,
                unsigned int seconds, Run& run) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!startsWith(*e, kStateVariable) && !startsWith(*e, kHeldVariable) &&
            !startsWith(*e, kInterfaceVariable)) {
            envp.push_back(*e);
        }
    }
    for (std::string& variable : variables) {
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
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "dhcp_console: fork: %s\n", std::strerror(errno));
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        runChild(program.c_str(), argv.data(), envp.data(), report[1], maxFd);
    }
    setpgid(pid, pid);  // also here, so that the group exists before any kill
    close(report[1]);
    ssize_t got = read(report[0], &run.execError, sizeof run.execError);
    close(report[0]);
    if (got != static_cast<ssize_t>(sizeof run.execError)) {
        run.execError = 0;
    }

    const long long deadline = nowMs() + static_cast<long long>(seconds) * 1000;
    for (;;) {
        pid_t done = waitpid(pid, &run.status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return true;
        }
        if (nowMs() >= deadline) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, &run.status, 0);
            run.isKilled = true;
            return true;
        }
        napMs(20);
    }
}

// The record the script writes: one "name=value" a line. It is ours and
// small; a file past a few KiB is none of ours.
struct LeaseRecord {
    std::string interface;
    std::string ip;
    std::string prefix;
    std::string serverid;
    std::string lease;
};

bool readLeaseRecord(LeaseRecord& record) {
    const std::string path = g_stateDir + kLeaseFile;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char text[4096];
    std::size_t used = 0;
    ssize_t got;
    while (used < sizeof text && (got = read(fd, text + used, sizeof text - used)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            close(fd);
            return false;
        }
        used += static_cast<std::size_t>(got);
    }
    char probe;
    bool isWhole = used < sizeof text || read(fd, &probe, 1) == 0;
    close(fd);
    if (!isWhole) {
        return false;
    }
    const struct {
        const char* name;
        std::string* value;
    } fields[] = {{"interface=", &record.interface},
                  {"ip=", &record.ip},
                  {"prefix=", &record.prefix},
                  {"serverid=", &record.serverid},
                  {"lease=", &record.lease}};
    for (std::size_t start = 0; start < used;) {
        const char* line = text + start;
        const char* end = static_cast<const char*>(std::memchr(line, '\n', used - start));
        std::size_t length = end != nullptr ? static_cast<std::size_t>(end - line) : used - start;
        for (const auto& field : fields) {
            std::size_t nameLength = std::strlen(field.name);
            if (length >= nameLength && std::memcmp(line, field.name, nameLength) == 0) {
                field.value->assign(line + nameLength, length - nameLength);
            }
        }
        start += length + 1;
    }
    return true;
}

bool parseIPv4(const std::string& text, in_addr& address) {
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Decimal digits only, and within 32 bits.
bool parseUint32(const std::string& text, UINT32& value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    unsigned long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number > 0xFFFFFFFFull) {
        return false;
    }
    value = static_cast<UINT32>(number);
    return true;
}

// "a.b.c.d/prefix" of the recorded lease on this interface, or "".
std::string heldAddress() {
    LeaseRecord record;
    in_addr address{};
    UINT32 prefix = 0;
    if (!readLeaseRecord(record) || record.interface != g_interface || !parseIPv4(record.ip, address) ||
        !parseUint32(record.prefix, prefix) || prefix > 32) {
        return "";
    }
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return std::string(text) + "/" + std::to_string(prefix);
}

// A client stopped at its bound may leave an address that no lease backs: the
// script's deconfig takes it off, as the client does when it starts.
void giveUpAddress() {
    Run run;
    if (runBounded(g_script, {g_script, "deconfig"},
                   {kStateVariable + g_stateDir, kInterfaceVariable + g_interface}, kDeconfigSeconds, run) &&
        run.execError != 0) {
        std::fprintf(stderr, "dhcp_console: cannot run %s: %s\n", g_script.c_str(),
                     std::strerror(run.execError));
    }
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

void dhcp_console::setTimeout(unsigned int seconds) {
    g_timeoutSeconds = seconds;
}

BOOL dhcp_console::renew() {
    const std::string held = heldAddress();
    // A lease recorded before this run says nothing about this one.
    const std::string leasePath = g_stateDir + kLeaseFile;
    unlink(leasePath.c_str());

    // Foreground, quit once the lease is applied, give up when none comes.
    std::vector<std::string> args = {"udhcpc", "-f", "-q", "-n",     "-t", "3",
                                     "-T",     "2",  "-s", g_script, "-i", g_interface};
    std::vector<std::string> variables = {kStateVariable + g_stateDir};
    if (!held.empty()) {
        args.push_back("-r");
        args.push_back(held.substr(0, held.find('/')));
        variables.push_back(kHeldVariable + held);
    }
    Run run;
    if (!runBounded(g_client, args, variables, g_timeoutSeconds, run)) {
        return FALSE;
    }
    if (run.execError != 0) {
        std::fprintf(stderr, "dhcp_console: cannot run %s: %s\n", g_client.c_str(),
                     std::strerror(run.execError));
        return FALSE;
    }
    if (run.isKilled) {
        std::fprintf(stderr, "dhcp_console: %s on %s stopped after %u s without a lease\n", g_client.c_str(),
                     g_interface.c_str(), g_timeoutSeconds);
        giveUpAddress();
        return FALSE;
    }
    const int status = run.status;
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
    LeaseRecord record;
    in_addr address{};
    if (!readLeaseRecord(record) || !parseIPv4(record.serverid, address)) {
        return FALSE;
    }
    std::memcpy(server, &address.s_addr, 4);
    return TRUE;
}

BOOL dhcp_console::leaseTime(UINT32* pSeconds) {
    LeaseRecord record;
    UINT32 seconds = 0;
    if (pSeconds == nullptr || !readLeaseRecord(record) || !parseUint32(record.lease, seconds)) {
        return FALSE;
    }
    *pSeconds = seconds;
    return TRUE;
}
