// The finishing page as its sheet drives it, and the page layout controls
// the print page shows, on a window holding those controls alone: a
// recording parent stands for the sheet, on the package's template and a
// printer of the package's driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "FixturePpds.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "testing/DriverPackage.h"
#include "ui/FinishingPage.h"
#include "ui/ModuleInit.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionLists.h"
#include "ui/OwnPages.h"
#include "ui/PagePattern.h"
#include "ui/PpdObj.h"
#include "ui/PrinterBitmap.h"
#include "ui/PsDevMode.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

namespace {

const char kPicturePpd[] = QV_PPD_DATA_DIR "/printer-picture.ppd";
const char kPrinterName[] = "Hallvik Finishing";
// Pairs of control id and help topic, closed by a zero pair. The help check compares all seven
// pairs, 14 DWORDs, byte for byte with the table the page hands to help, so order and terminator
// count as much as the values.
const DWORD kFinishingHelpPairs[] = {2160, 5099, 2161, 6100, 3002, 5096, 3001, 5096, 2392, 5120, 2393, 5120, 0, 0};
enum : int { FINISHING_TEMPLATE = 313, FINISHING_LABEL = 2160, FINISHING_OPTIONS = 2161, PICTURE = 3002 };
enum : DWORD { FAX = 16 };

// The picture PPD, whose output bin feature is the finishing group's.
std::string FinishingPpd()
{
    std::string text = ReadPpdText(kPicturePpd);
    // The closing marker ends in a line feed, so the text inserted after it starts a line of its
    // own. It is found only where the line feed follows the name at once.
    const size_t open = text.find("*OpenUI *KWOutputBin");
    const std::string close = "*CloseUI: *KWOutputBin\n";
    const size_t closeAt = text.find(close);
    // A marker that was not found gives an empty text, since npos is no position to insert at.
    if (open == std::string::npos || closeAt == std::string::npos)
        return "";
    // The later insertion is made first. Inserting at the opening line would move everything after
    // it and leave closeAt pointing too early in the text.
    text.insert(closeAt + close.size(), "*CloseGroup: Finishing\n");
    text.insert(open, "*OpenGroup: Finishing/Finishing\n");
    return text;
}

// A small printer whose two-sided printing the case chooses.
std::string LayoutPpd(bool duplex)
{
    std::string text = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Layouts"
*LanguageLevel: "3"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";
    // Two-sided printing is present only through this feature. The layout cases use its absence to
    // make the booklet unavailable.
    if (duplex)
        text += R"(*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true /Tumble true>>setpagedevice"
*CloseUI: *Duplex
)";
    return text;
}

// What the sheet heard from its page: "changed" and "unchanged".
std::vector<std::string> g_heard;

// The sheet and the layout tests' child window are both of the class with this procedure, so a
// message to either is recorded in g_heard. The message still goes on to the default handling.
LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PSM_CHANGED)
        g_heard.push_back("changed");
    else if (message == PSM_UNCHANGED)
        g_heard.push_back("unchanged");
    return DefWindowProcA(window, message, wParam, lParam);
}

// Swapping with an empty vector hands over the record and clears it in one step, so a call returns
// only what came since the last take. Comparing with a single entry therefore also shows that
// nothing else was sent in between.
std::vector<std::string> TakeHeard()
{
    std::vector<std::string> heard;
    heard.swap(g_heard);
    return heard;
}

// Walks the PPD's feature list, whose links are cast back to UIGROUP, and compares names exactly,
// case included. The result belongs to the PPD data and is null when no feature has the name.
const UIGROUP* FeatureNamed(const PPDOBJ* ppd, const char* name)
{
    for (const UIGROUP* feature = ppd->features; feature; feature = (const UIGROUP*)feature->list.next)
        if (std::strcmp(feature->list.name, name) == 0)
            return feature;
    return nullptr;
}

// Reads the window's own style bit. IsWindowVisible would also ask about the parents, so a hidden
// parent would make a control look hidden that the page had left shown.
bool Visible(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// A printer of the driver on that PPD with its UiData, and a recording
// sheet window; the page the case makes goes with the sheet.
class CPrinterSheet
{
public:
    explicit CPrinterSheet(const std::string& ppdBytes) : m_package("KQDRVPO.PPD", ppdBytes) {}
    // Runs before the members are destroyed, so the package is still there while the windows and
    // the printer go. Close tests for what exists and so also cleans up after an Open that stopped
    // halfway.
    ~CPrinterSheet() { Close(); }

    // The work is here and not in the constructor because the ASSERT macros return from the
    // function and so need one that returns void. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE, as otherwise they would run on after a failed Open.
    void Open()
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // The cases start as a user who may change the settings; the activation cases of the
        // finishing page switch this off and on again.
        m_uiData->mayChange = 1;
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = "QvFinishingSheet";
        sheetClass.lpfnWndProc = SheetProcedure;
        sheetClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        // Set only after the registration succeeded, so Close does not unregister a class that
        // this sheet did not register. A class name can be registered once at a time, which is why
        // it must be given back before the next sheet opens.
        m_registered = true;
        m_sheet = CreateWindowExA(0, "QvFinishingSheet", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_sheet);
        // The heard messages, message boxes and help requests outlive a single sheet, so whatever
        // an earlier case left is dropped before this one starts counting.
        g_heard.clear();
        QvTakeMessageBoxes();
        QvTakeHelpRequests();
    }

    void Close()
    {
        // The order matters. Destroying the sheet takes its child pages with it, and they hold
        // pointers to the UiData, which may be freed only afterwards. The class cannot be
        // unregistered while a window of it exists. The printer is deleted before the package is
        // released.
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_registered)
            UnregisterClassA("QvFinishingSheet", nullptr);
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_attached.Printer())
            DeletePrinter(m_attached.Printer());
        m_attached.Release();
        // Cleared so that the destructor, running after an explicit Close, does not destroy the
        // window, unregister the class or free the UiData a second time.
        m_sheet = nullptr;
        m_registered = false;
        m_uiData = nullptr;
        QvTakeMessageBoxes();
    }

    DriverPackage m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    bool m_registered = false;
};

