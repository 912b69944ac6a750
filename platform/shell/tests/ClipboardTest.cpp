/*
 * Tests the global memory blocks and the text clipboard built on them. The memory tests follow one
 * block through locking, unlocking and freeing, and check the last error after each refusal. The
 * clipboard test walks through one sequence on a single thread, with a second thread trying to
 * open the clipboard in between. Its steps depend on each other: a handle set early is expected
 * again after the clipboard was closed and reopened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "testing/MachineFolder.h"
#include "platform/shell/Clipboard.h"
#include "platform/win32/Memory.h"

namespace {

// Returns an unlocked block holding the text with its ending zero. The test hands it to
// SetClipboardData and must not free it after that.
HGLOBAL GlobalText(const char* text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(memory), text, std::strlen(text) + 1);
    GlobalUnlock(memory);
    return memory;
}

TEST(GlobalMemoryBlocks, LockCountsAndInvalidHandles)
{
    // GHND asks for a movable block filled with zeros, which is why 16 zeros are expected below.
    HGLOBAL memory = GlobalAlloc(GHND, 16);
    ASSERT_NE(nullptr, memory);
    EXPECT_EQ(16u, GlobalSize(memory));
    char* first = (char*)GlobalLock(memory);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(std::string(16, '\0'), std::string(first, 16));
    // A second lock returns the same address and raises the lock count to 2, so the first unlock
    // still returns TRUE.
    EXPECT_EQ(first, GlobalLock(memory));
    EXPECT_TRUE(GlobalUnlock(memory));
    // A value other than ERROR_SUCCESS is planted so that the next check proves GlobalUnlock
    // itself reset it. FALSE with ERROR_SUCCESS means the count reached zero; FALSE with
    // ERROR_NOT_LOCKED means there was nothing to unlock.
    SetLastError(1);
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ((DWORD)ERROR_NOT_LOCKED, GetLastError());
    EXPECT_EQ(nullptr, GlobalFree(memory));
    EXPECT_EQ(nullptr, GlobalLock(memory));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    // GlobalFree returns NULL on success and the handle itself on failure, here because the block
    // is already gone.
    EXPECT_EQ(memory, GlobalFree(memory));

    EXPECT_EQ(nullptr, GlobalAlloc(GMEM_MOVEABLE | 0x0100, 16));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(GlobalMemoryBlocks, AFixedBlockIsNamedByItsAddress)
{
    // Size 0 is included because it must still give a handle that can be measured and freed.
    for (SIZE_T size : {SIZE_T(0), SIZE_T(12)}) {
        HGLOBAL memory = GlobalAlloc(GPTR, size);
        ASSERT_NE(nullptr, memory);
        EXPECT_EQ(size, GlobalSize(memory));
        if (size > 0) {
            EXPECT_EQ(std::string(size, '\0'), std::string((char*)memory, size));
            EXPECT_EQ((LPVOID)memory, GlobalLock(memory));
            GlobalUnlock(memory);
        }
        EXPECT_EQ(nullptr, GlobalFree(memory));
        EXPECT_EQ(memory, GlobalFree(memory));
        EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    }
}

TEST(ClipboardText, SetThenGetWhileOpen)
{
    MachineFolder machine;
    // Until the clipboard is opened, reading, emptying and closing all fail.
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
    EXPECT_EQ((DWORD)ERROR_CLIPBOARD_NOT_OPEN, GetLastError());
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(NULL));
    EXPECT_TRUE(OpenClipboard(NULL));   // again on the same thread
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL first = GlobalText("first");
    EXPECT_EQ(first, SetClipboardData(CF_TEXT, first));
    HGLOBAL second = GlobalText("second text");
    EXPECT_EQ(second, SetClipboardData(CF_TEXT, second));
    // The clipboard owns what it was given and frees what it replaces.
    EXPECT_EQ(0u, GlobalSize(first));

    // Starts as TRUE so that the FALSE expected later can only come from the thread. The error is
    // read inside the thread because the last error is kept per thread.
    BOOL otherOpened = TRUE;
    DWORD otherError = 0;
    std::thread other([&] {
        otherOpened = OpenClipboard(NULL);
        otherError = GetLastError();
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, otherError);
    EXPECT_TRUE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(NULL));
    HANDLE held = GetClipboardData(CF_TEXT);
    // The text outlives closing the clipboard, and the very handle that was set comes back. It
    // still belongs to the clipboard, so it is unlocked here but not freed.
    ASSERT_EQ(second, held);
    EXPECT_STREQ("second text", (const char*)GlobalLock(held));
    GlobalUnlock(held);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(nullptr, GetClipboardData(CF_TEXT));
    EXPECT_TRUE(CloseClipboard());
}

} // namespace
