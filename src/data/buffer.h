#pragma once
// The binary buffer: a block of bytes with a size, an alignment, a format
// that decides what happens at the end of the block (refuse, grow or wrap
// around), a cursor, and typed reads and writes of values, little-endian.
//
// Typed reads and writes first align the cursor. Alignment counts from the
// start of the whole stream of bytes that has passed through the buffer,
// not from the start of the block: a wrap buffer remembers, in the wrap
// offset, by how many bytes (modulo the alignment) earlier laps have moved
// the stream against the block.
//
// Nothing here ever reads or writes outside the block: a read that does not
// fit gives the number -3 and -1 (a wrap buffer wraps instead), a write that
// does not fit a fixed or fast buffer gives -2 and writes nothing. Sizes,
// the cursor and the offsets are signed 32-bit; a grow buffer never grows
// past kMaxSize.
//
// The block comes from the memory manager. Main thread only.
#include <cstdint>

#include "value/rvalue.h"

// What happens at the end of the block. The game sees these as the
// constants buffer_fixed .. buffer_network.
enum eBuffer_Format : int32_t {
    eBuffer_Format_Fixed = 0,    // writes that do not fit fail
    eBuffer_Format_Grow = 1,     // the block grows
    eBuffer_Format_Wrap = 2,     // the cursor wraps to the start
    eBuffer_Format_Fast = 3,     // bytes only (Buffer_Fast); writes that do not fit fail
    eBuffer_Format_VBuffer = 4,  // behaves as fixed
    eBuffer_Format_Network = 5,  // never made into a buffer
};

// Element types (buffer_u8 .. buffer_text).
enum eBuffer_Type : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,  // not supported: written and read as nothing
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11,  // the text and a zero byte
    eBuffer_U64 = 12,
    eBuffer_Text = 13,  // the text without a terminator
};

// Seek bases.
enum eBuffer_Seek : int32_t {
    eBuffer_Seek_Start = 0,
    eBuffer_Seek_Relative = 1,
    eBuffer_Seek_End = 2,
};

// The 20-byte header a buffer file may begin with (little-endian): the
// bytes "BUFF", version 1, and three words kept as they are.
struct BufferFileHeader {
    uint32_t magic;  // 0x46465542
    uint32_t version;
    uint32_t words[3];
};

// Surfaces belong to the renderer, above this floor; it installs these so
// that a buffer can take a surface's pixels and give them back. Null hooks
// (a program without a renderer) leave every surface missing.
struct BufferSurfaceHooks {
    // The surface's width and height; false when there is no such surface.
    bool (*size)(int surface, int* width, int* height);
    // A memory-manager block of width x height RGBA pixels, rows top first,
    // or null when the surface cannot be read.
    uint8_t* (*grab)(int surface, int width, int height);
    // Puts width x height RGBA pixels (rows top first) into the surface.
    void (*set)(int surface, const uint8_t* pixels, int width, int height);
};
extern BufferSurfaceHooks g_BufferSurfaceHooks;

