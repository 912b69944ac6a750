// A printer whose driver is a printer-driver module: its DCs, documents,
// pages and escapes go to the module's entries in the order Windows printer
// drivers get them, the module writes the job from the PostScript GDI
// renders for each page, and any other driver file leaves the printing to
// GDI.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/WinDdi.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/WaitFor.h"

namespace {

const char kModuleName[] = "qvtestdrv.so";
const char kPrinter[] = "Driven";

// A file that cannot be opened reads as an empty string. A log the module never wrote therefore
// compares equal to "".
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& content)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete for whoever opens it next.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Gets the text back out of a PostScript job by having Ghostscript's text device write it to a
// pipe. The result is empty if the command cannot be started, so a search in it then fails the
// test.
std::string TextOfJob(const std::string& path)
{
    std::string out;
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + path + "'";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Counts occurrences that do not overlap, since the search resumes behind each match: "aa" is
// found twice in "aaaa". The part must not be empty, or the position would never advance.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A DEVMODE of either form with four private bytes after its public part.
template <typename DevMode>
struct TDevModeWithPrivate {
    // A BYTE array needs no alignment padding, so the private bytes begin exactly dmSize bytes
    // into the block, where a driver looks for them.
    DevMode dm;
    BYTE extra[4];
};

template <typename DevMode>
TDevModeWithPrivate<DevMode> MakeDevMode(short copies, short orientation = DMORIENT_PORTRAIT)
{
    // Everything not set below is zero. The form name is thus empty, which the module's log shows
    // as "form=" with nothing behind it.
    TDevModeWithPrivate<DevMode> devMode{};
    devMode.dm.dmSize = sizeof(DevMode);
    devMode.dm.dmDriverExtra = sizeof devMode.extra;
    devMode.dm.dmFields = DM_COPIES | DM_ORIENTATION;
    devMode.dm.dmCopies = copies;
    devMode.dm.dmOrientation = orientation;
    const BYTE extra[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::memcpy(devMode.extra, extra, sizeof extra);
    return devMode;
}

// A fresh machine with the printer "Driven" on the FILE: port, its driver's
// file being the driver file given (the test module unless told otherwise),
// and the module's log.
class PrinterDriverDC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The module runs inside this process and learns where to write through the environment,
        // so the variable has to be set before a test makes its first DC.
        m_log = QvMachineDir() + "/driver.log";
        ::setenv("QV_TEST_DRIVER_LOG", m_log.c_str(), 1);
    }
    // Environment variables outlast a test in the same process. Every switch a test may have set
    // for the modules is cleared here, so the next one starts without them.
    void TearDown() override
    {
        ::unsetenv("QV_TEST_DRIVER_LOG");
        ::unsetenv("QV_TEST_UI_FILTER");
        ::unsetenv("QV_TEST_UI_COVER");
        ::unsetenv("QV_TEST_DRIVER_FONTS");
        ::unsetenv("QV_TEST_DRIVER_TAKE_IN_SEND");
        ::unsetenv("QV_TEST_UI_DEVMODE");
        ::unsetenv("QV_TEST_UI_FAIL");
        ::unsetenv("QV_TEST_UI_OUTPUT");
    }

    // The driver's file given by its bytes; the module's own by default. The
    // user-interface module is a placeholder unless given.
    void InstallPrinter(const std::string* driverFile = nullptr, const std::string* uiFile = nullptr)
    {
        // The order matters: the files are first put into the driver directory, then the driver is
        // registered from them, then a printer is added that names the driver. The assertions
        // return from this helper only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
        // stop as well.
        char directory[MAX_PATH] = {};
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(directory),
                                               sizeof directory, &needed));
        const std::string folder = QvHostPath(directory);
        WriteAll(folder + "/" + kModuleName, driverFile ? *driverFile : ReadAll(QV_TEST_PRINTER_DRIVER));
        WriteAll(folder + "/qvtestdrv.ppd", "*PPD-Adobe: \"4.3\"\n");
        WriteAll(folder + "/qvtestui.so", uiFile ? *uiFile : "not loaded here\n");
        DRIVER_INFO_3A driver{};
        driver.cVersion = 3;
        driver.pName = const_cast<char*>("QV Seam Driver");
        driver.pDriverPath = const_cast<char*>(kModuleName);
        driver.pDataFile = const_cast<char*>("qvtestdrv.ppd");
        driver.pConfigFile = const_cast<char*>("qvtestui.so");
        // The list of dependent files is a run of strings closed by an empty one. This literal is
        // two zero bytes, an empty list.
        driver.pDependentFiles = const_cast<char*>("\0");
        driver.pDefaultDataType = const_cast<char*>("RAW");
        ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) << GetLastError();
        // Registering a version 3 driver puts its files in the directory's subfolder "3". The
        // tests check for these copies in the process, not for the ones written above.
        m_installed = QvHostPath((std::string(directory) + "\\3\\" + kModuleName).c_str());
        m_installedUi = QvHostPath((std::string(directory) + "\\3\\qvtestui.so").c_str());
        PRINTER_INFO_2A info{};
        info.pPrinterName = const_cast<char*>(kPrinter);
        // The FILE: port has no destination of its own. The output file named in DOCINFO decides
        // where the job goes, and the tests read it there.
        info.pPortName = const_cast<char*>("FILE:");
        info.pDriverName = const_cast<char*>("QV Seam Driver");
        HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, printer) << GetLastError();
        ClosePrinter(printer);
    }

    std::string Log() const { return ReadAll(m_log); }

    // Whether the installed module (or user-interface module) is still
    // mapped in the process.
    static bool Mapped(const std::string& path)
    {
        // RTLD_NOLOAD gives a handle only if the file is already mapped and never loads it. A
        // handle gained this way adds a reference, which dlclose gives back, so asking does not
        // keep the module in memory.
        void* mapped = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (mapped)
            ::dlclose(mapped);
        return mapped != nullptr;
    }
    bool ModuleMapped() const { return Mapped(m_installed); }

    // The job the FILE: port wrote to the output file, once it ends as given.
    static std::string Job(const char* output, const std::string& ending)
    {
        const std::string host = QvHostPath(output);
        // The spooler writes the file in its own time, so the helper polls until the ending is
        // there. On a timeout the failure is recorded and the path is returned all the same.
        EXPECT_TRUE(qvtest::WaitFor([&] {
            const std::string job = ReadAll(host);
            return job.size() >= ending.size() && job.compare(job.size() - ending.size(), ending.size(), ending) == 0;
        })) << host;
        return host;
    }

    // The spooler takes an aborted job out of its queue in its own time.
    static DWORD JobsQueued()
    {
        HANDLE printer = NULL;
        if (!OpenPrinterA(kPrinter, &printer, nullptr))
            return DWORD(-1);
        DWORD needed = 0, count = 0;
        std::vector<BYTE> buffer(4096);
        EnumJobsA(printer, 0, 16, 1, buffer.data(), DWORD(buffer.size()), &needed, &count);
        ClosePrinter(printer);
        return count;
    }

    // Prints one complete page, from StartPage to EndPage, with a line of text one inch from the
    // left and the top. The position counts on MM_TEXT, where one unit is one device pixel.
    static void PrintLine(HDC dc, const char* text)
    {
        ASSERT_GT(StartPage(dc), 0) << GetLastError();
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        LOGFONTA logical{};
        // A negative height asks for the character height without internal leading. Fourteen
        // points at 600 dots per inch would be 14 * 600 / 72, rounded to 117 pixels.
        logical.lfHeight = -MulDiv(14, dpi, 72);
        std::strcpy(logical.lfFaceName, "Arial");
        HFONT font = CreateFontIndirectA(&logical);
        HGDIOBJ old = SelectObject(dc, font);
        EXPECT_TRUE(TextOutA(dc, dpi, dpi, text, int(std::strlen(text))));
        SelectObject(dc, old);
        DeleteObject(font);
        ASSERT_GT(EndPage(dc), 0) << GetLastError();
    }

    std::string m_log;
    std::string m_installed;
    std::string m_installedUi;
};

