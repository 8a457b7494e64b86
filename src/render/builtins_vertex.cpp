#include "render/builtins_vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "code/function_table.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/builtins_buffer.h"
#include "render/render_target.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "value/conversion.h"
#include "value/rvalue.h"

namespace {

#define BODY(name)                                                                                \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
              [[maybe_unused]] RValue* args)

// --- Formats ------------------------------------------------------------------------

BODY(F_VertexFormatBegin)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 0) {
        Error_Show_Action("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    if (VertexFormat_Begin() == FormatStep::AlreadyStarted)
        Error_Show_Action("vertex_format_begin(): Can't start a new format, still creating another one.", false);
}

void AddElement(const char* name, int type, int usage)
{
    switch (VertexFormat_Add(type, usage)) {
        case FormatStep::NotStarted:
            Error_Show_Action((std::string(name) + "(): haven't started a new format.").c_str(), false);
            break;
        case FormatStep::Full: Error_Show_Action((std::string(name) + "(): Too many elements").c_str(), false); break;
        default: break;
    }
}

BODY(F_VertexFormatAddPosition) { AddElement("vertex_format_add_position", 2, 1); }
BODY(F_VertexFormatAddPosition3D) { AddElement("vertex_format_add_position_3d", 3, 1); }
BODY(F_VertexFormatAddColour) { AddElement("vertex_format_add_colour", 5, 2); }
BODY(F_VertexFormatAddNormal) { AddElement("vertex_format_add_normal", 3, 3); }
BODY(F_VertexFormatAddTexcoord) { AddElement("vertex_format_add_textcoord", 2, 4); }

BODY(F_VertexFormatAddCustom)
{
    const int type = QXGetInt32(args, 0);
    const int usage = QXGetInt32(args, 1);
    if (type < 1 || type > 6) {
        Error_Show_Action("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < 1 || usage > kMaxVertexUsage) {
        Error_Show_Action("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    VertexFormat_Add(type, usage);
}

BODY(F_VertexFormatEnd)
{
    Builtin_SetReal(&result, -1.0);
    const int id = VertexFormat_End();
    if (id == -1) {
        Error_Show_Action("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    Builtin_SetReal(&result, id);
}

BODY(F_VertexFormatDelete) { VertexFormat_Delete(QXGetInt32(args, 0)); }

// --- Buffers ------------------------------------------------------------------------

BODY(F_VertexCreateBuffer)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 0) {
        Error_Show_Action("vertex_create_buffer: Illegal argument count", true);
        return;
    }
    Builtin_SetReal(&result, AllocBufferVertex(32768));
}

BODY(F_VertexCreateBufferExt)
{
    // At least 256 bytes, and no more than a store can be.
    const double asked = QXGetReal(args, 0);
    const int bytes = asked >= 257.0 ? static_cast<int>(std::min(asked, 1073741824.0)) : 256;
    Builtin_SetReal(&result, AllocBufferVertex(bytes));
}

BODY(F_VertexDeleteBuffer)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 1) {
        Error_Show_Action("vertex_delete_buffer: Illegal argument count", true);
        return;
    }
    if (!FreeBufferVertex(QXGetInt32(args, 0)))
        Error_Show_Action("vertex_delete_buffer: Invalid vertex buffer specified", true);
}

BODY(F_VertexBegin)
{
    Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b == nullptr || b->frozen) {
        QXError("Illegal vertex buffer specified");
        return;
    }
    if (!VertexBuffer_Begin(QXGetInt32(args, 0), QXGetInt32(args, 1))) QXError("Illegal vertex format specified");
}

BODY(F_VertexEnd)
{
    Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b == nullptr || b->frozen) {
        QXError("Illegal vertex buffer specified.");
        return;
    }
    if (b->writtenMask != 0) {
        QXError("Must finish writing vertex before end.");
        return;
    }
    b->format = b->openFormat;
    b->openFormat = -1;
}

// The writers: what each writes and where its element is found.
enum class Kind { Position, Position3D, Colour, Argb, Texcoord, Normal, Float1, Float2, Float3, Float4, UByte4 };

struct WriterInfo {
    int argc;   // registered count, buffer included
    int usage;  // 0: any usage
    int type;
    int bytes;
};

