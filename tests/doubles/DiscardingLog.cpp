// Reads every argument the way printf would (each text up to its terminator or
// precision, so an unterminated one shows under AddressSanitizer) without
// formatting: the adapter logs several lines per access point and formatting
// would dominate a fuzzer's run.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Logger.h"

namespace {

// Aborts rather than returning an error, so that a bad log call stops the test or fuzzer at the
// spot.
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "log double: %s\n", what);
        std::abort();
    }
}

}  // namespace

void Logger::Write(const char* file, const char* fmt, ...) {
    require(file != nullptr && fmt != nullptr, "a message without a file or a format");
    va_list args;
    va_start(args, fmt);
    for (const char* c = fmt; *c != '\0'; ++c) {
        if (*c != '%') {
            continue;
        }
        ++c;
        // strchr also finds the terminator, so the end of the format is tested first. In "%08x"
        // the 0 is taken here and the 8 as width.
        while (*c != '\0' && std::strchr("-+ #0", *c) != nullptr) {
            ++c;
        }
        // A star takes an int from the list; leaving it there would shift every later argument.
        if (*c == '*') {
            (void)va_arg(args, int);
            ++c;
        }
        while (*c >= '0' && *c <= '9') {
            ++c;
        }
        // -1 means no precision. A negative one passed through a star also stays below zero and is
        // treated likewise, as printf does.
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
        // h adds nothing because short arguments are promoted to int when passed.
        int longs = 0;
        while (*c == 'l' || *c == 'h' || *c == 'z') {
            longs += (*c == 'l' || *c == 'z') ? 1 : 0;
            ++c;
        }
        switch (*c) {
            // With "%.32s" at most 32 bytes are read, so text without a terminator is allowed
            // there. The volatile result keeps the read from being optimised away.
            case 's': {
                const char* text = va_arg(args, const char*);
                require(text != nullptr, "a %s argument that is NULL");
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
                require(false, "a conversion it does not know");
        }
        if (*c == '\0') {
            break;
        }
    }
    va_end(args);
}

void Logger::SetMaxSize(std::size_t) {}
void Logger::Close() {}
