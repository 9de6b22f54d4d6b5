#include "dhcp_console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/stat.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DevicePrint.h"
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
// Set by the caller's signal handler: the run under way ends.
const volatile sig_atomic_t* g_stop = nullptr;
// How long a stopped client has to go before it is killed outright; how
// often a wait looks at the stop flag.
const long long kStopGraceMs = 1000;
const int kStopSliceMs = 100;

// The script writes the lease of each interface to "lease.IFNAME" in the
// folder that the variable names.
const char* const kLeasePrefix = "/lease.";
// The previous release kept one record for every interface, its interface
// named inside; it counts only for the interface it names.
const char* const kSharedLeaseFile = "/lease";
const char* const kStateVariable = "WIFI_CONNECT_STATE_DIR=";
// The address/prefix of the lease before, which the script leaves in place
// unless the server gives another.
const char* const kHeldVariable = "WIFI_CONNECT_HELD=";
// How udhcpc names the interface to its script.
const char* const kInterfaceVariable = "interface=";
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

// A name the kernel takes for an interface, as the script checks it: it
// names our records, so nothing that leaves the state folder passes.
bool isInterfaceName(const std::string& name) {
    return !name.empty() && name.size() < IFNAMSIZ && name != "." && name != ".." &&
           name.find_first_of("/: \t\n\v\f\r") == std::string::npos;
}

// The interface's own lease record, or "" for a name that cannot have one.
std::string leaseRecordPath() {
    const std::string& ifname = interfaceName();
    return isInterfaceName(ifname) ? g_stateDir + kLeasePrefix + ifname : std::string();
}

// Where a running client of ours is recorded, so that another run (a leave
// after a join that was killed) can still stop it.
std::string pidRecordPath() {
    return g_stateDir + "/udhcpc." + interfaceName() + ".pid";
}

// Only async-signal-safe calls between fork and exec: the engine has threads.
[[noreturn]] void runClient(const char* program, char* const argv[], char* const envp[], int reportFd,
                            const int outputFds[2], long maxFd, pid_t parent) {
    setpgid(0, 0);  // its own group, so a kill also reaches the script it runs
    // It dies with us whatever kills us: its own group keeps a terminal's
    // signals from it. The parent may have gone before the call took.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM, 0, 0, 0) != 0 || getppid() != parent) {
        _exit(127);
    }
    // An ignored signal stays ignored across exec: the caller may ignore
    // SIGPIPE (a reader of its output gone), the client and its script do not.
    struct sigaction byDefault;
    memset(&byDefault, 0, sizeof(byDefault));
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGPIPE, &byDefault, nullptr);
    // What it prints is handed on by the parent, never to the caller's own
    // streams: without a pipe it is not shown at all.
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
    }
    dup2(outputFds[0] >= 0 ? outputFds[0] : null, STDOUT_FILENO);
    dup2(outputFds[1] >= 0 ? outputFds[1] : null, STDERR_FILENO);
    if (null > STDERR_FILENO) {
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

// What a child of ours prints on its standard output and error, each through
// a pipe that its waiter reads, handed on to DevicePrint a line at a time:
// the device's output, which the program that runs the engine places.
class ChildOutput {
public:
    ChildOutput() {
        for (int stream = 0; stream < 2; ++stream) {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) == 0) {
                fcntl(fds[0], F_SETFL, O_NONBLOCK);
                m_read[stream] = fds[0];
                m_write[stream] = fds[1];
            }
        }
    }
    ~ChildOutput() {
        finish();
        closeWriteEnds();
    }
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;

    // For the child: -1 where a pipe could not be made.
    const int* writeEnds() const { return m_write; }
    // In the parent, once the child has its copies.
    void closeWriteEnds() {
        for (int& fd : m_write) {
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
        }
    }
    // The pipes to wait on, as entries of a poll (fd -1 when done with).
    void watch(pollfd pipes[2]) const {
        for (int stream = 0; stream < 2; ++stream) {
            pipes[stream] = pollfd{m_read[stream], POLLIN, 0};
        }
    }
    // What has come, without waiting.
    void readAvailable() {
        for (int stream = 0; stream < 2; ++stream) {
            readStream(stream);
        }
    }
    // The child has ended: what it left is handed on, a last line without its
    // line break too. What it started may still hold the pipe: not waited for.
    void finish() {
        readAvailable();
        for (int stream = 0; stream < 2; ++stream) {
            handOn(stream, m_partial[stream]);
            m_partial[stream].clear();
            if (m_read[stream] >= 0) {
                close(m_read[stream]);
                m_read[stream] = -1;
            }
        }
    }

