// The debugger's records of the running game.
#include "net/debugger_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "code/code.h"
#include "code/events.h"
#include "code/function_table.h"
#include "code/script.h"
#include "code/timeline.h"
#include "code/variable_names.h"
#include "code/vm_buffer.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_tables.h"
#include "data/ds_values.h"
#include "draw/sprite.h"
#include "object/object_base.h"
#include "render/colour.h"
#include "render/graphics.h"
#include "render/mode_3d.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "room/room.h"
#include "code/code_chunks.h"
#include "value/array_class.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/function_record.h"
#include "value/game_format.h"
#include "value/hash_map.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// Stands for "no such thing" wherever an index, size or count is due: an event without code, a
// structure or buffer that can't be found, a call stack that was not asked for. Zero could not do
// this job, because 0 is a valid code index and a valid size.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Caps the elements of a list, map, stack, queue or priority queue sent for one request item. The
// rest has to be fetched by asking again with a higher first index.
constexpr int kMaxElements = 50;
// Applies only when a whole grid is asked for. A single column is sent however tall it is.
constexpr int kMaxGridCells = 400;
constexpr int kMaxBufferBytes = 1024;
// Bases of the variable ids in variable lists: globals by slot, instance
// variables and locals above these.
constexpr int kInstanceVariableBase = 100000;
// AddFunctionNames repeats these two bases as the literals 100000 and 200000, so names and values
// match up only while both places agree. Local slot 3 goes out as id 200003 in either place.
constexpr int kLocalVariableBase = 200000;
// Nested call records sent per interpreter frame.
constexpr int kMaxNestedCalls = 100;
// Pixels sent in one texture reply at most; items past it answer as
// unreadable, so a request naming many large textures cannot make the
// runner build a reply of gigabytes.
constexpr uint64_t kMaxTextureReplyBytes = uint64_t{256} << 20;

// The code object of a code index, or null.
CCode* CodeOfIndex(int index)
{
    // Turns a negative index away before the walk, so a code object whose own m_index is -1 can't
    // be found by asking for -1.
    if (index < 0) return nullptr;
    for (CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext)
        if (code->m_index == index) return code;
    return nullptr;
}

// The 0 given for no code equals the reference of code 0 at offset 0. Callers that may pass null
// therefore write the code index, or kNone, just before it, and that word tells the two apart.
uint64_t ReferenceOf(const CCode* code, int32_t offset)
{
    return code != nullptr ? Debug_CodeReference(code->m_index, offset) : 0;
}

// Fills in a count written as a placeholder at `at`.
struct Placeholder {
    // The constructor writes a zero word at once, so the place where a Placeholder is declared
    // fixes where the count sits in the reply. Declare it before the first record. A function that
    // returns without calling Fill leaves a valid count of 0.
    DbgWriter& reply;
    size_t at;
    explicit Placeholder(DbgWriter& r) : reply(r), at(r.Tell()) { r.U32(0); }
    void Fill(uint32_t count) { reply.PatchU32(at, count); }
};

// Writes the size and the number of elements that follow, and hands the range back through start
// and count; the caller must then write exactly count elements. A negative first asks for the
// whole structure, which is sent only if it fits: size 50 gives 50 elements, size 51 gives none,
// though the size is still reported.
void WriteStructureElements(DbgWriter& reply, int size, int32_t first, int& start, int& count)
{
    if (first < 0) {
        start = 0;
        count = size <= kMaxElements ? size : 0;
    } else {
        start = first;
        // With size 120, first 100 gives 20 elements and first 10 gives 50. First 130 would give
        // -10, which the clamp turns into 0.
        count = std::clamp(size - first, 0, kMaxElements);
    }
    reply.U32(static_cast<uint32_t>(size));
    reply.U32(static_cast<uint32_t>(count));
}

// Only the low 24 bits of kind hold the type. Comparing the whole word would take an unset value
// with a high bit set for a set one.
bool IsSet(const RValue& value)
{
    return (value.kind & 0x00FFFFFFu) != VALUE_UNSET;
}

// A variable list: the count, then id and value of every set slot of the
// object, the dense block first, then the property map. Only the count
// (0) when not asked or without an object.
void WriteVariableList(DbgWriter& reply, const QXObjectBase* object, bool write, int base)
{
    Placeholder count(reply);
    if (!write || object == nullptr) return;
    uint32_t n = 0;
    // Counts only what it writes, so unset slots leave no gap in the list and the patched count
    // matches the entries. The slot is widened to 64 bits before the base is added and narrowed
    // afterwards.
    auto entry = [&](int64_t slot, const RValue& value) {
        if (!IsSet(value)) return;
        reply.S32(static_cast<int32_t>(slot + base));
        Debug_WriteValue(reply, value);
        ++n;
    };
    if (object->m_denseValues != nullptr)
        for (uint32_t slot = 0; slot < object->m_capacity; ++slot) entry(slot, object->m_denseValues[slot]);
    if (object->m_pPropertyMap != nullptr)
        object->m_pPropertyMap->ForEach([&](int slot, RValue* value) {
            if (slot >= 0 && value != nullptr) entry(slot, *value);
        });
    count.Fill(n);
}

// The instance an object is, or null.
CInstance* InstanceOf(QXObjectBase* object)
{
    // The kind tag is what makes the static_cast valid; other objects share the base class but not
    // the instance fields.
    return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

// Self and other go by instance id; anything that is not an instance by 0.
uint32_t IdOf(QXObjectBase* object)
{
    const CInstance* inst = InstanceOf(object);
    return inst != nullptr ? static_cast<uint32_t>(inst->i_id) : 0;
}

// The code reference of running byte code: the code whose byte code the
// buffer holds (its own entry, not a sub-function's), offset 0. All bits
// set when no code holds it.
uint64_t ReferenceOfBuffer(const VMBuffer* buffer)
{
    // The failure value is all bits set and not 0, since 0 would name code 0 at offset 0.
    if (buffer == nullptr) return ~uint64_t{0};
    const CCode* any = nullptr;
    for (const CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext) {
        const VMBuffer* vm = code->m_pVM;
        // A code object matches if it owns this very buffer or one that points at the same byte
        // code. The null test keeps two buffers without byte code from matching each other.
        if (vm == nullptr || (vm != buffer && (vm->m_pCode == nullptr || vm->m_pCode != buffer->m_pCode))) continue;
        // An entry at offset 0 ends the search. A sub-function's entry is only remembered, and the
        // first one found is used if the whole list holds no entry at offset 0.
        if (code->m_subFunctionOffset == 0) return Debug_CodeReference(code->m_index, 0);
        if (any == nullptr) any = code;
    }
    return any != nullptr ? Debug_CodeReference(any->m_index, 0) : ~uint64_t{0};
}

}  // namespace

