// Test support: temporary folders and whole-file reads and writes.
#ifndef TEMPDIR_H
#define TEMPDIR_H

#include <string>

namespace wctest {

// A fresh folder under /tmp (short, so socket paths fit), removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string m_path;
};

// Makes a fresh TempDir the working folder for the object's life.
class ScopedWorkingDir {
public:
    ScopedWorkingDir();
    ~ScopedWorkingDir();
    const std::string& path() const { return m_dir.path(); }

private:
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;
    TempDir m_dir;
    std::string m_previous;
};

// Writes `text` to `path` (replacing it); `mode` as for chmod.
void writeFile(const std::string& path, const std::string& text, unsigned mode = 0644);
// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace wctest

#endif
