// The document sheet's paper page as its sheet drives it, and the preview's
// refresh that every document page calls: a recording parent stands for the
// sheet, each step a notification or a command, on the package's template
// and a printer of the package's driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ModalAnswer.h"
#include "platform/gdi/Snapshot.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/win32/LocaleProfile.h"
#include "testing/DriverPackage.h"
#include "ui/DocumentPaperPage.h"
#include "ui/HlvSpooler.h"
#include "ui/ModuleInit.h"
#include "ui/OutputDestination.h"
#include "ui/PaperControl.h"
#include "ui/PpdObj.h"
#include "ui/PropSheetServices.h"
#include "ui/PsDevMode.h"
#include "ui/UiData.h"

namespace {

// Papers without the locale's A4 or Letter, so that a DEVMODE's form may
// be missing from the list; a translation with a tab no value may be named
// by; a source whose bin the PPD numbers.
const char kPaperPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Paper"
*LanguageLevel: "3"
*ColorDevice: True
*KWNupDevice: True
*OpenUI *PageSize/Paper Size: PickOne
*DefaultPageSize: A5
*PageSize A5/A5: "<</PageSize [420 595]>>setpagedevice"
*PageSize Legal/Legal: "<</PageSize [612 1008]>>setpagedevice"
*PageSize Env10/Envelope #10: "<</PageSize [297 684]>>setpagedevice"
*PageSize Tabbed/Tab<09>Paper: "<</PageSize [500 700]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension A5/A5: "420 595"
*PaperDimension Legal/Legal: "612 1008"
*PaperDimension Env10/Envelope #10: "297 684"
*PaperDimension Tabbed/Tab<09>Paper: "500 700"
*ImageableArea A5/A5: "12 12 408 583"
*ImageableArea Legal/Legal: "12 12 600 996"
*ImageableArea Env10/Envelope #10: "12 12 285 672"
*ImageableArea Tabbed/Tab<09>Paper: "12 12 488 688"
*OpenUI *InputSlot/Paper Source: PickOne
*DefaultInputSlot: Tray1
*InputSlot Tray1/Tray 1: "<</MediaPosition 1>>setpagedevice"
*InputSlot Tray2/Tray 2: "<</MediaPosition 2>>setpagedevice"
*InputSlot Tray3/Tray 3: "<</MediaPosition 3>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true /Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true /Tumble true>>setpagedevice"
*CloseUI: *Duplex
)";

// Two-sided printing on the long edge only.
const char kLongEdgePpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Long Edge"
*LanguageLevel: "3"
*OpenUI *PageSize/Paper Size: PickOne
*DefaultPageSize: A5
*PageSize A5/A5: "<</PageSize [420 595]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension A5/A5: "420 595"
*ImageableArea A5/A5: "12 12 408 583"
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true /Tumble false>>setpagedevice"
*CloseUI: *Duplex
)";

// CPaperPrinter attaches its printer under this one name whichever PPD it is given, and deletes
// that printer again at its end, so the cases can reuse the name one after another.
const char kPrinterName[] = "Hallvik Paper";