private:
    // A line that never ends is handed on in pieces of this size.
    static const std::size_t kLongest = 4096;

    void readStream(int stream) {
        char buffer[1024];
        while (m_read[stream] >= 0) {
            const ssize_t got = read(m_read[stream], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                if (got == 0 || errno != EAGAIN) {
                    close(m_read[stream]);
                    m_read[stream] = -1;
                }
                return;
            }
            std::string& partial = m_partial[stream];
            partial.append(buffer, static_cast<std::size_t>(got));
            std::string::size_type end;
            while ((end = partial.find('\n')) != std::string::npos) {
                handOn(stream, partial.substr(0, end + 1));
                partial.erase(0, end + 1);
            }
            if (partial.size() >= kLongest) {
                handOn(stream, partial);
                partial.clear();
            }
        }
    }

    // The bytes as they are, a NUL among them too.
    static void handOn(int stream, const std::string& text) {
        const DevicePrint::Stream to = stream == 0 ? DevicePrint::Stream_Output : DevicePrint::Stream_Error;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\0', at), text.size());
            if (end > at) {
                DevicePrint::Print(to, "%.*s", static_cast<int>(end - at), text.data() + at);
            }
            if (end < text.size()) {
                DevicePrint::Print(to, "%c", '\0');
            }
            at = end + 1;
        }
    }

    int m_read[2] = {-1, -1};
    int m_write[2] = {-1, -1};
    std::string m_partial[2];
};

// A program of ours in its own process group, with the state folder in its
// environment. False, with `execError` set when it could not be run at all.
bool startChild(const std::string& program, std::vector<std::string> args, std::vector<std::string> extraEnv,
                ChildOutput& output, pid_t* pid, int* execError) {
    *execError = 0;
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);

    extraEnv.push_back(kStateVariable + g_stateDir);
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        // Ours replace any inherited ones.
        if (!startsWith(*e, kStateVariable) && !startsWith(*e, kHeldVariable) &&
            !startsWith(*e, kInterfaceVariable)) {
            envp.push_back(*e);
        }
    }
    for (std::string& variable : extraEnv) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: pipe: %s\n", std::strerror(errno));
        return false;
    }
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) {
        maxFd = 65536;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    *pid = fork();
    if (*pid < 0) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: fork: %s\n", std::strerror(errno));
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (*pid == 0) {
        close(report[0]);
        runClient(program.c_str(), argv.data(), envp.data(), report[1], output.writeEnds(), maxFd, parent);
    }
    setpgid(*pid, *pid);  // also here, so that the group exists before any kill
    close(report[1]);
    output.closeWriteEnds();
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

bool isStopped() {
    return g_stop != nullptr && *g_stop != 0;
}

// A stopped client's group is asked to go, then made to; reaped either way.
void stopGroup(pid_t pid, int* status) {
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    const long long deadline = nowMs() + kStopGraceMs;
    while (nowMs() < deadline) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            kill(-pid, SIGKILL);  // what the client left running in its group
            return;
        }
        napMs(10);
    }
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, status, 0);
}

// Waits for a child of startChild(); at `deadline` (nowMs()) its whole group
// is killed and the result is false, as when `isStoppable` and the stop flag
// is set. The child's end wakes the wait (its pidfd), so that a lease is
// taken up at once; a kernel without pidfds has it looked at every 20 ms.
// What it prints meanwhile is handed on as it comes.
bool waitChild(pid_t pid, long long deadline, ChildOutput& output, int* status, bool isStoppable = false) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool isDone = true;
    for (;;) {
        pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            break;
        }
        if (isStoppable && isStopped()) {
            stopGroup(pid, status);
            isDone = false;
            break;
        }
        long long left = deadline - nowMs();
        if (left <= 0) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            waitpid(pid, status, 0);
            isDone = false;
            break;
        }
        if (isStoppable && left > kStopSliceMs) {
            left = kStopSliceMs;
        }
        if (pidfd < 0 && left > 20) {
            left = 20;
        }
        pollfd watched[3];
        output.watch(watched);
        watched[2] = pollfd{pidfd, POLLIN, 0};
        poll(watched, 3, static_cast<int>(left));
        output.readAvailable();
    }
    output.finish();
    if (pidfd >= 0) {
        close(pidfd);
    }
    return isDone;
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

// The record the script writes: one "name=value" a line. It is ours and
// small; a file past a few KiB is none of ours.
struct LeaseRecord {
    std::string interface;
    std::string ip;
    std::string prefix;
    std::string serverid;
    std::string lease;
};

bool readLeaseRecord(const std::string& path, LeaseRecord& record) {
    if (path.empty()) {
        return false;
    }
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

// The previous release's shared record, when it is about this interface.
bool readSharedRecord(LeaseRecord& record) {
    return readLeaseRecord(g_stateDir + kSharedLeaseFile, record) && record.interface == interfaceName();
}

// Once this interface has a record of its own (or none), the shared one of
// the previous release no longer speaks for it; another interface's stays.
void forgetSharedRecord() {
    LeaseRecord record;
    if (readSharedRecord(record)) {
        unlink((g_stateDir + kSharedLeaseFile).c_str());
    }
}

// "a.b.c.d/prefix" of the recorded lease on this interface, or "".
std::string heldAddress() {
    LeaseRecord record;
    in_addr address{};
    UINT32 prefix = 0;
    const bool isRecorded = readLeaseRecord(leaseRecordPath(), record) ? record.interface == interfaceName()
                                                                       : readSharedRecord(record);
    if (!isRecorded || !parseIPv4(record.ip, address) || !parseUint32(record.prefix, prefix) || prefix > 32) {
        return "";
    }
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &address, text, sizeof text);
    return std::string(text) + "/" + std::to_string(prefix);
}

