// Two callers at once on one ThreadImp, as the engine's worker threads have
// them: the worker asks about itself, parks or exits while the engine starts,
// waits for or deletes the object. Each row runs many rounds. The program is
// linked with wrappers of the thread library (-Wl,--wrap): join and tryjoin
// linger to widen the windows, a join of a thread that has detached itself is
// counted instead of made, and the waits of Lock are counted.
#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ThreadImp.h"
#include "ThreadWait.h"

extern "C" {
int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg);
int __real_pthread_join(pthread_t thread, void** result);
int __real_pthread_tryjoin_np(pthread_t thread, void** result);
int __real_pthread_detach(pthread_t thread);
int __real_pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex);
}

namespace {

// Yields that each wrapped call spends before it acts.
std::atomic<int> g_joinLinger{0};
std::atomic<int> g_probeLinger{0};

std::atomic<int> g_joinsStarted{0};

// Threads whose identifiers are dead: detached, or joined already. Joining
// one again is undefined (it may hang or free memory twice), so the wrappers
// count such a join and refuse it.
struct Released {
    pthread_t thread;
    int error;  // what a refused join answers: EINVAL detached, ESRCH joined
};
std::mutex g_releasedMutex;
std::vector<Released> g_released;
std::atomic<int> g_joinsOfDetached{0};
std::atomic<int> g_joinsOfJoined{0};

// Waits on this condition are counted: they show a thread parked in Lock.
std::atomic<pthread_cond_t*> g_watchedCond{nullptr};
std::atomic<int> g_watchedWaits{0};

void linger(const std::atomic<int>& yields) {
    for (int i = yields.load(); i > 0; i--) {
        sched_yield();
    }
}

void release(pthread_t thread, int error) {
    std::lock_guard<std::mutex> lock(g_releasedMutex);
    g_released.push_back({thread, error});
}

// 0 when the thread may be joined, else the error that refuses it.
int refusal(pthread_t thread) {
    std::lock_guard<std::mutex> lock(g_releasedMutex);
    for (const Released& r : g_released) {
        if (pthread_equal(r.thread, thread)) {
            (r.error == EINVAL ? g_joinsOfDetached : g_joinsOfJoined)++;
            return r.error;
        }
    }
    return 0;
}

}  // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                                     void* arg) {
    size_t known;
    {
        std::lock_guard<std::mutex> lock(g_releasedMutex);
        known = g_released.size();
    }
    const int rc = __real_pthread_create(thread, attr, start, arg);
    if (rc == 0) {
        // A new thread may take over the identifier of one that has ended;
        // it may also have detached itself already.
        std::lock_guard<std::mutex> lock(g_releasedMutex);
        const auto old = std::remove_if(g_released.begin(), g_released.begin() + known,
                                        [&](const Released& r) { return pthread_equal(r.thread, *thread); });
        g_released.erase(old, g_released.begin() + known);
    }
    return rc;
}

extern "C" int __wrap_pthread_join(pthread_t thread, void** result) {
    g_joinsStarted++;
    linger(g_joinLinger);
    if (const int error = refusal(thread)) {
        return error;
    }
    const int rc = __real_pthread_join(thread, result);
    if (rc == 0) {
        release(thread, ESRCH);
    }
    return rc;
}

extern "C" int __wrap_pthread_tryjoin_np(pthread_t thread, void** result) {
    linger(g_probeLinger);
    if (const int error = refusal(thread)) {
        return error;
    }
    const int rc = __real_pthread_tryjoin_np(thread, result);
    if (rc == 0) {
        release(thread, ESRCH);
    }
    return rc;
}

extern "C" int __wrap_pthread_detach(pthread_t thread) {
    release(thread, EINVAL);
    return __real_pthread_detach(thread);
}

extern "C" int __wrap_pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    if (cond == g_watchedCond.load()) {
        g_watchedWaits++;
    }
    return __real_pthread_cond_wait(cond, mutex);
}

