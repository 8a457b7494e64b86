#pragma once
// Calls operator, comparison and conversion handlers directly on a small
// value stack: operands are pushed as typed slots (raw types or variables
// of a kind), the handler runs on the word, and the result slot is read
// back as a short text and released. Errors the handler reports are
// recorded; script errors it throws are kept and read back as
// "<name>: <message>".
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "code/variable_names.h"
#include "code/vm_handlers.h"
#include "object/object_base.h"
#include "object/property.h"
#include "object/standard_objects.h"
#include "thrown_exceptions.h"
#include "value/array.h"
#include "value/make_value.h"
#include "vm_run.h"

namespace vm_test {

// One operand: a stack type; a variable also names its value's kind.
struct Operand {
    int type;
    uint32_t kind = 0;
    double d = 0.0;
    int64_t n = 0;
    const char* text = nullptr;
    const RValue* shared = nullptr;  // a variable holding a copy of this value
};

inline Operand D(double d) { return {eVMT_Double, 0, d}; }
inline Operand F(float f) { return {eVMT_Float, 0, f}; }
inline Operand I(int32_t n) { return {eVMT_Int, 0, 0.0, n}; }
inline Operand L(int64_t n) { return {eVMT_Long, 0, 0.0, n}; }
inline Operand B(bool b) { return {eVMT_Bool, 0, 0.0, b ? 1 : 0}; }
// A raw string; a null text pushes a missing string (a null reference).
inline Operand S(const char* text) { return {eVMT_String, 0, 0.0, 0, text}; }
inline Operand U() { return {eVMT_Undefined}; }
inline Operand VReal(double d) { return {eVMT_Variable, VALUE_REAL, d}; }
inline Operand VInt(int32_t n) { return {eVMT_Variable, VALUE_INT32, 0.0, n}; }
inline Operand VLong(int64_t n) { return {eVMT_Variable, VALUE_INT64, 0.0, n}; }
inline Operand VBool(bool b) { return {eVMT_Variable, VALUE_BOOL, b ? 1.0 : 0.0}; }
inline Operand VStr(const char* text) { return {eVMT_Variable, VALUE_STRING, 0.0, 0, text}; }
inline Operand VUndef() { return {eVMT_Variable, VALUE_UNDEFINED}; }
inline Operand VArray() { return {eVMT_Variable, VALUE_ARRAY}; }
inline Operand VPtr() { return {eVMT_Variable, VALUE_PTR}; }
inline Operand VNull() { return {eVMT_Variable, VALUE_NULL}; }
inline Operand VUnset() { return {eVMT_Variable, VALUE_UNSET}; }
inline Operand VShared(const RValue* value) { return {eVMT_Variable, 0, 0.0, 0, nullptr, value}; }

class OperandStack {
public:
    OperandStack() : m_sp(m_block + sizeof m_block - 64) {}

    uint8_t* Top() const { return m_sp; }

    // Pushes the operand; the stack owns the references it makes.
    void Push(const Operand& o)
    {
        switch (o.type) {
            case eVMT_Double:
                m_sp = VMPush(m_sp, o.d);
                break;
            case eVMT_Float:
                m_sp = VMPush(m_sp, static_cast<float>(o.d));
                break;
            case eVMT_Int:
            case eVMT_Bool:
                m_sp = VMPush(m_sp, static_cast<int32_t>(o.n));
                break;
            case eVMT_Long:
                m_sp = VMPush(m_sp, o.n);
                break;
            case eVMT_String:
                m_sp = VMPush(m_sp, o.text != nullptr ? RefString::assign(o.text) : nullptr);
                break;
            case eVMT_Variable:
                m_sp = VMPush(m_sp, MakeVariable(o));
                break;
            default:
                break;  // undefined takes no bytes
        }
    }

    // Runs a handler on the stack; the stack pointer it answers becomes
    // the top.
    uint8_t* Run(VMHandler handler, uint32_t word)
    {
        m_sp = handler(word, m_sp, nullptr, nullptr);
        return m_sp;
    }

    // The top slot read as the tagged type (d double, f float, i int,
    // l long, b bool, s string, v variable) as "<tag> <value>", released.
    std::string Take(char tag)
    {
        std::string out(1, tag);
        out += ' ';
        switch (tag) {
            case 'd':
                out += Number(VMRead<double>(m_sp));
                break;
            case 'f':
                out += Number(VMRead<float>(m_sp));
                break;
            case 'i':
            case 'b':
                out += std::to_string(VMRead<int32_t>(m_sp));
                break;
            case 'l':
                out += std::to_string(VMRead<int64_t>(m_sp));
                break;
            case 's': {
                RefString* s = VMRead<RefString*>(m_sp);
                out += s == nullptr ? "(null)" : (s->get() != nullptr ? s->get() : "(no text)");
                VMReleaseSlot(eVMT_String, m_sp);
                break;
            }
            default: {
                RValue v = VMRead<RValue>(m_sp);
                out += Describe(v);
                VMReleaseSlot(eVMT_Variable, m_sp);
                break;
            }
        }
        return out;
    }

