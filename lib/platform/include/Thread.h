// The engine's worker thread: started, parked and woken, waited for.
#ifndef THREAD_H
#define THREAD_H

#include "Platform.h"

const UINT32 THREAD_ERROR = 0;
const UINT32 THREAD_SUCCESS = 1;
const UINT32 THREAD_EXIST = 2;
const UINT32 THREAD_UNIMPLEMENTED = 3;

class Thread {
public:
    virtual ~Thread() {}

    // pThreadFn is a start routine of the form void* (*)(void*); pData is its argument.
    virtual UINT8 CreateThread(void* pThreadFn, INT32 StackSize, void* pData) = 0;
    // Called by the worker itself: parks it until Unlock.
    virtual UINT8 Lock() = 0;
    virtual UINT8 Unlock() = 0;
    // Called by the worker itself: does not return.
    virtual UINT8 ExitThread() = 0;
    virtual BOOL IsBusy() = 0;
    virtual BOOL WaitThread(UINT32 timeout) = 0;
};

#endif
