// Jobs through the spooler and the deliverable QuorvaneMon.so, one port per
// port type: the job's start, writes and end as the spooler drives them, its
// release or cancellation in the spooler, the spool copy, the log lines and
// one statistics line per job. The module stays loaded for the rest of the
// program once loaded, so the cases share one load and come in one test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../ModuleJobSupport.h"
#include "foundation/DateTime.h"
#include "foundation/Registry.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortConfig.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/Gunzip.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"

namespace {

using qvtest::AddJobPrinter;
using qvtest::Contains;
using qvtest::JobCount;
using qvtest::LoopbackHost;
using qvtest::MainLog;
using qvtest::ReadHostFile;
using qvtest::WaitFor;

const char* const kInstallDir = qvtest::kModuleInstallDir;
const char* const kLogDir = qvtest::kModuleLogDir;
const char kWorkDir[] = "C:\\Quorvane\\Work";
// A failed start is tried again soon.
const DWORD kStartRetry = 50;

// The lines of every statistics file of the log directory.
std::vector<std::string> StatisticsLines()
{
    std::vector<std::string> lines;
    const std::string directory = QvHostPath(kLogDir);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return lines;
    while (dirent* entry = ::readdir(dir)) {
        if (std::string(entry->d_name).rfind("QuorvaneMon.stat", 0) != 0)
            continue;
        std::ifstream in(directory + "/" + entry->d_name);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    ::closedir(dir);
    return lines;
}

int CountContaining(const std::vector<std::string>& lines, const std::string& part)
{
    int count = 0;
    for (const std::string& line : lines)
        count += Contains(line, part);
    return count;
}

DWORD Print(const std::string& printer, const std::string& data, const char* document)
{
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterA(printer.c_str(), &handle, nullptr)) << GetLastError();
    DOC_INFO_1A doc = {const_cast<char*>(document), nullptr, const_cast<char*>("RAW")};
    const DWORD job = StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(0u, job) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WritePrinter(handle, const_cast<char*>(data.data()), (DWORD)data.size(), &written));
    EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
    ClosePrinter(handle);
    return job;
}

// A loopback port that nothing listens on once the probe is closed.
u_short UnusedPort()
{
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = qvtest::Loopback(0);
    EXPECT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    const u_short port = qvtest::PortOf(probe);
    closesocket(probe);
    return port;
}

std::string Data(size_t size)
{
    std::string data(size, 'x');
    for (size_t i = 0; i < size; ++i)
        data[i] = (char)('a' + i % 26);
    return data;
}

int PortOf(ChildProcess& peer, const std::string& pattern = R"(port (\d+))")
{
    auto match = peer.WaitFor(pattern);
    return match.size() > 1 ? std::stoi(match[1]) : 0;
}

// What the network printer received as its job of that number.
std::string PrintedJob(ChildProcess& printer, int number)
{
    auto printed = printer.WaitFor("job " + std::to_string(number) + R"( (\d+) (\S+))");
    return printed.size() == 3 ? ReadHostFile(printed[2]) : std::string("[no job]");
}

