// What the device layer prints for whoever watches the device, apart from
// the log: a few lines of its own, its consoles' complaints and the output of
// the programs it runs. The engine's body writes each text to standard
// output or standard error as it comes; a program that keeps those streams
// for itself links a body of its own instead, as a test links its own Logger.
#ifndef DEVICEPRINT_H
#define DEVICEPRINT_H

class DevicePrint {
public:
    enum Stream {
        Stream_Output,
        Stream_Error,
    };
    // `fmt` is a printf format; every text brings its own line breaks.
    static void Print(Stream stream, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

#endif
