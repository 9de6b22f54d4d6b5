/*
 * Checks that an HttpImp borrows its application pointer and that TerminateRequest tells whether
 * it cancelled a request. The requests here are separate objects never handed to HttpImp, so the
 * two meet only through state that HttpAsyncRequest shares between its objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HttpAsyncRequest.h"
#include "HttpImp.h"
#include "MainApp.h"

namespace {

class HttpImpProbe : public HttpImp {
public:
    using HttpImp::HttpImp;
    MainApp* App() const { return m_pMainApp; }
};

TEST(HttpImp, KeepsButDoesNotOwnTheApplication) {
    MainApp* app = new MainApp();
    {
        HttpImpProbe http(app);
        EXPECT_EQ(http.App(), app);
    }
    delete app;  // a second release would show under AddressSanitizer
}

TEST(HttpImp, TerminateWithNothingRunningAnswersWhatCancelAnswers) {
    HttpImp http(nullptr);
    EXPECT_EQ(http.TerminateRequest(), HttpAsyncRequest::CancelRequest());
    EXPECT_FALSE(http.TerminateRequest());
}

// The request works on its own thread until it sees that it was cancelled.
TEST(HttpImp, TerminateCancelsTheRunningRequest) {
    HttpImp http(nullptr);
    HttpAsyncRequest request;
    ASSERT_TRUE(request.Begin());
    HttpAsyncRequest other;
    EXPECT_FALSE(other.Begin()) << "one request at a time";

    std::atomic<bool> stopped{false};
    std::thread worker([&] {
        while (!request.IsCancelled()) {
            std::this_thread::yield();
        }
        // Until End runs, the slot stays taken even though the request is cancelled; the later
        // Begin of the other request relies on it.
        request.End();
        stopped = true;
    });
    EXPECT_TRUE(http.TerminateRequest());
    worker.join();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(http.TerminateRequest()) << "nothing left to cancel";

    ASSERT_TRUE(other.Begin());
    // The cancellation that stopped the first request must not carry over to the next one.
    EXPECT_FALSE(other.IsCancelled());
    EXPECT_TRUE(http.TerminateRequest());
    EXPECT_FALSE(http.TerminateRequest()) << "already cancelled";
    EXPECT_TRUE(other.IsCancelled());
}

}  // namespace
