// The DHCP client's script on its own, as udhcpc runs it: the event as its
// argument, the lease in its environment, under the shells that run it on a
// host (dash as /bin/sh) and in the testbed (busybox ash). Stand-ins for `ip`,
// resolvconf and resolvectl record what they are asked; nothing of the host
// is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "TempDir.h"

namespace {

using wctest::readFile;
using wctest::TempDir;
using wctest::writeFile;

const char* const kLease[] = {"interface=wlan0",        "ip=10.0.0.5", "mask=24",           "router=10.0.0.1",
                              "dns=10.0.0.1 192.0.2.1", "domain=lan",  "serverid=10.0.0.9", "lease=3600"};

class UdhcpcScriptTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) != "sh" && access("/usr/bin/busybox", X_OK) != 0 &&
            access("/bin/busybox", X_OK) != 0) {
            GTEST_SKIP() << "no busybox here";
        }
        mkdir(path("bin").c_str(), 0755);
        mkdir(path("resolvconf").c_str(), 0755);
        mkdir(path("resolved").c_str(), 0755);
        mkdir(path("etc").c_str(), 0755);
        // Only these on PATH: a host's own resolvconf or resolvectl is never
        // found. Under busybox they are its applets, as in the testbed.
        const bool isBusybox = std::string(GetParam()) != "sh";
        const std::string busybox =
            access("/usr/bin/busybox", X_OK) == 0 ? "/usr/bin/busybox" : "/bin/busybox";
        symlink(busybox.c_str(), path("bin/busybox").c_str());
        for (const char* tool :
             {"awk", "cat", "cmp", "head", "mv", "readlink", "rm", "mkdir", "sleep", "wc"}) {
            for (const char* dir : {"/usr/bin/", "/bin/"}) {
                const std::string real = isBusybox ? busybox : std::string(dir) + tool;
                if (access(real.c_str(), X_OK) == 0) {
                    symlink(real.c_str(), path(std::string("bin/") + tool).c_str());
                    break;
                }
            }
        }
        writeFile(path("bin/ip"),
                  "#!/bin/sh\necho \"$*\" >> " + path("ip.log") + "\ncase \"$*\" in *onlink*) [ -e " +
                      path("onlink-fails") + " ] && exit 2;; esac\nexit 0\n",
                  0755);
    }

    std::string path(const std::string& name) const { return m_dir.file(name); }

    // The stand-in managers, which log their arguments (and resolvconf its
    // input) to resolver.log.
    void installManager(const std::string& name) {
        writeFile(
            path("bin/" + name),
            "#!/bin/sh\necho \"" + name + " $*\" >> " + path("resolver.log") + "\n" +
                (name == "resolvconf" ? "[ \"$1\" = -a ] && cat >> " + path("resolver.log") + "\n" : "") +
                "exit 0\n",
            0755);
    }

    // The script's exit status; its stderr is left in `m_errors`.
    int run(const std::string& event, const std::vector<std::string>& lease,
            const std::vector<std::string>& extra = {}) {
        std::string command = "env -i PATH=" + path("bin") + " WIFI_CONNECT_STATE_DIR=" + path("state") +
                              " WIFI_CONNECT_RESOLV_CONF=" + path("etc/resolv.conf") +
                              " WIFI_CONNECT_RESOLVCONF_RUN=" + path("resolvconf") +
                              " WIFI_CONNECT_RESOLVED_RUN=" + path("resolved");
        for (const std::vector<std::string>* variables : {&lease, &extra}) {
            for (const std::string& variable : *variables) {
                const std::string::size_type equals = variable.find('=');
                command += " " + variable.substr(0, equals + 1) + "'" + variable.substr(equals + 1) + "'";
            }
        }
        const std::string shell = std::string(GetParam()) == "sh" ? "/bin/sh" : path("bin/busybox") + " sh";
        command += " " + shell + " " WC_DHCP_SCRIPT_SOURCE " " + event + " 2>" + path("errors");
        const int status = std::system(command.c_str());
        m_errors = readFile(path("errors"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::vector<std::string> lease(std::vector<std::string> changes = {}) {
        std::vector<std::string> variables(std::begin(kLease), std::end(kLease));
        for (const std::string& change : changes) {
            const std::string name = change.substr(0, change.find('=') + 1);
            bool isReplaced = false;
            for (std::string& variable : variables) {
                if (variable.compare(0, name.size(), name) == 0) {
                    variable = change;
                    isReplaced = true;
                }
            }
            if (!isReplaced) {
                variables.push_back(change);
            }
        }
        return variables;
    }

    ino_t inodeOf(const std::string& file) const {
        struct stat info {};
        return stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    bool isLink(const std::string& file) const {
        struct stat info {};
        return lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    TempDir m_dir;
    std::string m_errors;
};

const char* const kTheirs =
    "# the system's own\n"
    "nameserver 192.0.2.1\n"
    "options edns0 trust-ad\n"
    "search corp.example\n";
// Ours first, so that the lease's servers are asked first; theirs as they were
// (192.0.2.1 is theirs already, and stays theirs).
const char* const kTheirsWithOurs =
    "search lan\n"
    "nameserver 10.0.0.1\n"
    "# the system's own\n"
    "nameserver 192.0.2.1\n"
    "options edns0 trust-ad\n"
    "search corp.example\n";

// Every set-up the system may keep its resolver in: each gets the lease's
// name servers as it keeps them, and loses exactly those again with the lease.
TEST_P(UdhcpcScriptTest, NameServersGoWhereTheSystemKeepsThem) {
    const struct {
        const char* name;
        const char* linkInto;  // "" for a plain file
        const char* manager;   // the stand-in installed, or ""
        const char* fileAfterBound;
        const char* loggedAfterBound;
        const char* loggedAfterDeconfig;
    } cases[] = {
        {"plain file with lines of its own", "", "", kTheirsWithOurs, "", ""},
        {"resolvconf's link", "resolvconf", "resolvconf", kTheirs,
         "resolvconf -a wlan0.wifi-connect\nsearch lan\nnameserver 10.0.0.1\nnameserver 192.0.2.1\n",
         "resolvconf -d wlan0.wifi-connect\n"},
        {"resolvconf's link, resolvconf gone", "resolvconf", "", kTheirsWithOurs, "", ""},
        {"systemd-resolved's link", "resolved", "resolvectl", kTheirs,
         "resolvectl dns wlan0 10.0.0.1 192.0.2.1\nresolvectl domain wlan0 lan\n",
         "resolvectl revert wlan0\n"},
        {"systemd-resolved's link, resolvectl gone", "resolved", "", kTheirsWithOurs, "", ""},
        {"a link of another program", "etc", "resolvconf", kTheirsWithOurs, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"bin/resolvconf", "bin/resolvectl", "resolver.log", "etc/resolv.conf",
                                 "etc/real.conf", "resolvconf/resolv.conf", "resolved/stub-resolv.conf"}) {
            unlink(path(file).c_str());
        }
        std::string file = path("etc/resolv.conf");
        if (*c.linkInto != '\0') {
            const std::string target = std::string(c.linkInto) + "/" +
                                       (std::string(c.linkInto) == "resolved" ? "stub-resolv.conf"
                                        : std::string(c.linkInto) == "etc"    ? "real.conf"
                                                                              : "resolv.conf");
            ASSERT_EQ(0, symlink(("../" + target).c_str(), file.c_str()));
            file = path(target);
        }
        writeFile(file, kTheirs);
        if (*c.manager != '\0') {
            installManager(c.manager);
        }

        ASSERT_EQ(0, run("bound", lease())) << m_errors;
        EXPECT_EQ(c.fileAfterBound, readFile(file));
        EXPECT_EQ(c.loggedAfterBound, readFile(path("resolver.log")));
        EXPECT_EQ(*c.linkInto != '\0', isLink(path("etc/resolv.conf"))) << "the link stays a link";
        struct stat info {};
        ASSERT_EQ(0, stat(file.c_str(), &info));
        EXPECT_EQ(0644u, info.st_mode & 0777u);

        // A renewal with the same lease changes nothing, in the file or the managers.
        const ino_t before = inodeOf(file);
        ASSERT_EQ(0, run("renew", lease())) << m_errors;
        EXPECT_EQ(before, inodeOf(file));
        EXPECT_EQ(c.loggedAfterBound, readFile(path("resolver.log")));

        ASSERT_EQ(0, run("deconfig", {"interface=wlan0"})) << m_errors;
        EXPECT_EQ(kTheirs, readFile(file));
        EXPECT_EQ(std::string(c.loggedAfterBound) + c.loggedAfterDeconfig, readFile(path("resolver.log")));
        EXPECT_EQ(*c.linkInto != '\0', isLink(path("etc/resolv.conf")));
        EXPECT_EQ("", readFile(path("state/resolv.wlan0"))) << "nothing of ours is left recorded";
        EXPECT_EQ("", m_errors);
    }
}

// What others write into the file meanwhile stays; ours go, also when the
// next lease brings other servers.
TEST_P(UdhcpcScriptTest, TheFileKeepsWhatOthersWroteMeanwhile) {
    writeFile(path("etc/resolv.conf"), kTheirs);
    ASSERT_EQ(0, run("bound", lease())) << m_errors;
    writeFile(path("etc/resolv.conf"), readFile(path("etc/resolv.conf")) + "options rotate\n");
    ASSERT_EQ(0, run("renew", lease({"dns=10.0.0.2", "domain="}))) << m_errors;
    EXPECT_EQ("nameserver 10.0.0.2\n" + std::string(kTheirs) + "options rotate\n",
              readFile(path("etc/resolv.conf")));
    // The held address keeps its servers through the client's first deconfiguration.
    ASSERT_EQ(0, run("deconfig", {"interface=wlan0"}, {"WIFI_CONNECT_HELD=10.0.0.5/24"})) << m_errors;
    EXPECT_NE(std::string::npos, readFile(path("etc/resolv.conf")).find("10.0.0.2"));
    ASSERT_EQ(0, run("leasefail", {"interface=wlan0"}, {"WIFI_CONNECT_HELD=10.0.0.5/24"})) << m_errors;
    EXPECT_EQ(std::string(kTheirs) + "options rotate\n", readFile(path("etc/resolv.conf")));
}

// A manager is told again only when the servers change, and then holds
// nothing of the lease before.
TEST_P(UdhcpcScriptTest, AManagerHearsOfNewServersOnly) {
    ASSERT_EQ(0, symlink("../resolved/stub-resolv.conf", path("etc/resolv.conf").c_str()));
    writeFile(path("resolved/stub-resolv.conf"), "nameserver 127.0.0.53\n");
    installManager("resolvectl");
    ASSERT_EQ(0, run("bound", lease())) << m_errors;
    ASSERT_EQ(0, run("renew", lease())) << m_errors;
    ASSERT_EQ(0, run("renew", lease({"dns=10.0.0.2", "domain="}))) << m_errors;
    EXPECT_EQ(
        "resolvectl dns wlan0 10.0.0.1 192.0.2.1\nresolvectl domain wlan0 lan\n"
        "resolvectl revert wlan0\nresolvectl dns wlan0 10.0.0.2\n",
        readFile(path("resolver.log")));
    EXPECT_EQ("nameserver 127.0.0.53\n", readFile(path("resolved/stub-resolv.conf")));
}

// The file is the link's target whatever its name: a shell's echo or awk's
// arguments would take a backslash or an "=" in it for something else.
TEST_P(UdhcpcScriptTest, TheLinksTargetIsEditedWhateverItsName) {
    const std::string target = path("etc/a=b\\c.conf");
    writeFile(target, kTheirs);
    ASSERT_EQ(0, symlink("a=b\\c.conf", path("etc/resolv.conf").c_str()));
    ASSERT_EQ(0, run("bound", lease())) << m_errors;
    EXPECT_EQ(kTheirsWithOurs, readFile(target));
    ASSERT_EQ(0, run("deconfig", {"interface=wlan0"})) << m_errors;
    EXPECT_EQ(kTheirs, readFile(target));
    EXPECT_TRUE(isLink(path("etc/resolv.conf")));
}

// Two interfaces, each with its lease record and its name servers: the
// deconfiguration of one keeps the other's.
TEST_P(UdhcpcScriptTest, EachInterfaceTouchesOnlyItsOwnRecords) {
    writeFile(path("etc/resolv.conf"), "options edns0\n");
    ASSERT_EQ(0, run("bound", lease())) << m_errors;
    ASSERT_EQ(0, run("bound", lease({"interface=eth1", "ip=10.1.0.5", "router=10.1.0.1", "dns=10.1.0.1",
                                     "domain=", "serverid=10.1.0.9", "lease=60"})))
        << m_errors;
    EXPECT_EQ("nameserver 10.1.0.1\nsearch lan\nnameserver 10.0.0.1\nnameserver 192.0.2.1\noptions edns0\n",
              readFile(path("etc/resolv.conf")));
    EXPECT_NE(std::string::npos, readFile(path("state/lease.wlan0")).find("serverid=10.0.0.9\n"));
    EXPECT_NE(std::string::npos, readFile(path("state/lease.eth1")).find("serverid=10.1.0.9\n"));

    ASSERT_EQ(0, run("deconfig", {"interface=wlan0"})) << m_errors;
    EXPECT_EQ("", readFile(path("state/lease.wlan0")));
    EXPECT_EQ(
        "interface=eth1\nip=10.1.0.5\nprefix=24\nrouter=10.1.0.1\ndns=10.1.0.1\nserverid=10.1.0.9\nlease="
        "60\n",
        readFile(path("state/lease.eth1")));
    EXPECT_EQ("nameserver 10.1.0.1\noptions edns0\n", readFile(path("etc/resolv.conf")));
}

// The lock of a script that was killed holding it does not keep the next
// one out.
TEST_P(UdhcpcScriptTest, ALockLeftByAKilledScriptIsTakenOver) {
    mkdir(path("state").c_str(), 0755);
    mkdir(path("state/resolv.lock").c_str(), 0755);
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    writeFile(path("state/resolv.lock/pid"), std::to_string(gone) + "\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, run("bound", lease())) << m_errors;
    // At once: a live holder's lock would be waited on for 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ("search lan\nnameserver 10.0.0.1\nnameserver 192.0.2.1\n", readFile(path("etc/resolv.conf")));
    struct stat info {};
    EXPECT_NE(0, stat(path("state/resolv.lock").c_str(), &info)) << "the lock goes with the edit";
}

TEST_P(UdhcpcScriptTest, ANameThatIsNoInterfaceMakesNoRecord) {
    mkdir(path("state").c_str(), 0755);
    for (const char* name : {"", "..", "../x", "a/b", "a b", "a:1", "0123456789abcdef"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(0, run("bound", lease({std::string("interface=") + name})));
        EXPECT_NE(std::string::npos, m_errors.find("not an interface name")) << m_errors;
        EXPECT_EQ("", readFile(path("ip.log")));
    }
    EXPECT_EQ("", readFile(path("x"))) << "nothing outside the state folder";
    EXPECT_EQ(0, run("bound", lease({"interface=012345678901234"}))) << m_errors << "15 bytes are a name";
}

// A server's words reach the resolver only as addresses and names.
TEST_P(UdhcpcScriptTest, ServerTextReachesTheResolverOnlyAsAddressesAndNames) {
    ASSERT_EQ(0, run("bound", lease({"dns=10.0.0.1 1.2.3.4.5 ../etc 010.0.0.1", "domain=lan * a;b"})))
        << m_errors;
    EXPECT_EQ("search lan\nnameserver 10.0.0.1\n", readFile(path("etc/resolv.conf")));
    for (const char* word : {"'1.2.3.4.5'", "'../etc'", "'010.0.0.1'", "'*'", "'a;b'"}) {
        EXPECT_NE(std::string::npos, m_errors.find(std::string("left out: ") + word)) << m_errors;
    }
}

// A router outside the lease's subnet (a /32 lease, say) is this network's
// way out all the same: the default route reaches it on the link, and the
// lease stands even when no route could be made.
TEST_P(UdhcpcScriptTest, ARouterOutsideTheSubnetIsReachedOnTheLink) {
    const struct {
        const char* mask;
        const char* router;
        bool isOutside;
        bool isOnlinkRefused;
    } cases[] = {
        {"24", "10.0.0.1", false, false}, {"8", "10.200.1.1", false, false}, {"0", "192.0.2.1", false, false},
        {"32", "10.0.0.1", true, false},  {"24", "10.0.1.1", true, false},   {"32", "10.0.0.1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.router) + " for 10.0.0.5/" + c.mask +
                     (c.isOnlinkRefused ? ", refused" : ""));
        unlink(path("ip.log").c_str());
        unlink(path("state/lease.wlan0").c_str());
        if (c.isOnlinkRefused) {
            writeFile(path("onlink-fails"), "");
        }
        ASSERT_EQ(0, run("bound", lease({std::string("mask=") + c.mask, std::string("router=") + c.router})))
            << m_errors;
        EXPECT_EQ("-4 addr flush dev wlan0\n-4 addr replace 10.0.0.5/" + std::string(c.mask) +
                      " dev wlan0\n-4 route replace default via " + c.router + " dev wlan0" +
                      (c.isOutside ? " onlink" : "") + "\n",
                  readFile(path("ip.log")));
        EXPECT_EQ(c.isOutside, m_errors.find(std::string("router ") + c.router + " is outside 10.0.0.5/" +
                                             c.mask) != std::string::npos)
            << m_errors;
        EXPECT_EQ(c.isOnlinkRefused, m_errors.find("applied without one") != std::string::npos) << m_errors;
        EXPECT_NE(std::string::npos,
                  readFile(path("state/lease.wlan0")).find("router=" + std::string(c.router)));
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, UdhcpcScriptTest, ::testing::Values("sh", "busybox"));

}  // namespace
