// The job summary over a printer of the package's driver, run modally and
// met inside its loop: the rows a job's settings give, the page preview it
// is told, the switch that keeps it on for the next jobs, its buttons, and
// the workaround's event the printer picture looks for while it is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "testing/DriverPackage.h"
#include "ui/ConfigSummary.h"
#include "ui/ModuleInit.h"
#include "ui/PaperControl.h"
#include "ui/PrinterBitmap.h"
#include "ui/PrinterUserKey.h"
#include "ui/SimpleTextStore.h"
#include "ui/UiAccess.h"
#include "ui/UiData.h"

namespace {

// Runs the dialog procedure fnConfigDlg in a real modal loop and looks at the dialog from a
// callback inside that loop. A test edits the DEVMODE in the fixture's UiData, Run opens the
// dialog over it, the callback checks controls, registry, events or journals, and a posted button
// ends the loop and gives the result. Cases share one UiData and one printer, so they put back the
// default DEVMODE or the switch before each run. Logs and journals are emptied by reading them,
// which makes the place of each read part of the check.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Summary"
*LanguageLevel: "3"
*KWFileBitmapID: 4
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize [612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea Letter/Letter: "12 12 600 780"
*OpenUI *Resolution/Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 300dpi/300 dots per inch: "<</HWResolution [300 300]>>setpagedevice"
*Resolution 600dpi/600 dots per inch: "<</HWResolution [600 600]>>setpagedevice"
*CloseUI: *Resolution
*OpenUI *MediaType/Media Type: PickOne
*DefaultMediaType: Plain
*MediaType Plain/Plain paper: "<</MediaType (Plain)>>setpagedevice"
*MediaType Transparency/Transparency: "<</MediaType (Transparency)>>setpagedevice"
*CloseUI: *MediaType
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true /Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true /Tumble true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *InputSlot/Paper Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: "<</MediaPosition 1>>setpagedevice"
*InputSlot Tray2/Tray 2: "<</MediaPosition 2>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *KWOutputBin/Output Bin: PickOne
*DefaultKWOutputBin: Upper
*KWOutputBin Upper/Upper bin: "<</OutputType (Upper)>>setpagedevice"
*KWOutputBin Mailbox1/Mailbox 1: "<</OutputType (Mailbox1)>>setpagedevice"
*CloseUI: *KWOutputBin
)";

// Without media types, paper sources or the maker's bins.
const char kPlainPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Summary Plain"
*LanguageLevel: "3"
*KWFileBitmapID: 4
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *OutputBin/Output Bin: PickOne
*DefaultOutputBin: Face
*OutputBin Face/Face down: "<</OutputFaceUp false>>setpagedevice"
*OutputBin Up/Face up: "<</OutputFaceUp true>>setpagedevice"
*CloseUI: *OutputBin
)";

// Appears in the dialog's title and as the last part of the registry path under which the switch
// is logged.
const char kPrinter[] = "Hallvik Summary";
const char kPrintersKey[] = "Software\\Hallvik\\Printers";

// Cuts at 511 bytes; a control that is missing or empty gives an empty string.
std::string Text(HWND dialog, int id)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof(text));
    return text;
}

bool Shown(HWND dialog, int id)
{
    // Reads the control's own style bit. IsWindowVisible would also depend on whether the dialog
    // itself is visible.
    return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

// The option of that keyword chosen for the feature; 255 chooses none.
void Choose(UiData* uiData, const char* feature, const char* option)
{
    // The keyword is given without its asterisk. The function has to return void for the ASSERT
    // macros; when one fails, the selection stays as it was.
    UIGROUP* group = FindFeatureByKeyword(uiData, feature);
    ASSERT_NE(nullptr, group) << feature;
    BYTE position = 255;
    if (option) {
        ASSERT_NE(nullptr, getOptionFromName((LISTOBJ*)group->options, option, &position)) << option;
    }
    *FeatureSelection(uiData, group) = position;
}

// Clears the whole field first, so nothing of a longer text stays behind. A text of N or more
// characters fills the field and leaves no terminator, which the case of the full summary text is
// built on.
template <size_t N> void Put(WCHAR (&field)[N], const std::u16string& text)
{
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N), field);
}
template <size_t N> void Put(CHAR (&field)[N], const std::string& text)
{
    std::fill(std::begin(field), std::end(field), '\0');
    std::copy_n(text.begin(), std::min(text.size(), N), field);
}

