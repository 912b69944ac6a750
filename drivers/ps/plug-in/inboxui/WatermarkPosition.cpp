/*
 * Edits a watermark's position, offsets and unit, with a live preview. Initialise fills the
 * controls from watermarkScratch; from then on lastVertical and lastHorizontal hold the latest
 * accepted offsets, which typing, spinning, unit changes and the centre button update. Commands
 * other than OK and Cancel, and spin steps, invalidate the preview, whose drawing takes its values
 * from Shown. Accept alone writes the edited fields of the context, so cancelling leaves them and
 * the scratch record untouched.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "PageTools.h"
#include "UiPlugIn.h"
#include "WatermarkPages.h"
#include "WatermarkPreview.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"

namespace {

enum : int {
    kTop = 1221,
    kMiddle = 1222,
    kBottom = 1223,
    kVerticalOffset = 226,
    kVerticalSpin = 227,
    kLeft = 1225,
    kCentre = 1226,
    kRight = 1227,
    kHorizontalOffset = 1053,
    kHorizontalSpin = 1054,
    kInches = 1059,
    kMillimetres = 1060,
    kPreview = 1171,
    kCentreButton = 1230,
};
constexpr UINT kNotDecimal = 83;
constexpr double kInchLimit = 9999.9;
constexpr double kMillimetresPerInch = 25.4;

// The vertical and horizontal buttons of each position code.
constexpr int kCodes[9][2] = {
    {kMiddle, kCentre}, {kBottom, kLeft},  {kTop, kLeft},   {kMiddle, kLeft}, {kBottom, kCentre},
    {kTop, kCentre},    {kBottom, kRight}, {kTop, kRight},  {kMiddle, kRight},
};

std::u16string OneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Digits with at most one point and an optional leading minus.
bool ParseDecimal(const std::u16string& text, double* value)
{
    // Failure leaves *value alone, and SwitchUnits and Step rely on that: they preset it with the
    // last accepted offset and ignore the result.
    size_t at = !text.empty() && text[0] == u'-' ? 1 : 0;
    bool point = false, digit = false;
    std::string plain = at ? "-" : "";
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c == u'.' && !point)
            point = true;
        else if (c >= u'0' && c <= u'9')
            digit = true;
        else
            return false;
        plain += char(c);
    }
    // Refuses empty text, a lone minus and a lone point, while .5 and 5. both pass.
    if (!digit)
        return false;
    *value = std::strtod(plain.c_str(), nullptr);
    return true;
}

bool Millimetres(HWND dialog)
{
    return IsChecked(dialog, kMillimetres) != FALSE;
}

bool WithinLimit(double value, bool millimetres)
{
    // The limit is kept in inches for both units, so in millimetres it is 9999.9 * 25.4 =
    // 253997.46 either side of zero.
    const double inches = millimetres ? value / kMillimetresPerInch : value;
    return std::fabs(inches) <= kInchLimit;
}

double& LastValue(UiPageContext* context, int edit)
{
    return edit == kVerticalOffset ? context->lastVertical : context->lastHorizontal;
}

void ShowOffset(HWND dialog, UiPageContext* context, int edit, double value)
{
    // Recorded before the text is set, so that if the text change calls Typed, the value it falls
    // back on is already the new one.
    LastValue(context, edit) = value;
    SetControlText(dialog, edit, OneDecimal(value));
}

DWORD PositionCode(HWND dialog)
{
    // The nine pairs in kCodes cover each mix of a vertical and a horizontal button, so the 0
    // below serves only when a group has nothing checked.
    for (DWORD code = 0; code < 9; ++code)
        if (IsChecked(dialog, kCodes[code][0]) && IsChecked(dialog, kCodes[code][1]))
            return code;
    return 0;
}

void Redraw(HWND dialog)
{
    // Invalidating the frame makes it ask for painting again, which reaches the dialog as
    // WM_DRAWITEM.
    if (HWND frame = GetDlgItem(dialog, kPreview))
        InvalidateRect(frame, nullptr, TRUE);
}

void Initialise(HWND dialog, UiPageContext* context)
{
    const PlugInWatermark& scratch = context->watermarkScratch;
    // The code indexes kCodes, so a value of 9 or more falls back to the centre.
    const DWORD code = scratch.position < 9 ? scratch.position : 0;
    CheckRadioButton(dialog, kTop, kBottom, kCodes[code][0]);
    CheckRadioButton(dialog, kLeft, kRight, kCodes[code][1]);
    SendDlgItemMessageA(dialog, kVerticalOffset, EM_LIMITTEXT, 10, 0);
    SendDlgItemMessageA(dialog, kHorizontalOffset, EM_LIMITTEXT, 10, 0);
    // The unit button is set before the offsets because Typed measures the limit in the unit it
    // shows. A unit of 1 means inches, while context->millimetres is 1 for millimetres.
    CheckRadioButton(dialog, kInches, kMillimetres, scratch.unit == 1 ? kInches : kMillimetres);
    context->millimetres = scratch.unit == 1 ? 0 : 1;
    ShowOffset(dialog, context, kVerticalOffset, scratch.verticalOffset);
    ShowOffset(dialog, context, kHorizontalOffset, scratch.horizontalOffset);
}

void SwitchUnits(HWND dialog, UiPageContext* context)
{
    const bool millimetres = Millimetres(dialog);
    // A click on the unit already in force must not convert the offsets a second time.
    if (DWORD(millimetres) == context->millimetres)
        return;
    context->millimetres = millimetres ? 1 : 0;
    for (int edit : {kVerticalOffset, kHorizontalOffset}) {
        double value = LastValue(context, edit);
        ParseDecimal(ControlText(dialog, edit), &value);
        // Going to millimetres, 2.0 becomes 50.8, and going back 50.8 becomes 2.0.
        double converted = millimetres ? value * kMillimetresPerInch : value / kMillimetresPerInch;
        // Rounding in the conversion can carry a value at the limit just past it; a tenth towards
        // zero brings it back.
        if (!WithinLimit(converted, millimetres))
            converted += converted > 0 ? -0.1 : 0.1;
        ShowOffset(dialog, context, edit, converted);
    }
}

// Keeps the field and the last value in step on each text change: acceptable text updates the
// value, and other text is replaced by it, so 12.3x returns to 12.3.
void Typed(HWND dialog, UiPageContext* context, int edit)
{
    double value = 0;
    if (ParseDecimal(ControlText(dialog, edit), &value) && WithinLimit(value, Millimetres(dialog)))
        LastValue(context, edit) = value;
    else
        SetControlText(dialog, edit, OneDecimal(LastValue(context, edit)));
}

void Step(HWND dialog, UiPageContext* context, int edit, int delta)
{
    double value = LastValue(context, edit);
    ParseDecimal(ControlText(dialog, edit), &value);
    const bool millimetres = Millimetres(dialog);
    const double step = millimetres ? 1.0 : 0.1;
    // An up-down control's default range reports the up arrow as a negative delta, which therefore
    // raises the value. Only the sign counts: in inches, 1.5 with delta -3 becomes 1.6.
    value += delta < 0 ? step : -step;
    // A step past the limit is dropped, leaving text and value as they are.
    if (WithinLimit(value, millimetres))
        ShowOffset(dialog, context, edit, value);
}

// Both offsets must parse before anything is written, so a refused one leaves the edited fields
// unchanged and the dialog open, with the error shown for its field.
void Accept(HWND dialog, UiPageContext* context)
{
    double vertical = 0, horizontal = 0;
    if (!ParseDecimal(ControlText(dialog, kVerticalOffset), &vertical)) {
        ShowError(dialog, kNotDecimal, kVerticalOffset);
        return;
    }
    if (!ParseDecimal(ControlText(dialog, kHorizontalOffset), &horizontal)) {
        ShowError(dialog, kNotDecimal, kHorizontalOffset);
        return;
    }
    context->editedVertical = vertical;
    context->editedHorizontal = horizontal;
    // Same coding as the record's unit, 1 for inches and 0 for millimetres, and the reverse of
    // context->millimetres.
    context->editedUnits = Millimetres(dialog) ? 0 : 1;
    context->editedPosition = PositionCode(dialog);
    EndDialog(dialog, IDOK);
}

// The values the dialog shows, over the copy of the definition it was given.
PlugInWatermark Shown(HWND dialog, UiPageContext* context)
{
    // Works on a copy, so drawing the preview never alters the scratch record.
    PlugInWatermark record = context->watermarkScratch;
    record.verticalOffset = context->lastVertical;
    record.horizontalOffset = context->lastHorizontal;
    record.unit = Millimetres(dialog) ? 0 : 1;
    record.position = PositionCode(dialog);
    return record;
}

INT_PTR Command(HWND dialog, UiPageContext* context, int id, int code)
{
    switch (id) {
    case kInches:
    case kMillimetres: SwitchUnits(dialog, context); break;
    case kCentreButton:
        // Zero offsets with the middle and centre buttons amount to position code 0.
        ShowOffset(dialog, context, kVerticalOffset, 0.0);
        ShowOffset(dialog, context, kHorizontalOffset, 0.0);
        CheckRadioButton(dialog, kTop, kBottom, kMiddle);
        CheckRadioButton(dialog, kLeft, kRight, kCentre);
        break;
    case kVerticalOffset:
    case kHorizontalOffset:
        if (code == EN_UPDATE || code == EN_CHANGE)
            Typed(dialog, context, id);
        break;
    // Returns at once, since the dialog is closing or showing an error and the preview has not
    // changed.
    case IDOK: Accept(dialog, context); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: break;
    }
    Redraw(dialog);
    return TRUE;
}

}

INT_PTR CALLBACK WatermarkPositionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* context = reinterpret_cast<UiPageContext*>(lParam);
        if (context && !context->params)
            context = nullptr;
        // Stored before Initialise, whose changes to the controls can send WM_COMMAND back to this
        // procedure, where the context is needed.
        StoreContext(dialog, context);
        if (context)
            Initialise(dialog, context);
        return TRUE;
    }
    UiPageContext* context = StoredContext(dialog);
    if (!context)
        return FALSE;
    switch (message) {
    case WM_COMMAND: return Command(dialog, context, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS || (header->idFrom != kVerticalSpin && header->idFrom != kHorizontalSpin))
            return FALSE;
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        // Each spin control is matched to its edit field here, and the field's text, not the
        // control's position, is what gets stepped.
        Step(dialog, context, header->idFrom == kVerticalSpin ? kVerticalOffset : kHorizontalOffset, step->iDelta);
        Redraw(dialog);
        // The offsets are reals: the control's own integer position stays.
        AnswerNotice(dialog, TRUE);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == kPreview)
            DrawWatermarkPreview(UiModuleHandle(), item->hDC, item->rcItem, Shown(dialog, context),
                                 context->params->hPrinter);
        return TRUE;
    }
    default: return FALSE;
    }
}
