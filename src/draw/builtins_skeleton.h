/*
 * Declares the entry points for skeleton animation, skin, attachment, bone, bounds and drawing
 * calls, which share one parameter list so that a single function-pointer type can refer to them.
 * An answer goes back through the result reference, since the functions return void. The caller
 * hands over the two instances as pointers and the arguments as a bare pointer, so argc is the one
 * thing that tells a function how many values it may read.
 */
#pragma once
// The skeleton built-ins, registered with the graphics built-ins.
class CInstance;
// A forward declaration is enough because the prototypes take RValue by reference or pointer; code
// that touches a value's contents needs the full type. The struct keyword should match the
// definition, because MSVC builds it into a function's linked name.
struct RValue;

// Definitions must repeat this parameter list exactly: a changed one compiles as a separate
// overload, and the declared function is then left unresolved at link time.
void F_SkeletonAnimationSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationSetExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationMix(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationGetDuration(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationGetFrames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationClear(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationGetFrame(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationSetFrame(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSkinSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSkinGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAttachmentSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAttachmentGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAttachmentCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonCollisionDrawSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneDataGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneDataSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneStateGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonBoneStateSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonGetMinmax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonGetNumBounds(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonGetBounds(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSkeleton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSkeletonTime(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSkeletonInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSkeletonCollision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonAnimationList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSkinList(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SkeletonSlotData(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
