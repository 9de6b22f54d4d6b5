#include "ThreadImp.h"

#include <cerrno>

#include "DevicePrint.h"

namespace {

// The object whose worker runs on this thread; cleared when the worker
// deletes its own object, so that nothing touches it afterwards.
thread_local ThreadImp* t_pOwner = nullptr;

}  // namespace

// Holds a mutex for a scope and lets it go on every way out, the unwinding of
// a cancelled wait included: a cancelled condition wait takes the mutex back
// before it unwinds.
class ThreadImp::ScopedMutex {
public:
    explicit ScopedMutex(pthread_mutex_t& mutex) : m_mutex(mutex), m_isHeld(true) {
        pthread_mutex_lock(&m_mutex);
    }
    ~ScopedMutex() {
        if (m_isHeld) {
            pthread_mutex_unlock(&m_mutex);
        }
    }
    void lock() {
        pthread_mutex_lock(&m_mutex);
        m_isHeld = true;
    }
    void unlock() {
        m_isHeld = false;
        pthread_mutex_unlock(&m_mutex);
    }
    ScopedMutex(const ScopedMutex&) = delete;
    ScopedMutex& operator=(const ScopedMutex&) = delete;

private:
    pthread_mutex_t& m_mutex;
    bool m_isHeld;
};

ThreadImp::ThreadImp()
    : m_hThread(0),
      m_ThreadState(STATE_NONE),
      m_isEnded(FALSE),
      m_pThreadFn(nullptr),
      m_pThreadData(nullptr),
      m_pJoinTicket(nullptr),
      m_isWakeUp(FALSE) {
    pthread_mutex_init(&m_LockMutex, nullptr);
    pthread_cond_init(&m_LockCond, nullptr);
    pthread_mutex_init(&m_StateMutex, nullptr);
    pthread_cond_init(&m_StateCond, nullptr);
    pthread_mutex_init(&m_CreateMutex, nullptr);
}

ThreadImp::~ThreadImp() {
    // A destructor cannot unwind: a cancellation waits until the join is done.
    int cancelState = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    // A worker that deletes its object at once waits until CreateThread has
    // let go of it.
    { ScopedMutex created(m_CreateMutex); }
    {
        ScopedMutex stateLock(m_StateMutex);
        if (t_pOwner == this) {
            // Deleted by its own worker. A thread that waits for it keeps its
            // join, and is told not to touch the object afterwards.
            t_pOwner = nullptr;
            if (m_ThreadState == STATE_RUNNING) {
                pthread_detach(m_hThread);
                m_ThreadState = STATE_DETACHED;
            } else if (m_ThreadState == STATE_JOINING) {
                m_pJoinTicket->isObjectGone = TRUE;
            }
        } else {
            WaitOutTransitions();
            if (m_ThreadState == STATE_RUNNING) {
                Join(stateLock);
            }
        }
    }
    pthread_setcancelstate(cancelState, nullptr);
    pthread_mutex_destroy(&m_StateMutex);
    pthread_cond_destroy(&m_StateCond);
    pthread_mutex_destroy(&m_LockMutex);
    pthread_cond_destroy(&m_LockCond);
    pthread_mutex_destroy(&m_CreateMutex);
}

void* ThreadImp::Run(void* pSelf) {
    ThreadImp* self = static_cast<ThreadImp*>(pSelf);
    t_pOwner = self;
    // Runs when the routine returns and when ExitThread unwinds it.
    struct EndGuard {
        ~EndGuard() {
            if (t_pOwner != nullptr) {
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

// `stateLock` holds m_StateMutex, and lets it go during the join so that the
// worker can still ask about itself, park and exit. When the worker has
// deleted the object meanwhile, Join returns without touching it.
int ThreadImp::Join(ScopedMutex& stateLock) {
    JoinTicket ticket = {FALSE};
    const pthread_t thread = m_hThread;
    m_pJoinTicket = &ticket;
    m_ThreadState = STATE_JOINING;
    stateLock.unlock();
    // A cancelled join has not joined: the thread runs on for the next wait.
    struct CancelledJoin {
        ThreadImp* self;
        ScopedMutex& stateLock;
        bool isCancelled;
        ~CancelledJoin() {
            if (isCancelled) {
                stateLock.lock();
                self->EndJoin(STATE_RUNNING);
            }
        }
    } cancelled = {this, stateLock, true};
    const int rc = pthread_join(thread, nullptr);
    cancelled.isCancelled = false;
    // The worker wrote the ticket before its end, which the join waited for.
    if (ticket.isObjectGone) {
        return rc;
    }
    stateLock.lock();
    EndJoin(rc == 0 ? STATE_JOINED : STATE_RUNNING);
    return rc;
}

// m_StateMutex is held.
void ThreadImp::EndJoin(UINT8 state) {
    m_pJoinTicket = nullptr;
    m_ThreadState = state;
    pthread_cond_broadcast(&m_StateCond);
}

UINT8 ThreadImp::CreateThread(void* pThreadFn, INT32 StackSize, void* pData) {
    ScopedMutex creating(m_CreateMutex);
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
    // A worker cancelled here unwinds through its end, which takes this
    // mutex again.
    ScopedMutex lock(m_LockMutex);
    // The flag keeps an Unlock that came first and outlasts spurious wake-ups.
    while (!m_isWakeUp) {
        pthread_cond_wait(&m_LockCond, &m_LockMutex);
    }
    m_isWakeUp = FALSE;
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
    pthread_exit(nullptr);
}

BOOL ThreadImp::IsBusy() {
    BOOL busy = FALSE;
    pthread_mutex_lock(&m_StateMutex);
    if (m_ThreadState == STATE_RUNNING) {
        // The null signal cannot tell a thread that has ended from one that
        // runs while nobody has joined it (the C library answers success for
        // both), so an ended thread is joined here, without waiting.
        const int rc = pthread_tryjoin_np(m_hThread, nullptr);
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
    {
        // A waiter cancelled in either wait below leaves the mutex free.
        ScopedMutex stateLock(m_StateMutex);
        if (t_pOwner == this) {
            rc = EDEADLK;  // the thread would wait for its own end
        } else {
            WaitOutTransitions();
            // Nothing here touches the object after the join: its worker may have deleted it.
            if (m_ThreadState == STATE_RUNNING) {
                rc = Join(stateLock);
            } else if (m_ThreadState == STATE_DETACHED) {
                rc = EINVAL;
            } else if (m_ThreadState == STATE_NONE) {
                rc = ESRCH;
            }
            // STATE_JOINED: IsBusy or another wait has joined it already.
        }
    }
    if (rc != 0) {
        DevicePrint::Print(DevicePrint::Stream_Output, "Error in joining: %d\n", rc);
        return FALSE;
    }
    return TRUE;
}
