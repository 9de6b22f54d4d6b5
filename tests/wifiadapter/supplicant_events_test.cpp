// The supplicant's events on a connection of their own: they arrive without
// a wait, replies are not taken for events, a supplicant that stopped or
// restarted is told from one that is only stopped (frozen), and what is
// queued for a frozen one is read once it runs again.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "FakeSupplicant.h"
#include "SupplicantEvents.h"
#include "wpa_console.h"

namespace wctest {
namespace {

class SupplicantEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_supplicant.reset(new FakeSupplicant(m_dir.path()));
        wpa_console::setControlDirectory(m_dir.path().c_str());
        wpa_console::setReplyTimeout(2000);  // a bound, not a wait: replies come at once
    }

    void TearDown() override {
        m_events.close();
        m_supplicant.reset();
        wpa_console::setReplyTimeout(5000);
        wpa_console::setControlDirectory(nullptr);
    }

    // Reads events until `count` datagrams in all were heard (the server's
    // replies come from its own thread), for two seconds at most.
    std::vector<std::string> eventsUntilHeard(unsigned long count) {
        std::vector<std::string> events;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::string event;
        while (m_events.messagesHeard() < count && std::chrono::steady_clock::now() < deadline) {
            while (m_events.next(event)) {
                events.push_back(event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return events;
    }

    TempDir m_dir;
    std::unique_ptr<FakeSupplicant> m_supplicant;
    SupplicantEvents m_events;
};

TEST_F(SupplicantEventsTest, EventsArriveWithoutAWaitAndRepliesAreNoEvents) {
    std::string event;
    EXPECT_FALSE(m_events.next(event)) << "not attached";
    ASSERT_TRUE(m_events.attach());
    EXPECT_EQ(1u, m_supplicant->listenerCount());
    EXPECT_FALSE(m_events.next(event)) << "nothing has come";

    m_supplicant->sendEvent("CTRL-EVENT-SCAN-STARTED ");
    EXPECT_TRUE(m_events.isAlive());  // its PONG comes between the two events
    // The ATTACH's OK, the event, the PONG.
    EXPECT_EQ(std::vector<std::string>{"CTRL-EVENT-SCAN-STARTED "}, eventsUntilHeard(3));
    EXPECT_EQ(3u, m_events.messagesHeard());
    m_supplicant->sendEvent("CTRL-EVENT-NETWORK-NOT-FOUND");
    ASSERT_TRUE(m_events.next(event));
    EXPECT_EQ("CTRL-EVENT-NETWORK-NOT-FOUND", event);
    EXPECT_EQ(4u, m_events.messagesHeard());

    m_events.close();
    ASSERT_TRUE(m_supplicant->waitForCommands(3, std::chrono::seconds(2)));
    EXPECT_EQ("DETACH", m_supplicant->commands().back());
    EXPECT_EQ(0u, m_supplicant->listenerCount());
}

// The wait between a caller's polls: a reply does not end it, an event does
// and stays for next(); nothing to wait on ends it at once.
TEST_F(SupplicantEventsTest, AWaitEndsOnAnEventAndNotOnAReply) {
    EXPECT_FALSE(m_events.waitForEvent(1000)) << "not attached";
    ASSERT_TRUE(m_events.attach());
    const unsigned long heard = m_events.messagesHeard();
    ASSERT_TRUE(m_events.post("PING"));
    bool isEnded = false;
    for (int wait = 0; wait < 200 && m_events.messagesHeard() == heard; wait++) {
        isEnded = isEnded || m_events.waitForEvent(10);
    }
    EXPECT_EQ(heard + 1, m_events.messagesHeard()) << "the PONG is read while waiting";
    EXPECT_FALSE(isEnded) << "and does not end the wait";
    m_supplicant->sendEvent("CTRL-EVENT-SCAN-RESULTS ");
    EXPECT_TRUE(m_events.waitForEvent(2000));
    EXPECT_TRUE(m_events.waitForEvent(0)) << "the event is still there";
    std::string event;
    ASSERT_TRUE(m_events.next(event));
    EXPECT_EQ("CTRL-EVENT-SCAN-RESULTS ", event);
    EXPECT_FALSE(m_events.waitForEvent(0));
}

TEST_F(SupplicantEventsTest, ASupplicantThatStoppedOrRestartedIsNotTheOneAttachedTo) {
    ASSERT_TRUE(m_events.attach());
    m_supplicant.reset();
    EXPECT_FALSE(m_events.isAlive());
    EXPECT_FALSE(SupplicantEvents::isReachable());

    m_supplicant.reset(new FakeSupplicant(m_dir.path()));
    EXPECT_TRUE(SupplicantEvents::isReachable());
    EXPECT_FALSE(m_events.isAlive()) << "a new supplicant on the same socket never heard of us";
}

TEST_F(SupplicantEventsTest, AFrozenSupplicantGetsItsCommandsWhenItRunsAgain) {
    ASSERT_TRUE(m_events.attach());
    m_supplicant->setFrozen(true);
    EXPECT_TRUE(m_events.isAlive()) << "its socket is there";
    EXPECT_TRUE(m_events.post("REMOVE_NETWORK 4"));
    EXPECT_TRUE(SupplicantEvents::isReachable());

    // A second connection cannot attach: the answer does not come within the console's bound.
    SupplicantEvents other;
    wpa_console::setReplyTimeout(20);
    EXPECT_FALSE(other.attach());
    EXPECT_FALSE(other.isAttached());

    m_supplicant->setFrozen(false);
    ASSERT_TRUE(m_supplicant->waitForCommands(4, std::chrono::seconds(2)));
    const std::vector<std::string> commands = m_supplicant->commands();
    EXPECT_EQ((std::vector<std::string>{"ATTACH", "PING", "REMOVE_NETWORK 4", "ATTACH"}), commands);
}

TEST_F(SupplicantEventsTest, AFrozenSupplicantsQueueIsBounded) {
    ASSERT_TRUE(m_events.attach());
    m_supplicant->setFrozen(true);
    int queued = 0;
    while (queued < 100000 && m_events.post("PING")) {
        queued++;
    }
    EXPECT_LT(queued, 100000) << "the kernel keeps a bounded queue for a socket nobody reads";
    EXPECT_TRUE(m_events.isAlive()) << "a full queue is a supplicant that is there";
}

}  // namespace
}  // namespace wctest
