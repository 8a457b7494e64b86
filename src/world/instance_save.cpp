// The instance record of saved games: 64 fields in a fixed order, then the
// instance's variable slots. Reading distrusts the record: the buffer may
// end anywhere, and a variable count may not claim more values than the
// bytes left can hold.
#include <cstdio>

#include "code/variable_access.h"
#include "data/buffer.h"
#include "data/buffer_record.h"
#include "value/console.h"
#include "value/rvalue.h"
#include "value/variable_count.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// The smallest saved value is its kind word alone.
constexpr int kMinValueBytes = 4;


}  // namespace

void CInstance::Serialise(IBuffer* buffer)
{
    if (i_bboxdirty) Compute_BoundingBox(true);
    Record_WriteS32(buffer, i_id);
    Record_WriteFlag(buffer, i_deactivated != 0);
    Record_WriteS32(buffer, i_objindex);
    Record_WriteS32(buffer, i_spriteindex);
    for (float v : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
        Record_WriteF32(buffer, v);
    Record_WriteU32(buffer, i_imageblend);
    Record_WriteS32(buffer, i_maskindex);
    Record_WriteF32(buffer, i_depth);
    Record_WriteFlag(buffer, i_precise != 0);
    for (float v : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                    i_gravitydir, i_gravity, i_hspeed, i_vspeed})
        Record_WriteF32(buffer, v);
    for (int32_t v : {i_bbox.left, i_bbox.right, i_bbox.top, i_bbox.bottom}) Record_WriteS32(buffer, v);
    for (uint8_t v : {i_visible, i_solid, i_persistent}) Record_WriteFlag(buffer, v != 0);
    for (int32_t v : i_timer) Record_WriteS32(buffer, v);
    Record_WriteFlag(buffer, i_marked != 0);
    Record_WriteS32(buffer, i_pathindex);
    for (float v : {i_pathposition, i_pathpositionprevious, i_pathspeed, i_pathscale, i_pathorientation})
        Record_WriteF32(buffer, v);
    Record_WriteS32(buffer, i_pathend);
    Record_WriteF32(buffer, i_pathxstart);
    Record_WriteF32(buffer, i_pathystart);
    Record_WriteS32(buffer, i_timelineindex);
    for (float v : {i_timelineprevposition, i_timelineposition, i_timelinespeed}) Record_WriteF32(buffer, v);
    for (uint8_t v : {i_timelinerunning, i_timelineloop, i_outsideroom}) Record_WriteFlag(buffer, v != 0);
    Record_WriteS32(buffer, i_layer);
    if (m_slotCount == 0) return;
    const int count = g_nInstanceVariables;
    Record_WriteS32(buffer, count);
    for (int i = 0; i < count; ++i) {
        const RValue* slot = Variable_SlotValue(this, i);
        if (slot != nullptr) {
            slot->Serialise(buffer);
        } else {
            RValue unset;
            unset.val = 0.0;
            unset.flags = 0;
            unset.kind = VALUE_UNSET;
            unset.Serialise(buffer);
        }
    }
}

bool CInstance::DeSerialise(IBuffer* buffer, bool inCurrentRoom)
{
    bool ok = Record_ReadS32(buffer, &i_id);
    bool flag = false;
    ok = ok && Record_ReadFlag(buffer, &flag);
    i_deactivated = flag ? 1 : 0;
    int32_t object = 0;
    ok = ok && Record_ReadS32(buffer, &object);
    if (!ok) return false;
    // An instance of an object the game does not have cannot run: the
    // record is damaged or from another game.
    if (Object_Data(object) == nullptr) {
        std::fprintf(stderr, "Saved game: instance %d names object %d, which the game does not have.\n", i_id,
                     object);
        return false;
    }
    // The instance was made in no object's list: dropping the object first
    // spares SetObjectIndex a search through the object's whole list.
    i_object = nullptr;
    SetObjectIndex(object, !i_deactivated && inCurrentRoom);

    auto readFlag = [&](uint8_t* field) {
        bool v = false;
        ok = ok && Record_ReadFlag(buffer, &v);
        *field = v ? 1 : 0;
    };
    ok = ok && Record_ReadS32(buffer, &i_spriteindex);
    for (float* v : {&i_imageindex, &i_imagespeed, &i_imagescalex, &i_imagescaley, &i_imageangle, &i_imagealpha})
        ok = ok && Record_ReadF32(buffer, v);
    ok = ok && Record_ReadU32(buffer, &i_imageblend);
    ok = ok && Record_ReadS32(buffer, &i_maskindex);
    ok = ok && Record_ReadF32(buffer, &i_depth);
    readFlag(&i_precise);
    for (float* v : {&i_x, &i_y, &i_xstart, &i_ystart, &i_xprevious, &i_yprevious, &i_direction, &i_speed,
                     &i_friction, &i_gravitydir, &i_gravity, &i_hspeed, &i_vspeed})
        ok = ok && Record_ReadF32(buffer, v);
    for (int32_t* v : {&i_bbox.left, &i_bbox.right, &i_bbox.top, &i_bbox.bottom}) ok = ok && Record_ReadS32(buffer, v);
    for (uint8_t* v : {&i_visible, &i_solid, &i_persistent}) readFlag(v);
    for (int32_t& v : i_timer) ok = ok && Record_ReadS32(buffer, &v);
    readFlag(&i_marked);
    ok = ok && Record_ReadS32(buffer, &i_pathindex);
    for (float* v : {&i_pathposition, &i_pathpositionprevious, &i_pathspeed, &i_pathscale, &i_pathorientation})
        ok = ok && Record_ReadF32(buffer, v);
    ok = ok && Record_ReadS32(buffer, &i_pathend);
    ok = ok && Record_ReadF32(buffer, &i_pathxstart);
    ok = ok && Record_ReadF32(buffer, &i_pathystart);
    ok = ok && Record_ReadS32(buffer, &i_timelineindex);
    for (float* v : {&i_timelineprevposition, &i_timelineposition, &i_timelinespeed})
        ok = ok && Record_ReadF32(buffer, v);
    for (uint8_t* v : {&i_timelinerunning, &i_timelineloop, &i_outsideroom}) readFlag(v);
    ok = ok && Record_ReadS32(buffer, &i_layer);
    // The fields were written without their setters; the box is worked out
    // again on first use.
    MarkBoxDirty();
    if (!ok) return false;
    if (m_slotCount == 0) return true;

    int32_t count = 0;
    if (!Record_ReadCount(buffer, &count, kMinValueBytes)) return false;
    if (count != g_nInstanceVariables)
        dbg_csol->Output("%s", "WARNING! game_load variable mismatch - unpredictable results!\n");
    for (int32_t i = 0; i < count; ++i) {
        // Values for slots this instance cannot hold are read and dropped,
        // so the buffer stays in step.
        RValue* slot = i < g_nInstanceVariables ? Variable_SlotValue(this, i) : nullptr;
        RValue dropped;
        dropped.val = 0.0;
        dropped.flags = 0;
        dropped.kind = VALUE_UNSET;
        RValue* target = slot != nullptr ? slot : &dropped;
        const bool read = target->DeSerialise(buffer);
        if (target == &dropped) FREE_RValue(&dropped);
        if (!read) return false;
    }
    return true;
}
