/*
 * Builds vertex layouts element by element, collects vertices written in them in CPU memory, and
 * draws these through the batch or from a GL array buffer. A layout passes through Begin, Add and
 * End, and End registers it with the batch under a new id. A buffer opened with such an id hands
 * out write addresses, either matched by usage and type or simply in sequence. Begin sets only
 * openFormat, while submitting and freezing read format, so format must be set before either.
 * Freezing is one-way: the CPU copy is released and later writes are refused.
 */
#include "render/vertex_buffer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "render/gl_api.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/vertex_batch.h"

namespace {

std::map<int, std::unique_ptr<VertexFormat>> g_vertexformats;
std::unique_ptr<VertexFormat> g_NewFormat;
// The next element's bit; after 32 elements it has been shifted out to 0, which VertexFormat_Add
// answers with Full.
uint32_t g_FormatBit = 0;
// Not reset even by FINALIZE_VertexFormats, so deleting formats does not free their ids for reuse:
// 0x1000000, then 0x1000001 and so on.
int g_currVertexFormatID = 0;

std::vector<std::unique_ptr<Buffer_Vertex>> g_VertexBuffers;

NativeVertexFormat Native(const VertexFormat& f)
{
    NativeVertexFormat n;
    n.stride = f.stride;
    int ordinals[kMaxVertexUsage + 1] = {};
    for (const VertexElement& e : f.elements) {
        NativeVertexElement ne;
        ne.usage = e.usage;
        ne.offset = e.offset;
        const bool bytes = e.type == kVertexTypeColour || e.type == kVertexTypeUByte4;
        ne.components = e.type >= 1 && e.type <= 4 ? e.type : 4;
        ne.glType = bytes ? GL_UNSIGNED_BYTE : GL_FLOAT;
        ne.normalised = e.type == kVertexTypeColour;
        // Two texture coordinates get ordinals 0 and 1; a usage outside 0..14 must not index the
        // array and gets 0.
        ne.ordinal = e.usage >= 0 && e.usage <= kMaxVertexUsage ? ordinals[e.usage]++ : 0;
        n.elements.push_back(ne);
    }
    return n;
}

// Room for one more vertex of `stride` bytes at the write offset.
bool Reserve(Buffer_Vertex& b, int stride)
{
    const uint64_t need = uint64_t(b.writeOffset) + uint64_t(stride);
    if (b.capacity >= need) return true;
    // With capacity 100, offset 96 and stride 24, 120 bytes are needed and 100 + 50 + 24 = 174 are
    // allocated.
    const uint64_t grown = uint64_t(b.capacity) + b.capacity / 2 + uint64_t(stride);
    if (grown > 0x7FFFFFFFu) return false;
    std::unique_ptr<uint8_t[]> store(new (std::nothrow) uint8_t[grown]());
    if (store == nullptr) return false;
    if (b.store != nullptr) std::memcpy(store.get(), b.store.get(), b.capacity);
    b.store = std::move(store);
    b.capacity = static_cast<uint32_t>(grown);
    return true;
}

// 0 marks strips and fans, whose neighbouring primitives share vertices.
int VerticesPerPrimitive(int prim)
{
    switch (prim) {
        case PR_POINTLIST: return 1;
        case PR_LINELIST: return 2;
        case PR_TRIANGLELIST: return 3;
        default: return 0;
    }
}

}  // namespace

int VertexTypeSize(int type)
{
    switch (type) {
        case 1: return 4;
        case 2: return 8;
        case 3: return 12;
        case 4: return 16;
        case 5:
        case 6: return 4;
        default: return 0;
    }
}

void VertexFormat::Add(int type, int usage, uint32_t bit)
{
    // Types 3, 5 and 2 in turn land at offsets 0, 12 and 16 and leave a stride of 24.
    const int offset = stride;
    elements.push_back({offset, type, usage, bit});
    allBits |= bit;
    stride = offset + VertexTypeSize(type);
    if (usage >= 0 && usage < 32) usageMask |= 1u << usage;
}

FormatStep VertexFormat_Begin()
{
    if (g_NewFormat != nullptr) return FormatStep::AlreadyStarted;
    g_NewFormat = std::make_unique<VertexFormat>();
    g_FormatBit = 1;
    return FormatStep::Ok;
}

FormatStep VertexFormat_Add(int type, int usage)
{
    if (g_NewFormat == nullptr) return FormatStep::NotStarted;
    if (g_FormatBit == 0) return FormatStep::Full;
    g_NewFormat->Add(type, usage, g_FormatBit);
    g_FormatBit <<= 1;
    return FormatStep::Ok;
}

