// A booklet from a GDI program's document on a printer of the package's
// 32-bit driver: the document events keep the finished job in a job file and
// hand it at the document's end to the EDF utility (the package's stand-in,
// which writes the pages last first), which writes it to the printer's port,
// a local file; Ghostscript then reads the page numbers off that file. A job
// the utility refuses reaches the port unchanged behind a PostScript header.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AttachedPackage.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "SheetScript.h"
#include "platform/gdi/Snapshot.h"
#include "testing/ChildProcess.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/PsDevMode.h"

namespace {

// Two-sided printing installed, so that a booklet may be chosen.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Booklet"
*LanguageLevel: "3"
*OpenGroup: InstallableOptions
*OpenUI *Duplexer/Duplex Unit: Boolean
*DefaultDuplexer: True
*Duplexer True/Installed: ""
*Duplexer False/Not Installed: ""
*CloseUI: *Duplexer
*CloseGroup: InstallableOptions
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
)";

const char kPrinter[] = "Hallvik Booklet";
const char kPort[] = "C:\\booklet\\job.ps";
const int kPages = 8;
const WORD kBooklet = 3;
const char kHeader[] = "%!PS-Adobe-3.0\n";
// The dictionary of the driver's PostScript procedures, which a printer of
// the driver holds: Ghostscript gets it before the job.
const char kProcedures[] = "/NTPSOct95 100 dict def\n";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string PageText(int page)
{
    return "Page " + std::to_string(page) + " of the booklet";
}

// The job split where its own DSC comments start the prolog, each page and
// the trailer, as the utility splits it: the documents embedded in its pages
// have comments of their own. The times the pages were drawn are left out.
struct TJobParts {
    std::string prolog;
    std::vector<std::string> pages;
    std::string trailer;
};

TJobParts SplitJob(const std::string& job)
{
    TJobParts parts;
    std::string* part = &parts.prolog;
    int embedded = 0;
    std::istringstream lines(job);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("%%BeginDocument", 0) == 0) {
            ++embedded;
        } else if (line.rfind("%%EndDocument", 0) == 0) {
            --embedded;
        } else if (embedded == 0 && line.rfind("%%Page:", 0) == 0 && part != &parts.trailer) {
            parts.pages.emplace_back();
            part = &parts.pages.back();
        } else if (embedded == 0 && line.rfind("%%Trailer", 0) == 0) {
            part = &parts.trailer;
        }
        if (line.rfind("%%CreationDate:", 0) != 0)
            *part += line + (lines.eof() ? "" : "\n");
    }
    return parts;
}

