// The papers of a printer over its forms database: the PPD's PageSize
// options, then the user forms that fit its custom page size, numbered from
// 512 by their place in the database; how each form is printed; and the
// check that rewrites a DEVMODE's paper, with the A4 or Letter fallback of
// the user's country.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DriverPrinter.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Memory.h"
#include "ui/PsForms.h"

namespace {

// Letter and A4 as the database knows them, a banner paper and one the
// database has no number for, with a long translation; a custom page size up to 12 x 18 inches with
// hardware margins of at most 18 points.
const char kFormsPpd[] = R"(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*ModelName: "Forms"
*NickName: "Forms"
*ColorDevice: False
*MaxMediaWidth: "864"
*MaxMediaHeight: "1296"
*HWMargins: 12 18 12 12
*CustomPageSize True: "pop pop pop pop pop"
*ParamCustomPageSize Width: 1 points 72 864
*ParamCustomPageSize Height: 2 points 72 1296
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Banner1/Long Banner: "<</PageSize[612 2000]>>setpagedevice"
*PageSize Postcard/Postcard 100x148 mm from the front tray, one card at a time, face up: "<</PageSize[284 419]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Letter: "612 792"
*PaperDimension A4: "595 842"
*PaperDimension Banner1: "612 2000"
*PaperDimension Postcard: "284 419"
*ImageableArea Letter: "18 36 594 756"
*ImageableArea A4: "10 10 585 832"
*ImageableArea Banner1: "0 0 612 2000"
*ImageableArea Postcard: "0 0 284 419"
)";

// A printer of postcards alone, without a custom page size.
const char kPostcardPpd[] = R"(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*ModelName: "Postcards"
*NickName: "Postcards"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Postcard
*PageSize Postcard: "<</PageSize[284 419]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Postcard: "284 419"
*ImageableArea Postcard: "0 0 284 419"
)";

// Open checks the database count against this plus the six forms added. It also fixes their
// numbers: 512 + 41 = 553 for the first added form, and 558 for "Card", the sixth.
const DWORD kBuiltinForms = 41;

// Width and height are in thousandths of a millimetre, as FORM_INFO_1 wants them: 100000 is 100
// mm.
struct TForm {
    const char16_t* name;
    DWORD flags;
    LONG width;
    LONG height;
};

// Added after the built-in forms, so their numbers are 553 on.
const TForm kAddedForms[] = {
    {u"Photo 10x15", FORM_USER, 100000, 150000},
    {u"Huge", FORM_USER, 1000000, 1000000},        // wider than MaxMediaWidth either way round
    {u"Long Banner", FORM_USER, 215900, 705556},   // named as Banner1 is translated
    {u"US Letter", FORM_USER, 215900, 279400},
    {u"Tray form", FORM_PRINTER, 100000, 100000},
    {u"Card", FORM_USER, 50000, 80000},
};

// The form list is released with HeapFree on the process heap, so a unique_ptr over it needs this
// deleter in place of delete.
struct THeapDeleter {
    void operator()(void* block) const { HeapFree(GetProcessHeap(), 0, block); }
};

class FormsPrinter : public ::testing::Test
{
protected:
    // Every test calls this first, as the printer, its PPD and the form list are all made here.
    // The country matters to the tests where an unknown paper falls back to A4 or Letter.
    void Open(const char* ppd = kFormsPpd, DWORD country = 49)
    {
        // The country goes into the locale profile before the printer is made, so everything after
        // it runs under the case's own country.
        QvLocaleProfile profile;
        profile.country = country;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        m_printer = std::make_unique<DriverPrinter>("forms.ppd", ppd);
        ASSERT_TRUE(m_printer->Ready());
        // Forms are added in table order, and their numbers follow from that order. A form put in
        // the middle of kAddedForms would shift the numbers of those after it, which the tests
        // spell out (553, 555, 556, 558).
        for (const TForm& form : kAddedForms) {
            FORM_INFO_1W info = {};
            info.Flags = form.flags;
            info.pName = const_cast<LPWSTR>(form.name);
            info.Size = SIZEL{form.width, form.height};
            // The whole sheet is imageable in the database, so any margin seen in a result comes
            // from the PPD and not from the form.
            info.ImageableArea = RECTL{0, 0, form.width, form.height};
            ASSERT_TRUE(AddFormW(m_printer->Printer(), 1, (LPBYTE)&info)) << GetLastError();
        }
        // The list is read only after the additions, since it has to hold both the built-in forms
        // and the added ones.
        DWORD count = 0;
        m_forms.reset(GetDatabaseForms(m_printer->Printer(), &count));
        ASSERT_TRUE(m_forms);
        ASSERT_EQ(kBuiltinForms + std::size(kAddedForms), count);
        m_formCount = count;
    }
    PPDOBJ* Ppd() const { return m_printer->Ppd(); }
    // Finds a form by its exact name, case included, and gives null if there is none. The pointer
    // leads into m_forms, so it lasts until the list is replaced or the fixture ends, and flags
    // changed through it stay changed in the list.
    FORM_INFO_1W* Form(LPCWSTR name) const
    {
        for (DWORD i = 0; i < m_formCount; ++i) {
            if (std::u16string(m_forms.get()[i].pName) == name)
                return &m_forms.get()[i];
        }
        return nullptr;
    }