constexpr WriterInfo Info(Kind k)
{
    switch (k) {
        case Kind::Position: return {3, 1, 2, 8};
        case Kind::Position3D: return {4, 1, 3, 12};
        case Kind::Colour: return {3, 2, 5, 4};
        case Kind::Argb: return {2, 2, 5, 4};
        case Kind::Texcoord: return {3, 4, 2, 8};
        case Kind::Normal: return {4, 3, 3, 12};
        case Kind::Float1: return {2, 0, 1, 4};
        case Kind::Float2: return {3, 0, 2, 8};
        case Kind::Float3: return {4, 0, 3, 12};
        case Kind::Float4: return {5, 0, 4, 16};
        case Kind::UByte4: return {5, 0, 6, 4};
    }
    return {0, 0, 0, 0};
}

uint32_t ColourWord(uint32_t colour, double alpha)
{
    const double a = std::trunc(alpha * 255.0);
    const uint32_t byte = a <= 0.0 || a != a ? 0u : a >= 255.0 ? 255u : static_cast<uint32_t>(a);
    return (colour & 0xFFFFFFu) | byte << 24;
}

uint32_t ArgbWord(uint32_t argb)
{
    return (argb & 0xFF00FF00u) | (argb & 0xFFu) << 16 | (argb >> 16 & 0xFFu);
}

void PutFloats(uint8_t* at, const float* values, int n)
{
    std::memcpy(at, values, sizeof(float) * static_cast<size_t>(n));
}

void PutWord(uint8_t* at, uint32_t word)
{
    std::memcpy(at, &word, sizeof word);
}

// The element's value from the writer's arguments (args[0] is the buffer).
void WriteValue(Kind k, uint8_t* at, const RValue* args)
{
    const WriterInfo info = Info(k);
    switch (k) {
        case Kind::Colour: PutWord(at, ColourWord(QXGetUint32(args, 1), QXGetReal(args, 2))); return;
        case Kind::Argb: PutWord(at, ArgbWord(QXGetUint32(args, 1))); return;
        case Kind::UByte4:
            for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(QXGetUint32(args, i + 1));
            return;
        default: {
            float v[4] = {};
            const int n = info.bytes / 4;
            for (int i = 0; i < n; ++i) v[i] = QXGetFloat(args, i + 1);
            PutFloats(at, v, n);
        }
    }
}

template <Kind K>
BODY(F_VertexWriteDebug)
{
    Builtin_SetReal(&result, 0.0);
    constexpr WriterInfo info = Info(K);
    if (argc != info.argc) {
        Error_Show_Action("VERTEX BUILDER: Illegal argument count", true);
        return;
    }
    const char* message = nullptr;
    uint8_t* at = VertexWrite_Debug(QXGetInt32(args, 0), info.usage, info.type, &message);
    if (at == nullptr) {
        Error_Show_Action(message, true);
        return;
    }
    WriteValue(K, at, args);
}

template <Kind K>
BODY(F_VertexWriteRelease)
{
    constexpr WriterInfo info = Info(K);
    if (argc < info.argc) return;
    if (uint8_t* at = VertexWrite_Release(QXGetInt32(args, 0), info.bytes)) WriteValue(K, at, args);
}

// The back-end texture a texture argument names: a texture id in use, or a
// texture-page entry handle; null (the blank texture) for -1 or anything
// that names no texture.
Texture* TextureArgument(const RValue* args, int i)
{
    const int value = QXGetPtrOrInt(args, i);
    if (Texture* t = GR_Texture_Get(value)) return t;
    const uint32_t handle = static_cast<uint32_t>(value);
    if (value == -1 || handle < kPageEntryHandleBase) return nullptr;
    const QXTPageEntry* entry = GR_PageEntry_Get(static_cast<int>(handle - kPageEntryHandleBase));
    return entry != nullptr ? GR_Texture_Get(entry->texture) : nullptr;
}

BODY(F_VertexSubmitRelease)
{
    Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    const int prim = QXGetInt32(args, 1);
    if (b == nullptr || prim < PR_POINTLIST || prim > PR_TRIANGLEFAN) return;
    if (!b->frozen && !VertexFormatExists(b->format)) {
        Error_Show_Action("vertex_submit: vertex format invalid", true);
        return;
    }
    VertexBuffer_Submit(b, prim, TextureArgument(args, 2));
}

BODY(F_VertexSubmitDebug)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 3) {
        Error_Show_Action("vertex_submit: Illegal argument count", true);
        return;
    }
    const Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b == nullptr) {
        Error_Show_Action("vertex_submit: Illegal vertex buffer specified.", true);
        return;
    }
    if (b->format == -1) {
        Error_Show_Action("vertex_submit: Must finish with vertex_end() before submitting.", true);
        return;
    }
    const int prim = QXGetInt32(args, 1);
    if (prim < PR_POINTLIST || prim > (b->frozen ? PR_TRIANGLESTRIP : PR_TRIANGLEFAN)) {
        Error_Show_Action("vertex_submit: Primitive type error.", true);
        return;
    }
    F_VertexSubmitRelease(result, nullptr, nullptr, argc, args);
}

