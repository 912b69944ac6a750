// The check before a held job prints: each reason the driver gives a job that
// cannot print on the printer as it is set up, written into the spooler's
// buffer, and the formatter of the reasons, bounded by the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/MachineFolder.h"
#include "ui/JobCheck.h"
#include "ui/ModuleInit.h"
#include "ui/PrinterRecords.h"

namespace {

const WCHAR kSentinel = 0xABCD;
const DWORD kRoom = 128;
const short kManualFeedBin = 4;

std::string JobPpd(const std::string& pageSizes = "")
{
    return R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Check"
*LanguageLevel: "3"
*ColorDevice: False
*OpenUI *InputSlot: PickOne
*DefaultInputSlot: Upper
*InputSlot Upper/Upper Tray: "<</MediaPosition 1>>setpagedevice"
*InputSlot Lower: "<</MediaPosition 2>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *ManualFeed: Boolean
*DefaultManualFeed: False
*ManualFeed True: "<</ManualFeed true>>setpagedevice"
*ManualFeed False: "<</ManualFeed false>>setpagedevice"
*CloseUI: *ManualFeed
*OpenUI *Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi: "<</HWResolution [600 600]>>setpagedevice"
*Resolution 1200dpi: "<</HWResolution [1200 1200]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble: "<</Duplex true>>setpagedevice"
*CloseUI: *Duplex
*UIConstraints: *Duplex DuplexNoTumble *PageSize Letter
*UIConstraints: *PageSize Letter *Duplex DuplexNoTumble
)" + (pageSizes.empty() ? std::string(R"(*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize [612 792]>>setpagedevice"
*PaperDimension A4: "595 842"
*PaperDimension Letter: "612 792"
*ImageableArea A4: "12 12 583 830"
*ImageableArea Letter: "12 12 600 780"
)") : pageSizes);
}

const char kLegalOnly[] = R"(*DefaultPageSize: Legal
*PageSize Legal: "<</PageSize [612 1008]>>setpagedevice"
*PaperDimension Legal: "612 1008"
*ImageableArea Legal: "12 12 600 996"
)";

// A form-to-tray table of (tray, form) entries.
std::vector<BYTE> TrayTable(const std::vector<std::pair<std::u16string, std::u16string>>& entries)
{
    std::vector<BYTE> table(2);
    auto text = [&](const std::u16string& value) {
        for (char16_t unit : value) {
            table.push_back(BYTE(unit));
            table.push_back(BYTE(unit >> 8));
        }
        table.push_back(0);
        table.push_back(0);
    };
    for (const auto& [tray, form] : entries) {
        text(tray);
        text(form);
        text(form);
        table.push_back(0);
        table.push_back(0);
    }
    text(u"");
    table[0] = BYTE(table.size());
    table[1] = BYTE(table.size() >> 8);
    return table;
}

// The public DEVMODE an application gives a job.
struct TJob {
    short paper = DMPAPER_A4;
    const char16_t* form = u"A4";
    short source = 0;   // 0: none asked
    short quality = 0;  // 0: none asked
    short duplex = 0;
    short width = 0;    // with a length: a paper of its own size
    short length = 0;
};

DEVMODEW JobDevMode(const TJob& job)
{
    DEVMODEW dm;
    std::memset(&dm, 0, sizeof(dm));
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmFields = DM_PAPERSIZE | DM_FORMNAME;
    dm.dmPaperSize = job.paper;
    std::char_traits<char16_t>::copy(dm.dmFormName, job.form, std::char_traits<char16_t>::length(job.form) + 1);
    if (job.source) {
        dm.dmFields |= DM_DEFAULTSOURCE;
        dm.dmDefaultSource = job.source;
    }
    if (job.quality) {
        dm.dmFields |= DM_PRINTQUALITY;
        dm.dmPrintQuality = job.quality;
    }
    if (job.duplex) {
        dm.dmFields |= DM_DUPLEX;
        dm.dmDuplex = job.duplex;
    }
    if (job.width) {
        dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        dm.dmPaperWidth = job.width;
        dm.dmPaperLength = job.length;
    }
    return dm;
}

std::u16string LangString(UINT id)
{
    WCHAR text[300] = {};
    const int length = LoadStringW(GetLangResModule(), id, text, 300);
    return std::u16string(text, length > 0 ? size_t(length) : 0);
}

// A printer of the installed driver on a PPD, with this program's core
// attached as the module in the driver folder.
class JobCheckPrinter : public ::testing::Test
{
protected:
    void Install(const std::string& ppd)
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP1.PPD", ppd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        QvTakeMessageBoxes();
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>("Hallvik Check");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
        m_package.reset();
    }

    std::unique_ptr<DriverPackage> m_package;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
};

