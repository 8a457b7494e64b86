// Native library calls against the tests' own library: every signature with
// its values, the look-up of a library by name (and what it refuses), the
// table of defined functions, closing, -ext, and the callback registration
// whose functions a library may call from its own threads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "code/native_call.h"
#include "code_exec_fixture.h"
#include "data/ds_map.h"
#include "data/ds_services.h"
#include "data/ds_values.h"
#include "ext_fixture_traces.h"
#include "net/async_queue.h"
#include "platform/files.h"
#include "config/save_paths.h"
#include "scoped_save_area.h"
#include "value/make_value.h"
#include "value/rvalue.h"

namespace {

using code_exec_test::CodeExecFixture;
using ext_fixture::LibraryName;
using ext_fixture::Signature;

// Runs native library calls from definition to result. Define enters a library's symbol in the
// table of defined functions and returns its index, or -1; Call passes values to that index
// through DLL_Call, and Number and Text reduce the result to a plain value. The tests share the
// function table, the console lines in m_lines, the ExtDisabled switch and the async queue, so a
// test clears m_lines before it counts lines anew and TearDown resets the switch and the queue.
// Arguments given to Call are released by it.
class NativeCall : public CodeExecFixture {
protected:
    void TearDown() override
    {
        ExtDisabled = false;
        AsyncQueue_Clear();
        CodeExecFixture::TearDown();
    }

    // Lets a test list only the flags it cares about: {1} stands for a text first argument and
    // zeros for the rest.
    static int Define(const std::string& file, const std::string& symbol, int argc = 0, int resultFlag = 0,
                      std::vector<int> flags = {})
    {
        // DLL_Define gets a bare pointer without a length, so the list is padded to kNativeMaxArgs
        // and a short or empty one cannot be read past its end.
        flags.resize(kNativeMaxArgs, 0);
        return DLL_Define(file.c_str(), symbol.c_str(), 0, argc, flags.data(), resultFlag);
    }

    // Derives the definition from a fixture signature: flag 1 for a text argument or a text
    // result, 0 for a real one.
    static int Define(const Signature& s, int convention)
    {
        int flags[kNativeMaxArgs] = {};
        for (size_t i = 0; i < s.textArgs.size(); ++i) flags[i] = s.textArgs[i] ? 1 : 0;
        return DLL_Define(LibraryName().c_str(), s.Symbol().c_str(), convention, static_cast<int>(s.textArgs.size()),
                          flags, s.textResult ? 1 : 0);
    }

    // Calls with the values given (released afterwards).
    static RValue Call(int index, std::vector<RValue> args)
    {
        // A refused call is expected to give 0, so the preset -7 tells a result that was written
        // from one that was left alone. The result is not released here; that falls to the caller.
        RValue result = MakeRealValue(-7);
        DLL_Call(index, static_cast<int>(args.size()), args.data(), &result);
        for (RValue& a : args) FREE_RValue(&a);
        return result;
    }

    static double Number(int index, std::vector<RValue> args = {})
    {
        RValue r = Call(index, std::move(args));
        // A result of another kind becomes -999, so it fails the comparison instead of being read
        // as a number.
        const double n = KIND_RValue(&r) == VALUE_REAL ? r.val : -999;
        FREE_RValue(&r);
        return n;
    }

    static std::string Text(int index, std::vector<RValue> args = {})
    {
        RValue r = Call(index, std::move(args));
        const std::string s = KIND_RValue(&r) == VALUE_STRING ? StringTextOrEmpty(r) : "<not a string>";
        FREE_RValue(&r);
        return s;
    }