// Takes the whole journal and keeps only the palette entries; the rest is dropped. The prefix with
// its tab is 10 characters long, so "ManagePal\t1025" gives 1025.
std::vector<int> PaletteCodes()
{
    std::vector<int> codes;
    for (const std::string& line : DriverPackage::TakePictureJournal())
        if (line.rfind("ManagePal\t", 0) == 0)
            codes.push_back(std::stoi(line.substr(10)));
    return codes;
}

class ConfigSummary : public ::testing::Test
{
protected:
    // Virtual so that a derived fixture can bring another PPD. SetUp runs after construction, so
    // it already reaches the override.
    virtual const char* Ppd() const { return kPpd; }
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVPY.PPD", Ppd());
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        // The install log library, which records what the dialog writes.
        char system[MAX_PATH] = {};
        ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
        // The library has to lie in the system directory before the package is attached.
        // Overwriting lets each test copy it again over one left by an earlier test.
        std::filesystem::copy_file(QV_HLVLOG, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        m_logPath = QvHostPath((std::string(system) + "\\HlvFiles.usr").c_str());
        // A fatal failure inside Attach only leaves Attach; the macro makes SetUp stop as well.
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(*m_package, kPrinter));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // The job each case starts from, copied before a test changes anything.
        m_defaults = m_uiData->devMode;
        // Created without WS_VISIBLE, so the dialog gets an owner that does not show.
        m_owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_owner);
    }
    // Frees the UiData before the printer it was filled from is released, and the package last.
    void TearDown() override
    {
        if (m_owner)
            DestroyWindow(m_owner);
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
        m_package.reset();
    }

    // The summary of the UiData's job: meet sees it up, then button is
    // sent (0: none, meet ends it).
    INT_PTR Run(const std::function<void(HWND)>& meet, int button = IDC_SUMMARY_PRINT)
    {
        // The checks sit inside the callback, so without this flag a dialog that never came up
        // would pass them all.
        bool met = false;
        CModalAnswer answer;
        // Capturing by reference works because DialogBoxParamW returns only when the dialog has
        // ended, while these locals are still alive.
        answer.Arm([&](HWND dialog) {
            met = true;
            if (meet)
                meet(dialog);
            // Posted, not sent, so the callback finishes first and the modal loop then handles the
            // button like a user's click.
            if (button)
                PostMessageA(dialog, WM_COMMAND, WPARAM(button), 0);
        });
        const INT_PTR result = DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_CONFIG_SUMMARY), m_owner,
                                               fnConfigDlg, reinterpret_cast<LPARAM>(m_uiData));
        EXPECT_TRUE(met);
        return result;
    }

    void SetSwitch(DWORD on)
    {
        HKEY key = nullptr;
        ASSERT_TRUE(GetPrtObjUserRegHandle(m_attached.Printer(), HKEY_CURRENT_USER, &key, TRUE));
        // Four raw bytes stored as REG_BINARY, the size Switch insists on when it reads the value
        // back.
        RegSetValueExA(key, "EnableSummary", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&on), sizeof(on));
        RegCloseKey(key);
    }
    // The switch as the document events read it before the next job; -1
    // when it is missing or not 4 bytes.
    long long Switch()
    {
        DWORD size = 0;
        LPBYTE value = GetPtrObjUserRegKeyValue(m_attached.Printer(), HKEY_CURRENT_USER, nullptr, &size,
                                                u"EnableSummary");
        // Wider than a DWORD, so that -1 cannot be mistaken for a stored 0xFFFFFFFF.
        long long on = -1;
        if (value && size == sizeof(DWORD)) {
            DWORD stored = 0;
            std::memcpy(&stored, value, sizeof(stored));
            on = stored;
        }
        // The value is a heap block owned by the caller, and is freed even when its size is wrong.
        if (value)
            HeapFree(GetProcessHeap(), 0, value);
        return on;
    }
    // Removes the file after reading, so the next call sees only what was logged in between. A
    // missing file gives an empty string. The stream is closed first because Windows does not
    // delete a file that is open this way.
    std::string TakeLog()
    {
        std::ifstream in(m_logPath);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::filesystem::remove(m_logPath);
        return text.str();
    }

    std::unique_ptr<DriverPackage> m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    PSDEVMODE m_defaults{};
    HWND m_owner = nullptr;
    std::string m_logPath;
};

