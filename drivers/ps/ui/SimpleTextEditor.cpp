// The editor changes the record it is given as the user goes, for the
// preview to draw; its caller keeps the record only after OK.
#include <algorithm>
#include <string>
#include <vector>

#include "ErrorMessages.h"
#include "ModuleInit.h"
#include "PagePattern.h"
#include "SimpleTextPage.h"
#include "SimpleTextPreview.h"
#include "SpinControl.h"
#include "StrCopy.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"

namespace {

// The ERROR_ numbers go to PSError or to a spin control, the IDS_ numbers to LoadText. The styles
// take consecutive strings from IDS_FIRST_STYLE: with STYLES at 4 these are 1820 to 1823.
enum : int {
    ERROR_TEXT_TAKEN = 441,
    ERROR_NO_TEXT = 444,
    ERROR_POSITION = 445,
    ERROR_ANGLE = 446,
    ERROR_NO_SIZE = 447,
    ERROR_INTENSITY = 448,
    IDS_ADD_CAPTION = 429,
    IDS_ANGLE_UNIT = 700,
    IDS_INCHES = 701,
    IDS_MILLIMETRES = 702,
    IDS_TEXT_FIELD_FACE = 806,
    IDS_FIRST_STYLE = 1820,
};
enum : int { STYLES = 4, NAME_CHARS = 64, TEXT_FIELD_POINTS = 8, SIZE_DIGITS = 3 };
// Angle and position use their limit on both sides of zero, so the angle runs from -180 to 180.
// Positions are whole numbers of tenths in the record's current unit.
enum : LONG {
    ANGLE_LIMIT = 180,
    INTENSITY_MINIMUM = 1,
    INTENSITY_MAXIMUM = 100,
    INCH_LIMIT = 90,         // tenths of an inch
    MILLIMETRE_LIMIT = 2286, // tenths of a millimetre: the same 9 inches
    TENTHS = 10,
};
enum : WPARAM { ANGLE_DIGITS = 6, INTENSITY_DIGITS = 4, POSITION_DIGITS = 9 };
// In points, while the record holds tenths of a point. OnSizePicked uses the list position as an
// index here, so the combo box must keep this order.
const int kSizes[] = {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
const COLORREF kFrameColour = RGB(0, 0, 0);

// Null until WM_INITDIALOG has stored the pointer, so the dialog procedure tests it before any
// use.
SimpleTextEditorData* EditorOf(HWND dialog)
{
    return reinterpret_cast<SimpleTextEditorData*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::u16string LoadText(UINT id)
{
    WCHAR text[NAME_CHARS] = {};
    LoadStringW(GetLangResModule(), id, text, NAME_CHARS);
    return text;
}

std::u16string TypedText(HWND dialog, int id)
{
    WCHAR text[SIMPLETEXT_TEXT_CHARS + 1] = {};
    GetDlgItemTextW(dialog, id, text, SIMPLETEXT_TEXT_CHARS + 1);
    return text;
}

// The search stops at the end of the array, so a field filled to its last character without a
// terminator is still read within its bounds.
std::u16string RecordField(const WCHAR (&field)[SIMPLETEXT_TEXT_CHARS])
{
    return std::u16string(field, std::find(field, field + SIMPLETEXT_TEXT_CHARS, u'\0'));
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Check(HWND dialog, int id, bool checked)
{
    CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Sets up one spin control from scratch. The sign, the decimals and the range go before the value
// that depends on them, and the changes are cleared last, after the value was set. SetupPosition
// runs it again when the unit changes.
void SetupSpin(HWND dialog, int id, LONG minimum, LONG maximum, WORD decimals, WPARAM digits,
               const std::u16string& unit, LONG fallback, WORD error, LONG value)
{
    HWND spin = GetDlgItem(dialog, id);
    const THlvScrollRange range = {minimum, maximum};
    SendMessageW(spin, HLVSCROLL_SET_SIGNED, minimum < 0 ? 1 : 0, 0);
    SendMessageW(spin, HLVSCROLL_SET_DECIMALS, decimals, 0);
    SendMessageW(spin, HLVSCROLL_SET_RANGE, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(spin, HLVSCROLL_LIMIT_TEXT, digits, 0);
    // A field without a unit, such as the intensity, is given a single space.
    CHAR unitBytes[SPIN_UNIT_BYTES] = " ";
    if (!unit.empty())
        CopyUnicode2Str(unitBytes, unit.c_str(), int(sizeof(unitBytes)));
    SendMessageW(spin, HLVSCROLL_SET_UNIT, reinterpret_cast<WPARAM>(unitBytes), 0);
    // A negative number travels as its low 16 bits: -180 becomes 0xFF4C. Values and fallbacks
    // therefore have to fit a SHORT, which the widest limit, 2286, does.
    SendMessageW(spin, HLVSCROLL_SET_FALLBACK, WPARAM(WORD(SHORT(fallback))), 0);
    SendMessageW(spin, HLVSCROLL_SET_ERROR, error, 0);
    SendMessageW(spin, HLVSCROLL_SET_VALUE, WPARAM(WORD(SHORT(value))), 0);
    SendMessageW(spin, HLVSCROLL_CLEAR_CHANGES, 0, 0);
}

// The spin's value, or the fallback while its text is no number of the
// field's range: a change is taken as it is typed, and a half-typed number
// is no value yet.
LONG SpinValueOr(HWND dialog, int id, LONG fallback, LONG limitLow, LONG limitHigh)
{
    const LONG value = LONG(SendDlgItemMessageW(dialog, id, HLVSCROLL_GET_VALUE, 0, 0));
    return value == SPIN_INVALID || value < limitLow || value > limitHigh ? fallback : value;
}

// The limit follows the record's units, so the units and the numbers in the X and Y fields have to
// change together.
LONG PositionLimit(const SimpleTextRecord& record)
{
    return record.units ? MILLIMETRE_LIMIT : INCH_LIMIT;
}

LONG AngleOr(HWND dialog, LONG fallback)
{
    return SpinValueOr(dialog, IDC_SIMPLETEXT_ANGLE, fallback, -ANGLE_LIMIT, ANGLE_LIMIT);
}

LONG IntensityOr(HWND dialog, LONG fallback)
{
    return SpinValueOr(dialog, IDC_SIMPLETEXT_INTENSITY, fallback, INTENSITY_MINIMUM, INTENSITY_MAXIMUM);
}

LONG PositionOr(HWND dialog, int id, const SimpleTextRecord& record, LONG fallback)
{
    const LONG limit = PositionLimit(record);
    return SpinValueOr(dialog, id, fallback, -limit, limit);
}

// One decimal place matches the tenths in the record: 15 stands for 1.5 of the unit shown. An
// unusable entry falls back to 0.
void SetupPosition(HWND dialog, const SimpleTextRecord& record)
{
    const bool metric = record.units != 0;
    const LONG limit = PositionLimit(record);
    const std::u16string unit = LoadText(metric ? IDS_MILLIMETRES : IDS_INCHES);
    SetupSpin(dialog, IDC_SIMPLETEXT_X, -limit, limit, 1, POSITION_DIGITS, unit, 0, ERROR_POSITION, record.x);
    SetupSpin(dialog, IDC_SIMPLETEXT_Y, -limit, limit, 1, POSITION_DIGITS, unit, 0, ERROR_POSITION, record.y);
}

void EnablePosition(HWND dialog, bool custom)
{
    // The position fields and the controls that go with them are switched as one; an id that the
    // dialog does not have is passed over.
    for (int id : {int(IDC_SIMPLETEXT_X), int(IDC_SIMPLETEXT_Y), 253, 254, 259, 260})
        if (HWND control = GetDlgItem(dialog, id))
            EnableWindow(control, custom);
}

// The vertical resolution of the screen, with 96 when there is no device context or it reports
// nothing usable.
int PixelsPerInch(HWND window)
{
    HDC dc = GetDC(window);
    const int pixels = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(window, dc);
    return pixels > 0 ? pixels : 96;
}

// The text field shows the text upright in a plain face of the record's
// character set (the symbol set's own face), at its small size.
void BuildTextFieldFont(HWND dialog, SimpleTextEditorData& editor)
{
    // A copy is changed, so editor.font keeps its own height, slant and weight.
    LOGFONTW font = editor.font;
    // A negative height asks for the character height without internal leading. At 96 pixels per
    // inch 8 points give 8 * 96 / 72 = 10 pixels, at 120 they give 13.
    font.lfHeight = -(TEXT_FIELD_POINTS * PixelsPerInch(dialog) / 72);
    RECT field = {};
    // A font too tall for the field is cut to the field's height less 2 pixels: a field of 11
    // pixels allows 9. Fields of 2 pixels or less are left out, since a height of 0 would mean the
    // default size.
    if (GetClientRect(GetDlgItem(dialog, IDC_SIMPLETEXT_TEXT), &field) && field.bottom > 2
        && -font.lfHeight > field.bottom - 2)
        font.lfHeight = -(field.bottom - 2);
    font.lfItalic = 0;
    font.lfWeight = FW_NORMAL;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfUnderline = 0;
    font.lfStrikeOut = 0;
    font.lfCharSet = BYTE(editor.record->charSet);
    // A symbol set keeps the face from editor.font, because the plain face would not have its
    // signs.
    if (font.lfCharSet != SYMBOL_CHARSET)
        CopyStringW(font.lfFaceName, LoadText(IDS_TEXT_FIELD_FACE).c_str(), LF_FACESIZE);
    HFONT created = CreateFontIndirectW(&font);
    // The field keeps the font it has when no new one can be made.
    if (!created)
        return;
    // The field gets the new font before the old one is deleted, as it must not be left drawing
    // with a deleted font. The editor data owns the new font until the next change or WM_DESTROY.
    SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    if (editor.textFieldFont)
        DeleteObject(editor.textFieldFont);
    editor.textFieldFont = created;
}

// Passed through the enumeration's parameter. The names seen are kept because a face comes up once
// for each of its character sets.
struct TFaceList {
    HWND list;
    std::vector<std::u16string> seen;
};

int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM param)
{
    auto& faces = *reinterpret_cast<TFaceList*>(param);
    // Only TrueType and device fonts are offered; returning 1 goes on with the next font.
    if (!(type & (TRUETYPE_FONTTYPE | DEVICE_FONTTYPE)))
        return 1;
    const std::u16string face = font->lfFaceName;
    if (face.empty() || std::find(faces.seen.begin(), faces.seen.end(), face) != faces.seen.end())
        return 1;
    faces.seen.push_back(face);
    const LRESULT at = SendMessageW(faces.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    const DWORD pitchAndFamily = metrics ? metrics->tmPitchAndFamily : font->lfPitchAndFamily;
    // The item's data holds the character set in the low byte and the pitch and family above it:
    // set 0 with 0x22 gives 0x2200.
    if (at >= 0)
        SendMessageW(faces.list, CB_SETITEMDATA, WPARAM(at), LPARAM(font->lfCharSet | pitchAndFamily << 8));
    return 1;
}

struct TScriptList {
    HWND list;
    std::vector<BYTE> seen;
};

// Fills the list for a single face. A set seen before means the first style has been gone through,
// and returning 0 ends the enumeration there.
int CALLBACK AddScript(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param)
{
    auto& scripts = *reinterpret_cast<TScriptList*>(param);
    // The enumeration gives a face's sets over again for each of its styles.
    if (std::find(scripts.seen.begin(), scripts.seen.end(), font->lfCharSet) != scripts.seen.end())
        return 0;
    scripts.seen.push_back(font->lfCharSet);
    // EnumFontFamiliesExW hands its callback the extended structure, which carries the script's
    // name behind the LOGFONT.
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    const LRESULT at = SendMessageW(scripts.list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(full->elfScript));
    if (at >= 0)
        SendMessageW(scripts.list, CB_SETITEMDATA, WPARAM(at), LPARAM(font->lfCharSet));
    return 1;
}

// An information context is enough to ask for fonts and starts no print job. It is null without a
// printer name; otherwise the caller gives it back with DeleteDC.
HDC PrinterInformationContext(const SimpleTextEditorData& editor)
{
    const UiData* uiData = editor.uiData;
    if (!uiData || !uiData->printerName)
        return nullptr;
    return CreateICW(nullptr, uiData->printerName, nullptr, reinterpret_cast<const DEVMODEW*>(editor.devMode));
}

// Has to run before FillScripts, which reads the face selected here. Without a printer context the
// list stays empty and the record's face is kept.
void FillFaces(HWND dialog, SimpleTextEditorData& editor)
{
    HWND list = GetDlgItem(dialog, IDC_SIMPLETEXT_FACE);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    HDC dc = PrinterInformationContext(editor);
    if (!dc)
        return;
    TFaceList faces = {list, {}};
    LOGFONTW filter = {};
    filter.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &filter, &AddFace, reinterpret_cast<LPARAM>(&faces), 0);
    DeleteDC(dc);
    const std::u16string face = RecordField(editor.record->faceName);
    // The start -1 searches the whole list, without regard to case. A face the printer does not
    // offer leads to the first entry, but the record's name stays until a face is picked or OK is
    // chosen.
    const LRESULT found = SendMessageW(list, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face.c_str()));
    SendMessageW(list, CB_SETCURSEL, WPARAM(found < 0 ? 0 : found), 0);
}

// The chosen face's character sets, the record's kept when the face has it.
void FillScripts(HWND dialog, SimpleTextEditorData& editor)
{
    HWND list = GetDlgItem(dialog, IDC_SIMPLETEXT_SCRIPT);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_FACE, CB_GETCURSEL, 0, 0);
    HDC dc = PrinterInformationContext(editor);
    if (dc && chosen >= 0) {
        LOGFONTW filter = {};
        filter.lfCharSet = DEFAULT_CHARSET;
        // The list's entries came from lfFaceName fields, so each fits the filter's field of the
        // same size.
        SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_FACE, CB_GETLBTEXT, WPARAM(chosen),
                            reinterpret_cast<LPARAM>(filter.lfFaceName));
        TScriptList scripts = {list, {}};
        EnumFontFamiliesExW(dc, &filter, &AddScript, reinterpret_cast<LPARAM>(&scripts), 0);
    }
    if (dc)
        DeleteDC(dc);
    SimpleTextRecord& record = *editor.record;
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    LRESULT at = 0;
    for (LRESULT i = 0; i < count; ++i)
        if (DWORD(SendMessageW(list, CB_GETITEMDATA, WPARAM(i), 0)) == record.charSet)
            at = i;
    SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
    // The record takes what is now selected: if the new face lacks the old character set, the
    // first listed one replaces it. An empty list leaves the record as it was.
    if (count > 0) {
        record.scriptIndex = LONG(at);
        record.charSet = WORD(SendMessageW(list, CB_GETITEMDATA, WPARAM(at), 0));
    }
}

std::u16string SizeText(int points)
{
    const std::string digits = std::to_string(points);
    return std::u16string(digits.begin(), digits.end());
}

void FillSizes(HWND dialog, const SimpleTextRecord& record)
{
    HWND list = GetDlgItem(dialog, IDC_SIMPLETEXT_SIZE);
    SendMessageW(list, CB_LIMITTEXT, SIZE_DIGITS, 0);
    LRESULT chosen = CB_ERR;
    for (int size : kSizes) {
        const std::u16string text = SizeText(size);
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The record counts tenths, so 12 points are found as 120.
        if (record.size == size * TENTHS)
            chosen = at;
    }
    if (chosen >= 0) {
        SendMessageW(list, CB_SETCURSEL, WPARAM(chosen), 0);
        return;
    }
    // A size outside the list is put into the edit field as whole points: 110 shows as 11, and so
    // does 115. The record itself is not changed by this.
    const std::u16string typed = SizeText(int(record.size / TENTHS)).substr(0, SIZE_DIGITS);
    SetWindowTextW(list, typed.c_str());
}

// Each colour travels as its item's data, not as its position, since an entry whose name cannot be
// loaded is left out and moves the later ones up. A record colour that is not listed leaves
// nothing selected.
void FillColours(HWND dialog, const SimpleTextRecord& record)
{
    HWND list = GetDlgItem(dialog, IDC_SIMPLETEXT_COLOUR);
    for (const TSimpleTextColour& colour : ColorValues) {
        const std::u16string name = LoadText(colour.nameId);
        if (name.empty())
            continue;
        const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (at < 0)
            continue;
        SendMessageW(list, CB_SETITEMDATA, WPARAM(at), LPARAM(colour.colour));
        if (colour.colour == record.color)
            SendMessageW(list, CB_SETCURSEL, WPARAM(at), 0);
    }
}

void InitEditor(HWND dialog, SimpleTextEditorData& editor)
{
    SimpleTextRecord& record = *editor.record;
    // A record without text is a new one; it gets the country's units here and the caption for
    // adding further down. The units have to be set before the radio buttons and position fields
    // are filled from them.
    const bool adding = record.text[0] == 0;
    if (adding && IsMetricCountry(FALSE))
        record.units = 1;
    SetupSpin(dialog, IDC_SIMPLETEXT_ANGLE, -ANGLE_LIMIT, ANGLE_LIMIT, 0, ANGLE_DIGITS, LoadText(IDS_ANGLE_UNIT), 0,
              ERROR_ANGLE, record.angle);
    // The intensity's fallback is the value the record came with, whereas angle and position fall
    // back to 0.
    SetupSpin(dialog, IDC_SIMPLETEXT_INTENSITY, INTENSITY_MINIMUM, INTENSITY_MAXIMUM, 0, INTENSITY_DIGITS, u"",
              record.intensity, ERROR_INTENSITY, record.intensity);
    CheckRadioButton(dialog, IDC_SIMPLETEXT_INCHES, IDC_SIMPLETEXT_MILLIMETRES,
                     record.units ? IDC_SIMPLETEXT_MILLIMETRES : IDC_SIMPLETEXT_INCHES);
    CheckRadioButton(dialog, IDC_SIMPLETEXT_CENTRED, IDC_SIMPLETEXT_CUSTOM,
                     record.positioned ? IDC_SIMPLETEXT_CUSTOM : IDC_SIMPLETEXT_CENTRED);
    SetupPosition(dialog, record);
    EnablePosition(dialog, record.positioned != 0);
    Check(dialog, IDC_SIMPLETEXT_OUTLINE, record.outline != 0);
    SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_TEXT, EM_LIMITTEXT, SIMPLETEXT_MAX_TYPED, 0);
    BuildTextFieldFont(dialog, editor);
    SetDlgItemTextW(dialog, IDC_SIMPLETEXT_TEXT, RecordField(record.text).c_str());
    FillFaces(dialog, editor);
    FillScripts(dialog, editor);
    HWND styles = GetDlgItem(dialog, IDC_SIMPLETEXT_STYLE);
    for (int style = 0; style < STYLES; ++style)
        SendMessageW(styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(IDS_FIRST_STYLE + style).c_str()));
    // A style outside 0 to 3 in the record is brought to the nearest entry, so the list always
    // gets a valid position.
    SendMessageW(styles, CB_SETCURSEL, WPARAM(std::clamp<LONG>(record.style, 0, STYLES - 1)), 0);
    FillSizes(dialog, record);
    FillColours(dialog, record);
    Check(dialog, IDC_SIMPLETEXT_STRIKEOUT, record.strikeOut != 0);
    Check(dialog, IDC_SIMPLETEXT_UNDERLINE, record.underline != 0);
    if (adding)
        SetWindowTextW(dialog, LoadText(IDS_ADD_CAPTION).c_str());
    // The preview is attached last, when FillScripts has settled the record's character set, and
    // gets its resize message only once it has the editor data.
    SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_PREVIEW, SIMPLETEXT_ATTACH, 0, reinterpret_cast<LPARAM>(&editor));
    SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_PREVIEW, SIMPLETEXT_RESIZE, 0, 0);
}

