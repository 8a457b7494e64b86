#pragma once
// The dynamic vertex batch. Drawing code reserves room for its vertices with
// Graphics::AllocVerts and writes them there; the batch gathers vertices of
// one primitive type, texture and vertex format, and draws them with one
// glDrawArrays when it is flushed: when any of those change, when a render
// or sampler state or the program is about to change, for every line strip
// and triangle fan, and when it is full. Triangle strips that follow each
// other are joined into one strip by degenerate vertices.
//
// Every draw of vertex arrays goes through _DrawArray: it takes the program
// for the draw from the built-in shader selection (or the game's shader in
// force), points the attributes at the vertices (client-side arrays, or a
// GL array buffer for a VertexBuffer) and draws; a long triangle list in
// cache-sized runs.
//
// Vertex formats: 16 (position 3 floats, colour 4 bytes), 24 (position,
// colour, texture coordinate 2 floats) and 36 (position, normal 3 floats,
// colour, texture coordinate) are fixed layouts whose code is their size;
// a code with bit 24 set is a custom format registered below. Colours are
// bytes R, G, B, A in memory.
//
// Main thread only, with the device's context current.
#include <cstdint>
#include <vector>

struct Texture;

// Primitive types.
enum ePrimType : int {
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};
// The batch's own primitive, never a game's: quads of four vertices
// (top-left, top-right, bottom-right, bottom-left) drawn as the triangles
// (0 1 2) (2 3 0) through a shared index list, so a quad sends four
// vertices where a triangle list sends six.
constexpr int PR_QUADLIST = 7;

// Fixed vertex layouts, by code (= bytes per vertex).
constexpr int VF_PosColour = 16;
constexpr int VF_PosColourTex = 24;
constexpr int VF_PosNormalColourTex = 36;
// Bit 24 marks the id of a custom format.
constexpr int VF_CustomBit = 0x1000000;

// The one-vertex layouts of the fixed formats.
struct Vertex16 {
    float x, y, z;
    uint32_t colour;
};
struct Vertex24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct Vertex36 {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};

// --- Custom vertex formats as drawing sees them -------------------------------
// The vertex format table registers each format here when it is completed
// and removes it when the format is deleted. Usages: 1 position, 2 colour,
// 3 normal, 4 texture coordinate, 5..14 read only by game shaders.
struct NativeVertexElement {
    int usage = 0;
    int offset = 0;           // bytes from the start of the vertex
    int components = 0;       // 1..4
    unsigned glType = 0;      // GL_FLOAT or GL_UNSIGNED_BYTE
    bool normalised = false;  // colours
    int ordinal = 0;          // earlier elements of the same usage (set on registration)
};
struct NativeVertexFormat {
    int stride = 0;
    std::vector<NativeVertexElement> elements;
};
// Registers (or replaces) the description of a custom format id.
void RegisterNativeVertexFormat(int id, NativeVertexFormat format);
void UnregisterNativeVertexFormat(int id);
// The description of a custom format id; null when it is not registered.
const NativeVertexFormat* FindNativeVertexFormat(int id);

// Bytes per vertex of a format code: a custom format's stride, else the
// code itself. An unknown custom id writes "Invalid vertex format: 0x%x\n"
// to the debug console and gives 1.
int GetVertexSize(int format);

// --- A GL array buffer of vertices --------------------------------------------

