// The skeleton built-ins: animation, skins, attachments, bones and bounds
// of the calling instance's skeleton state, and the drawing and list
// built-ins that take a skeleton sprite.
#include <string>
#include <vector>

#include "code/builtin_accessor.h"
#include "code/error.h"
#include "data/ds_tables.h"
#include "draw/builtins_skeleton.h"
#include "draw/skeleton_sprite.h"
#include "draw/sprite.h"
#include "value/array.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/make_value.h"
#include "value/rvalue.h"
#include "world/instance.h"

namespace {

// Gives null both for a call without an instance and for an instance without skeleton state.
// Callers must test it before use; a non-null result also proves that self is not null.
CSkeletonInstance* StateOf(CInstance* self)
{
    return self != nullptr ? self->SkeletonAnimation() : nullptr;
}

// The skeleton of a sprite id, or null when the sprite is not a skeleton.
CSkeletonSprite* SkeletonOf(int sprite)
{
    // A missing sprite, a sprite of another kind and an empty skeleton holder all come back as the
    // same null. The returned pointer is only borrowed: the sprite's smart pointer keeps the
    // ownership.
    CSprite* s = Sprite_Data(sprite);
    return s != nullptr && s->m_kind == kSpriteSkeleton ? s->m_skeleton.get() : nullptr;
}

void SetText(RValue& result, const char* text)
{
    // A null text becomes an empty string, so the script gets a string in either case and the
    // getters below may pass on a null name.
    Builtin_SetString(&result, text != nullptr ? text : "");
}

}  // namespace

void F_SkeletonAnimationSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    // Without state the result is 0 here, while F_SkeletonAnimationSetExt gives -1. The 1 only
    // says that the state exists; it is set before the name is even read.
    Builtin_SetReal(&result, state != nullptr ? 1.0 : 0.0);
    if (state == nullptr) return;
    state->SelectAnimation(QXGetString(args, 0));
    // The new animation starts at its first frame; without this it would begin at whatever frame
    // the old one had reached.
    self->i_imageindex = 0.0f;
}

void F_SkeletonAnimationGet(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    // The argument is optional: it is read only when exactly one was passed, and otherwise 0 is
    // used without touching args.
    SetText(result, state != nullptr ? state->GetAnimation(argc == 1 ? QXGetInt32(args, 0) : 0) : "");
}

void F_SkeletonAnimationSetExt(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? 1.0 : -1.0);
    if (state == nullptr) return;
    const int track = QXGetInt32(args, 1);
    state->SelectAnimationExt(QXGetString(args, 0), track);
    // Only track 0 is tied to the instance's own image index. Setting an animation on track 2,
    // say, leaves the index running, so the base animation doesn't jump back.
    if (track == 0) self->i_imageindex = 0.0f;
}

void F_SkeletonAnimationMix(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? 1.0 : -1.0);
    // The 1 is already stored at this point and doesn't depend on whether the two names exist.
    if (state != nullptr) state->SetAnimationMix(QXGetString(args, 0), QXGetString(args, 1), QXGetFloat(args, 2));
}

void F_SkeletonAnimationGetDuration(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    // An instance without state reads as a duration of 0, which a script can't tell from a real
    // zero.
    Builtin_SetReal(&result, state != nullptr ? state->GetDuration(QXGetString(args, 0)) : 0.0);
}

void F_SkeletonAnimationGetFrames(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? state->GetFrames(QXGetString(args, 0)) : 0.0);
}

void F_SkeletonAnimationClear(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The result is 0 with or without state, so it tells the script nothing about whether a track
    // was cleared.
    if (CSkeletonInstance* state = StateOf(self)) state->ClearAnimation(QXGetInt32(args, 0));
    Builtin_SetReal(&result, 0.0);
}

void F_SkeletonAnimationGetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    // The argument picks which index is read, with the same numbering that
    // F_SkeletonAnimationSetFrame passes to SetImageIndex.
    Builtin_SetReal(&result, state != nullptr ? state->ImageIndex(QXGetInt32(args, 0)) : 0.0);
}