// Asks for the preview to be drawn again; changes are written to the record before this is called.
void Repaint(HWND dialog)
{
    InvalidateRect(GetDlgItem(dialog, IDC_SIMPLETEXT_PREVIEW), nullptr, TRUE);
}

// A comma would end the text's field in the stored form: it is not taken.
void OnTextChanged(HWND dialog, SimpleTextEditorData& editor)
{
    const std::u16string typed = TypedText(dialog, IDC_SIMPLETEXT_TEXT);
    // Everything from the first comma on is dropped: "ab,cd" becomes "ab", with the caret at its
    // end. Setting the text sends EN_CHANGE again, and that call, finding no comma, rebuilds the
    // font, so this one can return.
    const size_t comma = typed.find(u',');
    if (comma != std::u16string::npos) {
        MessageBeep(MB_OK);
        SetDlgItemTextW(dialog, IDC_SIMPLETEXT_TEXT, typed.substr(0, comma).c_str());
        SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_TEXT, EM_SETSEL, comma, comma);
        return;
    }
    BuildTextFieldFont(dialog, editor);
}

// Converts the position when the other unit is chosen. A click on the unit already in use does
// nothing, as converting again would multiply the numbers a second time.
void OnUnits(HWND dialog, SimpleTextRecord& record, bool metric)
{
    if ((record.units != 0) == metric)
        return;
    // The fields are read while record.units still names the old unit, because PositionOr takes
    // its limits from it. An entry that is no valid number becomes 0.
    record.x = PositionOr(dialog, IDC_SIMPLETEXT_X, record, 0);
    record.y = PositionOr(dialog, IDC_SIMPLETEXT_Y, record, 0);
    if (metric) {
        // An inch is 25.4 mm, so 15 tenths of an inch become 15 * 254 / 10 = 381 tenths of a
        // millimetre. The limits correspond as well: 90 becomes 2286.
        record.x = record.x * 254 / 10;
        record.y = record.y * 254 / 10;
    } else {
        // The division drops the remainder: 100 tenths of a millimetre become 3 tenths of an inch,
        // and changing back gives 76. Switching units can therefore move a text slightly.
        record.x = record.x * 10 / 254;
        record.y = record.y * 10 / 254;
    }
    record.units = metric ? 1 : 0;
    SetupPosition(dialog, record);
}

