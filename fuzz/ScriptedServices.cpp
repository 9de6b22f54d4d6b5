/*
 * Replaces the logger, the scope trace and the wpa console, so that a fuzz target runs without a
 * log file or control socket. A target queues texts in scanReplies() and sets scanAccepted();
 * execute() answers SCAN from the flag and hands out one queued text per SCAN_RESULTS. Queue and
 * flag are function statics: what one input leaves there is seen by the next unless it is reset.
 */
#include "ScriptedServices.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "FuzzCheck.h"
#include "Logger.h"
#include "trace_log.h"
#include "wpa_console.h"

namespace fuzzsvc {

std::deque<std::string>& scanReplies() {
    static std::deque<std::string> replies;
    return replies;
}

bool& scanAccepted() {
    static bool accepted = true;
    return accepted;
}

// Cuts a reply that does not fit with its terminator back to its last whole line. With size 6,
// "ab\ncd\n" becomes "ab\n"; with size 7 it stays whole. A first line that is too long gives an
// empty text. The size must be at least 1.
std::string boundReply(const std::string& reply, std::size_t size) {
    if (reply.size() < size) {
        return reply;
    }
    std::string cut = reply.substr(0, size - 1);
    std::size_t lastNewline = cut.rfind('\n');
    return lastNewline == std::string::npos ? std::string() : cut.substr(0, lastNewline + 1);
}

}  // namespace fuzzsvc

// Reads every argument the way printf would (each text up to its terminator or
// precision, so an unterminated one shows under ASan) without formatting: the
// adapter logs several lines per access point and formatting would dominate.
void Logger::Write(const char* file, const char* fmt, ...) {
    (void)file;
    va_list args;
    va_start(args, fmt);
    for (const char* c = fmt; *c != '\0'; ++c) {
        if (*c != '%') {
            continue;
        }
        ++c;
        // strchr also finds the terminator, so without the first test the loop would run past the
        // end of the format.
        while (*c != '\0' && std::strchr("-+ #0", *c) != nullptr) {
            ++c;
        }
        if (*c == '*') {
            (void)va_arg(args, int);
            ++c;
        }
        while (*c >= '0' && *c <= '9') {
            ++c;
        }
        // -1 means no precision, and a negative one passed through * counts the same, as in
        // printf.
        long precision = -1;
        if (*c == '.') {
            ++c;
            precision = 0;
            if (*c == '*') {
                precision = va_arg(args, int);
                ++c;
            }
            while (*c >= '0' && *c <= '9') {
                precision = precision * 10 + (*c++ - '0');
            }
        }
        int longs = 0;
        while (*c == 'l' || *c == 'h' || *c == 'z') {
            // h adds nothing, since shorter integers arrive promoted to int.
            longs += (*c == 'l' || *c == 'z') ? 1 : 0;
            ++c;
        }
        switch (*c) {
            case 's': {
                const char* text = va_arg(args, const char*);
                FUZZ_CHECK(text != nullptr);
                // volatile keeps the compiler from dropping a scan whose result is not used.
                volatile std::size_t length =
                    precision >= 0 ? strnlen(text, static_cast<std::size_t>(precision)) : std::strlen(text);
                (void)length;
                break;
            }
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
            case 'c':
                if (longs == 0) {
                    (void)va_arg(args, int);
                } else {
                    (void)va_arg(args, long long);
                }
                break;
            case 'p':
                (void)va_arg(args, void*);
                break;
            case '%':
                break;
            default:
                // Always fails when reached: with an unknown argument type the following arguments
                // could not be read correctly.
                FUZZ_CHECK(!"a conversion the log double does not know");
        }
        if (*c == '\0') {
            break;
        }
    }
    va_end(args);
}

void Logger::SetMaxSize(std::size_t) {}
void Logger::Close() {}

trace_log::trace_log(const CHAR* pFuncName) : m_pFuncName(pFuncName) {
    Logger::Write("data\\log.txt", "\n%s begin. \n \n", m_pFuncName);
}
trace_log::~trace_log() {
    Logger::Write("data\\log.txt", "\n%s end. \n \n", m_pFuncName);
}

// No control socket here: the replies come from scanReplies().
wpa_console::wpa_console() : m_pCtrl(nullptr) {}
wpa_console::~wpa_console() {
    FUZZ_CHECK(m_pCtrl == nullptr);
}

BOOL wpa_console::execute(char* cmd, char* out) {
    // The caller's buffer must hold WPA_CONSOLE_REPLY_SIZE bytes, since no size is passed.
    return execute(cmd, out, out != nullptr ? WPA_CONSOLE_REPLY_SIZE : 0);
}

// The real console's contract: without a buffer TRUE means "OK"; with one,
// FALSE means the reply is in it, TRUE that the command failed.
BOOL wpa_console::execute(const char* cmd, char* out, std::size_t outSize) {
    if (out == nullptr) {
        return std::strcmp(cmd, "SCAN") == 0 && fuzzsvc::scanAccepted();
    }
    if (outSize == 0) {
        return TRUE;
    }
    out[0] = '\0';
    if (std::strcmp(cmd, "SCAN_RESULTS") != 0 || fuzzsvc::scanReplies().empty()) {
        return TRUE;
    }
    // The bounded reply is shorter than outSize, which leaves room for the terminator written
    // below.
    std::string reply = fuzzsvc::boundReply(fuzzsvc::scanReplies().front(), outSize);
    fuzzsvc::scanReplies().pop_front();
    std::memcpy(out, reply.data(), reply.size());
    out[reply.size()] = '\0';
    return std::strncmp(out, "FAIL", 4) == 0 || std::strcmp(out, "UNKNOWN COMMAND\n") == 0;
}
