// A GDI program's documents on a printer of the core with its rendering
// plug-in: the job as the spooler gets it, in the published order of the
// injection points, and as Ghostscript runs it.
#include <cstdlib>
#include <regex>

#include <gtest/gtest.h>

#include "PsJobSupport.h"
#include "render/RenderPDev.h"

namespace {

// Leaves the current printer language. A plug-in job starts and ends with it, so a std::string
// lets the cases join it to literals. The hex escape ends at the percent sign, which is no hex
// digit.
const std::string kUel = "\x1b%-12345X";

// Each search starts one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa". An empty piece would count at each position, so callers pass real text.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Every piece appears, each after the one before.
void ExpectInOrder(const std::string& job, const std::vector<std::string>& pieces)
{
    // The search goes on from the end of the last hit, so two pieces can't share characters, and a
    // piece listed twice must stand in the text twice. Extra copies of a piece go unnoticed, which
    // is why the cases also use Count. The ASSERT ends this helper alone; the calling test runs
    // on.
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = job.find(piece, at);
        ASSERT_NE(std::string::npos, found) << "missing or out of order: " << piece;
        at = found + piece.size();
    }
}

// The job without what differs from run to run: the user and host, the
// pages' drawing and the prolog.
std::string Normalised(std::string job)
{
    // The match stops before the line end, so the newline stays and the next PJL line keeps its
    // place.
    job = std::regex_replace(job, std::regex("@PJL LJOBINFO [^\n]*"), "@PJL LJOBINFO <user and host>");
    // [^] matches newlines too, and the lazy repeat stops at the first %%EndDocument. A greedy one
    // would run from the first page's drawing to the last page's end and swallow the page comments
    // between them. Dropping the drawing also drops the comments inside it, so a count of %%Page
    // lines sees the job's own.
    job = std::regex_replace(job, std::regex("%%BeginDocument: page\n[^]*?%%EndDocument"),
                             "%%BeginDocument: page\n<page>\n%%EndDocument");
    // Here the closing newline belongs to the match, so the replacement brings its own. A job
    // without this resource comes through unchanged.
    job = std::regex_replace(job, std::regex("%%BeginResource: procset QvNup[^]*?%%EndResource\n"), "<prolog>\n");
    return job;
}

// The empty vector makes PrintDocument pass a null DEVMODE, so this job runs on the printer's own
// defaults and not on those of JobDevMode.
TEST(PsJob, TwoPagesMakeARealJobThatGhostscriptReads)
{
    TestPrinter printer;
    const std::string job = PrintDocument(printer, {});
    // rfind from position 0 can match nowhere but at the start, so this is a test for a prefix
    // that doesn't scan the whole job.
    ASSERT_EQ(0u, job.rfind(kUel + "@PJL JOB\n", 0)) << job.substr(0, 200);
    ExpectInOrder(job, {"@PJL SET LMULTIPAGEPRINT=OFF\n", "@PJL LJOBINFO USERID = \"", "@PJL SET JOBNAME = \"Report\"\n",
                        "@PJL SET LIMAGEBRIGHTNESS=0\n", "@PJL SET LIMAGESATURATION=0\n",
                        "@PJL SET LCOLORMODEL=CMYK\n", "@PJL SET LCOLORCORRECTION=AUTO\n",
                        "@PJL RDYMSG DISPLAY = \"Report\"\n", "@PJL ENTER LANGUAGE = Postscript \n",
                        "%!PS-Adobe-3.0\n", "%%Hallvik PS System Driver Version:  3.0\n", "%%EndComments\n",
                        "/definenup", "%%EndProlog\n",
                        "/Policies << /PageSize 2 >> >> setpagedevice\r\n} stopped cleartomark\r\n",
                        "%%Page: 1 1\n", "Page one", "%%Page: 2 2\n", "Page two", "%%Trailer\n", "%%EOF\n",
                        kUel + "@PJL RDYMSG DISPLAY = \"\"\n" + kUel + "@PJL EOJ\n" + kUel});
    // The pages' own drawing has comments of its own.
    EXPECT_EQ(1u, Count(Normalised(job), "%%Page: 1 1\n"));
    EXPECT_EQ(1u, Count(Normalised(job), "%%Page: 2 2\n"));
    // The last escape begins exactly its own length before the end, so nothing follows it in the
    // job.
    EXPECT_EQ(job.size() - kUel.size(), job.rfind(kUel));
    // Ghostscript reads the spooled file itself and not the string above. PrintDocument has waited
    // for the queue to empty before it returned, so the file is complete by now.
    const TGhostscript gs = Ghostscript(QvHostPath(kSpooled));
    EXPECT_EQ(0, gs.exitCode) << gs.output;
    ExpectInOrder(gs.output, {"Page one", "Page two"});
}