    std::unique_ptr<DriverPrinter> m_printer;
    std::unique_ptr<FORM_INFO_1W, THeapDeleter> m_forms;
    DWORD m_formCount = 0;
};

// Width and height are in tenths of a millimetre with the rest cut off: 284 points are 100.19 mm
// and give 1001, 2000 points are 705.56 mm and give 7055.
struct TPaper {
    std::u16string name;
    WORD number;
    LONG width;
    LONG height;
    // The PPD's papers count from 1 here. A user form has CUSTOM_PAPER_INDEX, save "US Letter",
    // which is listed with 0.
    SHORT index;
};

bool operator==(const TPaper& a, const TPaper& b)
{
    return a.name == b.name && a.number == b.number && a.width == b.width && a.height == b.height &&
           a.index == b.index;
}

// Lets gtest print a paper as text when the lists differ, for example "A4 #9 2099x2970 [2]".
std::ostream& operator<<(std::ostream& out, const TPaper& p)
{
    return out << QvUtf8(p.name.c_str()) << " #" << p.number << " " << p.width << "x" << p.height << " [" << p.index
               << "]";
}

TEST_F(FormsPrinter, ListThePpdsPapersThenTheUserFormsThatFit)
{
    Open();
    // With null arrays the function only counts. The second call must get the same forms and
    // flags, because the arrays are sized by this count.
    const DWORD count =
        PsEnumPaperSizes(Ppd(), m_forms.get(), m_formCount, nullptr, nullptr, nullptr, nullptr, FALSE, 0);
    // Four papers of the PPD and four of the six added forms. None of the 41 built-in forms is
    // listed from the database.
    ASSERT_EQ(8u, count);
    std::vector<PAPERNAME> names(count);
    std::vector<WORD> numbers(count);
    std::vector<POINTL> sizes(count);
    std::vector<SHORT> indexes(count);
    ASSERT_EQ(count, PsEnumPaperSizes(Ppd(), m_forms.get(), m_formCount, names.data(), numbers.data(), sizes.data(),
                                      indexes.data(), FALSE, 0));
    // The four arrays run in parallel, so entry i of each describes the same paper. Joining them
    // lets one comparison check order, names, numbers, sizes and indexes together.
    std::vector<TPaper> papers;
    for (DWORD i = 0; i < count; ++i)
        papers.push_back(TPaper{names[i], numbers[i], sizes[i].x, sizes[i].y, indexes[i]});
    const std::vector<TPaper> expected = {
        {u"US Letter", 1, 2159, 2794, 1},
        {u"A4", 9, 2099, 2970, 2},
        {u"Long Banner", 259, 2159, 7055, 3},
        // A name is cut to 63 units.
        {u"Postcard 100x148 mm from the front tray, one card at a time, fa", 0, 1001, 1478, 4},
        // The forms database: "Huge" (554) does not fit, "Tray form" (557)
        // is the printer's, and both keep their numbers.
        {u"Photo 10x15", 553, 1000, 1500, CUSTOM_PAPER_INDEX},
        {u"Long Banner", 555, 2159, 7055, CUSTOM_PAPER_INDEX},
        {u"US Letter", 556, 2159, 2794, 0},
        {u"Card", 558, 500, 800, CUSTOM_PAPER_INDEX},
    };
    EXPECT_EQ(expected, papers);
    // With no forms given there is nothing to list, which shows that this function leaves out the
    // PPD's own papers.
    EXPECT_EQ(0u, PsEnumCustomPaper(Ppd(), m_forms.get(), 0, nullptr, nullptr, nullptr, nullptr, FALSE));
}