int CALLBACK CountFont(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    // A zero would end the enumeration at the first font.
    return 1;
}

int CALLBACK RecordFont(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM param)
{
    // The LPARAM carries the address of the caller's vector, so its type must match the one
    // DeviceFonts passes in.
    reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(param)->emplace_back(font->lfFaceName, type);
    return 1;
}

// The DC's fonts: the device's faces, and how many there are in all.
std::pair<std::vector<std::string>, size_t> DeviceFonts(HDC dc)
{
    LOGFONTA all{};
    // With the default character set and an empty face name, the enumeration goes over all fonts
    // of the DC.
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<std::pair<std::string, DWORD>> fonts;
    // The enumeration returns its callback's last answer. A 1 therefore also shows that the
    // callback ran to the end.
    EXPECT_EQ(1, EnumFontFamiliesExA(dc, &all, RecordFont, reinterpret_cast<LPARAM>(&fonts), 0));
    std::vector<std::string> device;
    for (const auto& [face, type] : fonts)
        if (type == DEVICE_FONTTYPE)
            device.push_back(face);
    return {device, fonts.size()};
}

// Takes the count from a memory DC, which has no printer behind it. Tests use it as the base to
// which a module's device fonts are added.
size_t HostFontCount()
{
    HDC memory = CreateCompatibleDC(NULL);
    const size_t count = DeviceFonts(memory).second;
    DeleteDC(memory);
    return count;
}

// The driver names a printer DC is made with: the spooler's, none, the
// PostScript driver's old name or the base name of the printer's
// user-interface file, in any case; any other is refused.
TEST_F(PrinterDriverDC, IsMadeWithTheNamesOfThePrintersDriver)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    // The user-interface file counts by its base name alone: "qvtestui" matches in either case,
    // while "qvtestui.so" with its extension is refused like a foreign name.
    const struct {
        const char* driver;
        bool made;
    } cases[] = {{"WINSPOOL", true}, {nullptr, true}, {"qvtestui", true}, {"QVTESTUI", true},
                 {"PS5UI", true},     {"qvtestui.so", false}, {"OTHER", false}};
    for (const auto& c : cases) {
        SetLastError(0);
        HDC dc = CreateICA(c.driver, kPrinter, NULL, NULL);
        EXPECT_EQ(c.made, dc != nullptr) << (c.driver ? c.driver : "none");
        if (!dc) {
            EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), GetLastError()) << c.driver;
            continue;
        }
        // Its fonts are the host's.
        LOGFONTA all{};
        all.lfCharSet = DEFAULT_CHARSET;
        int fonts = 0;
        EnumFontFamiliesExA(dc, &all, CountFont, reinterpret_cast<LPARAM>(&fonts), 0);
        EXPECT_GT(fonts, 0);
        DeleteDC(dc);
    }
    // The driver name is acceptable here, so the failure comes from the printer's name and carries
    // a different error than the refusals above.
    EXPECT_EQ(nullptr, CreateICA("PS5UI", "No Such Printer", NULL, NULL));
    EXPECT_EQ(DWORD(ERROR_INVALID_PRINTER_NAME), GetLastError());
}

// Follows one document through a change of orientation between its pages. The reset replaces the
// module's PDEV and surface while the job goes on, so the log, the DC's state and the finished
// file are all checked.
TEST_F(PrinterDriverDC, TwoPagesAndAResetGoThroughTheModuleInOrder)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    auto first = MakeDevMode<DEVMODEA>(2);
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, &first.dm);
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOA doc{sizeof(DOCINFOA), "Seam job", "C:\\seam.ps", NULL, 0};
    const int id = StartDocA(dc, &doc);
    ASSERT_GT(id, 0) << GetLastError();
    PrintLine(dc, "Seam page one");
    const int portraitWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    auto turned = MakeDevMode<DEVMODEA>(1, DMORIENT_LANDSCAPE);
    // A mapping mode and a saved state are put in place only so that the reset has something to
    // wipe out.
    SetMapMode(dc, MM_LOMETRIC);
    EXPECT_GT(SaveDC(dc), 0);
    EXPECT_EQ(dc, ResetDCA(dc, &turned.dm)) << GetLastError();
    // The page is turned, so the old width has to appear as the new height.
    EXPECT_EQ(portraitWidth, GetDeviceCaps(dc, PHYSICALHEIGHT)) << "the caps follow the new DEVMODE";
    EXPECT_EQ(MM_TEXT, GetMapMode(dc)) << "the attributes are reset";
    EXPECT_FALSE(RestoreDC(dc, -1)) << "no saved state outlives the reset";
    PrintLine(dc, "Seam page two");
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_TRUE(ModuleMapped());
    EXPECT_TRUE(DeleteDC(dc));

    const std::string n = std::to_string(id);
    // The second PDEV is enabled and completed before the first is given up, and ResetPDEV stands
    // between them to carry things over. StartDoc then comes again with no name and job 0 for the
    // new surface, with no EndDoc before it. The page number goes on to 2. The size is 220
    // although the caller passed the A form, since the module gets the wide DEVMODE.
    EXPECT_EQ("EnableDriver 1\n"
              "EnablePDEV 1 Driven size=220 copies=2 form= private=DEADBEEF\nCompletePDEV 1\nEnableSurface 1\n"
              "StartDoc 1 Seam job " + n + "\nStartPage 1\nSendPage 1 1\n"
              "EnablePDEV 2 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 2\nResetPDEV 1 2\n"
              "DisableSurface 1\nDisablePDEV 1\nEnableSurface 2\nStartDoc 2 NULL 0\n"
              "StartPage 2\nSendPage 2 2\nEndDoc 2 0\n"
              "DisableSurface 2\nDisablePDEV 2\nDisableDriver\n",
              Log());
    EXPECT_FALSE(ModuleMapped()) << "DeleteDC frees the module";

    const std::string path = Job("C:\\seam.ps", "restore showpage\n%%EOF\n");
    const std::string job = ReadAll(path);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(0u, job.rfind("%!PS-Adobe-3.0\n%%Title: Seam job\n", 0)) << job.substr(0, 200);
    // The job's own header lacks the EPSF part, so only the embedded pages are counted.
    EXPECT_EQ(2u, Count(job, "%!PS-Adobe-3.0 EPSF-3.0\n")) << "one encapsulated page per page";
    EXPECT_NE(std::string::npos, job.find("%%Page: 2 2\n"));
    const std::string text = TextOfJob(path);
    const size_t one = text.find("Seam page one"), two = text.find("Seam page two");
    EXPECT_NE(std::string::npos, one) << text;
    EXPECT_NE(std::string::npos, two) << text;
    EXPECT_LT(one, two);
}

