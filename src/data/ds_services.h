#pragma once
// Plain entry points through which native code outside the game's scripts
// makes and fills ds structures: the maps handed to asynchronous events,
// the queue of the platform's callback records, and maps and lists built by
// other subsystems. They sit on the ds built-ins and report as they do.
#include "value/rvalue.h"

// A new 256-bucket map from `count` triples (const char* key, double real,
// const char* text): a non-null text makes the value a string, else the
// real; the first of two equal keys wins. Returns the map's id.
int CreateDsMap(int count, ...);
class CDS_Map;
// The map stored under id, or null (free slot, id outside the table).
CDS_Map* GetDsMap(int id);
// Adds the pair when the key is absent; true when the map exists.
bool AddToDsMap(int id, const char* key, double value);
bool AddToDsMap(int id, const char* key, const char* text);
void DestroyDsMap(int id);

int DsQueueCreate();
// `count` pairs (double real, const char* text) / (double real, void*
// pointer), each enqueued as a text (pointer) when given, else the real.
// A negative id does nothing.
void DsQueueEnqueue(int id, int count, ...);
void DsQueueEnqueuePtr(int id, int count, ...);
void DsQueueDequeue(int id, RValue& out);
int DsQueueSize(int id);  // 0 for a negative id
void DsQueueClear(int id);

int dsMapCreate();
void dsMapClear(int id);
void dsMapAddInt(int id, const char* key, int value);
void dsMapAddDouble(int id, const char* key, double value);
void dsMapAddInt64(int id, const char* key, long long value);
void dsMapAddString(int id, const char* key, const char* value);
void dsMapAddPtr(int id, const char* key, void* value);
void dsMapAddRValue(int id, const char* key, RValue* value);
// The value is marked as a nested list that the map owns.
void dsMapAddList(int id, const char* key, int listId);

int dsListCreate();
void dsListClear(int id);
void dsListAddInt(int id, int value);
void dsListAddInt64(int id, long long value);
void dsListAddDouble(int id, double value);
void dsListAddString(int id, const char* value);
// Appends the map id and marks it as a nested map that the list owns.
void dsListAddMap(int listId, int mapId);
