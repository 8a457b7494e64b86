/*
 * Builds 3D primitives vertex by vertex in the one shared g_Prim3D, then passes them to the model
 * recording or the vertex batch. GR_3D_Primitive_Begin settles the texture and the vertex limit,
 * the vertex functions all store through AddVertex, and GR_3D_Primitive_End hands the run on
 * through HandOn. A run that reaches its limit is handed on early by HandleOverflow, which seeds
 * the next run so strips and fans continue. The solids make the same calls inside a ShapeFrame, so
 * starting one discards whatever an open primitive had collected.
 */
#include "render/primitive3d.h"

#include <cmath>
#include <cstring>

#include "render/colour.h"
#include "render/gpu_texture.h"
#include "render/graphics.h"
#include "render/model3d.h"
#include "render/render_states.h"
#include "render/texture.h"

GraphicsRecorder* g_pRecorder = nullptr;
Prim3DState g_Prim3D;

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;

bool DrawableKind(int kind)
{
    return kind >= PR_POINTLIST && kind <= PR_TRIANGLEFAN;
}

// The page entry a texture argument names, or null.
const QXTPageEntry* EntryOf(int texture)
{
    // As unsigned, -1 becomes 0xFFFFFFFF, which no test for being below the base can turn away, so
    // it has its own test.
    const uint32_t handle = static_cast<uint32_t>(texture);
    if (texture == -1 || handle < kPageEntryHandleBase) return nullptr;
    return GR_PageEntry_Get(static_cast<int>(handle - kPageEntryHandleBase));
}

// The cleared bit is the lowest bit of red, so the mark costs at most one level of it: 0xFFFFFFFF
// goes out as 0xFFFFFFFE.
uint32_t DefaultColour()
{
    return Draw_Color & ~1u;
}

uint32_t ExplicitColour(uint32_t colour, float alpha)
{
    // The mask drops anything the caller left above the 24 colour bits before the alpha takes the
    // top byte. A colour of 0x0000FE becomes 0x0000FF because of the mark.
    return ((colour | 1u) & 0xFFFFFFu) | static_cast<uint32_t>(ConvertAlpha(alpha)) << 24;
}

void AddVertex(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float u, float v,
               bool textured)
{
    Prim3DState& s = g_Prim3D;
    // Tested before storing, so a primitive of exactly the limit is handed on whole by
    // GR_3D_Primitive_End: a triangle list is split when vertex 1000 arrives, not at 999. With a
    // limit of 0 each vertex comes through here and lands in slot 0.
    if (s.count >= s.limit) HandleOverflow();
    // A type outside 1..6 has limit 0 and keeps nothing past the staging.
    if (s.count >= kPrim3DStaging) return;
    if (textured && s.entry != nullptr) {
        // Coordinates run from 0 to 1 across the entry's rectangle. With x 64, cropWidth 32 and a
        // page 256 wide, u = 0.5 becomes (64 + 16) / 256 = 0.3125. Values above 1 are not wrapped,
        // so they reach past the rectangle on the page.
        u = (static_cast<float>(s.entry->x) + static_cast<float>(s.entry->cropWidth) * u) / s.pageWidth;
        v = (static_cast<float>(s.entry->y) + static_cast<float>(s.entry->cropHeight) * v) / s.pageHeight;
    }
    s.v[s.count++] = Vertex36{x, y, z, nx, ny, nz, colour, u, v};
}

// Hands the collected vertices to the recording or the batch.
void HandOn()
{
    Prim3DState& s = g_Prim3D;
    if (!DrawableKind(s.kind) || s.count <= 0) return;
    // While a model is recording the batch is not touched at all, and the recording gets the
    // texture coordinates already mapped.
    if (g_pRecorder != nullptr) {
        g_pRecorder->AddPrims(s.kind, s.count, s.v);
        return;
    }
    void* at = Graphics::AllocVerts(s.kind, GR_Texture_Get_Surface(s.texture), VF_PosNormalColourTex, s.count);
    // A null block means the batch gave no room, and the primitive is dropped.
    if (at != nullptr) std::memcpy(at, s.v, sizeof(Vertex36) * static_cast<size_t>(s.count));
}

