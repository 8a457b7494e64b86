/*
 * Exercises starting, stopping and joining a CThread, its static sleeps, and a HomeMutex shared by
 * several threads. A started function is handed the CThread itself and finds its argument in
 * m_pArgument; PollUntilQuit ends once it sees m_bQuit true under m_pMutex. Where a test needs a
 * fixed moment it uses a Gate, whose two promises tell the test that the function is inside and
 * tell the function to return. The usual order is to set m_pMutex, call Start, request the quit or
 * open the gate, and then join.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/mutex.h"

namespace {

// An owner's polling loop: work, then read the quit flag under the mutex.
void* PollUntilQuit(CThread* thread)
{
    for (;;) {
        // The mutex is held for the one read and given up before the sleep, so RequestQuit can get
        // in between two rounds.
        thread->m_pMutex->Lock();
        const bool quit = thread->m_bQuit;
        thread->m_pMutex->Unlock();
        if (quit) break;
        CThread::Sleep(1);
    }
    return nullptr;
}

void RequestQuit(CThread* thread)
{
    thread->m_pMutex->Lock();
    thread->m_bQuit = true;
    thread->m_pMutex->Unlock();
}

// A function that signals when it runs and returns when released.
struct Gate {
    std::promise<void> entered;
    std::promise<void> release;
};

void* WaitAtGate(CThread* thread)
{
    auto* gate = static_cast<Gate*>(thread->m_pArgument);
    // A promise can be set once and can hand out its future once, so a Gate serves a single run.
    // It must also outlive the thread that waits on it.
    gate->entered.set_value();
    gate->release.get_future().wait();
    return nullptr;
}

double SecondsFor(void (*sleep)())
{
    const auto start = std::chrono::steady_clock::now();
    sleep();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Thread, StartFollowedAtOnceByTheQuitProtocolJoinsCleanly)
{
    Mutex mutex("ThreadTest");
    CThread thread;
    thread.m_pMutex = &mutex;
    ASSERT_TRUE(thread.Start(PollUntilQuit, nullptr, CThread::eNormal));
    EXPECT_EQ(thread.m_startResult, 0);
    // This can run before the new thread has executed anything. If the new thread cleared m_bQuit
    // on its way in, the request could be wiped out and the join below would hang.
    RequestQuit(&thread);
    thread.WaitForExit();
    EXPECT_FALSE(thread.m_bRunning.load());
}

TEST(Thread, FunctionReceivesTheThreadAndReadsTheArgumentFromIt)
{
    struct Seen {
        CThread* thread = nullptr;
        void* argument = nullptr;
    } seen;
    CThread thread;
    ASSERT_TRUE(thread.Start(
        [](CThread* self) -> void* {
            auto* record = static_cast<Seen*>(self->m_pArgument);
            record->thread = self;
            record->argument = self->m_pArgument;
            return nullptr;
        },
        &seen, CThread::eHighest));
    // The thread writes into the local seen, so the join has to come before the reads and before
    // the scope ends.
    thread.WaitForExit();
    EXPECT_EQ(seen.thread, &thread);
    EXPECT_EQ(seen.argument, &seen);
}

TEST(Thread, RunningFlagIsSetWhileTheFunctionRunsAndClearsWhenItReturns)
{
    Gate gate;
    CThread thread;
    ASSERT_TRUE(thread.Start(WaitAtGate, &gate, CThread::eNormal));
    gate.entered.get_future().wait();
    EXPECT_TRUE(thread.m_bRunning.load());
    gate.release.set_value();
    thread.WaitForExit();
    EXPECT_FALSE(thread.m_bRunning.load());
}

TEST(Thread, WaitForExitWithoutStartOrTwiceReturns)
{
    CThread never;
    never.WaitForExit();
    CThread once;
    ASSERT_TRUE(once.Start([](CThread*) -> void* { return nullptr; }, nullptr, CThread::eLow));
    once.WaitForExit();
    once.WaitForExit();
    EXPECT_FALSE(once.m_bRunning.load());
}

TEST(Thread, StartWithoutAFunctionFails)
{
    CThread thread;
    EXPECT_FALSE(thread.Start(nullptr, nullptr, CThread::eNormal));
    EXPECT_FALSE(thread.m_bRunning.load());
    thread.WaitForExit();
}

TEST(Thread, StartIsRefusedWhileRunningAndAllowedAgainAfterTheThreadEnded)
{
    Mutex mutex("ThreadTest");
    Gate gate;
    CThread thread;
    thread.m_pMutex = &mutex;
    ASSERT_TRUE(thread.Start(WaitAtGate, &gate, CThread::eNormal));
    gate.entered.get_future().wait();
    EXPECT_FALSE(thread.Start(PollUntilQuit, nullptr, CThread::eNormal));
    // The refused call must leave the record of the running function alone, its argument included.
    EXPECT_EQ(thread.m_pArgument, &gate);

    // Stopped once, the record starts again with its quit flag cleared.
    RequestQuit(&thread);
    // WaitAtGate does not look at m_bQuit; this release is what ends it. The request above just
    // leaves the flag true, so that the next Start has something to clear.
    gate.release.set_value();
    thread.WaitForExit();
    ASSERT_TRUE(thread.Start(PollUntilQuit, nullptr, CThread::eNormal));
    mutex.Lock();
    EXPECT_FALSE(thread.m_bQuit);
    mutex.Unlock();
    RequestQuit(&thread);
    thread.WaitForExit();
}

TEST(Thread, DestroyingARecordJoinsItsFinishedThread)
{
    Gate gate;
    {
        CThread thread;
        ASSERT_TRUE(thread.Start(WaitAtGate, &gate, CThread::eNormal));
        gate.entered.get_future().wait();
        gate.release.set_value();
    }
    SUCCEED();
}

TEST(Thread, SleepOfZeroOrLessReturns)
{
    CThread::Sleep(0);
    CThread::Sleep(-5);
    SUCCEED();
}

// The lower bounds below check that the sleeps happen at all; they do not
// time anything.
TEST(Thread, SleepOfOneSecondOrMoreReallySleeps)
{
    EXPECT_GE(SecondsFor([] { CThread::Sleep(1000); }), 0.99);
}

TEST(Thread, SleepThreadSleepsAHundredthOfASecond)
{
    EXPECT_GE(SecondsFor([] { SleepThread(); }), 0.0099);
}

// The home thread (the maker) and three others take one HomeMutex, nested,
// many times each: no two are ever inside at once and no increment of the
// shared plain counter is lost.
TEST(Thread, HomeMutexExcludesTheHomeThreadAndOthers)
{
    HomeMutex mutex("HomeTest");
    constexpr int kRounds = 20000;
    constexpr int kOthers = 3;
    long counter = 0;
    int inside = 0;
    bool overlap = false;
    auto work = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            mutex.Lock();
            mutex.Lock();
            if (inside++ != 0) overlap = true;
            // Reading and writing back in two steps gives a second thread inside the lock the
            // chance to overwrite an increment, which the total would show: 20000 + 3 * 1000 =
            // 23000.
            const long seen = counter;
            counter = seen + 1;
            --inside;
            mutex.Unlock();
            mutex.Unlock();
        }
    };
    std::vector<std::thread> others;
    for (int t = 0; t < kOthers; ++t) others.emplace_back(work, kRounds / 20);
    work(kRounds);
    for (std::thread& t : others) t.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, kRounds + kOthers * (kRounds / 20));
}

// A thread other than the maker holds the lock: the home thread waits for
// it rather than going in.
TEST(Thread, HomeMutexHomeThreadWaitsForAnotherHolder)
{
    HomeMutex mutex("HomeTest");
    std::promise<void> held;
    std::promise<void> release;
    std::atomic<bool> released{false};
    std::thread other([&] {
        mutex.Lock();
        held.set_value();
        release.get_future().wait();
        // Set before the Unlock, so the flag must already be true once the home thread's Lock
        // returns.
        released = true;
        mutex.Unlock();
    });
    held.get_future().wait();
    std::thread opener([&] {
        // The pause gives the home thread time to reach Lock while the other thread still holds
        // it.
        CThread::Sleep(50);
        release.set_value();
    });
    mutex.Lock();
    EXPECT_TRUE(released.load());
    mutex.Unlock();
    other.join();
    opener.join();
}
