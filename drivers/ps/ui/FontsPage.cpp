// The page keeps a record of its own in its user long, so two sheets open
// at once each have their own substitution switch and non-Latin flag.
#include "FontsPage.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "DevModeServices.h"
#include "ErrorMessages.h"
#include "FontDownload.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PpdQuery.h"
#include "PrinterRecords.h"
#include "PropSheetServices.h"
#include "UiAccess.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Memory.h"

namespace {

enum : WPARAM { DOCUMENT_SHEET = 0 };
enum : int { OUT_OF_MEMORY_ERROR = 600 };
// A format's name, with its zero.
enum : int { WORK_CHARS = 257 };

const DWORD kHelpPairs[] = {2200, 5500, 2202, 5500, 2201, 5501, 2203, 5502, 2204, 5502, 2205, 5504,
                            2206, 5508, 2207, 5509, 2208, 5500, 2209, 5501, 2210, 5506, 2211, 5507,
                            2212, 5099, 3001, 5096, 3002, 5096, 2392, 5120, 2393, 5120, 0,    0};

const WCHAR kTrueTypeKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\TrueType";

// One page's state, allocated zeroed in InitDialog, kept in the page's DWLP_USER and freed at
// WM_DESTROY. The UiData belongs to the sheet and is not freed here.
struct TFontsPage
{
    UiData* uiData;
    BOOL bTTEnabled;
    BOOL bFontSubst;
    BOOL bNonLatin1Support;
    // What CanAccessPrinterData last answered; asked again at each activation and each click on
    // the substitution box.
    BOOL writable;
};

// A font card: the selection number that stands for it, the ANSI code page the system must run
// with, and the mask its fonts carry in the font directory.
struct TFontCard
{
    BYTE card;
    UINT codePage;
    DWORD flag;
};

const TFontCard kFontCards[] = {
    {1, 932, FONT_CARD_JAPANESE},
    {2, 949, FONT_CARD_KOREAN},
    {3, 936, FONT_CARD_SIMPLIFIED_CHINESE},
    {4, 950, FONT_CARD_TRADITIONAL_CHINESE},
};

// The keyword's feature, matched with its case.
const UIGROUP* FindFeature(const UIGROUP* features, const char* name)
{
    // The walk uses the LISTOBJ links that a UIGROUP begins with, so the node found is cast back
    // to the whole group.
    for (const LISTOBJ* node = reinterpret_cast<const LISTOBJ*>(features); node; node = node->next)
        if (node->name && std::strcmp(node->name, name) == 0)
            return reinterpret_cast<const UIGROUP*>(node);
    return nullptr;
}

// Null before WM_INITDIALOG has stored the record and again after WM_DESTROY has cleared it.
TFontsPage* PageRecord(HWND page)
{
    return reinterpret_cast<TFontsPage*>(GetWindowLongPtrA(page, DWLP_USER));
}

LRESULT Send(HWND page, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendDlgItemMessageW(page, id, message, wParam, lParam);
}

BOOL Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void CheckBox(HWND page, int id, BOOL checked)
{
    CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Enable(HWND page, int id, BOOL enable)
{
    EnableWindow(GetDlgItem(page, id), enable);
}

// Gives an empty string for an index the list does not have, so callers need no check of their
// own.
std::u16string ListText(HWND page, int id, LRESULT index)
{
    const LRESULT length = Send(page, id, LB_GETTEXTLEN, WPARAM(index), 0);
    if (length == LB_ERR)
        return std::u16string();
    // LB_GETTEXT writes a closing zero as well, hence the extra character. LB_GETTEXTLEN may also
    // answer more than the text needs, so the string is cut at its zero afterwards.
    std::u16string text(size_t(length) + 1, u'\0');
    Send(page, id, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

// The 32-bit offset at that place of the resource, FALSE past its end.
BOOL OffsetAt(const BYTE* data, DWORD size, DWORD at, DWORD* offset)
{
    // The first test keeps the subtraction from wrapping. With size 10 and at 8 only 2 bytes are
    // left, which is too few for an offset.
    if (at > size || size - at < sizeof(DWORD))
        return FALSE;
    // Copied bytewise because the place need not be aligned for a DWORD.
    std::memcpy(offset, data + at, sizeof(DWORD));
    return TRUE;
}

// Node and name share one block, so a single GlobalFree releases both. GPTR zeroes it, which ends
// the name and leaves next null; the length excludes the zero.
TFamilyNode* NewFamily(LPCSTR name, size_t length)
{
    auto* node = static_cast<TFamilyNode*>(GlobalAlloc(GPTR, sizeof(TFamilyNode) + length + 1));
    if (!node)
        return nullptr;
    node->name = reinterpret_cast<LPSTR>(node + 1);
    std::memcpy(node->name, name, length);
    return node;
}

// The families of one font's description appended at *tail; a name that
// runs past the resource's end, or a chain that does not go forward, ends
// the description there.
void AddFontFamilies(const BYTE* data, DWORD size, TFamilyNode*** tail)
{
    // The description starts with two offsets from its beginning: the UTF-16 family name, then the
    // first link of a chain of further names.
    DWORD familyAt = 0;
    DWORD aliasAt = 0;
    if (!OffsetAt(data, size, 0, &familyAt) || !OffsetAt(data, size, sizeof(DWORD), &aliasAt))
        return;
    // The name has to start behind the two offsets, at 8 or later, and inside the resource.
    // Otherwise the whole description is skipped, further names included.
    if (familyAt < 2 * sizeof(DWORD) || familyAt >= size)
        return;
    // Counts whole UTF-16 units only, so an odd byte at the end is never read as half of one.
    const DWORD units = (size - familyAt) / sizeof(WCHAR);
    std::u16string family;
    for (DWORD i = 0; i < units; ++i) {
        WCHAR unit = 0;
        std::memcpy(&unit, data + familyAt + i * sizeof(WCHAR), sizeof(WCHAR));
        if (unit == 0) {
            CHAR name[4 * LF_FACESIZE] = {};
            // The length is passed without a zero, so the result excludes it too. An empty family,
            // or one that does not fit in 127 bytes, converts to 0 and adds no node; the chain
            // below is still read.
            const int bytes =
                WideCharToMultiByte(CP_ACP, 0, family.c_str(), int(family.size()), name, sizeof(name) - 1, nullptr,
                                    nullptr);
            if (bytes > 0) {
                if (TFamilyNode* node = NewFamily(name, size_t(bytes))) {
                    **tail = node;
                    *tail = &node->next;
                }
            }
            break;
        }
        family.push_back(unit);
    }
    // Starting last at 7 demands a first link at 8 or later, and each link must lie beyond the one
    // before. That guarantees an end: 40, 60, 40 stops at the second 40, and an offset of 0 ends
    // the chain normally.
    for (DWORD last = 2 * sizeof(DWORD) - 1; aliasAt > last;) {
        DWORD next = 0;
        if (!OffsetAt(data, size, aliasAt, &next))
            return;
        // OffsetAt has shown that four bytes fit at aliasAt, so nameAt is at most size and the
        // length given to memchr cannot wrap.
        const DWORD nameAt = aliasAt + sizeof(DWORD);
        const void* end = std::memchr(data + nameAt, 0, size - nameAt);
        if (!end)
            return;
        const size_t length = size_t(static_cast<const BYTE*>(end) - (data + nameAt));
        if (length) {
            // These names are already single-byte text and are copied unconverted. If the
            // allocation fails, this name is left out and the chain goes on.
            if (TFamilyNode* node = NewFamily(reinterpret_cast<LPCSTR>(data + nameAt), length)) {
                **tail = node;
                *tail = &node->next;
            }
        }
        last = aliasAt;
        aliasAt = next;
    }
}

// The description of the font's id, of either type; FALSE without one.
BOOL FontDescription(HMODULE resources, DWORD id, const BYTE** data, DWORD* size)
{
    // The old type is tried only when the first yields no data. The bytes belong to the loaded
    // module, so nobody frees them, and they must not be used after it is unloaded.
    for (WORD type : {FONT_RESOURCE_TYPE, FONT_RESOURCE_TYPE_OLD}) {
        HRSRC found = FindResourceA(resources, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(type));
        HGLOBAL loaded = found ? LoadResource(resources, found) : nullptr;
        const void* locked = loaded ? LockResource(loaded) : nullptr;
        if (locked) {
            *data = static_cast<const BYTE*>(locked);
            *size = SizeofResource(resources, found);
            return TRUE;
        }
    }
    return FALSE;
}

// Each entry carries its TT_FORMAT_* value as item data, so Activate and Leave work by value and
// not by position in the box.
void FillFormats(HWND page, const UiData* uiData)
{
    struct TFormat
    {
        UINT name;
        DWORD value;
    };
    static const TFormat kFormats[] = {
        {IDS_FORMAT_OUTLINE, TT_FORMAT_OUTLINE},
        {IDS_FORMAT_BITMAP, TT_FORMAT_BITMAP},
        {IDS_FORMAT_TYPE42, TT_FORMAT_TYPE42},
    };
    const BOOL type42 = uiData->ppd && uiData->ppd->type42;
    WCHAR work[WORK_CHARS] = {};
    for (const TFormat& format : kFormats) {
        // Type 42 is offered only when the printer's description says it is supported; without a
        // description it is left out.
        if (format.value == TT_FORMAT_TYPE42 && !type42)
            continue;
        // Cleared each time so that a string that fails to load does not add the previous format's
        // name again.
        work[0] = 0;
        LoadStringW(GetLangResModule(), format.name, work, WORK_CHARS);
        const LRESULT index = Send(page, IDC_FONTS_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(work));
        if (index >= 0)
            Send(page, IDC_FONTS_FORMAT, CB_SETITEMDATA, WPARAM(index), LPARAM(format.value));
    }
}

// The screen's device context is enough here; the callback filters the families and adds them to
// the list.
void FillTrueTypeFonts(HWND page)
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return;
    EnumFontFamiliesW(dc, nullptr, EnumFontFamilyProc1, reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_FONTS_TRUETYPE)));
    ReleaseDC(nullptr, dc);
}

// The order matters: InitItemData looks up names in both font lists, so they must be filled first,
// and the first selection needs the item data that it sets.
void Initialise(HWND page, TFontsPage* record)
{
    UiData* uiData = record->uiData;
    record->bTTEnabled = IsTrueTypeEnabled();
    record->bFontSubst = (uiData->devMode.optionFlags & PSDM_FONT_SUBSTITUTION) != 0;
    record->bNonLatin1Support = uiData->ppd && uiData->ppd->nonLatin1Support;
    FillFormats(page, uiData);
    FillTrueTypeFonts(page);
    WCHAR work[WORK_CHARS] = {};
    LoadStringW(GetLangResModule(), IDS_SOFT_FONT, work, WORK_CHARS);
    // Goes in before the printer's families because index 0 of this list means no printer font in
    // InitItemData and CollectTTMappings.
    Send(page, IDC_FONTS_PRINTER, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(work));
    FillDevFontListBox(uiData, GetDlgItem(page, IDC_FONTS_PRINTER));
    InitItemData(page, uiData, TRUE, IDC_FONTS_TRUETYPE, IDC_FONTS_PRINTER);
    Send(page, IDC_FONTS_TRUETYPE, LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL sends no notification, so the page sends one itself. The zero lParam marks it
    // as not coming from the control, and the sheet is not flagged as changed.
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FONTS_TRUETYPE, LBN_SELCHANGE), 0);
}

