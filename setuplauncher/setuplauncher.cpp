// Starts ActiveSync's Application Manager on this installation's setup.ini,
// or tells the user that ActiveSync is missing. The launcher has no window of
// its own and always ends with 0.
#include <windows.h>
#include <process.h>

#include "LaunchCommand.h"

using namespace setuplauncher;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    char program[kPathSize];
    bool found = false;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
        // The value's type is not checked: whatever is stored there is taken as the path.
        DWORD length = sizeof program;
        LONG read =
            RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(program), &length);
        RegCloseKey(key);
        found = read == ERROR_SUCCESS && TerminateValue(program, sizeof program, length);
    }
    if (!found) {
        MessageBoxA(
            nullptr,
            "Can not find ActiveSync. Please reinstall ActiveSync and than run this installation again.",
            "Installation", MB_OK | MB_ICONERROR);
        return 0;
    }

    const char* argument = commandLine;
    char formed[kArgumentSize];
    if (commandLine == nullptr || commandLine[0] == '\0') {
        char directory[kPathSize];
        DWORD reported = GetCurrentDirectoryA(sizeof directory, directory);
        if (!FormSetupArgument(directory, reported, sizeof directory, formed, sizeof formed)) {
            return 0;
        }
        argument = formed;
    }

    char argument0[kProgramSize];
    if (!QuoteProgramPath(program, argument0, sizeof argument0)) {
        return 0;
    }
    // Returns only when the start failed; the user has nothing to act on then.
    _execl(program, argument0, argument, static_cast<const char*>(nullptr));
    return 0;
}
