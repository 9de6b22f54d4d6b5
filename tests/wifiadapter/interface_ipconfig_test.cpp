// Reading the IPv4 configuration that the system applied to an interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FakeSupplicant.h"
#include "InterfaceIPConfig.h"

namespace wctest {
namespace {

std::string dottedQuad(const UINT8 address[4]) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

const char* const ROUTE_HEADING =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT              \n";

// Addresses in the table are little-endian hex: 0107A8C0 read from its last byte is C0 A8 07 01,
// or 192.168.7.1. A usable line has destination 00000000, the exact interface name (eth10 is not
// eth1) and both flag bits, 1 for up and 2 for gateway: 0003 passes, 0002 and 0001 do not. Metric
// 100 beats 600 although its line comes later.
TEST(InterfaceIPConfigTest, DefaultGatewayOfTheInterfaceFromTheRoutingTable) {
    const struct {
        const char* name;
        std::string table;
        bool found;
        const char* gateway;
    } cases[] = {
        {"gateway of eth1",
         std::string(ROUTE_HEADING) + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                      "eth1\t0007A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                      "eth1\t00000000\t0107A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
         true, "192.168.7.1"},
        {"lowest metric wins",
         std::string(ROUTE_HEADING) + "eth1\t00000000\t0207A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                                      "eth1\t00000000\t0307A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         true, "192.168.7.3"},
        {"a route that is down or has no gateway",
         std::string(ROUTE_HEADING) + "eth1\t00000000\t0107A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
                                      "eth1\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
         false, nullptr},
        {"only another interface",
         std::string(ROUTE_HEADING) + "eth10\t00000000\t0107A8C0\t0003\t0\t0\t0\t00000000\n", false, nullptr},
        {"malformed lines",
         std::string(ROUTE_HEADING) + "eth1\t00000000\tZZ\t0003\t0\t0\t0\t00000000\n" + "eth1\t00000000\n" +
             "eth1\t00000000\t1FFFFFFFFF\t0003\t0\t0\t0\t00000000\n" + "eth1 " + std::string(600, 'x') +
             "\t00000000\t0107A8C0\t0003\t0\t0\t0\t00000000\n",
         false, nullptr},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("route"), c.table);
        UINT8 gateway[4] = {9, 9, 9, 9};
        EXPECT_EQ(c.found, readDefaultGateway(dir.file("route").c_str(), "eth1", gateway));
        EXPECT_EQ(c.found ? c.gateway : "9.9.9.9", dottedQuad(gateway));
    }
    // A table that cannot be opened counts as "no gateway", not as a separate kind of error.
    UINT8 untouched[4] = {9, 9, 9, 9};
    EXPECT_FALSE(readDefaultGateway(dir.file("missing").c_str(), "eth1", untouched));
}

TEST(InterfaceIPConfigTest, FirstIPv4NameServerFromTheResolverConfiguration) {
    const struct {
        const char* name;
        std::string text;
        bool found;
        const char* server;
    } cases[] = {
        {"plain", "nameserver 192.168.7.1\n", true, "192.168.7.1"},
        {"comments, options and IPv6 first",
         "# nameserver 1.1.1.1\n; nameserver 2.2.2.2\nsearch lan\noptions ndots:1\nnameserver fe80::1\n"
         "  nameserver\t10.0.0.53  # local\nnameserver 8.8.8.8\n",
         true, "10.0.0.53"},
        {"last line without newline", "search lan\nnameserver 172.16.0.1", true, "172.16.0.1"},
        {"none usable", "nameserver\nnameserver 300.1.1.1\nnameservers 1.2.3.4\n", false, nullptr},
        {"overlong line hides nothing", std::string(700, '#') + "\nnameserver 9.8.7.6\n", true, "9.8.7.6"},
        {"empty", "", false, nullptr},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("resolv.conf"), c.text);
        UINT8 server[4] = {9, 9, 9, 9};
        EXPECT_EQ(c.found, readNameServer(dir.file("resolv.conf").c_str(), server));
        EXPECT_EQ(c.found ? c.server : "9.9.9.9", dottedQuad(server));
    }
}

TEST(InterfaceIPConfigTest, AddressesComeFromTheInterface) {
    UINT8 address[4] = {}, netmask[4] = {}, broadcast[4] = {};
    // An ASSERT, because after a failed read the comparisons below would just look at the zeros
    // set above.
    ASSERT_TRUE(readInterfaceAddresses("lo", address, netmask, broadcast)) << "the loopback has 127.0.0.1";
    EXPECT_EQ("127.0.0.1", dottedQuad(address));
    EXPECT_EQ("255.0.0.0", dottedQuad(netmask));

    UINT8 untouched[4] = {9, 9, 9, 9};
    // One array serves as all three outputs, so the single comparison below notices a write
    // through any of them.
    EXPECT_FALSE(readInterfaceAddresses("nosuchif0", untouched, untouched, untouched));
    EXPECT_EQ("9.9.9.9", dottedQuad(untouched));
}

}  // namespace
}  // namespace wctest
