// The engine's file stream on the standard I/O library.
#ifndef FILESTREAMIMP_H
#define FILESTREAMIMP_H

#include <cstdio>

#include "FileStream.h"

class FileStreamImp : public FileStream {
public:
    FileStreamImp();
    virtual ~FileStreamImp();

    // Mode 1 reads, 3 truncates and writes, and any other value appends.
    virtual BOOL Open(const CHAR* pFileName, UINT8 mode) override;
    virtual BOOL Close() override;
    virtual UINT32 Write(void* pWriteBuf, UINT32 sizeBuf) override;
    virtual UINT32 Read(void* pReadBuf, UINT32 sizeBuf) override;
    virtual BOOL RemoveFile(const CHAR* pFileName) override;
    virtual UINT32 GetFileSize(const CHAR* pFileName) override;

    // The object owns its handle; a copy would close the same FILE again.
    FileStreamImp(const FileStreamImp&) = delete;
    FileStreamImp& operator=(const FileStreamImp&) = delete;

private:
    // Null while no file is open; Read and Write then return 0.
    FILE* m_pFileStream;
};

#endif
