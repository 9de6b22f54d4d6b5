// The IP configuration command: the lease, the gateway check and the record,
// traced under the caller's names, against the scripted DHCP client.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EngineNames.h"
#include "IPConfigCommand.h"
#include "InterfaceIPConfig.h"
#include "Logger.h"
#include "TempDir.h"
#include "TestDoubles.h"

namespace wctest {
namespace {

// Runs the IP configuration command against a scripted DHCP client and small routing and resolver
// files, and checks the result, the filled record and the log. The fixture writes the files, and
// sources() points the command at them together with an interface name. Before each case the DHCP
// double is reset and the record is filled with 0xAB, so leftovers from an earlier case cannot
// pass for fresh values. The last test looks at the system's own sources instead, which follow the
// engine's current interface name.
const ip_config_command::TraceNames NAMES = {"Other::renew", "Other::gateway"};

// The begin and end marks of one step with nothing between them, so an extra line logged inside
// the step fails the comparison.
std::string traced(const std::string& name) {
    return "\n" + name + " begin. \n \n\n" + name + " end. \n \n";
}

// The array parameter is really a pointer: the caller must supply at least four bytes.
std::string dottedQuad(const UINT8 address[4]) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

class IPConfigCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        wcdouble::resetDhcp();
        writeFile(m_files.file("route"),
                  "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                  "lo\t00000000\t0107A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                  "wcnone0\t00000000\t0207A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n");
        writeFile(m_files.file("resolv"), "search lan\nnameserver 192.168.7.53\n");
        m_route = m_files.file("route");
        m_resolv = m_files.file("resolv");
        memset(&m_config, 0xAB, sizeof(m_config));
    }
    // The log is closed while the temporary working folder still exists; the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override { Logger::Close(); }

    // The result holds bare pointers into m_route and m_resolv. The paths are members for that
    // reason: pointers into temporary strings would dangle as soon as this returns.
    ip_config_command::Sources sources(const char* ifname) const {
        return ip_config_command::Sources{ifname, m_route.c_str(), m_resolv.c_str()};
    }
    std::string log() const { return readFile(m_workDir.path() + "/data/log.txt"); }

    ScopedWorkingDir m_workDir;
    TempDir m_files;
    std::string m_route;
    std::string m_resolv;
    WiFiIPConfig m_config;
};

TEST_F(IPConfigCommandTest, TheStepsInOrderUnderTheCallersNames) {
    const struct {
        const char* name;
        bool hasLease;
        BOOL isInfrastructure;
        WiFiCmdResult result;
        std::string log;
    } cases[] = {
        {"a lease on an infrastructure network", true, TRUE, WIFICMD_SUCCESS,
         traced("Other::renew") + "connectResult: 0 \n" + traced("Other::gateway")},
        {"a lease on an ad hoc network: no gateway", true, FALSE, WIFICMD_SUCCESS,
         traced("Other::renew") + "connectResult: 0 \n"},
        {"no lease", false, TRUE, WIFICMD_FAILED, traced("Other::renew") + "connectResult: 1 \n"},
        {"no lease, ad hoc", false, FALSE, WIFICMD_FAILED, traced("Other::renew") + "connectResult: 1 \n"},
    };
    for (const auto& c : cases) {
        wcdouble::resetDhcp();
        wcdouble::dhcp().renewResult = c.hasLease;
        memset(&m_config, 0xAB, sizeof(m_config));
        // The log grows from case to case, so its size is noted here and only the part added after
        // it is compared.
        const std::size_t mark = log().size();
        dhcp_console console;

        EXPECT_EQ(c.result,
                  ip_config_command::run(console, c.isInfrastructure, NAMES, sources("lo"), m_config))
            << c.name;
        EXPECT_EQ(c.log, log().substr(mark)) << c.name;
        // One renewal per run, also when it fails: the command does not try again by itself. The
        // reset at the top of the loop keeps the count to this case.
        EXPECT_EQ(1, wcdouble::dhcp().renewCalls) << c.name;
        if (c.hasLease) {
            EXPECT_TRUE(m_config.m_IsDHCP) << c.name;
            // Holds for the ad hoc case too: what is left out there is the gateway step in the
            // log, not the gateway in the record.
            EXPECT_EQ("192.168.7.1", dottedQuad(m_config.m_DefaultGatewayIP)) << c.name;
        } else {
            WiFiIPConfig untouched;
            memset(&untouched, 0xAB, sizeof(untouched));
            // Comparing raw bytes, padding included, works because both records were filled by the
            // same memset.
            EXPECT_EQ(0, memcmp(&untouched, &m_config, sizeof(m_config)))
                << c.name << ": the record untouched";
        }
    }
}

