// Ports added, configured and deleted through the spooler's host: the
// product's monitor over its Xcv channel and the Standard TCP/IP port monitor.
#include <gmock/gmock.h>

#include <cstdlib>
#include <string>

#include "ToolTestSupport.h"
#include "printconfig/PortAdministration.h"
#include "printconfig/PortConfig.h"
#include "testing/LogCapture.h"

namespace {

// gtest builds a new fixture for each test, so every test starts its own spooler host and
// registers the monitor anew. The host is already started by m_spooler's constructor when SetUp
// runs, and its destructor stops the service and waits for it to report stopped.
class PortAdministration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // host or a monitor.
        ASSERT_TRUE(m_spooler.Started()) << GetLastError();
        MONITOR_INFO_2A monitor = {const_cast<char*>("Quorvane Monitor"), nullptr,
                                   const_cast<char*>("QuorvaneMon.dll")};
        ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&monitor))) << GetLastError();
    }

    // The constructor puts the folder into QUORVANE_LIB_PATH before it starts the service; the
    // host needs it to find the QuorvaneMon.dll that SetUp names without a path.
    SpoolerService m_spooler{QV_MONITOR_MODULE_DIR};
    CPortConfig m_logger;
};

TEST_F(PortAdministration, AddsConfiguresAndDeletesPortsOfTheMonitor)
{
    // The 1 must come back as NoCompression below; the two hosts travel as one string with the
    // semicolon kept.
    ASSERT_TRUE(AddQuorvaneDPort("QvD", "daemon port", 1, "host1;host2", "Remote P")) << GetLastError();
    TXcvPortValues config;
    ASSERT_TRUE(GetConfigPortQuorvane("QvD", config, FALSE)) << GetLastError();
    EXPECT_EQ(CString("QvD"), config.PortName);
    EXPECT_EQ((DWORD)PortTypeQuorvaneD, config.PortType);
    EXPECT_EQ(CString("daemon port"), config.Description);
    EXPECT_EQ(1u, config.NoCompression);
    EXPECT_EQ(CString("host1;host2"), config.RemoteHost);
    EXPECT_EQ(CString("Remote P"), config.RemotePrinter);

    // A text longer than its field keeps the field's width less its zero.
    const CString longPrinter(CString('p', 600));
    // The same port changes from the daemon type to the thin one without being deleted. Of the 600
    // characters 511 come back, which with the closing zero makes a field of 512.
    ASSERT_TRUE(SetConfigQuorvaneThinPort(FALSE, "QvD", "thin now", 0, longPrinter)) << GetLastError();
    ASSERT_TRUE(GetConfigPortQuorvane("QvD", config, FALSE));
    EXPECT_EQ((DWORD)PortTypeQuorvaneThin, config.PortType);
    EXPECT_EQ(longPrinter.Left(511), config.RemotePrinter);

    // Starts as FALSE so that the TRUE expected below can only come from the call.
    BOOL exists = FALSE;
    ASSERT_TRUE(pcIsPortExistQuorvaneS("QvD", exists, FALSE)) << GetLastError();
    EXPECT_TRUE(exists);
    EXPECT_TRUE(QuorvanePortExists("QvD"));

    ASSERT_TRUE(DeletePortQuorvaneS("QvD")) << GetLastError();
    EXPECT_FALSE(QuorvanePortExists("QvD"));
    // A failed read must leave the caller's structure as it was; the marker text would be lost if
    // the call cleared or partly filled it first.
    TXcvPortValues untouched;
    untouched.Description = "kept";
    EXPECT_FALSE(GetConfigPortQuorvane("QvD", untouched, TRUE));
    EXPECT_EQ(CString("kept"), untouched.Description);
}

