/*
 * Runs the modal dialog that adds or changes one watermark. Initialise fills the controls from the
 * context's watermarkScratch; from then on the controls hold the values, and CurrentRecord reads
 * them back for the preview, the position dialog and the final store. A TDefinitionState attached
 * to the window keeps the last valid size, intensity and angle, so that bad typing can be undone,
 * and a flag that marks text set by the code itself. The position has no value in a control and
 * lives in the context's edited fields. Accept checks the input, stores the record and only then
 * deletes a renamed record's old name.
 */
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PageTools.h"
#include "PlugInSettings.h"
#include "UiPlugIn.h"
#include "Watermark.h"
#include "WatermarkPages.h"
#include "WatermarkPreview.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"

namespace {

enum : int {
    kName = 1157,
    kText = 1093,
    kDynamic = 1229,
    kConfigureDynamic = 1003,
    kFont = 1096,
    kSize = 1097,
    kColour = 1100,
    kStrikeOut = 1090,
    kItalic = 1159,
    kUnderline = 1091,
    kBold = 1158,
    kOutline = 1092,
    kIntensity = 1095,
    kIntensitySpin = 1109,
    kAngle = 1098,
    kAngleSpin = 1099,
    kPreview = 1171,
    kPosition = 1218,
};
constexpr UINT kAddTitle = 86, kChangeTitle = 87, kNoWatermarkString = 88;
constexpr UINT kNameTaken = 98, kNameReserved = 152, kSizeNotPositive = 102, kBadDynamicText = 173;
constexpr UINT kStoreFailed = 99;
// Counted in UTF-16 units without the closing null. The copies below write one unit more, so their
// targets need room for 128.
constexpr int kTextLimit = 127;

struct TColour {
    UINT name;
    BYTE red, green, blue;
};
// The RGB value becomes the list item's data: FillColours finds a record's colour by it, and
// DrawColourItem paints the swatch with it.
constexpr TColour kColours[] = {
    {25, 0, 0, 0},     {7, 255, 0, 0},       {8, 0, 255, 0},     {9, 0, 0, 255},   {6, 205, 205, 205},
    {27, 180, 0, 223}, {26, 255, 255, 0},    {28, 238, 145, 17}, {75, 0, 255, 255}, {70, 0, 0, 128},
    {77, 255, 255, 255}, {160, 248, 100, 162}, {159, 128, 64, 0},
};

// What the dialog keeps while it runs: the last valid typed values.
struct TDefinitionState {
    // Borrowed from the caller of the dialog; it must outlive the window and is not freed with
    // this state.
    UiPageContext* context;
    DWORD lastSize;
    UINT lastIntensity;
    int lastAngle;
    // True while the code itself sets a control's text. Command then ignores the change notices
    // that this causes, which would otherwise be handled as typing.
    bool restoring;
};

// Gives null before WM_INITDIALOG has stored a state, after WM_DESTROY, and all along when the
// dialog was opened without a usable context.
TDefinitionState* StateOf(HWND dialog)
{
    return reinterpret_cast<TDefinitionState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::u16string ComboItemText(HWND combo, LRESULT index)
{
    // The combo box answers CB_ERR, which is negative, for an index it does not have, so asking
    // for the text of "no selection" (-1) gives an empty string.
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length < 0)
        return std::u16string();
    std::vector<WCHAR> buffer(size_t(length) + 1, 0);
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
    // Built from the pointer so that the string ends before the null. With the null counted in,
    // comparing it with a face name would fail.
    return std::u16string(buffer.data());
}

// Takes digits only, with no sign or blanks, and writes the value only on success, so a caller can
// keep its last good number when this fails.
bool ParseUnsigned(const std::u16string& text, DWORD low, DWORD high, DWORD* value)
{
    // Nine digits make at most 999999999, which fits a DWORD, so the sum below cannot wrap around.
    if (text.empty() || text.size() > 9)
        return false;
    DWORD number = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + DWORD(c - u'0');
    }
    if (number < low || number > high)
        return false;
    *value = number;
    return true;
}

