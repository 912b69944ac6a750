// The count of the process's open handles: it follows opens and closes, and
// only this process's table can be counted.
#include <gtest/gtest.h>

#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Process.h"

namespace {

TEST(ProcessHandleCount, FollowsOpensAndClosesOfThisProcess)
{
    DWORD before = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &before));
    HANDLE first = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE second = CreateEventA(NULL, TRUE, FALSE, NULL);
    ASSERT_NE((HANDLE)NULL, first);
    ASSERT_NE((HANDLE)NULL, second);
    DWORD count = 0;
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
    EXPECT_EQ(before + 2, count);

    // A handle of the table is no process of its own to count.
    EXPECT_FALSE(GetProcessHandleCount(first, &count));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_FALSE(GetProcessHandleCount(first, &count));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(GetProcessHandleCount(GetCurrentProcess(), NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    EXPECT_TRUE(CloseHandle(second));
    ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
    EXPECT_EQ(before, count);
}

} // namespace
