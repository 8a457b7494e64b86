// The ROOM chunk: one record per room slot, read into the room table.
//
// The whole chunk is checked before anything is built, so a chunk with one
// bad offset, code index or instance id leaves the room table empty and
// makes no code entries. The stored instance and tile records are copied
// out of the file: rooms never write into the game data or keep pointers
// into it.
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "code/code.h"
#include "config/frame_clock.h"
#include "room/camera_manager.h"
#include "room/layer_load.h"
#include "room/room.h"
#include "room/room_physics_hooks.h"
#include "room/room_order.h"
#include "data/chunk_reader.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "code/llvm_handover.h"
#include "value/console.h"
#include "value/game_format.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

// Sizes in bytes, tested with Holds before a record's words are read. The first two must stay in
// step with the word arrays and copy loops of 10 and 14 words.
constexpr uint32_t kBackgroundRecordSize = 40;  // 10 words
constexpr uint32_t kViewRecordSize = 56;        // 14 words
constexpr uint32_t kOlderRecordSize = 56;       // through the tile-list offset
constexpr uint32_t kPhysicsRecordSize = 88;     // through the metres per pixel
constexpr uint32_t kLayerRecordSize = 92;       // through the layer-list offset
// From this header version on, the 32 bytes after the tile-list offset are read as physics
// settings, which takes a record from 56 to 88 bytes.
constexpr int kPhysicsHeaderVersion = 6;

// The words stay raw here; BuildRoom gives each its meaning by position, so the order of the file
// is the only key to them.
struct ParsedBackground {
    int32_t words[10];
};

struct ParsedView {
    int32_t words[14];
};

// One room record, checked and copied out of the file.
struct ParsedRoom {
    // Both texts are only borrowed until BuildRoom duplicates them. A record that passed has a
    // name; the caption may be null.
    const char* name = nullptr;
    const char* caption = nullptr;
    int32_t width = 0, height = 0, speed = 0;
    bool persistent = false, showColour = false;
    uint32_t colour = 0;
    int32_t codeIndex = -1;
    uint32_t flags = 0;
    bool physics = false;
    float gravityX = 0.0f, gravityY = 0.0f, pixToMeters = 0.0f;
    uint32_t layersOffset = 0;
    std::vector<ParsedBackground> backgrounds;
    std::vector<ParsedView> views;
    // Set from the count in the file. It agrees with the instances vector, since an instance entry
    // is either stored or makes the whole chunk refused.
    bool hasInstances = false;
    std::vector<QXRoomInstance> instances;
    std::vector<QXRoomTile> tiles;
    std::vector<ParsedLayer> layers;
};

// Turns one record at a time into a ParsedRoom without touching the room table. It keeps a
// reference to the chunk reader, which must outlive it.
class RoomReader {
public:
    explicit RoomReader(const ChunkReader& chunk) : c(chunk), f(chunk.file) {}

