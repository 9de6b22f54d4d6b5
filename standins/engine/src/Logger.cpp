#include "Logger.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// All state is trivially destructible, so a message written while the process
// exits (another thread, a static destructor) still finds it intact.
namespace {

std::mutex g_mutex;
int g_fd = -1;
char g_openName[PATH_MAX];  // the name the open file was asked for, as the engine spells it
char g_openPath[PATH_MAX];  // absolute path of the open file
std::size_t g_size = 0;     // bytes in the open file
std::size_t g_maxSize = 1024 * 1024;

// The engine names its files the Windows way ("data\\log.txt"); on this device
// that is data/log.txt below the working folder. False when it does not fit.
bool resolvePath(const char* file, char* path, std::size_t size) {
    std::size_t used = 0;
    if (file[0] != '/' && file[0] != '\\') {
        if (getcwd(path, size) == nullptr) {
            return false;
        }
        used = std::strlen(path);
        if (used + 1 >= size) {
            return false;
        }
        if (used == 0 || path[used - 1] != '/') {
            path[used++] = '/';
        }
    }
    for (const char* c = file; *c != '\0'; ++c) {
        if (used + 1 >= size) {
            return false;
        }
        path[used++] = (*c == '\\') ? '/' : *c;
    }
    path[used] = '\0';
    return true;
}

// The log tells which networks the device saw and joined: its folders and
// file are its owner's alone.
void makeParentFolders(const char* path) {
    char folder[PATH_MAX];
    std::strcpy(folder, path);
    for (char* c = folder + 1; *c != '\0'; ++c) {
        if (*c == '/') {
            *c = '\0';
            mkdir(folder, 0700);
            *c = '/';
        }
    }
}

void closeLog() {
    if (g_fd >= 0) {
        close(g_fd);
    }
    g_fd = -1;
    g_openName[0] = '\0';
    g_openPath[0] = '\0';
    g_size = 0;
}

bool openLog(const char* name, const char* path) {
    if (std::strlen(name) >= sizeof g_openName) {
        return false;
    }
    makeParentFolders(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    g_size = (fstat(fd, &info) == 0) ? static_cast<std::size_t>(info.st_size) : 0;
    g_fd = fd;
    std::strcpy(g_openName, name);
    std::strcpy(g_openPath, path);
    return true;
}

// One generation of history: log.txt.1 is replaced by the current file.
void rotate() {
    char old[PATH_MAX + 2];
    std::snprintf(old, sizeof old, "%s.1", g_openPath);
    char name[PATH_MAX];
    std::strcpy(name, g_openName);
    char path[PATH_MAX];
    std::strcpy(path, g_openPath);
    closeLog();
    rename(path, old);
    openLog(name, path);
}

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(g_fd, text, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        g_size += static_cast<std::size_t>(n);
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void Logger::Write(const char* file, const char* fmt, ...) {
    if (file == nullptr || fmt == nullptr) {
        return;
    }
    // Format outside the lock; most messages fit the stack buffer.
    char small[1024];
    char* text = small;
    va_list args;
    va_start(args, fmt);
    int length = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (length < 0) {
        return;
    }
    if (static_cast<std::size_t>(length) >= sizeof small) {
        text = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
        if (text == nullptr) {
            return;
        }
        va_start(args, fmt);
        std::vsnprintf(text, static_cast<std::size_t>(length) + 1, fmt, args);
        va_end(args);
    }

    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The folder is resolved when the file is opened, not per message.
        if (g_fd >= 0 && std::strcmp(file, g_openName) != 0) {
            closeLog();
        }
        char path[PATH_MAX];
        if (g_fd >= 0 || (resolvePath(file, path, sizeof path) && openLog(file, path))) {
            if (g_size > 0 && g_size + static_cast<std::size_t>(length) > g_maxSize) {
                rotate();
            }
            if (g_fd >= 0) {
                writeAll(text, static_cast<std::size_t>(length));
            }
        }
    }
    if (text != small) {
        std::free(text);
    }
}

void Logger::SetMaxSize(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_maxSize = bytes;
}

void Logger::Close() {
    std::lock_guard<std::mutex> lock(g_mutex);
    closeLog();
}
