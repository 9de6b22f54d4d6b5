#include "dhcp_console.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FakeSupplicant.h"

// A fake udhcpc runs our real script the way udhcpc does, with a fake `ip`
// on PATH: no DHCP client ever runs on the host.
namespace {

using wctest::readFile;
using wctest::TempDir;
using wctest::writeFile;

// Holds one folder per test: bin/ip and udhcpc are the fakes, args and ip.log what they were
// called with, state the console's own directory, and resolv.conf the resolver file the script
// writes.
class DhcpConsoleTest : public ::testing::Test {
protected:
    DhcpConsoleTest() {
        mkdir(path("bin").c_str(), 0755);
        // Appends one line per call, so ip.log shows the order of the calls. Once a file ip-fails
        // exists, commands containing " replace " exit with 2 while flush and link commands still
        // succeed, which imitates an address that cannot be set.
        writeFile(path("bin/ip"),
                  "#!/bin/sh\n"
                  "echo \"$*\" >> " +
                      path("ip.log") +
                      "\n"
                      "case \"$*\" in *\" replace \"*) [ -e " +
                      path("ip-fails") +
                      " ] && exit 2;; esac\n"
                      "exit 0\n",
                  0755);
        dhcp_console::setScript(WC_DHCP_SCRIPT_SOURCE);
        dhcp_console::setStateDirectory(path("state").c_str());
        // The console runs the script itself too: never the host's `ip`.
        const char* previous = std::getenv("PATH");
        m_previousPath = previous != nullptr ? previous : "";
        // The fake folder comes first, so its ip is found before the host's while sh and sleep
        // still resolve.
        setenv("PATH", (path("bin") + ":" + m_previousPath).c_str(), 1);
    }
    ~DhcpConsoleTest() override {
        setenv("PATH", m_previousPath.c_str(), 1);
        dhcp_console::setClient(nullptr);
        dhcp_console::setScript(nullptr);
        dhcp_console::setStateDirectory(nullptr);
        dhcp_console::setInterface(nullptr);
        dhcp_console::setTimeoutMs(12000);
    }

    std::string path(const std::string& name) const { return m_dir.file(name); }

    // A client that records its arguments, then runs `body` with $script and
    // $interface taken from them, as udhcpc would.
    void useClient(const std::string& body) {
        // The arguments overwrite the file, so args describes the last run, unlike ip.log, which
        // grows. The loop consumes the value after -s and -i and steps over the rest one word at a
        // time: in "-t 3 -s S -i eth1" it skips -t and 3, then sets script to S and interface to
        // eth1. The exports send the script to the fake ip and to the test's own resolver file.
        writeFile(path("udhcpc"),
                  "#!/bin/sh\n"
                  "echo \"$*\" > " +
                      path("args") +
                      "\n"
                      "export PATH=" +
                      path("bin") + ":$PATH WIFI_CONNECT_RESOLV_CONF=" + path("resolv.conf") +
                      "\n"
                      "while [ $# -gt 0 ]; do\n"
                      "  case \"$1\" in -s) script=$2; shift;; -i) export interface=$2; shift;; esac; shift\n"
                      "done\n" +
                      body,
                  0755);
        dhcp_console::setClient(path("udhcpc").c_str());
    }

