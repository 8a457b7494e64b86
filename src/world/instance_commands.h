#pragma once
// Commands on instances that game code, the built-ins and the actions
// share: queries that find instances at a point, in a shape or at a
// position, placement tests, contact and bounce moves, creating,
// destroying and changing instances, and the screenshot.
//
// Targets: -3 all instances, 0 to 99999 an object (with its descendants),
// 100000 and above an instance id. -1 (self) and -2 (other) are not
// translated here; any other negative target finds nothing.
class CInstance;

// Collision queries: the first instance whose test is true, or null.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notme);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notme);
// The ellipse inscribed in the rectangle of the two corners.
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notme);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                 bool precise, bool notme);

// Instance queries.
int Command_InstanceNumber(int target);
CInstance* Command_InstancePosition(float x, float y, int target);
bool Command_ObjectAt(float x, float y, int target);
CInstance* Command_InstanceNearest(float x, float y, int target);
CInstance* Command_InstanceFurthest(float x, float y, int target);
// Would self, moved to (x, y), touch an instance of target? Self is put
// back where it was.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target);
bool Command_IsMeeting(CInstance* self, int target, float x, float y);
// Would self at (x, y) touch no instance at all / no solid instance?
bool Command_IsEmpty(CInstance* self, float x, float y);
bool Command_IsFree(CInstance* self, float x, float y);
// Command_IsEmpty when all is set, else Command_IsFree.
bool Contact_TestFree(CInstance* instance, float x, float y, bool all);
bool Bounce_Test(CInstance* instance, float x, float y, bool all);

// Moves.
void Command_Snap(CInstance* instance, float hsnap, float vsnap);
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical);
void Command_MoveTowards(CInstance* instance, float x, float y, float speed);
void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all);
// True when the instance is free where it ends.
bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all);
void Command_Bounce(CInstance* instance, bool advanced, bool all);

// Creation: the new instance after its pre-create and create events, or
// null (with a message) when the object or the layer does not exist.
CInstance* Command_Create(int object, float x, float y);
CInstance* Command_Create_Depth(int object, float x, float y, int depth);
CInstance* Command_Create_Layer(int object, float x, float y, int layerId);
CInstance* Command_Create_Layer(int object, float x, float y, const char* layerName);

// Destroys an instance: once only, it runs the destroy and clean-up events
// and marks the instance; the room deletes marked instances at its next
// removal point. Null does nothing.
void Command_Destroy(CInstance* instance);
// Destroys every active instance whose mask covers the point.
void Command_DestroyAt(float x, float y);

// Changes an instance into another object (instance_change). An object
// that does not exist is reported (not fatal) and nothing changes; the
// instance's own object changes nothing. With performEvents the old
// object's destroy (unless already destroyed) and clean-up events run
// before the change and the new object's pre-create and create events
// after it. The move between the objects' instance lists waits for the
// step (CInstance::ChangeObjectIndex).
void Command_Change(CInstance* instance, int object, bool performEvents);
// Command_Change on every active instance whose mask covers the point.
void Command_ChangeAt(float x, float y, int object, bool performEvents);
void Command_SetSprite(CInstance* instance, int sprite);

// Writes the window region to a PNG file. The name is confined to the
// save area: a name that would leave it is refused with a message.
void Command_ScreenShot(const char* fileName);
