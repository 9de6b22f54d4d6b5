#include "DevicePrint.h"

#include <cstdarg>
#include <cstdio>

void DevicePrint::Print(Stream stream, const char* fmt, ...) {
    FILE* file = stream == Stream_Error ? stderr : stdout;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(file, fmt, args);
    va_end(args);
    // Whole at once, in its place among what the programs it runs print.
    std::fflush(file);
}
