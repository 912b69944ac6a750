// The PostScript page as its sheet drives it, on the package's template and
// a printer of the package's driver under a recording sheet, and the start
// of the printer's status window program through the package's stand-in.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PageUnderSheet.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "testing/DriverPackage.h"
#include "testing/WaitFor.h"
#include "ui/CompanionFiles.h"
#include "ui/PagePattern.h"
#include "ui/PostScriptPage.h"
#include "ui/PrinterBitmap.h"
#include "ui/PsDevMode.h"
#include "ui/UiData.h"

namespace {

// The PPD of a printer that speaks tagged binary, or with its protocols
// line replaced.
std::string Ppd(const char* protocols)
{
    std::string text = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Output\"\n*LanguageLevel: \"3\"\n";
    if (protocols)
        text += std::string("*Protocols: ") + protocols + "\n";
    return text + "*DefaultPageSize: A4\n*PageSize A4: \"<</PageSize [595 842]>>setpagedevice\"\n";
}

const char kPrinterName[] = "Hallvik Output";
const DWORD kHelpPairs[] = {2450, 5099, 2451, 5400, 2452, 5403, 2453, 5407, 2454, 5099, 2457, 5099, 2468, 5099,
                            2455, 5402, 2458, 5408, 2459, 5409, 2461, 5405, 2462, 5404, 2463, 5411, 2464, 5412,
                            2465, 5413, 2466, 5413, 2467, 5414, 2469, 5415, 2470, 5415, 3001, 5096, 3002, 5096,
                            2392, 5120, 2393, 5120, 0,    0};
enum : int {
    NO_COMPRESSION = 2451,
    COMPRESSION = 2452,
    COMPRESSION2 = 2453,
    BINARY = 2458,
    ASCII = 2459,
    CLEAR_MEMORY = 2461,
    ERROR_HANDLER = 2462,
    CTRLD_START = 2463,
    CTRLD_END = 2464,
    SUMMARY_LABEL = 2465,
    SUMMARY = 2466,
    NO_PASSTHROUGH = 2467,
    ACCOUNT = 2470,
};

// The registry values the install log's stand-in recorded (the keys made
// on the way are recorded too), and its journal removed.
std::vector<std::string> TakeRegistryItems()
{
    std::vector<std::string> items;
    const std::string path = QvMachineDir() + "/hlvlog-journal.txt";
    std::ifstream journal(path);
    for (std::string line; std::getline(journal, line);)
        if (line.rfind("registry\t", 0) == 0 && line.find("\", ") != std::string::npos)
            items.push_back(line);
    journal.close();
    std::filesystem::remove(path);
    return items;
}

std::string UserKeyPath(const std::string& printerName)
{
    return "Software\\Hallvik\\Printers\\" + printerName;
}

// The user's "EnableSummary" of the printer: -1 when it is missing.
long long StoredSummary(const std::string& printerName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, UserKeyPath(printerName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD type = 0, value = 0, size = sizeof(value);
    const LONG status = RegQueryValueExA(key, "EnableSummary", nullptr, &type, (LPBYTE)&value, &size);
    RegCloseKey(key);
    EXPECT_TRUE(status != ERROR_SUCCESS || (type == REG_BINARY && size == 4)) << type << " " << size;
    return status == ERROR_SUCCESS ? (long long)value : -1;
}

void StoreSummary(const std::string& printerName, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, UserKeyPath(printerName).c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExA(key, "EnableSummary", 0, REG_BINARY, (const BYTE*)&value, sizeof(value));
    RegCloseKey(key);
}

const TSheetPage kPostScriptPage = {"KQDRVPS.PPD", kPrinterName, 302, fnPSDlg, "QvPostScriptSheet"};

// The PostScript page of a printer of the driver on that PPD, made from
// its template with the printer's UiData, under a recording sheet.
class CPostScriptPage : public CPageUnderSheet
{
public:
    explicit CPostScriptPage(const std::string& ppdBytes) : CPageUnderSheet(kPostScriptPage, ppdBytes) {}

    // The install log's stand-in lies in the machine's System32, where the
    // driver loads the library, so that the page's writes are recorded.
    void Open(const char* printerName = kPrinterName)
    {
        auto placeInstallLog = [] {
            char system[MAX_PATH] = {};
            ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
            std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                       std::filesystem::copy_options::overwrite_existing);
        };
        ASSERT_NO_FATAL_FAILURE(Attach(placeInstallLog, printerName));
        ASSERT_NO_FATAL_FAILURE(ReadUiData());
        ASSERT_NO_FATAL_FAILURE(OpenSheet());
        TakeRegistryItems();
    }

    // The user clicks the button, whose auto style checks it or toggles it.
    void Click(int id)
    {
        const LONG style = GetWindowLongA(Item(id), GWL_STYLE) & 0xF;
        if (style == BS_AUTORADIOBUTTON)
            CheckDlgButton(m_page, id, BST_CHECKED);
        else
            CheckDlgButton(m_page, id, Checked(id) ? BST_UNCHECKED : BST_CHECKED);
        Command(id, BN_CLICKED);
    }

    DWORD& Flags() { return m_uiData->devMode.optionFlags; }
};

} // namespace

