// With-blocks: byte code's DoPushEnv/DoPopEnv and the with-iterators of
// compiled game code. Both pick the instances of a target by the same rules.
//
// Byte code keeps a block's state in a with-record on the value stack, of
// 8-byte entries, the first at the stack top:
//   single form {0, saved other, saved self}
//   pair form   {next instance, 0, saved other, saved self}
//   list form   {-1, cursor, instance array, saved other, saved self}
// An instance array (memory manager) holds a null entry followed by
// instances; the cursor points one entry past the next one to visit, and
// visiting goes from the array's end back to the null entry.
#include <cstdint>

#include "code/error.h"
#include "code/handled_list.h"
#include "code/vm_exec.h"
#include "code/vm_handlers.h"
#include "code/with_iterator.h"
#include "room/room.h"
#include "value/memory_manager.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

constexpr int kEntryBytes = 8;
constexpr int64_t kSingleMark = 0;
constexpr int64_t kListMark = -1;
constexpr uint32_t kLeavingForm = 0xF0;
constexpr uint32_t kObjectTargetFlag = 1u << 23;

// Special targets.
constexpr int kTargetSelf = -1;
constexpr int kTargetOther = -2;
constexpr int kTargetAll = -3;
constexpr int kTargetNoone = -4;
constexpr int kTargetGlobal = -5;
constexpr int kTargetSelfToo = -6;
constexpr int kTargetLocal = -7;
constexpr int kFirstInstanceId = 100000;

bool Live(const CInstance* instance)
{
    return instance != nullptr && !instance->i_marked && !instance->i_deactivated;
}

QXObjectBase** NewArray(int entries)
{
    return static_cast<QXObjectBase**>(
        MemoryManager::Alloc(sizeof(QXObjectBase*) * static_cast<size_t>(entries), __FILE__, __LINE__, true));
}

// The live instance with that id, or null.
CInstance* LiveInstance(int id)
{
    CInstance* instance = CInstance::ms_ID2Instance.Find(static_cast<uint32_t>(id));
    return Live(instance) ? instance : nullptr;
}

// Gathers the live instances of an object in the handled-instance list, each
// once: those of its instance list (its own and its descendants'), then
// those being changed to another object, then those being activated or
// deactivated. Answers how many.
int CollectObjectInstances(CObjectZV* object)
{
    ClearHandledContainer();
    AddActiveInstances(object);
    AddChangingInstances(object);
    AddDeactivatingInstances(object);
    return CountInstances();
}

// The room's live instances, in room order.
int CountRoomInstances()
{
    int count = 0;
    if (Run_Room == nullptr) return 0;
    for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr; i = i->i_next)
        if (Live(i)) ++count;
    return count;
}

// Fills an array of count entries with a null entry and the first count - 1
// live instances of the room; answers the last live one.
QXObjectBase* FillRoomArray(QXObjectBase** array, int count)
{
    QXObjectBase* last = nullptr;
    int at = 0;
    for (CInstance* i = Run_Room->m_Active.m_pFirst; i != nullptr && at < count; i = i->i_next) {
        if (!Live(i)) continue;
        array[at++] = last;
        last = i;
    }
    return last;
}

// ---------------------------------------------------------------------------
// With-records

uint8_t* PushEntry(uint8_t* sp, int64_t value)
{
    return VMPush(sp, value);
}

uint8_t* PushEntry(uint8_t* sp, const void* pointer)
{
    return VMPush(sp, pointer);
}

uint8_t* PushSingle(uint8_t* sp, QXObjectBase* self, QXObjectBase* other)
{
    sp = PushEntry(sp, self);
    sp = PushEntry(sp, other);
    return PushEntry(sp, kSingleMark);
}

uint8_t* PushPair(uint8_t* sp, QXObjectBase* self, QXObjectBase* other, QXObjectBase* next)
{
    sp = PushSingle(sp, self, other);
    return PushEntry(sp, next);
}

uint8_t* PushList(uint8_t* sp, QXObjectBase* self, QXObjectBase* other, QXObjectBase** array, QXObjectBase** cursor)
{
    sp = PushEntry(sp, self);
    sp = PushEntry(sp, other);
    sp = PushEntry(sp, array);
    sp = PushEntry(sp, cursor);
    return PushEntry(sp, kListMark);
}

int64_t EntryAt(const uint8_t* sp, int index)
{
    return VMRead<int64_t>(sp + index * kEntryBytes);
}

template <class T>
T* PointerAt(const uint8_t* sp, int index)
{
    return VMRead<T*>(sp + index * kEntryBytes);
}

// Jumps by the word's offset from the word's own address.
void JumpByOffset(VMExec* frame, uint32_t word)
{
    VMJumpTo(frame, frame->m_currentInstruction + 4 * VMBranchOffset(word));
}

