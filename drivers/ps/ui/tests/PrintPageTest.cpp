// The print page as its sheet drives it: which page layout stands with and
// without the EDF utility and a duplex unit, the booklet's and the poster's
// settings from the controls into the DEVMODE that the document events
// read, and the poster overlap in its units and its range; on the
// package's template and a printer of the package's driver, under a
// recording parent that stands for the sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConflictsAnswer.h"
#include "PageUnderSheet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "testing/DriverPackage.h"
#include "ui/PpdObj.h"
#include "ui/FinishingPage.h"
#include "ui/PrintPage.h"
#include "ui/PsDevMode.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

namespace {

// Short-edge two-sided printing cannot go on transparencies.
const char kDuplexPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Print"
*LanguageLevel: "3"
*ColorDevice: False
*OpenUI *Duplex/Two-Sided: PickOne
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true /Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true /Tumble true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *MediaType/Media Type: PickOne
*DefaultMediaType: Plain
*MediaType Plain/Plain: "<</MediaType (Plain)>>setpagedevice"
*MediaType Transparency/Transparency: "<</MediaType (Transparency)>>setpagedevice"
*CloseUI: *MediaType
*UIConstraints: *Duplex DuplexTumble *MediaType Transparency
*UIConstraints: *MediaType Transparency *Duplex DuplexTumble
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

const char kSimplexPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Print"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

const char kPrinterName[] = "Hallvik Print";
const char kOverlapMillimetresError[] = "The poster overlap must lie between 0.0 millimetres and 50.8 millimetres.";

// A field of the DEVMODE as the job carries it: little-endian at its offset.
DWORD Field(const PSDEVMODE& devMode, size_t offset, size_t width)
{
    const auto* bytes = reinterpret_cast<const BYTE*>(&devMode);
    DWORD value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= DWORD(bytes[offset + i]) << (8 * i);
    return value;
}

const TSheetPage kPrintPage = {"KQDRVPP.PPD", kPrinterName, IDD_PRINT, fnPrintDlg, "QvPrintSheet"};

// The print page of a printer of the driver on that PPD, made from its
// template with the printer's UiData, under a recording sheet.
class CPrintPage : public CPageUnderSheet
{
public:
    explicit CPrintPage(const std::string& ppdBytes) : CPageUnderSheet(kPrintPage, ppdBytes) {}

    // The record is the test's to change before the page is made.
    void Prepare(bool withEdfUtility)
    {
        ASSERT_NO_FATAL_FAILURE(Attach([withEdfUtility] {
            if (withEdfUtility) {
                ASSERT_TRUE(DriverPackage::PlaceEdfUtility());
            }
        }));
        ASSERT_NO_FATAL_FAILURE(ReadUiData());
    }

    // The user clicks a button: a radio checks itself and clears the others
    // of its group, a box toggles.
    void Click(int id) { SendMessageW(Item(id), BM_CLICK, 0, 0); }

    void PickBundleEntry(int entry)
    {
        SendMessageW(Item(IDC_BOOKLET_BUNDLE), CB_SETCURSEL, WPARAM(entry), 0);
        Command(IDC_BOOKLET_BUNDLE, CBN_SELCHANGE);
    }

    // The user types into the overlap's edit box.
    void TypeOverlap(const char* text)
    {
        Type(IDC_POSTER_OVERLAP, text);
        Command(IDC_POSTER_OVERLAP, HLVSCROLLN_CHANGE);
    }
    LRESULT OverlapShown() const { return SendMessageW(Item(IDC_POSTER_OVERLAP), HLVSCROLL_GET_VALUE, 0, 0); }

    LRESULT BundleEntry() const { return SendMessageW(Item(IDC_BOOKLET_BUNDLE), CB_GETCURSEL, 0, 0); }
};

} // namespace

