// The paused game as the debugger link sends it: the running code's locals,
// its call stack and the globals of a byte-code program stopped at a
// breakpoint, with its instance's variables; the render states and the
// surfaces; and textures and surfaces read back from a real device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "code/code.h"
#include "code/script.h"
#include "code/variable_access.h"
#include "code/vm.h"
#include "code/vm_buffer.h"
#include "code/vm_format.h"
#include "debug_client.h"
#include "debugger_link_fixture.h"
#include "graphics_device.h"
#include "net/debugger_link.h"
#include "object/object_base.h"
#include "real_value.h"
#include "render/colour.h"
#include "render/render_states.h"
#include "render/render_target.h"
#include "render/screen_grab.h"
#include "render/texture.h"
#include "code/code_chunks.h"
#include "value/game_format.h"
#include "value/make_value.h"
#include "value/ref_string.h"
#include "vm_run.h"
#include "world/instance.h"

namespace {

using debug_client::Bytes;
using debug_client::Client;
using debug_link_test::DebuggerLink;
using debug_link_test::WaitPausedAt;
using vm_test::Word;

// A variable list as id -> value text ("r 7" for numbers, "s text").
std::map<int32_t, std::string> VariableList(Bytes& reply)
{
    // The reply holds a count and then, for each variable, an id, a kind and a value. The reader
    // is taken by reference, so it is left at the section that follows. A value of another kind is
    // not read, so it shows up as "kind N" and the entries after it no longer line up. The test on
    // Left() ends the loop early when a damaged count is larger than the data.
    std::map<int32_t, std::string> out;
    const uint32_t count = reply.Get<uint32_t>();
    for (uint32_t i = 0; i < count && reply.Left() > 0; ++i) {
        const int32_t id = reply.Get<int32_t>();
        const uint32_t kind = reply.Get<uint32_t>();
        char text[64];
        if (kind == VALUE_REAL) {
            // %g drops trailing zeros, so the double 42.0 becomes "r 42", the form the
            // expectations below are written in.
            std::snprintf(text, sizeof text, "r %g", reply.Get<double>());
            out[id] = text;
        } else if (kind == VALUE_STRING) {
            out[id] = "s " + reply.String();
        } else {
            out[id] = "kind " + std::to_string(kind);
        }
    }
    return out;
}

// Arguments: the count and the values, as numbers.
std::vector<double> Arguments(Bytes& reply)
{
    // Unlike a variable list, an argument has no id: just its kind and eight bytes of number.
    // Another kind fails the expectation but is still read as a number.
    std::vector<double> out;
    const uint32_t count = reply.Get<uint32_t>();
    for (uint32_t i = 0; i < count && reply.Left() > 0; ++i) {
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(VALUE_REAL));
        out.push_back(reply.Get<double>());
    }
    return out;
}

// In the words built here the last argument is true for the instructions that have operand words
// after them (push, store, call) and left out for those that stand alone.
const uint32_t kPushDouble = Word(eVMI_PUSH, eVMT_Double, 0, 0, true);
const uint32_t kToValue = Word(eVMI_CONV, eVMT_Double, eVMT_Variable);

// A store of the number on top into local slot or global slot.
void StoreTo(std::vector<uint32_t>& words, int16_t instance, int slot)
{
    // The cast to 16 bits keeps a negative instance number inside its own field: -5 becomes 0xFFFB
    // instead of spreading ones over the upper half of the word.
    words.push_back(Word(eVMI_POP, eVMT_Variable, eVMT_Double, static_cast<uint16_t>(instance), true));
    words.push_back((1u << 31) | (1u << 29) | static_cast<uint32_t>(100000 + slot));
}

// Emits three words, 12 bytes: the instruction and the double. A store is two words, 8 bytes. The
// byte offsets in CallingProgram rest on these sizes.
void PushNumber(std::vector<uint32_t>& words, double value)
{
    words.push_back(kPushDouble);
    vm_test::AddDouble(words, value);
}

// Passed to StoreTo in place of a real instance, these choose whether the slot belongs to the
// globals or to the running code's locals.
constexpr int16_t kGlobal = -5;
constexpr int16_t kLocal = -7;

