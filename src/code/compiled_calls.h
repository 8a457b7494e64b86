#pragma once
// The entry points through which compiled game code calls built-ins, scripts
// and extension functions by index or id. Each takes self, other, the
// result, the argument count, the index or id and an array of pointers to
// the argument values, and returns the result.
class CInstance;
class QXRValue;

QXRValue& QXZVL_CallLegacyFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int index,
                                   QXRValue** args);
QXRValue& QXZVL_CallScriptFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int index,
                                   QXRValue** args);
QXRValue& QXZVL_CallExtensionFunction(CInstance* self, CInstance* other, QXRValue& result, int argc, int id,
                                      QXRValue** args);
