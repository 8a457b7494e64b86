#pragma once
// Paths: an ordered list of control points (position and relative speed)
// joined by straight lines or a smooth curve, open or closed. A path keeps a
// denser list of internal points that lies on the travelled line, with the
// cumulative length at each, so that position queries never recompute.
// Every change of the control points, kind, closed flag or precision
// recomputes the internal points, the length and the time at once.
//
// The path table owns every path by index: the paths of the game data's
// PATH chunk and those game code adds at run time. Main thread only.
#include <cstdint>

class CStream;
struct QXPath;

struct PathPoint {
    float x;
    float y;
    float speed;  // percent: 100 is the normal speed on the path
};

struct PathInternalPoint {
    float x;
    float y;
    float speed;
    float length;  // distance along the internal points from the first
};

// What GetPoint answers for an index outside the control points: 0, 0, 1.
extern PathPoint g_wayPoint;

class CPath {
public:
    CPath();
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;
    // Clears and deletes a non-null path.
    static void Free(CPath* path);

    // Releases both arrays; kind, closed flag and precision stay.
    void Clear();
    void Assign(const CPath* source);
    void Append(const CPath* other);

    void SetKind(int kind);
    void SetClosed(bool closed);
    void SetPrecision(int precision);  // clamped to 0..8
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetPrecision() const { return m_precision; }
    int GetCount() const { return m_count; }
    float GetPathLength() const { return m_length; }
    float GetPathTime() const { return m_time; }
    // The control point, or &g_wayPoint outside 0 .. count - 1.
    PathPoint* GetPoint(int index);

    int AddPoint(float x, float y, float speed);
    void InsertPoint(int index, float x, float y, float speed);
    void ChangePoint(int index, float x, float y, float speed);
    void DeletePoint(int index);
    void Reverse();
    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Scale(float sx, float sy);
    void Center(float* cx, float* cy) const;

    // Position and speed at fraction t (0 start, 1 end) of the length.
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float XPosition(float t) const;
    float YPosition(float t) const;
    float Speed(float t) const;

    // Draws the path as a line strip, offset by (x, y) unless absolute.
    void Draw(float x, float y, bool absolute) const;

    // Fills the path from a PATH chunk record lying inside the game data
    // (checked by the caller) and from the resource stream layout.
    void LoadFromChunk(const QXPath* record, const uint8_t* base);
    bool LoadFromStream(CStream* stream);

    int InternalCount() const { return m_internalCount; }
    const PathInternalPoint* Internal() const { return m_internal; }

private:
    void ComputeInternal();
    void ComputeLinear();
    void ComputeCurved();
    void ComputeLength();
    void AddInternalPoint(float x, float y, float speed);
    void HandlePiece(int depth, float x1, float y1, float s1, float x2, float y2, float s2, float x3, float y3,
                     float s3);

    int32_t m_capacity = 0;
    PathPoint* m_points = nullptr;
    int32_t m_internalCapacity = 0;
    PathInternalPoint* m_internal = nullptr;
    int32_t m_count = 0;
    int32_t m_kind = 0;
    bool m_closed = true;
    int32_t m_precision = 4;
    int32_t m_internalCount = 0;
    float m_length = 0;
    float m_time = 0;
};

// Makes the empty path state at program start.
void INITIALIZE_Path();
// Releases every path and name; before a game data file is loaded.
void Path_Init();
// The same release, at shutdown.
void Path_Quit();
// Builds the table from the PATH chunk body (body, length) inside the game
// data at file; every offset checked, a damaged chunk refused on stderr.
bool Path_Load(unsigned char* body, unsigned length, unsigned char* file);
bool Path_Load(CStream* stream);

int Path_Number();
bool Path_Exists(int index);
// The slot's name; "<undefined>" for an index out of range or an empty slot.
const char* Path_Name(int index);
// The slot's path, or null.
CPath* Path_Data(int index);
// Appends a slot with a new empty path named "__newpath%d": its index.
int Path_Add();
bool Path_Delete(int index);
int Path_Duplicate(int index);
bool Path_Assign(int target, int source);
