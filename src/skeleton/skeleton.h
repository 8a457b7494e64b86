#pragma once
// The skeletal-animation kit: texture atlases (pages and named regions from
// the atlas text), skeleton data read from its JSON description (bones,
// slots, skins with region, mesh and bounding-box attachments, events and
// animations), posed skeletons with their world transforms, animation
// states that play animations on tracks and cross-fade between them, and
// the bounding polygons of a posed skeleton.
//
// Conventions: angles in degrees, counter-clockwise in the data's y-up
// space; with y-down set (SetYDown) world y grows downward as on screen.
// A bone's world transform is the 2x2 matrix (a b; c d) with the position
// (worldX, worldY). The kit reads no files itself: it asks the file-read
// hook, and leaves page textures to the page hooks the engine installs.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel {

// --- Hooks the engine installs -------------------------------------------

struct AtlasPage;
// Makes the texture of a page whose image is at path (atlas folder + page
// name); sets the page's width, height and texture.
using CreateTextureHook = void (*)(AtlasPage& page, const char* path);
// Frees a page's texture.
using DisposeTextureHook = void (*)(AtlasPage& page);
// Reads a whole file; false when it cannot be read.
using ReadFileHook = bool (*)(const char* path, std::string& out);
void SetHooks(CreateTextureHook create, DisposeTextureHook dispose, ReadFileHook read);
// Reads a file through the hook; false without one.
bool ReadWholeFile(const char* path, std::string& out);

// y grows downward in world space when set (the engine sets it).
void SetYDown(bool yDown);
bool YDown();

// --- Atlas ---------------------------------------------------------------

struct AtlasPage {
    std::string name;
    int width = 0, height = 0;
    int texture = -1;  // the engine's texture id, -1 for none
};

struct AtlasRegion {
    std::string name;
    int page = 0;               // index into the atlas's pages
    int x = 0, y = 0;           // position in the page
    int width = 0, height = 0;  // packed size (before rotation)
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;  // whitespace stripped at the left and bottom
    bool rotate = false;           // stored turned 90 degrees clockwise
    int index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

class Atlas {
public:
    // Parses atlas text; dir is prefixed to page names for the texture hook.
    // Null with the reason in error when the text is damaged.
    static std::unique_ptr<Atlas> Create(const char* text, int length, const char* dir, std::string* error);
    // Reads the file through the file-read hook; the pages' images are
    // looked for beside it.
    static std::unique_ptr<Atlas> CreateFromFile(const char* path, std::string* error);
    // One page over an existing texture holding one region; its pages do
    // not free their texture on disposal.
    static std::unique_ptr<Atlas> CreateSingle(const char* pageName, int texture, int pageWidth, int pageHeight,
                                               const char* regionName, int width, int height, float u, float v,
                                               float u2, float v2);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // A region by name, or one named as the part after the requested
    // name's last '/'.
    const AtlasRegion* FindRegion(const std::string& name) const;

    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;
    bool ownsTextures = true;

private:
    Atlas() = default;
};

// --- Skeleton data -------------------------------------------------------

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

// How a bone takes its parent's transform.
enum class TransformMode { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
    int index = 0;
    std::string name;
    int parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    TransformMode mode = TransformMode::Normal;
};

struct SlotData {
    int index = 0;
    std::string name;
    int bone = 0;
    Color color;
    bool hasAttachment = false;
    std::string attachmentName;
    BlendMode blend = BlendMode::Normal;
};

enum class AttachmentType { Region, BoundingBox, Mesh };

struct Attachment {
    AttachmentType type = AttachmentType::Region;
    std::string name;
    std::string path;  // the region's name in the atlas
    Color color;
    const AtlasRegion* region = nullptr;
    int texture = -1;  // the region page's texture

    // Region attachments.
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 0, height = 0;
    float offset[8] = {};  // corners BL, UL, UR, BR in bone space (UpdateOffset)
    float uvs[8] = {};     // their texture coordinates

    // Vertex attachments (meshes and bounding boxes): per vertex x, y when
    // not weighted; weighted: count, then count times (bone, x, y, weight).
    bool weighted = false;
    std::vector<float> vertices;
    int vertexCount = 0;

    // Meshes.
    std::vector<float> regionUVs;  // 0..1 inside the region
    std::vector<float> meshUVs;    // in the page
    std::vector<uint16_t> triangles;

    // Recomputes the corners from position, size, scale and rotation.
    void UpdateOffset();
    // Texture coordinates of a region or mesh from its region.
    void UpdateUVs();
};

// A region attachment over a region, named `name`.
std::unique_ptr<Attachment> NewRegionAttachment(const std::string& name, const AtlasRegion& region, int texture);

struct Skin {
    std::string name;
    // (slot index, attachment name) -> attachment, in name order per slot.
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> attachments;
    Attachment* Get(int slot, const std::string& name) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    bool hasString = false;
    std::string stringValue;
};

// One fired event: its data and the values keyed with it.
struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    bool hasString = false;
    std::string stringValue;
};

class Skeleton;

// Interpolation from one key to the next: linear, stepped or a Bezier
// curve through (0, 0), (cx1, cy1), (cx2, cy2), (1, 1).
struct Curve {
    enum Kind : uint8_t { Linear, Stepped, Bezier } kind = Linear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    float Apply(float percent) const;
};