// Binary output needs the printer's tagged binary protocol and an output
// read back as the printer's stream: a file of the PostScript or
// encapsulated kinds, or an overlay file, is always ASCII.
TEST(PostScriptPage, BinaryOutputOnlyWithTaggedBinaryAndNotForTextFiles)
{
    const struct {
        const char* ppd;
        const char* protocols;   // null: no protocols line
        bool tbcp;
    } ppds[] = {
        {"tagged binary", "PJL TBCP", true},
        {"binary without tags", "PJL BCP", false},
        {"no protocols", nullptr, false},
    };
    const struct {
        const char* destination;
        DWORD flags;
        bool binaryAllowed;   // with a PPD that has "TBCP"
    } destinations[] = {
        {"the printer", 0, true},
        {"file kind 4", 4, true},
        {"file kind 5", 5, false},
        {"file kind 6", 6, false},
        {"the overlay file", 14, false},
        {"a fax", 16, true},
        {"a held job", 32, true},
    };
    for (const auto& ppd : ppds) {
        SCOPED_TRACE(ppd.ppd);
        CPostScriptPage page(Ppd(ppd.protocols));
        ASSERT_NO_FATAL_FAILURE(page.Open());
        for (const auto& d : destinations) {
            SCOPED_TRACE(d.destination);
            const bool binary = ppd.tbcp && d.binaryAllowed;
            for (bool stored : {true, false}) {
                page.Flags() = (page.Flags() & ~(PSDM_OUTPUT_MASK | PSDM_PRINTHOLD_MASK | PSDM_TBCP)) | d.flags
                               | (stored ? DWORD(PSDM_TBCP) : 0u);
                EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
                EXPECT_EQ(binary, page.Enabled(BINARY));
                EXPECT_EQ(binary && stored, page.Checked(BINARY)) << "stored " << stored;
                EXPECT_EQ(!(binary && stored), page.Checked(ASCII)) << "stored " << stored;
                EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
                EXPECT_EQ(binary && stored, (page.Flags() & PSDM_TBCP) != 0) << "stored " << stored;
            }
            // Binary chosen, even where the page could not offer it.
            page.Click(BINARY);
            EXPECT_FALSE(page.Checked(ASCII));
            page.Notify(PSN_KILLACTIVE);
            EXPECT_EQ(binary, (page.Flags() & PSDM_TBCP) != 0);
        }
    }
}

