/*
 * Lists a printer's papers in two runs, the PPD's PageSize options first and then the user forms
 * that pass as custom sizes, and settles a DEVMODE's paper against that list. FormSupported is the
 * single check behind both public variants, and it hands a form it accepts to one of two fillers,
 * which turn it into PPD units. ValidateDevModeForm loads the spooler's forms, goes by size or by
 * list depending on which DEVMODE fields are set, and frees the forms afterwards. List positions
 * tie the parallel arrays together, so names, numbers and sizes must come from the same forms in
 * the same order.
 */
#include "PsForms.h"
#include "PpdQuery.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const WCHAR kA4[] = u"A4 210 x 297 mm";
const WCHAR kLetter[] = u"Letter 8 1/2 x 11 in";
const LONG kSizeTolerance = 1000;   // one millimetre

// Folds ASCII letters only, so accented letters must match exactly whatever the locale.
template <class C> C Fold(C c)
{
    return c >= 'A' && c <= 'Z' ? (C)(c - 'A' + 'a') : c;
}

template <class C> bool EqualNoCase(const C* a, const C* b)
{
    // Stops at the first difference or at the end of a. If b ends first, its terminator differs
    // from a's character, so the last comparison is true only when both strings ended together.
    for (; *a && Fold(*a) == Fold(*b); ++a, ++b) {
    }
    return Fold(*a) == Fold(*b);
}

// Copies at most n - 1 units and terminates.
template <class C> void CopyCut(C* to, const C* from, size_t n)
{
    // n must be at least 1, because the terminator is written even when nothing is copied. With n
    // = 32, a 40-character name gives 31 characters and the zero.
    size_t i = 0;
    for (; from[i] && i + 1 < n; ++i)
        to[i] = from[i];
    to[i] = 0;
}

bool IsUserForm(const FORM_INFO_1W* form)
{
    // FORM_USER is zero and cannot be tested as a bit, so a user form is known by having neither
    // of the other two flags.
    return !(form->Flags & (FORM_BUILTIN | FORM_PRINTER));
}

const UIGROUP* PageSizes(const PPDOBJ* ppd)
{
    return ppd->predefined[GROUP_PAGESIZE];
}

LPCSTR OptionText(const OPTIONHEAD* option)
{
    return option->translation && option->translation[0] ? option->translation : option->list.name;
}

// Finds the option with a Windows paper number and gives its zero-based place in the list. The
// index is written only on a match, so the caller's PPD_NOT_FOUND survives a miss. The casts work
// only while the list link is the first thing in a MEDIAOPTION.
const MEDIAOPTION* PaperOfNumber(const UIGROUP* group, WORD number, WORD* index)
{
    WORD position = 0;
    for (const MEDIAOPTION* option = (const MEDIAOPTION*)group->options; option;
         option = (const MEDIAOPTION*)option->head.list.next, ++position) {
        if (option->winPaper == number) {
            *index = position;
            return option;
        }
    }
    return nullptr;
}

// Must run after one of the fillers: it takes the width and height they set and overwrites the
// margins they worked out.
void WholePaper(PRINTERFORMINFO* info)
{
    info->imageableLeft = info->imageableBottom = 0;
    info->imageableRight = info->width;
    info->imageableTop = info->height;
}

// The two forms of the check differ only in these.
struct TFormRules
{
    // Replaces the imageable area with the whole sheet.
    BOOL fullPage;
    // Reports a paper whose option name starts with "Banner" under CUSTOM_PAPER_INDEX instead of
    // its own index.
    bool bannerIndex;
    // Lets a match by number and name change the caller's form flags.
    bool adjustFlags;
};

