// The whole road of a job printed in a terminal-server session: the spooler
// of this process runs it through the deliverable QuorvaneMon.so, whose port
// hands it to the engine page of the session's agent (this process too, in
// session 2, as the session's user), whose timer routes it to the testbed's
// client program of the workstation or, for a PDF printer, into the save
// folder. One job per session port type.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../commonlibcpp/channels/tests/ChannelTestSupport.h"
#include "../../monitor/tests/ModuleJobSupport.h"
#include "EnginePageTestSupport.h"
#include "GhostscriptFolder.h"
#include "printconfig/PortConfig.h"
#include "printconfig/PortTypes.h"
#include "printconfig/PrinterConfig.h"
#include "testing/ChildProcess.h"
#include "testing/CpuTime.h"
#include "testing/WaitFor.h"

namespace {

namespace fs = std::filesystem;

const char kPrinter[] = "Quorvane Road";
const char kPort[] = "QuorvanePort01:";
const char kDocument[] = "Invoice 7";
// What the agent names the job's file and its PDF: the document and the
// page's first job number.
const char kJobFile[] = "Invoice 7-1.~vtp";
const char kPdfFile[] = "Invoice 7-1.pdf";
const char kLocalName[] = "Office Laser";
// The remote printer of the channel port.
const char kRemotePrinter[] = "Front Desk";
const char kSaveDir[] = "C:\\Saved";

const char kPostScript[] = "%!PS-Adobe-3.0\n%%Pages: 1\n"
                           "/Helvetica findfont 14 scalefont setfont 72 720 moveto (Invoice 7) show showpage\n";

// Where the job ends.
enum class EArrival {
    StationPdf,      // the converted PDF put into the client's work folder, then printed there
    StationRaw,      // the job's own bytes put there, then printed raw
    ClientPrinter,   // streamed to a Windows printer of the workstation
    SavedPdf         // saved on the server, nothing for the workstation
};

struct RoadCase {
    const char* name;
    PortType portType;
    bool postScript;
    const char* localName;   // the printer's "QV_LocalName", or none
    EArrival arrival;
    const char* printer;     // the workstation's printer that the job is for
};

// The page count pdfinfo reads from the file; -1 when it is no PDF.
int PdfPages(const std::string& hostPath)
{
    const std::string command = "pdfinfo '" + hostPath + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        if (::pclose(pipe) != 0)
            return -1;
    }
    const size_t at = output.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 6);
}

// The print requests of the client's journal, each without its command.
std::vector<std::string> PrintRequests(const std::string& journal)
{
    std::vector<std::string> requests;
    const std::string command = "FilePrint ";
    for (size_t at = 0; at < journal.size();) {
        size_t end = journal.find('\n', at);
        if (end == std::string::npos)
            end = journal.size();
        if (journal.compare(at, command.size(), command) == 0)
            requests.push_back(journal.substr(at + command.size(), end - at - command.size()));
        at = end + 1;
    }
    return requests;
}

std::vector<std::string> FilesIn(const std::string& hostDir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(hostDir, error))
        names.push_back(entry.path().filename().string());
    return names;
}

void Print(const std::string& data)
{
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA(kPrinter, &handle, nullptr)) << GetLastError();
    DOC_INFO_1A doc = {const_cast<char*>(kDocument), nullptr, const_cast<char*>("RAW")};
    EXPECT_NE(0u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(handle, const_cast<char*>(data.data()), (DWORD)data.size(), &written));
    EXPECT_EQ(data.size(), written);
    EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
    ClosePrinter(handle);
}