TEST(QuorvaneMonJobs, PrintEachPortTypeThroughTheSpooler)
{
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR ":" QV_WTS_LIB_DIR, 1);
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(kInstallDir));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonWorkDir(kWorkDir));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonUsrClientMaxRetry(2));
    ASSERT_TRUE(CreateDirectoryA(kInstallDir, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(kWorkDir, nullptr));
    ASSERT_NO_FATAL_FAILURE(qvtest::AddQuorvaneMonitor());

    // ---- type 0: the data are taken and dropped, the job released; a copy
    // of an earlier load's first job is kept beside this one's
    std::ofstream(QvHostPath((std::string(kWorkDir) + "\\Quorvane Monitor-spool-1.spl").c_str())) << "earlier";
    ASSERT_TRUE(WritePortConfig("QuorvanePort01:", PortTypeQuorvaneNull, "Null", 0, 0, 0, "", "", 0, 0, 0, "", 1));
    AddJobPrinter("Null", "QuorvanePort01:", kStartRetry);
    const std::string nullData = Data(5000);
    Print("Null", nullData, "report.final.pdf");
    ASSERT_TRUE(WaitFor([] { return JobCount("Null") == 0; }));
    std::string log = MainLog();
    EXPECT_TRUE(Contains(log, "[1] OpenPort: Port type is 'QuorvaneNull', NOTHING TO DO.")) << log;
    EXPECT_TRUE(Contains(log, "[1] WritePort: Port type is 'QuorvaneNull', NOTHING TO DO."));
    EXPECT_TRUE(Contains(log, "[1] ClosePort: Port type is 'QuorvaneNull', NOTHING TO DO."));
    EXPECT_TRUE(Contains(log, "Document name:'report.final', Port name:'QuorvanePort01:'"));
    EXPECT_TRUE(Contains(log, "[1] Flagging job to release it..."));
    EXPECT_TRUE(Contains(log, "[1] >mc.StartDocPort PortName:'QuorvanePort01:' PrinterName:'Null' (Ver:4.7.0220)"));
    EXPECT_TRUE(Contains(log, "returns true)"));
    EXPECT_EQ("earlier", ReadHostFile(QvHostPath((std::string(kWorkDir) + "\\Quorvane Monitor-spool-1.spl").c_str())));
    EXPECT_EQ(nullData,
              ReadHostFile(QvHostPath((std::string(kWorkDir) + "\\Quorvane Monitor-spool-1-1.spl").c_str())));
    EXPECT_TRUE(Contains(log, "[1] Spool file 'C:\\Quorvane\\Work\\Quorvane Monitor-spool-1-1.spl' closed. Size: 5000"))
        << log;

    // ---- an unknown type: every start fails and the job stays queued
    ASSERT_TRUE(WritePortConfig("QuorvanePort12:", 12, "Twelve", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("Twelve", "QuorvanePort12:", kStartRetry);
    Print("Twelve", "data", "twelve.txt");
    ASSERT_TRUE(WaitFor([] { return CountContaining({MainLog()}, "port type not supported (12)") > 0; }));
    EXPECT_EQ(1u, JobCount("Twelve"));

    // ---- a session type with no agent: the first start fails and keeps the
    // job, the second reaches the retry limit and cancels it
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(UnusedPort() - 1));
    ASSERT_TRUE(WritePortConfig("QuorvanePort02:", PortTypeQuorvaneThin, "Thin", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("Thin", "QuorvanePort02:", kStartRetry);
    Print("Thin", Data(100), "thin.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Thin") == 0; }));
    log = MainLog();
    EXPECT_TRUE(Contains(log, "(retry:1/2)")) << log;
    EXPECT_TRUE(Contains(log, "Check if QuorvaneUSR is started in the user's session !!!!"));
    EXPECT_TRUE(Contains(log, "(retry:2/2)"));
    EXPECT_TRUE(Contains(log, "due to previous errors : Max connections retry reached."));
    EXPECT_TRUE(Contains(log, "Flagging job to cancel+delete it..."));

    // ---- type 800: every write taken, nothing stored; the resources usage
    // follows the job when asked for
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonDumpResourcesUsage(1));
    ASSERT_TRUE(WritePortConfig("QuorvanePort08:", PortTypeTemporaryFile, "Temp", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("Temp", "QuorvanePort08:", kStartRetry);
    Print("Temp", Data(3000), "temp.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Temp") == 0; }));
    log = MainLog();
    EXPECT_TRUE(Contains(log, "WritePort: Port type is '[Unknown port type]', writing file...")) << log;
    EXPECT_TRUE(Contains(log, "Written:3000/3000"));
    EXPECT_TRUE(Contains(log, "ClosePort: Port type is '[Unknown port type]', closing file..."));
    EXPECT_TRUE(Contains(log, "Resources usage: HandleCount:"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonDumpResourcesUsage(0));

    // ---- the network printer behind types 21 and 5, and the print daemon of type 4
    const std::string printerDir = QvHostPath("C:\\Quorvane\\Printer");
    ASSERT_EQ(0, ::mkdir(printerDir.c_str(), 0700));
    ChildProcess printer({QV_NETPRINTER_PATH, "--dir", printerDir, "--port", "0"});
    const int printerPort = PortOf(printer);
    ASSERT_NE(0, printerPort);
    int printed = 0;

    // ---- type 21 with the first of two hosts down: the job fails over to the
    // second, the next job goes there at once, and the first is tried again
    // once its down time is over
    const int deadPort = UnusedPort();
    const std::string hosts = LoopbackHost(deadPort) + "," + LoopbackHost(printerPort);
    ASSERT_TRUE(WritePortConfig("QuorvanePort21:", PortTypeQorLPD, "Plain", 0, 0, 0, hosts.c_str(), "", 0, 0, 0, "", 0));
    AddJobPrinter("Plain", "QuorvanePort21:", kStartRetry);
    const std::string plainData = Data(70000);
    Print("Plain", plainData, "plain.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Plain") == 0; }));
    EXPECT_TRUE(plainData == PrintedJob(printer, ++printed)) << "the bytes arrive unchanged";
    log = MainLog();
    EXPECT_TRUE(Contains(log, "Setting remote host '" + LoopbackHost(deadPort) + "' down."));
    EXPECT_TRUE(Contains(log, "Remote host is now '" + LoopbackHost(printerPort) + "'."));
    const size_t before = log.size();
    Print("Plain", "second", "plain2.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Plain") == 0; }));
    EXPECT_EQ("second", PrintedJob(printer, ++printed));
    EXPECT_FALSE(Contains(MainLog().substr(before), "down.")) << "the down host is remembered";
    // Marked down a whole second ago at the least: past a limit of 0.
    const CDateTime markedDown(-1);
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonMaxTimeRemoteHostDown(0));
    ASSERT_TRUE(WaitFor([&] { return CDateTime(-1).DiffSeconds(markedDown) >= 1; }));
    Print("Plain", "third", "plain3.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Plain") == 0; }));
    EXPECT_EQ("third", PrintedJob(printer, ++printed));
    EXPECT_TRUE(Contains(MainLog().substr(before), "Setting remote host '" + LoopbackHost(deadPort) + "' up."));
    EXPECT_TRUE(Contains(MainLog().substr(before), "Setting remote host '" + LoopbackHost(deadPort) + "' down."));

    // ---- type 5: one gzip member; the bandwidth table gives the port its limit
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortsBandwidthTable("far=10.0.0.0/8/1;lan=127.0.0.0/8/64"));
    ASSERT_TRUE(WritePortConfig("QuorvanePort05:", PortTypeGzipStream, "Gzip", 0, 0, 0,
                                LoopbackHost(printerPort).c_str(), "", 0, 0, 0, "", 0));
    AddJobPrinter("Gzip", "QuorvanePort05:", kStartRetry);
    const std::string gzipData = Data(3000);
    Print("Gzip", gzipData, "gzip.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Gzip") == 0; }));
    bool whole = false;
    EXPECT_TRUE(gzipData == qvtest::Gunzip(PrintedJob(printer, ++printed), whole));
    EXPECT_TRUE(whole) << "one gzip member, whole";
    log = MainLog();
    EXPECT_TRUE(Contains(log, "Printer name:'Gzip', 'lan' matches in ports bandwidth table (Max. bandwidth:64 Kb/s)."))
        << log;
    EXPECT_TRUE(Contains(log, "Printer name:'Gzip', Max. bandwidth has been set to 64 Kb/s."));

    // ---- type 4: through the print daemon to its network printer
    {
        CRegistry key(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane\\QuorvaneD");
        ASSERT_TRUE(key.Open(TRUE));
        ASSERT_TRUE(key.SetValue("AllowedPrinters", LoopbackHost(printerPort).c_str()));
        ChildProcess daemon({QV_QUORVANED_PATH, "-port", "0"});
        const int daemonPort = PortOf(daemon, R"(Now listening on '[^']*:(\d+)')");
        ASSERT_NE(0, daemonPort);
        ASSERT_TRUE(WritePortConfig("QuorvanePort04:", PortTypeQuorvaneD, "Daemon", 1, 0, 0,
                                    LoopbackHost(daemonPort).c_str(), LoopbackHost(printerPort).c_str(), 0, 0, 0,
                                    "", 0));
        AddJobPrinter("Daemon", "QuorvanePort04:", kStartRetry);
        const std::string daemonData = Data(20000);
        Print("Daemon", daemonData, "daemon.txt");
        ASSERT_TRUE(WaitFor([] { return JobCount("Daemon") == 0; }));
        EXPECT_TRUE(daemonData == PrintedJob(printer, ++printed));
    }

    // ---- statistics: the header once, one line per job that ended or was cancelled
    const std::vector<std::string> lines = StatisticsLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(1, CountContaining(lines, "SpoolDate;PortName;PortType;RemoteHost;Printer;"));
    EXPECT_EQ(1, CountContaining(lines, ";QuorvanePort01:;QuorvaneNull;[NoRemoteHost];Null;"));
    EXPECT_EQ(1, CountContaining(lines, ";report.final;5000;0;0.00%;"));
    EXPECT_EQ(1, CountContaining(lines, ";QuorvanePort02:;QuorvaneThin;[NoRemoteHost];Thin;"));
    EXPECT_EQ(1, CountContaining(lines, ";thin;0;0;-1.00%;"));
    EXPECT_EQ(1, CountContaining(lines, ";KO-Max connections retry reached"));
    EXPECT_EQ(0, CountContaining(lines, ";Twelve;"));
    EXPECT_EQ(1, CountContaining(lines, ";Temp;"));
    EXPECT_EQ(3, CountContaining(lines, ";QorLPD;" + LoopbackHost(printerPort) + ";Plain;"));
    EXPECT_EQ(1, CountContaining(lines, ";plain;70000;70000;100.00%;"));
    EXPECT_EQ(1, CountContaining(lines, ";Gzip;"));
    EXPECT_EQ(1, CountContaining(lines, ";Daemon;"));
    EXPECT_EQ(9u, lines.size()) << "the header and eight jobs";
}

} // namespace
