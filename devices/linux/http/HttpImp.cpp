/*
 * Forwards termination to HttpAsyncRequest::CancelRequest and returns its answer unchanged.
 */
#include "HttpImp.h"

#include "HttpAsyncRequest.h"

HttpImp::HttpImp(MainApp* pApp) : Http(pApp) {}

HttpImp::~HttpImp() {}

BOOL HttpImp::TerminateRequest() {
    return HttpAsyncRequest::CancelRequest();
}
