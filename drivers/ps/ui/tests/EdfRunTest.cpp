// A finished job through the EDF run on a printer of the package, with the
// EDF utility's stand-in beside the driver: the job taken, started on
// request or refused (and then copied unchanged), the utility missing, the
// printer's own name for it, the callbacks' answers and checks, and a job
// the spooler cannot take dropped.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/EdfRun.h"
#include "ui/ModuleInit.h"

namespace {

const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik EDF\"\n";
const char kPrinterName[] = "Hallvik EDF";
const char kJobFile[] = "C:\\edf\\job.ps";
const char16_t kJobFileW[] = u"C:\\edf\\job.ps";
const char kOutput[] = "C:\\edf\\out.ps";
const char kHeader[] = "%!PS-Adobe-3.0\n";
const char kClearTray[] = "%clear the output tray\n";
const char kNotice[] = "%turn the sheets over\n";

// A job of three DSC pages whose last one carries every byte value and more
// than one copy block of data, so a copy that loses, adds or reorders a
// byte shows.
std::string JobBytes()
{
    std::string third = "%%Page: 3 3\n";
    // The rounds add 300 times 256, or 76,800 bytes, zero bytes included. They are appended one
    // character at a time to a std::string, because a C string would end at the first zero.
    for (int round = 0; round < 300; ++round)
        for (int value = 0; value < 256; ++value)
            third += char(value);
    third += "\n";
    return std::string("%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n") + "%%Page: 1 1\none\n" + "%%Page: 2 2\ntwo\n"
           + third + "%%Trailer\n%%EOF\n";
}

// The same job as the stand-in writes it when it takes it: the prolog, the
// pages last first, the trailer.
std::string ReversedJob()
{
    const std::string job = JobBytes();
    // Searching for the markers works despite the binary page, since its bytes only rise within a
    // round and never put two percent signs side by side. Each page runs from its own marker to
    // the next one, and the third ends at the trailer.
    const size_t first = job.find("%%Page: 1 1");
    const size_t second = job.find("%%Page: 2 2");
    const size_t third = job.find("%%Page: 3 3");
    const size_t trailer = job.find("%%Trailer");
    return job.substr(0, first) + job.substr(third, trailer - third) + job.substr(second, third - second)
           + job.substr(first, second - first) + job.substr(trailer);
}

std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so Print() checks that the output
    // exists before it calls this.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The journal's lines that start with the text.
std::vector<std::string> Lines(const std::vector<std::string>& journal, const std::string& start)
{
    std::vector<std::string> lines;
    for (const std::string& line : journal)
        if (line.rfind(start, 0) == 0)
            lines.push_back(line);
    return lines;
}

// The installed package with this program's core attached as the module in
// the driver folder, and a printer of its driver on FILE:, whose raw jobs
// land in the document's output file.
class EdfRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.AttachModule(m_package));
        // The FILE: port lets the document name its own output file, which is how Print() gets at
        // the raw bytes.
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinterName);
        info.pPortName = const_cast<char*>("FILE:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        std::filesystem::create_directories(QvHostPath("C:\\edf"));
        std::ofstream(QvHostPath(kJobFile), std::ios::binary) << JobBytes();
        // Taking the journal here throws away lines left from before, so that a test sees the
        // calls of its own runs.
        DriverPackage::TakeEdfJournal();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the printer may never
        // have been added. It is closed before the attached module is released.
        if (m_printer)
            ClosePrinter(m_printer);
        m_attached.Release();
        DriverPackage::TakeEdfJournal();
    }

    bool QueueEmpty() const
    {
        DWORD needed = 0, count = 0;
        BYTE buffer[4096];
        // A failed query counts as not empty, so the wait in Print() goes on polling instead of
        // reading the output too early.
        return EnumJobsA(m_printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
    }

    // The run inside a raw job as the document events bracket it, the job
    // dropped when the run says the printer did not get all of it; what
    // reached the printer, or null when no output file was made.
    bool Print(TManualDuplexRecord* record, std::string* printed, HMODULE module = nullptr)
    {
        // Output left from an earlier case would otherwise be taken for this run's when the job is
        // dropped.
        std::filesystem::remove(QvHostPath(kOutput));
        std::u16string output = QvUtf16(kOutput);
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"EDF"), output.data(), nullptr};
        if (!StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&doc)))
            return false;
        StartPagePrinter(m_printer);
        EXPECT_EQ(0, RunLocalEDF(m_printer, module ? module : GetOwnModule(), kJobFileW, record));
        EndPagePrinter(m_printer);
        // The decision rests on the record because RunLocalEDF is expected to return 0 even when
        // the spooler refused the data. Ending such a job would send a partial document to the
        // printer.
        if (record->spoolError == ERROR_SUCCESS)
            EndDocPrinter(m_printer);
        else
            AbortPrinter(m_printer);
        // The spooler handles the job after the document is closed, so the output file is looked
        // at once the queue has emptied.
        EXPECT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(); }));
        const std::string host = QvHostPath(kOutput);
        if (!std::filesystem::exists(host))
            return false;
        *printed = ReadAll(host);
        return true;
    }

    void SetEdfName(const std::u16string& name)
    {
        ASSERT_EQ(DWORD(ERROR_SUCCESS),
                  SetPrinterDataW(m_printer, const_cast<LPWSTR>(u"EDF_NAME"), REG_SZ,
                                  reinterpret_cast<LPBYTE>(const_cast<char16_t*>(name.c_str())),
                                  DWORD((name.size() + 1) * sizeof(char16_t))));
    }

    // Members are destroyed in reverse order, so the package outlives the attached module that was
    // set up from it.
    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_attached;
    HANDLE m_printer = nullptr;
};

