// The page holds no state of its own: the DEVMODE and the stores are the
// settings, and the lists are read back from the controls, so two sheets of
// one program never share a choice.
#include "SimpleTextPage.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "DocumentPaperPage.h"
#include "ErrorMessages.h"
#include "FormIcons.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "PaperControl.h"
#include "PrinterPorts.h"
#include "PropSheetServices.h"
#include "SimpleTextPreview.h"
#include "StrCopy.h"
#include "ToolKit.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"

namespace {

enum : WPARAM { PICTURE_WITH_PREVIEW = 0, PICTURE_ALONE = 1 };
enum : int {
    ERROR_NOTHING_TO_EDIT = 440,
    ERROR_NOTHING_TO_DELETE = 442,
    ERROR_CONFIRM_DELETE = 443,
    IDS_NEW_TEXT_FACE = 806,
    IDS_NEW_TEXT_CHARSET = 1601,
};
enum : LONG { NEW_TEXT_SIZE = 720, NEW_TEXT_INTENSITY = 100, ITEM_POINTS = 10 };
// Sizes are tenths of a point; three digits of points are the most a record
// is drawn with.
enum : LONG { TENTHS_PER_INCH = 720, LARGEST_SIZE = 9990 };
enum : int { NAME_CHARS = 64, SCREEN_PIXELS_PER_INCH = 96, ITEM_TEXT_INDENT = 2 };

const COLORREF kSharedText = RGB(255, 0, 0);
const COLORREF kUserText = RGB(0, 0, 255);
const COLORREF kNoneText = RGB(0, 0, 0);
const WCHAR kNoneName[] = u"(None)";

// The label holders of each side mode: the first overlay's label; the
// other overlay's is 4 on, the first text's 13 on; the other text's.
struct TLabelHolders {
    int first;
    int otherText;
};
const TLabelHolders kFirstAndOther = {127, 144};
const TLabelHolders kFrontAndBack = {129, 146};
const TLabelHolders kOddAndEven = {128, 145};

enum : DWORD { SIDES_FIRST_AND_OTHER = 0, SIDES_FRONT_AND_BACK = 1 };

bool IsDevicePage(HWND page)
{
    return GetDlgItem(page, IDC_DEVICE_PAGE_MARK) != nullptr;
}

bool IsTwoSided(const UiData* uiData)
{
    return uiData->devMode.dm.dmDuplex != DMDUP_SIMPLEX;
}

std::u16string LoadText(UINT id)
{
    WCHAR text[NAME_CHARS] = {};
    LoadStringW(GetLangResModule(), id, text, NAME_CHARS);
    return text;
}

std::u16string ItemText(HWND page, int list, LRESULT index)
{
    const LRESULT length = SendDlgItemMessageW(page, list, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length < 0)
        return {};
    std::u16string text(size_t(length) + 1, u'\0');
    text.resize(size_t(SendDlgItemMessageW(page, list, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()))));
    return text;
}

DWORD ItemSource(HWND page, int list, LRESULT index)
{
    return DWORD(SendDlgItemMessageW(page, list, CB_GETITEMDATA, WPARAM(index), 0));
}

// A DEVMODE text field up to its terminator, never past the field.
template <size_t N>
std::u16string FieldText(const WCHAR (&field)[N])
{
    return std::u16string(field, std::find(field, field + N, u'\0'));
}

template <size_t N>
void SetField(WCHAR (&field)[N], const std::u16string& text)
{
    CopyStringW(field, text.c_str(), N);
}

void SetRecordText(WCHAR (&field)[SIMPLETEXT_TEXT_CHARS], const std::u16string& text)
{
    CopyStringW(field, text.c_str(), SIMPLETEXT_TEXT_CHARS);
}

void RefreshPreview(HWND page, UiData* uiData)
{
    if (GetDlgItem(page, IDC_PAPER_PREVIEW))
        ChangePaperDisplay(page, uiData, &uiData->devMode);
}