TEST_F(PortAdministration, FindsTheNameThatTheMonitorChose)
{
    CString first, second;
    // The name is an output here: the caller gives only the monitor, and two additions in a row
    // must yield two different names.
    ASSERT_TRUE(AddMonitorPort(first, "Quorvane Monitor")) << GetLastError();
    ASSERT_TRUE(AddMonitorPort(second, "Quorvane Monitor")) << GetLastError();
    EXPECT_NE(first, second);
    EXPECT_TRUE(QuorvanePortExists(second));
    // Only the second port is given the PDF type, so the search below has to go by type; taking
    // the first port of the monitor would return the wrong name.
    ASSERT_TRUE(WritePortConfig(second, PortTypeQuorvanePDF, "pdf", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    CString found;
    ASSERT_TRUE(FindProductPortOfType(found, PortTypeQuorvanePDF));
    EXPECT_EQ(second, found);
    ASSERT_TRUE(DeleteMonitorPort(first)) << GetLastError();
    EXPECT_FALSE(QuorvanePortExists(first));
}

TEST_F(PortAdministration, QuietQuestionsAboutUnknownPortsWriteNoErrorLine)
{
    // Being static, the capture outlives this test and stays until the process ends; Clear drops
    // whatever it held before the questions start.
    static qvtest::LogCapture capture("PortAdministrationCapture");
    capture.Attach("qorlog.Quorvane.PortConfig", LogLevelError);
    capture.Clear();
    TXcvPortValues config;
    BOOL exists = TRUE;
    EXPECT_FALSE(GetConfigPortQuorvane("Nowhere", config, TRUE));
    EXPECT_FALSE(pcIsPortExistQuorvaneS("Nowhere", exists, TRUE));
    EXPECT_FALSE(QuorvanePortExists("Nowhere"));
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();

    // The same question with the last argument FALSE must write the line. This also proves that
    // the capture is listening, without which the empty result above would mean nothing.
    EXPECT_FALSE(GetConfigPortQuorvane("Nowhere", config, FALSE));
    EXPECT_TRUE(capture.Mentions("Unable to open 'Nowhere' (")) << capture.Text();
    EXPECT_NE((DWORD)ERROR_SUCCESS, GetLastError());
}

TEST_F(PortAdministration, NewNamesAreTheFirstTheOldListLacks)
{
    CStringArray before, after;
    before.Add("A");
    before.Add("b");
    after.Add("A");
    after.Add("B");
    after.Add("C");
    CString name;
    // Names are compared with case: "A" is in both lists, but "B" counts as new although the old
    // list has "b". The reversed call gives "b" for the same reason.
    FindFirstNewName(name, before, after);
    EXPECT_EQ(CString("B"), name);
    FindFirstNewName(name, after, before);
    EXPECT_EQ(CString("b"), name);
    // With nothing new the name is overwritten by a fixed marker, not left at "b" from the call
    // before; a caller has to compare against that text.
    FindFirstNewName(name, after, after);
    EXPECT_EQ(CString("[NotFoundInArray]"), name);
}

TEST_F(PortAdministration, WritesTheRegistryDirectlyWithoutTheMonitor)
{
    ASSERT_TRUE(DeleteMonitorA(nullptr, nullptr, "Quorvane Monitor")) << GetLastError();
    // TRUE selects the direct write, which has to work with the monitor gone; a separate
    // CPortConfig then reads the values back.
    ASSERT_TRUE(SetConfigQuorvaneDPort(TRUE, "Offline", "written", 0, "h", "p")) << GetLastError();
    CPortConfig config;
    ASSERT_TRUE(config.Read("Offline"));
    EXPECT_EQ(PortTypeQuorvaneD, config.GetPortType());
    EXPECT_EQ(CString("written"), config.GetDescription());
    // With FALSE the same values are refused, although the port's settings are there, because this
    // way needs the monitor.
    EXPECT_FALSE(SetConfigQuorvaneDPort(FALSE, "Offline", "written", 0, "h", "p"));
}

TEST_F(PortAdministration, AddsReadsAndDeletesStandardTcpIpPorts)
{
    // 9101 differs from the customary raw printing port 9100, so a port number that was ignored
    // and replaced by the default would show up below.
    ASSERT_TRUE(AddPortStandardTCPIP("IP_10.0.0.9", "10.0.0.9", 9101)) << GetLastError();
    CString host;
    DWORD port = 0;
    ASSERT_TRUE(GetConfigPortStandardTCPIP("IP_10.0.0.9", host, port, FALSE)) << GetLastError();
    EXPECT_EQ(CString("10.0.0.9"), host);
    EXPECT_EQ(9101u, port);
    EXPECT_TRUE(IsStandardTCPIPPort("IP_10.0.0.9"));
    // A second addition under the same name must fail with its own error code, so that callers can
    // tell a duplicate from other failures.
    EXPECT_FALSE(AddPortStandardTCPIP("IP_10.0.0.9", "10.0.0.9", 9101));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    ASSERT_TRUE(DeletePortStandardTCPIP("IP_10.0.0.9")) << GetLastError();
    EXPECT_FALSE(IsStandardTCPIPPort("IP_10.0.0.9"));
}

} // namespace
