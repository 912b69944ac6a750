/*
 * Checks the error texts and the trace depth that the monitor's log lines are built from. The
 * depth test changes the priority of the shared logger and has to put it back.
 */
#include <gtest/gtest.h>

#include "logging/LogFactory.h"
#include "monitor/MonitorLog.h"
#include "platform/win32/WinError.h"

TEST(MonitorLog, ErrorCodeTextEndsWithItsCode)
{
    const CString denied = GetErrorCodeText(ERROR_ACCESS_DENIED);
    EXPECT_NE(-1, denied.Find("denied")) << (LPCTSTR)denied;
    // The suffix " [code:5]" is 9 characters long, so finding it at length minus 9 proves that
    // nothing follows it.
    EXPECT_EQ(denied.GetLength() - 9, denied.Find(" [code:5]")) << (LPCTSTR)denied;
    EXPECT_EQ(-1, denied.Find('\n'));
    // A code without a system text still ends with the suffix the log lines rely on.
    const CString unknown = GetErrorCodeText(0x2FFFFFFF);
    EXPECT_FALSE(unknown.IsEmpty());
    EXPECT_EQ(unknown.GetLength() - 17, unknown.Find(" [code:805306367]"));
}

TEST(MonitorLog, TraceDepthChangesOnlyAtTrace)
{
    CLogger& log = MonitorLog::Monitor();
    const int before = log.GetPriority();
    log.SetPriority(LogLevelInfo);
    // Below trace level, entering must not count, or the depth would be off once tracing is turned
    // on.
    EnterTrace("CMonitor2::AddPortW");
    EXPECT_EQ(0, GetTraceDepth());
    LeaveTrace("CMonitor2::AddPortW");

    log.SetPriority(LogLevelTrace);
    EnterTrace("CMonitor2::AddPortW");
    EnterTrace("CMonitor2::XcvDataPort");
    EXPECT_EQ(2, GetTraceDepth());
    LeaveTrace("CMonitor2::XcvDataPort");
    LeaveTrace("CMonitor2::AddPortW");
    EXPECT_EQ(0, GetTraceDepth());
    log.SetPriority(before);
}
