// Every value-core test must give back each memory-manager block it takes.
// LeakSanitizer cannot see a leaked large block (the manager keeps the
// address of every one it gave out, so each stays reachable), nor a leaked
// bucket item (pages never go back to the C heap), so each test is checked
// against the manager's own count of live blocks instead.
#include <gtest/gtest.h>

#include <cstdint>

#include "code/error.h"
#include "object/object_base.h"
#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string.h"

namespace {

// What stays for the whole run by design is let go before counting: the
// text of the last error shown, the recent texts QXGetString keeps valid,
// and the objects some tests make (the collector or the runtime's shutdown
// frees objects, never a value; shutting the runtime down also runs their
// destructors, so a leak of theirs is still counted).
void ReleaseRunWideRecords()
{
    if (Display_Error_Message != nullptr) {
        Display_Error_Message->dec();
        Display_Error_Message = nullptr;
    }
    QXGetString_FreeTexts();
    FINALIZE_ObjectRuntime();
}

class LiveBlockCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        ReleaseRunWideRecords();
        m_before = MemoryManager::LiveBlocks();
    }
    // Runs before the result printer's OnTestEnd, so a leak fails the test
    // that made it.
    void OnTestEnd(const testing::TestInfo&) override
    {
        ReleaseRunWideRecords();
        const int64_t after = MemoryManager::LiveBlocks();
        EXPECT_EQ(after, m_before) << "memory-manager blocks left alive by the test: " << after - m_before;
    }

    int64_t m_before = 0;
};

// The listener list owns what is appended to it.
const bool g_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new LiveBlockCheck);
    return true;
}();

}  // namespace