TEST_F(PrinterDriverDC, WideFormsKeepThePrivatePartAndTheName)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    auto devMode = MakeDevMode<DEVMODEW>(3);
    const std::u16string form = u"Lettre";
    // The block was zeroed when made, so the copied six characters are followed by a terminator.
    std::memcpy(devMode.dm.dmFormName, form.data(), form.size() * sizeof(WCHAR));
    // One private byte is changed, which has to show in the log as 01ADBEEF. The same block serves
    // the reset below, so both PDEVs must show it.
    devMode.extra[0] = 0x01;
    HDC dc = CreateDCW(reinterpret_cast<LPCWSTR>(u"WINSPOOL"), reinterpret_cast<LPCWSTR>(u"Driven"), NULL,
                       &devMode.dm);
    ASSERT_NE(nullptr, dc) << GetLastError();
    const std::u16string name = u"Brief über";
    const std::u16string output = u"C:\\wide.ps";
    DOCINFOW doc{sizeof(DOCINFOW), reinterpret_cast<LPCWSTR>(name.c_str()), reinterpret_cast<LPCWSTR>(output.c_str()),
                 nullptr, 0};
    const int id = StartDocW(dc, &doc);
    ASSERT_GT(id, 0) << GetLastError();
    const int portraitWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    devMode.dm.dmCopies = 4;
    devMode.dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_EQ(dc, ResetDCW(dc, &devMode.dm)) << GetLastError();
    EXPECT_EQ(portraitWidth, GetDeviceCaps(dc, PHYSICALHEIGHT)) << "the caps follow the wide DEVMODE";
    // No page was started, so the log goes from the second StartDoc straight to EndDoc, whose last
    // number is 1 here and 0 for a document that ended normally.
    EXPECT_EQ(1, AbortDoc(dc));
    EXPECT_TRUE(qvtest::WaitFor([] { return JobsQueued() == 0; })) << "an aborted job leaves the queue";
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ("EnableDriver 1\n"
              "EnablePDEV 1 Driven size=220 copies=3 form=Lettre private=01ADBEEF\nCompletePDEV 1\nEnableSurface 1\n"
              "StartDoc 1 Brief über " + std::to_string(id) + "\n"
              "EnablePDEV 2 Driven size=220 copies=4 form=Lettre private=01ADBEEF\nCompletePDEV 2\nResetPDEV 1 2\n"
              "DisableSurface 1\nDisablePDEV 1\nEnableSurface 2\nStartDoc 2 NULL 0\n"
              "EndDoc 2 1\nDisableSurface 2\nDisablePDEV 2\nDisableDriver\n",
              Log());
}

TEST_F(PrinterDriverDC, DeleteDCAbortsAnOpenDocumentAndOneEnableServesTwoDCs)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    // Both DCs are made before either is deleted, so the second finds the module enabled already
    // and gets PDEV 2 without another EnableDriver.
    HDC first = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    HDC second = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, first) << GetLastError();
    ASSERT_NE(nullptr, second) << GetLastError();
    DOCINFOA doc{sizeof(DOCINFOA), "Left open", "C:\\open.ps", NULL, 0};
    ASSERT_GT(StartDocA(second, &doc), 0) << GetLastError();
    ASSERT_GT(StartPage(second), 0);
    // Deleting the DC with a page open has to end the document as aborted. The log checked below
    // goes from StartPage to EndDoc 2 1 with no SendPage, so the unfinished page is not delivered.
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(ModuleMapped()) << "the first DC holds the module";
    EXPECT_TRUE(qvtest::WaitFor([] { return JobsQueued() == 0; }));
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_FALSE(ModuleMapped());
    const std::string log = Log();
    EXPECT_EQ(1u, Count(log, "EnableDriver")) << log;
    // The module is disabled only after the PDEV of the last DC has gone.
    EXPECT_NE(std::string::npos, log.find("StartPage 2\nEndDoc 2 1\nDisableSurface 2\nDisablePDEV 2\n"
                                          "DisableSurface 1\nDisablePDEV 1\nDisableDriver\n"))
        << log;
}

// ExtEscape's bytes go to the module counted, zeros inside them included,
// and its answer and output come back as the module gave them.
struct EscapeCase {
    int escape;
    std::string input;
    int inputSize;
    int outputSize;
    int result;
    std::string output;   // the caller's 4-byte buffer after the call, '.' untouched
    std::string logLine;  // empty when the module is not called
};

