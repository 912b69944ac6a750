// The per-port object's own work: the remote hosts with their up and down
// state, the bandwidth wait's measure, the statistics line and the spool
// copy's name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "monitor/MonitorCommon.h"
#include "monitor/PortData.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "testing/LogCapture.h"

namespace {

// Copies the list into plain strings in its stored order, so a comparison checks the order of the
// hosts as well as their names.
std::vector<std::string> HostNames(const CPortData& port)
{
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < port.m_remoteHosts.GetSize(); ++i)
        names.emplace_back((LPCTSTR)port.m_remoteHosts[i].m_name);
    return names;
}

// One fixed day for all times, so the gap between two of them depends only on the clock values
// given.
CDateTime At(WORD hours, WORD minutes, WORD seconds)
{
    return CDateTime(2026, 3, 2, hours, minutes, seconds);
}

TEST(PortDataRemoteHosts, ReloadOnlyWhenTheListChangesBeyondCase)
{
    CPortData port(u"QuorvanePort01:");
    EXPECT_STREQ("[NoRemoteHost]", port.GetCurrentRemoteHost());
    // The empty entry between the two commas is dropped, so four fields give three hosts.
    EXPECT_TRUE(port.ReloadRemoteHosts("a,b,,c"));
    EXPECT_EQ(std::vector<std::string>({"a", "b", "c"}), HostNames(port));
    EXPECT_STREQ("a", port.GetCurrentRemoteHost());

    // Marks the current host down and moves on to the next one in the same call.
    port.SetRemoteHostDown();
    EXPECT_EQ(1, port.m_remoteHosts[0].m_down);
    EXPECT_STREQ("b", port.GetCurrentRemoteHost());
    EXPECT_FALSE(port.ReloadRemoteHosts("C,A,B")) << "same hosts in another case and order";
    EXPECT_EQ(1, port.m_remoteHosts[0].m_down) << "an unchanged list keeps its state";
    EXPECT_STREQ("b", port.GetCurrentRemoteHost());

    // Losing "c" counts as a change: the list is rebuilt, the down mark on "a" is gone and the
    // first host is current again.
    EXPECT_TRUE(port.ReloadRemoteHosts("a,b"));
    EXPECT_EQ(0, port.m_remoteHosts[0].m_down);
    EXPECT_STREQ("a", port.GetCurrentRemoteHost());
    EXPECT_TRUE(port.ReloadRemoteHosts("a,b,b")) << "a list of three is not the list of two";

    port.m_printerRemoteHost = "printerhost";
    EXPECT_STREQ("printerhost", port.GetCurrentRemoteHost()) << "the printer's own host comes first";
}

TEST(PortDataRemoteHosts, DownHostsComeBackStrictlyAfterTheirTimeAndTheLastWrapsToTheFirst)
{
    CPortData port(u"QuorvanePort01:");
    port.m_maxTimeRemoteHostDown = 60;
    port.ReloadRemoteHosts("a,b");
    port.SetRemoteHostDown();
    // Two calls mark both hosts, since each call works on the host that the one before made
    // current.
    port.SetRemoteHostDown();
    EXPECT_STREQ("a", port.GetCurrentRemoteHost()) << "after the last host the first is current again";
    // Fixed times replace whatever the calls above left, so the checks below don't depend on the
    // real clock.
    port.m_remoteHosts[0].m_downSince = At(10, 0, 0);
    port.m_remoteHosts[1].m_downSince = At(10, 0, 30);
    port.m_currentHostIndex = 0;

    port.CheckRemoteHostsUp(At(10, 1, 0));
    EXPECT_EQ(1, port.m_remoteHosts[0].m_down) << "down exactly the time: still down";
    // Now "a" has been down 91 seconds and "b" 61, both more than 60, yet a single call sets up
    // only "a".
    port.CheckRemoteHostsUp(At(10, 1, 31));
    EXPECT_EQ(0, port.m_remoteHosts[0].m_down) << "the first one that has been down long enough";
    EXPECT_EQ(1, port.m_remoteHosts[1].m_down) << "the walk stops at the first host set up";
    EXPECT_TRUE(port.m_remoteHosts[0].m_downSince.IsNull());
    EXPECT_EQ(0u, port.m_currentHostIndex);

    // "a" goes down again, and at 10:01:31 it has been down only 31 seconds. The walk passes it
    // and reaches "b", down for 61.
    port.SetRemoteHostDown();
    port.m_remoteHosts[0].m_downSince = At(10, 1, 0);
    port.CheckRemoteHostsUp(At(10, 1, 31));
    EXPECT_EQ(0, port.m_remoteHosts[1].m_down);
    EXPECT_STREQ("b", port.GetCurrentRemoteHost()) << "the host set up becomes current";
}

// The first four values after the name are the input and the answer, the last two what the call
// must report through its reference arguments.
struct BandwidthCase {
    const char* name;
    DWORD limit;
    DWORD elapsed;
    DWORD spoolSize;
    BOOL waits;
    // The time the speed is measured over: an elapsed time of 0 counts as 1, so there is no
    // division by zero.
    DWORD seconds;
    // Matches the spool size divided by the seconds and by 100, cut to a whole number: 2500 / 2 /
    // 100 gives 12.
    DWORD speed;
};

class PortDataBandwidth : public ::testing::TestWithParam<BandwidthCase> {};

TEST_P(PortDataBandwidth, WaitsWhileTheSpeedSoFarExceedsTheLimit)
{
    const BandwidthCase& c = GetParam();
    CPortData port(u"QuorvanePort01:");
    port.m_portConfig.SetMaxBandwidth(c.limit);
    port.m_startTime = At(10, 0, 0);
    port.m_spoolSize = c.spoolSize;
    CDateTime now(port.m_startTime);
    now += (LONG)c.elapsed;
    DWORD seconds = 0, speed = 0;
    // Both measures are filled in whether or not the port has to wait, so they are checked for
    // every case.
    EXPECT_EQ(c.waits, port.IsOverBandwidth(now, seconds, speed));
    EXPECT_EQ(c.seconds, seconds);
    EXPECT_EQ(c.speed, speed);
}

