/*
 * Wraps temporary folders and the working folder in objects that undo themselves when destroyed;
 * failures while setting up or writing throw, those in destructors do not.
 */
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wctest {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/wc-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        fail("mkdtemp");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

ScopedWorkingDir::ScopedWorkingDir() {
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        fail("getcwd");
    }
    m_previous = buffer;
    if (chdir(m_dir.path().c_str()) != 0) {
        fail("chdir " + m_dir.path());
    }
}

// This body runs before m_dir is destroyed, so the process has left the folder when it is removed.
ScopedWorkingDir::~ScopedWorkingDir() {
    if (chdir(m_previous.c_str()) != 0) {
        std::perror("chdir back");
    }
}

void writeFile(const std::string& path, const std::string& text, unsigned mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            fail("write " + path);
        }
    }
    // The umask limits the mode of a newly created file, so the exact bits are set here, after the
    // stream has closed.
    if (chmod(path.c_str(), mode) != 0) {
        fail("chmod " + path);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace wctest
