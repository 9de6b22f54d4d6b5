// The engine's scope trace: begin and end lines of an operation in the log.
#ifndef TRACE_LOG_H
#define TRACE_LOG_H

#include "Platform.h"

class trace_log {
public:
    explicit trace_log(const CHAR* pFuncName);
    ~trace_log();

private:
    trace_log(const trace_log&) = delete;
    trace_log& operator=(const trace_log&) = delete;

    const CHAR* m_pFuncName;
};

#endif
