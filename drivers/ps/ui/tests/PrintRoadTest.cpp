// A GDI program's document on a printer of the package's 32-bit driver whose
// DEVMODE asks for a stored simple text on every page: the pages go through
// the driver's document events, the rendering module and the spooler to the
// printer's port, a local file, like any other job; Ghostscript then reads
// the stamp and the page's own text on each page of that file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/PsDevMode.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Road"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)";

const char kPrinter[] = "Hallvik Road";
// A port that names a file: the Local Port monitor writes each job there.
const char kPort[] = "C:\\road\\job.ps";
const int kPages = 3;

// The user's stored simple text: its text in Arial bold at 36 points, level,
// centred, black at full darkness; the last field the name documents use.
const char16_t kDefinition[] = u"ROAD STAMP,Arial,2,0,360,0,0,0,0,0,0,0,0,0,100,0,Road stamp";
const char16_t kDisplayName[] = u"Road stamp";
const char kStampText[] = "ROAD STAMP";

// What the rendering module's job must define and run on every page, and the
// dictionary of the driver's PostScript procedures that its setup opens, put
// before the job for Ghostscript as a printer of the driver holds it.
const char kSetup[] = "NTPSOct95 begin";
const char kForm[] = "/HlvSimpleText1";
const char kProcedures[] = "/NTPSOct95 100 dict def\n";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The job's own pages, each from its "%%Page:" comment to the next; the
// comments of the documents embedded in it are theirs.
std::vector<std::string> JobPages(const std::string& job)
{
    std::vector<std::string> pages;
    int embedded = 0;
    std::istringstream lines(job);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("%%BeginDocument", 0) == 0)
            ++embedded;
        else if (line.rfind("%%EndDocument", 0) == 0)
            --embedded;
        else if (embedded == 0 && line.rfind("%%Page:", 0) == 0)
            pages.emplace_back();
        if (!pages.empty())
            pages.back() += line + "\n";
    }
    return pages;
}

void SetName(WCHAR* field, const char16_t* name)
{
    std::memset(field, 0, 40 * sizeof(WCHAR));
    std::memcpy(field, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
}

class PrintRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(AddPrinterOnLocalPort(kPrinter, kPort, &m_printer));
        std::filesystem::create_directories(QvHostPath("C:\\road"));

        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Hallvik\\Printers", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        const DWORD count = 1;
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Number of Watermark Strings", 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&count), sizeof(count)));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Watermark1", 0, REG_SZ,
                                                reinterpret_cast<const BYTE*>(kDefinition), sizeof(kDefinition)));
        RegCloseKey(key);
    }
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
    }

    // The printer's default DEVMODE as the driver gives it to a program, the
    // stored text chosen for every page as the document sheet would.
    std::vector<BYTE> StampedDevMode() const
    {
        std::u16string name(kPrinter, kPrinter + std::strlen(kPrinter));
        const LONG size = DocumentPropertiesW(nullptr, m_printer, name.data(), nullptr, nullptr, 0);
        EXPECT_EQ(LONG(sizeof(PSDEVMODE)), size);
        std::vector<BYTE> bytes(sizeof(PSDEVMODE));
        if (size != LONG(sizeof(PSDEVMODE)))
            return bytes;
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, m_printer, name.data(),
                                            reinterpret_cast<DEVMODEW*>(bytes.data()), nullptr, DM_OUT_BUFFER));
        auto* devMode = reinterpret_cast<PSDEVMODE*>(bytes.data());
        devMode->optionFlags2 |= 0x200;
        SetName(devMode->watermarkFirst, kDisplayName);
        SetName(devMode->watermarkOthers, u"(None)");
        devMode->watermarkFirstShared = 0;
        devMode->watermarkOthersShared = 0;
        return bytes;
    }

    bool QueueEmpty() const
    {
        DWORD needed = 0, count = 0;
        BYTE buffer[4096];
        return EnumJobsA(m_printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    HANDLE m_printer = nullptr;
};

TEST_F(PrintRoad, EveryPageOfTheJobCarriesTheStoredSimpleTextThroughThePort)
{
    const std::vector<BYTE> devMode = StampedDevMode();
    std::u16string device(kPrinter, kPrinter + std::strlen(kPrinter));
    HDC dc = CreateDCW(u"WINSPOOL", device.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
    ASSERT_NE(nullptr, dc) << GetLastError();
    DOCINFOW doc = {sizeof(DOCINFOW), u"Road report", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0) << GetLastError();
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    LOGFONTA logical = {};
    logical.lfHeight = -MulDiv(14, dpi, 72);
    std::strcpy(logical.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&logical);
    for (int page = 1; page <= kPages; ++page) {
        ASSERT_GT(StartPage(dc), 0) << GetLastError();
        HGDIOBJ previous = SelectObject(dc, font);
        const std::string body = "Page " + std::to_string(page) + " of the road report";
        EXPECT_TRUE(TextOutA(dc, dpi, dpi, body.c_str(), int(body.size())));
        SelectObject(dc, previous);
        ASSERT_GT(EndPage(dc), 0) << GetLastError();
    }
    EXPECT_GT(EndDoc(dc), 0) << GetLastError();
    EXPECT_TRUE(DeleteDC(dc));
    DeleteObject(font);
    ASSERT_TRUE(qvtest::WaitFor([&] { return QueueEmpty(); })) << "the job left the queue";

    const std::string job = ReadAll(QvHostPath(kPort));
    ASSERT_EQ(0u, job.rfind("%!PS-Adobe-3.0", 0)) << job.substr(0, 200);
    const std::vector<std::string> pages = JobPages(job);
    ASSERT_EQ(size_t(kPages), pages.size()) << job.substr(0, 4000);
    // The first page's start defines the form before the page uses it.
    const size_t setup = pages[0].find(kSetup);
    EXPECT_NE(std::string::npos, setup) << pages[0].substr(0, 4000);
    EXPECT_LT(setup, pages[0].find(std::string("userdict ") + kForm + " 7 dict dup begin put"));
    EXPECT_LT(pages[0].find(std::string("userdict ") + kForm + " 7 dict dup begin put"),
              pages[0].find("HlvSimpleText1 execform"));
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(1u, Count(pages[page - 1], "HlvSimpleText1 execform")) << pages[page - 1].substr(0, 4000);
    }

    // Ghostscript runs the job as the port wrote it, the procedures' dictionary
    // before it, and writes each page's text to a file of its own.
    const std::string folder = QvHostPath("C:\\road\\text");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/job.ps", std::ios::binary) << kProcedures << job;
    ChildProcess gs({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                     "-sOutputFile=" + folder + "/page-%d.txt", folder + "/job.ps"});
    ASSERT_TRUE(gs.Started());
    EXPECT_EQ(0, gs.WaitExit()) << gs.Output();
    EXPECT_TRUE(gs.Output().empty()) << gs.Output();
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE(page);
        const std::string text = ReadAll(folder + "/page-" + std::to_string(page) + ".txt");
        EXPECT_EQ(1u, Count(text, kStampText)) << text;
        EXPECT_EQ(1u, Count(text, "Page " + std::to_string(page) + " of the road report")) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/page-" + std::to_string(kPages + 1) + ".txt"));
}

} // namespace