// Checks the byte counts on both sides of ExtEscape by comparing what the module logged, what it
// returned and what the caller's buffer holds. The log lines give the PDEV, the escape, the input
// in hexadecimal and the output size.
TEST_F(PrinterDriverDC, ExtEscapeReachesTheModuleWithCountedBytes)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    // The expected result is 1000 plus the input's length, so five bytes give 1005. The query's
    // input 13 10 00 00 is 4115 with its low byte first. A negative input size is refused before
    // the module is reached, so no log line is expected. The first literal is split so that the
    // letter a is not read as part of the hexadecimal escape.
    const EscapeCase cases[] = {
        {.escape = 4115, .input = std::string("\x03\x00" "a\0c", 5), .inputSize = 5, .outputSize = 0,
         .result = 1005, .output = "....", .logLine = "Escape 1 4115 0300610063 0"},
        {.escape = QUERYESCSUPPORT, .input = std::string("\x13\x10\x00\x00", 4), .inputSize = 4, .outputSize = 2,
         .result = 1004, .output = std::string("\x00\x00..", 4), .logLine = "Escape 1 8 13100000 2"},
        {.escape = 4117, .input = "", .inputSize = 0, .outputSize = 4, .result = 1000, .output = "....",
         .logLine = "Escape 1 4117  4"},
        {.escape = 4115, .input = "ab", .inputSize = -1, .outputSize = 0, .result = SP_ERROR, .output = "....",
         .logLine = ""},
    };
    for (const EscapeCase& c : cases) {
        ::truncate(m_log.c_str(), 0);
        // The buffer is filled with dots so that bytes nobody wrote can be told from zeros the
        // module wrote.
        char output[4] = {'.', '.', '.', '.'};
        EXPECT_EQ(c.result, ExtEscape(dc, c.escape, c.inputSize, c.input.data(), c.outputSize, output))
            << c.escape;
        EXPECT_EQ(c.output, std::string(output, 4)) << c.escape;
        EXPECT_EQ(c.logLine.empty() ? "" : c.logLine + "\n", Log()) << c.escape;
    }
    EXPECT_TRUE(DeleteDC(dc));
}

// The abort procedure is passed nothing a test could use to find its own data, so the count and
// the answer are globals. A test has to set them before use and leave the answer TRUE for the
// next.
int g_abortCalls = 0;
BOOL g_abortGoesOn = TRUE;
BOOL CALLBACK CountingAbort(HDC, int)
{
    ++g_abortCalls;
    return g_abortGoesOn;
}

// Escape, given no output size, hands the module DOWNLOADFACE's 16-bit
// output and no output for the others; the abort procedure runs before
// each escape the module is handed, and one that answers FALSE aborts the
// document before the module sees the escape.
TEST_F(PrinterDriverDC, EscapeHandsFixedOutputsAndAsksTheAbortProcedureFirst)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    ASSERT_EQ(1, SetAbortProc(dc, CountingAbort));
    DOCINFOA doc{sizeof(DOCINFOA), "Escapes", "C:\\escapes.ps", NULL, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0) << GetLastError();
    // DOWNLOADFACE is logged with an output size of 2 and the passthrough with 0, though Escape
    // has no argument for it. With empty input the two bytes are offered but stay untouched.
    const struct {
        int escape;
        std::string input;
        int result;
        std::string output;   // the caller's 4 bytes after the call, '.' untouched
        std::string logLine;
    } cases[] = {
        {DOWNLOADFACE, std::string("\x01\x02", 2), 1002, std::string("\x02\x01..", 4), "Escape 1 514 0102 2"},
        {DOWNLOADFACE, "", 1000, "....", "Escape 1 514  2"},
        {POSTSCRIPT_PASSTHROUGH, std::string("\x01\x00z", 3), 1003, "....", "Escape 1 4115 01007A 0"},
    };
    g_abortGoesOn = TRUE;
    // The count is cleared after StartDoc, so calls made while the document started do not matter
    // and three escapes must give exactly three.
    g_abortCalls = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logLine);
        ::truncate(m_log.c_str(), 0);
        char output[4] = {'.', '.', '.', '.'};
        EXPECT_EQ(c.result, Escape(dc, c.escape, int(c.input.size()), c.input.data(), output));
        EXPECT_EQ(c.output, std::string(output, 4));
        EXPECT_EQ(c.logLine + "\n", Log());
    }
    EXPECT_EQ(3, g_abortCalls);

    g_abortGoesOn = FALSE;
    ::truncate(m_log.c_str(), 0);
    // The procedure is asked a fourth time and answers FALSE. The escape fails, and the EndDoc
    // below finds no document left to end.
    EXPECT_EQ(SP_ERROR, ExtEscape(dc, POSTSCRIPT_PASSTHROUGH, 3, "\x01\x00z", 0, nullptr));
    EXPECT_EQ(4, g_abortCalls);
    // Only the absence of an escape line is checked, not an empty log, as the abort itself may
    // have written lines for the document's end.
    EXPECT_EQ(std::string::npos, Log().find("Escape ")) << Log();
    EXPECT_EQ(SP_ERROR, EndDoc(dc)) << "the document was aborted";
    g_abortGoesOn = TRUE;
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(PrinterDriverDC, RefusalsOfTheModuleFailTheCall)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    // No PDEV: no DC, and the module goes again.
    auto refused = MakeDevMode<DEVMODEA>(99);
    // Ninety-nine copies is the request the test module turns down. The log then holds no
    // CompletePDEV, and DisableDriver follows at once.
    EXPECT_EQ(nullptr, CreateDCA("WINSPOOL", kPrinter, NULL, &refused.dm));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_FALSE(ModuleMapped());
    EXPECT_NE(std::string::npos, Log().find("EnablePDEV 1 Driven size=220 copies=99 form= private=DEADBEEF\n"
                                            "DisableDriver\n"));

    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    // A document the module does not start leaves no job behind.
    DOCINFOA doc{sizeof(DOCINFOA), "refused", "C:\\refused.ps", NULL, 0};
    // The module refuses this document after the spooler may have been given it, so the queue is
    // watched until it is empty.
    EXPECT_EQ(SP_ERROR, StartDocA(dc, &doc));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(qvtest::WaitFor([] { return JobsQueued() == 0; }));
    // A refused reset keeps the DC as it was.
    const int width = GetDeviceCaps(dc, PHYSICALWIDTH);
    auto turned = MakeDevMode<DEVMODEA>(99, DMORIENT_LANDSCAPE);
    ::truncate(m_log.c_str(), 0);
    // The module is asked for a second PDEV and refuses, so the first must stay in place with the
    // old page size.
    EXPECT_EQ(nullptr, ResetDCA(dc, &turned.dm));
    EXPECT_EQ(width, GetDeviceCaps(dc, PHYSICALWIDTH));
    // A missing DEVMODE is refused without asking the module, which is why the log below has one
    // EnablePDEV line and not two.
    EXPECT_EQ(nullptr, ResetDCA(dc, nullptr));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_TRUE(DeleteDC(dc));
    // The log was emptied just before the resets. PDEV 1 is taken down only by DeleteDC, which
    // shows that the failed reset left it alone.
    EXPECT_EQ("EnablePDEV 2 Driven size=220 copies=99 form= private=DEADBEEF\n"
              "DisableSurface 1\nDisablePDEV 1\nDisableDriver\n",
              Log());
}