struct TTakeCase {
    const char* label;
    const char* script;
    LPCSTR clearTray;
    LPCSTR notice;
    std::string printed;
    DWORD state;
    size_t starts;
    bool refused;
};

TEST_F(EdfRun, TheUtilityTakesTheJobStartsItWhenAskedOrHasItCopiedUnchanged)
{
    const std::string copied = kHeader + JobBytes();
    const std::string texts = std::string(kClearTray) + kNotice;
    // With both texts the tray text comes out before the job and the notice after it, and the
    // state ends at the notice. Without callbacks the same texts are given but not printed, and
    // the state stays at none. Without texts the state still moves to asked.
    const TTakeCase cases[] = {
        {"taken", "take", nullptr, nullptr, ReversedJob(), MANUAL_DUPLEX_STATE_ASKED, 0, false},
        {"taken with the manual two-sided texts", "take", kClearTray, kNotice,
         kClearTray + ReversedJob() + kNotice, MANUAL_DUPLEX_NOTICE_SENT, 0, false},
        {"taken without callbacks", "take\nno-callbacks", kClearTray, kNotice, ReversedJob(), MANUAL_DUPLEX_NONE,
         0, false},
        {"started when asked", "start", nullptr, nullptr, ReversedJob(), MANUAL_DUPLEX_STATE_ASKED, 1, false},
        {"refused", "reject", nullptr, nullptr, copied, MANUAL_DUPLEX_STATE_ASKED, 0, true},
        // The utility calls back before it answers; the copy follows.
        {"refused with the texts", "reject 9", kClearTray, kNotice, texts + copied, MANUAL_DUPLEX_NOTICE_SENT, 0,
         true},
    };
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
    for (const TTakeCase& c : cases) {
        SCOPED_TRACE(c.label);
        DriverPackage::SetEdfScript(c.script);
        // A new record for each case starts the state at none; the state a case ends with would
        // otherwise carry over into the next.
        TManualDuplexRecord record = {MANUAL_DUPLEX_NONE, c.clearTray, c.notice, ERROR_SUCCESS};
        std::string printed;
        ASSERT_TRUE(Print(&record, &printed));
        // Comparing inside EXPECT_TRUE keeps some 77,000 bytes of binary data out of a failure
        // message, which gives the two sizes instead.
        EXPECT_TRUE(printed == c.printed) << printed.size() << " bytes, " << c.printed.size() << " expected";
        EXPECT_EQ(c.state, record.state);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), record.spoolError);
        const std::vector<std::string> journal = DriverPackage::TakeEdfJournal();
        EXPECT_EQ(std::vector<std::string>{std::string("edf_add_document_file_w\t1\t") + kJobFile},
                  Lines(journal, "edf_add_document_file_w"));
        EXPECT_EQ(c.starts, Lines(journal, "edf_start_printing").size());
        EXPECT_TRUE(Lines(journal, "broken chain").empty()) << "the chain is 3, 2, 4, 18";
        // Every part the stand-in took went through callback 3 whole.
        const std::vector<std::string> parts = Lines(journal, "callback\t3\t");
        // A refused job must not have sent any part, and a job that was taken must have sent at
        // least one. That also holds for the run without the text callbacks.
        EXPECT_EQ(c.refused, parts.empty());
        for (const std::string& line : parts)
            EXPECT_EQ("0", line.substr(line.rfind('\t') + 1)) << line;
        EXPECT_EQ(nullptr, GetModuleHandleA(DriverPackage::kEdfUtility)) << "the utility is unloaded after its run";
    }
}

