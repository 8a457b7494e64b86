#include "headless_harness.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "audio/audio_engine.h"
#include "code/builtin_accessor.h"
#include "code/builtin_variables.h"
#include "code/function_table.h"
#include "code/variable_access.h"
#include "gamepack.h"
#include "object/object_base.h"
#include "platform/audio_output.h"
#include "runtime/command_line.h"
#include "world/instance.h"
#include "input/input.h"
#include "code/llvm_handover.h"
#include "runtime/main_loop.h"
#include "config/frame_clock.h"
#include "config/run_config.h"
#include "config/run_status.h"
#include "code/stack_trace.h"
#include "runtime/startup.h"
#include "value/array.h"
#include "value/random.h"
#include "value/rvalue.h"

namespace harness {

namespace {

// The compiled game handed over through the hook: the tables live here
// while the game runs.
struct HandedOverGame {
    std::vector<ZVLFuncEntry> code;
    std::vector<SLLVMVar> vars;
    std::vector<SLLVMVar*> varTable;  // null-terminated
    std::vector<SLLVMFunc*> funcTable;  // null-terminated
    SQXStackTrace* stackHead = nullptr;
};
HandedOverGame g_game;

void HarnessInitLLVM(SLLVMVars* vars)
{
    const int32_t slots = static_cast<int32_t>(g_game.vars.size());
    vars->pWadData = nullptr;
    vars->nWadLength = 0;
    vars->nGlobals = slots;
    vars->nInstances = slots;
    vars->nCode = static_cast<int32_t>(g_game.code.size());
    vars->ppVars = g_game.varTable.data();
    vars->ppFuncs = g_game.funcTable.data();
    vars->pCode = g_game.code.empty() ? nullptr : g_game.code.data();
    vars->ppStackTrace = &g_game.stackHead;
}

void SetReal(RValue& value, double d)
{
    FREE_RValue(&value);
    value.kind = VALUE_REAL;
    value.flags = 0;
    value.val = d;
}

double ReadReal(const RValue& value)
{
    return KIND_RValue(&value) == VALUE_REAL ? value.val : std::nan("");
}

int g_gameCount = 0;

}  // namespace

HeadlessGame::~HeadlessGame()
{
    Stop();
}

bool HeadlessGame::Start(const GameSetup& setup)
{
    namespace fs = std::filesystem;
    std::vector<uint8_t> bytes;
    if (!gamepack::PackJson(setup.json, fs::temp_directory_path().string(), bytes, m_error)) return false;
    m_path = (fs::temp_directory_path() /
              ("headless_" + std::to_string(::getpid()) + "_" + std::to_string(++g_gameCount) + ".ios"))
                 .string();
    std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));

    g_game.code = setup.code;
    g_game.vars.clear();
    for (size_t i = 0; i < setup.variables.size(); ++i)
        g_game.vars.push_back({setup.variables[i].c_str(), static_cast<int32_t>(i)});
    // The names must outlive the run: the game keeps its own copy of them.
    m_names = setup.variables;
    for (size_t i = 0; i < m_names.size(); ++i) g_game.vars[i].pName = m_names[i].c_str();
    g_game.varTable.clear();
    for (SLLVMVar& var : g_game.vars) g_game.varTable.push_back(&var);
    g_game.varTable.push_back(nullptr);
    g_game.funcTable = setup.functions;
    g_game.funcTable.push_back(nullptr);
    m_pinRandomize = setup.pinRandomize;
    return Launch(HarnessInitLLVM, setup.arguments, setup.seed);
}

namespace {

// The seed of the running game. `randomize` restarts the pinned sequence
// instead of seeding from the clock, so a game that randomises at start
// (as Ashen Drift does) still plays the same way in every run.
unsigned s_pinnedSeed = 1;

void PinnedRandomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    InitRandom(s_pinnedSeed);
    Builtin_SetReal(&result, static_cast<double>(s_pinnedSeed));
}