// Enters a block over k instances gathered some way: by k the single,
// pair or list form (the list form over array, which then belongs to the
// record), or with none the single form and a jump to the block's end.
// self and other are the values to save; first and second the first two
// instances (k == 1, 2), last the one that runs first in the list form.
uint8_t* EnterBlock(uint8_t* sp, uint32_t word, VMExec* frame, QXObjectBase* savedSelf, QXObjectBase* savedOther,
                    int k, QXObjectBase* first, QXObjectBase* second, QXObjectBase** array, QXObjectBase* last)
{
    if (k <= 0) {
        JumpByOffset(frame, word);
        return PushSingle(sp, savedSelf, savedOther);
    }
    frame->m_pOther = savedSelf;
    if (k == 1) {
        frame->m_pSelf = first;
        return PushSingle(sp, savedSelf, savedOther);
    }
    if (k == 2) {
        frame->m_pSelf = first;
        return PushPair(sp, savedSelf, savedOther, second);
    }
    frame->m_pSelf = last;
    return PushList(sp, savedSelf, savedOther, array, array + k);
}

// An object's instances: the handled list moves into an array of k entries
// (a null entry, then every instance but the last); *last receives the last.
QXObjectBase** TakeHandled(int k, QXObjectBase** last)
{
    QXObjectBase** array = NewArray(k);
    IterateInstances(array, last);
    return array;
}

uint8_t* PushEnvObjectIndex(uint8_t* sp, uint32_t word, VMExec* frame, int target)
{
    QXObjectBase* const self = frame->m_pSelf;
    QXObjectBase* const other = frame->m_pOther;
    frame->m_pOther = self;
    CObjectZV* object = Object_Data(target);
    if (object == nullptr) {
        JumpByOffset(frame, word);
        return PushSingle(sp, self, other);
    }
    const int k = CollectObjectInstances(object);
    if (k <= 2) {
        // IterateInstances gives {null, first} and the last as self.
        QXObjectBase* entries[2] = {nullptr, nullptr};
        QXObjectBase* last = nullptr;
        IterateInstances(entries, &last);
        ClearHandledContainer();
        if (k == 2) return EnterBlock(sp, word, frame, self, other, 2, entries[1], last, nullptr, nullptr);
        return EnterBlock(sp, word, frame, self, other, k, last, nullptr, nullptr, nullptr);
    }
    QXObjectBase* last = nullptr;
    QXObjectBase** array = TakeHandled(k, &last);
    ClearHandledContainer();
    return EnterBlock(sp, word, frame, self, other, k, nullptr, nullptr, array, last);
}

uint8_t* PushEnvAll(uint8_t* sp, uint32_t word, VMExec* frame)
{
    QXObjectBase* const self = frame->m_pSelf;
    QXObjectBase* const other = frame->m_pOther;
    frame->m_pOther = self;
    const int k = CountRoomInstances();
    if (k <= 2) {
        QXObjectBase* entries[2] = {nullptr, nullptr};
        QXObjectBase* last = k > 0 ? FillRoomArray(entries, k) : nullptr;
        if (k == 2) return EnterBlock(sp, word, frame, self, other, 2, entries[1], last, nullptr, nullptr);
        return EnterBlock(sp, word, frame, self, other, k, last, nullptr, nullptr, nullptr);
    }
    QXObjectBase** array = NewArray(k);
    QXObjectBase* last = FillRoomArray(array, k);
    return EnterBlock(sp, word, frame, self, other, k, nullptr, nullptr, array, last);
}

// Pops a with-record of any form (freeing a list form's array) and restores
// other and self from it.
uint8_t* LeaveBlock(uint8_t* sp, VMExec* frame)
{
    const int64_t top = EntryAt(sp, 0);
    int entries = 4;  // pair form
    if (top == kSingleMark) {
        entries = 3;
    } else if (top == kListMark) {
        entries = 5;
        MemoryManager::Free(PointerAt<QXObjectBase*>(sp, 2));
    }
    frame->m_pOther = PointerAt<QXObjectBase>(sp, entries - 2);
    frame->m_pSelf = PointerAt<QXObjectBase>(sp, entries - 1);
    return sp + entries * kEntryBytes;
}

// One-entry array {null} for the iterators' single-instance targets.
void SingleArray(SWithIterator* iterator)
{
    iterator->m_pArray = NewArray(1);
    iterator->m_pCursor = iterator->m_pArray + 1;
}

}  // namespace

