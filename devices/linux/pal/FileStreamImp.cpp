#include "FileStreamImp.h"

#include <sys/stat.h>

namespace {

const UINT32 SIZE_UNKNOWN = 0xFFFFFFFF;

BOOL isDirectory(FILE* pFile) {
    struct stat st;
    return fstat(fileno(pFile), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

FileStreamImp::FileStreamImp() : m_pFileStream(nullptr) {}

FileStreamImp::~FileStreamImp() {
    Close();
}

BOOL FileStreamImp::Open(const CHAR* pFileName, UINT8 mode) {
    // A file left open would lose its buffered writes and its handle.
    Close();
    if (pFileName == nullptr) {
        return FALSE;
    }
    const char* pMode = mode == 1 ? "rb" : (mode == 3 ? "wb" : "ab");
    m_pFileStream = fopen(pFileName, pMode);
    if (m_pFileStream == nullptr) {
        return FALSE;
    }
    // A directory opens for reading here, but it is no file to read.
    if (isDirectory(m_pFileStream)) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL FileStreamImp::Close() {
    if (m_pFileStream == nullptr) {
        return FALSE;
    }
    // The final flush may fail (disk full, I/O error): the data is then lost
    // and the caller must hear so. The file is closed either way.
    const int rc = fclose(m_pFileStream);
    m_pFileStream = nullptr;
    return rc == 0 ? TRUE : FALSE;
}

UINT32 FileStreamImp::Write(void* pWriteBuf, UINT32 sizeBuf) {
    if (m_pFileStream == nullptr || pWriteBuf == nullptr) {
        return 0;
    }
    return fwrite(pWriteBuf, sizeBuf, 1, m_pFileStream) == 1 ? sizeBuf : 0;
}

UINT32 FileStreamImp::Read(void* pReadBuf, UINT32 sizeBuf) {
    if (m_pFileStream == nullptr || pReadBuf == nullptr) {
        return 0;
    }
    // All or nothing: a short read answers 0, though its bytes are stored.
    return fread(pReadBuf, sizeBuf, 1, m_pFileStream) == 1 ? sizeBuf : 0;
}

BOOL FileStreamImp::RemoveFile(const CHAR* pFileName) {
    if (pFileName == nullptr) {
        return FALSE;
    }
    // remove() would also take an empty directory; only files go here. A
    // link is a file, whatever it points to: it goes, its target stays.
    struct stat st;
    if (lstat(pFileName, &st) == 0 && S_ISDIR(st.st_mode)) {
        return FALSE;
    }
    return remove(pFileName) == 0 ? TRUE : FALSE;
}

UINT32 FileStreamImp::GetFileSize(const CHAR* pFileName) {
    // The file being written may be the one measured.
    if (m_pFileStream != nullptr) {
        fflush(m_pFileStream);
    }
    if (pFileName == nullptr) {
        return SIZE_UNKNOWN;
    }
    // Opening a FIFO waits for a writer; a measurement must never block.
    struct stat st;
    if (stat(pFileName, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        return SIZE_UNKNOWN;
    }
    FILE* pFile = fopen(pFileName, "rb");
    if (pFile == nullptr) {
        return SIZE_UNKNOWN;
    }
    UINT32 size = SIZE_UNKNOWN;
    if (!isDirectory(pFile) && fseek(pFile, 0, SEEK_END) == 0) {
        const long end = ftell(pFile);
        // A size of 4 GiB or more cannot be told apart from failure.
        if (end >= 0 && static_cast<unsigned long>(end) < SIZE_UNKNOWN) {
            size = static_cast<UINT32>(end);
        }
    }
    fclose(pFile);
    return size;
}