// Tries the PageSize options first and the custom page size second. skipNonUser bears on the
// second step alone, so a built-in form that matches an option is still accepted. info is written
// only when the answer is TRUE, and a PPD without a PageSize group supports nothing, custom sizes
// included.
BOOL FormSupported(const PPDOBJ* ppd, FORM_INFO_1W* form, PRINTERFORMINFO* info, BOOL skipNonUser, WORD paperNumber,
                   const TFormRules& rules)
{
    const UIGROUP* group = PageSizes(ppd);
    if (!group)
        return FALSE;
    const PSREAL width = MicronToPSReal(form->Size.cx);
    const PSREAL height = MicronToPSReal(form->Size.cy);
    // Converted whole and then cut to 31 bytes, as a conversion into too
    // small a buffer gives nothing.
    CHAR name[32] = {};
    if (form->pName) {
        // The first call asks for the length, terminator included, so "A4" needs 3 bytes. If it
        // fails it gives 0, and the single zero byte allocated instead still leaves an empty
        // string to copy.
        const int bytes = WideCharToMultiByte(CP_ACP, 0, form->pName, -1, nullptr, 0, nullptr, nullptr);
        std::vector<CHAR> whole(bytes > 0 ? bytes : 1, 0);
        WideCharToMultiByte(CP_ACP, 0, form->pName, -1, whole.data(), (int)whole.size(), nullptr, nullptr);
        CopyCut(name, whole.data(), sizeof(name));
    }

    WORD index = PPD_NOT_FOUND;
    const MEDIAOPTION* option = nullptr;
    // A paper number rules out the search by name: when no option has that number, the form can
    // still pass only as a custom size.
    if (paperNumber) {
        option = PaperOfNumber(group, paperNumber, &index);
        // The mask drops all flags but FORM_PRINTER, so a form with FORM_BUILTIN alone ends up
        // with no flags and from then on passes IsUserForm.
        if (option && rules.adjustFlags && EqualNoCase(name, OptionText(&option->head)))
            form->Flags &= FORM_PRINTER;
    } else {
        option = (const MEDIAOPTION*)PpdFindUiOptionWithXlation(group->options, name, &index);
    }

    if (option) {
        if (info) {
            FillStandardPrinterFormInfo(info, form, option);
            if (rules.fullPage)
                WholePaper(info);
            // Tests the option's untranslated name, with case, so a translated PPD gives the same
            // answer.
            const bool banner = rules.bannerIndex && strncmp(option->head.list.name, "Banner", 6) == 0;
            info->paperIndex = banner ? (WORD)CUSTOM_PAPER_INDEX : index;
        }
        return TRUE;
    }
    if ((skipNonUser && !IsUserForm(form)) || !PpdSupportCustomPageSize(ppd, width, height))
        return FALSE;
    if (info) {
        FillCustomPrinterFormInfo(info, form, ppd);
        if (rules.fullPage)
            WholePaper(info);
        info->paperIndex = CUSTOM_PAPER_INDEX;
    }
    return TRUE;
}

void FormName(PAPERNAME* names, DWORD at, LPCWSTR name)
{
    if (names)
        CopyCut(names[at], name ? name : u"", PAPER_NAME_CHARS);
}

// The form's pName points into the result itself, so a FORMCHECK copied by value would still refer
// to the first one's buffer. Clearing the struct leaves the imageable area's left and top at 0,
// which makes it the whole sheet.
void FillResult(FORMCHECK* result, DWORD flags, LPCWSTR name, LONG width, LONG height)
{
    *result = FORMCHECK{};
    CopyCut(result->name, name, 32);
    result->form.Flags = flags;
    result->form.pName = result->name;
    result->form.Size.cx = width;
    result->form.Size.cy = height;
    result->form.ImageableArea.right = width;
    result->form.ImageableArea.bottom = height;
}

} // namespace

// With all the arrays null it just counts, which is how a caller learns how much room to allocate.
DWORD PsEnumPPDPaper(const PPDOBJ* ppd, PAPERNAME* names, WORD* numbers, POINTL* sizes, SHORT* indexes)
{
    const UIGROUP* group = ppd ? PageSizes(ppd) : nullptr;
    if (!group)
        return 0;
    DWORD count = 0;
    for (const MEDIAOPTION* option = (const MEDIAOPTION*)group->options; option;
         option = (const MEDIAOPTION*)option->head.list.next, ++count) {
        if (names) {
            // Converted whole, then cut: a longer translation still gives its first 63 units.
            LPCSTR text = OptionText(&option->head);
            // A string of n bytes converts to at most n UTF-16 units, so its own length plus the
            // terminator is enough room.
            std::vector<WCHAR> wide(strlen(text) + 1, 0);
            MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), (int)wide.size());
            CopyCut(names[count], wide.data(), PAPER_NAME_CHARS);
        }
        if (numbers)
            numbers[count] = option->winPaper;
        // Thousandths of a millimetre become tenths, and the division drops the rest: a width of
        // 595 points is about 209903 thousandths and gives 2099, not 2100.
        if (sizes)
            sizes[count] = POINTL{PSRealToMicron(option->width) / 100, PSRealToMicron(option->height) / 100};
        // Counted from 1: the first option gets 1.
        if (indexes)
            indexes[count] = (SHORT)(count + 1);
    }
    return count;
}