// The page texts Ghostscript reads off the job, one string per page.
std::vector<std::string> RenderedPages(const std::string& job, const std::string& folder, std::string& output)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/job.ps", std::ios::binary) << kProcedures << job;
    ChildProcess gs({"/usr/bin/gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                     "-sOutputFile=" + folder + "/page-%d.txt", folder + "/job.ps"});
    std::vector<std::string> pages;
    if (!gs.Started()) {
        output = "Ghostscript did not start";
        return pages;
    }
    const int exit = gs.WaitExit();
    output = gs.Output() + (exit ? "exit " + std::to_string(exit) : "");
    for (int page = 1; std::filesystem::exists(folder + "/page-" + std::to_string(page) + ".txt"); ++page)
        pages.push_back(ReadAll(folder + "/page-" + std::to_string(page) + ".txt"));
    return pages;
}

// The page numbers in the order of the pages read, 0 for a page that has
// none or more than one.
std::vector<int> PageNumbers(const std::vector<std::string>& pages)
{
    std::vector<int> numbers;
    for (const std::string& text : pages) {
        int found = 0;
        for (int page = 1; page <= kPages; ++page) {
            if (text.find(PageText(page)) != std::string::npos)
                found = found ? -1 : page;
        }
        numbers.push_back(found < 0 ? 0 : found);
    }
    return numbers;
}

class BookletRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", Ppd());
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        // The driver's own pages, as where the common-UI component is not installed.
        ASSERT_TRUE(QvRemoveModuleExport("KQDRVCU.DLL", nullptr));
        ASSERT_NO_FATAL_FAILURE(AddPrinterOnLocalPort(kPrinter, kPort, &m_printer));
        std::filesystem::create_directories(QvHostPath("C:\\booklet"));
        ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
        DriverPackage::TakeEdfJournal();
        m_package.reset();
    }

    // The printer's DEVMODE as the driver gives it to a program.
    std::vector<BYTE> DefaultDevMode()
    {
        std::u16string name(kPrinter, kPrinter + std::strlen(kPrinter));
        std::vector<BYTE> bytes(sizeof(PSDEVMODE));
        EXPECT_EQ(LONG(sizeof(PSDEVMODE)), DocumentPropertiesW(nullptr, m_printer, name.data(), nullptr, nullptr, 0));
        EXPECT_EQ(IDOK, DocumentPropertiesW(nullptr, m_printer, name.data(),
                                            reinterpret_cast<DEVMODEW*>(bytes.data()), nullptr, DM_OUT_BUFFER));
        return bytes;
    }

    // The DEVMODE the program gets back from the document sheet it opens on
    // the printer's default, after the user's steps; the sheet's answer.
    std::vector<BYTE> ChosenOnTheSheet(std::vector<CSheetScript::TStep> steps, LONG* answer)
    {
        std::u16string name(kPrinter, kPrinter + std::strlen(kPrinter));
        std::vector<BYTE> input = DefaultDevMode();
        std::vector<BYTE> output(sizeof(PSDEVMODE));
        const size_t count = steps.size();
        CSheetScript script;
        script.Arm(std::move(steps));
        *answer = DocumentPropertiesW(nullptr, m_printer, name.data(), reinterpret_cast<DEVMODEW*>(output.data()),
                                      reinterpret_cast<DEVMODEW*>(input.data()),
                                      DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
        EXPECT_EQ(count, script.StepsRun()) << "the sheet closed before the user was done";
        return output;
    }

    // The program's document of kPages pages, each with its number, printed
    // with the DEVMODE; what the port received.
    std::string Print(const std::vector<BYTE>& devMode)
    {
        std::filesystem::remove(QvHostPath(kPort));
        std::u16string device(kPrinter, kPrinter + std::strlen(kPrinter));
        HDC dc = CreateDCW(u"WINSPOOL", device.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devMode.data()));
        EXPECT_NE(nullptr, dc) << GetLastError();
        if (!dc)
            return "";
        DOCINFOW doc = {sizeof(DOCINFOW), u"Booklet", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &doc), 0) << GetLastError();
        const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
        LOGFONTA logical = {};
        logical.lfHeight = -MulDiv(14, dpi, 72);
        std::strcpy(logical.lfFaceName, "Arial");
        HFONT font = CreateFontIndirectA(&logical);
        for (int page = 1; page <= kPages; ++page) {
            EXPECT_GT(StartPage(dc), 0) << GetLastError();
            HGDIOBJ previous = SelectObject(dc, font);
            const std::string body = PageText(page);
            EXPECT_TRUE(TextOutA(dc, dpi, dpi, body.c_str(), int(body.size())));
            SelectObject(dc, previous);
            EXPECT_GT(EndPage(dc), 0) << GetLastError();
        }
        EXPECT_GT(EndDoc(dc), 0) << GetLastError();
        EXPECT_TRUE(DeleteDC(dc));
        DeleteObject(font);
        // The port's file is closed once the job has left the queue.
        const std::string port = QvHostPath(kPort);
        EXPECT_TRUE(qvtest::WaitFor([&] {
            std::error_code error;
            return QueueEmpty() && std::filesystem::file_size(port, error) > 0 && !error;
        })) << "the job reached the port";
        return ReadAll(port);
    }

    // Whether a job of the printer is spooled whole and waits to print.
    bool JobWaiting() const
    {
        DWORD needed = 0, count = 0;
        JOB_INFO_1A jobs[16] = {};
        if (!EnumJobsA(m_printer, 0, 16, 1, reinterpret_cast<LPBYTE>(jobs), sizeof(jobs), &needed, &count))
            return false;
        for (DWORD i = 0; i < count; ++i)
            if (!(jobs[i].Status & JOB_STATUS_SPOOLING))
                return true;
        return false;
    }

    bool QueueEmpty() const
    {
        DWORD needed = 0, count = 0;
        BYTE buffer[4096];
        return EnumJobsA(m_printer, 0, 16, 1, buffer, sizeof(buffer), &needed, &count) && count == 0;
    }

    virtual const char* Ppd() const { return kPpd; }

    std::unique_ptr<DriverPackage> m_package;
    HANDLE m_printer = nullptr;
};