struct TMissingCase {
    const char* label;
    bool placed;
    const char* removedEntry;
};

TEST_F(EdfRun, WithoutTheUtilityOrOneOfItsEntriesNothingIsWrittenAndTheJobStillCloses)
{
    const TMissingCase cases[] = {
        {"no utility", false, nullptr},
        {"no start entry", true, "edf_start_printing"},
        {"no document entry", true, "edf_add_document_file_w"},
    };
    for (const TMissingCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The copy placed by the previous case is removed, so the cases do not depend on one
        // another and the first one really runs without the utility.
        std::filesystem::remove(DriverPackage::DriverHostFile(DriverPackage::kEdfUtility));
        if (c.placed) {
            ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
        }
        if (c.removedEntry) {
            // The file stays in place and loads, but looking up this one entry fails. The exports
            // are put back at the end of the round, since the next case needs them.
            ASSERT_TRUE(QvRemoveModuleExport(DriverPackage::kEdfUtility, c.removedEntry));
        }
        TManualDuplexRecord record = {MANUAL_DUPLEX_NONE, kClearTray, kNotice, ERROR_SUCCESS};
        // The start value shows that the empty text below came from a file that was made and read,
        // not from a run that left the string alone.
        std::string printed = "unset";
        EXPECT_TRUE(Print(&record, &printed)) << "the raw job reached its file";
        EXPECT_EQ("", printed);
        // The state and the missing texts show that nothing was called back, and the empty journal
        // shows that a utility lacking one entry is not called through the other.
        EXPECT_EQ(DWORD(MANUAL_DUPLEX_NONE), record.state);
        EXPECT_EQ(DWORD(ERROR_SUCCESS), record.spoolError);
        EXPECT_TRUE(DriverPackage::TakeEdfJournal().empty());
        EXPECT_EQ(nullptr, GetModuleHandleA(DriverPackage::kEdfUtility));
        QvRestoreModuleExports();
    }
}

struct TPathCase {
    const char* label;
    std::u16string directory;
    const std::u16string* value;   // not set when null
    DWORD type;
    const std::u16string* path;    // FALSE when null
};

