/*
 * Finds, moves, creates, destroys and changes room instances, and saves a screenshot. A query
 * turns its target into candidates, through the collision tree or by walking a list, and hands
 * each live candidate to an exact test until one answers true. Placement tests put the instance
 * itself at the asked position, query with its box there and put it back; the contact, outside and
 * bounce moves are loops over those tests. Creation and destruction share small helpers that fix
 * the order of events and state flags, since event code can call back into these commands.
 */
#include "world/instance_commands.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "code/error.h"
#include "code/events.h"
#include "data/file_support.h"
#include "draw/sprite.h"
#include "image/image_write.h"
#include "render/graphics.h"
#include "render/screen_grab.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "config/options.h"
#include "value/array_class.h"
#include "value/console.h"
#include "value/degrees.h"
#include "value/memory_manager.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_change.h"
#include "world/instance_collision.h"
#include "world/object.h"

namespace {

constexpr int kAllTarget = -3;
// Splits the non-negative targets: 99999 is still an object index, 100000 is the first instance
// id.
constexpr int kFirstInstanceId = 100000;

// Neither destroyed-and-waiting nor deactivated.
bool Live(const CInstance* instance) { return !instance->i_marked && !instance->i_deactivated; }

// Without a current room the active list counts as empty, so the walks below need no room check of
// their own.
CInstance* ActiveFirst() { return Run_Room != nullptr ? Run_Room->m_Active.m_pFirst : nullptr; }

// The instance of an id when it exists and is live.
CInstance* LiveInstance(int id)
{
    CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    return instance != nullptr && Live(instance) ? instance : nullptr;
}

// Walks the instances a target names by list (room list for all, the
// object's instances with descendants for an object, the single instance
// for an id); the first for which test answers true, or null. Instances
// that are not live are skipped.
template <typename Test>
CInstance* FirstByList(int target, Test test)
{
    if (target == kAllTarget) {
        CInstance* next = nullptr;
        for (CInstance* instance = ActiveFirst(); instance != nullptr; instance = next) {
            // Read before the test, so the walk does not depend on the instance's link once the
            // test has run.
            next = instance->i_next;
            if (Live(instance) && test(instance)) return instance;
        }
        return nullptr;
    }
    // An id names at most one instance, so no list is walked and the test runs at most once.
    if (target >= kFirstInstanceId) {
        CInstance* instance = LiveInstance(target);
        return instance != nullptr && test(instance) ? instance : nullptr;
    }
    // Negative targets other than -3 end here, before they could be used as an object index.
    if (target < 0) return nullptr;
    CObjectZV* object = Object_Data(target);
    if (object == nullptr) return nullptr;
    for (auto* node = object->m_instancesRecursive.m_pFirst; node != nullptr; node = node->m_pNext) {
        CInstance* instance = node->m_pObj;
        if (instance != nullptr && Live(instance) && test(instance)) return instance;
    }
    return nullptr;
}

// Whether an instance found in the tree belongs to the target.
bool MatchesTarget(CInstance* instance, int target)
{
    if (target == kAllTarget) return true;
    if (target >= kFirstInstanceId) return instance->i_id == target;
    // The instance's own object is compared first; the ancestor check then lets a target object
    // also match instances of its descendants.
    if (instance->i_objindex == target) return true;
    return instance->i_object != nullptr && instance->i_object->IsDecendentOf(target);
}

// The context of a shape query through the tree.
struct ShapeQuery {
    // The corners arrive as floats and go back to float in the tests; a double holds every float
    // exactly, so the exact test sees the caller's values, not the truncated search box.
    double x1, y1, x2, y2;
    bool precise;
    bool notme;
    CInstance* self;
    int target;
    // Chosen once per query, so one visitor serves both the rectangle and the line.
    bool (*test)(CInstance*, const ShapeQuery&);
    // Stays null until a candidate passes, which is how the caller tells a hit from a miss.
    CInstance* found;
};

// Search callback: true asks for the next candidate, false ends the search. The tree offers
// candidates by box, so liveness, target and the notme exclusion are checked here, cheap checks
// before the shape test.
bool ShapeVisit(CInstance* instance, void* context)
{
    auto* query = static_cast<ShapeQuery*>(context);
    if (!Live(instance) || !MatchesTarget(instance, query->target)) return true;
    if (query->notme && instance == query->self) return true;
    if (!query->test(instance, *query)) return true;
    query->found = instance;
    return false;
}

bool TestRectangle(CInstance* instance, const ShapeQuery& q)
{
    return Collision_Rectangle(instance, static_cast<float>(q.x1), static_cast<float>(q.y1),
                                         static_cast<float>(q.x2), static_cast<float>(q.y2), q.precise);
}

bool TestLine(CInstance* instance, const ShapeQuery& q)
{
    return Collision_Line(instance, static_cast<float>(q.x1), static_cast<float>(q.y1), static_cast<float>(q.x2),
                                    static_cast<float>(q.y2), q.precise);
}

// A whole number toward zero that fits an int32 (huge or NaN coordinates
// are clamped rather than converted undefined).
int TruncToInt(float v)
{
    // NaN fails both range comparisons below and would reach the cast, so it is answered first.
    if (std::isnan(v)) return 0;
    const double t = std::trunc(static_cast<double>(v));
    // The limits are compared as doubles, which hold every int32 exactly, before the cast, because
    // casting an out-of-range value is undefined. So -2.7 gives -2 and 3e9 gives 2147483647.
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

// lrint for the snapping moves, kept inside the range lrint defines.
double RoundEven(double v) { return std::nearbyint(v); }

// Shape queries of the rectangle and line kinds: the tree when the target
// warrants it, else the lists.
CInstance* ShapeCommand(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise, bool notme,
                        bool line)
{
    // All and object targets may use the tree. An instance id skips it, since looking up one
    // instance directly needs no search.
    if (target == kAllTarget || (target >= 0 && target < kFirstInstanceId)) {
        CObjectZV* object = nullptr;
        const int mode = ShouldUseFastCollision(target, &object);
        // -1 ends the query with no result and 1 selects the tree; any other mode falls through to
        // the list walk below.
        if (mode == -1) return nullptr;
        if (mode == 1) {
            // The query refers to this local, so it must outlive the search call; ShapeVisit
            // writes its answer into the last field.
            ShapeQuery query{x1, y1, x2, y2, precise, notme, self, target, line ? TestLine : TestRectangle, nullptr};
            if (line)
                Collision_SearchLine(TruncToInt(x1), TruncToInt(y1), TruncToInt(x2), TruncToInt(y2), ShapeVisit,
                                     &query);
            else
                Collision_SearchRect(TruncToInt(std::fmin(x1, x2)), TruncToInt(std::fmin(y1, y2)),
                                     TruncToInt(std::fmax(x1, x2)), TruncToInt(std::fmax(y1, y2)), ShapeVisit,
                                     &query);
            return query.found;
        }
    }
    // With notme set, a target that is self's own id can never match, so the lookup is skipped.
    if (target >= kFirstInstanceId && notme && self != nullptr && self->i_id == target) return nullptr;
    return FirstByList(target, [&](CInstance* instance) {
        // The list walk knows nothing of notme, so self is refused here just as ShapeVisit refuses
        // it on the tree path.
        if (notme && instance == self) return false;
        return line ? Collision_Line(instance, x1, y1, x2, y2, precise)
                    : Collision_Rectangle(instance, x1, y1, x2, y2, precise);
    });
}

// Moves an instance to a probe position for a query and back afterwards.
class ProbePosition {
public:
    // The old position is saved in the initialisers, before the body moves the instance. Reading
    // it after the move would save the probe position and lose the real one.
    ProbePosition(CInstance* instance, float x, float y) : m_instance(instance), m_x(instance->i_x), m_y(instance->i_y)
    {
        instance->SetPosition(x, y);
    }
    // Restoring in the destructor covers every return of the caller, including the early ones, so
    // no query leaves the instance at its probe position.
    ~ProbePosition() { m_instance->SetPosition(m_x, m_y); }
    // A copy would restore the position a second time, possibly after the instance had moved on,
    // so copying is ruled out.
    ProbePosition(const ProbePosition&) = delete;
    ProbePosition& operator=(const ProbePosition&) = delete;

private:
    // Not owned; the instance has to stay alive until the probe goes out of scope.
    CInstance* m_instance;
    float m_x;
    float m_y;
};

// The tree box of an instance, recomputed first when it is stale.
CCollisionTree::Rect CurrentBox(CInstance* instance, bool updateTree)
{
    // A box that is not dirty is used as it is. Callers place the instance with ProbePosition
    // first, so the box describes the probed position and not the real one.
    if (instance->i_bboxdirty) instance->Compute_BoundingBox(updateTree);
    return Collision_NormalisedBox(instance->i_bbox);
}

struct PlaceQuery {
    CInstance* self;
    int target;
    bool solidOnly;
    CInstance* found;
};

// Counterpart of ShapeVisit for placement: the shape is self at its probe position. It follows the
// same convention, true to go on and false once found is set.
bool PlaceVisit(CInstance* instance, void* context)
{
    auto* query = static_cast<PlaceQuery*>(context);
    if (instance == query->self || !Live(instance)) return true;
    if (query->target != kAllTarget && !MatchesTarget(instance, query->target)) return true;
    if (query->solidOnly && !instance->i_solid) return true;
    // Asks for precision, so overlapping boxes alone are not a hit when either collision sprite
    // checks per pixel.
    if (!Collision_Instance(instance, query->self, true)) return true;
    query->found = instance;
    return false;
}

// Would self at its probe position touch anything (all) or anything solid?
bool TouchesNothing(CInstance* self, bool solidOnly)
{
    if (option_use_fast_collision) {
        const CCollisionTree::Rect box = CurrentBox(self, true);
        PlaceQuery query{self, kAllTarget, solidOnly, nullptr};
        Collision_SearchRect(box.x1, box.y1, box.x2, box.y2, PlaceVisit, &query);
        // The search stops at its first hit, so a null result means that no candidate touched
        // self.
        return query.found == nullptr;
    }
    // The list walk counts every instance of the active list, also one
    // deactivated this step that has not left it yet.
    CInstance* next = nullptr;
    for (CInstance* instance = ActiveFirst(); instance != nullptr; instance = next) {
        next = instance->i_next;
        // With solidOnly, instances that are not solid are passed over, so self may overlap them
        // and still count as free.
        if (instance == self || (solidOnly && !instance->i_solid)) continue;
        if (Collision_Instance(instance, self, true)) return false;
    }
    return true;
}

void ReportWithNumber(const char* text, int number, bool fatal)
{
    char message[128];
    // snprintf cuts a text that is too long to fit the buffer and still terminates it.
    std::snprintf(message, sizeof message, "%s%d", text, number);
    Error_Show_Action(message, fatal);
}

bool CheckCreatable(int object)
{
    // Creation needs both the object and a current room. A missing object is reported below, while
    // a missing room alone just gives false.
    if (Object_Exists(object) && Run_Room != nullptr) return true;
    if (!Object_Exists(object)) ReportWithNumber("Creating instance for non-existing object: ", object, false);
    return false;
}

CInstance* FinishCreate(CInstance* instance)
{
    if (instance == nullptr) return nullptr;
    // The instance is passed as both self and other. i_created is set after both events, so code
    // running inside them still sees the instance as not yet created.
    Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
    Perform_Event(instance, instance, EVENT_CREATE, 0);
    instance->i_created = 1;
    return instance;
}

// One instance destroyed with its destroy and clean-up events.
void DestroyOne(CInstance* instance)
{
    // Set before the events, so a destroy event that destroys its own instance again returns at
    // the check in Command_Destroy instead of recursing.
    instance->i_destroyed = 1;
    Perform_Event(instance, instance, EVENT_DESTROY, 0);
    Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    // Marked after the events, so the instance still counts as live, and queries can find it,
    // while its own destroy and clean-up code runs.
    instance->i_marked = 1;
    CInstance::ms_markedCount += 1;
}

// The number of unit steps of a contact or outside move.
int MoveSteps(float maxDistance)
{
    // Written as a negation so that NaN, like zero and negative distances, takes the default of
    // 1000 steps.
    if (!(maxDistance > 0.0f)) return 1000;
    // Distances beyond any room are capped so the count stays an int.
    return static_cast<int>(RoundEven(std::fmin(maxDistance, 1.0e6f)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Collision queries

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notme)
{
    if (target >= kFirstInstanceId && notme && self != nullptr && self->i_id == target) return nullptr;
    return FirstByList(target, [&](CInstance* instance) {
        return !(notme && instance == self) && Collision_Point(instance, x, y, precise);
    });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notme)
{
    // The last argument selects the rectangle test; the line command passes true.
    return ShapeCommand(self, x1, y1, x2, y2, target, precise, notme, false);
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notme)
{
    if (target >= kFirstInstanceId && notme && self != nullptr && self->i_id == target) return nullptr;
    // Ellipses walk the lists for every kind of target; the tree path serves rectangles and lines.
    return FirstByList(target, [&](CInstance* instance) {
        return !(notme && instance == self) && Collision_Ellipse(instance, x1, y1, x2, y2, precise);
    });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise,
                                 bool notme)
{
    return ShapeCommand(self, x1, y1, x2, y2, target, precise, notme, true);
}

// ---------------------------------------------------------------------------
// Instance queries

int Command_InstanceNumber(int target)
{
    if (target == kAllTarget) {
        int count = 0;
        for (CInstance* instance = ActiveFirst(); instance != nullptr; instance = instance->i_next)
            if (Live(instance)) ++count;
        return count;
    }
    // An id counts as 1 or 0, by whether it names a live instance.
    if (target >= kFirstInstanceId) return LiveInstance(target) != nullptr ? 1 : 0;
    if (target < 0) return 0;
    CObjectZV* object = Object_Data(target);
    if (object == nullptr) return 0;
    int count = 0;
    for (auto* node = object->m_instancesRecursive.m_pFirst; node != nullptr; node = node->m_pNext)
        if (node->m_pObj != nullptr && Live(node->m_pObj)) ++count;
    // Instances changing into exactly this object count for it already.
    for (int i = 0; i < g_InstanceChangeArray.Count(); ++i) {
        CInstance* instance = g_InstanceChangeArray[i];
        if (instance != nullptr && Live(instance) && instance->i_objindex == target) ++count;
    }
    return count;
}

CInstance* Command_InstancePosition(float x, float y, int target)
{
    // Precise is set, so where the sprite checks per pixel, a transparent spot inside the box does
    // not count.
    return FirstByList(target, [&](CInstance* instance) { return Collision_Point(instance, x, y, true); });
}

bool Command_ObjectAt(float x, float y, int target) { return Command_InstancePosition(x, y, target) != nullptr; }

namespace {

// Nearest keeps a smaller distance, furthest a greater one; on equal
// distances the instance met first stays.
CInstance* InstanceByDistance(float x, float y, int target, bool nearest)
{
    // Ids are refused here, so nearest and furthest work for all instances and for objects only.
    if (target >= kFirstInstanceId) return nullptr;
    // The starting values lose to any ordinary distance: -1 lies below even 0, so an instance
    // exactly at the point can still be the furthest.
    float best = nearest ? std::numeric_limits<float>::max() : -1.0f;
    CInstance* found = nullptr;
    FirstByList(target, [&](CInstance* instance) {
        const float dx = instance->i_x - x;
        const float dy = instance->i_y - y;
        // Squared distances order the same way as real ones, so no root is needed: an offset of 3
        // and 4 compares as 25.
        const float d = dx * dx + dy * dy;
        if (nearest ? d < best : d > best) {
            best = d;
            found = instance;
        }
        // Answering false keeps FirstByList walking to the end; its own result is ignored and
        // found carries the answer.
        return false;
    });
    return found;
}

}  // namespace

CInstance* Command_InstanceNearest(float x, float y, int target) { return InstanceByDistance(x, y, target, true); }

CInstance* Command_InstanceFurthest(float x, float y, int target) { return InstanceByDistance(x, y, target, false); }

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target)
{
    if (self == nullptr) return nullptr;
    // Must come before the box is read and before any test. From here on self stands at (x, y)
    // until the function returns.
    ProbePosition probe(self, x, y);
    if (target == kAllTarget || (target >= 0 && target < kFirstInstanceId)) {
        CObjectZV* object = nullptr;
        const int mode = ShouldUseFastCollision(target, &object);
        if (mode == -1) return nullptr;
        if (mode == 1) {
            const CCollisionTree::Rect box = CurrentBox(self, false);
            PlaceQuery query{self, target, false, nullptr};
            Collision_SearchRect(box.x1, box.y1, box.x2, box.y2, PlaceVisit, &query);
            // The result is read before probe is destroyed, and self moves back as the function
            // leaves.
            return query.found;
        }
    }
    return FirstByList(target, [&](CInstance* instance) {
        // Self lies in the walked lists too and is skipped, as PlaceVisit skips it on the tree
        // path.
        return instance != self && Collision_Instance(instance, self, true);
    });
}

bool Command_IsMeeting(CInstance* self, int target, float x, float y)
{
    return Command_InstancePlace(self, x, y, target) != nullptr;
}

bool Command_IsEmpty(CInstance* self, float x, float y)
{
    // A null instance has nothing to collide with and counts as free.
    if (self == nullptr) return true;
    ProbePosition probe(self, x, y);
    return TouchesNothing(self, false);
}

bool Command_IsFree(CInstance* self, float x, float y)
{
    if (self == nullptr) return true;
    ProbePosition probe(self, x, y);
    return TouchesNothing(self, true);
}

bool Contact_TestFree(CInstance* instance, float x, float y, bool all)
{
    return all ? Command_IsEmpty(instance, x, y) : Command_IsFree(instance, x, y);
}

bool Bounce_Test(CInstance* instance, float x, float y, bool all) { return Contact_TestFree(instance, x, y, all); }

// ---------------------------------------------------------------------------
// Moves

void Command_Snap(CInstance* instance, float hsnap, float vsnap)
{
    if (instance == nullptr) return;
    float x = instance->i_x;
    float y = instance->i_y;
    // Rounds to the nearest multiple, with halves going to the even one: on a grid of 16, x = 25
    // gives 32, and x = 40 is 2.5 cells and also gives 32. A grid size of zero or less leaves that
    // axis alone.
    if (hsnap > 0.0f) x = static_cast<float>(RoundEven(x / hsnap) * hsnap);
    if (vsnap > 0.0f) y = static_cast<float>(RoundEven(y / vsnap) * vsnap);
    instance->SetPosition(x, y);
}

void Command_Wrap(CInstance* instance, bool horizontal, bool vertical)
{
    if (instance == nullptr || Run_Room == nullptr) return;
    float w = 0.0f;
    float h = 0.0f;
    if (const CSprite* sprite = Sprite_Data(instance->i_spriteindex)) {
        // Without a sprite both sizes stay 0 and the wrap distance is just the room size.
        w = static_cast<float>(sprite->m_width) * instance->i_imagescalex;
        h = static_cast<float>(sprite->m_height) * instance->i_imagescaley;
    }
    const float roomWidth = static_cast<float>(Run_Room->m_Width);
    const float roomHeight = static_cast<float>(Run_Room->m_Height);
    if (horizontal) {
        // Wrapping depends on the direction of travel, so an instance just put beyond one edge is
        // not thrown straight back. In a room 640 wide with a sprite 32 wide, moving left at x =
        // -1 leads to 671, and moving right at x = 640 leads to -32.
        if (instance->i_hspeed < 0.0f && instance->i_x < 0.0f)
            instance->SetPosition(instance->i_x + w + roomWidth, instance->i_y);
        if (instance->i_hspeed > 0.0f && instance->i_x >= roomWidth)
            instance->SetPosition(instance->i_x - w - roomWidth, instance->i_y);
    }
    if (vertical) {
        if (instance->i_vspeed < 0.0f && instance->i_y < 0.0f)
            instance->SetPosition(instance->i_x, instance->i_y + h + roomHeight);
        if (instance->i_vspeed > 0.0f && instance->i_y >= roomHeight)
            instance->SetPosition(instance->i_x, instance->i_y - h - roomHeight);
    }
}

void Command_MoveTowards(CInstance* instance, float x, float y, float speed)
{
    if (instance == nullptr) return;
    // The offset to the point goes in first to give the heading, and the wanted speed is set last;
    // in the other order the offset would replace it.
    instance->SetHspeed(x - instance->i_x);
    instance->SetVspeed(y - instance->i_y);
    instance->SetSpeed(speed);
}

void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all)
{
    if (instance == nullptr) return;
    const int steps = MoveSteps(maxDistance);
    const float d = direction * kDegToRad;
    const float dx = std::cos(d);
    // Angles turn counter-clockwise while y grows downward, hence the minus: direction 90 gives dy
    // = -1, one unit up.
    const float dy = -std::sin(d);
    // An instance that already touches something does not move at all; getting out of an overlap
    // is the job of Command_MoveOutside.
    if (!Contact_TestFree(instance, instance->i_x, instance->i_y, all)) return;
    for (int i = 0; i < steps; ++i) {
        const float x = instance->i_x + dx;
        const float y = instance->i_y + dy;
        // The next position is tested before it is taken, so the instance ends on the last free
        // step, less than one unit short of the contact.
        if (!Contact_TestFree(instance, x, y, all)) break;
        instance->SetPosition(x, y);
    }
}

bool Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all)
{
    if (instance == nullptr) return true;
    const int steps = MoveSteps(maxDistance);
    const float d = direction * kDegToRad;
    const float dx = std::cos(d);
    const float dy = -std::sin(d);
    bool free = Contact_TestFree(instance, instance->i_x, instance->i_y, all);
    // Unlike the contact move, this steps first and tests afterwards, so free describes the
    // position reached. When the steps run out, the instance stays where the last one left it and
    // the result is false.
    for (int moves = 0; !free && moves < steps; ++moves) {
        instance->SetPosition(instance->i_x + dx, instance->i_y + dy);
        free = Contact_TestFree(instance, instance->i_x, instance->i_y, all);
    }
    return free;
}

void Command_Bounce(CInstance* instance, bool advanced, bool all)
{
    if (instance == nullptr) return;
    bool hit = false;
    // An instance that already overlaps goes back to its previous position, and the probes below
    // start from there.
    if (!Bounce_Test(instance, instance->i_x, instance->i_y, all)) {
        instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
        hit = true;
    }
    const double x0 = instance->i_x;
    const double y0 = instance->i_y;
    if (advanced) {
        // The heading is rounded to the nearest ten degrees, so 47 becomes 50; both searches start
        // from this value.
        const double base = static_cast<double>(std::nearbyint(instance->i_direction * 0.1f)) * 10.0;
        const double speed = instance->i_speed;
        // Tests the place one full move away at angle a, measured from the fixed start (x0, y0).
        auto probeFree = [&](double a) {
            const double r = a * static_cast<double>(kDegToRad);
            return Bounce_Test(instance, static_cast<float>(x0 + std::cos(r) * speed),
                               static_cast<float>(y0 - std::sin(r) * speed), all);
        };
        double a1 = base;
        // Turns away in ten-degree steps, at most 350 degrees, until a move is free. Each blocked
        // angle sets hit, which shows that there is something to bounce off.
        for (int i = 0; i < 35; ++i) {
            a1 -= 10.0;
            if (probeFree(a1)) break;
            hit = true;
        }
        double a2 = base;
        bool secondFree = false;
        for (int i = 0; i < 35; ++i) {
            a2 += 10.0;
            if (probeFree(a2)) {
                secondFree = true;
                break;
            }
            hit = true;
        }
        // Both neighbouring angles were free at the first try and there was no overlap at the
        // start, so the heading stays as it is.
        if (secondFree && !hit) return;
        // Mirrors the heading about the middle of the two free angles. Heading 320 onto a flat
        // floor, with 180 and 360 as the first free angles, gives 180 - 320 + 180 + 360 = 400, the
        // same heading as 40: the fall becomes an equal climb.
        instance->SetDirection(static_cast<float>(180.0 - base + a1 + a2));
        return;
    }
    const float hs = instance->i_hspeed;
    const float vs = instance->i_vspeed;
    // Each axis is probed alone and then both together, to tell a wall from a floor and either of
    // them from a corner.
    const bool h = Bounce_Test(instance, static_cast<float>(x0 + hs), static_cast<float>(y0), all);
    const bool v = Bounce_Test(instance, static_cast<float>(x0), static_cast<float>(y0 + vs), all);
    const bool d = Bounce_Test(instance, static_cast<float>(x0 + hs), static_cast<float>(y0 + vs), all);
    if (h && v && d) return;
    // A blocked axis reverses its own speed. When both single moves are free and only the diagonal
    // is blocked, a corner was met, and both speeds reverse.
    if (!h || (h && v)) instance->SetHspeed(-instance->i_hspeed);
    if (!v || (h && v)) instance->SetVspeed(-instance->i_vspeed);
}

// ---------------------------------------------------------------------------
// Creation, destruction and change

CInstance* Command_Create(int object, float x, float y)
{
    if (!CheckCreatable(object)) return nullptr;
    // The room adds the instance first, so its creation events already run with it in place.
    return FinishCreate(Run_Room->AddInstance(x, y, object));
}

CInstance* Command_Create_Depth(int object, float x, float y, int depth)
{
    if (!CheckCreatable(object)) return nullptr;
    return FinishCreate(Run_Room->AddInstance(x, y, depth, object));
}

namespace {

// A new instance on a layer of the current room, at the layer's depth; it
// is on its layer before its creation events run.
CInstance* CreateOnLayer(int object, float x, float y, CLayer* layer)
{
    CInstance* instance = Run_Room->AddInstance(x, y, layer->m_depth, object);
    // Adding placed it by depth alone; it belongs on the named layer (an
    // empty dynamic layer made for it goes again when it leaves).
    if (instance->i_onlayer && instance->i_layer != layer->m_id) {
        // The layer is looked up by id and may be gone, in which case there is nothing to take the
        // instance off.
        if (CLayer* placed = CLayerManager::GetLayerFromID(Run_Room, instance->i_layer))
            CLayerManager::RemoveInstanceFromLayer(Run_Room, placed, instance);
    }
    CLayerManager::AddInstanceToLayer(Run_Room, layer, instance);
    return FinishCreate(instance);
}

}  // namespace

CInstance* Command_Create_Layer(int object, float x, float y, int layerId)
{
    if (!CheckCreatable(object)) return nullptr;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerId);
    if (layer == nullptr) {
        // An unknown layer id goes to the console, whereas the overload taking a name raises an
        // error; both create nothing and return null.
        dbg_csol->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return CreateOnLayer(object, x, y, layer);
}

CInstance* Command_Create_Layer(int object, float x, float y, const char* layerName)
{
    if (!CheckCreatable(object)) return nullptr;
    // A null name is treated as a layer that does not exist, and the message then shows an empty
    // name.
    CLayer* layer = layerName != nullptr ? CLayerManager::GetLayerFromName(Run_Room, layerName) : nullptr;
    if (layer == nullptr) {
        QXError("instance_create_layer :: specified layer \"%s\" does not exist", layerName != nullptr ? layerName : "");
        return nullptr;
    }
    return CreateOnLayer(object, x, y, layer);
}

void Command_Destroy(CInstance* instance)
{
    // i_destroyed is set from the start of destruction, so this also stops a second call made
    // while the events are still running.
    if (instance == nullptr || instance->i_destroyed) return;
    DestroyOne(instance);
}

void Command_DestroyAt(float x, float y)
{
    CInstance* next = nullptr;
    for (CInstance* instance = ActiveFirst(); instance != nullptr; instance = next) {
        // Read before the destroy and clean-up events run, since their code can change the list.
        next = instance->i_next;
        if (Collision_Point(instance, x, y, true) && !instance->i_destroyed) DestroyOne(instance);
    }
}

void Command_Change(CInstance* instance, int object, bool performEvents)
{
    if (instance == nullptr) return;
    if (!Object_Exists(object)) {
        ReportWithNumber("Asking to change into non-existing object: ", object, false);
        return;
    }
    // Changing into the current object ends here, before any event is run.
    if (object == instance->i_objindex) return;
    if (performEvents) {
        if (!instance->i_destroyed) Perform_Event(instance, instance, EVENT_DESTROY, 0);
        Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    }
    instance->ChangeObjectIndex(object);
    if (performEvents) {
        Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
        Perform_Event(instance, instance, EVENT_CREATE, 0);
    }
}

void Command_ChangeAt(float x, float y, int object, bool performEvents)
{
    // Checked once ahead of the walk, so a bad object gives one message and not one for each
    // instance hit.
    if (!Object_Exists(object)) {
        ReportWithNumber("Asking to change into non-existing object: ", object, false);
        return;
    }
    CInstance* next = nullptr;
    for (CInstance* instance = ActiveFirst(); instance != nullptr; instance = next) {
        // Fetched first because the change can run four events on the instance before the walk
        // goes on.
        next = instance->i_next;
        if (Collision_Point(instance, x, y, true)) Command_Change(instance, object, performEvents);
    }
}

void Command_SetSprite(CInstance* instance, int sprite)
{
    if (instance == nullptr) return;
    if (!Sprite_Exists(sprite)) {
        ReportWithNumber("Setting instance to non-existing sprite: ", sprite, false);
        return;
    }
    instance->SetSpriteIndex(sprite);
}

// ---------------------------------------------------------------------------

void Command_ScreenShot(const char* fileName)
{
    if (fileName == nullptr || fileName[0] == '\0') {
        Error_Show_Action("Trying to save screen to empty image file name.", false);
        return;
    }
    // The game names the file; it may only ever land inside the save area.
    if (!NameStaysInside(fileName)) {
        char message[320];
        // At most 256 bytes of the name are printed, which leaves room in the buffer for the
        // closing words.
        std::snprintf(message, sizeof message, "Screenshot not saved: \"%.256s\" leaves the save area.", fileName);
        Error_Show_Action(message, false);
        return;
    }
    int w = region_width;
    int h = region_height;
    // The size goes in as the wanted region and is passed again by address, so the file is written
    // with whatever size the grab leaves in w and h.
    uint8_t* pixels = Graphics::GrabScreenRect(w, h, 0, 0, &w, &h);
    if (pixels == nullptr) return;
    if (!WritePNG32(fileName, pixels, w, h)) std::fprintf(stderr, "Screenshot not saved: cannot write \"%s\".\n", fileName);
    // The pixels belong to this function and are freed whether or not the file could be written.
    MemoryManager::Free(pixels);
}