struct TCheckCase {
    const char* label = "";
    std::string pageSizes = "";  // the PPD's, empty for A4 and Letter
    std::vector<std::pair<std::u16string, std::u16string>> trays = {};  // none: no form-to-tray table
    TJob job = {};
    UINT reason = 0;             // 0: the job prints
    std::u16string text = u"";   // the reason's text when it is a format's
    bool withoutPpd = false;
};

std::ostream& operator<<(std::ostream& out, const TCheckCase& c) { return out << c.label; }

class JobCheck : public JobCheckPrinter, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(JobCheck, GivesTheFirstReasonTheJobCannotPrint)
{
    const TCheckCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Install(JobPpd(c.pageSizes)));
    if (!c.trays.empty()) {
        const std::vector<BYTE> table = TrayTable(c.trays);
        ASSERT_TRUE(SaveFormTrayTable(m_printer, table.data(), DWORD(table.size())));
    }
    if (c.withoutPpd) {
        std::remove(DriverPackage::DriverHostFile("KQDRVP1.PPD").c_str());
        std::remove(DriverPackage::DriverHostFile("KQDRVP1.BPD").c_str());
    }
    DEVMODEW dm = JobDevMode(c.job);
    std::vector<WCHAR> buffer(kRoom, kSentinel);
    DEVQUERYPRINT_INFO info = {sizeof(info), 1, m_printer, &dm, buffer.data(), kRoom, 0};
    const BOOL printable = PsDevQueryPrintEx(&info);
    const std::u16string expected = c.reason == 0 ? u"" : !c.text.empty() ? c.text : LangString(c.reason);
    ASSERT_TRUE(c.reason == 0 || !expected.empty()) << "the language module has the reason " << c.reason;
    EXPECT_EQ(c.reason == 0, printable != FALSE);
    if (c.reason == 0) {
        EXPECT_EQ(std::vector<WCHAR>(kRoom, kSentinel), buffer) << "nothing written for a job that prints";
        return;
    }
    const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
    ASSERT_NE(buffer.end(), end) << "terminated";
    EXPECT_EQ(QvUtf8(expected.c_str()), QvUtf8(std::u16string(buffer.begin(), end).c_str()));
    EXPECT_EQ(DWORD(expected.size() + 1), info.cchNeeded);
}

INSTANTIATE_TEST_SUITE_P(Reasons, JobCheck, ::testing::Values(
    TCheckCase{.label = "the form on the tray asked for", .trays = {{u"Lower", u"A4"}}, .job = {.source = 257},
               .reason = 0},
    TCheckCase{.label = "the form on another tray than the one asked for", .trays = {{u"Upper Tray", u"A4"}},
               .job = {.source = 257}, .reason = IDS_DQP_FORM_NOT_ON_TRAY,
               .text = u"The form A4 is not assigned to the tray Lower."},
    TCheckCase{.label = "the form on no tray", .trays = {{u"Upper Tray", u"Letter"}}, .job = {},
               .reason = IDS_DQP_FORM_NOT_ON_TRAY, .text = u"The form A4 is not assigned to the tray ."},
    TCheckCase{.label = "the form source with the form on any tray", .trays = {{u"Upper Tray", u"A4"}},
               .job = {.source = DMBIN_FORMSOURCE}, .reason = 0},
    TCheckCase{.label = "no form-to-tray table accepts any valid form", .job = {.source = 257}, .reason = 0},
    TCheckCase{.label = "manual feed of a form the printer has", .trays = {{u"Upper Tray", u"Letter"}},
               .job = {.source = kManualFeedBin}, .reason = 0},
    TCheckCase{.label = "manual feed of a paper of its own size", .job = {.source = kManualFeedBin, .width = 1000,
               .length = 1000}, .reason = IDS_DQP_FORM_NOT_SUPPORTED},
    TCheckCase{.label = "a paper of its own size without custom sizes", .job = {.width = 1000, .length = 1000},
               .reason = IDS_DQP_FORM_NOT_SUPPORTED},
    TCheckCase{.label = "a form the printer does not have", .pageSizes = kLegalOnly, .job = {},
               .reason = IDS_DQP_INVALID_FORM},
    TCheckCase{.label = "options the PPD forbids together", .job = {.paper = DMPAPER_LETTER, .form = u"Letter", .duplex = DMDUP_VERTICAL},
               .reason = IDS_DQP_CONSTRAINED},
    TCheckCase{.label = "options the PPD allows", .job = {.duplex = DMDUP_VERTICAL}, .reason = 0},
    TCheckCase{.label = "a resolution of the PPD", .job = {.quality = 1200}, .reason = 0},
    TCheckCase{.label = "no PPD", .job = {}, .reason = IDS_DQP_NO_PPD, .withoutPpd = true}));