DWORD PsEnumCustomPaper(const PPDOBJ* ppd, FORM_INFO_1W* forms, DWORD formCount, PAPERNAME* names, WORD* numbers,
                        POINTL* sizes, SHORT* indexes, BOOL fullPage)
{
    if (!ppd || !forms)
        return 0;
    DWORD count = 0;
    for (DWORD i = 0; i < formCount; ++i) {
        FORM_INFO_1W* form = &forms[i];
        PRINTERFORMINFO info;
        // Paper number 0 makes the check go by name and leave the form's flags alone, so a second
        // pass over the same forms accepts the same ones.
        if (!IsUserForm(form) || !FormSupportedOnPrinterEx(ppd, form, &info, TRUE, fullPage, 0))
            continue;
        FormName(names, count, form->pName);
        // Numbered by place in the forms array, not in the output: if forms 0 and 2 are accepted
        // they get 512 and 514. Subtracting FIRST_USER_PAPER therefore leads back to the form.
        if (numbers)
            numbers[count] = (WORD)(FIRST_USER_PAPER + i);
        if (sizes)
            sizes[count] = POINTL{form->Size.cx / 100, form->Size.cy / 100};
        if (indexes)
            indexes[count] = (SHORT)info.paperIndex;
        ++count;
    }
    return count;
}

DWORD PsEnumPaperSizes(const PPDOBJ* ppd, FORM_INFO_1W* forms, DWORD formCount, PAPERNAME* names, WORD* numbers,
                       POINTL* sizes, SHORT* indexes, BOOL fullPage, DWORD)
{
    // The PPD's papers must come first, since their count is where the user forms start in each
    // array. A null array is passed on as null, because an offset would make it look present.
    const DWORD papers = PsEnumPPDPaper(ppd, names, numbers, sizes, indexes);
    return papers + PsEnumCustomPaper(ppd, forms, formCount, names ? names + papers : nullptr,
                                      numbers ? numbers + papers : nullptr, sizes ? sizes + papers : nullptr,
                                      indexes ? indexes + papers : nullptr, fullPage);
}

FORM_INFO_1W* GetDatabaseForms(HANDLE printer, DWORD* count)
{
    *count = 0;
    DWORD needed = 0, returned = 0;
    // The call with no buffer is expected to fail and report the size. Success here means there
    // was nothing to return.
    if (EnumFormsW(printer, 1, nullptr, 0, &needed, &returned) || !needed)
        return nullptr;
    FORM_INFO_1W* forms = (FORM_INFO_1W*)HeapAlloc(GetProcessHeap(), 0, needed);
    // If the forms have outgrown the buffer since the size was asked, this call fails and the
    // caller gets null with a count of 0.
    if (forms && EnumFormsW(printer, 1, (LPBYTE)forms, needed, &needed, &returned) && returned) {
        *count = returned;
        return forms;
    }
    HeapFree(GetProcessHeap(), 0, forms);
    return nullptr;
}

LPCWSTR GetDefaultFormName(BOOL metric)
{
    return metric ? kA4 : kLetter;
}

// The form is not const because a paper number together with a matching name rewrites its flags.
BOOL FormSupportedOnPrinterEx(const PPDOBJ* ppd, FORM_INFO_1W* form, PRINTERFORMINFO* info, BOOL skipNonUser,
                              BOOL fullPage, WORD paperNumber)
{
    return FormSupported(ppd, form, info, skipNonUser, paperNumber, TFormRules{fullPage, true, true});
}