// The name serves twice, as the name of the test and as that of its golden file. A null shape
// leaves the settings as JobDevMode makes them.
struct TGoldenCase {
    const char* name;
    std::function<void(TJobSettings&)> shape;
    const char* file = nullptr;  // the job's own file instead of the spooler's
};

class PsJobGolden : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(PsJobGolden, MatchesTheGoldenAndRunsUnderGhostscript)
{
    const TGoldenCase& c = GetParam();
    TestPrinter printer;
    std::string job = PrintDocument(printer, JobDevMode(c.shape));
    // A job that goes to its own file must leave the spooler's output empty. Its text is then read
    // from that file, so the steps below treat both kinds alike.
    if (c.file) {
        EXPECT_EQ("", job);
        job = HostFile(c.file);
    }
    const std::string golden = TestData(std::string("golden/") + c.name + ".txt");
    // With this variable set, the golden is rewritten from the present output before the
    // comparison, which then compares the job with itself. The diff of the golden files has to be
    // read by a person after such a run.
    if (std::getenv("QV_WRITE_GOLDENS"))
        std::ofstream(golden, std::ios::binary) << Normalised(job);
    // HostFile takes a Windows path, while the golden's path is one the stream above opens
    // directly on the host, so it goes in under drive Z. Both sides are normalised, since the file
    // is written that way.
    EXPECT_EQ(HostFile(("Z:" + golden).c_str()), Normalised(job));
    const TGhostscript gs = Ghostscript(QvHostPath(c.file ? c.file : kSpooled));
    EXPECT_EQ(0, gs.exitCode) << gs.output;
    ExpectInOrder(gs.output, {"Page one", "Page two"});
}