TEST_F(IPConfigCommandTest, TheRecordComesFromTheSystemAndTheLease) {
    const struct {
        const char* name;
        const char* ifname;
        bool hasServer;
        bool hasFiles;
        WiFiCmdResult result;
        const char* address;
        const char* gateway;
        const char* dns;
        const char* server;
    } cases[] = {
        {"an interface with an address", "lo", true, true, WIFICMD_SUCCESS, "127.0.0.1", "192.168.7.1",
         "192.168.7.53", "192.168.7.254"},
        {"an interface without one: the rest still read", "wcnone0", true, true, WIFICMD_FAILED, "0.0.0.0",
         "192.168.7.2", "192.168.7.53", "192.168.7.254"},
        {"no server recorded", "lo", false, true, WIFICMD_SUCCESS, "127.0.0.1", "192.168.7.1", "192.168.7.53",
         "0.0.0.0"},
        {"no routing table, no resolver", "lo", true, false, WIFICMD_SUCCESS, "127.0.0.1", "0.0.0.0",
         "0.0.0.0", "192.168.7.254"},
    };
    // A path in the temporary folder at which no file is written. It lives outside the loop
    // because the sources keep only a pointer to its text.
    const std::string missing = m_files.file("missing");
    for (const auto& c : cases) {
        wcdouble::resetDhcp();
        wcdouble::dhcp().hasServer = c.hasServer;
        const UINT8 server[4] = {192, 168, 7, 254};
        memcpy(wcdouble::dhcp().server, server, 4);
        ip_config_command::Sources from = sources(c.ifname);
        if (!c.hasFiles) {
            from.m_pRouteFile = missing.c_str();
            from.m_pResolvFile = missing.c_str();
        }
        memset(&m_config, 0xAB, sizeof(m_config));

        EXPECT_EQ(c.result, ip_config_command::readConfig(from, m_config)) << c.name;
        EXPECT_TRUE(m_config.m_IsDHCP) << c.name;
        EXPECT_EQ(c.address, dottedQuad(m_config.m_IPAddress)) << c.name;
        EXPECT_EQ(c.gateway, dottedQuad(m_config.m_DefaultGatewayIP)) << c.name;
        // Comes from the "nameserver" line; the "search" line before it has to be skipped.
        EXPECT_EQ(c.dns, dottedQuad(m_config.m_DnsIP)) << c.name;
        EXPECT_EQ(c.server, dottedQuad(m_config.m_DHCPIP)) << c.name;
        EXPECT_EQ(0, wcdouble::dhcp().renewCalls) << c.name << ": reading renews nothing";
    }
    // Checked once after the loop, so it covers all the cases together.
    EXPECT_EQ("", log()) << "reading writes no trace";
}

// The interface as the engine names it at the time of the command, not at start-up.
TEST_F(IPConfigCommandTest, TheSystemsSourcesFollowTheEnginesInterface) {
    // Kept as a copy so that the name can be put back at the end; it belongs to the engine and
    // outlasts this test.
    const std::string before = EngineInterfaceName();
    ASSERT_TRUE(SetEngineInterfaceName("wlan7"));
    const ip_config_command::Sources renamed = ip_config_command::systemSources();
    // These checks are EXPECT, so a mismatch still lets the test reach the last line and restore
    // the name.
    EXPECT_STREQ("wlan7", renamed.m_pInterface);
    EXPECT_STREQ(IPCONFIG_ROUTE_FILE, renamed.m_pRouteFile);
    EXPECT_STREQ(IPCONFIG_RESOLV_FILE, renamed.m_pResolvFile);
    EXPECT_TRUE(SetEngineInterfaceName(before.c_str()));
}

}  // namespace
}  // namespace wctest