void ShowSideMode(HWND page, UiData* uiData)
{
    const DWORD mode = uiData->devMode.watermarkPageMode;
    const bool twoSided = IsTwoSided(uiData);
    CheckDlgButton(page, IDC_SIMPLETEXT_FIRST_OTHER, mode == SIDES_FIRST_AND_OTHER ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {IDC_SIMPLETEXT_FRONT_BACK, IDC_SIMPLETEXT_ODD_EVEN})
        CheckDlgButton(page, id, mode == SIDES_FRONT_AND_BACK ? BST_CHECKED : BST_UNCHECKED);
    ShowWindow(GetDlgItem(page, IDC_SIMPLETEXT_FRONT_BACK), twoSided ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(page, IDC_SIMPLETEXT_ODD_EVEN), twoSided ? SW_HIDE : SW_SHOW);
    const TLabelHolders& holders =
        mode == SIDES_FIRST_AND_OTHER ? kFirstAndOther : (twoSided ? kFrontAndBack : kOddAndEven);
    const struct {
        int label;
        int holder;
    } labels[] = {{IDC_FIRST_OVERLAY_LABEL, holders.first},
                  {IDC_OTHER_OVERLAY_LABEL, holders.first + 4},
                  {IDC_FIRST_TEXT_LABEL, holders.first + 13},
                  {IDC_OTHER_TEXT_LABEL, holders.otherText}};
    for (const auto& label : labels) {
        WCHAR text[NAME_CHARS] = {};
        GetDlgItemTextW(page, label.holder, text, NAME_CHARS);
        SetDlgItemTextW(page, label.label, text);
    }
}

// Edit and Delete follow the first page's choice: the none entry has
// nothing to change, and the printer's texts are changed on its own sheet.
void EnableTextButtons(HWND page, const UiData* uiData)
{
    const LRESULT selected = SendDlgItemMessageW(page, IDC_FIRST_PAGE_TEXTS, CB_GETCURSEL, 0, 0);
    const DWORD source = selected < 0 ? SIMPLETEXT_SOURCE_NONE : ItemSource(page, IDC_FIRST_PAGE_TEXTS, selected);
    const BOOL enable = uiData->mayChange && source != SIMPLETEXT_SOURCE_NONE
                        && (source != SIMPLETEXT_SOURCE_PRINTER || IsDevicePage(page));
    EnableWindow(GetDlgItem(page, IDC_SIMPLETEXT_EDIT), enable);
    EnableWindow(GetDlgItem(page, IDC_SIMPLETEXT_DELETE), enable);
}

void Activate(HWND page, UiData* uiData)
{
    const PSDEVMODE& devMode = uiData->devMode;
    GetOverlayFromReg(page, uiData);
    GetSimpleTextFromReg(page, uiData);
    CheckRadioButton(page, IDC_OVERLAY_UNDER, IDC_OVERLAY_OVER,
                     devMode.overlayPlacement ? IDC_OVERLAY_OVER : IDC_OVERLAY_UNDER);
    CheckRadioButton(page, IDC_SIMPLETEXT_UNDER, IDC_SIMPLETEXT_OVER,
                     devMode.watermarkOver ? IDC_SIMPLETEXT_OVER : IDC_SIMPLETEXT_UNDER);
    ShowSideMode(page, uiData);
    const bool preview = GetDlgItem(page, IDC_PAPER_PREVIEW) != nullptr;
    RefreshPagePictures(page, uiData, preview ? PICTURE_WITH_PREVIEW : PICTURE_ALONE);
    EnableTextButtons(page, uiData);
    if (!uiData->mayChange)
        DisablePageControls(page, IDC_SIMPLETEXT_PAGE_FIRST, IDC_SIMPLETEXT_PAGE_LAST);
}

