#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Thread.h"

namespace {

// What waits with no time to spare give after the steps: 'S' SetEvent,
// 'R' ResetEvent, 'W' a wait whose result is compared.
struct EventCase {
    BOOL manualReset;
    BOOL initialState;
    const char* steps;
    std::vector<DWORD> waits;
};

class EventSteps : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventSteps, WaitsSeeTheSignalledState)
{
    const EventCase& c = GetParam();
    HANDLE event = CreateEventA(NULL, c.manualReset, c.initialState, NULL);
    ASSERT_NE((HANDLE)NULL, event);
    std::vector<DWORD> waits;
    for (const char* step = c.steps; *step; ++step) {
        if (*step == 'S')
            EXPECT_TRUE(SetEvent(event));
        else if (*step == 'R')
            EXPECT_TRUE(ResetEvent(event));
        else
            waits.push_back(WaitForSingleObject(event, 0));
    }
    EXPECT_EQ(c.waits, waits);
    EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(Cases, EventSteps, ::testing::Values(
    EventCase{TRUE, FALSE, "W", {WAIT_TIMEOUT}},
    EventCase{TRUE, TRUE, "WW", {WAIT_OBJECT_0, WAIT_OBJECT_0}},
    EventCase{TRUE, FALSE, "SWWRW", {WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_TIMEOUT}},
    EventCase{FALSE, TRUE, "WW", {WAIT_OBJECT_0, WAIT_TIMEOUT}},
    EventCase{FALSE, FALSE, "SSWW", {WAIT_OBJECT_0, WAIT_TIMEOUT}},
    EventCase{FALSE, FALSE, "SRW", {WAIT_TIMEOUT}}));

DWORD WINAPI SetFromThread(LPVOID parameter)
{
    return SetEvent((HANDLE)parameter) ? 0 : 1;
}

TEST(Event, WakesAWaiterOnAnotherThread)
{
    HANDLE event = CreateEventA(NULL, FALSE, FALSE, NULL);
    HANDLE thread = CreateThread(NULL, 0, SetFromThread, event, 0, NULL);
    ASSERT_NE((HANDLE)NULL, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    CloseHandle(thread);
    CloseHandle(event);
}

TEST(Event, RefusesOtherHandles)
{
    HANDLE thread = CreateThread(NULL, 0, SetFromThread, NULL, 0, NULL);
    ASSERT_NE((HANDLE)NULL, thread);
    WaitForSingleObject(thread, INFINITE);
    EXPECT_FALSE(SetEvent(thread));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
    CloseHandle(thread);
    EXPECT_FALSE(ResetEvent(thread));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

} // namespace