// The case name becomes part of the test's name, where gtest accepts letters, digits and
// underscores and wants no duplicates. That is why names such as manualcolour are run together.
INSTANTIATE_TEST_SUITE_P(JobTypes, PsJobGolden, ::testing::Values(
    TGoldenCase{.name = "printer", .shape = nullptr},
    TGoldenCase{.name = "fax", .shape = [](TJobSettings& s) {
        s.part.jobType = JobFax;
        SetText(s.part.fax.faxNumber, "0123 456");
        // The quotes inside the value make the golden fix how a quote in a setting reaches the
        // job.
        SetText(s.part.fax.stationId, "Office \"A\"");
    }},
    TGoldenCase{.name = "confidential", .shape = [](TJobSettings& s) {
        s.part.jobType = JobConfidential;
        SetText(s.part.holdUserName, "ANNE");
        // Four digits are needed for the job to start at all; the last PIN case in this file shows
        // the refusal.
        SetText(s.part.pin, "1234");
    }},
    TGoldenCase{.name = "deferred", .shape = [](TJobSettings& s) {
        s.part.jobType = JobDeferred;
        SetText(s.part.holdUserName, "ANNE");
        s.part.keepHeldJobs = 1;
    }},
    TGoldenCase{.name = "repeat", .shape = [](TJobSettings& s) {
        s.part.jobType = JobRepeat;
        SetText(s.part.holdUserName, "ANNE");
    }},
    TGoldenCase{.name = "verify", .shape = [](TJobSettings& s) {
        s.part.jobType = JobVerify;
        SetText(s.part.holdUserName, "ANNE");
        // JobDevMode already sets DM_COPIES in dmFields, so changing the number is enough here.
        s.dm.dmCopies = 3;
    }},
    TGoldenCase{.name = "eps", .shape = [](TJobSettings& s) {
        s.part.jobType = 2;
        // This path and the case's file member must name the same file, or the test would read a
        // file the job never wrote.
        SetText(s.part.outputFile, "C:\\out.eps");
    }, .file = "C:\\out.eps"},
    TGoldenCase{.name = "manualcolour", .shape = [](TJobSettings& s) {
        // Fields not set here keep the values of SetPlugInDevModeDefaults, so the golden shows
        // these choices on top of the defaults.
        s.part.colour.correction = 3;
        s.part.colour.rgbText = 2;
        s.part.colour.balance = 1;
        s.part.colour.cyan = -2;
        s.part.colour.black = 5;
        s.part.colour.tintkeep = 2;
    }},
    TGoldenCase{.name = "perobjectcolour", .shape = [](TJobSettings& s) {
        s.part.colour.correction = 4;
        s.part.colour.rgbText = 1;
        s.part.colour.rgbImages = 5;
        s.part.colour.cmykGraphics = 4;
        s.part.colour.cmykText = 5;
        // The balance values are set beside the choices per object, so the golden also records
        // what becomes of them under this correction.
        s.part.colour.balance = 1;
        s.part.colour.magenta = 3;
        s.part.colour.tintkeep = 1;
    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Manual duplex with two pages a sheet: the texts of the begin of page setup
// for the pages 1 to 4 in turn, and Ghostscript runs the job to its end.
TEST(PsJob, ManualDuplexTwoUpRunsToTheEnd)
{
    TestPrinter printer;
    TDocument document;
    // Four pages at two a side fill both sides of one sheet: pages 1 and 2 share the first, pages
    // 3 and 4 the second.
    document.pages = {"Page one", "Page two", "Page three", "Page four"};
    const std::string job = PrintDocument(printer, JobDevMode([](TJobSettings& s) {
                                              s.dm.dmDuplex = 2;
                                              s.core.pagesPerSheet = 2;
                                          }),
                                          document);
    // The first page of a side gets empty procedures, and the second page replays the stored
    // operands. The operands are pushed with the highest number first, so sn1 is on top of the
    // stack when startnup runs, which is where "/sn1 exch def" takes it from. Page 4 calls
    // finalpage before its replay, and the trailer follows a last finalpage.
    const std::string neutral = "/definenup {} def\n/startnup {} def\n/finalpage {} def\n";
    const std::string replay = "dn6 dn5 dn4 dn3 dn2 dn1 definenup\nsn2 sn1 startnup\n";
    ExpectInOrder(job, {"%%Page: 1 1\n%%BeginPageSetup\n" + neutral, "/sn1 exch def\n", "/startnup {/pgy_nup",
                        "%%Page: 2 2\n%%BeginPageSetup\n" + replay, "%%Page: 3 3\n%%BeginPageSetup\n" + neutral,
                        "%%Page: 4 4\n%%BeginPageSetup\nfinalpage\n" + replay, "finalpage\n%%Trailer\n"});
    const TGhostscript gs = Ghostscript(QvHostPath(kSpooled));
    EXPECT_EQ(0, gs.exitCode) << gs.output;
    ExpectInOrder(gs.output, {"Page one", "Page two", "Page three", "Page four"});
}

// Jobs of the file types write the file the DEVMODE names, and nothing to
// the spooler; a suppressed job writes nowhere.
TEST(PsJob, FileJobsWriteOnlyTheirFileAndSuppressedJobsNothing)
{
    // One printer serves the whole table, so each case that writes has a file name of its own. The
    // two suppressed cases can share none.ps because neither may create it; a file left by the
    // first would fail the second.
    const struct {
        const char* name;
        DWORD jobType;
        DWORD suppressed;
        const char* file;
        bool fileWritten;
    } cases[] = {
        {"file", JobFile, 0, "C:\\out\\file.ps", true},
        {"eps", 2, 0, "C:\\out\\page.eps", true},
        {"suppressed file", JobFile, 1, "C:\\out\\none.ps", false},
        {"suppressed printer", JobPrinter, 1, "C:\\out\\none.ps", false},
    };
    TestPrinter printer;
    std::filesystem::create_directories(QvHostPath("C:\\out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string job = PrintDocument(printer, JobDevMode([&](TJobSettings& s) {
                                                  s.part.jobType = c.jobType;
                                                  s.part.suppressed = c.suppressed;
                                                  SetText(s.part.outputFile, c.file);
                                              }));
        // HostFile gives an empty string for a missing file as well as for an empty one, so this
        // holds whether or not the spooler created its output.
        EXPECT_EQ("", job);
        EXPECT_EQ(c.fileWritten, std::filesystem::exists(QvHostPath(c.file)));
        if (c.fileWritten) {
            const std::string written = HostFile(c.file);
            EXPECT_EQ(0u, written.rfind(kUel + "@PJL JOB\n", 0));
            // Type 2 is the EPS job, which must not carry the page size policy; the plain file job
            // has it once.
            EXPECT_EQ(c.jobType == 2 ? 0u : 1u, Count(written, "/Policies << /PageSize"));
        }
    }
}

// Reads the plug-in's record of the DC through an escape without input. The answer must be the
// exact size of RenderPDev, so a different layout on the two sides shows up here. A failed call is
// reported, and the caller goes on with whatever is in the zeroed record.
RenderPDev StateRecord(HDC dc)
{
    RenderPDev record = {};
    EXPECT_EQ(int(sizeof(record)),
              ExtEscape(dc, 0x10006, 0, nullptr, sizeof(record), reinterpret_cast<LPSTR>(&record)));
    return record;
}

// A second document on the same DC is a job of its own, but the plug-in's
// record keeps the first job's id and start time; a reset between pages
// carries the page count over.
TEST(PsJob, SecondDocumentKeepsTheJobIdAndResetKeepsThePageCount)
{
    TestPrinter printer;
    HDC dc = CreateDCW(u"WINSPOOL", u"PS Printer", nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    // The DOCINFOW points into this string for both documents, so it has to live until the second
    // StartDocW. Both jobs write the same file for the same reason.
    const std::u16string output = QvUtf16(kSpooled);
    DOCINFOW doc = {sizeof(DOCINFOW), u"First", output.c_str(), nullptr, 0};
    const int firstJob = StartDocW(dc, &doc);
    ASSERT_GT(firstJob, 0);
    const RenderPDev first = StateRecord(dc);
    EXPECT_EQ(DWORD(firstJob), first.jobId);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    const std::vector<BYTE> landscape = JobDevMode([](TJobSettings& s) {
        // JobDevMode marks copies, colour and duplex alone, so the orientation needs its flag here
        // to count.
        s.dm.dmFields |= DM_ORIENTATION;
        s.dm.dmOrientation = 2;
    });
    // The reset falls between EndPage and StartPage. It must give back the same handle, since the
    // job goes on with dc.
    ASSERT_EQ(dc, ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(landscape.data())));
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(printer.handle); }));
    // The first job's text is taken before the second document starts, because that one writes to
    // the same path. Page 2 in the count, a total of 2 and a single header together show that the
    // reset didn't begin a new job.
    const std::string firstJobText = HostFile(kSpooled);
    EXPECT_EQ(1u, Count(Normalised(firstJobText), "%%Page: 2 2\n"));
    EXPECT_EQ(1u, Count(Normalised(firstJobText), "%%Pages: 2\n"));
    EXPECT_EQ(1u, Count(Normalised(firstJobText), "%!PS-Adobe-3.0\n"));

    doc.lpszDocName = u"Second";
    const int secondJob = StartDocW(dc, &doc);
    ASSERT_GT(secondJob, firstJob);
    const RenderPDev second = StateRecord(dc);
    EXPECT_EQ(first.jobId, second.jobId);
    // SYSTEMTIME is eight WORDs without padding, so comparing the raw bytes compares the fields.
    EXPECT_EQ(0, std::memcmp(&first.startTime, &second.startTime, sizeof(SYSTEMTIME)));
    EXPECT_EQ(u"Second", std::u16string(second.docName));
    // The second document ends without a page; its header alone carries the name checked below.
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(printer.handle); }));
    EXPECT_NE(std::string::npos, HostFile(kSpooled).find("@PJL SET JOBNAME = \"Second\"\n"));
}

}

