#include <gtest/gtest.h>

#include <future>

#include "platform/win32/File.h"
#include "platform/win32/Thread.h"

namespace {

struct ThreadTestGate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    std::promise<void> started;
};

DWORD WINAPI WaitAtGate(LPVOID parameter)
{
    ThreadTestGate* gate = (ThreadTestGate*)parameter;
    gate->started.set_value();
    gate->opened.wait();
    return 42;
}

DWORD WINAPI SignalDone(LPVOID parameter)
{
    ((std::promise<void>*)parameter)->set_value();
    return 0;
}

} // namespace

TEST(Thread, HandleIsSignalledWhenTheRoutineReturns)
{
    ThreadTestGate gate;
    DWORD id = 0;
    HANDLE thread = CreateThread(NULL, 0, WaitAtGate, &gate, 0, &id);
    ASSERT_NE((HANDLE)NULL, thread);
    EXPECT_NE(0u, id);
    gate.started.get_future().wait();
    DWORD code = 0;
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(thread, 0));
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(thread, 5));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ((DWORD)STILL_ACTIVE, code);
    gate.open.set_value();
    EXPECT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(42u, code);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(thread, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

TEST(Thread, RunsOnAfterItsHandleIsClosed)
{
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    HANDLE thread = CreateThread(NULL, 0, SignalDone, &done, 0, NULL);
    ASSERT_NE((HANDLE)NULL, thread);
    EXPECT_TRUE(CloseHandle(thread));
    ran.wait();
}

TEST(Thread, CreatedSuspendedIsRefused)
{
    ThreadTestGate gate;
    EXPECT_EQ((HANDLE)NULL, CreateThread(NULL, 0, WaitAtGate, &gate, 0x00000004, NULL));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}
