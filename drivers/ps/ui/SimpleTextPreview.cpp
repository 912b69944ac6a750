#include "SimpleTextPreview.h"

#include <algorithm>
#include <climits>
#include <string>

#include "PsForms.h"
#include "SpinControl.h"
#include "platform/ui/Dialog.h"

namespace {

// sin(d) * 10000 for d = 0 to 90, rounded.
const SHORT kSine[91] = {
    0,    175,  349,  523,  698,  872,  1045, 1219, 1392, 1564, 1736, 1908, 2079, 2250, 2419, 2588,
    2756, 2924, 3090, 3256, 3420, 3584, 3746, 3907, 4067, 4226, 4384, 4540, 4695, 4848, 5000, 5150,
    5299, 5446, 5592, 5736, 5878, 6018, 6157, 6293, 6428, 6561, 6691, 6820, 6947, 7071, 7193, 7314,
    7431, 7547, 7660, 7771, 7880, 7986, 8090, 8192, 8290, 8387, 8480, 8572, 8660, 8746, 8829, 8910,
    8988, 9063, 9135, 9205, 9272, 9336, 9397, 9455, 9511, 9563, 9613, 9659, 9703, 9744, 9781, 9816,
    9848, 9877, 9903, 9925, 9945, 9962, 9976, 9986, 9994, 9998, 10000};

constexpr LONG kTrigUnit = 10000;
constexpr LONG kScaleUnit = 1000;
constexpr LONG kMicronsPerInch = 25400;
constexpr LONG kFrameMargin = 20;       // the page shown inside its frame
constexpr int kTypedTextChars = 256;
constexpr LONG kSmallestHeight = -3;    // a text smaller than this would be a dot

// What a stored record can hold is bounded where it is drawn: three digits
// of points, the four styles, and a font no taller than a screen coordinate
// reaches.
constexpr LONG kLargestSize = 9990;
constexpr LONG kLargestStyle = 3;
constexpr LONG kLargestFontPixels = 32767;

SimpleTextEditorData* EditorDataOf(HWND window)
{
    return reinterpret_cast<SimpleTextEditorData*>(GetWindowLongPtrA(window, SIMPLETEXT_EDITOR_DATA));
}

// The page's paper in thousandths of a millimetre as the printer will print
// it; zero when it has none. A copy is checked: looking at the page must not
// rewrite the editor's DEVMODE.
SIZE PaperSize(const SimpleTextEditorData& data)
{
    SIZE size{0, 0};
    if (!data.devMode || !data.uiData)
        return size;
    PSDEVMODE devMode = *data.devMode;
    FORMCHECK form{};
    if (ValidateDevModeForm(data.uiData->printer, &devMode, &form, data.uiData->ppd) == FORM_CHECK_NONE)
        return size;
    size.cx = std::max<LONG>(0, form.form.Size.cx);
    size.cy = std::max<LONG>(0, form.form.Size.cy);
    return size;
}

// Portrait shows a tall page, landscape a wide one, any other orientation
// the paper's own shape.
bool ShowsTall(const SimpleTextEditorData& data, SIZE paper)
{
    switch (data.devMode->dm.dmOrientation) {
    case DMORIENT_PORTRAIT: return true;
    case DMORIENT_LANDSCAPE: return false;
    default: return paper.cy >= paper.cx;
    }
}

// The paper's width and height as the preview shows it.
SIZE ShownPaper(const SimpleTextEditorData& data, SIZE paper)
{
    const LONG longSide = std::max(paper.cx, paper.cy);
    const LONG shortSide = std::min(paper.cx, paper.cy);
    return ShowsTall(data, paper) ? SIZE{shortSide, longSide} : SIZE{longSide, shortSide};
}

void FitToPaper(HWND window)
{
    SimpleTextEditorData* data = EditorDataOf(window);
    HWND dialog = GetParent(window);
    HWND frame = GetDlgItem(dialog, IDC_SIMPLETEXT_FRAME);
    if (!data || !frame)
        return;
    const SIZE paper = PaperSize(*data);
    const long long longSide = std::max(paper.cx, paper.cy);
    const long long shortSide = std::min(paper.cx, paper.cy);
    if (longSide <= 0)
        return;   // a paper of no size has no shape to take
    RECT bounds{}, origin{};
    GetWindowRect(frame, &bounds);
    GetWindowRect(dialog, &origin);
    const long long frameWidth = (long long)bounds.right - bounds.left;
    const long long frameHeight = (long long)bounds.bottom - bounds.top;
    long long width = frameWidth - kFrameMargin;
    long long height = frameHeight - kFrameMargin;
    if (ShowsTall(*data, paper))
        width = frameWidth * shortSide / longSide - kFrameMargin;
    else
        height = frameHeight * shortSide / longSide - kFrameMargin;
    width = std::max(0LL, width);
    height = std::max(0LL, height);
    const long long left = (long long)bounds.left - origin.left + (frameWidth - width) / 2;
    const long long top = (long long)bounds.top - origin.top + (frameHeight - height) / 2;
    MoveWindow(window, int(left), int(top), int(width), int(height), TRUE);
}

// The record's text up to its terminator or the end of its field.
std::u16string RecordText(const SimpleTextRecord& record)
{
    const WCHAR* end = std::find(record.text, record.text + SIMPLETEXT_TEXT_CHARS, u'\0');
    return std::u16string(record.text, end);
}

// The record's font as the preview's working font description.
void TakeRecordFont(LOGFONTW& font, const SimpleTextRecord& record)
{
    const WCHAR* faceEnd = std::find(record.faceName, record.faceName + SIMPLETEXT_TEXT_CHARS, u'\0');
    const size_t faceChars = std::min<size_t>(faceEnd - record.faceName, LF_FACESIZE - 1);
    std::copy(record.faceName, record.faceName + faceChars, font.lfFaceName);
    std::fill(font.lfFaceName + faceChars, font.lfFaceName + LF_FACESIZE, u'\0');
    font.lfHeight = -(std::clamp<LONG>(record.size, 0, kLargestSize) * 96 / 720);
    font.lfCharSet = BYTE(record.charSet);
    font.lfStrikeOut = record.strikeOut ? 1 : 0;
    font.lfUnderline = record.underline ? 1 : 0;
    font.lfEscapement = record.angle % 360 * 10;
    const LONG style = std::clamp<LONG>(record.style, 0, kLargestStyle);
    font.lfWeight = style < 2 ? FW_NORMAL : FW_BOLD;
    font.lfItalic = style & 1;
}

// value × pixels per inch × scale / 1000 / divisor toward zero; the stored
// offset and the window's size are anyone's, so the product is kept wide.
long long OffsetPixels(LONG value, int pixelsPerInch, long long scale, LONG divisor)
{
    const long double pixels = (long double)value * pixelsPerInch * scale / kScaleUnit / divisor;
    return (long long)std::clamp<long double>(pixels, INT_MIN, INT_MAX);
}

void DrawPreview(HWND window, HDC dc)
{
    SimpleTextEditorData* data = EditorDataOf(window);
    if (!data || !data->record)
        return;
    const SimpleTextRecord& record = *data->record;
    HWND dialog = GetParent(window);
    WCHAR typed[kTypedTextChars + 1] = {};
    GetDlgItemTextW(dialog, IDC_SIMPLETEXT_TEXT, typed, kTypedTextChars + 1);
    const std::u16string text = typed[0] ? std::u16string(typed) : RecordText(record);

    RECT client{};
    GetClientRect(window, &client);
    const SIZE paper = ShownPaper(*data, PaperSize(*data));
    const int pixelsX = GetDeviceCaps(dc, LOGPIXELSX);
    const int pixelsY = GetDeviceCaps(dc, LOGPIXELSY);
    const long long paperPixelsX = (long long)paper.cx * pixelsX / kMicronsPerInch;
    const long long paperPixelsY = (long long)paper.cy * pixelsY / kMicronsPerInch;
    if (paperPixelsX <= 0 || paperPixelsY <= 0 || client.right <= 0 || client.bottom <= 0)
        return;   // nothing to scale from or to: the background alone
    const long long scaleX = client.right * (long long)kScaleUnit / paperPixelsX;
    const long long scaleY = client.bottom * (long long)kScaleUnit / paperPixelsY;

    LOGFONTW& font = data->font;
    if (typed[0])
        TakeRecordFont(font, record);
    // The angle being typed, while it is a number.
    HWND angleField = GetDlgItem(dialog, IDC_SIMPLETEXT_ANGLE);
    const LONG angle = angleField ? LONG(SendMessageW(angleField, HLVSCROLL_GET_VALUE, 0, 0)) : SPIN_INVALID;
    if (angle != SPIN_INVALID)
        font.lfEscapement = angle % 360 * 10;

    LOGFONTW shown = font;
    long long height = (long long)font.lfHeight * scaleY / kScaleUnit;
    if (height > kSmallestHeight)
        height = kSmallestHeight;
    shown.lfHeight = LONG(std::clamp<long long>(height, -kLargestFontPixels, kLargestFontPixels));
    shown.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    HFONT created = CreateFontIndirectW(&shown);
    HGDIOBJ oldFont = SelectObject(dc, created);

    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    const LONG degrees = shown.lfEscapement / 10;
    const long long cosine = RCos(degrees), sine = RSin(degrees);
    long long x = (client.right - extent.cy * sine / kTrigUnit - extent.cx * cosine / kTrigUnit) / 2;
    long long y = (client.bottom + extent.cx * sine / kTrigUnit - extent.cy * cosine / kTrigUnit) / 2;
    if (record.positioned) {
        const LONG divisor = record.units ? 254 : 10;   // tenths of a millimetre or of an inch
        x += OffsetPixels(record.x, pixelsX, scaleX, divisor);
        y -= OffsetPixels(record.y, pixelsY, scaleY, divisor);
    }
    const int left = int(std::clamp<long long>(x, INT_MIN, INT_MAX));
    const int top = int(std::clamp<long long>(y, INT_MIN, INT_MAX));

    if (record.outline) {
        FillRect(dc, &client, HBRUSH(GetStockObject(WHITE_BRUSH)));
        HPEN pen = CreatePen(PS_SOLID, 1, LightenedColor(record.color, 100));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        SetBkMode(dc, TRANSPARENT);
        BeginPath(dc);
        TextOutW(dc, left, top, text.c_str(), int(text.size()));
        EndPath(dc);
        StrokePath(dc);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        SetBkMode(dc, OPAQUE);
        SetTextColor(dc, LightenedColor(record.color, record.intensity));
        ExtTextOutW(dc, left, top, ETO_CLIPPED, &client, text.c_str(), UINT(text.size()), nullptr);
    }
    SelectObject(dc, oldFont);
    DeleteObject(created);
}

} // namespace