    bool Record(uint32_t slot, uint32_t at, ParsedRoom& room)
    {
        // The full size depends on the flags word at offset 36, so the 56 bytes common to the
        // record forms are checked first and the larger size once the flags are known.
        uint32_t size = kOlderRecordSize;
        if (!f.Holds(at, size)) return c.Refuse("room %u: its record at %u lies outside the file", slot, at);
        const uint32_t flags = f.Word(at + 36);
        const bool physics = g_wadVersion >= kPhysicsHeaderVersion;
        // The upper half of the flags tells whether the room has layers: flags 0x20001 give 2, a
        // layer room, with bit 0 still free to enable the views.
        const bool layers = (flags >> 16) >= 2;
        if (layers)
            size = kLayerRecordSize;
        else if (physics)
            size = kPhysicsRecordSize;
        if (!f.Holds(at, size)) return c.Refuse("room %u: its record at %u runs past the end of the file", slot, at);

        room.name = f.Text(f.Word(at));
        // Offset 0 is refused for the name, while a caption at offset 0 just means there is none.
        // The error messages of CheckInstances rely on the name being set.
        if (f.Word(at) == 0 || room.name == nullptr) return c.Refuse("room %u: its name lies outside the file", slot);
        const uint32_t caption = f.Word(at + 4);
        if (caption != 0) {
            room.caption = f.Text(caption);
            if (room.caption == nullptr) return c.Refuse("room %u: its caption lies outside the file", slot);
        }
        room.width = Int(at + 8);
        room.height = Int(at + 12);
        room.speed = Int(at + 16);
        room.persistent = f.Word(at + 20) != 0;
        room.colour = f.Word(at + 24);
        room.showColour = f.Word(at + 28) != 0;
        room.codeIndex = Int(at + 32);
        room.flags = flags;
        if (physics) {
            room.physics = f.Word(at + 56) != 0;
            room.gravityX = Float(at + 76);
            room.gravityY = Float(at + 80);
            room.pixToMeters = Float(at + 84);
        }
        if (layers) {
            room.layersOffset = f.Word(at + 88);
            if (room.layersOffset != 0 && !ReadRoomLayers(c, slot, room.layersOffset, room.layers)) return false;
        }

        uint32_t count = 0, list = 0;
        if (!List(slot, "background", f.Word(at + 40), count, list)) return false;
        // Entries past the room's fixed number of slots are ignored, though the list as a whole
        // must still fit in the file.
        for (uint32_t i = 0; i < count && i < CRoom::kSlots; ++i) {
            const uint32_t rec = f.Word(list + 4 * i);
            if (rec == 0) continue;
            if (!f.Holds(rec, kBackgroundRecordSize))
                return c.Refuse("room %u: background %u lies outside the file", slot, i);
            ParsedBackground b;
            for (uint32_t w = 0; w < 10; ++w) b.words[w] = Int(rec + 4 * w);
            // The position in the list is the slot number, so gaps are filled with zero words.
            // With entries 0 and 2 present and 1 empty, slot 1 becomes an all-zero background;
            // empty entries at the end add nothing, and those slots of the room keep their
            // defaults.
            room.backgrounds.resize(i + 1);
            room.backgrounds[i] = b;
        }
        if (!List(slot, "view", f.Word(at + 44), count, list)) return false;
        for (uint32_t i = 0; i < count && i < CRoom::kSlots; ++i) {
            const uint32_t rec = f.Word(list + 4 * i);
            if (rec == 0) continue;
            if (!f.Holds(rec, kViewRecordSize)) return c.Refuse("room %u: view %u lies outside the file", slot, i);
            ParsedView v;
            for (uint32_t w = 0; w < 14; ++w) v.words[w] = Int(rec + 4 * w);
            // Gaps are filled as for the backgrounds. In a layer-format game BuildRoom therefore
            // also makes a camera for an empty entry that lies before a used one.
            room.views.resize(i + 1);
            room.views[i] = v;
        }
        if (!List(slot, "instance", f.Word(at + 48), count, list)) return false;
        room.hasInstances = count != 0;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t rec = f.Word(list + 4 * i);
            // An empty entry is an error here, unlike in the background, view and tile lists,
            // where it is skipped.
            if (rec == 0 || !f.Holds(rec, sizeof(QXRoomInstance)))
                return c.Refuse("room %u: instance %u lies outside the file", slot, i);
            QXRoomInstance record;
            // Copied bytewise because the offset comes from the file and need not be aligned for
            // the struct.
            std::memcpy(&record, f.base + rec, sizeof record);
            room.instances.push_back(record);
        }
        if (!CheckInstances(slot, room)) return false;
        if (!List(slot, "tile", f.Word(at + 52), count, list)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t rec = f.Word(list + 4 * i);
            if (rec == 0) continue;  // an empty slot of the list
            if (!f.Holds(rec, sizeof(QXRoomTile))) return c.Refuse("room %u: tile %u lies outside the file", slot, i);
            QXRoomTile record;
            std::memcpy(&record, f.base + rec, sizeof record);
            room.tiles.push_back(record);
        }
        return true;
    }

