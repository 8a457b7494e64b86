// The skeleton state of an instance: animation tracks in the engine's frame
// model, skins and attachments, bones through ds_maps, posing, bounding
// polygons and the collision tests against them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/events.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_values.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "render/texture.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "world/builtins_instance_vars.h"
#include "world/instance.h"

namespace {

constexpr int kEventOther = 7;
constexpr int kEventAnimationUpdate = 58;
constexpr int kEventAnimationEvent = 59;

// The non-negative remainder of a by b in floating point; a when b <= 0.
float fwrap(float a, float b)
{
    if (b <= 0) return a;
    return (a / b - std::floor(a / b)) * b;
}

// A coordinate or count as an int, kept inside the range (data may hold
// durations and positions no int can).
int ClampToInt(double v)
{
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1073741824.0, 1073741824.0));
}

int FramesOf(const skel::Animation* animation)
{
    if (animation == nullptr) return 0;
    return ClampToInt(std::trunc(static_cast<float>(Skeleton_FPS()) * animation->duration + 0.5f));
}

void Listener(skel::AnimationState&, int track, int type, const skel::Event* event, int)
{
    CSkeletonInstance::EventCallback(track, type, event);
}

// A number under a key of a ds_map, read under the lock; false when absent.
bool MapNumber(CDS_Map* map, const char* key, float* out)
{
    RValue k = MakeStringValue(key);
    MapStore* store = map->Find(&k);
    FREE_RValue(&k);
    if (store == nullptr) return false;
    *out = static_cast<float>(REAL_RValue_Ex(&store->value));
    return true;
}

}  // namespace

// --- Creation ----------------------------------------------------------------

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite)
{
    if (sprite == nullptr || sprite->Data() == nullptr) return;
    m_dataHold = sprite->SharedData();
    m_atlasHold = sprite->SharedAtlas();
    SetupSkeletonData(sprite->Data());
}

void CSkeletonInstance::SetupSkeletonData(const skel::SkeletonData* data)
{
    m_data = data;
    m_skeleton = std::make_unique<skel::Skeleton>(data);
    m_rootScaleX = m_skeleton->bones[0].scaleX;
    m_rootScaleY = m_skeleton->bones[0].scaleY;
    m_stateData = std::make_unique<skel::AnimationStateData>(data);
    m_state = std::make_unique<skel::AnimationState>(m_stateData.get());
    m_state->rendererObject = this;
    m_state->listener = Listener;
    if (!data->animations.empty()) {
        m_lastFrame = 0;
        m_animation = data->animations.front().get();
        m_state->SetAnimation(0, m_animation, true);
    }
    if (data->defaultSkin != nullptr) m_skeleton->SetSkin(data->defaultSkin);
    m_skeleton->SetSlotsToSetupPose();
    m_bounds = std::make_unique<skel::SkeletonBounds>();
}

CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance* source)
{
    if (source == nullptr || source->m_data == nullptr) return;
    m_dataHold = source->m_dataHold;
    m_atlasHold = source->m_atlasHold;
    SetupSkeletonData(source->m_data);
    const skel::TrackEntry* entry = source->m_state->Current(0);
    SelectAnimation(entry != nullptr ? entry->animation->name.c_str() : nullptr);
    const skel::Skin* skin = source->m_skeleton->skin;
    if (skin != nullptr)
        SelectSkin(skin->name.empty() ? nullptr : skin->name.c_str());
    else
        SelectSkin("");
    for (size_t i = 0; i < source->m_created.size(); ++i)
        CloneAttachment(*source->m_created[i], *source->m_createdAtlases[i]);
    for (const skel::Slot& s : source->m_skeleton->slots)
        if (s.attachment != nullptr) SetAttachment(s.data->name.c_str(), s.attachment->name.c_str(), false);
    m_stateData->mixes = source->m_stateData->mixes;
    m_drawCollision = source->m_drawCollision;
    const skel::Skeleton& from = *source->m_skeleton;
    m_dirty = true;
    m_rootScaleX = source->m_rootScaleX;
    m_rootScaleY = source->m_rootScaleY;
    // The root's scale already holds the instance's scale: pose with 1 so
    // that it is kept, and the flips as the source has them.
    SetAnimationTransform(source->m_lastFrame, from.x, from.y, from.flipX ? -1.0f : 1.0f, from.flipY ? -1.0f : 1.0f,
                          from.bones[0].rotation, nullptr);
    m_skeleton->bones[0].scaleX = from.bones[0].scaleX;
    m_skeleton->bones[0].scaleY = from.bones[0].scaleY;
    m_skeleton->UpdateWorldTransform();
    m_bounds->Update(*m_skeleton, true);
    m_dirty = false;
}

