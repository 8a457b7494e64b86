#include "code/llvm_handover.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "code/builtin_variables.h"
#include "code/function_table.h"
#include "code/variable_names.h"
#include "data/run_failure.h"
#include "object/gc_context.h"
#include "object/object_base.h"
#include "room/room.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "code/stack_trace.h"
#include "value/array_class.h"
#include "value/console.h"
#include "value/ref_string.h"
#include "value/rvalue.h"

void (*g_pfnInitLLVM)(SLLVMVars* vars) = nullptr;
SLLVMVars* g_pLLVMVars = nullptr;

namespace {

// The record's owner; g_pLLVMVars is its plain view for readers.
std::unique_ptr<SLLVMVars> s_record;

// The oldest collector generation: the global object lives there for the
// whole run.
constexpr int kOldestGeneration = kGCGenerations - 1;

// The number of entries of a null-terminated table (0 for none).
template <typename T>
int TableLength(T** table)
{
    int n = 0;
    if (table != nullptr)
        while (table[n] != nullptr) ++n;
    return n;
}

const char* NameOrNothing(const char* name)
{
    return name != nullptr ? name : "(no name)";
}

// A refused load: the debug console gets the text under its heading, and
// standard error gets it on one line, because the debug console is silent
// in a layer-format game and under -headless.
void LoadError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LoadError(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    dbg_csol->Output("Error on load\n%s\n", text);
    ReportRunFailure("Error on load: %s", text);
}

// The code indices the walk loaded: the global scripts and the rooms'
// creation codes. Each one is called through the code table later.
bool CheckCodeIndices()
{
    for (int i = 0; i < g_numGlobalScripts; ++i) {
        int32_t index;
        std::memcpy(&index, g_pGlobalScripts + i, sizeof index);
        if (!LLVM_CodeIndexValid(index)) {
            LoadError("Global script %d names code index %d, outside the %d functions of the compiled game", i,
                      index, g_pLLVMVars->nCode);
            return false;
        }
    }
    for (int room = 0; room < g_RoomItems.Count(); ++room) {
        const CRoom* r = g_RoomItems.Get(room);
        if (r == nullptr || r->m_codeIndex < 0) continue;
        if (!LLVM_CodeIndexValid(r->m_codeIndex)) {
            LoadError("Room %d names code index %d, outside the %d functions of the compiled game", room,
                      r->m_codeIndex, g_pLLVMVars->nCode);
            return false;
        }
    }
    return true;
}

}  // namespace

void LLVM_Init()
{
    FINALIZE_LLVM();
    if (g_pfnInitLLVM == nullptr) return;
    s_record = std::make_unique<SLLVMVars>();
    g_pLLVMVars = s_record.get();
    g_pfnInitLLVM(g_pLLVMVars);
    // Counts below zero would read as huge table sizes later.
    g_pLLVMVars->nGlobals = std::max(g_pLLVMVars->nGlobals, 0);
    g_pLLVMVars->nInstances = std::max(g_pLLVMVars->nInstances, 0);
    g_pLLVMVars->nCode = g_pLLVMVars->pCode != nullptr ? std::max(g_pLLVMVars->nCode, 0) : 0;

    g_pZVLFuncs = g_pLLVMVars->pCode;
    g_nQXCode = g_pLLVMVars->nCode;
    g_fQXC = g_pZVLFuncs != nullptr;
    g_ppQXStackTrace = g_pLLVMVars->ppStackTrace;
}