// Packs the code index into the high 32 bits and the offset into the low 32: index 3 with offset
// 16 gives 0x0000000300000010. Both go through uint32_t first, because sign extension of a
// negative offset would otherwise overwrite the index half.
uint64_t Debug_CodeReference(int codeIndex, int32_t offset)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(codeIndex)) << 32) | static_cast<uint32_t>(offset);
}

// Undoes Debug_CodeReference and yields a pointer into the live byte code, so it is good only as
// long as that code object keeps its buffer. Null means an unknown index, a code without byte
// code, or an offset that is not the start of an instruction.
unsigned int* Debug_CodeAddress(uint64_t reference)
{
    const int index = static_cast<int>(static_cast<uint32_t>(reference >> 32));
    // Held as 64 bits so that an offset of 0x80000000 or more stays positive. Such an offset is
    // never reached by the walk and ends in null.
    const auto offset = static_cast<int64_t>(reference & 0xFFFFFFFFu);
    const CCode* code = CodeOfIndex(index);
    if (code == nullptr || code->m_pVM == nullptr || code->m_pVM->m_pCode == nullptr) return nullptr;
    const VMBuffer* vm = code->m_pVM;
    // Walk the instructions: only the start of one may take a break word.
    for (int64_t at = 0; at < vm->m_size;) {
        if (at == offset) return reinterpret_cast<unsigned int*>(vm->m_pCode + at);
        if (at > offset) break;
        const uint32_t word = VMRead<uint32_t>(vm->m_pCode + at);
        // The minimum step of 4 guarantees progress even if a word yields a size of 0 or less. If
        // the first instruction takes 8 bytes, a request for offset 4 sees 0, then 8, which is
        // past it, and is refused.
        at += std::max(VMStepSize(word), 4);
    }
    return nullptr;
}

// Writes the full kind word, high bits included, and then a payload whose width follows from the
// type: eight bytes for real, bool and int64, four for int32, text for a string. Types that reach
// the default have no payload, so a reader must decode the kind before it can find the next value.
void Debug_WriteValue(DbgWriter& reply, const RValue& value)
{
    reply.U32(value.kind);
    switch (value.kind & 0x00FFFFFFu) {
    case VALUE_REAL:
    case VALUE_BOOL: reply.F64(value.val); break;
    case VALUE_STRING: reply.String(value.pRefString != nullptr ? value.pRefString->get() : nullptr); break;
    // These kinds hold addresses. Eight zero bytes keep the payload width without sending the
    // address out.
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT: reply.U64(0); break;
    case VALUE_INT32: reply.S32(value.v32); break;
    case VALUE_INT64: reply.U64(static_cast<uint64_t>(value.v64)); break;
    default: break;
    }
}

// --- Game structure ---------------------------------------------------------