void ApplyRule(HWND page, const TFontsPage* record)
{
    EnableFontsControls(page, record->uiData->mayChange, record->bTTEnabled, record->bFontSubst, record->writable,
                        record->bNonLatin1Support);
}

// Brings the page up to date with the DEVMODE each time it is shown, since the settings may have
// changed while another page was active. Leave does the reverse.
void Activate(HWND page, TFontsPage* record)
{
    UiData* uiData = record->uiData;
    PSDEVMODE& devMode = uiData->devMode;
    record->writable = CanAccessPrinterData(uiData->printer);
    record->bFontSubst = (devMode.optionFlags & PSDM_FONT_SUBSTITUTION) != 0;
    // A DEVMODE that names no format gets the default one; only the format bits are taken from the
    // default.
    if ((devMode.downloadFormat & TT_FORMAT_BITS) == 0)
        devMode.downloadFormat |= GetDefdownloadFmt() & TT_FORMAT_BITS;
    LRESULT chosen = CB_ERR;
    // Runs from the last entry to the first, so when several format bits are set the entry nearest
    // the end is chosen. With no match, CB_ERR clears the selection.
    for (LRESULT i = Send(page, IDC_FONTS_FORMAT, CB_GETCOUNT, 0, 0) - 1; i >= 0 && chosen == CB_ERR; --i) {
        if (DWORD(Send(page, IDC_FONTS_FORMAT, CB_GETITEMDATA, WPARAM(i), 0)) & devMode.downloadFormat)
            chosen = i;
    }
    Send(page, IDC_FONTS_FORMAT, CB_SETCURSEL, WPARAM(chosen), 0);
    CheckBox(page, IDC_FONTS_SUBSTITUTE, record->bFontSubst);
    // The box is the inverse of its flag: checked means PSDM_PRINTER_WIDTHS is off. Leave inverts
    // it again.
    CheckBox(page, IDC_FONTS_WIDTHS, (devMode.optionFlags & PSDM_PRINTER_WIDTHS) == 0);
    CheckBox(page, IDC_FONTS_LIST_DEVICE, (devMode.optionFlags & PSDM_ENUM_DEVFONTS) != 0);
    ApplyRule(page, record);
    RefreshPagePictures(page, uiData, DOCUMENT_SHEET);
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_FONTS_TRUETYPE_LABEL, IDC_FONTS_LAST);
}