// Takes off one leading minus and checks the rest against 0 to 180: "-45" is read as 45 and
// returned as -45, while "-181" fails. A minus alone leaves no digits and fails too.
bool ParseAngle(const std::u16string& text, int* value)
{
    const bool negative = !text.empty() && text[0] == u'-';
    DWORD magnitude = 0;
    if (!ParseUnsigned(negative ? text.substr(1) : text, 0, 180, &magnitude))
        return false;
    *value = negative ? -int(magnitude) : int(magnitude);
    return true;
}

std::u16string Decimal(long value)
{
    const std::string text = std::to_string(value);
    // Widening char by char is enough because the text holds nothing but ASCII digits and perhaps
    // a minus.
    return std::u16string(text.begin(), text.end());
}

// The printer's DC as the font list asks it: its driver is the base name of
// the driver's configuration file, or the core's own name.
HDC PrinterDc(HANDLE printer)
{
    // The driver name stays at this value when the spooler gives no driver record or no
    // configuration file. The caller must delete the DC that comes back, and it may be null.
    std::u16string driver = u"PS5UI", device;
    DWORD needed = 0;
    // The first call has no buffer and only asks for the size. If that fails, needed stays 0 and
    // the block below is skipped.
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> record(needed);
    if (needed && GetPrinterDriverW(printer, nullptr, 2, record.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(record.data());
        if (info->pConfigFile && info->pConfigFile[0]) {
            std::u16string base = info->pConfigFile;
            // Cuts the folder and then the extension: "C:\dir\ABC.DLL" becomes "ABC.DLL" and then
            // "ABC".
            const size_t slash = base.find_last_of(u"\\/");
            if (slash != std::u16string::npos)
                base = base.substr(slash + 1);
            const size_t dot = base.rfind(u'.');
            driver = dot == std::u16string::npos ? base : base.substr(0, dot);
        }
    }
    needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> printerRecord(needed);
    if (needed && GetPrinterW(printer, 2, printerRecord.data(), needed, &needed)) {
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(printerRecord.data());
        if (info->pPrinterName)
            device = info->pPrinterName;
    }
    // A spooler that knows no such driver name still makes the printer's DC
    // through the spooler's own.
    if (HDC dc = CreateDCW(driver.c_str(), device.c_str(), nullptr, nullptr))
        return dc;
    return CreateDCW(u"WINSPOOL", device.c_str(), nullptr, nullptr);
}

// The set drops repeats, because the enumeration reports a face once for each character set that
// it supports.
struct TFontFill {
    HWND list;
    std::set<std::u16string> seen;
};

int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param)
{
    auto* fill = reinterpret_cast<TFontFill*>(param);
    const std::u16string face = font->lfFaceName;
    if (!face.empty() && fill->seen.insert(face).second)
        SendMessageW(fill->list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    // A nonzero result keeps the enumeration going; 0 would end the list at this face.
    return 1;
}

// Fills the list with the printer's own faces and selects the record's. If no DC can be made, no
// faces are added.
void FillFonts(HWND dialog, HANDLE printer, const WCHAR* face)
{
    HWND list = GetDlgItem(dialog, kFont);
    HDC dc = PrinterDc(printer);
    if (dc) {
        TFontFill fill{list, {}};
        LOGFONTW filter = {};
        // With this character set and an empty face name, the enumeration covers the faces of all
        // character sets.
        filter.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &filter, &AddFontFamily, reinterpret_cast<LPARAM>(&fill), 0);
        DeleteDC(dc);
    }
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    // A face that the printer does not list falls back to the first item, and CurrentRecord then
    // reports that one.
    LRESULT chosen = 0;
    for (LRESULT i = 0; i < count; ++i)
        if (ComboItemText(list, i) == face) {
            chosen = i;
            break;
        }
    SendMessageA(list, CB_SETCURSEL, WPARAM(chosen), 0);
}