// The runner writes its ids into a game's variable and built-in records
// while it loads; a game started again in the same process needs them as
// they were before. Each record's value is taken the first time any start
// sees it and put back at every later start. By record, not by hand-over
// function: a test's own hand-over may wrap the game's and share its
// records, which an earlier start has already linked.
void RestoreLinkedRecords(void (*initLLVM)(SLLVMVars*))
{
    static std::map<const void*, int32_t> s_original;
    SLLVMVars tables{};
    initLLVM(&tables);
    auto restore = [](auto* record) {
        auto [it, first] = s_original.try_emplace(record, record->val);
        if (!first) record->val = it->second;
    };
    for (SLLVMVar** var = tables.ppVars; var != nullptr && *var != nullptr; ++var) restore(*var);
    for (SLLVMFunc** func = tables.ppFuncs; func != nullptr && *func != nullptr; ++func) restore(*func);
}

}  // namespace

bool HeadlessGame::StartGameFile(const std::string& path, void (*initLLVM)(SLLVMVars*),
                                 const std::vector<std::string>& arguments, unsigned seed)
{
    RestoreLinkedRecords(initLLVM);
    // The file stays where it is: only a packed description is removed.
    m_path.clear();
    m_gameFile = path;
    m_pinRandomize = true;
    g_game = HandedOverGame{};
    return Launch(initLLVM, arguments, seed);
}

bool HeadlessGame::Launch(void (*initLLVM)(SLLVMVars*), const std::vector<std::string>& arguments, unsigned seed)
{
    g_pfnInitLLVM = initLLVM;
    // A key an earlier game of this process left down is up again, and no
    // press or release of it is pending for this game's first step.
    std::memset(g_mac_keysDown, 0, sizeof g_mac_keysDown);
    std::memset(g_mac_keysDownEdge, 0, sizeof g_mac_keysDownEdge);
    std::memset(g_mac_keysUpEdge, 0, sizeof g_mac_keysUpEdge);
    IO_Key_Clear_All();

    // The runner's own start: the command line, then both start-up phases.
    m_arguments = {"runner", "-game", m_path.empty() ? m_gameFile : m_path};
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
    m_argv.clear();
    for (std::string& argument : m_arguments) m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
    g_argc = static_cast<int>(m_arguments.size());
    g_argv = m_argv.data();
    std::vector<char> line(4096, '\0');
    for (size_t i = 1; i < m_arguments.size(); ++i)
        AppendCommandLineArgument(line.data(), static_cast<int>(line.size()), m_arguments[i].c_str());
    ProcessCommandLine(line.data());

    // No window, and frames that do not wait for their time budget.
    g_fDisableWindow = true;
    g_bRoomSpeedSync = false;
    g_ReStart = false;
    g_bGetResolution = true;
    m_started = true;
    m_frame = 0;
    // Pinned before anything runs, so the first room's creation events and
    // creation code draw from the pinned sequence too.
    InitRandom(seed);
    // Sound goes to memory and advances by one step's worth of frames per
    // step (RunFrames), so how long a sound plays is counted in steps, not
    // in the wall-clock time an unpaced run happens to take.
    auto output = std::make_unique<platform::MemoryAudioOutput>(kAudioFrequency, 2);
    m_audio = output.get();
    Audio_UseOutput(std::move(output));
    s_pinnedSeed = seed;
    bool ok = Mac_Startup();
    // The built-ins are registered now; the game's code runs from here on.
    if (ok) {
        if (m_pinRandomize) {
            Function_Replace("randomize", PinnedRandomize);
            Function_Replace("randomise", PinnedRandomize);
        }
        ok = BeginToEnd_StartGame();
    }
    if (!ok) {
        m_error = "the runner could not start the game";
        return false;
    }
    return true;
}

int HeadlessGame::RunFrames(int n)
{
    int ran = 0;
    while (ran < n && m_started && Run_Running) {
        ApplyKeys();
        Mac_Process();
        PumpAudio();
        ++m_frame;
        ++ran;
    }
    return ran;
}

void HeadlessGame::PumpAudio()
{
    if (m_audio == nullptr) return;
    const double rate = g_GameTimer.m_rate > 0 ? g_GameTimer.m_rate : 60.0;
    m_audio->Pump(static_cast<int>(std::lround(kAudioFrequency / rate)));
    m_audio->Clear();
}

void HeadlessGame::Stop()
{
    if (!m_started) return;
    m_started = false;
    Run_Running = false;
    Mac_End();
    // The output went with the sound engine (or, with -noaudio, waits
    // unstarted for the next game).
    m_audio = nullptr;
    FreeCommandLine();
    g_argc = 0;
    g_argv = nullptr;
    g_pfnInitLLVM = nullptr;
    g_bRoomSpeedSync = true;
    g_fDisableWindow = false;
    g_game = HandedOverGame{};
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove(m_path, ignored);
}