// The finishing page made from its template under the sheet.
class CFinishingPage : public CPrinterSheet
{
public:
    CFinishingPage() : CPrinterSheet(FinishingPpd()) {}

    // Hides the base's Open, which is not virtual, and calls it first: the page needs the sheet as
    // its parent and the UiData as its settings.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(CPrinterSheet::Open());
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        // A property sheet passes a page the address of its PROPSHEETPAGE when the dialog is
        // initialised, and this call does the same. The structure is a local and lives only until
        // Open returns; the UiData its lParam points at lives until Close.
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        m_page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(FINISHING_TEMPLATE), m_sheet,
                                    fnFinishingDlg, reinterpret_cast<LPARAM>(&sheetPage));
        ASSERT_NE(nullptr, m_page);
        ShowWindow(m_page, SW_SHOW);
        // Drops what creating and showing the page may have sent, so that the cases hear only the
        // results of their own actions.
        g_heard.clear();
    }

    LONG_PTR Notify(UINT code, LPARAM lParam = 0)
    {
        // The result is set to -7 beforehand to tell an answer of 0 from no answer at all. A
        // notification that the page leaves alone returns -7, as PSN_KILLACTIVE does;
        // PSN_SETACTIVE returns 0 because the page wrote it.
        SetWindowLongPtrA(m_page, DWLP_MSGRESULT, -7);
        // The notification comes from the sheet, with a control id of 0. It can be a local because
        // SendMessageW returns only when the page has handled it.
        PSHNOTIFY notify = {{m_sheet, 0, code}, lParam};
        SendMessageW(m_page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        return GetWindowLongPtrA(m_page, DWLP_MSGRESULT);
    }

    // Finds the feature by the value stored with a row, its class index, and not by the text
    // shown. Returns -1 when the list has no row for it.
    int Row(const UIGROUP* feature) const
    {
        HWND list = Item(FINISHING_OPTIONS);
        const LRESULT rows = SendMessageW(list, MCSB_ROW_COUNT, 0, 0);
        for (LRESULT row = 0; row < rows; ++row)
            if (SendMessageW(list, MCSB_GET_VALUE, WPARAM(row), 0) == feature->classIndex)
                return int(row);
        return -1;
    }
    // The user picks the option of the feature in the list.
    void Pick(const char* featureName, int option)
    {
        const UIGROUP* feature = FeatureNamed(m_uiData->ppd, featureName);
        ASSERT_NE(nullptr, feature) << featureName;
        const int row = Row(feature);
        ASSERT_LE(0, row) << featureName;
        // The list is given the new option first and the page is told afterwards. The command
        // carries the row in the low half of lParam and the notification in the high half, where a
        // standard control would pass its window handle.
        SendMessageW(Item(FINISHING_OPTIONS), MCSB_SET_CURRENT, WPARAM(row), option);
        SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(FINISHING_OPTIONS, LCB_PICKED), MAKELPARAM(row, LCB_PICKED));
    }
    BYTE Selection(const char* featureName) const
    {
        const UIGROUP* feature = FeatureNamed(m_uiData->ppd, featureName);
        // An unknown feature gives 0xEE, which differs from the options the cases expect, so a
        // misspelt name fails the comparison instead of passing as option 0.
        return feature ? m_uiData->devMode.features[feature->classIndex] : BYTE(0xEE);
    }

    // The bin the printer picture's painting was last given: the high half
    // of its record's selection word.
    int PaintedBin() const
    {
        // The journal is emptied first so that an older painting cannot be taken for this one.
        // UpdateWindow then paints the invalidated picture before it returns, so the record is
        // there to be read.
        DriverPackage::TakePictureJournal();
        InvalidateRect(Item(PICTURE), nullptr, TRUE);
        UpdateWindow(Item(PICTURE));
        // Stays -1 when no painting was recorded. With several paintings the last one counts,
        // since later records overwrite it.
        int bin = -1;
        for (const std::string& line : DriverPackage::TakePictureJournal()) {
            std::vector<std::string> fields;
            size_t start = 0;
            // Splits the line at its tabs. The loop stops at the last tab, so the text behind it
            // is added afterwards: "a", tab, "b" gives "a" in the loop and "b" after it.
            for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(line.substr(start, tab - start));
            fields.push_back(line.substr(start));
            // Records of other calls and shorter ones are skipped. The selection is read as
            // hexadecimal, so a field of 00020001 gives 2 after the shift by 16 bits.
            if (fields.size() >= 21 && fields[0] == "PaintPrt")
                bin = int(std::stoul(fields[19], nullptr, 16) >> 16);
        }
        return bin;
    }

    // Saves the page as it stands as finishing-<state>.png, creating the folder if needed. A
    // failed picture is reported, but the case goes on.
    void Snapshot(const char* state) const
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        std::string error;
        EXPECT_TRUE(QvSnapshotWindow(m_page, (folder / ("finishing-" + std::string(state) + ".png")).string(), error))
            << error;
    }

    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    HWND Item(int id) const { return GetDlgItem(m_page, id); }

    HWND m_page = nullptr;
};

} // namespace