TEST_F(EdfRun, ThePrintersNameForTheUtilityIsTakenOnlyAsAFileOfTheDirectoryThatFits)
{
    const std::u16string drv = u"C:\\drv\\";
    const std::u16string deep = u"C:\\" + std::u16string(96, u'd') + u"\\";   // 100 characters
    const std::u16string named = u"KQDRVAL.DLL", empty, backslash = u"sub\\KQDRVAL.DLL", slash = u"sub/KQDRVAL.DLL",
                         drive = u"D:KQDRVAL.DLL", parent = u"..KQDRVAL.DLL", tooLong(300, u'n');
    // Directory, name and terminator: 359 characters fit, 360 do not.
    const std::u16string fits(359 - 100 - 1, u'n'), reaches(360 - 100 - 1, u'n');
    const std::u16string drvNamed = drv + named, drvDefault = drv + u"KQDRVED.DLL", deepFits = deep + fits,
                         deepDefault = deep + u"KQDRVED.DLL";
    // The name of 300 letters would fit the path, at 7 + 300 + 1 = 308, so it is the limit on the
    // value itself that turns it down. In the last case a directory of 349 characters and the 11
    // of the default name already make 360 before the terminator, so no path is made. An unusable
    // name falls back to the default, while an unusable directory fails even with a good name.
    const TPathCase cases[] = {
        {"no value", drv, nullptr, REG_SZ, &drvDefault},
        {"a file name", drv, &named, REG_SZ, &drvNamed},
        {"an empty name", drv, &empty, REG_SZ, &drvDefault},
        {"not a text", drv, &named, REG_BINARY, &drvDefault},
        {"a backslash", drv, &backslash, REG_SZ, &drvDefault},
        {"a slash", drv, &slash, REG_SZ, &drvDefault},
        {"a drive", drv, &drive, REG_SZ, &drvDefault},
        {"a parent", drv, &parent, REG_SZ, &drvDefault},
        {"longer than the value may be", drv, &tooLong, REG_SZ, &drvDefault},
        {"just fits", deep, &fits, REG_SZ, &deepFits},
        {"reaches 360 characters", deep, &reaches, REG_SZ, &deepDefault},
        {"no directory", u"", &named, REG_SZ, nullptr},
        {"a directory without its backslash", u"C:\\drv", &named, REG_SZ, nullptr},
        {"no room for the default name", u"C:\\" + std::u16string(345, u'd') + u"\\", nullptr, REG_SZ, nullptr},
    };
    for (const TPathCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The value set by the case before would otherwise still be there for the cases that set
        // none.
        DeletePrinterDataW(m_printer, const_cast<LPWSTR>(u"EDF_NAME"));
        if (c.value) {
            ASSERT_EQ(DWORD(ERROR_SUCCESS),
                      SetPrinterDataW(m_printer, const_cast<LPWSTR>(u"EDF_NAME"), c.type,
                                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(c.value->c_str())),
                                      DWORD((c.value->size() + 1) * sizeof(char16_t))));
        }
        WCHAR path[EDF_PATH_CHARS] = {};
        const BOOL made = GetEDFPath(c.directory.c_str(), m_printer, path);
        // The path is compared only when one is expected and was made, so a wrong result is
        // reported once, here.
        EXPECT_EQ(c.path != nullptr, made != FALSE);
        if (c.path && made) {
            EXPECT_EQ(*c.path, std::u16string(path));
        }
    }
}

struct TNamedCase {
    const char* label;
    const char16_t* name;
    bool runs;
};