// The page's PostScript is there for the module while GDI sends the page,
// and for no one else.
TEST_F(PrinterDriverDC, PagePostScriptOnlyWhileAPageIsSent)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOA doc{sizeof(DOCINFOA), "Outside", "C:\\outside.ps", NULL, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0) << GetLastError();
    ASSERT_GT(StartPage(dc), 0);
    // This surface names the right DC, and a page is open on it. The call must still fail, because
    // that page is not being sent.
    SURFOBJ ofTheDC{};
    ofTheDC.hdev = dc;
    SURFOBJ ofNone{};
    char buffer[16];
    // A value the call would hardly produce by itself. Finding 7 afterwards shows that a failing
    // call leaves the size alone.
    DWORD needed = 7;
    for (SURFOBJ* surface : {&ofTheDC, &ofNone, static_cast<SURFOBJ*>(nullptr)}) {
        EXPECT_FALSE(QvGetPagePostScript(surface, buffer, sizeof buffer, &needed));
        EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
        EXPECT_EQ(7u, needed);
    }
    EXPECT_EQ(1, AbortDoc(dc));
    EXPECT_TRUE(DeleteDC(dc));
}

// A driver file that is no module (a placeholder of text, or none at all)
// leaves the printing to GDI's own PostScript.
struct DriverFileCase {
    const char* label;
    bool present;
    std::string content;
};

// GoogleTest finds this overload by the argument's type and prints the label in its messages,
// where it would otherwise dump the structure's bytes.
void PrintTo(const DriverFileCase& c, std::ostream* out)
{
    *out << c.label;
}

class PrinterDriverFile : public PrinterDriverDC, public ::testing::WithParamInterface<DriverFileCase> {};

TEST_P(PrinterDriverFile, KeepsGdisOwnPostScript)
{
    const DriverFileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(InstallPrinter(&c.content));
    if (!c.present) {
        // The driver is registered first and its installed copy removed afterwards, so the printer
        // still names a driver whose file is gone.
        ASSERT_EQ(0, std::remove(m_installed.c_str()));
    }
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOA doc{sizeof(DOCINFOA), "By GDI", "C:\\gdi.ps", NULL, 0};
    const auto [device, fonts] = DeviceFonts(dc);
    // The message is evaluated only when the check fails, that is when the list has an element, so
    // front() is not called on an empty one.
    EXPECT_TRUE(device.empty()) << device.front();
    EXPECT_EQ(HostFontCount(), fonts);
    ASSERT_GT(StartDocA(dc, &doc), 0) << GetLastError();
    PrintLine(dc, "Drawn by GDI");
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_TRUE(DeleteDC(dc));
    const std::string job = ReadAll(Job("C:\\gdi.ps", "%%EOF\n"));
    EXPECT_NE(std::string::npos, job.find("%%Creator: cairo")) << job.substr(0, 200);
    // An empty log shows that no entry of the test module ran, and the job's creator line above
    // names the library GDI renders with.
    EXPECT_EQ("", Log());
}

