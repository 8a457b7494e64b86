// Feeds arbitrary bytes to the debugger link's record readers as the body
// of a combined request: a count, then per entry a command word and that
// command's request, read in order as the link reads them, every reply
// appended to one reply. The game holds one structure of each kind (a few
// values each) and two buffers, so the requests' ids can name real ones;
// everything is made afresh for each input. A request that runs out of
// bytes marks the reader bad and ends the reading; the reply never reads
// past what the game holds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_priority.h"
#include "data/ds_services.h"
#include "data/ds_tables.h"
#include "net/debug_output.h"
#include "net/debugger_records.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

namespace {

RValue Number(double value)
{
    RValue v;
    v.kind = VALUE_REAL;
    v.flags = 0;
    v.val = value;
    return v;
}

// One structure of each kind and two buffers, in the first slots.
void MakeGameData()
{
    const int list = dsListCreate();
    dsListAddString(list, "first");
    dsListAddDouble(list, 2.5);
    const int map = dsMapCreate();
    dsMapAddString(map, "name", "value");
    dsMapAddDouble(map, "number", 7);
    const int queue = DsQueueCreate();
    DsQueueEnqueue(queue, 2, 1.0, static_cast<const char*>(nullptr), 2.0, static_cast<const char*>(nullptr));
    auto stack = std::make_unique<CDS_Stack>();
    auto priority = std::make_unique<CDS_Priority>();
    auto grid = std::make_unique<CDS_Grid>(3, 2);
    for (int i = 0; i < 3; ++i) {
        RValue v = Number(i);
        stack->Push(&v);
        RValue p = Number(10 - i);
        priority->Add(&v, &p);
        grid->Set(i, 1, &v);
    }
    DsStacks().Add(std::move(stack));
    DsPriorities().Add(std::move(priority));
    DsGrids().Add(std::move(grid));
    for (int size : {16, 300}) {
        const int id = CreateBuffer(size, eBuffer_Format_Grow, 1);
        IBuffer* buffer = GetIBuffer(id);
        for (int i = 0; i < size; ++i) buffer->Data()[i] = static_cast<uint8_t>(i);
    }
}

void ReadCommand(uint32_t command, DbgWriter& reply, DbgReader& request)
{
    switch (command % 10) {
        case 0: Debug_GetInstances(reply, request); break;
        case 1: Debug_GetObjects(reply, request); break;
        case 2: Debug_GetWatches(reply, request); break;
        case 3: Debug_GetArrays(reply, request); break;
        case 4: Debug_GetStructures(reply, request); break;
        case 5: Debug_GetBuffers(reply, request); break;
        case 6: Debug_PokeStructure(reply, request); break;
        case 7: Debug_GetTextures(reply, request); break;
        case 8: Debug_WriteRuntimeState(reply, request.S32()); break;
        default: Debug_WriteRuntimeStateRealtime(reply, request.S32()); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    MakeGameData();
    DbgReader request{data, size};
    DbgWriter reply;
    const int32_t count = request.S32();
    for (int32_t i = 0; i < count && !request.bad; ++i) {
        const uint32_t command = request.U32();
        if (request.bad) break;
        reply.U32(command);
        ReadCommand(command, reply, request);
    }
    FreeAllIBuffers();
    FINALIZE_DataStructures();
    return 0;
}
