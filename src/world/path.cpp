/*
 * Keeps a path as editable control points and derives from them a list of internal points that
 * carry the running length from the start. Edits finish with ComputeInternal, which rebuilds that
 * list as straight legs or a smoothed curve and then measures it; GetPosition and Draw read only
 * the derived list. The lower half holds the table of paths, where a path's index is its slot.
 * Slots are filled from a game data chunk, from a stream or by the add, duplicate and assign
 * calls, and a deleted path leaves an empty slot so that other indexes stay valid.
 */
#include "world/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/asset_find.h"
#include "code/error.h"
#include "data/chunk_reader.h"
#include "data/memory_stream.h"
#include "draw/primitives.h"
#include "value/degrees.h"
#include "value/memory_manager.h"

// GetPoint returns the address of this one shared point for an index out of range, so callers get
// no null there.
PathPoint g_wayPoint = {0.0f, 0.0f, 1.0f};

namespace {

constexpr int kControlGrowth = 6;
constexpr int kInternalGrowth = 11;
constexpr int kMaxPrecision = 8;
// A primitive keeps at most this many vertices; further ones are dropped.
constexpr int kMaxDrawSegments = 1000;
// A control leg this long (squared) or shorter is not split further.
constexpr float kShortLegSquared = 16.0f;

constexpr int32_t kStreamPathVersion = 530;

// count is the new total, not the increase. The block may move, so the result has to replace the
// old pointer; a null block starts a new array.
template <typename T>
T* GrowTo(T* block, int count)
{
    void* memory = block;
    return static_cast<T*>(MemoryManager::SetLength(&memory, sizeof(T) * static_cast<size_t>(count), __FILE__,
                                                    __LINE__));
}

}  // namespace

CPath::CPath() = default;

CPath::~CPath()
{
    Clear();
}

// The destructor calls Clear again, which finds both pointers already null.
void CPath::Free(CPath* path)
{
    if (path == nullptr) return;
    path->Clear();
    delete path;
}

// Kind, closed flag and precision survive. With no control points ComputeInternal adds nothing and
// so does not allocate; it only brings length and time back to 0.
void CPath::Clear()
{
    MemoryManager::Free(m_points);
    MemoryManager::Free(m_internal);
    m_points = nullptr;
    m_internal = nullptr;
    m_capacity = 0;
    m_internalCapacity = 0;
    m_count = 0;
    m_internalCount = 0;
    ComputeInternal();
}

// Copies the control points and settings and derives the internal list afresh. Assigning a path to
// itself must return early, since the next steps free the points that would be copied.
void CPath::Assign(const CPath* source)
{
    if (source == nullptr || source == this) return;
    m_kind = source->m_kind;
    m_closed = source->m_closed;
    m_precision = source->m_precision;
    MemoryManager::Free(m_points);
    m_points = nullptr;
    m_capacity = 0;
    m_count = 0;
    if (source->m_count > 0) {
        m_points = GrowTo(m_points, source->m_count);
        m_capacity = source->m_count;
        std::memcpy(m_points, source->m_points, sizeof(PathPoint) * static_cast<size_t>(source->m_count));
        m_count = source->m_count;
    }
    ComputeInternal();
}

// Grows to exactly the total. A path of 4 points with capacity 6 appended to itself needs 8, so
// the array grows to 8 and points 0 to 3 are copied to 4 to 7.
void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->m_count <= 0) return;
    // Read the other's count first: appending a path to itself doubles it.
    const int added = other->m_count;
    const int total = m_count + added;
    if (total > m_capacity) {
        m_points = GrowTo(m_points, total);
        m_capacity = total;
    }
    // The other's points may be this path's own array, which may just have
    // moved: copy from the current array in that case.
    const PathPoint* from = other == this ? m_points : other->m_points;
    std::memmove(m_points + m_count, from, sizeof(PathPoint) * static_cast<size_t>(added));
    m_count = total;
    ComputeInternal();
}