// The script undoes what it applied, as udhcpc has it do when a lease ends:
// the address, its routes and the lease record go.
bool deconfigure() {
    const std::string& ifname = interfaceName();
    pid_t pid = 0;
    int execError = 0;
    ChildOutput output;
    if (!startChild(g_script, {g_script, "deconfig"}, {kInterfaceVariable + ifname}, output, &pid,
                    &execError)) {
        if (execError != 0) {
            DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: cannot run %s: %s\n",
                               g_script.c_str(), std::strerror(execError));
        }
        return false;
    }
    int status = 0;
    if (!waitChild(pid, nowMs() + kReleaseMs, output, &status) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        DevicePrint::Print(DevicePrint::Stream_Error,
                           "dhcp_console: %s could not give up the address of %s\n", g_script.c_str(),
                           ifname.c_str());
        return false;
    }
    return true;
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

void dhcp_console::setStopFlag(const volatile sig_atomic_t* flag) {
    g_stop = flag;
}

BOOL dhcp_console::renew() {
    // The bound covers the whole run, the client's start included.
    const long long deadline = nowMs() + g_timeoutMs;
    if (isStopped()) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: stopped before the client ran\n");
        return FALSE;
    }

    const std::string& ifname = interfaceName();
    const std::string leasePath = leaseRecordPath();
    if (leasePath.empty()) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: not an interface name: %s\n",
                           ifname.c_str());
        return FALSE;
    }
    const std::string held = heldAddress();
    // A lease recorded before this run says nothing about this one.
    unlink(leasePath.c_str());
    forgetSharedRecord();

    // Foreground, quit once the lease is applied, give up when none comes; the
    // address held before is asked for again. "-s SCRIPT -i IFNAME" stays last:
    // recordedClient() knows ours by it.
    std::vector<std::string> args = {"udhcpc", "-f", "-q", "-n", "-t", "3", "-T", "2"};
    std::vector<std::string> variables;
    if (!held.empty()) {
        args.push_back("-r");
        args.push_back(held.substr(0, held.find('/')));
        variables.push_back(kHeldVariable + held);
    }
    args.insert(args.end(), {"-s", g_script, "-i", ifname});
    pid_t pid = 0;
    int execError = 0;
    ChildOutput output;
    if (!startChild(g_client, args, variables, output, &pid, &execError)) {
        if (execError != 0) {
            DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: cannot run %s: %s\n",
                               g_client.c_str(), std::strerror(execError));
        }
        return FALSE;
    }
    recordClient(pid);
    int status = 0;
    const bool isDone = waitChild(pid, deadline, output, &status, true);
    unlink(pidRecordPath().c_str());

    if (!isDone && isStopped()) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: %s on %s stopped with the run\n",
                           g_client.c_str(), ifname.c_str());
        if (!held.empty()) {
            deconfigure();
        }
        return FALSE;
    }
    if (!isDone) {
        DevicePrint::Print(DevicePrint::Stream_Error,
                           "dhcp_console: %s on %s stopped after %g s without a lease\n", g_client.c_str(),
                           ifname.c_str(), g_timeoutMs / 1000.0);
        // It leaves the address it was asked to keep, which no lease backs
        // any more; a run without one has nothing to take off.
        if (!held.empty()) {
            deconfigure();
        }
        return FALSE;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: no lease on %s (%s %d)\n",
                           ifname.c_str(), WIFEXITED(status) ? "exit status" : "signal",
                           WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return FALSE;
    }
    UINT8 server[4];
    if (!leaseServer(server)) {
        DevicePrint::Print(DevicePrint::Stream_Error, "dhcp_console: %s recorded no lease in %s\n",
                           g_script.c_str(), leasePath.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL dhcp_console::release() {
    stopRecordedClient();
    forgetSharedRecord();
    return deconfigure() ? TRUE : FALSE;
}

BOOL dhcp_console::leaseServer(UINT8 server[4]) {
    LeaseRecord record;
    in_addr address{};
    if (!readLeaseRecord(leaseRecordPath(), record) || !parseIPv4(record.serverid, address)) {
        return FALSE;
    }
    std::memcpy(server, &address.s_addr, 4);
    return TRUE;
}

BOOL dhcp_console::leaseTime(UINT32* pSeconds) {
    LeaseRecord record;
    UINT32 seconds = 0;
    if (pSeconds == nullptr || !readLeaseRecord(leaseRecordPath(), record) ||
        !parseUint32(record.lease, seconds)) {
        return FALSE;
    }
    *pSeconds = seconds;
    return TRUE;
}
