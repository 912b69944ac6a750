#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "platform/win32/Sync.h"

namespace {

// A critical section as a plain member, as the callers keep them.
struct Guarded {
    CRITICAL_SECTION lock;
    int value = 0;
};

} // namespace

TEST(CriticalSection, IsRecursiveForItsOwnerAndClosedToOtherThreads)
{
    Guarded guarded;
    InitializeCriticalSection(&guarded.lock);
    EnterCriticalSection(&guarded.lock);
    EXPECT_TRUE(TryEnterCriticalSection(&guarded.lock));   // the owner enters again

    auto tryFromOtherThread = [&] { return std::async(std::launch::async, [&] {
        BOOL entered = TryEnterCriticalSection(&guarded.lock);
        if (entered)
            LeaveCriticalSection(&guarded.lock);
        return entered;
    }).get(); };
    EXPECT_FALSE(tryFromOtherThread());
    LeaveCriticalSection(&guarded.lock);
    // Entered twice, left once: still owned.
    EXPECT_FALSE(tryFromOtherThread());
    LeaveCriticalSection(&guarded.lock);
    EXPECT_TRUE(tryFromOtherThread());
    DeleteCriticalSection(&guarded.lock);
}

TEST(CriticalSection, NestedEntriesOnManyThreadsKeepUpdatesWhole)
{
    Guarded guarded;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&guarded.lock, 4000));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EnterCriticalSection(&guarded.lock);
                EnterCriticalSection(&guarded.lock);
                int seen = guarded.value;
                guarded.value = seen + 1;
                LeaveCriticalSection(&guarded.lock);
                LeaveCriticalSection(&guarded.lock);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(8000, guarded.value);
    DeleteCriticalSection(&guarded.lock);
}