// A stored layout is shown and saved as the EDF utility and the duplex unit
// allow it: booklet and poster need the utility, a booklet the duplex unit;
// a layout that cannot stand becomes the normal one of the pages per sheet.
TEST(PrintPage, StoredLayoutStandsOnlyWhereTheUtilityAndTheDuplexUnitAllow)
{
    const struct {
        const char* name;
        bool edf;
        bool duplex;
        WORD stored;
        WORD pagesPerSheet;
        DWORD lastPageFirst;
        WORD saved;
        int checked;
        bool bookletOffered;   // the booklet choice visible
        bool edfChoices;       // booklet and poster enabled
    } cases[] = {
        {"a booklet without the utility", false, true, PAGE_LAYOUT_BOOKLET, 0, 0, PAGE_LAYOUT_NORMAL,
         IDC_LAYOUT_NORMAL, true, false},
        {"a poster without the utility", false, true, PAGE_LAYOUT_POSTER, 0, 0, PAGE_LAYOUT_NORMAL,
         IDC_LAYOUT_NORMAL, true, false},
        {"a poster without the utility, pages per sheet", false, true, PAGE_LAYOUT_POSTER, 3, 0,
         PAGE_LAYOUT_PAGES_PER_SHEET, IDC_LAYOUT_NORMAL, true, false},
        {"pages per sheet without the utility stay", false, false, PAGE_LAYOUT_PAGES_REORDERED, 2, 1,
         PAGE_LAYOUT_PAGES_REORDERED, IDC_LAYOUT_NORMAL, false, false},
        {"a booklet without a duplex unit", true, false, PAGE_LAYOUT_BOOKLET, 0, 0, PAGE_LAYOUT_NORMAL,
         IDC_LAYOUT_NORMAL, false, true},
        {"a poster without a duplex unit", true, false, PAGE_LAYOUT_POSTER, 0, 0, PAGE_LAYOUT_POSTER,
         IDC_LAYOUT_POSTER, false, true},
        {"a booklet", true, true, PAGE_LAYOUT_BOOKLET, 0, 0, PAGE_LAYOUT_BOOKLET, IDC_LAYOUT_BOOKLET, true, true},
        {"a poster", true, true, PAGE_LAYOUT_POSTER, 0, 0, PAGE_LAYOUT_POSTER, IDC_LAYOUT_POSTER, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintPage page(c.duplex ? kDuplexPpd : kSimplexPpd);
        ASSERT_NO_FATAL_FAILURE(page.Prepare(c.edf));
        page.DevMode().pageLayout = c.stored;
        page.DevMode().pagesPerSheet = c.pagesPerSheet;
        page.DevMode().lastPageFirst = c.lastPageFirst;
        ASSERT_NO_FATAL_FAILURE(page.OpenSheet());
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        for (int radio : {IDC_LAYOUT_NORMAL, IDC_LAYOUT_BOOKLET, IDC_LAYOUT_POSTER})
            EXPECT_EQ(radio == c.checked, page.Checked(radio)) << radio;
        EXPECT_EQ(c.bookletOffered, page.Visible(IDC_LAYOUT_BOOKLET));
        EXPECT_EQ(c.edfChoices, page.Enabled(IDC_LAYOUT_POSTER));
        if (c.bookletOffered) {
            EXPECT_EQ(c.edfChoices, page.Enabled(IDC_LAYOUT_BOOKLET));
        }
        EXPECT_EQ(c.saved == PAGE_LAYOUT_BOOKLET, page.Visible(IDC_BOOKLET_BUNDLE));
        EXPECT_EQ(c.saved == PAGE_LAYOUT_POSTER, page.Visible(IDC_POSTER_OVERLAP));
        EXPECT_EQ(PSNRET_NOERROR, page.Notify(PSN_APPLY, TRUE));
        EXPECT_EQ(std::vector<std::string>{"unchanged"}, TakeHeard());
        EXPECT_EQ(c.saved, Field(page.DevMode(), 1684, 2));
        EXPECT_EQ(c.lastPageFirst, Field(page.DevMode(), 1688, 4));
        if (HasFatalFailure())
            break;
    }
}

// A booklet's settings: the bundle list shows a stored size (16 for 0 and
// for sizes it has no entry for) and stores the entry picked; fold marks and
// the binding edge of the orientation's pair; choosing a booklet asks the
// constraints about short-edge printing and leaves the two-sided choice as
// it was; every value reaches the DEVMODE at the document events' offsets.
TEST(PrintPage, BookletSettingsGoFromTheControlsIntoTheDevMode)
{
    CPrintPage page(kDuplexPpd);
    ASSERT_NO_FATAL_FAILURE(page.Prepare(true));
    PSDEVMODE& devMode = page.DevMode();
    devMode.pageLayout = PAGE_LAYOUT_BOOKLET;
    devMode.bookletSheets = 0;
    ASSERT_NO_FATAL_FAILURE(page.OpenSheet());
    EXPECT_EQ(16, devMode.bookletSheets) << "a booklet's bundle size 0 is read as 16 when the page is made";

    const struct {
        WORD stored;
        LRESULT entry;
    } shown[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 5}, {0, 4}, {3, 4}, {64, 4}, {0xFFFF, 4}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.stored);
        devMode.bookletSheets = s.stored;
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        EXPECT_EQ(s.entry, page.BundleEntry());
    }
    const WORD picked[] = {1, 2, 4, 8, 16, 32};
    for (int entry = 0; entry < 6; ++entry) {
        SCOPED_TRACE(entry);
        page.PickBundleEntry(entry);
        EXPECT_EQ(picked[entry], Field(devMode, 1692, 2));
        EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
    }

    devMode.dm.dmOrientation = DMORIENT_LANDSCAPE;
    devMode.bookletEdge = 1;
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    EXPECT_FALSE(page.Visible(IDC_BOOKLET_EDGE_PORTRAIT_LEFT));
    EXPECT_FALSE(page.Visible(IDC_BOOKLET_EDGE_PORTRAIT_RIGHT));
    EXPECT_TRUE(page.Visible(IDC_BOOKLET_EDGE_LANDSCAPE_LEFT));
    EXPECT_TRUE(page.Checked(IDC_BOOKLET_EDGE_LANDSCAPE_RIGHT));
    page.Click(IDC_BOOKLET_EDGE_LANDSCAPE_LEFT);
    EXPECT_EQ(0u, Field(devMode, 1700, 2));
    devMode.dm.dmOrientation = DMORIENT_PORTRAIT;
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    EXPECT_FALSE(page.Visible(IDC_BOOKLET_EDGE_LANDSCAPE_LEFT));
    EXPECT_TRUE(page.Visible(IDC_BOOKLET_EDGE_PORTRAIT_RIGHT));
    page.Click(IDC_BOOKLET_EDGE_PORTRAIT_RIGHT);
    EXPECT_EQ(1u, Field(devMode, 1700, 2));
    EXPECT_TRUE(page.Checked(IDC_BOOKLET_EDGE_PORTRAIT_RIGHT));
    EXPECT_FALSE(page.Checked(IDC_BOOKLET_EDGE_PORTRAIT_LEFT));
    const bool foldMarks = page.Checked(IDC_BOOKLET_FOLD_MARK);
    page.Click(IDC_BOOKLET_FOLD_MARK);
    EXPECT_EQ(foldMarks ? 0u : 1u, Field(devMode, 1696, 4));
    EXPECT_EQ((std::vector<std::string>{"changed", "changed", "changed"}), TakeHeard());
    page.Snapshot("print-booklet");

    // Normal pages take the paper page's pages per sheet and page order.
    devMode.pagesPerSheet = 3;
    devMode.lastPageFirst = 1;
    page.Click(IDC_LAYOUT_NORMAL);
    EXPECT_EQ(PAGE_LAYOUT_PAGES_REORDERED, Field(devMode, 1684, 2));
    EXPECT_EQ(1u, Field(devMode, 1688, 4));
    EXPECT_FALSE(page.Visible(IDC_BOOKLET_BUNDLE));
    EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
    page.Snapshot("print-normal");

    // The booklet prints short-edge: on transparencies that conflicts, and
    // the user is asked; the two-sided choice is the user's still.
    const UIGROUP* duplex = page.m_uiData->ppd->predefined[GROUP_DUPLEX];
    ASSERT_NE(nullptr, duplex);
    const UIGROUP* media = duplex;
    for (const UIGROUP* feature = page.m_uiData->ppd->features; feature;
         feature = (const UIGROUP*)feature->list.next)
        if (std::strcmp(feature->list.name, "MediaType") == 0)
            media = feature;
    ASSERT_NE(duplex, media);
    devMode.features[media->classIndex] = 1;
    devMode.features[duplex->classIndex] = 0;
    CConflictsAnswer conflicts;
    conflicts.Arm(IDCANCEL);
    page.Click(IDC_LAYOUT_BOOKLET);
    const TConflictsSeen seen = conflicts.Take();
    EXPECT_TRUE(seen.shown) << "short-edge two-sided printing on transparencies";
    EXPECT_EQ(0, devMode.features[duplex->classIndex]) << "the two-sided choice as it was";
    EXPECT_EQ(PAGE_LAYOUT_BOOKLET, Field(devMode, 1684, 2));
    EXPECT_TRUE(page.Checked(IDC_LAYOUT_BOOKLET));
    EXPECT_TRUE(page.Visible(IDC_BOOKLET_BUNDLE));
    EXPECT_EQ(std::vector<std::string>{"changed"}, TakeHeard());
    devMode.features[media->classIndex] = 0;
    conflicts.Arm(IDCANCEL);
    page.Click(IDC_LAYOUT_BOOKLET);
    EXPECT_FALSE(conflicts.Take().shown) << "plain paper prints short-edge";

    // A control's help: its topic from the page's table, every control of
    // the page with one.
    HELPINFO info = {sizeof(info), HELPINFO_WINDOW, IDC_POSTER_OVERLAP, page.Item(IDC_POSTER_OVERLAP), 0, {0, 0}};
    SendMessageW(page.m_page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    const std::vector<QvHelpRequest> requests = QvTakeHelpRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(page.Item(IDC_POSTER_OVERLAP), requests[0].window);
    EXPECT_EQ(UINT(HELP_WM_HELP), requests[0].command);
    const DWORD expected[][2] = {
        {3101, 5099}, {3102, 6750}, {3107, 6752}, {3110, 6752}, {3111, 6753}, {3114, 6753}, {3115, 5099},
        {3125, 6754}, {3126, 6754}, {3127, 6755}, {3128, 6756}, {3129, 6756}, {3130, 6756}, {3131, 6756},
        {3132, 6756}, {3133, 6752}, {3135, 6752}, {3137, 6752}, {3139, 6752}, {3140, 6757}, {3141, 6758},
        {3142, 6759}, {3144, 6760}, {3145, 6761}, {3146, 6761}, {3147, 6415}, {3148, 6415}, {3149, 6753},
        {2392, 5120}, {2393, 5120}, {3002, 5096}, {3001, 5096}, {0, 0}};
    ASSERT_NE(0u, requests[0].data);
    EXPECT_EQ(0, std::memcmp(expected, reinterpret_cast<const DWORD*>(requests[0].data), sizeof(expected)));

    page.m_uiData->mayChange = 0;
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    for (int id = IDC_PRINT_FIRST; id <= IDC_PRINT_LAST; ++id)
        if (page.Item(id)) {
            EXPECT_FALSE(page.Enabled(id)) << id;
        }
}