// The frame every solid runs in: the batch flushed before and after, with
// texture repeat on in between and put back afterwards.
class ShapeFrame {
public:
    ShapeFrame() : m_repeat(GR_D3D_Get_Texture_Repeat())
    {
        // The vertices already queued must go out before the repeat setting changes, or they would
        // be drawn with the solid's setting. The initialiser has read the old setting by now.
        Graphics::Flush();
        GR_D3D_Set_Texture_Repeat(true);
    }
    ~ShapeFrame()
    {
        // The solid's own vertices have to be flushed while repeat is still on. This also runs on
        // an early return from a solid.
        Graphics::Flush();
        GR_D3D_Set_Texture_Repeat(m_repeat);
    }
    // A copy would flush and write the repeat setting a second time when destroyed.
    ShapeFrame(const ShapeFrame&) = delete;
    ShapeFrame& operator=(const ShapeFrame&) = delete;

private:
    // Stage 0's setting; the destructor writes it to all eight stages.
    bool m_repeat;
};

int ClampSteps(int steps)
{
    // Three steps are the fewest that enclose an area. At 128 a side strip has 2 * 129 = 258
    // vertices, well under the 1000 limit, so a solid's strips and fans are not split by
    // HandleOverflow.
    return steps < 3 ? 3 : (steps > 128 ? 128 : steps);
}

// The angle of step i of s; i = s closes the ring at the angle of step 0.
void Ring(int i, int s, float& c, float& sn)
{
    // The last step uses exactly 0 instead of a rounded full turn, so its sine and cosine equal
    // those of step 0 and no crack is left. With s = 4 the angles are 0, 90, 180, 270 and 0
    // degrees.
    const float a = i == s ? 0.0f : kTwoPi * static_cast<float>(i) / static_cast<float>(s);
    c = std::cos(a);
    sn = std::sin(a);
}

// A shape vertex: the default colour, a normal and a texture coordinate.
void V(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    GR_3D_Vertex_N_Texture(x, y, z, nx, ny, nz, u, v);
}

// The bottom cap of cylinders and cones: a fan at z1 turning the other way
// from the top cap.
void BottomCap(float mx, float my, float rx, float ry, float z1, int texture, int s)
{
    GR_3D_Primitive_Begin(PR_TRIANGLEFAN, texture);
    V(mx, my, z1, 0, 0, -1, 0, 0);
    for (int i = 0; i <= s; ++i) {
        float c = 0;
        float sn = 0;
        Ring(i, s, c, sn);
        // The minus on ry walks the ring backwards, so the cap faces down. With s = 4 the points
        // go (rx, 0), (0, -ry), (-rx, 0), (0, ry) and back to the start, relative to the centre.
        V(mx + rx * c, my - ry * sn, z1, 0, 0, -1, 0, 0);
    }
    GR_3D_Primitive_End();
}

}  // namespace

// --- The builder ----------------------------------------------------------------

void GR_3D_Primitive_Begin(int type, int texture)
{
    Prim3DState& s = g_Prim3D;
    // Vertices collected since the last hand-on are forgotten here, so a primitive has to be ended
    // before the next one begins.
    s.count = 0;
    s.kind = type;
    s.texture = -1;
    s.entry = nullptr;
    // A texture id in use wins over a page entry handle. When the argument is neither, the texture
    // stays -1 and the entry null.
    if (GR_Texture_Exists(texture)) {
        s.texture = texture;
    } else if (const QXTPageEntry* entry = EntryOf(texture)) {
        s.pageEntry = *entry;
        s.entry = &s.pageEntry;
        s.texture = entry->texture;
        const Texture* page = GR_Texture_Get(entry->texture);
        // An entry whose page has no size maps as a 1 x 1 page rather than
        // dividing by zero.
        s.pageWidth = page != nullptr && page->m_width > 0 ? static_cast<float>(page->m_width) : 1.0f;
        s.pageHeight = page != nullptr && page->m_height > 0 ? static_cast<float>(page->m_height) : 1.0f;
    }
    // The range test guards the table; a type outside 0..7 gets the same limit of 0 as types 0 and
    // 7.
    s.limit = type >= 0 && type < 8 ? kPrim3DLimits[type] : 0;
}

