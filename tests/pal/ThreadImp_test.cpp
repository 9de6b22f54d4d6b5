#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ThreadImp.h"
#include "ThreadWait.h"

namespace {

using wctest::asRoutine;
using wctest::waitUntil;

// ThreadImp that can wake its own condition without an Unlock, as a
// spurious wake-up would.
class NudgeableThread : public ThreadImp {
public:
    void Nudge() {
        pthread_mutex_lock(&m_LockMutex);
        pthread_cond_broadcast(&m_LockCond);
        pthread_mutex_unlock(&m_LockMutex);
    }
};

struct Worker {
    ThreadImp* pThread = nullptr;
    std::atomic<int> runs{0};
    std::atomic<bool> parking{false};
    std::atomic<int> lockResult{-1};
    std::atomic<bool> token{false};  // set by the test just before it wakes the worker
    std::atomic<bool> sawToken{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> pastExit{false};
};

// Wakes a parked worker and waits for its end. FALSE when the first Unlock
// did not reach it (the worker is then freed all the same).
bool wakeAndWait(ThreadImp& t, Worker& w) {
    t.Unlock();
    const bool woken = waitUntil([&] { return w.finished.load(); });
    while (!w.finished) {
        t.Unlock();
        std::this_thread::yield();
    }
    return woken && t.WaitThread(0);
}

// Parks in Lock and notes what it found when woken.
void* parkOnce(void* p) {
    Worker* w = static_cast<Worker*>(p);
    w->runs++;
    w->parking = true;
    w->lockResult = w->pThread->Lock();
    w->sawToken = w->token.load();
    w->finished = true;
    return nullptr;
}

void* returnAtOnce(void* p) {
    static_cast<Worker*>(p)->runs++;
    return nullptr;
}

void* exitEarly(void* p) {
    Worker* w = static_cast<Worker*>(p);
    w->runs++;
    w->pThread->ExitThread();
    w->pastExit = true;
    return nullptr;
}

void* runUntilReleased(void* p) {
    Worker* w = static_cast<Worker*>(p);
    while (!w->release) {
        std::this_thread::yield();
    }
    w->finished = true;
    return nullptr;
}

TEST(ThreadImp, StartExistWaitAndStartAgain) {
    ThreadImp t;
    Worker w;
    w.pThread = &t;
    EXPECT_FALSE(t.IsBusy());
    EXPECT_EQ(t.Lock(), 0) << "no thread started yet";

    ASSERT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(t.IsBusy()) << "the worker cannot end before it is woken";
    EXPECT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &w), THREAD_EXIST);
    EXPECT_EQ(t.Lock(), 0) << "only the object's own thread may park";

    EXPECT_TRUE(wakeAndWait(t, w)) << "the Unlock was lost";
    EXPECT_EQ(w.lockResult, 1);
    EXPECT_FALSE(t.IsBusy());
    EXPECT_EQ(w.runs, 1) << "THREAD_EXIST must start nothing";

    // The same object runs a second thread.
    w.finished = false;
    ASSERT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(wakeAndWait(t, w));
    EXPECT_EQ(w.runs, 2);
}

// A timeout, however short, does not end the wait before the thread ends.
TEST(ThreadImp, WaitIgnoresItsTimeout) {
    ThreadImp t;
    Worker w;
    ASSERT_EQ(t.CreateThread(asRoutine(runUntilReleased), 0, &w), THREAD_SUCCESS);
    std::thread releaser([&] {
        for (int i = 0; i < 50000; i++) {
            std::this_thread::yield();
        }
        w.release = true;
    });
    EXPECT_TRUE(t.WaitThread(1));
    EXPECT_TRUE(w.finished) << "WaitThread returned before the thread ended";
    releaser.join();
}

// Lock waits for Unlock: neither a spurious wake-up nor time ends it.
TEST(ThreadImp, ParkedWorkerWaitsForUnlock) {
    NudgeableThread t;
    Worker w;
    w.pThread = &t;
    ASSERT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &w), THREAD_SUCCESS);
    ASSERT_TRUE(waitUntil([&] { return w.parking.load(); }));
    for (int i = 0; i < 1000; i++) {
        t.Nudge();
        std::this_thread::yield();
    }
    EXPECT_FALSE(w.finished) << "Lock ended without an Unlock";
    EXPECT_TRUE(t.IsBusy());

    w.token = true;
    EXPECT_TRUE(wakeAndWait(t, w)) << "the Unlock was lost";
    EXPECT_EQ(w.lockResult, 1);
    EXPECT_TRUE(w.sawToken) << "Lock returned before the Unlock";
}

