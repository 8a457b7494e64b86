#include "platform/thread.h"

#include <chrono>
#include <system_error>

CThread::~CThread()
{
    WaitForExit();
}

bool CThread::Start(Function function, void* argument, ePriority priority)
{
    (void)priority;  // priorities are not applied on this platform
    if (function == nullptr) return false;
    if (m_thread.joinable()) {
        // Replacing a joinable std::thread would end the process; a thread
        // that is still working cannot be taken over.
        if (m_bRunning.load()) return false;
        m_thread.join();
    }

    // No thread of this record runs now, so the flags need no lock.
    m_bQuit = false;
    m_pArgument = argument;
    m_pFunction = function;
    m_bRunning.store(true);
    try {
        m_thread = std::thread([this] {
            m_pFunction(this);
            m_bRunning.store(false);
        });
        m_startResult = 0;
    } catch (const std::system_error& error) {
        m_startResult = error.code().value();
        m_bRunning.store(false);
        return false;
    }
    return true;
}

void CThread::WaitForExit()
{
    // A thread cannot join itself; it is joined by whoever stops it.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void CThread::Sleep(int milliseconds)
{
    if (milliseconds <= 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SleepThread()
{
    // 0.01 as a single-precision value, widened.
    std::this_thread::sleep_for(std::chrono::duration<double>(static_cast<double>(0.01f)));
}