// Code 901 sets local 0 to 7 and global 2 to 9, then calls script 0
// (code 902) with the argument 11. The script sets its local 1 to 42 and
// then, at byte 20, pushes its result: the breakpoint goes there.
class CallingProgram {
public:
    static constexpr int kCaller = 901;
    static constexpr int kScript = 902;
    // One push and one store come before it: 12 + 8 = 20. Any change to the script's opening
    // instructions moves this offset.
    static constexpr uint32_t kBreakAt = 20;
    // Two pushes with stores (40), the push of the argument (12), its conversion (4) and the call
    // with its operand (8) make 64, the offset where the caller goes on after the script returns.
    static constexpr uint32_t kAfterCall = 64;

    // Both programs are written out completely before a VMBuffer is given the address of their
    // words, because a later push_back could move the vector's storage.
    CallingProgram()
    {
        PushNumber(m_caller, 7);
        StoreTo(m_caller, kLocal, 0);
        PushNumber(m_caller, 9);
        StoreTo(m_caller, kGlobal, 2);
        PushNumber(m_caller, 11);
        // The argument is converted from a plain double to a variable before the call, as the
        // script's result is before its return.
        m_caller.push_back(kToValue);
        m_caller.push_back(Word(eVMI_CALL, eVMT_Int, 0, 1, true));
        m_caller.push_back(100000);  // script 0
        EXPECT_EQ(4 * m_caller.size(), kAfterCall);
        // Drops the value the script returned, which the caller has no use for.
        m_caller.push_back(Word(eVMI_POPNULL, eVMT_Variable));

        PushNumber(m_script, 42);
        StoreTo(m_script, kLocal, 1);
        EXPECT_EQ(4 * m_script.size(), kBreakAt);
        PushNumber(m_script, 1);
        m_script.push_back(kToValue);
        m_script.push_back(Word(eVMI_RET, eVMT_Variable));

        // The script table: one script, "zvl_scr", whose code is 902.
        m_chunk = {1, 8, 16, 0, 0, 0};
        // Offsets count in bytes from the start of the chunk. After the count of 1, the 8 leads to
        // the entry at word 2, whose 16 leads to the name at word 4. The seven letters and their
        // terminator fill words 4 and 5 exactly.
        std::memcpy(&m_chunk[4], "zvl_scr", 8);
        auto* bytes = reinterpret_cast<unsigned char*>(m_chunk.data());
        EXPECT_TRUE(Script_Load(bytes, static_cast<unsigned>(4 * m_chunk.size()), bytes));

        m_callerBuffer = std::make_unique<VMBuffer>(reinterpret_cast<uint8_t*>(m_caller.data()),
                                                    static_cast<int32_t>(4 * m_caller.size()), 0, 0);
        m_scriptBuffer = std::make_unique<VMBuffer>(reinterpret_cast<uint8_t*>(m_script.data()),
                                                    static_cast<int32_t>(4 * m_script.size()), 0, 0);
        m_callerCode = std::make_unique<CCode>(kCaller, false);
        m_callerCode->m_pVM = m_callerBuffer.get();
        m_callerCode->m_pName = "zvl_caller";
        CScript* script = Script_Data(0);
        script->m_code = new CCode(kScript, false);  // the script table's to delete
        script->m_code->m_pVM = m_scriptBuffer.get();
        script->m_code->m_pName = "zvl_scr";
        // Makes room for locals 0 and 1. The script sets only local 1, so the test also shows that
        // an unset local is left out of the list.
        script->m_code->m_localsCount = 2;
        m_callerBuffer->convertBuffer();
        m_scriptBuffer->convertBuffer();

        // The count of locals is a global of the runner, so the old value is kept for the
        // destructor to put back.
        m_savedLocals = g_nLocalVariables;
        g_nLocalVariables = 2;
        // A new global object, so that the debugger's list of globals holds only what this program
        // stores.
        m_global = QXObjectBase::Alloc(4, VALUE_UNSET, true);
        g_pGlobal = m_global;
    }
    ~CallingProgram()
    {
        // The buffers belong to this object's unique_ptrs, so both codes let go of them before
        // either code is destroyed. For the script's code that has to happen before Script_Init
        // below.
        m_callerCode->m_pVM = nullptr;
        // The table may have no entry 0 if loading it failed in the constructor.
        if (CScript* script = Script_Data(0); script != nullptr && script->m_code != nullptr)
            script->m_code->m_pVM = nullptr;
        Script_Init();
        g_nLocalVariables = m_savedLocals;
        // The global pointer is cleared before its object is freed, so it never points at freed
        // memory.
        g_pGlobal = nullptr;
        QXObjectBase::Free(m_global);
    }