TEST(FinishingPage, TheDocumentSheetHasItOnlyWithAFinishingGroup)
{
    const struct {
        const char* name;
        std::string ppd;
        bool finishing;
    } cases[] = {
        {"the maker's PPD with its finishing group", ReadPpdText(kMakerStylePpd), true},
        {"the same without the group", ReadPpdText(PpdVariantPath(PPD_NO_FINISHING_GROUP)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.ppd.empty());
        CPrinterSheet sheet(c.ppd);
        ASSERT_NO_FATAL_FAILURE(sheet.Open());
        std::vector<int> templates;
        for (const TOwnPage& page : DocumentPages(sheet.m_uiData))
            templates.push_back(page.dialogId);
        // At most three ids are taken. A shorter list then compares unequal and is printed,
        // instead of being read past its end.
        const std::vector<int> start(templates.begin(), templates.begin() + std::min<size_t>(templates.size(), 3));
        EXPECT_EQ(c.finishing ? std::vector<int>({301, 316, 313}) : std::vector<int>({301, 316, 300}), start)
            << "the finishing page after the print page";
        EXPECT_EQ(c.finishing, std::count(templates.begin(), templates.end(), FINISHING_TEMPLATE) == 1);
    }
}

TEST(FinishingPage, ListsTheFinishingFeaturesAndShowsAChosenBinInThePrinterPicture)
{
    CFinishingPage page;
    ASSERT_NO_FATAL_FAILURE(page.Open());
    UiData* const uiData = page.m_uiData;
    EXPECT_EQ(1, uiData->pageCount);

    // Activation: the finishing group's features alone, their selections
    // read back, the printer picture told the document's sheet.
    const UIGROUP* bin = FeatureNamed(uiData->ppd, "KWOutputBin");
    ASSERT_NE(nullptr, bin);
    // Put straight into the DEVMODE before the activation, so the 1 read from the list below can
    // only come from the stored settings. No pick has been made yet.
    uiData->devMode.features[bin->classIndex] = 1;
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    // The output bin is the one feature that FinishingPpd wraps in the group, so one row is right
    // and its index is 0.
    EXPECT_EQ(1, SendMessageW(page.Item(FINISHING_OPTIONS), MCSB_ROW_COUNT, 0, 0));
    EXPECT_EQ(0, page.Row(bin));
    EXPECT_EQ(1, SendMessageW(page.Item(FINISHING_OPTIONS), MCSB_GET_CURRENT, 0, 0));
    EXPECT_EQ(LONG_PTR(uiData), GetWindowLongPtrA(page.Item(PICTURE), PTRBMP_PAGE_DATA));
    EXPECT_EQ(0, GetWindowWord(page.Item(PICTURE), PTRBMP_DISPLAY_MODE)) << "the document's sheet";
    EXPECT_EQ(1, page.PaintedBin());
    page.Snapshot("bins");

    // A bin picked here is the picture's at once; the page is changed.
    ASSERT_NO_FATAL_FAILURE(page.Pick("KWOutputBin", 2));
    // One entry only: the activation and the repainting before the pick must not have marked the
    // page as changed.
    EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
    EXPECT_EQ(2, page.Selection("KWOutputBin"));
    // The picture's window word shows that the page passed the bin on; the painting asked for next
    // shows that the picture draws with it.
    EXPECT_EQ(2, GetWindowWord(page.Item(PICTURE), PTRBMP_OUTPUT_SELECTION));
    EXPECT_EQ(2, page.PaintedBin());

    // The list may change only for a user who may change the settings and a
    // document that goes to the printer, not to a fax.
    const struct {
        const char* name;
        DWORD destination;
        DWORD mayChange;
        bool enabled;
        const char* state;
    } activations[] = {
        {"output to a fax", FAX, 1, false, "fax"},
        {"output to the printer", 0, 1, true, nullptr},
        {"a user who may not change the settings", 0, 0, false, nullptr},
    };
    for (const auto& a : activations) {
        SCOPED_TRACE(a.name);
        // Clears the output bits alone and puts the case's destination in their place; the other
        // option flags keep their values.
        uiData->devMode.optionFlags = (uiData->devMode.optionFlags & ~PSDM_OUTPUT_MASK) | a.destination;
        uiData->mayChange = a.mayChange;
        // The page is activated anew for each case, as changing the settings behind its back does
        // not tell it to look at them again.
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        EXPECT_EQ(a.enabled, page.Enabled(FINISHING_LABEL));
        EXPECT_EQ(a.enabled, page.Enabled(FINISHING_OPTIONS));
        if (a.state)
            page.Snapshot(a.state);
    }
    uiData->mayChange = 1;

    // Leaving and cancelling keep the settings; the apply is the pattern's.
    EXPECT_EQ(-7, page.Notify(PSN_KILLACTIVE));
    EXPECT_EQ(-7, page.Notify(PSN_RESET));
    EXPECT_EQ(2, page.Selection("KWOutputBin"));
    // FALSE in the notification's lParam stands for the Apply button, TRUE for closing with OK.
    EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, FALSE));
    // The earlier take emptied the record, so this single entry also shows that the three
    // activations, leaving and cancelling told the sheet nothing.
    EXPECT_EQ(std::vector<std::string>{"unchanged"}, TakeHeard());

    // The help: the sheet's file at its contents, a control's topic and the
    // context menu's, with the page's table.
    page.Notify(PSN_HELP);
    // Asks for help on the list as the F1 key does, naming the control by its id and its window.
    // The context menu message below names its control by the window alone, in wParam.
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, FINISHING_OPTIONS, page.Item(FINISHING_OPTIONS), 0, {0, 0}};
    EXPECT_TRUE(SendMessageW(page.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_TRUE(SendMessageW(page.m_page, WM_CONTEXTMENU, WPARAM(page.Item(PICTURE)), 0));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    // Must stop the test on a wrong count, because the loop below uses the request's index in an
    // array of three entries.
    ASSERT_EQ(3u, requests.size());
    const struct {
        HWND window;
        UINT command;
    } expected[] = {{page.m_page, HELP_FINDER},
                    {page.Item(FINISHING_OPTIONS), HELP_WM_HELP},
                    {page.Item(PICTURE), HELP_CONTEXTMENU}};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].window, requests[i].window);
        EXPECT_EQ(expected[i].command, requests[i].command);
        EXPECT_FALSE(requests[i].file.empty());
        // The contents are opened without data. The two other requests carry the address of the
        // page's table, which is read here after the messages have returned, so the table has to
        // outlive them.
        if (i == 0) {
            EXPECT_EQ(0u, requests[i].data);
            continue;
        }
        ASSERT_NE(0u, requests[i].data);
        EXPECT_EQ(0, std::memcmp(kFinishingHelpPairs, reinterpret_cast<const DWORD*>(requests[i].data),
                                 sizeof(kFinishingHelpPairs)));
    }
}