private:
    // In a compiled game every code index runs the function of that entry
    // of the game's own table, so an index the table does not hold is
    // refused here, before any code object is made for it. A negative index
    // is no code.
    static bool CodeIndexRefused(int32_t index) { return g_fQXC && index >= 0 && !LLVM_CodeIndexValid(index); }
    // Used only in the messages; without a function table the count is given as 0.
    static int CompiledCount() { return g_pLLVMVars != nullptr ? g_pLLVMVars->nCode : 0; }

    // The room's and its instances' code indices, and the instances' ids:
    // the id map holds one instance per id, so two instances of one room
    // must not share one (the second would outlive its map entry).
    bool CheckInstances(uint32_t slot, const ParsedRoom& room) const
    {
        if (CodeIndexRefused(room.codeIndex))
            return c.Refuse("room %u (%s): its creation code index %d is outside the %d functions of the compiled game",
                            slot, room.name, room.codeIndex, CompiledCount());
        std::unordered_map<int32_t, size_t> ids;
        for (size_t i = 0; i < room.instances.size(); ++i) {
            const QXRoomInstance& r = room.instances[i];
            const std::pair<const char*, int32_t> codes[] = {{"creation", r.creationCode},
                                                             {"pre-create", r.preCreateCode}};
            // Both codes are checked before records with a negative object are skipped, because
            // BuildRoom makes code entries for those records too.
            for (const auto& [what, code] : codes) {
                if (CodeIndexRefused(code))
                    return c.Refuse("room %u (%s): instance %d: its %s code index %d is outside the %d functions of "
                                    "the compiled game",
                                    slot, room.name, r.id, what, code, CompiledCount());
            }
            if (r.object < 0) continue;  // makes no instance
            // emplace leaves an existing entry alone, so on a duplicate first->second is the
            // position of the earlier instance, for the message.
            const auto [first, added] = ids.emplace(r.id, i);
            if (!added)
                return c.Refuse("room %u (%s): instances %zu and %zu both have id %d", slot, room.name, first->second, i,
                                r.id);
        }
        return true;
    }

    int32_t Int(uint32_t at) const { return static_cast<int32_t>(f.Word(at)); }
    float Float(uint32_t at) const
    {
        // The bits are copied, not the value converted: the word 0x3F800000 must give 1.0, where a
        // cast would give 1065353216.0.
        const uint32_t word = f.Word(at);
        float value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }

    // A list: its count and where its offsets start. Offset 0 is no list.
    bool List(uint32_t slot, const char* what, uint32_t at, uint32_t& count, uint32_t& entries) const
    {
        // Record reuses the same two variables for each list, so they are cleared first; otherwise
        // a missing list would be walked with the count of the one before.
        count = 0;
        entries = 0;
        if (at == 0) return true;
        if (!f.Holds(at, 4)) return c.Refuse("room %u: its %s list lies outside the file", slot, what);
        const uint32_t n = f.Word(at);
        // Dividing the space left avoids the overflow of 4 * n, which would wrap to 0 for n =
        // 0x40000000. With a length of 100 and the list at 80, 16 bytes follow the count, so at
        // most 4 entries pass. The Holds test above keeps the subtraction from going below zero.
        if (n > (f.length - at - 4) / 4)
            return c.Refuse("room %u: its %s list of %u entries runs past the end of the file", slot, what, n);
        count = n;
        entries = at + 4;
        return true;
    }

    const ChunkReader& c;
    const GameDataView& f;
};

// A float truncated toward zero, held in the int range (NaN gives 0).
int32_t WholeNumber(float value)
{
    // NaN is the one value unequal to itself. It and the two limits are handled first because
    // casting a float outside the int range is undefined; in between, -2.7 gives -2.
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(std::trunc(value));
}

