#pragma once
// The engine's lock: a recursive POSIX mutex. The name is accepted for
// diagnostics at the call site and not kept.
#include <pthread.h>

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
