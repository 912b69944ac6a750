// The commands on this machine's own printers and scripts, run as the built
// utility against the spooler's host (printers on the local ports and on the
// ports of a monitor that prints nothing) and the shell: what each command
// says, what it leaves in the spooler and on disk, and how its keys and waits
// end. The test documents are read back from their spool files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "SpoolerService.h"
#include "UtilRun.h"
#include "foundation/SystemInfo.h"
#include "platform/registry/RegImport.h"
#include "platform/service/WinSvc.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "printconfig/PrinterConfig.h"
#include "testing/HostFiles.h"
#include "testing/PrintedText.h"
#include "testing/WaitFor.h"

namespace {

// Must be the same name as the driver key that LocalWorld::SetUp imports; the printers made here
// refer to it, and the utility prints it in its details and on the test pages.
const char kDriver[] = "QV Local Driver";
const char kEscape[] = "\x1b";
// A Windows path; Jobs() turns it into a host path before it adds the name of a spool file.
const char kSpoolFolder[] = "C:\\Windows\\System32\\spool\\PRINTERS";
const char kScripts[] = "C:\\Scripts";

bool Has(const UtilRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The texts counted in these tests cannot overlap themselves.
size_t Count(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The lines of a text whose every line ends in CR LF; a last piece without
// one is kept with a mark, so that it shows in a comparison.
std::vector<std::string> CrLfLines(const std::string& text)
{
    // For example, "a\r\nb" gives "a" and "b<no CR LF>", "a\r\n\r\n" gives "a" and an empty line,
    // and an empty text gives no lines at all.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        // Steps over both characters of the line end; a text that ends in CR LF then leaves the
        // loop without an extra empty line.
        at = end + 2;
    }
    return lines;
}

// Puts the command's name in front of the options of a test case, as the utility expects the
// command first.
std::vector<std::string> Args(std::initializer_list<std::string> first, const std::vector<std::string>& rest)
{
    std::vector<std::string> all(first);
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// An environment variable of the next runs, put back afterwards.
class ScopedEnv
{
public:
    // Sets the variable for this process, from which the utility started later inherits it.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid after it.
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty, since a program
    // can tell the two apart.
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    // A copy would put the old value back a second time, possibly over a newer one.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    // Tells a variable that was set to an empty text from one that was not set; m_old is empty in
    // both cases.
    bool m_had = false;
};

// The order of the fields matters: PrintTestWorld::SetUp fills them by position. Fields left out
// stay empty, and no attributes are set.
struct TPrinterSpec {
    std::string name;
    std::string port;
    std::string comment;
    std::string location;
    std::string share;
    std::string separatorFile;
    DWORD attributes = 0;
};

// The spooler's host behind the machine's "Spooler" service, a driver, and
// the ports OT01: and OT02: of a monitor that keeps jobs to itself.
class LocalWorld : public ::testing::Test
{
protected:
    // Each test gets its own running spooler. The ASSERTs end the set-up at the first failure, and
    // googletest then skips the test's body.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_spooler.Start());
        std::string error;
        // The driver key and the two port keys are written straight into the registry instead of
        // being installed through the spooler. The LPT ports are not listed here, as they are not
        // ports of this monitor.
        ASSERT_TRUE(QvRegImport(R"(REGEDIT4
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Environments\Windows x64\Drivers\Version-3\QV Local Driver]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Other Monitor\Ports\OT01:]
[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Print\Monitors\Other Monitor\Ports\OT02:]
)",
                                &error))
            << error;
    }

    void TearDown() override
    {
        m_spooler.Stop();
    }

    // Makes one printer from the spec. It reports a failure through ASSERT, which only returns
    // from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    static void MakePrinter(const TPrinterSpec& spec)
    {
        // The structure takes pointers to writable characters, so the texts are copied; the copies
        // live until AddPrinterA has returned.
        TPrinterSpec texts = spec;
        std::string driver = kDriver;
        // Fields not set below stay null, among them the print processor and the data type. The
        // test pages are still expected to show winprint and RAW for such a printer.
        PRINTER_INFO_2A info = {};
        info.pPrinterName = texts.name.data();
        info.pPortName = texts.port.data();
        info.pDriverName = driver.data();
        info.pComment = texts.comment.data();
        info.pLocation = texts.location.data();
        info.pShareName = texts.share.data();
        info.pSepFile = texts.separatorFile.data();
        info.Attributes = spec.attributes;
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, printer) << spec.name << ": " << GetLastError();
        // This closes the handle only; the printer itself stays with the spooler until something
        // deletes it.
        ClosePrinter(printer);
    }

    static void MakePrinters(const std::vector<std::pair<std::string, std::string>>& printers)
    {
        // Name first, then port; the other fields of the spec keep their defaults.
        for (const auto& [name, port] : printers) {
            TPrinterSpec spec;
            spec.name = name;
            spec.port = port;
            ASSERT_NO_FATAL_FAILURE(MakePrinter(spec));
        }
    }

    // In the spooler's order.
    static std::vector<std::string> PrinterNames()
    {
        CStringArray names;
        // EXPECT instead of ASSERT, because googletest's ASSERT can only be used in functions that
        // return nothing. On a failure the list may come back short, and the caller's comparison
        // shows it.
        EXPECT_TRUE(EnumPrinterNames(names, TRUE));
        std::vector<std::string> list;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            list.push_back((LPCTSTR)names[i]);
        return list;
    }

    // Sorted by character code, so capitals come before small letters: "Office", "Quick Laser",
    // "queue two". Expected lists have to be written in this order.
    static std::vector<std::string> SortedPrinterNames()
    {
        std::vector<std::string> names = PrinterNames();
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::vector<std::string> PortNames()
    {
        DWORD needed = 0, count = 0;
        // The first call has no buffer and is expected to fail; it is made for the size it leaves
        // in needed.
        EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count);
        // One byte more than needed, so that the buffer has an address even if there are no ports.
        std::vector<BYTE> buffer(needed + 1);
        EXPECT_TRUE(EnumPortsA(nullptr, 1, buffer.data(), needed, &needed, &count)) << GetLastError();
        std::vector<std::string> ports;
        for (DWORD i = 0; i < count; ++i)
            ports.push_back(reinterpret_cast<PORT_INFO_1A*>(buffer.data())[i].pName);
        // The names are pointers into the buffer, so they are copied into strings before it goes
        // away.
        return ports;
    }

    struct TJob {
        DWORD id;
        std::string document;
        std::string spoolFile;   // host path
    };

    // In queue order.
    static std::vector<TJob> Jobs(const char* name)
    {
        // Opened with default rights, which are enough for listing. CancelJobs opens its own
        // handle, as deleting needs more.
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) << GetLastError();
        DWORD needed = 0, count = 0;
        // Asks for the size first, for at most 100 jobs from the start of the queue; the tests
        // here queue no more than two.
        EnumJobsA(printer, 0, 100, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed + 1);
        EXPECT_TRUE(EnumJobsA(printer, 0, 100, 1, buffer.data(), needed, &needed, &count)) << GetLastError();
        ClosePrinter(printer);
        std::vector<TJob> jobs;
        for (DWORD i = 0; i < count; ++i) {
            const JOB_INFO_1A& job = reinterpret_cast<JOB_INFO_1A*>(buffer.data())[i];
            // Just large enough for any job number: a slash, up to ten digits, ".SPL" and the
            // final zero make 16 characters.
            char file[16];
            // The spooler names a job's file after its number with at least five digits, so job 2
            // is kept in 00002.SPL.
            std::snprintf(file, sizeof file, "/%05u.SPL", (unsigned)job.JobId);
            jobs.push_back({job.JobId, job.pDocument ? job.pDocument : "", QvHostPath(kSpoolFolder) + file});
        }
        return jobs;
    }

    // A small raw job of the test's own.
    static void QueueJob(const char* name)
    {
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) << GetLastError();
        // Writable strings, because DOC_INFO_1A takes plain character pointers; RAW hands the
        // bytes on without converting them.
        std::string document = "Held", type = "RAW";
        DOC_INFO_1A doc = {document.data(), nullptr, type.data()};
        EXPECT_NE(0u, StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc))) << GetLastError();
        char data[] = "data";
        DWORD written = 0;
        // Writes four of the five bytes; the final zero of the text is not part of the job.
        EXPECT_TRUE(WritePrinter(printer, data, 4, &written)) << GetLastError();
        // Ends the document, so that the queue holds a complete job and not one that is still
        // being spooled.
        EXPECT_TRUE(EndDocPrinter(printer)) << GetLastError();
        ClosePrinter(printer);
    }

    static void CancelJobs(const char* name)
    {
        HANDLE printer = nullptr;
        // Full access is asked for, because the jobs are to be deleted through this handle.
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterA(const_cast<char*>(name), &printer, &defaults)) << GetLastError();
        // Jobs() returns a finished list, so deleting while walking through it does not disturb
        // the loop.
        for (const auto& job : Jobs(name))
            EXPECT_TRUE(SetJobA(printer, job.id, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
        ClosePrinter(printer);
    }

private:
    SpoolerService m_spooler;
};

