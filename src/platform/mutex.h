#pragma once
// The engine's lock: a recursive POSIX mutex. The name is accepted for
// diagnostics at the call site and not kept.
#include <pthread.h>

#include <atomic>

#include "platform/sanitizer.h"

class Mutex {
public:
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // For a Mutex placed in raw storage rather than constructed.
    void Init(const char* name);
    bool Lock();
    // Takes the mutex when no other thread holds it; true when taken.
    bool TryLock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
};

// A full fence. The thread sanitizer cannot model one (and the compiler
// refuses it there); under it no path that fences is taken.
inline void HomeMutexFence()
{
#if !ENGINE_TSAN
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
}

// A recursive lock that the thread which made it (its home thread) takes
// and gives back without an atomic read-modify-write or a fence: the
// data-structure lock is taken on every map look-up a script makes, nearly
// always on the main thread and alone. Other threads pay instead: one
// announces itself, makes every running thread of the process pass a full
// memory barrier (one system call), then waits until the home thread is
// out; the home thread, finding one announced, waits on the others' lock.
// Without that system call the home thread fences every take itself.
// Under ThreadSanitizer, which cannot see the barrier, every thread takes
// the plain lock.
class HomeMutex {
public:
    explicit HomeMutex(const char* name);
    HomeMutex(const HomeMutex&) = delete;
    HomeMutex& operator=(const HomeMutex&) = delete;

    void Lock()
    {
        if (OnHome()) {
            if (m_homeDepth++ > 0) return;
            m_homeIn.store(1, std::memory_order_relaxed);
            // The store must precede the load below; the other side's
            // barrier keeps the processor from reordering them.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (m_fenceHome) HomeMutexFence();
            if (m_awayWants.load(std::memory_order_acquire) != 0) WaitHome();
            return;
        }
        LockAway();
    }
    void Unlock()
    {
        if (OnHome()) {
            if (--m_homeDepth == 0) m_homeIn.store(0, std::memory_order_release);
            return;
        }
        UnlockAway();
    }

private:
    // Any address of the calling thread's own: tells threads apart.
    static const void* ThreadToken()
    {
        static thread_local char token;
        return &token;
    }
    bool OnHome() const { return !ENGINE_TSAN && ThreadToken() == m_home; }
    // The home thread found another one announced: out until it is done.
    void WaitHome();
    void LockAway();
    void UnlockAway();

    std::atomic<int> m_homeIn{0};     // the home thread holds the lock or is taking it
    std::atomic<int> m_awayWants{0};  // another thread holds the lock or is taking it
    int m_homeDepth = 0;              // the home thread's nesting
    int m_awayDepth = 0;              // the other holder's nesting, under m_away
    bool m_fenceHome = false;
    const void* m_home;
    Mutex m_away;                     // among the other threads
};