BODY(F_VertexFreezeRelease)
{
    Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b != nullptr && !b->frozen && b->openFormat == -1) VertexBuffer_Freeze(b);
}

BODY(F_VertexFreezeDebug)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 1) {
        Error_Show_Action("vertex_freeze: Illegal argument count", true);
        return;
    }
    Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b == nullptr || b->frozen) {
        Error_Show_Action("vertex_freeze: Illegal vertex buffer specified.", true);
        return;
    }
    if (b->openFormat != -1) {
        Error_Show_Action("vertex_freeze: must end the vertex builder first", true);
        return;
    }
    VertexBuffer_Freeze(b);
}

BODY(F_VertexGetNumber)
{
    Builtin_SetReal(&result, 0.0);
    if (argc != 1) {
        Error_Show_Action("vertex_get_number: Illegal argument count", true);
        return;
    }
    const Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b == nullptr) {
        Error_Show_Action("vertex_get_number: specified vertex buffer doesn't exists", true);
        return;
    }
    Builtin_SetReal(&result, b->vertexCount);
}

BODY(F_VertexGetBufferSize)
{
    const Buffer_Vertex* b = GetBufferVertex(QXGetInt32(args, 0));
    if (b == nullptr) {
        Builtin_SetReal(&result, -1.0);
        QXError("Vertex Buffer index is out of range");
        return;
    }
    Builtin_SetReal(&result, static_cast<double>(b->capacity));
}

// A closed vertex buffer of capacity bytes holding the first `filled`
// bytes the copy puts there; its id, or -1 when the store could not be
// made (the record is then freed).
int VertexBufferFrom(const VertexFormat& format, int formatId, int capacity, int filled,
                     int (*copy)(uint8_t* store, int capacity, void* context), void* context)
{
    const int id = AllocBufferVertex(capacity);
    Buffer_Vertex* vb = GetBufferVertex(id);
    if (vb == nullptr || vb->store == nullptr || vb->capacity < static_cast<uint32_t>(capacity)) {
        if (vb != nullptr) FreeBufferVertex(id);
        return -1;
    }
    copy(vb->store.get(), capacity, context);
    vb->writeOffset = filled;
    vb->vertexCount = format.stride > 0 ? filled / format.stride : 0;
    vb->format = formatId;
    vb->openFormat = -1;
    return id;
}

BODY(F_VertexCreateBufferFromBuffer)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 2) {
        Error_Show_Action("vertex_create_buffer_from_buffer: Illegal argument count", true);
        return;
    }
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 0));
    if (buffer == nullptr) {
        Error_Show_Action("vertex_create_buffer_from_buffer: specified buffer doesn't exists", true);
        return;
    }
    const int formatId = QXGetInt32(args, 1);
    const VertexFormat* format = GetVertexFormat(formatId);
    if (format == nullptr) {
        Error_Show_Action("vertex_create_buffer_from_buffer: specified vertex format doesn't exist", true);
        return;
    }
    // The store is at least 256 bytes; only the buffer's used bytes are
    // copied (a smaller buffer is never read past its end).
    const int used = std::clamp(buffer->UsedSize(), 0, buffer->Size());
    const int id = VertexBufferFrom(
        *format, formatId, std::max(used, 256), used,
        [](uint8_t* store, int, void* context) {
            const IBuffer* b = static_cast<const IBuffer*>(context);
            const int n = std::clamp(b->UsedSize(), 0, b->Size());
            if (n > 0) std::memcpy(store, b->Data(), static_cast<size_t>(n));
            return n;
        },
        buffer);
    if (id < 0) {
        Error_Show_Action("vertex_create_buffer_from_buffer: could not create vertex buffer", true);
        return;
    }
    Builtin_SetReal(&result, id);
}

