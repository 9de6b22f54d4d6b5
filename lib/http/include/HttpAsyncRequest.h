// The engine's asynchronous HTTP request. One request is in progress at a
// time; it polls IsCancelled while it works and stops when it turns TRUE.
#ifndef HTTPASYNCREQUEST_H
#define HTTPASYNCREQUEST_H

#include <atomic>

#include "Platform.h"

class HttpAsyncRequest {
public:
    HttpAsyncRequest();
    ~HttpAsyncRequest();

    // Makes this the request in progress; FALSE while another one is.
    BOOL Begin();
    // This request is no longer in progress.
    void End();
    BOOL IsCancelled() const;

    // Cancels the request in progress. TRUE when one was cancelled; FALSE when
    // none is in progress or it was already cancelled.
    static BOOL CancelRequest();

    HttpAsyncRequest(const HttpAsyncRequest&) = delete;
    HttpAsyncRequest& operator=(const HttpAsyncRequest&) = delete;

private:
    std::atomic<bool> m_isCancelled;
};

#endif