void OnSizeTyped(HWND dialog, SimpleTextRecord& record)
{
    WCHAR typed[NAME_CHARS] = {};
    GetWindowTextW(GetDlgItem(dialog, IDC_SIMPLETEXT_SIZE), typed, NAME_CHARS);
    LONG size = 0;
    // Reading stops at the first character that is no digit, so "12.5" counts as 12 and is stored
    // as 120. The bound on size ends it after four digits at the latest when the first is not
    // zero, which keeps the number small.
    for (const WCHAR* at = typed; *at >= u'0' && *at <= u'9' && size < 1000; ++at)
        size = size * 10 + (*at - u'0');
    // An empty field or a zero leaves the last size in the record, so clearing the field to type a
    // new number loses nothing.
    if (size != 0)
        record.size = size * TENTHS;
}

// Uses the position, because the edit field does not show the new choice yet when CBN_SELCHANGE
// arrives.
void OnSizePicked(HWND dialog, SimpleTextRecord& record)
{
    const LRESULT chosen = SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_SIZE, CB_GETCURSEL, 0, 0);
    if (chosen >= 0 && size_t(chosen) < std::size(kSizes))
        record.size = kSizes[chosen] * TENTHS;
}

// Negative (CB_ERR) when nothing is selected; callers test for this before using the number as an
// index.
LRESULT Chosen(HWND dialog, int id)
{
    return SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
}