namespace {

// The count is taken from g_TotalCodeBlocks while the records come from the linked list, so a
// reader can follow the section only as long as the two agree. The number actually written goes to
// the console.
void AddCodeBuffers(DbgWriter& reply)
{
    reply.U32(static_cast<uint32_t>(g_TotalCodeBlocks));
    int written = 0;
    for (CCode* code = g_pFirstCode; code != nullptr; code = code->m_pNext) {
        reply.U32(static_cast<uint32_t>(code->m_index));
        reply.String(code->m_pName);
        const VMBuffer* vm = code->m_pVM;
        // Code that starts inside another code's byte code (a nonzero m_subFunctionOffset) is
        // listed by index and name with length 0, so the same bytes are not sent again for each
        // sub-function.
        if (vm == nullptr || vm->m_pCode == nullptr || code->m_subFunctionOffset != 0) {
            reply.U32(0);
        } else {
            const auto n = static_cast<uint32_t>(vm->m_size);
            reply.U32(n);
            reply.Raw(vm->m_pCode, n);
            // Pads the bytes to a multiple of four while the length word keeps the true size. For
            // n = 10 two zero bytes follow, and a reader must skip 12 bytes after reading a length
            // of 10.
            for (uint32_t pad = n; pad % 4 != 0; ++pad) reply.U8(0);
        }
        ++written;
    }
    dbg_csol->Output("%d code buffers added (%d)\n", written, static_cast<int>(reply.Tell()));
}

void TraverseObjects(DbgWriter& reply)
{
    Placeholder count(reply);
    uint32_t objects = 0;
    for (int index = 0; index < g_ObjectNumber; ++index) {
        const CObjectZV* object = Object_Data(index);
        if (object == nullptr) continue;
        ++objects;
        reply.U32(static_cast<uint32_t>(object->m_index));
        // Only these three flags are let through; any other bit in m_flags stays in the runner.
        reply.U32(object->m_flags & (kObjectSolid | kObjectVisible | kObjectPersistent));
        reply.U32(static_cast<uint32_t>(object->m_spriteIndex));
        reply.U32(static_cast<uint32_t>(object->m_maskIndex));
        reply.U32(static_cast<uint32_t>(object->m_depth));
        reply.U32(static_cast<uint32_t>(object->m_parentIndex));
        reply.String(object->m_name);
        for (int type = 0; type < kObjectEventTypes; ++type) {
            const CObjectZV::EventSlots& slots = object->m_events[type];
            // Counted in a pass of its own because the count precedes the events. The test here
            // and the one in the writing loop below must stay the same, or the count and the
            // records would disagree.
            uint32_t defined = 0;
            for (int i = 0; i < slots.count; ++i)
                if (slots.events[i] != nullptr && slots.events[i]->m_pName != nullptr) ++defined;
            reply.U32(defined);
            for (int i = 0; i < slots.count; ++i) {
                const CEvent* event = slots.events[i];
                if (event == nullptr || event->m_pName == nullptr) continue;
                const CCode* code = event->m_code;
                reply.U32(static_cast<uint32_t>(i));
                reply.U32(code != nullptr ? static_cast<uint32_t>(code->m_index) : kNone);
                reply.U64(ReferenceOf(code, 0));
                reply.String(code != nullptr ? code->m_pName : nullptr);
            }
        }
    }
    count.Fill(objects);
}

void AddScripts(DbgWriter& reply)
{
    Placeholder count(reply);
    uint32_t scripts = 0;
    for (int index = 0; index < Script_Number(); ++index) {
        const CScript* script = Script_Data(index);
        if (script == nullptr) continue;
        ++scripts;
        const CCode* code = script->GetCode();
        // A script without a code object falls back on its stored index. If that is negative too,
        // the index is sent alone and neither reference follows, so a reader must check the sign
        // before reading on.
        const int codeIndex = code != nullptr ? code->m_index : script->m_codeIndex;
        reply.U32(static_cast<uint32_t>(codeIndex));
        if (codeIndex >= 0) {
            reply.U64(Debug_CodeReference(codeIndex, 0));
            // The second reference is the script's actual entry point. It differs from the first
            // only for a script that is a sub-function within a larger code.
            reply.U64(Debug_CodeReference(codeIndex, code != nullptr ? code->m_subFunctionOffset : 0));
        }
        reply.String(script->m_pName);
    }
    count.Fill(scripts);
}

void AddFunctionNames(DbgWriter& reply)
{
    reply.U32(static_cast<uint32_t>(the_numb));
    // Names go in table order without an id, so a function's position in the_functions is its
    // number for the reader.
    for (int i = 0; i < the_numb; ++i) reply.String(the_functions[i].name);
    if (!g_isOrvex) reply.U32(0);  // no registered built-in variable names are kept by name here
    auto names = [&reply](cARRAY_OF_POINTERS<char>& table, int base) {
        Placeholder count(reply);
        uint32_t n = 0;
        for (int32_t slot = 0; slot < table.m_count; ++slot) {
            if (table.m_pItems[slot] == nullptr) continue;
            reply.S32(slot + base);
            reply.String(table.m_pItems[slot]);
            ++n;
        }
        count.Fill(n);
    };
    names(g_VarNamesGlobal, 0);
    names(g_VarNamesInstance, 100000);
    reply.U32(static_cast<uint32_t>(std::max(g_numFunctionsForLocalVars, 0)));
    for (int f = 0; f < g_numFunctionsForLocalVars; ++f) {
        const VarLocalNames& function = g_localVariableNamesForFunctions[f];
        reply.String(function.pFunctionName);
        reply.U32(static_cast<uint32_t>(function.count));
        for (int j = 0; j < function.count; ++j) {
            // Local slots start again from 0 for each function, so an id such as 200000 identifies
            // a variable only together with the function it is listed under.
            reply.S32(j + 200000);
            reply.String(function.pNames != nullptr ? function.pNames[j] : nullptr);
        }
    }
    // Older-format games: the string table goes by reference 0 and empty.
    if (!g_isOrvex) {
        reply.U64(0);
        reply.U32(0);
    }
}

void AddCreationCode(DbgWriter& reply)
{
    const int rooms = Room_Number();
    reply.U32(static_cast<uint32_t>(std::max(rooms, 0)));
    for (int r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Data(r);
        reply.String(room != nullptr ? room->m_pName : Room_Name(r));
        const CCode* code = room != nullptr ? room->m_pCodeObject : nullptr;
        // Room code may not be attached to the room as an object yet still be known by its index,
        // so that is tried second. An index of -1 gives null here.
        if (code == nullptr) code = room != nullptr ? CodeOfIndex(room->m_codeIndex) : nullptr;
        if (code != nullptr) {
            reply.U32(static_cast<uint32_t>(code->m_index));
            reply.U64(ReferenceOf(code, 0));
        } else {
            // The reference is left out in this case, unlike for events and timeline moments,
            // where a 0 reference follows kNone.
            reply.U32(kNone);
        }
        Placeholder count(reply);
        uint32_t n = 0;
        if (room != nullptr && room->m_pStorage != nullptr && room->m_pStorage->hasInstances) {
            for (const QXRoomInstance& record : room->m_pStorage->instances) {
                // creationCode indexes g_ppCodeEntries directly, so both ends of the range are
                // checked first. Records with a negative id or without creation code are passed
                // over and not counted.
                if (record.id < 0 || record.creationCode < 0 || record.creationCode >= g_nCodeCurrEntry) continue;
                const CCode* instanceCode = g_ppCodeEntries[record.creationCode];
                if (instanceCode == nullptr || instanceCode->m_index == -1) continue;
                reply.U32(static_cast<uint32_t>(instanceCode->m_index));
                reply.U64(ReferenceOf(instanceCode, 0));
                reply.String(nullptr);
                reply.U32(static_cast<uint32_t>(record.id));
                ++n;
            }
        }
        count.Fill(n);
    }
}

void AddTimelineCode(DbgWriter& reply)
{
    const int timelines = TimeLine_Number();
    reply.U32(static_cast<uint32_t>(std::max(timelines, 0)));
    for (int t = 0; t < timelines; ++t) {
        reply.String(TimeLine_Name(t));
        const CTimeLine* timeline = TimeLine_Data(t);
        const int moments = timeline != nullptr ? timeline->GetCount() : 0;
        reply.U32(static_cast<uint32_t>(moments));
        for (int m = 0; m < moments; ++m) {
            reply.U32(static_cast<uint32_t>(timeline->GetStep(m)));
            const intptr_t entry = timeline->GetEvent(m);
            // An entry with its lowest bit set is not a CEvent pointer and must not be
            // dereferenced. Such a moment, like an empty one, still sends its step, with kNone and
            // a 0 reference, so that the moment count holds.
            const CCode* code = (entry & 1) == 0 && entry != 0 ? reinterpret_cast<CEvent*>(entry)->m_code : nullptr;
            reply.U32(code != nullptr ? static_cast<uint32_t>(code->m_index) : kNone);
            reply.U64(ReferenceOf(code, 0));
        }
    }
}

}  // namespace

