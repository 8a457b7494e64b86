#include "code/script.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code/code.h"
#include "code/error.h"
#include "code/vm_buffer.h"
#include "data/chunk_reader.h"
#include "data/run_failure.h"
#include "object/object_base.h"
#include "code/game_data.h"
#include "config/game_header.h"
#include "code/llvm_handover.h"
#include "value/console.h"

namespace {

// The script table: a slot and a name per script index; an empty slot has
// no script and no name.
std::vector<std::unique_ptr<CScript>> s_scripts;
std::vector<std::string> s_names;

// Releases cell i and leaves it undefined.
void Consume(RValue& cell)
{
    FREE_RValue(&cell);
    cell.v64 = 0;
    cell.flags = 0;
    cell.kind = VALUE_UNDEFINED;
}

}  // namespace

// ---------------------------------------------------------------------------
// CScript

CScript::~CScript()
{
    delete m_code;
}

bool CScript::Compile()
{
    if (g_fQXC) {
        if (!LLVM_CodeIndexValid(m_codeIndex)) return false;
        m_compiled = &g_pZVLFuncs[m_codeIndex];
        return true;
    }
    if (g_ppQXCode == nullptr) return false;
    delete m_code;
    m_code = new CCode(m_codeIndex, false);  // owned by the script
    return true;
}

// ---------------------------------------------------------------------------
// The table

void Script_Init()
{
    s_scripts.clear();
    s_names.clear();
}

bool Script_Load(unsigned char* body, unsigned length, unsigned char* file)
{
    Script_Init();
    const ChunkReader c("SCPT", body, length, file);
    if (!c.inFile) return c.Refuse("%s", "the chunk does not lie in the game data");
    uint32_t count = 0;
    if (!c.CountedList(count, "scripts")) return false;

    const bool codeIndices = g_fQXC || g_fCompiledToVM;
    std::vector<std::unique_ptr<CScript>> scripts(count);
    std::vector<std::string> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = c.Word(4 + 4ull * i);
        if (record == 0) continue;
        if (!c.file.Holds(record, 8)) return c.Refuse("script %u: its record lies outside the game data", i);
        const uint32_t nameAt = c.file.Word(record);
        const uint32_t code = c.file.Word(record + 4ull);
        const char* name = nameAt != 0 ? c.file.Text(nameAt) : "";
        if (name == nullptr) return c.Refuse("script %u: its name does not end inside the game data", i);

        auto script = std::make_unique<CScript>();
        script->m_pName = name;
        if (codeIndices) {
            script->m_codeIndex = static_cast<int32_t>(code);
        } else if (code != 0) {
            const char* text = c.file.Text(code);
            if (text == nullptr) return c.Refuse("script %u: its source text does not end inside the game data", i);
            script->m_text = text;
        }
        names[i] = name;
        scripts[i] = std::move(script);
    }
    s_scripts = std::move(scripts);
    s_names = std::move(names);
    return true;
}

int Script_Number()
{
    return static_cast<int>(s_scripts.size());
}

CScript* Script_Data(int index)
{
    if (index < 0 || index >= Script_Number()) return nullptr;
    return s_scripts[static_cast<size_t>(index)].get();
}

bool Script_Exists(int index)
{
    return Script_Data(index) != nullptr;
}

const char* Script_Name(int index)
{
    if (!Script_Exists(index)) return "<undefined>";
    return s_names[static_cast<size_t>(index)].c_str();
}

int Script_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int i = Script_Number() - 1; i >= 0; --i) {
        if (s_scripts[static_cast<size_t>(i)] != nullptr && s_names[static_cast<size_t>(i)] == name) return i;
    }
    return -1;
}

