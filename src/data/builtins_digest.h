#pragma once
// base64 and the MD5 and SHA-1 digests of texts and files.
#include "value/rvalue.h"

class CInstance;

void F_Base64Encode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Base64Decode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5StringUnicode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5StringUtf8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5File(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1StringUnicode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1StringUtf8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1File(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
