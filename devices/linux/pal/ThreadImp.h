// The engine's worker thread on POSIX threads.
#ifndef THREADIMP_H
#define THREADIMP_H

#include <pthread.h>

#include "Thread.h"

class ThreadImp : public Thread {
public:
    ThreadImp();
    virtual ~ThreadImp();

    virtual UINT8 CreateThread(void* pThreadFn, INT32 StackSize, void* pData) override;
    virtual UINT8 Lock() override;
    virtual UINT8 Unlock() override;
    virtual UINT8 ExitThread() override;
    virtual BOOL IsBusy() override;
    virtual BOOL WaitThread(UINT32 timeout) override;

    ThreadImp(const ThreadImp&) = delete;
    ThreadImp& operator=(const ThreadImp&) = delete;

protected:
    pthread_t m_hThread;
    pthread_mutex_t m_LockMutex;
    pthread_cond_t m_LockCond;

private:
    // What became of the thread in m_hThread. Its identifier alone cannot
    // tell, and a joined or detached identifier must never be used again.
    enum ThreadState : UINT8 {
        STATE_NONE,     // nothing started
        STATE_RUNNING,  // started, neither joined nor detached
        STATE_JOINING,  // someone waits in pthread_join for its end
        STATE_EXITING,  // detached by ExitThread, still unwinding
        STATE_JOINED,
        STATE_DETACHED,  // detached and past its last touch of the object
    };

    // A waiter's own record of its join: the worker may delete the object
    // while the waiter is in pthread_join, and the waiter must then leave
    // without touching it.
    struct JoinTicket {
        BOOL isObjectGone;
    };
    class ScopedMutex;

    static void* Run(void* pSelf);
    void Ended();
    void WaitOutTransitions();
    int Join(ScopedMutex& stateLock);
    void EndJoin(UINT8 state);

    // Guards m_hThread and everything below it but m_isWakeUp; m_StateCond
    // is signalled when JOINING or EXITING ends.
    pthread_mutex_t m_StateMutex;
    pthread_cond_t m_StateCond;
    UINT8 m_ThreadState;
    BOOL m_isEnded;  // the worker has made its last touch of the object
    void* m_pThreadFn;
    void* m_pThreadData;
    JoinTicket* m_pJoinTicket;  // set while JOINING

    // An Unlock not yet consumed by Lock; guarded by m_LockMutex.
    BOOL m_isWakeUp;

    // Held by CreateThread from its check to the start: of two callers at
    // once, one starts the thread.
    pthread_mutex_t m_CreateMutex;
};

#endif
