// The engine's worker thread on POSIX threads.
#ifndef THREADIMP_H
#define THREADIMP_H

#include <pthread.h>

#include <atomic>

#include "Thread.h"

class ThreadImp : public Thread {
public:
    ThreadImp();
    virtual ~ThreadImp();

    virtual UINT8 CreateThread(void* pThreadFn, INT32 StackSize, void* pData);
    virtual UINT8 Lock();
    virtual UINT8 Unlock();
    virtual UINT8 ExitThread();
    virtual BOOL IsBusy();
    virtual BOOL WaitThread(UINT32 timeout);

    ThreadImp(const ThreadImp&) = delete;
    ThreadImp& operator=(const ThreadImp&) = delete;

protected:
    pthread_t m_hThread;
    pthread_mutex_t m_LockMutex;
    pthread_cond_t m_LockCond;

    // What became of the thread in m_hThread. Its identifier alone cannot
    // tell, and a joined or detached identifier must never be used again.
    enum ThreadState : UINT8 {
        STATE_NONE,     // nothing started
        STATE_RUNNING,  // started, neither joined nor detached
        STATE_PROBING,  // running, and the engine is asking whether it has ended
        STATE_JOINING,  // running, and the engine is waiting for its end
        STATE_JOINED,
        STATE_DETACHED,
    };
    std::atomic<UINT8> m_ThreadState;

    // An Unlock not yet consumed by Lock; guarded by m_LockMutex.
    BOOL m_isWakeUp;
};

#endif