// The labels become parts of the test names, which may hold only letters, digits and underscores,
// so a new label must be a single plain word.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterDriverFile,
                         ::testing::Values(DriverFileCase{"text", true, "a placeholder, not a module\n"},
                                           DriverFileCase{"missing", false, ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// The module's device fonts beside the host's, each face once, as far as its
// records are IFIMETRICS with their face names inside.
TEST_F(PrinterDriverDC, ReportsTheModulesDeviceFontsOnce)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    const size_t host = HostFontCount();
    // Faces are compared without regard to case, so "SEAM ALPHA" is dropped as a repeat of the
    // first. In the last case the "!" stands for a record that is not usable: the list ends there,
    // and "Seam Beta" behind it is not reported.
    const struct {
        const char* fonts;
        std::vector<std::string> device;
    } cases[] = {{"", {}},
                 {"Seam Alpha,Seam Beta,SEAM ALPHA", {"Seam Alpha", "Seam Beta"}},
                 {"Seam Alpha,!,Seam Beta", {"Seam Alpha"}}};
    for (const auto& c : cases) {
        ::setenv("QV_TEST_DRIVER_FONTS", c.fonts, 1);
        // A new context is made for each case after the variable has been set, so no list of fonts
        // carries over from the round before.
        HDC dc = CreateICA("WINSPOOL", kPrinter, NULL, NULL);
        ASSERT_NE(nullptr, dc) << GetLastError();
        const auto [device, fonts] = DeviceFonts(dc);
        EXPECT_EQ(c.device, device) << c.fonts;
        EXPECT_EQ(host + c.device.size(), fonts) << c.fonts;
        DeleteDC(dc);
    }
}

int CALLBACK RecordFontW(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param)
{
    // The wide face name is turned into UTF-8 so that the wide and narrow tests can collect the
    // same kind of pair.
    reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(param)->emplace_back(QvUtf8(font->lfFaceName),
                                                                                       type);
    return 1;
}

// A wide information context of the printer, with and without a DEVMODE:
// the module's device fonts by their wide names and font type, the caps of
// the DEVMODE given; the names the A form refuses, refused.
TEST_F(PrinterDriverDC, AWideInformationContextHasThePrintersFontsAndCaps)
{
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    ::setenv("QV_TEST_DRIVER_FONTS", "Seam Alpha", 1);
    auto portrait = MakeDevMode<DEVMODEW>(1);
    auto landscape = MakeDevMode<DEVMODEW>(1, DMORIENT_LANDSCAPE);
    const struct {
        const char16_t* driver;
        const char16_t* device;
        const DEVMODEW* devMode;
        bool made;
        DWORD error;
        bool wide;              // the DC is wider than high
    } cases[] = {
        {u"WINSPOOL", u"Driven", nullptr, true, 0, false},
        {u"winspool", u"Driven", &portrait.dm, true, 0, false},
        {u"WINSPOOL", u"Driven", &landscape.dm, true, 0, true},
        {u"WINSPOOL", u"No Such Printer", nullptr, false, ERROR_INVALID_PRINTER_NAME, false},
        {u"OTHER", u"Driven", nullptr, false, ERROR_INVALID_PARAMETER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QvUtf8(c.driver) + " " + QvUtf8(c.device) + (c.devMode ? " with a DEVMODE" : ""));
        SetLastError(0);
        HDC dc = CreateICW(c.driver, c.device, nullptr, c.devMode);
        EXPECT_EQ(c.made, dc != nullptr);
        if (!dc) {
            EXPECT_EQ(c.error, GetLastError());
            continue;
        }
        EXPECT_EQ(c.wide, GetDeviceCaps(dc, PHYSICALWIDTH) > GetDeviceCaps(dc, PHYSICALHEIGHT));
        LOGFONTW all{};
        all.lfCharSet = DEFAULT_CHARSET;
        std::vector<std::pair<std::string, DWORD>> fonts;
        EXPECT_EQ(1, EnumFontFamiliesExW(dc, &all, RecordFontW, reinterpret_cast<LPARAM>(&fonts), 0));
        std::vector<std::string> device;
        bool trueType = false;
        for (const auto& [face, type] : fonts) {
            if (type == DEVICE_FONTTYPE)
                device.push_back(face);
            trueType = trueType || type == TRUETYPE_FONTTYPE;
        }
        EXPECT_EQ(std::vector<std::string>{"Seam Alpha"}, device);
        // One outline font is enough, since the set of fonts on the host is not known to the test.
        EXPECT_TRUE(trueType) << "the host's outline fonts beside the device's";
        DeleteDC(dc);
    }
}

// The events of the driver's user-interface module among the module's
// entries, as the module's answer to the query picks them.
struct EventCase {
    const char* label;
    const char* filter;  // null: the module does not answer
    bool coverPage;      // the module adds a page at the end of the document
    const char* log;     // with # for the job id
    int pages;
};

void PrintTo(const EventCase& c, std::ostream* out)
{
    *out << c.label;
}

class PrinterDriverEvents : public PrinterDriverDC, public ::testing::WithParamInterface<EventCase> {};

// Runs the same script for every case: one page, a passthrough escape, a reset to landscape and
// the end of the document. Only the user-interface module's settings differ, so differences
// between the expected logs come from the filter and the added page.
TEST_P(PrinterDriverEvents, ReachTheUserInterfaceModuleWhereWindowsSendsThem)
{
    const EventCase& c = GetParam();
    // The variable is left unset for a null filter. The module then gives no answer to the query,
    // and every event is sent to it.
    if (c.filter)
        ::setenv("QV_TEST_UI_FILTER", c.filter, 1);
    if (c.coverPage)
        ::setenv("QV_TEST_UI_COVER", "1", 1);
    const std::string ui = ReadAll(QV_TEST_DRIVER_EVENTS);
    ASSERT_NO_FATAL_FAILURE(InstallPrinter(nullptr, &ui));
    auto first = MakeDevMode<DEVMODEA>(1);
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, &first.dm);
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOA doc{sizeof(DOCINFOA), "Evented", "C:\\events.ps", NULL, 0};
    const int id = StartDocA(dc, &doc);
    ASSERT_GT(id, 0) << GetLastError();
    PrintLine(dc, "Evented page");
    // Seven bytes counting the literal's closing zero: a 16-bit count of 5, then "05 0" and that
    // zero. The log shows them as 05003035203000, and the result is 1000 + 7.
    const char passThrough[] = "\x05\x00" "05 0";
    EXPECT_EQ(1007, Escape(dc, PASSTHROUGH, 7, passThrough, nullptr));
    auto turned = MakeDevMode<DEVMODEA>(1, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dc, ResetDCA(dc, &turned.dm)) << GetLastError();
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_TRUE(DeleteDC(dc));

    std::string expected = c.log;
    // The replacement holds only digits, so the search can go on from the same place without
    // finding its own output.
    for (size_t at = expected.find('#'); at != std::string::npos; at = expected.find('#', at))
        expected.replace(at, 1, std::to_string(id));
    EXPECT_EQ(expected, Log());
    const std::string path = Job("C:\\events.ps", "%%EOF\n");
    // Each page sent is embedded once, so the page a module adds raises the count from one to two.
    EXPECT_EQ(size_t(c.pages), Count(ReadAll(path), "%!PS-Adobe-3.0 EPSF-3.0\n"));
    if (c.coverPage) {
        EXPECT_NE(std::string::npos, TextOfJob(path).find("Cover page"));
    }
}

// Events and driver entries interleave in a fixed order: event 6 follows StartPage, event 7
// precedes SendPage, event 11 precedes the escape and event 8 precedes EndDoc. In the last case
// the module's own page is started after event 8, and events 6 and 7 are sent for it too. Its
// filter lacks 11, so the escape stands alone. The tests are named by index because the labels
// contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterDriverEvents,
    ::testing::Values(
        EventCase{"every event without an answer", nullptr, false,
                  "EnableDriver 1\nEvent QUERYFILTER\nEvent 1 nodc Driven\n"
                  "EnablePDEV 1 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 1\nEnableSurface 1\n"
                  "Event 2 own copies=1\nEvent 5 Evented\nStartDoc 1 Evented #\nEvent 13 job=yes\n"
                  "StartPage 1\nEvent 6\nEvent 7\nSendPage 1 1\nEvent 11 19 7\nEscape 1 19 05003035203000 0\n"
                  "Event 3\nEnablePDEV 2 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 2\n"
                  "ResetPDEV 1 2\nDisableSurface 1\nDisablePDEV 1\nEnableSurface 2\nEvent 4\nStartDoc 2 NULL 0\n"
                  "Event 8\nEndDoc 2 0\nEvent 12\nEvent 10\nDisableSurface 2\nDisablePDEV 2\nDisableDriver\n",
                  1},
        EventCase{"the page events and escapes asked for", "6,7,8,11", false,
                  "EnableDriver 1\nEvent QUERYFILTER\n"
                  "EnablePDEV 1 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 1\nEnableSurface 1\n"
                  "StartDoc 1 Evented #\nStartPage 1\nEvent 6\nEvent 7\nSendPage 1 1\n"
                  "Event 11 19 7\nEscape 1 19 05003035203000 0\n"
                  "EnablePDEV 2 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 2\n"
                  "ResetPDEV 1 2\nDisableSurface 1\nDisablePDEV 1\nEnableSurface 2\nStartDoc 2 NULL 0\n"
                  "Event 8\nEndDoc 2 0\nDisableSurface 2\nDisablePDEV 2\nDisableDriver\n",
                  1},
        EventCase{"a page of the module's own at the end of the document", "6,7,8", true,
                  "EnableDriver 1\nEvent QUERYFILTER\n"
                  "EnablePDEV 1 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 1\nEnableSurface 1\n"
                  "StartDoc 1 Evented #\nStartPage 1\nEvent 6\nEvent 7\nSendPage 1 1\n"
                  "Escape 1 19 05003035203000 0\n"
                  "EnablePDEV 2 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 2\n"
                  "ResetPDEV 1 2\nDisableSurface 1\nDisablePDEV 1\nEnableSurface 2\nStartDoc 2 NULL 0\n"
                  "Event 8\nStartPage 2\nEvent 6\nEvent 7\nSendPage 2 2\nEndDoc 2 0\n"
                  "DisableSurface 2\nDisablePDEV 2\nDisableDriver\n",
                  2}),
    [](const auto& info) { return std::to_string(info.index); });

