// Waiting on another thread in the thread tests, without the wall clock.
#ifndef THREADWAIT_H
#define THREADWAIT_H

#include <thread>

namespace wctest {

// Bounds every wait on another thread: long enough for a loaded machine,
// short enough that a fault fails the test instead of hanging it.
const int MAX_YIELDS = 20000000;

template <typename Pred>
inline bool waitUntil(Pred done) {
    for (int i = 0; i < MAX_YIELDS; i++) {
        if (done()) {
            return true;
        }
        std::this_thread::yield();
    }
    return done();
}

inline void* asRoutine(void* (*fn)(void*)) {
    return reinterpret_cast<void*>(fn);
}

}  // namespace wctest

#endif