// Builds the room from a record that RoomReader has accepted and does no range checks of its own.
// The caller takes ownership of the returned pointer.
CRoom* BuildRoom(const ParsedRoom& p)
{
    auto room = std::make_unique<CRoom>();
    room->m_pName = QXStrDup(p.name);
    room->m_pCaption = p.caption != nullptr ? QXStrDup(p.caption) : nullptr;
    room->m_Width = p.width;
    room->m_Height = p.height;
    room->m_Speed = p.speed;
    room->m_Persistent = p.persistent;
    room->m_Colour = p.colour;
    room->m_ShowColour = p.showColour;
    room->m_codeIndex = p.codeIndex >= 0 ? p.codeIndex : -1;
    if (g_fQXC || g_fCompiledToVM) {
        room->m_pCode = QXStrDup("");
        if (p.codeIndex != -1) room->m_pCodeObject = Code_GetEntry(Code_CreateEntry(static_cast<unsigned>(p.codeIndex), false));
    }
    // Bit 2 is inverted: set, it turns the clearing of the display buffer off. Flags 5 thus enable
    // the views and leave both clears off.
    room->m_EnableViews = (p.flags & 1) != 0;
    room->m_ClearViewBackground = (p.flags & 2) != 0;
    room->m_ClearDisplayBuffer = (p.flags & 4) == 0;
    room->m_PhysicsWorld = p.physics;
    // Gravity is kept in whole numbers, so 9.8 in the file becomes 9. Data from before the physics
    // header leaves the room's own defaults in place.
    if (p.physics || g_wadVersion >= kPhysicsHeaderVersion) {
        room->m_PhysicsGravityX = WholeNumber(p.gravityX);
        room->m_PhysicsGravityY = WholeNumber(p.gravityY);
        room->m_PhysicsPixToMeters = p.pixToMeters;
    }
    // The hook may not be installed, in which case the room has no world even though
    // m_PhysicsWorld is set. Layer-format games step the world at the game timer's rate instead of
    // the room speed.
    if (p.physics && g_RoomPhysicsHooks.make != nullptr) {
        const int speed = g_isOrvex ? static_cast<int>(g_GameTimer.GetFPS()) : room->m_Speed;
        room->m_pPhysicsWorld = g_RoomPhysicsHooks.make(room->m_PhysicsPixToMeters, speed,
                                                        static_cast<float>(room->m_PhysicsGravityX),
                                                        static_cast<float>(room->m_PhysicsGravityY));
    }
    room->m_LayersOffset = p.layersOffset;
    BuildRoomLayers(room.get(), p.layers);

    // The index is the slot number; Record stops at CRoom::kSlots, which keeps it inside the
    // room's array.
    for (size_t i = 0; i < p.backgrounds.size(); ++i) {
        const int32_t* w = p.backgrounds[i].words;
        CBackZV& b = room->m_Backgrounds[i];
        b.m_visible = w[0] != 0;
        b.m_foreground = w[1] != 0;
        b.m_index = w[2];
        b.m_x = static_cast<float>(w[3]);
        b.m_y = static_cast<float>(w[4]);
        b.m_htiled = w[5] != 0;
        b.m_vtiled = w[6] != 0;
        b.m_hspeed = static_cast<float>(w[7]);
        b.m_vspeed = static_cast<float>(w[8]);
        // The record has no words for these: the background starts white, opaque and unscaled.
        b.m_blend = 0xFFFFFF;
        b.m_alpha = 1.0f;
        b.m_xscale = 1.0f;
        b.m_yscale = 1.0f;
    }
    for (size_t i = 0; i < p.views.size(); ++i) {
        const int32_t* w = p.views[i].words;
        CViewZV& v = room->m_Views[i];
        v.m_visible = w[0] != 0;
        v.m_xview = static_cast<float>(w[1]);
        v.m_yview = static_cast<float>(w[2]);
        v.m_wview = static_cast<float>(w[3]);
        v.m_hview = static_cast<float>(w[4]);
        v.m_xport = w[5];
        v.m_yport = w[6];
        v.m_wport = w[7];
        v.m_hport = w[8];
        v.m_hborder = w[9];
        v.m_vborder = w[10];
        v.m_hspeed = w[11];
        v.m_vspeed = w[12];
        // The followed object is the last of the 14 words; the angle is not stored and starts at
        // 0.
        v.m_object = w[13];
        v.m_angle = 0.0f;
        // Layer-format games draw each view through a camera made from it.
        if (g_isOrvex) v.m_cameraID = g_CM.CreateCameraFromView(w)->GetID();
    }

    auto storage = std::make_shared<CRoomStorage>();
    storage->speed = p.speed;
    storage->hasInstances = p.hasInstances;
    storage->hasTiles = true;
    storage->instances = p.instances;
    // Each code index in the copied record is replaced by what Code_CreateEntry returns for it.
    // The original must be saved to codeIndices first, as Room_Prepare checks those numbers later
    // and the record no longer has them.
    for (QXRoomInstance& record : storage->instances) {
        for (int32_t* code : {&record.creationCode, &record.preCreateCode}) {
            if (*code >= 0) storage->codeIndices.push_back(*code);
            *code = Code_CreateEntry(static_cast<unsigned>(*code), false);
        }
    }
    storage->tiles = p.tiles;
    room->m_pStorage = std::move(storage);
    return room.release();
}

}  // namespace

