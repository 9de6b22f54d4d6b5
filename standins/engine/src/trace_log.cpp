/*
 * Logs a begin line on construction and an end line on destruction, so a local object brackets its
 * scope.
 */
#include "trace_log.h"

#include "EngineNames.h"
#include "Logger.h"

trace_log::trace_log(const CHAR* pFuncName) : m_pFuncName(pFuncName != nullptr ? pFuncName : "") {
    Logger::Write(ENGINE_LOG_FILE, "\n%s begin. \n \n", m_pFuncName);
}

trace_log::~trace_log() {
    Logger::Write(ENGINE_LOG_FILE, "\n%s end. \n \n", m_pFuncName);
}