void GR_3D_Primitive_End()
{
    // The count is not reset, so a second end without a begin hands the same vertices on again.
    HandOn();
}

void HandleOverflow()
{
    Prim3DState& s = g_Prim3D;
    const int n = s.count;
    // The carried vertices are taken by value before the array is rewritten from slot 0. With a
    // single vertex, the last one also stands in for the one before it.
    const Vertex36 first = n > 0 ? s.v[0] : Vertex36{};
    const Vertex36 last = n > 0 ? s.v[n - 1] : Vertex36{};
    const Vertex36 beforeLast = n > 1 ? s.v[n - 2] : last;
    HandOn();
    s.count = 0;
    if (n <= 0) return;
    switch (s.kind) {
    case PR_TRIANGLEFAN:
        // A fan's next triangle needs the centre and the last rim vertex; the vertex AddVertex
        // stores next completes it.
        s.v[0] = first;
        s.v[1] = last;
        s.count = 2;
        break;
    case PR_TRIANGLESTRIP:
        // An odd count repeats P so the next triangle keeps its winding.
        if (n % 2 == 0) {
            // After an even count the next triangle would start at an even position, as position 0
            // does, so two vertices are enough. The strip limit of 1000 brings AddVertex here.
            s.v[0] = beforeLast;
            s.v[1] = last;
            s.count = 2;
        } else {
            // After 5 vertices the next triangle starts at position 3, which is odd. The repeated
            // vertex makes triangle 0 empty, so the first visible one is triangle 1, odd again.
            s.v[0] = beforeLast;
            s.v[1] = beforeLast;
            s.v[2] = last;
            s.count = 3;
        }
        break;
    case PR_LINESTRIP:
        // The last point starts the next segment, so the line has no gap at the split.
        s.v[0] = last;
        s.count = 1;
        break;
    // Points and lists carry nothing over: 999 vertices are 333 whole triangles and 1000 are 500
    // whole lines.
    default: break;
    }
}

void GR_3D_Vertex(float x, float y, float z)
{
    // Without texture coordinates the mapping into a page entry is skipped, so 0, 0 goes out as it
    // is even when the primitive was opened on an entry.
    AddVertex(x, y, z, 0, 0, 0, DefaultColour(), 0, 0, false);
}

void GR_3D_Vertex_Color(float x, float y, float z, uint32_t colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), 0, 0, false);
}

void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v)
{
    AddVertex(x, y, z, 0, 0, 0, DefaultColour(), u, v, true);
}

void GR_3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, uint32_t colour, float alpha)
{
    AddVertex(x, y, z, 0, 0, 0, ExplicitColour(colour, alpha), u, v, true);
}

void GR_3D_Vertex_N(float x, float y, float z, float nx, float ny, float nz)
{
    AddVertex(x, y, z, nx, ny, nz, DefaultColour(), 0, 0, false);
}

void GR_3D_Vertex_N_Color(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), 0, 0, false);
}

void GR_3D_Vertex_N_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v)
{
    AddVertex(x, y, z, nx, ny, nz, DefaultColour(), u, v, true);
}

void GR_3D_Vertex_N_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                  uint32_t colour, float alpha)
{
    AddVertex(x, y, z, nx, ny, nz, ExplicitColour(colour, alpha), u, v, true);
}

// --- The solids -------------------------------------------------------------------

