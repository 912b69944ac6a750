// Jobs through the spooler and the deliverable QuorvaneMon.so to real peers,
// one port per network or file port type. The module stays loaded for the
// rest of the program once loaded, so the cases share one load and come in
// one test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "../../ModuleJobSupport.h"
#include "../StreamPeer.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "printconfig/PortConfig.h"
#include "settings/QuorvaneSettings.h"
#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"

namespace {

using qvtest::AddJobPrinter;
using qvtest::Contains;
using qvtest::JobCount;
using qvtest::LoopbackHost;
using qvtest::MainLog;
using qvtest::ReadHostFile;

const char* const kInstallDir = qvtest::kModuleInstallDir;

// The job in the spooler's writes of 64 KiB.
void Print(const std::string& printer, const std::string& data, const char* document)
{
    HANDLE handle = nullptr;
    ASSERT_TRUE(OpenPrinterA(printer.c_str(), &handle, nullptr)) << GetLastError();
    DOC_INFO_1A doc = {const_cast<char*>(document), nullptr, const_cast<char*>("RAW")};
    EXPECT_NE(0u, StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
    for (size_t done = 0; done < data.size(); done += 65536) {
        const DWORD piece = DWORD(std::min<size_t>(65536, data.size() - done));
        DWORD written = 0;
        EXPECT_TRUE(WritePrinter(handle, const_cast<char*>(data.data() + done), piece, &written));
    }
    EXPECT_TRUE(EndDocPrinter(handle)) << GetLastError();
    ClosePrinter(handle);
}

} // namespace

TEST(QuorvaneMonTransportJobs, PrintEachNetworkAndFilePortTypeThroughTheSpooler)
{
    ::setenv("QUORVANE_LIB_PATH", QV_MONITOR_MODULE_DIR, 1);
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(kInstallDir));
    ASSERT_TRUE(CreateDirectoryA(kInstallDir, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_NO_FATAL_FAILURE(qvtest::AddQuorvaneMonitor());
    const std::string job = qvtest::PrintLikeBytes(200000) + qvtest::NoisyBytes(300000);

    // ---- the plain and the gzip stream to a network printer's raw port
    qvtest::StreamPeer printer;
    ASSERT_TRUE(WritePortConfig("QuorvanePort21:", PortTypeQorLPD, "Plain", 0, 0, 0,
                                LoopbackHost(printer.Port()).c_str(), "", 0, 0, 0, "", 0));
    AddJobPrinter("Plain", "QuorvanePort21:");
    Print("Plain", job, "plain.ps");
    bool ok = false;
    EXPECT_TRUE(job == printer.WaitForJob(ok));
    EXPECT_TRUE(ok);

    ASSERT_TRUE(WritePortConfig("QuorvanePort05:", PortTypeGzipStream, "Gzip", 0, 0, 0,
                                LoopbackHost(printer.Port()).c_str(), "", 0, 0, 0, "", 0));
    AddJobPrinter("Gzip", "QuorvanePort05:");
    Print("Gzip", job, "packed.ps");
    const std::string packed = printer.WaitForJob(ok);
    ASSERT_TRUE(ok);
    EXPECT_GT(job.size(), packed.size());
    bool restored = false;
    EXPECT_TRUE(job == qvtest::Gunzip(packed, restored));
    EXPECT_TRUE(restored);

    // ---- the print protocol to a print server's Windows printer
    const std::string serviceDir = QvHostPath("C:\\service");
    ::mkdir(serviceDir.c_str(), 0700);
    ChildProcess service({QV_PRINTSERVICE_PATH, "--dir", serviceDir});
    auto port = service.WaitFor(R"(port (\d+))");
    ASSERT_EQ(2u, port.size());
    ASSERT_TRUE(WritePortConfig("QuorvanePort04:", PortTypeQuorvaneD, "Server", 0, 0, 0,
                                ("127.0.0.1:" + port[1]).c_str(), "Office Laser", 0, 0, 0, "", 0));
    AddJobPrinter("Server", "QuorvanePort04:");
    Print("Server", job, "letter.doc");
    auto end = service.WaitFor(R"(end 1 (\d+) (\S+))");
    ASSERT_EQ(3u, end.size());
    EXPECT_TRUE(job == ReadHostFile(end[2])) << "the service got " << end[1] << " bytes";
    EXPECT_TRUE(Contains(service.Output(), "request 1 30 0 25 Office Laser|[QuorvaneS]"));
    EXPECT_TRUE(Contains(service.Output(), "request 1 32 0 7 letter"));

    // ---- the temporary-file port: a name, no file
    ASSERT_TRUE(WritePortConfig("QuorvanePort80:", PortTypeTemporaryFile, "File", 0, 0, 0, "", "", 0, 0, 0, "", 0));
    AddJobPrinter("File", "QuorvanePort80:");
    Print("File", job, "a/b.txt");
    // Every job released: the spooler is done with the module.
    for (const char* name : {"Plain", "Gzip", "Server", "File"})
        ASSERT_TRUE(qvtest::WaitFor([&] { return JobCount(name) == 0; })) << name;
    const std::string log = MainLog();
    EXPECT_TRUE(Contains(log, "ClosePort: Port type is '[Unknown port type]', closing file...")) << log;
    EXPECT_TRUE(Contains(log, "SockZ port closed.")) << log;
    EXPECT_TRUE(Contains(log, "\\a_b-")) << log;
    EXPECT_FALSE(Contains(log, "Unable to"));
}