    TempDir m_dir;
    std::string m_previousPath;
};

// Plays a successful run: deconfig first, then bound with the lease in the environment. It offers
// two routers and two name servers so that the tests can see which of them are used.
const char* const kLease =
    "\"$script\" deconfig\n"
    "export ip=10.0.0.5 mask=24 router='10.0.0.1 10.0.0.2' dns='10.0.0.1 8.8.8.8' domain=lan "
    "serverid=10.0.0.9 lease=3600\n"
    "\"$script\" bound\n"
    "exit 0\n";

TEST_F(DhcpConsoleTest, LeaseIsAppliedAndItsServerRecorded) {
    useClient(kLease);
    dhcp_console console;
    EXPECT_TRUE(console.renew());

    UINT8 server[4] = {};
    ASSERT_TRUE(dhcp_console::leaseServer(server));
    EXPECT_EQ(10, server[0]);
    EXPECT_EQ(0, server[1]);
    EXPECT_EQ(0, server[2]);
    EXPECT_EQ(9, server[3]);
    UINT32 seconds = 0;
    ASSERT_TRUE(dhcp_console::leaseTime(&seconds));
    EXPECT_EQ(3600u, seconds);

    // For udhcpc, -f stays in the foreground, so its exit can be waited for, -q quits once a lease
    // is obtained and -n gives up without one, after 3 tries 2 seconds apart.
    EXPECT_EQ("-f -q -n -t 3 -T 2 -s " WC_DHCP_SCRIPT_SOURCE " -i eth1\n", readFile(path("args")));
    // The first two calls come from deconfig, the other three from bound. The first router alone
    // becomes the default route.
    EXPECT_EQ(
        "-4 addr flush dev eth1\n"
        "link set dev eth1 up\n"
        "-4 addr flush dev eth1\n"
        "-4 addr replace 10.0.0.5/24 dev eth1\n"
        "-4 route replace default via 10.0.0.1 dev eth1\n",
        readFile(path("ip.log")));
    // Both name servers are listed, and the domain turns into the search line.
    EXPECT_EQ("search lan\nnameserver 10.0.0.1\nnameserver 8.8.8.8\n", readFile(path("resolv.conf")));
}

// A caller that keeps its files private (umask 077, as for a passphrase file)
// must not make the system's resolver file unreadable to everyone else.
TEST_F(DhcpConsoleTest, TheResolverFileStaysReadableForEveryUser) {
    useClient(kLease);
    // The script inherits this mask through the client; if it did not see to the mode itself, the
    // file would come out as 0600. The mask is put back before the first assertion that can leave
    // the test.
    const mode_t before = umask(077);
    dhcp_console console;
    const BOOL isLeased = console.renew();
    umask(before);
    ASSERT_TRUE(isLeased);
    struct stat info {};
    ASSERT_EQ(0, stat(path("resolv.conf").c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 0777u);
}

TEST_F(DhcpConsoleTest, InterfaceIsTheConfiguredOne) {
    useClient(kLease);
    dhcp_console::setInterface("wlan7");
    dhcp_console console;
    EXPECT_TRUE(console.renew());
    EXPECT_EQ("-f -q -n -t 3 -T 2 -s " WC_DHCP_SCRIPT_SOURCE " -i wlan7\n", readFile(path("args")));
    // The name reaches ip by way of the script's interface variable, which the fake client takes
    // from -i.
    EXPECT_NE(std::string::npos, readFile(path("ip.log")).find("replace 10.0.0.5/24 dev wlan7"));
}

TEST_F(DhcpConsoleTest, NoLeaseIsFalseAndForgetsTheOldServer) {
    mkdir(path("state").c_str(), 0755);
    writeFile(path("state/lease.eth1"), "serverid=192.168.1.1\n");
    useClient("\"$script\" deconfig\n\"$script\" leasefail\nexit 1\n");
    dhcp_console console;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.renew());
    EXPECT_EQ("dhcp_console: no lease on eth1 (exit status 1)\n", testing::internal::GetCapturedStderr());
    UINT8 server[4];
    EXPECT_FALSE(dhcp_console::leaseServer(server));
    UINT32 seconds;
    EXPECT_FALSE(dhcp_console::leaseTime(&seconds));
}

// What the client and its script print is the device's: handed on by the
// console, each stream to its own, in order, a last line without its line
// break too; what the client left running with the pipe does not hold the run.
TEST_F(DhcpConsoleTest, WhatTheClientPrintsIsHandedOnStreamByStream) {
    useClient(
        "printf 'udhcpc: started\\n'; printf 'udhcpc: no lease\\n' >&2\n"
        "printf 'udhcpc: sending discover\\n'; printf 'RTNETLINK answers: File exists' >&2\n"
        "sleep 30 & echo $! > " +
        path("left.pid") + "\nexit 1\n");
    dhcp_console console;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(console.renew());
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    const long left = std::atol(readFile(path("left.pid")).c_str());
    if (left > 1) {
        kill(static_cast<pid_t>(left), SIGKILL);
    }
    EXPECT_EQ("udhcpc: started\nudhcpc: sending discover\n", output);
    EXPECT_EQ(
        "udhcpc: no lease\nRTNETLINK answers: File existsdhcp_console: no lease on eth1 (exit status 1)\n",
        errors);
    EXPECT_LT(took, std::chrono::seconds(10));
}

// The client may report success; without the script's record there is no lease.
TEST_F(DhcpConsoleTest, LeaseThatCouldNotBeAppliedIsFalse) {
    // The replace command now fails although the client still exits with 0, so renew() cannot go
    // by the exit status alone.
    writeFile(path("ip-fails"), "");
    useClient(kLease);
    dhcp_console console;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.renew());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("recorded no lease")) << errors;
    UINT8 server[4];
    EXPECT_FALSE(dhcp_console::leaseServer(server));
}

