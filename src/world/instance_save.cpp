// The instance record of saved games.
#include "data/buffer.h"
#include "data/buffer_record.h"
#include "world/instance.h"

void CInstance::Serialise(IBuffer*) {}
bool CInstance::DeSerialise(IBuffer*, bool) { return false; }
