/*
 * Writes a begin line on construction and an end line on destruction, so a local object brackets
 * its scope.
 */
#include "trace_log.h"

#include "Logger.h"

namespace {
const char* const kLogFile = "data\\log.txt";
}

// The pointer is kept, not copied, so the name must outlive the object; NULL becomes an empty text
// that %s can print.
trace_log::trace_log(const CHAR* pFuncName) : m_pFuncName(pFuncName != nullptr ? pFuncName : "") {
    Logger::Write(kLogFile, "\n%s begin. \n \n", m_pFuncName);
}

trace_log::~trace_log() {
    Logger::Write(kLogFile, "\n%s end. \n \n", m_pFuncName);
}