namespace {

using wctest::asRoutine;
using wctest::waitUntil;

// The processors the program may use, read before anything is pinned.
const cpu_set_t g_processCpus = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    return set;
}();

// Puts the two sides of a race on different processors, so that both run at
// once; on a single processor it does nothing.
void pinTo(int index) {
    if (CPU_COUNT(&g_processCpus) < 2) {
        return;
    }
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (CPU_ISSET(cpu, &g_processCpus) && seen++ == index % CPU_COUNT(&g_processCpus)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
            return;
        }
    }
}

struct Worker {
    ThreadImp* pThread = nullptr;
    bool exitThread = false;  // ends through ExitThread rather than by returning
    int cpu = 1;
    int pauseYields = 0;  // between two questions about itself
    int joinsBefore = 0;
    std::atomic<int> runs{0};
    std::atomic<int> ended{0};
    std::atomic<long> polls{0};
    std::atomic<int> selfNotBusy{0};
    std::atomic<bool> stop{false};
    std::atomic<int> lockResult{-1};
    std::atomic<int> waitResult{-1};
    std::atomic<bool> lastTouchDone{false};
    std::atomic<bool> unwound{false};
    pthread_t self{};
};

// Calls that may meet the object's destruction are made without virtual
// dispatch: the destructor rewrites the vtable pointer, and the call itself,
// not its dispatch, is what the rows look at.

// Asks the object about itself between short pieces of work until told to stop.
void* pollItself(void* p) {
    Worker* w = static_cast<Worker*>(p);
    pinTo(w->cpu);
    w->runs++;
    while (!w->stop) {
        if (!w->pThread->ThreadImp::IsBusy()) {
            w->selfNotBusy++;
        }
        w->polls++;
        for (int i = 0; i < w->pauseYields; i++) {
            sched_yield();
        }
    }
    w->lastTouchDone = true;
    w->ended++;
    return nullptr;
}

// Set while the worker's stack unwinds, through ExitThread as well.
struct Unwinding {
    Worker* w;
    ~Unwinding() { w->unwound = true; }
};

// Runs until told to stop, then ends as the row says.
void* endOnStop(void* p) {
    Worker* w = static_cast<Worker*>(p);
    pinTo(w->cpu);
    Unwinding unwinding{w};
    const std::string network = "Café Zürich, guest network";  // a frame with something to free
    w->runs++;
    while (!w->stop) {
        std::this_thread::yield();
    }
    w->ended++;
    if (w->exitThread) {
        w->pThread->ThreadImp::ExitThread();
    }
    return nullptr;
}

void* parkOnce(void* p) {
    Worker* w = static_cast<Worker*>(p);
    w->runs++;
    w->lockResult = w->pThread->Lock();
    w->ended++;
    return nullptr;
}

// Parks in Lock, where the row cancels it.
void* parkUntilCancelled(void* p) {
    Worker* w = static_cast<Worker*>(p);
    Unwinding unwinding{w};
    w->self = pthread_self();
    w->runs++;
    w->lockResult = w->pThread->Lock();
    w->ended++;
    return nullptr;
}

// Deletes its own object once the engine has begun to wait for it, a few
// yields later in some rounds than in others.
void* deleteItselfWhileWaitedFor(void* p) {
    Worker* w = static_cast<Worker*>(p);
    pinTo(w->cpu);
    w->runs++;
    while (g_joinsStarted == w->joinsBefore) {
        std::this_thread::yield();
    }
    for (int i = 0; i < w->pauseYields; i++) {
        sched_yield();
    }
    delete w->pThread;
    w->ended++;
    return nullptr;
}

// Waits for its own end once the engine has begun to wait for it.
void* waitForItself(void* p) {
    Worker* w = static_cast<Worker*>(p);
    while (g_joinsStarted == w->joinsBefore) {
        std::this_thread::yield();
    }
    w->waitResult = w->pThread->WaitThread(0);
    w->ended++;
    return nullptr;
}

void spin(int yields) {
    for (int i = 0; i < yields; i++) {
        sched_yield();
    }
}