namespace {

// The print page's layout controls alone, where the routines place them:
// radios and check boxes, labels and pictures, the bundle combo and the
// overlap's spin control.
struct TLayoutControl {
    int id;
    const char* className;
    DWORD style;
    // Place and size inside the page window. The picture test takes x and y from here again to
    // know where a picture must appear.
    int x, y, width, height;
};
const DWORD RADIO = BS_AUTORADIOBUTTON, CHECK = BS_AUTOCHECKBOX;
// The booklet's and the poster's controls share the same area, starting at y 110, since only one
// of the two groups shows at a time. The pictures are 32 by 40, the size of the bitmaps drawn
// there.
const TLayoutControl kLayoutControls[] = {
    {IDC_LAYOUT_GROUP, "BUTTON", BS_GROUPBOX, 4, 4, 300, 250},
    {IDC_LAYOUT_NORMAL, "BUTTON", RADIO, 10, 16, 80, 12},
    {IDC_LAYOUT_BOOKLET, "BUTTON", RADIO, 10, 32, 80, 12},
    {IDC_LAYOUT_BOOKLET_LABEL, "STATIC", 0, 100, 32, 60, 12},
    {IDC_LAYOUT_BOOKLET_PICTURE, "STATIC", 0, 170, 20, 32, 40},
    {IDC_LAYOUT_POSTER, "BUTTON", RADIO, 10, 70, 80, 12},
    {IDC_LAYOUT_POSTER_LABEL, "STATIC", 0, 100, 70, 60, 12},
    {IDC_LAYOUT_POSTER_PICTURE, "STATIC", 0, 170, 64, 32, 40},
    {IDC_LAYOUT_PICTURES, "STATIC", 0, 200, 110, 100, 140},
    {IDC_BOOKLET_BUNDLE_LABEL, "STATIC", 0, 10, 110, 60, 12},
    {IDC_BOOKLET_BUNDLE, "COMBOBOX", CBS_DROPDOWNLIST, 80, 110, 40, 80},
    {IDC_BOOKLET_FOLD_MARK, "BUTTON", CHECK, 10, 126, 80, 12},
    {IDC_BOOKLET_EDGE_GROUP, "STATIC", 0, 10, 142, 60, 12},
    {IDC_BOOKLET_EDGE_PORTRAIT_LEFT, "BUTTON", RADIO, 10, 158, 40, 12},
    {IDC_BOOKLET_EDGE_PORTRAIT_RIGHT, "BUTTON", RADIO, 60, 158, 40, 12},
    {IDC_BOOKLET_EDGE_LANDSCAPE_LEFT, "BUTTON", RADIO, 10, 174, 40, 12},
    {IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT, "BUTTON", RADIO, 60, 174, 40, 12},
    {IDC_BOOKLET_PICTURE, "STATIC", 0, 205, 115, 32, 40},
    {IDC_BOOKLET_PICTURE1, "STATIC", 0, 245, 115, 32, 40},
    {IDC_BOOKLET_PICTURE2, "STATIC", 0, 205, 160, 32, 40},
    {IDC_BOOKLET_PICTURE3, "STATIC", 0, 245, 160, 32, 40},
    {IDC_POSTER_2X2, "BUTTON", RADIO, 10, 110, 40, 12},
    {IDC_POSTER_3X3, "BUTTON", RADIO, 60, 110, 40, 12},
    {IDC_POSTER_4X4, "BUTTON", RADIO, 110, 110, 40, 12},
    {IDC_POSTER_CROP_MARKS, "BUTTON", CHECK, 10, 126, 80, 12},
    {IDC_POSTER_OVERLAP_LABEL, "STATIC", 0, 10, 142, 60, 12},
    {IDC_POSTER_OVERLAP, "HlvScroll", 0, 80, 140, 70, 16},
    {IDC_POSTER_INCHES, "BUTTON", RADIO, 10, 160, 40, 12},
    {IDC_POSTER_MILLIMETRES, "BUTTON", RADIO, 60, 160, 40, 12},
    {IDC_POSTER_PICTURE, "STATIC", 0, 205, 115, 32, 40},
};

// The layout controls of a printer on the layout PPD, with or without
// two-sided printing, on a window under the sheet.
class CLayoutWindow : public CPrinterSheet
{
public:
    // Keeps the choice so that the table of layouts can tell whether an open window still fits the
    // next case.
    explicit CLayoutWindow(bool duplex) : CPrinterSheet(LayoutPpd(duplex)), m_duplex(duplex) {}

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(CPrinterSheet::Open());
        // Uses the class that the base's Open has just registered. As a child of the sheet the
        // window is destroyed with it, so this class needs no Close of its own.
        m_page = CreateWindowExA(0, "QvFinishingSheet", "", WS_CHILD | WS_VISIBLE, 20, 30, 320, 260, m_sheet,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_page);
        for (const TLayoutControl& c : kLayoutControls) {
            HWND control = CreateWindowExA(0, c.className, "", WS_CHILD | WS_VISIBLE | c.style, c.x, c.y, c.width,
                                           c.height, m_page, reinterpret_cast<HMENU>(INT_PTR(c.id)),
                                           GetLangResModule(), nullptr);
            ASSERT_NE(nullptr, control) << c.id;
        }
        // The position of an entry is the power of two it shows: "1" is entry 0, "16" entry 4 and
        // "32" entry 5. The bundle cases below rely on this order.
        for (const char* entry : {"1", "2", "4", "8", "16", "32"})
            SendMessageA(Item(IDC_BOOKLET_BUNDLE), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }

    // Puts the utility into the driver's host folder or takes it out again. Removing a file that
    // is not there is no error, so switching it off twice does no harm.
    void SetEdf(bool installed)
    {
        const std::string placed = DriverPackage::DriverHostFile(DriverPackage::kEdfUtility);
        if (installed) {
            ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
        } else {
            std::filesystem::remove(placed);
        }
    }

    HWND Item(int id) const { return GetDlgItem(m_page, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(m_page, id) == BST_CHECKED; }

    const bool m_duplex;
    HWND m_page = nullptr;
};

std::vector<int> Ids(std::initializer_list<int> ids)
{
    return std::vector<int>(ids);
}

const std::vector<int> kNormalGroup = Ids({IDC_LAYOUT_BOOKLET_LABEL, IDC_LAYOUT_BOOKLET_PICTURE,
                                           IDC_LAYOUT_POSTER_LABEL, IDC_LAYOUT_POSTER_PICTURE});
// The visibility check uses the whole of this list and the poster's. The check that enabling
// follows showing leaves out 3133, 3135, 3137 and 3139 here and 3149 there.
const std::vector<int> kBookletGroup =
    Ids({3125, 3126, 3127, 3128, 3129, 3130, 3131, 3132, 3133, 3135, 3137, 3139});
const std::vector<int> kPosterGroup = Ids({3140, 3141, 3142, 3144, 3145, 3146, 3147, 3148, 3149});

} // namespace

// Which group shows for each stored layout, and what the EDF utility and the
// printer's two-sided printing allow.
TEST(PageLayoutControls, ShowTheGroupOfTheLayoutThatThePrinterAndTheEdfUtilityAllow)
{
    // In the rows below the booklet is offered exactly where the printer prints two-sided, and the
    // choices are enabled exactly where the EDF utility is present. Only a stored booklet on a
    // printer without two-sided printing is rewritten, from 3 to 0.
    const struct {
        const char* name;
        bool duplex;
        bool edf;
        WORD layout;
        WORD layoutAfter;
        int radio;
        const std::vector<int>* group;   // the group shown, null for none
        bool choicesEnabled;             // booklet and poster may be chosen
        bool bookletOffered;
    } cases[] = {
        {"normal pages", true, true, 0, 0, IDC_LAYOUT_NORMAL, &kNormalGroup, true, true},
        {"several pages a sheet", true, true, 2, 2, IDC_LAYOUT_NORMAL, &kNormalGroup, true, true},
        {"a booklet", true, true, 3, 3, IDC_LAYOUT_BOOKLET, &kBookletGroup, true, true},
        {"a poster", true, true, 4, 4, IDC_LAYOUT_POSTER, &kPosterGroup, true, true},
        {"a booklet without the EDF utility stays stored", true, false, 3, 3, IDC_LAYOUT_BOOKLET, &kBookletGroup,
         false, true},
        {"normal pages without the EDF utility", true, false, 0, 0, IDC_LAYOUT_NORMAL, &kNormalGroup, false, true},
        {"a booklet without two-sided printing turns normal", false, true, 3, 0, IDC_LAYOUT_NORMAL,
         &kNormalGroup, true, false},
        {"a poster without two-sided printing", false, true, 4, 4, IDC_LAYOUT_POSTER, &kPosterGroup, true, false},
    };
    // One package at a time: the driver's data file is the last one's.
    std::unique_ptr<CLayoutWindow> current;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A window is reused while the printer stays the same. The first six cases share one and
        // the last two another, so keep rows with the same duplex value together.
        if (!current || current->m_duplex != c.duplex) {
            if (current)
                current->SetEdf(false);
            // The old window has to go before the new one is made: with the assignment alone,
            // make_unique would build the second package while the first still existed.
            current.reset();
            current = std::make_unique<CLayoutWindow>(c.duplex);
            ASSERT_NO_FATAL_FAILURE(current->Open());
        }
        CLayoutWindow& window = *current;
        ASSERT_NO_FATAL_FAILURE(window.SetEdf(c.edf));
        // Shows and enables all controls first, so that a hidden or disabled one is the work of
        // this update and not left over from the case before.
        for (const TLayoutControl& control : kLayoutControls) {
            ShowWindow(window.Item(control.id), SW_SHOW);
            EnableWindow(window.Item(control.id), TRUE);
        }
        window.m_uiData->devMode.pageLayout = c.layout;
        UpdateFeatureWindows(window.m_page, window.m_uiData);
        EXPECT_EQ(c.layoutAfter, window.m_uiData->devMode.pageLayout);
        for (int radio : {IDC_LAYOUT_NORMAL, IDC_LAYOUT_BOOKLET, IDC_LAYOUT_POSTER})
            EXPECT_EQ(radio == c.radio, window.Checked(radio)) << radio;
        for (const std::vector<int>* group : {&kNormalGroup, &kBookletGroup, &kPosterGroup}) {
            for (int id : *group) {
                // The normal group also holds the booklet's label and picture, which stay hidden
                // when no booklet is offered. On the printer without two-sided printing normal
                // pages show just the poster's label and picture.
                const bool offered = c.bookletOffered || (id != IDC_LAYOUT_BOOKLET_LABEL &&
                                                          id != IDC_LAYOUT_BOOKLET_PICTURE);
                // The groups are compared by address, so the case must point at one of the three
                // constants itself and not at a copy.
                EXPECT_EQ(group == c.group && offered, Visible(window.Item(id))) << id;
            }
        }
        EXPECT_EQ(c.group != &kNormalGroup, Visible(window.Item(IDC_LAYOUT_PICTURES)));
        for (int id : {3125, 3126, 3127, 3128, 3129, 3130, 3131, 3132, 3140, 3141, 3142, 3144, 3145, 3146, 3147, 3148})
            EXPECT_EQ(Visible(window.Item(id)), IsWindowEnabled(window.Item(id)) != FALSE) << id;
        EXPECT_EQ(c.bookletOffered, Visible(window.Item(IDC_LAYOUT_BOOKLET)));
        EXPECT_TRUE(Visible(window.Item(IDC_LAYOUT_POSTER)));
        // Shown and enabled are separate matters. A stored booklet without the EDF utility keeps
        // its radio button visible and checked but disabled; without two-sided printing the button
        // is hidden as well.
        EXPECT_EQ(c.choicesEnabled && c.bookletOffered, IsWindowEnabled(window.Item(IDC_LAYOUT_BOOKLET)) != FALSE);
        EXPECT_EQ(c.choicesEnabled, IsWindowEnabled(window.Item(IDC_LAYOUT_POSTER)) != FALSE);
        EXPECT_EQ(c.choicesEnabled, IsWindowEnabled(window.Item(IDC_LAYOUT_POSTER_PICTURE)) != FALSE);
    }
    if (current)
        current->SetEdf(false);
}