void F_SkeletonAnimationSetFrame(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Works on the skeleton state alone; this handler doesn't write the instance's i_imageindex,
    // as the animation setters do.
    if (CSkeletonInstance* state = StateOf(self)) state->SetImageIndex(QXGetInt32(args, 0), QXGetFloat(args, 1));
    Builtin_SetReal(&result, 0.0);
}

void F_SkeletonSkinSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? 1.0 : -1.0);
    if (state != nullptr) state->SelectSkin(QXGetString(args, 0));
}

void F_SkeletonSkinGet(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    CSkeletonInstance* state = StateOf(self);
    SetText(result, state != nullptr ? state->GetSkin() : "");
}

void F_SkeletonAttachmentSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? 1.0 : -1.0);
    if (state == nullptr) return;
    // The copy turns a null text into an empty one and keeps the slot name valid across the
    // argument reads that follow.
    const std::string slot = QXGetString(args, 0) ? QXGetString(args, 0) : "";
    // The kind of the second argument selects the form: a string names an attachment directly, and
    // anything else is read as a sprite id.
    if (KIND_RValue(&args[1]) == VALUE_STRING) {
        const char* name = QXGetString(args, 1);
        state->SetAttachment(slot.c_str(), name, false);
        return;
    }
    // A sprite id: the sprite becomes an attachment named after it, made once.
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 1));
    // Stays null when the sprite is missing or has no name; SetAttachment below is still called
    // then, with that null.
    const char* name = nullptr;
    if (sprite != nullptr && sprite->m_name != nullptr) {
        name = sprite->m_name;
        // The lookup comes first so that repeated calls reuse the attachment. A new one takes
        // frame 0 and the sprite's own origin.
        if (state->FindAttachment(slot.c_str(), name) == nullptr)
            state->CreateAttachment(name, sprite, 0, static_cast<float>(sprite->m_xorigin),
                                    static_cast<float>(sprite->m_yorigin), 1.0f, 1.0f, 0.0f);
    }
    state->SetAttachment(slot.c_str(), name, false);
}

void F_SkeletonAttachmentGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    SetText(result, state != nullptr ? state->GetAttachment(QXGetString(args, 0)) : "");
}

void F_SkeletonAttachmentCreate(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    CSprite* sprite = Sprite_Data(QXGetInt32(args, 1));
    const int frame = QXGetInt32(args, 2);
    // A frame of 0 passes and -1 is refused; there is no upper limit here. The name and the
    // placement numbers are read only once all three tests have passed.
    if (state == nullptr || sprite == nullptr || frame < 0) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    const std::string name = QXGetString(args, 0) ? QXGetString(args, 0) : "";
    // Arguments 3 and 4 take the place of the sprite origin that F_SkeletonAttachmentSet passes,
    // and 5 to 7 that of its fixed 1, 1 and 0. Unlike there, no lookup for an existing attachment
    // is made first.
    state->CreateAttachment(name.c_str(), sprite, frame, QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                            QXGetFloat(args, 6), QXGetFloat(args, 7));
    Builtin_SetReal(&result, 1.0);
}

void F_SkeletonCollisionDrawSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? 1.0 : -1.0);
    // The flag is stored in the skeleton state, so it holds for later draws of this instance and
    // not just for this call.
    if (state != nullptr) state->m_drawCollision = QXGetBool(args, 0);
}

namespace {

// The member function is a template argument, so the four bone built-ins share one body and differ
// only in the operation they name. An operation must take a name and an int and return bool to
// fit.
template <bool (CSkeletonInstance::*Op)(const char*, int)>
void BoneBuiltin(RValue& result, CInstance* self, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    if (state == nullptr) {
        Builtin_SetReal(&result, -1.0);
        return;
    }
    const std::string bone = QXGetString(args, 0) ? QXGetString(args, 0) : "";
    // With state the result is a bool, without it the number -1, so a script can tell a failed
    // lookup from an instance that has no skeleton. The brackets around state->*Op are needed
    // because a call binds tighter than ->*.
    Builtin_SetBool(&result, (state->*Op)(bone.c_str(), QXGetInt32(args, 1)));
}

}  // namespace