// One form against the printer: accepted, and the form as it will print,
// in points (256 a point) with the origin at the bottom left.
struct TSupportCase {
    const char* label;
    const char16_t* form;
    // A number of 0 leaves the form to be matched by its name or taken as a custom size; 1 and 9
    // are the numbers of Letter and A4.
    WORD paperNumber;
    BOOL skipNonUser;
    BOOL fullPage;
    BOOL supported;
    const char* paperName;
    PSREAL area[4];     // left, bottom, right, top
    // Counts the PPD's papers from 0 (Letter 0, A4 1), one less than the index the paper list
    // gives for the same paper.
    WORD paperIndex;
    // The check may write to the form it is given, so the flags are part of the result: the
    // built-in A4 comes back with 0, while a refused form keeps its own.
    DWORD flagsAfter;
};

std::ostream& operator<<(std::ostream& out, const TSupportCase& c) { return out << c.label; }

class FormSupport : public FormsPrinter, public ::testing::WithParamInterface<TSupportCase> {};

TEST_P(FormSupport, GivesThePrintedForm)
{
    const TSupportCase& c = GetParam();
    Open();
    FORM_INFO_1W* form = Form((LPCWSTR)c.form);
    ASSERT_NE(nullptr, form);
    PRINTERFORMINFO info;
    // Filled with a pattern so that a field the check leaves unwritten shows up as a wrong value
    // and not as a lucky zero.
    memset(&info, 0xA5, sizeof(info));
    ASSERT_EQ(c.supported, FormSupportedOnPrinterEx(Ppd(), form, &info, c.skipNonUser, c.fullPage, c.paperNumber));
    EXPECT_EQ(c.flagsAfter, form->Flags);
    if (!c.supported)
        return;
    EXPECT_EQ(std::u16string(c.form), std::u16string(info.formName));
    EXPECT_STREQ(c.paperName, info.paperName);
    // The printed size is the form's own, converted from microns, even where a paper of the PPD
    // was matched.
    EXPECT_EQ(MicronToPSReal(form->Size.cx), info.width);
    EXPECT_EQ(MicronToPSReal(form->Size.cy), info.height);
    const PSREAL area[4] = {info.imageableLeft, info.imageableBottom, info.imageableRight, info.imageableTop};
    for (int i = 0; i < 4; ++i) {
        // A negative side becomes edge + value + 1. For -18 * P - 1 = -4609 that is the edge less
        // 4608, or 18 points in from it. Only side 2 is measured from the width; left and bottom
        // are never negative in the cases, so the height serves for the top alone.
        const PSREAL expected = c.area[i] < 0 ? (i == 2 ? info.width : info.height) + c.area[i] + 1 : c.area[i];
        EXPECT_EQ(expected, area[i]) << "side " << i;
    }
    EXPECT_EQ(c.paperIndex, info.paperIndex);
}

// An area side below 0 is counted from the paper's width or height (-1 the
// edge itself), as custom sizes are in microns.
const PSREAL P = 256;
// HWMargins are 12 18 12 12, yet a custom size gets the largest, 18 points, on all four sides; a
// full page has none. "A4" bears the very name of its paper and loses FORM_BUILTIN, while "Letter"
// keeps it because its paper is translated "US Letter". "Long Banner" is taller than
// MaxMediaHeight but passes, as its name leads to Banner1. "Tray form" is refused only when forms
// other than the user's are to be skipped.
INSTANTIATE_TEST_SUITE_P(Cases, FormSupport, ::testing::Values(
    TSupportCase{"PaperNumberWithTranslatedName", u"US Letter", 1, FALSE, FALSE, TRUE, "Letter",
                 {18 * P, 36 * P, 594 * P, 756 * P}, 0, FORM_USER},
    TSupportCase{"BuiltInFormNamedAsItsPaperBecomesPrinterForm", u"A4", 9, FALSE, FALSE, TRUE, "A4",
                 {10 * P, 10 * P, 585 * P, 832 * P}, 1, 0},
    TSupportCase{"BuiltInFormOfAnotherName", u"Letter", 1, FALSE, FALSE, TRUE, "Letter",
                 {18 * P, 36 * P, 594 * P, 756 * P}, 0, FORM_BUILTIN},
    TSupportCase{"FullPage", u"US Letter", 0, FALSE, TRUE, TRUE, "Letter", {0, 0, -1, -1}, 0, FORM_USER},
    TSupportCase{"BannerByTranslation", u"Long Banner", 0, TRUE, FALSE, TRUE, "Banner1", {0, 0, -1, -1},
                 CUSTOM_PAPER_INDEX, FORM_USER},
    TSupportCase{"CustomWithinHardwareMargins", u"Photo 10x15", 0, TRUE, FALSE, TRUE, "",
                 {18 * P, 18 * P, -18 * P - 1, -18 * P - 1}, CUSTOM_PAPER_INDEX, FORM_USER},
    TSupportCase{"CustomFullPage", u"Photo 10x15", 0, TRUE, TRUE, TRUE, "", {0, 0, -1, -1}, CUSTOM_PAPER_INDEX,
                 FORM_USER},
    TSupportCase{"LargerThanTheMediaEitherWay", u"Huge", 0, FALSE, FALSE, FALSE, "", {}, 0, FORM_USER},
    TSupportCase{"PrinterFormSkipped", u"Tray form", 0, TRUE, FALSE, FALSE, "", {}, 0, FORM_PRINTER},
    TSupportCase{"PrinterFormAsCustomSize", u"Tray form", 0, FALSE, FALSE, TRUE, "",
                 {18 * P, 18 * P, -18 * P - 1, -18 * P - 1}, CUSTOM_PAPER_INDEX, FORM_PRINTER}));

