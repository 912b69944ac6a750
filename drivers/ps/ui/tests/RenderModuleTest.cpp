// The package's rendering module as the driver meets it on a printer DC of
// the installed package: its private escapes' answers and their bounds, the
// blocks it keeps, and the job it writes through the spooler: pass-through
// bytes in order with what GDI drew between them, the simple-text forms
// drawn on every page, a cancelled job dropped. And the package's other
// files the print road reaches: the programs the driver starts for a job,
// the EDF utility the driver looks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/WinError.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Render"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)";

const char kPrinter[] = "Render P";
const size_t kDevModeSize = 1804;
// The document data block, padded to its printer handle's alignment.
const int kDocumentDataSize = 6416;

std::vector<BYTE> Dword(DWORD value)
{
    std::vector<BYTE> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The driver's whole DEVMODE with the copies given and, when asked, the
// cancel bit of its second option flags.
std::vector<BYTE> DriverDevMode(short copies, bool cancelled = false)
{
    std::vector<BYTE> bytes(kDevModeSize);
    DEVMODEW dm{};
    std::memcpy(dm.dmDeviceName, u"Render P", sizeof u"Render P");
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = WORD(kDevModeSize - sizeof(DEVMODEW));
    dm.dmFields = DM_COPIES;
    dm.dmCopies = copies;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    const DWORD flags2 = cancelled ? 0x2 : 0;
    std::memcpy(bytes.data() + 228, &flags2, sizeof flags2);
    return bytes;
}

// A job information block: its 40-byte header and the strings after it,
// the header's size and first offset as given.
std::vector<BYTE> JobInfo(DWORD size, DWORD firstOffset, const std::u16string& strings, size_t bytes)
{
    std::vector<BYTE> block(bytes);
    std::memcpy(block.data(), &size, sizeof size);
    std::memcpy(block.data() + 24, &firstOffset, sizeof firstOffset);
    std::memcpy(block.data() + 40, strings.data(), std::min(bytes - 40, strings.size() * sizeof(char16_t)));
    return block;
}

// The bytes of a pass-through: their WORD count, then them.
std::vector<BYTE> Counted(const std::string& text, WORD count)
{
    std::vector<BYTE> bytes(sizeof count + text.size());
    std::memcpy(bytes.data(), &count, sizeof count);
    std::memcpy(bytes.data() + sizeof count, text.data(), text.size());
    return bytes;
}

std::vector<BYTE> Counted(const std::string& text)
{
    return Counted(text, WORD(text.size()));
}

int Escape(HDC dc, int escape, const std::vector<BYTE>& in, int outSize = 0, void* out = nullptr)
{
    return ExtEscape(dc, escape, int(in.size()), in.empty() ? nullptr : reinterpret_cast<LPCSTR>(in.data()),
                     outSize, static_cast<LPSTR>(out));
}

std::vector<BYTE> DocumentData(HDC dc)
{
    std::vector<BYTE> block(kDocumentDataSize);
    EXPECT_EQ(kDocumentDataSize, Escape(dc, 5003, {}, int(block.size()), block.data()));
    return block;
}

DWORD DwordAt(const std::vector<BYTE>& block, size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool EndsWith(const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

void Print(HDC dc, int x, int y, const char* text)
{
    EXPECT_TRUE(TextOutA(dc, x, y, text, int(std::strlen(text))));
}

class RenderModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinter);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
    }
    void TearDown() override
    {
        if (m_dc)
            DeleteDC(m_dc);
        ClosePrinter(m_printer);
    }

    HDC MakeDc(short copies = 1)
    {
        const std::vector<BYTE> devMode = DriverDevMode(copies);
        m_dc = CreateDCW(u"WINSPOOL", u"Render P", nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
        EXPECT_NE(nullptr, m_dc) << GetLastError();
        return m_dc;
    }

    // The job's PostScript once the spooler has written it to the file.
    static std::string PrintedJob(const std::string& host)
    {
        EXPECT_TRUE(qvtest::WaitFor([&] { return EndsWith(ReadAll(host), "%%EOF\n"); })) << host;
        return ReadAll(host);
    }

    static DWORD JobsQueued()
    {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(const_cast<char*>(kPrinter), &printer, nullptr))
            return DWORD(-1);
        DWORD needed = 0, count = 0;
        std::vector<BYTE> buffer(4096);
        EnumJobsA(printer, 0, 16, 1, buffer.data(), DWORD(buffer.size()), &needed, &count);
        ClosePrinter(printer);
        return count;
    }

    DriverPackage m_package{"KQDRVP5.PPD", kPpd};
    HANDLE m_printer = nullptr;
    HDC m_dc = nullptr;
};