// Offers the even sizes from 8 to 72. Any other size, such as 13, is written into the edit part
// with no item selected, which is how CurrentRecord knows to read it from there.
void FillSizes(HWND dialog, DWORD size)
{
    HWND list = GetDlgItem(dialog, kSize);
    LRESULT chosen = -1;
    for (DWORD points = 8; points <= 72; points += 2) {
        const std::u16string text = Decimal(long(points));
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The index comes from CB_ADDSTRING and not from a counter, so the data reaches the right
        // item even if the list sorts its strings.
        SendMessageA(list, CB_SETITEMDATA, WPARAM(at), LPARAM(points));
        if (points == size)
            chosen = at;
    }
    SendMessageA(list, CB_LIMITTEXT, 4, 0);
    if (chosen >= 0)
        SendMessageA(list, CB_SETCURSEL, WPARAM(chosen), 0);
    else
        SetControlText(dialog, kSize, Decimal(long(size)));
}

void FillColours(HWND dialog, const BYTE* colour)
{
    HWND list = GetDlgItem(dialog, kColour);
    const COLORREF wanted = RGB(colour[0], colour[1], colour[2]);
    for (const TColour& entry : kColours) {
        const std::u16string name = PlugInString(entry.name);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SendMessageA(list, CB_SETITEMDATA, WPARAM(at), LPARAM(RGB(entry.red, entry.green, entry.blue)));
    }
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    // A colour outside the table selects the first item, so storing the record afterwards changes
    // its colour to that item's.
    LRESULT chosen = 0;
    for (LRESULT i = 0; i < count; ++i)
        if (COLORREF(SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0)) == wanted) {
            chosen = i;
            break;
        }
    SendMessageA(list, CB_SETCURSEL, WPARAM(chosen), 0);
}

void SetSpin(HWND dialog, int spin, int buddy, int low, int high, int position)
{
    HWND control = GetDlgItem(dialog, spin);
    if (!control)
        return;
    SendMessageA(control, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, buddy)), 0);
    // The message wants the upper limit in the low word and the lower limit in the high word,
    // hence high before low. Both are signed 16-bit values, so -180 passes unharmed.
    SendMessageA(control, UDM_SETRANGE, 0, MAKELPARAM(high, low));
    SendMessageA(control, UDM_SETPOS, 0, MAKELPARAM(position, 0));
}