bool Script_Perform(int index, CInstance* self, CInstance* other, int argc, RValue* result,
                    DynamicArrayOfRValue* args)
{
    CScript* script = Script_Data(index);
    if (script == nullptr) return false;

    RValue* const savedArgument = Argument;
    const int savedCount = g_ArgumentCount;
    CCode* code = script->m_code;
    if (code != nullptr && (code->m_pFunc != nullptr || code->m_pVM == nullptr || code->m_pVM->m_size == 0))
        return true;

    // Never more arguments than the array holds.
    RValue* cells = args != nullptr ? args->arr : nullptr;
    if (cells == nullptr || argc < 0) argc = 0;
    if (args != nullptr && argc > args->length) argc = args->length;
    Argument = cells;
    g_ArgumentCount = argc;

    if (code != nullptr) {
        Code_Execute_Special(self, other, code, result, self != nullptr ? 1 : 0);
    } else if (script->m_compiled != nullptr && script->m_compiled->pFunc != nullptr) {
        // A compiled script reads its argument pointers without looking at
        // the count, so the pointer array always has kScriptMaxArguments
        // entries: those past the count point at undefined cells of this
        // call, never past the caller's array.
        RValue missing[kScriptMaxArguments];
        RValue* pointers[kScriptMaxArguments];
        std::vector<RValue*> many;
        RValue** argv = pointers;
        if (argc > kScriptMaxArguments) {
            many.resize(static_cast<size_t>(argc));
            argv = many.data();
        }
        for (int i = 0; i < kScriptMaxArguments || i < argc; ++i) {
            if (i < argc) {
                argv[i] = &cells[i];
            } else {
                missing[i].v64 = 0;
                missing[i].flags = 0;
                missing[i].kind = VALUE_UNDEFINED;
                argv[i] = &missing[i];
            }
        }
        // The table stores every function as PFUNC_ZVL; a script's entry is
        // in the script form (void (*)() is the sanctioned in-between type).
        auto function =
            reinterpret_cast<PFUNC_ZVL_SCRIPT>(reinterpret_cast<void (*)()>(script->m_compiled->pFunc));
        function(self, other, result, argc, argv);
        // The script may have stored something in a cell it did not get.
        for (int i = argc; i < kScriptMaxArguments; ++i) Consume(missing[i]);
    }

    for (int i = 0; i < argc; ++i) Consume(cells[i]);
    Argument = savedArgument;
    g_ArgumentCount = savedCount;
    return true;
}

void Script_PerformDroppingResult(int index, CInstance* self)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    Script_Perform(index, self, self, 0, &result, nullptr);
    FREE_RValue(&result);
}

void FINALIZE_Script_Main()
{
    Script_Init();
    s_scripts.shrink_to_fit();
    s_names.shrink_to_fit();
}

bool Script_Prepare()
{
    for (int i = 0; i < Script_Number(); ++i) {
        CScript* script = s_scripts[static_cast<size_t>(i)].get();
        if (script == nullptr || script->Compile()) continue;
        // The usual reason: the script's code index names no code.
        std::string reason =
            Code_Error_String != nullptr && Code_Error_String->get() != nullptr ? Code_Error_String->get() : "";
        if (reason.empty()) {
            char line[160];
            std::snprintf(line, sizeof line, "Its code index %d names no code of this game.", script->m_codeIndex);
            reason = line;
        }
        const std::string message = "COMPILATION ERROR in Script: " + s_names[static_cast<size_t>(i)] + "\n" + reason;
        Error_Show(message.c_str(), true);
        // Without an error window (-headless) the message reaches only the
        // silenced console: say it on standard error.
        if (g_fNoErrorWindow || !option_displayerrors)
            ReportRunFailure("COMPILATION ERROR in Script: %s: %s", s_names[static_cast<size_t>(i)].c_str(),
                             reason.c_str());
        return false;
    }

    // The global initialisation code runs once, on the global object.
    auto* global = reinterpret_cast<CInstance*>(g_pGlobal);
    for (int i = 0; i < g_numGlobalScripts; ++i) {
        int32_t index = 0;
        std::memcpy(&index, g_pGlobalScripts + i, sizeof index);
        CCode code(index, false);
        RValue scratch;
        scratch.v64 = 0;
        scratch.flags = 0;
        scratch.kind = VALUE_UNDEFINED;
        Code_Execute(global, global, &code, &scratch, 0);
        FREE_RValue(&scratch);
    }

    // With the collector on, every byte-code script that starts its block
    // runs once on the global object, so its functions get defined.
    if (g_fJSGarbageCollection) {
        for (int i = 0; i < Script_Number(); ++i) {
            CScript* script = s_scripts[static_cast<size_t>(i)].get();
            if (script == nullptr || script->m_code == nullptr || script->m_code->m_subFunctionOffset != 0) continue;
            RValue scratch;
            scratch.v64 = 0;
            scratch.flags = 0;
            scratch.kind = VALUE_UNSET;
            Script_Perform(i, global, global, 0, &scratch, nullptr);
            FREE_RValue(&scratch);
        }
    }
    return true;
}
