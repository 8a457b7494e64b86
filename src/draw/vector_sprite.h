#pragma once
// Vector sprites: animations of pre-triangulated shapes. A vector sprite
// holds a dictionary of shapes and bitmaps and a timeline whose frames place
// dictionary items with a matrix, a colour transform and a depth; objects
// with a clip depth mask the objects above them up to that depth.
//
// Coordinates inside the data are twips, 20 to a pixel. Shapes arrive
// triangulated: each mesh carries its fill and outline triangles and the
// boundary edges with per-point outward offsets from which a one-pixel
// anti-aliasing fringe is made when drawing.
//
// The records are owned by the sprite (CSprite::m_swf). Everything read
// from outside is checked while it is read: an index past its point list,
// a count or length past the end of the data, or a timeline object naming
// no dictionary item refuses the whole sprite with a reason.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/matrix.h"

struct Texture;

// One twip in pixels, and pixels to twips.
extern float g_SWF_twipscale;
extern float g_inv_SWF_twipscale;

// Anti-aliasing of vector sprites: on or off (draw_enable_swf_aa), and the
// width of the fringe as a share of a pixel (draw_set_swf_aa_level, 0..1).
extern bool g_SWF_AA;
extern float g_AA_extrascale;

// The most points one mesh transforms; fill meshes with more are skipped
// and line lists are cut to it.
constexpr int kSWFMaxVerts = 65536;

// Dictionary item types.
constexpr int32_t kSWFItemShape = 1;
constexpr int32_t kSWFItemBitmap = 2;

// Fill style types.
constexpr int32_t kSWFFillSolid = 1;
constexpr int32_t kSWFFillGradient = 2;
constexpr int32_t kSWFFillBitmap = 3;

// Gradient kinds.
constexpr int32_t kSWFGradientLinear = 0;
constexpr int32_t kSWFGradientRadial = 1;

struct SWF_Point {
    float x;
    float y;
};

struct SWF_GradientEntry {
    int32_t ratio;    // 0..255
    uint32_t colour;  // red in the low byte, alpha in the high byte
};

// A fill style. Type 0 (or any type but 1..3) is a style of unknown type,
// which draws no fill.
struct SWF_FillStyle {
    int32_t type = 0;
    uint32_t colour = 0;  // solid
    // Gradient: kind, texture-page entry index (-1: its own texture),
    // entries, and its own texture (id -1 until made).
    int32_t gradientKind = 0;
    int32_t tpeIndex = -1;
    std::vector<SWF_GradientEntry> entries;
    int32_t textureId = -1;
    // Bitmap: kind (0 and 2 repeat, 1 and 3 clamp), the character id of the
    // bitmap, and its dictionary index (-1 when no earlier item has the id).
    int32_t bitmapKind = 0;
    int32_t bitmapId = 0;
    int32_t bitmapIndex = -1;
    // The gradient or bitmap matrix, twips to the style's space.
    qxMatrix matrix{};
};

// A triangulated piece of a sub-shape. Index lists hold two (edges) or
// three (triangles) indices per element.
struct SWF_Mesh {
    std::vector<SWF_Point> fillPoints;
    std::vector<uint16_t> edges;  // kept, not read
    std::vector<uint16_t> fillTriangles;
    std::vector<SWF_Point> linePoints;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> fillFringeEdges;
    std::vector<SWF_Point> fillFringeOffsets;
    std::vector<uint16_t> lineFringeEdges;
    std::vector<SWF_Point> lineFringeOffsets;
    int32_t header = 0;  // kept, not read
    int32_t fillStyle = -1;
    int32_t lineStyle = -1;
};

struct SWF_SubShape {
    std::vector<SWF_Mesh> meshes;
    std::vector<SWF_FillStyle> fillStyles;
    std::vector<uint32_t> lineStyles;  // one colour each
};

// A dictionary item: a shape, a bitmap, or an empty item of another type.
struct SWF_DictionaryItem {
    int32_t type = 0;
    int32_t id = 0;
    // Shape.
    int32_t kept[4] = {};
    std::vector<SWF_SubShape> subShapes;
    // Bitmap: its texture (id -1 when none was made), the index of the
    // sprite's texture-page entry holding its image (-1: none) and its
    // decoded size.
    int32_t textureId = -1;
    int32_t tpeIndex = -1;
    int32_t width = 0;
    int32_t height = 0;
};

struct SWF_TimelineObject {
    int32_t present = 0;
    int32_t index = 0;  // dictionary index
    int32_t depth = 0;
    int32_t clipDepth = 0;
    int32_t colourMul[4] = {256, 256, 256, 256};
    int32_t colourAdd[4] = {};
    int32_t fringeAdd[4] = {};
    float bounds[4] = {};  // left, right, top, bottom in pixels
    qxMatrix matrix{};
};

struct SWF_Frame {
    std::vector<SWF_TimelineObject> objects;
    float bounds[4] = {};  // left, right, top, bottom in pixels
};

struct SWF_Timeline {
    std::vector<SWF_Frame> frames;
    int32_t kept = 0;
    float bounds[4] = {};  // left, right, top, bottom in pixels
};

// Everything a vector sprite owns.
struct SWF_Data {
    std::vector<std::unique_ptr<SWF_DictionaryItem>> dictionary;
    std::unique_ptr<SWF_Timeline> timeline;
    ~SWF_Data();  // frees the textures made for the data
};

// Where stored vector data was refused: the reason, for the caller's report.
struct SWF_ReadError {
    std::string reason;
};

// --- Pieces of the loading, open to tests -------------------------------------

// The colour of a gradient at t (clamped to 0..255).
uint32_t SWF_SampleGradient(const SWF_FillStyle& gradient, int t);
// Makes the gradient's texture (linear 256 x 1, radial 64 x 64; other kinds
// none) into gradient.textureId.
void SWF_SetupGradientTexture(SWF_FillStyle& gradient);
// The pixels a gradient texture holds (empty for kinds without texture);
// width and height are set.
std::vector<uint32_t> SWF_GradientPixels(const SWF_FillStyle& gradient, int* width, int* height);
// Expands one stored run-length mask into width x height bytes of 0 and 1:
// each stored byte b is the value b >> 7 repeated (b & 0x7F) + 1 times.
void SWF_ExpandMask(const uint8_t* data, size_t length, uint8_t* out, size_t size);
// Decodes one stored bitmap of the given kind into 32-bit pixels (bytes red,
// green, blue, alpha); false when it cannot be decoded.
bool SWF_DecodeBitmap(int kind, int width, int height, const uint8_t* data1, uint32_t l1, const uint8_t* data2,
                      uint32_t l2, const uint8_t* data3, uint32_t l3, const uint8_t* tables, uint32_t tableLength,
                      std::vector<uint8_t>* pixels, int* outWidth, int* outHeight);

// A float from the data truncated toward zero: not a number counts as 0 and
// one beyond the int range as its nearest end, so no conversion is undefined.
inline int32_t SWF_ToInt(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The number of masks a draw_shape sequence holds queued (0..256).
int SWF_ActiveMaskCount();