TEST_F(EdfRun, AUtilityThePrinterNamesRunsOnlyFromTheDriversDirectory)
{
    // The package's own utility is not there: only the named one could run.
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility("KQDRVAL.DLL"));
    const std::string elsewhere = QvHostPath("C:\\edf\\KQDRVAL.DLL");
    std::filesystem::copy_file(DriverPackage::DriverHostFile("KQDRVAL.DLL"), elsewhere);
    // From the driver's directory up to the drive's root and down to the copy.
    std::u16string climb;
    const std::string driverFile = DriverPackage::DriverFile("KQDRVAL.DLL");
    // The search starts after the first backslash, the one behind the drive, and adds one step up
    // for each later one. A file at C:\a\b\x.dll gives two steps, which lead from its folder to
    // the root.
    for (size_t slash = driverFile.find('\\'); (slash = driverFile.find('\\', slash + 1)) != std::string::npos;)
        climb += u"..\\";
    const std::u16string upAndDown = climb + u"edf\\KQDRVAL.DLL";
    const TNamedCase cases[] = {
        {"its file name", u"KQDRVAL.DLL", true},
        {"a full path elsewhere", u"C:\\edf\\KQDRVAL.DLL", false},
        {"through the parent folders", upAndDown.c_str(), false},
        {"a file not there, the default only on the search path", u"KQDRVNO.DLL", false},
    };
    // Where a bare name would be searched for, the default name is found.
    std::filesystem::copy_file(elsewhere, QvHostPath("C:\\edf\\KQDRVED.so"));
    ::setenv("QUORVANE_LIB_PATH", QvHostPath("C:\\edf").c_str(), 1);
    // With this script a utility that runs has the job copied behind the header line. One that
    // does not run leaves the output empty, so the printed bytes alone tell the two apart.
    DriverPackage::SetEdfScript("reject");
    for (const TNamedCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NO_FATAL_FAILURE(SetEdfName(c.name));
        TManualDuplexRecord record = {MANUAL_DUPLEX_NONE, nullptr, nullptr, ERROR_SUCCESS};
        std::string printed;
        ASSERT_TRUE(Print(&record, &printed));
        EXPECT_EQ(c.runs, !DriverPackage::TakeEdfJournal().empty());
        EXPECT_EQ(c.runs ? kHeader + JobBytes() : std::string(), printed);
        // Both names are checked, since a wrong lookup could have loaded the default one from the
        // search path instead of the one the printer names.
        EXPECT_EQ(nullptr, GetModuleHandleA("KQDRVAL.DLL"));
        EXPECT_EQ(nullptr, GetModuleHandleA("KQDRVED.DLL"));
    }
    ::unsetenv("QUORVANE_LIB_PATH");
}

struct TMonitorCase {
    DWORD query;
    DWORD answer;
    DWORD stateWithRecord;
};

TEST(EdfCallbacks, TheDuplexMonitorAnswersEachQueryAndTheCallbacksRefuseMissingArguments)
{
    // Queries 0 and 2 are answered with 2, query 1 with 1, and the others here with 0. Query 1 is
    // the one that moves the state, and without a record it is answered just the same.
    const TMonitorCase cases[] = {
        {0, 2, MANUAL_DUPLEX_NONE},
        {1, 1, MANUAL_DUPLEX_STATE_ASKED},
        {2, 2, MANUAL_DUPLEX_NONE},
        {3, 0, MANUAL_DUPLEX_NONE},
        {18, 0, MANUAL_DUPLEX_NONE},
    };
    for (const TMonitorCase& c : cases) {
        SCOPED_TRACE(c.query);
        for (bool withRecord : {false, true}) {
            TManualDuplexRecord record = {MANUAL_DUPLEX_NONE, nullptr, nullptr, ERROR_SUCCESS};
            TEdfContext context = {};
            context.record = withRecord ? &record : nullptr;
            // No query in the table is answered with this value, so an answer that was never
            // written shows up.
            DWORD answer = 0xFFFFFFFF;
            EXPECT_EQ(DWORD(ERROR_SUCCESS), DuplexMonitor(&context, c.query, &answer));
            EXPECT_EQ(c.answer, answer);
            EXPECT_EQ(withRecord ? c.stateWithRecord : DWORD(MANUAL_DUPLEX_NONE), record.state);
        }
    }
    // Nothing is written or set for a call that lacks what it needs; a
    // record without texts writes nothing and leaves the state.
    TManualDuplexRecord record = {MANUAL_DUPLEX_NONE, nullptr, nullptr, ERROR_SUCCESS};
    TEdfContext context = {};
    context.record = &record;
    DWORD answer = 7;
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), DuplexMonitor(nullptr, 1, &answer));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), DuplexMonitor(&context, 1, nullptr));
    // The 7 set before the two refused calls is still there, so a refused query does not touch the
    // caller's answer.
    EXPECT_EQ(7u, answer);
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), SpoolRawData(nullptr, "x", 1));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), SpoolRawData(&context, nullptr, 1));
    // Null data is refused only together with a size: nothing to write is a success even though
    // the context has no printer.
    EXPECT_EQ(DWORD(ERROR_SUCCESS), SpoolRawData(&context, nullptr, 0));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), ManualDuplexNotice(nullptr));
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), ClearOutputTray(nullptr));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), ManualDuplexNotice(&context));
    EXPECT_EQ(DWORD(ERROR_SUCCESS), ClearOutputTray(&context));
    EXPECT_EQ(DWORD(MANUAL_DUPLEX_NONE), record.state);
    EXPECT_EQ(DWORD(ERROR_SUCCESS), context.writeError);
    // The comma makes the query run first and then compares the state it left. The same context
    // did not move the state in the calls above.
    EXPECT_EQ(DWORD(MANUAL_DUPLEX_STATE_ASKED), (DuplexMonitor(&context, 1, &answer), record.state));
}