// Each escape's answer to what it is given, the output buffer's bytes past
// what the caller gave left alone.
TEST_F(RenderModule, EscapesAnswerWithinTheirBounds)
{
    HDC dc = MakeDc();
    ASSERT_NE(nullptr, dc);
    const std::u16string strings(u"Doc\0", 4);
    const struct {
        const char* label;
        int escape;
        std::vector<BYTE> input;
        int outSize;
        int answer;
    } cases[] = {
        {"support of the version escape", QUERYESCSUPPORT, Dword(5006), 0, 1},
        {"support of the pass-through", QUERYESCSUPPORT, Dword(PASSTHROUGH), 0, 1},
        {"support of an escape it lacks", QUERYESCSUPPORT, Dword(4242), 0, 0},
        {"support asked with a short number", QUERYESCSUPPORT, {0x8E, 0x13}, 0, 0},
        {"the version into a short buffer", 5006, {}, 2, 0},
        {"the document data's size", 5003, {}, 0, kDocumentDataSize},
        {"the document data into a short buffer", 5003, {}, 16, kDocumentDataSize},
        {"a short DEVMODE", 5005, std::vector<BYTE>(kDevModeSize - 1), 0, 0},
        {"a long DEVMODE", 5005, std::vector<BYTE>(kDevModeSize + 1), 0, 0},
        {"no stored job information", 5008, {}, 0, 0},
        {"job information shorter than its header", 5007, JobInfo(39, 0, u"", 39), 0, 0},
        {"job information claiming more than given", 5007, JobInfo(49, 40, strings, 48), 0, 0},
        {"job information over 64 KB", 5007, JobInfo(65537, 0, u"", 65537), 0, 0},
        {"job information naming a string past it", 5007, JobInfo(48, 48, strings, 48), 0, 0},
        {"job information with an unended string", 5007, JobInfo(46, 40, u"Doc", 46), 0, 0},
        {"still no stored job information", 5008, {}, 0, 0},
        {"a pass-through outside a document", PASSTHROUGH, Counted("%x\n"), 0, 0},
        {"an unknown escape", 4242, Dword(1), 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> out(size_t(c.outSize) + 8, 0xCC);
        EXPECT_EQ(c.answer, Escape(dc, c.escape, c.input, c.outSize, c.outSize ? out.data() : nullptr)) << c.label;
        for (size_t i = size_t(c.outSize); i < out.size(); ++i)
            ASSERT_EQ(0xCC, out[i]) << c.label << ": byte " << i << " written";
    }
}

// The blocks the module keeps for the DC and what its switches make it.
TEST_F(RenderModule, KeepsTheDocumentDataAndTheJobInformation)
{
    HDC dc = MakeDc(3);
    ASSERT_NE(nullptr, dc);
    DWORD version = 0;
    EXPECT_EQ(1, Escape(dc, 5006, {}, sizeof version, &version));
    EXPECT_EQ(28u, version);

    std::vector<BYTE> data = DocumentData(dc);
    const auto* dm = reinterpret_cast<const DEVMODEW*>(data.data() + 4);
    EXPECT_EQ(sizeof(DEVMODEW), dm->dmSize);
    EXPECT_EQ(kDevModeSize - sizeof(DEVMODEW), dm->dmDriverExtra);
    EXPECT_EQ(3, dm->dmCopies);
    HANDLE printer = nullptr;
    std::memcpy(&printer, data.data() + 1824, sizeof printer);
    EXPECT_NE(nullptr, printer);
    EXPECT_EQ(0, data[2094]);
    EXPECT_EQ(0u, DwordAt(data, 2096 + 24 * 4));
    EXPECT_EQ(0u, DwordAt(data, 6408));

    EXPECT_EQ(1, Escape(dc, 5005, DriverDevMode(5)));
    data = DocumentData(dc);
    EXPECT_EQ(5, reinterpret_cast<const DEVMODEW*>(data.data() + 4)->dmCopies);

    DriverPackage::SetRenderSwitches("version 27\nno-simple-text\nduplex-dialog 5053\n");
    EXPECT_EQ(1, Escape(dc, 5006, {}, sizeof version, &version));
    EXPECT_EQ(27u, version);
    data = DocumentData(dc);
    EXPECT_EQ(1, data[2094]);
    EXPECT_EQ(5053u, DwordAt(data, 6408));
    DriverPackage::SetRenderSwitches("no-version-escape\n");
    EXPECT_EQ(0, Escape(dc, QUERYESCSUPPORT, Dword(5006)));
    EXPECT_EQ(0, Escape(dc, 5006, {}, sizeof version, &version));
    DriverPackage::SetRenderSwitches("");

    // Copied in, handed back whole or as far as the buffer goes.
    const std::vector<BYTE> block = JobInfo(52, 40, std::u16string(u"Doc\0out\0", 8), 56);
    EXPECT_EQ(1, Escape(dc, 5007, block));
    EXPECT_EQ(52, Escape(dc, 5008, {}));
    std::vector<BYTE> back(52);
    EXPECT_EQ(52, Escape(dc, 5008, {}, int(back.size()), back.data()));
    EXPECT_EQ(std::vector<BYTE>(block.begin(), block.begin() + 52), back);
    EXPECT_EQ(1, Escape(dc, 5007, {}));
    EXPECT_EQ(0, Escape(dc, 5008, {}));

    // The page state counts the pages sent: 0 while the first starts.
    DOCINFOW doc{sizeof doc, u"Pages", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(0u, DwordAt(DocumentData(dc), 2228));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(1u, DwordAt(DocumentData(dc), 2228));
    ASSERT_GT(EndPage(dc), 0);
    // A reset of the DC in the document carries the document on, under the
    // new DEVMODE.
    const std::vector<BYTE> reset = DriverDevMode(4);
    ASSERT_NE(nullptr, ResetDCW(dc, reinterpret_cast<const DEVMODEW*>(reset.data()))) << GetLastError();
    ASSERT_GT(StartPage(dc), 0) << GetLastError();
    data = DocumentData(dc);
    EXPECT_EQ(2u, DwordAt(data, 2228));
    EXPECT_EQ(4, reinterpret_cast<const DEVMODEW*>(data.data() + 4)->dmCopies);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);

    // Each escape is one line: its number, input size and 32-bit value.
    const std::vector<std::string> journal = DriverPackage::TakeRenderJournal();
    for (const char* line : {"5006\t0", "5003\t0", "5005\t1804\t6619218", "8\t4\t5006", "5007\t56\t52", "5007\t0"})
        EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), line)) << line;
}