    // Runs the caller to its end on the calling thread, so it blocks for as long as the breakpoint
    // holds the script. It returns global 2, or -1 if that slot does not exist; the program itself
    // never stores -1.
    double Run(CInstance* self)
    {
        RValue result = MakeUnsetValue();
        VM::Exec(m_callerCode.get(), self, nullptr, &result, nullptr, 0, nullptr, 0, nullptr);
        FREE_RValue(&result);
        return Variable_FindSlot(g_pGlobal, 2) != nullptr ? Variable_FindSlot(g_pGlobal, 2)->val : -1;
    }

private:
    // Members are destroyed in reverse order, so the words declared here outlive the buffers set
    // up over them.
    std::vector<uint32_t> m_caller;
    std::vector<uint32_t> m_script;
    std::vector<uint32_t> m_chunk;
    std::unique_ptr<VMBuffer> m_callerBuffer;
    std::unique_ptr<VMBuffer> m_scriptBuffer;
    std::unique_ptr<CCode> m_callerCode;
    QXObjectBase* m_global = nullptr;
    int m_savedLocals = 0;
};

// What the debugger read from the paused state.
struct PausedState {
    // The debugger thread fills these fields before it sets stage to 2, and the test reads them
    // after loading that 2, so the atomic orders the accesses without a lock. Fields that were
    // never read keep their defaults and fail the comparisons.
    uint64_t reference = 0;
    uint32_t position = 0;
    uint32_t self = 0;
    uint32_t other = 0;
    std::map<int32_t, std::string> locals;
    uint32_t instanceRecord = 0;
    std::map<int32_t, std::string> instanceVariables;
    std::vector<double> arguments;
    uint32_t callRecords = 0;
    uint64_t callerReference = 0;
    uint32_t callerPosition = 0;
    uint32_t callerSelf = 0;
    std::vector<double> callerArguments;
    std::map<int32_t, std::string> callerLocals;
    std::map<int32_t, std::string> globals;
};

