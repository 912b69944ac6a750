// Jobs through the spooler and the deliverable QuorvaneMon.so, one port per
// port type: the job's start, writes and end as the spooler drives them, its
// release or cancellation in the spooler, the spool copy, the log lines and
// one statistics line per job. The module stays loaded for the rest of the
// program once loaded, so the cases share one load and come in one test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/winsock/WinSock.h"
#include "printconfig/PortConfig.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LoopbackSockets.h"
#include "testing/WaitFor.h"

namespace {

const char kDriverFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Job Driver]
"Driver"="qvtest.dll"
)";
const char kPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\";
const char kInstallDir[] = "C:\\Quorvane";
const char kLogDir[] = "C:\\Quorvane\\QuorvaneMonLogDir";
const char kWorkDir[] = "C:\\Quorvane\\Work";

using qvtest::WaitFor;

std::string ReadHostFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MainLog()
{
    return ReadHostFile(QvHostPath((std::string(kLogDir) + "\\QuorvaneMon.log").c_str()));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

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

void AddJobPrinter(const std::string& name, const std::string& port)
{
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>(name.c_str());
    info.pPortName = const_cast<char*>(port.c_str());
    info.pDriverName = const_cast<char*>("QV Job Driver");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << GetLastError();
    ClosePrinter(printer);
    // A failed start is tried again soon.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, (kPrintersKey + name).c_str(), 0, KEY_ALL_ACCESS, &key));
    const DWORD retry = 50;
    RegSetValueExA(key, "txTimeout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&retry), sizeof(retry));
    RegCloseKey(key);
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

DWORD JobCount(const std::string& printer)
{
    HANDLE handle = nullptr;
    if (!OpenPrinterA(printer.c_str(), &handle, nullptr))
        return 999;
    DWORD needed = 0, returned = 0;
    EnumJobsA(handle, 0, 9999, 3, nullptr, 0, &needed, &returned);
    ClosePrinter(handle);
    return needed / sizeof(JOB_INFO_3);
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

TEST(QuorvaneMonJobs, PrintEachPortTypeThroughTheSpooler)
{
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR ":" QV_WTS_LIB_DIR, 1);
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(kInstallDir));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonWorkDir(kWorkDir));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneMonUsrClientMaxRetry(2));
    ASSERT_TRUE(CreateDirectoryA(kInstallDir, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryA(kWorkDir, nullptr));
    std::string error;
    ASSERT_TRUE(QvRegImport(kDriverFixture, &error)) << error;
    MONITOR_INFO_2A info = {const_cast<char*>("Quorvane Monitor"), nullptr, const_cast<char*>("QuorvaneMon.dll")};
    ASSERT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) << GetLastError();

    // ---- type 0: the data are taken and dropped, the job released; a copy
    // of an earlier load's first job is kept beside this one's
    std::ofstream(QvHostPath((std::string(kWorkDir) + "\\Quorvane Monitor-spool-1.spl").c_str())) << "earlier";
    ASSERT_TRUE(WritePortConfig("QuorvanePort01:", PortTypeQuorvaneNull, "Null", 0, 0, 0, "", "", 0, 0, 0, "", 1));
    AddJobPrinter("Null", "QuorvanePort01:");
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
    AddJobPrinter("Twelve", "QuorvanePort12:");
    Print("Twelve", "data", "twelve.txt");
    ASSERT_TRUE(WaitFor([] { return CountContaining({MainLog()}, "port type not supported (12)") > 0; }));
    EXPECT_EQ(1u, JobCount("Twelve"));

    // ---- a session type with no agent: the first start fails and keeps the
    // job, the second reaches the retry limit and cancels it
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(UnusedPort() - 1));
    ASSERT_TRUE(WritePortConfig("QuorvanePort02:", PortTypeQuorvaneThin, "Thin", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("Thin", "QuorvanePort02:");
    Print("Thin", Data(100), "thin.txt");
    ASSERT_TRUE(WaitFor([] { return JobCount("Thin") == 0; }));
    log = MainLog();
    EXPECT_TRUE(Contains(log, "(retry:1/2)")) << log;
    EXPECT_TRUE(Contains(log, "Check if QuorvaneUSR is started in the user's session !!!!"));
    EXPECT_TRUE(Contains(log, "(retry:2/2)"));
    EXPECT_TRUE(Contains(log, "due to previous errors : Max connections retry reached."));
    EXPECT_TRUE(Contains(log, "Flagging job to cancel+delete it..."));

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
    EXPECT_EQ(3u, lines.size());
}

} // namespace
