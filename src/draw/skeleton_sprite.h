#pragma once
// Skeleton sprites and the skeleton state of instances.
//
// A skeleton sprite (sprite kind 2) holds a skeleton description, its atlas
// and the atlas page texture; it is animated by bones rather than frames.
// Every instance drawing one owns a CSkeletonInstance: its posed skeleton,
// animation tracks with cross-fade times, skin, bounding polygons and the
// attachments the game made at run time. The engine keeps its frame model:
// an animation of d seconds has d x game speed frames, and the instance's
// image index chooses the pose. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/sprite_mask.h"
#include "skeleton/skeleton.h"

class CInstance;
class CSprite;

// The seed of the byte key stream the game data's skeleton texts are
// scrambled with; the packer uses the same value.
constexpr uint8_t kSkeletonKeySeed = 0xA7;

// Set while a skeleton sprite disposes of its atlas, so that the page
// textures are freed then and only then.
extern bool g_bFreeingSpineSprite;

class CSkeletonSprite {
public:
    // The skeleton of a game-data entry: the scrambled JSON and atlas
    // texts followed by the page image (a PNG file of imageSize bytes) that
    // the atlas's page is made from at the given size.
    CSkeletonSprite(const uint8_t* data, int jsonLength, int atlasLength, int imageSize, int width, int height);
    // A skeleton from files: path names the ".json" file; the ".atlas"
    // beside it and the page images beside that are read too.
    explicit CSkeletonSprite(const char* path);
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Unscrambles a buffer in place.
    static void SimpleDecode(uint8_t* data, int length);
    bool LoadFromFile(const char* name, const char* folder);
    bool HasData() const { return m_json && m_data && m_atlas; }

    // Append to the ds_list `list`: animation names, skin names, and one new
    // ds_map per slot ("name", "bone", "attachment").
    void GetAnimationList(int list) const;
    void GetSkinList(int list) const;
    void GetSlotData(int list) const;

    // The sprite drawing path: the drawing instance's skeleton when there
    // is one, else the first animation and default skin.
    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    // The drawing built-ins. Null names mean the first animation and the
    // default skin.
    void Draw(const char* animation, const char* skin, int frame, float x, float y, float xscale, float yscale,
              float angle, uint32_t colour, float alpha, CInstance* instance);
    void DrawTime(const char* animation, const char* skin, float seconds, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
    void DrawFrame(class CSkeletonInstance* source, const char* animation, const char* skin, int frame, float x,
                   float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale, float angle);

    static void DrawSkeleton(const skel::Skeleton& skeleton, uint32_t colour, float alpha);
    static void DrawCollisionBounds(const skel::SkeletonBounds& bounds);

    const skel::SkeletonData* Data() const { return m_data.get(); }
    // The data and atlas shared with the skeleton states made from them, so
    // that a state outlives a sprite deleted or replaced under it.
    const std::shared_ptr<skel::SkeletonData>& SharedData() const { return m_data; }
    const std::shared_ptr<skel::Atlas>& SharedAtlas() const { return m_atlas; }

    // The instance being drawn (set around each instance's draw).
    static CInstance* ms_drawInstance;

private:
    void Load(const char* json, const char* atlas, int atlasLength);

    std::unique_ptr<skel::SkeletonJson> m_json;
    std::shared_ptr<skel::SkeletonData> m_data;
    std::shared_ptr<skel::Atlas> m_atlas;
};

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    explicit CSkeletonInstance(const CSkeletonInstance* source);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void SetupSkeletonData(const skel::SkeletonData* data);
    // The animation state's listener: keyed events reach the drawing
    // instance as its animation event.
    static void EventCallback(int track, int type, const skel::Event* event);

    // --- Animation
    void SelectAnimation(const char* name);
    void SelectAnimationExt(const char* name, int track);
    void ClearAnimation(int track);
    const char* GetAnimation(int track) const;
    void SetAnimationMix(const char* from, const char* to, float seconds);
    float GetDuration(const char* name) const;
    int GetFrames(const char* name) const;
    int FrameCount(int track) const;
    float ImageIndex(int track) const;
    void SetImageIndex(int track, float frame);