TEST_F(DebuggerLink, APausedGameSendsItsLocalsCallStackGlobalsAndInstanceVariables)
{
    // Two threads take part. This one plays the game: it ticks the link, then runs the program and
    // stops inside it. The other is the debugger, which sets the breakpoint, reads the paused
    // state and lets the game go on.
    CallingProgram program;
    CInstance self(0.0f, 0.0f, 100011, 0, false);
    *Variable_SlotValue(&self, 5) = Real(3);

    // 1: the breakpoint has been requested. 2: the debugger is done with the paused state. 3: the
    // test is over and the thread may end.
    std::atomic<int> stage{0};
    PausedState seen;
    std::thread debugger([&] {
        Client client;
        // If this fails, stage stays 0 and the wait below runs out after five seconds instead of
        // hanging.
        if (!client.Connect(m_port) || !client.Handshake()) return;
        Bytes breakpoints;
        // One breakpoint, its place packed into 64 bits: the code's number 902 in the upper half
        // and the byte offset 20 in the lower.
        breakpoints.Put<uint32_t>(1)
            .Put<uint64_t>((uint64_t{CallingProgram::kScript} << 32) | CallingProgram::kBreakAt)
            .Put<uint32_t>(1);
        client.Request(9, breakpoints);
        stage = 1;
        // Globals, locals, the instance record and the call stack.
        Bytes state;
        if (WaitPausedAt(client, seen.reference, seen.position, 8 | 16 | 32 | 64, &state)) {
            // The sections have to be read in exactly the order they were sent, since each read
            // starts where the last one ended.
            seen.self = state.Get<uint32_t>();
            seen.other = state.Get<uint32_t>();
            seen.locals = VariableList(state);
            seen.instanceRecord = state.Get<uint32_t>();
            state.at += (80 + (g_isOrvex ? 1 : 0)) * 4;  // the built-in fields
            seen.instanceVariables = VariableList(state);
            seen.arguments = Arguments(state);
            seen.callRecords = state.Get<uint32_t>();
            seen.callerReference = state.Get<uint64_t>();
            seen.callerPosition = state.Get<uint32_t>();
            seen.callerSelf = state.Get<uint32_t>();
            // Read only to get past it; the test does not check this word.
            state.Get<uint32_t>();
            seen.callerArguments = Arguments(state);
            seen.callerLocals = VariableList(state);
            seen.globals = VariableList(state);
        }
        // Set before the game is released. The other way round, Run could return and the test
        // could look at stage while it was still 1.
        stage = 2;
        client.Request(4);
        while (stage < 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    // Runs on every way out of the test, including a failed ASSERT. Stage 3 has to come before the
    // join, as the thread loops until it sees it, and destroying a thread that was not joined
    // would end the whole process.
    struct Join {
        std::thread& thread;
        std::atomic<int>& stage;
        ~Join()
        {
            stage = 3;
            thread.join();
        }
    } join{debugger, stage};

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The link is served from this thread, so it must keep ticking until the request has turned
    // into a breakpoint with an address.
    while ((stage < 1 || VM::m_breakpoints[0].m_pAddress == nullptr) && std::chrono::steady_clock::now() < end)
        TickDebugger();
    // Without a breakpoint the program would run straight through, and there would be no pause to
    // look at.
    ASSERT_NE(VM::m_breakpoints[0].m_pAddress, nullptr);

    EXPECT_EQ(program.Run(&self), 9.0);
    // Stage reaches 2 even if the wait for the pause failed; the comparisons below catch that
    // case.
    EXPECT_EQ(stage.load(), 2);
    // Done while the program still exists, because the breakpoint holds an address.
    VM::ClearBreakpointsFromMemory();

    // Stopped in the script, before its result.
    EXPECT_EQ(seen.reference, uint64_t{CallingProgram::kScript} << 32);
    // The instruction at the breakpoint has not run yet, but the store before it has, so local 1
    // already holds 42.
    EXPECT_EQ(seen.position, CallingProgram::kBreakAt);
    EXPECT_EQ(seen.self, 100011u);
    // Run passes no other instance, which is sent as 0.
    EXPECT_EQ(seen.other, 0u);
    // The ids tell the scopes apart: local slot 1 is 200001, instance slot 5 is 100005 and global
    // slot 2 is plain 2.
    EXPECT_EQ(seen.locals, (std::map<int32_t, std::string>{{200001, "r 42"}}));
    EXPECT_EQ(seen.instanceRecord, 1u);
    EXPECT_EQ(seen.instanceVariables, (std::map<int32_t, std::string>{{100005, "r 3"}}));
    EXPECT_EQ(seen.arguments, std::vector<double>{11});
    // One caller: the code that called the script, just past its call.
    EXPECT_EQ(seen.callRecords, 1u);
    EXPECT_EQ(seen.callerReference, uint64_t{CallingProgram::kCaller} << 32);
    EXPECT_EQ(seen.callerPosition, CallingProgram::kAfterCall);
    EXPECT_EQ(seen.callerSelf, 100011u);
    EXPECT_TRUE(seen.callerArguments.empty());
    EXPECT_EQ(seen.callerLocals, (std::map<int32_t, std::string>{{200000, "r 7"}}));
    EXPECT_EQ(seen.globals, (std::map<int32_t, std::string>{{2, "r 9"}}));
}

// Pixels of w x h with every byte telling its place.
std::vector<uint8_t> Pattern(int w, int h, uint8_t seed)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(w * h * 4));
    // Every fourth byte is 255; the others go up by 7 per place and wrap at 256. With seed 100,
    // byte 22 is 254 and byte 24 is 268 - 256 = 12.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : seed + i * 7);
    return bytes;
}

TEST_F(DebuggerLink, TexturesSurfacesAndRenderStatesOfARealDevice)
{
    test_support::DeviceOn device;
    ASSERT_TRUE(device.open());
    const std::vector<uint8_t> texturePixels = Pattern(4, 3, 1);
    // 48 is the size in bytes: 4 x 3 pixels of 4 bytes.
    const int texture = GR_Texture_Create_And_Fill(4, 3, texturePixels.data(), 48);
    ASSERT_GE(texture, 0);
    const std::vector<uint8_t> surfacePixels = Pattern(8, 6, 100);
    const int surface = GR_Surface_Create(8, 6, -1);
    ASSERT_GE(surface, 0);
    const int surfaceTexture = GR_Surface_Get_Texture(surface);
    Graphics::Surface_SetRect(surfacePixels.data(), GR_Texture_Get(surfaceTexture), 0, 0, 8, 6);
    // Values unlikely to be there by chance, looked for again in the paused state at the end.
    g_States.SetRenderState(RS_AlphaRef, 77);
    Draw_Color = 0x00336699u;
    Draw_Alpha = 128;
    auto client = Connected();

    // A texture and a surface read back whole; ids that name nothing -1.
    Bytes body;
    // Four requests, each an id and a flag: 1 asks for a texture, 0 for a surface.
    body.Put<int32_t>(4);
    body.Put<uint32_t>(static_cast<uint32_t>(texture)).Put<uint32_t>(1);
    body.Put<uint32_t>(static_cast<uint32_t>(surface)).Put<uint32_t>(0);
    body.Put<uint32_t>(4000).Put<uint32_t>(1);
    body.Put<uint32_t>(4000).Put<uint32_t>(0);
    Bytes reply = Ask(*client, 18, body);
    ASSERT_EQ(reply.Get<uint32_t>(), 4u);
    struct Expected {
        int texture;
        int surface;
        int width;
        int height;
        const std::vector<uint8_t>& pixels;
    };
    // A texture is answered with surface -1, while a surface is answered with its own id and that
    // of the texture behind it.
    for (const Expected& e : {Expected{texture, -1, 4, 3, texturePixels}, Expected{surfaceTexture, surface, 8, 6, surfacePixels}}) {
        SCOPED_TRACE(e.width);
        EXPECT_EQ(reply.Get<int32_t>(), e.texture);
        EXPECT_EQ(reply.Get<int32_t>(), e.surface);
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(e.width));
        EXPECT_EQ(reply.Get<uint32_t>(), static_cast<uint32_t>(e.height));
        ASSERT_EQ(reply.Get<uint32_t>(), e.pixels.size());
        ASSERT_GE(reply.Left(), e.pixels.size());
        // The comparison does not move the reader, so the pixels are skipped by hand afterwards.
        EXPECT_EQ(std::vector<uint8_t>(reply.data.begin() + static_cast<long>(reply.at),
                                       reply.data.begin() + static_cast<long>(reply.at + e.pixels.size())),
                  e.pixels);
        reply.at += e.pixels.size();
    }
    // An unknown id is answered by this one word, with no size or pixels after it, so two words
    // use up the rest of the reply.
    EXPECT_EQ(reply.Get<int32_t>(), -1);
    EXPECT_EQ(reply.Get<int32_t>(), -1);
    EXPECT_EQ(reply.Left(), 0u);

    // Paused: the render states and the surfaces.
    client->Request(3);
    EXPECT_TRUE(client->Quiet(100));
    Bytes update;
    update.Put<int32_t>(2 | 4);
    Bytes state = Ask(*client, 11, update);
    EXPECT_EQ(state.Get<uint32_t>(), 1u);
    state.Get<uint32_t>();
    state.Get<uint64_t>();
    EXPECT_EQ(state.Get<uint64_t>(), ~uint64_t{0});  // no byte code runs
    EXPECT_EQ(state.Get<uint32_t>(), 0u);            // globals not asked
    state.String();
    state.at += 6 * 4;                     // structure counts
    EXPECT_EQ(state.Get<uint32_t>(), 0u);  // instance ids not asked
    // 35 render states, then the colour, the alpha and the 3D flag: 35 + 3 = 38.
    ASSERT_EQ(state.Get<uint32_t>(), 38u);
    uint32_t states[35];
    for (uint32_t& word : states) word = state.Get<uint32_t>();
    // Render states are numbered from 1, so state n is at index n - 1.
    EXPECT_EQ(states[RS_AlphaRef - 1], 77u);
    EXPECT_EQ(state.Get<uint32_t>(), 0x00336699u);
    EXPECT_EQ(state.Get<uint32_t>(), 128u);
    EXPECT_EQ(state.Get<uint32_t>(), 0u);  // not in 3D mode
    EXPECT_GE(state.Get<int32_t>(), 2);    // textures: at least the one made and the surface's
    EXPECT_EQ(state.Get<int32_t>(), g_ApplicationSurface);
    EXPECT_EQ(state.Get<uint32_t>(), 1u);
    EXPECT_EQ(state.Get<uint32_t>(), static_cast<uint32_t>(surface));
    EXPECT_EQ(state.String(), "");  // no pending error
    EXPECT_EQ(state.Left(), 0u);

    GR_Surface_Free(surface, true);
    GR_Texture_Free(texture);
}

}  // namespace
