#include "render/vertex_batch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "render/builtin_shaders.h"
#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/shader_manager.h"
#include "value/console.h"

alignas(16) uint8_t SrcVerts[kMaxDynamicVertexBytes];
int g_LastPrimType = -1;
Texture* g_pLastTexture = nullptr;
int g_LastVertexFormat = 0;
int g_LastVertexSize = 0;
int g_CurrentVertexCount = 0;
int g_LastBatchStart = 0;
int g_MaxVertCount = 0;
int g_numVertexBatches = 0;
int g_TrianglesDrawn = 0;

namespace {

std::unordered_map<int, NativeVertexFormat>& NativeFormats()
{
    static std::unordered_map<int, NativeVertexFormat> formats;
    return formats;
}

bool GLAvailable()
{
    return g_GraphicsInitialised && qxgl::Loaded();
}

uint8_t* BatchVertex(int i)
{
    return SrcVerts + static_cast<size_t>(i) * static_cast<size_t>(g_LastVertexSize);
}

void CopyVertex(int to, int from)
{
    std::memcpy(BatchVertex(to), BatchVertex(from), static_cast<size_t>(g_LastVertexSize));
}

// Fills the joining vertices of the last strip appended to the batch: the
// last vertex of the strip before it, and the new strip's first vertex
// (twice when the join takes 3 vertices, so the new strip starts on an even
// index and keeps its winding). Without a written first vertex of the new
// strip (all given back) the joining vertices are dropped instead.
void JoinStrips()
{
    const int s = g_LastBatchStart;
    if (g_LastPrimType != PR_TRIANGLESTRIP || s <= 0) return;
    const int first = (s % 2 == 0) ? s + 2 : s + 3;
    if (first >= g_CurrentVertexCount) {
        if (g_CurrentVertexCount > s) g_CurrentVertexCount = s;
        g_LastBatchStart = 0;
        return;
    }
    CopyVertex(s, s - 1);
    CopyVertex(s + 1, first);
    if (s % 2 != 0) CopyVertex(s + 2, first);
}

// OpenGL mode of a primitive type, and whether its vertices count as drawn
// triangles.
GLenum PrimMode(int prim, bool* counted)
{
    *counted = true;
    switch (prim) {
        case PR_POINTLIST: return GL_POINTS;
        case PR_LINELIST: *counted = false; return GL_LINES;
        case PR_LINESTRIP: *counted = false; return GL_LINE_STRIP;
        case PR_TRIANGLELIST: return GL_TRIANGLES;
        case PR_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case PR_TRIANGLEFAN: return GL_TRIANGLE_FAN;
        default: *counted = false; return GL_TRIANGLES;
    }
}

void Pointer(int location, int components, GLenum type, bool normalised, int stride, const void* base, int offset)
{
    if (location < 0) return;
    // An offset into a bound array buffer travels as a pointer value.
    const void* at = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(offset));
    glVertexAttribPointer(static_cast<GLuint>(location), components, type, normalised ? GL_TRUE : GL_FALSE, stride,
                          at);
}

}  // namespace

// --- Custom formats ------------------------------------------------------------

void RegisterNativeVertexFormat(int id, NativeVertexFormat format)
{
    int perUsage[16] = {};
    for (NativeVertexElement& e : format.elements) {
        const int slot = e.usage >= 0 && e.usage < 16 ? e.usage : 0;
        e.ordinal = perUsage[slot]++;
    }
    NativeFormats()[id] = std::move(format);
}

void UnregisterNativeVertexFormat(int id)
{
    NativeFormats().erase(id);
}

const NativeVertexFormat* FindNativeVertexFormat(int id)
{
    const auto& formats = NativeFormats();
    const auto it = formats.find(id);
    return it != formats.end() ? &it->second : nullptr;
}

int GetVertexSize(int format)
{
    if ((format & VF_CustomBit) != 0) {
        const NativeVertexFormat* native = FindNativeVertexFormat(format);
        if (native != nullptr && native->stride > 0) return native->stride;
        dbg_csol->Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
        return 1;
    }
    // Codes below 1 cannot be a size; they still must not move the write
    // position backwards.
    return format > 0 ? format : 1;
}