    // --- Skins and attachments
    void SelectSkin(const char* name);
    const char* GetSkin() const;
    void SetAttachment(const char* slot, const char* name, bool createdOnly);
    const char* GetAttachment(const char* slot) const;
    const char* FindAttachment(const char* slot, const char* name) const;
    void CreateAttachment(const char* name, const char* pageName, int texture, int width, int height, float left,
                          float top, float right, float bottom, float x, float y, float xscale, float yscale,
                          float rotation);
    void CreateAttachment(const char* name, CSprite* sprite, int frame, float x, float y, float xscale, float yscale,
                          float rotation);

    // --- Bones (a ds_map id; false for an unknown bone or map)
    bool GetBoneData(const char* bone, int map);
    bool SetBoneData(const char* bone, int map);
    bool GetBoneState(const char* bone, int map);
    bool SetBoneState(const char* bone, int map);

    // --- Posing and bounds
    void SetAnimationTransform(int frame, float x, float y, float xscale, float yscale, float angle,
                               CInstance* instance);
    void SetAnimationTransformTime(float seconds, float x, float y, float xscale, float yscale, float angle);
    bool ComputeBoundingBox(SpriteRect* out, int frame, float x, float y, float xscale, float yscale, float angle);
    bool GetBoundingBox(float* minx, float* miny, float* maxx, float* maxy);
    int GetNumBoundingBoxAttachments();
    bool GetBoundingBoxAttachment(int index, std::string* name, int* count, std::vector<float>* points);

    // --- Collisions (each poses first, without instance)
    bool PointCollision(int frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool LineCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                       float x2, float y2);
    bool RectangleCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                            float x2, float y2);
    bool SkeletonCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, int oframe, float ox, float oy, float oxscale, float oyscale,
                           float oangle);
    bool SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle, CSprite* sprite,
                         const SpriteRect& spriteBox, int spriteFrame, float sx, float sy, float sxscale, float syscale,
                         float sangle);
    bool EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle, const SpriteRect& rect);

    void DrawSelf(uint32_t colour, float alpha) const;

    skel::Skeleton* Skeleton() const { return m_skeleton.get(); }
    skel::AnimationState* State() const { return m_state.get(); }
    const skel::SkeletonBounds* Bounds() const { return m_bounds.get(); }
    const skel::SkeletonData* Data() const { return m_data; }
    int LastFrame() const { return m_lastFrame; }
    int CreatedCount() const { return static_cast<int>(m_created.size()); }

    bool m_drawCollision = false;

private:
    const skel::Attachment* FindCreated(const std::string& name) const;
    void CloneAttachment(const skel::Attachment& attachment, const skel::Atlas& atlas);

    int32_t m_lastFrame = 0;
    bool m_dirty = false;
    float m_rootScaleX = 1, m_rootScaleY = 1;
    std::vector<std::unique_ptr<skel::Attachment>> m_created;
    std::vector<std::unique_ptr<skel::Atlas>> m_createdAtlases;
    std::unique_ptr<skel::Skeleton> m_skeleton;
    std::unique_ptr<skel::SkeletonBounds> m_bounds;
    const skel::Animation* m_animation = nullptr;
    std::unique_ptr<skel::AnimationStateData> m_stateData;
    std::unique_ptr<skel::AnimationState> m_state;
    const skel::SkeletonData* m_data = nullptr;
    // Keep the sprite's data and atlas (regions, pages) alive while in use.
    std::shared_ptr<skel::SkeletonData> m_dataHold;
    std::shared_ptr<skel::Atlas> m_atlasHold;
};

// Game speed for frames: the game timer's rate in layer-based games, else
// the room's speed (30 without a room).
int Skeleton_FPS();
// Installs the kit's page-texture and file-read hooks (start-up).
void Skeleton_InstallHooks();
