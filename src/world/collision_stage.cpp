#include "world/collision_stage.h"

#include <algorithm>
#include <vector>

#include "code/events.h"
#include "draw/sprite.h"
#include "config/options.h"
#include "world/collision_tree.h"
#include "world/instance.h"
#include "world/instance_collision.h"
#include "world/object.h"

namespace {

// One overlapping pair found by a fast pass: the instance searched and the
// tree entry it found.
struct SCollision {
    CInstance* tested;
    CInstance* found;
};

// The pairs of the running pass; the capacity is kept between passes.
std::vector<SCollision> s_collisions;
int32_t s_collisionTestNumber = 0;

bool HasCollisionEvent(const CInstance* self, const CInstance* other)
{
    return self->i_object != nullptr && self->i_object->GetEventRecursive(EVENT_COLLISION, other->i_objindex) != nullptr;
}

// The answers of HasCollisionEvent either way for pairs of objects, kept
// for one search pass: no event runs while a pass searches, so no object's
// events or parent can change within it. A small table indexed by the two
// object indices; a slot holds one pair and the pass it was asked in.
struct PairAnswer {
    const CObjectZV* a;
    const CObjectZV* b;
    int32_t indexA;
    int32_t indexB;
    uint32_t pass;
    bool hasEvent;
};
constexpr unsigned kPairSlots = 256;
PairAnswer s_pairAnswers[kPairSlots];
uint32_t s_pairPass = 0;

bool PairHasEvent(const CInstance* tested, const CInstance* found)
{
    const unsigned slot =
        (static_cast<unsigned>(tested->i_objindex) * 17u + static_cast<unsigned>(found->i_objindex)) % kPairSlots;
    PairAnswer& answer = s_pairAnswers[slot];
    if (answer.pass != s_pairPass || answer.a != tested->i_object || answer.b != found->i_object ||
        answer.indexA != tested->i_objindex || answer.indexB != found->i_objindex) {
        answer = {tested->i_object, found->i_object, tested->i_objindex, found->i_objindex, s_pairPass,
                  HasCollisionEvent(tested, found) || HasCollisionEvent(found, tested)};
    }
    return answer.hasEvent;
}

// The entries one search finds, at its start (the room is kept between
// searches).
std::vector<CInstance*> s_found;

// What a fast pass does with one entry the search of tested found: records
// {tested, found} when one of the two objects has a collision event for the
// other, unless found was itself searched earlier in this pass (that search
// recorded the pair).
void CollisionResult(CInstance* tested, CInstance* found)
{
    if (found == tested) return;
    if (found->i_collisionstamp == s_collisionTestNumber) return;
    if (!PairHasEvent(tested, found)) return;
    if (s_collisions.size() == s_collisions.capacity()) s_collisions.reserve(2 * std::max<size_t>(s_collisions.capacity(), 32));
    s_collisions.push_back({tested, found});
}

// Searches one instance of the test list; true when it must be searched
// again next stage (a precise collision sprite with two or more frames
// changes its mask as it animates, without moving).
bool SearchTested(CInstance* instance, void*)
{
    if (instance->i_marked || instance->i_deactivated) return false;
    // An instance whose object takes part in no collision pair (by its own
    // events or another object's) can record nothing: CollisionResult
    // would turn every entry it finds away.
    if (instance->i_object == nullptr || (instance->i_object->m_flags & kObjectInCollisionPair) == 0) return false;
    const size_t count = g_tree->Gather(Collision_NormalisedBox(instance->i_bbox), s_found);
    // The found instances are spread over memory: ask for all of them at
    // once rather than waiting for each in turn.
    for (size_t i = 0; i < count; ++i) __builtin_prefetch(&s_found[i]->i_collisionstamp);
    for (size_t i = 0; i < count; ++i) CollisionResult(instance, s_found[i]);
    instance->i_collisionstamp = s_collisionTestNumber;
    if (!instance->i_precise) return false;
    const CSprite* sprite = Sprite_Data(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
    return sprite != nullptr && sprite->m_numb >= 2;
}

void MoveBack(CInstance* instance)
{
    instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
    instance->SetPathPosition(instance->i_pathpositionprevious);
}

// The events of one overlapping pair: solid instances go back to where
// they were first, both collision events run, and when either is solid
// after the events both step by their speed and go back again if they
// still collide.
void CollidePair(CInstance* a, CInstance* b)
{
    if (a->i_solid || b->i_solid) {
        MoveBack(a);
        MoveBack(b);
    }
    Perform_Event(a, b, EVENT_COLLISION, b->i_objindex);
    Perform_Event(b, a, EVENT_COLLISION, a->i_objindex);
    if (a->i_solid || b->i_solid) {
        a->Adapt_Path();
        b->Adapt_Path();
        a->SetPosition(a->i_x + a->i_hspeed, a->i_y + a->i_vspeed);
        b->SetPosition(b->i_x + b->i_hspeed, b->i_y + b->i_vspeed);
        if (Collision_Instance(a, b, true)) {
            MoveBack(a);
            MoveBack(b);
        }
    }
}

void ProcessCollision(const SCollision& pair)
{
    CInstance* a = pair.tested;
    CInstance* b = pair.found;
    // An earlier pair's event may have moved, destroyed or deactivated
    // either of them.
    if (!Collision_Instance(a, b, true)) return;
    if (a->i_deactivated || b->i_deactivated) return;
    CollisionMarkTest(b);
    CollidePair(a, b);
}

void HandleCollisionFast()
{
    s_collisions.clear();
    if (++s_pairPass == 0) {
        // The pass numbers wrapped: no slot may claim to be from this pass.
        for (PairAnswer& answer : s_pairAnswers) answer.pass = 0;
        s_pairPass = 1;
    }
    if (g_tree != nullptr) {
        UpdateTree();
        Collision_DrainTestList(SearchTested, nullptr);
    }
    ++s_collisionTestNumber;
    // Events may record nothing here (only a pass records), so the count
    // is fixed; the array is read by index as events run.
    const size_t count = s_collisions.size();
    for (size_t i = 0; i < count; ++i) ProcessCollision(s_collisions[i]);
}

bool TakesPart(const CInstance* instance, int64_t stamp)
{
    return !instance->i_marked && !instance->i_deactivated && instance->i_createcounter <= stamp;
}

void HandleCollisionSlow()
{
    for (int k = 0; k < obj_col_numb; ++k) {
        const SObjectColPair pair = obj_col_pairs.entries[k];
        if (pair.inUse == 0) continue;
        CObjectZV* objectA = Object_Data(pair.a);
        CObjectZV* objectB = Object_Data(pair.b);
        if (objectA == nullptr || objectA->m_instances.m_pFirst == nullptr) continue;
        const int64_t stamp = CInstance::ms_CurrentCreateCounter++;
        if (objectB == nullptr) continue;
        // The next node is taken before the events run; instances they make
        // join the lists' ends and carry a newer stamp.
        for (auto* p = objectA->m_instances.m_pFirst; p != nullptr;) {
            auto* pNext = p->m_pNext;
            CInstance* a = p->m_pObj;
            if (a != nullptr && TakesPart(a, stamp)) {
                for (auto* q = objectB->m_instances.m_pFirst; q != nullptr;) {
                    auto* qNext = q->m_pNext;
                    CInstance* b = q->m_pObj;
                    if (b != nullptr && TakesPart(b, stamp) && TakesPart(a, stamp) && Collision_Instance(a, b, true))
                        CollidePair(a, b);
                    q = qNext;
                }
            }
            p = pNext;
        }
    }
}

}  // namespace

void HandleCollision()
{
    if (option_use_fast_collision)
        HandleCollisionFast();
    else
        HandleCollisionSlow();
}

int32_t Collision_TestNumber()
{
    return s_collisionTestNumber;
}