    static std::string Number(double d)
    {
        if (std::isnan(d)) {
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            char text[32];
            std::snprintf(text, sizeof text, "nan:%016" PRIx64, bits);
            return text;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%.15g", d);
        return text;
    }

    static std::string Describe(const RValue& v)
    {
        switch (KIND_RValue(&v)) {
            case VALUE_REAL:
                return "real " + Number(v.val);
            case VALUE_BOOL:
                return "bool " + Number(v.val);
            case VALUE_INT32:
                return "int32 " + std::to_string(v.v32);
            case VALUE_INT64:
                return "int64 " + std::to_string(v.v64);
            case VALUE_STRING:
                return std::string("string ") + StringTextOrEmpty(v);
            case VALUE_UNDEFINED:
                return "undefined";
            case VALUE_ARRAY:
                return "array";
            default:
                return "kind " + std::to_string(KIND_RValue(&v));
        }
    }

private:
    static RValue MakeVariable(const Operand& o)
    {
        RValue v = MakeUnsetValue();
        if (o.shared != nullptr) {
            COPY_RValue(&v, o.shared);
            return v;
        }
        v.kind = o.kind;
        switch (o.kind) {
            case VALUE_REAL:
            case VALUE_BOOL:
                v.val = o.d;
                break;
            case VALUE_INT32:
                v.v32 = static_cast<int32_t>(o.n);
                break;
            case VALUE_INT64:
                v.v64 = o.n;
                break;
            case VALUE_STRING:
                v.pRefString = RefString::assign(o.text);
                break;
            case VALUE_ARRAY:
                CreateArray(&v, 1, 1.0);
                v.flags = 0;
                break;
            case VALUE_PTR:
                v.ptr = &s_pointee;
                break;
            default:
                break;
        }
        return v;
    }

    static inline int s_pointee = 0;
    alignas(16) uint8_t m_block[512] = {};
    uint8_t* m_sp;
};

// Records the interpreter's reports and keeps script errors thrown without
// a frame; frees what the object runtime made at the end.
class HandlerFixture : public ::testing::Test {
protected:
    VMErrorsRecorded m_errors;
    test_support::ThrownExceptions m_thrown;

    void SetUp() override
    {
        // A fatal report ends the game once; each row here is a report of
        // its own.
        aborterror = false;
        // Slot id 0 belongs to the first instance variable: objects keep
        // their internal link there, so no property name may take it.
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, "prototype");
    }
    void TearDown() override
    {
        aborterror = false;
        test_support::ThrownExceptions::Clear();
        FINALIZE_ObjectRuntime();
        FINALIZE_Code_Variable();
    }

    // The messages reported since the last call, joined by " | ".
    std::string Reports()
    {
        std::string joined;
        for (const std::string& m : test_support::ErrorMessages(m_errors.lines)) {
            if (!joined.empty()) joined += " | ";
            joined += m;
        }
        m_errors.lines.clear();
        aborterror = false;
        return joined;
    }

    static std::string Own(QXObjectBase* obj, const char* name)
    {
        const RValue* v = obj->FindValue(name);
        return v != nullptr && KIND_RValue(v) == VALUE_STRING ? StringTextOrEmpty(*v) : "";
    }

    // An ordinary object without prototype: it has no primitive value, so
    // converting it fails.
    RValue* BareObject()
    {
        m_objects.push_back(MakeUnsetValue());
        JS_NewOrdinaryObject(&m_objects.back());
        return &m_objects.back();
    }
    std::deque<RValue> m_objects;  // objects are freed with the object runtime

    // The script error thrown since the last call as "<name>: <message>",
    // or "" when none was.
    static std::string Thrown()
    {
        std::string out;
        if (g_fThrownExceptionUnwinding && KIND_RValue(&g_exceptionVar) == VALUE_OBJECT) {
            out = Own(g_exceptionVar.pObj, "name") + ": " + Own(g_exceptionVar.pObj, "message");
        }
        test_support::ThrownExceptions::Clear();
        return out;
    }
};

}  // namespace vm_test