// Writes a fixed preamble and then six sections, each led by its own tag word. No section carries
// its length in bytes, so a reader must parse each one fully to reach the next; neither the order
// nor a field can change on one side alone.
void Debug_WriteGameStructure(DbgWriter& reply)
{
    reply.U32(0x5645525Fu);
    reply.U32(6);
    reply.U32(1);
    reply.U32(0x434F4445u);
    AddCodeBuffers(reply);
    reply.U32(0x4F424A5Fu);
    TraverseObjects(reply);
    reply.U32(0x53435254u);
    AddScripts(reply);
    reply.U32(0x46554E43u);
    AddFunctionNames(reply);
    reply.U32(0x43434F44u);
    AddCreationCode(reply);
    reply.U32(0x544D4C4Eu);
    AddTimelineCode(reply);
}

// --- Instances --------------------------------------------------------------

namespace {

// The record is a fixed run of fields without tags or lengths, so an added, dropped or resized
// field shifts everything after it. Only the layer, which depends on g_isOrvex, and the closing
// variable list vary. Both Debug_GetInstances and Debug_WriteRuntimeState send it.
void WriteInstanceRecord(DbgWriter& reply, CInstance* inst)
{
    reply.U32(static_cast<uint32_t>(inst->i_id));
    reply.U32(static_cast<uint32_t>(inst->i_objindex));
    for (float v : {inst->i_x, inst->i_y, inst->i_direction, inst->i_friction, inst->i_gravity, inst->i_gravitydir,
                    inst->i_hspeed, inst->i_vspeed, inst->i_speed, inst->i_xprevious, inst->i_yprevious})
        reply.F32(v);
    reply.U32(static_cast<uint32_t>(inst->i_spriteindex));
    reply.F32(inst->i_imagealpha);
    reply.F32(inst->i_imageangle);
    reply.U32(inst->i_imageblend);
    reply.F32(inst->i_imageindex);
    // The sprite index may name no sprite, so existence is tested before the data is fetched. The
    // null result is used again below, where the scaled size and origin become zeros.
    const CSprite* sprite = Sprite_Exists(inst->i_spriteindex) ? Sprite_Data(inst->i_spriteindex) : nullptr;
    reply.U32(sprite != nullptr ? static_cast<uint32_t>(sprite->m_numb) : 0);
    reply.F32(inst->i_imagespeed);
    reply.F32(inst->i_imagescalex);
    reply.F32(inst->i_imagescaley);
    // The record has room for twelve alarms whatever kAlarmCount is. Slots past it go out as -1;
    // with a count of 10, slots 10 and 11 would.
    for (int a = 0; a < 12; ++a) reply.U32(static_cast<uint32_t>(a < CInstance::kAlarmCount ? inst->i_timer[a] : -1));
    reply.U32(static_cast<uint32_t>(inst->i_pathindex));
    reply.F32(inst->i_pathposition);
    reply.F32(inst->i_pathpositionprevious);
    reply.U32(static_cast<uint32_t>(inst->i_pathend));
    for (float v : {inst->i_pathscale, inst->i_pathspeed, inst->i_pathorientation, inst->i_xstart, inst->i_ystart})
        reply.F32(v);
    reply.U32(inst->i_persistent);
    reply.F32(inst->i_depth);
    reply.U32(inst->i_visible);
    reply.S32(inst->i_maskindex);
    reply.U32(inst->i_solid);
    // The box is refreshed only when marked dirty, and this must come before the edges are written
    // or they would be out of date. It is also why the instance can't be const here.
    if (inst->i_bboxdirty) inst->Compute_BoundingBox(true);
    reply.S32(inst->i_bbox.top);
    reply.S32(inst->i_bbox.bottom);
    reply.S32(inst->i_bbox.left);
    reply.S32(inst->i_bbox.right);
    if (sprite != nullptr) {
        // Sizes and origin are scaled and keep the sign of the scale: a sprite 32 wide at an x
        // scale of -2 is reported as -64.
        reply.F32(static_cast<float>(sprite->m_width) * inst->i_imagescalex);
        reply.F32(static_cast<float>(sprite->m_height) * inst->i_imagescaley);
        reply.F32(static_cast<float>(sprite->m_xorigin) * inst->i_imagescalex);
        reply.F32(static_cast<float>(sprite->m_yorigin) * inst->i_imagescaley);
    } else {
        for (int i = 0; i < 4; ++i) reply.F32(0.0f);
    }
    // No instance carries a physics body here: the nineteen physics fields
    // are zeros of their widths (u32 u32, 9 f32, u32, 2 f32, u32 u32, 2 f32, u32).
    reply.U32(0);
    reply.U32(0);
    for (int i = 0; i < 9; ++i) reply.F32(0.0f);
    reply.U32(0);
    reply.F32(0.0f);
    reply.F32(0.0f);
    reply.U32(0);
    reply.U32(0);
    reply.F32(0.0f);
    reply.F32(0.0f);
    reply.U32(0);
    reply.U32(static_cast<uint32_t>(inst->i_timelineindex));
    reply.U32(inst->i_timelinerunning);
    reply.F32(inst->i_timelinespeed);
    reply.F32(inst->i_timelineposition);
    reply.U32(inst->i_timelineloop);
    if (g_isOrvex) reply.F32(static_cast<float>(inst->i_layer));
    WriteVariableList(reply, inst, true, kInstanceVariableBase);
}

}  // namespace