void OnSideMode(HWND page, UiData* uiData, int id)
{
    const DWORD mode = id == IDC_SIMPLETEXT_FIRST_OTHER ? SIDES_FIRST_AND_OTHER : SIDES_FRONT_AND_BACK;
    // The preview reads the overlays' copy: both say the same.
    uiData->devMode.watermarkPageMode = mode;
    uiData->devMode.overlayPages = mode;
    ShowSideMode(page, uiData);
    RefreshPreview(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

void OnOverlayPicked(HWND page, UiData* uiData, int list)
{
    const LRESULT selected = SendDlgItemMessageW(page, list, CB_GETCURSEL, 0, 0);
    if (selected < 0)
        return;
    const std::u16string wide = selected == 0 ? LoadText(IDS_SIMPLETEXT_NONE) : ItemText(page, list, selected);
    CHAR name[std::size(PSDEVMODE{}.overlayFirst)] = {};
    CopyUnicode2Str(name, wide.c_str(), int(sizeof(name)));
    CHAR* field = list == IDC_FIRST_PAGE_OVERLAYS ? uiData->devMode.overlayFirst : uiData->devMode.overlaySecond;
    if (std::equal(name, name + sizeof(name), field))
        return;
    std::copy(name, name + sizeof(name), field);
    HlvPropSheet_Changed(page, uiData);
}

// The toolkit downloads an overlay or brings the printer's list up to date;
// the list is shown again when it reports having done so.
void OnOverlayTool(HWND page, UiData* uiData, int id)
{
    CHAR port[FIRST_PORT_CHARS + 1] = {};
    GetFirstPrinterPort(uiData->heap, uiData->printer, port);
    // The download must not take the destination list's position for an
    // overlay's: the toolkit reads the DEVMODE as a whole.
    DWORD* position = reinterpret_cast<DWORD*>(uiData->devMode.reserved736);
    const DWORD kept = *position;
    const bool download = id == IDC_SIMPLETEXT_DOWNLOAD_OVERLAY;
    if (download)
        *position = 0;
    const int done = CallToolKit(page, download ? TOOLKIT_DOWNLOAD_OVERLAY : TOOLKIT_UPDATE_OVERLAY_LIST,
                                 uiData->ppd, uiData, port);
    if (download)
        *position = kept;
    if (!done)
        return;
    GetOverlayFromReg(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

// The list's choice as the DEVMODE's text of its pages.
void TakeTextChoice(HWND page, UiData* uiData, int list)
{
    const LRESULT selected = SendDlgItemMessageW(page, list, CB_GETCURSEL, 0, 0);
    if (selected < 0)
        return;
    const DWORD source = ItemSource(page, list, selected);
    const bool none = source == SIMPLETEXT_SOURCE_NONE;
    const std::u16string text = none ? std::u16string(kNoneName) : ItemText(page, list, selected);
    PSDEVMODE& devMode = uiData->devMode;
    const bool first = list == IDC_FIRST_PAGE_TEXTS;
    WCHAR (&name)[std::size(PSDEVMODE{}.watermarkFirst)] = first ? devMode.watermarkFirst : devMode.watermarkOthers;
    DWORD& shared = first ? devMode.watermarkFirstShared : devMode.watermarkOthersShared;
    if (FieldText(name) == text && (none || shared == source))
        return;
    SetField(name, text);
    // The none entry names no place: the DEVMODE keeps a place it knows.
    if (!none)
        shared = source;
    RefreshPreview(page, uiData);
    HlvPropSheet_Changed(page, uiData);
}

// The leading digits of a text as a number, as the language module's
// numbers are read.
DWORD DecimalNumber(LPCWSTR text)
{
    DWORD number = 0;
    for (; *text >= u'0' && *text <= u'9' && number < 0xFFFFFF; ++text)
        number = number * 10 + DWORD(*text - u'0');
    return number;
}

int ScreenPixelsPerInch(HWND page)
{
    HDC dc = GetDC(page);
    if (!dc)
        return SCREEN_PIXELS_PER_INCH;
    const int pixels = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(page, dc);
    return pixels > 0 ? pixels : SCREEN_PIXELS_PER_INCH;
}

INT_PTR RunEditor(HWND page, SimpleTextEditorData& editor)
{
    return DialogBoxParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_SIMPLETEXT_EDITOR), page, fnEditTextDlg,
                           reinterpret_cast<LPARAM>(&editor));
}

// The entries of the text of that place in a list.
void ReplaceEntries(HWND page, int list, const std::u16string& oldText, const std::u16string& newText, DWORD source)
{
    const LRESULT selected = SendDlgItemMessageW(page, list, CB_GETCURSEL, 0, 0);
    const LRESULT count = SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (ItemSource(page, list, i) != source || ItemText(page, list, i) != oldText)
            continue;
        SendDlgItemMessageW(page, list, CB_DELETESTRING, WPARAM(i), 0);
        SendDlgItemMessageW(page, list, CB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(newText.c_str()));
        SendDlgItemMessageW(page, list, CB_SETITEMDATA, WPARAM(i), LPARAM(source));
    }
    SendDlgItemMessageW(page, list, CB_SETCURSEL, WPARAM(selected), 0);
}

// Where a new text of the place goes: the printer's texts come before the
// user's, as a refill lists them.
LRESULT InsertEntry(HWND page, int list, const std::u16string& text, DWORD source)
{
    const LRESULT count = SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0);
    LRESULT at = count;
    if (source == SIMPLETEXT_SOURCE_PRINTER) {
        at = 1;
        for (LRESULT i = 1; i < count; ++i)
            if (ItemSource(page, list, i) == SIMPLETEXT_SOURCE_PRINTER)
                at = i + 1;
    }
    at = SendDlgItemMessageW(page, list, CB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0)
        SendDlgItemMessageW(page, list, CB_SETITEMDATA, WPARAM(at), LPARAM(source));
    return at;
}

