// The launcher's text handling, free of Windows types so that any host can
// build and test it. Every function stays within the sizes it is given.
#ifndef SETUPLAUNCHER_LAUNCHCOMMAND_H
#define SETUPLAUNCHER_LAUNCHCOMMAND_H

#include <cstddef>
#include <cstring>

namespace setuplauncher {

// The classic MAX_PATH: registry value and current directory buffers.
constexpr std::size_t kPathSize = 260;
// A quote, a directory that fits kPathSize, "\setup.ini", a quote.
constexpr std::size_t kArgumentSize = kPathSize + 16;
// A program path that fits kPathSize, in quotes.
constexpr std::size_t kProgramSize = kPathSize + 2;

// Makes the registry value `value` (`length` bytes as reported by the registry,
// in a buffer of `size` bytes) a terminated text. A value without a terminator
// that fills the whole buffer cannot be one and is refused.
inline bool TerminateValue(char* value, std::size_t size, std::size_t length) {
    if (length > size) {
        return false;
    }
    if (std::memchr(value, '\0', length) != nullptr) {
        return true;
    }
    if (length == size) {
        return false;
    }
    value[length] = '\0';
    return true;
}

// Forms the default argument "<directory>\setup.ini" in double quotes.
// `reported` is GetCurrentDirectoryA's answer for a buffer of `capacity`
// characters: 0 on failure, the size it would need when the directory does not
// fit. Then the buffer holds nothing usable and the relative "setup.ini" is the
// best guess, since an installation is normally started from its own folder.
inline bool FormSetupArgument(const char* directory, unsigned long reported, std::size_t capacity,
                              char* argument, std::size_t size) {
    static const char kSetupIni[] = "setup.ini";
    std::size_t directoryLength = 0;
    bool useDirectory = reported != 0 && reported < capacity;
    if (useDirectory) {
        directoryLength = reported;
    }
    // quote + directory + backslash + setup.ini + quote + terminator
    std::size_t needed = 1 + directoryLength + (useDirectory ? 1 : 0) + (sizeof kSetupIni - 1) + 1 + 1;
    if (needed > size) {
        if (size > 0) {
            argument[0] = '\0';
        }
        return false;
    }
    char* out = argument;
    *out++ = '"';
    if (useDirectory) {
        std::memcpy(out, directory, directoryLength);
        out += directoryLength;
        *out++ = '\\';
    }
    std::memcpy(out, kSetupIni, sizeof kSetupIni - 1);
    out += sizeof kSetupIni - 1;
    *out++ = '"';
    *out = '\0';
    return true;
}

// The program path as the started program's argument 0: in double quotes when
// it holds a blank, or the program splits its own path into several arguments.
inline bool QuoteProgramPath(const char* path, char* quoted, std::size_t size) {
    std::size_t length = std::strlen(path);
    bool hasBlank = std::strpbrk(path, " \t") != nullptr;
    std::size_t needed = length + (hasBlank ? 2 : 0) + 1;
    if (needed > size) {
        if (size > 0) {
            quoted[0] = '\0';
        }
        return false;
    }
    char* out = quoted;
    if (hasBlank) {
        *out++ = '"';
    }
    std::memcpy(out, path, length);
    out += length;
    if (hasBlank) {
        *out++ = '"';
    }
    *out = '\0';
    return true;
}

}  // namespace setuplauncher

#endif