class IBuffer {
public:
    // The largest size a buffer grows to, leaving room for the alignment
    // bytes within the signed 32-bit byte count.
    static constexpr int32_t kMaxSize = INT32_MAX - 1024;

    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Aligns the cursor, writes value converted to type at it and advances
    // it. 0 on success; -1 for a type outside 1 to 13, for buffer_f16 and
    // for a string that yields no text; -2 when the value does not fit a
    // buffer that cannot grow or wrap (nothing is written).
    virtual int Write(eBuffer_Type type, RValue* value);
    // Aligns the cursor, reads one value of type into out (releasing what
    // out held) and advances. 0 on success; -1 when the read would pass the
    // end of the block (out becomes the number -3), for buffer_f16 and for
    // types outside 1 to 13 (out stays the number 0).
    virtual int Read(eBuffer_Type type, RValue* out);
    // Moves the cursor; returns the new cursor.
    virtual int Seek(eBuffer_Seek base, int offset);
    // Makes the block newSize bytes (0 for a negative size), keeping the
    // first bytes and zero-filling the rest; returns the new size. A cursor
    // at or past the new size goes back to 0 with the wrap offset.
    virtual int Resize(int newSize);
    // Reads or writes one value at an absolute offset, without aligning and
    // without moving the cursor; outside the block nothing happens (a peek
    // then gives the number 0). A wrap buffer takes the offset modulo the
    // size and wraps each byte.
    virtual void Peek(int offset, eBuffer_Type type, RValue* out);
    virtual void Poke(int offset, eBuffer_Type type, RValue* value);
    // Writes a range (the offset clamped into the block, a negative size for
    // all of it, clipped at the end) to a file in the save area.
    virtual bool Save(const char* name, int offset, int size);
    // Copies size bytes (-1 for all) of a file, read from the save area or
    // else the bundle, from srcOffset to destOffset; false when the file
    // cannot be read.
    virtual bool Load(const char* name, int srcOffset, int size, int destOffset);
    // out becomes the base64 text, MD5 or SHA-1 digest (lower-case hex) of a
    // range. A wrap buffer hashes its range wrapping round the block.
    virtual void Base64encode(RValue* out, int offset, int size);
    virtual bool Base64decode(const char* text, int destOffset, int size);
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    // Copies a range of this buffer into dest at destOffset (see
    // CopyMemoryToBuffer for the growing and wrapping rules).
    virtual void Copy(int srcOffset, int size, IBuffer* dest, int destOffset);
    // Fills a range with copies of one value: each piece placed at the next
    // alignment boundary (stride 0 or less) or stride bytes after the last,
    // the bytes between zeroed when zeroGaps is set.
    virtual void Fill(int offset, int size, eBuffer_Type type, RValue* value, int stride, bool zeroGaps);
    // Copies a surface's rows (width x 4 bytes each, rowGap untouched bytes
    // between them) to offset, only when all of them fit.
    virtual void GetSurface(int surface, int mode, int offset, int rowGap);
    // Gives the surface the width x height pixels stored from offset.
    virtual void SetSurface(int surface, int offset, int rowGap);

    // Raw bytes at the cursor without alignment: elementSize x count bytes.
    // A grow buffer grows to fit, a wrap buffer wraps, others clip at the
    // end. Returns the bytes moved.
    int Write(const void* memory, int elementSize, int count);
    int Read(void* memory, int elementSize, int count);

    // Copies size bytes (negative: all) of src from srcOffset into dest at
    // destOffset. grow resizes dest to fit; wrapDest and wrapSrc carry the
    // copy round the ends. The destination position after the copy, or -1
    // (missing data, an empty source, a destination that cannot take it).
    static int CopyMemoryToBuffer(IBuffer* dest, const uint8_t* src, int srcLength, int srcOffset, int size,
                                  int destOffset, bool grow, bool wrapDest, bool wrapSrc);
    // The same between two plain blocks, never growing.
    static int CopyMemoryToMemory(uint8_t* dest, int destLength, const uint8_t* src, int srcLength, int srcOffset,
                                  int size, int destOffset, bool wrapDest, bool wrapSrc);
    // Load from a block already in memory.
    bool LoadFromFileInMemory(const uint8_t* memory, int length, int srcOffset, int size, int destOffset);
    // A new memory-manager copy of a range (wrapping when wrap is set).
    bool SaveToFileInMemory(uint8_t** memory, int* length, int offset, int size, bool wrap);
    // The buffer file header at the start of a file or of base64 text; false
    // when there is none (missing file, wrong magic or version).
    static bool GetBufferFileHeader(const char* name, BufferFileHeader* header);
    static bool GetBufferFileHeaderFromBase64(const char* text, BufferFileHeader* header);

    // Writes text as buffer_string through the typed write and the scratch
    // value; a null text is written as the one-character text of code 4.
    int Write(const char* text);
    // Reads a buffer_string through the typed read; a new memory-manager
    // copy of its text (the caller frees it with QXStrFree), or null when no
    // text was read. The scratch value is left undefined.
    char* ReadString();