void OnEdit(HWND page, UiData* uiData)
{
    const LRESULT selected = SendDlgItemMessageW(page, IDC_FIRST_PAGE_TEXTS, CB_GETCURSEL, 0, 0);
    const DWORD source = selected < 0 ? SIMPLETEXT_SOURCE_NONE : ItemSource(page, IDC_FIRST_PAGE_TEXTS, selected);
    if (source == SIMPLETEXT_SOURCE_NONE) {
        PSError(ERROR_NOTHING_TO_EDIT);
        return;
    }
    const std::u16string oldText = ItemText(page, IDC_FIRST_PAGE_TEXTS, selected);
    SimpleTextLookup lookup = {};
    SetRecordText(lookup.record.text, oldText);
    lookup.record.source = source;
    // A text another sheet has deleted meanwhile is not edited.
    if (!ParseSimpleTextInReg(uiData->printer, &uiData->devMode, &lookup))
        return;
    SimpleTextRecord& record = lookup.record;
    SimpleTextEditorData editor = {};
    editor.devMode = &uiData->devMode;
    editor.record = &record;
    editor.uiData = uiData;
    const LONG size = std::clamp<LONG>(record.size, 0, LARGEST_SIZE);
    editor.font.lfHeight = -(size * ScreenPixelsPerInch(page) / TENTHS_PER_INCH);
    editor.font.lfCharSet = BYTE(record.charSet);
    CopyStringW(editor.font.lfFaceName, record.faceName, LF_FACESIZE);
    if (RunEditor(page, editor) == IDOK) {
        EditSimpleTextInfoInReg(uiData, &uiData->devMode, &record, oldText.c_str(), source);
        const std::u16string newText = FieldText(record.text);
        const LRESULT otherSelected = SendDlgItemMessageW(page, IDC_OTHER_PAGE_TEXTS, CB_GETCURSEL, 0, 0);
        for (int list : {IDC_FIRST_PAGE_TEXTS, IDC_OTHER_PAGE_TEXTS})
            ReplaceEntries(page, list, oldText, newText, source);
        SendDlgItemMessageW(page, IDC_FIRST_PAGE_TEXTS, CB_SETCURSEL, WPARAM(selected), 0);
        if (otherSelected < 0)
            SendDlgItemMessageW(page, IDC_OTHER_PAGE_TEXTS, CB_SETCURSEL, WPARAM(selected), 0);
    }
    SetFocus(GetDlgItem(page, IDC_SIMPLETEXT_EDIT));
    TakeTextChoice(page, uiData, IDC_FIRST_PAGE_TEXTS);
    TakeTextChoice(page, uiData, IDC_OTHER_PAGE_TEXTS);
    RefreshPreview(page, uiData);
}