    // The folder of the fixture library serves as the runner's folder in the expected paths and
    // error lines, so the library has to lie beside the test program.
    static std::string ExeFolder() { return platform::FolderOf(EXT_FIXTURE_PATH); }
};

TEST_F(NativeCall, EverySignatureOfUpToFourArgumentsPassesItsValuesAndGivesItsResult)
{
    const std::vector<Signature> all = ext_fixture::MixedSignatures();
    // With n arguments, each real or text, there are 2^n forms; for n from 0 to 4 that is 1 + 2 +
    // 4 + 8 + 16 = 31, and two kinds of result make 62.
    ASSERT_EQ(all.size(), 62u);
    for (size_t i = 0; i < all.size(); ++i) {
        const Signature& s = all[i];
        SCOPED_TRACE(s.Symbol());
        // Both conventions call the same way here.
        const int index = Define(s, static_cast<int>(i % 2));
        ASSERT_GE(index, 0);
        if (s.textResult)
            EXPECT_EQ(Text(index, s.Arguments()), s.Trace());
        else
            EXPECT_EQ(Number(index, s.Arguments()), s.Number());
    }
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(NativeCall, FiveToSixteenRealsArePassedAsSixteen)
{
    for (int n = 5; n <= kNativeMaxArgs; ++n) {
        SCOPED_TRACE(n);
        const int index = Define(LibraryName(), "fx_real" + std::to_string(n), n);
        ASSERT_GE(index, 0);
        std::vector<RValue> args;
        for (int k = 1; k <= n; ++k) args.push_back(Real(k));
        EXPECT_EQ(Number(index, std::move(args)), ext_fixture::SumOfSquares(n));
    }
    const int text16 = Define(LibraryName(), "fx_text16", 16, 1);
    std::vector<RValue> args;
    // Sixteen different values, 0.5 to 8, so the trace shows the order as well as the values: a
    // swapped or dropped argument changes the text.
    for (int k = 1; k <= 16; ++k) args.push_back(Real(k * 0.5));
    EXPECT_EQ(Text(text16, std::move(args)), "r0.5,r1,r1.5,r2,r2.5,r3,r3.5,r4,r4.5,r5,r5.5,r6,r6.5,r7,r7.5,r8,");
    // No text argument with more than four arguments, no more than sixteen.
    EXPECT_EQ(Define(LibraryName(), "fx_real5", 5, 0, {0, 0, 1, 0, 0}), -1);
    EXPECT_EQ(Define(LibraryName(), "fx_real16", 17), -1);
    EXPECT_EQ(Define(LibraryName(), "fx_r_", -1), -1);
}

TEST_F(NativeCall, ArgumentsConvertByTheirKind)
{
    // Both functions return a trace of what reached them: the first takes its argument as a real,
    // the second as text. Each value below goes through both.
    const int real = Define(LibraryName(), "fx_s_r", 1, 1);
    const int text = Define(LibraryName(), "fx_s_s", 1, 1, {1});
    static char pointed[] = "pointed";
    RValue pointer{};
    pointer.ptr = pointed;
    pointer.kind = VALUE_PTR;
    RValue int32{};
    int32.v32 = -12;
    int32.kind = VALUE_INT32;
    RValue int64{};
    // 2^40 is 1099511627776, which the trace prints with six significant digits as 1.09951e+12.
    int64.v64 = 1LL << 40;
    int64.kind = VALUE_INT64;
    RValue boolean = Real(1);
    boolean.kind = VALUE_BOOL;
    RValue undefined{};
    SET_Undefined(&undefined);
    struct Case {
        const char* what;
        RValue value;
        const char* asReal;
        const char* asText;
    };
    // The rule the table fixes: a text parameter takes strings and pointers and gets null for
    // other kinds, while a real parameter takes the number kinds and numeric text and gets 0 for a
    // pointer or undefined.
    const Case cases[] = {
        {"real", Real(4.5), "r4.5,", "s(null),"},
        {"int32", int32, "r-12,", "s(null),"},
        {"int64", int64, "r1.09951e+12,", "s(null),"},
        {"bool", boolean, "r1,", "s(null),"},
        {"string", MakeStringValue("6.25"), "r6.25,", "s6.25,"},
        {"pointer", pointer, "r0,", "spointed,"},
        {"undefined", undefined, "r0,", "s(null),"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue copy;
        // Call releases its arguments, so each of the two calls needs a value of its own. The copy
        // has to be made before the first call, which releases the original.
        COPY_RValue(&copy, &c.value);
        EXPECT_EQ(Text(real, {c.value}), c.asReal);
        EXPECT_EQ(Text(text, {copy}), c.asText);
    }
}

TEST_F(NativeCall, AStringResultIsACopyAndANullTextIsEmpty)
{
    const int echo = Define(LibraryName(), "fx_s_s", 1, 1, {1});
    // This result is kept across the next call on purpose: if it pointed into the library's
    // buffer, it would read "ssecond," afterwards.
    RValue first = Call(echo, {MakeStringValue("first")});
    // The library's own buffer now holds another text.
    EXPECT_EQ(Text(echo, {MakeStringValue("second")}), "ssecond,");
    EXPECT_STREQ(StringTextOrEmpty(first), "sfirst,");
    FREE_RValue(&first);

    const int none = Define(LibraryName(), "fx_null_text", 0, 1);
    // The kind must still be a string; a real 0 in its place would come back as "<not a string>".
    EXPECT_EQ(Text(none), "");
}

TEST_F(NativeCall, OneLibraryIsOpenedOnceForAllItsFunctions)
{
    const int a = Define(LibraryName(), "fx_r_");
    const int b = Define(LibraryName(), "fx_r_r", 1);
    ASSERT_GE(a, 0);
    // Successful definitions take consecutive positions, so the second index follows directly on
    // the first.
    ASSERT_EQ(b, a + 1);
    const DLL_RFunction* fa = DLL_Function(a);
    const DLL_RFunction* fb = DLL_Function(b);
    EXPECT_EQ(fa->m_library, fb->m_library);
    EXPECT_STREQ(fa->m_libraryPath, fb->m_libraryPath);
    // Compared as paths and not as text, so a doubled separator between folder and name makes no
    // difference.
    EXPECT_EQ(std::filesystem::path(fa->m_libraryPath), std::filesystem::path(EXT_FIXTURE_PATH));
    EXPECT_STREQ(fb->m_symbolName, "fx_r_r");
    // The count is one past the last valid index, so both ends of the range are checked to give
    // null.
    EXPECT_EQ(DLL_Function(DLL_FunctionCount()), nullptr);
    EXPECT_EQ(DLL_Function(-1), nullptr);
}

TEST_F(NativeCall, NamesForOtherSystemsFindTheSharedLibraryOfTheirStem)
{
    struct Case {
        const char* name;
        std::vector<const char*> failed;  // the names tried in vain, in order
    };
    // The names are tried in the order given, stem plus ".so", then "lib" plus stem plus ".so".
    // For ext_fixture.dll the first two fail and libext_fixture.so is found; for
    // libext_fixture.dylib the stem already has the "lib", so the second try succeeds and one line
    // is left.
    const Case cases[] = {
        {"libext_fixture.so", {}},
        {"ext_fixture.dll", {"ext_fixture.dll", "ext_fixture.so"}},
        {"ext_fixture.dylib", {"ext_fixture.dylib", "ext_fixture.so"}},
        {"libext_fixture.dylib", {"libext_fixture.dylib"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_lines.clear();
        const int index = Define(c.name, "fx_r_");
        ASSERT_GE(index, 0);
        EXPECT_EQ(std::filesystem::path(DLL_Function(index)->m_libraryPath), std::filesystem::path(EXT_FIXTURE_PATH));
        // The entry keeps the name as the game gave it, next to the path really opened; closing by
        // name relies on this.
        EXPECT_STREQ(DLL_Function(index)->m_requestedName, c.name);
        ASSERT_EQ(m_lines.size(), c.failed.size());
        for (size_t i = 0; i < c.failed.size(); ++i) {
            const std::string start = "error trying to load " + platform::JoinPath(ExeFolder(), c.failed[i]) + " - ";
            // rfind with position 0 is a test for a prefix. The text after " - " comes from the
            // system's loader and is not compared.
            EXPECT_EQ(m_lines[i].rfind(start, 0), 0u) << m_lines[i];
            EXPECT_EQ(m_lines[i].back(), '\n');
        }
    }
}

TEST_F(NativeCall, MissingLibrariesAndSymbolsGiveMinusOne)
{
    // Without a '.' there is no stem to try.
    EXPECT_EQ(Define("no_such_library", "fx_r_"), -1);
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_EQ(m_lines[0].rfind("error trying to load " + platform::JoinPath(ExeFolder(), "no_such_library") + " - ", 0),
              0u);
    m_lines.clear();
    EXPECT_EQ(Define("no_such_library.dll", "fx_r_"), -1);
    // Three tries, three lines: no_such_library.dll, no_such_library.so and libno_such_library.so.
    EXPECT_EQ(m_lines.size(), 3u);

    // A missing symbol: no console line, and its position goes to the next
    // definition.
    m_lines.clear();
    const int count = DLL_FunctionCount();
    EXPECT_EQ(Define(LibraryName(), "fx_no_such_symbol"), -1);
    EXPECT_EQ(DLL_FunctionCount(), count);
    EXPECT_TRUE(m_lines.empty());
    const int next = Define(LibraryName(), "fx_r_r", 1);
    EXPECT_EQ(next, count);
    EXPECT_STREQ(DLL_Function(next)->m_symbolName, "fx_r_r");
    // The call proves that the reused position holds the new function, not just its name.
    EXPECT_EQ(Number(next, {Real(3)}), 3);
}

TEST_F(NativeCall, OnlyPlainFileNamesAreLoaded)
{
    const char* const refused[] = {"../ext_fixture.so", "/tmp/libext_fixture.so", "tests/libext_fixture.so",
                                   "a\\libext_fixture.so", "..", ""};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        m_lines.clear();
        EXPECT_EQ(Define(name, "fx_r_"), -1);
        // Without this check a name refused in silence would pass, since the loop below would have
        // no lines to look at.
        ASSERT_FALSE(m_lines.empty());
        // Refused before the loader is asked, also under the stem's names.
        for (const std::string& line : m_lines) {
            EXPECT_EQ(line.rfind("error trying to load ", 0), 0u) << line;
            EXPECT_NE(line.find(" - only a plain file name beside the game or the runner can be loaded\n"),
                      std::string::npos)
                << line;
        }
    }
    m_lines.clear();
    // This library does exist and loads by its plain name, so the refusal comes from the path in
    // front of it and not from a missing file.
    EXPECT_EQ(Define(EXT_FIXTURE_PATH, "fx_r_"), -1);
    EXPECT_EQ(m_lines[0], std::string("error trying to load ") + EXT_FIXTURE_PATH +
                              " - only a plain file name beside the game or the runner can be loaded\n");
}

TEST_F(NativeCall, LibrariesComeFromBesideTheGameOrTheRunnerNeverFromTheSaveArea)
{
    test_support::ScopedSaveArea area("native_call");
    namespace fs = std::filesystem;
    const fs::path gameFolder = area.Folder() / "game";
    fs::create_directories(gameFolder);
    // The copies have names of their own, so a hit can only come from the folder they were put in.
    fs::copy_file(EXT_FIXTURE_PATH, gameFolder / "beside_game.so");
    fs::copy_file(EXT_FIXTURE_PATH, area.SaveArea() / "saved.so");

    std::string gameFile = (gameFolder / "game.ios").string();
    char* savedName = g_pGameName;
    // The global points into gameFile's own buffer, so the string must stay alive and unchanged
    // until the old name is put back at the end.
    g_pGameName = gameFile.data();
    // Cleared along with each change of the game name, here and at the end, so that the path
    // buffer is set up again for the name now in force.
    g_InitFilePathBuffer = false;

    const int beside = Define("beside_game.so", "fx_r_r", 1);
    ASSERT_GE(beside, 0);
    EXPECT_EQ(fs::path(DLL_Function(beside)->m_libraryPath), gameFolder / "beside_game.so");
    EXPECT_EQ(Number(beside, {Real(8)}), 8);
    // Not beside the game: beside the runner.
    const int runner = Define(LibraryName(), "fx_r_");
    ASSERT_GE(runner, 0);
    EXPECT_EQ(fs::path(DLL_Function(runner)->m_libraryPath), fs::path(EXT_FIXTURE_PATH));
    // A library that only the save area holds is not loaded.
    m_lines.clear();
    EXPECT_EQ(Define("saved.so", "fx_r_"), -1);
    ASSERT_FALSE(m_lines.empty());
    // The first line names the runner's folder as the place searched, although a file of that name
    // lies in the save area.
    EXPECT_EQ(m_lines[0].rfind("error trying to load " + platform::JoinPath(ExeFolder(), "saved.so") + " - ", 0), 0u);

    g_pGameName = savedName;
    g_InitFilePathBuffer = false;
}

TEST_F(NativeCall, CallsThatDoNotFitTheDefinitionCallNothing)
{
    const int clear = Define(LibraryName(), "fx_clear_log");
    const int init = Define(LibraryName(), "fx_init");
    const int log = Define(LibraryName(), "fx_log", 0, 1);
    Number(clear);
    // One argument for a function defined with none: the call gives 0 and never reaches the
    // library. The log proves it, as it holds a single "init;" from the matching call.
    EXPECT_EQ(Number(init, {Real(1)}), 0);
    EXPECT_EQ(Number(init, {}), 1);
    EXPECT_EQ(Text(log), "init;");
    // Indices outside the table.
    EXPECT_EQ(Number(-1), 0);
    EXPECT_EQ(Number(DLL_FunctionCount()), 0);
    // Read again after the two calls with bad indices, to show that neither of them ran fx_init.
    EXPECT_EQ(Text(log), "init;");
}

TEST_F(NativeCall, ClosingByPathOrByDefinedNameRefusesEveryFunctionOfThatLibrary)
{
    struct Case {
        const char* what;
        bool byName;
    };
    // Two rounds, closing once by the opened path and once by a name used in a definition. Each
    // round starts with new definitions, because the one before has closed the library.
    for (const Case c : {Case{"by path", false}, Case{"by name", true}}) {
        SCOPED_TRACE(c.what);
        const int byPlainName = Define(LibraryName(), "fx_r_r", 1);
        const int byOtherName = Define("ext_fixture.dll", "fx_r_rr", 2);
        ASSERT_GE(byPlainName, 0);
        ASSERT_GE(byOtherName, 0);
        // Copied into a string first, so the argument of DLL_Free does not point into the table
        // entry that the call changes.
        const std::string path = DLL_Function(byPlainName)->m_libraryPath;
        // The two definitions share one opening of the library.
        DLL_Free(c.byName ? "ext_fixture.dll" : path.c_str());
        // In the second round only the other definition used the name "ext_fixture.dll", yet both
        // entries lose their library, because they share one opening.
        EXPECT_EQ(DLL_Function(byPlainName)->m_library, nullptr);
        EXPECT_EQ(DLL_Function(byOtherName)->m_library, nullptr);
        EXPECT_EQ(Number(byPlainName, {Real(5)}), 0);
        EXPECT_EQ(Number(byOtherName, {Real(5), Real(6)}), 0);
        // Closing empties the library field but keeps the entry, so old indices stay valid to use
        // and simply give 0.
        EXPECT_STREQ(DLL_Function(byOtherName)->m_symbolName, "fx_r_rr");
        // Defined again, the library is opened anew.
        const int again = Define(LibraryName(), "fx_r_r", 1);
        EXPECT_NE(DLL_Function(again)->m_library, nullptr);
        EXPECT_EQ(Number(again, {Real(5)}), 5);
    }
    // A name that no definition used closes nothing.
    const int open = Define(LibraryName(), "fx_r_", 0);
    DLL_Free("libother.so");
    DLL_Free(nullptr);
    EXPECT_NE(DLL_Function(open)->m_library, nullptr);
}

TEST_F(NativeCall, WithExtDisabledNothingNativeRuns)
{
    const int reg = Define(LibraryName(), "fx_registrations");
    const double before = Number(reg);
    ExtDisabled = true;
    // Definitions still succeed with the switch on and return normal indices, so a game that
    // checks for -1 notices nothing.
    const int real = Define(LibraryName(), "fx_r_r", 1);
    const int text = Define(LibraryName(), "fx_s_", 0, 1);
    ASSERT_GE(Define(LibraryName(), "fx_RegisterCallbacksHere", 4), 0);
    // Call is used instead of Text because even a function with a text result gives a real 0 here.
    RValue r = Call(text, {});
    EXPECT_EQ(KIND_RValue(&r), VALUE_REAL);
    EXPECT_EQ(r.val, 0);
    EXPECT_EQ(Number(real, {Real(4)}), 0);
    ExtDisabled = false;
    // The count is unchanged, so defining the registration symbol did not run it while the switch
    // was on.
    EXPECT_EQ(Number(reg), before);
    // The index was handed out while native calls were off and works once they are on again; the
    // switch is looked at on each call.
    EXPECT_EQ(Number(real, {Real(4)}), 4);
}

// The raise hook of the delivery: each event number with its map's entries.
std::vector<std::string> g_delivered;

// Gets nothing but the event number, so it gathers its findings in g_delivered. An event with the
// fixture's map gives "70:fixture;7.5;from the fixture;", one without a map just "72:", and a key
// not in the map shows as "-;".
void RecordEvent(int number)
{
    std::string seen = std::to_string(number) + ":";
    // Held until the function returns, because e points at an entry inside the map and must not be
    // overtaken by a change from another thread.
    DS_AutoMutex lock;
    CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad);
    if (map != nullptr) {
        for (const char* key : {"kind", "value", "note"}) {
            RValue k = MakeStringValue(key);
            const MapStore* e = map->Find(&k);
            FREE_RValue(&k);
            if (e == nullptr)
                seen += "-;";
            else if (KIND_RValue(&e->value) == VALUE_STRING)
                seen += std::string(StringTextOrEmpty(e->value)) + ";";
            else
                seen += std::to_string(e->value.val).substr(0, 3) + ";";
        }
    }
    g_delivered.push_back(seen);
}

TEST_F(NativeCall, CallbackRegistrationRunsOnceAndItsFunctionsWorkFromAnotherThread)
{
    const int registrations = Define(LibraryName(), "fx_registrations");
    const double before = Number(registrations);
    // The test is a substring of the symbol's name.
    const int reg = Define(LibraryName(), "fx_RegisterCallbacksHere", 4);
    ASSERT_GE(reg, 0);
    // Defining the symbol is enough to run the registration, once; the test never calls reg
    // itself.
    EXPECT_EQ(Number(registrations), before + 1);

    // The library reports through the functions it was given: from a call
    // of the game, and from a thread of its own while the game runs on.
    const int report = Define(LibraryName(), "fx_report", 1);
    using Report = double (*)(double);
    // The worker calls the symbol directly, as a library's own thread would, and so does not pass
    // through DLL_Call and the game's values.
    const auto fromLibrary = reinterpret_cast<Report>(DLL_Function(report)->m_symbol);
    constexpr int kEach = 20;
    std::thread worker([&] {
        for (int i = 0; i < kEach; ++i) fromLibrary(71);
    });
    for (int i = 0; i < kEach; ++i) EXPECT_GE(Number(report, {Real(70)}), 0);
    worker.join();
    // The posting function alone, from two threads at once.
    std::thread poster([] {
        // The map id -1 stands for no map, so these events arrive as the bare "72:".
        for (int i = 0; i < kEach; ++i) CreateAsynEventWithDSMap(-1, 72);
    });
    for (int i = 0; i < kEach; ++i) CreateAsynEventWithDSMap(-1, 72);
    poster.join();

    g_delivered.clear();
    // Delivery happens on this thread after both others have been joined, so RecordEvent can fill
    // g_delivered without a lock of its own.
    AsyncQueue_Deliver(RecordEvent);
    // 20 events of kind 70, 20 of kind 71 and 2 * 20 of kind 72 make 80. A smaller number would
    // mean that posts from two threads had overwritten each other.
    ASSERT_EQ(g_delivered.size(), 4u * kEach);
    int main = 0, other = 0, bare = 0;
    // The events are counted by content and not compared in sequence, because the order in which
    // the threads posted differs from run to run.
    for (const std::string& seen : g_delivered) {
        if (seen == "70:fixture;7.5;from the fixture;") ++main;
        if (seen == "71:fixture;7.5;from the fixture;") ++other;
        if (seen == "72:") ++bare;
    }
    EXPECT_EQ(main, kEach);
    EXPECT_EQ(other, kEach);
    EXPECT_EQ(bare, 2 * kEach);
    // Delivery has to leave the queue empty, with no event kept for a second round.
    EXPECT_EQ(g_pHttpHead, nullptr);
}

}  // namespace