// The poster: its size and crop marks into the DEVMODE; the overlap in
// hundredths of an inch or tenths of a millimetre, converted when the unit
// changes so that the length stands to the unit's precision; a value out of
// the unit's range keeps the user on the page in poster mode.
TEST(PrintPage, PosterOverlapKeepsItsLengthAcrossUnitsAndTheUserToItsRange)
{
    CPrintPage page(kDuplexPpd);
    ASSERT_NO_FATAL_FAILURE(page.Prepare(true));
    PSDEVMODE& devMode = page.DevMode();
    devMode.pageLayout = PAGE_LAYOUT_POSTER;
    devMode.posterMetric = 1;
    devMode.posterOverlap = 100;
    ASSERT_NO_FATAL_FAILURE(page.OpenSheet());
    EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
    EXPECT_TRUE(page.Checked(IDC_POSTER_MILLIMETRES));
    EXPECT_FALSE(page.Visible(IDC_POSTER_HIDDEN));
    page.Click(IDC_POSTER_4X4);
    EXPECT_EQ(2u, Field(devMode, 1702, 2));
    const bool cropMarks = page.Checked(IDC_POSTER_CROP_MARKS);
    page.Click(IDC_POSTER_CROP_MARKS);
    EXPECT_EQ(cropMarks ? 0u : 1u, Field(devMode, 1704, 4));
    EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), TakeHeard());
    page.Snapshot("print-poster");

    // Millimetres to inches and back, each rounded.
    const struct {
        WORD millimetres;
        WORD inches;
        WORD back;
    } trips[] = {{0, 0, 0},       {1, 0, 0},       {2, 1, 3},       {3, 1, 3},       {4, 2, 5},
                 {6, 2, 5},       {127, 50, 127},  {254, 100, 254}, {255, 100, 254}, {381, 150, 381},
                 {507, 200, 508}, {508, 200, 508}};
    for (const auto& t : trips) {
        SCOPED_TRACE(t.millimetres);
        devMode.posterOverlap = t.millimetres;
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        page.Click(IDC_POSTER_INCHES);
        EXPECT_EQ(0u, Field(devMode, 1712, 4));
        EXPECT_EQ(t.inches, Field(devMode, 1708, 2));
        EXPECT_EQ(LRESULT(t.inches), page.OverlapShown());
        page.Click(IDC_POSTER_MILLIMETRES);
        EXPECT_EQ(1u, Field(devMode, 1712, 4));
        EXPECT_EQ(t.back, Field(devMode, 1708, 2));
        EXPECT_EQ(LRESULT(t.back), page.OverlapShown());
        EXPECT_EQ((std::vector<std::string>{"changed", "changed"}), TakeHeard());
    }
    // Every length of the range: from inches it comes back as it was, from
    // millimetres within what a hundredth of an inch resolves.
    for (WORD inches = 0; inches <= 200; ++inches) {
        devMode.posterMetric = 0;
        devMode.posterOverlap = inches;
        page.Click(IDC_POSTER_MILLIMETRES);
        ASSERT_LE(devMode.posterOverlap, 508) << inches;
        page.Click(IDC_POSTER_INCHES);
        ASSERT_EQ(inches, devMode.posterOverlap);
    }
    for (WORD millimetres = 0; millimetres <= 508; ++millimetres) {
        devMode.posterMetric = 1;
        devMode.posterOverlap = millimetres;
        page.Click(IDC_POSTER_INCHES);
        ASSERT_LE(devMode.posterOverlap, 200) << millimetres;
        page.Click(IDC_POSTER_MILLIMETRES);
        ASSERT_LE(std::abs(int(devMode.posterOverlap) - int(millimetres)), 1) << millimetres;
    }
    TakeHeard();
    page.Click(IDC_POSTER_MILLIMETRES);
    EXPECT_TRUE(TakeHeard().empty());

    const struct {
        const char* name;
        bool inches;
        const char* typed;
        WORD stored;
        LONG_PTR leave;   // TRUE keeps the user on the page
        std::vector<std::string> boxes;
    } typed[] = {
        {"25.4 millimetres", false, "25.4", 254, FALSE, {}},
        {"50.9 millimetres", false, "50.9", 0, TRUE, {kOverlapMillimetresError}},
        {"2 inches", true, "2", 200, FALSE, {}},
        {"2.01 inches", true, "2.01", 0, TRUE,
         {"The poster overlap must lie between 0.0 inches and 2.0 inches."}},
        {"no number", false, "x", 0, TRUE, {kOverlapMillimetresError}},
    };
    for (const auto& t : typed) {
        SCOPED_TRACE(t.name);
        devMode.posterMetric = t.inches ? 0 : 1;
        devMode.posterOverlap = 100;
        EXPECT_EQ(0, page.Notify(PSN_SETACTIVE));
        page.TypeOverlap(t.typed);
        EXPECT_EQ(t.stored, Field(devMode, 1708, 2));
        QvTakeMessageBoxes();
        EXPECT_EQ(t.leave, page.Notify(PSN_KILLACTIVE));
        EXPECT_EQ(t.boxes, TakeBoxTexts());
        EXPECT_EQ(PAGE_LAYOUT_POSTER, Field(devMode, 1684, 2)) << "the page stays in poster mode";
        EXPECT_TRUE(page.Checked(IDC_LAYOUT_POSTER));
    }
    // Out of poster mode the overlap is not asked about.
    page.TypeOverlap("99");
    page.Click(IDC_LAYOUT_NORMAL);
    QvTakeMessageBoxes();
    EXPECT_EQ(FALSE, page.Notify(PSN_KILLACTIVE));
    EXPECT_TRUE(TakeBoxTexts().empty());
}