// ---------------------------------------------------------------------------
// EnumMyPrinters: every printer is shown; the filters choose what goes into
// the file, which is emptied first.

const char kNamesFile[] = "C:\\Lists\\names.txt";

// One run of the command. The shown and notShown texts are searched as plain text anywhere in the
// output, in no particular order.
struct EnumCase {
    const char* label;
    std::vector<std::string> arguments;
    const char* fileText;   // nullptr: no file is written
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
};

// Googletest uses this to print the case in its messages; without it a failing case would appear
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const EnumCase& c)
{
    return out << c.label;
}

class UtilEnumMyPrinters : public LocalWorld, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(UtilEnumMyPrinters, ShowsEveryPrinterAndFilesThoseThatPass)
{
    const EnumCase& c = GetParam();
    // The names differ in their capitals on purpose: "Q*" has to find "queue two" as well as
    // "Quick Laser".
    ASSERT_NO_FATAL_FAILURE(MakePrinters({{"Quick Laser", "LPT1:"}, {"queue two", "LPT2:"}, {"Office", "OT01:"}}));
    // The old content is longer than any list written by the cases, so a file that is overwritten
    // without being emptied keeps a visible rest.
    WriteHost(QvHostPath(kNamesFile), "an earlier list, longer than the one to come\r\n\r\n\r\n\r\n\r\n\r\n");
    const std::vector<std::string> names = PrinterNames();
    // Stops here on a wrong count, as the numbered lines below are built from this list.
    ASSERT_EQ(3u, names.size());

    const UtilRun run = RunUtil(Args({"EnumMyPrinters"}, c.arguments));
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "My all printers are:\n")) << run.output;
    // The number has two digits, "[01]" to "[03]"; the fixed "0" in front is right as long as
    // there are fewer than ten printers.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(Has(run, " Printer name[0" + std::to_string(i + 1) + "] : " + names[i] + "\n")) << run.output;
    EXPECT_TRUE(Has(run, "3 printers\n")) << run.output;
    for (const std::string& line : c.shown)
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
    for (const std::string& line : c.notShown)
        EXPECT_FALSE(Has(run, line)) << line << "\n" << run.output;

    const std::string file = ReadHost(QvHostPath(kNamesFile));
    // Without -FileName the utility has no file to write, so the earlier list must still be there
    // from its first character.
    if (!c.fileText) {
        EXPECT_EQ(0u, file.find("an earlier list")) << file;
        return;
    }
    // The file follows the spooler's order: its names compare as a set.
    std::vector<std::string> written = CrLfLines(file), expected = CrLfLines(c.fileText);
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    // CrLfLines marks a last line without CR LF, so this comparison also checks that each name in
    // the file is properly ended.
    EXPECT_EQ(expected, written) << file;
}