// The booklet's and the poster's controls set from the DEVMODE, and the
// overlap switched between its units and back, rounded as MulDiv rounds.
TEST(PageLayoutControls, SetUpTheBookletAndThePosterAndSwitchTheOverlapUnits)
{
    CLayoutWindow window(true);
    ASSERT_NO_FATAL_FAILURE(window.Open());
    PSDEVMODE& devMode = window.m_uiData->devMode;
    HWND page = window.m_page;

    // The six sizes in the list select their own entry. Others, below, between or above them, such
    // as 0, 3, 64 and 0xFFFF, select entry 4, which is 16 sheets.
    const struct {
        WORD sheets;
        LRESULT entry;
    } bundles[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}, {0, 4}, {3, 4}, {64, 4}, {0xFFFF, 4}};
    for (const auto& b : bundles) {
        devMode.bookletSheets = b.sheets;
        SetupBookletWindow(page, &devMode);
        EXPECT_EQ(b.entry, SendMessageA(window.Item(IDC_BOOKLET_BUNDLE), CB_GETCURSEL, 0, 0)) << b.sheets;
    }
    const struct {
        short orientation;
        WORD edge;
        DWORD foldMark;
        int checked;
        int unchecked;
    } edges[] = {
        {DMORIENT_PORTRAIT, 0, 1, IDC_BOOKLET_EDGE_PORTRAIT_LEFT, IDC_BOOKLET_EDGE_PORTRAIT_RIGHT},
        {DMORIENT_PORTRAIT, 1, 0, IDC_BOOKLET_EDGE_PORTRAIT_RIGHT, IDC_BOOKLET_EDGE_PORTRAIT_LEFT},
        {DMORIENT_LANDSCAPE, 0, 1, IDC_BOOKLET_EDGE_LANDSCAPE_LEFT, IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT},
        {DMORIENT_LANDSCAPE, 1, 0, IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT, IDC_BOOKLET_EDGE_LANDSCAPE_LEFT},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.checked);
        devMode.dm.dmOrientation = e.orientation;
        devMode.bookletEdge = e.edge;
        devMode.bookletFoldMarks = e.foldMark;
        SetupBookletWindow(page, &devMode);
        EXPECT_TRUE(window.Checked(e.checked));
        EXPECT_FALSE(window.Checked(e.unchecked));
        EXPECT_EQ(e.foldMark != 0, window.Checked(IDC_BOOKLET_FOLD_MARK));
    }

    const struct {
        WORD size;
        int radio;
    } sizes[] = {{0, IDC_POSTER_2X2}, {1, IDC_POSTER_3X3}, {2, IDC_POSTER_4X4}, {7, IDC_POSTER_2X2}};
    for (const auto& s : sizes) {
        devMode.posterSize = s.size;
        // Reuses the size as the flag: 0 clears the box and the other values, even 7, check it, so
        // a value other than zero counts as set.
        devMode.posterCropMarks = s.size;
        SetupPosterWindow(page, &devMode);
        for (int radio : {IDC_POSTER_2X2, IDC_POSTER_3X3, IDC_POSTER_4X4})
            EXPECT_EQ(radio == s.radio, window.Checked(radio)) << s.size;
        EXPECT_EQ(s.size != 0, window.Checked(IDC_POSTER_CROP_MARKS)) << s.size;
    }

    // From each unit and back: the value after the first switch and after
    // the second.
    const struct {
        DWORD units;
        WORD overlap;
        WORD switched;
        WORD back;
    } overlaps[] = {
        {POSTER_UNITS_MILLIMETRES, 0, 0, 0},     {POSTER_UNITS_MILLIMETRES, 1, 0, 0},
        {POSTER_UNITS_MILLIMETRES, 2, 1, 3},     {POSTER_UNITS_MILLIMETRES, 127, 50, 127},
        {POSTER_UNITS_MILLIMETRES, 128, 50, 127}, {POSTER_UNITS_MILLIMETRES, 254, 100, 254},
        {POSTER_UNITS_MILLIMETRES, 507, 200, 508}, {POSTER_UNITS_MILLIMETRES, 508, 200, 508},
        {POSTER_UNITS_INCHES, 0, 0, 0},          {POSTER_UNITS_INCHES, 1, 3, 1},
        {POSTER_UNITS_INCHES, 50, 127, 50},      {POSTER_UNITS_INCHES, 199, 505, 199},
        {POSTER_UNITS_INCHES, 200, 508, 200},
    };
    for (const auto& o : overlaps) {
        SCOPED_TRACE(std::to_string(o.units) + " " + std::to_string(o.overlap));
        devMode.posterMetric = o.units;
        devMode.posterOverlap = o.overlap;
        SetupPosterWindow(page, &devMode);
        EXPECT_FALSE(ChangePosterOverlapUnits(page, &devMode, o.units)) << "the units it has";
        // Relies on the two units being 0 and 1. The same number is added to IDC_POSTER_INCHES to
        // find the unit's radio button, so the ids of the two buttons must follow each other.
        const DWORD other = 1 - o.units;
        EXPECT_TRUE(ChangePosterOverlapUnits(page, &devMode, other));
        EXPECT_EQ(o.switched, devMode.posterOverlap);
        EXPECT_EQ(other, devMode.posterMetric);
        // The spin control must hold the same whole number as the DEVMODE; the decimals belong
        // only to the text it shows.
        EXPECT_EQ(o.switched, SendMessageA(window.Item(IDC_POSTER_OVERLAP), HLVSCROLL_GET_VALUE, 0, 0));
        EXPECT_TRUE(window.Checked(IDC_POSTER_INCHES + int(other)));
        EXPECT_FALSE(window.Checked(IDC_POSTER_INCHES + int(o.units)));
        EXPECT_TRUE(ChangePosterOverlapUnits(page, &devMode, o.units));
        EXPECT_EQ(o.back, devMode.posterOverlap);
        EXPECT_EQ(o.back, SendMessageA(window.Item(IDC_POSTER_OVERLAP), HLVSCROLL_GET_VALUE, 0, 0));
    }

    // The range holds two inches in the units switched to, with their
    // decimals.
    const struct {
        DWORD units;
        const char* typed;
        bool valid;
    } typed[] = {
        {POSTER_UNITS_INCHES, "2.00", true},       {POSTER_UNITS_INCHES, "2.01", false},
        {POSTER_UNITS_MILLIMETRES, "50.8", true},  {POSTER_UNITS_MILLIMETRES, "50.9", false},
        {POSTER_UNITS_MILLIMETRES, "0.0", true},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        // Starts in the other units with no overlap, so that the limits and decimals tested are
        // those set by the switch and not by the setup.
        devMode.posterMetric = 1 - t.units;
        devMode.posterOverlap = 0;
        SetupPosterWindow(page, &devMode);
        ASSERT_TRUE(ChangePosterOverlapUnits(page, &devMode, t.units));
        HWND edit = GetDlgItem(window.Item(IDC_POSTER_OVERLAP), HLVSCROLL_EDIT_ID);
        SetWindowTextA(edit, t.typed);
        // Text set by a program does not count as typed; the flag makes the edit field look as if
        // the user had changed it.
        SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
        // "2.01" is 201 hundredths against a limit of 200, and "50.9" is 509 tenths against 508. A
        // refused value must also bring up exactly one message box, taken here so that the next
        // case starts from none.
        EXPECT_EQ(t.valid ? TRUE : FALSE,
                  SendMessageA(window.Item(IDC_POSTER_OVERLAP), HLVSCROLL_CHECK, HLVSCROLL_CHECK_REPORT, 0));
        EXPECT_EQ(t.valid ? 0u : 1u, QvTakeMessageBoxes().size());
    }
}