void OnAdd(HWND page, UiData* uiData, DWORD source)
{
    SimpleTextRecord record = {};
    const std::u16string face = LoadText(IDS_NEW_TEXT_FACE);
    SetRecordText(record.faceName, face);
    record.source = source;
    record.size = NEW_TEXT_SIZE;
    record.intensity = NEW_TEXT_INTENSITY;
    SimpleTextEditorData editor = {};
    editor.devMode = &uiData->devMode;
    editor.record = &record;
    editor.uiData = uiData;
    editor.font.lfHeight = -ScreenPixelsPerInch(page);
    CopyStringW(editor.font.lfFaceName, face.c_str(), LF_FACESIZE);
    WCHAR charSet[NAME_CHARS] = {};
    if (LoadStringW(GetLangResModule(), IDS_NEW_TEXT_CHARSET, charSet, NAME_CHARS) > 0)
        editor.font.lfCharSet = BYTE(DecimalNumber(charSet));
    if (RunEditor(page, editor) != IDOK)
        return;
    if (AddSimpleTextInfoToReg(uiData, &uiData->devMode, &record, source) != 1)
        return;
    const std::u16string text = FieldText(record.text);
    const LRESULT firstAt = InsertEntry(page, IDC_FIRST_PAGE_TEXTS, text, source);
    InsertEntry(page, IDC_OTHER_PAGE_TEXTS, text, source);
    if (source == SIMPLETEXT_SOURCE_PRINTER && firstAt >= 0) {
        SendDlgItemMessageW(page, IDC_FIRST_PAGE_TEXTS, CB_SETCURSEL, WPARAM(firstAt), 0);
        EnableTextButtons(page, uiData);
    }
    if (source == SIMPLETEXT_SOURCE_USER)
        RefreshPreview(page, uiData);
}

void RemoveEntries(HWND page, int list, const std::u16string& text, DWORD source)
{
    const LRESULT selected = SendDlgItemMessageW(page, list, CB_GETCURSEL, 0, 0);
    std::u16string selectedText = selected < 0 ? std::u16string() : ItemText(page, list, selected);
    const DWORD selectedSource = selected < 0 ? SIMPLETEXT_SOURCE_NONE : ItemSource(page, list, selected);
    for (LRESULT i = SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0) - 1; i > 0; --i)
        if (ItemSource(page, list, i) == source && ItemText(page, list, i) == text)
            SendDlgItemMessageW(page, list, CB_DELETESTRING, WPARAM(i), 0);
    LRESULT keep = 0;
    if (selected > 0 && !(selectedSource == source && selectedText == text)) {
        const LRESULT count = SendDlgItemMessageW(page, list, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 1; i < count && keep == 0; ++i)
            if (ItemSource(page, list, i) == selectedSource && ItemText(page, list, i) == selectedText)
                keep = i;
    }
    SendDlgItemMessageW(page, list, CB_SETCURSEL, WPARAM(keep), 0);
}

void OnDelete(HWND page, UiData* uiData)
{
    const LRESULT selected = SendDlgItemMessageW(page, IDC_FIRST_PAGE_TEXTS, CB_GETCURSEL, 0, 0);
    const DWORD source = selected < 0 ? SIMPLETEXT_SOURCE_NONE : ItemSource(page, IDC_FIRST_PAGE_TEXTS, selected);
    if (source == SIMPLETEXT_SOURCE_NONE) {
        PSError(ERROR_NOTHING_TO_DELETE);
        return;
    }
    const std::u16string text = ItemText(page, IDC_FIRST_PAGE_TEXTS, selected);
    if (PSError(ERROR_CONFIRM_DELETE, {FormatText(text.c_str())}) != IDYES)
        return;
    DeleteSimpleTextInfoFromReg(uiData, text.c_str(), &uiData->devMode, source);
    RemoveEntries(page, IDC_OTHER_PAGE_TEXTS, text, source);
    RemoveEntries(page, IDC_FIRST_PAGE_TEXTS, text, source);
    SendDlgItemMessageW(page, IDC_FIRST_PAGE_TEXTS, CB_SETCURSEL, 0, 0);
    // The DEVMODE must not go on naming a text that is gone.
    TakeTextChoice(page, uiData, IDC_FIRST_PAGE_TEXTS);
    TakeTextChoice(page, uiData, IDC_OTHER_PAGE_TEXTS);
    EnableTextButtons(page, uiData);
}

void OnPlacement(HWND page, UiData* uiData, int id)
{
    PSDEVMODE& devMode = uiData->devMode;
    switch (id) {
    case IDC_OVERLAY_UNDER:
    case IDC_OVERLAY_OVER:
        devMode.overlayPlacement = id == IDC_OVERLAY_OVER ? 1 : 0;
        break;
    default:
        devMode.watermarkOver = id == IDC_SIMPLETEXT_OVER ? 1 : 0;
        RefreshPreview(page, uiData);
        break;
    }
    HlvPropSheet_Changed(page, uiData);
}