void GR_3D_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr)
{
    ShapeFrame frame;
    struct P {
        float x, y, z;
    };
    // Each face: its normal and the corners A (0, 0), B, C (hr, vr), D; B
    // takes (0, vr) and D (hr, 0). Written as A, B, C, C, D, A.
    const struct Face {
        float nx, ny, nz;
        P a, b, c, d;
    } faces[6] = {
        {0, 0, -1, {x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}},
        {0, 0, 1, {x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}},
        {0, 1, 0, {x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}},
        {1, 0, 0, {x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}},
        {0, -1, 0, {x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}},
        {-1, 0, 0, {x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}},
    };
    // Six faces of two triangles make 36 vertices. Corners are repeated and not shared, because
    // each face gives them its own normal and texture coordinates.
    GR_3D_Primitive_Begin(PR_TRIANGLELIST, texture);
    for (const Face& f : faces) {
        // Face 2 swaps which of B and D carry the (hr, 0) and (0, vr)
        // coordinates; every face keeps A at (0, 0) and C at (hr, vr).
        const bool swapped = &f == &faces[1];
        // With hr 2 and vr 1, B gets (0, 1) and D (2, 0) on face 1, but (2, 0) and (0, 1) on face
        // 2. Face 2 lists its corners the other way round, so the swap keeps u along x and v along
        // y on both.
        const float bu = swapped ? hr : 0.0f;
        const float bv = swapped ? 0.0f : vr;
        const float du = swapped ? 0.0f : hr;
        const float dv = swapped ? vr : 0.0f;
        V(f.a.x, f.a.y, f.a.z, f.nx, f.ny, f.nz, 0, 0);
        V(f.b.x, f.b.y, f.b.z, f.nx, f.ny, f.nz, bu, bv);
        V(f.c.x, f.c.y, f.c.z, f.nx, f.ny, f.nz, hr, vr);
        V(f.c.x, f.c.y, f.c.z, f.nx, f.ny, f.nz, hr, vr);
        V(f.d.x, f.d.y, f.d.z, f.nx, f.ny, f.nz, du, dv);
        V(f.a.x, f.a.y, f.a.z, f.nx, f.ny, f.nz, 0, 0);
    }
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr,
                         float vr, bool closed, int steps)
{
    ShapeFrame frame;
    const int s = ClampSteps(steps);
    // The centre and radii come from the bounding box: x1 = 0 and x2 = 10 give mx = 5 and rx = 5.
    // Giving one axis in reverse makes its radius negative, which mirrors the shape and its
    // winding.
    const float mx = (x1 + x2) / 2;
    const float my = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2;
    const float ry = (y2 - y1) / 2;
    if (closed) {
        GR_3D_Primitive_Begin(PR_TRIANGLEFAN, texture);
        // All cap vertices share one texture coordinate, so a cap shows a single point of the
        // texture.
        V(mx, my, z2, 0, 0, 1, 0, vr);
        for (int i = 0; i <= s; ++i) {
            float c = 0;
            float sn = 0;
            Ring(i, s, c, sn);
            V(mx + rx * c, my + ry * sn, z2, 0, 0, 1, 0, vr);
        }
        GR_3D_Primitive_End();
    }
    GR_3D_Primitive_Begin(PR_TRIANGLESTRIP, texture);
    for (int i = 0; i <= s; ++i) {
        float c = 0;
        float sn = 0;
        Ring(i, s, c, sn);
        // u follows the step and not the angle, so the closing column has u = hr although it
        // stands where step 0 does. That is why the ring is stored with s + 1 columns.
        const float u = hr * static_cast<float>(i) / static_cast<float>(s);
        V(mx + rx * c, my + ry * sn, z2, c, sn, 0, u, vr);
        V(mx + rx * c, my + ry * sn, z1, c, sn, 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BottomCap(mx, my, rx, ry, z1, texture, s);
}

void GR_3D_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr,
                     bool closed, int steps)
{
    ShapeFrame frame;
    const int s = ClampSteps(steps);
    const float mx = (x1 + x2) / 2;
    const float my = (y1 + y2) / 2;
    const float rx = (x2 - x1) / 2;
    const float ry = (y2 - y1) / 2;
    GR_3D_Primitive_Begin(PR_TRIANGLESTRIP, texture);
    for (int i = 0; i <= s; ++i) {
        float c = 0;
        float sn = 0;
        Ring(i, s, c, sn);
        const float u = hr * static_cast<float>(i) / static_cast<float>(s);
        // The apex is repeated for each step so that it can carry that step's u. Half of the
        // strip's triangles therefore have two corners at the apex and cover nothing.
        V(mx, my, z2, 0, 0, 1, u, vr);
        V(mx + rx * c, my + ry * sn, z1, c, sn, 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BottomCap(mx, my, rx, ry, z1, texture, s);
}

void GR_3D_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr,
                          float vr, int steps)
{
    ShapeFrame frame;
    const int s = ClampSteps(steps);
    // Half the steps, rounded up: 5 steps give 3 bands, and the smallest count of 3 gives 2.
    const int bands = (s + 1) / 2;
    const float mx = (x1 + x2) / 2;
    const float my = (y1 + y2) / 2;
    const float mz = (z1 + z2) / 2;
    const float rx = (x2 - x1) / 2;
    const float ry = (y2 - y1) / 2;
    const float rz = (z2 - z1) / 2;
    const auto point = [&](int j, int i, float u, float v) {
        // The angle from the z2 pole: row 0 is at z2 and the last row at z1. With 2 bands, row 1
        // is the equator. The normal is the unit sphere's direction, whatever the radii.
        const float t = kPi * static_cast<float>(j) / static_cast<float>(bands);
        const float st = std::sin(t);
        const float ct = std::cos(t);
        float c = 0;
        float sn = 0;
        Ring(i, s, c, sn);
        V(mx + rx * st * c, my + ry * st * sn, mz + rz * ct, st * c, st * sn, ct, u, v);
    };
    for (int j = 0; j < bands; ++j) {
        // Each band is its own strip. Its lower row is computed by the same formula as the next
        // band's upper row, so the two meet without a gap.
        GR_3D_Primitive_Begin(PR_TRIANGLESTRIP, texture);
        const float v0 = vr * static_cast<float>(j) / static_cast<float>(bands);
        const float v1 = vr * static_cast<float>(j + 1) / static_cast<float>(bands);
        for (int i = 0; i <= s; ++i) {
            const float u = hr * static_cast<float>(i) / static_cast<float>(s);
            point(j, i, u, v0);
            point(j + 1, i, u, v1);
        }
        GR_3D_Primitive_End();
    }
}

void GR_3D_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr)
{
    ShapeFrame frame;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that a length that is not a number also stops here, before the
    // division. The frame has flushed the batch by then.
    if (!(length > 0.0f)) return;
    // The wall's direction turned a quarter in the xy plane: a wall running along +x has the
    // normal (0, -1, 0).
    const float nx = dy / length;
    const float ny = -dx / length;
    GR_3D_Primitive_Begin(PR_TRIANGLEFAN, texture);
    V(x1, y1, z1, nx, ny, 0, 0, 0);
    V(x2, y2, z1, nx, ny, 0, hr, 0);
    V(x2, y2, z2, nx, ny, 0, hr, vr);
    V(x1, y1, z2, nx, ny, 0, 0, vr);
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int texture, float hr, float vr)
{
    ShapeFrame frame;
    const float dx = x2 - x1;
    const float dz = z2 - z1;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > 0.0f)) return;
    // The slope's direction turned a quarter in the xz plane: dx = 3 and dz = 4 give (-0.8, 0,
    // 0.6). A level floor faces up when x2 is above x1 and down when it is below.
    const float nx = -dz / length;
    const float nz = dx / length;
    GR_3D_Primitive_Begin(PR_TRIANGLEFAN, texture);
    V(x1, y1, z1, nx, 0, nz, 0, 0);
    V(x1, y2, z1, nx, 0, nz, 0, vr);
    V(x2, y2, z2, nx, 0, nz, hr, vr);
    V(x2, y1, z2, nx, 0, nz, hr, 0);
    GR_3D_Primitive_End();
}