// Several -FilterNames add up: "*TWO" lets "queue two" pass and "off*" lets "Office" pass, and a
// printer needs to match just one of them. Filters and option names ignore case. Without -FileName
// the filters exclude nothing, and -api adds the port and driver lines for each printer.
INSTANTIATE_TEST_SUITE_P(Cases, UtilEnumMyPrinters, ::testing::Values(
    EnumCase{"NoFile", {}, nullptr, {}, {"will be excluded", "Printer names will be stored"}},
    EnumCase{"FiltersWithoutFileWriteNothing", {"-FilterNames", "Q*"}, nullptr, {}, {"will be excluded"}},
    EnumCase{"FilterByBeginning", {"-FileName", kNamesFile, "-FilterNames", "Q*"}, "Quick Laser\r\nqueue two\r\n",
             {"Printer names will be stored in 'C:\\Lists\\names.txt'\n",
              "'Office' will be excluded in file 'C:\\Lists\\names.txt'\n"},
             {"'Quick Laser' will be excluded", "    Port name    :"}},
    EnumCase{"SeveralFilters", {"-FileName", kNamesFile, "-FilterNames", "*TWO", "-FilterNames", "off*"},
             "queue two\r\nOffice\r\n", {"'Quick Laser' will be excluded in file"}, {}},
    EnumCase{"AllWithDetails", {"-filename", kNamesFile, "-api"}, "Quick Laser\r\nqueue two\r\nOffice\r\n",
             {"    Port name    : LPT1:\n", "    Port name    : OT01:\n", "    Driver       : QV Local Driver\n"},
             {"will be excluded"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LocalWorld, EnumMyPrintersGoesOnWithoutAFileItCannotCreate)
{
    ASSERT_NO_FATAL_FAILURE(MakePrinters({{"Quick Laser", "LPT1:"}}));
    // The folder does not exist, so creating the file fails. The command counts that as a message,
    // not as an error: it still lists the printers and ends with 0.
    const UtilRun run = RunUtil({"EnumMyPrinters", "-FileName", "C:\\No\\Such\\Folder\\names.txt"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Unable to create file 'C:\\No\\Such\\Folder\\names.txt' (")) << run.output;
    EXPECT_TRUE(Has(run, " Printer name[01] : Quick Laser\n")) << run.output;
    EXPECT_TRUE(Has(run, "1 printers\n")) << run.output;
}

// ---------------------------------------------------------------------------
// RemoveMyPrinters: the filters, the answers typed and the simulation decide
// what goes; the ports always stay.

struct RemoveCase {
    const char* label;
    std::vector<std::string> arguments;
    // The keys the utility reads, one character for each question.
    std::string typed;
    // The printers expected to remain, in the order of SortedPrinterNames: a list in another order
    // would fail although the right printers are left.
    std::vector<std::string> left;   // sorted
    std::vector<std::string> shown;
    // How often the utility has to ask; it shows that -NoPrompt asks nothing and that filtered
    // printers are not asked about.
    size_t questions;
};

std::ostream& operator<<(std::ostream& out, const RemoveCase& c)
{
    return out << c.label;
}

class UtilRemoveMyPrinters : public LocalWorld, public ::testing::WithParamInterface<RemoveCase> {};

const std::vector<std::string> kAllThree = {"Office", "Quick Laser", "queue two"};

TEST_P(UtilRemoveMyPrinters, RemovesWhatPassesAndIsConfirmed)
{
    const RemoveCase& c = GetParam();
    // The two printers that "Q*" matches have the monitor's ports, so the case with -delport tries
    // to remove printers whose ports could go with them.
    ASSERT_NO_FATAL_FAILURE(MakePrinters({{"Quick Laser", "OT01:"}, {"queue two", "OT02:"}, {"Office", "LPT1:"}}));
    const UtilRun run = RunUtil(Args({"RemoveMyPrinters"}, c.arguments), c.typed);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Removing my printers...\n")) << run.output;
    EXPECT_EQ(c.left, SortedPrinterNames()) << run.output;
    for (const std::string& line : c.shown)
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
    EXPECT_EQ(c.questions, Count(run.output, " Are you sure you want to remove printer '")) << run.output;
    // The two blanks and the text begin a failure message of the command, so a removal that was
    // refused shows up here even though the exit code is 0.
    EXPECT_FALSE(Has(run, "  Unable to")) << run.output;
    const std::vector<std::string> ports = PortNames();
    // Checked for each case, also for the one with -delport: the ports are still there after their
    // printers are gone.
    for (const char* port : {"OT01:", "OT02:", "LPT1:"})
        EXPECT_NE(ports.end(), std::find(ports.begin(), ports.end(), port)) << port;
}

// Shortened options such as -sim, -simul and -nop are accepted. Simulation alone does not suppress
// the question: "SimulatedAfterTheQuestion" has to be answered and still removes nothing. Escape
// at the first question ends the whole command, so just one question is counted although three
// printers exist.
INSTANTIATE_TEST_SUITE_P(Cases, UtilRemoveMyPrinters, ::testing::Values(
    RemoveCase{"SimulatedWithoutPrompt", {"-Simulate", "-NoPrompt"}, "", kAllThree,
               {"  Printer 'Quick Laser' should be removed.\n", "  Printer 'queue two' should be removed.\n",
                "  Printer 'Office' should be removed.\n"}, 0},
    RemoveCase{"SimulatedFiltered", {"-sim", "-nop", "-FilterNames", "q*"}, "", kAllThree,
               {"  Printer 'Quick Laser' should be removed.\n",
                " 'Office' won't be removed as it doesn't match filter(s)\n"}, 0},
    RemoveCase{"FilteredWithoutPrompt", {"-NoPrompt", "-FilterNames", "Q*", "-delport"}, "", {"Office"},
               {" Removing printer 'Quick Laser'...\n", " Removing printer 'queue two'...\n"}, 0},
    RemoveCase{"Confirmed", {"-FilterNames", "Office"}, "y", {"Quick Laser", "queue two"},
               {" Are you sure you want to remove printer 'Office' [y/N/<esc>(to cancel)] ? \n"}, 1},
    RemoveCase{"ConfirmedInCapitals", {"-FilterNames", "Office"}, "Y", {"Quick Laser", "queue two"}, {}, 1},
    RemoveCase{"Refused", {"-FilterNames", "Office"}, "n", kAllThree, {}, 1},
    RemoveCase{"SimulatedAfterTheQuestion", {"-simul", "-FilterNames", "Office"}, "y", kAllThree,
               {"  Printer 'Office' should be removed.\n"}, 1},
    RemoveCase{"CancelledAtTheFirstQuestion", {}, kEscape, kAllThree, {"Action cancelled by user.\n"}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// Each answer is for the printer asked about, in the spooler's order; no
// answer left keeps the rest.
TEST_F(LocalWorld, RemoveMyPrintersAsksForEachPrinterInTurn)
{
    ASSERT_NO_FATAL_FAILURE(MakePrinters({{"Quick Laser", "OT01:"}, {"queue two", "OT02:"}, {"Office", "LPT1:"}}));
    std::vector<std::string> names = PrinterNames();
    ASSERT_EQ(3u, names.size());
    // Two answers for three questions: "n" keeps the first printer, "y" removes the second, and
    // the third question finds no input and keeps its printer.
    const UtilRun run = RunUtil({"RemoveMyPrinters"}, "ny");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(3u, Count(run.output, " Are you sure you want to remove printer '")) << run.output;
    // The printer answered with "y" is the second in the spooler's order, whatever its name. It is
    // taken out before sorting, because sorting would change the positions.
    names.erase(names.begin() + 1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, SortedPrinterNames()) << run.output;
}

// An account that may not delete the printer is told so, and the command
// goes on.
TEST_F(LocalWorld, RemoveMyPrintersReportsARefusedRemoval)
{
    ASSERT_NO_FATAL_FAILURE(MakePrinters({{"Office", "LPT1:"}}));
    UtilRun run;
    {
        // Only the run itself uses the other account. The block ends before the printers are
        // listed again, so that the check is made under the test's own account.
        ScopedEnv account("QUORVANE_USER", "alice");
        run = RunUtil({"RemoveMyPrinters", "-NoPrompt"});
    }
    // A refused removal does not change the exit code; the message is the only sign of it.
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "  Unable to remove printer 'Office' (")) << run.output;
    EXPECT_EQ(std::vector<std::string>{"Office"}, SortedPrinterNames());
}

// ---------------------------------------------------------------------------
// PrintTest: the documents as the printer receives them.

// Keeps its jobs once printed, so that their spool files can be read back.
const char kPrinter[] = "Test Printer";
// Its port's monitor prints nothing: a job stays in the queue.
const char kStuckPrinter[] = "Stuck Printer";

// Adds one fully described printer to LocalWorld, so that each line of the test page has a known
// value.
class PrintTestWorld : public LocalWorld
{
protected:
    void SetUp() override
    {
        // First the base class, because adding a printer needs the running spooler and the
        // imported driver.
        LocalWorld::SetUp();
        // These values appear again in PageLines; changing one here means changing it there. The
        // last one keeps finished jobs in the queue, without which there would be no spool files
        // to read.
        ASSERT_NO_FATAL_FAILURE(MakePrinter({kPrinter, "LPT1:", "Second floor", "Room 12", "TestShare",
                                             "C:\\Pages\\page.sep", PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS}));
    }

    static UtilRun RunPrintTest(const std::vector<std::string>& arguments, const std::string& typed = "")
    {
        // The test page prints this name. With a fixed one the expected text does not depend on
        // the account that runs the tests.
        ScopedEnv user("USERNAME", "page-tester");
        return RunUtil(Args({"PrintTest"}, arguments), typed);
    }
};

// Blanks in a row as one: Ghostscript lays the page's text out anew.
std::string Squeezed(const std::string& text)
{
    // For example, "Port name    : LPT1:" becomes "Port name : LPT1:". Line ends and tabs are
    // kept, and only blanks that follow a blank are dropped.
    std::string out;
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ')
            continue;
        out += c;
    }
    return out;
}

// What the PostScript of one page sets: the colours of its text, in turn,
// and where each run of text of one colour begins (x, y from the top of the
// page in points).
struct TPageMarks {
    std::vector<std::string> colours;
    std::vector<std::pair<double, double>> starts;
};

// Cuts the PostScript at its page marks and collects the colours and the text positions of each
// piece, in the order in which they occur.
std::vector<TPageMarks> PageMarks(const std::string& postScript)
{
    std::vector<TPageMarks> pages;
    // The first pattern takes the numbers in front of rg, the second the last two numbers in front
    // of Tm, which are the x and y of the text matrix. Both patterns use up the line ends around
    // them, so of two matching lines directly after each other the second would not be found.
    const std::regex colour("\n([0-9. ]+) rg\n"), start("\n[-0-9. ]+ ([-0-9.]+) ([-0-9.]+) Tm\n");
    // The colon matters: it keeps the header's "%%Pages:" from being taken for a page. What stands
    // before the first page is left out.
    for (size_t at = postScript.find("%%Page:"); at != std::string::npos;) {
        const size_t next = postScript.find("%%Page:", at + 1);
        // The last page has no successor and runs to the end of the text.
        const std::string page = postScript.substr(at, next == std::string::npos ? std::string::npos : next - at);
        TPageMarks marks;
        for (std::sregex_iterator it(page.begin(), page.end(), colour), end; it != end; ++it)
            marks.colours.push_back((*it)[1]);
        for (std::sregex_iterator it(page.begin(), page.end(), start), end; it != end; ++it)
            marks.starts.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        pages.push_back(marks);
        // On the last page this becomes npos, which ends the loop.
        at = next;
    }
    return pages;
}

// The lines of one page in the order in which they are printed, with single blanks because they
// are searched for in text that went through Squeezed. The line with the spool time stops after
// its label, as the time differs for each run; the test checks its form separately.
std::vector<std::string> PageLines(int page, int pages, const std::string& document)
{
    // For page 1 of 3 this is "(1/3)"; it closes the first and the last line of the page, which
    // ties both to the same page.
    const std::string of = "(" + std::to_string(page) + "/" + std::to_string(pages) + ")";
    return {"Start of printer test page " + of, "General information:", "--------------------",
            "Program version : 4.7.0220", "Computer name : " + std::string(GetComputerNameString()),
            "User name : page-tester", "Document name : " + document, "Spool date/time : ", "Printer informations:",
            "---------------------", "Printer name : Test Printer", "Driver name : QV Local Driver",
            "Port name : LPT1:", "Share name : TestShare", "Comment : Second floor", "Location : Room 12",
            "Print Processor : winprint", "Data type : RAW", "Parameters :", "Separator file : C:\\Pages\\page.sep",
            "This is the end of the printer test page " + of + "."};
}

TEST_F(PrintTestWorld, PrintsEachDocumentWithItsPagesAndCountsTheJobs)
{
    // Two documents with three pages each have to become two jobs, not six: the pages of one
    // document belong to one job.
    const UtilRun run = RunPrintTest({kPrinter, "-doc", "2", "-page", "3", "-jobscount"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    // The utility opens its printers with the extended call, without the client's cache.
    for (const char* line : {"Printing 2 document(s) with 3 page(s) on 'Test Printer'...\n",
                             "Opening printer[2] 'Test Printer'...\n", "Printing document 'QuorvaneUtil test document 1/2' (1/2)...\n",
                             "Sending print test page 'QuorvaneUtil test document 2/2'  to 'Test Printer'...\n",
                             "Displaying jobs count:\n", " Printer's jobs count : 2,  for 'Test Printer'\n"})
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
    // Once for each document, not once for the printer.
    EXPECT_EQ(2u, Count(run.output, "Print test terminated on 'Test Printer'\n")) << run.output;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Document sent to spooler in \\d+ ms\\.\n"))) << run.output;
    // No -delayprinting was given, so no wait may be announced between the two documents.
    EXPECT_FALSE(Has(run, "before printing next document")) << run.output;

    const auto jobs = Jobs(kPrinter);
    // An ASSERT, because the loop below uses both entries by position.
    ASSERT_EQ(2u, jobs.size());
    for (int number = 1; number <= 2; ++number) {
        const std::string document = "QuorvaneUtil test document " + std::to_string(number) + "/2";
        SCOPED_TRACE(document);
        EXPECT_EQ(document, jobs[number - 1].document);
        // Ghostscript reads the spool file back as text, so the test judges what the printer would
        // get and not what the utility says it sent.
        const std::string text = Squeezed(qvtest::GhostscriptText(jobs[number - 1].spoolFile));
        ASSERT_FALSE(text.empty()) << "Ghostscript (install-deps.sh) read nothing of the job";
        EXPECT_EQ(3u, Count(text, "Start of printer test page (")) << text;
        // The position moves on over all three pages, so each line has to come after the one
        // before. A page that is missing or in the wrong place makes a later search fail.
        size_t at = 0;
        for (int page = 1; page <= 3; ++page) {
            for (const std::string& line : PageLines(page, 3, document)) {
                const size_t found = text.find(line, at);
                ASSERT_NE(std::string::npos, found) << line << "\n" << text;
                at = found + line.size();
            }
        }
        EXPECT_TRUE(std::regex_search(text, std::regex("Spool date/time : \\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}")))
            << text;

        // Each page in the four colours, every block 30 device units (at 600
        // dots per inch) in from the printable area's edge, which lies 1/6
        // inch in: the blanks leave 2, 8 and 14 line heights between the
        // blocks' starts.
        const std::vector<TPageMarks> marks = PageMarks(ReadHost(jobs[number - 1].spoolFile));
        ASSERT_EQ(3u, marks.size());
        for (const TPageMarks& page : marks) {
            // The values are bytes divided by 255: 0.482353 is 123/255, 0.25098 is 64/255,
            // 0.501961 is 128/255, 0.12549 is 32/255 and 0.784314 is 200/255. The colours
            // therefore are (0,123,255), (0,64,128), (32,64,128) and (200,0,0).
            EXPECT_EQ((std::vector<std::string>{"0 0.482353 1", "0 0.25098 0.501961", "0.12549 0.25098 0.501961",
                                                "0.784314 0 0"}),
                      page.colours);
            // Four starts have to exist before the positions are used by index below.
            ASSERT_EQ(4u, page.starts.size());
            // The first two blocks start two line heights apart, so half their distance is one
            // line. The other distances are measured against it, and the test does not need to
            // know the size of the font.
            const double line = (page.starts[1].second - page.starts[0].second) / 2;
            EXPECT_GT(line, 0);
            // In points: 1/6 inch is 12 and 30 units at 600 dots per inch are 30 * 72 / 600 = 3.6,
            // so each block has to begin at x = 15.6.
            for (size_t block = 0; block < 4; ++block)
                EXPECT_NEAR(12 + 30 * 72.0 / 600, page.starts[block].first, 0.01) << block;
            EXPECT_NEAR(8 * line, page.starts[2].second - page.starts[1].second, 0.01);
            EXPECT_NEAR(14 * line, page.starts[3].second - page.starts[2].second, 0.01);
        }
    }
}

// The first failure does not end the command: both documents are tried, and the count of the jobs
// is attempted too, each with its own message. The run as a whole then ends with 1.
TEST_F(PrintTestWorld, APrinterThatDoesNotExistFailsEachDocument)
{
    const UtilRun run = RunPrintTest({"No Such Printer", "-doc", "2", "-jobscount"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_EQ(2u, Count(run.output, "Unable to create DC for printer 'No Such Printer' (")) << run.output;
    EXPECT_TRUE(Has(run, " Unable to open printer 'No Such Printer' (")) << run.output;
    EXPECT_TRUE(Has(run, "Error while executing command 'PrintTest'.")) << run.output;
}

// Runs that print nothing, or whose waits end at once: what they say.
struct QuietCase {
    const char* label;
    std::vector<std::string> arguments;
    std::string typed;
    int exitCode;
    // Regular expressions, unlike the shown texts of the other cases; brackets and dots meant
    // literally have to be escaped.
    std::vector<std::string> shown;
    // Plain text here, searched with Has, so nothing is escaped.
    std::vector<std::string> notShown;
};

std::ostream& operator<<(std::ostream& out, const QuietCase& c)
{
    return out << c.label;
}

class UtilPrintTestRuns : public PrintTestWorld, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(UtilPrintTestRuns, SayWhatTheyDo)
{
    const QuietCase& c = GetParam();
    const UtilRun run = RunPrintTest(c.arguments, c.typed);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    for (const std::string& line : c.shown)
        EXPECT_TRUE(std::regex_search(run.output, std::regex(line))) << line << "\n" << run.output;
    for (const std::string& line : c.notShown)
        EXPECT_FALSE(Has(run, line)) << line << "\n" << run.output;
}

// A regular expression for the rest of both wait messages. It accepts any date and time of the
// right form, since the end of the wait depends on when the test runs.
const char kTill[] = "\\(till \\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}\\), hit ESC key for exiting loop\\.\\.\\.\n";

// "EscapeEndsBothWaits" types one Escape for each wait; a missing one would cost 30 seconds.
// "DelayBetweenDocumentsOnly" joins three lines into one expression, so nothing may stand between
// the end of document 1, the wait and the start of document 2. "NumberThatIsNoNumber" shows that
// -3 and "two" both count as 0, without an error.
INSTANTIATE_TEST_SUITE_P(Cases, UtilPrintTestRuns, ::testing::Values(
    QuietCase{"NoDocuments", {kPrinter, "-doc", "0"}, "", 0,
              {"Printing 0 document\\(s\\) with 10 page\\(s\\) on 'Test Printer'\\.\\.\\.\n"},
              {"Printing document", "Sending print test page", "Waiting for"}},
    QuietCase{"EscapeEndsBothWaits", {kPrinter, "-doc", "0", "-delaystart", "30", "-delayquit", "30"},
              std::string(kEscape) + kEscape, 0,
              {std::string("Waiting for 30 seconds before starting to print ") + kTill,
               std::string("Waiting for 30 seconds before quitting ") + kTill},
              {}},
    QuietCase{"DelayBetweenDocumentsOnly", {kPrinter, "-doc", "2", "-page", "1", "-delayprinting", "1"}, "", 0,
              {"Document sent to spooler in \\d+ ms\\.\nWaiting for 1 ms before printing next document\\.\\.\\.\n"
               "Printing document 'QuorvaneUtil test document 2/2' \\(2/2\\)\\.\\.\\.\n"},
              {}},
    QuietCase{"WaitForJobsOfAnEmptyQueue", {kPrinter, "-doc", "0", "-waitforjobsended", "-jobscount"}, "", 0,
              {"Waiting for all printing jobs to be ended before exiting\\.\\.\\.\n",
               " Printer's jobs count : 0,  for 'Test Printer'\n"},
              {"Some jobs are still"}},
    QuietCase{"PauseOnError", {"No Such Printer", "-doc", "1", "-pauseonerror"}, "x", 1,
              {"An error occured, waiting for hitting a key\\.\\.\\."}, {}},
    QuietCase{"NoPauseWithoutError", {kPrinter, "-doc", "0", "-pauseonerror"}, "", 0, {}, {"An error occured"}},
    QuietCase{"NumberThatIsNoNumber", {kPrinter, "-doc", "-3", "-page", "two"}, "", 0,
              {"Printing 0 document\\(s\\) with 0 page\\(s\\) on 'Test Printer'\\.\\.\\.\n"}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// The wait for the queues polls until the last job has gone: the job of
// another program, which a printer that prints nothing keeps.
TEST_F(PrintTestWorld, WaitsForTheJobsToBeEnded)
{
    TPrinterSpec stuck;
    stuck.name = kStuckPrinter;
    stuck.port = "OT01:";
    ASSERT_NO_FATAL_FAILURE(MakePrinter(stuck));
    // Queued before the utility starts, so that its first look at the queue already finds a job.
    ASSERT_NO_FATAL_FAILURE(QueueJob(kStuckPrinter));
    // Started as a child process instead of through RunUtil, because the test has to act while the
    // utility is still waiting.
    ChildProcess child({QV_QUORVANEUTIL_PATH, "PrintTest", kStuckPrinter, "-doc", "0", "-waitforjobsended"});
    ASSERT_TRUE(child.Started());
    // No key will come, so the wait can end only through the queue.
    child.CloseInput();
    // Returns an empty text if the message does not appear in time. The argument is a regular
    // expression, which is why its dots are escaped.
    ASSERT_FALSE(
        child.WaitFor(" Some jobs are still in printing queues, waiting for them to be ended\\.\\.\\.").empty())
        << child.Output();
    EXPECT_NE(std::string::npos, child.Output().find(" Printer's jobs count : 1,  for 'Stuck Printer'"))
        << child.Output();
    // The closing line of the command must not be there yet; this shows that the utility is really
    // waiting and has not just printed the message and gone on.
    EXPECT_EQ(std::string::npos, child.Output().find("Command 'PrintTest'")) << child.Output();
    // Deleting the job empties the queue, which is what the utility is waiting for.
    ASSERT_NO_FATAL_FAILURE(CancelJobs(kStuckPrinter));
    EXPECT_EQ(0, child.WaitExit(30)) << child.Output();
    // The message is printed once, however often the queue is looked at during the wait.
    EXPECT_EQ(1u, Count(child.Output(), " Some jobs are still in printing queues")) << child.Output();
}

// Printer list files: comments and empty lines left out, each entry printed
// on in turn, the file removed only when asked and only when one was given.
struct ListCase {
    const char* label;
    const char* fileText;   // nullptr: no file
    std::vector<std::string> arguments;
    int exitCode;
    // Whether the list file has to exist after the run; also false if the case never made one.
    bool fileLeft;
    std::vector<std::string> shown;
};

std::ostream& operator<<(std::ostream& out, const ListCase& c)
{
    return out << c.label;
}

class UtilPrintTestList : public PrintTestWorld, public ::testing::WithParamInterface<ListCase> {};

const char kListFile[] = "C:\\Lists\\printers.txt";

TEST_P(UtilPrintTestList, ReadsTheEntriesInOrder)
{
    const ListCase& c = GetParam();
    // A case without a text leaves the file missing, which is how the failure to open it is
    // brought about.
    if (c.fileText)
        WriteHost(QvHostPath(kListFile), c.fileText);
    const UtilRun run = RunPrintTest(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    size_t at = 0;
    for (const std::string& line : c.shown) {
        const size_t found = run.output.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << "\n" << run.output;
        // After a miss the position stays where it was, so the remaining lines are still checked
        // and one failure does not cause others.
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(c.fileLeft, std::filesystem::exists(QvHostPath(kListFile))) << run.output;
}

// "TwoPrinters" mixes LF, CR LF and a last line without an end, and all have to be read. Its
// second printer does not exist, so the run ends with 1 after the first one has printed. In the
// last case the path has no "@" and is taken as a printer's name; with no documents nothing is
// opened, and -removefile leaves the file alone.
INSTANTIATE_TEST_SUITE_P(Cases, UtilPrintTestList, ::testing::Values(
    ListCase{"OnlyComments", "# printers of the floor\n\n#Test Printer\r\n\r\n", {"@C:\\Lists\\printers.txt",
             "-removefile"}, 0, false,
             {"Trying to open file 'C:\\Lists\\printers.txt'...\n", "0 printer(s) added to list.\n",
              "Removing printers file 'C:\\Lists\\printers.txt'...\n"}},
    ListCase{"TwoPrinters", "# printers\nTest Printer\r\n\nNo Such Printer", {"@C:\\Lists\\printers.txt", "-doc", "1",
             "-page", "1"}, 1, true,
             {" Adding printer 'Test Printer' to list...\n", " Adding printer 'No Such Printer' to list...\n",
              "2 printer(s) added to list.\n", "Printing 1 document(s) with 1 page(s) on 'Test Printer'...\n",
              "Print test terminated on 'Test Printer'\n",
              "Printing 1 document(s) with 1 page(s) on 'No Such Printer'...\n",
              "Unable to create DC for printer 'No Such Printer' ("}},
    ListCase{"MissingFile", nullptr, {"@C:\\Lists\\printers.txt"}, 1, false,
             {"Unable to open file 'C:\\Lists\\printers.txt' (",
              "Unable to parse printer file 'C:\\Lists\\printers.txt'\n"}},
    ListCase{"RemoveFileWithoutAListFile", "Test Printer\n", {"C:\\Lists\\printers.txt", "-doc", "0", "-removefile"},
             0, true, {"Printing 0 document(s) with 10 page(s) on 'C:\\Lists\\printers.txt'...\n"}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// ExecScript: scripts that leave a mark file next to themselves.

const char kMarkScript[] = "#!/bin/sh\n: > \"$0.done\"\n";

std::string ScriptPath(const std::string& name)
{
    return std::string(kScripts) + "\\" + name;
}

void MakeScripts(const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        WriteHost(QvHostPath(ScriptPath(name).c_str()), kMarkScript);
}

bool Marked(const std::string& name)
{
    return std::filesystem::exists(QvHostPath((ScriptPath(name) + ".done").c_str()));
}

// Counts the marks whatever their names, which also finds one left by a script that should not
// have run. "a.cmd.done" counts because its last extension is ".done"; "a.cmd" does not.
size_t MarkCount()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QvHostPath(kScripts)))
        count += entry.path().extension() == ".done";
    return count;
}

struct ScriptCase {
    const char* label;
    std::vector<std::string> arguments;
    std::string typed;
    int exitCode;
    // The scripts that have to leave a mark; the test also requires that there are no other marks.
    std::vector<std::string> marked;
    std::vector<std::string> shown;   // in this order
    std::vector<std::string> notShown;
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& c)
{
    return out << c.label;
}

// Derived directly from googletest's class and not from LocalWorld: running scripts needs no
// spooler.
class UtilExecScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(UtilExecScript, StartsTheScriptsInTurn)
{
    const ScriptCase& c = GetParam();
    MakeScripts({"a.cmd", "b.cmd", "c.cmd"});
    // A folder whose name fits the mask "*.cmd"; the mask must not pick it up as a script.
    std::filesystem::create_directories(QvHostPath(ScriptPath("folder.cmd").c_str()));
    // The middle entry does not exist, which shows that a script that fails does not keep the
    // later ones from starting.
    WriteHost(QvHostPath(ScriptPath("list.txt").c_str()),
              "# scripts of the test\r\nC:\\Scripts\\a.cmd\r\n\r\nC:\\Scripts\\missing.cmd\r\nC:\\Scripts\\c.cmd\r\n");
    WriteHost(QvHostPath(ScriptPath("three.txt").c_str()),
              "C:\\Scripts\\a.cmd\nC:\\Scripts\\b.cmd\nC:\\Scripts\\c.cmd\n");
    const UtilRun run = RunUtil(Args({"ExecScript"}, c.arguments), c.typed);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    size_t at = 0;
    for (const std::string& line : c.shown) {
        const size_t found = run.output.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << "\n" << run.output;
        // Keeps the old position after a miss, so that the following lines are still searched from
        // a sensible place.
        at = found == std::string::npos ? at : found;
    }
    for (const std::string& line : c.notShown)
        EXPECT_FALSE(Has(run, line)) << line << "\n" << run.output;
    // The utility does not wait for its scripts.
    EXPECT_TRUE(qvtest::WaitFor([&] { return MarkCount() >= c.marked.size(); })) << MarkCount();
    for (const std::string& name : c.marked)
        EXPECT_TRUE(Marked(name)) << name;
    EXPECT_EQ(c.marked.size(), MarkCount());
}

INSTANTIATE_TEST_SUITE_P(Cases, UtilExecScript, ::testing::Values(
    ScriptCase{"OneScript", {"C:\\Scripts\\b.cmd", "-delaystart", "0"}, "", 0, {"b.cmd"},
               {"1 script(s) found, 1 will be to executed effectively [Delay:0 sec., Max. Scripts was: 100]\n",
                "Executing 'C:\\Scripts\\b.cmd' (1/1)...\n", " 'C:\\Scripts\\b.cmd' successfully executed.\n",
                "1 script(s) successfully executed. 0 errors\n"},
               {"Waiting for"}},
    ScriptCase{"MissingScript", {"C:\\Scripts\\none.cmd"}, "", 0, {},
               {" Unable to execute 'C:\\Scripts\\none.cmd' (", "0 script(s) successfully executed. 1 errors\n"}, {}},
    ScriptCase{"Simulated", {"C:\\Scripts\\a.cmd", "-simulate"}, "", 0, {},
               {"Simulation mode, 'C:\\Scripts\\a.cmd' should be executed.\n",
                "0 script(s) successfully executed. 0 errors\n"},
               {"Executing"}},
    ScriptCase{"MaskMatchingNothing", {"C:\\Scripts\\*.nothing"}, "", 0, {},
               {"No files match 'C:\\Scripts\\*.nothing'\n",
                "0 script(s) found, 0 will be to executed effectively [Delay:10 sec., Max. Scripts was: 100]\n",
                "0 script(s) successfully executed. 0 errors\n"},
               {}},
    ScriptCase{"MaskWithFolder", {"C:\\Scripts\\*.cmd", "-delaystart", "0", "-v"}, "", 0, {"a.cmd", "b.cmd", "c.cmd"},
               {"Getting files matching to 'C:\\Scripts\\*.cmd'...\n", "Adding file 'C:\\Scripts\\",
                "3 script(s) found, 3 will be to executed effectively [Delay:0 sec., Max. Scripts was: 100]\n",
                "Waiting for 0 seconds before starting next script (",
                "3 script(s) successfully executed. 0 errors\n"},
               {"folder.cmd"}},
    ScriptCase{"ListFile", {"@C:\\Scripts\\list.txt", "-delaystart", "0"}, "", 0, {"a.cmd", "c.cmd"},
               {"Trying to open file 'C:\\Scripts\\list.txt'...\n", " Adding script 'C:\\Scripts\\a.cmd' to list...\n",
                " Adding script 'C:\\Scripts\\missing.cmd' to list...\n", "3 script(s) added to list.\n",
                "Executing 'C:\\Scripts\\a.cmd' (1/3)...\n", "Executing 'C:\\Scripts\\missing.cmd' (2/3)...\n",
                " Unable to execute 'C:\\Scripts\\missing.cmd' (", "Executing 'C:\\Scripts\\c.cmd' (3/3)...\n",
                "2 script(s) successfully executed. 1 errors\n"},
               {}},
    ScriptCase{"MaxScripts", {"@C:\\Scripts\\list.txt", "-delaystart", "0", "-maxscript", "1"}, "", 0, {"a.cmd"},
               {"3 script(s) found, 1 will be to executed effectively [Delay:0 sec., Max. Scripts was: 1]\n"},
               {"missing.cmd' (2/"}},
    ScriptCase{"MissingListFile", {"@C:\\Scripts\\none.txt"}, "", 1, {},
               {"Unable to open file 'C:\\Scripts\\none.txt' (",
                "Unable to parse script file 'C:\\Scripts\\none.txt'\n"},
               {"script(s) found"}},
    // Space ends the first wait, Escape cancels what is left.
    ScriptCase{"KeysDuringTheWaits", {"@C:\\Scripts\\three.txt", "-delaystart", "30"}, std::string(" ") + kEscape,
               0, {"a.cmd", "b.cmd"},
               {"3 script(s) found, 3 will be to executed effectively [Delay:30 sec., Max. Scripts was: 100]\n",
                "(1/3)...\n", "Waiting for 30 seconds before starting next script (", "(2/3)...\n",
                "hit <SPACE> key to exit this loop (ESC for cancelling other executions)...\n",
                "Execution cancelled by user, exiting...\n", "2 script(s) successfully executed. 0 errors\n"},
               {"(3/3)"}}),
    [](const auto& info) { return std::string(info.param.label); });

// 120 files fit the mask, but the limit of 100 applies although -maxscript is not given. The
// simulation prints one line for each script it would start, which makes the limit countable
// without running anything.
TEST(UtilExecScriptCount, StartsAtMostAHundredByDefault)
{
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i)
        names.push_back("s" + std::to_string(i) + ".cmd");
    MakeScripts(names);
    const UtilRun run = RunUtil({"ExecScript", "C:\\Scripts\\*.cmd", "-sim", "-delaystart", "0"});
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "120 script(s) found, 100 will be to executed effectively [Delay:0 sec., Max. Scripts was: "
                         "100]\n"))
        << run.output;
    // The text ends after the "s" with which the names of the test's scripts begin, so it fits
    // each of them whatever its number.
    EXPECT_EQ(100u, Count(run.output, "Simulation mode, 'C:\\Scripts\\s")) << run.output;
    EXPECT_EQ(0u, MarkCount());
}

// ---------------------------------------------------------------------------
// The log file option of both test commands.

struct LogFileCase {
    const char* label;
    std::vector<std::string> arguments;
    // A line of the run that has to be found in the log file as well.
    std::string logged;
    // Decides both whether -logappend is passed and whether the earlier content has to survive.
    bool append;
};

std::ostream& operator<<(std::ostream& out, const LogFileCase& c)
{
    return out << c.label;
}

class UtilLocalLogFile : public ::testing::TestWithParam<LogFileCase> {};

TEST_P(UtilLocalLogFile, TakesTheRunsLines)
{
    const LogFileCase& c = GetParam();
    const std::string log = QvMachineDir() + "/logs/local.log";
    // Content from before the run: it has to be gone without -logappend and to stand at the
    // beginning with it.
    WriteHost(log, "earlier run\n");
    // The option below names the folder through this variable, so the utility has to expand it.
    // The message is then expected with the full path.
    ScopedEnv folder("QV_LOG_FOLDER", QvWindowsPath(QvMachineDir() + "/logs"));
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"-logfile", "%QV_LOG_FOLDER%\\local.log"});
    if (c.append)
        arguments.push_back("-logappend");
    const UtilRun run = RunUtil(arguments);
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Messages will also be logged in '" + QvWindowsPath(log) + "'")) << run.output;
    const std::string text = ReadHost(log);
    EXPECT_NE(std::string::npos, text.find(c.logged)) << text;
    // Compares two truth values, so one line covers both directions: a log that was kept by
    // mistake fails just like one that was lost.
    EXPECT_EQ(c.append, text.find("earlier run") == 0) << text;
}

// Both commands are chosen to end quickly with 0 and without side effects: no documents for a
// printer that need not exist, and a mask that fits no file.
INSTANTIATE_TEST_SUITE_P(Cases, UtilLocalLogFile, ::testing::Values(
    LogFileCase{"PrintTestTruncates", {"PrintTest", "Any Printer", "-doc", "0"},
                "Printing 0 document(s) with 10 page(s) on 'Any Printer'...", false},
    LogFileCase{"ExecScriptAppends", {"ExecScript", "C:\\Scripts\\*.none"}, "No files match 'C:\\Scripts\\*.none'",
                true}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------
// The commands in the command list and their help.

struct HelpCase {
    // This struct has no label, so googletest numbers the cases instead of naming them.
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> shown;
};

class UtilLocalHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(UtilLocalHelp, ShowsTheDeclarations)
{
    const HelpCase& c = GetParam();
    const UtilRun run = RunUtil(c.arguments);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.output;
    for (const std::string& line : c.shown)
        EXPECT_TRUE(Has(run, line)) << line << "\n" << run.output;
}

// Neighbouring literals without a comma form one text, so the commands in it have to be listed
// directly below each other. The exit codes differ: the general list and an unknown option give 1,
// while the help of a single command gives 0, also when PrintTest is called without any argument.
INSTANTIATE_TEST_SUITE_P(Cases, UtilLocalHelp, ::testing::Values(
    HelpCase{{"-?"}, 1,
             {"           CleanRegister        : Clean Quorvane Server's HKLM entries in registry\n"
              "           EnumMyPrinters       : Enumerate all my printers\n"
              "           RemoveMyPrinters     : Remove all my printers\n",
              "           TestPrinterCreation  : Start a test for printer creation\n"
              "           PrintTest            : Print test documents\n"
              "           ExecScript           : Execute a script\n"}},
    HelpCase{{"PrintTest"}, 0,
             {" PrintTest [Options] <PrinterName|@PrinterFileName> [Options]\n",
              " : 'Printer name' or @printerfile (contains printers list)\n", " : Documents count (default is 5)\n",
              " : Pages count (default is 10)\n", " : Wait for jobs to be ended before exiting\n",
              " : Pause at the end of the command if an error occured\n"}},
    HelpCase{{"ExecScript", "-?"}, 0,
             {" ExecScript [Options] <ScriptName|ScriptMask|@ScriptFileName> [Options]\n",
              " : Max scripts to execute (default is 100)\n",
              " : Delay between each script starting (in sec. default is 10)\n"}},
    HelpCase{{"EnumMyPrinters", "-h"}, 0,
             {" : Filter for names to list (this option can be specified multiple times)\n",
              " : Get all printer's info\n"}},
    HelpCase{{"RemoveMyPrinters", "-help"}, 0,
             {" : Delete printer's port\n", " : Do not prompt before deleting the printer\n"}},
    HelpCase{{"RemoveMyPrinters", "-verbose"}, 1, {"Error: unknown option 'verbose'"}}));

} // namespace