// The bound is not rounded to whole seconds: a run is stopped when it passes.
TEST_F(DhcpConsoleTest, HangingClientIsStoppedAtTheBound) {
    mkdir(path("state").c_str(), 0755);
    writeFile(path("state/lease.eth1"), "interface=eth1\nip=10.0.0.5\nprefix=24\n");
    useClient("sleep 30 &\necho $! > " + path("sleeper") + "\nwait\n");
    dhcp_console::setTimeoutMs(300);
    dhcp_console console;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(console.renew());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ("dhcp_console: " + path("udhcpc") + " on eth1 stopped after 0.3 s without a lease\n",
              testing::internal::GetCapturedStderr());
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    // The address it was to keep goes with it: no lease backs it now.
    EXPECT_EQ("-4 addr flush dev eth1\nlink set dev eth1 up\n", readFile(path("ip.log")));

    // What the client started went with it.
    const std::string sleeper = readFile(path("sleeper"));
    ASSERT_FALSE(sleeper.empty());
    // SIGKILL is delivered at once, but a loaded machine may take a moment to
    // tear the process down: a 30 s sleeper still alive after 5 s is the fault.
    const std::string stat = "/proc/" + sleeper.substr(0, sleeper.size() - 1) + "/stat";
    std::string state = readFile(stat);
    for (int i = 0; i < 500 && !(state.empty() || state.find(") Z ") != std::string::npos); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = readFile(stat);
    }
    EXPECT_TRUE(state.empty() || state.find(") Z ") != std::string::npos) << state;
}

// Gone, or a zombie nobody has reaped yet; a loaded machine may take a moment
// to tear a killed process down, so the look is repeated for up to 5 s.
bool isGone(const std::string& pidLine) {
    if (pidLine.empty()) {
        return false;
    }
    const std::string stat = "/proc/" + pidLine.substr(0, pidLine.find('\n')) + "/stat";
    std::string state = readFile(stat);
    for (int i = 0; i < 500 && !(state.empty() || state.find(") Z ") != std::string::npos); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = readFile(stat);
    }
    return state.empty() || state.find(") Z ") != std::string::npos;
}

volatile sig_atomic_t g_stopFlag = 0;

extern "C" void raiseStopFlag(int) {
    g_stopFlag = SIGTERM;
}

