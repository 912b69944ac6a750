// The plug-in's module and object as the core driver meets them: exports,
// class factory, counts, GetInfo, the PDEV's record, the write operation and
// the document start.
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "testing/ChildProcess.h"
#include "testing/WaitFor.h"
#include "PlugInSupport.h"
#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Token.h"

namespace {

std::string HostFile(const char* windowsPath)
{
    std::ifstream in(QvHostPath(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RenderModule, ExportsItsTwoFunctionsOnly)
{
    ChildProcess nm({"/usr/bin/nm", "-D", "--defined-only", QV_KQRENDER_PATH});
    ASSERT_TRUE(nm.Started());
    ASSERT_EQ(0, nm.WaitExit());
    std::set<std::string> names;
    std::istringstream lines(nm.Output());
    std::string address, kind, name;
    while (lines >> address >> kind >> name)
        names.insert(name);
    EXPECT_EQ((std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject"}), names);
}

TEST(RenderModule, ServesOnlyItsClassAndCountsObjectsAndLocks)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    void* object = reinterpret_cast<void*>(1);
    // Another class, the user-interface plug-in's for one.
    const CLSID other = {0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xED}};
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, loaded.getClassObject(other, IID_IClassFactory, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(S_FALSE, loaded.canUnloadNow());  // the case's own object lives

    IClassFactory* factory = nullptr;
    ASSERT_EQ(S_OK, loaded.getClassObject(kRenderClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IPrintOemPS2, &object));
    EXPECT_EQ(nullptr, object);
    IUnknown* outer = loaded.plugIn;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer, IID_IPrintOemPS2, &object));
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &object));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(2u, loaded.plugIn->AddRef());
    EXPECT_EQ(1u, loaded.plugIn->Release());
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, loaded.plugIn->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(1u, unknown->Release());
    EXPECT_EQ(0u, loaded.plugIn->Release());
    loaded.plugIn = nullptr;
    // No object left, but the lock holds the module.
    EXPECT_EQ(S_FALSE, loaded.canUnloadNow());
    ASSERT_EQ(S_OK, loaded.getClassObject(kRenderClass, IID_IUnknown, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    EXPECT_EQ(S_FALSE, loaded.canUnloadNow());
    EXPECT_EQ(0u, factory->Release());
    EXPECT_EQ(S_OK, loaded.canUnloadNow());
}

TEST(RenderModule, UnloadsAndLoadsAgainInOneProcess)
{
    for (int round = 0; round < 2; ++round) {
        LoadedPlugIn loaded;
        ASSERT_TRUE(loaded.Ready()) << round;
        DWORD value = 0, needed = 0;
        EXPECT_EQ(S_OK, loaded.plugIn->GetInfo(OEMGI_GETVERSION, &value, sizeof(value), &needed));
        EXPECT_EQ(10u, value);
    }
}

TEST(RenderPlugInInfo, AnswersSignatureAndVersionOnly)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    const struct {
        DWORD mode;
        DWORD size;
        bool buffer;
        bool neededPointer;
        HRESULT result;
        DWORD lastError;
        DWORD needed;
        DWORD value;
    } cases[] = {
        {OEMGI_GETSIGNATURE, 4, true, true, S_OK, 0, 4, kPlugInSignature},
        {OEMGI_GETVERSION, 8, true, true, S_OK, 0, 4, 10},
        {OEMGI_GETSIGNATURE, 2, true, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xEEEEEEEE},
        {OEMGI_GETVERSION, 4, false, true, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0xEEEEEEEE},
        {OEMGI_GETPUBLISHERINFO, 4, true, true, E_NOTIMPL, 0, 8, 0xEEEEEEEE},
        {OEMGI_GETINTERFACEVERSION, 4, true, true, E_FAIL, ERROR_INVALID_PARAMETER, 0xDDDD, 0xEEEEEEEE},
        {5, 4, true, true, E_FAIL, ERROR_INVALID_PARAMETER, 0xDDDD, 0xEEEEEEEE},
        {OEMGI_GETSIGNATURE, 4, true, false, E_FAIL, ERROR_INVALID_PARAMETER, 0xDDDD, 0xEEEEEEEE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        DWORD value = 0xEEEEEEEE, needed = 0xDDDD;
        SetLastError(0);
        EXPECT_EQ(c.result, loaded.plugIn->GetInfo(c.mode, c.buffer ? &value : nullptr, c.size,
                                                   c.neededPointer ? &needed : nullptr));
        EXPECT_EQ(c.lastError, GetLastError());
        EXPECT_EQ(c.needed, needed);
        EXPECT_EQ(c.value, value);
    }
}

TEST(RenderPlugInDriver, HooksDocumentStartAndEscapeOnce)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    EXPECT_EQ(S_OK, loaded.plugIn->EnableDriver(0x00030100, 0, nullptr));
    DRVENABLEDATA first{}, second{};
    EXPECT_EQ(S_OK, loaded.plugIn->EnableDriver(0x00030100, sizeof(first), &first));
    EXPECT_EQ(S_OK, loaded.plugIn->EnableDriver(0x00030100, sizeof(second), &second));
    EXPECT_EQ(0x00030100u, first.iDriverVersion);
    ASSERT_EQ(2u, first.c);
    EXPECT_EQ(ULONG(INDEX_DrvStartDoc), first.pdrvfn[0].iFunc);
    EXPECT_EQ(ULONG(INDEX_DrvEscape), first.pdrvfn[1].iFunc);
    EXPECT_EQ(first.pdrvfn, second.pdrvfn);
    EXPECT_EQ(S_OK, loaded.plugIn->DisableDriver());
}

TEST(RenderPlugInPdev, RecordStartsFromTheCoreAndTheCallingUser)
{
    RecordingCore core;
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    DEVOBJ bare = {};
    PDEVOEM created = nullptr;
    EXPECT_EQ(E_FAIL, loaded.plugIn->EnablePDEV(&bare, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &created));
    EXPECT_EQ(E_FAIL, loaded.plugIn->ResetPDEV(&bare, nullptr));

    PlugInPdev pdev(loaded.plugIn, &core);
    ASSERT_NE(nullptr, pdev.devobj.pdevOEM);
    RenderPDev& record = pdev.Record();
    EXPECT_EQ(2648u, record.size);
    EXPECT_EQ(2u, record.driver.c);
    EXPECT_EQ(0x00030100u, record.driver.iDriverVersion);
    EXPECT_EQ(static_cast<IPrintCorePS2*>(&core), record.core);
    EXPECT_EQ(0u, record.jobId);
    EXPECT_NE(0, record.startTime.wYear);
    char user[256] = {};
    DWORD size = sizeof(user);
    ASSERT_TRUE(GetUserNameA(user, &size));
    EXPECT_EQ(std::string(user), QvUtf8(record.userName));
}

TEST(RenderPlugInPdev, ResetCarriesDocumentAndPageStateButNotTheFaxCover)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    PlugInPdev before(loaded.plugIn), after(loaded.plugIn);
    RenderPDev& from = before.Record();
    std::memcpy(from.docName, u"Report", 14);
    from.jobId = 41;
    from.startTime.wYear = 1999;
    from.pendingDuplex = 3;
    from.eraseMode = 1;
    from.erasePending = 1;
    from.eraseAtTrailer = 1;
    from.escapeValue = 9;
    from.pageCounter = 5;
    from.logicalPage = 6;
    from.faxCover = 1;
    ASSERT_EQ(S_OK, loaded.plugIn->ResetPDEV(&before.devobj, &after.devobj));
    const RenderPDev& to = after.Record();
    EXPECT_EQ(u"Report", std::u16string(to.docName));
    EXPECT_EQ(41u, to.jobId);
    EXPECT_EQ(1999, to.startTime.wYear);
    EXPECT_EQ(3, to.pendingDuplex);
    EXPECT_EQ(1u, to.eraseMode);
    EXPECT_EQ(1u, to.erasePending);
    EXPECT_EQ(1u, to.eraseAtTrailer);
    EXPECT_EQ(9u, to.escapeValue);
    EXPECT_EQ(5u, to.pageCounter);
    EXPECT_EQ(6u, to.logicalPage);
    EXPECT_EQ(0u, to.faxCover);
}