TEST(PostScriptPage, SheetSessionKeepsTheOptionsInTheirBits)
{
    CPostScriptPage page(Ppd("TBCP"));
    ASSERT_NO_FATAL_FAILURE(page.Open());
    UiData* const uiData = page.m_uiData;
    EXPECT_EQ(1, uiData->pageCount);

    // The compression radio of the stored bits, and each radio chosen
    // storing its own bits only.
    const struct {
        const char* name;
        DWORD stored;
        int shown;
        int chosen;
        DWORD kept;
    } compressions[] = {
        {"none stored, the second chosen", 0, NO_COMPRESSION, COMPRESSION2, PSDM_COMPRESS},
        {"the second stored, the first chosen", PSDM_COMPRESS, COMPRESSION2, COMPRESSION, PSDM_COMPRESS2},
        {"the first stored, none chosen", PSDM_COMPRESS2, COMPRESSION, NO_COMPRESSION, 0},
        {"both stored show the second, the first chosen", PSDM_COMPRESS | PSDM_COMPRESS2, COMPRESSION2, COMPRESSION,
         PSDM_COMPRESS2},
    };
    for (const auto& c : compressions) {
        SCOPED_TRACE(c.name);
        page.Flags() = (page.Flags() & ~(PSDM_COMPRESS | PSDM_COMPRESS2)) | c.stored;
        page.Notify(PSN_SETACTIVE);
        for (int id : {NO_COMPRESSION, COMPRESSION, COMPRESSION2})
            EXPECT_EQ(id == c.shown, page.Checked(id)) << id;
        TakeHeard();
        page.Click(c.chosen);
        EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
        for (int id : {NO_COMPRESSION, COMPRESSION, COMPRESSION2})
            EXPECT_EQ(id == c.chosen, page.Checked(id)) << id;
        page.Notify(PSN_KILLACTIVE);
        EXPECT_EQ(c.kept, page.Flags() & (PSDM_COMPRESS | PSDM_COMPRESS2));
    }

    // Each check box shown from its bit and stored back into it alone.
    struct TBox {
        int id;
        std::function<DWORD&(UiData*)> word;
        DWORD bit;
    };
    const TBox boxes[] = {
        {ERROR_HANDLER, [](UiData* u) -> DWORD& { return u->devMode.optionFlags; }, PSDM_ERROR_HANDLER},
        {CLEAR_MEMORY, [](UiData* u) -> DWORD& { return u->devMode.optionFlags; }, PSDM_CLEAR_MEMORY},
        {CTRLD_START, [](UiData* u) -> DWORD& { return u->devMode.optionFlags; }, PSDM_CTRLD_START},
        {CTRLD_END, [](UiData* u) -> DWORD& { return u->devMode.optionFlags; }, PSDM_CTRLD_END},
        {NO_PASSTHROUGH, [](UiData* u) -> DWORD& { return u->devMode.optionFlags2; }, PSDM2_NO_PASSTHROUGH},
        {ACCOUNT, [](UiData* u) -> DWORD& { return u->devMode.acctTrack; }, 1},
    };
    for (const TBox& box : boxes) {
        SCOPED_TRACE(box.id);
        for (const TBox& other : boxes)
            other.word(uiData) &= ~other.bit;
        box.word(uiData) |= box.bit;
        const DWORD flags = uiData->devMode.optionFlags, flags2 = uiData->devMode.optionFlags2;
        page.Notify(PSN_SETACTIVE);
        for (const TBox& other : boxes)
            EXPECT_EQ(other.id == box.id, page.Checked(other.id)) << other.id;
        page.Notify(PSN_KILLACTIVE);
        EXPECT_EQ(flags, uiData->devMode.optionFlags);
        EXPECT_EQ(flags2, uiData->devMode.optionFlags2);
        EXPECT_EQ(box.id == ACCOUNT ? 1u : 0u, uiData->devMode.acctTrack);
        TakeHeard();
        page.Click(box.id);
        EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
        page.Notify(PSN_KILLACTIVE);
        EXPECT_EQ(0u, box.word(uiData) & box.bit);
    }
    // The account box stores 1, whatever was stored before.
    uiData->devMode.acctTrack = 7;
    page.Notify(PSN_SETACTIVE);
    page.Notify(PSN_KILLACTIVE);
    EXPECT_EQ(1u, uiData->devMode.acctTrack);

    // The labels and groups change nothing; the option boxes clear the
    // personal profile.
    uiData->devMode.profileKind = 3;
    for (int id : {2454, 2456, 2457, 2460, 2465, 2468, 2469, 2471, 3002})
        SendMessageW(page.m_page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_EQ(3u, uiData->devMode.profileKind);
    page.Click(SUMMARY);
    EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
    EXPECT_EQ(0u, uiData->devMode.profileKind);

    // The summary is offered only for a job the printer prints, at once or
    // held.
    for (const auto& [flags, offered] : std::vector<std::pair<DWORD, bool>>{
             {0, true}, {4, false}, {14, false}, {16, false}, {32, true}, {512, true}}) {
        page.Flags() = (page.Flags() & ~0x3FFu) | flags;
        page.Notify(PSN_SETACTIVE);
        EXPECT_EQ(offered, page.Enabled(SUMMARY)) << flags;
        EXPECT_EQ(offered, page.Enabled(SUMMARY_LABEL)) << flags;
    }
    page.Flags() &= ~0x3FFu;

    // The help: the sheet's file at its contents, a control's topic.
    QvTakeHelpRequests();
    page.Notify(PSN_HELP);
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, BINARY, page.Item(BINARY), 0, {0, 0}};
    EXPECT_TRUE(SendMessageW(page.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(UINT(HELP_FINDER), requests[0].command);
    EXPECT_EQ(UINT(HELP_WM_HELP), requests[1].command);
    EXPECT_EQ(page.Item(BINARY), requests[1].window);
    ASSERT_NE(0u, requests[1].data);
    EXPECT_EQ(0, std::memcmp(kHelpPairs, reinterpret_cast<const DWORD*>(requests[1].data), sizeof(kHelpPairs)));

    // The page as the user sees it, painted to the gallery.
    page.Flags() |= PSDM_TBCP | PSDM_COMPRESS2 | PSDM_CTRLD_END;
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    EXPECT_EQ(LONG_PTR(uiData), GetWindowLongPtrA(page.Item(3002), PTRBMP_PAGE_DATA));
    EXPECT_EQ(0, GetWindowWord(page.Item(3002), PTRBMP_DISPLAY_MODE)) << "the document's sheet";
    page.Snapshot("postscript");

    // A user who may not change the settings finds the page disabled.
    uiData->mayChange = 0;
    page.Notify(PSN_SETACTIVE);
    for (int id = 2450; id <= 2470; ++id) {
        if (page.Item(id)) {
            EXPECT_FALSE(page.Enabled(id)) << id;
        }
    }
    EXPECT_FALSE(page.Enabled(232));
}

// "EnableSummary" is the user's switch, not the document's: leaving the
// page writes it at once, and Cancel puts back the value from the page's
// creation or the last apply.
TEST(PostScriptPage, JobSummaryIsWrittenOnLeavingAndCancelPutsItBack)
{
    CPostScriptPage page(Ppd("TBCP"));
    ASSERT_NO_FATAL_FAILURE(StoreSummary(kPrinterName, 1));
    ASSERT_NO_FATAL_FAILURE(page.Open());
    UiData* const uiData = page.m_uiData;
    const std::vector<std::string> recorded = {"registry\tPrinter Hallvik Output\thkcu, \"" + UserKeyPath(kPrinterName)
                                               + "\", EnableSummary"};
    EXPECT_EQ(1u, uiData->origEnableSummary) << "read at creation";
    page.Notify(PSN_SETACTIVE);
    EXPECT_TRUE(page.Checked(SUMMARY));

    page.Click(SUMMARY);
    EXPECT_EQ(1, StoredSummary(kPrinterName)) << "not before the page is left";
    EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
    EXPECT_EQ(0, StoredSummary(kPrinterName));
    EXPECT_EQ(recorded, TakeRegistryItems());

    page.Notify(PSN_RESET);
    EXPECT_EQ(1, StoredSummary(kPrinterName)) << "Cancel puts back the value of the page's creation";
    EXPECT_EQ(recorded, TakeRegistryItems());

    // An apply makes the shown state the one Cancel goes back to; an apply
    // of saved settings does not.
    page.Notify(PSN_SETACTIVE);
    page.Click(SUMMARY);
    page.Notify(PSN_KILLACTIVE);
    EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, FALSE));
    EXPECT_EQ(0u, uiData->origEnableSummary);
    EXPECT_EQ(1u, uiData->saved);
    // The box set without a command: the sheet stays saved.
    CheckDlgButton(page.m_page, SUMMARY, BST_CHECKED);
    page.Notify(PSN_KILLACTIVE);
    EXPECT_EQ(1, StoredSummary(kPrinterName));
    page.Notify(PSN_APPLY, FALSE);
    EXPECT_EQ(0u, uiData->origEnableSummary) << "the settings were saved already";
    TakeRegistryItems();
    page.Notify(PSN_RESET);
    EXPECT_EQ(0, StoredSummary(kPrinterName));
    EXPECT_EQ(recorded, TakeRegistryItems());
}