// The caller's stop (a signal handler's flag) ends a renewal at once: the
// client's group is stopped and reaped, long before the bound. The client
// itself says it is running, with a signal that the test's handler turns
// into the flag, as the tool's handler does.
TEST_F(DhcpConsoleTest, AStopEndsTheRunAndItsClientsGroup) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = raiseStopFlag;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous);
    g_stopFlag = 0;
    dhcp_console::setStopFlag(&g_stopFlag);
    useClient("sleep 30 &\necho $! > " + path("sleeper") + "\necho $$ > " + path("client") +
              "\nkill -USR1 $PPID\nwait\n");
    dhcp_console console;
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(console.renew());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ("dhcp_console: " + path("udhcpc") + " on eth1 stopped with the run\n",
              testing::internal::GetCapturedStderr());
    EXPECT_LT(elapsed, std::chrono::seconds(5)) << "the bound is 12 s";
    EXPECT_TRUE(isGone(readFile(path("client"))));
    EXPECT_TRUE(isGone(readFile(path("sleeper")))) << "what the client started goes with its group";

    // A renewal asked for while the flag is up runs no client.
    std::remove(path("args").c_str());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.renew());
    EXPECT_EQ("dhcp_console: stopped before the client ran\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ("", readFile(path("args")));

    dhcp_console::setStopFlag(nullptr);
    sigaction(SIGUSR1, &previous, nullptr);
}

// The client dies with the process that ran it, whatever killed that one:
// here a process of the test's own that renews and is killed outright
// (SIGKILL, no handler, no destructor), while the client runs in a process
// group of its own that no terminal's signal reaches.
TEST_F(DhcpConsoleTest, TheClientDiesWithTheProcessThatRanIt) {
    useClient("echo $$ > " + path("client.tmp") + "\nmv " + path("client.tmp") + " " + path("client") +
              "\nexec sleep 60\n");
    const pid_t runner = fork();
    ASSERT_GE(runner, 0);
    if (runner == 0) {
        dhcp_console console;
        console.renew();
        _exit(0);
    }
    std::string client;
    for (int i = 0; i < 500 && client.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        client = readFile(path("client"));
    }
    ASSERT_FALSE(client.empty()) << "the client did not start";
    const std::string state = readFile("/proc/" + client.substr(0, client.find('\n')) + "/stat");
    EXPECT_EQ(std::string::npos, state.find(") Z ")) << "it runs while its parent does";
    EXPECT_FALSE(state.empty()) << "it runs while its parent does";
    kill(runner, SIGKILL);
    int status = 0;
    waitpid(runner, &status, 0);
    EXPECT_TRUE(isGone(client)) << "the client outlived the process that ran it";
}

TEST_F(DhcpConsoleTest, MissingClientSaysSo) {
    dhcp_console::setClient(path("no-such-udhcpc").c_str());
    dhcp_console console;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.renew());
    // A client that cannot be started gets a message of its own, with the system's reason, instead
    // of "no lease".
    EXPECT_EQ("dhcp_console: cannot run " + path("no-such-udhcpc") + ": No such file or directory\n",
              testing::internal::GetCapturedStderr());
}

TEST_F(DhcpConsoleTest, ClientKilledBySignalIsFalse) {
    // In the shell $$ is its own process number, so the client dies by the signal and has no exit
    // status to report.
    useClient("kill -TERM $$\n");
    dhcp_console console;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console.renew());
    EXPECT_EQ("dhcp_console: no lease on eth1 (signal " + std::to_string(SIGTERM) + ")\n",
              testing::internal::GetCapturedStderr());
}