TEST(RenderPlugInPdev, PublishingNeedsTheCoreInterface)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    EXPECT_EQ(E_FAIL, loaded.plugIn->PublishDriverInterface(loaded.plugIn));
    RecordingCore core;
    EXPECT_EQ(S_OK, loaded.plugIn->PublishDriverInterface(&core));
    EXPECT_EQ(2u, core.refs);
    EXPECT_EQ(S_OK, loaded.plugIn->PublishDriverInterface(&core));
    EXPECT_EQ(2u, core.refs);
    EXPECT_EQ(S_OK, loaded.plugIn->DisableDriver());
    EXPECT_EQ(1u, core.refs);
}

TEST(RenderPlugInStart, KeepsTheFirstJobIdAndTimeAndTakesEachName)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    PlugInPdev pdev(loaded.plugIn);
    std::u16string first = u"First", second = u"Second";
    ASSERT_TRUE(pdev.startDocHook(&pdev.surface, first.data(), 12));
    pdev.Record().startTime.wYear = 2001;
    ASSERT_TRUE(pdev.startDocHook(&pdev.surface, second.data(), 77));
    EXPECT_EQ(12u, pdev.Record().jobId);
    EXPECT_EQ(2001, pdev.Record().startTime.wYear);
    EXPECT_EQ(u"Second", std::u16string(pdev.Record().docName));
    ASSERT_TRUE(pdev.startDocHook(&pdev.surface, nullptr, 78));
    EXPECT_EQ(u"Second", std::u16string(pdev.Record().docName));
    EXPECT_EQ((std::vector<DWORD>{12, 77, 78}), g_driverStarts);

    std::u16string longName(300, u'n');
    ASSERT_TRUE(pdev.startDocHook(&pdev.surface, longName.data(), 1));
    EXPECT_EQ(std::u16string(255, u'n'), std::u16string(pdev.Record().docName));
}