// The record the dialog's controls describe now, over the scratch's
// defaults and the edited position.
PlugInWatermark CurrentRecord(HWND dialog, const UiPageContext* context)
{
    PlugInWatermark record;
    // Must come first: nothing below sets charSet, and the face name is left alone when the list
    // yields none that fits.
    SetWatermarkDefaults(&record);
    // Accept derives the name in the same way, so the name it checks is the name stored here. The
    // text, unlike the name, keeps its trailing blanks.
    const std::u16string name = WithoutTrailingBlanks(ControlText(dialog, kName)).substr(0, kTextLimit);
    const std::u16string text = ControlText(dialog, kText).substr(0, kTextLimit);
    // The extra unit is the closing null of c_str.
    std::char_traits<char16_t>::copy(record.name, name.c_str(), name.size() + 1);
    std::char_traits<char16_t>::copy(record.text, text.c_str(), text.size() + 1);
    // Bit 1 is strike-out, 2 underline and 4 outline, so underline with outline gives 6.
    // Initialise and the page drawing read the same bits.
    record.effects = (IsChecked(dialog, kStrikeOut) ? 1 : 0) | (IsChecked(dialog, kUnderline) ? 2 : 0) |
                     (IsChecked(dialog, kOutline) ? 4 : 0);
    record.dynamicText = IsChecked(dialog, kDynamic) ? 1 : 0;
    // 1 is italic, 2 bold and 3 both.
    record.fontStyle = (IsChecked(dialog, kItalic) ? 1 : 0) | (IsChecked(dialog, kBold) ? 2 : 0);
    BOOL read = FALSE;
    record.angle = double(int(GetDlgItemInt(dialog, kAngle, &read, TRUE)));
    record.intensity = WORD(GetDlgItemInt(dialog, kIntensity, &read, FALSE));
    HWND colours = GetDlgItem(dialog, kColour);
    const LRESULT colour = SendMessageA(colours, CB_GETCURSEL, 0, 0);
    // With no colour selected the result is 0, which is black.
    const COLORREF rgb = colour >= 0 ? COLORREF(SendMessageA(colours, CB_GETITEMDATA, WPARAM(colour), 0)) : 0;
    record.colour[0] = GetRValue(rgb);
    record.colour[1] = GetGValue(rgb);
    record.colour[2] = GetBValue(rgb);
    HWND sizes = GetDlgItem(dialog, kSize);
    const LRESULT size = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
    // No selection means that the size was typed, so it is read as a number from the edit part;
    // text that is no number gives 0, which Accept refuses. A selected item carries its points as
    // item data.
    if (size < 0)
        record.fontSize = GetDlgItemInt(dialog, kSize, &read, FALSE);
    else if (size >= SendMessageA(sizes, CB_GETCOUNT, 0, 0))
        record.fontSize = 72;
    else
        record.fontSize = DWORD(SendMessageA(sizes, CB_GETITEMDATA, WPARAM(size), 0));
    HWND fonts = GetDlgItem(dialog, kFont);
    const std::u16string face = ComboItemText(fonts, SendMessageA(fonts, CB_GETCURSEL, 0, 0));
    // The face must leave room for its closing null; a longer one is ignored and the default
    // stays.
    if (!face.empty() && face.size() < std::size(record.faceName))
        std::char_traits<char16_t>::copy(record.faceName, face.c_str(), face.size() + 1);
    record.position = context->editedPosition;
    record.unit = context->editedUnits;
    record.verticalOffset = context->editedVertical;
    record.horizontalOffset = context->editedHorizontal;
    return record;
}

// Only marks the preview as out of date. The painting comes later through WM_DRAWITEM, which reads
// the controls afresh, so calling this too often costs little.
void Redraw(HWND dialog)
{
    if (HWND frame = GetDlgItem(dialog, kPreview))
        InvalidateRect(frame, nullptr, TRUE);
}

// OK needs both a name and a text that are more than blanks.
void UpdateOk(HWND dialog)
{
    EnableControl(dialog, IDOK, !IsBlank(ControlText(dialog, kName)) && !IsBlank(ControlText(dialog, kText)));
}

