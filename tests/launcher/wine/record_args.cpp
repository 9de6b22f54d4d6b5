// Stands in for the Application Manager: writes its full command line and the
// arguments its run-time library split from it to the file named by
// LAUNCHER_RECORD, one per line, then ends. No window, no console.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* target = std::getenv("LAUNCHER_RECORD");
    if (target == nullptr) {
        return 2;
    }
    FILE* file = std::fopen(target, "wb");
    if (file == nullptr) {
        return 3;
    }
    std::fprintf(file, "cmdline=%s\nargc=%d\n", GetCommandLineA(), argc);
    for (int i = 0; i < argc; ++i) {
        std::fprintf(file, "argv[%d]=%s\n", i, argv[i]);
    }
    return std::fclose(file) == 0 ? 0 : 4;
}