// Zeroes the whole field before copying at most N - 1 characters, so the result is terminated and
// nothing of an earlier, longer name stays behind it. In a field of 32, "Letter" fills six places
// and leaves 26 zeros; a text of 40 would be cut to 31.
template <size_t N>
void CopyTo(WCHAR (&field)[N], const std::u16string& text)
{
    std::fill(field, field + N, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

// What a preview standing in for the page's was sent.
struct TPreviewMessage {
    UINT message;
    WPARAM wParam;
    // For PAPER_SET_LAYOUT this holds the layout's kind, not the pointer that was sent.
    LPARAM lParam;
    std::u16string caption;   // of PAPER_SET_CAPTION
};
// A global because the window procedure has no object to write to. CRecordingPreview empties it
// when made, and a test empties it again before each step whose messages it counts.
std::vector<TPreviewMessage> g_preview;

LRESULT CALLBACK RecordingPreview(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Relies on the preview's messages being numbered without a gap from PAPER_SET_NUP to
    // PAPER_SET_CAPTION. A new message numbered outside that range would go to DefWindowProcA and
    // be missing from the record.
    if (message >= PAPER_SET_NUP && message <= PAPER_SET_CAPTION) {
        TPreviewMessage heard{message, wParam, lParam, {}};
        // The text is copied here because the sender's pointer need not be good once the message
        // has been handled; the tests read the record later.
        if (message == PAPER_SET_CAPTION && lParam)
            heard.caption = reinterpret_cast<LPCWSTR>(lParam);
        // The structure is read while its sender still waits, and its kind replaces the pointer,
        // so that a test can compare a plain number such as 3.
        if (message == PAPER_SET_LAYOUT && lParam)
            heard.lParam = LPARAM(reinterpret_cast<const PaperLayout*>(lParam)->kind);
        g_preview.push_back(heard);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A printer of the package's driver on the PPD, with its UiData.
class CPaperPrinter
{
public:
    // Keeps the PPD's bytes in the package under a fixed file name; attaching waits for Open,
    // since a fatal gtest assertion returns from its function and cannot stand in a constructor.
    explicit CPaperPrinter(const std::string& ppdBytes) : m_package("KQDRVPA.PPD", ppdBytes) {}
    // Undoes Open backwards: the UiData goes first, as it was filled from the printer, then the
    // printer is deleted while m_attached still holds its handle, then the package is released.
    // The two checks let this run after an Open that stopped halfway.
    ~CPaperPrinter()
    {
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_attached.Printer())
            DeletePrinter(m_attached.Printer());
        m_attached.Release();
    }

    void Open()
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        // A fatal failure inside Attach ends only Attach, so the wrapper is what stops Open from
        // going on without a printer.
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, kPrinterName));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // Write rights are granted here for every case. One that wants a read-only page sets this
        // back to 0 in its prepare function, which runs after Open and before the page is made.
        m_uiData->mayChange = 1;
        PrepareDataForCommonUi(m_uiData);
    }

    DriverPackage m_package;
    AttachedPackage m_attached;
    // Owned here and freed by the destructor; CPaperPage keeps a second pointer to it that it must
    // not free.
    UiData* m_uiData = nullptr;
};

// A window of a class of the case's own, unregistered at its end.
class CRecordingPreview
{
public:
    CRecordingPreview()
    {
        WNDCLASSA previewClass = {};
        previewClass.lpszClassName = "QvRecordingPreview";
        previewClass.lpfnWndProc = RecordingPreview;
        m_registered = RegisterClassA(&previewClass) != 0;
        m_page = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
        // For a child window the menu argument is its control id. With IDC_PAPER_PREVIEW the child
        // can be found under the page just as the real preview would be.
        m_preview = CreateWindowExA(0, "QvRecordingPreview", "", WS_CHILD, 0, 0, 100, 140, m_page,
                                    reinterpret_cast<HMENU>(INT_PTR(IDC_PAPER_PREVIEW)), nullptr, nullptr);
        g_preview.clear();
    }
    // Destroying the page destroys its child too. That must come before the class is unregistered,
    // because a class with a living window cannot be.
    ~CRecordingPreview()
    {
        if (m_page)
            DestroyWindow(m_page);
        if (m_registered)
            UnregisterClassA("QvRecordingPreview", nullptr);
    }

    bool m_registered = false;
    HWND m_page = nullptr;
    HWND m_preview = nullptr;
};


enum : int { PAPER_PAGE_TEMPLATE = 301 };

// What the sheet heard from its page.
std::vector<std::string> g_heard;

// The sheet: it records "changed" and "unchanged".
LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record keeps the order and the number of the notices, and the messages still go on to
    // the default procedure.
    if (message == PSM_CHANGED)
        g_heard.push_back("changed");
    else if (message == PSM_UNCHANGED)
        g_heard.push_back("unchanged");
    return DefWindowProcA(window, message, wParam, lParam);
}