CSkeletonInstance::~CSkeletonInstance()
{
    // The state refers to the mix table, the slots to the created
    // attachments and those to their atlases: release in that order.
    m_state.reset();
    m_stateData.reset();
    m_bounds.reset();
    m_skeleton.reset();
    m_created.clear();
    m_createdAtlases.clear();
    m_dataHold.reset();
    // The last holder of a sprite's atlas frees its page textures.
    g_bFreeingSpineSprite = true;
    m_atlasHold.reset();
    g_bFreeingSpineSprite = false;
}

void CSkeletonInstance::EventCallback(int track, int type, const skel::Event* event)
{
    CInstance* instance = CSkeletonSprite::ms_drawInstance;
    if (type != skel::kEventTypeEvent || event == nullptr || event->data == nullptr || instance == nullptr) return;
    const skel::EventData& d = *event->data;
    const int map = CreateDsMap(5, "name", 0.0, d.name.c_str(), "track", static_cast<double>(track), nullptr, "integer",
                                static_cast<double>(d.intValue), nullptr, "float", static_cast<double>(d.floatValue),
                                nullptr, "string", 0.0, d.hasString ? d.stringValue.c_str() : "");
    g_Generic_EventData = map;
    Perform_Event(instance, instance, kEventOther, kEventAnimationEvent);
    DestroyDsMap(map);
    g_Generic_EventData = -1;
}

// --- Animation -----------------------------------------------------------------

void CSkeletonInstance::SelectAnimation(const char* name)
{
    SelectAnimationExt(name, 0);
}

void CSkeletonInstance::SelectAnimationExt(const char* name, int track)
{
    if (m_data == nullptr || track < 0) return;
    const skel::Animation* animation = nullptr;
    if (name == nullptr) {
        if (track != 0 || m_data->animations.empty()) return;
        animation = m_data->animations.front().get();
    } else {
        animation = m_data->FindAnimation(name);
    }
    if (animation == nullptr) return;
    if (track == 0) {
        m_lastFrame = 0;
        m_animation = animation;
    }
    m_state->SetAnimation(track, animation, true);
}

void CSkeletonInstance::ClearAnimation(int track)
{
    if (m_state && track >= 0 && track < m_state->TrackCount()) m_state->ClearTrack(track);
}

const char* CSkeletonInstance::GetAnimation(int track) const
{
    const skel::TrackEntry* entry = m_state ? m_state->Current(track) : nullptr;
    return entry != nullptr ? entry->animation->name.c_str() : "";
}

void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float seconds)
{
    if (m_stateData && from != nullptr && to != nullptr) m_stateData->SetMixByName(from, to, seconds);
}

float CSkeletonInstance::GetDuration(const char* name) const
{
    const skel::Animation* a = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (a == nullptr) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return a->duration;
}

int CSkeletonInstance::GetFrames(const char* name) const
{
    const skel::Animation* a = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (a == nullptr) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return FramesOf(a);
}

int CSkeletonInstance::FrameCount(int track) const
{
    const skel::TrackEntry* entry = m_state ? m_state->Current(track) : nullptr;
    return entry != nullptr ? FramesOf(entry->animation) : 0;
}

