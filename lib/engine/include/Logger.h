// The engine's log writer.
#ifndef LOGGER_H
#define LOGGER_H

#include <cstddef>

class Logger {
public:
    // `file` is the engine's name for the log (ENGINE_LOG_FILE), relative to the
    // working folder; `fmt` is a printf format and every message brings its own
    // line breaks. Each message reaches the file whole.
    // The working folder is read when the file is opened: after a change of
    // working folder the log stays where it was opened until Close().
    static void Write(const char* file, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    // Past this many bytes the log is rotated once (log.txt -> log.txt.1).
    static void SetMaxSize(std::size_t bytes);
    // Closes the open log file; the next Write opens it again.
    static void Close();
};

#endif