// Session 2 of the test's own account with its workstation's client program,
// the monitor installed in the spooler and a Ghostscript folder; the agent's
// engine page for the session once the case starts it.
class SessionWorld : public EnginePageTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeSession(WTS_PROTOCOL_TYPE_RDP));
        ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR ":" QV_WTS_LIB_DIR, 1);
        // The agent's port is the base plus the session now made.
        ASSERT_NO_FATAL_FAILURE(EnginePageTest::SetUp());

        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(qvtest::kModuleInstallDir));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonWorkDir("C:\\Quorvane\\Work"));
        ASSERT_TRUE(CreateDirectoryA(qvtest::kModuleInstallDir, nullptr));
        ASSERT_TRUE(CreateDirectoryA("C:\\Quorvane\\Work", nullptr));
        ASSERT_NO_FATAL_FAILURE(qvtest::AddQuorvaneMonitor());

        ASSERT_NO_FATAL_FAILURE(MakeGhostscriptFolder());

        m_client = std::make_unique<Workstation>();
        ASSERT_TRUE(m_client->Ready());
    }

    void TearDown() override
    {
        EnginePageTest::TearDown();
        m_client.reset();
    }

    // A printer of the monitor's port of the type, with its local name; retry:
    // the spooler's milliseconds before it starts a failed job again, its
    // own when 0.
    void AddPrinter(PortType type, const char* localName, DWORD retry = 0)
    {
        const char* remotePrinter = type == PortTypeQuorvaneChannel ? kRemotePrinter : "";
        ASSERT_TRUE(WritePortConfig(kPort, type, "Road", 0, 0, 0, "", remotePrinter, 0, 0, 0, "", 0));
        ASSERT_NO_FATAL_FAILURE(qvtest::AddJobPrinter(kPrinter, kPort, retry));
        if (!localName)
            return;
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA(kPrinter, &printer, &defaults)) << GetLastError();
        EXPECT_TRUE(CPrinterConfig::SetLocalName(printer, localName));
        ClosePrinter(printer);
    }

    // The session, the monitor's start-up and the conversion change the
    // process's environment; the next cases get it back.
    SavedVariables m_saved{"QUORVANE_SESSION", "QUORVANE_LIB_PATH", "TMPDIR", "PATH", "GS_LIB"};
    std::unique_ptr<Workstation> m_client;
};

class SessionRoad : public SessionWorld, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(SessionRoad, JobPrintedInTheSessionReachesItsEnd)
{
    const RoadCase& c = GetParam();
    if (c.arrival == EArrival::SavedPdf) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRUseDefaultSaveDirForPDFPrinters(1));
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRPDFDefaultSaveDir(kSaveDir));
        ASSERT_TRUE(CreateDirectoryA(kSaveDir, nullptr));
    }
    ASSERT_NO_FATAL_FAILURE(AddPrinter(c.portType, c.localName));
    StartPage(std::make_unique<CPPBackProcess>());

    // More than one piece of the monitor's writes and of the agent's reads.
    const std::string data = c.postScript ? std::string(kPostScript) : SampleData(150000, false);
    ASSERT_NO_FATAL_FAILURE(Print(data));
    ASSERT_TRUE(WaitReady(0)) << qvtest::MainLog();
    EXPECT_TRUE(qvtest::WaitFor([] { return qvtest::JobCount(kPrinter) == 0; }, 5)) << "released by the spooler";
    Tick();
    EXPECT_EQ(0, m_page->GetJobs().GetCount()) << "routed at the first tick";

    switch (c.arrival) {
    case EArrival::StationPdf: {
        ASSERT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
        // The PDF in the client's work folder, printed on the job's printer
        // after the preview delay, through no DDE.
        const std::vector<std::string> requests = PrintRequests(m_client->Journal());
        ASSERT_EQ(1u, requests.size()) << m_client->Journal();
        EXPECT_TRUE(requests[0].ends_with(std::string(">%QUORVANEWORKDIR%\\") + kPdfFile + "?2000?0?0?" + c.printer))
            << requests[0];
        EXPECT_EQ(1, PdfPages(m_client->File(kPdfFile)));
        break;
    }
    case EArrival::StationRaw: {
        ASSERT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
        const std::vector<std::string> requests = PrintRequests(m_client->Journal());
        ASSERT_EQ(1u, requests.size()) << m_client->Journal();
        EXPECT_TRUE(requests[0].ends_with(std::string(">%QUORVANEWORKDIR%\\") + kJobFile + "?0?2?0?" + c.printer))
            << requests[0];
        EXPECT_TRUE(ReadHostFile(m_client->File(kJobFile)) == data) << "the job's bytes, exactly";
        break;
    }
    case EArrival::ClientPrinter:
        ASSERT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
        EXPECT_NE(std::string::npos,
                  m_client->Journal().find(std::string("WinPrinterOpen 1 ") + c.printer + "|" + kDocument + "|"))
            << m_client->Journal();
        EXPECT_TRUE(ReadHostFile(m_client->File("printer-1.prn")) == data) << "the job's bytes, exactly";
        break;
    case EArrival::SavedPdf:
        EXPECT_EQ(1, PdfPages(QvHostPath((std::string(kSaveDir) + "\\" + kPdfFile).c_str())));
        EXPECT_EQ(std::string::npos, m_client->Journal().find("ChannelOpen")) << m_client->Journal();
        break;
    }
    // Neither the job's file nor its PDF stays behind once delivered.
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(QvHostPath(CQuorvaneCommon::GetUsrWorkDir())));
}

