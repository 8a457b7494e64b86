#pragma once
// Script vertex formats and vertex buffers.
//
// A format is a list of elements (type, usage) laid out without padding;
// ended formats get the id 0x1000000 | n and register their OpenGL
// description with the batch. A vertex buffer holds vertices written
// element by element in one format; it is drawn through the batch, or,
// once frozen, from a GL array buffer. Ids of buffers are table slots,
// reused after deletion. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

class VertexBuffer;
struct Texture;

// Element types: 1..4 floats, 5 colour bytes (normalised), 6 four bytes.
constexpr int kVertexTypeFloat1 = 1;
constexpr int kVertexTypeColour = 5;
constexpr int kVertexTypeUByte4 = 6;
// Usages: 1 position, 2 colour, 3 normal, 4 texture coordinate, 5..14 for
// game shaders.
constexpr int kMaxVertexUsage = 14;
constexpr int kMaxFormatElements = 32;

// Bytes of an element type (0 outside 1..6).
int VertexTypeSize(int type);

struct VertexElement {
    int offset;
    int type;
    int usage;
    uint32_t bit;
};

struct VertexFormat {
    int id = -1;
    std::vector<VertexElement> elements;
    uint32_t allBits = 0;
    int stride = 0;
    uint32_t usageMask = 0;
    // Appends an element after the existing ones.
    void Add(int type, int usage, uint32_t bit);
};

// --- Formats ------------------------------------------------------------------------

// What building a format answered.
enum class FormatStep { Ok, NotStarted, Full, AlreadyStarted };
FormatStep VertexFormat_Begin();
FormatStep VertexFormat_Add(int type, int usage);
// The new format's id, or -1 when none was being built.
int VertexFormat_End();
// True while a format is being built.
bool VertexFormat_Building();
VertexFormat* GetVertexFormat(int id);
bool VertexFormatExists(int id);
// Flushes the batch and forgets the format (unknown ids are ignored).
void VertexFormat_Delete(int id);
// Every format, at shutdown.
void FINALIZE_VertexFormats();

// --- Buffers ------------------------------------------------------------------------

struct Buffer_Vertex {
    Buffer_Vertex();
    ~Buffer_Vertex();
    std::unique_ptr<uint8_t[]> store;  // null once frozen
    uint32_t capacity = 0;
    int writeOffset = 0;
    int elementCounter = 0;  // release writing: elements of the current vertex
    uint32_t writtenMask = 0;  // debug writing: elements of the current vertex
    int vertexCount = 0;
    bool frozen = false;
    int openFormat = -1;  // between vertex_begin and vertex_end
    int format = -1;      // of the finished content
    std::unique_ptr<VertexBuffer> gl;
};

// The buffer of an id, or null (outside the table or a free slot).
Buffer_Vertex* GetBufferVertex(int id);
// A new closed, empty buffer with a zeroed store of `bytes` bytes.
int AllocBufferVertex(int bytes);
bool FreeBufferVertex(int id);
// Drops every frozen buffer's GL data (the renderer is going away).
void InvalidateFrozenVBs();
// Frees every buffer (shutdown and tests).
void FreeAllBufferVertex();

// Opening and closing. Begin empties the buffer; false when the buffer
// cannot be opened (missing, frozen) or the format is unknown.
bool VertexBuffer_Begin(int id, int format);

// Where a writer puts one element. Debug writing finds the element by usage
// and type (usage 0: by type alone) among those not written yet in this
// vertex; release writing puts it after the last one written. Both grow the
// store by half plus one vertex when a vertex would not fit. Null when the
// element cannot be written: the message says why (debug), or the buffer is
// missing, not open or frozen (release, which only ignores the write).
uint8_t* VertexWrite_Debug(int id, int usage, int type, const char** message);
uint8_t* VertexWrite_Release(int id, int bytes);

// Draws the buffer's vertices as primitive `prim` (1..6) on `texture`.
// Lists longer than the batch go through it in whole-primitive chunks;
// longer strips and fans are drawn from the store in one call.
void VertexBuffer_Submit(Buffer_Vertex* buffer, int prim, Texture* texture);
// Moves the data into a GL array buffer; false (buffer unchanged) when the
// device has none.
bool VertexBuffer_Freeze(Buffer_Vertex* buffer);
