// the engine's lock, a recursive POSIX mutex.
#include "platform/mutex.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

Mutex::Mutex(const char* name)
{
    Init(name);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(&m_mutex);
}

void Mutex::Init(const char* /*name*/)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

bool Mutex::Lock()
{
    return pthread_mutex_lock(&m_mutex) == 0;
}

bool Mutex::TryLock()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}

void Mutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

namespace {

// Registers the process for the expedited barrier once; false when the
// system has none (the home thread then fences itself).
bool HeavyBarrierReady()
{
    static const bool ready = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return ready;
}

// Every running thread of the process passes a full memory barrier.
void HeavyBarrier()
{
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

}  // namespace

HomeMutex::HomeMutex(const char* name) : m_home(ThreadToken()), m_away(name)
{
    m_fenceHome = !HeavyBarrierReady();
}

void HomeMutex::WaitHome()
{
    for (;;) {
        m_homeIn.store(0, std::memory_order_release);
        // The announced thread holds m_away until it is done.
        m_away.Lock();
        m_away.Unlock();
        m_homeIn.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (m_fenceHome) HomeMutexFence();
        if (m_awayWants.load(std::memory_order_acquire) == 0) return;
    }
}

void HomeMutex::LockAway()
{
    m_away.Lock();
    // Under ThreadSanitizer no thread is home: the plain lock is the lock.
    if (m_awayDepth++ > 0 || ENGINE_TSAN) return;
    m_awayWants.store(1, std::memory_order_seq_cst);
    HomeMutexFence();
    // After the barrier the home thread either shows itself in, or sees
    // the announcement before it goes in.
    if (!m_fenceHome) HeavyBarrier();
    for (int spins = 0; m_homeIn.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < 64) sched_yield();
        else usleep(50);
    }
}

void HomeMutex::UnlockAway()
{
    if (--m_awayDepth == 0) m_awayWants.store(0, std::memory_order_release);
    m_away.Unlock();
}
