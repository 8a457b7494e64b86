#pragma once
// The movement, placement and motion built-ins of the game area, thin over
// the instance commands and the motion setters of CInstance.

class CInstance;
struct RValue;

// Movement and placement, in their registration order.
void F_MoveRandom(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceEmpty(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PlaceSnapped(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveSnap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveTowardsPoint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContact(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveContactAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveOutsideAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// move_bounce and move_bounce_solid are the same function.
void F_MoveBounceSolid(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveBounceAll(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MoveWrap(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Motion.
void F_MotionSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MotionAdd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Direct entries for compiled game code.
bool QXZVL_place_free(CInstance* self, float x, float y);
void QXZVL_move_snap(CInstance* self, float hsnap, float vsnap);
void QXZVL_motion_set(CInstance* self, float direction, float speed);