float CSkeletonInstance::ImageIndex(int track) const
{
    const skel::TrackEntry* entry = m_state ? m_state->Current(track) : nullptr;
    const int fps = Skeleton_FPS();
    if (entry == nullptr || fps < 1) return 0;
    return fwrap(entry->time * static_cast<float>(fps), static_cast<float>(fps) * entry->animation->duration);
}

void CSkeletonInstance::SetImageIndex(int track, float frame)
{
    skel::TrackEntry* entry = m_state ? m_state->Current(track) : nullptr;
    const int fps = Skeleton_FPS();
    if (entry == nullptr || fps < 1) return;
    entry->time = fwrap(frame, entry->animation->duration * static_cast<float>(fps)) / static_cast<float>(fps);
    m_dirty = true;
}

// --- Skins and attachments -------------------------------------------------------

void CSkeletonInstance::SelectSkin(const char* name)
{
    if (!m_skeleton) return;
    if (name == nullptr) {
        if (m_data->defaultSkin != nullptr) m_skeleton->SetSkin(m_data->defaultSkin);
    } else {
        m_skeleton->SetSkinByName(name);
    }
    m_skeleton->SetSlotsToSetupPose();
}

const char* CSkeletonInstance::GetSkin() const
{
    return m_skeleton && m_skeleton->skin ? m_skeleton->skin->name.c_str() : "";
}

const skel::Attachment* CSkeletonInstance::FindCreated(const std::string& name) const
{
    for (const auto& a : m_created)
        if (a->name == name) return a.get();
    return nullptr;
}

void CSkeletonInstance::SetAttachment(const char* slot, const char* name, bool createdOnly)
{
    if (!m_skeleton || slot == nullptr) return;
    const int index = m_skeleton->FindSlot(slot);
    if (index < 0) return;
    skel::Slot& s = m_skeleton->slots[index];
    if (name == nullptr) {
        s.attachment = nullptr;
        return;
    }
    const skel::Attachment* found = nullptr;
    if (!createdOnly) {
        if (m_skeleton->skin != nullptr) found = m_skeleton->skin->Get(index, name);
        for (size_t i = 0; found == nullptr && i < m_data->skins.size(); ++i)
            if (m_data->skins[i].get() != m_skeleton->skin) found = m_data->skins[i]->Get(index, name);
    }
    if (found == nullptr) found = FindCreated(name);
    if (found != nullptr && found != s.attachment) {
        s.attachment = found;
        s.deform.clear();
    }
}

const char* CSkeletonInstance::GetAttachment(const char* slot) const
{
    if (!m_skeleton || slot == nullptr) return "";
    const int index = m_skeleton->FindSlot(slot);
    if (index < 0 || m_skeleton->slots[index].attachment == nullptr) return "";
    return m_skeleton->slots[index].attachment->name.c_str();
}

const char* CSkeletonInstance::FindAttachment(const char* slot, const char* name) const
{
    if (!m_skeleton || slot == nullptr || name == nullptr) return nullptr;
    const int index = m_skeleton->FindSlot(slot);
    if (index >= 0)
        for (const auto& skin : m_data->skins)
            if (skin->Get(index, name) != nullptr) return name;
    return FindCreated(name) != nullptr ? name : nullptr;
}

void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, int texture, int width, int height,
                                         float left, float top, float right, float bottom, float x, float y,
                                         float xscale, float yscale, float rotation)
{
    if (!m_skeleton || name == nullptr) return;
    const TexTableEntry* entry = GR_Texture_Get_Entry(texture);
    auto atlas = skel::Atlas::CreateSingle(pageName, texture, entry ? entry->width : 0, entry ? entry->height : 0, name,
                                           width, height, left, top, right, bottom);
    auto att = skel::NewRegionAttachment(name, atlas->regions.front(), texture);
    att->x = x;
    att->y = y;
    att->scaleX = xscale;
    att->scaleY = yscale;
    att->rotation = rotation;
    att->UpdateOffset();
    m_created.push_back(std::move(att));
    m_createdAtlases.push_back(std::move(atlas));
}