// Works in two passes: every record is parsed and checked, then every room is built. A false
// return leaves both tables empty.
bool Room_Load(uint8_t* chunk, uint32_t size, uint8_t* fileBase)
{
    const ChunkReader c("ROOM", chunk, size, fileBase);
    // Cleared before the first check, so that a refused chunk does not leave the current room or
    // the tables pointing at earlier rooms.
    Run_Room = nullptr;
    g_RoomItems.setLength(0);
    g_RoomNames.setLength(0);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "rooms")) return false;

    std::vector<ParsedRoom> parsed(count);
    std::vector<bool> present(count, false);
    RoomReader reader(c);
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow the 4-byte count, so slot 2 is at byte 12. A zero offset is an unused
        // slot, which still takes up its index so that later rooms keep their numbers.
        const uint32_t at = c.Word(4 + 4ull * i);
        if (at == 0) continue;
        if (!reader.Record(i, at, parsed[i])) return false;
        present[i] = true;
    }

    // Nothing can be refused from here on, which is why the tables are sized and code entries made
    // only now.
    g_RoomItems.setLength(static_cast<int32_t>(count));
    g_RoomNames.setLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        if (!present[i]) continue;
        const auto index = static_cast<int32_t>(i);
        g_RoomItems[index] = BuildRoom(parsed[i]);  // owned by the room table
        // A second copy of the name, separate from the one the room holds.
        g_RoomNames[index] = QXStrDup(parsed[i].name);
    }
    return true;
}

// Must run after both Room_Load and the setting of room_maxid. New ids are drawn above that
// maximum, so a stored id beyond it could later be given to a second instance.
bool Room_CheckInstanceIds()
{
    for (int index = 0; index < g_RoomItems.Count(); ++index) {
        const CRoom* room = g_RoomItems.Get(index);
        if (room == nullptr || room->m_pStorage == nullptr) continue;
        const std::vector<QXRoomInstance>& records = room->m_pStorage->instances;
        for (size_t i = 0; i < records.size(); ++i) {
            const QXRoomInstance& r = records[i];
            // An id equal to the maximum is accepted: with room_maxid at 100005, 100005 passes and
            // 100006 is refused.
            if (r.object < 0 || r.id <= room_maxid) continue;  // a negative object makes no instance
            return RefuseChunk("ROOM",
                               "room %d (%s): instance %zu has id %d, above the largest instance id %d of the header",
                               index, Room_Name(index), i, r.id, room_maxid);
        }
    }
    return true;
}

// Checks the code indices of the built rooms against the compiled game's functions and stops at
// the first bad one. Games that are not compiled pass at once.
bool Room_Prepare()
{
    if (!g_fQXC) return true;
    for (int index = 0; index < g_RoomItems.Count(); ++index) {
        const CRoom* room = g_RoomItems.Get(index);
        if (room == nullptr) continue;
        if (room->m_codeIndex >= 0 && !LLVM_CodeIndexValid(room->m_codeIndex)) {
            dbg_csol->Output("Room %d names code index %d, outside the functions of the compiled game\n", index,
                             room->m_codeIndex);
            return false;
        }
        if (room->m_pStorage == nullptr) continue;
        // These are the indices as the file gave them, negative ones left out; the instance
        // records themselves hold code entries by now.
        for (int32_t code : room->m_pStorage->codeIndices) {
            if (!LLVM_CodeIndexValid(code)) {
                dbg_csol->Output("An instance of room %d names code index %d, outside the functions of the "
                                 "compiled game\n",
                                 index, code);
                return false;
            }
        }
    }
    return true;
}