namespace {

// A driver without a rendering plug-in: the core writes its own page
// comments and nothing of the plug-in's.
TEST(PsJob, WithoutPlugInTheCoreWritesItsOwnSkeleton)
{
    TTestPrinter shape;
    shape.ini = "";
    TestPrinter printer(shape);
    const std::string job = PrintDocument(printer, {});
    ASSERT_EQ(0u, job.rfind("%!PS-Adobe-3.0\n", 0)) << job.substr(0, 200);
    EXPECT_EQ(std::string::npos, job.find("@PJL"));
    // The total stands directly before the end of the file, where the number of pages is known.
    ExpectInOrder(Normalised(job), {"%%Page: 1 1\n%%BeginPageSetup\n", "%%Page: 2 2\n", "%%Pages: 2\n%%EOF\n"});
    const TGhostscript gs = Ghostscript(QvHostPath(kSpooled));
    EXPECT_EQ(0, gs.exitCode) << gs.output;
    ExpectInOrder(gs.output, {"Page one", "Page two"});
}

// A confidential job whose PIN is not four digits fails its start, and the
// spooler gets nothing of it.
TEST(PsJob, ConfidentialJobWithoutAUsablePinDoesNotStart)
{
    TestPrinter printer;
    // Starts as true so that false can come from nowhere but a refused StartDocW. If CreateDCW
    // failed, PrintDocument would return before setting it, and the check below would catch that
    // too.
    bool started = true;
    const std::string job = PrintDocument(printer, JobDevMode([](TJobSettings& s) {
                                              s.part.jobType = JobConfidential;
                                              SetText(s.part.holdUserName, "ANNE");
                                              // This PIN has four characters, so a check of the
                                              // length alone would let it through; the quote is
                                              // what makes it unusable.
                                              SetText(s.part.pin, "12\"4");
                                          }),
                                          TDocument(), &started);
    EXPECT_FALSE(started);
    EXPECT_EQ("", job);
}

}

