/*
 * Returns a new heap-allocated FileStreamImp as a FileStream and keeps no pointer to it.
 */
#include "FileStream.h"
#include "FileStreamImp.h"

FileStream* FileStream::CreateFileStream() {
    return new FileStreamImp();
}