struct TRowsCase {
    const char* label;
    // Changes the default job; null leaves it as it is.
    std::function<void(UiData*)> job;
    // By control id. Each control listed must also be visible, even where its text is empty.
    std::map<int, std::string> shown;
    std::vector<int> hidden = {};
    bool snapshot = false;   // the gallery's picture, with the title checked
    // For what cannot be put as a fixed text, such as where a name is cut.
    std::function<void(HWND)> check = nullptr;
};

// The shown text is the name's start and "...", wholly inside the control.
void ExpectCut(HWND dialog, int id, const std::string& name)
{
    const std::string shown = Text(dialog, id);
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ("...", shown.substr(shown.size() - 3));
    const std::string kept = shown.substr(0, shown.size() - 3);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(0u, name.rfind(kept, 0)) << shown;
    EXPECT_LT(kept.size(), name.size());
    HWND control = GetDlgItem(dialog, id);
    RECT client = {};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    // A new DC has the default font; without the control's own font the width measured would not
    // be the one drawn.
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE extent = {};
    GetTextExtentPoint32A(dc, shown.c_str(), int(shown.size()), &extent);
    // The control's font must not stay selected in a DC that is given back.
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    EXPECT_LT(extent.cx, client.right) << "the dots in sight";
}

const char kLongName[] = "Letterhead of the regional sales office with its postal address";

// Labels and names of the two overlay rows, hidden together when the job has no overlay and the
// single "(None)" shows instead.
const std::vector<int> kOverlayNames = {IDC_SUMMARY_OVERLAY_FIRST_LABEL, IDC_SUMMARY_OVERLAY_SECOND_LABEL,
                                        IDC_SUMMARY_OVERLAY_FIRST, IDC_SUMMARY_OVERLAY_SECOND};
const std::vector<int> kTextNames = {IDC_SUMMARY_STEXT_FIRST_LABEL, IDC_SUMMARY_STEXT_SECOND_LABEL,
                                     IDC_SUMMARY_STEXT_FIRST, IDC_SUMMARY_STEXT_SECOND};