bool LLVM_FirstBinding()
{
    if (g_pLLVMVars != nullptr) {
        SLLVMVars& rec = *g_pLLVMVars;
        SLLVMVar** vars = rec.ppVars;
        const int length = TableLength(vars);
        const int slots = std::max(rec.nGlobals, rec.nInstances);
        if (length < slots) {
            LoadError("The compiled game's variable table has %d entries for %d slots", length, slots);
            return false;
        }
        // Every record is checked before anything is registered, so a
        // refused table leaves the runner's names as they were.
        for (int i = 0; i < length; ++i) {
            const SLLVMVar& v = *vars[i];
            if (v.pName == nullptr || v.pName[0] == '\0') {
                LoadError("Entry %d of the compiled game's variable table has no name", i);
                return false;
            }
            if (v.val < -1 || v.val >= slots) {
                LoadError("Variable %s has slot %d, outside the %d slots of the compiled game", v.pName, v.val,
                          slots);
                return false;
            }
        }

        if (g_pGlobal == nullptr && rec.nGlobals > 0) g_nGlobalVariables = rec.nGlobals;
        if (rec.nInstances > 0) g_nInstanceVariables = rec.nInstances;
        Code_Variable_Init(g_nGlobalVariables, g_nInstanceVariables, 0);
        // The position of an entry is the slot its name is registered at.
        for (int i = 0; i < rec.nInstances; ++i)
            Code_Variable_Find_Set(vars[i]->pName, VARIABLE_SCOPE_INSTANCE, i);
        // The global names join the list behind what is there, so that
        // global slot i carries the name of entry i.
        for (int i = 0; i < rec.nGlobals; ++i) g_VarNamesGlobal.AddPointer(QXStrDup(vars[i]->pName));
        for (int i = 0; i < length; ++i) {
            if (vars[i]->val == -1) vars[i]->val = Variable_BuiltIn_Find(vars[i]->pName);
        }
    }
    LLVM_CreateGlobalObject();
    return true;
}

bool LLVM_SecondBinding()
{
    if (g_pLLVMVars == nullptr) return true;
    SLLVMVars& rec = *g_pLLVMVars;

    // Every built-in name must be registered and every code index in range:
    // checked before any record changes, so a refused load changes none.
    const int varCount = TableLength(rec.ppVars);
    const int funcCount = TableLength(rec.ppFuncs);
    for (int i = 0; i < funcCount; ++i) {
        int id = -1;
        if (!Code_Function_Find(rec.ppFuncs[i]->pName, &id)) {
            LoadError("Unable to find function %s", NameOrNothing(rec.ppFuncs[i]->pName));
            return false;
        }
    }
    if (!CheckCodeIndices()) return false;

    // A variable name that is not a built-in variable becomes an instance
    // variable (the lookup adds it), so only a name the tables cannot take
    // at all is left without an id; that refuses the load as well.
    for (int i = 0; i < varCount; ++i) {
        const int id = Code_Variable_Find(rec.ppVars[i]->pName);
        if (id == -1) {
            LoadError("Unable to find variable %s", NameOrNothing(rec.ppVars[i]->pName));
            return false;
        }
        rec.ppVars[i]->val = id;
    }
    for (int i = 0; i < funcCount; ++i) {
        int id = -1;
        Code_Function_Find(rec.ppFuncs[i]->pName, &id);
        rec.ppFuncs[i]->val = id;
    }
    return true;
}

bool LLVM_CodeIndexValid(int index)
{
    return g_pLLVMVars != nullptr && g_pZVLFuncs != nullptr && index >= 0 && index < g_pLLVMVars->nCode;
}

void LLVM_CreateGlobalObject()
{
    LLVM_FreeGlobalObject();
    const int slots = std::max(g_nGlobalVariables, g_nInstanceVariables);
    QXObjectBase* global = QXObjectBase::Alloc(static_cast<unsigned>(slots), VALUE_UNSET, true);
    global->m_generation = kOldestGeneration;
    global->m_pScopeLink = nullptr;
    g_pGlobal = global;
    g_pScopeHead = global;
    g_GCGens[kOldestGeneration].AddRoot(global);
}

void LLVM_FreeGlobalObject()
{
    if (g_pGlobal == nullptr) return;
    g_GCGens[kOldestGeneration].RemoveRoot(g_pGlobal);
    if (g_pScopeHead == g_pGlobal) g_pScopeHead = nullptr;
    QXObjectBase::Free(g_pGlobal);
    g_pGlobal = nullptr;
}

void FINALIZE_LLVM()
{
    if (g_pLLVMVars != nullptr) {
        if (g_pZVLFuncs == g_pLLVMVars->pCode) {
            g_pZVLFuncs = nullptr;
            g_nQXCode = 0;
            g_fQXC = false;
        }
        if (g_ppQXStackTrace == g_pLLVMVars->ppStackTrace) g_ppQXStackTrace = nullptr;
    }
    s_record.reset();
    g_pLLVMVars = nullptr;
}