// True for an empty text as well as for one made of spaces only.
bool IsBlank(const std::u16string& text)
{
    return text.find_first_not_of(u' ') == std::u16string::npos;
}

// FALSE keeps the editor up: the user has been told why.
BOOL TakeEdits(HWND dialog, SimpleTextEditorData& editor)
{
    SimpleTextRecord& record = *editor.record;
    record.angle = AngleOr(dialog, record.angle);
    record.intensity = WORD(IntensityOr(dialog, record.intensity));
    // With the centred choice the position fields are disabled, and the record keeps the position
    // it had.
    if (Checked(dialog, IDC_SIMPLETEXT_CUSTOM)) {
        record.x = PositionOr(dialog, IDC_SIMPLETEXT_X, record, record.x);
        record.y = PositionOr(dialog, IDC_SIMPLETEXT_Y, record, record.y);
    }
    const std::u16string text = TypedText(dialog, IDC_SIMPLETEXT_TEXT);
    if (IsBlank(text)) {
        PSError(ERROR_NO_TEXT);
        return FALSE;
    }
    // The name is looked up in the record's own store only: the user's text
    // may share a name with one of the printer's.
    if (text != RecordField(record.text)) {
        // An unchanged text is not looked up, since it would find its own stored entry and be
        // refused. A new record starts with no text, so its text is looked up. The word shown for
        // no text at all is refused too.
        DWORD index = 0;
        if (text == LoadText(IDS_SIMPLETEXT_NONE)
            || FindSimpleTextInReg(editor.uiData, text.c_str(), nullptr, &index, record.source) == 1) {
            PSError(ERROR_TEXT_TAKEN, {FormatText(text.c_str())});
            return FALSE;
        }
    }
    if (record.size == 0) {
        PSError(ERROR_NO_SIZE, {FormatText(text.c_str())});
        SetFocus(GetDlgItem(dialog, IDC_SIMPLETEXT_SIZE));
        return FALSE;
    }
    CopyStringW(record.text, text.c_str(), SIMPLETEXT_TEXT_CHARS);
    // A renamed text is found by its new name: the stored name is the text.
    CopyStringW(record.name, text.c_str(), SIMPLETEXT_TEXT_CHARS);
    // No selection gives -1, which becomes the first style.
    record.style = LONG(std::max<LRESULT>(0, Chosen(dialog, IDC_SIMPLETEXT_STYLE)));
    record.outline = Checked(dialog, IDC_SIMPLETEXT_OUTLINE) ? 1 : 0;
    record.positioned = Checked(dialog, IDC_SIMPLETEXT_CUSTOM) ? 1 : 0;
    record.underline = Checked(dialog, IDC_SIMPLETEXT_UNDERLINE) ? 1 : 0;
    record.strikeOut = Checked(dialog, IDC_SIMPLETEXT_STRIKEOUT) ? 1 : 0;
    const LRESULT script = Chosen(dialog, IDC_SIMPLETEXT_SCRIPT);
    // When the lists are empty, as they are without a printer context, the record's script and
    // face stay.
    if (script >= 0) {
        record.scriptIndex = LONG(script);
        record.charSet = WORD(SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_SCRIPT, CB_GETITEMDATA, WPARAM(script), 0));
    }
    const LRESULT colour = Chosen(dialog, IDC_SIMPLETEXT_COLOUR);
    if (colour >= 0)
        record.color = DWORD(SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_COLOUR, CB_GETITEMDATA, WPARAM(colour), 0));
    const LRESULT face = Chosen(dialog, IDC_SIMPLETEXT_FACE);
    if (face >= 0) {
        // CB_GETLBTEXT takes no buffer size, so the buffer is larger than a face name can be;
        // CopyStringW then limits it to the record's field.
        WCHAR name[SIMPLETEXT_TEXT_CHARS + LF_FACESIZE] = {};
        SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_FACE, CB_GETLBTEXT, WPARAM(face), reinterpret_cast<LPARAM>(name));
        CopyStringW(record.faceName, name, SIMPLETEXT_TEXT_CHARS);
    }
    return TRUE;
}