// The first list is taken by value, so the shared constants stay as they are.
std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ConfigSummary, ShowsEachRowFromTheJobsSettings)
{
    // 100 zero-width spaces fit any control: whatever follows the field
    // would show.
    const std::u16string unended(100, u'\u200B');
    std::string spaces;
    // U+200B takes three bytes in UTF-8, so the expected text is 300 bytes and still fits the 512
    // of Text.
    for (int n = 0; n < 100; ++n)
        spaces += "\xE2\x80\x8B";
    // Designated initializers have to follow the order of the fields in TRowsCase. Fields left out
    // keep their defaults, so a case names only the rows it is about.
    const TRowsCase cases[] = {
        {.label = "the printer's defaults",
         .job = nullptr,
         .shown = {{IDC_SUMMARY_TEXT, ""}, {IDC_SUMMARY_RESOLUTION, "600 dots per inch"}, {IDC_SUMMARY_COPIES, "1"},
                   {IDC_SUMMARY_MEDIA, "Plain paper"}, {IDC_SUMMARY_DUPLEX, "(None)"},
                   {IDC_SUMMARY_SOURCE, "Tray 1"}, {IDC_SUMMARY_BIN, "Upper bin"},
                   {IDC_SUMMARY_OVERLAY_NONE, "(None)"}, {IDC_SUMMARY_STEXT_NONE, "(None)"},
                   {IDC_SUMMARY_LAYOUT, "Normal"}, {IDC_SUMMARY_LAST_FIRST, ""},
                   {IDC_SUMMARY_COPIES_LABEL, "Copies"}, {IDC_SUMMARY_SOURCE_LABEL, "Paper source"},
                   {IDC_SUMMARY_STEXT_LABEL, "Simple texts"}, {IDC_PAPER_PREVIEW - 1, "Paper"}},
         .hidden = Joined(kOverlayNames, kTextNames)},
        {.label = "every row set, two-sided with sides",
         .job =
             [](UiData* u) {
                 // The ampersand has to come back single and in place, not taken for a mnemonic
                 // mark or doubled.
                 Put(u->devMode.summaryText, u"Q3: sales & costs");
                 u->devMode.dm.dmCopies = 3;
                 u->devMode.dm.dmDuplex = DMDUP_VERTICAL;
                 Choose(u, "Resolution", "300dpi");
                 Choose(u, "MediaType", "Transparency");
                 Choose(u, "InputSlot", "Tray2");
                 // This bin has a user's name in the printer's data, so the row shows "Sales team"
                 // and not the PPD's "Mailbox 1".
                 Choose(u, "KWOutputBin", "Mailbox1");
                 Put(u->devMode.overlayFirst, "Letterhead");
                 // One overlay is enough for both rows to appear; the side without one says
                 // "(None)" in its own row.
                 Put(u->devMode.overlaySecond, "(None)");
                 u->devMode.overlayPages = 1;
                 Put(u->devMode.watermarkFirst, u"Draft");
                 Put(u->devMode.watermarkOthers, u"Copy");
                 // The layout rows follow this number: 2 shows "Pages per sheet", 3 "Booklet", 4
                 // "Poster", and the default job "Normal".
                 u->devMode.pageLayout = 3;
                 u->devMode.lastPageFirst = 1;
             },
         .shown = {{IDC_SUMMARY_TEXT, "Q3: sales & costs"}, {IDC_SUMMARY_RESOLUTION, "300 dots per inch"},
                   {IDC_SUMMARY_COPIES, "3"}, {IDC_SUMMARY_MEDIA, "Transparency"},
                   {IDC_SUMMARY_DUPLEX, "Long edge"}, {IDC_SUMMARY_SOURCE, "Tray 2"},
                   {IDC_SUMMARY_BIN, "Sales team"}, {IDC_SUMMARY_OVERLAY_FIRST_LABEL, "Front sides"},
                   {IDC_SUMMARY_OVERLAY_SECOND_LABEL, "Back sides"}, {IDC_SUMMARY_OVERLAY_FIRST, "Letterhead"},
                   {IDC_SUMMARY_OVERLAY_SECOND, "(None)"}, {IDC_SUMMARY_STEXT_FIRST_LABEL, "First page"},
                   {IDC_SUMMARY_STEXT_SECOND_LABEL, "Other pages"}, {IDC_SUMMARY_STEXT_FIRST, "Draft"},
                   {IDC_SUMMARY_STEXT_SECOND, "Copy"}, {IDC_SUMMARY_LAYOUT, "Booklet"},
                   {IDC_SUMMARY_LAST_FIRST, "Last page first"}},
         .hidden = {IDC_SUMMARY_OVERLAY_NONE, IDC_SUMMARY_STEXT_NONE},
         .snapshot = true},
        {.label = "one-sided with sides, a bin without a user name",
         .job =
             [](UiData* u) {
                 u->devMode.dm.dmDuplex = DMDUP_SIMPLEX;
                 // No user name is stored for this bin, so the PPD's own text "Upper bin" is
                 // expected.
                 Choose(u, "KWOutputBin", "Upper");
                 // "(None)" for the first text does not hide the rows, because the other text is
                 // set.
                 Put(u->devMode.watermarkFirst, u"(None)");
                 Put(u->devMode.watermarkOthers, u"Copy");
                 // With 1 the labels are "Odd pages" and "Even pages"; the case before leaves the
                 // default and gets "First page" and "Other pages".
                 u->devMode.watermarkPageMode = 1;
                 u->devMode.pageLayout = 4;
             },
         .shown = {{IDC_SUMMARY_DUPLEX, "(None)"}, {IDC_SUMMARY_BIN, "Upper bin"},
                   {IDC_SUMMARY_STEXT_FIRST_LABEL, "Odd pages"}, {IDC_SUMMARY_STEXT_SECOND_LABEL, "Even pages"},
                   {IDC_SUMMARY_STEXT_FIRST, "(None)"}, {IDC_SUMMARY_STEXT_SECOND, "Copy"},
                   {IDC_SUMMARY_LAYOUT, "Poster"}, {IDC_SUMMARY_OVERLAY_NONE, "(None)"}},
         .hidden = Joined(kOverlayNames, {IDC_SUMMARY_STEXT_NONE})},
        {.label = "short edge, pages per sheet, no source or bin chosen",
         .job =
             [](UiData* u) {
                 u->devMode.dm.dmDuplex = DMDUP_HORIZONTAL;
                 u->devMode.pageLayout = 2;
                 // Stores 255, which the row shows as "Printer default" and not as an option's
                 // name.
                 Choose(u, "InputSlot", nullptr);
                 Choose(u, "KWOutputBin", nullptr);
             },
         .shown = {{IDC_SUMMARY_DUPLEX, "Short edge"}, {IDC_SUMMARY_LAYOUT, "Pages per sheet"},
                   {IDC_SUMMARY_SOURCE, "Printer default"}, {IDC_SUMMARY_BIN, "Printer default"}}},
        {.label = "the text fills its field to the end",
         .job =
             [&](UiData* u) {
                 // The text leaves no terminator in the field. The features are then filled with
                 // the letter A, so a read running on into them would add letters to the expected
                 // spaces.
                 Put(u->devMode.summaryText, unended);
                 std::fill(std::begin(u->devMode.features), std::end(u->devMode.features), BYTE('A'));
             },
         .shown = {{IDC_SUMMARY_TEXT, spaces}}},
        {.label = "a long overlay name",
         .job = [](UiData* u) { Put(u->devMode.overlayFirst, kLongName); },
         .shown = {{IDC_SUMMARY_OVERLAY_SECOND, "(None)"}},
         .check = [](HWND dialog) { ExpectCut(dialog, IDC_SUMMARY_OVERLAY_FIRST, kLongName); }},
    };
    // Stored once, ahead of the loop, and so in force for every case. The size is in bytes and
    // includes the terminating zero.
    ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_attached.Printer(), u"UserMailboxName_Mailbox1", REG_SZ,
                                                    (LPBYTE)u"Sales team", sizeof(u"Sales team")));
    for (const TRowsCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops what the previous case set; without it one job would carry over into the next.
        m_uiData->devMode = m_defaults;
        if (c.job)
            c.job(m_uiData);
        // Taken after the job was set up, so a difference can only come from the dialog.
        const PSDEVMODE before = m_uiData->devMode;
        Run([&](HWND dialog) {
            for (const auto& [id, text] : c.shown)
                EXPECT_EQ(text, Text(dialog, id)) << id;
            for (int id : c.hidden)
                EXPECT_FALSE(Shown(dialog, id)) << id;
            // Checked apart from the texts, because a hidden control can still hold the right
            // text.
            for (const auto& [id, text] : c.shown)
                EXPECT_TRUE(Shown(dialog, id)) << id;
            if (c.check)
                c.check(dialog);
            if (c.snapshot) {
                char title[256] = {};
                GetWindowTextA(dialog, title, sizeof(title));
                // Besides the printer's name the title carries the port it was added on.
                EXPECT_EQ(std::string("Job summary ") + kPrinter + " on LPT1:", title);
                std::filesystem::create_directories(QV_GALLERY_DIR);
                std::string error;
                EXPECT_TRUE(QvSnapshotWindow(dialog, std::string(QV_GALLERY_DIR) + "/summary.png", error)) << error;
            }
        });
        EXPECT_EQ(0, std::memcmp(&before, &m_uiData->devMode, sizeof(before))) << "the summary only reads";
    }
}