// An application that prints at logon, before the session's agent listens:
// the monitor fails the job's start, the spooler keeps the job and starts it
// again, and it reaches the workstation once the agent is up.
TEST_F(SessionWorld, JobPrintedBeforeTheAgentListensArrivesOnceItDoes)
{
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonUsrClientMaxRetry(1000));
    ASSERT_NO_FATAL_FAILURE(AddPrinter(PortTypeQuorvaneThinDirect, nullptr, 50));
    const std::string data = SampleData(20000, false);
    ASSERT_NO_FATAL_FAILURE(Print(data));
    ASSERT_TRUE(qvtest::WaitFor(
        [] { return qvtest::MainLog().find("Check if QuorvaneUSR is started") != std::string::npos; }, 5))
        << qvtest::MainLog();
    EXPECT_EQ(1u, qvtest::JobCount(kPrinter)) << "kept by the spooler";

    StartPage(std::make_unique<CPPBackProcess>());
    ASSERT_TRUE(WaitReady(0)) << qvtest::MainLog();
    Tick();
    ASSERT_TRUE(m_client->JournalGets("ChannelClose QORPRT")) << m_client->Journal();
    const std::vector<std::string> requests = PrintRequests(m_client->Journal());
    ASSERT_EQ(1u, requests.size()) << m_client->Journal();
    EXPECT_TRUE(requests[0].ends_with(std::string(">%QUORVANEWORKDIR%\\") + kJobFile + "?0?2?0?")) << requests[0];
    EXPECT_TRUE(ReadHostFile(m_client->File(kJobFile)) == data) << "the job's bytes, exactly";
    EXPECT_TRUE(qvtest::WaitFor([] { return qvtest::JobCount(kPrinter) == 0; }, 5));
}

// Jobs handed over while the agent converts another one, by senders that let
// go of their end 500 ms after their last byte, as the monitor's hand-over
// does: the conversion keeps the page's thread for longer than that. Each job
// still reaches the workstation.
TEST_F(SessionWorld, JobsHandedOverDuringAConversionReachTheWorkstation)
{
    // The converter waits while the hold file is there (at most 20 s).
    const std::string started = QvHostPath("C:\\Temp\\converter-started");
    const std::string hold = QvHostPath("C:\\Temp\\converter-hold");
    const std::string batch = QvHostPath("C:\\GS\\lib\\ps2pdf14.bat");
    WriteHost(batch, "# a host script\n: >'" + started + "'\nwaited=0\nwhile [ -e '" + hold + "' ] && [ $waited -lt 400 ]; do\n"
                         "    sleep 0.05\n    waited=$((waited + 1))\ndone\n" + ReadHost(batch));
    WriteHost(hold, "");
    const std::string job = HeaderBytes(kDocument, PortTypeQuorvaneThin) + kPostScript;
    const CString jobFile = "C:\\Temp\\job";
    WriteHostFile(jobFile, job);
    StartPage(std::make_unique<CPPBackProcess>());
    SOCKET first = Connect();
    Send(first, job);
    closesocket(first);
    ASSERT_TRUE(WaitReady(0));

    // Two more jobs, one after the other, once the first one's conversion
    // has begun; the converter goes on once both senders have let go.
    std::thread senders([&] {
        const bool converting = qvtest::WaitFor([&] { return fs::exists(started); }, 20);
        for (int i = 0; converting && i < 2; ++i) {
            ChildProcess sender(SenderCommand(nullptr, m_port, QvHostPath(jobFile), "0.5"));
            EXPECT_EQ(0, sender.WaitExit(20)) << sender.Output();
        }
        fs::remove(hold);
        EXPECT_TRUE(converting) << "the first job's conversion began";
    });
    Tick();
    senders.join();

    ASSERT_TRUE(QvUiPumpUntil([&] {
        CPrintDatasUSR second, third;
        return m_page->GetJobs().GetAt(0, second) && second.Ready && m_page->GetJobs().GetAt(1, third) && third.Ready;
    }, 10000)) << "both taken while the page was converting";
    Tick();
    Tick();
    ASSERT_TRUE(qvtest::WaitFor([&] { return PrintRequests(m_client->Journal()).size() == 3; }, 20))
        << m_client->Journal();
    for (const char* pdf : {"Invoice 7-1.pdf", "Invoice 7-2.pdf", "Invoice 7-3.pdf"})
        EXPECT_EQ(1, PdfPages(m_client->File(pdf))) << pdf;
}