// Tells the worker to stop the moment the object's destruction begins, and
// lets the given number of yields pass before the rest of it.
class WatchedThread : public ThreadImp {
public:
    explicit WatchedThread(std::atomic<bool>& destroying, int delay = 0)
        : m_destroying(destroying), m_delay(delay) {}
    ~WatchedThread() override {
        m_destroying = true;
        spin(m_delay);
    }

private:
    std::atomic<bool>& m_destroying;
    int m_delay;
};

// Makes the waits of Lock visible to the condition wrapper.
class ParkWatchedThread : public ThreadImp {
public:
    ParkWatchedThread() { g_watchedCond = &m_LockCond; }
    ~ParkWatchedThread() override { g_watchedCond = nullptr; }
};

// A deleted object's memory is made inaccessible instead of freed, so that a
// touch after the delete faults in every build, not only under a sanitizer.
class GuardedThread : public ThreadImp {
public:
    static void* operator new(std::size_t size) {
        void* p = mmap(nullptr, pages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return p;
    }
    // Never unmapped: no later object may take the place.
    static void operator delete(void* p, std::size_t size) { mprotect(p, pages(size), PROT_NONE); }

private:
    static std::size_t pages(std::size_t size) {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return (size + page - 1) / page * page;
    }
};

// Runs `call` on a thread of its own and waits for it within the bound. A call
// that does not return is stuck for good: the program ends there.
void returnsOrEnd(const std::string& what, const std::function<void()>& call) {
    std::atomic<bool> done{false};
    std::thread caller([&] {
        call();
        done = true;
    });
    if (!waitUntil([&] { return done.load(); })) {
        ADD_FAILURE() << what << " never returned";
        fflush(stdout);
        _exit(1);
    }
    caller.join();
}

// An engine thread of its own, so that the row can cancel it.
struct Waiter {
    ThreadImp* pThread = nullptr;
    std::atomic<bool> calling{false};
    std::atomic<int> result{-1};
    pthread_t thread{};

    static void* run(void* p) {
        Waiter* self = static_cast<Waiter*>(p);
        self->calling = true;
        self->result = self->pThread->WaitThread(0);
        return nullptr;
    }
};

class ThreadImpRace : public testing::Test {
protected:
    void SetUp() override {
        pthread_getaffinity_np(pthread_self(), sizeof(m_engineCpus), &m_engineCpus);
        pinTo(0);
        g_joinsOfDetached = 0;
        g_joinsOfJoined = 0;
    }
    void TearDown() override {
        EXPECT_EQ(g_joinsOfDetached, 0) << "joined a thread that had detached itself";
        EXPECT_EQ(g_joinsOfJoined, 0) << "joined a thread that had been joined already";
        g_joinLinger = 0;
        g_probeLinger = 0;
        pthread_setaffinity_np(pthread_self(), sizeof(m_engineCpus), &m_engineCpus);
    }