class ConfigSummaryPlain : public ConfigSummary
{
protected:
    const char* Ppd() const override { return kPlainPpd; }
};

TEST_F(ConfigSummaryPlain, APpdWithoutTheFeaturesShowsTheirStandIns)
{
    // This PPD has the standard OutputBin and not the maker's keyword, and the bin row has to find
    // its option all the same.
    Choose(m_uiData, "OutputBin", "Up");
    Run([](HWND dialog) {
        EXPECT_EQ("Not installed", Text(dialog, IDC_SUMMARY_MEDIA));
        EXPECT_EQ("Printer default", Text(dialog, IDC_SUMMARY_SOURCE));
        EXPECT_EQ("Face up", Text(dialog, IDC_SUMMARY_BIN));
    });
}

// What the page preview holds once the summary told it the job's page.
struct TPreview {
    LONG paperWidth = 0;
    LONG paperHeight = 0;
    SimpleTextRecord first{};
    SimpleTextRecord other{};
};

TPreview PreviewOf(HWND dialog)
{
    // Copies everything out of the control, because the blocks its window words point to are not
    // to be relied on once the dialog has ended. A pointer that is null leaves its part zeroed,
    // which reads as an empty text and size 0.
    HWND preview = GetDlgItem(dialog, IDC_PAPER_PREVIEW);
    TPreview seen;
    auto* block = reinterpret_cast<const PaperGeometryBlock*>(GetWindowLongPtrA(preview, PAPER_GEOMETRY));
    if (block && block->geometry) {
        seen.paperWidth = block->geometry->paperWidth;
        seen.paperHeight = block->geometry->paperHeight;
    }
    if (auto* first = reinterpret_cast<const SimpleTextRecord*>(GetWindowLongPtrA(preview, PAPER_FIRST_TEXT)))
        seen.first = *first;
    if (auto* other = reinterpret_cast<const SimpleTextRecord*>(GetWindowLongPtrA(preview, PAPER_OTHER_TEXT)))
        seen.other = *other;
    return seen;
}