// Any value but 0 and 1 becomes 0, the straight kind.
void CPath::SetKind(int kind)
{
    m_kind = (kind == 0 || kind == 1) ? kind : 0;
    ComputeInternal();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    ComputeInternal();
}

// Clamps to 0 .. 8. The value is the recursion depth of the curved kind and has no effect on
// straight paths.
void CPath::SetPrecision(int precision)
{
    m_precision = precision < 0 ? 0 : (precision > kMaxPrecision ? kMaxPrecision : precision);
    ComputeInternal();
}

// The pointer leads into the control array and holds only until that array moves or is freed. A
// change made through it does not rebuild the internal points; ChangePoint does.
PathPoint* CPath::GetPoint(int index)
{
    if (index < 0 || index >= m_count) return &g_wayPoint;
    return &m_points[index];
}

int CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(m_count, x, y, speed);
    return m_count - 1;
}

// An index equal to the count appends; anything outside 0 .. count is ignored. Capacity runs 0, 6,
// 12 when growing from an empty path.
void CPath::InsertPoint(int index, float x, float y, float speed)
{
    if (index < 0 || index > m_count) return;
    if (m_count >= m_capacity) {
        m_points = GrowTo(m_points, m_capacity + kControlGrowth);
        m_capacity += kControlGrowth;
    }
    // The ranges overlap, hence memmove. Inserting at 2 into 5 points moves the three points 2 to
    // 4 up to 3 to 5 and frees place 2.
    std::memmove(m_points + index + 1, m_points + index, sizeof(PathPoint) * static_cast<size_t>(m_count - index));
    m_points[index] = {x, y, speed};
    ++m_count;
    ComputeInternal();
}

void CPath::ChangePoint(int index, float x, float y, float speed)
{
    if (index < 0 || index >= m_count) return;
    m_points[index] = {x, y, speed};
    ComputeInternal();
}

// Closes the gap by moving the later points down: deleting 1 of 5 moves points 2 to 4 to 1 to 3.
// The capacity is kept for later inserts.
void CPath::DeletePoint(int index)
{
    if (index < 0 || index >= m_count) return;
    std::memmove(m_points + index, m_points + index + 1, sizeof(PathPoint) * static_cast<size_t>(m_count - index - 1));
    --m_count;
    ComputeInternal();
}

void CPath::Reverse()
{
    if (m_count < 2) return;
    // Whole points are swapped, so each speed travels with its position. With an odd count the
    // middle point stays in place.
    for (int i = 0, j = m_count - 1; i < j; ++i, --j) std::swap(m_points[i], m_points[j]);
    ComputeInternal();
}

void CPath::Shift(float dx, float dy)
{
    for (int i = 0; i < m_count; ++i) {
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    ComputeInternal();
}

// The centre is the middle of the bounding box of the control points, not their average: x values
// 0, 0 and 10 give 5. A path without points gives (0, 0).
void CPath::Center(float* cx, float* cy) const
{
    if (m_count <= 0) {
        *cx = 0;
        *cy = 0;
        return;
    }
    float minX = 100000000.0f, minY = 100000000.0f, maxX = -100000000.0f, maxY = -100000000.0f;
    for (int i = 0; i < m_count; ++i) {
        minX = std::min(minX, m_points[i].x);
        maxX = std::max(maxX, m_points[i].x);
        minY = std::min(minY, m_points[i].y);
        maxY = std::max(maxY, m_points[i].y);
    }
    *cx = (minX + maxX) / 2.0f;
    *cy = (minY + maxY) / 2.0f;
}

// The four transforms work about the centre: shift it to the origin,
// change every point, shift back. Each shift recomputes, as the final one
// must; the intermediate ones keep the invariant at every stage.
void CPath::Mirror()
{
    float cx, cy;
    Center(&cx, &cy);
    Shift(-cx, -cy);
    // With x values 10, 20 and 40 the centre is 25; the shifted values -15, -5, 15 become 15, 5,
    // -15 and end as 40, 30, 10.
    for (int i = 0; i < m_count; ++i) m_points[i].x = -m_points[i].x;
    Shift(cx, cy);
}

void CPath::Flip()
{
    float cx, cy;
    Center(&cx, &cy);
    Shift(-cx, -cy);
    for (int i = 0; i < m_count; ++i) m_points[i].y = -m_points[i].y;
    Shift(cx, cy);
}

// The angle is in degrees. At 90 the offset (1, 0) from the centre becomes (0, -1), which is a
// counterclockwise turn where y grows downwards.
void CPath::Rotate(float angle)
{
    float cx, cy;
    Center(&cx, &cy);
    Shift(-cx, -cy);
    const float a = angle * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < m_count; ++i) {
        // Both old coordinates are saved first, because each new one needs both.
        const float x = m_points[i].x, y = m_points[i].y;
        m_points[i].x = c * x + s * y;
        m_points[i].y = c * y - s * x;
    }
    Shift(cx, cy);
}

