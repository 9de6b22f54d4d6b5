#include "ThreadImp.h"

#include <errno.h>
#include <sched.h>
#include <stdio.h>

ThreadImp::ThreadImp() : m_hThread(0), m_ThreadState(STATE_NONE), m_isWakeUp(FALSE) {
    pthread_mutex_init(&m_LockMutex, NULL);
    pthread_cond_init(&m_LockCond, NULL);
}

ThreadImp::~ThreadImp() {
    if (m_ThreadState.load() == STATE_RUNNING) {
        pthread_join(m_hThread, NULL);
        m_ThreadState.store(STATE_JOINED);
    }
    pthread_mutex_destroy(&m_LockMutex);
    pthread_cond_destroy(&m_LockCond);
}

UINT8 ThreadImp::CreateThread(void* pThreadFn, INT32 StackSize, void* pData) {
    if (IsBusy()) {
        return THREAD_EXIST;
    }
    // Set before the thread starts: it may call ExitThread at once.
    const UINT8 previousState = m_ThreadState.exchange(STATE_RUNNING);
    const pthread_t previousThread = m_hThread;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A size the library refuses leaves its default stack.
    pthread_attr_setstacksize(&attr, static_cast<size_t>(StackSize));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);
    // The identifier goes straight into m_hThread so that the new thread can
    // compare itself with it as soon as it runs.
    const int rc = pthread_create(&m_hThread, &attr, reinterpret_cast<void* (*)(void*)>(pThreadFn), pData);
    pthread_attr_destroy(&attr);

    if (rc != 0) {
        m_hThread = previousThread;
        m_ThreadState.store(previousState);
        return THREAD_ERROR;
    }
    return THREAD_SUCCESS;
}

UINT8 ThreadImp::Lock() {
    if (m_hThread == 0 || !pthread_equal(m_hThread, pthread_self())) {
        return 0;
    }
    pthread_mutex_lock(&m_LockMutex);
    // The flag keeps an Unlock that came first and outlasts spurious wake-ups.
    while (!m_isWakeUp) {
        pthread_cond_wait(&m_LockCond, &m_LockMutex);
    }
    m_isWakeUp = FALSE;
    pthread_mutex_unlock(&m_LockMutex);
    return 1;
}

UINT8 ThreadImp::Unlock() {
    pthread_mutex_lock(&m_LockMutex);
    m_isWakeUp = TRUE;
    pthread_cond_signal(&m_LockCond);
    pthread_mutex_unlock(&m_LockMutex);
    return 0;
}

UINT8 ThreadImp::ExitThread() {
    // Read before the state changes: once it says detached, the engine may
    // start the next thread and overwrite the identifier.
    const pthread_t thread = m_hThread;
    for (;;) {
        UINT8 state = STATE_RUNNING;
        if (m_ThreadState.compare_exchange_strong(state, STATE_DETACHED)) {
            pthread_detach(thread);
            break;
        }
        if (state != STATE_PROBING) {
            // Being joined already, or nothing of ours to detach.
            break;
        }
        // IsBusy is looking at this thread for a moment.
        sched_yield();
    }
    pthread_exit(NULL);
}

BOOL ThreadImp::IsBusy() {
    UINT8 state = STATE_RUNNING;
    if (!m_ThreadState.compare_exchange_strong(state, STATE_PROBING)) {
        // Not started, already joined, or detached: its identifier may be stale.
        return FALSE;
    }
    // The null signal cannot tell a thread that has ended from one that runs
    // while nobody has joined it (the C library answers success for both), so
    // an ended thread is joined here, without waiting.
    const int rc = pthread_tryjoin_np(m_hThread, NULL);
    if (rc == 0) {
        m_ThreadState.store(STATE_JOINED);
        return FALSE;
    }
    m_ThreadState.store(STATE_RUNNING);
    // EDEADLK: the thread asks about itself.
    return (rc == EBUSY || rc == EDEADLK) ? TRUE : FALSE;
}

BOOL ThreadImp::WaitThread(UINT32 timeout) {
    (void)timeout;  // the wait has no limit
    UINT8 state = STATE_RUNNING;
    int rc = 0;
    if (m_ThreadState.compare_exchange_strong(state, STATE_JOINING)) {
        rc = pthread_join(m_hThread, NULL);
        m_ThreadState.store(rc == 0 ? STATE_JOINED : STATE_RUNNING);
    } else if (state == STATE_JOINED) {
        // IsBusy already saw it end and joined it.
        rc = 0;
    } else {
        rc = state == STATE_DETACHED ? EINVAL : ESRCH;
    }
    if (rc != 0) {
        printf("Error in joining: %d\n", rc);
        return FALSE;
    }
    return TRUE;
}
