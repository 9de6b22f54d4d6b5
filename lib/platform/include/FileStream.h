// The engine's file: one open file at a time, plus removal and size by name.
#ifndef FILESTREAM_H
#define FILESTREAM_H

#include "Platform.h"

class FileStream {
public:
    virtual ~FileStream() {}

    // mode 1 reads, 3 writes from scratch, anything else appends.
    virtual BOOL Open(const CHAR* pFileName, UINT8 mode) = 0;
    virtual BOOL Close() = 0;
    virtual UINT32 Write(void* pWriteBuf, UINT32 sizeBuf) = 0;
    virtual UINT32 Read(void* pReadBuf, UINT32 sizeBuf) = 0;
    virtual BOOL RemoveFile(const CHAR* pFileName) = 0;
    // 0xFFFFFFFF when the file cannot be measured.
    virtual UINT32 GetFileSize(const CHAR* pFileName) = 0;

    // The platform's file stream; the caller deletes it.
    static FileStream* CreateFileStream();

protected:
    FileStream() {}
};

#endif
