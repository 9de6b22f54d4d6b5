// The adapters' scope trace: the begin and end lines of an operation in the log.
#include "trace_log_adapter.h"

#include "AdapterConstants.h"
#include "Logger.h"

trace_log_adapter::trace_log_adapter(const CHAR* pFuncName) : m_pFuncName(pFuncName) {
    Logger::Write(LOG_FILE, "\n%s begin. \n \n", m_pFuncName);
}

trace_log_adapter::~trace_log_adapter() {
    Logger::Write(LOG_FILE, "\n%s end. \n \n", m_pFuncName);
}