// Copies the controls into the DEVMODE. The sheet sends PSN_KILLACTIVE to the active page before
// PSN_APPLY, so the values are there when the settings are applied.
void Leave(HWND page, UiData* uiData)
{
    PSDEVMODE& devMode = uiData->devMode;
    const LRESULT format = Send(page, IDC_FONTS_FORMAT, CB_GETCURSEL, 0, 0);
    // With nothing selected the old format stays. Otherwise just the format bits are replaced and
    // the other bits of downloadFormat survive.
    if (format != CB_ERR) {
        const DWORD value = DWORD(Send(page, IDC_FONTS_FORMAT, CB_GETITEMDATA, WPARAM(format), 0));
        devMode.downloadFormat = (devMode.downloadFormat & ~TT_FORMAT_BITS) | (value & TT_FORMAT_BITS);
    }
    SetFlag(&devMode.optionFlags, PSDM_FONT_SUBSTITUTION, Checked(page, IDC_FONTS_SUBSTITUTE));
    SetFlag(&devMode.optionFlags, PSDM_PRINTER_WIDTHS, !Checked(page, IDC_FONTS_WIDTHS));
    SetFlag(&devMode.optionFlags, PSDM_ENUM_DEVFONTS, Checked(page, IDC_FONTS_LIST_DEVICE));
}