void CSkeletonInstance::CreateAttachment(const char* name, CSprite* sprite, int frame, float x, float y, float xscale,
                                         float yscale, float rotation)
{
    if (sprite == nullptr) return;
    if (sprite->m_frames.empty()) {
        rel_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->m_name ? sprite->m_name : "");
        return;
    }
    const int count = static_cast<int>(sprite->m_frames.size());
    const QXTPageEntry* e = sprite->m_frames[static_cast<size_t>(((frame % count) + count) % count)];
    if (e == nullptr) return;
    const TexTableEntry* tex = GR_Texture_Get_Entry(e->texture);
    const float rw = tex ? tex->texelWidth : 1.0f, rh = tex ? tex->texelHeight : 1.0f;
    CreateAttachment(name, sprite->m_name, e->texture, e->width, e->height, e->x * rw, e->y * rh,
                     (e->x + e->width) * rw, (e->y + e->height) * rh, x - e->xOffset, y - e->yOffset, xscale, yscale,
                     rotation);
}

void CSkeletonInstance::CloneAttachment(const skel::Attachment& attachment, const skel::Atlas& atlas)
{
    if (attachment.type != skel::AttachmentType::Region || atlas.regions.empty()) return;
    const skel::AtlasRegion& r = atlas.regions.front();
    const skel::AtlasPage& page = atlas.pages.front();
    CreateAttachment(r.name.c_str(), page.name.c_str(), page.texture, r.width, r.height, r.u, r.v, r.u2, r.v2,
                     attachment.x, attachment.y, attachment.scaleX, attachment.scaleY, attachment.rotation);
}

// --- Bones -----------------------------------------------------------------------