uint8_t* DoPushEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    QXObjectBase* const self = frame->m_pSelf;
    QXObjectBase* const other = frame->m_pOther;
    if ((word & kObjectTargetFlag) != 0) {
        const RValue value = VMRead<RValue>(sp);
        if (KIND_RValue(&value) != VALUE_OBJECT) {
            VMError(frame, "%s", "FOo");
            VMReleaseSlot(eVMT_Variable, sp);
            return sp + static_cast<int>(sizeof(RValue));
        }
        sp += sizeof(RValue);
        frame->m_pOther = self;
        frame->m_pSelf = value.pObj;
        return PushSingle(sp, self, other);
    }

    const int target = VMRead<int32_t>(sp);
    sp += 4;
    if (target >= kFirstInstanceId) {
        if (CInstance* instance = LiveInstance(target))
            return EnterBlock(sp, word, frame, self, other, 1, instance, nullptr, nullptr, nullptr);
        JumpByOffset(frame, word);
        return PushSingle(sp, self, other);
    }
    if (target >= 0) return PushEnvObjectIndex(sp, word, frame, target);
    switch (target) {
        case kTargetSelf:
        case kTargetSelfToo:
            frame->m_pOther = self;
            return PushSingle(sp, self, other);
        case kTargetOther:
            frame->m_pSelf = other;
            frame->m_pOther = self;
            return PushSingle(sp, self, other);
        case kTargetAll:
            return PushEnvAll(sp, word, frame);
        case kTargetGlobal:
            VMError(frame, "%s", "Cannot use global in with statement");
            return sp;
        case kTargetLocal:
            VMError(frame, "%s", "Cannot use local in with statement");
            return sp;
        case kTargetNoone:
        default:
            JumpByOffset(frame, word);
            return PushSingle(sp, self, other);
    }
}

uint8_t* DoPopEnv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* frame)
{
    if (((word >> 16) & 0xFFu) == kLeavingForm) return LeaveBlock(sp, frame);
    const int64_t top = EntryAt(sp, 0);
    if (top == kSingleMark) return LeaveBlock(sp, frame);
    if (top == kListMark) {
        QXObjectBase** cursor = PointerAt<QXObjectBase*>(sp, 1) - 1;
        QXObjectBase* next = *cursor;
        if (next == nullptr) return LeaveBlock(sp, frame);
        VMWrite(sp + kEntryBytes, cursor);
        frame->m_pSelf = next;
        JumpByOffset(frame, word);
        return sp;
    }
    // Pair form: the second instance runs; a single form is left.
    frame->m_pSelf = PointerAt<QXObjectBase>(sp, 0);
    JumpByOffset(frame, word);
    return sp + kEntryBytes;
}

// ---------------------------------------------------------------------------
// Compiled code's with-iterators

int QXZVL_NewWithIterator(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other, int target)
{
    iterator->m_pSavedSelf = *self;
    iterator->m_pSavedOther = *other;
    iterator->m_pArray = nullptr;
    iterator->m_pCursor = nullptr;
    if (target >= kFirstInstanceId) {
        CInstance* instance = LiveInstance(target);
        if (instance == nullptr) return 0;
        SingleArray(iterator);
        *other = iterator->m_pSavedSelf;
        *self = instance;
        return 1;
    }
    if (target >= 0) return QXZVL_NewWithIteratorEx(iterator, self, other, target);
    switch (target) {
        case kTargetSelf:
        case kTargetSelfToo:
            SingleArray(iterator);
            *other = iterator->m_pSavedSelf;
            return 1;
        case kTargetOther:
            SingleArray(iterator);
            *self = iterator->m_pSavedOther;
            *other = iterator->m_pSavedSelf;
            return 1;
        case kTargetAll: {
            const int k = CountRoomInstances();
            if (k == 0) return 0;
            iterator->m_pArray = NewArray(k);
            *self = FillRoomArray(iterator->m_pArray, k);
            *other = iterator->m_pSavedSelf;
            iterator->m_pCursor = iterator->m_pArray + k;
            return k;
        }
        case kTargetNoone:
        case kTargetGlobal:
        case kTargetLocal:
            return -1;
        default:
            return 0;
    }
}

int QXZVL_NewWithIteratorEx(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other, int objectIndex)
{
    CObjectZV* object = Object_Data(objectIndex);
    if (object == nullptr) return 0;
    const int k = CollectObjectInstances(object);
    if (k == 0) return 0;
    iterator->m_pArray = TakeHandled(k, self);
    iterator->m_pCursor = iterator->m_pArray + k;
    *other = iterator->m_pSavedSelf;
    ClearHandledContainer();
    return k;
}

bool QXZVL_WithIteratorNext(SWithIterator* iterator, QXObjectBase** self, QXObjectBase**)
{
    if (iterator->m_pArray == nullptr || iterator->m_pCursor <= iterator->m_pArray) return false;
    --iterator->m_pCursor;
    QXObjectBase* next = *iterator->m_pCursor;
    if (next == nullptr) return false;
    *self = next;
    return true;
}

void QXZVL_DeleteWithIterator(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other)
{
    if (iterator->m_pArray != nullptr) {
        MemoryManager::Free(iterator->m_pArray);
        iterator->m_pArray = nullptr;
        iterator->m_pCursor = nullptr;
    }
    *self = iterator->m_pSavedSelf;
    *other = iterator->m_pSavedOther;
}