BODY(F_VertexCreateBufferFromBufferExt)
{
    Builtin_SetReal(&result, -1.0);
    if (argc != 4) {
        Error_Show_Action("vertex_create_buffer_from_buffer_ext: Illegal argument count", true);
        return;
    }
    IBuffer* buffer = GetIBuffer(QXGetInt32(args, 0));
    if (buffer == nullptr) {
        Error_Show_Action("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists", true);
        return;
    }
    const int formatId = QXGetInt32(args, 1);
    const VertexFormat* format = GetVertexFormat(formatId);
    if (format == nullptr) {
        Error_Show_Action("vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist", true);
        return;
    }
    // The count is checked before the store is sized from it.
    const int count = QXGetInt32(args, 3);
    const int64_t bytes = static_cast<int64_t>(format->stride) * count;
    if (count < 1 || bytes <= 0 || bytes > 1073741824) {
        Error_Show_Action("vertex_create_buffer_from_buffer_ext: could not create vertex buffer", true);
        return;
    }
    struct Source {
        IBuffer* buffer;
        int offset;
    } source{buffer, QXGetInt32(args, 2)};
    const int id = VertexBufferFrom(
        *format, formatId, static_cast<int>(bytes), static_cast<int>(bytes),
        [](uint8_t* store, int capacity, void* context) {
            const auto* src = static_cast<const Source*>(context);
            return IBuffer::CopyMemoryToMemory(store, capacity, src->buffer->Data(), src->buffer->Size(),
                                               src->offset, capacity, 0, false,
                                               src->buffer->Format() == eBuffer_Format_Wrap);
        },
        &source);
    if (id < 0) {
        Error_Show_Action("vertex_create_buffer_from_buffer_ext: could not create vertex buffer", true);
        return;
    }
    Builtin_SetReal(&result, id);
}

struct Switched {
    const char* name;
    TRoutine debug;
    TRoutine release;
    int argc;
};

const Switched kSwitched[] = {
    {"vertex_position", F_VertexWriteDebug<Kind::Position>, F_VertexWriteRelease<Kind::Position>, 3},
    {"vertex_position_3d", F_VertexWriteDebug<Kind::Position3D>, F_VertexWriteRelease<Kind::Position3D>, 4},
    {"vertex_colour", F_VertexWriteDebug<Kind::Colour>, F_VertexWriteRelease<Kind::Colour>, 3},
    {"vertex_color", F_VertexWriteDebug<Kind::Colour>, F_VertexWriteRelease<Kind::Colour>, 3},
    {"vertex_argb", F_VertexWriteDebug<Kind::Argb>, F_VertexWriteRelease<Kind::Argb>, 2},
    {"vertex_texcoord", F_VertexWriteDebug<Kind::Texcoord>, F_VertexWriteRelease<Kind::Texcoord>, 3},
    {"vertex_normal", F_VertexWriteDebug<Kind::Normal>, F_VertexWriteRelease<Kind::Normal>, 4},
    {"vertex_float1", F_VertexWriteDebug<Kind::Float1>, F_VertexWriteRelease<Kind::Float1>, 2},
    {"vertex_float2", F_VertexWriteDebug<Kind::Float2>, F_VertexWriteRelease<Kind::Float2>, 3},
    {"vertex_float3", F_VertexWriteDebug<Kind::Float3>, F_VertexWriteRelease<Kind::Float3>, 4},
    {"vertex_float4", F_VertexWriteDebug<Kind::Float4>, F_VertexWriteRelease<Kind::Float4>, 5},
    {"vertex_ubyte4", F_VertexWriteDebug<Kind::UByte4>, F_VertexWriteRelease<Kind::UByte4>, 5},
    {"vertex_submit", F_VertexSubmitDebug, F_VertexSubmitRelease, 3},
    {"vertex_freeze", F_VertexFreezeDebug, F_VertexFreezeRelease, 1},
};

#undef BODY

}  // namespace

void InitVertexFormats()
{
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, false);
    Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, false);
    Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3D, 0, false);
    Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, false);
    Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0, false);
    Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, false);
    Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, false);
    Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, false);
    Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, false);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, false);
    Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, false);
}

void InitBufferVertexFunctions()
{
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, false);
    Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, false);
    Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1, false);
    Function_Add("vertex_begin", F_VertexBegin, 2, false);
    Function_Add("vertex_end", F_VertexEnd, 1, false);
    for (const Switched& s : kSwitched) Function_Add(s.name, s.debug, s.argc, false);
    Function_Add("vertex_get_number", F_VertexGetNumber, 1, false);
    Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1, false);
    Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, false);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, false);
}

void Setup_VertexBufferFunctions(bool debug)
{
    for (const Switched& s : kSwitched) Function_Replace(s.name, debug ? s.debug : s.release);
}

// --- Direct entries -------------------------------------------------------------------

void QXZVL_vertex_begin(int buffer, int format)
{
    if (!VertexBuffer_Begin(buffer, format)) QXError("Illegal vertex buffer specified");
}