// What the user-interface module answers as the DC is made: a DEVMODE of its
// own, which the DC and its PDEV take and which it gets back to free; one
// whose sizes make it none; a refusal once the DC exists, which leaves no DC
// and no module behind.
struct CreatingCase {
    const char* label;
    const char* devMode;  // QV_TEST_UI_DEVMODE: copies, dmSize, dmDriverExtra
    const char* fail;     // QV_TEST_UI_FAIL
    DWORD error;          // ERROR_SUCCESS: the DC is made
    // Holds only the part that differs between cases. The lines for enabling the driver, the query
    // and the first event are put in front when the log is compared.
    const char* log;      // after the query and CREATEDCPRE, to DeleteDC's end
    bool landscape;
};

TEST_F(PrinterDriverDC, TheUserInterfaceModuleMakesOrRefusesTheDC)
{
    const std::string ui = ReadAll(QV_TEST_DRIVER_EVENTS);
    ASSERT_NO_FATAL_FAILURE(InstallPrinter(nullptr, &ui));
    // The sizes lie right at the limits. A DEVMODE of 98 bytes is taken, without a form name in
    // the log, and one of 97 is refused. With 220 public and 65317 private bytes the total is
    // 65537, one more than 64 KB. A refusal of "2" gives the default error, while "2:5" carries
    // error 5, access denied. Where creation fails, event 10 is not sent.
    const CreatingCase cases[] = {
        {.label = "its DEVMODE", .devMode = "7,220,4", .fail = nullptr, .error = ERROR_SUCCESS,
         .log = "EnablePDEV 1 Driven size=220 copies=7 form= private=CAFEF00D\nCompletePDEV 1\nEnableSurface 1\n"
                "Event 2 handed\nEvent 10\nDisableSurface 1\nDisablePDEV 1\nDisableDriver\n",
         .landscape = true},
        {.label = "an older DEVMODE with the fields GDI reads", .devMode = "7,98,4", .fail = nullptr,
         .error = ERROR_SUCCESS,
         .log = "EnablePDEV 1 Driven size=98 copies=7 private=CAFEF00D\nCompletePDEV 1\nEnableSurface 1\n"
                "Event 2 handed\nEvent 10\nDisableSurface 1\nDisablePDEV 1\nDisableDriver\n",
         .landscape = true},
        {.label = "a DEVMODE short of them", .devMode = "7,97,4", .fail = nullptr,
         .error = ERROR_INVALID_PARAMETER, .log = "DisableDriver\n", .landscape = false},
        {.label = "a DEVMODE past 64 KB", .devMode = "7,220,65317", .fail = nullptr,
         .error = ERROR_INVALID_PARAMETER, .log = "DisableDriver\n", .landscape = false},
        {.label = "a refusal once made", .devMode = nullptr, .fail = "2", .error = ERROR_DLL_INIT_FAILED,
         .log = "EnablePDEV 1 Driven size=220 copies=1 form= private=DEADBEEF\nCompletePDEV 1\nEnableSurface 1\n"
                "Event 2 own copies=1\nDisableSurface 1\nDisablePDEV 1\nDisableDriver\n",
         .landscape = false},
        {.label = "a refusal with its error after its DEVMODE", .devMode = "7,220,4", .fail = "2:5",
         .error = ERROR_ACCESS_DENIED,
         .log = "EnablePDEV 1 Driven size=220 copies=7 form= private=CAFEF00D\nCompletePDEV 1\nEnableSurface 1\n"
                "Event 2 handed\nDisableSurface 1\nDisablePDEV 1\nDisableDriver\n",
         .landscape = false},
    };
    for (const CreatingCase& c : cases) {
        SCOPED_TRACE(c.label);
        ::truncate(m_log.c_str(), 0);
        // The previous round's value would still be in the environment, so a null has to clear the
        // variable and not merely skip setting it.
        if (c.devMode)
            ::setenv("QV_TEST_UI_DEVMODE", c.devMode, 1);
        else
            ::unsetenv("QV_TEST_UI_DEVMODE");
        if (c.fail)
            ::setenv("QV_TEST_UI_FAIL", c.fail, 1);
        else
            ::unsetenv("QV_TEST_UI_FAIL");
        // The caller asks for one portrait copy. Seven copies, the CAFEF00D bytes and a landscape
        // page can therefore come only from the user-interface module.
        auto devMode = MakeDevMode<DEVMODEA>(1);
        SetLastError(ERROR_SUCCESS);
        HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, &devMode.dm);
        EXPECT_EQ(c.error == ERROR_SUCCESS, dc != nullptr);
        if (dc) {
            EXPECT_EQ(c.landscape, GetDeviceCaps(dc, PHYSICALWIDTH) > GetDeviceCaps(dc, PHYSICALHEIGHT));
            EXPECT_TRUE(DeleteDC(dc));
        } else {
            EXPECT_EQ(c.error, GetLastError());
        }
        // Each round begins with EnableDriver, as the round before has unloaded the module whether
        // or not its DC was made.
        EXPECT_EQ(std::string("EnableDriver 1\nEvent QUERYFILTER\nEvent 1 nodc Driven\n") + c.log, Log());
        EXPECT_FALSE(ModuleMapped());
        EXPECT_FALSE(Mapped(m_installedUi));
    }
}