// The face goes into the record first, then its character sets are listed, which may also change
// the record's character set.
void OnFacePicked(HWND dialog, SimpleTextEditorData& editor)
{
    const LRESULT face = Chosen(dialog, IDC_SIMPLETEXT_FACE);
    if (face < 0)
        return;
    WCHAR name[SIMPLETEXT_TEXT_CHARS + LF_FACESIZE] = {};
    SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_FACE, CB_GETLBTEXT, WPARAM(face), reinterpret_cast<LPARAM>(name));
    CopyStringW(editor.record->faceName, name, SIMPLETEXT_TEXT_CHARS);
    FillScripts(dialog, editor);
}

// Cases that change something leave the switch by break and so reach the repaint at the end.
// Notifications of no interest return FALSE at once, and OK and Cancel return without a repaint.
BOOL OnCommand(HWND dialog, SimpleTextEditorData& editor, WORD id, WORD code)
{
    SimpleTextRecord& record = *editor.record;
    switch (id) {
    case IDOK:
        // The dialog stays open when TakeEdits refuses, with the focus and fields ready for
        // another try.
        if (TakeEdits(dialog, editor))
            EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_SIMPLETEXT_TEXT:
        if (code != EN_CHANGE)
            return FALSE;
        OnTextChanged(dialog, editor);
        break;
    case IDC_SIMPLETEXT_ANGLE:
        if (code != HLVSCROLLN_CHANGE)
            return FALSE;
        // While the number is half typed the angle keeps its last valid value; the intensity below
        // goes to 100 and a position to 0 instead.
        record.angle = AngleOr(dialog, record.angle);
        break;
    case IDC_SIMPLETEXT_INTENSITY:
        if (code != HLVSCROLLN_CHANGE)
            return FALSE;
        record.intensity = WORD(IntensityOr(dialog, INTENSITY_MAXIMUM));
        break;
    case IDC_SIMPLETEXT_X:
    case IDC_SIMPLETEXT_Y:
        if (code != HLVSCROLLN_CHANGE)
            return FALSE;
        (id == IDC_SIMPLETEXT_X ? record.x : record.y) = PositionOr(dialog, id, record, 0);
        break;
    case IDC_SIMPLETEXT_INCHES:
    case IDC_SIMPLETEXT_MILLIMETRES:
        if (code != BN_CLICKED)
            return FALSE;
        // OnUnits must see the old units in the record, so they are changed there and not here.
        OnUnits(dialog, record, id == IDC_SIMPLETEXT_MILLIMETRES);
        break;
    case IDC_SIMPLETEXT_CENTRED:
    case IDC_SIMPLETEXT_CUSTOM:
        if (code != BN_CLICKED)
            return FALSE;
        record.positioned = id == IDC_SIMPLETEXT_CUSTOM ? 1 : 0;
        EnablePosition(dialog, record.positioned != 0);
        break;
    case IDC_SIMPLETEXT_OUTLINE:
    case IDC_SIMPLETEXT_STRIKEOUT:
    case IDC_SIMPLETEXT_UNDERLINE:
        if (code != BN_CLICKED)
            return FALSE;
        // The three boxes are read together whichever was clicked, which brings the record in line
        // with all of them.
        record.outline = Checked(dialog, IDC_SIMPLETEXT_OUTLINE) ? 1 : 0;
        record.strikeOut = Checked(dialog, IDC_SIMPLETEXT_STRIKEOUT) ? 1 : 0;
        record.underline = Checked(dialog, IDC_SIMPLETEXT_UNDERLINE) ? 1 : 0;
        break;
    case IDC_SIMPLETEXT_FACE:
        if (code != CBN_SELCHANGE)
            return FALSE;
        OnFacePicked(dialog, editor);
        break;
    case IDC_SIMPLETEXT_SCRIPT:
        if (code != CBN_SELCHANGE || Chosen(dialog, id) < 0)
            return FALSE;
        record.scriptIndex = LONG(Chosen(dialog, id));
        // The number just stored selects the item whose data is the character set. The text
        // field's font depends on that set and is rebuilt after it.
        record.charSet = WORD(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(record.scriptIndex), 0));
        BuildTextFieldFont(dialog, editor);
        break;
    case IDC_SIMPLETEXT_STYLE:
        if (code != CBN_SELCHANGE)
            return FALSE;
        record.style = LONG(std::max<LRESULT>(0, Chosen(dialog, id)));
        break;
    case IDC_SIMPLETEXT_SIZE:
        if (code == CBN_EDITCHANGE)
            OnSizeTyped(dialog, record);
        else if (code == CBN_SELCHANGE)
            OnSizePicked(dialog, record);
        else
            return FALSE;
        break;
    case IDC_SIMPLETEXT_COLOUR:
        if (code != CBN_SELCHANGE || Chosen(dialog, id) < 0)
            return FALSE;
        record.color = DWORD(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, WPARAM(Chosen(dialog, id)), 0));
        break;
    default:
        return FALSE;
    }
    Repaint(dialog);
    return TRUE;
}