void F_SkeletonBoneDataGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin<&CSkeletonInstance::GetBoneData>(result, self, args);
}

void F_SkeletonBoneDataSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin<&CSkeletonInstance::SetBoneData>(result, self, args);
}

void F_SkeletonBoneStateGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin<&CSkeletonInstance::GetBoneState>(result, self, args);
}

void F_SkeletonBoneStateSet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BoneBuiltin<&CSkeletonInstance::SetBoneState>(result, self, args);
}

void F_SkeletonGetMinmax(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    CSkeletonInstance* state = StateOf(self);
    float box[4] = {0, 0, 0, 0};
    // The box is zeroed again on failure in case GetBoundingBox wrote some of its outputs before
    // giving up. The script thus gets four numbers in every case.
    if (state == nullptr || !state->GetBoundingBox(&box[0], &box[1], &box[2], &box[3]))
        box[0] = box[1] = box[2] = box[3] = 0;
    CreateArray(&result, 4, static_cast<double>(box[0]), static_cast<double>(box[1]), static_cast<double>(box[2]),
                static_cast<double>(box[3]));
}

void F_SkeletonGetNumBounds(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    CSkeletonInstance* state = StateOf(self);
    Builtin_SetReal(&result, state != nullptr ? state->GetNumBoundingBoxAttachments() : 0.0);
}

void F_SkeletonGetBounds(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CSkeletonInstance* state = StateOf(self);
    std::string name;
    int count = 0;
    std::vector<float> points;
    if (state == nullptr || !state->GetBoundingBoxAttachment(QXGetInt32(args, 0), &name, &count, &points)) {
        // Each element is given as a number and a text, and a null text selects the number. A
        // failure therefore yields a count of 0 and an empty name, the same layout as a success
        // without points.
        CreateArrayValOrString(&result, 2, 0.0, static_cast<const char*>(nullptr), 0.0, "");
        return;
    }
    CreateArrayValOrString(&result, 2, static_cast<double>(count), static_cast<const char*>(nullptr), 0.0,
                           name.c_str());
    // The coordinates follow the count and the name, so points[0] lands at index 2 and eight
    // values fill 2 to 9. The loop runs on the size of the vector, not on the reported count.
    for (size_t i = 0; i < points.size(); ++i) {
        RValue v = MakeRealValue(points[i]);
        SET_RValue_Array(&result, &v, static_cast<int>(2 + i));
    }
}

// --- Drawing and lists ---------------------------------------------------------

void F_DrawSkeleton(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Set before any early return and never changed afterwards, so the script gets -1 even when
    // the skeleton was drawn.
    Builtin_SetReal(&result, -1.0);
    CSkeletonSprite* skeleton = SkeletonOf(QXGetInt32(args, 0));
    if (skeleton == nullptr) return;
    const std::string animation = QXGetString(args, 1) ? QXGetString(args, 1) : "";
    const std::string skin = QXGetString(args, 2) ? QXGetString(args, 2) : "";
    // The calling instance is passed along as the last argument, which the other skeleton drawing
    // built-ins don't do.
    skeleton->Draw(animation.c_str(), skin.c_str(), QXGetInt32(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                   QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8),
                   static_cast<uint32_t>(QXGetInt32(args, 9)), QXGetFloat(args, 10), self);
}

