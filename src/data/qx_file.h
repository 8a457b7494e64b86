#pragma once
// In-memory files: LoadSave::fopen reads a whole file into a buffer, every
// read, write and seek works on that buffer, and LoadSave::fclose writes a
// writable file back through the save area. Nothing reaches the disk before
// the close. Main thread only.
#include "data/buffer.h"
#include "data/load_save.h"

struct _QXFILE {
    // The bytes; the block may be larger than the file (it grows by
    // doubling), and every byte past the file's length is zero, so text
    // conversions always meet an end.
    Buffer_Standard* m_pBuffer = nullptr;
    bool m_text = false;        // the open mode had "t"
    char* m_pName = nullptr;    // own copy, only for files opened for writing
    bool m_writable = false;
    int m_length = 0;           // the file's length
    int m_cursor = 0;
};

// A read-only in-memory file holding a copy of length bytes (no name).
_QXFILE* QXFile_FromBytes(const void* bytes, int length);