// Factors apply to the distance from the centre: 1 leaves an axis alone, 0 flattens it onto the
// centre, and a negative factor also mirrors. Speeds are not scaled.
void CPath::Scale(float sx, float sy)
{
    float cx, cy;
    Center(&cx, &cy);
    Shift(-cx, -cy);
    for (int i = 0; i < m_count; ++i) {
        m_points[i].x *= sx;
        m_points[i].y *= sy;
    }
    Shift(cx, cy);
}

// t is the fraction of the whole length, not of the point count. Positions and speed are
// interpolated between the two internal points around that distance; a path without internal
// points gives (0, 0) with speed 100.
void CPath::GetPosition(float t, float* x, float* y, float* speed) const
{
    *x = 0;
    *y = 0;
    *speed = 100;
    if (m_internalCount <= 0) return;
    const PathInternalPoint* p = m_internal;
    if (m_internalCount == 1 || m_length == 0) {
        *x = p[0].x;
        *y = p[0].y;
        *speed = p[0].speed;
        return;
    }
    if (!(t >= 0)) t = 0;  // also a non-number
    if (t > 1) t = 1;
    if (t == 0 || t == 1) {
        const PathInternalPoint& q = t == 0 ? p[0] : p[m_internalCount - 1];
        *x = q.x;
        *y = q.y;
        *speed = q.speed;
        return;
    }
    const float d = m_length * t;
    // Finds the leg that holds distance d. The search stops at the last leg, so i + 1 remains a
    // valid index. Using >= steps over legs of zero length.
    int i = 0;
    while (i < m_internalCount - 2 && d >= p[i + 1].length) ++i;
    const PathInternalPoint& a = p[i];
    const PathInternalPoint& b = p[i + 1];
    // A leg between two equal points has no length to divide by.
    if (a.length == b.length) {
        *x = a.x;
        *y = a.y;
        *speed = a.speed;
        return;
    }
    // With running lengths 0, 10 and 30 and t = 0.5, d is 15, the leg is the second one, and f is
    // (15 - 10) / 20 = 0.25.
    const float f = (d - a.length) / (b.length - a.length);
    *x = a.x + f * (b.x - a.x);
    *y = a.y + f * (b.y - a.y);
    *speed = a.speed + f * (b.speed - a.speed);
}