// Each picture drawn where its control lies, pure green letting the page's
// background through; a control without a picture draws nothing.
TEST(PageLayoutControls, DrawThePicturesWithGreenTransparent)
{
    CLayoutWindow window(true);
    ASSERT_NO_FATAL_FAILURE(window.Open());
    const struct {
        int id;
        // Relative to the picture's upper left corner. A negative x marks a control that has no
        // picture.
        POINT ink;   // a black pixel of the picture's own
    } pictures[] = {
        {IDC_LAYOUT_BOOKLET_PICTURE, {1, 8}}, {IDC_BOOKLET_PICTURE, {1, 8}}, {IDC_BOOKLET_PICTURE1, {1, 10}},
        {IDC_BOOKLET_PICTURE2, {2, 4}},       {IDC_BOOKLET_PICTURE3, {8, 4}}, {IDC_LAYOUT_POSTER_PICTURE, {1, 2}},
        {IDC_POSTER_PICTURE, {1, 2}},         {IDC_LAYOUT_PICTURES, {-1, -1}},
    };
    // Neither green nor black, so a transparent pixel, an undrawn green one and the picture's ink
    // can all be told apart.
    const COLORREF background = RGB(200, 100, 50);
    HDC screen = GetDC(window.m_page);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the window's DC and not the new memory DC, which still holds a monochrome
    // bitmap and would give a surface without colours. Its size is that of the page window.
    HBITMAP surface = CreateCompatibleBitmap(screen, 320, 260);
    ReleaseDC(window.m_page, screen);
    HGDIOBJ old = SelectObject(dc, surface);
    HBRUSH brush = CreateSolidBrush(background);
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.id);
        const RECT all = {0, 0, 320, 260};
        // Painted over before each picture, so no pixel of the one before can satisfy or upset the
        // checks.
        FillRect(dc, &all, brush);
        const TLayoutControl* control = std::find_if(std::begin(kLayoutControls), std::end(kLayoutControls),
                                                     [&p](const TLayoutControl& c) { return c.id == p.id; });
        DrawBitmaps(window.m_page, dc, p.id);
        HBITMAP loaded = MapBitmapName(p.id);
        if (p.ink.x < 0) {
            EXPECT_EQ(nullptr, loaded);
            // Looks at every fifth pixel both ways, 64 by 52 points. ASSERT ends the test at the
            // first wrong one instead of reporting thousands.
            for (int y = 0; y < 260; y += 5)
                for (int x = 0; x < 320; x += 5)
                    ASSERT_EQ(background, GetPixel(dc, x, y)) << x << "," << y;
            continue;
        }
        ASSERT_NE(nullptr, loaded);
        BITMAP info = {};
        GetObjectA(loaded, sizeof(info), &info);
        EXPECT_EQ(32, info.bmWidth);
        EXPECT_EQ(40, info.bmHeight);
        // The bitmap was loaded just to learn its size, separately from the drawing, and this test
        // deletes it.
        DeleteObject(loaded);
        const int x = control->x, y = control->y;
        // The two opposite corners are green in the bitmap, so the page's colour must show there.
        // With 32 by 40 pixels the last one lies at 31, 39.
        EXPECT_EQ(background, GetPixel(dc, x, y)) << "the green corner";
        EXPECT_EQ(background, GetPixel(dc, x + 31, y + 39)) << "the green corner";
        EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, x + p.ink.x, y + p.ink.y));
        EXPECT_EQ(background, GetPixel(dc, x - 1, y + p.ink.y)) << "nothing left of the picture";
    }
    // The brush was only passed to FillRect and can go at once. The surface must first be replaced
    // in the DC by the old bitmap, because a bitmap that is still selected cannot be deleted.
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
}