// --- Drawing -------------------------------------------------------------------

namespace {

// Picks the program for `format` and points its attributes at `vertices`;
// null (nothing to draw) when the format cannot be drawn. EndShaderBlock
// undoes it after the draw.
GLSLShader* BindVertices(const void* vertices, int format)
{
    const bool custom = (format & VF_CustomBit) != 0;
    const NativeVertexFormat* native = custom ? FindNativeVertexFormat(format) : nullptr;
    // A missing custom format, or a fixed code too small for the layout it
    // stands for, would make OpenGL read past each vertex: nothing is drawn.
    if (custom && native == nullptr) return nullptr;
    if (!custom && format != VF_PosColour && format != VF_PosColourTex && format < VF_PosNormalColourTex)
        return nullptr;

    GLSLShader* program = StartShaderBlock(format);
    if (program == nullptr) return nullptr;

    if (!custom) {
        const int stride = format;
        Pointer(program->posAttrib, 3, GL_FLOAT, false, stride, vertices, 0);
        if (format == VF_PosColour) {
            Pointer(program->colourAttrib, 4, GL_UNSIGNED_BYTE, true, stride, vertices, 12);
        } else if (format == VF_PosColourTex) {
            Pointer(program->colourAttrib, 4, GL_UNSIGNED_BYTE, true, stride, vertices, 12);
            Pointer(program->texCoordAttrib, 2, GL_FLOAT, false, stride, vertices, 16);
        } else {
            Pointer(program->normalAttrib, 3, GL_FLOAT, false, stride, vertices, 12);
            Pointer(program->colourAttrib, 4, GL_UNSIGNED_BYTE, true, stride, vertices, 24);
            Pointer(program->texCoordAttrib, 2, GL_FLOAT, false, stride, vertices, 28);
        }
    } else if (program->HasAttribList()) {
        for (size_t i = 0; i < program->attribLocations.size(); ++i) {
            const NativeVertexElement* e = MatchAttribElement(program, static_cast<int>(i), native);
            if (e != nullptr)
                Pointer(program->attribLocations[i], e->components, e->glType, e->normalised, native->stride,
                        vertices, e->offset);
        }
    } else {
        for (const NativeVertexElement& e : native->elements) {
            int location = -1;
            switch (e.usage) {
                case ATTRIB_Position: location = program->posAttrib; break;
                case ATTRIB_Colour: location = program->colourAttrib; break;
                case ATTRIB_Normal: location = program->normalAttrib; break;
                case ATTRIB_TexCoord: location = program->texCoordAttrib; break;
                default: break;
            }
            Pointer(location, e.components, e.glType, e.normalised, native->stride, vertices, e.offset);
        }
    }
    return program;
}

// The two triangles of every quad the batch can hold, (0 1 2) (2 3 0) from
// its first vertex: the same triangles, in the same vertex order, as the
// six vertices a quad used to be written as.
const uint16_t* QuadIndices()
{
    static const auto* indices = [] {
        static uint16_t list[kMaxDynamicVertices / 4 * 6];
        for (int q = 0; q < kMaxDynamicVertices / 4; ++q) {
            const auto v = static_cast<uint16_t>(4 * q);
            uint16_t* i = list + 6 * q;
            i[0] = v;
            i[1] = static_cast<uint16_t>(v + 1);
            i[2] = static_cast<uint16_t>(v + 2);
            i[3] = static_cast<uint16_t>(v + 2);
            i[4] = static_cast<uint16_t>(v + 3);
            i[5] = v;
        }
        return list;
    }();
    return indices;
}

}  // namespace

void _DrawArray(int prim, int count, const void* vertices, int format)
{
    if (count <= 0) return;
    bool counted = false;
    const GLenum mode = PrimMode(prim, &counted);
    if (counted) g_TrianglesDrawn += count;
    if (g_UsingGL2 != 1 || !GLAvailable()) return;
    if (BindVertices(vertices, format) == nullptr) return;
    _PrepareTargetDepthForDraw();

    // A long triangle list is handed over in runs of whole triangles: the
    // software rasteriser's vertex stage keeps a run in its caches, where
    // one draw of a full batch streams every vertex through memory again.
    if (mode == GL_TRIANGLES && count > kMaxVerticesPerDraw) {
        for (int first = 0; first < count; first += kMaxVerticesPerDraw)
            glDrawArrays(mode, first, std::min(kMaxVerticesPerDraw, count - first));
    } else {
        glDrawArrays(mode, 0, count);
    }
    EndShaderBlock();
}

