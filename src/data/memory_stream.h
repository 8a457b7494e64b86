#pragma once
// CStream: a growable block of memory with a read/write position. The ds
// text forms and the older resource formats are written and read through
// it: little-endian 32- and 64-bit integers, doubles, booleans (4 bytes),
// length-prefixed strings, nested streams (plain or zlib-compressed), and
// the upper-case hexadecimal text of the written bytes.
//
// Reads never go outside the block: a read at or past the end (or before
// the start) gives zeros and leaves the position alone; a read of an item
// of which fewer bytes remain than it needs takes the bytes that are left,
// the missing high bytes as zero, and moves to the end. Writes grow the
// block to max(2 x size, position + n) bytes, new bytes zero-filled; a
// stream never grows past kStreamMaxSize bytes.
//
// The block comes from the engine allocator. A borrowed block belongs to
// someone else: the stream never frees it, and a write that must grow it
// first moves the contents into a block of the stream's own.
#include <cstdint>
#include <memory>

class IBitmap;

class CStream {
public:
    static constexpr int64_t kStreamMaxSize = INT32_MAX;

    // Not borrowed, position 0; a zero-filled block of `size` bytes, or
    // none for 0 or less.
    explicit CStream(int size = 0);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Frees the block unless borrowed; the size becomes 0 and the position
    // stays as it was.
    void Clear();
    // Destroys a stream made with new (one released from its owner).
    void Free();

    uint8_t* GetMemory() const { return m_pMemory; }
    int64_t GetSize() const { return m_size; }
    int64_t GetPosition() const { return m_position; }
    void SetPosition(int64_t position) { m_position = position; }
    bool IsBorrowed() const { return m_borrowed; }
    // The owner of memory handed over with LoadFromMemory says here whether
    // the stream may free it.
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }

    // origin 0: position = offset; 1: position += offset; 2: position =
    // size + offset; any other origin leaves it. Returns the new position.
    int64_t Seek(int64_t offset, short origin);

    // n bytes of data at the position, growing as needed; returns n, or 0
    // for null data, n <= 0, a position before the start or a block that
    // cannot grow (the stream is then unchanged).
    int Write(const void* data, int n);
    int WriteBuffer(const void* data, int n) { return Write(data, n); }
    // Grows the block so that at least n bytes follow the position; n, or 0
    // when n <= 0 or the block cannot grow.
    int _AllocExtraSpace(int n);
    // Copies min(n, bytes left) bytes to out and advances by that many;
    // returns the count (0 for null out).
    int Read(void* out, int n);
    int ReadBuffer(void* out, int n) { return Read(out, n); }

    void WriteInteger(int32_t value);
    void WriteInteger64(int64_t value);
    void WriteReal(double value);
    // 4 bytes: 0 or 1, then three zero bytes.
    void WriteBoolean(bool value);
    int32_t ReadInteger();
    int64_t ReadInteger64();
    double ReadReal();
    // True when the 32-bit word is not zero.
    bool ReadBoolean();

    // The length word (0 for null or empty text), then the bytes.
    void WriteString(const char* text);
    // A length of 0 gives null. Otherwise a new terminated text (engine
    // allocator, the caller frees it) holding the next min(length, bytes
    // left) bytes. With no length word left the result is an empty text.
    void ReadString(const char*& out);
    char* ReadString();

    // A new stream holding a copy of the next N bytes (N from the length
    // word, at most what is left), at position 0. N = 0 gives an empty one.
    std::unique_ptr<CStream> ReadStream();
    // The length word and the bytes of `source`'s whole block.
    void WriteStream(const CStream* source);
    // Reads N and inflates the next N bytes (or what is left of them) into
    // a new stream at position 0 whose size is the inflated byte count. The
    // position moves past the N bytes whatever happens. Null when the data
    // is not a complete zlib stream.
    std::unique_ptr<CStream> ReadCompressedStream();
    void SkipCompressedStream();
    // Appends source's whole block deflated (level -1) as a compressed
    // nested stream; source's position is left as it was. False when the
    // data could not be compressed or written.
    bool WriteCompressedStream(CStream* source);

    // A 32-bit flag (0: none), then a compressed nested stream holding the
    // bitmap's "BM" file form. ReadBitmap gives null for flag 0 or when the
    // nested stream cannot be inflated. Bitmaps are an image-floor type, so
    // these two are defined there (image/bitmap_stream.cpp).
    std::unique_ptr<IBitmap> ReadBitmap();
    void WriteBitmap(IBitmap* bitmap);

    // n = 0: appends all of other's block at this position, sets other's
    // position to its size and returns the count. n != 0 and borrow: this
    // stream borrows other's block from other's position on, min(n, bytes
    // left) bytes, with its size and position at that count; other's
    // position advances by it. n != 0 without borrow: copies min(n, bytes
    // left of other) from other's position to this one's, advancing both.
    // Only the borrowing form marks this stream borrowed.
    int64_t CopyFrom(CStream* other, int64_t n, bool borrow);
    int64_t CopyFrom(CStream* other, int64_t n) { return CopyFrom(other, n, false); }

    // The stream uses `memory` as its block (nothing copied), with that size
    // and position 0. The previous block is freed unless borrowed (or the
    // new memory lies inside it). The borrowed flag is not changed: the
    // caller sets it when the memory is not the stream's to free.
    void LoadFromMemory(void* memory, int64_t size);
    // Frees the block (unless borrowed) and reads the whole file of a game
    // file name from the save area, else from the bundle, else stays empty.
    // The block is a copy of the file's bytes after the first `skip`; the
    // position is not changed. True when a file was read.
    bool LoadFromFile(const char* name, int skip = 0);
    // Writes the first `position` bytes to the real path `path` ("wb").
    // False when there is no block or the file cannot be written.
    bool SaveToFile(const char* path) const;

    // Two upper-case hex digits for each of the bytes before the position,
    // as a new terminated text (engine allocator, the caller frees it); null
    // when the position is 0.
    void ConvertToString(const char*& out) const;
    // Replaces the contents by the bytes of a hex text: N = the number of
    // digit pairs at offsets 0, 2, 4 ... (either case); the first N pairs of
    // the text are decoded. Size N, position 0. An empty text changes
    // nothing.
    void ConvertFromString(const char* text);

    // Undoes (Decrypt) or applies (Encrypt) the byte substitution of the
    // table SetKey built, in place over `count` bytes from `from` (count <= 0:
    // to the end of the block). Decrypt2/Encrypt2 use the position-dependent
    // variant: byte i of the block is shifted by i & 0xFF before (after) the
    // substitution.
    void Decrypt(int key, int from, int count);
    void Encrypt(int key, int from, int count);
    void Decrypt2(int key, int from, int count);
    void Encrypt2(int key, int from, int count);
    // A scrambled nested stream: a 32-bit count F, F filler words, the
    // 32-bit key, then a nested stream whose bytes are substituted with that
    // key's table. A new stream holding the plain bytes at position 0.
    std::unique_ptr<CStream> ReadEncryptedStream();

    int CheckSum() const { return 0; }

