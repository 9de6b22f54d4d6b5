// The adapters' scope trace: the begin and end lines of an operation in the log.
#ifndef TRACE_LOG_ADAPTER_H
#define TRACE_LOG_ADAPTER_H

#include "Platform.h"

// Writes the begin line of an operation on construction and its end line on
// destruction, so that the end line is also written when an exception passes.
struct trace_log_adapter {
    explicit trace_log_adapter(const CHAR* pFuncName);
    ~trace_log_adapter();

    const CHAR* m_pFuncName;

private:
    trace_log_adapter(const trace_log_adapter&) = delete;
    trace_log_adapter& operator=(const trace_log_adapter&) = delete;
};

#endif