// The substitution table is written to the printer before ApplyPage runs, and only while the
// settings are unsaved and may be changed. The collected list is owned here and freed either way.
void Apply(HWND page, UiData* uiData, const PSHNOTIFY* notify)
{
    if (!uiData->saved) {
        TTSUBSTENTRY* mappings = CollectTTMappings(page);
        if (uiData->mayChange)
            SaveTrueTypeSubstTable(uiData->printer, GetFontResModule(), mappings);
        FreeSubTable(mappings);
    }
    ApplyPage(page, uiData, notify);
}

// Each TrueType face keeps as item data the index of its substitute in the printer list, so
// picking a face only has to select that index. No selection, LB_ERR, clears the printer list too.
void OnTrueTypePicked(HWND page, UiData* uiData, LPARAM fromControl)
{
    const LRESULT selected = Send(page, IDC_FONTS_TRUETYPE, LB_GETCURSEL, 0, 0);
    const LRESULT substitute =
        selected == LB_ERR ? LB_ERR : Send(page, IDC_FONTS_TRUETYPE, LB_GETITEMDATA, WPARAM(selected), 0);
    Send(page, IDC_FONTS_PRINTER, LB_SETCURSEL, WPARAM(substitute), 0);
    // Posted, so it is handled after this message. It stores the same index back into the face,
    // and its zero lParam keeps the sheet from being marked as changed.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_FONTS_PRINTER, LBN_SELCHANGE), 0);
    if (fromControl)
        HlvPropSheet_Changed(page, uiData);
}