struct TFullCase {
    const char* label;
    const char* script;
};

TEST_F(EdfRun, AJobTheSpoolerCannotTakeIsKeptAsFailedAndDropped)
{
    const TFullCase cases[] = {
        {"taken", "take"},
        {"refused and copied", "reject"},
    };
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
    const std::string spool = QvHostPath("C:\\Windows\\System32\\spool\\PRINTERS");
    for (const TFullCase& c : cases) {
        SCOPED_TRACE(c.label);
        DriverPackage::SetEdfScript(c.script);
        // The next job's spool file is the device that is always full.
        std::u16string probeOutput = u"C:\\edf\\probe.ps";
        DOC_INFO_1W probe = {const_cast<LPWSTR>(u"probe"), probeOutput.data(), nullptr};
        // A probe document is started just to learn the current job number, then dropped. The next
        // job gets the number after it, so if the probe is 7 the link is named 00008.SPL. Another
        // job started in between would take that name.
        const DWORD job = StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&probe));
        ASSERT_NE(0u, job);
        ASSERT_TRUE(AbortPrinter(m_printer));
        char name[16];
        std::snprintf(name, sizeof(name), "/%05u.SPL", unsigned(job + 1));
        // Writes to /dev/full fail for lack of space, so the spool file opens normally and the
        // first data written to it is refused.
        ASSERT_EQ(0, ::symlink("/dev/full", (spool + name).c_str()));
        TManualDuplexRecord record = {MANUAL_DUPLEX_NONE, kClearTray, kNotice, ERROR_SUCCESS};
        std::string printed;
        // The run reports the error in the record, so Print() aborts the job and no output file is
        // made.
        EXPECT_FALSE(Print(&record, &printed)) << "nothing reached the printer";
        EXPECT_EQ(DWORD(ERROR_DISK_FULL), record.spoolError);
        // This removes the link and not the device behind it, and the name is free again for the
        // next case.
        std::filesystem::remove(spool + name);
        const std::vector<std::string> journal = DriverPackage::TakeEdfJournal();
        // The first write failed and nothing was written after it: the
        // stand-in's own writes came back failed, and no copy followed.
        EXPECT_EQ(std::vector<std::string>{"callback\t4\t112"}, Lines(journal, "callback\t4\t"));
        EXPECT_EQ(std::vector<std::string>{"callback\t2\t112"}, Lines(journal, "callback\t2\t"));
        const std::vector<std::string> parts = Lines(journal, "callback\t3\t");
        // One failed part is allowed for a job that was taken and none is needed for a refused
        // one. A second part would mean that writing went on after the error. The 112 in these
        // lines is ERROR_DISK_FULL.
        EXPECT_GE(1u, parts.size());
        for (const std::string& line : parts)
            EXPECT_EQ("112", line.substr(line.rfind('\t') + 1)) << line;
    }
}

} // namespace
