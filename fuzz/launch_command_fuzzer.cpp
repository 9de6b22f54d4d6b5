// The launcher's argument building, as its entry function runs it on Windows:
// registry value -> program path, command line or current directory ->
// argument, program path -> argument 0. Input: the registry value, the command
// line and the current directory separated by NUL bytes, then optional knob
// bytes (value stored without terminator, tighter output buffers).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "LaunchCommand.h"

using namespace setuplauncher;

namespace {

std::vector<std::string> split(const uint8_t* data, size_t size, size_t parts) {
    std::vector<std::string> out;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (out.size() + 1 < parts) {
        const char* nul = static_cast<const char*>(std::memchr(p, '\0', static_cast<size_t>(end - p)));
        if (nul == nullptr) {
            break;
        }
        out.emplace_back(p, nul);
        p = nul + 1;
    }
    out.emplace_back(p, end);
    out.resize(parts);
    return out;
}

bool endsWith(const char* text, const char* tail) {
    size_t a = std::strlen(text), b = std::strlen(tail);
    return a >= b && std::strcmp(text + a - b, tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts = split(data, size, 4);
    const std::string& value = parts[0];
    const std::string& commandLine = parts[1];
    const std::string& directory = parts[2];
    const std::string& knobs = parts[3];
    auto knob = [&](size_t i) { return i < knobs.size() ? static_cast<unsigned char>(knobs[i]) : 0u; };

    // The registry hands back the stored bytes and their count; a REG_SZ value
    // counts its terminator, a binary one need not have any.
    const bool unterminated = (knob(0) & 1) != 0;
    const size_t stored = value.size() + (unterminated ? 0 : 1);
    if (stored > kPathSize) {
        return 0;  // ERROR_MORE_DATA: the launcher shows its message
    }
    std::vector<char> program(kPathSize, '\xAA');
    std::memcpy(program.data(), value.data(), value.size());
    if (!unterminated) {
        program[value.size()] = '\0';
    }
    if (!TerminateValue(program.data(), program.size(), stored)) {
        FUZZ_CHECK(stored == kPathSize && unterminated);
        return 0;
    }
    FUZZ_CHECK(std::memchr(program.data(), '\0', program.size()) != nullptr);
    FUZZ_CHECK(value == program.data());

    // GetCurrentDirectoryA: the length without terminator when it fits, else the size it needs.
    std::string dir = directory.substr(0, std::strlen(directory.c_str()));
    std::vector<char> dirBuf(kPathSize, '\xAA');
    unsigned long reported = 0;
    if (dir.size() < kPathSize) {
        std::memcpy(dirBuf.data(), dir.c_str(), dir.size() + 1);
        reported = static_cast<unsigned long>(dir.size());
    } else {
        reported = static_cast<unsigned long>(dir.size() + 1);
    }
    if ((knob(0) & 2) != 0) {
        reported = 0;  // the call failed
    }

    // Exactly sized heap buffers, so a write past one is caught.
    size_t argumentSize = knob(1) != 0 ? std::min<size_t>(knob(1) + knob(2), kArgumentSize) : kArgumentSize;
    std::vector<char> argument(argumentSize);
    const char* chosen = commandLine.c_str();
    if (commandLine.c_str()[0] == '\0') {
        bool formed =
            FormSetupArgument(dirBuf.data(), reported, dirBuf.size(), argument.data(), argument.size());
        if (argumentSize == kArgumentSize) {
            FUZZ_CHECK(formed);  // a directory that fits always gives an argument
        }
        if (!formed) {
            return 0;
        }
        FUZZ_CHECK(std::memchr(argument.data(), '\0', argument.size()) != nullptr);
        FUZZ_CHECK(argument[0] == '"' && endsWith(argument.data(), "setup.ini\""));
        if (reported != 0 && reported < kPathSize) {
            FUZZ_CHECK(std::string(argument.data()) == "\"" + dir + "\\setup.ini\"");
        }
        chosen = argument.data();
    }
    (void)chosen;

    size_t quotedSize = knob(3) != 0 ? std::min<size_t>(knob(3) + knob(4), kProgramSize) : kProgramSize;
    std::vector<char> quoted(quotedSize);
    if (QuoteProgramPath(program.data(), quoted.data(), quoted.size())) {
        FUZZ_CHECK(std::memchr(quoted.data(), '\0', quoted.size()) != nullptr);
        std::string path(program.data());
        bool blank = path.find_first_of(" \t") != std::string::npos;
        FUZZ_CHECK(std::string(quoted.data()) == (blank ? "\"" + path + "\"" : path));
    } else {
        FUZZ_CHECK(quotedSize < kProgramSize);  // a path that fits kPathSize always fits quoted
    }
    return 0;
}