class VertexBuffer {
public:
    VertexBuffer() = default;
    // Deletes the GL buffer (only the name is forgotten once the context
    // is gone).
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Stores the format, its stride, the count and the usage (bit 1: the
    // data changes often), and makes a new GL buffer; false without VBO
    // support or an open device.
    bool Init(int format, int count, int usage);
    // Uploads bytes into the GL buffer.
    void UpdateFromBuffer(const void* data, int bytes);
    bool IsValid() const;
    void Lock() {}
    void Unlock() {}

    int Format() const { return m_format; }
    int Stride() const { return m_stride; }
    int Count() const { return m_count; }
    unsigned GLName() const { return m_buffer; }
    // Bytes last uploaded (draws never read past them).
    int UploadedBytes() const { return m_uploaded; }

private:
    int m_usage = 0;
    unsigned m_buffer = 0;  // 0: no GL buffer
    int m_format = 0;
    int m_stride = 0;
    int m_count = 0;
    int m_uploaded = 0;
};

// --- The batch ------------------------------------------------------------------

namespace Graphics {
// Reserves `count` vertices of `format` in the batch for primitive `prim` on
// `texture` (null: the blank texture), flushing first when the batch cannot
// take them; returns where to write them. Null (and nothing reserved) when
// `count` is negative or the vertices could not fit even an empty batch:
// callers keep count within GetMaxDynamicVertexCount() vertices and
// GetMaxDynamicVertexSpace() bytes and split larger work.
void* AllocVerts(int prim, Texture* texture, int format, int count);
// Reserves `quads` quads of format 24 on `texture` (PR_QUADLIST): four
// vertices each, top-left, top-right, bottom-right, bottom-left.
inline Vertex24* AllocQuads(Texture* texture, int quads)
{
    return static_cast<Vertex24*>(AllocVerts(PR_QUADLIST, texture, VF_PosColourTex, 4 * quads));
}
// Gives back `count` vertices of the last reservation that were not written.
void FreeVerts(int count);
// (Graphics::Flush, declared with the device, draws and closes the batch,
// then applies the pending render states and commits the pending program.)
int GetMaxDynamicVertexCount();
int GetMaxDynamicVertexSpace();
// Draws `count` vertices from caller memory at once: the batch is flushed
// first, so they land after what was batched and under the current states;
// the texture bound on the default stage is used.
void DrawArrayEx(int prim, int count, const void* vertices, int format);
// Draws `count` vertices of a VertexBuffer on `texture` (the batch is
// flushed first); the third argument is not used. Nothing for a count of 0
// or less or a buffer without GL data.
void DrawArrayFromVB(int prim, int count, int unused, int format, Texture* texture, VertexBuffer* vb);
// Forgets the batch without drawing (end of the scene).
void ResetVBuffers();
// Every primitive type is drawn natively.
bool IsSupportedNativePrimtype(int prim);
// One textured quad as two triangles of format 24 at z 0, corners (x1, y1)
// to (x2, y2) with texture coordinates (s1, t1) to (s2, t2), in one colour.
void DrawQuad(Texture* texture, float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2,
              uint32_t colour);
}  // namespace Graphics

// Draws an array of vertices with the program StartShaderBlock chooses;
// `vertices` is a CPU pointer, or an offset into the bound array buffer.
// The one place that calls glDrawArrays: a triangle list longer than
// kMaxVerticesPerDraw goes to OpenGL as several draws of at most that many
// vertices, in order (the same pixels, at a fraction of the software
// rasteriser's cost).
void _DrawArray(int prim, int count, const void* vertices, int format);
constexpr int kMaxVerticesPerDraw = 768;
// Draws count / 4 quads of PR_QUADLIST from `vertices` the same way, in
// runs of kMaxVerticesPerDraw indices; counted as six drawn vertices a quad.
void _DrawQuads(int count, const void* vertices, int format);

// --- Batch state (read by tests and the performance display) -----------------

constexpr int kMaxDynamicVertices = 16384;
constexpr int kMaxDynamicVertexBytes = 589824;
// A reservation that would take the batch past this many vertices flushes
// first, leaving room for up to 3 strip-joining vertices.
constexpr int kBatchVertexLimit = 16381;

extern uint8_t SrcVerts[kMaxDynamicVertexBytes];
extern int g_LastPrimType;  // -1: no batch open
extern Texture* g_pLastTexture;
extern int g_LastVertexFormat;
extern int g_LastVertexSize;
extern int g_CurrentVertexCount;
extern int g_LastBatchStart;  // first joining vertex of the last strip; 0: none
extern int g_MaxVertCount;      // largest batch flushed
extern int g_numVertexBatches;  // batches flushed (the performance display resets it)
extern int g_TrianglesDrawn;    // vertices drawn as points and triangles