bool HeadlessGame::Running() const
{
    return m_started && Run_Running;
}

void HeadlessGame::PressKey(int frame, int key)
{
    m_keys.push_back({frame, key, true});
}

void HeadlessGame::ReleaseKey(int frame, int key)
{
    m_keys.push_back({frame, key, false});
}

bool HeadlessGame::KeyDown(int key) const
{
    return IO_Key_Down(key);
}

// The keys reach the same latches a real window's key events fill, so the
// step reads them exactly as it reads live keys.
void HeadlessGame::ApplyKeys()
{
    for (const KeyEvent& event : m_keys) {
        if (event.frame != m_frame) continue;
        if (event.down)
            IO_Latch_KeyDown(event.key);
        else
            IO_Latch_KeyUp(event.key);
    }
}

int HeadlessGame::VariableId(const std::string& name) const
{
    for (const SLLVMVar& var : g_game.vars)
        if (name == var.pName) return var.val;
    // A game handed over by its own tables: the runner's ids are in them.
    if (g_game.vars.empty() && g_pLLVMVars != nullptr && g_pLLVMVars->ppVars != nullptr)
        for (SLLVMVar** var = g_pLLVMVars->ppVars; *var != nullptr; ++var)
            if (name == (*var)->pName) return (*var)->val;
    return Variable_BuiltIn_Find(name.c_str());
}

double HeadlessGame::InstanceReal(int target, const std::string& name) const
{
    const int id = VariableId(name);
    if (id < 0) return std::nan("");
    RValue result;
    SET_Undefined(&result);
    const bool ok = Variable_GetValue(target, id, ARRAY_INDEX_NO_INDEX, &result);
    const double value = ok ? ReadReal(result) : std::nan("");
    FREE_RValue(&result);
    return value;
}

double HeadlessGame::GlobalReal(const std::string& name) const
{
    // A game variable lives in the global object's slot of the same number.
    for (size_t i = 0; i < g_game.vars.size(); ++i)
        if (name == g_game.vars[i].pName) return GlobalSlot(static_cast<int>(i));
    if (g_game.vars.empty() && g_pLLVMVars != nullptr && g_pLLVMVars->ppVars != nullptr)
        for (int i = 0; i < g_pLLVMVars->nGlobals && g_pLLVMVars->ppVars[i] != nullptr; ++i)
            if (name == g_pLLVMVars->ppVars[i]->pName) return GlobalSlot(i);
    const int id = VariableId(name);
    if (id < 0) return std::nan("");
    RValue result;
    SET_Undefined(&result);
    const bool ok = Variable_GetValue_Direct(g_pGlobal, id, ARRAY_INDEX_NO_INDEX, &result);
    const double value = ok ? ReadReal(result) : std::nan("");
    FREE_RValue(&result);
    return value;
}

namespace {

// The object's value of game variable slot `slot`, made when missing; null
// without an object or for a negative slot. An object with a dense slot
// block (the global object) keeps the slot there, where the runner and the
// game's code read it.
RValue* SlotRef(QXObjectBase* object, int slot)
{
    if (object == nullptr || slot < 0) return nullptr;
    if (object->m_denseValues != nullptr && static_cast<uint32_t>(slot) < object->m_capacity)
        return &object->m_denseValues[slot];
    return object->InternalGetQXVarRef(slot);
}

}  // namespace

double Slot(CInstance* instance, int slot)
{
    RValue* value = SlotRef(instance, slot);
    return value != nullptr ? ReadReal(*value) : std::nan("");
}

void SetSlot(CInstance* instance, int slot, double value)
{
    if (RValue* ref = SlotRef(instance, slot)) SetReal(*ref, value);
}

double GlobalSlot(int slot)
{
    RValue* value = SlotRef(g_pGlobal, slot);
    return value != nullptr ? ReadReal(*value) : std::nan("");
}

void SetGlobalSlot(int slot, double value)
{
    if (RValue* ref = SlotRef(g_pGlobal, slot)) SetReal(*ref, value);
}

}  // namespace harness