struct Timeline {
    enum Kind : uint8_t { Rotate, Translate, Scale, Shear, Attachment, Color, Event, DrawOrder, Deform } kind;
    int target = 0;  // bone or slot index
    std::vector<float> times;
    std::vector<float> values;       // per key: 1 (rotate), 2 (xy) or 4 (colour) numbers
    std::vector<Curve> curves;       // per key, to the next one
    std::vector<std::string> names;  // attachment keys ("" with hasName false: empty)
    std::vector<uint8_t> hasName;
    std::vector<skel::Event> events;               // event keys
    std::vector<std::vector<int>> orders;          // draw-order keys (empty: setup order)
    const skel::Attachment* attachment = nullptr;  // deform keys
    std::vector<std::vector<float>> deforms;       // per key, offsets of the vertices

    // Applies the value at `time` with weight alpha; events keyed in
    // (lastTime, time] are appended to fired.
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<skel::Event>* fired, float alpha) const;
    // The key at or before time (-1 before the first).
    int KeyAt(float time) const;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<Timeline> timelines;
    // Applies the animation at time (wrapped when looping) with weight
    // alpha; events keyed after lastTime up to time go to fired.
    void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* fired, float alpha) const;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    float width = 0, height = 0;

    int FindBone(const std::string& name) const;
    int FindSlot(const std::string& name) const;
    Skin* FindSkin(const std::string& name) const;
    const EventData* FindEvent(const std::string& name) const;
    const Animation* FindAnimation(const std::string& name) const;
};

// Reads skeleton data whose region and mesh attachments take their
// regions from an atlas.
class SkeletonJson {
public:
    explicit SkeletonJson(const Atlas* atlas) : m_atlas(atlas) {}
    // Null with Error() set when the text is damaged.
    std::unique_ptr<SkeletonData> ReadSkeletonData(const char* text);
    std::unique_ptr<SkeletonData> ReadSkeletonDataFile(const char* path);
    const std::string& Error() const { return m_error; }

private:
    const Atlas* m_atlas;
    std::string m_error;
};

// --- Posed skeletons -----------------------------------------------------

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float appliedRotation = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float worldSignX = 1, worldSignY = 1;

    void SetToSetupPose();
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
};

struct Slot {
    const SlotData* data = nullptr;
    int bone = 0;
    Color color;
    const Attachment* attachment = nullptr;
    std::vector<float> deform;  // vertex offsets of a deformed mesh (empty: none)
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData* data);

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // Changes the skin; slots showing an attachment of the old skin (or,
    // without one, their setup attachment) take the new skin's attachment
    // of the same name. False for an unknown name (the skin stays).
    bool SetSkinByName(const std::string& name);
    void SetSkin(const Skin* skin);
    int FindBone(const std::string& name) const;
    int FindSlot(const std::string& name) const;
    // An attachment of the slot from the current skin, then the default skin.
    const Attachment* GetAttachment(int slot, const std::string& name) const;
    // False when the slot is unknown or the attachment is not found.
    bool SetAttachment(const std::string& slot, const std::string& name);

    // World positions of a region's corners (BL, UL, UR, BR: 8 floats) or
    // of a vertex attachment's vertices (2 per vertex) on a slot's bone.
    void RegionWorldVertices(const Attachment& att, const Bone& bone, float* out) const;
    void VertexWorldVertices(const Attachment& att, const Slot& slot, float* out) const;

    const SkeletonData* data;
    std::vector<Bone> bones;
    std::vector<Slot> slots;
    std::vector<int> drawOrder;
    const Skin* skin = nullptr;
    Color color;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;
};

// --- Animation state -----------------------------------------------------

// Cross-fade durations between animations (0 when none was set).
class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData* data) : skeletonData(data) {}
    bool SetMixByName(const std::string& from, const std::string& to, float duration);
    void SetMix(const Animation* from, const Animation* to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;

    const SkeletonData* skeletonData;
    std::map<std::pair<const Animation*, const Animation*>, float> mixes;
};

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = true;
    float time = 0;
    float lastTime = -1;
    float mixTime = 0, mixDuration = 0;
    std::unique_ptr<TrackEntry> previous;  // the animation fading out
};

class AnimationState;
// Listener types: only keyed animation events are reported.
constexpr int kEventTypeEvent = 3;
using Listener = void (*)(AnimationState& state, int track, int type, const Event* event, int loopCount);

class AnimationState {
public:
    explicit AnimationState(const AnimationStateData* data) : data(data) {}
    // Plays an animation on a track; the entry it replaces fades out over
    // the mix time set for the pair.
    TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
    void ClearTrack(int track);
    void Update(float delta);
    // Poses the skeleton from every track, in track order; raises the
    // events keyed between the last apply and now through the listener.
    void Apply(Skeleton& skeleton);
    TrackEntry* Current(int track) const;
    int TrackCount() const { return static_cast<int>(tracks.size()); }

    const AnimationStateData* data;
    std::vector<std::unique_ptr<TrackEntry>> tracks;
    Listener listener = nullptr;
    void* rendererObject = nullptr;
};

// --- Bounding polygons ---------------------------------------------------

struct BoundingPolygon {
    const Attachment* attachment = nullptr;
    std::vector<float> vertices;  // x, y pairs in world space
};

class SkeletonBounds {
public:
    // Collects the bounding-box attachments of the posed skeleton's slots
    // and, when asked, their axis-aligned box.
    void Update(const Skeleton& skeleton, bool updateBox);
    // The polygon containing the point (even-odd rule), or null.
    const Attachment* ContainsPoint(float x, float y) const;
    // The first polygon one of whose edges crosses the segment, or null.
    const Attachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;

    std::vector<BoundingPolygon> polygons;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// True when the segments (x1,y1)-(x2,y2) and (x3,y3)-(x4,y4) cross.
bool SegmentsCross(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);

}  // namespace skel