// The paper page of a printer of the driver on that PPD, made from its
// template with the printer's UiData, under a recording sheet.
class CPaperPage
{
public:
    explicit CPaperPage(const std::string& ppdBytes) : m_printer(ppdBytes) {}
    // The sheet takes its page down with it before the class is unregistered. The printer and its
    // UiData are members, so they are destroyed after this body, when no page is left to use them.
    ~CPaperPage()
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_registered)
            UnregisterClassA("QvPaperSheet", nullptr);
        QvTakeMessageBoxes();
    }

    // Opened with the UiData prepared first when given; the page is made
    // but not yet activated.
    void Open(const std::function<void(UiData*)>& prepare = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(m_printer.Open());
        m_uiData = m_printer.m_uiData;
        // Runs before the dialog exists, so the page's own initialization already sees the
        // prepared DEVMODE and rights.
        if (prepare)
            prepare(m_uiData);
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = "QvPaperSheet";
        sheetClass.lpfnWndProc = SheetProcedure;
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        m_registered = true;
        m_sheet = CreateWindowExA(0, "QvPaperSheet", "", WS_POPUP, 0, 0, 700, 600, nullptr, nullptr, nullptr,
                                  nullptr);
        ASSERT_NE(nullptr, m_sheet);
        // A real property sheet hands its page a pointer to the PROPSHEETPAGE in WM_INITDIALOG,
        // with the caller's data in its lParam. The dialog is created with the same here, so
        // fnPaperDlg finds the UiData where it would under a real sheet.
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        m_page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(PAPER_PAGE_TEMPLATE), m_sheet, fnPaperDlg,
                                    reinterpret_cast<LPARAM>(&sheetPage));
        ASSERT_NE(nullptr, m_page);
        // Whatever the page told the sheet while it was being made is dropped, so a test hears
        // only what follows its own steps.
        g_heard.clear();
        QvTakeMessageBoxes();
    }

    // Sends the notification as the sheet would and returns the page's answer. The result slot is
    // first set to -7, so a page that sets no answer returns -7 and fails a test expecting 0,
    // instead of passing on a leftover zero.
    LONG_PTR Notify(UINT code, LPARAM lParam = 0)
    {
        SetWindowLongPtrA(m_page, DWLP_MSGRESULT, -7);
        PSHNOTIFY notify = {{m_sheet, 0, code}, lParam};
        SendMessageW(m_page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        return GetWindowLongPtrA(m_page, DWLP_MSGRESULT);
    }
    // The user clicks a button: its check state changes first, as the
    // automatic buttons do.
    void Click(int id, bool check)
    {
        CheckDlgButton(m_page, id, check ? BST_CHECKED : BST_UNCHECKED);
        SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
    }
    // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a
    // user's choice would cause has to be sent by hand. The item counts from 0.
    void Choose(int id, int item)
    {
        SendMessageW(Item(id), CB_SETCURSEL, WPARAM(item), 0);
        SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
    }
    // Gives CB_ERR, -1, when nothing is selected.
    int Current(int id) const { return int(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
    // The item of the combo whose text is the text, -1 when none.
    int ItemOf(int id, const std::u16string& text) const
    {
        // A control that is missing answers 0 here, so the loop does not run and the result is -1.
        // With equal texts the first item wins.
        const LRESULT count = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
        for (LRESULT n = 0; n < count; ++n) {
            WCHAR buffer[128] = {};
            SendMessageW(Item(id), CB_GETLBTEXT, WPARAM(n), reinterpret_cast<LPARAM>(buffer));
            if (text == buffer)
                return int(n);
        }
        return -1;
    }

    bool Checked(int id) const { return IsDlgButtonChecked(m_page, id) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    // Reads the control's own style bit. IsWindowVisible would also ask about the parents, and the
    // sheet is created without WS_VISIBLE, so it would report every control as hidden.
    bool Visible(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    HWND Item(int id) const { return GetDlgItem(m_page, id); }
    // The control's rectangle in the page's client coordinates.
    RECT Rect(int id) const
    {
        RECT rect{};
        GetWindowRect(Item(id), &rect);
        // The rectangle is passed as its two corner points, and the null source window means
        // screen coordinates.
        MapWindowPoints(nullptr, m_page, reinterpret_cast<LPPOINT>(&rect), 2);
        return rect;
    }
    // The option chosen in a PPD group, counted from 0 in the PPD's order: for Duplex in kPaperPpd
    // 0 is None, 1 the long edge and 2 the short. It is a reference, so a test can also change the
    // choice without the page knowing. The PPD must have the group; kLongEdgePpd, for one, has no
    // InputSlot.
    BYTE& Selection(int group)
    {
        return m_uiData->devMode.features[m_uiData->ppd->predefined[group]->classIndex];
    }
    // Hands over the record and leaves it empty, so each call tells what was heard since the last
    // one.
    std::vector<std::string> TakeHeard()
    {
        std::vector<std::string> heard;
        heard.swap(g_heard);
        return heard;
    }
    // Saves the page as a picture, "fax" becoming paper-fax.png. The test fails if the picture
    // cannot be made, but what it shows is not compared with anything here.
    void Snapshot(const char* state) const
    {
        std::string error;
        const std::string file = std::string(QV_GALLERY_DIR) + "/paper-" + state + ".png";
        EXPECT_TRUE(QvSnapshotWindow(m_page, file, error)) << error;
    }

    CPaperPrinter m_printer;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;
    bool m_registered = false;
};

// Control ids of the page's template. The three two-sided radios must stay consecutive, as a test
// reaches them by TWO_SIDED_NONE + n, and so must the orientation pair, which CheckRadioButton
// takes as a range.
enum : int {
    PAPER_SIZE = 2351,
    PORTRAIT = 2359,
    LANDSCAPE = 2360,
    TWO_SIDED_GROUP = 2370,
    TWO_SIDED_NONE = 2371,
    TWO_SIDED_LONG = 2372,
    TWO_SIDED_SHORT = 2373,
    PAGES_PER_SHEET = 2387,
    PAGE_BORDER = 2388,
    ORDER_ACROSS = 2390,
    ORDER_DOWN = 2391,
    NUP_BY_PRINTER = 2395,
    LAST_PAGE_FIRST = 2403,
    MANUAL_TWO_SIDED = 2404,
    BLACK_AND_WHITE = 2050,
};

// Copies out the messages of one kind in the order they came and leaves the record as it is, so
// several kinds can be looked up after one refresh.
std::vector<TPreviewMessage> Sent(UINT message)
{
    std::vector<TPreviewMessage> sent;
    for (const TPreviewMessage& heard : g_preview)
        if (heard.message == message)
            sent.push_back(heard);
    return sent;
}

} // namespace

// The preview is told the paper after its layout, turned for a booklet's
// spread, and captioned with the form's name.
TEST(DocumentPaperPage, PaperDisplayTellsThePreviewItsPaperAndLayout)
{
    CPaperPrinter printer(kPaperPpd);
    ASSERT_NO_FATAL_FAILURE(printer.Open());
    CRecordingPreview preview;
    ASSERT_NE(nullptr, preview.m_preview);
    // Integer division makes the A5 sides 578 and 819. A normal portrait page is sent as 578 by
    // 819; landscape swaps the two, and so does a booklet, so a booklet in landscape is swapped
    // twice and comes back to 578 by 819.
    struct TCase {
        const char* name;
        WORD layout;
        SHORT orientation;
        WPARAM wParam;
        LPARAM lParam;
    };
    // The PPD's A5 is 148100 by 209900 thousandths of a millimetre, sent in 256ths.
    const TCase cases[] = {
        {"normal portrait: width, height", 0, DMORIENT_PORTRAIT, 148100 / 256, 209900 / 256},
        {"normal landscape: the long side across", 0, DMORIENT_LANDSCAPE, 209900 / 256, 148100 / 256},
        {"booklet portrait: height first", 3, DMORIENT_PORTRAIT, 209900 / 256, 148100 / 256},
        {"booklet landscape: height first", 3, DMORIENT_LANDSCAPE, 148100 / 256, 209900 / 256},
    };
    UiData* uiData = printer.m_uiData;
    // The form stays the same for all the rows, so only layout and orientation can account for a
    // different size.
    uiData->devMode.dm.dmPaperSize = DMPAPER_A5;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the messages of the row before would be counted too, and the checks for
        // exactly one would fail.
        g_preview.clear();
        uiData->devMode.pageLayout = c.layout;
        uiData->devMode.dm.dmOrientation = c.orientation;
        ChangePaperDisplay(preview.m_page, uiData, &uiData->devMode);
        const std::vector<TPreviewMessage> sizes = Sent(PAPER_SET_SIZE);
        ASSERT_EQ(1u, sizes.size());
        EXPECT_EQ(c.wParam, sizes[0].wParam);
        EXPECT_EQ(c.lParam, sizes[0].lParam);
        const std::vector<TPreviewMessage> captions = Sent(PAPER_SET_CAPTION);
        ASSERT_EQ(1u, captions.size());
        EXPECT_EQ(u"A5", captions[0].caption);
        const std::vector<TPreviewMessage> layouts = Sent(PAPER_SET_LAYOUT);
        ASSERT_EQ(1u, layouts.size());
        EXPECT_EQ(LPARAM(c.layout), layouts[0].lParam);
        std::vector<UINT> order;
        for (const TPreviewMessage& heard : g_preview)
            order.push_back(heard.message);
        const std::vector<UINT> expected = {PAPER_SET_FIRST_TEXT, PAPER_SET_OTHER_TEXT, PAPER_SET_NUP,
                                            PAPER_SET_ORIENTATION, PAPER_SET_TWO_SIDED, PAPER_SET_LAYOUT,
                                            PAPER_SET_SIZE, PAPER_SET_CAPTION};
        // Compares the whole sequence, so a message sent twice, left out or moved fails as well,
        // even where the single values above are right.
        EXPECT_EQ(expected, order);
    }
    g_preview.clear();
    ChangePaperDisplay(nullptr, uiData, &uiData->devMode);
    EXPECT_TRUE(g_preview.empty()) << "no page, no preview";
}

namespace {

// One row of the edge cases. A null prepare leaves the UiData as the printer gave it; check gets a
// page that has already accepted activation.
struct TEdgeCase {
    const char* name;
    const char* ppd;
    std::function<void(UiData*)> prepare;
    std::function<void(CPaperPage&)> check;   // after the page's activation
};

// Sends the click alone and leaves the check state as it is, unlike CPaperPage::Click. It serves
// push buttons, and radios the test has already set.
void Press(CPaperPage& page, int id)
{
    SendMessageW(page.m_page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(page.Item(id)));
}

} // namespace

TEST(DocumentPaperPage, EdgeCasesOfThePage)
{
    // Last page first is offered only with the EDF utility.
    ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
    const TEdgeCase cases[] = {
        {"a DEVMODE form not in the form list selects the first paper size", kPaperPpd,
         [](UiData* uiData) {
             // Both the form's number and its name are set to Letter, which kPaperPpd lacks, so
             // neither can lead to a paper in the list.
             uiData->devMode.dm.dmPaperSize = DMPAPER_LETTER;
             CopyTo(uiData->devMode.dm.dmFormName, u"Letter");
         },
         [](CPaperPage& p) { EXPECT_EQ(0, p.Current(PAPER_SIZE)); }},
        {"printer-side pages per sheet clears and disables last page first, and the reverse", kPaperPpd,
         [](UiData* uiData) { uiData->devMode.lastPageFirst = 1; },
         [](CPaperPage& p) {
             EXPECT_TRUE(p.Checked(LAST_PAGE_FIRST));
             // The two options exclude each other: the prepared DEVMODE has last page first on, so
             // the printer-side box starts disabled, and turning one off is what frees the other.
             EXPECT_FALSE(p.Enabled(NUP_BY_PRINTER)) << "last page first is on";
             p.Click(LAST_PAGE_FIRST, false);
             EXPECT_TRUE(p.Enabled(NUP_BY_PRINTER));
             p.Click(NUP_BY_PRINTER, true);
             EXPECT_EQ(1, p.m_uiData->devMode.nupByPrinter);
             EXPECT_EQ(0u, p.m_uiData->devMode.lastPageFirst);
             EXPECT_FALSE(p.Checked(LAST_PAGE_FIRST));
             EXPECT_FALSE(p.Enabled(LAST_PAGE_FIRST));
             p.Click(NUP_BY_PRINTER, false);
             EXPECT_TRUE(p.Enabled(LAST_PAGE_FIRST));
             p.Click(LAST_PAGE_FIRST, true);
             EXPECT_EQ(1u, p.m_uiData->devMode.lastPageFirst);
             EXPECT_EQ(0, p.m_uiData->devMode.nupByPrinter);
             EXPECT_FALSE(p.Checked(NUP_BY_PRINTER));
             EXPECT_FALSE(p.Enabled(NUP_BY_PRINTER));
         }},
        {"pages per sheet 1, 2 or 3 disable the order radios; 1 also the border box", kPaperPpd, nullptr,
         [](CPaperPage& p) {
             // Items count from 0, so item 0 is one page per sheet. Starting at 3 makes item 0 a
             // real change from both enabled to both disabled, and ending at 7 shows the order
             // radios coming back after items 1 and 2 had disabled them.
             const struct {
                 int item;
                 bool border;
                 bool order;
             } choices[] = {{3, true, true}, {0, false, false}, {1, true, false}, {2, true, false}, {7, true, true}};
             for (const auto& choice : choices) {
                 SCOPED_TRACE(choice.item);
                 p.Choose(PAGES_PER_SHEET, choice.item);
                 // The DEVMODE holds the item's index, not the number of pages.
                 EXPECT_EQ(choice.item, p.m_uiData->devMode.pagesPerSheet);
                 EXPECT_EQ(choice.border, p.Enabled(PAGE_BORDER));
                 EXPECT_EQ(choice.order, p.Enabled(ORDER_ACROSS));
                 EXPECT_EQ(choice.order, p.Enabled(ORDER_DOWN));
             }
         }},
        {"changing the orientation re-applies the current two-sided choice", kPaperPpd,
         [](UiData* uiData) { uiData->devMode.dm.dmDuplex = DMDUP_VERTICAL; },
         [](CPaperPage& p) {
             p.Selection(GROUP_DUPLEX) = 1;
             SendMessageW(p.m_page, WM_COMMAND, MAKEWPARAM(TWO_SIDED_LONG, BN_CLICKED), 0);
             ASSERT_TRUE(p.Checked(TWO_SIDED_LONG));
             // Another page changed the choice behind this one's back.
             p.Selection(GROUP_DUPLEX) = 0;
             // The DEVMODE now says one-sided in both places that hold the choice, while the
             // page's radio still shows the long edge.
             p.m_uiData->devMode.dm.dmDuplex = DMDUP_SIMPLEX;
             p.TakeHeard();
             // Press does not move the check mark, so the radio pair is set first, as the
             // automatic buttons would do it.
             CheckRadioButton(p.m_page, PORTRAIT, LANDSCAPE, LANDSCAPE);
             Press(p, LANDSCAPE);
             EXPECT_EQ(DMORIENT_LANDSCAPE, p.m_uiData->devMode.dm.dmOrientation);
             // The radio on the page wins over the DEVMODE: the duplex field goes from simplex
             // back to vertical, and the PPD option from 0 back to 1.
             EXPECT_EQ(DMDUP_VERTICAL, p.m_uiData->devMode.dm.dmDuplex);
             EXPECT_EQ(1, p.Selection(GROUP_DUPLEX));
             EXPECT_TRUE(p.Checked(TWO_SIDED_LONG));
             EXPECT_FALSE(p.TakeHeard().empty());
         }},
        {"a PPD with only one binding: the other radio disabled, a DEVMODE asking for it gets option 1",
         kLongEdgePpd, [](UiData* uiData) { uiData->devMode.dm.dmDuplex = DMDUP_HORIZONTAL; },
         [](CPaperPage& p) {
             // DMDUP_HORIZONTAL asks for the short edge, which kLongEdgePpd does not offer. The
             // request falls to option 1, DuplexNoTumble, so the sheet still prints on two sides.
             EXPECT_FALSE(p.Enabled(TWO_SIDED_SHORT));
             EXPECT_TRUE(p.Enabled(TWO_SIDED_LONG));
             EXPECT_EQ(1, p.Selection(GROUP_DUPLEX));
             EXPECT_TRUE(p.Checked(TWO_SIDED_LONG));
         }},
        {"without write rights every control but the advanced button is disabled", kPaperPpd,
         [](UiData* uiData) { uiData->mayChange = 0; },
         [](CPaperPage& p) {
             // Walks the range of the page's ids and passes over numbers without a control. The
             // black-and-white box, 2050, lies outside the range and is checked by itself below.
             for (int id = 2350; id <= 2404; ++id)
                 if (p.Item(id) && id != IDC_PAPER_ADVANCED) {
                     EXPECT_FALSE(p.Enabled(id)) << id;
                 }
             EXPECT_TRUE(p.Enabled(IDC_PAPER_ADVANCED));
             EXPECT_FALSE(p.Enabled(BLACK_AND_WHITE));
         }},
        {"the advanced dialog cancelled or left unchanged does not mark the page changed", kPaperPpd, nullptr,
         [](CPaperPage& p) {
             for (int button : {IDCANCEL, IDOK}) {
                 SCOPED_TRACE(button);
                 p.TakeHeard();
                 CModalAnswer answer;
                 // Must be armed before the press, because Press does not return until the dialog
                 // has closed. The answer is posted, so the dialog takes it from its own message
                 // loop.
                 answer.Arm([button](HWND dialog) { PostMessageA(dialog, WM_COMMAND, WPARAM(button), 0); });
                 Press(p, IDC_PAPER_ADVANCED);
                 EXPECT_TRUE(p.TakeHeard().empty());
             }
         }},
    };
    for (const TEdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new printer and page, so nothing one row changes reaches the next.
        CPaperPage page(c.ppd);
        ASSERT_NO_FATAL_FAILURE(page.Open(c.prepare));
        // Zero accepts the activation.
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        c.check(page);
    }
}

// The source chosen with a paper is kept under the paper's name when the
// sheet applies, and comes back with the paper; a paper without one gets
// the first source, and a name no value may have keeps nothing.
TEST(DocumentPaperPage, ThePaperRemembersItsSource)
{
    CPaperPage page(kPaperPpd);
    ASSERT_NO_FATAL_FAILURE(page.Open());
    ASSERT_EQ(0, page.Notify(PSN_SETACTIVE));
    // Papers are found by their text, so the test does not depend on the list's order. The <09> in
    // the PPD's translation arrives as a real tab.
    const int legal = page.ItemOf(PAPER_SIZE, u"Legal");
    const int envelope = page.ItemOf(PAPER_SIZE, u"Envelope #10");
    const int tabbed = page.ItemOf(PAPER_SIZE, u"Tab\tPaper");
    ASSERT_LE(0, legal);
    ASSERT_LE(0, envelope);
    ASSERT_LE(0, tabbed);
    // True only for a value that exists under the name as a REG_DWORD of full size. The output is
    // zeroed first, so a failed read cannot show an earlier number.
    const auto stored = [&](const char16_t* name, DWORD& value) {
        DWORD type = 0, needed = 0;
        value = 0;
        return HlvGetPrinterData(page.m_uiData->printer, name, &type, reinterpret_cast<LPBYTE>(&value),
                                 sizeof(value), &needed) == ERROR_SUCCESS &&
               type == REG_DWORD && needed == sizeof(value);
    };

    page.Choose(PAPER_SIZE, legal);
    page.Choose(IDC_PAPER_SOURCE, 2);
    EXPECT_EQ(2, page.Selection(GROUP_INPUTSLOT));
    // The choice is looked for in the printer's data after the apply, which is when it is kept:
    // item 2, Tray 3, under "Legal".
    EXPECT_EQ(0, page.Notify(PSN_APPLY));
    DWORD value = 0;
    EXPECT_TRUE(stored(u"Legal", value));
    EXPECT_EQ(2u, value);

    page.Choose(PAPER_SIZE, envelope);
    EXPECT_EQ(0, page.Current(IDC_PAPER_SOURCE)) << "a paper without a remembered source";
    EXPECT_EQ(0, page.Selection(GROUP_INPUTSLOT));
    // Going back to Legal brings back item 2 although the envelope had just set the source to 0,
    // both in the list and in the DEVMODE.
    page.Choose(PAPER_SIZE, legal);
    EXPECT_EQ(2, page.Current(IDC_PAPER_SOURCE));
    EXPECT_EQ(2, page.Selection(GROUP_INPUTSLOT));

    page.Choose(PAPER_SIZE, tabbed);
    page.Choose(IDC_PAPER_SOURCE, 1);
    EXPECT_EQ(0, page.Notify(PSN_APPLY));
    EXPECT_FALSE(stored(u"Tab\tPaper", value)) << "a name with a control character names no value";
    // Leaving the paper and returning makes the page look its source up again. Nothing was kept
    // for the tabbed name, so item 1 gives way to the first source.
    page.Choose(PAPER_SIZE, envelope);
    page.Choose(PAPER_SIZE, tabbed);
    EXPECT_EQ(0, page.Current(IDC_PAPER_SOURCE));
}

// With a manual two-sided procedure the radios stand in a column at the
// manual box's left edge, a quarter of the way from the group's top to
// the box apart; without one the box is hidden and the radios stay.
TEST(DocumentPaperPage, ManualTwoSidedStacksTheRadiosBesideItsBox)
{
    // kPaperPpd ends with a line break, so the added keywords begin on a line of their own.
    const std::string manual = std::string(kPaperPpd) + "*KWManualDuplex: \"DefInputTray:FaceUp\"\n"
                                                        "*KWManualDuplexFront: \"(front) print\"\n"
                                                        "*KWManualDuplexBack: \"(back) print\"\n";
    for (bool procedure : {true, false}) {
        SCOPED_TRACE(procedure ? "manual procedure" : "no manual procedure");
        CPaperPage page(procedure ? manual : std::string(kPaperPpd));
        ASSERT_NO_FATAL_FAILURE(page.Open());
        // Measured before the activation, since that is when the radios are moved.
        RECT before[3];
        for (int n = 0; n < 3; ++n)
            before[n] = page.Rect(TWO_SIDED_NONE + n);
        ASSERT_EQ(0, page.Notify(PSN_SETACTIVE));
        EXPECT_EQ(procedure, page.Visible(MANUAL_TWO_SIDED));
        const RECT box = page.Rect(MANUAL_TWO_SIDED);
        // With the box 48 below the group's top, d is 12 and the radios' tops are expected at 12,
        // 24 and 36 in the page's coordinates.
        const LONG d = (box.top - page.Rect(TWO_SIDED_GROUP).top) / 4;
        ASSERT_LT(0, d);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(TWO_SIDED_NONE + n);
            const RECT radio = page.Rect(TWO_SIDED_NONE + n);
            EXPECT_EQ(radio.right - radio.left, before[n].right - before[n].left);
            EXPECT_EQ(radio.bottom - radio.top, before[n].bottom - before[n].top);
            if (procedure) {
                EXPECT_EQ(box.left, radio.left);
                EXPECT_EQ(d * (n + 1), radio.top);
            } else {
                EXPECT_EQ(before[n].left, radio.left);
                EXPECT_EQ(before[n].top, radio.top);
            }
        }
        if (procedure) {
            page.Click(MANUAL_TWO_SIDED, true);
            EXPECT_NE(0u, page.m_uiData->devMode.optionFlags2 & PSDM2_TAG_MANUAL_DUPLEX);
            page.Snapshot("manual-duplex");
        }
    }
}

// A short label of the last-page-first box takes one line, the box half
// its height and lower by that half, unless the system's language is an
// East Asian one.
TEST(DocumentPaperPage, LastPageFirstLabelTakesOneLineOutsideEastAsia)
{
    // The profile is global to the process, so it is kept here and put back after both pages are
    // made.
    const QvLocaleProfile kept = QvGetLocaleProfile();
    RECT boxes[2] = {};
    // US English and Japanese, one language from each side of the rule.
    const LANGID languages[] = {0x0409, 0x0411};
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(languages[n]);
        QvLocaleProfile profile = kept;
        profile.systemLanguage = languages[n];
        // Has to be set before the page is made: the box is measured straight after Open, with no
        // activation between.
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        CPaperPage page(kPaperPpd);
        page.Open();
        boxes[n] = page.Rect(LAST_PAGE_FIRST);
    }
    // Put back ahead of the comparisons, so a failing one cannot leave Japanese set for later
    // tests.
    ASSERT_TRUE(QvSetLocaleProfile(kept));
    const RECT& english = boxes[0];
    const RECT& japanese = boxes[1];
    // The Japanese box keeps the full height and serves as the measure. If it is 20 high with its
    // top at 200, the English one must be 10 high with its top at 210, so both end at 220.
    const LONG half = (japanese.bottom - japanese.top) / 2;
    ASSERT_LT(0, half);
    EXPECT_EQ(half, english.bottom - english.top);
    EXPECT_EQ(japanese.top + half, english.top);
    EXPECT_EQ(japanese.left, english.left);
}

