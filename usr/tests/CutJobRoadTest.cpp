// A job cut short by the spooler's death on its way to the agent: the
// spooler's host QvSpooler runs the deliverable QuorvaneMon.so as the
// machine's "Spooler" service, its session port hands the job to the engine
// page of the session's agent (this process, in session 2), and the host is
// killed while the port's bandwidth limit still holds most of the job back.
// The whole job before it reaches the workstation; the cut one does not.
// The spooler's host knows a process's session from the environment the
// process started with, so the case runs again in a test program started in
// session 2.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "../../monitor/tests/ModuleJobSupport.h"
#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "platform/service/WinSvc.h"
#include "printconfig/PortConfig.h"
#include "printconfig/PortTypes.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

const char kPrinter[] = "Quorvane Cut";
const char kPort[] = "QuorvanePort01:";
// 5 KB a second: the header and the first part the spooler hands over go at
// once, the rest would take minutes.
const DWORD kBandwidth = 50;
// Set in the test program that runs the case in the session.
const char kInSession[] = "QV_CUT_JOB_IN_SESSION";

void Print(const std::string& data, const char* document)
{
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA(kPrinter, &handle, nullptr)) << GetLastError();
    DOC_INFO_1A doc = {const_cast<char*>(document), nullptr, const_cast<char*>("RAW")};
    EXPECT_NE(0u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(handle, const_cast<char*>(data.data()), (DWORD)data.size(), &written));
    EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
    ClosePrinter(handle);
}

size_t PrintRequests(const std::string& journal)
{
    size_t count = 0;
    for (size_t at = journal.find("FilePrint "); at != std::string::npos; at = journal.find("FilePrint ", at + 1))
        ++count;
    return count;
}

class CutJobRoad : public EnginePageTest
{
protected:
    void SetUp() override
    {
        if (!::getenv(kInSession))
            return;
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
        ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR ":" QV_WTS_LIB_DIR, 1);
        ASSERT_NO_FATAL_FAILURE(EnginePageTest::SetUp());
        m_manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(nullptr, m_manager) << GetLastError();
        m_service = CreateServiceA(m_manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS,
                                   SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                   QvWindowsPath(QV_SPOOLER_HOST).c_str(), nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(nullptr, m_service) << GetLastError();
        ASSERT_TRUE(StartServiceA(m_service, 0, nullptr)) << GetLastError();
        ASSERT_TRUE(qvtest::WaitFor([&] { return SpoolerProcess() > 0; })) << "the spooler's host runs";

        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(qvtest::kModuleInstallDir));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonWorkDir("C:\\Quorvane\\Work"));
        ASSERT_TRUE(CreateDirectoryA(qvtest::kModuleInstallDir, nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\Quorvane\\Work", nullptr));
        ASSERT_NO_FATAL_FAILURE(qvtest::AddQuorvaneMonitor());
        ASSERT_TRUE(WritePortConfig(kPort, PortTypeQuorvaneThinDirect, "Cut", 0, 0, 0, "", "", 0, kBandwidth, 0, "",
                                    0));
        ASSERT_NO_FATAL_FAILURE(qvtest::AddJobPrinter(kPrinter, kPort));
        m_client = std::make_unique<Workstation>();
        ASSERT_TRUE(m_client->Ready());
        StartPage(std::make_unique<CPPBackProcess>());
    }

    void TearDown() override
    {
        if (!::getenv(kInSession))
            return;
        EnginePageTest::TearDown();
        if (const DWORD host = SpoolerProcess()) {
            SERVICE_STATUS status = {};
            ControlService(m_service, SERVICE_CONTROL_STOP, &status);
            EXPECT_TRUE(qvtest::WaitFor([&] { return SpoolerProcess() == 0; })) << host;
        }
        if (m_service)
            CloseServiceHandle(m_service);
        if (m_manager)
            CloseServiceHandle(m_manager);
        m_client.reset();
    }

    DWORD SpoolerProcess()
    {
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        if (!QueryServiceStatusEx(m_service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                  sizeof(status), &needed)
            || status.dwCurrentState != SERVICE_RUNNING)
            return 0;
        return status.dwProcessId;
    }

    CPrintDatasUSR First()
    {
        CPrintDatasUSR record;
        m_page->GetJobs().GetAt(0, record);
        return record;
    }

    SavedVariables m_saved{"QUORVANE_SESSION", "QUORVANE_LIB_PATH", "TMPDIR", "PATH", "GS_LIB"};
    SC_HANDLE m_manager = nullptr;
    SC_HANDLE m_service = nullptr;
    std::unique_ptr<Workstation> m_client;
};

} // namespace

TEST_F(CutJobRoad, JobCutByTheSpoolersDeathNeverReachesTheWorkstation)
{
    if (!::getenv(kInSession)) {
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
        // Earlier cases may have left this process in a folder that is gone.
        const std::string folder = std::filesystem::path(self).parent_path().string();
        // The one case runs whatever shard this program is.
        ChildProcess inSession({"/usr/bin/env", "-C", folder, "-u", "GTEST_TOTAL_SHARDS", "-u", "GTEST_SHARD_INDEX",
                                "QUORVANE_SESSION=2", std::string(kInSession) + "=1", self,
                                "--gtest_filter=CutJobRoad.JobCutByTheSpoolersDeathNeverReachesTheWorkstation"});
        EXPECT_EQ(0, inSession.WaitExit(120)) << inSession.Output();
        EXPECT_NE(std::string::npos, inSession.Output().find("[  PASSED  ] 1 test.")) << inSession.Output();
        return;
    }
    const std::string whole = SampleData(5000, false);
    ASSERT_NO_FATAL_FAILURE(Print(whole, "whole"));
    ASSERT_TRUE(WaitReady(0)) << qvtest::MainLog();
    Tick();
    ASSERT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
    ASSERT_EQ(1u, PrintRequests(m_client->Journal())) << m_client->Journal();
    EXPECT_TRUE(ReadHostFile(m_client->File("whole-1.~vtp")) == whole) << "the whole job, exactly";

    ASSERT_NO_FATAL_FAILURE(Print(SampleData(600000, false, 11), "cut"));
    ASSERT_TRUE(QvUiPumpUntil([&] { return First().TotalBytes >= 65536; }, 20000)) << qvtest::MainLog();
    const CString cutFile = First().spoolFileName;
    ASSERT_LT(First().TotalBytes, 600000) << "held back by the bandwidth limit";
    ASSERT_EQ(0, ::kill((pid_t)SpoolerProcess(), SIGKILL));

    ASSERT_TRUE(QvUiPumpUntil([&] { return m_page->GetJobs().GetCount() == 0; }, 10000))
        << "the cut job leaves the list unready";
    for (int tick = 0; tick < 3; ++tick)
        Tick();
    EXPECT_FALSE(std::filesystem::exists(QvHostPath(cutFile))) << (LPCTSTR)cutFile;
    EXPECT_EQ(1u, PrintRequests(m_client->Journal())) << m_client->Journal();
    EXPECT_FALSE(std::filesystem::exists(m_client->File("cut-2.~vtp")));
}