void _DrawQuads(int count, const void* vertices, int format)
{
    const int quads = count / 4;
    if (quads <= 0) return;
    g_TrianglesDrawn += 6 * quads;
    if (g_UsingGL2 != 1 || !GLAvailable()) return;
    if (BindVertices(vertices, format) == nullptr) return;
    _PrepareTargetDepthForDraw();
    // Runs of whole quads, for the same reason as the triangle lists'; each
    // names the range of vertices it reads, so they need not be searched
    // for in the indices.
    constexpr int kQuadsPerDraw = kMaxVerticesPerDraw / 6;
    const uint16_t* indices = QuadIndices();
    for (int first = 0; first < quads; first += kQuadsPerDraw) {
        const int n = std::min(kQuadsPerDraw, quads - first);
        glDrawRangeElements(GL_TRIANGLES, static_cast<GLuint>(4 * first), static_cast<GLuint>(4 * (first + n) - 1),
                            6 * n, GL_UNSIGNED_SHORT, indices + 6 * first);
    }
    EndShaderBlock();
}

// --- VertexBuffer --------------------------------------------------------------

VertexBuffer::~VertexBuffer()
{
    if (m_buffer != 0 && GLAvailable()) glDeleteBuffers(1, &m_buffer);
}

bool VertexBuffer::Init(int format, int count, int usage)
{
    m_format = format;
    m_count = count;
    m_usage = usage;
    m_uploaded = 0;
    if ((format & VF_CustomBit) != 0) {
        const NativeVertexFormat* native = FindNativeVertexFormat(format);
        if (native != nullptr && native->stride > 0) {
            m_stride = native->stride;
        } else {
            dbg_csol->Output("Invalid vertex format: 0x%x\n", static_cast<unsigned>(format));
            m_stride = 1;
        }
    } else {
        m_stride = format;
    }
    if (!g_SupportVBOs || !GLAvailable()) return false;
    if (m_buffer != 0) glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
    glGenBuffers(1, &m_buffer);
    return m_buffer != 0;
}