// A wait needs a speed above the limit, not equal to it. Because the speed is cut, 599 in the
// first second still counts as 5 and passes a limit of 5, while 600 counts as 6 and waits. A limit
// of 0 turns the wait off but not the measure.
INSTANTIATE_TEST_SUITE_P(Cases, PortDataBandwidth,
                         ::testing::Values(BandwidthCase{"Over", 10, 2, 2500, TRUE, 2, 12},
                                           BandwidthCase{"AtTheLimit", 10, 2, 2000, FALSE, 2, 10},
                                           BandwidthCase{"FirstSecondGoes", 5, 0, 599, FALSE, 1, 5},
                                           BandwidthCase{"FirstSecondWaits", 5, 0, 600, TRUE, 1, 6},
                                           BandwidthCase{"NoLimit", 0, 1, 100000000, FALSE, 1, 1000000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortDataBandwidthWait, TheWriteTakesNothingAndLeavesTheLastErrorAlone)
{
    CPortData port(u"QuorvanePort01:");
    port.m_printerName = "Office";
    port.m_portConfig.SetMaxBandwidth(1);
    // The entry point takes no time argument, so the start must be near the real clock. The size
    // is far over the limit: 1000000 in one second is a speed of 10000 against 1, so a slow run
    // can't change the result.
    port.m_startTime.SetToNow();
    port.m_spoolSize = 1000000;
    BYTE data[4] = {1, 2, 3, 4};
    DWORD written = 99;
    SetLastError(1234);
    EXPECT_TRUE(CMonitorCommon::monWritePort(&port, data, 4, &written));
    EXPECT_EQ(0u, written) << "the spooler offers the same data again";
    EXPECT_EQ(1234u, GetLastError());
    // Data that were not taken must not be added to the size, or they would be counted again when
    // they are offered again.
    EXPECT_EQ(1000000u, port.m_spoolSize);
}

TEST(PortDataStatistics, ColumnsOfASuccessAndOfACancellation)
{
    CPortData port(u"QuorvanePort01:");
    port.m_printerName = "Office";
    port.m_userName = "alice";
    port.m_docName = "report;final";
    port.m_spoolSize = 10000;
    port.m_compressedSpoolSize = 4000;
    port.m_submitTime = At(10, 0, 0);
    port.m_startTime = At(10, 0, 5);
    port.ReloadRemoteHosts("printer1:9100");
    // The ratio is 4000 of 10000. The three spans are submission to start (5 s), start to end (60
    // s) and submission to end (65 s). The last column agrees with 10000 bytes over the full 65
    // seconds, divided by 1024: 0.150.
    EXPECT_STREQ("QuorvanePort01:;QuorvaneThin;printer1:9100;Office;alice;report,final;10000;4000;40.00%;"
                 "2026/03/02 10:00:00;0+00:00:05;2026/03/02 10:00:05;0+00:01:00;0+00:01:05;0.150",
                 port.FormatStatistics(FALSE, NULL, At(10, 1, 5)))
        << "a ';' in a name would shift the later columns";

    // With nothing spooled there is no ratio to work out, and the column shows -1.00% instead.
    port.m_spoolSize = 0;
    port.m_compressedSpoolSize = 0;
    const CString failed = port.FormatStatistics(TRUE, "Max connections retry reached", At(10, 1, 5));
    EXPECT_NE(-1, failed.Find(";0;0;-1.00%;"));
    // The searched text has 33 characters, so finding it at the length minus 33 proves that it
    // ends the line.
    EXPECT_EQ(failed.GetLength() - 33, failed.Find(";KO-Max connections retry reached"));
    const CString bare = port.FormatStatistics(TRUE, NULL, At(10, 1, 5));
    EXPECT_EQ(bare.GetLength() - 3, bare.Find(";KO")) << "no message, no dash";
}

TEST(PortDataSpoolCopy, NeverOverwritesAnEarlierCopy)
{
    const std::string directory = "C:\\Quorvane\\Work";
    ASSERT_TRUE(CreateDirectoryA("C:\\Quorvane", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    // Unlike its parent, this directory must not exist yet: a copy left there could change the
    // number the new name gets.
    ASSERT_TRUE(CreateDirectoryA(directory.c_str(), nullptr));
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the port looks for a free name.
    std::ofstream(QvHostPath((directory + "\\Quorvane Monitor-spool-7.spl").c_str())) << "earlier run";

    CPortData port(u"QuorvanePort01:");
    port.m_jobSequence = 7;
    ASSERT_TRUE(port.CreateSpoolCopy(directory.c_str()));
    // The job's plain name with 7 is taken, so "-1" is added to it.
    EXPECT_STREQ("C:\\Quorvane\\Work\\Quorvane Monitor-spool-7-1.spl", port.m_spoolFilePath);
    EXPECT_TRUE(port.WriteSpoolCopy("data", 4));
    port.Abort();
    std::ifstream earlier(QvHostPath((directory + "\\Quorvane Monitor-spool-7.spl").c_str()));
    std::string text;
    std::getline(earlier, text);
    EXPECT_EQ("earlier run", text);

    CPortData other(u"QuorvanePort02:");
    other.m_jobSequence = 8;
    // A directory that doesn't exist makes the call fail and leaves the port's file closed.
    EXPECT_FALSE(other.CreateSpoolCopy("C:\\Quorvane\\Missing"));
    EXPECT_FALSE(other.IsOpen());
}

} // namespace
