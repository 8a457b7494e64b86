// Feeds arbitrary bytes to the readers of the ds text forms. The first byte
// chooses the structure (stack, queue, list, map, priority queue, grid), the
// legacy flag, and whether the rest goes in as the binary form (turned into
// its hexadecimal text first, so mutations reach the layout) or as text as
// it stands (the map's older form). A text that is read must write a text
// that reads again to the same text; anything else stops the run (abort).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_tables.h"
#include "value/console.h"
#include "value/memory_manager.h"

namespace {

std::string Hex(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

std::string Taken(char* text)
{
    std::string copy = text != nullptr ? text : "";
    MemoryManager::Free(text);
    return copy;
}

}  // namespace

// Reads text into a fresh structure; when it is taken, its text must read
// into another fresh structure that writes the same text again (for maps,
// a text of the same length: keys that are arrays hash by their address,
// so their order changes with every read). The containers are not
// movable, so each check makes them in place.
#define DS_CHECK(T, ...)                                                    \
    do {                                                                    \
        const auto Same = [](const std::string& a, const std::string& b) {  \
            return std::is_same_v<T, CDS_Map> ? a.size() == b.size() : a == b; \
        };                                                                  \
        T first __VA_ARGS__;                                                \
        if (!first.ReadFromString(text.c_str(), legacy)) break;             \
        const std::string written = Taken(first.WriteToString());           \
        T second __VA_ARGS__;                                               \
        if (!second.ReadFromString(written.c_str(), false)) std::abort();   \
        const std::string again = Taken(second.WriteToString());            \
        T third __VA_ARGS__;                                                \
        if (!third.ReadFromString(again.c_str(), false)) std::abort();      \
        if (!Same(Taken(third.WriteToString()), again)) std::abort();      \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    const bool legacy = (choice & 0x10) != 0;
    const std::string text = (choice & 0x20) != 0 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                                  : Hex(data + 1, size - 1);
    if (text.find('\0') != std::string::npos) return 0;
    switch ((choice & 0x0F) % 6) {
        case 0:
            DS_CHECK(CDS_Stack, );
            break;
        case 1:
            DS_CHECK(CDS_Queue, );
            break;
        case 2:
            DS_CHECK(CDS_List, );
            break;
        case 3:
            DS_CHECK(CDS_Map, );
            break;
        case 4:
            DS_CHECK(CDS_Priority, );
            break;
        default:
            DS_CHECK(CDS_Grid, (0, 0));
            break;
    }
    // Nested structures read along the way live in the id tables.
    FINALIZE_DataStructures();
    return 0;
}