void QXZVL_vertex_end(int buffer)
{
    Buffer_Vertex* b = GetBufferVertex(buffer);
    if (b == nullptr || b->frozen) {
        QXError("Illegal vertex buffer specified.");
        return;
    }
    b->format = b->openFormat;
    b->openFormat = -1;
}

namespace {

void PutDirect(int buffer, const float* v, int n)
{
    if (uint8_t* at = VertexWrite_Release(buffer, 4 * n)) PutFloats(at, v, n);
}

void PutDirectWord(int buffer, uint32_t word)
{
    if (uint8_t* at = VertexWrite_Release(buffer, 4)) PutWord(at, word);
}

}  // namespace

void QXZVL_vertex_position(int buffer, float x, float y)
{
    const float v[] = {x, y};
    PutDirect(buffer, v, 2);
}

void QXZVL_vertex_position_3d(int buffer, float x, float y, float z)
{
    const float v[] = {x, y, z};
    PutDirect(buffer, v, 3);
}

void QXZVL_vertex_colour(int buffer, int colour, float alpha)
{
    PutDirectWord(buffer, ColourWord(static_cast<uint32_t>(colour), alpha));
}

void QXZVL_vertex_argb(int buffer, uint32_t argb)
{
    PutDirectWord(buffer, ArgbWord(argb));
}

void QXZVL_vertex_texcoord(int buffer, float u, float v)
{
    const float f[] = {u, v};
    PutDirect(buffer, f, 2);
}

void QXZVL_vertex_normal(int buffer, float x, float y, float z)
{
    const float v[] = {x, y, z};
    PutDirect(buffer, v, 3);
}

void QXZVL_vertex_float1(int buffer, float a)
{
    PutDirect(buffer, &a, 1);
}

void QXZVL_vertex_float2(int buffer, float a, float b)
{
    const float v[] = {a, b};
    PutDirect(buffer, v, 2);
}

void QXZVL_vertex_float3(int buffer, float a, float b, float c)
{
    const float v[] = {a, b, c};
    PutDirect(buffer, v, 3);
}

void QXZVL_vertex_float4(int buffer, float a, float b, float c, float d)
{
    const float v[] = {a, b, c, d};
    PutDirect(buffer, v, 4);
}

void QXZVL_vertex_ubyte4(int buffer, int a, int b, int c, int d)
{
    const uint32_t word = uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
                          uint32_t(uint8_t(d)) << 24;
    PutDirectWord(buffer, word);
}

// --- Hooks of the byte buffers -------------------------------------------------------

namespace {

bool BufferVertexViewOf(int id, BufferVertexView* view)
{
    const Buffer_Vertex* vb = GetBufferVertex(id);
    if (vb == nullptr) return false;
    const VertexFormat* format = GetVertexFormat(vb->format);
    view->frozen = vb->frozen;
    view->vertexCount = vb->vertexCount;
    view->format = vb->format;
    view->formatExists = format != nullptr;
    view->stride = format != nullptr ? format->stride : 0;
    view->data = vb->store.get();
    // Never more vertices than the store holds.
    if (view->stride > 0 && view->data != nullptr)
        view->vertexCount = std::min<int64_t>(view->vertexCount, vb->writeOffset / view->stride);
    return true;
}

bool BufferSurfaceSize(int surface, int* width, int* height)
{
    if (!GR_Surface_Exists(surface)) return false;
    *width = GR_Surface_Get_Width(surface);
    *height = GR_Surface_Get_Height(surface);
    return true;
}

uint8_t* BufferSurfaceGrab(int surface, int width, int height)
{
    Texture* texture = GR_Texture_Get(GR_Surface_Get_Texture(surface));
    return texture != nullptr ? Graphics::Surface_GrabRect(texture, 0, 0, width, height) : nullptr;
}

void BufferSurfaceSet(int surface, const uint8_t* pixels, int width, int height)
{
    Texture* texture = GR_Texture_Get(GR_Surface_Get_Texture(surface));
    if (texture != nullptr) Graphics::Surface_SetRect(pixels, texture, 0, 0, width, height);
}

struct BufferHooksInstaller {
    BufferHooksInstaller()
    {
        g_pfnBufferVertexView = BufferVertexViewOf;
        g_BufferSurfaceHooks = {BufferSurfaceSize, BufferSurfaceGrab, BufferSurfaceSet};
    }
} s_bufferHooksInstaller;

}  // namespace
