// Mutex and the consoles; TConsole::Output.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "value/console_output.h"
#include "value/game_format.h"
#include "value/console.h"
#include "value/memory_manager.h"
#include "platform/mutex.h"

namespace {

// Takes the place of rel_csol in the last two tests, which point the global at a local instance,
// trigger a message and compare the collected text.
struct RecordingConsole : tagIConsole {
    std::string text;
    bool Create(const wchar_t*, bool) override { return true; }
    void Output(const char* format, ...) override
    {
        // vsnprintf cuts longer messages to 1023 characters plus the terminator, so expected texts
        // must stay below that.
        char buffer[1024];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        text += buffer;
    }
};

// Written through the consoles during static initialisation: they must be
// usable before main, whatever the order of the translation units.
struct EarlyWriter {
    // Runs before main, so the outcome is kept in ok and checked later by
    // ConsolesAreUsableDuringStaticInitialisation.
    EarlyWriter()
    {
        init_csol->Output("discarded %d\n", 1);
        ok = dbg_csol != nullptr && rel_csol == dbg_csol && init_csol == &g_dummyConsole;
    }
    bool ok = false;
};
EarlyWriter g_earlyWriter;

// A file that cannot be opened reads as an empty string, so comparing with "" accepts both a
// missing file and an empty one.
std::string ReadFile(const std::string& name)
{
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The process id keeps concurrent runs apart; within one run the stem must be unique per file. A
// leftover file is deleted because the console appends, and old text would end up in the
// comparison.
std::string TempName(const char* stem)
{
    const char* dir = getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_" + std::to_string(getpid()) + ".txt";
    std::remove(name.c_str());
    return name;
}

// Restores every console switch after each test.
class ConsoleObjectsTest : public ::testing::Test {
protected:
    // The switches and file names are globals that outlive a test, so a value left set would
    // change what later tests print or copy. rel_csol is not restored here; tests that replace it
    // put it back themselves.
    void TearDown() override
    {
        g_fInhibitDefaultOutput = false;
        g_isOrvex = false;
        g_DebugConsoleOutput = false;
        g_ConsoleOutput = false;
        SetConsoleOutputFileName(g_DebugConsoleOutputFileName, nullptr);
        SetConsoleOutputFileName(g_ConsoleOutputFileName, nullptr);
        for (const std::string& f : files_) std::remove(f.c_str());
    }
    // Remembers the path so that TearDown deletes the file, whether or not the test ever created
    // it.
    std::string Temp(const char* stem)
    {
        files_.push_back(TempName(stem));
        return files_.back();
    }
    std::vector<std::string> files_;
};

TEST(MutexTest, RecursiveLockIsFreeForAnotherThreadAfterAsManyUnlocks)
{
    Mutex mutex("test");
    ASSERT_TRUE(mutex.Lock());
    ASSERT_TRUE(mutex.Lock());
    // A successful TryLock counts like a Lock, so three unlocks are needed: the holds go 3, 2, 1,
    // 0, and another thread is tried at 2, 1 and 0.
    ASSERT_TRUE(mutex.TryLock()) << "the holder may take it again";
    mutex.Unlock();

    // Starts as true so that the first check passes only if the other thread ran and was refused.
    bool takenWhileHeld = true;
    // The attempt needs its own thread, since the holder would succeed. Joining first makes the
    // result visible before it is read.
    std::thread([&] { takenWhileHeld = mutex.TryLock(); }).join();
    EXPECT_FALSE(takenWhileHeld);

    mutex.Unlock();
    std::thread([&] { takenWhileHeld = mutex.TryLock(); }).join();
    EXPECT_FALSE(takenWhileHeld) << "still held once";

    mutex.Unlock();
    bool taken = false;
    std::thread([&] {
        taken = mutex.Lock();
        mutex.Unlock();
    }).join();
    EXPECT_TRUE(taken);
}

TEST(MutexTest, InitServesRawStorage)
{
    // malloc runs no constructor, so Init has to set up the mutex from indeterminate bytes.
    void* storage = std::malloc(sizeof(Mutex));
    auto* mutex = static_cast<Mutex*>(storage);
    mutex->Init("raw");
    EXPECT_TRUE(mutex->Lock());
    EXPECT_TRUE(mutex->Lock());
    mutex->Unlock();
    mutex->Unlock();
    bool taken = false;
    std::thread([&] {
        taken = mutex->TryLock();
        if (taken) mutex->Unlock();
    }).join();
    EXPECT_TRUE(taken);
    // free runs no destructor, so it is called by hand before the storage goes.
    mutex->~Mutex();
    std::free(storage);
}

TEST(MutexThreadTest, CountsUnderTheLockFromFourThreads)
{
    Mutex mutex("count");
    // A plain long, not an atomic: only the mutex prevents lost increments, which would leave the
    // total below 4 * 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                mutex.Lock();
                // The second Lock nests, so the first Unlock below must leave the mutex held and
                // only the second may let another thread in.
                mutex.Lock();
                ++counter;
                mutex.Unlock();
                mutex.Unlock();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST_F(ConsoleObjectsTest, ConsolesAreUsableDuringStaticInitialisation)
{
    EXPECT_TRUE(g_earlyWriter.ok);
}

TEST_F(ConsoleObjectsTest, InitConsoleWritesNothing)
{
    std::string file = Temp("init_csol");
    // Copying is switched on and a file is named, so the silence must come from init_csol itself
    // and not from a disabled switch.
    g_DebugConsoleOutput = true;
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, file.c_str());
    testing::internal::CaptureStdout();
    init_csol->Output("initialise everything!\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_TRUE(init_csol->Create(L"x", false));
}

TEST_F(ConsoleObjectsTest, DebugAndReleaseLinesReachTheSameConsole)
{
    EXPECT_EQ(dbg_csol, rel_csol);
    EXPECT_EQ(dbg_csol, static_cast<tagIConsole*>(&g_TConsole));
    // With this flag set the console follows g_DebugConsoleOutput and its file, which is why the
    // release line below lands in the debug file too.
    EXPECT_TRUE(g_TConsole.m_debug);

    std::string file = Temp("dbg_rel");
    g_DebugConsoleOutput = true;
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, file.c_str());
    testing::internal::CaptureStdout();
    dbg_csol->Output("debug %d\n", 1);
    rel_csol->Output("release %s\n", "two");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "debug 1\nrelease two\n");
    EXPECT_EQ(ReadFile(file), "debug 1\nrelease two\n");
}

TEST_F(ConsoleObjectsTest, TConsoleAppendsToTheOutputFileOnlyWhenEnabled)
{
    std::string debugFile = Temp("debug_out");
    std::string plainFile = Temp("plain_out");
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, debugFile.c_str());
    SetConsoleOutputFileName(g_ConsoleOutputFileName, plainFile.c_str());
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the console appends to it.
        std::ofstream(debugFile) << "earlier\n";
    }

    testing::internal::CaptureStdout();
    g_TConsole.Output("not copied\n");
    g_DebugConsoleOutput = true;
    g_TConsole.Output("line %d\n", 1);
    g_TConsole.Output("line %d\n", 2);

    // A console whose debug flag is clear uses the other switch and file.
    TConsole plain(false);
    // g_DebugConsoleOutput is still true here, yet neither file receives this line.
    plain.Output("plain not copied\n");
    g_ConsoleOutput = true;
    plain.Output("plain %s\n", "copied");
    std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "not copied\nline 1\nline 2\nplain not copied\nplain copied\n");
    EXPECT_EQ(ReadFile(debugFile), "earlier\nline 1\nline 2\n");
    EXPECT_EQ(ReadFile(plainFile), "plain copied\n");
}

