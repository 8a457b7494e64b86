#include "code/variable_list.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstring>

#include "code/variable_access.h"
#include "code/variable_names.h"
#include "value/crc.h"
#include "config/options.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/value_ops.h"

RVariable* CVariableList::ms_freeEntries = nullptr;

namespace {

void SetReal(RValue* v, double d)
{
    v->val = d;
    v->flags = 0;
    v->kind = VALUE_REAL;
}

void SetInt32(RValue* v, int32_t n)
{
    v->v64 = 0;
    v->v32 = n;
    v->flags = 0;
    v->kind = VALUE_INT32;
}

// Release before overwrite: the payload goes, the value becomes undefined.
void Release(RValue* v)
{
    FREE_RValue(v);
    SET_Undefined(v);
}

const char* StringText(const RValue* v)
{
    return v->pRefString != nullptr ? v->pRefString->get() : nullptr;
}

bool IsNumeric(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

double NumericOf(const RValue* v)
{
    switch (KIND_RValue(v)) {
        case VALUE_INT32: return v->v32;
        case VALUE_INT64: return static_cast<double>(v->v64);
        default: return v->val;
    }
}

// Equality of two keys: numbers of any numeric kind within the math
// epsilon, strings by text, everything else by kind and payload.
bool KeysEqual(const RValue* a, const RValue* b)
{
    const uint32_t ka = KIND_RValue(a);
    const uint32_t kb = KIND_RValue(b);
    if (IsNumeric(ka) && IsNumeric(kb)) {
        if (ka == VALUE_INT64 && kb == VALUE_INT64) return a->v64 == b->v64;
        return std::fabs(NumericOf(a) - NumericOf(b)) <= g_ZVLMathEpsilon;
    }
    if (ka != kb) return false;
    switch (ka) {
        case VALUE_STRING: {
            const char* ta = StringText(a);
            const char* tb = StringText(b);
            return std::strcmp(ta != nullptr ? ta : "", tb != nullptr ? tb : "") == 0;
        }
        case VALUE_UNDEFINED:
        case VALUE_NULL:
        case VALUE_UNSET:
            return true;
        default:
            return a->v64 == b->v64;
    }
}

int32_t NameHash(const char* name)
{
    return static_cast<int32_t>(CalcCRC_string(name));
}

// Takes an entry off the free store, or makes a new one (value 0). The
// store owns every entry ever made: they are deleted only by
// FINALIZE_Variable_List.
RVariable* TakeEntry(bool* reused)
{
    RVariable* e = CVariableList::ms_freeEntries;
    if (e != nullptr) {
        CVariableList::ms_freeEntries = e->m_pNextFree;
        *reused = true;
    } else {
        e = new RVariable(0);
        Release(&e->m_key);
        *reused = false;
    }
    e->m_pNext = nullptr;
    e->m_pNextFree = nullptr;
    return e;
}

template <typename Fn>
void ForEachEntry(const CVariableList& list, Fn&& fn)
{
    for (RVariable* head : list.m_buckets) {
        for (RVariable* e = head; e != nullptr;) {
            RVariable* next = e->m_pNext;  // fn may free e
            fn(e);
            e = next;
        }
    }
}

constexpr int kOutputLimit = 30;

// Arrays being printed, outermost first: an array met again inside itself
// prints as an empty pair of braces instead of recursing for ever.
constexpr int kOutputDepth = 64;
const RefDynamicArrayOfRValue* g_outputPath[kOutputDepth];
int g_outputDepth = 0;

bool OnOutputPath(const RefDynamicArrayOfRValue* array)
{
    for (int i = 0; i < g_outputDepth; ++i)
        if (g_outputPath[i] == array) return true;
    return false;
}

void OutputArray(tagIConsole* con, const RefDynamicArrayOfRValue* array)
{
    con->Output("%s", "{ ");
    if (array != nullptr && !OnOutputPath(array) && g_outputDepth < kOutputDepth) {
        g_outputPath[g_outputDepth++] = array;
        const int rows = array->rowCount < kOutputLimit ? array->rowCount : kOutputLimit;
        for (int i = 0; i < rows; ++i) {
            const ArrayRow& row = array->rows[i];
            con->Output("%s", "{ ");
            const int items = row.length < kOutputLimit ? row.length : kOutputLimit;
            for (int j = 0; j < items; ++j) {
                if (j > 0) con->Output("%s", " ,");
                OutputValue(con, &row.cells[j]);
            }
            if (row.length > kOutputLimit) con->Output("%s", " ... ");
            con->Output("%s", "},  ");
        }
        if (array->rowCount > kOutputLimit) con->Output("%s", " ... ");
        --g_outputDepth;
    }
    con->Output("%s", " }");
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries

RVariable::RVariable(int id) : m_pNext(nullptr), m_pNextFree(nullptr), m_hash(0)
{
    SetInt32(&m_key, id);
    SetReal(&m_value, 0.0);
}

RVariable::RVariable(const char* name) : m_pNext(nullptr), m_pNextFree(nullptr), m_hash(NameHash(name))
{
    m_key.flags = 0;
    QXSetString(&m_key, name);
    SetReal(&m_value, 0.0);
}

RVariable::RVariable(const RValue* key) : m_pNext(nullptr), m_pNextFree(nullptr), m_hash(HASH_RValue(key))
{
    COPY_RValue(&m_key, key);
    SetReal(&m_value, 0.0);
}

RVariable::RVariable(const RValue* key, const RValue* value)
    : m_pNext(nullptr), m_pNextFree(nullptr), m_hash(HASH_RValue(key))
{
    COPY_RValue(&m_key, key);
    COPY_RValue(&m_value, value);
}

RVariable::RVariable(const RVariable* other) : m_pNext(nullptr), m_pNextFree(nullptr), m_hash(0)
{
    COPY_RValue(&m_value, &other->m_value);
    COPY_RValue(&m_key, &other->m_key);
}

RVariable::~RVariable()
{
    Release(&m_value);
    Release(&m_key);
}

void RVariable::Assign(const RVariable& other)
{
    m_pNext = nullptr;
    m_pNextFree = nullptr;
    if (&other == this) return;
    Release(&m_value);
    COPY_RValue(&m_value, &other.m_value);
    Release(&m_key);
    COPY_RValue(&m_key, &other.m_key);
}

// ---------------------------------------------------------------------------
// Allocation and release

RVariable* CVariableList::Alloc(int id)
{
    bool reused;
    RVariable* e = TakeEntry(&reused);
    Release(&e->m_key);
    SetInt32(&e->m_key, id);
    Release(&e->m_value);
    SetReal(&e->m_value, 0.0);
    e->m_hash = id & 3;
    return e;
}

RVariable* CVariableList::Alloc(const char* name)
{
    bool reused;
    RVariable* e = TakeEntry(&reused);
    Release(&e->m_key);
    QXSetString(&e->m_key, name);
    Release(&e->m_value);
    SetReal(&e->m_value, 0.0);
    e->m_hash = NameHash(name);
    return e;
}

RVariable* CVariableList::Alloc(const RVariable* other)
{
    bool reused;
    RVariable* e = TakeEntry(&reused);
    e->Assign(*other);
    e->m_hash = other->m_hash;
    return e;
}

RVariable* CVariableList::Alloc(const RValue* key)
{
    bool reused;
    RVariable* e = TakeEntry(&reused);
    e->m_hash = HASH_RValue(key);
    Release(&e->m_key);
    COPY_RValue(&e->m_key, key);
    if (!reused) {
        Release(&e->m_value);
        SetReal(&e->m_value, 0.0);
    }
    return e;
}

void CVariableList::Free(RVariable* e)
{
    if (e == nullptr) return;
    e->m_pNext = nullptr;
    e->m_pNextFree = ms_freeEntries;
    ms_freeEntries = e;
    Release(&e->m_key);
    Release(&e->m_value);
}

void CVariableList::Free(RVariable* e, RVariable** head, RVariable** tail)
{
    if (e == nullptr || head == nullptr || tail == nullptr) return;
    if (*tail == nullptr) *tail = e;
    e->m_pNext = nullptr;
    e->m_pNextFree = *head;
    *head = e;
    Release(&e->m_key);
    Release(&e->m_value);
}

void CVariableList::Remove(RVariable* e)
{
    if (e == nullptr) return;
    RVariable** link = &m_buckets[e->m_hash & 3];
    while (*link != nullptr && *link != e) link = &(*link)->m_pNext;
    if (*link == nullptr) return;
    *link = e->m_pNext;
    --m_count;
    Free(e);
}

void FreeRange(CVariableList& list)
{
    ForEachEntry(list, [](RVariable* e) { CVariableList::Free(e); });
}

void FreeRange(CVariableList& list, RVariable** head, RVariable** tail)
{
    ForEachEntry(list, [head, tail](RVariable* e) { CVariableList::Free(e, head, tail); });
}

void CVariableList::Clear()
{
    FreeRange(*this);
    for (RVariable*& b : m_buckets) b = nullptr;
    m_count = 0;
}

void CVariableList::Clear(RVariable** head, RVariable** tail)
{
    FreeRange(*this, head, tail);
    for (RVariable*& b : m_buckets) b = nullptr;
    m_count = 0;
}

CVariableList::CVariableList() : m_buckets{}, m_count(0) {}

CVariableList::~CVariableList()
{
    Clear();
}

// ---------------------------------------------------------------------------
// Linking and lookup

void CVariableList::Add(RVariable* e)
{
    if (e == nullptr) return;
    RVariable*& head = m_buckets[e->m_hash & 3];
    e->m_pNext = head;
    head = e;
    ++m_count;
}

RVariable* CVariableList::Find(const char* name) const
{
    if (name == nullptr) return nullptr;
    const int32_t hash = NameHash(name);
    for (RVariable* e = m_buckets[hash & 3]; e != nullptr; e = e->m_pNext) {
        if (e->m_hash != hash || e->m_key.kind != VALUE_STRING) continue;
        const char* text = StringText(&e->m_key);
        if (text != nullptr && std::strcmp(text, name) == 0) return e;
    }
    return nullptr;
}

RVariable* CVariableList::Find(const RValue* key) const
{
    if (key == nullptr) return nullptr;
    const int32_t hash = HASH_RValue(key);
    for (RVariable* e = m_buckets[hash & 3]; e != nullptr; e = e->m_pNext) {
        if (e->m_hash == hash && KeysEqual(&e->m_key, key)) return e;
    }
    return nullptr;
}

RVariable* CVariableList::Find(int id) const
{
    for (RVariable* e = m_buckets[id & 3]; e != nullptr; e = e->m_pNext) {
        if (e->m_key.v32 == id) return e;
    }
    return nullptr;
}

void CVariableList::SetVar(int id, int arrayIndex, RValue* value)
{
    g_fIndexOutOfRange = false;
    RVariable* e = Find(id);
    if (e == nullptr) {
        e = Alloc(id);
        Add(e);
    }
    SET_RValue(&e->m_value, value, arrayIndex);
}

bool CVariableList::GetVar(int id, int arrayIndex, RValue* result)
{
    g_fIndexOutOfRange = false;
    g_fInstanceNotFound = false;
    RVariable* e = Find(id);
    if (e != nullptr) return GET_RValue(result, &e->m_value, arrayIndex);
    FREE_RValue(result);
    SetReal(result, option_variableerrors ? 12345678.9 : 0.0);
    return !option_variableerrors;
}

void CVariableList::Init(int id)
{
    if (Find(id) == nullptr) Add(Alloc(id));
}

void GetVariable(RValue* dst, RValue* src)
{
    Release(dst);
    COPY_RValue(dst, src);
}

void CVariableList::Assign(CVariableList* other)
{
    if (other == this) return;
    Clear();
    if (other == nullptr) return;
    ForEachEntry(*other, [this](RVariable* e) { Add(Alloc(e)); });
}

// ---------------------------------------------------------------------------
// Console output

void OutputValue(tagIConsole* con, RValue* v)
{
    if (con == nullptr || v == nullptr) return;
    switch (v->kind) {
        case VALUE_REAL: {
            const double d = v->val;
            if (std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX && d == static_cast<double>(std::lrint(d)))
                con->Output("%d", static_cast<int>(d));
            else
                con->Output("%f", d);
            break;
        }
        case VALUE_STRING: {
            const char* text = StringText(v);
            con->Output("\"%s\"", text != nullptr ? text : "");
            break;
        }
        case VALUE_ARRAY: OutputArray(con, v->pRefArray); break;
        case VALUE_PTR: con->Output("%p", v->ptr); break;
        case VALUE_UNDEFINED: con->Output("%s", "undefined"); break;
        case VALUE_OBJECT: con->Output("%s", "[[Object]]"); break;
        case VALUE_INT32: con->Output("%d", v->v32); break;
        case VALUE_INT64: con->Output("%" PRId64, v->v64); break;
        case VALUE_BOOL: con->Output("%s", v->val == 0.0 ? "false" : "true"); break;
        case VALUE_UNSET: con->Output("%s", "unset"); break;
        default: break;
    }
}

void OutputVariable(tagIConsole* con, RVariable* e)
{
    if (con == nullptr || e == nullptr) return;
    if (e->m_key.kind == VALUE_STRING) {
        const char* text = StringText(&e->m_key);
        if (text != nullptr)
            con->Output("%s = ", text);
        else
            con->Output("%s", "NULL = ");
    } else {
        const char* name = Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_INSTANCE, e->m_key.v32);
        con->Output("%s(%d) = ", name != nullptr ? name : "NULL", e->m_key.v32);
    }
    OutputValue(con, &e->m_value);
    con->Output("%s", "\n");
}

void CVariableList::Dump(tagIConsole& con)
{
    ForEachEntry(*this, [&con](RVariable* e) { OutputVariable(&con, e); });
}

void FINALIZE_Variable_List()
{
    while (RVariable* e = CVariableList::ms_freeEntries) {
        CVariableList::ms_freeEntries = e->m_pNextFree;
        delete e;
    }
}