BOOL OnCommand(HWND page, UiData* uiData, WORD id, WORD code)
{
    switch (id) {
    case IDC_SIMPLETEXT_FIRST_OTHER:
    case IDC_SIMPLETEXT_FRONT_BACK:
    case IDC_SIMPLETEXT_ODD_EVEN:
        if (code != BN_CLICKED)
            return FALSE;
        OnSideMode(page, uiData, id);
        return TRUE;
    case IDC_FIRST_PAGE_OVERLAYS:
    case IDC_OTHER_PAGE_OVERLAYS:
        if (code != CBN_SELCHANGE)
            return FALSE;
        OnOverlayPicked(page, uiData, id);
        return TRUE;
    case IDC_SIMPLETEXT_DOWNLOAD_OVERLAY:
    case IDC_SIMPLETEXT_UPDATE_OVERLAYS:
        if (code != BN_CLICKED)
            return FALSE;
        OnOverlayTool(page, uiData, id);
        return TRUE;
    case IDC_FIRST_PAGE_TEXTS:
    case IDC_OTHER_PAGE_TEXTS:
        if (code != CBN_SELCHANGE)
            return FALSE;
        TakeTextChoice(page, uiData, id);
        EnableTextButtons(page, uiData);
        return TRUE;
    case IDC_SIMPLETEXT_EDIT:
    case IDC_SIMPLETEXT_ADD_SHARED:
    case IDC_SIMPLETEXT_ADD_USER:
    case IDC_SIMPLETEXT_DELETE:
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_SIMPLETEXT_EDIT)
            OnEdit(page, uiData);
        else if (id == IDC_SIMPLETEXT_DELETE)
            OnDelete(page, uiData);
        else
            OnAdd(page, uiData, id == IDC_SIMPLETEXT_ADD_SHARED ? SIMPLETEXT_SOURCE_PRINTER : SIMPLETEXT_SOURCE_USER);
        return TRUE;
    case IDC_OVERLAY_UNDER:
    case IDC_OVERLAY_OVER:
    case IDC_SIMPLETEXT_UNDER:
    case IDC_SIMPLETEXT_OVER:
        if (code != BN_CLICKED)
            return FALSE;
        OnPlacement(page, uiData, id);
        return TRUE;
    default:
        return FALSE;
    }
}

// Names the none entry's string stands for are stored as the none name the
// printing side knows, whatever the language of the sheet.
void StoreNoneNames(PSDEVMODE& devMode)
{
    const std::u16string none = LoadText(IDS_SIMPLETEXT_NONE);
    if (none.empty())
        return;
    if (FieldText(devMode.watermarkFirst) == none)
        SetField(devMode.watermarkFirst, kNoneName);
    if (FieldText(devMode.watermarkOthers) == none)
        SetField(devMode.watermarkOthers, kNoneName);
}