void Debug_GetInstances(DbgWriter& reply, DbgReader& request)
{
    const uint32_t n = request.U32();
    reply.U32(n);
    // The count comes from the request, so the loop also stops as soon as the reader goes bad. A
    // huge count in a short request ends where its data ends.
    for (uint32_t i = 0; i < n && !request.bad; ++i) {
        const uint32_t id = request.U32();
        if (request.bad) break;
        reply.U32(id);
        CInstance* inst = CInstance::ms_ID2Instance.Find(static_cast<int>(id));
        // An instance that is still in the id table but already marked is answered like one that
        // does not exist.
        if (inst == nullptr || inst->i_marked) {
            reply.U32(0);
            continue;
        }
        reply.U32(1);
        WriteInstanceRecord(reply, inst);
    }
}

// Objects and arrays were named by their address; the link takes no
// addresses, so every such request is answered as naming nothing.
void Debug_GetObjects(DbgWriter& reply, DbgReader& request)
{
    const uint32_t n = request.U32();
    reply.U32(n);
    for (uint32_t i = 0; i < n && !request.bad; ++i) {
        const uint64_t address = request.U64();
        reply.U64(address);
        reply.U32(0);
    }
}

void Debug_GetArrays(DbgWriter& reply, DbgReader& request)
{
    const uint32_t n = request.U32();
    reply.U32(n);
    for (uint32_t i = 0; i < n && !request.bad; ++i) {
        const uint64_t address = request.U64();
        // Read and dropped: the value is not used, but skipping the read would make the next
        // address start four bytes early.
        request.S32();
        reply.U64(address);
        reply.U32(0);
        reply.U32(0);
        reply.U32(0);
    }
}

// Watches come as compiled code to run; the link runs no code from the
// debugger, so each watch answers "Unable to evaluate".
void Debug_GetWatches(DbgWriter& reply, DbgReader& request)
{
    // Although nothing in a watch is used apart from its id, all of it has to be read, because its
    // parts vary in length and the next watch begins right after them.
    const uint32_t n = request.U32();
    reply.U32(n);
    for (uint32_t i = 0; i < n && !request.bad; ++i) {
        const uint32_t id = request.U32();
        request.String();
        const uint32_t codeLength = request.U32();
        // Compares with the bytes that are left instead of adding codeLength to the position, so a
        // length near the 32-bit maximum can't wrap round and pass.
        if (request.bad || request.length - request.at < codeLength) {
            request.bad = true;
            break;
        }
        request.at += codeLength;
        for (int table = 0; table < 2 && !request.bad; ++table) {
            const uint32_t entries = request.U32();
            for (uint32_t e = 0; e < entries && !request.bad; ++e) {
                request.String();
                const uint32_t positions = request.U32();
                for (uint32_t p = 0; p < positions && !request.bad; ++p) request.U32();
            }
        }
        const uint32_t strings = request.U32();
        for (uint32_t s = 0; s < strings && !request.bad; ++s) request.String();
        const uint32_t stringPositions = request.U32();
        for (uint32_t p = 0; p < stringPositions && !request.bad; ++p) request.U32();
        // The answer is written only once the whole watch has been read, so a truncated one gets
        // none.
        if (request.bad) break;
        reply.U32(id);
        reply.U32(VALUE_STRING);
        reply.String("Unable to evaluate");
    }
}

// --- Data structures --------------------------------------------------------

void Debug_GetStructures(DbgWriter& reply, DbgReader& request)
{
    const uint32_t n = request.U32();
    reply.U32(n);
    for (uint32_t i = 0; i < n && !request.bad; ++i) {
        const uint32_t kind = request.U32();
        const int id = static_cast<int>(request.U32());
        const int32_t first = request.S32();
        if (request.bad) break;
        reply.U32(kind);
        reply.U32(static_cast<uint32_t>(id));
        reply.U32(static_cast<uint32_t>(std::max(first, 0)));
        int start = 0;
        int count = 0;
        // In each case, continue moves on to the next requested item once the structure has been
        // written, while break leaves the switch and reaches the kNone below it. A new kind must
        // end in continue on success, or kNone would follow its data.
        switch (kind) {
        case 0:
            if (const CDS_List* list = DsLists().Get(id)) {
                WriteStructureElements(reply, list->Size(), first, start, count);
                for (int e = 0; e < count; ++e) Debug_WriteValue(reply, *list->GetValue(start + e));
                continue;
            }
            break;
        case 1: {
            // The lock lasts for the whole case, so the size written first and the entries visited
            // afterwards belong to the same state of the map.
            DS_AutoMutex lock;
            if (const CDS_Map* map = DsMaps().Get(id)) {
                WriteStructureElements(reply, map->Size(), first, start, count);
                int position = 0;
                int sent = 0;
                map->ForEach([&](const MapStore& entry) {
                    // ForEach visits the whole map, so the range is cut out by counting. With
                    // start 100 and count 20, entries 0 to 99 are passed over, 100 to 119 are sent
                    // and the rest is ignored. The position counted here is also the index
                    // Debug_PokeStructure takes for a map.
                    if (position++ < start || sent >= count) return;
                    Debug_WriteValue(reply, entry.key);
                    Debug_WriteValue(reply, entry.value);
                    ++sent;
                });
                continue;
            }
            break;
        }
        case 2:
            if (const CDS_Stack* stack = DsStacks().Get(id)) {
                WriteStructureElements(reply, stack->Size(), first, start, count);
                // Sends the stack from the top down: with five cells, element 0 is cell 4 and
                // element 4 is cell 0.
                for (int e = 0; e < count; ++e) Debug_WriteValue(reply, stack->Cells()[stack->Size() - 1 - (start + e)]);
                continue;
            }
            break;
        case 3:
            if (const CDS_Queue* queue = DsQueues().Get(id)) {
                WriteStructureElements(reply, queue->Size(), first, start, count);
                for (int e = 0; e < count; ++e) Debug_WriteValue(reply, *queue->At(start + e));
                continue;
            }
            break;
        case 4:
            if (const CDS_Priority* priority = DsPriorities().Get(id)) {
                WriteStructureElements(reply, priority->Size(), first, start, count);
                for (int e = 0; e < count; ++e) {
                    Debug_WriteValue(reply, *priority->ValueAt(start + e));
                    const RValue* p = priority->PriorityAt(start + e);
                    // The priority goes as a bare 64-bit float without a kind word, unlike the
                    // value before it, so each element is a tagged value followed by eight plain
                    // bytes.
                    reply.F64(REAL_RValue_Ex(p));
                }
                continue;
            }
            break;
        case 5:
            if (CDS_Grid* grid = DsGrids().Get(id)) {
                const int width = grid->Width();
                const int height = grid->Height();
                int columnFirst = 0;
                int columns = 0;
                // For a grid, first picks a column, not an element. Negative asks for everything:
                // 20 by 20 is 400 cells and is sent, 21 by 20 is 420 and sends no column. A first
                // at or past the width also sends none. The dimensions are written in each case.
                if (first < 0) {
                    columns = width * height <= kMaxGridCells ? width : 0;
                } else if (first < width) {
                    columnFirst = first;
                    columns = 1;
                }
                reply.U32(static_cast<uint32_t>(width * height));
                reply.U32(static_cast<uint32_t>(columns * height));
                reply.U32(static_cast<uint32_t>(width));
                reply.U32(static_cast<uint32_t>(height));
                reply.U32(static_cast<uint32_t>(columns));
                // Cells go column by column, so with height 3 the fourth value sent is the top
                // cell of the second column.
                for (int x = columnFirst; x < columnFirst + columns; ++x)
                    for (int y = 0; y < height; ++y) Debug_WriteValue(reply, *grid->Cell(x, y));
                continue;
            }
            break;
        default: break;
        }
        // Reached only through a break above, for an unknown kind or an id that names no
        // structure. It takes the place of the size.
        reply.U32(kNone);
    }
}

