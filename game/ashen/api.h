#pragma once
// The shorthand Ashen Drift's functions are written in. It sits on the
// compiled-code conventions (conventions.h): every call goes through the
// built-in records the runner bound at load, every variable through its
// fixed slot or its built-in variable record. Results come back as owned
// values, so a statement's temporaries are released when it ends.
//
// An event:
//
//   void zvl_Object_o_music_Step_0(CInstance* self, CInstance* other)
//   {
//       zvl::Frame frame("zvl_Object_o_music_Step_0");
//       frame.Line(1);
//       if (Truth(Call(self, other, fn::keyboard_check_pressed, {77}))) G(gv::mute) = Not(G(gv::mute));
//   }
#include <initializer_list>
#include <string>

#include "conventions.h"
#include "ashen/functions.h"
#include "ashen/ids.h"
#include "ashen/records.h"

namespace ashen {

using zvl::Truth;
using zvl::Not;

// Variables by fixed slot: of an instance (self, or the one a with-block
// visits) and of the global object.
QXRValue& V(CInstance* self, int slot);
QXRValue& G(int slot);

// A value as a number (undefined reads 0) and as an integer (truncated).
inline double R(const QXRValue& value) { return zvl::Real(value); }
inline int I(const QXRValue& value) { return zvl::Int(value); }

// A built-in through the table; the arguments are copied into values
// first (numbers, texts or values mix freely). A built-in that returns
// nothing gives undefined.
QXRValue Call(CInstance* self, CInstance* other, const SLLVMFunc& function, std::initializer_list<QXRValue> args = {});

// The parent's handler of the running event (event_inherited()).
void Inherited(CInstance* self, CInstance* other);

// An array literal: a new array holding copies of the elements in order.
QXRValue Array(CInstance* self, CInstance* other, std::initializer_list<QXRValue> elements = {});

// A script by its function, and by the number a value holds.
QXRValue Script(zvl::ScriptFunction script, CInstance* self, CInstance* other,
                std::initializer_list<QXRValue> args = {});
QXRValue ScriptNumber(CInstance* self, CInstance* other, const QXRValue& number,
                      std::initializer_list<QXRValue> args = {});

// Built-in variables of self (x, alarm[n], view_camera[0] ...).
QXRValue Get(CInstance* self, const SLLVMVar& variable, int arrayIndex = zvl::kNoIndex);
void Set(CInstance* self, const SLLVMVar& variable, const QXRValue& value, int arrayIndex = zvl::kNoIndex);

// a.b where a holds an instance id or an object number: a variable by
// fixed slot, or a built-in variable. A read that finds no instance gives
// undefined.
QXRValue OtherGet(const QXRValue& target, int slot, int arrayIndex = zvl::kNoIndex);
void OtherSet(const QXRValue& target, int slot, const QXRValue& value, int arrayIndex = zvl::kNoIndex);
QXRValue OtherGetBuiltIn(const QXRValue& target, const SLLVMVar& variable, int arrayIndex = zvl::kNoIndex);

// Element `index` of an array value (a packed row * 32000 + column index
// for two dimensions): read (the runner reports a read outside the array
// and gives undefined), and the element's place for writing (the array is
// made, separated or grown as needed).
QXRValue Elem(QXRValue& array, int index);
QXRValue& ElemRef(QXRValue& array, int index);

// A text value.
QXRValue Text(const std::string& text);

}  // namespace ashen