// A confidential job's PIN goes into the printer's hold command: a job
// without four digits does not start.
TEST(RenderPlugInStart, RefusesAConfidentialJobWithoutFourDigits)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    const struct {
        const char16_t* pin;
        BOOL started;
    } cases[] = {{u"1234", TRUE}, {u"123", FALSE}, {u"12a4", FALSE}, {u"", FALSE}, {u"12\"4", FALSE}};
    for (const auto& c : cases) {
        PlugInPdev pdev(loaded.plugIn);
        pdev.part.jobType = JobConfidential;
        std::memcpy(pdev.part.pin, c.pin, std::char_traits<char16_t>::length(c.pin) * 2);
        std::u16string name = u"Doc";
        EXPECT_EQ(c.started, pdev.startDocHook(&pdev.surface, name.data(), 5))
            << QvUtf8(reinterpret_cast<const WCHAR*>(c.pin));
    }
}

TEST(RenderPlugInWrite, ProbesMissingPiecesAndSuppressedOutput)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    PlugInPdev pdev(loaded.plugIn);
    char bytes[] = "data";
    DWORD written = 99;
    EXPECT_EQ(S_OK, loaded.plugIn->WritePrinter(nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(S_FALSE, loaded.plugIn->WritePrinter(&pdev.devobj, nullptr, 4, &written));
    EXPECT_EQ(S_FALSE, loaded.plugIn->WritePrinter(&pdev.devobj, bytes, 4, nullptr));
    DEVOBJ noPrinter = pdev.devobj;
    noPrinter.hPrinter = nullptr;
    EXPECT_EQ(S_FALSE, loaded.plugIn->WritePrinter(&noPrinter, bytes, 4, &written));
    pdev.part.suppressed = 1;
    EXPECT_EQ(S_OK, loaded.plugIn->WritePrinter(&pdev.devobj, bytes, 4, &written));
    EXPECT_EQ(0u, written);
    // An unknown printer handle: the spooler refuses the bytes.
    pdev.part.suppressed = 0;
    EXPECT_EQ(S_FALSE, loaded.plugIn->WritePrinter(&pdev.devobj, bytes, 4, &written));
}

const char kDriverFixture[] = R"(Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Render Driver]
"Driver"="qvtest.dll"
)";