// Replaces one existing element and answers 1 if it was stored, 0 otherwise. Lists, maps and grids
// can be changed; stacks, queues and priority queues can be read through Debug_GetStructures but
// answer 0 here. The row is read for each kind, though only a grid uses it.
void Debug_PokeStructure(DbgWriter& reply, DbgReader& request)
{
    const uint32_t kind = request.U32();
    const int id = static_cast<int>(request.U32());
    const auto index = static_cast<int32_t>(request.U32());
    const auto row = static_cast<int32_t>(request.U32());
    const uint32_t type = request.U32();
    RValue value{};
    if (type == 1) {
        const std::string text = request.String();
        QXCreateString(&value, text.c_str());
    } else {
        value.kind = VALUE_REAL;
        value.val = request.F64();
    }
    bool stored = false;
    // A request that ran short may have left a partly read value, so nothing is stored then. The
    // reply is still written, as 0.
    if (!request.bad) {
        switch (kind) {
        case 0:
            // The index must lie within the present size, so a poke can replace an element but
            // never make the list longer.
            if (CDS_List* list = DsLists().Get(id); list != nullptr && index >= 0 && index < list->Size()) {
                list->Replace(index, &value);
                stored = true;
            }
            break;
        case 1: {
            DS_AutoMutex lock;
            if (CDS_Map* map = DsMaps().Get(id); map != nullptr && index >= 0 && index < map->Size()) {
                int position = 0;
                // Finds the entry by its position in the traversal and changes only the value; the
                // key stays. The position is good only while the map is unchanged since the
                // debugger listed it.
                map->ForEach([&](MapStore& entry) {
                    if (position++ != index) return;
                    DsStore(&entry.value, &value);
                    stored = true;
                });
            }
            break;
        }
        case 5:
            if (CDS_Grid* grid = DsGrids().Get(id); grid != nullptr && grid->Inside(index, row)) {
                grid->Set(index, row, &value);
                stored = true;
            }
            break;
        default: break;
        }
    }
    // Runs on each path, including a bad request and an unknown kind, because a string value was
    // already created above.
    FREE_RValue(&value);
    reply.U32(stored ? 1 : 0);
}

// --- Buffers and textures ---------------------------------------------------

void Debug_GetBuffers(DbgWriter& reply, DbgReader& request)
{
    const int32_t n = request.S32();
    reply.U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n && !request.bad; ++i) {
        const int32_t id = request.S32();
        // Only the low 24 bits give the offset in KiB; the top byte is dropped.
        const uint32_t kib = request.U32() & 0x00FFFFFFu;
        if (request.bad) break;
        reply.U32(static_cast<uint32_t>(id));
        const IBuffer* buffer = GetIBuffer(id);
        if (buffer == nullptr || buffer->Data() == nullptr) {
            reply.U32(kNone);
            continue;
        }
        const int64_t size = buffer->Size();
        // Widened before multiplying, since the largest 24-bit KiB value times 1024 does not fit
        // in 32 bits.
        int64_t start = (static_cast<int64_t>(kib) * 1024) & ~int64_t{255};
        // An offset past the end falls back to the last 1024-byte block. For a size of 2500, KiB 3
        // asks for 3072; the start becomes 2499 / 1024 * 1024 = 2048, and 452 bytes follow. An
        // empty buffer gives start 0 and length 0.
        if (start >= size) start = std::max<int64_t>(0, ((size - 1) / 1024) * 1024);
        const int64_t length = std::clamp<int64_t>(size - start, 0, kMaxBufferBytes);
        reply.U32(static_cast<uint32_t>(size));
        reply.U32(static_cast<uint32_t>(buffer->Format()));
        reply.U32(static_cast<uint32_t>(buffer->Alignment()));
        reply.U32(static_cast<uint32_t>(buffer->Tell()));
        reply.U32(static_cast<uint32_t>(start));
        reply.U32(static_cast<uint32_t>(length));
        reply.Raw(buffer->Data() + start, static_cast<size_t>(length));
    }
}