BOOL OnNotify(HWND page, UiData* uiData, const NMHDR* header)
{
    const auto* notify = reinterpret_cast<const PSHNOTIFY*>(header);
    switch (header->code) {
    case PSN_SETACTIVE:
        Activate(page, uiData);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        if (!uiData->saved)
            StoreNoneNames(uiData->devMode);
        ApplyPage(page, uiData, notify);
        return TRUE;
    case PSN_HELP:
        ShowSheetHelp(page, uiData, HELP_FINDER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

// The record of a listed text, for its character set; FALSE when it is not
// stored.
BOOL ListedRecord(const UiData* uiData, const std::u16string& text, DWORD source, SimpleTextRecord& record)
{
    SimpleTextLookup lookup = {};
    SetRecordText(lookup.record.text, text);
    lookup.record.source = source;
    if (!ParseSimpleTextInReg(uiData->printer, &uiData->devMode, &lookup))
        return FALSE;
    record = lookup.record;
    return TRUE;
}

LOGFONTW ListFont(HWND list)
{
    LOGFONTA narrow = {};
    HGDIOBJ listFont = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
    if (!listFont || !GetObjectA(listFont, sizeof(narrow), &narrow))
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(narrow), &narrow);
    LOGFONTW font = {};
    font.lfHeight = narrow.lfHeight;
    font.lfWidth = narrow.lfWidth;
    font.lfWeight = narrow.lfWeight;
    font.lfItalic = narrow.lfItalic;
    font.lfCharSet = narrow.lfCharSet;
    font.lfQuality = narrow.lfQuality;
    font.lfPitchAndFamily = narrow.lfPitchAndFamily;
    CopyStr2Unicode(font.lfFaceName, narrow.lfFaceName, LF_FACESIZE);
    return font;
}

void DrawTextItem(HWND page, const UiData* uiData, const DRAWITEMSTRUCT* item)
{
    if (int(item->itemID) < 0)
        return;
    const DWORD source = DWORD(item->itemData);
    const bool none = source == SIMPLETEXT_SOURCE_NONE;
    const COLORREF colour = none ? kNoneText : (source == SIMPLETEXT_SOURCE_PRINTER ? kSharedText : kUserText);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    HDC dc = item->hDC;
    RECT area = item->rcItem;
    const COLORREF fill = selected ? (none ? GetSysColor(COLOR_HIGHLIGHT) : colour) : GetSysColor(COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    const std::u16string text = ItemText(page, int(item->CtlID), LRESULT(item->itemID));

    LOGFONTW font = ListFont(item->hwndItem);
    SimpleTextRecord record = {};
    if (!none && ListedRecord(uiData, text, source, record)) {
        font.lfCharSet = BYTE(record.charSet);
        if (record.charSet == SYMBOL_CHARSET)
            CopyStringW(font.lfFaceName, record.faceName, LF_FACESIZE);
    }
    HFONT itemFont = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = SelectObject(dc, itemFont);

    area.left += ITEM_TEXT_INDENT;
    if (source == SIMPLETEXT_SOURCE_PRINTER) {
        DisplayAdminIcon(item);
        area.left += (item->rcItem.bottom - item->rcItem.top) - 1;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : colour);
    DrawTextW(dc, text.c_str(), int(text.size()), &area, DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    DeleteObject(itemFont);
}

void MeasureTextItem(HWND page, MEASUREITEMSTRUCT* item)
{
    HDC dc = GetDC(page);
    const int pixels = dc ? GetDeviceCaps(dc, LOGPIXELSY) : SCREEN_PIXELS_PER_INCH;
    if (dc)
        ReleaseDC(page, dc);
    item->itemHeight = UINT(ITEM_POINTS * (pixels > 0 ? pixels : SCREEN_PIXELS_PER_INCH) / 72);
}

bool IsTextList(UINT id)
{
    return id == IDC_FIRST_PAGE_TEXTS || id == IDC_OTHER_PAGE_TEXTS;
}

} // namespace

const DWORD simpletext_dialog_help_table[] = {
    120, 5099, 121, 5099, 122, 5099, 125, 5099, 148, 5099, 123, 5603, 124, 5604, 126, 5604, 127, 5605, 128, 5605,
    129, 5605, 130, 5605, 157, 5605, 131, 5606, 132, 5606, 133, 5606, 134, 5606, 158, 5606, 135, 5602, 136, 5601,
    140, 5620, 141, 5620, 142, 5620, 143, 5620, 159, 5620, 144, 5621, 145, 5621, 146, 5621, 147, 5621, 160, 5621,
    137, 5618, 138, 5610, 153, 5610, 139, 5619, 149, 5614, 150, 5615, 151, 5616, 152, 5617, 3001, 5096, 3002, 5096,
    2392, 5120, 2393, 5120, 0, 0};

INT_PTR CALLBACK fnSimpleTextDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        AttachPageUiData(dialog, lParam);
        return TRUE;
    }
    if (message == WM_MEASUREITEM) {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!item || !IsTextList(item->CtlID))
            return FALSE;
        MeasureTextItem(dialog, item);
        return TRUE;
    }
    UiData* uiData = PageUiData(dialog);
    if (!uiData)
        return FALSE;
    switch (message) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || !IsTextList(item->CtlID))
            return FALSE;
        DrawTextItem(dialog, uiData, item);
        return TRUE;
    }
    case WM_NOTIFY:
        return lParam ? OnNotify(dialog, uiData, reinterpret_cast<const NMHDR*>(lParam)) : FALSE;
    case WM_COMMAND:
        return OnCommand(dialog, uiData, LOWORD(wParam), HIWORD(wParam));
    default:
        return AnswerHelpMessage(uiData, message, wParam, lParam, simpletext_dialog_help_table);
    }
}