TEST_F(ConsoleObjectsTest, InhibitedOrLayerFormatOutputSkipsStdoutButNotTheFile)
{
    std::string file = Temp("inhibit");
    g_DebugConsoleOutput = true;
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, file.c_str());
    testing::internal::CaptureStdout();
    g_fInhibitDefaultOutput = true;
    rel_csol->Output("a\n");
    // Cleared before the next flag is set, so each flag is shown to suppress stdout alone.
    g_fInhibitDefaultOutput = false;
    g_isOrvex = true;
    rel_csol->Output("b\n");
    g_isOrvex = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadFile(file), "a\nb\n");
}

TEST_F(ConsoleObjectsTest, NullFormatWritesNothing)
{
    std::string file = Temp("nullformat");
    g_DebugConsoleOutput = true;
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, file.c_str());
    testing::internal::CaptureStdout();
    // Called through a member pointer: the format check at a direct call asks
    // for a literal, and this test hands over no format at all.
    const char* volatile noFormat = nullptr;
    // Output is virtual, so the call through this pointer still reaches the override of the object
    // behind rel_csol.
    void (tagIConsole::*output)(const char*, ...) = &tagIConsole::Output;
    (rel_csol->*output)(noFormat);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadFile(file), "");
}

TEST_F(ConsoleObjectsTest, LongTextIsPrintedWholeAndCopiedUpToTheBuffer)
{
    std::string file = Temp("long");
    g_DebugConsoleOutput = true;
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, file.c_str());
    std::string text(5000, 'x');
    testing::internal::CaptureStdout();
    rel_csol->Output("%s", text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
    // The copy stops at 4095 of the 5000 characters, while stdout gets them all.
    EXPECT_EQ(ReadFile(file), std::string(4095, 'x'));
}

TEST_F(ConsoleObjectsTest, MissingOutputFileIsIgnored)
{
    g_DebugConsoleOutput = true;
    // The directory is missing, so the file cannot be created; the line must still reach stdout.
    SetConsoleOutputFileName(g_DebugConsoleOutputFileName, "/nonexistent-dir/console.txt");
    testing::internal::CaptureStdout();
    rel_csol->Output("still printed\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still printed\n");
}

TEST_F(ConsoleObjectsTest, SpineErrorsGoToTheReleaseConsole)
{
    RecordingConsole recording;
    tagIConsole* saved = rel_csol;
    rel_csol = &recording;
    ReportSpineError("bad atlas");
    // Restored before the check and before recording leaves scope; otherwise rel_csol would point
    // to a dead object.
    rel_csol = saved;
    EXPECT_EQ(recording.text, "Spine Error:bad atlas\n");
}

TEST_F(ConsoleObjectsTest, MemoryManagerMessagesGoToTheReleaseConsole)
{
    RecordingConsole recording;
    tagIConsole* saved = rel_csol;
    rel_csol = &recording;
    // A stack array never came from the manager, so Free has to report it; the check looks only
    // for the function name in the message.
    int local[2] = {0, 0};
    MemoryManager::Free(local);
    rel_csol = saved;
    EXPECT_NE(recording.text.find("MemoryManager::Free"), std::string::npos);
}

}  // namespace
