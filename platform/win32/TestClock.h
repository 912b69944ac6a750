#pragma once
// A clock for tests: while it is set, GetSystemTimeAsFileTime, GetSystemTime
// and GetLocalTime of every thread give the time set, which stands still until
// it is set again, so code that works on dates can be taken across midnight or
// a month end without waiting. The tick count stays real. Programs never set it.
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

// The UTC time to give from now on; NULL returns to the real clock.
QVAPI void QvSetTestClock(const FILETIME* utcNow);

// The tick count to give from now on; NULL returns to the real count. Each
// change calls the listener, so that waiting message loops look at their
// timers again. While it is set, Sleep returns at once and moves the count on
// by the time it was asked to wait.
QVAPI void QvSetTestTicks(const ULONGLONG* now);
QVAPI void QvSetTestTicksListener(void (*listener)());
// Whether the tick count is the test's.
QVAPI BOOL QvTestTicksSet();