bool CSkeletonInstance::GetBoneData(const char* bone, int map)
{
    const int index = m_skeleton && bone ? m_skeleton->FindBone(bone) : -1;
    if (index < 0 || GetDsMap(map) == nullptr) return false;
    const skel::BoneData& d = m_data->bones[index];
    AddToDsMap(map, "length", d.length);
    AddToDsMap(map, "x", d.x);
    AddToDsMap(map, "y", d.y);
    AddToDsMap(map, "angle", d.rotation);
    AddToDsMap(map, "xscale", d.scaleX);
    AddToDsMap(map, "yscale", d.scaleY);
    if (d.parent >= 0) AddToDsMap(map, "parent", m_data->bones[d.parent].name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* bone, int map)
{
    const int index = m_skeleton && bone ? m_skeleton->FindBone(bone) : -1;
    if (index < 0) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    if (m == nullptr) return false;
    // The setup values are the data's, shared by every instance of it.
    skel::BoneData& d = const_cast<skel::BoneData&>(m_data->bones[index]);
    MapNumber(m, "length", &d.length);
    MapNumber(m, "x", &d.x);
    MapNumber(m, "y", &d.y);
    MapNumber(m, "angle", &d.rotation);
    MapNumber(m, "xscale", &d.scaleX);
    MapNumber(m, "yscale", &d.scaleY);
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* bone, int map)
{
    const int index = m_skeleton && bone ? m_skeleton->FindBone(bone) : -1;
    if (index < 0 || GetDsMap(map) == nullptr) return false;
    const skel::Bone& b = m_skeleton->bones[index];
    AddToDsMap(map, "x", b.x);
    AddToDsMap(map, "y", b.y);
    AddToDsMap(map, "angle", b.rotation);
    AddToDsMap(map, "xscale", b.scaleX);
    AddToDsMap(map, "yscale", b.scaleY);
    AddToDsMap(map, "worldX", b.worldX);
    AddToDsMap(map, "worldY", b.worldY);
    AddToDsMap(map, "worldAngleX", b.WorldRotationX());
    AddToDsMap(map, "worldAngleY", b.WorldRotationY());
    AddToDsMap(map, "worldScaleX", b.WorldScaleX());
    AddToDsMap(map, "worldScaleY", b.WorldScaleY());
    AddToDsMap(map, "appliedAngle", b.appliedRotation);
    AddToDsMap(map, "worldSignX", b.worldSignX);
    AddToDsMap(map, "worldSignY", b.worldSignY);
    if (b.parent >= 0) AddToDsMap(map, "parent", m_data->bones[b.parent].name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* bone, int map)
{
    const int index = m_skeleton && bone ? m_skeleton->FindBone(bone) : -1;
    if (index < 0) return false;
    DS_AutoMutex lock;
    CDS_Map* m = GetDsMap(map);
    if (m == nullptr) return false;
    skel::Bone& b = m_skeleton->bones[index];
    MapNumber(m, "x", &b.x);
    MapNumber(m, "y", &b.y);
    MapNumber(m, "angle", &b.rotation);
    MapNumber(m, "xscale", &b.scaleX);
    MapNumber(m, "yscale", &b.scaleY);
    return true;
}

// --- Posing ----------------------------------------------------------------------

void CSkeletonInstance::SetAnimationTransform(int frame, float x, float y, float xscale, float yscale, float angle,
                                              CInstance* instance)
{
    if (!m_skeleton) return;
    skel::Skeleton& sk = *m_skeleton;
    skel::Bone& root = sk.bones[0];
    const float sx = std::fabs(m_rootScaleX * xscale), sy = std::fabs(m_rootScaleY * yscale);
    if (m_dirty || frame != m_lastFrame || x != sk.x || y != sk.y || sx != root.scaleX || sy != root.scaleY ||
        angle != root.rotation) {
        const skel::TrackEntry* entry = m_state->Current(0);
        if (entry != nullptr) {
            const int m = FramesOf(entry->animation);
            if (m > 0) {
                // Frames as positions in the loop; the step from its last
                // frame to frame 0 goes forward by one.
                const int64_t f = frame % m, l = m_lastFrame % m;
                const int64_t w = l - f >= m - 1 ? m : 0;
                const float delta = static_cast<float>(f - l + w) / static_cast<float>(m) * entry->animation->duration;
                m_state->Update(delta);
                m_state->Apply(sk);
            }
        }
        m_lastFrame = frame;
        sk.x = x;
        sk.y = y;
        sk.flipX = xscale * m_rootScaleX < 0;
        sk.flipY = yscale * m_rootScaleY < 0;
        // Posing may have keyed the root; the placement wins.
        skel::Bone& r = sk.bones[0];
        r.scaleX = sx;
        r.scaleY = sy;
        r.rotation = angle;
        m_dirty = false;
        if (instance != nullptr) Perform_Event(instance, instance, kEventOther, kEventAnimationUpdate);
    } else {
        if (instance == nullptr) return;
        Perform_Event(instance, instance, kEventOther, kEventAnimationUpdate);
    }
    sk.UpdateWorldTransform();
    m_bounds->Update(sk, true);
}

void CSkeletonInstance::SetAnimationTransformTime(float seconds, float x, float y, float xscale, float yscale,
                                                  float angle)
{
    const skel::TrackEntry* entry = m_state ? m_state->Current(0) : nullptr;
    const int m = entry != nullptr ? FramesOf(entry->animation) : 0;
    int frame = 0;
    if (entry != nullptr && entry->animation->duration > 0) {
        const double f = std::trunc(seconds / entry->animation->duration * m + 0.5);
        frame = std::isfinite(f) ? static_cast<int>(std::clamp(f, -2147483520.0, 2147483520.0)) : 0;
    }
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
}

bool CSkeletonInstance::ComputeBoundingBox(SpriteRect* out, int frame, float x, float y, float xscale, float yscale,
                                           float angle)
{
    if (!m_bounds || m_bounds->polygons.empty()) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    const auto edge = [](float v) {
        const double d = std::trunc(static_cast<double>(v) + 0.5);
        return static_cast<int32_t>(std::clamp(d, -1073741824.0, 1073741824.0));
    };
    out->left = edge(m_bounds->minX);
    out->top = edge(m_bounds->minY);
    out->right = edge(m_bounds->maxX);
    out->bottom = edge(m_bounds->maxY);
    return true;
}

bool CSkeletonInstance::GetBoundingBox(float* minx, float* miny, float* maxx, float* maxy)
{
    if (!m_bounds || m_bounds->polygons.empty()) return false;
    m_skeleton->UpdateWorldTransform();
    m_bounds->Update(*m_skeleton, true);
    *minx = m_bounds->minX;
    *miny = m_bounds->minY;
    *maxx = m_bounds->maxX;
    *maxy = m_bounds->maxY;
    return true;
}

int CSkeletonInstance::GetNumBoundingBoxAttachments()
{
    if (!m_bounds) return 0;
    m_bounds->Update(*m_skeleton, true);
    return static_cast<int>(m_bounds->polygons.size());
}

bool CSkeletonInstance::GetBoundingBoxAttachment(int index, std::string* name, int* count, std::vector<float>* points)
{
    if (!m_bounds || index < 0 || index >= static_cast<int>(m_bounds->polygons.size())) return false;
    *name = m_bounds->polygons[index].attachment->name;
    m_skeleton->UpdateWorldTransform();
    m_bounds->Update(*m_skeleton, true);
    if (index >= static_cast<int>(m_bounds->polygons.size())) return false;
    const std::vector<float>& v = m_bounds->polygons[index].vertices;
    *count = static_cast<int>(v.size() / 2);
    if (points != nullptr) *points = v;
    return true;
}

void CSkeletonInstance::DrawSelf(uint32_t colour, float alpha) const
{
    if (m_skeleton) CSkeletonSprite::DrawSkeleton(*m_skeleton, colour, alpha);
}

// --- Collisions ------------------------------------------------------------------

bool CSkeletonInstance::PointCollision(int frame, float x, float y, float xscale, float yscale, float angle, float px,
                                       float py)
{
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    return m_bounds && m_bounds->ContainsPoint(px, py) != nullptr;
}

bool CSkeletonInstance::LineCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                                      float y1, float x2, float y2)
{
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    return m_bounds && m_bounds->IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::RectangleCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                           float x1, float y1, float x2, float y2)
{
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    if (!m_bounds) return false;
    const skel::SkeletonBounds& b = *m_bounds;
    return b.IntersectsSegment(x1, y1, x2, y2) || b.IntersectsSegment(x1, y1, x2, y1) ||
           b.IntersectsSegment(x2, y1, x2, y2) || b.IntersectsSegment(x2, y2, x1, y2) ||
           b.IntersectsSegment(x1, y2, x1, y1);
}

bool CSkeletonInstance::SkeletonCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                          CSkeletonInstance* other, int oframe, float ox, float oy, float oxscale,
                                          float oyscale, float oangle)
{
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    if (other == nullptr || !m_bounds || !other->m_bounds) return false;
    other->SetAnimationTransform(oframe, ox, oy, oxscale, oyscale, oangle, nullptr);
    for (const skel::BoundingPolygon& poly : other->m_bounds->polygons) {
        const std::vector<float>& v = poly.vertices;
        if (v.size() <= 2) continue;
        const size_t n = v.size() / 2;
        for (size_t j = 0; j < n; ++j) {
            const size_t k = (j + 1) % n;
            if (m_bounds->IntersectsSegment(v[2 * j], v[2 * j + 1], v[2 * k], v[2 * k + 1])) return true;
        }
    }
    return false;
}