int VertexFormat_End()
{
    if (g_NewFormat == nullptr) return -1;
    const int id = VF_CustomBit | g_currVertexFormatID++;
    g_NewFormat->id = id;
    // Must come before the move, which leaves g_NewFormat null and so lets the next Begin succeed.
    RegisterNativeVertexFormat(id, Native(*g_NewFormat));
    g_vertexformats[id] = std::move(g_NewFormat);
    g_FormatBit = 0;
    return id;
}

bool VertexFormat_Building()
{
    return g_NewFormat != nullptr;
}

VertexFormat* GetVertexFormat(int id)
{
    auto it = g_vertexformats.find(id);
    return it != g_vertexformats.end() ? it->second.get() : nullptr;
}

bool VertexFormatExists(int id)
{
    return GetVertexFormat(id) != nullptr;
}

void VertexFormat_Delete(int id)
{
    // Vertices still batched in this format need its description to be drawn, so they go out
    // before it is removed.
    Graphics::Flush();
    auto it = g_vertexformats.find(id);
    if (it == g_vertexformats.end()) return;
    UnregisterNativeVertexFormat(id);
    g_vertexformats.erase(it);
}

void FINALIZE_VertexFormats()
{
    Graphics::Flush();
    for (const auto& [id, format] : g_vertexformats) UnregisterNativeVertexFormat(id);
    g_vertexformats.clear();
    g_NewFormat.reset();
    g_FormatBit = 0;
}

// Defined here because destroying gl needs the full VertexBuffer type, which the header only
// declares.
Buffer_Vertex::Buffer_Vertex() = default;
Buffer_Vertex::~Buffer_Vertex() = default;

Buffer_Vertex* GetBufferVertex(int id)
{
    if (id < 0 || id >= static_cast<int>(g_VertexBuffers.size())) return nullptr;
    return g_VertexBuffers[static_cast<size_t>(id)].get();
}

int AllocBufferVertex(int bytes)
{
    auto buffer = std::make_unique<Buffer_Vertex>();
    const uint32_t size = static_cast<uint32_t>(std::max(bytes, 0));
    // At least one byte, so an empty buffer has a store too. If allocation fails, the slot is
    // still handed out, with capacity 0, and Reserve tries again on writing.
    buffer->store.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]());
    buffer->capacity = buffer->store != nullptr ? size : 0;
    auto slot = std::find(g_VertexBuffers.begin(), g_VertexBuffers.end(), nullptr);
    if (slot == g_VertexBuffers.end()) {
        const size_t old = g_VertexBuffers.size();
        g_VertexBuffers.resize(old == 0 ? 32 : old * 2);
        slot = g_VertexBuffers.begin() + static_cast<std::ptrdiff_t>(old);
    }
    *slot = std::move(buffer);
    return static_cast<int>(slot - g_VertexBuffers.begin());
}

bool FreeBufferVertex(int id)
{
    if (GetBufferVertex(id) == nullptr) return false;
    g_VertexBuffers[static_cast<size_t>(id)].reset();
    return true;
}

// The buffers stay frozen and their CPU copy is already gone, so submitting them afterwards draws
// nothing.
void InvalidateFrozenVBs()
{
    for (auto& b : g_VertexBuffers)
        if (b != nullptr) b->gl.reset();
}

void FreeAllBufferVertex()
{
    g_VertexBuffers.clear();
}

bool VertexBuffer_Begin(int id, int format)
{
    Buffer_Vertex* b = GetBufferVertex(id);
    if (b == nullptr || b->frozen || !VertexFormatExists(format)) return false;
    b->openFormat = format;
    b->writeOffset = 0;
    b->vertexCount = 0;
    b->elementCounter = 0;
    b->writtenMask = 0;
    return true;
}