// Every other job type goes to the spooler's job of the PDEV's printer, as
// the core started it.
TEST(RenderPlugInWrite, PrinterJobsReachTheSpoolersJob)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    ASSERT_TRUE(QvRegImport(kDriverFixture));
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Paper");
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>("QV Render Driver");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, added);
    ClosePrinter(added);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Paper"), &printer, nullptr));
    DOC_INFO_1A doc = {const_cast<char*>("Doc"), const_cast<char*>("C:\\spooled.ps"), const_cast<char*>("RAW")};
    ASSERT_NE(0u, StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)));
    for (DWORD type : {DWORD(JobPrinter), DWORD(JobFax), DWORD(JobVerify)}) {
        PlugInPdev pdev(loaded.plugIn);
        pdev.devobj.hPrinter = printer;
        pdev.part.jobType = type;
        DWORD written = 0;
        char bytes[] = "%!PS\n";
        EXPECT_EQ(S_OK, loaded.plugIn->WritePrinter(&pdev.devobj, bytes, 5, &written));
        EXPECT_EQ(5u, written);
    }
    ASSERT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    const std::string expected = "%!PS\n%!PS\n%!PS\n";
    EXPECT_TRUE(qvtest::WaitFor([&] { return HostFile("C:\\spooled.ps") == expected; }))
        << HostFile("C:\\spooled.ps");
}

void SetOutputFile(PlugInPdev& pdev, const char* name, DWORD jobType = JobFile)
{
    pdev.part.jobType = jobType;
    std::memset(pdev.part.outputFile, 0, sizeof(pdev.part.outputFile));
    const std::u16string wide = QvUtf16(name);
    std::memcpy(pdev.part.outputFile, wide.data(), wide.size() * 2);
}

HRESULT Write(LoadedPlugIn& loaded, PlugInPdev& pdev, const std::string& text, DWORD* written = nullptr)
{
    DWORD count = 0;
    const HRESULT result =
        loaded.plugIn->WritePrinter(&pdev.devobj, const_cast<char*>(text.data()), DWORD(text.size()), &count);
    if (written)
        *written = count;
    return result;
}

// Each document makes its own file; the writes of one document follow each
// other in it.
TEST(RenderPlugInWrite, FileJobsWriteEachDocumentIntoItsOwnFile)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    ASSERT_TRUE(CreateDirectoryA("C:\\out", nullptr));
    for (DWORD type : {DWORD(JobFile), DWORD(JobEpsFile)}) {
        ASSERT_TRUE(CreateDirectoryA("C:\\out", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        {
            std::ofstream old(QvHostPath("C:\\out\\job.ps"));
            old << "an older and longer file";
        }
        PlugInPdev pdev(loaded.plugIn);
        SetOutputFile(pdev, "C:\\out\\job.ps", type);
        std::u16string name = u"Doc";
        ASSERT_TRUE(pdev.startDocHook(&pdev.surface, name.data(), 3));
        DWORD written = 0;
        EXPECT_EQ(S_OK, Write(loaded, pdev, "first ", &written));
        EXPECT_EQ(6u, written);
        EXPECT_EQ(S_OK, Write(loaded, pdev, "second"));
        EXPECT_EQ("first second", HostFile("C:\\out\\job.ps"));
        ASSERT_TRUE(pdev.startDocHook(&pdev.surface, name.data(), 3));
        EXPECT_EQ(S_OK, Write(loaded, pdev, "next"));
        EXPECT_EQ("next", HostFile("C:\\out\\job.ps"));
    }
}

// The name comes from a DEVMODE any program sets: only a plain local file
// by an absolute name is written, and a refusal writes nothing.
TEST(RenderPlugInWrite, FileJobsRefuseNamesThatAreNoPlainLocalFile)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    ASSERT_TRUE(CreateDirectoryA("C:\\out", nullptr));
    {
        std::ofstream target(QvHostPath("C:\\out\\target.txt"));
        target << "keep";
    }
    ASSERT_EQ(0, symlink(QvHostPath("C:\\out\\target.txt").c_str(), QvHostPath("C:\\out\\link.ps").c_str()));
    ASSERT_EQ(0, link(QvHostPath("C:\\out\\target.txt").c_str(), QvHostPath("C:\\out\\second.ps").c_str()));
    const char* names[] = {"",
                           "job.ps",
                           "out\\job.ps",
                           "\\\\server\\share\\job.ps",
                           "\\\\.\\pipe\\job",
                           "C:\\out\\..\\out\\job.ps",
                           "C:\\out\\job.ps:stream",
                           "C:\\out",
                           "C:\\out\\",
                           "C:\\missing\\job.ps",
                           "C:\\out\\link.ps",
                           "C:\\out\\second.ps",
                           "Z:\\dev\\null"};
    for (const char* name : names) {
        PlugInPdev pdev(loaded.plugIn);
        SetOutputFile(pdev, name);
        DWORD written = 5;
        EXPECT_EQ(S_FALSE, Write(loaded, pdev, "data", &written)) << name;
        EXPECT_EQ(0u, written) << name;
    }
    EXPECT_EQ("keep", HostFile("C:\\out\\target.txt"));
}