// Pass-throughs land in the job in their order with what GDI drew between
// them, so a form's PaintProc holds the text drawn inside it and every
// later page draws the form; what the drawing pass draws only loads fonts.
TEST_F(RenderModule, WritesTheJobThroughTheSpoolerToTheOutputFile)
{
    HDC dc = MakeDc();
    ASSERT_NE(nullptr, dc);
    const std::string host = QvHostPath("C:\\render-job.ps");
    DOCINFOW doc{sizeof doc, u"Road", u"C:\\render-job.ps", nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(7, Escape(dc, PASSTHROUGH, Counted("%first\n%never\n", 7)));
    EXPECT_EQ(0, Escape(dc, PASSTHROUGH, Counted("%x", 3)));
    Print(dc, 100, 50, "Beforepass");
    EXPECT_EQ(1, Escape(dc, 5002, Dword(1)));
    Print(dc, 100, 100, "Fontsonly");
    EXPECT_EQ(1, Escape(dc, 5002, Dword(0)));
    const std::string form = "userdict /HlvSimpleText1 7 dict dup begin put /FormType 1 def /Matrix [1 0 0 1 0 0] def "
                             "/BBox [0 0 595 842] def /PaintProc { ";
    EXPECT_EQ(int(form.size()), Escape(dc, POSTSCRIPT_PASSTHROUGH, Counted(form)));
    Print(dc, 200, 300, "Stamped");
    EXPECT_EQ(19, Escape(dc, PASSTHROUGH, Counted("pop } def end\n%end\n")));
    Print(dc, 200, 900, "Pageone");
    ASSERT_GT(EndPage(dc), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0);
    Print(dc, 200, 900, "Pagetwo");
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();

    const std::string job = PrintedJob(host);
    ASSERT_EQ(0u, job.find("%!PS-Adobe-3.0\n")) << job.substr(0, 200);
    size_t at = 0;
    for (const char* mark : {"%%Pages: (atend)", "%%Page: 1 1", "%first\n", "Beforepass",
                             "userdict /HlvSimpleText1 7 dict", "Stamped", "pop } def end\n%end", "Pageone",
                             "userdict /HlvSimpleText1 known { HlvSimpleText1 execform } if", "%%Page: 2 2",
                             "Pagetwo", "userdict /HlvSimpleText1 known { HlvSimpleText1 execform } if",
                             "%%Trailer", "%%Pages: 2", "%%EOF"}) {
        const size_t found = job.find(mark, at);
        ASSERT_NE(std::string::npos, found) << "\"" << mark << "\" after byte " << at;
        at = found + 1;
    }
    EXPECT_EQ(std::string::npos, job.find("%never")) << "the count is believed, not the bytes";
    EXPECT_EQ(std::string::npos, job.find("Fontsonly"));
    EXPECT_EQ(std::string::npos, job.find("HlvSimpleText2 known"));

    // Ghostscript reads it and prints the stamp on both pages.
    const std::string text = host + ".txt";
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=" + text + " " +
                                host + " >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << job;
    const std::string pages = ReadAll(text);
    const size_t first = pages.find("Stamped");
    ASSERT_NE(std::string::npos, first) << pages;
    EXPECT_NE(std::string::npos, pages.find("Stamped", first + 1)) << pages;
    EXPECT_NE(std::string::npos, pages.find("Pagetwo")) << pages;
}

// The cancel bit of the DEVMODE the driver hands over ends the job: the
// page is not sent, the spooler drops the job, nothing reaches the file.
TEST_F(RenderModule, DropsTheJobTheDevModeCancels)
{
    HDC dc = MakeDc();
    ASSERT_NE(nullptr, dc);
    const std::string host = QvHostPath("C:\\cancelled.ps");
    DOCINFOW doc{sizeof doc, u"Cancelled", u"C:\\cancelled.ps", nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(8, Escape(dc, PASSTHROUGH, Counted("%before\n")));
    EXPECT_EQ(1, Escape(dc, 5005, DriverDevMode(1, true)));
    EXPECT_EQ(0, Escape(dc, PASSTHROUGH, Counted("%after\n")));
    EXPECT_LE(EndPage(dc), 0);
    EXPECT_EQ(DWORD(ERROR_CANCELLED), GetLastError());
    EXPECT_LE(EndDoc(dc), 0);
    EXPECT_TRUE(qvtest::WaitFor([&] { return JobsQueued() == 0; }));
    EXPECT_FALSE(std::filesystem::exists(host));
}

// The status window and the toner monitor run from the driver directory,
// as the driver's command line names them, and record their arguments.
TEST_F(RenderModule, InstallsTheProgramsTheDriverStarts)
{
    const struct {
        const char* program;
        std::vector<std::string> (*take)();
    } programs[] = {{"KQstat.exe", &DriverPackage::TakeStatusJournal},
                    {"KQTONER.EXE", &DriverPackage::TakeTonerJournal}};
    for (const auto& p : programs) {
        std::string line = DriverPackage::DriverFile(p.program) + " Render P;LPT1:;PP;";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &started))
            << p.program << ": " << GetLastError();
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(started.hProcess, 20000)) << p.program;
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        const std::vector<std::string> runs = p.take();
        ASSERT_EQ(1u, runs.size()) << p.program;
        EXPECT_NE(std::string::npos, runs[0].find("\tRender\tP;LPT1:;PP;")) << runs[0];
    }
}

// The EDF utility is there only once placed, and then found as the driver
// looks for it: loaded as data beside the interface module.
TEST_F(RenderModule, PlacesTheEdfUtilityOnlyWhenAsked)
{
    const std::string path = DriverPackage::DriverFile("KQDRVED.DLL");
    EXPECT_EQ(nullptr, LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
    HMODULE found = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(nullptr, found) << GetLastError();
    if (found)
        FreeLibrary(found);
}

} // namespace
