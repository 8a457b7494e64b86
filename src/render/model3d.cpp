/*
 * Keeps script-built 3D models as lists of numbered commands and turns them into geometry when
 * they are drawn. The free functions look a model up by id in one shared table and pass the call
 * on; the builders pack their arguments into entry slots whose order must match what the replay
 * reads back. Both save forms write the slots as decimal text, and one line-based loader reads
 * either form. Drawing looks for a recording made for the same texture argument, and when none is
 * current it replays the entries with the global recorder attached and draws the result. A
 * recording therefore has to be filled before its first draw, which is when its triangles are
 * copied into GL buffers.
 */
#include "render/model3d.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/load_save.h"
#include "render/colour.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/primitive3d.h"
#include "render/render_states.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

// Both save forms write this as their first line, while LoadFromMemory compares against the
// literal "100"; the two must change together.
constexpr int kModelVersion = 100;

// A float slot as an int: not-a-number gives 0, values past the int range
// the nearest end (a converted NaN or 1e30 would be undefined behaviour).
int ToInt(float value, bool round)
{
    // Tested first because every comparison with not-a-number is false, so it would otherwise fall
    // through to the cast.
    if (std::isnan(value)) return 0;
    // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2 and 3.5
    // becomes 4. Without rounding the cast cuts toward zero.
    if (round) value = std::nearbyint(value);
    // 2147483520 is the largest float below 2^31, so everything under it fits an int.
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

// The back-end texture a texture argument names now: an id in use, or a
// page entry's texture; null for -1 and for anything that names nothing.
Texture* TextureNamed(int key)
{
    if (Texture* t = GR_Texture_Get(key)) return t;
    const uint32_t handle = static_cast<uint32_t>(key);
    // As an unsigned number -1 is 0xFFFFFFFF, which would pass the handle test, so it is excluded
    // by name.
    if (key == -1 || handle < kPageEntryHandleBase) return nullptr;
    const QXTPageEntry* entry = GR_PageEntry_Get(static_cast<int>(handle - kPageEntryHandleBase));
    return entry != nullptr ? GR_Texture_Get(entry->texture) : nullptr;
}

// True for the kinds that carry no colour of their own. The range test relies on the solids being
// numbered without gaps from MODEL_BLOCK to MODEL_FLOOR. Replay uses the answer to decide whether
// a recording must follow later changes of the draw colour.
bool UsesDrawColour(int kind)
{
    return kind == MODEL_VERTEX || kind == MODEL_VERTEX_TEX || kind == MODEL_VERTEX_N || kind == MODEL_VERTEX_N_TEX ||
           (kind >= MODEL_BLOCK && kind <= MODEL_FLOOR);
}

// --- Reading the text forms -----------------------------------------------------

// Lines of a block: zero bytes, line feeds and carriage returns separate
// them (the buffer form ends every line with a zero byte).
class LineReader {
public:
    LineReader(const uint8_t* data, int length) : m_data(data), m_length(length) {}
    // The next line; false at the end of the data.
    bool Next(std::string& line)
    {
        while (m_at < m_length && IsBreak(m_data[m_at])) ++m_at;
        // The loop above has passed a whole run of separators, so blank lines are never returned
        // and a line feed followed by a zero byte counts as one break.
        const int start = m_at;
        while (m_at < m_length && !IsBreak(m_data[m_at])) ++m_at;
        // Only reached with an empty range when the data is used up, since a line has at least one
        // byte.
        if (m_at == start) return false;
        line.assign(reinterpret_cast<const char*>(m_data + start), static_cast<size_t>(m_at - start));
        return true;
    }
    // Bytes not yet read, separators included; LoadFromMemory uses it as an upper bound on the
    // entries that can follow.
    int Remaining() const { return m_length - m_at; }

private:
    static bool IsBreak(uint8_t c) { return c == 0 || c == '\n' || c == '\r'; }
    // Borrowed, not copied: the bytes must outlive the reader.
    const uint8_t* m_data;
    int m_length;
    int m_at = 0;
};

// A whole decimal integer at the start of text (leading spaces allowed);
// false when there is none or it is past the int range.
bool LeadingInt(const char* text, char** end, int& out)
{
    // strtol sets errno on overflow but does not reset it, so an old ERANGE would make a good
    // number look bad.
    errno = 0;
    const long value = std::strtol(text, end, 10);
    // The explicit int limits matter where long has 64 bits: there 3000000000 parses without
    // ERANGE. Text after the number is left for the caller, who finds it at *end.
    if (*end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// One entry line: the kind and up to ten values; values the line lacks keep
// those of the line before. False when the line has no kind.
bool ParseEntry(const std::string& line, ModelEntry& entry, double values[10])
{
    char* at = nullptr;
    if (!LeadingInt(line.c_str(), &at, entry.kind)) return false;
    for (int i = 0; i < 10; ++i) {
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        // Stops at the first thing that is not a number. After a line "10 0 0 0 5 6 7 1 1", the
        // line "2 8 9" gives x = 8 and y = 9, and the other slots keep 0 5 6 7 1 1 and so on from
        // before. Text past the tenth value is ignored.
        if (end == at) break;
        values[i] = v;
        at = end;
    }
    // Values are carried between lines as doubles and only here turned into the slot's type,
    // because the same position can be a colour in one kind and a float in the next.
    const int colourSlot = ModelColourSlot(entry.kind);
    for (int i = 0; i < 10; ++i) {
        if (i == colourSlot) {
            // Truncated toward zero, kept inside the 32-bit range.
            const double c = values[i];
            entry.slot[i].i = std::isnan(c) ? 0
                              : c >= 2147483647.0  ? INT32_MAX
                              : c <= -2147483648.0 ? INT32_MIN
                                                   : static_cast<int32_t>(c);
        } else {
            entry.slot[i].f = static_cast<float>(values[i]);
        }
    }
    return true;
}

// Reads the union member that the kind says was written, so the savers can print every slot as a
// double; an int32 colour converts exactly.
double SlotValue(const ModelEntry& e, int i)
{
    return i == ModelColourSlot(e.kind) ? static_cast<double>(e.slot[i].i) : static_cast<double>(e.slot[i].f);
}

// --- The model table ------------------------------------------------------------

std::vector<std::unique_ptr<C3D_Model>> g_TheModels;

}  // namespace

// The single rule for which union member a slot uses, shared by parsing and saving. The colour
// comes straight after the position, normal and texture values: x y z, nx ny nz and u v fill slots
// 0 to 7 of the fullest vertex, so its colour is slot 8 and its alpha slot 9. The builders and
// Replay repeat these numbers and must agree with them.
int ModelColourSlot(int kind)
{
    switch (kind) {
    case MODEL_VERTEX_COLOUR: return 3;
    case MODEL_VERTEX_TEX_COLOUR: return 5;
    case MODEL_VERTEX_N_COLOUR: return 6;
    case MODEL_VERTEX_N_TEX_COLOUR: return 8;
    default: return -1;
    }
}

// --- Recordings -------------------------------------------------------------------

void GraphicsRecorder::AddPrims(int prim, int n, const Vertex36* v)
{
    // Nothing is appended for an empty or null batch. The GL buffers are not touched here, so the
    // geometry has to be complete before Draw first creates them.
    if (n <= 0 || v == nullptr) return;
    switch (prim) {
    case PR_TRIANGLELIST: triangles.insert(triangles.end(), v, v + n); break;
    case PR_TRIANGLESTRIP:
        // Every other triangle is turned round so all keep the strip's winding.
        for (int k = 0; k + 2 < n; ++k) {
            // For a strip a b c d, k = 0 gives a b c and k = 1 gives d c b. A strip of n vertices
            // yields n - 2 triangles, and fewer than three vertices yield none.
            if (k % 2 == 0) {
                triangles.insert(triangles.end(), {v[k], v[k + 1], v[k + 2]});
            } else {
                triangles.insert(triangles.end(), {v[k + 2], v[k + 1], v[k]});
            }
        }
        break;
    case PR_TRIANGLEFAN:
        // All triangles share the first vertex: a fan a b c d becomes a b c and a c d.
        for (int k = 1; k + 1 < n; ++k) triangles.insert(triangles.end(), {v[0], v[k], v[k + 1]});
        break;
    case PR_LINELIST: lines.insert(lines.end(), v, v + n); break;
    case PR_LINESTRIP:
        // Each inner vertex is stored twice, once as an end and once as a start, so n vertices
        // become n - 1 separate segments.
        for (int k = 0; k + 1 < n; ++k) lines.insert(lines.end(), {v[k], v[k + 1]});
        break;
    default: points.insert(points.end(), v, v + n); break;
    }
}

void GraphicsRecorder::ChangeColour(uint32_t c)
{
    // Bit 0 marks a fixed-colour recording (kFixedColour is 1), which has nothing that follows the
    // draw colour.
    if ((colour & 1u) != 0) return;
    // Clearing bit 0 keeps a real colour from being mistaken for the fixed mark: 0xFFFFFF is kept
    // as 0xFFFFFE.
    const uint32_t target = c & ~1u;
    for (std::vector<Vertex36>* list : {&triangles, &lines, &points})
        for (Vertex36& v : *list)
            if (v.colour == colour) v.colour = target;
    // The GL buffers hold copies with the old colour; the next Draw uploads the lists again.
    DeleteHWBuffers();
    // Set last, since the loop finds its vertices by the old value.
    colour = target;
}

// Frees the GL copies only. The vertex lists in memory stay, so Draw can rebuild the buffers from
// them.
void GraphicsRecorder::DeleteHWBuffers()
{
    buffers.clear();
}

void GraphicsRecorder::CreateVertexBuffers()
{
    // Gives back spare capacity left from growing, as the list is complete by the time it is
    // uploaded.
    triangles.shrink_to_fit();
    const int count = static_cast<int>(triangles.size());
    // kMaxBufferVertices is 3 * 333333, so a cut between buffers never splits a triangle. A list
    // of 1500000 vertices goes into buffers of 999999 and 500001.
    for (int first = 0; first < count; first += kMaxBufferVertices) {
        const int n = count - first < kMaxBufferVertices ? count - first : kMaxBufferVertices;
        auto vb = std::make_unique<VertexBuffer>();
        // All or nothing: a partial set would make Draw show only some of the triangles. With the
        // list empty, Draw takes its from-memory path instead and the next draw tries the upload
        // again.
        if (!vb->Init(VF_PosNormalColourTex, n, 0)) {
            buffers.clear();
            return;
        }
        vb->UpdateFromBuffer(triangles.data() + first, n * static_cast<int>(sizeof(Vertex36)));
        buffers.push_back(std::move(vb));
    }
}

// Sets up the moved world matrix and texture repeat, sends triangles first, then lines, then
// points, and puts both states back at the end. The loops leave by break rather than return, so
// the restoring code is reached even when vertices cannot be allocated.
void GraphicsRecorder::Draw(float x, float y, float z, Texture* tex)
{
    qxMatrix saved;
    Graphics::GetMatrix(MATRIX_WORLD, saved);
    qxMatrix move;
    qxMatrix::SetTranslation(move, x, y, z);
    qxMatrix world;
    // The translation is the left factor, so it applies before the saved world matrix: the offset
    // is itself rotated and scaled by the current transform.
    qxMatrix::Multiply(world, move, saved);
    Graphics::SetMatrix(MATRIX_WORLD, world);
    DirtyRoomExtents();
    const bool repeat = GR_D3D_Get_Texture_Repeat();
    GR_D3D_Set_Texture_Repeat(true);
    Graphics::Flush();

    const int triangleCount = static_cast<int>(triangles.size());
    if (triangleCount > 0) {
        // The upload happens on the first draw, and again after a recolouring or a failed attempt
        // has left the list empty.
        if (g_SupportVBOs && buffers.empty()) CreateVertexBuffers();
        if (!buffers.empty()) {
            for (const auto& vb : buffers)
                Graphics::DrawArrayFromVB(PR_TRIANGLELIST, vb->Count(), 0, VF_PosNormalColourTex, tex, vb.get());
        } else {
            // From memory, in whole triangles of at most a million vertices.
            Graphics::SetTexture(g_DefaultTextureStage, tex);
            for (int first = 0; first < triangleCount;) {
                const int left = triangleCount - first;
                // Rounds down to a multiple of three: with a million vertices left, n is 999999.
                // One or two leftover vertices give 0, and the test below ends the loop.
                const int n = 3 * ((left < 1000000 ? left : 1000000) / 3);
                if (n <= 0) break;
                Graphics::DrawArrayEx(PR_TRIANGLELIST, n, triangles.data() + first, VF_PosNormalColourTex);
                first += n;
            }
        }
    }
    // Lines and points through the batch, in pieces it can take (whole
    // segments for lines).
    const int most = Graphics::GetMaxDynamicVertexCount();
    for (int first = 0, total = static_cast<int>(lines.size()); first < total;) {
        const int left = total - first;
        // Clearing the lowest bit keeps both ends of a segment in the same piece: room for 1001
        // vertices takes 1000. An n of 0 must leave the loop, as first would no longer advance.
        const int n = (left < most ? left : most) & ~1;
        if (n <= 0) break;
        void* at = Graphics::AllocVerts(PR_LINELIST, tex, VF_PosNormalColourTex, n);
        // Without room the remaining lines are left out of this draw; the points are still tried.
        if (at == nullptr) break;
        std::memcpy(at, lines.data() + first, sizeof(Vertex36) * static_cast<size_t>(n));
        first += n;
    }
    for (int first = 0, total = static_cast<int>(points.size()); first < total;) {
        const int left = total - first;
        const int n = left < most ? left : most;
        void* at = Graphics::AllocVerts(PR_POINTLIST, tex, VF_PosNormalColourTex, n);
        if (at == nullptr) break;
        std::memcpy(at, points.data() + first, sizeof(Vertex36) * static_cast<size_t>(n));
        first += n;
    }

    // The batched lines and points must go out while the moved matrix and texture repeat are still
    // set; restoring first would draw them with the wrong state.
    Graphics::Flush();
    GR_D3D_Set_Texture_Repeat(repeat);
    Graphics::SetMatrix(MATRIX_WORLD, saved);
    DirtyRoomExtents();
}

// --- Models -------------------------------------------------------------------------

void C3D_Model::Clear()
{
    m_entries.clear();
    // clear() alone keeps the capacity, so this asks for the memory back too.
    m_entries.shrink_to_fit();
    m_recordings.clear();
}

void C3D_Model::AddEntry(const ModelEntry& entry)
{
    // Grows 32, 64, 128 and so on, so that building a long model copies entries only rarely.
    if (m_entries.size() == m_entries.capacity()) m_entries.reserve(m_entries.empty() ? 32 : 2 * m_entries.size());
    m_entries.push_back(entry);
}

bool C3D_Model::LoadFromMemory(const uint8_t* data, int length, const char* what)
{
    // Cleared before any check, so each refusal below leaves an empty model and not the previous
    // one.
    Clear();
    if (data == nullptr || length <= 0) return false;
    LineReader reader(data, length);
    std::string line;
    // The whole line must match: "100 " with a trailing space or "0100" is refused.
    if (!reader.Next(line) || line != "100") {
        dbg_csol->Output("3D model %s: not a model (the first line is not \"100\")\n", what);
        return false;
    }
    int count = 0;
    char* end = nullptr;
    // A count of 0 is accepted and gives an empty model.
    if (!reader.Next(line) || !LeadingInt(line.c_str(), &end, count) || count < 0) {
        dbg_csol->Output("3D model %s: the entry count is missing or negative\n", what);
        return false;
    }
    // Every entry takes a line of two bytes at least: a count beyond that
    // cannot be met, and the array is never sized past what the data holds.
    if (count > reader.Remaining() / 2 + 1) {
        dbg_csol->Output("3D model %s: %d entries announced, the data holds fewer\n", what, count);
        return false;
    }
    m_entries.reserve(static_cast<size_t>(count));
    // Starts at zero, so values missing from the first entry are 0; after that ParseEntry carries
    // them from line to line.
    double values[10] = {};
    for (int i = 0; i < count; ++i) {
        ModelEntry entry;
        if (!reader.Next(line)) {
            dbg_csol->Output("3D model %s: %d entries announced, %d found\n", what, count, i);
            // Drops the entries already read, so a damaged file never leaves half a model.
            Clear();
            return false;
        }
        if (!ParseEntry(line, entry, values)) {
            dbg_csol->Output("3D model %s: entry %d has no kind\n", what, i + 1);
            Clear();
            return false;
        }
        m_entries.push_back(entry);
    }
    // Lines after the announced count are not read.
    return true;
}

// Values are written with four decimals, so a third comes back as 0.3333. The padding to ten
// columns is only for the eye, since strtod skips leading spaces.
std::string C3D_Model::SaveToText() const
{
    std::string text = std::to_string(kModelVersion) + "\n" + std::to_string(m_entries.size()) + "\n";
    // Roomy enough: the largest float prints 39 digits, a point and four decimals, with sign and
    // space 46 characters, so ten slots and the kind stay under 500.
    char line[2048];
    for (const ModelEntry& e : m_entries) {
        int n = std::snprintf(line, sizeof line, "%d", e.kind);
        // snprintf returns the length it wanted, so the n test keeps the remaining size from
        // wrapping round to a huge unsigned number.
        for (int i = 0; i < 10 && n > 0 && n < static_cast<int>(sizeof line); ++i)
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %10.4f", SlotValue(e, i));
        text += line;
        text += '\n';
    }
    return text;
}

bool C3D_Model::LoadFromFile(const char* name)
{
    if (name == nullptr) return false;
    int length = 0;
    uint8_t* data = LoadSave::SaveFileExists(name) ? LoadSave::ReadSaveFile(name, &length) : nullptr;
    // The bundle is also tried when the save file exists but could not be read, so a saved copy
    // takes precedence without blocking the bundled one.
    if (data == nullptr && LoadSave::BundleFileExists(name)) data = LoadSave::ReadBundleFile(name, &length);
    if (data == nullptr) {
        // A name found in neither place empties the model, whereas a null name returns earlier and
        // leaves it as it was.
        Clear();
        return false;
    }
    const bool ok = LoadFromMemory(data, length, name);
    // The file data is owned here and freed whether or not it parsed; LoadFromMemory copies what
    // it keeps.
    MemoryManager::Free(data);
    return ok;
}

bool C3D_Model::LoadFromBuffer(int buffer)
{
    const IBuffer* b = GetIBuffer(buffer);
    if (b == nullptr || b->Data() == nullptr) {
        Clear();
        return false;
    }
    // The smaller of the two sizes, so the read never runs past the buffer's end if the used size
    // is larger.
    const int used = b->UsedSize() < b->Size() ? b->UsedSize() : b->Size();
    return LoadFromMemory(b->Data(), used, "buffer");
}

bool C3D_Model::SaveToFile(const char* name) const
{
    if (name == nullptr) return false;
    const std::string text = SaveToText();
    // The length is passed explicitly, so the file ends with the last line feed and no zero byte.
    return LoadSave::WriteFile(name, text.data(), static_cast<int>(text.size()));
}

// Every line is written with a line feed and handed over as a zero-terminated string; LineReader
// takes the two as one break, so the same loader reads this form. Slots are not padded here.
bool C3D_Model::SaveToBuffer(int buffer) const
{
    IBuffer* b = GetIBuffer(buffer);
    if (b == nullptr) return false;
    char line[2048];
    bool ok = true;
    // Each line goes in as a zero-terminated string.
    std::snprintf(line, sizeof line, "%d\n", kModelVersion);
    // Write stands left of && so that it runs even after an earlier failure; ok stays false once
    // any write has returned non-zero.
    ok = b->Write(line) == 0 && ok;
    std::snprintf(line, sizeof line, "%d\n", static_cast<int>(m_entries.size()));
    ok = b->Write(line) == 0 && ok;
    for (const ModelEntry& e : m_entries) {
        std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\n", e.kind,
                      SlotValue(e, 0), SlotValue(e, 1), SlotValue(e, 2), SlotValue(e, 3), SlotValue(e, 4),
                      SlotValue(e, 5), SlotValue(e, 6), SlotValue(e, 7), SlotValue(e, 8), SlotValue(e, 9));
        ok = b->Write(line) == 0 && ok;
    }
    b->Seek(eBuffer_Seek_Start, 0);
    return ok;
}

// Runs the entries through the immediate 3D functions while g_pRecorder points at the recorder, so
// their geometry is collected there. The pointer is global: it must be null again before the
// function ends, or later immediate drawing would land in this recording.
void C3D_Model::Replay(int texture, GraphicsRecorder& recorder)
{
    bool drawColour = false;
    g_pRecorder = &recorder;
    for (const ModelEntry& e : m_entries) {
        const ModelEntry::Slot* s = e.slot;
        // Reads the slot's integer member with its bits unchanged, so a colour stored as a
        // negative int32 comes back as the same unsigned value.
        const auto c = [&](int i) { return static_cast<uint32_t>(s[i].i); };
        switch (e.kind) {
        // The primitive type is rounded to the nearest integer, while the step counts of the round
        // solids below are truncated.
        case MODEL_PRIM_BEGIN: GR_3D_Primitive_Begin(ToInt(s[0].f, true), texture); break;
        case MODEL_PRIM_END: GR_3D_Primitive_End(); break;
        case MODEL_VERTEX: GR_3D_Vertex(s[0].f, s[1].f, s[2].f); break;
        case MODEL_VERTEX_COLOUR: GR_3D_Vertex_Color(s[0].f, s[1].f, s[2].f, c(3), s[4].f); break;
        case MODEL_VERTEX_TEX: GR_3D_Vertex_Texture(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f); break;
        case MODEL_VERTEX_TEX_COLOUR:
            GR_3D_Vertex_Texture_Color(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, c(5), s[6].f);
            break;
        case MODEL_VERTEX_N: GR_3D_Vertex_N(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f); break;
        case MODEL_VERTEX_N_COLOUR:
            GR_3D_Vertex_N_Color(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, c(6), s[7].f);
            break;
        case MODEL_VERTEX_N_TEX:
            GR_3D_Vertex_N_Texture(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, s[6].f, s[7].f);
            break;
        case MODEL_VERTEX_N_TEX_COLOUR:
            GR_3D_Vertex_N_Texture_Color(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, s[6].f, s[7].f, c(8),
                                         s[9].f);
            break;
        case MODEL_BLOCK:
            GR_3D_Draw_Block(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, texture, s[6].f, s[7].f);
            break;
        case MODEL_CYLINDER:
            // Any non-zero value in slot 8 means closed; the step count follows in slot 9. The
            // ellipsoid has no such flag and keeps its steps in slot 8.
            GR_3D_Draw_Cylinder(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, texture, s[6].f, s[7].f,
                                s[8].f != 0.0f, ToInt(s[9].f, false));
            break;
        case MODEL_CONE:
            GR_3D_Draw_Cone(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, texture, s[6].f, s[7].f,
                            s[8].f != 0.0f, ToInt(s[9].f, false));
            break;
        case MODEL_ELLIPSOID:
            GR_3D_Draw_Ellipsoid(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, texture, s[6].f, s[7].f,
                                 ToInt(s[8].f, false));
            break;
        case MODEL_WALL:
            GR_3D_Draw_Wall(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, texture, s[6].f, s[7].f);
            break;
        case MODEL_FLOOR:
            GR_3D_Draw_Floor(s[0].f, s[1].f, s[2].f, s[3].f, s[4].f, s[5].f, texture, s[6].f, s[7].f);
            break;
        // Inside the switch, continue moves on to the next entry of the loop, past the draw-colour
        // test.
        default: continue;  // unknown kinds are skipped
        }
        if (UsesDrawColour(e.kind)) drawColour = true;
    }
    g_pRecorder = nullptr;
    // Nothing in the model followed the draw colour, so the recording fits every draw colour and
    // Draw will skip recolouring it. A model without entries ends up here too.
    if (!drawColour) recorder.colour = GraphicsRecorder::kFixedColour;
}

void C3D_Model::Draw(float x, float y, float z, int texture)
{
    // Looked up afresh on each draw, so a page entry whose texture has changed is drawn with the
    // one it names now.
    Texture* now = TextureNamed(texture);
    // At most one recording exists per texture argument: a stale one is erased before its
    // replacement is added.
    for (auto it = m_recordings.begin(); it != m_recordings.end(); ++it) {
        GraphicsRecorder& r = **it;
        if (r.textureKey != texture) continue;
        // Page-entry handles and -1 stay current; a texture id is current
        // while it still names the texture the recording was made on.
        const bool current = static_cast<uint32_t>(texture) >= kPageEntryHandleBase ||
                             (GR_Texture_Exists(texture) && now == r.texture);
        if (current) {
            // Masked the same way as the stored colour; comparing the raw draw colour would see a
            // change on every draw when its bit 0 is set.
            const uint32_t colour = Draw_Color & ~1u;
            if (r.colour != GraphicsRecorder::kFixedColour && r.colour != colour) r.ChangeColour(colour);
            r.Draw(x, y, z, now);
            return;
        }
        // Erasing invalidates the iterator, so the loop must end right after it. A new recording
        // is then made below.
        m_recordings.erase(it);
        break;
    }
    auto made = std::make_unique<GraphicsRecorder>();
    made->textureKey = texture;
    made->texture = now;
    // Set before Replay, which may replace it with kFixedColour.
    made->colour = Draw_Color & ~1u;
    // Refers to the recorder on the heap, so it stays valid when the owning pointer is moved into
    // the list.
    GraphicsRecorder& r = *made;
    m_recordings.push_back(std::move(made));
    Replay(texture, r);
    r.Draw(x, y, z, now);
}

// --- The model table ---------------------------------------------------------------

C3D_Model* GR_3DM_Get(int id)
{
    // Null for an id out of range and also for the empty slot of a destroyed model, so callers
    // need only one test.
    if (id < 0 || id >= static_cast<int>(g_TheModels.size())) return nullptr;
    return g_TheModels[static_cast<size_t>(id)].get();
}

int GR_3DM_Create()
{
    // Takes the lowest free slot, so after models 0, 1 and 2 exist and 1 is destroyed, the next
    // creation returns 1 again.
    for (size_t i = 0; i < g_TheModels.size(); ++i) {
        if (g_TheModels[i] == nullptr) {
            g_TheModels[i] = std::make_unique<C3D_Model>();
            return static_cast<int>(i);
        }
    }
    if (g_TheModels.size() == g_TheModels.capacity()) g_TheModels.reserve(g_TheModels.size() + 16);
    g_TheModels.push_back(std::make_unique<C3D_Model>());
    return static_cast<int>(g_TheModels.size()) - 1;
}

void GR_3DM_Destroy(int id)
{
    // Only the slot is emptied; erasing it from the table would shift the ids of all later models.
    if (GR_3DM_Get(id) != nullptr) g_TheModels[static_cast<size_t>(id)].reset();
}

void GR_3DM_DestroyAll()
{
    // The table itself is emptied, so ids start from 0 again.
    g_TheModels.clear();
}

void GR_3DM_Clear(int id)
{
    if (C3D_Model* m = GR_3DM_Get(id)) m->Clear();
}

bool GR_3DM_LoadFromFile(int id, const char* name)
{
    C3D_Model* m = GR_3DM_Get(id);
    // A missing model gives false without the file being touched.
    return m != nullptr && m->LoadFromFile(name);
}

bool GR_3DM_LoadFromBuffer(int id, int buffer)
{
    C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->LoadFromBuffer(buffer);
}

bool GR_3DM_SaveToFile(int id, const char* name)
{
    const C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->SaveToFile(name);
}

bool GR_3DM_SaveToBuffer(int id, int buffer)
{
    const C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->SaveToBuffer(buffer);
}

void GR_3DM_Draw(int id, float x, float y, float z, int texture)
{
    if (C3D_Model* m = GR_3DM_Get(id)) m->Draw(x, y, z, texture);
}

namespace {

// Appends an entry of `kind` with the given slot values (floats).
void Add(int id, int kind, std::initializer_list<float> values, int colourSlot = -1, uint32_t colour = 0)
{
    C3D_Model* m = GR_3DM_Get(id);
    if (m == nullptr) return;
    ModelEntry e;
    e.kind = kind;
    int i = 0;
    for (float v : values) e.slot[i++].f = v;
    // Written after the floats, because it replaces the 0 the caller put in the list to hold the
    // colour's place.
    if (colourSlot >= 0) e.slot[colourSlot].i = static_cast<int32_t>(colour);
    m->AddEntry(e);
}

}  // namespace

void GR_3DM_Primitive_Begin(int id, int type)
{
    // Kept as a float like other plain slots, so it passes through the text forms; Replay rounds
    // it back.
    Add(id, MODEL_PRIM_BEGIN, {static_cast<float>(type)});
}

void GR_3DM_Primitive_End(int id)
{
    Add(id, MODEL_PRIM_END, {});
}

void GR_3DM_Vertex(int id, float x, float y, float z)
{
    Add(id, MODEL_VERTEX, {x, y, z});
}

void GR_3DM_Vertex_Color(int id, float x, float y, float z, uint32_t colour, float alpha)
{
    // The 0 reserves slot 3 for the colour, so alpha lands in slot 4, where Replay looks for it.
    // The other coloured builders do the same with slots 5, 6 and 8.
    Add(id, MODEL_VERTEX_COLOUR, {x, y, z, 0, alpha}, 3, colour);
}

void GR_3DM_Vertex_Texture(int id, float x, float y, float z, float u, float v)
{
    Add(id, MODEL_VERTEX_TEX, {x, y, z, u, v});
}

void GR_3DM_Vertex_Texture_Color(int id, float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    Add(id, MODEL_VERTEX_TEX_COLOUR, {x, y, z, u, v, 0, alpha}, 5, colour);
}

void GR_3DM_Vertex_N(int id, float x, float y, float z, float nx, float ny, float nz)
{
    Add(id, MODEL_VERTEX_N, {x, y, z, nx, ny, nz});
}

void GR_3DM_Vertex_N_Color(int id, float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                           float alpha)
{
    Add(id, MODEL_VERTEX_N_COLOUR, {x, y, z, nx, ny, nz, 0, alpha}, 6, colour);
}

void GR_3DM_Vertex_N_Texture(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    Add(id, MODEL_VERTEX_N_TEX, {x, y, z, nx, ny, nz, u, v});
}

void GR_3DM_Vertex_N_Texture_Color(int id, float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                   uint32_t colour, float alpha)
{
    // Fills all ten slots, so this kind has no room for another value.
    Add(id, MODEL_VERTEX_N_TEX_COLOUR, {x, y, z, nx, ny, nz, u, v, 0, alpha}, 8, colour);
}

void GR_3DM_Block(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr)
{
    Add(id, MODEL_BLOCK, {x1, y1, z1, x2, y2, z2, hr, vr});
}

void GR_3DM_Cylinder(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr,
                     bool closed, int steps)
{
    // Slot 8 holds the flag and slot 9 the steps, as Replay expects; a float holds whole step
    // counts exactly up to 16777216.
    Add(id, MODEL_CYLINDER, {x1, y1, z1, x2, y2, z2, hr, vr, closed ? 1.0f : 0.0f, static_cast<float>(steps)});
}

void GR_3DM_Cone(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr, bool closed,
                 int steps)
{
    Add(id, MODEL_CONE, {x1, y1, z1, x2, y2, z2, hr, vr, closed ? 1.0f : 0.0f, static_cast<float>(steps)});
}

void GR_3DM_Ellipsoid(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr,
                      int steps)
{
    // Steps go in slot 8, one earlier than for the cylinder and cone, and slot 9 stays 0.
    Add(id, MODEL_ELLIPSOID, {x1, y1, z1, x2, y2, z2, hr, vr, static_cast<float>(steps)});
}

void GR_3DM_Wall(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr)
{
    Add(id, MODEL_WALL, {x1, y1, z1, x2, y2, z2, hr, vr});
}

void GR_3DM_Floor(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hr, float vr)
{
    Add(id, MODEL_FLOOR, {x1, y1, z1, x2, y2, z2, hr, vr});
}