LONG RSin(LONG degrees)
{
    // The magnitude unsigned: LONG_MIN has no LONG magnitude.
    const ULONG magnitude = degrees < 0 ? 0UL - ULONG(degrees) : ULONG(degrees);
    LONG angle = LONG(magnitude % 360);
    const bool secondHalf = angle > 180;
    if (secondHalf)
        angle -= 180;
    if (angle > 90)
        angle = 180 - angle;
    const LONG sine = kSine[angle];
    return secondHalf != (degrees < 0) ? -sine : sine;
}

LONG RCos(LONG degrees)
{
    // A whole turn less first, so that the quarter turn added cannot overflow.
    return RSin(degrees % 360 + 90);
}

COLORREF LightenedColor(COLORREF color, LONG intensity)
{
    const LONG percent = std::clamp<LONG>(intensity, 0, 100);
    auto lighten = [percent](BYTE component) { return BYTE(255 - (255 - component) * percent / 100); };
    return RGB(lighten(GetRValue(color)), lighten(GetGValue(color)), lighten(GetBValue(color)));
}

LRESULT CALLBACK HallvikSimpleTextControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SIMPLETEXT_ATTACH:
        SetWindowLongPtrA(window, SIMPLETEXT_EDITOR_DATA, lParam);
        return 0;
    case SIMPLETEXT_RESIZE:
        FitToPaper(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc) {
            DrawPreview(window, dc);
            EndPaint(window, &paint);
        }
        return 0;
    }
    case WM_DESTROY:
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