    cpu_set_t m_engineCpus;
};

// The worker's own IsBusy must not make the object look free: every
// CreateThread while it runs answers THREAD_EXIST.
TEST_F(ThreadImpRace, CreateWhileTheWorkerAsksAboutItself) {
    g_probeLinger = 20;
    const int ROUNDS = 150;
    const int TRIES = 20;
    int secondStarts = 0;
    int failedWaits = 0;
    int selfNotBusy = 0;
    testing::internal::CaptureStdout();
    for (int round = 0; round < ROUNDS; round++) {
        ThreadImp t;
        Worker w;
        w.pThread = &t;
        w.pauseYields = 3;  // leaves the engine its turns
        ASSERT_EQ(t.CreateThread(asRoutine(pollItself), 0, &w), THREAD_SUCCESS);
        ASSERT_TRUE(waitUntil([&] { return w.polls > 0; }));
        int started = 1;
        for (int i = 0; i < TRIES; i++) {
            if (t.CreateThread(asRoutine(pollItself), 0, &w) != THREAD_EXIST) {
                started++;
            }
        }
        w.stop = true;
        failedWaits += t.WaitThread(0) ? 0 : 1;
        // A thread that the object no longer knows must still end before w goes.
        ASSERT_TRUE(waitUntil([&] { return w.ended == started; }));
        secondStarts += started - 1;
        selfNotBusy += w.selfNotBusy;
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(secondStarts, 0) << "CreateThread started a thread beside a running one";
    EXPECT_EQ(failedWaits, 0);
    EXPECT_EQ(printed.substr(0, 200), "");
    EXPECT_EQ(selfNotBusy, 0) << "the running worker was told it is not busy";
}

// While the engine waits, another engine thread asks whether the worker runs:
// the wait succeeds and no answer says "not busy" before the worker's end.
TEST_F(ThreadImpRace, AskingWhileTheEngineWaits) {
    g_probeLinger = 20;
    g_joinLinger = 20;
    const int ROUNDS = 150;
    std::atomic<int> notBusyWhileAlive{0};
    int failedWaits = 0;
    testing::internal::CaptureStdout();
    for (int round = 0; round < ROUNDS; round++) {
        ThreadImp t;
        Worker w;
        w.cpu = 0;  // beside the engine, which waits; the asker has the other one
        ASSERT_EQ(t.CreateThread(asRoutine(endOnStop), 0, &w), THREAD_SUCCESS);
        const int joinsBefore = g_joinsStarted;
        std::atomic<bool> waited{false};
        std::thread asker([&] {
            pinTo(1);
            int pollsDuringJoin = 0;
            while (!waited) {
                if (!t.IsBusy() && w.ended == 0) {
                    notBusyWhileAlive++;
                }
                if (g_joinsStarted != joinsBefore && ++pollsDuringJoin == 20) {
                    w.stop = true;
                }
                sched_yield();  // leaves the engine its turns
            }
        });
        failedWaits += t.WaitThread(0) ? 0 : 1;
        waited = true;
        w.stop = true;
        asker.join();
        ASSERT_TRUE(waitUntil([&] { return w.ended == 1; }));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failedWaits, 0);
    EXPECT_EQ(printed.substr(0, 200), "");
    EXPECT_EQ(notBusyWhileAlive, 0) << "IsBusy answered FALSE while the worker ran";
}

// The worker calls ExitThread just as the engine deletes the object, or waits
// for it. Exactly one side wins: a self-detached thread is never joined, and
// neither returns before the worker's stack has unwound.
TEST_F(ThreadImpRace, ExitThreadAgainstDeleteAndWait) {
    g_joinLinger = 100;
    const int ROUNDS = 200;
    for (const bool deleting : {true, false}) {
        const char* row = deleting ? "delete" : "WaitThread";
        const int joinsOfDetachedBefore = g_joinsOfDetached;
        int earlyReturns = 0;
        int refusedWaits = 0;
        testing::internal::CaptureStdout();
        for (int round = 0; round < ROUNDS; round++) {
            Worker w;
            w.exitThread = true;
            // Between the worker's signal and the engine's move pass 0 to 31
            // yields: the engine comes first in some rounds, the worker in others.
            const int delay = (1 << (round % 6)) - 1;
            ThreadImp* t = new WatchedThread(w.stop, delay);
            w.pThread = t;
            ASSERT_EQ(t->CreateThread(asRoutine(endOnStop), 0, &w), THREAD_SUCCESS) << row;
            ASSERT_TRUE(waitUntil([&] { return w.runs == 1; })) << row;
            if (deleting) {
                delete t;
            } else {
                w.stop = true;
                spin(delay);
                refusedWaits += t->WaitThread(0) ? 0 : 1;
            }
            earlyReturns += w.unwound ? 0 : 1;
            ASSERT_TRUE(waitUntil([&] { return w.unwound.load(); })) << row;
            if (!deleting) {
                EXPECT_FALSE(t->IsBusy()) << row;
                delete t;
            }
        }
        // The wait that comes after the worker's own detach is refused as a
        // wait for a detached thread.
        std::string expected;
        for (int i = 0; i < refusedWaits; i++) {
            expected += "Error in joining: 22\n";
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << row;
        EXPECT_EQ(g_joinsOfDetached, joinsOfDetachedBefore)
            << row << ": joined a thread that had detached itself";
        EXPECT_EQ(earlyReturns, 0) << row << ": returned while the worker still ran";
    }
}

// The object is deleted while its worker asks about itself: the destructor
// waits out the question, joins, and returns after the worker's last touch.
TEST_F(ThreadImpRace, DeleteWhileTheWorkerAsksAboutItself) {
    g_probeLinger = 20;
    const int ROUNDS = 200;
    int earlyReturns = 0;
    int selfNotBusy = 0;
    for (int round = 0; round < ROUNDS; round++) {
        Worker w;
        ThreadImp* t = new WatchedThread(w.stop);
        w.pThread = t;
        ASSERT_EQ(t->CreateThread(asRoutine(pollItself), 0, &w), THREAD_SUCCESS);
        ASSERT_TRUE(waitUntil([&] { return w.polls > 0; }));
        delete t;
        earlyReturns += w.lastTouchDone ? 0 : 1;
        ASSERT_TRUE(waitUntil([&] { return w.ended == 1; }));
        selfNotBusy += w.selfNotBusy;
    }
    EXPECT_EQ(earlyReturns, 0) << "the destructor returned while the worker used the object";
    EXPECT_EQ(selfNotBusy, 0) << "the running worker was told it is not busy";
}

// An Unlock belongs to the thread that is current when it is given: one given
// while a thread runs dies with it, one given after its end waits for the next.
TEST_F(ThreadImpRace, WakeBelongsToTheCurrentThread) {
    const struct {
        const char* name;
        bool exitThread;
        bool unlockWhileRunning;
    } cases[] = {
        {"returned, Unlock while it ran", false, true},
        {"ExitThread, Unlock while it ran", true, true},
        {"returned, Unlock after its end", false, false},
        {"ExitThread, Unlock after its end", true, false},
    };
    for (const auto& c : cases) {
        ParkWatchedThread t;
        Worker first;
        first.pThread = &t;
        first.exitThread = c.exitThread;
        ASSERT_EQ(t.CreateThread(asRoutine(endOnStop), 0, &first), THREAD_SUCCESS) << c.name;
        ASSERT_TRUE(waitUntil([&] { return first.runs == 1; })) << c.name;
        if (c.unlockWhileRunning) {
            t.Unlock();
        }
        first.stop = true;
        ASSERT_TRUE(waitUntil([&] { return !t.IsBusy(); })) << c.name;
        if (!c.unlockWhileRunning) {
            t.Unlock();
        }

        Worker second;
        second.pThread = &t;
        const int waitsBefore = g_watchedWaits;
        ASSERT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &second), THREAD_SUCCESS) << c.name;
        if (c.unlockWhileRunning) {
            EXPECT_TRUE(waitUntil([&] { return g_watchedWaits > waitsBefore || second.ended == 1; }));
            EXPECT_EQ(second.ended, 0) << c.name << ": the next thread's Lock took the old Unlock";
            t.Unlock();
        } else {
            EXPECT_TRUE(waitUntil([&] { return second.ended == 1; })) << c.name << ": the Unlock was lost";
            EXPECT_EQ(g_watchedWaits, waitsBefore) << c.name << ": Lock waited although woken";
        }
        while (second.ended == 0) {
            t.Unlock();  // lets a stuck worker go so that the test can end
            std::this_thread::yield();
        }
        EXPECT_EQ(second.lockResult, 1) << c.name;
        EXPECT_TRUE(t.WaitThread(0)) << c.name;
    }
}

// The worker waits for itself while the engine waits for it: refused at once
// as joining oneself is, instead of waiting for an end that cannot come.
TEST_F(ThreadImpRace, WorkerWaitsForItselfWhileTheEngineWaits) {
    ThreadImp t;
    Worker w;
    w.pThread = &t;
    w.joinsBefore = g_joinsStarted;
    ASSERT_EQ(t.CreateThread(asRoutine(waitForItself), 0, &w), THREAD_SUCCESS);
    testing::internal::CaptureStdout();
    std::atomic<int> engineResult{-1};
    std::thread engine([&] { engineResult = t.WaitThread(0); });
    const bool ended = waitUntil([&] { return w.ended == 1; });
    const std::string printed = testing::internal::GetCapturedStdout();
    if (!ended) {
        ADD_FAILURE() << "the worker waits for its own end, and the engine for the worker";
        fflush(stdout);
        _exit(1);  // both threads are stuck for good
    }
    engine.join();
    EXPECT_EQ(w.waitResult, FALSE);
    EXPECT_EQ(printed, "Error in joining: " + std::to_string(EDEADLK) + "\n");
    EXPECT_EQ(engineResult, TRUE);
}

// The worker deletes its own object while the engine waits for it: the wait
// ends with the worker, and nothing touches the object after the delete.
TEST_F(ThreadImpRace, WorkerDeletesItsObjectWhileTheEngineWaits) {
    g_joinLinger = 20;
    const int ROUNDS = 200;
    int failedWaits = 0;
    int earlyReturns = 0;
    testing::internal::CaptureStdout();
    for (int round = 0; round < ROUNDS; round++) {
        Worker w;
        ThreadImp* t = new GuardedThread;
        w.pThread = t;
        w.joinsBefore = g_joinsStarted;
        w.pauseYields = round % 40;  // the delete before the engine's join begins, or during it
        ASSERT_EQ(t->CreateThread(asRoutine(deleteItselfWhileWaitedFor), 0, &w), THREAD_SUCCESS);
        failedWaits += t->ThreadImp::WaitThread(0) ? 0 : 1;
        earlyReturns += w.ended == 1 ? 0 : 1;
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(failedWaits, 0);
    EXPECT_EQ(printed.substr(0, 200), "");
    EXPECT_EQ(earlyReturns, 0) << "the wait ended before the worker";
}

// Cancellation unwinds a thread from the middle of a wait: the worker from
// Lock, an engine thread from WaitThread. The object stays usable: the next
// wait returns, and a new worker parks and wakes.
TEST_F(ThreadImpRace, CancelledInTheMiddleOfAWait) {
    enum Where { ParkedInLock, WaitingInItsJoin, WaitingBehindAnotherWait };
    const struct {
        const char* name;
        Where where;
    } cases[] = {
        {"the worker, parked in Lock", ParkedInLock},
        {"an engine thread, in its join", WaitingInItsJoin},
        {"an engine thread, behind another's wait", WaitingBehindAnotherWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__)
        // ThreadSanitizer's own join does not survive a cancellation: the
        // thread ends with the sanitizer's ignores on, which it reports as fatal.
        if (c.where == WaitingInItsJoin) {
            continue;
        }
#endif
        // Nor does qemu-arm's: a plain program that cancels a thread blocked
        // in pthread_join dies of a segmentation fault there.
        if (c.where == WaitingInItsJoin && std::getenv("WC_EMULATOR") != nullptr) {
            std::printf("[ SKIPPED  ] %s: not under %s\n", c.name, std::getenv("WC_EMULATOR"));
            continue;
        }
        ParkWatchedThread t;
        Worker w;
        w.pThread = &t;
        Waiter cancelled;
        cancelled.pThread = &t;
        std::thread otherWait;
        std::atomic<int> otherResult{-1};
        if (c.where == ParkedInLock) {
            const int waitsBefore = g_watchedWaits;
            ASSERT_EQ(t.CreateThread(asRoutine(parkUntilCancelled), 0, &w), THREAD_SUCCESS);
            ASSERT_TRUE(waitUntil([&] { return g_watchedWaits > waitsBefore; }));
            ASSERT_EQ(pthread_cancel(w.self), 0);
        } else {
            ASSERT_EQ(t.CreateThread(asRoutine(endOnStop), 0, &w), THREAD_SUCCESS);
            if (c.where == WaitingBehindAnotherWait) {
                const int joinsBefore = g_joinsStarted;
                otherWait = std::thread([&] { otherResult = t.WaitThread(0); });
                ASSERT_TRUE(waitUntil([&] { return g_joinsStarted > joinsBefore; }));
            }
            const int joinsBefore = g_joinsStarted;
            ASSERT_EQ(pthread_create(&cancelled.thread, nullptr, &Waiter::run, &cancelled), 0);
            // Cancellation waits for the first cancellation point: the join,
            // or the wait for the other join to end.
            if (c.where == WaitingInItsJoin) {
                ASSERT_TRUE(waitUntil([&] { return g_joinsStarted > joinsBefore; }));
            } else {
                ASSERT_TRUE(waitUntil([&] { return cancelled.calling.load(); }));
            }
            ASSERT_EQ(pthread_cancel(cancelled.thread), 0);
            void* exitValue = nullptr;
            ASSERT_EQ(pthread_join(cancelled.thread, &exitValue), 0);
            EXPECT_EQ(exitValue, PTHREAD_CANCELED);
            EXPECT_EQ(cancelled.result, -1) << "WaitThread returned although cancelled";
            returnsOrEnd("IsBusy after the cancellation",
                         [&] { EXPECT_TRUE(t.IsBusy()) << "the worker still runs"; });
            w.stop = true;
        }
        returnsOrEnd("the wait after the cancellation", [&] {
            if (otherWait.joinable()) {
                otherWait.join();
            } else {
                otherResult = t.WaitThread(0);
            }
        });
        EXPECT_EQ(otherResult, TRUE);
        EXPECT_TRUE(w.unwound);
        EXPECT_FALSE(t.IsBusy());

        Worker next;
        next.pThread = &t;
        ASSERT_EQ(t.CreateThread(asRoutine(parkOnce), 0, &next), THREAD_SUCCESS);
        returnsOrEnd("the next worker's park", [&] {
            while (next.ended == 0) {
                t.Unlock();
                std::this_thread::yield();
            }
        });
        EXPECT_EQ(next.lockResult, 1);
        EXPECT_TRUE(t.WaitThread(0));
    }
}

// Two engine threads start the worker at once: one starts it, the other is
// told that it exists.
TEST_F(ThreadImpRace, TwoCreateThreadsAtOnce) {
    const int ROUNDS = 2000;
    int doubleStarts = 0;
    int noStart = 0;
    for (int round = 0; round < ROUNDS; round++) {
        ThreadImp t;
        Worker w;
        w.pThread = &t;
        std::atomic<bool> ready{false};
        std::atomic<bool> go{false};
        UINT8 results[2] = {0, 0};
        // The engine's thread is one side, a thread on the other processor the other.
        std::thread other([&] {
            pinTo(1);
            ready = true;
            while (!go) {
                std::this_thread::yield();  // a busy core must still let the engine's side run
            }
            results[1] = t.CreateThread(asRoutine(endOnStop), 0, &w);
        });
        while (!ready) {
            std::this_thread::yield();
        }
        go = true;
        results[0] = t.CreateThread(asRoutine(endOnStop), 0, &w);
        other.join();
        const int started = (results[0] == THREAD_SUCCESS) + (results[1] == THREAD_SUCCESS);
        EXPECT_EQ(started + (results[0] == THREAD_EXIST) + (results[1] == THREAD_EXIST), 2);
        w.stop = true;
        EXPECT_TRUE(t.WaitThread(0));
        // A thread that the object no longer knows must still end before w goes.
        ASSERT_TRUE(waitUntil([&] { return w.ended == started; }));
        doubleStarts += started > 1 ? 1 : 0;
        noStart += started == 0 ? 1 : 0;
    }
    EXPECT_EQ(doubleStarts, 0) << "of " << ROUNDS << " rounds started two workers";
    EXPECT_EQ(noStart, 0);
}

}  // namespace