// Stores the chosen printer font's index in the selected face. The choice lives only in the list
// until Apply collects it.
void OnPrinterFontPicked(HWND page, UiData* uiData, LPARAM fromControl)
{
    const LRESULT selected = Send(page, IDC_FONTS_TRUETYPE, LB_GETCURSEL, 0, 0);
    if (selected != LB_ERR)
        Send(page, IDC_FONTS_TRUETYPE, LB_SETITEMDATA, WPARAM(selected),
             Send(page, IDC_FONTS_PRINTER, LB_GETCURSEL, 0, 0));
    if (fromControl)
        HlvPropSheet_Changed(page, uiData);
}

// A control's own notification carries its window handle in lParam, while the messages the page
// sends itself carry zero. Only the former may mark the sheet as changed.
BOOL OnCommand(HWND page, TFontsPage* record, WORD id, WORD code, LPARAM lParam)
{
    UiData* uiData = record->uiData;
    switch (id) {
    case IDC_FONTS_FORMAT:
        if (code != CBN_SELCHANGE || !lParam)
            return FALSE;
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    case IDC_FONTS_SUBSTITUTE:
        if (code != BN_CLICKED)
            return FALSE;
        // The record must have the new state before ApplyRule, which enables the font lists from
        // it.
        record->bFontSubst = Checked(page, IDC_FONTS_SUBSTITUTE);
        record->writable = CanAccessPrinterData(uiData->printer);
        ApplyRule(page, record);
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    case IDC_FONTS_WIDTHS:
    case IDC_FONTS_LIST_DEVICE:
        if (code != BN_CLICKED)
            return FALSE;
        HlvPropSheet_Changed(page, uiData);
        return TRUE;
    case IDC_FONTS_TRUETYPE:
        if (code != LBN_SELCHANGE)
            return FALSE;
        OnTrueTypePicked(page, uiData, lParam);
        return TRUE;
    case IDC_FONTS_PRINTER:
        if (code != LBN_SELCHANGE)
            return FALSE;
        OnPrinterFontPicked(page, uiData, lParam);
        return TRUE;
    case IDC_FONTS_DOWNLOAD:
        if (code != BN_CLICKED)
            return FALSE;
        DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_FONT_DOWNLOAD), page, DownloadFontsDlg,
                        reinterpret_cast<LPARAM>(uiData));
        // Selects the current face's substitute again once the download dialog has closed, without
        // marking the sheet as changed.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FONTS_TRUETYPE, LBN_SELCHANGE), 0);
        return TRUE;
    case IDC_FONTS_CHARSETS:
        if (code != BN_CLICKED)
            return FALSE;
        // The sheet is marked as changed only when the dialog is closed with OK.
        if (DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_CHARSETS), page, fnCharSetDlg,
                            reinterpret_cast<LPARAM>(uiData))
            == IDOK)
            HlvPropSheet_Changed(page, uiData);
        return TRUE;
    default:
        return FALSE;
    }
}

