#include "ThreadImp.h"

#include <errno.h>
#include <stdio.h>

namespace {

// The object whose worker runs on this thread; cleared when the worker
// deletes its own object, so that nothing touches it afterwards.
thread_local ThreadImp* t_pOwner = NULL;

}  // namespace

ThreadImp::ThreadImp()
    : m_hThread(0),
      m_ThreadState(STATE_NONE),
      m_isEnded(FALSE),
      m_pThreadFn(NULL),
      m_pThreadData(NULL),
      m_isWakeUp(FALSE) {
    pthread_mutex_init(&m_LockMutex, NULL);
    pthread_cond_init(&m_LockCond, NULL);
    pthread_mutex_init(&m_StateMutex, NULL);
    pthread_cond_init(&m_StateCond, NULL);
}

ThreadImp::~ThreadImp() {
    pthread_mutex_lock(&m_StateMutex);
    if (t_pOwner == this) {
        // Deleted by its own worker: nobody is left to join it.
        t_pOwner = NULL;
        if (m_ThreadState == STATE_RUNNING) {
            pthread_detach(m_hThread);
            m_ThreadState = STATE_DETACHED;
        }
    } else {
        WaitOutTransitions();
        if (m_ThreadState == STATE_RUNNING) {
            Join();
        }
    }
    pthread_mutex_unlock(&m_StateMutex);
    pthread_mutex_destroy(&m_StateMutex);
    pthread_cond_destroy(&m_StateCond);
    pthread_mutex_destroy(&m_LockMutex);
    pthread_cond_destroy(&m_LockCond);
}

void* ThreadImp::Run(void* pSelf) {
    ThreadImp* self = static_cast<ThreadImp*>(pSelf);
    t_pOwner = self;
    // Runs when the routine returns and when ExitThread unwinds it.
    struct EndGuard {
        ~EndGuard() {
            if (t_pOwner != NULL) {
                t_pOwner->Ended();
            }
        }
    } guard;
    return reinterpret_cast<void* (*)(void*)>(self->m_pThreadFn)(self->m_pThreadData);
}

void ThreadImp::Ended() {
    // An Unlock given to this thread ends with it.
    pthread_mutex_lock(&m_LockMutex);
    m_isWakeUp = FALSE;
    pthread_mutex_unlock(&m_LockMutex);

    pthread_mutex_lock(&m_StateMutex);
    m_isEnded = TRUE;
    if (m_ThreadState == STATE_EXITING) {
        m_ThreadState = STATE_DETACHED;
        pthread_cond_broadcast(&m_StateCond);
    }
    pthread_mutex_unlock(&m_StateMutex);
}

// m_StateMutex is held.
void ThreadImp::WaitOutTransitions() {
    while (m_ThreadState == STATE_JOINING || m_ThreadState == STATE_EXITING) {
        pthread_cond_wait(&m_StateCond, &m_StateMutex);
    }
}

// m_StateMutex is held, and released during the join so that the worker can
// still ask about itself, park and exit.
int ThreadImp::Join() {
    const pthread_t thread = m_hThread;
    m_ThreadState = STATE_JOINING;
    pthread_mutex_unlock(&m_StateMutex);
    const int rc = pthread_join(thread, NULL);
    pthread_mutex_lock(&m_StateMutex);
    m_ThreadState = rc == 0 ? STATE_JOINED : STATE_RUNNING;
    pthread_cond_broadcast(&m_StateCond);
    return rc;
}

UINT8 ThreadImp::CreateThread(void* pThreadFn, INT32 StackSize, void* pData) {
    if (IsBusy()) {
        return THREAD_EXIST;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A size the library refuses leaves its default stack.
    pthread_attr_setstacksize(&attr, static_cast<size_t>(StackSize));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE);

    // Held until m_hThread is set: the new thread may ask about itself,
    // park or exit at once.
    pthread_mutex_lock(&m_StateMutex);
    const pthread_t previousThread = m_hThread;
    const UINT8 previousState = m_ThreadState;
    const BOOL previousEnded = m_isEnded;
    m_pThreadFn = pThreadFn;
    m_pThreadData = pData;
    m_ThreadState = STATE_RUNNING;
    m_isEnded = FALSE;
    const int rc = pthread_create(&m_hThread, &attr, &ThreadImp::Run, this);
    if (rc != 0) {
        m_hThread = previousThread;
        m_ThreadState = previousState;
        m_isEnded = previousEnded;
    }
    pthread_mutex_unlock(&m_StateMutex);
    pthread_attr_destroy(&attr);
    return rc == 0 ? THREAD_SUCCESS : THREAD_ERROR;
}

UINT8 ThreadImp::Lock() {
    pthread_mutex_lock(&m_StateMutex);
    const bool own = m_hThread != 0 && pthread_equal(m_hThread, pthread_self());
    pthread_mutex_unlock(&m_StateMutex);
    if (!own) {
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
    pthread_mutex_lock(&m_StateMutex);
    // A thread that someone is joining already has its waiter.
    if (m_ThreadState == STATE_RUNNING) {
        pthread_detach(m_hThread);
        m_ThreadState = m_isEnded ? STATE_DETACHED : STATE_EXITING;
        pthread_cond_broadcast(&m_StateCond);
    }
    pthread_mutex_unlock(&m_StateMutex);
    pthread_exit(NULL);
}

BOOL ThreadImp::IsBusy() {
    BOOL busy = FALSE;
    pthread_mutex_lock(&m_StateMutex);
    if (m_ThreadState == STATE_RUNNING) {
        // The null signal cannot tell a thread that has ended from one that
        // runs while nobody has joined it (the C library answers success for
        // both), so an ended thread is joined here, without waiting.
        const int rc = pthread_tryjoin_np(m_hThread, NULL);
        if (rc == 0) {
            m_ThreadState = STATE_JOINED;
        }
        // EDEADLK: the thread asks about itself.
        busy = (rc == EBUSY || rc == EDEADLK) ? TRUE : FALSE;
    } else if (m_ThreadState == STATE_JOINING || m_ThreadState == STATE_EXITING) {
        busy = TRUE;
    }
    pthread_mutex_unlock(&m_StateMutex);
    return busy;
}

BOOL ThreadImp::WaitThread(UINT32 timeout) {
    (void)timeout;  // the wait has no limit
    int rc = 0;
    pthread_mutex_lock(&m_StateMutex);
    if (t_pOwner == this) {
        rc = EDEADLK;  // the thread would wait for its own end
    } else {
        WaitOutTransitions();
        if (m_ThreadState == STATE_RUNNING) {
            rc = Join();
        } else if (m_ThreadState == STATE_DETACHED) {
            rc = EINVAL;
        } else if (m_ThreadState == STATE_NONE) {
            rc = ESRCH;
        }
        // STATE_JOINED: IsBusy or another wait has joined it already.
    }
    pthread_mutex_unlock(&m_StateMutex);
    if (rc != 0) {
        printf("Error in joining: %d\n", rc);
        return FALSE;
    }
    return TRUE;
}