TEST(RenderPlugInWrite, FileJobsAreWrittenOnlyForThePdevsOwnUser)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    ASSERT_TRUE(CreateDirectoryA("C:\\out", nullptr));
    PlugInPdev pdev(loaded.plugIn);
    SetOutputFile(pdev, "C:\\out\\job.ps");
    std::memcpy(pdev.Record().userName, u"somebody-else", 26);
    EXPECT_EQ(S_FALSE, Write(loaded, pdev, "data"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\out\\job.ps"));
}

// A process that prints for another user, as the spooler does while it
// impersonates the job's owner, writes no file job: it could reach files the
// user could not.
TEST(RenderPlugInWrite, FileJobsAreNotWrittenWhileImpersonating)
{
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    ASSERT_TRUE(CreateDirectoryA("C:\\out", nullptr));
    ::setenv("QUORVANE_USER", "alice", 1);
    HANDLE alice = nullptr;
    const BOOL opened = OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &alice);
    ::unsetenv("QUORVANE_USER");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(ImpersonateLoggedOnUser(alice));
    {
        PlugInPdev pdev(loaded.plugIn);
        SetOutputFile(pdev, "C:\\out\\job.ps");
        EXPECT_EQ("alice", QvUtf8(pdev.Record().userName));
        EXPECT_EQ(S_FALSE, Write(loaded, pdev, "data"));
    }
    ASSERT_TRUE(RevertToSelf());
    CloseHandle(alice);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\out\\job.ps"));
}

TEST(RenderPlugInCommand, TurnsInjectionResultsIntoCommandResults)
{
    RecordingCore core;
    LoadedPlugIn loaded;
    ASSERT_TRUE(loaded.Ready());
    PlugInPdev pdev(loaded.plugIn, &core);
    DWORD result = 7;
    EXPECT_EQ(S_OK, loaded.plugIn->Command(&pdev.devobj, PSINJECT_BEGINPROLOG, nullptr, 0, &result));
    EXPECT_EQ(DWORD(ERROR_NOT_SUPPORTED), result);
    EXPECT_EQ(S_OK, loaded.plugIn->Command(&pdev.devobj, PSINJECT_COMMENTS, nullptr, 0, &result));
    EXPECT_EQ(0u, result);
    DEVOBJ bare = pdev.devobj;
    bare.pOEMDM = nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    EXPECT_EQ(E_FAIL, loaded.plugIn->Command(&bare, PSINJECT_COMMENTS, nullptr, 0, &result));
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), result);
    BOOL done = FALSE;
    EXPECT_EQ(E_NOTIMPL, loaded.plugIn->GetPDEVAdjustment(&pdev.devobj, 1, nullptr, 0, &done));
}

}
