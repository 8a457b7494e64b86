#pragma once
// The runner's thread wrapper. A CThread runs one function on a thread of
// its own; the function receives the CThread itself and reads its argument
// from it. The owner stops it by setting the quit flag under the owner's
// mutex and then joining:
//
//   owner:   thread->m_pMutex = mutex; thread->Start(Loop, argument, CThread::eNormal);
//   Loop:    do work; lock m_pMutex; bool quit = m_bQuit; unlock; leave when quit
//   stop:    lock m_pMutex; m_bQuit = true; unlock; thread->WaitForExit();
#include <atomic>
#include <thread>

class Mutex;

class CThread {
public:
    // Priorities are accepted and not applied.
    enum ePriority {
        eLowest,
        eLow,
        eNormal,
        eHigh,
        eHighest,
    };
    using Function = void* (*)(CThread* thread);

    CThread() = default;
    // Joins a thread that is still there, so the record never outlives it.
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts `function` on a new thread with this record as its argument.
    // True when the thread was created. False (running flag clear) when it
    // could not be, when `function` is null, or when the thread of an
    // earlier start is still running; a finished earlier thread is joined
    // first, so a record may be started again (with its quit flag cleared).
    bool Start(Function function, void* argument, ePriority priority);
    // Waits for the thread to end. Does nothing without a thread (so it may
    // be called twice) and on the record's own thread.
    void WaitForExit();

    // Sleeps the calling thread; nothing for zero or negative times.
    static void Sleep(int milliseconds);

    int m_startResult = 0;        // error code of the last thread creation, 0 on success
    bool m_bQuit = false;         // set by the owner, read by the thread, both under m_pMutex
    std::atomic<bool> m_bRunning{false};  // from Start until the function has returned
    void* m_pArgument = nullptr;  // the argument given to Start
    Function m_pFunction = nullptr;
    Mutex* m_pMutex = nullptr;    // guards m_bQuit; created and destroyed by the owner

private:
    std::thread m_thread;
};

// Sleeps the calling thread for 0.01 s (the short sleep of polling loops).
void SleepThread();