// A dialog procedure hands its answer back through DWLP_MSGRESULT, which the sheet reads when TRUE
// is returned.
BOOL OnNotify(HWND page, TFontsPage* record, const NMHDR* header)
{
    UiData* uiData = record->uiData;
    switch (header->code) {
    case PSN_SETACTIVE:
        Activate(page, record);
        // Zero accepts the activation; another value would send the sheet to a different page.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        Leave(page, uiData);
        // FALSE lets the page lose the activation.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        Apply(page, uiData, reinterpret_cast<const PSHNOTIFY*>(header));
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR InitDialog(HWND page, LPARAM lParam)
{
    auto* record = static_cast<TFontsPage*>(GlobalAlloc(GPTR, sizeof(TFontsPage)));
    if (!record) {
        PSError(OUT_OF_MEMORY_ERROR);
        EndDialog(page, 2);
        return TRUE;
    }
    // For a property page, WM_INITDIALOG brings the PROPSHEETPAGE, whose own lParam is the sheet's
    // UiData.
    const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    record->uiData = sheetPage ? reinterpret_cast<UiData*>(sheetPage->lParam) : nullptr;
    // Must come before Initialise, which sends WM_COMMAND to this page; the dialog procedure would
    // find no record and drop it.
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    // The record stays without a UiData: the procedure then ignores the page's messages, and
    // WM_DESTROY still frees it.
    if (!record->uiData)
        return TRUE;
    // The apply reports the sheet's result at the last page made.
    ++record->uiData->pageCount;
    Initialise(page, record);
    return TRUE;
}

} // namespace

int IsTrueTypeEnabled()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kTrueTypeKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 2;
    // Room for "1" and its zero. A longer text such as "10" makes the query fail with too little
    // room, so it does not count as one.
    WCHAR value[2] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(value);
    const LONG read = RegQueryValueExW(key, u"TTEnable", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    // A string may be stored without its zero. Then bytes is 2 and the second character is not
    // looked at.
    const bool one = read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && value[0] == u'1'
                     && (bytes < 2 * sizeof(WCHAR) || value[1] == 0);
    return one ? 1 : 2;
}

// Answers 1 in every case, so the enumeration runs to its end even when a font is passed over.
int CALLBACK EnumFontFamilyProc1(const LOGFONTW* logFont, const TEXTMETRICW*, DWORD fontType, LPARAM lParam)
{
    auto list = reinterpret_cast<HWND>(lParam);
    if (!(fontType & TRUETYPE_FONTTYPE) || !logFont || !list)
        return 1;
    WCHAR face[LF_FACESIZE] = {};
    std::memcpy(face, logFont->lfFaceName, sizeof(face));
    face[LF_FACESIZE - 1] = 0;
    // Keeps a face reported more than once from being listed twice; the search ignores case.
    if (SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face)) == LB_ERR)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
    return 1;
}

void FillDevFontListBox(const UiData* uiData, HWND listBox)
{
    if (!uiData || !uiData->ppd || !uiData->ppd->fontDir)
        return;
    TFamilyNode* families = GetFontFamilies(uiData->ppd->fontDir, GetFontOptIndex(uiData));
    for (const TFamilyNode* family = families; family; family = family->next) {
        WCHAR name[4 * LF_FACESIZE] = {};
        // A name that does not convert or does not fit is passed over and the rest are still
        // added.
        if (MultiByteToWideChar(CP_ACP, 0, family->name, -1, name, int(sizeof(name) / sizeof(name[0]))) <= 0)
            continue;
        if (SendMessageW(listBox, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name)) == LB_ERR)
            SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    FreeFamilyList(families);
}

