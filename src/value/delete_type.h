#pragma once
// eDeleteType: how the clearing and deleting operations of the container
// templates (Hash, LinkedList;) dispose of the values they hold.
#include "value/memory_manager.h"

enum eDeleteType : int {
    eDelete_Leave = 0,            // leave the value alone
    eDelete_Delete = 1,           // run its destructor and release it with the general delete
    eDelete_Free = 2,             // release its block to the memory manager, no destructor
    eDelete_DestructAndFree = 3,  // run its destructor, then release its block to the memory manager
};

// Disposes of `value` by `kind`. Kind 1 expects an object made with `new`;
// kinds 2 and 3 expect one that lives at the start of a memory-manager block
// (for kind 3 made with placement new there). A null value is left alone;
// any other kind number behaves as kind 0.
template <typename T>
inline void DisposeByDeleteType(T* value, eDeleteType kind) {
    if (value == nullptr) return;
    switch (kind) {
        case eDelete_Delete:
            delete value;
            break;
        case eDelete_Free:
            MemoryManager::Free(value);
            break;
        case eDelete_DestructAndFree:
            value->~T();
            MemoryManager::Free(value);
            break;
        default:
            break;
    }
}
