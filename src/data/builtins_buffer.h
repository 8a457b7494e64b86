#pragma once
// The buffer built-ins' entry points for other subsystems. InitBufferFunctions
// itself is declared with the buffer table (data/buffer_table.h).
#include <cstdint>

#include "value/rvalue.h"

// What the buffer built-ins see of a vertex buffer, which belongs to the
// renderer above this floor.
struct BufferVertexView {
    bool frozen = false;
    int vertexCount = 0;
    int format = -1;            // the finished content's format id, -1 for none
    bool formatExists = false;  // that format is still in the format table
    int stride = 0;             // bytes per vertex of that format
    const uint8_t* data = nullptr;  // vertexCount x stride bytes (null once frozen)
};
// Installed by the renderer: fills the view of vertex buffer id; false when
// there is no such vertex buffer. Null (no renderer): none exists.
using BufferVertexHook = bool (*)(int id, BufferVertexView* view);
extern BufferVertexHook g_pfnBufferVertexView;

// Writes one value to buffer id (the direct entry of compiled code and of
// the secure map save); -1, reporting "Illegal Buffer Index", when there
// is no such buffer.
int QXZVL_BUFFER_Write(int id, int type, RValue* value);

// Forgets the pending asynchronous entries and the open group (end of a
// game, tests); started requests belong to the event queue.
void FINALIZE_BufferAsync();