namespace {

// One item of the texture reply: a surface (by surface id) or a texture
// (by texture id) read back whole; s32 -1 when the id names nothing, the
// graphics device is not ready or the pixels cannot be read.
void WriteTexture(DbgWriter& reply, int id, bool surface, uint64_t& budget)
{
    // An unknown surface id leaves the width and height at 0. The size is then 0 and the item
    // answers -1, even if a texture happens to have the same number.
    int textureId = id;
    int surfaceId = -1;
    int width = 0;
    int height = 0;
    if (surface) {
        const RSurface* record = GR_Surface_Get(id);
        if (record != nullptr) {
            textureId = record->texture;
            surfaceId = id;
            width = record->width;
            height = record->height;
        }
    } else if (const TexTableEntry* entry = GR_Texture_Get_Entry(id)) {
        width = entry->width;
        height = entry->height;
    }
    Texture* texture = g_GraphicsInitialised ? GR_Texture_Get(textureId) : nullptr;
    // Four bytes per pixel, worked out in 64 bits so that large sides don't overflow: 256 by 128
    // gives 131072. Negative sides count as 0, as the unsigned cast would turn them into huge
    // numbers.
    const uint64_t size = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4;
    uint8_t* pixels = nullptr;
    if (texture != nullptr && size > 0 && size <= budget)
        pixels = surface ? Graphics::Surface_GrabRect(texture, 0, 0, width, height)
                         : Graphics::Texture_GrabRect(texture, 0, 0, width, height);
    if (pixels == nullptr) {
        reply.S32(-1);
        return;
    }
    // Charged only after a successful read, so an item that fails or is too large leaves the
    // budget for smaller ones after it. The check above keeps the subtraction from going below
    // zero.
    budget -= size;
    reply.S32(textureId);
    reply.S32(surfaceId);
    reply.U32(static_cast<uint32_t>(width));
    reply.U32(static_cast<uint32_t>(height));
    reply.U32(static_cast<uint32_t>(size));
    reply.Raw(pixels, static_cast<size_t>(size));
    // The grabbed pixels belong to this function, so they are freed here, after they have been
    // written to the reply.
    MemoryManager::Free(pixels);
}

}  // namespace

void Debug_GetTextures(DbgWriter& reply, DbgReader& request)
{
    const int32_t n = request.S32();
    reply.U32(static_cast<uint32_t>(std::max(n, 0)));
    // One budget is shared by all items of the request. At 1920 by 1080 an item takes 8294400
    // bytes, so 32 of them fit and the 33rd answers -1.
    uint64_t budget = kMaxTextureReplyBytes;
    for (int32_t i = 0; i < n && !request.bad; ++i) {
        const uint32_t id = request.U32();
        const uint32_t kind = request.U32();
        if (request.bad) break;
        WriteTexture(reply, static_cast<int>(id), kind == 0, budget);
    }
}

// --- Runtime state ----------------------------------------------------------

namespace {

void WriteStructureCounts(DbgWriter& reply)
{
    // The order here is lists, stacks, maps, queues, priority queues, grids. It is not the order
    // of the kind numbers in Debug_GetStructures, where maps are 1 and stacks 2.
    reply.U32(static_cast<uint32_t>(DsLists().Used()));
    reply.U32(static_cast<uint32_t>(DsStacks().Used()));
    {
        DS_AutoMutex lock;
        reply.U32(static_cast<uint32_t>(DsMaps().Used()));
    }
    reply.U32(static_cast<uint32_t>(DsQueues().Used()));
    reply.U32(static_cast<uint32_t>(DsPriorities().Used()));
    reply.U32(static_cast<uint32_t>(DsGrids().Used()));
}

void WriteInstanceIds(DbgWriter& reply, bool write)
{
    Placeholder count(reply);
    // Without a current room, or when the list is not wanted, the placeholder's 0 stands as the
    // whole section.
    if (!write || Run_Room == nullptr) return;
    uint32_t n = 0;
    for (CInstance* inst = Run_Room->m_Active.m_pFirst; inst != nullptr; inst = inst->i_next) {
        reply.U32(static_cast<uint32_t>(inst->i_id));
        reply.U32(static_cast<uint32_t>(inst->i_objindex));
        ++n;
    }
    count.Fill(n);
}

}  // namespace

namespace {

// The arguments of an activation: the count, then the values as they lie
// (at any 4-byte position, so read by copy).
void WriteArguments(DbgWriter& reply, const uint8_t* arguments, int count)
{
    // Saved arguments may be missing; a null pointer or a negative count is sent as no arguments,
    // which also keeps the cast below from producing a huge count.
    if (arguments == nullptr || count < 0) count = 0;
    reply.U32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        RValue value;
        // A bytewise copy takes no reference of its own, so a string or array in it must not be
        // released here.
        std::memcpy(&value, arguments + static_cast<size_t>(i) * sizeof(RValue), sizeof value);
        Debug_WriteValue(reply, value);
    }
}

// Tests that a whole block fits, not just its first byte: with 16 bytes left before the end of the
// stack, a 32-byte record is refused. The null tests come first because the pointer comparison
// needs a real stack.
bool InStack(const VMExec* frame, const uint8_t* at, size_t bytes)
{
    return frame->m_pStack != nullptr && at != nullptr && at >= frame->m_pStack &&
           static_cast<size_t>(frame->m_pStack + frame->m_stackSize - at) >= bytes;
}

// Both kinds of activation found by WriteCallStack go through here, so they share one layout and a
// reader need not know which kind it has.
void WriteCallRecord(DbgWriter& reply, const VMBuffer* buffer, int32_t position, QXObjectBase* self,
                     QXObjectBase* other, const uint8_t* arguments, int argumentCount, const QXObjectBase* locals)
{
    reply.U64(ReferenceOfBuffer(buffer));
    reply.U32(static_cast<uint32_t>(position));
    reply.U32(IdOf(self));
    reply.U32(IdOf(other));
    WriteArguments(reply, arguments, argumentCount);
    WriteVariableList(reply, locals, true, kLocalVariableBase);
}