    // Bytes of one element: the sizes of types 1 to 12, 0 for any other
    // value (strings and texts have no fixed size).
    static int SizeOf(eBuffer_Type type);
    // The alignment an alignment argument gives: the argument taken into 1
    // to 1024 and rounded up to a power of two (300 gives 512, 512 and 1024
    // themselves; below 2 gives 1).
    static int AlignmentFor(int argument);

    const uint8_t* Data() const { return m_pData; }
    uint8_t* Data() { return m_pData; }
    int Size() const { return m_size; }
    int UsedSize() const { return m_usedSize; }
    int Alignment() const { return m_alignment; }
    eBuffer_Format Format() const { return m_format; }
    int Tell() const { return m_cursor; }
    int WrapOffset() const { return m_wrapOffset; }
    // While 1 or more the buffer may not be deleted by game code (an
    // asynchronous load into it is pending).
    int InUse() const { return m_inUse; }
    void AddUse(int delta) { m_inUse += delta; }

    // The value through which the text operations pass single values.
    // Undefined between operations.
    RValue m_scratch;

protected:
    // Empty: size 0, alignment 1, grow, no block.
    IBuffer();
    // A zero-filled block of size bytes (0 for a negative size); the used
    // size starts at the size.
    IBuffer(int size, eBuffer_Format format, int alignmentArgument);
    // Over caller memory of size bytes: data is the block itself; the
    // buffer frees it (MemoryManager::Free) only when it owns it.
    IBuffer(void* memory, int size, eBuffer_Format format, int alignmentArgument, bool ownsMemory);

    // The alignment rule of typed reads and writes (see the header comment).
    void AlignCursor();
    // A wrap buffer whose cursor is at or past the size moves it back by
    // whole laps, carrying each lap into the wrap offset.
    void WrapForward();
    // Stores a cursor of a wrap buffer that may lie far past the size,
    // taking its laps off in 64 bits first so it is never cut short.
    void SetWrappedCursor(int64_t cursor);
    // A grow buffer doubles its size until need bytes fit; false (nothing
    // changed) when need is beyond kMaxSize.
    bool GrowToFit(int64_t need);
    void RaiseUsedSize(int64_t end);
    // A range of the block without wrapping: offset clamped to 0 .. size - 1,
    // a negative size meaning all, clipped at the end. n is 0 for an empty
    // block.
    void ClampRange(int offset, int size, int* start, int* n) const;
    // The bytes of a range, wrapping round the block in a wrap buffer.
    bool RangeBytes(int offset, int size, const uint8_t** bytes, int* n, uint8_t** owned) const;

    uint8_t* m_pMemory = nullptr;  // the block as allocated, or caller memory
    int64_t m_allocated = 0;       // bytes of the block: size + alignment
    uint8_t* m_pData = nullptr;    // first address of the block on the alignment
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    eBuffer_Format m_format = eBuffer_Format_Grow;
    int32_t m_cursor = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapOffset = 0;
    int32_t m_inUse = 0;
    bool m_ownsMemory = true;
};

// The buffer of formats fixed, grow, wrap and vbuffer.
class Buffer_Standard : public IBuffer {
public:
    Buffer_Standard() = default;
    Buffer_Standard(int size, eBuffer_Format format, int alignmentArgument)
        : IBuffer(size, format, alignmentArgument)
    {
    }
    Buffer_Standard(void* memory, int size, eBuffer_Format format, int alignmentArgument, bool ownsMemory)
        : IBuffer(memory, size, format, alignmentArgument, ownsMemory)
    {
    }
};

// The fast buffer: single bytes only, never aligned; the used size stays
// the size given.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int size, int alignmentArgument) : IBuffer(size, eBuffer_Format_Fast, alignmentArgument) {}

    using IBuffer::Write;
    // -4 for any type but buffer_u8, -2 at or past the end, else stores
    // the low byte and advances.
    int Write(eBuffer_Type type, RValue* value) override;
    // out becomes the number 0; -4 for any type but buffer_u8, -2 at or
    // past the end, else the byte as a number, advancing.
    int Read(eBuffer_Type type, RValue* out) override;
    // buffer_u8 inside the block only.
    void Peek(int offset, eBuffer_Type type, RValue* out) override;
    void Poke(int offset, eBuffer_Type type, RValue* value) override;
};