// Giving the lease up: a client of ours that another run left behind is
// stopped (a process that only took its number is not), and the script takes
// the address and the lease record away.
TEST_F(DhcpConsoleTest, ReleaseStopsOurLeftClientAndGivesTheAddressUp) {
    useClient("sleep 30 &\nwait\n");
    const std::string path = getenv("PATH");
    setenv("PATH", (m_dir.file("bin") + ":" + path).c_str(), 1);
    mkdir(this->path("state").c_str(), 0755);
    for (bool isOurs : {true, false}) {
        SCOPED_TRACE(isOurs ? "our client" : "another process");
        std::vector<std::string> args = {
            "udhcpc", "-f", "-q", "-s", WC_DHCP_SCRIPT_SOURCE, "-i", isOurs ? "eth1" : "eth2"};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(&arg[0]);
        }
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        pid_t client = 0;
        ASSERT_EQ(0, posix_spawn(&client, this->path("udhcpc").c_str(), nullptr, &attributes, argv.data(),
                                 environ));
        posix_spawnattr_destroy(&attributes);
        writeFile(this->path("state/udhcpc.eth1.pid"), std::to_string(client) + "\n");
        writeFile(this->path("state/lease.eth1"), "serverid=10.0.0.9\n");
        unlink(this->path("ip.log").c_str());
        // Until the client has run its interpreter, its command line is not yet its own.
        for (int i = 0; i < 500 && readFile("/proc/" + std::to_string(client) + "/cmdline").find("-i") ==
                                       std::string::npos;
             i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }

        EXPECT_TRUE(dhcp_console::release());

        int status = 0;
        EXPECT_EQ(isOurs ? client : 0, waitpid(client, &status, WNOHANG));
        if (!isOurs) {
            kill(-client, SIGKILL);
            waitpid(client, &status, 0);
        }
        EXPECT_EQ("-4 addr flush dev eth1\nlink set dev eth1 up\n", readFile(this->path("ip.log")));
        EXPECT_EQ("", readFile(this->path("state/lease.eth1")));
        EXPECT_EQ("", readFile(this->path("state/udhcpc.eth1.pid")));
    }
    setenv("PATH", path.c_str(), 1);
}

TEST_F(DhcpConsoleTest, LeaseServerRefusesAMalformedRecord) {
    mkdir(path("state").c_str(), 0755);
    UINT8 server[4] = {1, 2, 3, 4};
    for (const char* record :
         {"", "serverid=\n", "serverid=10.0.0\n", "serverid=10.0.0.300\n", "ip=10.0.0.1\n"}) {
        writeFile(path("state/lease.eth1"), record);
        EXPECT_FALSE(dhcp_console::leaseServer(server)) << record;
    }
    EXPECT_EQ(1, server[0]) << "untouched on failure";
}

TEST_F(DhcpConsoleTest, LeaseTimeIsReadOnlyFromAWellFormedRecord) {
    mkdir(path("state").c_str(), 0755);
    const struct {
        const char* record;
        bool isRead;
        UINT32 seconds;
    } cases[] = {
        {"lease=4294967295\n", true, 4294967295u},
        {"lease=0\n", true, 0},
        {"serverid=10.0.0.9\n", false, 0},
        {"lease=\n", false, 0},
        {"lease=-1\n", false, 0},
        {"lease=4294967296\n", false, 0},
        {"lease=60 \n", false, 0},
        {"lease=1e3\n", false, 0},
    };
    for (const auto& c : cases) {
        writeFile(path("state/lease.eth1"), c.record);
        UINT32 seconds = 7;
        EXPECT_EQ(c.isRead, dhcp_console::leaseTime(&seconds) == TRUE) << c.record;
        EXPECT_EQ(c.isRead ? c.seconds : 7u, seconds) << c.record;
    }
    writeFile(path("state/lease.eth1"), "lease=60\n" + std::string(8192, '#') + "\n");
    UINT32 seconds;
    EXPECT_FALSE(dhcp_console::leaseTime(&seconds)) << "a record past its bound is none of ours";
}