// The utility takes the booklet's job and the port gets its pages last
// first; refused, the port gets the job as the driver made it, behind the
// header, and Ghostscript reads either without a complaint.
TEST_F(BookletRoad, TheUtilityReversesTheBookletsPagesOrPassesTheJobOnUnchanged)
{
    std::vector<BYTE> bytes = DefaultDevMode();
    reinterpret_cast<PSDEVMODE*>(bytes.data())->pageLayout = kBooklet;

    DriverPackage::SetEdfScript("take");
    DriverPackage::TakeEdfJournal();
    const std::string taken = Print(bytes);
    const std::vector<std::string> journal = DriverPackage::TakeEdfJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(0u, journal[0].rfind("edf_add_document_file_w\t1\t", 0)) << journal[0];
    EXPECT_EQ("return\t0x00000000", journal.back());
    ASSERT_EQ(0u, taken.rfind("%!PS-Adobe-3.0", 0)) << taken.substr(0, 200);
    std::string complaints;
    const std::vector<int> reversed = PageNumbers(RenderedPages(taken, QvHostPath("C:\\booklet\\taken"), complaints));
    EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}), reversed) << taken.substr(0, 4000);
    EXPECT_EQ("", complaints);

    DriverPackage::SetEdfScript("reject");
    const std::string refused = Print(bytes);
    ASSERT_EQ(0u, refused.rfind(kHeader, 0)) << refused.substr(0, 200);
    const std::string job = refused.substr(std::strlen(kHeader));
    const std::vector<int> inOrder = PageNumbers(RenderedPages(refused, QvHostPath("C:\\booklet\\refused"), complaints));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), inOrder) << refused.substr(0, 4000);
    EXPECT_EQ("", complaints);
    // The refused job is the taken one before the utility turned its pages.
    const TJobParts original = SplitJob(job);
    TJobParts turned = SplitJob(taken);
    ASSERT_EQ(size_t(kPages), original.pages.size());
    ASSERT_EQ(size_t(kPages), turned.pages.size());
    EXPECT_EQ(original.prolog, turned.prolog);
    EXPECT_EQ(original.trailer, turned.trailer);
    for (int page = 0; page < kPages; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(original.pages[page], turned.pages[kPages - 1 - page]);
    }
}

// The spooler writes the document's job into the job file on its own time,
// after the document has ended: with the printer paused until then, the
// utility still gets the whole job.
TEST_F(BookletRoad, TheUtilityReadsTheJobFileOnlyOnceTheSpoolerHasWrittenIt)
{
    std::vector<BYTE> bytes = DefaultDevMode();
    reinterpret_cast<PSDEVMODE*>(bytes.data())->pageLayout = kBooklet;
    DriverPackage::SetEdfScript("take");
    ASSERT_TRUE(SetPrinterA(m_printer, 0, nullptr, PRINTER_CONTROL_PAUSE));
    std::thread resume([this] {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        qvtest::WaitFor([&] { return JobWaiting(); });
        // Long enough for a utility that did not wait to have read the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (OpenPrinterA(const_cast<char*>(kPrinter), &printer, &defaults)) {
            SetPrinterA(printer, 0, nullptr, PRINTER_CONTROL_RESUME);
            ClosePrinter(printer);
        }
    });
    const std::string taken = Print(bytes);
    resume.join();
    std::string complaints;
    EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}),
              PageNumbers(RenderedPages(taken, QvHostPath("C:\\booklet\\paused"), complaints)))
        << taken.substr(0, 2000);
    EXPECT_EQ("", complaints);
}