// The same forms as above give other results here: the banner keeps its place in the PPD, 2, where
// the Ex check gives CUSTOM_PAPER_INDEX, and the built-in A4 keeps its flag.
TEST_F(FormsPrinter, PlainCheckKeepsTheBannersIndexAndTheFormsFlags)
{
    Open();
    FORM_INFO_1W* banner = Form(u"Long Banner");
    FORM_INFO_1W* a4 = Form(u"A4");
    ASSERT_TRUE(banner && a4);
    PRINTERFORMINFO info;
    ASSERT_TRUE(FormSupportedOnPrinter(Ppd(), banner, &info, TRUE, 0));
    EXPECT_EQ(2, info.paperIndex);
    ASSERT_TRUE(FormSupportedOnPrinter(Ppd(), a4, &info, FALSE, 9));
    EXPECT_EQ((DWORD)FORM_BUILTIN, a4->Flags);
    EXPECT_EQ(std::u16string(u"A4 210 x 297 mm"), std::u16string(GetDefaultFormName(TRUE)));
    EXPECT_EQ(std::u16string(u"Letter 8 1/2 x 11 in"), std::u16string(GetDefaultFormName(FALSE)));
}

// A DEVMODE's paper checked against the printer: the result, the form it
// found and the DEVMODE's paper fields after.
struct TCheckCase {
    const char* label;
    const char* ppd;
    DWORD country;
    // Edits the default DEVMODE before the check; what it leaves alone stays at the default for
    // the case's PPD.
    std::function<void(DEVMODEW&)> paper;
    DWORD result;
    DWORD formFlags;
    const char16_t* formName;
    LONG width;                 // the found form's size in microns
    LONG height;
    std::function<void(DEVMODEW&)> after;   // applied to the DEVMODE as it was
};

std::ostream& operator<<(std::ostream& out, const TCheckCase& c) { return out << c.label; }

class DevModeForm : public FormsPrinter, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(DevModeForm, RewritesThePaperToThePrintersOwn)
{
    const TCheckCase& c = GetParam();
    Open(c.ppd, c.country);
    PSDEVMODE devMode;
    SetDefaultDevMode(&devMode, u"Hallvik P", Ppd(), FALSE);
    c.paper(devMode.dm);
    // The expected DEVMODE is a copy of the edited one with only the case's changes made.
    // Comparing all its bytes therefore also proves that no other field was touched.
    PSDEVMODE expected = devMode;
    c.after(expected.dm);
    FORMCHECK check;
    memset(&check, 0xA5, sizeof(check));
    ASSERT_EQ(c.result, ValidateDevModeForm(m_printer->Printer(), &devMode, &check, Ppd()));
    EXPECT_EQ(0, memcmp(&expected, &devMode, sizeof(devMode)))
        << "paper " << devMode.dm.dmPaperSize << " " << devMode.dm.dmPaperWidth << "x" << devMode.dm.dmPaperLength
        << " form " << QvUtf8(std::u16string(devMode.dm.dmFormName, 32).c_str()) << " fields " << std::hex
        << devMode.dm.dmFields;
    // With no paper found the FORMCHECK is not looked at, but the DEVMODE has already been
    // compared and must be as it was.
    if (c.result == FORM_CHECK_NONE)
        return;
    EXPECT_EQ(c.formFlags, check.form.Flags);
    // The form's name has to be the check's own buffer, so it can be used only as long as the
    // FORMCHECK is there.
    EXPECT_EQ(check.name, check.form.pName);
    EXPECT_EQ(std::u16string(c.formName), std::u16string(check.name));
    EXPECT_EQ(c.width, check.form.Size.cx);
    EXPECT_EQ(c.height, check.form.Size.cy);
    // The found form is imageable to its edges, whatever margins the PPD gives the paper.
    EXPECT_EQ(0, check.form.ImageableArea.left);
    EXPECT_EQ(0, check.form.ImageableArea.top);
    EXPECT_EQ(c.width, check.form.ImageableArea.right);
    EXPECT_EQ(c.height, check.form.ImageableArea.bottom);
}