// The activations under the running one: per interpreter frame, from the
// newest run to the oldest, the frame's own activation (for all but the
// newest, whose fields head the runtime state) and then the callers whose
// records lie on its value stack.
void WriteCallStack(DbgWriter& reply, const VMExec* current, bool write)
{
    if (!write) {
        // When present, the section starts with the argument count of the running activation, so
        // this value in its place tells a reader that the section was left out.
        reply.U32(kNone);
        return;
    }
    WriteArguments(reply, reinterpret_cast<const uint8_t*>(Argument), g_ArgumentCount);
    Placeholder count(reply);
    uint32_t n = 0;
    const VMExec* newer = nullptr;
    // newer trails one step behind frame, because the arguments of a suspended frame are kept in
    // the run that interrupted it. On the first pass it is null, and the running activation is not
    // written again.
    for (const VMExec* frame = current; frame != nullptr; newer = frame, frame = frame->m_pCaller) {
        if (newer != nullptr) {
            // Its arguments were put aside when the newer run began.
            WriteCallRecord(reply, frame->m_pBuffer, frame->m_pc, frame->m_pSelf, frame->m_pOther,
                            reinterpret_cast<const uint8_t*>(newer->m_pSavedArgument), newer->m_savedArgumentCount,
                            frame->m_pLocals);
            ++n;
        }
        const uint8_t* at = frame->m_pFrameRecord;
        // Following the records ends at the one without a caller buffer, at a position outside the
        // stack, or after 100 steps. The step limit also ends a chain of distances that leads back
        // to itself.
        for (int depth = 0; depth < kMaxNestedCalls && InStack(frame, at, sizeof(VMFrameRecord)); ++depth) {
            VMFrameRecord record;
            std::memcpy(&record, at, sizeof record);
            if (record.m_pCallerBuffer == nullptr) break;  // the run's first record
            const uint8_t* arguments = frame->FromEnd(record.m_callerArgumentDistance);
            int argumentCount = record.m_callerArgumentCount;
            // The negative test must come before the multiplication, where the cast would make the
            // count huge. If the arguments don't fit in the stack, the record is still sent, with
            // none.
            if (argumentCount < 0 || !InStack(frame, arguments, static_cast<size_t>(argumentCount) * sizeof(RValue)))
                argumentCount = 0;
            WriteCallRecord(reply, record.m_pCallerBuffer, record.m_callerPC, record.m_pCallerSelf,
                            record.m_pCallerOther, arguments, argumentCount, record.m_pCallerLocals);
            ++n;
            at = frame->FromEnd(record.m_callerRecordDistance);
        }
    }
    count.Fill(n);
}

void WriteRenderStates(DbgWriter& reply, bool write)
{
    if (!write) {
        reply.U32(0);
        return;
    }
    uint32_t states[RenderStateManager::kDumpWords] = {};
    g_States.WriteStatesToBuffer(states, sizeof states);
    // The 3 covers the colour, the alpha and the 3D flag written after the dump. A further word
    // needs this number raised with it.
    reply.U32(RenderStateManager::kDumpWords + 3);
    for (const uint32_t state : states) reply.U32(state);
    reply.U32(Draw_Color);
    reply.U32(static_cast<uint32_t>(Draw_Alpha));
    reply.U32(GR_3DMode ? 1 : 0);
}

void WriteSurfaceIds(DbgWriter& reply, bool write)
{
    if (!write) {
        reply.U32(0);
        return;
    }
    int32_t textures = 0;
    for (const auto& entry : tex_textures)
        if (entry != nullptr && entry->inUse && entry->texture != nullptr) ++textures;
    reply.S32(textures);
    // With no live texture the section is just this 0, the same as when it was not asked for. The
    // application surface and the surface ids follow only after a count above 0.
    if (textures == 0) return;
    reply.S32(g_ApplicationSurface);
    // The first call, with no room to fill, is used for the number of ids alone; the second fills
    // the vector sized by it.
    std::vector<int> ids(static_cast<size_t>(GR_Surface_Ids(nullptr, 0)));
    GR_Surface_Ids(ids.data(), static_cast<int>(ids.size()));
    reply.U32(static_cast<uint32_t>(ids.size()));
    for (const int id : ids) reply.U32(static_cast<uint32_t>(id));
}

}  // namespace

// The short form of the state: globals under flag 8, instance ids under flag 1 and the structure
// counts in any case. A part that is switched off still writes its 0 count, so the layout stays
// the same for all flags.
void Debug_WriteRuntimeStateRealtime(DbgWriter& reply, int32_t flags)
{
    WriteVariableList(reply, g_pGlobal, (flags & 8) != 0, 0);
    WriteStructureCounts(reply);
    WriteInstanceIds(reply, (flags & 1) != 0);
}

// Each flag bit adds one part: 1 instance ids, 2 render states, 4 surfaces, 8 globals, 16 locals,
// 32 the full record of self, 64 the call stack. Flags of 24 thus send globals and locals. The
// order of the parts never depends on the flags, and a part left out still writes its empty mark.
void Debug_WriteRuntimeState(DbgWriter& reply, int32_t flags)
{
    if (const VMExec* frame = g_pCurrentExec; frame != nullptr && frame->m_pCode != nullptr) {
        reply.U64(ReferenceOfBuffer(frame->m_pBuffer));
        reply.U32(static_cast<uint32_t>(frame->m_pc));
        reply.U32(IdOf(frame->m_pSelf));
        reply.U32(IdOf(frame->m_pOther));
        WriteVariableList(reply, frame->m_pLocals, (flags & 16) != 0, kLocalVariableBase);
        // The record is sent only if self is an instance and flag 32 is set; the 1 or 0 written
        // here tells a reader whether it follows.
        if (CInstance* self = InstanceOf(frame->m_pSelf); self != nullptr && (flags & 32) != 0) {
            reply.U32(1);
            WriteInstanceRecord(reply, self);
        } else {
            reply.U32(0);
        }
        WriteCallStack(reply, frame, (flags & 64) != 0);
    } else {
        // With no code running, this one value replaces the position, self, other, locals, self
        // record and call stack together. A reader that finds all bits set goes straight on to the
        // globals.
        reply.U64(~uint64_t{0});
    }
    WriteVariableList(reply, g_pGlobal, (flags & 8) != 0, 0);
    Debug_WriteOutput(reply);
    WriteStructureCounts(reply);
    WriteInstanceIds(reply, (flags & 1) != 0);
    WriteRenderStates(reply, (flags & 2) != 0);
    WriteSurfaceIds(reply, (flags & 4) != 0);
    Debug_WriteErrorMessage(reply);
}