// A user-interface module that names another output file as the document
// starts has the spooler write the job there.
TEST_F(PrinterDriverDC, TheJobGoesToTheFileTheUserInterfaceModuleNames)
{
    ::setenv("QV_TEST_UI_OUTPUT", "C:\\moved.ps", 1);
    const std::string ui = ReadAll(QV_TEST_DRIVER_EVENTS);
    ASSERT_NO_FATAL_FAILURE(InstallPrinter(nullptr, &ui));
    // The module's choice has to win over a file the caller named and also has to serve when the
    // caller named none.
    for (const char* asked : {"C:\\asked.ps", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(asked ? asked : "no output file asked for");
        const std::string moved = QvHostPath("C:\\moved.ps");
        // Without this the second round would find the first round's finished job and stop waiting
        // before its own was written.
        std::remove(moved.c_str());
        HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
        ASSERT_NE(nullptr, dc) << GetLastError();
        DOCINFOA doc{sizeof(DOCINFOA), "Moved", asked, NULL, 0};
        ASSERT_GT(StartDocA(dc, &doc), 0) << GetLastError();
        PrintLine(dc, "Moved page");
        ASSERT_GT(EndDoc(dc), 0) << GetLastError();
        EXPECT_TRUE(DeleteDC(dc));
        const std::string job = ReadAll(Job("C:\\moved.ps", "%%EOF\n"));
        EXPECT_EQ(0u, job.rfind("%!PS-Adobe-3.0\n%%Title: Moved\n", 0)) << job.substr(0, 200);
        if (asked) {
            // A result other than 0 means that the file does not exist.
            EXPECT_NE(0, ::access(QvHostPath(asked).c_str(), F_OK)) << "nothing is written to the file asked for";
        }
    }
}

// The escape number by which these tests ask the module to make one take and report how it went.
const int kTakeEscape = 4300;

// One take of what was drawn, through the test module, with room for that
// many bytes (none: the size query).
struct TTaken {
    BOOL ok;
    DWORD error;
    DWORD needed;
    std::string bytes;
};

TTaken Take(HDC dc, DWORD room)
{
    // Three DWORDs for the answer, then the room rounded up to whole DWORDs: 5 bytes need two, so
    // five in all. The size passed to the module is the exact 12 + room, so the rounding gives it
    // no extra space.
    std::vector<DWORD> out(3 + (room + 3) / 4, 0xFFFFFFFFu);
    EXPECT_EQ(1, ExtEscape(dc, kTakeEscape, 0, nullptr, int(3 * sizeof(DWORD) + room),
                           reinterpret_cast<LPSTR>(out.data())));
    TTaken taken{BOOL(out[0]), out[1], out[2], {}};
    // On failure the buffer holds no data worth reading, so the bytes stay empty. The smaller of
    // the two sizes keeps the copy inside the room that was given.
    if (taken.ok)
        taken.bytes.assign(reinterpret_cast<const char*>(out.data() + 3), std::min(taken.needed, room));
    return taken;
}

// The whole of what was drawn since the page began or the last take.
std::string TakeAll(HDC dc)
{
    const TTaken query = Take(dc, 0);
    EXPECT_FALSE(query.ok);
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), query.error);
    // Stops here because the next step subtracts one, which from an unsigned zero would wrap to a
    // huge size.
    if (query.needed == 0) {
        ADD_FAILURE() << "nothing to take";
        return {};
    }
    // One byte too few must fail and must not use the drawing up: the take after it still gets the
    // full size the query named.
    const TTaken short1 = Take(dc, query.needed - 1);
    EXPECT_FALSE(short1.ok);
    EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), short1.error);
    const TTaken taken = Take(dc, query.needed);
    EXPECT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(query.needed, taken.needed);
    return taken.bytes;
}

void Fill(HDC dc, COLORREF color, int left)
{
    HBRUSH brush = CreateSolidBrush(color);
    // The tests pass 100, 400 and 700 for the left edge, so the boxes, each 200 wide, never touch
    // and each colour stays on its own.
    const RECT box{left, 100, left + 200, 300};
    EXPECT_TRUE(FillRect(dc, &box, brush));
    DeleteObject(brush);
}

// What was drawn on a page before a take is the take's and no longer the
// page's; a take holds only what was drawn since the last; a take outside a
// page or while it is sent fails.
TEST_F(PrinterDriverDC, TakesWhatWasDrawnOnThePageBeforeItIsSent)
{
    ::setenv("QV_TEST_DRIVER_TAKE_IN_SEND", "1", 1);
    ASSERT_NO_FATAL_FAILURE(InstallPrinter());
    HDC dc = CreateDCA("WINSPOOL", kPrinter, NULL, NULL);
    ASSERT_NE(nullptr, dc) << GetLastError();
    // The same take is tried before a document, before a page and on an empty page. The first two
    // fail for want of a page, while the third succeeds with no bytes, even with no room at all.
    const TTaken noDocument = Take(dc, 64);
    EXPECT_FALSE(noDocument.ok);
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), noDocument.error);
    DOCINFOA doc{sizeof(DOCINFOA), "Taken", "C:\\taken.ps", NULL, 0};
    ASSERT_GT(StartDocA(dc, &doc), 0) << GetLastError();
    const TTaken noPage = Take(dc, 64);
    EXPECT_FALSE(noPage.ok);
    EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), noPage.error);
    ASSERT_GT(StartPage(dc), 0);
    for (DWORD room : {0u, 64u}) {
        const TTaken nothing = Take(dc, room);
        EXPECT_TRUE(nothing.ok) << room << " " << nothing.error;
        EXPECT_EQ(0u, nothing.needed) << room;
    }
    // Each colour appears in the PostScript as its three components followed by the fill operator,
    // so searching for these strings tells whose drawing a piece holds.
    const std::string red = "1 0 0 rg", blue = "0 0 1 rg", green = "0 1 0 rg";
    Fill(dc, RGB(255, 0, 0), 100);
    const std::string first = TakeAll(dc);
    EXPECT_EQ(0u, first.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0)) << first.substr(0, 100);
    EXPECT_NE(std::string::npos, first.find(red)) << first;
    // After the full take the size falls to zero, so the red box has been handed over and cannot
    // come again.
    EXPECT_EQ(0u, Take(dc, 0).needed) << "nothing was drawn since";
    Fill(dc, RGB(0, 0, 255), 400);
    const std::string second = TakeAll(dc);
    EXPECT_NE(std::string::npos, second.find(blue)) << second;
    EXPECT_EQ(std::string::npos, second.find(red)) << second;
    // The green box is not taken and must reach the job with the page, while the red and blue ones
    // must be missing from it.
    Fill(dc, RGB(0, 255, 0), 700);
    ASSERT_GT(EndPage(dc), 0) << GetLastError();
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_TRUE(DeleteDC(dc));
    const std::string job = ReadAll(Job("C:\\taken.ps", "%%EOF\n"));
    EXPECT_NE(std::string::npos, job.find(green)) << job;
    EXPECT_EQ(std::string::npos, job.find(red)) << job;
    EXPECT_EQ(std::string::npos, job.find(blue)) << job;
    // The module also tries a take while it is sending the page. It logs 0 for failure and error
    // 6, the invalid handle that the takes outside a page gave.
    EXPECT_NE(std::string::npos, Log().find("SendPage 1 1\nTakeInSendPage 0 6\n")) << Log();
}

} // namespace