void DrawColourItem(const DRAWITEMSTRUCT* item)
{
    // The item number is -1 when the list is drawn without an item, and there is no colour or name
    // to show then.
    if (int(item->itemID) < 0)
        return;
    HDC dc = item->hDC;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(dc, &item->rcItem, back);
    DeleteObject(back);
    // The swatch is 10 pixels wide and starts 2 pixels in; the name begins at 14, which leaves a
    // gap of 2 pixels after it.
    const RECT swatch = {item->rcItem.left + 2, item->rcItem.top + 2, item->rcItem.left + 12, item->rcItem.bottom - 2};
    // The item's data is the colour that FillColours stored, so drawing needs no look-up in the
    // table.
    HBRUSH colour = CreateSolidBrush(COLORREF(item->itemData));
    FillRect(dc, &swatch, colour);
    DeleteObject(colour);
    HBRUSH edge = CreateSolidBrush(kFrameColour);
    FrameRect(dc, &swatch, edge);
    DeleteObject(edge);
    WCHAR name[NAME_CHARS] = {};
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(name));
    RECT text = item->rcItem;
    text.left += 14;
    // The combo box's own font is used, then its parent's, then the system's stock font. The old
    // font is selected again at the end, because the context belongs to the sender of the message.
    HGDIOBJ listFont = reinterpret_cast<HGDIOBJ>(SendMessageW(item->hwndItem, WM_GETFONT, 0, 0));
    if (!listFont)
        listFont = reinterpret_cast<HGDIOBJ>(SendMessageW(GetParent(item->hwndItem), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, listFont ? listFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, name, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

// The preview's frame, a pixel outside it.
void PaintFrame(HWND dialog)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (!dc)
        return;
    HWND preview = GetDlgItem(dialog, IDC_SIMPLETEXT_PREVIEW);
    RECT frame = {};
    if (preview && GetWindowRect(preview, &frame)) {
        // The window's rectangle is in screen coordinates; both its corners are converted to the
        // dialog's before drawing there.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&frame), 2);
        // FrameRect draws its line inside the rectangle given, so widening it by 1 pixel puts the
        // line just around the preview without covering it.
        frame.left -= 1;
        frame.top -= 1;
        frame.right += 1;
        frame.bottom += 1;
        HBRUSH brush = CreateSolidBrush(kFrameColour);
        FrameRect(dc, &frame, brush);
        DeleteObject(brush);
    }
    EndPaint(dialog, &paint);
}

} // namespace

