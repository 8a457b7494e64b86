// The object chunk (OBJT): a count of object indexes, one entry offset per
// index (0: no object), and per object its properties, its physics block
// (by header version) and its event block. Every offset and count is
// checked against the game data before it is followed; a chunk that fails
// a check is refused and leaves no objects behind.
#include <cstring>

#include "code/events.h"
#include "data/chunk_reader.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "code/llvm_handover.h"
#include "value/memory_manager.h"
#include "world/object.h"

namespace {

constexpr const char* kTag = "OBJT";

// Entry layouts by header version: before 6 there is no physics block;
// from 6 the shape points follow the point count at 68; from 9 friction,
// awake and kinematic come first and the points start at 80.
constexpr int kPhysicsVersion = 6;
constexpr int kFrictionVersion = 9;
constexpr uint32_t kPlainEntrySize = 32;
constexpr uint32_t kPhysicsPointsAt = 68;
constexpr uint32_t kFrictionPointsAt = 80;

// Event numbers: a collision names an object of this chunk; every other
// event type fits the 256 numbers the per-event lists cover.
constexpr uint32_t kEventEntrySize = 8;    // number, first action record
constexpr uint32_t kActionCodeIndexAt = 32;

float FloatAt(const GameDataView& f, uint64_t at)
{
    const uint32_t word = f.Word(at);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The slot (type, number) of an object, growing the type's array with
// empty slots; the event is made when the slot is empty.
CEvent* EventSlot(CObjectZV* object, int type, int number)
{
    CObjectZV::EventSlots& slots = object->m_events[type];
    if (number >= slots.count) {
        const size_t bytes = sizeof(CEvent*) * (static_cast<size_t>(number) + 1);
        void* block = MemoryManager::ReAlloc(slots.events, bytes, __FILE__, __LINE__, true);
        if (block == nullptr) return nullptr;
        slots.events = static_cast<CEvent**>(block);
        for (int32_t i = slots.count; i <= number; ++i) slots.events[i] = nullptr;
        slots.count = number + 1;
    }
    if (slots.events[number] == nullptr) slots.events[number] = new CEvent();  // owned by the table
    return slots.events[number];
}

// True when the game runs code and the code index names a code entry it
// can run; without code there is nothing to check.
bool CodeIndexUsable(int32_t index)
{
    if (g_fQXC) return LLVM_CodeIndexValid(index);
    if (g_fCompiledToVM) return index >= 0 && index < g_nQXCode;
    return true;
}

bool LoadEvents(const ChunkReader& c, CObjectZV* object, uint32_t objectCount, uint64_t at, unsigned char* data)
{
    const GameDataView& f = c.file;
    const int index = object->m_index;
    if (!f.Holds(at, 4)) return c.Refuse("object %d: its event block lies outside the game data", index);
    uint32_t types = f.Word(at);
    if (types > kObjectEventTypes) types = kObjectEventTypes;  // further types are ignored
    if (!f.Holds(at + 4, 4ull * types))
        return c.Refuse("object %d: its list of event types runs past the end of the game data", index);

    for (uint32_t type = 0; type < types; ++type) {
        const uint32_t listAt = f.Word(at + 4 + 4ull * type);
        if (listAt == 0) continue;
        if (!f.Holds(listAt, 4)) return c.Refuse("object %d: the event list of type %u lies outside the game data", index, type);
        const uint32_t count = f.Word(listAt);
        if (!f.Holds(listAt + 4ull, 4ull * count))
            return c.Refuse("object %d: the %u events of type %u run past the end of the game data", index, count, type);

        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t entryAt = f.Word(listAt + 4ull + 4ull * k);
            if (entryAt == 0) continue;
            if (!f.Holds(entryAt, kEventEntrySize))
                return c.Refuse("object %d: an event of type %u lies outside the game data", index, type);
            const auto number = static_cast<int32_t>(f.Word(entryAt));
            const int64_t limit = type == EVENT_COLLISION ? objectCount : kObjectEventNumbers;
            if (number < 0 || number >= limit)
                return c.Refuse("object %d: event (%u, %d) has a number outside 0 .. %lld", index, type, number,
                                static_cast<long long>(limit - 1));
            const uint32_t actionAt = f.Word(entryAt + 4);
            CEvent* event = EventSlot(object, static_cast<int>(type), number);
            if (event == nullptr) return c.Refuse("object %d: no memory for event (%u, %d)", index, type, number);
            if (actionAt == 0) continue;  // an event without actions stays undefined
            if (!f.Holds(actionAt, kActionCodeIndexAt + 4))
                return c.Refuse("object %d: the action of event (%u, %d) lies outside the game data", index, type, number);
            const auto code = static_cast<int32_t>(f.Word(actionAt + kActionCodeIndexAt));
            if (!CodeIndexUsable(code))
                return c.Refuse("object %d: event (%u, %d) names code %d, which the code table does not hold", index,
                                type, number, code);
            if (!event->LoadFromChunk(reinterpret_cast<QXEvent*>(f.base + entryAt), data))
                return c.Refuse("object %d: event (%u, %d) could not be loaded", index, type, number);
        }
    }
    return true;
}

bool LoadObject(const ChunkReader& c, int index, uint64_t at, uint32_t objectCount, unsigned char* data)
{
    const GameDataView& f = c.file;
    const bool physics = g_wadVersion >= kPhysicsVersion;
    const bool friction = g_wadVersion >= kFrictionVersion;
    const uint32_t fixed = !physics ? kPlainEntrySize : friction ? kFrictionPointsAt : kPhysicsPointsAt;
    if (!f.Holds(at, fixed)) return c.Refuse("object %d: its entry lies outside the game data", index);

    const uint32_t nameAt = f.Word(at);
    if (nameAt != 0 && !f.HoldsText(nameAt))
        return c.Refuse("object %d: its name does not end inside the game data", index);
    CObjectZV* object = Object_Create(index, nameAt != 0 ? f.Text(nameAt) : nullptr, static_cast<int32_t>(f.Word(at + 24)));
    if (object == nullptr) return c.Refuse("object %d is defined twice", index);

    object->m_spriteIndex = static_cast<int32_t>(f.Word(at + 4));
    object->m_flags = kObjectCollisions;
    if (f.Word(at + 8) != 0) object->m_flags |= kObjectVisible;
    if (f.Word(at + 12) != 0) object->m_flags |= kObjectSolid;
    object->m_depth = static_cast<int32_t>(f.Word(at + 16));
    if (f.Word(at + 20) != 0) object->m_flags |= kObjectPersistent;
    object->m_maskIndex = static_cast<int32_t>(f.Word(at + 28));

    uint64_t eventsAt = at + kPlainEntrySize;
    if (physics) {
        object->m_physics = f.Word(at + 32) != 0;
        object->m_sensor = f.Word(at + 36) != 0;
        object->m_shape = static_cast<int32_t>(f.Word(at + 40));
        object->m_density = FloatAt(f, at + 44);
        object->m_restitution = FloatAt(f, at + 48);
        object->m_group = static_cast<int32_t>(f.Word(at + 52));
        object->m_linearDamping = FloatAt(f, at + 56);
        object->m_angularDamping = FloatAt(f, at + 60);
        const uint32_t points = f.Word(at + 64);
        object->m_friction = friction ? FloatAt(f, at + 68) : 0.2f;
        object->m_awake = friction ? f.Word(at + 72) != 0 : 1;
        object->m_kinematic = friction ? f.Word(at + 76) != 0 : 0;

        const uint64_t pointsAt = at + fixed;
        if (!f.Holds(pointsAt, 8ull * points))
            return c.Refuse("object %d: its %u shape points run past the end of the game data", index, points);
        if (points > 0) {
            auto* block = static_cast<CObjectZV::Point*>(
                MemoryManager::Alloc(sizeof(CObjectZV::Point) * points, __FILE__, __LINE__, true));
            if (block == nullptr) return c.Refuse("object %d: no memory for its shape points", index);
            for (uint32_t p = 0; p < points; ++p) {
                block[p].x = FloatAt(f, pointsAt + 8ull * p);
                block[p].y = FloatAt(f, pointsAt + 8ull * p + 4);
            }
            object->m_points = block;
            object->m_pointCount = static_cast<int32_t>(points);
        }
        eventsAt = pointsAt + 8ull * points;
    }
    return LoadEvents(c, object, objectCount, eventsAt, data);
}

// A parent chain that comes back to where it started would make every
// walk up it endless.
bool ParentsLoop(const ChunkReader& c)
{
    bool loops = false;
    g_ObjectHash->ForEach([&c, &loops](uint32_t, CObjectZV* object) {
        if (loops || object == nullptr) return;
        loops = object->m_parentIndex == object->m_index;
        int steps = g_ObjectHash->m_Count;
        for (CObjectZV* a = object->m_parent; !loops && a != nullptr && steps-- > 0; a = a->m_parent)
            loops = a == object;
        if (loops) c.Refuse("object %d: its chain of parents loops", object->m_index);
    });
    return loops;
}

bool LoadChunk(const ChunkReader& c, unsigned char* data)
{
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    // Events are read through the game data the runner keeps; a chunk of
    // any other buffer cannot be resolved.
    if (data != g_pWADBaseAddress) return c.Refuse("%s", "the chunk does not lie in the loaded game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "objects")) return false;
    if (count > static_cast<uint32_t>(kMaxObjectIndex) + 1)
        return c.Refuse("%u objects are more than object indexes allow", count);

    if (g_ObjectHash == nullptr) Object_Init();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        if (!LoadObject(c, static_cast<int>(i), at, count, data)) return false;
    }
    if (static_cast<int>(count) > g_ObjectNumber) g_ObjectNumber = static_cast<int>(count);
    PatchParents();
    return !ParentsLoop(c);
}

}  // namespace

bool Object_Load(unsigned char* chunk, unsigned length, unsigned char* data)
{
    const ChunkReader c(kTag, chunk, length, data);
    if (LoadChunk(c, data)) return true;
    Object_Init();  // nothing half-loaded stays behind
    return false;
}
