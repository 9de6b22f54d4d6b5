/*
 * Checks what a disassociate request looks like when it reaches the driver, and how a refused one
 * is reported. The fixture resets the global fake driver and the scripted console before each
 * test. The adapter's call then leaves its request, name, length, flags and count in g_driver,
 * where the expectations read them.
 */
#include <gtest/gtest.h>
#include <iwlib.h>

#include <cerrno>
#include <string>

#include "FakeSupplicant.h"
#include "FakeWirelessDriver.h"
#include "Logger.h"
#include "TestDoubles.h"
#include "WiFiCardAdapterImp.h"

// The real disassociate() on an adapter whose console is the scripted double;
// the request itself goes to the fake driver.
namespace {

using wctest::g_driver;

class Disassociate : public ::testing::Test {
protected:
    Disassociate() {
        g_driver = wctest::WirelessDriver();
        wcdouble::resetWext();
    }
    ~Disassociate() override { Logger::Close(); }

    // The destructor body runs before this member is destroyed, so the log is closed while the
    // scoped directory is still in place.
    wctest::ScopedWorkingDir m_work;
};

TEST_F(Disassociate, SendsAnEmptyEssidWithoutFlags) {
    for (bool isFound : {true, false}) {  // without a device name it still means eth1
        wcdouble::wext().isInterface = isFound;
        WiFiCardAdapterImp adapter;
        // Cleared after the adapter is built, so the 1 expected below counts only what
        // disassociate() itself sends.
        g_driver.count = 0;
        EXPECT_EQ(WIFICMD_SUCCESS, adapter.disassociate());
        EXPECT_EQ(1, g_driver.count);
        EXPECT_EQ(static_cast<unsigned long>(SIOCSIWESSID), g_driver.request);
        EXPECT_EQ(0u, g_driver.length);
        EXPECT_EQ(0u, g_driver.flags);
        EXPECT_EQ("eth1", std::string(g_driver.name));
    }
}

TEST_F(Disassociate, RefusalIsAFailureWithALogLine) {
    WiFiCardAdapterImp adapter;
    g_driver.result = -1;
    g_driver.error = ENODEV;
    EXPECT_EQ(WIFICMD_FAILED, adapter.disassociate());
    Logger::Close();
    const std::string log = wctest::readFile("data/log.txt");
    EXPECT_NE(std::string::npos,
              log.find("WiFiCardAdapterImp::disassociate: SIOCSIWESSID on eth1 failed: No such device\n"))
        << log;
}

}  // namespace