BOOL FormSupportedOnPrinter(const PPDOBJ* ppd, const FORM_INFO_1W* form, PRINTERFORMINFO* info, BOOL skipNonUser,
                            WORD paperNumber)
{
    // This form of the check leaves the form's flags alone, so a copy will do.
    FORM_INFO_1W copy = *form;
    // The copy still shares pName with the caller's form, which the check only reads.
    return FormSupported(ppd, &copy, info, skipNonUser, paperNumber, TFormRules{FALSE, false, false});
}

void FillPrinterFormInfoCommon(PRINTERFORMINFO* info, const FORM_INFO_1W* form)
{
    *info = PRINTERFORMINFO{};
    CopyCut(info->formName, form->pName ? form->pName : u"", 32);
    info->width = MicronToPSReal(form->Size.cx);
    info->height = MicronToPSReal(form->Size.cy);
    // The database's origin is the top left, the PPD's the bottom left.
    info->imageableLeft = MicronToPSReal(form->ImageableArea.left);
    // Turns a distance from the top into one from the bottom: on a sheet 842 points high, a bottom
    // edge 822 points down becomes 842 - 822 = 20.
    info->imageableBottom = info->height - MicronToPSReal(form->ImageableArea.bottom);
    info->imageableRight = MicronToPSReal(form->ImageableArea.right);
    info->imageableTop = info->height - MicronToPSReal(form->ImageableArea.top);
}

void FillStandardPrinterFormInfo(PRINTERFORMINFO* info, const FORM_INFO_1W* form, const MEDIAOPTION* option)
{
    FillPrinterFormInfoCommon(info, form);
    CopyCut(info->paperName, option->head.list.name, sizeof(info->paperName));
    // Keeps the overlap of the form's area and the option's: the larger left and bottom, the
    // smaller right and top. A form from 0 to 612 on a paper printable from 18 to 594 gets 18 to
    // 594. The width and height stay the form's.
    info->imageableLeft = std::max(info->imageableLeft, option->imageableLeft);
    info->imageableBottom = std::max(info->imageableBottom, option->imageableBottom);
    info->imageableRight = std::min(info->imageableRight, option->imageableRight);
    info->imageableTop = std::min(info->imageableTop, option->imageableTop);
}

void FillCustomPrinterFormInfo(PRINTERFORMINFO* info, const FORM_INFO_1W* form, const PPDOBJ* ppd)
{
    FillPrinterFormInfoCommon(info, form);
    if (!ppd->hwMarginsGiven)
        return;
    // The largest hardware margin applies to all four edges: margins of 12, 12, 18 and 36 keep
    // printing 36 points away from every edge.
    const PSREAL margin = *std::max_element(ppd->hwMargins, ppd->hwMargins + 4);
    info->imageableLeft = std::max(info->imageableLeft, margin);
    info->imageableBottom = std::max(info->imageableBottom, margin);
    info->imageableRight = std::min(info->imageableRight, info->width - margin);
    info->imageableTop = std::min(info->imageableTop, info->height - margin);
}

WORD SearchPaper(const PSDEVMODE* devMode, DWORD count, const PAPERNAME* names, const WORD* numbers)
{
    const DEVMODEW& dm = devMode->dm;
    for (DWORD i = 0; i < count; ++i) {
        // dmPaperSize is signed while the list's numbers are not, so it is cast to compare numbers
        // above 32767 correctly.
        if (numbers[i] == (WORD)dm.dmPaperSize)
            return (WORD)i;
    }
    // dmFormName may fill its whole array without a terminator; the extra zero unit supplies one.
    WCHAR formName[CCHFORMNAME + 1] = {};
    memcpy(formName, dm.dmFormName, sizeof(dm.dmFormName));
    // An empty form name skips this loop, or it would match a paper whose name is empty.
    for (DWORD i = 0; formName[0] && i < count; ++i) {
        if (EqualNoCase(names[i], formName))
            return (WORD)i;
    }
    const WORD fallback = IsMetricCountry(TRUE) ? DMPAPER_A4 : DMPAPER_LETTER;
    for (DWORD i = 0; i < count; ++i) {
        if (numbers[i] == fallback)
            return (WORD)i;
    }
    return PAPER_NOT_FOUND;
}