// Turns each 16-bit unit into one byte, so it is right for ASCII texts only, such as "Draft" and
// "Gone".
std::string Utf8(const WCHAR* text)
{
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

struct TPreviewCase {
    const char* label;
    std::function<void(PSDEVMODE&)> job;
    LONG width;
    LONG height;
    // A name with size 0 is a different result from an empty one: the text was sent, but no stored
    // record was found for it.
    std::string first;      // the record's text, empty: none sent
    LONG firstSize;
    std::string other;
    LONG otherSize;
};

TEST_F(ConfigSummary, TellsThePreviewThePaperInPointsAndTheJobsSimpleTexts)
{
    // "Draft" is the user's own, in the user's printers key.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kPrintersKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    const DWORD count = 1;
    RegSetValueExA(key, "Number of Watermark Strings", 0, REG_DWORD, (const BYTE*)&count, sizeof(count));
    // The fifth value, 720, is the one that comes back as the record's size and proves that this
    // entry was read.
    const char16_t stored[] = u"Draft,Arial,0,0,720,45,0,0,0,0,0,0,0,255,50,0";
    RegSetValueExW(key, u"Watermark1", 0, REG_SZ, (const BYTE*)stored, sizeof(stored));
    RegCloseKey(key);
    // The default paper is expected as 612 by 792 points; landscape and the booklet layout each
    // swap the two, giving 792 by 612. "Draft" has size 720 when found in the user's key. "Gone"
    // is stored nowhere, so its name arrives with size 0, and "(None)" sends no text at all.
    const TPreviewCase cases[] = {
        {.label = "Letter upright, a stored text and a gone one",
         .job =
             [](PSDEVMODE& d) {
                 Put(d.watermarkFirst, u"Draft");
                 Put(d.watermarkOthers, u"Gone");
             },
         .width = 612, .height = 792, .first = "Draft", .firstSize = 720, .other = "Gone", .otherSize = 0},
        {.label = "landscape; the user's text looked for only where the job says",
         .job =
             [](PSDEVMODE& d) {
                 d.dm.dmOrientation = DMORIENT_LANDSCAPE;
                 Put(d.watermarkFirst, u"Draft");
                 // Marks the first text as not the user's own, so the stored "Draft" is not used
                 // and the size stays 0.
                 d.watermarkFirstShared = 1;
                 Put(d.watermarkOthers, u"(None)");
             },
         .width = 792, .height = 612, .first = "Draft", .firstSize = 0, .other = "", .otherSize = 0},
        {.label = "a booklet's sheet turned",
         .job = [](PSDEVMODE& d) { d.pageLayout = 3; },
         .width = 792, .height = 612, .first = "", .firstSize = 0, .other = "", .otherSize = 0},
    };
    for (const TPreviewCase& c : cases) {
        SCOPED_TRACE(c.label);
        m_uiData->devMode = m_defaults;
        c.job(m_uiData->devMode);
        // A recognisable value that must be unchanged after the run, whatever the dialog puts into
        // the field while it is up.
        m_uiData->devMode.userKey = 0x5A5A;
        Run([&](HWND dialog) {
            const TPreview seen = PreviewOf(dialog);
            EXPECT_EQ(c.width, seen.paperWidth);
            EXPECT_EQ(c.height, seen.paperHeight);
            EXPECT_EQ(c.first, Utf8(seen.first.text));
            EXPECT_EQ(c.firstSize, seen.first.size);
            EXPECT_EQ(c.other, Utf8(seen.other.text));
            EXPECT_EQ(c.otherSize, seen.other.size);
        });
        EXPECT_EQ(0x5A5Au, m_uiData->devMode.userKey) << "the DEVMODE's own key given back";
    }
    // The quote directly after "Printers" ties the match to this key itself; an entry for a
    // printer's subkey would go on with a backslash.
    EXPECT_NE(std::string::npos, TakeLog().find("hkcu, \"Software\\Hallvik\\Printers\""));
}

struct TButtonCase {
    const char* label;
    int clicks;          // of the switch
    int button;          // 0: the dialog is closed
    INT_PTR result;
    long long after;     // the switch the next job reads
};

TEST_F(ConfigSummary, EndsWithItsButtonAndKeepsTheSwitchForTheNextJobs)
{
    // Closing the window counts as cancelling the job. The switch is kept whichever way the dialog
    // ends: one click followed by a cancel leaves 0, two clicks bring it back to 1.
    const TButtonCase cases[] = {
        {"printed", 0, IDC_SUMMARY_PRINT, IDC_SUMMARY_PRINT, 1},
        {"cancelled", 0, IDC_SUMMARY_CANCEL_JOB, IDC_SUMMARY_CANCEL_JOB, 1},
        {"closed", 0, 0, IDC_SUMMARY_CANCEL_JOB, 1},
        {"switched off and cancelled", 1, IDC_SUMMARY_CANCEL_JOB, IDC_SUMMARY_CANCEL_JOB, 0},
        {"switched off and on again, printed", 2, IDC_SUMMARY_PRINT, IDC_SUMMARY_PRINT, 1},
    };
    for (const TButtonCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetSwitch(1);
        // Discards what was logged before this run, so that a later match comes from this dialog.
        TakeLog();
        const INT_PTR result = Run(
            [&](HWND dialog) {
                EXPECT_EQ(UINT(BST_CHECKED), IsDlgButtonChecked(dialog, IDC_SUMMARY_SWITCH));
                for (int n = 0; n < c.clicks; ++n)
                    EXPECT_TRUE(QvUiClick(GetDlgItem(dialog, IDC_SUMMARY_SWITCH)));
                // Run sends nothing for button 0, so the callback has to end the dialog itself or
                // the modal loop would not return.
                if (!c.button)
                    PostMessageA(dialog, WM_CLOSE, 0, 0);
            },
            c.button);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.after, Switch());
        const bool recorded = TakeLog().find(std::string("hkcu, \"") + kPrintersKey + "\\" + kPrinter +
                                             "\", EnableSummary") != std::string::npos;
        // Depends on the clicks and not on the final value: after two clicks the switch is 1
        // again, yet the write was logged.
        EXPECT_EQ(c.clicks > 0, recorded);
    }
}