namespace {

// Beside a printer of the core, a printer whose driver is no printer-driver
// module keeps GDI's own rendering, and the core is never loaded for it.
TEST(PsJob, OtherPrintersKeepGdisOwnRendering)
{
    TestPrinter printer;
    ASSERT_TRUE(QvRegImport("Windows Registry Editor Version 5.00\n\n"
                            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                            "Windows x64\\Drivers\\Version-3\\QV Plain]\n\"Driver\"=\"qvtest.dll\"\n"));
    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Plain");
    info.pPortName = const_cast<char*>("FILE:");
    info.pDriverName = const_cast<char*>("QV Plain");
    HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, added);
    // Closing the handle from AddPrinterA doesn't remove the printer, which is opened again by
    // name below.
    ClosePrinter(added);
    HDC dc = CreateDCA("WINSPOOL", "Plain", nullptr, nullptr);
    ASSERT_NE(nullptr, dc);
    DOCINFOA doc = {sizeof(DOCINFOA), "Plain", "C:\\plain.ps", nullptr, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_TRUE(TextOutA(dc, 300, 300, "Plain page", 10));
    // Checked while the page is open. After DeleteDC the core would be unloaded in either case, as
    // PrintDocument expects of its own jobs, and the check would prove nothing.
    EXPECT_EQ(nullptr, GetModuleHandleA((DriverDirectory() + "\\pscore.dll").c_str()));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    HANDLE plain = nullptr;
    // QueueEmpty asks through a printer handle, and the fixture's handle belongs to the other
    // printer.
    ASSERT_TRUE(OpenPrinterA(const_cast<char*>("Plain"), &plain, nullptr));
    EXPECT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(plain); }));
    ClosePrinter(plain);
    const std::string job = HostFile("C:\\plain.ps");
    EXPECT_EQ(0u, job.rfind("%!PS-Adobe-3.0", 0)) << job.substr(0, 200);
    EXPECT_EQ(std::string::npos, job.find("@PJL"));
    EXPECT_EQ(std::string::npos, job.find("QvBeginPage"));
    EXPECT_NE(std::string::npos, Ghostscript(QvHostPath("C:\\plain.ps")).output.find("Plain page"));
}

}
