/*
 * Checks the private heaps, the process heap and the global blocks: sizes, zeroing, contents kept
 * over a reallocation, and the error left by a refused call. Two tables each drive one
 * parameterised test, for a first allocation and for a global reallocation; the plain tests follow
 * a heap through resizing, freeing and destruction. GetLastError is read before the next memory
 * call, which could replace the code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/Handle.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Process.h"

namespace {

// True for zero bytes, so an empty block passes.
bool AllZero(const void* block, SIZE_T bytes)
{
    const auto* p = static_cast<const BYTE*>(block);
    for (SIZE_T i = 0; i < bytes; ++i)
        if (p[i])
            return false;
    return true;
}

// A heap made with the options and maximum, then one allocation.
struct HeapCase {
    // The defaults describe a refusal: a row that should succeed must set created and allocated.
    // lastError is compared only where the heap or the block is refused.
    DWORD options = 0;
    SIZE_T maximum = 0;
    DWORD flags = 0;
    SIZE_T bytes = 0;
    bool created = false;
    bool allocated = false;
    DWORD lastError = ERROR_SUCCESS;
};

class HeapAllocation : public ::testing::TestWithParam<HeapCase> {};

TEST_P(HeapAllocation, GivesABlockOfTheSizeOrTheError)
{
    const HeapCase& c = GetParam();
    HANDLE heap = HeapCreate(c.options, 0, c.maximum);
    ASSERT_EQ(c.created, heap != NULL);
    // A heap refused as expected ends the case here, with nothing to destroy.
    if (!heap) {
        EXPECT_EQ(c.lastError, GetLastError());
        return;
    }
    // The handle's value must fit in 32 bits.
    EXPECT_LT((uintptr_t)heap, uintptr_t(1) << 32);
    LPVOID block = HeapAlloc(heap, c.flags, c.bytes);
    EXPECT_EQ(c.allocated, block != NULL);
    if (block) {
        // The size reported is the one asked for, without any rounding up.
        EXPECT_EQ(c.bytes, HeapSize(heap, 0, block));
        if (c.flags & HEAP_ZERO_MEMORY) {
            EXPECT_TRUE(AllZero(block, c.bytes));
        }
        // Writes to the whole block, so that memory which is not really there has a chance to
        // show. The block is not freed first: destroying the heap must cope with it.
        std::memset(block, 0x5A, c.bytes);
    } else {
        EXPECT_EQ(c.lastError, GetLastError());
    }
    EXPECT_TRUE(HeapDestroy(heap));
}

// A request for zero bytes still gives a block. A maximum of 4096 serves 4096 bytes in full but
// not 4097, and a heap of 16 MiB refuses a block of exactly QV_HEAP_FIXED_BLOCK_LIMIT bytes. The
// last row fails at creation because of its options.
INSTANTIATE_TEST_SUITE_P(Cases, HeapAllocation, ::testing::Values(
    HeapCase{.options = 0, .maximum = 0, .flags = 0, .bytes = 100, .created = true, .allocated = true},
    HeapCase{.options = HEAP_NO_SERIALIZE, .maximum = 0, .flags = HEAP_ZERO_MEMORY, .bytes = 1 << 20,
             .created = true, .allocated = true},
    HeapCase{.options = 0, .maximum = 0, .flags = 0, .bytes = 0, .created = true, .allocated = true},
    HeapCase{.options = HEAP_GENERATE_EXCEPTIONS, .maximum = 4096, .flags = HEAP_ZERO_MEMORY, .bytes = 4096,
             .created = true, .allocated = true},
    HeapCase{.options = 0, .maximum = 4096, .flags = 0, .bytes = 4097, .created = true, .allocated = false,
             .lastError = ERROR_NOT_ENOUGH_MEMORY},
    HeapCase{.options = 0, .maximum = 1 << 24, .flags = 0, .bytes = QV_HEAP_FIXED_BLOCK_LIMIT, .created = true,
             .allocated = false, .lastError = ERROR_NOT_ENOUGH_MEMORY},
    HeapCase{.options = 0x00040000, .maximum = 0, .created = false, .lastError = ERROR_INVALID_PARAMETER}));

TEST(Heap, ReAllocKeepsTheBytesZeroesTheGrowthAndStaysInPlaceWhenAsked)
{
    HANDLE heap = HeapCreate(0, 0, 0);
    char* block = static_cast<char*>(HeapAlloc(heap, 0, 8));
    std::memcpy(block, "heapdata", 8);
    // Grows from 8 bytes to 65536; the first 8 must be kept and the other 65528 be zero. The block
    // may move, so only the new pointer is used from here on.
    char* grown = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 1 << 16));
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(0, std::memcmp(grown, "heapdata", 8));
    EXPECT_TRUE(AllZero(grown + 8, (1 << 16) - 8));
    EXPECT_EQ(SIZE_T(1) << 16, HeapSize(heap, 0, grown));
    // A refused reallocation leaves the old block valid, which the next call relies on.
    EXPECT_EQ(nullptr, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 1 << 22));
    EXPECT_EQ((DWORD)ERROR_NOT_ENOUGH_MEMORY, GetLastError());
    // Shrinking works in place, so the address stays while the size becomes 16.
    EXPECT_EQ(grown, HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 16));
    EXPECT_EQ(16u, HeapSize(heap, 0, grown));
    EXPECT_TRUE(HeapFree(heap, 0, grown));
    EXPECT_TRUE(HeapFree(heap, 0, NULL));
    EXPECT_FALSE(HeapFree(heap, 0, grown));           // no longer the heap's
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, DestroyLeavesNothingAndTheProcessHeapStays)
{
    DWORD before = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);
    HANDLE heap = HeapCreate(0, 0, 0);
    // Blocks of 64 to 6400 bytes, deliberately not freed one by one: HeapDestroy has to take them
    // with it. The equal handle counts then show that the heap's own handle is gone too.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(nullptr, HeapAlloc(heap, 0, 64 * (i + 1)));
    EXPECT_TRUE(HeapDestroy(heap));
    DWORD after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_EQ(before, after);
    // A destroyed heap's handle must be recognised as stale and refused.
    EXPECT_EQ(nullptr, HeapAlloc(heap, 0, 16));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());

    HANDLE process = GetProcessHeap();
    EXPECT_EQ(process, GetProcessHeap());
    EXPECT_LT((uintptr_t)process, uintptr_t(1) << 32);
    // The process heap cannot be destroyed, and the allocation after the attempt shows that it
    // still works.
    EXPECT_FALSE(HeapDestroy(process));
    LPVOID block = HeapAlloc(process, HEAP_ZERO_MEMORY, 32);
    EXPECT_TRUE(block && AllZero(block, 32));
    EXPECT_TRUE(HeapFree(process, 0, block));
}

// A global block reallocated: whether it keeps its handle or address, and
// the bytes it then holds.
struct GlobalReAllocCase {
    UINT allocFlags = 0;
    SIZE_T bytes = 0;
    UINT flags = 0;
    // Whether the block is still locked while it is reallocated.
    bool locked = false;
    bool done = false;
    // Whether the same handle or address comes back; looked at only when done is true.
    bool same = false;
    DWORD lastError = ERROR_SUCCESS;
};

class GlobalReAllocation : public ::testing::TestWithParam<GlobalReAllocCase> {};

TEST_P(GlobalReAllocation, KeepsTheBlockOrMovesItOnlyWhenAllowed)
{
    const GlobalReAllocCase& c = GetParam();
    HGLOBAL block = GlobalAlloc(c.allocFlags, 4);
    char* bytes = static_cast<char*>(GlobalLock(block));
    std::memcpy(bytes, "glob", 4);
    if (!c.locked)
        GlobalUnlock(block);
    HGLOBAL again = GlobalReAlloc(block, c.bytes, c.flags);
    EXPECT_EQ(c.done, again != NULL);
    if (!again) {
        EXPECT_EQ(c.lastError, GetLastError());
        // After a refusal the old block must be untouched, so the checks below go on with it.
        again = block;
    } else {
        EXPECT_EQ(c.same, again == block);
        EXPECT_EQ(c.bytes, GlobalSize(again));
    }
    // Locked afresh because the reallocation may have moved the bytes, which would leave the
    // earlier pointer stale.
    const char* now = static_cast<const char*>(GlobalLock(again));
    // A block cut to 2 bytes is compared over "gl" only.
    EXPECT_EQ(0, std::memcmp(now, "glob", std::min<SIZE_T>(4, GlobalSize(again))));
    // Growth must read as zero in the rows without GMEM_ZEROINIT as well.
    if (GlobalSize(again) > 4) {
        EXPECT_TRUE(AllZero(now + 4, GlobalSize(again) - 4));
    }
    GlobalUnlock(again);
    // Gives back the lock taken before the reallocation, so that no lock is left when the block is
    // freed.
    if (c.locked)
        GlobalUnlock(again);
    // GlobalFree returns null on success.
    EXPECT_EQ(nullptr, GlobalFree(again));
}

// An unlocked moveable block keeps its handle whether it grows or shrinks, but a locked one cannot
// grow to 64 KiB. A fixed block shrinks at its address and grows only with GMEM_MOVEABLE, which
// then gives a different one. GMEM_MODIFY is refused as an invalid parameter.
INSTANTIATE_TEST_SUITE_P(Cases, GlobalReAllocation, ::testing::Values(
    GlobalReAllocCase{.allocFlags = GMEM_MOVEABLE, .bytes = 1 << 16, .flags = 0, .done = true, .same = true},
    GlobalReAllocCase{.allocFlags = GMEM_MOVEABLE, .bytes = 2, .flags = 0, .done = true, .same = true},
    GlobalReAllocCase{.allocFlags = GMEM_MOVEABLE, .bytes = 1 << 16, .flags = 0, .locked = true, .done = false,
                      .lastError = ERROR_NOT_ENOUGH_MEMORY},
    GlobalReAllocCase{.allocFlags = GMEM_FIXED, .bytes = 2, .flags = 0, .done = true, .same = true},
    GlobalReAllocCase{.allocFlags = GMEM_FIXED, .bytes = 1 << 16, .flags = 0, .done = false,
                      .lastError = ERROR_NOT_ENOUGH_MEMORY},
    GlobalReAllocCase{.allocFlags = GMEM_FIXED, .bytes = 1 << 16, .flags = GMEM_MOVEABLE | GMEM_ZEROINIT,
                      .done = true, .same = false},
    GlobalReAllocCase{.allocFlags = GMEM_MOVEABLE, .bytes = 8, .flags = GMEM_MODIFY, .done = false,
                      .lastError = ERROR_INVALID_PARAMETER}));

} // namespace