// Each colour with the string number of its name, in the order of the list. A COLORREF has red in
// its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
const TSimpleTextColour ColorValues[SIMPLETEXT_COLOURS] = {
    {0x000000, 1800}, {0x000080, 1801}, {0x008000, 1802}, {0x008080, 1803}, {0x800000, 1804}, {0x800080, 1805},
    {0x808000, 1806}, {0x808080, 1807}, {0xC0C0C0, 1808}, {0x0000FF, 1809}, {0x00FF00, 1810}, {0x00FFFF, 1811},
    {0xFF0000, 1812}, {0xFF00FF, 1813}, {0xFFFF00, 1814}, {0xFFFFFF, 1815}};

// Pairs of a control's number and its help topic, closed by a pair of zeros. Several controls may
// share one topic.
const DWORD editsimpletext_dialog_help_table[] = {
    246, 6400, 247, 6400, 267, 6410, 1088, 6410, 268, 6411, 1089, 6411, 269, 6412, 1090, 6412, 270, 6413,
    1091, 6413, 271, 6416, 1094, 6416, 272, 6409, 273, 6408, 257, 5099, 1072, 5099, 263, 6401, 248, 6402,
    255, 6402, 258, 6402, 249, 6403, 250, 6404, 251, 6405, 253, 6405, 259, 6405, 252, 6406, 254, 6406,
    260, 6406, 261, 6407, 262, 6407, 244, 6414, 245, 6414, 264, 6414, 241, 6415, 242, 6415, 243, 6415,
    0, 0};