TEST(PostScriptPage, JobSummaryWithoutTheUsersKeyReadsOff)
{
    CPostScriptPage page(Ppd("TBCP"));
    ASSERT_NO_FATAL_FAILURE(page.Open());
    ASSERT_EQ(-1, StoredSummary(kPrinterName));
    EXPECT_EQ(0u, page.m_uiData->origEnableSummary);
    page.Notify(PSN_SETACTIVE);
    EXPECT_FALSE(page.Checked(SUMMARY));
    page.Notify(PSN_KILLACTIVE);
    EXPECT_EQ(0, StoredSummary(kPrinterName)) << "the key is made when the page is left";
}

// The status window starts from the driver's directory with the printer and
// its port as one argument; a failure tells the user why.
TEST(PostScriptPage, StatusWindowStartsWithThePrinterAndPortAsOneArgument)
{
    const std::string kMissing = "The printer status window is not installed. Install the printer software again.";
    const std::string kFailed = "The printer status window could not be started.";
    const std::string program = DriverPackage::DriverHostFile(GetFileName_StatusWindowEXE_A());
    const struct {
        const char* label;
        const char* printerName;
        std::function<void()> arrange;
        int installed;
        std::vector<std::string> runs;   // the runs' arguments after the account
        std::vector<std::string> boxes;
    } cases[] = {
        {"the program beside the driver", kPrinterName, [] {}, 1, {"Hallvik Output;LPT1:;UI;"}, {}},
        {"a printer name with blanks and a semicolon", "Hallvik Out; put", [] {}, 1,
         {"Hallvik Out; put;LPT1:;UI;"}, {}},
        {"the program missing", kPrinterName, [&] { std::filesystem::remove(program); }, 0, {}, {kMissing}},
        {"the program not runnable", kPrinterName, [&] { chmod(program.c_str(), 0644); }, 1, {}, {kFailed}},
        {"a printer name with a quotation mark", "Hallvik \"Output\"", [] {}, 1, {}, {kFailed}},
        {"a printer name with a control character", "Hallvik\x01Output", [] {}, 1, {}, {kFailed}},
    };
    auto takeRuns = [](std::vector<std::string>& runs) {
        for (const std::string& line : DriverPackage::TakeStatusJournal())
            runs.push_back(line.substr(line.find('\t') + 1));
    };
    DriverPackage::TakeStatusJournal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CPostScriptPage page(Ppd("TBCP"));
        ASSERT_NO_FATAL_FAILURE(page.Open(c.printerName));
        c.arrange();
        EXPECT_EQ(c.installed, IsStatusWindowInstalled(page.m_uiData));
        StatusWindow(page.m_uiData);
        std::vector<std::string> texts;
        for (const QvMessageBoxRecord& box : QvTakeMessageBoxes()) {
            texts.push_back(box.text);
            EXPECT_EQ("KQSTATUS", box.caption);
            EXPECT_EQ(UINT(MB_OK | MB_ICONERROR), box.type);
        }
        EXPECT_EQ(c.boxes, texts);
        std::vector<std::string> runs;
        if (!c.runs.empty()) {
            ASSERT_TRUE(qvtest::WaitFor([&] {
                takeRuns(runs);
                return runs.size() >= c.runs.size();
            }));
        }
        EXPECT_EQ(c.runs, runs);
    }
    // A run a refused start made would be recorded by the time a control
    // printer's is; the refusals come last in the table, so only their
    // runs could precede it.
    CPostScriptPage control(Ppd("TBCP"));
    ASSERT_NO_FATAL_FAILURE(control.Open("Hallvik Control"));
    StatusWindow(control.m_uiData);
    std::vector<std::string> runs;
    ASSERT_TRUE(qvtest::WaitFor([&] {
        takeRuns(runs);
        return std::find(runs.begin(), runs.end(), "Hallvik Control;LPT1:;UI;") != runs.end();
    }));
    EXPECT_EQ(std::vector<std::string>{"Hallvik Control;LPT1:;UI;"}, runs);
}