// A second run while the lease before is recorded: that address is asked for
// again and, when it comes, stays on the interface untouched (no flush, so no
// moment without it and no route lost with it).
TEST_F(DhcpConsoleTest, RenewalKeepsTheAddressItGetsAgain) {
    const std::string held = "interface=eth1\nip=10.0.0.5\nprefix=24\nserverid=10.0.0.9\nlease=3600\n";
    const char* const sameLease =
        "\"$script\" deconfig\n"
        "export ip=10.0.0.5 mask=24 router=10.0.0.1 dns=10.0.0.1 serverid=10.0.0.9 lease=3600\n"
        "\"$script\" bound\n";
    const struct {
        const char* name;
        const char* recordFile;
        std::string record;
        std::string client;
        const char* args;
        BOOL renewed;
        const char* ipLog;
    } cases[] = {
        {"same address", "lease.eth1", held, sameLease, " -r 10.0.0.5", TRUE,
         "link set dev eth1 up\n"
         "-4 addr replace 10.0.0.5/24 dev eth1\n"
         "-4 route replace default via 10.0.0.1 dev eth1\n"},
        {"another address", "lease.eth1", held,
         "\"$script\" deconfig\nexport ip=10.0.0.6 mask=24 router=10.0.0.1 serverid=10.0.0.9 lease=60\n"
         "\"$script\" bound\n",
         " -r 10.0.0.5", TRUE,
         "link set dev eth1 up\n"
         "-4 addr flush dev eth1\n"
         "-4 addr replace 10.0.0.6/24 dev eth1\n"
         "-4 route replace default via 10.0.0.1 dev eth1\n"},
        {"same address, other prefix", "lease.eth1", held,
         "\"$script\" deconfig\nexport ip=10.0.0.5 mask=16 serverid=10.0.0.9 lease=60\n\"$script\" bound\n",
         " -r 10.0.0.5", TRUE,
         "link set dev eth1 up\n"
         "-4 addr flush dev eth1\n"
         "-4 addr replace 10.0.0.5/16 dev eth1\n"},
        {"no lease", "lease.eth1", held, "\"$script\" deconfig\n\"$script\" leasefail\nexit 1\n",
         " -r 10.0.0.5", FALSE,
         "link set dev eth1 up\n"
         "-4 addr flush dev eth1\n"},
        {"a lease of another interface", "lease.wlan7",
         "interface=wlan7\nip=10.0.0.5\nprefix=24\nserverid=10.0.0.9\n", sameLease, "", TRUE,
         "-4 addr flush dev eth1\n"
         "link set dev eth1 up\n"
         "-4 addr flush dev eth1\n"
         "-4 addr replace 10.0.0.5/24 dev eth1\n"
         "-4 route replace default via 10.0.0.1 dev eth1\n"},
        // The previous release's one record counts for the interface it names only.
        {"the previous release's record of this interface", "lease", held, sameLease, " -r 10.0.0.5", TRUE,
         "link set dev eth1 up\n"
         "-4 addr replace 10.0.0.5/24 dev eth1\n"
         "-4 route replace default via 10.0.0.1 dev eth1\n"},
        {"the previous release's record of another interface", "lease",
         "interface=wlan7\nip=10.0.0.5\nprefix=24\nserverid=10.0.0.9\n", sameLease, "", TRUE,
         "-4 addr flush dev eth1\n"
         "link set dev eth1 up\n"
         "-4 addr flush dev eth1\n"
         "-4 addr replace 10.0.0.5/24 dev eth1\n"
         "-4 route replace default via 10.0.0.1 dev eth1\n"},
    };
    mkdir(path("state").c_str(), 0755);
    for (const auto& c : cases) {
        for (const char* file : {"lease", "lease.eth1", "lease.wlan7"}) {
            unlink(path(std::string("state/") + file).c_str());
        }
        writeFile(path("state/") + c.recordFile, c.record);
        writeFile(path("resolv.conf"), "nameserver 10.0.0.1\n");
        struct stat before {};
        stat(path("resolv.conf").c_str(), &before);
        unlink(path("ip.log").c_str());
        useClient(c.client);
        dhcp_console console;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.renewed, console.renew()) << c.name;
        testing::internal::GetCapturedStderr();
        // The script and the interface last: that is how a leave knows a client of ours.
        EXPECT_EQ(std::string("-f -q -n -t 3 -T 2") + c.args + " -s " WC_DHCP_SCRIPT_SOURCE " -i eth1\n",
                  readFile(path("args")))
            << c.name;
        EXPECT_EQ(c.ipLog, readFile(path("ip.log"))) << c.name;
        UINT32 seconds;
        EXPECT_EQ(c.renewed, dhcp_console::leaseTime(&seconds)) << c.name;
        // The same name servers leave the file alone.
        struct stat after {};
        stat(path("resolv.conf").c_str(), &after);
        EXPECT_EQ(before.st_ino, after.st_ino) << c.name;
        if (std::string(c.recordFile) == "lease") {
            EXPECT_EQ(c.record.find("wlan7") != std::string::npos, !readFile(path("state/lease")).empty())
                << c.name << ": the shared record stays only while it is another interface's";
        }
    }
}