INT_PTR CALLBACK fnEditTextDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* editor = reinterpret_cast<SimpleTextEditorData*>(lParam);
        // Stored before the controls are filled, because setting their contents sends
        // notifications back to this procedure, which finds the editor through this pointer.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (!editor || !editor->record) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        InitEditor(dialog, *editor);
        return TRUE;
    }
    // An owner-drawn combo box sends this before WM_INITDIALOG, when there is no editor data yet.
    if (message == WM_MEASUREITEM)
        return FALSE;
    SimpleTextEditorData* editor = EditorOf(dialog);
    if (!editor || !editor->record)
        return FALSE;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(dialog, *editor, LOWORD(wParam), HIWORD(wParam));
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlID != IDC_SIMPLETEXT_COLOUR)
            return FALSE;
        DrawColourItem(item);
        return TRUE;
    }
    case WM_PAINT:
        PaintFrame(dialog);
        return TRUE;
    case WM_DESTROY:
        // The field lets go of its font before the font goes.
        SendDlgItemMessageW(dialog, IDC_SIMPLETEXT_TEXT, WM_SETFONT, 0, FALSE);
        if (editor->textFieldFont)
            DeleteObject(editor->textFieldFont);
        // Cleared so that the deleted font cannot be used or deleted again through the caller's
        // editor data, which outlives the dialog window.
        editor->textFieldFont = nullptr;
        return TRUE;
    case WM_NOTIFY:
        return FALSE;
    default:
        return AnswerHelpMessage(editor->uiData, message, wParam, lParam, editsimpletext_dialog_help_table);
    }
}