// The printer's current selection for the keyword "InstFontSimm". 0 means no such option, and as
// no card in kFontCards has number 0, the fonts that need a card are then left out.
BYTE GetFontOptIndex(const UiData* uiData)
{
    if (!uiData || !uiData->ppd)
        return 0;
    const UIGROUP* option = FindFeature(uiData->ppd->features, "InstFontSimm");
    // classIndex is used as an index into the selections below, so it is checked against their
    // number first.
    if (!option || !option->printerFeature || option->classIndex >= FEATURE_SELECTIONS)
        return 0;
    return uiData->printerData.features[option->classIndex];
}

// The families of the fonts that are present, in directory order and with duplicates kept. The
// caller owns the list and frees it with FreeFamilyList.
TFamilyNode* GetFontFamilies(const FONTDIR* fontList, BYTE cardIndex)
{
    HMODULE resources = GetFontResModule();
    if (!fontList || !fontList->entries || !resources)
        return nullptr;
    TFamilyNode* head = nullptr;
    // Points at the link to fill next: head at first, then the last node's next. AddFontFamilies
    // moves it, so appending needs no walk through the list.
    TFamilyNode** tail = &head;
    for (DWORD i = 0; i < fontList->count; ++i) {
        if (!IsFontSimmInstalled(cardIndex, i, fontList))
            continue;
        const BYTE* data = nullptr;
        DWORD size = 0;
        if (FontDescription(resources, fontList->entries[i].resource, &data, &size))
            AddFontFamilies(data, size, &tail);
    }
    return head;
}

void FreeFamilyList(TFamilyNode* list)
{
    while (list) {
        // Read before the node is freed; the name goes with the node, as both are one block.
        TFamilyNode* next = list->next;
        GlobalFree(list);
        list = next;
    }
}

// Whether a font can be used with the selected card. A font marked FONT_CARD_JAPANESE needs card 1
// and ANSI code page 932; with card 1 on code page 1252 it is absent.
BOOL IsFontSimmInstalled(BYTE cardIndex, DWORD fontIndex, const FONTDIR* fontList)
{
    if (!fontList || fontIndex >= fontList->count)
        return FALSE;
    const DWORD flags = fontList->entries[fontIndex].charSetMask;
    for (const TFontCard& card : kFontCards) {
        // The mask is compared whole, not bit by bit. A font whose mask equals none of the four,
        // zero for example, needs no card and counts as present.
        if (flags == card.flag)
            return cardIndex == card.card && GetACP() == card.codePage;
    }
    return TRUE;
}

// Sets the item data of every TrueType face from a substitution table. Both lists must be filled
// before the call, since the stored values are positions in the printer list.
void InitItemData(HWND page, const UiData* uiData, BOOL useCurrent, int trueTypeId, int printerId)
{
    const LRESULT count = Send(page, trueTypeId, LB_GETCOUNT, 0, 0);
    // Faces that the table does not mention keep this 0, meaning no printer font.
    for (LRESULT i = 0; i < count; ++i)
        Send(page, trueTypeId, LB_SETITEMDATA, WPARAM(i), 0);
    HMODULE resources = GetFontResModule();
    TTSUBSTENTRY* table = useCurrent && uiData ? CurrentTrueTypeSubstTable(uiData->printer, resources) : nullptr;
    // The defaults serve when the caller asks for them and also when the printer has no table of
    // its own.
    if (!table)
        table = DefaultTrueTypeSubstTable(resources);
    for (const TTSUBSTENTRY* entry = table; entry; entry = entry->next) {
        const LRESULT face =
            Send(page, trueTypeId, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(entry->face));
        if (face == LB_ERR)
            continue;
        LRESULT device = 0;
        if (entry->device && entry->device[0]) {
            // A device font that this printer does not list falls back to 0. CollectTTMappings
            // allows for this so that the fallback is not saved as a choice.
            device = Send(page, printerId, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(entry->device));
            if (device == LB_ERR)
                device = 0;
        }
        Send(page, trueTypeId, LB_SETITEMDATA, WPARAM(face), device);
    }
    FreeSubTable(table);
}