// The lowest descriptor number the process has free, from the host's view
// of it: where its next descriptor would go.
int LowestFreeDescriptor(pid_t pid)
{
    std::set<int> used;
    std::error_code error;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error))
        used.insert(std::atoi(it->path().filename().c_str()));
    int lowest = 0;
    while (used.count(lowest))
        ++lowest;
    return lowest;
}

// Whether the process has stopped opening and closing descriptors: the same
// lowest free number at two looks 200 ms apart, within 10 s.
bool WaitDescriptorsSettle(pid_t pid)
{
    int last = -1;
    return qvtest::WaitFor([&] {
        const int now = LowestFreeDescriptor(pid);
        const bool same = now == last;
        last = now;
        if (!same)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return same;
    }, 10);
}

SOCKET ConnectTo(u_short port)
{
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = qvtest::Loopback(port);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return client;
    closesocket(client);
    return INVALID_SOCKET;
}

// The agent program started in the session, whose descriptor table becomes
// full: the connections waiting to be accepted do not keep its listener busy.
TEST_F(SessionWorld, AFullDescriptorTableDoesNotSpinTheAgentsListener)
{
    ChildProcess agent({QV_QUORVANEUSR_PATH});
    ASSERT_TRUE(agent.Started());
    std::vector<SOCKET> waiting;
    ASSERT_TRUE(qvtest::WaitFor([&] {
        const SOCKET first = ConnectTo(m_port);
        if (first != INVALID_SOCKET)
            waiting.push_back(first);
        return first != INVALID_SOCKET;
    }, 60)) << agent.Output();
    ASSERT_TRUE(WaitDescriptorsSettle(agent.Pid()));
    // No descriptor number left below the limit: every accept fails.
    rlimit full{};
    ASSERT_EQ(0, ::prlimit(agent.Pid(), RLIMIT_NOFILE, nullptr, &full));
    full.rlim_cur = (rlim_t)LowestFreeDescriptor(agent.Pid());
    ASSERT_EQ(0, ::prlimit(agent.Pid(), RLIMIT_NOFILE, &full, nullptr));
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(ConnectTo(m_port));
        ASSERT_NE(INVALID_SOCKET, waiting.back());
    }
    const double start = qvtest::ProcessCpuSeconds(agent.Pid());
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const double used = qvtest::ProcessCpuSeconds(agent.Pid()) - start;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(used, seconds / 5) << "processor seconds over " << seconds << " s";
    for (SOCKET s : waiting)
        closesocket(s);
}

INSTANTIATE_TEST_SUITE_P(
    PortTypes, SessionRoad,
    ::testing::Values(
        // Only the mapping types print on the local name.
        RoadCase{"thin_postscript", PortTypeQuorvaneThin, true, kLocalName, EArrival::StationPdf, ""},
        RoadCase{"mapping_postscript", PortTypeQuorvaneMapping, true, kLocalName, EArrival::StationPdf, kLocalName},
        RoadCase{"channel_raw", PortTypeQuorvaneChannel, false, nullptr, EArrival::ClientPrinter, kRemotePrinter},
        RoadCase{"thin_direct_raw", PortTypeQuorvaneThinDirect, false, kLocalName, EArrival::StationRaw, ""},
        RoadCase{"thin_mapping_direct_raw", PortTypeQuorvaneThinMappingDirect, false, kLocalName,
                 EArrival::StationRaw, kLocalName},
        RoadCase{"pdf_saved", PortTypeQuorvanePDF, true, nullptr, EArrival::SavedPdf, ""}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

} // namespace