// The user opens the document sheet from the program, chooses a booklet on
// the print page and presses OK: the program prints with the DEVMODE it got
// back, and the port gets the booklet's pages from the utility.
TEST_F(BookletRoad, ABookletChosenOnThePrintPageComesOutOfTheUtility)
{
    DriverPackage::SetEdfScript("take");
    LONG answer = 0;
    const std::vector<BYTE> chosen = ChosenOnTheSheet({CSheetScript::SelectPage("Print"), CSheetScript::Click(3107),
                                                       CSheetScript::Press(IDOK)},
                                                      &answer);
    EXPECT_EQ(IDOK, answer);
    const auto* devMode = reinterpret_cast<const PSDEVMODE*>(chosen.data());
    ASSERT_EQ(kBooklet, devMode->pageLayout);
    const std::string taken = Print(chosen);
    std::string complaints;
    EXPECT_EQ((std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}),
              PageNumbers(RenderedPages(taken, QvHostPath("C:\\booklet\\sheet"), complaints)))
        << taken.substr(0, 2000);
    EXPECT_EQ("", complaints);
}

// The same printer with a finishing group, a manual two-sided procedure
// and a fax destination, whose sheet shows every document page in each state.
const char kGalleryLines[] = R"(*OpenUI *OutputTo/Output To: PickOne
*DefaultOutputTo: Printer
*OutputTo Printer/Printer: "0"
*OutputTo Fax/Fax: "16"
*CloseUI: *OutputTo
*KWManualDuplexFront: "(front) print"
*KWManualDuplexBack: "(back) print"
*OpenGroup: Finishing
*OpenUI *StapleLocation/Staple: PickOne
*DefaultStapleLocation: None
*StapleLocation None/None: ""
*StapleLocation TopLeft/Top Left: ""
*CloseUI: *StapleLocation
*CloseGroup: Finishing
)";

class BookletRoadGallery : public BookletRoad
{
protected:
    const char* Ppd() const override
    {
        static const std::string ppd = std::string(kPpd) + kGalleryLines;
        return ppd.c_str();
    }
};

// The sheet's document pages in the states a job may be in, as a person sees
// them, to sheet-<page>-<state>.png in the gallery.
TEST_F(BookletRoadGallery, TheSheetsPagesInTheirStates)
{
    const struct {
        const char* state;
        void (*prepare)(PSDEVMODE&);
    } states[] = {
        {"booklet", [](PSDEVMODE& d) { d.pageLayout = kBooklet; }},
        {"poster", [](PSDEVMODE& d) { d.pageLayout = 4; }},
        {"fax", [](PSDEVMODE& d) { d.optionFlags = (d.optionFlags & ~0x3FFu) | 16u; }},
        {"manual-duplex",
         [](PSDEVMODE& d) {
             d.dm.dmDuplex = DMDUP_VERTICAL;
             d.dm.dmFields |= DM_DUPLEX;
             d.optionFlags2 |= PSDM2_TAG_MANUAL_DUPLEX;
         }},
    };
    const char* const pages[] = {"Paper", "Print", "Finishing", "Graphics", "Features", "PostScript"};
    std::filesystem::create_directories(QV_GALLERY_DIR);
    std::u16string name(kPrinter, kPrinter + std::strlen(kPrinter));
    for (const auto& state : states) {
        SCOPED_TRACE(state.state);
        std::vector<BYTE> input = DefaultDevMode();
        state.prepare(*reinterpret_cast<PSDEVMODE*>(input.data()));
        std::vector<CSheetScript::TStep> steps;
        for (const char* page : pages) {
            steps.push_back(CSheetScript::SelectPage(page));
            steps.push_back([page, &state](HWND sheet) {
                std::string name = page;
                for (char& c : name)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                const std::string file = std::string(QV_GALLERY_DIR) + "/sheet-" + name + "-" + state.state + ".png";
                std::string error;
                EXPECT_TRUE(QvSnapshotWindow(sheet, file, error)) << error;
            });
        }
        steps.push_back(CSheetScript::Press(IDCANCEL));
        const size_t count = steps.size();
        CSheetScript script;
        script.Arm(std::move(steps));
        std::vector<BYTE> output(sizeof(PSDEVMODE));
        EXPECT_EQ(IDCANCEL, DocumentPropertiesW(nullptr, m_printer, name.data(),
                                                reinterpret_cast<DEVMODEW*>(output.data()),
                                                reinterpret_cast<DEVMODEW*>(input.data()),
                                                DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER));
        EXPECT_EQ(count, script.StepsRun());
    }
}

} // namespace