uint8_t* VertexWrite_Debug(int id, int usage, int type, const char** message)
{
    Buffer_Vertex* b = GetBufferVertex(id);
    if (b == nullptr || b->frozen) {
        *message = "VERTEX BUILDER: Illegal vertex buffer specified.";
        return nullptr;
    }
    if (b->openFormat == -1) {
        *message = "VERTEX BUILDER: Must use vertex_begin() before writing to buffer";
        return nullptr;
    }
    const VertexFormat* f = GetVertexFormat(b->openFormat);
    if (f == nullptr) {
        *message = "VERTEX BUILDER: vertex format invalid\n\n";
        return nullptr;
    }
    // Room for the whole vertex is made at its first element, so the store is not reallocated
    // halfway through a vertex.
    if (b->writtenMask == 0 && !Reserve(*b, f->stride)) {
        *message = "VERTEX BUILDER: out of memory";
        return nullptr;
    }
    bool matched = false;
    for (const VertexElement& e : f->elements) {
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        matched = true;
        // Another element of the same type and usage is tried next, so repeated writes fill them
        // in layout order.
        if ((b->writtenMask & e.bit) != 0) continue;
        b->writtenMask |= e.bit;
        // Taken before writeOffset moves on; otherwise the element completing a vertex would land
        // in the next one.
        uint8_t* at = b->store.get() + b->writeOffset + e.offset;
        // Elements may come in any order: with bits 1 and 2, writing the second gives mask 2, then
        // the first gives 3, which equals allBits and completes the vertex.
        if (b->writtenMask == f->allBits) {
            b->writtenMask = 0;
            b->writeOffset += f->stride;
            ++b->vertexCount;
        }
        return at;
    }
    *message = matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                       : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n";
    return nullptr;
}

uint8_t* VertexWrite_Release(int id, int bytes)
{
    // Release writing skips the debug form's messages, not its safety: a
    // write that has no open buffer to go to is dropped.
    Buffer_Vertex* b = GetBufferVertex(id);
    if (b == nullptr || b->frozen || b->openFormat == -1) return nullptr;
    const VertexFormat* f = GetVertexFormat(b->openFormat);
    if (f == nullptr || f->elements.empty()) return nullptr;
    if (!Reserve(*b, std::max(f->stride, bytes))) return nullptr;
    uint8_t* at = b->store.get() + b->writeOffset;
    // Advances by the size written and ignores element offsets, so the caller must write the
    // elements in layout order with their exact sizes.
    b->writeOffset += bytes;
    if (++b->elementCounter >= static_cast<int>(f->elements.size())) {
        b->elementCounter = 0;
        ++b->vertexCount;
    }
    return at;
}

void VertexBuffer_Submit(Buffer_Vertex* b, int prim, Texture* texture)
{
    if (b == nullptr || b->vertexCount <= 0) return;
    if (b->frozen) {
        if (b->gl != nullptr && b->gl->IsValid())
            Graphics::DrawArrayFromVB(prim, b->vertexCount, 0, b->format, texture, b->gl.get());
        return;
    }
    const VertexFormat* f = GetVertexFormat(b->format);
    if (f == nullptr || f->stride <= 0 || b->store == nullptr) return;
    // Never read past what was written.
    const int count = std::min(b->vertexCount, b->writeOffset / f->stride);
    const uint8_t* data = b->store.get();
    if (count < Graphics::GetMaxDynamicVertexCount() &&
        int64_t(count) * f->stride < Graphics::GetMaxDynamicVertexSpace()) {
        if (void* to = Graphics::AllocVerts(prim, texture, b->format, count))
            std::memcpy(to, data, size_t(count) * size_t(f->stride));
        return;
    }
    const int per = VerticesPerPrimitive(prim);
    if (per == 0) {
        // A strip or fan cannot be cut into batches without joining its
        // pieces: draw it from the store in one call instead.
        Graphics::Flush();
        // DrawArrayEx takes no texture and uses the one bound on the default stage.
        Graphics::SetTexture(g_DefaultTextureStage, texture);
        Graphics::DrawArrayEx(prim, count, data, b->format);
        return;
    }
    int chunk = std::min(Graphics::GetMaxDynamicVertexCount(), Graphics::GetMaxDynamicVertexSpace() / f->stride);
    // Keeps primitives whole: a limit of 16384 vertices becomes 16383 for triangles, 5461 of them.
    chunk -= chunk % per;
    // A chunk of 0, when not even one primitive fits, would loop forever without the second test.
    for (int first = 0; first < count && chunk > 0; first += chunk) {
        const int n = std::min(chunk, count - first);
        if (void* to = Graphics::AllocVerts(prim, texture, b->format, n))
            std::memcpy(to, data + size_t(first) * size_t(f->stride), size_t(n) * size_t(f->stride));
    }
}

bool VertexBuffer_Freeze(Buffer_Vertex* b)
{
    if (b == nullptr || b->frozen) return false;
    auto vb = std::make_unique<VertexBuffer>();
    // Nothing in the buffer has changed yet, so a failure here leaves it as it was.
    if (!vb->Init(b->format, b->vertexCount, 0)) return false;
    vb->UpdateFromBuffer(b->store.get(), b->writeOffset);
    b->gl = std::move(vb);
    b->frozen = true;
    b->store.reset();
    return true;
}