// Accepts the DEVMODE's own size whether or not a form fits it; the search only finds a name to
// record. Without a match dmFormName keeps its old value, and the result's name is empty either
// way.
DWORD ValidateDevModeCustomForm(PSDEVMODE* devMode, const FORM_INFO_1W* forms, DWORD formCount, FORMCHECK* result)
{
    DEVMODEW& dm = devMode->dm;
    const LONG width = (LONG)dm.dmPaperWidth * 100;
    const LONG length = (LONG)dm.dmPaperLength * 100;
    for (DWORD i = 0; i < formCount; ++i) {
        const FORM_INFO_1W& form = forms[i];
        // Both sides must fit within the tolerance: a dmPaperWidth of 2100 is 210000 here and
        // takes forms from 209000 to 211000 wide. The first fit wins, and forms with FORM_PRINTER
        // are eligible too.
        if (!(form.Flags & FORM_BUILTIN) && form.pName && std::abs(form.Size.cx - width) <= kSizeTolerance &&
            std::abs(form.Size.cy - length) <= kSizeTolerance) {
            CopyCut(dm.dmFormName, form.pName, CCHFORMNAME);
            dm.dmFields |= DM_FORMNAME;
            break;
        }
    }
    FillResult(result, FORM_USER, u"", width, length);
    return FORM_CHECK_USER;
}

DWORD ValidateDevModePPDForm(PSDEVMODE* devMode, FORM_INFO_1W* forms, DWORD formCount, FORMCHECK* result,
                             const PPDOBJ* ppd)
{
    const BOOL fullPage = (devMode->optionFlags & PSDM_MARGINS) != 0;
    // A first pass without arrays gives the count that sizes the three vectors. A null PPD counts
    // 0 and ends here, with the result untouched.
    const DWORD count = PsEnumPaperSizes(ppd, forms, formCount, nullptr, nullptr, nullptr, nullptr, fullPage, 0);
    if (!count)
        return FORM_CHECK_NONE;
    std::vector<PAPERNAME> names(count);
    std::vector<WORD> numbers(count);
    std::vector<POINTL> sizes(count);
    // The list is made again on the same forms, so it has the same length.
    PsEnumPaperSizes(ppd, forms, formCount, names.data(), numbers.data(), sizes.data(), nullptr, fullPage, 0);
    const WORD found = SearchPaper(devMode, count, names.data(), numbers.data());
    if (found == PAPER_NOT_FOUND)
        return FORM_CHECK_NONE;
    // The size comes from the list's rounded tenths, so 2099 is reported as 209900, and a paper
    // name of more than 31 characters is cut.
    FillResult(result, FORM_PRINTER, names[found], sizes[found].x * 100, sizes[found].y * 100);
    devMode->dm.dmPaperWidth = (short)sizes[found].x;
    devMode->dm.dmPaperLength = (short)sizes[found].y;
    devMode->dm.dmPaperSize = (short)numbers[found];
    return FORM_CHECK_PRINTER;
}

DWORD ValidateDevModeForm(HANDLE printer, PSDEVMODE* devMode, FORMCHECK* result, const PPDOBJ* ppd)
{
    DWORD formCount = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(printer, &formCount);
    // Without database forms the check stops here, even if the PPD has papers of its own.
    if (!forms)
        return FORM_CHECK_NONE;
    const DEVMODEW& dm = devMode->dm;
    const DWORD dimensions = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // The size counts only if both fields are flagged and positive; a DEVMODE with just a width is
    // looked up in the paper list instead.
    const DWORD checked = (dm.dmFields & dimensions) == dimensions && dm.dmPaperLength > 0 && dm.dmPaperWidth > 0
                              ? ValidateDevModeCustomForm(devMode, forms, formCount, result)
                              : ValidateDevModePPDForm(devMode, forms, formCount, result, ppd);
    // The forms can go now, because the result and the DEVMODE hold copies of the names.
    HeapFree(GetProcessHeap(), 0, forms);
    return checked;
}