private:
    // Makes at least n bytes follow the position; false when that would
    // pass kStreamMaxSize or the allocator refuses.
    bool Grow(int64_t n);
    // Replaces the block by memory of the stream's own of `size` bytes
    // (zero-filled, none for 0), dropping the old one.
    bool Reset(int64_t size);
    // Bytes readable at the position (0 when it lies outside the block).
    int64_t Left() const;
    // Reads up to `n` bytes of an item, zero-filling what is missing; moves
    // to the end when fewer remain. False (no move) at or past the end.
    bool ReadItem(void* out, int n);

    friend int ZDecompressStream(CStream& in, CStream& out);
    friend int ZCompressStream(CStream& in, CStream& out, int level);

    bool m_borrowed = false;
    int64_t m_size = 0;
    int64_t m_position = 0;
    uint8_t* m_pMemory = nullptr;
};

// zlib between streams in 16,384-byte chunks, from in's position on,
// appending at out's position. ZDecompressStream: 0 when the zlib stream
// ended, else -3 (corrupt or truncated; -1 when out cannot grow).
// ZCompressStream: 0, -1 when out cannot grow, or zlib's failure.
int ZDecompressStream(CStream& in, CStream& out);
int ZCompressStream(CStream& in, CStream& out, int level);

// Builds the substitution table of a key (and its inverse) for Decrypt.
void SetKey(int key);

// The upper-case hex digit of the low four bits.
char IntToHex(int value);
// A hex digit's value: its low four bits, plus 9 when bit 6 is set.
int Hex2Int(char c);
// '0'..'9', 'A'..'F', 'a'..'f'.
bool isHexdigit(char c);