// Copies the scratch record into the controls, bringing out-of-range values into range on the way,
// and sets the last valid values to match.
void Initialise(HWND dialog, TDefinitionState* state)
{
    UiPageContext* context = state->context;
    PlugInWatermark& scratch = context->watermarkScratch;
    // In change mode an empty name means that there is no record to show, so the controls stay as
    // the template made them.
    if (!context->addMode && !scratch.name[0])
        return;
    SetWindowTextW(dialog, PlugInString(context->addMode ? kAddTitle : kChangeTitle).c_str());
    // UpdateOk turns the button on at the first typed change that leaves both name and text
    // filled.
    if (context->addMode)
        EnableControl(dialog, IDOK, FALSE);
    SendDlgItemMessageA(dialog, kName, EM_LIMITTEXT, kTextLimit, 0);
    SendDlgItemMessageA(dialog, kText, EM_LIMITTEXT, kTextLimit, 0);
    SendDlgItemMessageA(dialog, kIntensity, EM_LIMITTEXT, 3, 0);
    // Four characters hold the longest angle, "-180", as three hold the intensity "100" above.
    SendDlgItemMessageA(dialog, kAngle, EM_LIMITTEXT, 4, 0);
    // Setting an edit control's text sends its change notice at once. Without the flag, the
    // typed-value checks would run on controls that are only half filled.
    state->restoring = true;
    SetDlgItemTextW(dialog, kName, scratch.name);
    SetDlgItemTextW(dialog, kText, scratch.text);
    FillSizes(dialog, scratch.fontSize);
    state->lastSize = scratch.fontSize;
    // Written as a negated range so that NaN, which fails both comparisons, also becomes 0 before
    // it is rounded to an integer.
    if (!(scratch.angle >= -180 && scratch.angle <= 180))
        scratch.angle = 0;
    state->lastAngle = int(std::lround(scratch.angle));
    SetSpin(dialog, kAngleSpin, kAngle, -180, 180, state->lastAngle);
    // The cast only suits the parameter's type; TRUE makes the function read it as signed, so -45
    // is shown as "-45".
    SetDlgItemInt(dialog, kAngle, UINT(state->lastAngle), TRUE);
    FillColours(dialog, scratch.colour);
    CheckDlgButton(dialog, kStrikeOut, (scratch.effects & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kUnderline, (scratch.effects & 2) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kOutline, (scratch.effects & 4) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kItalic, (scratch.fontStyle & 1) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kBold, (scratch.fontStyle & 2) ? BST_CHECKED : BST_UNCHECKED);
    FillFonts(dialog, context->params->hPrinter, scratch.faceName);
    // A stored intensity of 0 or 101 is shown as 100, and is stored as 100 if the dialog is
    // accepted.
    state->lastIntensity = scratch.intensity >= 1 && scratch.intensity <= 100 ? scratch.intensity : 100;
    SetSpin(dialog, kIntensitySpin, kIntensity, 1, 100, int(state->lastIntensity));
    SetDlgItemInt(dialog, kIntensity, state->lastIntensity, FALSE);
    CheckDlgButton(dialog, kDynamic, scratch.dynamicText ? BST_CHECKED : BST_UNCHECKED);
    EnableControl(dialog, kConfigureDynamic, scratch.dynamicText != 0);
    // No control shows these four values. They wait in the context, where ChoosePosition may
    // replace them, until CurrentRecord puts them into the record.
    context->editedPosition = scratch.position;
    context->editedUnits = scratch.unit;
    context->editedVertical = scratch.verticalOffset;
    context->editedHorizontal = scratch.horizontalOffset;
    state->restoring = false;
}

// Sets a control's text without having the change checked as typing. The flag ends up false
// whatever it was before, so this must not be called while Initialise is filling the controls.
void PutBack(HWND dialog, TDefinitionState* state, int id, const std::u16string& text)
{
    state->restoring = true;
    SetControlText(dialog, id, text);
    state->restoring = false;
}

// Runs on each change of the text. Typing "501" is accepted as 5 and then 50; the third digit
// passes the limit of 500, so the field goes back to "50".
void TypedSize(HWND dialog, TDefinitionState* state)
{
    DWORD size = 0;
    if (ParseUnsigned(ControlText(dialog, kSize), 1, 500, &size))
        state->lastSize = size;
    else
        PutBack(dialog, state, kSize, Decimal(long(state->lastSize)));
}

// An emptied field fails the check as well, so the last valid intensity comes back at once.
void TypedIntensity(HWND dialog, TDefinitionState* state)
{
    DWORD intensity = 0;
    if (ParseUnsigned(ControlText(dialog, kIntensity), 1, 100, &intensity))
        state->lastIntensity = UINT(intensity);
    else
        PutBack(dialog, state, kIntensity, Decimal(long(state->lastIntensity)));
}

void TypedAngle(HWND dialog, TDefinitionState* state)
{
    int angle = 0;
    if (ParseAngle(ControlText(dialog, kAngle), &angle))
        state->lastAngle = angle;
    else
        PutBack(dialog, state, kAngle, Decimal(state->lastAngle));
}

// The context's dynamicText carries the text both ways. The variables dialog writes to it only on
// OK, so after a cancel the same text, cut to the limit, goes back into the control.
void ConfigureDynamic(HWND dialog, UiPageContext* context)
{
    const std::u16string text = ControlText(dialog, kText).substr(0, kTextLimit);
    std::char_traits<char16_t>::copy(context->dynamicText, text.c_str(), text.size() + 1);
    DialogBoxParamA(UiModuleHandle(), MAKEINTRESOURCEA(DialogVariables), dialog, &DynamicVariablesProc,
                    reinterpret_cast<LPARAM>(context));
    SetDlgItemTextW(dialog, kText, context->dynamicText);
}

void ChoosePosition(HWND dialog, UiPageContext* context)
{
    // The position dialog works on a copy, so cancelling it leaves the context as it was. Its
    // scratch is the record as now typed, not the one last stored.
    auto copy = std::make_unique<UiPageContext>(*context);
    copy->watermarkScratch = CurrentRecord(dialog, context);
    if (DialogBoxParamA(UiModuleHandle(), MAKEINTRESOURCEA(DialogPosition), dialog, &WatermarkPositionProc,
                        reinterpret_cast<LPARAM>(copy.get())) != IDOK)
        return;
    // Only the position fields are taken over; any other change to the copy is dropped with it.
    context->editedVertical = copy->editedVertical;
    context->editedHorizontal = copy->editedHorizontal;
    context->editedUnits = copy->editedUnits;
    context->editedPosition = copy->editedPosition;
}

// Each failed check shows its error and returns with the dialog still open, so the user can
// correct the input.
void Accept(HWND dialog, UiPageContext* context)
{
    const std::u16string name = WithoutTrailingBlanks(ControlText(dialog, kName)).substr(0, kTextLimit);
    PlugInSettings settings(context->params->hPrinter);
    // In change mode an unchanged name is not looked up, since the record being edited would
    // itself count as taking it.
    if (context->addMode || name != context->priorName) {
        if (settings.WatermarkExists(name.c_str())) {
            ShowError(dialog, kNameTaken, kName);
            return;
        }
        // The text that stands for "no watermark" cannot name a real one.
        if (name == PlugInString(kNoWatermarkString) || !IsSafeRegistryName(name)) {
            ShowError(dialog, kNameReserved, kName);
            return;
        }
    }
    const PlugInWatermark record = CurrentRecord(dialog, context);
    if (record.fontSize == 0) {
        ShowError(dialog, kSizeNotPositive, kSize);
        return;
    }
    if (record.dynamicText && !ValidateDynamicText(UiModuleHandle(), context->params->hPrinter, nullptr, record.text)) {
        ShowError(dialog, kBadDynamicText, kText);
        return;
    }
    // The new record is stored before the old name is deleted, so a failed store leaves the old
    // record in place. Changing "A" to "B" writes B and then removes A.
    if (!settings.StoreWatermark(&record)) {
        ShowError(dialog, kStoreFailed, 0);
        return;
    }
    if (!context->addMode && name != context->priorName)
        settings.DeleteWatermark(context->priorName);
    // Hands the stored record back to the caller, who learns of success from IDOK.
    context->watermarkScratch = record;
    EndDialog(dialog, IDOK);
}

// A colour item: its swatch in a framed square, then its name.
void DrawColourItem(const DRAWITEMSTRUCT& item)
{
    // An owner-drawn combo box sends -1 when it has no item to draw, as when it is empty.
    if (item.itemID == UINT(-1))
        return;
    const bool selected = (item.itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    HBRUSH background = CreateSolidBrush(back);
    FillRect(item.hDC, &item.rcItem, background);
    DeleteObject(background);
    const RECT frame = {item.rcItem.left + 2, item.rcItem.top + 2, item.rcItem.left + 18, item.rcItem.bottom - 2};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(item.hDC, &frame, black);
    DeleteObject(black);
    // One pixel inside the frame on each side, so the black border stays visible around the
    // swatch.
    const RECT fill = {item.rcItem.left + 3, item.rcItem.top + 3, item.rcItem.left + 17, item.rcItem.bottom - 3};
    HBRUSH swatch = CreateSolidBrush(COLORREF(item.itemData));
    FillRect(item.hDC, &fill, swatch);
    DeleteObject(swatch);
    const std::u16string name = ComboItemText(item.hwndItem, LRESULT(item.itemID));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    // The frame ends 18 pixels in, which leaves a gap of 10 before the name.
    text.left += 28;
    DrawTextW(item.hDC, name.c_str(), int(name.size()), &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

INT_PTR Command(HWND dialog, TDefinitionState* state, int id, int code)
{
    UiPageContext* context = state->context;
    switch (id) {
    case kName:
    case kText:
        if (code == EN_CHANGE && !state->restoring) {
            UpdateOk(dialog);
            Redraw(dialog);
        }
        return TRUE;
    case kSize:
        if (code == CBN_EDITCHANGE && !state->restoring)
            TypedSize(dialog, state);
        else if (code == CBN_SELCHANGE) {
            // CBN_SELCHANGE arrives before the edit part shows the new choice, so the size is
            // taken from the item's data and not from the text.
            HWND sizes = GetDlgItem(dialog, kSize);
            const LRESULT at = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
            if (at >= 0)
                state->lastSize = DWORD(SendMessageA(sizes, CB_GETITEMDATA, WPARAM(at), 0));
        }
        Redraw(dialog);
        return TRUE;
    case kIntensity:
        // EN_UPDATE comes before the control redraws its text, so a bad value is replaced before
        // it is shown.
        if ((code == EN_UPDATE || code == EN_CHANGE) && !state->restoring)
            TypedIntensity(dialog, state);
        Redraw(dialog);
        return TRUE;
    case kAngle:
        if ((code == EN_UPDATE || code == EN_CHANGE) && !state->restoring)
            TypedAngle(dialog, state);
        Redraw(dialog);
        return TRUE;
    case kDynamic:
        EnableControl(dialog, kConfigureDynamic, IsChecked(dialog, kDynamic));
        Redraw(dialog);
        return TRUE;
    case kConfigureDynamic: ConfigureDynamic(dialog, context); return TRUE;
    case kPosition:
        ChoosePosition(dialog, context);
        Redraw(dialog);
        return TRUE;
    case IDOK: Accept(dialog, context); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    // Font, colour and the style boxes end here: they need no state of their own, because the
    // repaint reads them through CurrentRecord.
    default: Redraw(dialog); return TRUE;
    }
}

}

INT_PTR CALLBACK WatermarkDefinitionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* context = reinterpret_cast<UiPageContext*>(lParam);
        // No state is stored in this case, so StateOf gives null and later messages are left
        // unhandled.
        if (!context || !context->params)
            return TRUE;
        auto* state = new TDefinitionState{context, 72, 100, 0, false};
        // Stored before Initialise runs, because filling the controls sends messages back into
        // this procedure.
        SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        Initialise(dialog, state);
        return TRUE;
    }
    TDefinitionState* state = StateOf(dialog);
    if (!state)
        return FALSE;
    switch (message) {
    case WM_COMMAND: return Command(dialog, state, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: Redraw(dialog); return FALSE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Two controls are drawn by their owner. The preview is painted from the live controls, so
        // it shows edits that are not yet stored.
        if (item->CtlID == kColour)
            DrawColourItem(*item);
        else if (item->CtlID == kPreview)
            DrawWatermarkPreview(UiModuleHandle(), item->hDC, item->rcItem, CurrentRecord(dialog, state->context),
                                 state->context->params->hPrinter);
        return TRUE;
    }
    case WM_DESTROY:
        // Cleared before the delete, so that messages arriving after WM_DESTROY find null and not
        // a freed state.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        delete state;
        return FALSE;
    default: return FALSE;
    }
}
