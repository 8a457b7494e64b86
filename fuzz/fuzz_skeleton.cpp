// Feeds arbitrary bytes to the loading of a skeleton sprite from files, as
// skeleton_sprite_add reads one: the input is the atlas text, a zero byte
// and the skeleton's JSON text (without a zero byte, all of it is the
// atlas and the JSON is empty). Both are written beside the game as
// "fuzz.atlas" and "fuzz.json" and the sprite is made from them; no page
// image is there, so no texture is made. A skeleton that loads is posed as
// drawing poses it: every skin in turn, every animation played through an
// animation state over a few steps, the world transform, every slot's
// attachment placed in the world and the bounding polygons found. A mesh
// must name only vertices it has, as drawing reads them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw/skeleton_sprite.h"
#include "skeleton/skeleton.h"
#include "value/console.h"

#include "game_folder.h"

namespace {

void CheckAttachment(const skel::Attachment& att)
{
    if (att.type != skel::AttachmentType::Mesh) return;
    const size_t vertices = static_cast<size_t>(std::max(att.vertexCount, 0));
    if (att.meshUVs.size() < 2 * vertices) std::abort();
    for (uint16_t t : att.triangles)
        if (t >= vertices) std::abort();
}

// Places every slot's attachment in the world, as drawing does.
void PlaceAttachments(const skel::Skeleton& skeleton)
{
    std::vector<float> world;
    for (const int index : skeleton.drawOrder) {
        if (index < 0 || index >= static_cast<int>(skeleton.slots.size())) std::abort();
        const skel::Slot& slot = skeleton.slots[static_cast<size_t>(index)];
        if (slot.attachment == nullptr) continue;
        if (slot.bone < 0 || slot.bone >= static_cast<int>(skeleton.bones.size())) std::abort();
        const skel::Attachment& att = *slot.attachment;
        CheckAttachment(att);
        if (att.type == skel::AttachmentType::Region) {
            float corners[8];
            skeleton.RegionWorldVertices(att, skeleton.bones[static_cast<size_t>(slot.bone)], corners);
        } else {
            world.assign(2 * static_cast<size_t>(std::max(att.vertexCount, 0)), 0.0f);
            skeleton.VertexWorldVertices(att, slot, world.data());
        }
    }
}

void Pose(const skel::SkeletonData& data)
{
    skel::Skeleton skeleton(&data);
    skel::AnimationStateData mixes(&data);
    for (const auto& skin : data.skins) {
        for (const auto& [key, att] : skin->attachments) CheckAttachment(*att);
        skeleton.SetSkin(skin.get());
    }
    skeleton.SetToSetupPose();
    skeleton.UpdateWorldTransform();
    PlaceAttachments(skeleton);
    skel::SkeletonBounds bounds;
    for (const auto& animation : data.animations) {
        skel::AnimationState state(&mixes);
        state.SetAnimation(0, animation.get(), true);
        for (int step = 0; step < 4; ++step) {
            state.Update(std::max(animation->duration, 0.1f) / 3.0f);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            PlaceAttachments(skeleton);
            bounds.Update(skeleton, true);
            (void)bounds.ContainsPoint(0.0f, 0.0f);
        }
        skeleton.SetToSetupPose();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_skeleton");
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t atlasSize = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    folder.Write("fuzz.atlas", data, atlasSize);
    const size_t jsonAt = zero != nullptr ? atlasSize + 1 : size;
    folder.Write("fuzz.json", data + jsonAt, size - jsonAt);

    CSkeletonSprite sprite((folder.Path() + "fuzz.json").c_str());
    if (sprite.HasData()) Pose(*sprite.Data());
    return 0;
}
