// Placeholder bodies of the room record until it is written.
#include "data/buffer.h"
#include "room/layer_manager.h"
#include "room/room.h"

void CRoom::Serialise(IBuffer*) {}
bool CRoom::DeSerialise(IBuffer*, bool) { return false; }
void CLayerManager::SerializeLayer(CLayer*, IBuffer*) {}
CLayer* CLayerManager::DeSerializeLayer(CRoom*, IBuffer*, bool) { return nullptr; }
