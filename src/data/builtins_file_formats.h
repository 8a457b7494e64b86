/*
 * Declares the entry points for INI data, archives and CSV text. The INI functions work on one
 * shared document: opening another closes the current one first, and F_IniClose answers with its
 * text.
 */
#pragma once
// The INI built-ins, CSV loading into a grid and zip extraction.
#include "value/rvalue.h"

class CInstance;

void F_IniOpenFromString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniOpen(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniClose(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes section, key and fallback. With no INI open it leaves result untouched, while
// F_IniReadReal still answers its fallback.
void F_IniReadString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniReadReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniWriteReal(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniKeyDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IniSectionDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Answers the number of entries extracted, or 0 when the folder does not map into the save area.
void F_ZipUnzip(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LoadCsv(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
