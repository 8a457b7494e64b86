#pragma once
// JSON text to and from maps and lists.
#include "value/rvalue.h"

class CInstance;

void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