// Two interfaces, two leases: a leave of one takes only its own record, and
// the other's next renewal still holds its address.
TEST_F(DhcpConsoleTest, EachInterfaceKeepsItsOwnLeaseRecord) {
    useClient(
        "\"$script\" deconfig\n"
        "if [ \"$interface\" = wlan0 ]; then\n"
        "  export ip=10.1.0.5 mask=24 serverid=10.1.0.9 lease=60\n"
        "else\n"
        "  export ip=10.0.0.5 mask=24 serverid=10.0.0.9 lease=3600\n"
        "fi\n"
        "\"$script\" bound\n");
    dhcp_console console;
    for (const char* ifname : {"eth1", "wlan0"}) {
        dhcp_console::setInterface(ifname);
        ASSERT_TRUE(console.renew()) << ifname;
    }
    // Each reader reads the console's interface: 10.0.0.9 for eth1, 10.1.0.9 for wlan0.
    const auto expectLease = [](const char* ifname, UINT8 subnet, UINT32 expectedSeconds) {
        dhcp_console::setInterface(ifname);
        UINT8 server[4] = {};
        UINT32 seconds = 0;
        ASSERT_TRUE(dhcp_console::leaseServer(server)) << ifname;
        EXPECT_EQ(subnet, server[1]) << ifname;
        ASSERT_TRUE(dhcp_console::leaseTime(&seconds)) << ifname;
        EXPECT_EQ(expectedSeconds, seconds) << ifname;
    };
    expectLease("eth1", 0, 3600);
    expectLease("wlan0", 1, 60);
    UINT8 server[4] = {};

    // The previous release's record of eth1 is eth1's business too.
    writeFile(path("state/lease"), "interface=eth1\nip=10.0.0.5\nprefix=24\nserverid=10.0.0.9\n");
    unlink(path("ip.log").c_str());
    dhcp_console::setInterface("wlan0");
    EXPECT_TRUE(dhcp_console::release());
    EXPECT_EQ("-4 addr flush dev wlan0\nlink set dev wlan0 up\n", readFile(path("ip.log")));
    EXPECT_FALSE(dhcp_console::leaseServer(server));
    EXPECT_NE("", readFile(path("state/lease")));
    expectLease("eth1", 0, 3600);

    unlink(path("ip.log").c_str());
    dhcp_console::setInterface("eth1");
    ASSERT_TRUE(console.renew());
    EXPECT_EQ("-f -q -n -t 3 -T 2 -r 10.0.0.5 -s " WC_DHCP_SCRIPT_SOURCE " -i eth1\n",
              readFile(path("args")));
    EXPECT_EQ("link set dev eth1 up\n-4 addr replace 10.0.0.5/24 dev eth1\n", readFile(path("ip.log")));
    EXPECT_EQ("", readFile(path("state/lease"))) << "eth1 has a record of its own now";
}

// The name makes the record's file name: nothing outside the state folder.
TEST_F(DhcpConsoleTest, AnInterfaceNameThatCouldLeaveTheStateFolderIsRefused) {
    useClient(kLease);
    dhcp_console console;
    for (const char* name : {"../lease.x", "a/b", "..", "0123456789abcdef", "a b", "a:1"}) {
        dhcp_console::setInterface(name);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(console.renew()) << name;
        EXPECT_EQ(std::string("dhcp_console: not an interface name: ") + name + "\n",
                  testing::internal::GetCapturedStderr());
        UINT8 server[4];
        EXPECT_FALSE(dhcp_console::leaseServer(server)) << name;
    }
    EXPECT_EQ("", readFile(path("args"))) << "no client ran";
}

}  // namespace