// The page in its states, for a person to look at.
TEST(DocumentPaperPage, GalleryOfThePage)
{
    const struct {
        const char* state;
        std::function<void(UiData*)> prepare;
    } states[] = {
        {"normal", nullptr},
        {"fax",
         [](UiData* uiData) {
             // Replaces the output destination alone and keeps the other option flags.
             uiData->devMode.optionFlags = (uiData->devMode.optionFlags & ~OUTPUT_DESTINATION_BITS) | OUTPUT_FAX;
         }},
        {"booklet", [](UiData* uiData) { uiData->devMode.pageLayout = PAPER_LAYOUT_BOOKLET; }},
    };
    for (const auto& state : states) {
        SCOPED_TRACE(state.state);
        CPaperPage page(kPaperPpd);
        ASSERT_NO_FATAL_FAILURE(page.Open(state.prepare));
        ASSERT_EQ(0, page.Notify(PSN_SETACTIVE));
        if (std::string(state.state) == "fax") {
            EXPECT_FALSE(page.Enabled(IDC_COPIES));
        }
        if (std::string(state.state) == "booklet") {
            EXPECT_FALSE(page.Enabled(PAGES_PER_SHEET));
        }
        // None of the states touches the pages per sheet, so index 0, one page, holds in all three
        // and the border box stays disabled.
        EXPECT_EQ(0, page.m_uiData->devMode.pagesPerSheet);
        EXPECT_FALSE(page.Enabled(PAGE_BORDER)) << "one page per sheet has no borders";
        page.Snapshot(state.state);
    }
}