void SetFormName(DEVMODEW& d, const char16_t* name)
{
    // The whole field is cleared first, because the test compares the DEVMODE byte by byte and
    // remains of a longer name would count as a difference. At most 31 units are copied, which
    // leaves a terminating zero.
    memset(d.dmFormName, 0, sizeof(d.dmFormName));
    std::u16string(name).copy((char16_t*)d.dmFormName, CCHFORMNAME - 1);
}

const DWORD kDimensions = DM_PAPERLENGTH | DM_PAPERWIDTH;

// The first two cases give a size: 1009 x 1491 is 0.9 mm off "Photo 10x15" on both sides and gets
// its name but keeps its own size, while 1011 is 1.1 mm off and gets no name. The others go by
// number, then by name: 77 is no paper, so "cARD" leads to 558, and "Nothing" leads to the
// fallback. The form name in the DEVMODE is left as given there. The postcard printer has neither
// A4 nor Letter, so nothing is found.
INSTANTIATE_TEST_SUITE_P(Cases, DevModeForm, ::testing::Values(
    TCheckCase{"SizeWithinAMillimetreOfUserForm", kFormsPpd, 49,
               [](DEVMODEW& d) { d.dmFields |= kDimensions; d.dmPaperWidth = 1009; d.dmPaperLength = 1491; },
               FORM_CHECK_USER, FORM_USER, u"", 100900, 149100,
               [](DEVMODEW& d) { SetFormName(d, u"Photo 10x15"); }},
    TCheckCase{"SizeMoreThanAMillimetreOff", kFormsPpd, 49,
               [](DEVMODEW& d) { d.dmFields |= kDimensions; d.dmPaperWidth = 1011; d.dmPaperLength = 1500; },
               FORM_CHECK_USER, FORM_USER, u"", 101100, 150000, [](DEVMODEW&) {}},
    TCheckCase{"PaperNumberOfThePpd", kFormsPpd, 1, [](DEVMODEW& d) { d.dmPaperSize = 9; }, FORM_CHECK_PRINTER,
               FORM_PRINTER, u"A4", 209900, 297000,
               [](DEVMODEW& d) { d.dmPaperWidth = 2099; d.dmPaperLength = 2970; }},
    TCheckCase{"FormNameWithoutRegardToCase", kFormsPpd, 1,
               [](DEVMODEW& d) { d.dmPaperSize = 77; SetFormName(d, u"cARD"); }, FORM_CHECK_PRINTER, FORM_PRINTER,
               u"Card", 50000, 80000,
               [](DEVMODEW& d) { d.dmPaperSize = 558; d.dmPaperWidth = 500; d.dmPaperLength = 800; }},
    TCheckCase{"UnknownPaperInAMetricCountry", kFormsPpd, 49,
               [](DEVMODEW& d) { d.dmPaperSize = 77; SetFormName(d, u"Nothing"); }, FORM_CHECK_PRINTER,
               FORM_PRINTER, u"A4", 209900, 297000,
               [](DEVMODEW& d) { d.dmPaperSize = 9; d.dmPaperWidth = 2099; d.dmPaperLength = 2970; }},
    TCheckCase{"UnknownPaperInACountryOfInches", kFormsPpd, 52,
               [](DEVMODEW& d) { d.dmPaperSize = 77; SetFormName(d, u"Nothing"); }, FORM_CHECK_PRINTER,
               FORM_PRINTER, u"US Letter", 215900, 279400,
               [](DEVMODEW& d) { d.dmPaperSize = 1; d.dmPaperWidth = 2159; d.dmPaperLength = 2794; }},
    TCheckCase{"NoPaperToFallBackTo", kPostcardPpd, 49, [](DEVMODEW& d) { d.dmPaperSize = 77; }, FORM_CHECK_NONE, 0,
               u"", 0, 0, [](DEVMODEW&) {}}));

} // namespace