void VertexBuffer::UpdateFromBuffer(const void* data, int bytes)
{
    if (!IsValid() || bytes < 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
    glBufferData(GL_ARRAY_BUFFER, bytes, data, (m_usage & 2) != 0 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uploaded = bytes;
}

bool VertexBuffer::IsValid() const
{
    return g_SupportVBOs && m_buffer != 0;
}

// --- The batch -------------------------------------------------------------------

namespace Graphics {

void* AllocVerts(int prim, Texture* texture, int format, int count)
{
    if (count < 0) return nullptr;
    // The byte test keeps wide custom formats inside the storage: room for
    // the reservation and up to 3 joining vertices. For the fixed formats
    // it never says more than the vertex limit does.
    const bool sameLayout = prim == g_LastPrimType && format == g_LastVertexFormat;
    const int size = sameLayout ? g_LastVertexSize : GetVertexSize(format);
    const long long bytesNeeded = (static_cast<long long>(g_CurrentVertexCount) + 3 + count) * size;
    if (prim != g_LastPrimType || texture != g_pLastTexture || format != g_LastVertexFormat ||
        prim == PR_LINESTRIP || prim == PR_TRIANGLEFAN ||
        static_cast<long long>(g_CurrentVertexCount) + count > kBatchVertexLimit ||
        bytesNeeded > kMaxDynamicVertexBytes || g_States.IsDirty() || g_ShaderDirtyM) {
        Flush();
        if (static_cast<long long>(count) * size > kMaxDynamicVertexBytes || count > kMaxDynamicVertices) {
            dbg_csol->Output("Graphics::AllocVerts: %d vertices of %d bytes do not fit the vertex batch\n", count,
                             size);
            return nullptr;
        }
        g_LastPrimType = prim;
        g_pLastTexture = texture;
        g_LastVertexFormat = format;
        g_LastVertexSize = size;
    }

    int n = g_CurrentVertexCount;
    if (g_LastPrimType == PR_TRIANGLESTRIP) {
        // The strip before this one is written by now: join it.
        JoinStrips();
        n = g_CurrentVertexCount;
        if (n > 0) {
            g_LastBatchStart = n;
            n += (n % 2 == 0) ? 2 : 3;
        }
    }
    g_CurrentVertexCount = n + count;
    return BatchVertex(n);
}

void FreeVerts(int count)
{
    if (count <= 0) return;
    g_CurrentVertexCount = count < g_CurrentVertexCount ? g_CurrentVertexCount - count : 0;
}

void Flush()
{
    if (g_LastPrimType >= 0) {
        if (GLAvailable()) {
            if (g_CurrentVertexCount > g_MaxVertCount) g_MaxVertCount = g_CurrentVertexCount;
            JoinStrips();
            SetTexture(g_DefaultTextureStage, g_pLastTexture);
            if (g_CurrentVertexCount > 0) {
                // Client-side arrays: the vertices are read from memory.
                glBindBuffer(GL_ARRAY_BUFFER, 0);
                if (g_LastPrimType == PR_QUADLIST)
                    _DrawQuads(g_CurrentVertexCount, SrcVerts, g_LastVertexFormat);
                else
                    _DrawArray(g_LastPrimType, g_CurrentVertexCount, SrcVerts, g_LastVertexFormat);
            }
            ++g_numVertexBatches;
        }
        // Without an open device there is nothing to draw to: the batch is
        // dropped.
        g_LastPrimType = -1;
        g_CurrentVertexCount = 0;
        g_LastBatchStart = 0;
    }
    // What was batched is drawn under the states and program it was batched
    // with; changes made meanwhile apply from here on.
    g_States.Flush();
    if (g_UsingGL2 == 1) Shader_Commit();
}

int GetMaxDynamicVertexCount()
{
    return kMaxDynamicVertices;
}

int GetMaxDynamicVertexSpace()
{
    return kMaxDynamicVertexBytes;
}

void DrawArrayEx(int prim, int count, const void* vertices, int format)
{
    if (count <= 0 || vertices == nullptr) return;
    Flush();
    if (!GLAvailable()) return;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _DrawArray(prim, count, vertices, format);
}

void DrawArrayFromVB(int prim, int count, int /*unused*/, int format, Texture* texture, VertexBuffer* vb)
{
    if (count <= 0 || vb == nullptr || !vb->IsValid()) return;
    Flush();
    if (!GLAvailable()) return;
    // Never read past the data uploaded.
    const int stride = GetVertexSize(format);
    if (stride > 0 && count > vb->UploadedBytes() / stride) count = vb->UploadedBytes() / stride;
    if (count <= 0) return;
    SetTexture(g_DefaultTextureStage, texture);
    glBindBuffer(GL_ARRAY_BUFFER, vb->GLName());
    _DrawArray(prim, count, nullptr, format);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ResetVBuffers()
{
    g_LastPrimType = -1;
    g_CurrentVertexCount = 0;
    g_LastBatchStart = 0;
    g_TrianglesDrawn = 0;
}

bool IsSupportedNativePrimtype(int /*prim*/)
{
    return true;
}

void DrawQuad(Texture* texture, float x1, float y1, float x2, float y2, float s1, float t1, float s2, float t2,
              uint32_t colour)
{
    auto* v = static_cast<Vertex24*>(AllocVerts(PR_TRIANGLELIST, texture, VF_PosColourTex, 6));
    if (v == nullptr) return;
    v[0] = {x1, y1, 0.0f, colour, s1, t1};
    v[1] = {x2, y1, 0.0f, colour, s2, t1};
    v[2] = {x2, y2, 0.0f, colour, s2, t2};
    v[3] = {x2, y2, 0.0f, colour, s2, t2};
    v[4] = {x1, y2, 0.0f, colour, s1, t2};
    v[5] = {x1, y1, 0.0f, colour, s1, t1};
}

}  // namespace Graphics