namespace {

// The integer points of the overlap of a box and the bounds' box.
bool Overlap(const SpriteRect& box, const skel::SkeletonBounds& b, int* l, int* t, int* r, int* bt)
{
    *l = std::max(box.left, ClampToInt(b.minX));
    *t = std::max(box.top, ClampToInt(b.minY));
    *r = std::min(box.right, ClampToInt(b.maxX));
    *bt = std::min(box.bottom, ClampToInt(b.maxY));
    return *l <= *r && *t <= *bt;
}

}  // namespace

bool CSkeletonInstance::SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                        CSprite* sprite, const SpriteRect& spriteBox, int spriteFrame, float sx,
                                        float sy, float sxscale, float syscale, float sangle)
{
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    if (sprite == nullptr || sprite->m_numb <= 0 || !m_bounds) return false;
    sprite->UnpackWADMask();
    const CMask* mask = sprite->m_maskCreated && !sprite->m_masks.empty() ? sprite->MaskOfFrame(spriteFrame) : nullptr;
    int l, t, r, b;
    if (!Overlap(spriteBox, *m_bounds, &l, &t, &r, &b)) return false;
    const double rad = -static_cast<double>(sangle) * 0.017453292;
    const double s = std::sin(rad), c = std::cos(rad);
    for (int py = t; py <= b; ++py) {
        for (int px = l; px <= r; ++px) {
            const double dx = px - sx, dy = py - sy;
            const double fx = sprite->m_xorigin + (dy * s + dx * c) / sxscale;
            const double fy = sprite->m_yorigin + (dy * c - dx * s) / syscale;
            if (!(fx >= 0 && fx < sprite->m_width && fy >= 0 && fy < sprite->m_height)) continue;
            const int mx = static_cast<int>(fx), my = static_cast<int>(fy);
            if (mask != nullptr) {
                const size_t at = static_cast<size_t>(my) * static_cast<size_t>(sprite->m_width) + mx;
                if (at >= mask->m_mask.size() || mask->m_mask[at] == 0) continue;
            }
            if (m_bounds->ContainsPoint(static_cast<float>(px), static_cast<float>(py))) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                         const SpriteRect& rect)
{
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    if (!m_bounds) return false;
    const skel::SkeletonBounds& bd = *m_bounds;
    const int cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const int hx = (rect.right - rect.left) / 2, hy = (rect.bottom - rect.top) / 2;
    int l, t, r, b;
    if (!Overlap(rect, bd, &l, &t, &r, &b)) return false;
    const double ox = m_skeleton->x - bd.minX, oy = m_skeleton->y - bd.minY;
    const double width = bd.maxX - bd.minX, height = bd.maxY - bd.minY;
    const bool placed = xscale != 1 || yscale != 1 || std::fabs(angle) >= 1e-4;
    const double rad = -static_cast<double>(angle) * 0.017453292;
    const double s = std::sin(rad), c = std::cos(rad);
    for (int py = t; py <= b; ++py) {
        for (int px = l; px <= r; ++px) {
            const double ex = hx != 0 ? static_cast<double>(px - cx) / hx : (px == cx ? 0.0 : 2.0);
            const double ey = hy != 0 ? static_cast<double>(py - cy) / hy : (py == cy ? 0.0 : 2.0);
            if (ex * ex + ey * ey > 1) continue;
            double u, v;
            if (placed) {
                u = std::floor(((py - y) * s + (px - x) * c) / xscale + ox);
                v = std::floor(((py - y) * c - (px - x) * s) / yscale + oy);
            } else {
                u = px - std::trunc(x - 0.5 - ox);
                v = py - std::trunc(y - 0.5 - oy);
            }
            if (!(u >= 0 && u < width && v >= 0 && v < height)) continue;
            if (bd.ContainsPoint(static_cast<float>(px), static_cast<float>(py))) return true;
        }
    }
    return false;
}