// Asks for help in two ways: as the help button of a property sheet does, through a notification,
// and as F1 on the copies row does, through WM_HELP. Both are sent, so the requests are recorded
// in this order when the function returns.
void AskHelp(HWND dialog)
{
    NMHDR help = {dialog, 0, UINT(PSN_HELP)};
    SendMessageA(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
    HELPINFO item = {};
    item.cbSize = sizeof(item);
    item.iContextType = HELPINFO_WINDOW;
    item.iCtrlId = IDC_SUMMARY_COPIES;
    item.hItemHandle = GetDlgItem(dialog, IDC_SUMMARY_COPIES);
    SendMessageA(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&item));
}

// One summary up: the workaround's event and the picture's palette while it
// is, its help, and neither event nor palette once it is gone.
TEST_F(ConfigSummary, KeepsTheWorkaroundsPaletteAndAnswersHelpOnlyWhileUp)
{
    // Empties both records, so that entries from the setup are not counted as the dialog's.
    DriverPackage::TakePictureJournal();
    QvTakeHelpRequests();
    Run([](HWND dialog) {
        AskHelp(dialog);
        // A plain name is looked up in the session's namespace, so this and the "Local\" name both
        // have to open the event, while "Global\" must not.
        HANDLE session = OpenEventA(SYNCHRONIZE, FALSE, kPtrBmpWorkaroundEvent);
        EXPECT_NE(nullptr, session);
        // An event lives as long as a handle to it is open. Left open, this one would keep the
        // event alive and the check after the run would still find it.
        CloseHandle(session);
        HANDLE local = OpenEventA(SYNCHRONIZE, FALSE, (std::string("Local\\") + kPtrBmpWorkaroundEvent).c_str());
        EXPECT_NE(nullptr, local) << "the session's";
        CloseHandle(local);
        EXPECT_EQ(nullptr, OpenEventA(SYNCHRONIZE, FALSE, (std::string("Global\\") + kPtrBmpWorkaroundEvent).c_str()))
            << "never the machine's";
        // The workaround's own palette code.
        EXPECT_EQ(std::vector<int>{1025}, PaletteCodes());
    });
    EXPECT_EQ(nullptr, OpenEventA(SYNCHRONIZE, FALSE, kPtrBmpWorkaroundEvent));
    // Drops the codes logged while the dialog closed, which would otherwise mix with those of the
    // picture below.
    PaletteCodes();
    const std::vector<QvHelpRequest> asked = QvTakeHelpRequests();
    ASSERT_EQ(2u, asked.size());
    EXPECT_EQ(UINT(HELP_CONTEXT), asked[0].command);
    EXPECT_EQ(5038u, asked[0].data);
    EXPECT_EQ(UINT(HELP_WM_HELP), asked[1].command);
    bool copies = false;
    // The data points to pairs of control id and help context, ended by an id of zero. It is read
    // after the dialog has gone, so the table must outlive the dialog.
    for (const DWORD* pairs = reinterpret_cast<const DWORD*>(asked[1].data); pairs && pairs[0]; pairs += 2)
        copies = copies || (pairs[0] == DWORD(IDC_SUMMARY_COPIES) && pairs[1] == 6701);
    EXPECT_TRUE(copies) << "the copies row's context";
    // A picture of a sheet opened afterwards asks its palette as usual.
    HWND picture = CreateWindowExA(0, "HlvPtrBmp", "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 90, m_owner, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(nullptr, picture);
    // The picture is handed the fixture's UiData by pointer, which therefore has to stay valid as
    // long as the window exists.
    SendMessageA(picture, PTRBMP_ATTACH, 0, reinterpret_cast<LPARAM>(m_uiData));
    // With no summary up the code is the ordinary palette message, not the 1025 seen while the
    // dialog was open.
    EXPECT_EQ(std::vector<int>{WM_QUERYNEWPALETTE}, PaletteCodes());
    // Destroyed here, before TearDown frees the UiData it was given.
    DestroyWindow(picture);
}

} // namespace