// This and the two methods below each run the full lookup, so a caller that needs several values
// does better with one GetPosition call.
float CPath::XPosition(float t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

float CPath::YPosition(float t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

float CPath::Speed(float t) const
{
    float x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

void CPath::Draw(float x, float y, bool absolute) const
{
    float x0, y0, s0;
    GetPosition(0, &x0, &y0, &s0);
    // When absolute, x and y are added to the path's own coordinates; otherwise the path is moved
    // so that its start falls on (x, y). For a start at x 100 and an argument of 20, drawing
    // begins at 120 or at 20.
    const float offsetX = absolute ? x : x - x0;
    const float offsetY = absolute ? y : y - y0;
    // Ties go to even under the default rounding mode.
    const double k = std::nearbyint(static_cast<double>(m_length) * 0.25);
    // There is about one segment per 4 units of length: 10 gives 2.5 and rounds to 2, 14 gives 3.5
    // and rounds to 4. Lengths up to 2 round to 0 and draw nothing; the negated test also catches
    // a length that is not a number.
    if (!(k >= 1)) return;
    // The primitive keeps only its first 1001 vertices, so the walk stops
    // there: a very long (or infinite) path costs no more than that.
    const int last = k > kMaxDrawSegments ? kMaxDrawSegments : static_cast<int>(k);
    GR_Draw_Primitive_Begin(3, -1);
    for (int i = 0; i <= last; ++i) {
        float px, py, ps;
        // Dividing by k rather than last keeps the step near 4 units, so a path with k = 2000 is
        // drawn for its first half.
        GetPosition(static_cast<float>(i / k), &px, &py, &ps);
        GR_Draw_Vertex(px + offsetX, py + offsetY);
    }
    GR_Draw_Primitive_End();
}

void CPath::LoadFromChunk(const QXPath* record, const uint8_t*)
{
    // The record lies inside the game data and holds its points (checked
    // by Path_Load); nothing in it need be aligned.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    // The four words from byte 4 on are kind, closed flag, precision and point count. The word
    // before them is the name offset, which Path_Load reads itself.
    int32_t fields[4];
    std::memcpy(fields, bytes + 4, sizeof fields);
    const int32_t n = fields[3];
    MemoryManager::Free(m_points);
    m_points = nullptr;
    m_capacity = 0;
    m_count = 0;
    // Kind and precision are stored unclamped. ComputeInternal treats every kind but 1 as
    // straight.
    m_kind = fields[0];
    m_closed = fields[1] != 0;
    m_precision = fields[2];
    if (n > 0) {
        m_points = GrowTo(m_points, n);
        m_capacity = n;
        // Copies the points as raw bytes, so PathPoint has to keep the 12-byte layout of the
        // record.
        std::memcpy(m_points, bytes + 20, sizeof(PathPoint) * static_cast<size_t>(n));
        m_count = n;
    }
    ComputeInternal();
}

// The reads must follow the order of the stream. A wrong version or count returns false before any
// member is changed, so the path keeps its former contents.
bool CPath::LoadFromStream(CStream* stream)
{
    if (stream == nullptr || stream->ReadInteger() != kStreamPathVersion) return false;
    const int32_t kind = stream->ReadInteger();
    const bool closed = stream->ReadBoolean();
    const int32_t precision = stream->ReadInteger();
    const int32_t n = stream->ReadInteger();
    // Three reals of 8 bytes per point: a count the stream cannot hold is
    // damaged data, not a reason to allocate.
    const int64_t left = stream->GetSize() - stream->GetPosition();
    // Three points need 72 bytes. The product is taken in 64 bits so that a large count cannot
    // wrap around and pass.
    if (n < 0 || static_cast<int64_t>(n) * 24 > left) return false;
    MemoryManager::Free(m_points);
    m_points = nullptr;
    m_capacity = 0;
    m_count = 0;
    m_kind = kind;
    m_closed = closed;
    m_precision = precision;
    if (n > 0) {
        m_points = GrowTo(m_points, n);
        m_capacity = n;
        for (int i = 0; i < n; ++i) {
            m_points[i].x = static_cast<float>(stream->ReadReal());
            m_points[i].y = static_cast<float>(stream->ReadReal());
            m_points[i].speed = static_cast<float>(stream->ReadReal());
        }
        m_count = n;
    }
    ComputeInternal();
    return true;
}

// The length pass must come last, because new internal points are entered with length 0.
void CPath::ComputeInternal()
{
    if (m_kind == 1)
        ComputeCurved();
    else
        ComputeLinear();
    ComputeLength();
}

void CPath::AddInternalPoint(float x, float y, float speed)
{
    if (m_internalCount >= m_internalCapacity) {
        m_internal = GrowTo(m_internal, m_internalCapacity + kInternalGrowth);
        m_internalCapacity += kInternalGrowth;
    }
    m_internal[m_internalCount++] = {x, y, speed, 0.0f};
}

// Resetting the count keeps the internal buffer for reuse. A closed path repeats its first point
// at the end, so the closing leg counts towards the length.
void CPath::ComputeLinear()
{
    m_internalCount = 0;
    for (int i = 0; i < m_count; ++i) AddInternalPoint(m_points[i].x, m_points[i].y, m_points[i].speed);
    if (m_closed && m_count > 0) AddInternalPoint(m_points[0].x, m_points[0].y, m_points[0].speed);
}

void CPath::ComputeCurved()
{
    m_internalCount = 0;
    const int n = m_count;
    if (n <= 0) return;
    const int c = m_closed ? 1 : 0;
    // A precision read from game data is stored as it is, but the
    // subdivision goes no deeper than SetPrecision allows: a deeper split
    // (or a negative depth, which never counts down to 0) of far-apart
    // points would take time and memory without bound. Up to legs of about
    // a thousand pixels the result is the same, since the split stops at
    // legs of 4 pixels.
    const int depth = (m_precision < 0 || m_precision > kMaxPrecision) ? kMaxPrecision : m_precision;
    if (!m_closed) AddInternalPoint(m_points[0].x, m_points[0].y, m_points[0].speed);
    // Each piece is a quadratic curve from the middle of a-b to the middle of b-d, pulled towards
    // b, so neighbouring pieces meet at a shared midpoint. Five points give i = 0 .. 2 when open
    // and 0 .. 4 when closed, where the modulo wraps round to the start. Two open points give no
    // piece and leave a straight line.
    for (int i = 0; i <= n + 2 * c - 3; ++i) {
        const PathPoint& a = m_points[i % n];
        const PathPoint& b = m_points[(i + 1) % n];
        const PathPoint& d = m_points[(i + 2) % n];
        HandlePiece(depth, (a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2, b.x, b.y, b.speed,
                    (b.x + d.x) / 2, (b.y + d.y) / 2, (b.speed + d.speed) / 2);
    }
    if (m_closed) {
        // With no subdivision points there is nothing to close: the list
        // stays empty.
        if (m_internalCount > 0) {
            const PathInternalPoint first = m_internal[0];
            AddInternalPoint(first.x, first.y, first.speed);
        }
    } else {
        AddInternalPoint(m_points[n - 1].x, m_points[n - 1].y, m_points[n - 1].speed);
    }
}

// Halves the curve with ends 1 and 3 and control point 2, and adds the point at its middle. The
// first half is handled before that point and the second after it, which keeps the list in path
// order. A depth of d adds at most 2^d - 1 points, 255 at depth 8.
void CPath::HandlePiece(int depth, float x1, float y1, float s1, float x2, float y2, float s2, float x3, float y3,
                        float s3)
{
    if (depth == 0) return;
    // For (0, 0), (8, 0), (8, 8) the middle is (6, 2). Both legs are 64 squared, so both halves
    // are split once more; their legs are at most 16 squared and the splitting ends with three
    // points.
    const float mx = (x1 + 2 * x2 + x3) / 4;
    const float my = (y1 + 2 * y2 + y3) / 4;
    const float ms = (s1 + 2 * s2 + s3) / 4;
    if ((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) > kShortLegSquared)
        HandlePiece(depth - 1, x1, y1, s1, (x1 + x2) / 2, (y1 + y2) / 2, (s1 + s2) / 2, mx, my, ms);
    AddInternalPoint(mx, my, ms);
    if ((x2 - x3) * (x2 - x3) + (y2 - y3) * (y2 - y3) > kShortLegSquared)
        HandlePiece(depth - 1, mx, my, ms, (x2 + x3) / 2, (y2 + y3) / 2, (s2 + s3) / 2, x3, y3, s3);
}

void CPath::ComputeLength()
{
    m_length = 0;
    m_time = 0;
    if (m_internalCount <= 0) return;
    m_internal[0].length = 0;
    for (int i = 1; i < m_internalCount; ++i) {
        PathInternalPoint& p = m_internal[i];
        const PathInternalPoint& q = m_internal[i - 1];
        const float dx = p.x - q.x, dy = p.y - q.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        // Running lengths never fall from one point to the next, which the search in GetPosition
        // relies on.
        p.length = q.length + d;
        // The sum of both speeds times 0.005 is their average divided by 100. A leg of 50 with
        // speeds 50 and 150 thus adds 50 to the time.
        m_time += d / ((p.speed + q.speed) * 0.005f);
    }
    m_length = m_internal[m_internalCount - 1].length;
}

// ---------------------------------------------------------------------------
// The path table

namespace {

// Lets the unique_ptr in a slot release its path through CPath::Free.
struct PathRelease {
    void operator()(CPath* path) const { CPath::Free(path); }
};

// A slot owns its path; a slot refilled by Path_Assign has no name.
struct PathSlot {
    std::unique_ptr<CPath, PathRelease> path;
    // Path_Find skips slots without this flag, and Path_Name gives an empty text for them.
    bool named = false;
    std::string name;
};

// Slots may move when the vector grows, but the paths are separate heap objects, so a pointer from
// Path_Data stays good until its slot is emptied or the table is released.
std::vector<PathSlot> s_paths;

void ReleaseAll()
{
    s_paths.clear();
    s_paths.shrink_to_fit();
}

bool Filled(int index)
{
    return index >= 0 && index < static_cast<int>(s_paths.size()) && s_paths[static_cast<size_t>(index)].path != nullptr;
}

// New paths go at the end and do not reuse empty slots. The name comes from the index: with three
// slots present the new one is 3 and is called __newpath3.
int AppendSlot()
{
    const int index = static_cast<int>(s_paths.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    PathSlot slot;
    slot.path.reset(new CPath());
    slot.named = true;
    slot.name = name;
    s_paths.push_back(std::move(slot));
    return index;
}

constexpr uint64_t kRecordHeader = 20;
constexpr uint64_t kPointSize = 12;
constexpr int32_t kStreamTableVersion = 800;
constexpr int32_t kStreamTableVersionPlain = 420;

}  // namespace

void INITIALIZE_Path()
{
    s_paths.clear();
}

void Path_Init()
{
    ReleaseAll();
}

void Path_Quit()
{
    ReleaseAll();
}

bool Path_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    // The old table goes before anything is checked, so a refused chunk leaves no paths at all.
    Path_Init();
    const ChunkReader c("PATH", body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "paths")) return false;

    // Built aside and kept only when every record checks out.
    std::vector<PathSlot> slots(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = c.Word(4 + 4ull * i);
        // A zero offset leaves an empty slot, which keeps the indexes of later paths in step with
        // the chunk.
        if (record == 0) continue;
        if (!c.file.Holds(record, kRecordHeader))
            return c.Refuse("path %u: its record lies outside the game data", i);
        const uint32_t nameAt = c.file.Word(record);
        const int32_t points = static_cast<int32_t>(c.file.Word(record + 16ull));
        // The sign is tested first, because a negative count would turn into a huge unsigned one.
        // LoadFromChunk does no range checks of its own, so these must pass before it is called.
        if (points < 0 || !c.file.Holds(record + kRecordHeader, kPointSize * static_cast<uint64_t>(points)))
            return c.Refuse("path %u: its %d points run past the end of the game data", i, points);
        const char* name = nameAt != 0 ? c.file.Text(nameAt) : "";
        if (name == nullptr) return c.Refuse("path %u: its name does not end inside the game data", i);
        slots[i].path.reset(new CPath());
        slots[i].path->LoadFromChunk(reinterpret_cast<const QXPath*>(c.file.base + record), c.file.base);
        slots[i].named = true;
        slots[i].name = name;
    }
    s_paths = std::move(slots);
    return true;
}

bool Path_Load(CStream* stream)
{
    Path_Init();
    if (stream == nullptr) return false;
    const int32_t version = stream->ReadInteger();
    if (version != kStreamTableVersion && version != kStreamTableVersionPlain) return false;
    const int32_t count = stream->ReadInteger();
    // Every slot takes at least its four-byte flag.
    if (count < 0 || static_cast<int64_t>(count) * 4 > stream->GetSize() - stream->GetPosition()) return false;
    s_paths.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<CStream> nested;
        CStream* from = stream;
        // In this version each slot has its own compressed stream, which nested keeps alive for
        // the iteration; in the other one the slots follow each other directly in the outer
        // stream.
        if (version == kStreamTableVersion) {
            nested = stream->ReadCompressedStream();
            if (nested == nullptr) return false;
            from = nested.get();
        }
        if (!from->ReadBoolean()) continue;
        PathSlot& slot = s_paths[static_cast<size_t>(i)];
        char* name = from->ReadString();
        slot.named = true;
        slot.name = name != nullptr ? name : "";
        // The text is released here, so it has to be copied into the slot before this.
        MemoryManager::Free(name);
        slot.path.reset(new CPath());
        if (!slot.path->LoadFromStream(from)) return false;
    }
    return true;
}

// Counts empty slots too, so this is the bound for indexes rather than the number of existing
// paths.
int Path_Number()
{
    return static_cast<int>(s_paths.size());
}

bool Path_Exists(int index)
{
    return Filled(index);
}

const char* Path_Name(int index)
{
    if (!Filled(index)) return "<undefined>";
    const PathSlot& slot = s_paths[static_cast<size_t>(index)];
    return slot.named ? slot.name.c_str() : "";
}

// The comparison is exact, and among equal names the lowest index wins.
int Path_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_paths.size(); ++i) {
        if (s_paths[i].path != nullptr && s_paths[i].named && s_paths[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

CPath* Path_Data(int index)
{
    return Filled(index) ? s_paths[static_cast<size_t>(index)].path.get() : nullptr;
}

int Path_Add()
{
    return AppendSlot();
}

bool Path_Delete(int index)
{
    if (!Filled(index)) return false;
    // Overwriting with an empty slot destroys the path and its name. The slot itself stays, so
    // later indexes do not shift.
    s_paths[static_cast<size_t>(index)] = PathSlot{};
    return true;
}

int Path_Duplicate(int index)
{
    if (!Filled(index)) return -1;
    const int copy = AppendSlot();
    // Both slots are looked up after the append, which may have moved the vector's storage. The
    // copy keeps its generated name.
    s_paths[static_cast<size_t>(copy)].path->Assign(s_paths[static_cast<size_t>(index)].path.get());
    return copy;
}

// The target must be an existing slot but may be empty. A filled target keeps its name and its
// path object and only takes over the contents.
bool Path_Assign(int target, int source)
{
    if (!Filled(source)) return false;
    if (target < 0 || target >= Path_Number()) return false;
    if (target == source) {
        Error_Show_Action("ERROR: Can not assign a path to itself!", false);
        return false;
    }
    PathSlot& slot = s_paths[static_cast<size_t>(target)];
    if (slot.path == nullptr) {
        slot.path.reset(new CPath());
        slot.named = false;
        slot.name.clear();
    }
    slot.path->Assign(s_paths[static_cast<size_t>(source)].path.get());
    return true;
}