TEST(ThreadImp, UnlockBeforeLockIsKept) {
    ThreadImp t;
    Worker w;
    w.pThread = &t;
    EXPECT_EQ(t.Unlock(), 0);
    ASSERT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &w), THREAD_SUCCESS);
    const bool ended = waitUntil([&] { return w.finished.load(); });
    EXPECT_TRUE(ended) << "the Unlock given before Lock was lost";
    while (!w.finished) {
        t.Unlock();  // let the worker go so that the test can end
        std::this_thread::yield();
    }
    EXPECT_TRUE(t.WaitThread(0));
    EXPECT_EQ(w.lockResult, 1);
}

// A thread that has returned counts as ended even though nobody joined it.
TEST(ThreadImp, EndedThreadIsNotBusy) {
    ThreadImp t;
    Worker w;
    ASSERT_EQ(t.CreateThread(asRoutine(returnAtOnce), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(waitUntil([&] { return !t.IsBusy(); })) << "IsBusy still TRUE after the routine returned";
    EXPECT_TRUE(t.WaitThread(0));
    ASSERT_EQ(t.CreateThread(asRoutine(returnAtOnce), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(t.WaitThread(0));
    EXPECT_EQ(w.runs, 2);
}

TEST(ThreadImp, ExitThreadDetachesAndEndsTheWorker) {
    ThreadImp t;
    Worker w;
    w.pThread = &t;
    ASSERT_EQ(t.CreateThread(asRoutine(exitEarly), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(waitUntil([&] { return !t.IsBusy(); }));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(t.WaitThread(0)) << "a detached thread cannot be joined";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in joining: 22\n");
    EXPECT_EQ(w.runs, 1);
    EXPECT_FALSE(w.pastExit) << "ExitThread returned";
}

TEST(ThreadImp, WaitWithoutThreadReportsTheError) {
    ThreadImp t;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(t.WaitThread(100));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in joining: 3\n");
}

// Sizes the library refuses leave its default stack; the thread runs.
TEST(ThreadImp, RefusedStackSizeKeepsTheDefault) {
    for (INT32 stackSize : {0, 1, 1 << 20}) {
        ThreadImp t;
        Worker w;
        ASSERT_EQ(t.CreateThread(asRoutine(returnAtOnce), stackSize, &w), THREAD_SUCCESS) << stackSize;
        EXPECT_TRUE(t.WaitThread(0)) << stackSize;
        EXPECT_EQ(w.runs, 1) << stackSize;
    }
}

// A negative size becomes a stack no memory can hold: creation fails, and
// the object stays ready for the next thread.
TEST(ThreadImp, FailedCreationStartsNothing) {
    ThreadImp t;
    Worker w;
    EXPECT_EQ(t.CreateThread(asRoutine(returnAtOnce), -1, &w), THREAD_ERROR);
    EXPECT_FALSE(t.IsBusy());
    EXPECT_EQ(t.Lock(), 0);
    ASSERT_EQ(t.CreateThread(asRoutine(returnAtOnce), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(t.WaitThread(0));
    EXPECT_EQ(t.CreateThread(asRoutine(returnAtOnce), -1, &w), THREAD_ERROR);
    EXPECT_FALSE(t.IsBusy());
    EXPECT_EQ(w.runs, 1);
}

// A worker that deletes its own object and returns: nothing touches the
// object afterwards, and the thread's resources are released.
void* deleteOwnObject(void* p) {
    Worker* w = static_cast<Worker*>(p);
    w->runs++;
    delete w->pThread;
    w->finished = true;
    return nullptr;
}

TEST(ThreadImp, WorkerDeletesItsOwnObject) {
    Worker w;
    w.pThread = new ThreadImp;
    ASSERT_EQ(w.pThread->CreateThread(asRoutine(deleteOwnObject), 0, &w), THREAD_SUCCESS);
    EXPECT_TRUE(waitUntil([&] { return w.finished.load(); }));
    EXPECT_EQ(w.runs, 1);
}

// Marks the moment the object's destruction begins.
class WatchedThread : public ThreadImp {
public:
    explicit WatchedThread(std::atomic<bool>& destroying) : m_destroying(destroying) {}
    ~WatchedThread() override { m_destroying = true; }

private:
    std::atomic<bool>& m_destroying;
};

TEST(ThreadImp, DestroyWhileRunningWaitsForTheEnd) {
    std::atomic<bool> destroying{false};
    Worker w;
    ThreadImp* t = new WatchedThread(destroying);
    ASSERT_EQ(t->CreateThread(asRoutine(runUntilReleased), 0, &w), THREAD_SUCCESS);

    std::thread releaser([&] {
        waitUntil([&] { return destroying.load(); });
        for (int i = 0; i < 1000; i++) {
            std::this_thread::yield();
        }
        w.release = true;
    });
    delete t;
    EXPECT_TRUE(w.finished) << "the destructor returned while the thread still ran";
    releaser.join();
}

}  // namespace