void F_DrawSkeletonTime(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    CSkeletonSprite* skeleton = SkeletonOf(QXGetInt32(args, 0));
    if (skeleton == nullptr) return;
    const std::string animation = QXGetString(args, 1) ? QXGetString(args, 1) : "";
    const std::string skin = QXGetString(args, 2) ? QXGetString(args, 2) : "";
    // Argument 3 is a time and read as a float, where F_DrawSkeleton reads an int in the same
    // place; the rest of the list has the same order.
    skeleton->DrawTime(animation.c_str(), skin.c_str(), QXGetFloat(args, 3), QXGetFloat(args, 4), QXGetFloat(args, 5),
                       QXGetFloat(args, 6), QXGetFloat(args, 7), QXGetFloat(args, 8),
                       static_cast<uint32_t>(QXGetInt32(args, 9)), QXGetFloat(args, 10));
}

void F_DrawSkeletonInstance(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    const int id = QXGetInt32(args, 0);
    // Negative ids are stopped before the cast, because -1 would otherwise be looked up as
    // 4294967295.
    CInstance* instance = id < 0 ? nullptr : CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    if (instance == nullptr) {
        dbg_csol->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* state = instance->SkeletonAnimation();
    if (state == nullptr) {
        dbg_csol->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The skeleton comes from the sprite the instance shows now, while the pose state comes from
    // the instance itself. If that sprite is not a skeleton, the call ends without a message,
    // unlike the two cases above.
    CSkeletonSprite* skeleton = SkeletonOf(instance->i_spriteindex);
    if (skeleton == nullptr) return;
    const std::string animation = QXGetString(args, 1) ? QXGetString(args, 1) : "";
    const std::string skin = QXGetString(args, 2) ? QXGetString(args, 2) : "";
    // The frame is read as a float and turned into a frame number by Sprite_FrameOf.
    skeleton->DrawFrame(state, animation.c_str(), skin.c_str(), Sprite_FrameOf(QXGetFloat(args, 3)),
                        QXGetFloat(args, 4), QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7),
                        QXGetFloat(args, 8), static_cast<uint32_t>(QXGetInt32(args, 9)), QXGetFloat(args, 10));
}

void F_DrawSkeletonCollision(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    CSkeletonSprite* skeleton = SkeletonOf(QXGetInt32(args, 0));
    if (skeleton == nullptr) return;
    const std::string animation = QXGetString(args, 1) ? QXGetString(args, 1) : "";
    (void)QXGetInt32(args, 8);  // the colour is read and not used
    // There is no skin argument here, so the frame and the placement numbers start one place
    // earlier than in F_DrawSkeleton.
    skeleton->DrawCollision(animation.c_str(), QXGetInt32(args, 2), QXGetFloat(args, 3), QXGetFloat(args, 4),
                            QXGetFloat(args, 5), QXGetFloat(args, 6), QXGetFloat(args, 7));
}

namespace {

// The shared body of the list built-ins: the caller supplies its own error text and the member
// function that fills the list.
void ListBuiltin(RValue& result, RValue* args, const char* notSkeleton, void (CSkeletonSprite::*fill)(int) const)
{
    Builtin_SetReal(&result, -1.0);
    // The sprite is tested before the list, so a call with both wrong reports only the sprite.
    CSkeletonSprite* skeleton = SkeletonOf(QXGetInt32(args, 0));
    if (skeleton == nullptr) {
        Error_Show_Action(notSkeleton, false);
        return;
    }
    const int list = QXGetInt32(args, 1);
    // The list must already exist, as fill gets only its id. It is neither created nor emptied
    // here, and the result stays -1 after a successful fill too.
    if (DsLists().Get(list) == nullptr) {
        Error_Show_Action("Data structure with index does not exist.", false);
        return;
    }
    (skeleton->*fill)(list);
}

}  // namespace

void F_SkeletonAnimationList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ListBuiltin(result, args, "skeleton_animation_list: Sprite is not a Skeleton", &CSkeletonSprite::GetAnimationList);
}

void F_SkeletonSkinList(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ListBuiltin(result, args, "skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::GetSkinList);
}

void F_SkeletonSlotData(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The second argument is the id of a list from DsLists(), as in the two built-ins above,
    // whatever the error text calls it.
    ListBuiltin(result, args, "skeleton_slot_map: Sprite is not a Skeleton", &CSkeletonSprite::GetSlotData);
}
