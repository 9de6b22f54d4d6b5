#include "HttpAsyncRequest.h"

#include <mutex>

namespace {

// The request in progress, if any. Cancelling runs on the engine's thread
// while the request works on its own.
std::mutex g_RegistryMutex;
HttpAsyncRequest* g_pInProgress = nullptr;

}  // namespace

HttpAsyncRequest::HttpAsyncRequest() : m_isCancelled(false) {}

HttpAsyncRequest::~HttpAsyncRequest() {
    End();
}

BOOL HttpAsyncRequest::Begin() {
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    if (g_pInProgress != nullptr) {
        return FALSE;
    }
    m_isCancelled = false;
    g_pInProgress = this;
    return TRUE;
}

void HttpAsyncRequest::End() {
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    if (g_pInProgress == this) {
        g_pInProgress = nullptr;
    }
}

BOOL HttpAsyncRequest::IsCancelled() const {
    return m_isCancelled.load();
}

BOOL HttpAsyncRequest::CancelRequest() {
    std::lock_guard<std::mutex> lock(g_RegistryMutex);
    if (g_pInProgress == nullptr) {
        return FALSE;
    }
    return g_pInProgress->m_isCancelled.exchange(true) ? FALSE : TRUE;
}