// Builds the list of mappings that differ from the defaults, newest first. The caller owns it and
// frees it with FreeSubTable; null means there is nothing to keep.
TTSUBSTENTRY* CollectTTMappings(HWND page)
{
    TTSUBSTENTRY* defaults = DefaultTrueTypeSubstTable(GetFontResModule());
    TTSUBSTENTRY* kept = nullptr;
    const LRESULT count = Send(page, IDC_FONTS_TRUETYPE, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT chosen = Send(page, IDC_FONTS_TRUETYPE, LB_GETITEMDATA, WPARAM(i), 0);
        // Such a face was stored while the printer list had no selection, so it has no choice to
        // save.
        if (chosen == LB_ERR)
            continue;
        const std::u16string face = ListText(page, IDC_FONTS_TRUETYPE, i);
        // Index 0 becomes an empty device name, because the text of that entry is a translated
        // label and not a font.
        const std::u16string device = chosen > 0 ? ListText(page, IDC_FONTS_PRINTER, chosen) : std::u16string();
        BOOL keep = chosen > 0;
        if (const TTSUBSTENTRY* standard = FindTrueTypeSubst(&defaults, face.c_str())) {
            const LPCWSTR standardDevice = standard->device ? standard->device : u"";
            // Same as the default, so there is nothing to record.
            if (device == standardDevice)
                continue;
            // Say the default for Arial is Helvetica and the face now has 0. If the printer lists
            // Helvetica, the user turned the substitution off and the empty device is kept. If it
            // does not, the 0 only came from the failed lookup and is dropped.
            keep = keep || Send(page, IDC_FONTS_PRINTER, LB_FINDSTRINGEXACT, WPARAM(-1),
                                reinterpret_cast<LPARAM>(standardDevice)) != LB_ERR;
        }
        if (!keep)
            continue;
        if (TTSUBSTENTRY* entry = NewTrueTypeSubst(face.c_str(), device.c_str())) {
            entry->next = kept;
            kept = entry;
        }
    }
    FreeSubTable(defaults);
    return kept;
}

// Works out each control's state from the arguments alone, so it can be called again whenever one
// of them changes.
void EnableFontsControls(HWND page, BOOL mayChange, BOOL trueType, BOOL substitute, BOOL writable, BOOL nonLatin)
{
    const BOOL m = mayChange != 0;
    const BOOL t = trueType != 0;
    Enable(page, IDC_FONTS_SUBSTITUTE, t && m);
    Enable(page, IDC_FONTS_LIST_DEVICE, t && m);
    Enable(page, IDC_FONTS_WIDTHS, t && substitute && m);
    // The lists and their labels need every condition, writable included, because their choices
    // are saved in the printer's data and not in the DEVMODE.
    for (int id : {IDC_FONTS_TRUETYPE_LABEL, IDC_FONTS_PRINTER_LABEL, IDC_FONTS_CHOOSE_LABEL, IDC_FONTS_TRUETYPE,
                   IDC_FONTS_PRINTER})
        Enable(page, id, substitute && t && m && writable);
    Enable(page, IDC_FONTS_CHARSETS, nonLatin && m);
    // Does not depend on the substitution switch: downloading needs only the right to change
    // settings and access to the printer's data.
    Enable(page, IDC_FONTS_DOWNLOAD, m && writable);
}

INT_PTR CALLBACK fnDocFontsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return InitDialog(dialog, lParam);
    TFontsPage* record = PageRecord(dialog);
    if (message == WM_DESTROY) {
        // Cleared before the block is freed, so a message that still arrives finds no record
        // instead of a dangling pointer.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        if (record)
            GlobalFree(record);
        return TRUE;
    }
    // Windows sends a dialog some messages before WM_INITDIALOG, WM_SETFONT for one; they get the
    // default handling.
    if (!record || !record->uiData)
        return FALSE;
    switch (message) {
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, record, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, record, LOWORD(wParam), HIWORD(wParam), lParam);
    default:
        return AnswerHelpMessage(record->uiData, message, wParam, lParam, kHelpPairs);
    }
}
