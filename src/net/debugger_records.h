#pragma once
// The records the debugger link sends: the game's structure, instances,
// data structures, buffers and the runtime state. Each routine reads its
// request (if any) in order and appends to the reply. Everything the
// debugger names is an id checked against the game's own tables.
#include <cstdint>

#include "net/debug_output.h"
#include "value/rvalue.h"

struct DbgReader;

// A code reference: the code index in the upper 32 bits, a byte offset into
// that code's byte code in the lower 32 bits.
uint64_t Debug_CodeReference(int codeIndex, int32_t offset);
// The instruction a code reference names: null when the code index names
// no byte code, or the offset is not the start of one of its instructions.
unsigned int* Debug_CodeAddress(uint64_t reference);

// A value: its kind word, then by kind. Arrays, pointers and objects are
// sent as 0, never as their address.
void Debug_WriteValue(DbgWriter& reply, const RValue& value);

void Debug_WriteGameStructure(DbgWriter& reply);
void Debug_WriteRuntimeState(DbgWriter& reply, int32_t flags);
void Debug_WriteRuntimeStateRealtime(DbgWriter& reply, int32_t flags);

// Read commands.
void Debug_GetInstances(DbgWriter& reply, DbgReader& request);
void Debug_GetObjects(DbgWriter& reply, DbgReader& request);
void Debug_GetWatches(DbgWriter& reply, DbgReader& request);
void Debug_GetArrays(DbgWriter& reply, DbgReader& request);
void Debug_GetStructures(DbgWriter& reply, DbgReader& request);
void Debug_GetBuffers(DbgWriter& reply, DbgReader& request);
void Debug_PokeStructure(DbgWriter& reply, DbgReader& request);
void Debug_GetTextures(DbgWriter& reply, DbgReader& request);