TEST_F(JobCheckPrinter, AQueryWithoutADevModePrintsAndTouchesNoBuffer)
{
    ASSERT_NO_FATAL_FAILURE(Install(JobPpd()));
    std::vector<WCHAR> buffer(kRoom, kSentinel);
    DEVQUERYPRINT_INFO info = {sizeof(info), 1, m_printer, nullptr, buffer.data(), kRoom, 77};
    EXPECT_TRUE(PsDevQueryPrintEx(&info));
    EXPECT_EQ(std::vector<WCHAR>(kRoom, kSentinel), buffer);
    EXPECT_EQ(77u, info.cchNeeded);
}

// One formatting: the call with its arguments into room of the size, and
// what lands there. The room is sentinel-filled; past what is written
// nothing may change.
struct TFormatCase {
    const char* label;
    DWORD size;
    std::function<int(HMODULE, LPWSTR, DWORD, LPDWORD)> call;
    std::u16string written;   // without its terminator; none at all for size 0
    DWORD needed;
};

TEST_F(JobCheckPrinter, TheReasonsFormatterStaysInsideItsRoomAndCountsTheWholeText)
{
    ASSERT_NO_FATAL_FAILURE(Install(JobPpd()));
    const std::u16string noPpd = LangString(IDS_DQP_NO_PPD);
    ASSERT_GT(noPpd.size(), 10u);
    const TFormatCase cases[] = {
        {"a resource whole", kRoom, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"%!", IDS_DQP_NO_PPD); }, noPpd, DWORD(noPpd.size() + 1)},
        {"a resource cut to 10 characters", 10, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"%!", IDS_DQP_NO_PPD); }, noPpd.substr(0, 9), DWORD(noPpd.size() + 1)},
        {"no room: only the count", 0, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"%!", IDS_DQP_NO_PPD); }, u"", DWORD(noPpd.size() + 1)},
        {"a string and a null one", kRoom, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"[%s][%s]", u"A4", static_cast<LPCWSTR>(nullptr)); }, u"[A4][ ]", 8},
        {"a character of the low 16 bits", kRoom, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"%c", 0x10041u); }, u"A", 2},
        {"the numbers", kRoom, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"%d %u %x %X", DWORD(-5), DWORD(-5), 0xBEEFu, 0xBEEFu); },
         u"-5 4294967291 beef BEEF", 24},
        {"an unknown directive, a percent and a last one alone", kRoom, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"%q 100%% %"); }, u"q 100% %", 9},
        {"a number cut inside", 4, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             return DQPsprintf(m, b, n, d, u"x%u", 123456u); }, u"x12", 8},
        // A resource's format asking for other directives than its caller
        // gives: the number finds a string and takes nothing.
        {"a resource format asking for a number", kRoom, [](HMODULE m, LPWSTR b, DWORD n, LPDWORD d) {
             const TDqArgument names[] = {{TDqArgument::TEXT, 0, u"A4"}};
             return DQPsprintfArguments(m, b, n, d, u"%d-%s-%s", names, 1); }, u"0-A4- ", 7},
    };
    for (const TFormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<WCHAR> room(kRoom, kSentinel);
        DWORD needed = 0;
        const int written = c.call(GetLangResModule(), room.data(), c.size, &needed);
        EXPECT_EQ(int(c.written.size()), written);
        EXPECT_EQ(c.needed, needed);
        std::vector<WCHAR> expected(kRoom, kSentinel);
        std::copy(c.written.begin(), c.written.end(), expected.begin());
        if (c.size)
            expected[c.written.size()] = 0;
        EXPECT_EQ(expected, room);
        // Without a place for the count the same text lands.
        std::vector<WCHAR> again(kRoom, kSentinel);
        EXPECT_EQ(written, c.call(GetLangResModule(), again.data(), c.size, nullptr));
        EXPECT_EQ(expected, again);
    }
}

TEST_F(JobCheckPrinter, AReasonCutToTheSpoolersRoomKeepsItsWholeCount)
{
    ASSERT_NO_FATAL_FAILURE(Install(JobPpd()));
    std::remove(DriverPackage::DriverHostFile("KQDRVP1.PPD").c_str());
    std::remove(DriverPackage::DriverHostFile("KQDRVP1.BPD").c_str());
    DEVMODEW dm = JobDevMode({});
    std::vector<WCHAR> buffer(kRoom, kSentinel);
    DEVQUERYPRINT_INFO info = {sizeof(info), 1, m_printer, &dm, buffer.data(), 10, 0};
    EXPECT_FALSE(PsDevQueryPrintEx(&info));
    const std::u16string reason = LangString(IDS_DQP_NO_PPD);
    std::vector<WCHAR> expected(kRoom, kSentinel);
    std::copy(reason.begin(), reason.begin() + 9, expected.begin());
    expected[9] = 0;
    EXPECT_EQ(expected, buffer);
    EXPECT_EQ(DWORD(reason.size() + 1), info.cchNeeded);
}

} // namespace
