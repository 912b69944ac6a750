// Stands in for GDI's device contexts, objects and state (see
// platform/gdi/WinGdi.h for where it differs from Windows).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/gdi/PrinterDC.h"
#include "platform/gdi/internal/Drawing.h"
#include "platform/gdi/internal/DeviceContext.h"
#include "platform/gdi/internal/PrinterDriver.h"
#include "platform/gdi/internal/Snapshot.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Process.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"

namespace {

// The stock bitmap a memory DC starts with, Windows' DEFAULT_BITMAP.
const int kDefaultBitmap = 21;
// The brushes of the system colours stand with the stock objects, from here
// on; COLOR_MENUBAR is the last of Windows' system colours.
const int kSysColorBrushes = 0x100;
const int kLastSysColor = 30;

struct GdiTable {
    std::recursive_mutex lock;
    std::map<HGDIOBJ, std::shared_ptr<TGdiObject>> objects;
    std::map<HDC, QvDC*> contexts;
    std::map<int, HGDIOBJ> stock;
    UINT_PTR next = 0x1000;
};

GdiTable& Table()
{
    static GdiTable* table = new GdiTable;
    return *table;
}

// Handles are numbers of their own, so that an HBITMAP of the resources and
// one of GDI never meet.
HGDIOBJ Add(std::shared_ptr<TGdiObject> object)
{
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(table.next);
    table.next += 4;
    table.objects[handle] = std::move(object);
    return handle;
}

std::shared_ptr<TGdiObject> MakePen(UINT style, int width, COLORREF color)
{
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Pen;
    object->pen = LOGPEN{style, POINT{width, 0}, color};
    return object;
}

std::shared_ptr<TGdiObject> MakeBrush(UINT style, COLORREF color)
{
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Brush;
    object->brush = LOGBRUSH{style, color, 0};
    return object;
}

// The 20 static colours of a palette display, first ten and last ten.
std::shared_ptr<TGdiObject> MakeDefaultPalette()
{
    static const BYTE kColors[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
    };
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Palette;
    for (const BYTE* color : kColors)
        object->entries.push_back(PALETTEENTRY{color[0], color[1], color[2], 0});
    return object;
}

std::shared_ptr<TGdiObject> MakeFont(const LOGFONTA& font)
{
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Font;
    object->font = font;
    return object;
}

LOGFONTA InterfaceFont()
{
    LOGFONTA font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strcpy(font.lfFaceName, "MS Shell Dlg");
    return font;
}

std::shared_ptr<TGdiObject> MakeStock(int index)
{
    switch (index) {
    case WHITE_BRUSH: return MakeBrush(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return MakeBrush(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return MakeBrush(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return MakeBrush(BS_NULL, 0);
    case WHITE_PEN: return MakePen(PS_SOLID, 0, RGB(255, 255, 255));
    case BLACK_PEN: return MakePen(PS_SOLID, 0, RGB(0, 0, 0));
    case NULL_PEN: return MakePen(PS_NULL, 0, 0);
    case DEFAULT_PALETTE: return MakeDefaultPalette();
    case kDefaultBitmap: {
        auto object = std::make_shared<TGdiObject>();
        object->kind = TGdiKind::Bitmap;
        object->bitmap = SIZE{1, 1};
        object->image = QvNewBitmap(1, 1, 1);
        return object;
    }
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        LOGFONTA font = InterfaceFont();
        if (index == SYSTEM_FONT) {
            font.lfHeight = 16;
            font.lfWeight = FW_BOLD;
            std::strcpy(font.lfFaceName, "System");
        }
        return MakeFont(font);
    }
    default:
        if (index >= kSysColorBrushes && index <= kSysColorBrushes + kLastSysColor)
            return MakeBrush(BS_SOLID, GetSysColor(index - kSysColorBrushes));
        return nullptr;
    }
}

struct PaperSize {
    short code;
    int width;    // tenths of a millimetre
    int height;
};
const PaperSize kPapers[] = {
    {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}, {DMPAPER_A3, 2970, 4200},
    {DMPAPER_A4, 2100, 2970},     {DMPAPER_A5, 1480, 2100},
};

template <typename Field>
bool Has(const std::vector<BYTE>& bytes, size_t offset, Field& value)
{
    if (bytes.size() < offset + sizeof(Field))
        return false;
    std::memcpy(&value, bytes.data() + offset, sizeof(Field));
    return true;
}

} // namespace

std::shared_ptr<TGdiObject> QvGdiObject(HGDIOBJ handle)
{
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    auto found = table.objects.find(handle);
    return found == table.objects.end() ? nullptr : found->second;
}

HGDIOBJ QvStockObject(int index)
{
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    auto found = table.stock.find(index);
    if (found != table.stock.end())
        return found->second;
    std::shared_ptr<TGdiObject> object = MakeStock(index);
    if (!object)
        return NULL;
    object->stock = true;
    HGDIOBJ handle = Add(object);
    table.stock[index] = handle;
    return handle;
}

HGDIOBJ QvAddObject(std::shared_ptr<TGdiObject> object)
{
    return Add(std::move(object));
}

std::vector<PALETTEENTRY> QvPaletteOf(const QvDC& dc)
{
    std::shared_ptr<TGdiObject> object = QvGdiObject(dc.state.palette);
    return object ? object->entries : std::vector<PALETTEENTRY>();
}

HBITMAP QvAddBitmap(std::shared_ptr<TGdiBitmap> image)
{
    if (!image)
        return NULL;
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Bitmap;
    object->bitmap = SIZE{image->width, image->height};
    object->image = std::move(image);
    return HBITMAP(Add(object));
}

std::shared_ptr<TGdiBitmap> QvSurfaceOf(const QvDC& dc)
{
    if (dc.kind != TDcKind::Memory || dc.state.bitmap == QvStockObject(kDefaultBitmap))
        return nullptr;
    std::shared_ptr<TGdiObject> object = QvGdiObject(dc.state.bitmap);
    return object ? object->image : nullptr;
}

TDeviceProfile QvScreenProfile()
{
    return TDeviceProfile{};
}

bool QvIsWideDevMode(const std::vector<BYTE>& devMode)
{
    // The wide form's dmSize lies where the 8-bit one has dmCollate, which
    // is never as large; an older wide form is shorter than today's.
    WORD size = 0;
    return Has(devMode, offsetof(DEVMODEW, dmSize), size) && size >= kWideDevModeRead && size <= sizeof(DEVMODEW);
}

TDeviceProfile QvPrinterProfile(const std::vector<BYTE>& devMode)
{
    TDeviceProfile profile;
    profile.technology = DT_RASPRINTER;
    profile.bitsPixel = 24;
    profile.dpiX = profile.dpiY = 600;
    // Offsets of the fields in the 8-bit DEVMODE; the wide one has its name
    // in twice the bytes.
    DWORD fields = 0;
    const size_t shift = QvIsWideDevMode(devMode) ? CCHDEVICENAME : 0;
    Has(devMode, shift + offsetof(DEVMODEA, dmFields), fields);
    short quality = 0, yResolution = 0, paper = DMPAPER_A4, orientation = DMORIENT_PORTRAIT, length = 0, width = 0;
    if (Has(devMode, shift + offsetof(DEVMODEA, dmPrintQuality), quality) && quality > 0)
        profile.dpiX = profile.dpiY = quality;
    if (Has(devMode, shift + offsetof(DEVMODEA, dmYResolution), yResolution) && yResolution > 0 && quality > 0)
        profile.dpiY = yResolution;
    Has(devMode, shift + offsetof(DEVMODEA, dmPaperSize), paper);
    Has(devMode, shift + offsetof(DEVMODEA, dmOrientation), orientation);
    Has(devMode, shift + offsetof(DEVMODEA, dmPaperLength), length);
    Has(devMode, shift + offsetof(DEVMODEA, dmPaperWidth), width);
    int paperWidth = 2100, paperHeight = 2970;
    for (const PaperSize& known : kPapers)
        if (known.code == paper) {
            paperWidth = known.width;
            paperHeight = known.height;
        }
    if ((fields & DM_PAPERLENGTH) && (fields & DM_PAPERWIDTH) && length > 0 && width > 0) {
        paperWidth = width;
        paperHeight = length;
    }
    if (orientation == DMORIENT_LANDSCAPE)
        std::swap(paperWidth, paperHeight);
    // A paper of a few tenths of a millimetre is still one dot.
    profile.physicalWidth = std::max(1, int(std::lround(paperWidth * profile.dpiX / 254.0)));
    profile.physicalHeight = std::max(1, int(std::lround(paperHeight * profile.dpiY / 254.0)));
    // Margins of a sixth of an inch, less on paper too small for them.
    profile.offsetX = std::min(profile.dpiX / 6, profile.physicalWidth / 4);
    profile.offsetY = std::min(profile.dpiY / 6, profile.physicalHeight / 4);
    profile.printableWidth = profile.physicalWidth - 2 * profile.offsetX;
    profile.printableHeight = profile.physicalHeight - 2 * profile.offsetY;
    return profile;
}

CDcLock::CDcLock(HDC dc) : m_guard(Table().lock)
{
    auto found = Table().contexts.find(dc);
    if (found != Table().contexts.end())
        m_dc = found->second;
}

namespace {

void Select(TGdiState& state, HGDIOBJ handle, const TGdiObject& object)
{
    switch (object.kind) {
    case TGdiKind::Pen: state.pen = handle; state.penInfo = object.pen; break;
    case TGdiKind::Brush: state.brush = handle; state.brushInfo = object.brush; break;
    case TGdiKind::Font: state.font = handle; state.fontInfo = object.font; break;
    case TGdiKind::Bitmap: state.bitmap = handle; break;
    case TGdiKind::Palette: state.palette = handle; break;
    case TGdiKind::Region: break;
    }
}

// Selections count per DC state, so that a saved state keeps its objects alive
// and out of DeleteObject's reach.
void Hold(const TGdiState& state, int delta)
{
    for (HGDIOBJ handle : {state.pen, state.brush, state.font, state.bitmap, state.palette})
        if (std::shared_ptr<TGdiObject> object = QvGdiObject(handle))
            object->selections += delta;
}

void InitState(QvDC& dc)
{
    dc.state = TGdiState();
    Select(dc.state, QvStockObject(BLACK_PEN), *QvGdiObject(QvStockObject(BLACK_PEN)));
    Select(dc.state, QvStockObject(WHITE_BRUSH), *QvGdiObject(QvStockObject(WHITE_BRUSH)));
    Select(dc.state, QvStockObject(SYSTEM_FONT), *QvGdiObject(QvStockObject(SYSTEM_FONT)));
    Select(dc.state, QvStockObject(DEFAULT_PALETTE), *QvGdiObject(QvStockObject(DEFAULT_PALETTE)));
    Hold(dc.state, 1);
}

double UnitsPerInch(int mode)
{
    switch (mode) {
    case MM_LOMETRIC: return 254.0;
    case MM_HIMETRIC: return 2540.0;
    case MM_LOENGLISH: return 100.0;
    case MM_HIENGLISH: return 1000.0;
    case MM_TWIPS: return 1440.0;
    default: return 0;
    }
}

double Scale(const QvDC& dc, bool vertical)
{
    const double perInch = UnitsPerInch(dc.state.mapMode);
    if (perInch == 0)
        return 1.0;
    return (vertical ? dc.profile.dpiY : dc.profile.dpiX) / perInch;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{0, 0, 0, 0};
    return r;
}

bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

long long Area(const RECT& r)
{
    return IsEmpty(r) ? 0 : (long long)(r.right - r.left) * (r.bottom - r.top);
}

void Shift(TDevicePoint& point, const TDevicePoint& by)
{
    point.x += by.x;
    point.y += by.y;
}

void Shift(RECT& rect, const TDevicePoint& by)
{
    rect.left += LONG(by.x);
    rect.right += LONG(by.x);
    rect.top += LONG(by.y);
    rect.bottom += LONG(by.y);
}

// The snapshot that the window or one of its ancestors is being painted into.
bool SnapshotOf(HWND window, TSnapshotTarget& target)
{
    for (HWND at = window; at; at = GetParent(at))
        if (QvSnapshotTargetOf(at, target))
            return true;
    return false;
}

// The window is asked about before the DCs' lock is taken: its procedure may
// be painting meanwhile, with the window's own lock held.
HDC MakeWindowDC(HWND window)
{
    RECT client{};
    if (window && !GetClientRect(window, &client)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    auto dc = std::make_unique<QvDC>();
    dc->kind = window ? TDcKind::Window : TDcKind::Display;
    dc->profile = QvScreenProfile();
    dc->window = window;
    dc->windowClient = client;
    if (window) {
        dc->state.clipped = true;
        dc->state.clip = client;
        TSnapshotTarget target;
        if (SnapshotOf(window, target)) {
            RECT rootRect{}, rect{};
            GetWindowRect(target.root, &rootRect);
            GetWindowRect(window, &rect);
            dc->target = target.dc;
            dc->surfaceOrigin = TDevicePoint{target.origin.x + double(rect.left - rootRect.left),
                                             target.origin.y + double(rect.top - rootRect.top)};
        }
    }
    return QvNewDC(std::move(dc));
}

} // namespace

namespace {

// Numbered from the objects' count, so that a DC is never taken for an
// object; a printer DC has its number before its driver sees it.
void NumberDC(QvDC& dc)
{
    if (dc.handle)
        return;
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    dc.handle = reinterpret_cast<HDC>(table.next);
    table.next += 4;
}

} // namespace

HDC QvNewDC(std::unique_ptr<QvDC> dc)
{
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    QvDC* handle = dc.release();
    // The objects a DC starts with; the clip of a window DC stays.
    const bool clipped = handle->state.clipped;
    const RECT clip = handle->state.clip;
    InitState(*handle);
    if (handle->kind == TDcKind::Memory) {
        const HGDIOBJ bitmap = QvStockObject(kDefaultBitmap);
        Select(handle->state, bitmap, *QvGdiObject(bitmap));
        QvGdiObject(bitmap)->selections++;
    }
    handle->state.clipped = clipped;
    handle->state.clip = clip;
    NumberDC(*handle);
    table.contexts[handle->handle] = handle;
    return handle->handle;
}

void QvResetDCState(QvDC& dc)
{
    Hold(dc.state, -1);
    for (const TGdiState& saved : dc.saved)
        Hold(saved, -1);
    dc.saved.clear();
    InitState(dc);
}

HDC QvCreatePrinterDC(const std::string& printer, const std::vector<BYTE>& devMode)
{
    auto dc = std::make_unique<QvDC>();
    dc->kind = TDcKind::Printer;
    dc->printer = printer;
    dc->devMode = devMode;
    dc->profile = QvPrinterProfile(devMode);
    dc->surfaceOrigin = TDevicePoint{double(dc->profile.offsetX), double(dc->profile.offsetY)};
    NumberDC(*dc);
    if (!QvAttachPrinterDriver(*dc))
        return NULL;
    HDC made = QvNewDC(std::move(dc));
    {
        CDcLock locked(made);
        if (!locked || QvPrinterDriverCreated(*locked))
            return made;
    }
    // The user-interface module refused the DC once it was made.
    const DWORD error = GetLastError();
    DeleteDC(made);
    SetLastError(error);
    return NULL;
}

namespace {

template <typename DevMode>
std::vector<BYTE> DevModeBytes(const DevMode* devMode)
{
    std::vector<BYTE> bytes;
    if (devMode) {
        const BYTE* begin = reinterpret_cast<const BYTE*>(devMode);
        // The record says how long it is, its private part included.
        const size_t size = std::max<size_t>(devMode->dmSize, offsetof(DevMode, dmSize) + sizeof(WORD));
        bytes.assign(begin, begin + std::min<size_t>(size + devMode->dmDriverExtra, 0x10000));
    }
    return bytes;
}

} // namespace

std::vector<BYTE> QvDevModeBytes(const DEVMODEA* devMode)
{
    return DevModeBytes(devMode);
}

std::vector<BYTE> QvDevModeBytes(const DEVMODEW* devMode)
{
    return DevModeBytes(devMode);
}

TDevicePoint QvToDevice(const QvDC& dc, double x, double y)
{
    const double sx = Scale(dc, false), sy = Scale(dc, true);
    // The metric and English modes have y growing upwards.
    return TDevicePoint{x * sx, dc.state.mapMode == MM_TEXT ? y : -y * sy};
}

RECT QvToDeviceRect(const QvDC& dc, const RECT& logical)
{
    const TDevicePoint a = QvToDevice(dc, logical.left, logical.top);
    const TDevicePoint b = QvToDevice(dc, logical.right, logical.bottom);
    return RECT{LONG(std::lround(std::min(a.x, b.x))), LONG(std::lround(std::min(a.y, b.y))),
                LONG(std::lround(std::max(a.x, b.x))), LONG(std::lround(std::max(a.y, b.y)))};
}

double QvLengthToDevice(const QvDC& dc, double length, bool vertical)
{
    return length * Scale(dc, vertical);
}

double QvLengthToLogical(const QvDC& dc, double length, bool vertical)
{
    return length / Scale(dc, vertical);
}

void QvRecord(QvDC& dc, TGdiRecord record)
{
    record.clipped = dc.state.clipped;
    record.clip = dc.state.clip;
    const TDevicePoint by = dc.surfaceOrigin;
    for (TDevicePoint& point : record.points)
        Shift(point, by);
    Shift(record.origin, by);
    Shift(record.rect, by);
    Shift(record.clip, by);
    if (dc.target) {
        CDcLock target(dc.target);
        if (target) {
            target->records.push_back(std::move(record));
            return;
        }
    }
    dc.records.push_back(std::move(record));
    std::shared_ptr<TGdiBitmap> surface = QvSurfaceOf(dc);
    if (!surface)
        return;
    // A path is drawn whole when it is stroked or filled.
    const TGdiRecord& added = dc.records.back();
    size_t begin = dc.records.size() - 1;
    if (added.inPath || added.op == TGdiRecord::PathBegin || added.op == TGdiRecord::PathEnd ||
        added.op == TGdiRecord::Mark)
        return;
    if (added.op == TGdiRecord::PathStroke || added.op == TGdiRecord::PathFill ||
        added.op == TGdiRecord::PathStrokeFill)
        while (begin > 0 && dc.records[begin].op != TGdiRecord::PathBegin)
            --begin;
    IGdiDrawing* drawing = QvGdiDrawing();
    if (!drawing)
        return;
    QvBitmapRead(*surface);
    drawing->Paint(dc.records, begin, dc.records.size(), surface->pixels.data(), surface->width, surface->height);
    QvBitmapChanged(*surface);
}

std::string QvDescribeColor(COLORREF color)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

std::string QvDescribePen(const LOGPEN& pen)
{
    static const char* const kStyles[] = {"PS_SOLID", "PS_DASH", "PS_DOT", "PS_DASHDOT", "PS_DASHDOTDOT",
                                          "PS_NULL",  "PS_INSIDEFRAME"};
    const UINT style = pen.lopnStyle & PS_STYLE_MASK;
    std::string text = "pen=";
    text += style <= PS_INSIDEFRAME ? kStyles[style] : std::to_string(style);
    return text + "," + std::to_string(pen.lopnWidth.x) + "," + QvDescribeColor(pen.lopnColor);
}

std::string QvDescribeBrush(const LOGBRUSH& brush)
{
    if (brush.lbStyle == BS_NULL)
        return "brush=BS_NULL";
    return "brush=BS_SOLID," + QvDescribeColor(brush.lbColor);
}

std::string QvDescribeFont(const LOGFONTA& font)
{
    std::string text = "font=\"" + std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)) + "\"," +
                       std::to_string(font.lfHeight) + "," + std::to_string(font.lfWeight);
    if (font.lfItalic)
        text += ",italic";
    if (font.lfUnderline)
        text += ",underline";
    if (font.lfStrikeOut)
        text += ",strikeout";
    if (font.lfEscapement)
        text += ",escapement=" + std::to_string(font.lfEscapement);
    // Every face here is an outline font, so a request for one is met; it
    // is kept to show what the caller asked.
    switch (font.lfOutPrecision) {
    case OUT_DEFAULT_PRECIS: break;
    case OUT_TT_PRECIS: text += ",OUT_TT_PRECIS"; break;
    case OUT_DEVICE_PRECIS: text += ",OUT_DEVICE_PRECIS"; break;
    case OUT_TT_ONLY_PRECIS: text += ",OUT_TT_ONLY_PRECIS"; break;
    default: text += ",precision=" + std::to_string(font.lfOutPrecision); break;
    }
    return text;
}

std::string QvDescribeMapMode(int mode)
{
    static const char* const kModes[] = {"", "MM_TEXT", "MM_LOMETRIC", "MM_HIMETRIC", "MM_LOENGLISH", "MM_HIENGLISH",
                                         "MM_TWIPS"};
    return std::string("map=") + (mode >= MM_TEXT && mode <= MM_TWIPS ? kModes[mode] : "?");
}

std::string QvDescribeTextState(const TGdiState& state)
{
    std::string align;
    const UINT horizontal = state.textAlign & TA_CENTER;
    align = horizontal == TA_CENTER ? "TA_CENTER" : horizontal == TA_RIGHT ? "TA_RIGHT" : "TA_LEFT";
    const UINT vertical = state.textAlign & TA_BASELINE;
    align += vertical == TA_BASELINE ? "|TA_BASELINE" : vertical == TA_BOTTOM ? "|TA_BOTTOM" : "|TA_TOP";
    if (state.textAlign & TA_UPDATECP)
        align += "|TA_UPDATECP";
    return QvDescribeFont(state.fontInfo) + " color=" + QvDescribeColor(state.textColor) +
           (state.bkMode == TRANSPARENT ? " bk=TRANSPARENT" : " bk=OPAQUE," + QvDescribeColor(state.bkColor)) +
           " align=" + align + " " + QvDescribeMapMode(state.mapMode);
}

BOOL QvGetPrinterDC(HDC dc, QvPrinterDC* info)
{
    CDcLock locked(dc);
    if (!locked || !info || locked->kind != TDcKind::Printer)
        return FALSE;
    info->printer = locked->printer;
    info->devMode = locked->devMode;
    return TRUE;
}

std::string QvGdiDisplayList(HDC dc)
{
    CDcLock locked(dc);
    std::string text;
    if (!locked)
        return text;
    for (const TGdiRecord& record : locked->records)
        text += record.line + "\n";
    return text;
}

// ---- device contexts -------------------------------------------------------

namespace {

// Whether a driver name of CreateDC names the printer's driver: "WINSPOOL",
// none, "PS5UI" (the PostScript driver's name of old), or the base name of
// its user-interface file ("KQUIPLUG" for "KQUIPLUG.DLL").
bool NamesPrintersDriver(LPCSTR driver, HANDLE printer)
{
    if (!driver || strcasecmp(driver, "WINSPOOL") == 0 || strcasecmp(driver, "PS5UI") == 0)
        return true;
    DWORD needed = 0;
    GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!needed || !GetPrinterDriverA(printer, nullptr, 2, buffer.data(), needed, &needed))
        return false;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
    std::string file = info->pConfigFile ? info->pConfigFile : "";
    const size_t slash = file.find_last_of("\\/");
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos)
        file.erase(dot);
    return !file.empty() && strcasecmp(driver, file.c_str()) == 0;
}

// CreateDC of either form, its DEVMODE as bytes.
HDC CreateDeviceDC(LPCSTR driver, LPCSTR device, const std::vector<BYTE>& devMode)
{
    if (driver && strcasecmp(driver, "DISPLAY") == 0)
        return MakeWindowDC(NULL);
    if (!device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    HANDLE printer = NULL;
    if (!OpenPrinterA(device, &printer, NULL)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return NULL;
    }
    const bool named = NamesPrintersDriver(driver, printer);
    ClosePrinter(printer);
    if (!named) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    return QvCreatePrinterDC(device, devMode);
}

} // namespace

extern "C" HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA* devMode)
{
    return CreateDeviceDC(driver, device, QvDevModeBytes(devMode));
}

extern "C" HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* devMode)
{
    const std::string driverName = driver ? QvUtf8(driver) : std::string();
    const std::string deviceName = device ? QvUtf8(device) : std::string();
    return CreateDeviceDC(driver ? driverName.c_str() : nullptr, device ? deviceName.c_str() : nullptr,
                          QvDevModeBytes(devMode));
}

extern "C" HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode)
{
    return CreateDCA(driver, device, output, devMode);
}

extern "C" HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode)
{
    return CreateDCW(driver, device, output, devMode);
}

extern "C" HDC WINAPI CreateCompatibleDC(HDC dc)
{
    auto memory = std::make_unique<QvDC>();
    memory->kind = TDcKind::Memory;
    if (dc) {
        CDcLock from(dc);
        if (!from)
            return NULL;
        memory->profile = from->profile;
    }
    memory->profile.physicalWidth = memory->profile.physicalHeight = 1;
    memory->profile.printableWidth = memory->profile.printableHeight = 1;
    memory->profile.offsetX = memory->profile.offsetY = 0;
    return QvNewDC(std::move(memory));
}

extern "C" BOOL WINAPI DeleteDC(HDC dc)
{
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    auto found = table.contexts.find(dc);
    if (found == table.contexts.end())
        return FALSE;
    QvDC* context = found->second;
    if (context->job)
        QvAbortPrintJob(*context);
    QvDetachPrinterDriver(*context);
    Hold(context->state, -1);
    for (const TGdiState& saved : context->saved)
        Hold(saved, -1);
    table.contexts.erase(dc);
    delete context;
    return TRUE;
}

extern "C" HDC WINAPI GetDC(HWND window)
{
    return MakeWindowDC(window);
}

extern "C" int WINAPI ReleaseDC(HWND, HDC dc)
{
    return DeleteDC(dc) ? 1 : 0;
}

extern "C" HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    if (!paint)
        return NULL;
    std::memset(paint, 0, sizeof *paint);
    RECT update{};
    if (!GetUpdateRect(window, &update, FALSE))
        GetClientRect(window, &update);
    paint->rcPaint = update;
    paint->fErase = TRUE;
    paint->hdc = MakeWindowDC(window);
    if (paint->hdc)
        ValidateRect(window, NULL);
    return paint->hdc;
}

extern "C" BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        DeleteDC(paint->hdc);
    return TRUE;
}

extern "C" int WINAPI GetDeviceCaps(HDC dc, int index)
{
    CDcLock locked(dc);
    if (!locked)
        return 0;
    const TDeviceProfile& p = locked->profile;
    switch (index) {
    case TECHNOLOGY: return p.technology;
    case HORZSIZE: return int(std::lround(p.printableWidth * 25.4 / p.dpiX));
    case VERTSIZE: return int(std::lround(p.printableHeight * 25.4 / p.dpiY));
    case HORZRES: return p.printableWidth;
    case VERTRES: return p.printableHeight;
    case BITSPIXEL: return p.bitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT;
    case LOGPIXELSX: return p.dpiX;
    case LOGPIXELSY: return p.dpiY;
    case PHYSICALWIDTH: return p.technology == DT_RASPRINTER ? p.physicalWidth : 0;
    case PHYSICALHEIGHT: return p.technology == DT_RASPRINTER ? p.physicalHeight : 0;
    case PHYSICALOFFSETX: return p.technology == DT_RASPRINTER ? p.offsetX : 0;
    case PHYSICALOFFSETY: return p.technology == DT_RASPRINTER ? p.offsetY : 0;
    default: return 0;
    }
}

extern "C" int WINAPI SaveDC(HDC dc)
{
    CDcLock locked(dc);
    if (!locked)
        return 0;
    locked->saved.push_back(locked->state);
    Hold(locked->state, 1);
    return int(locked->saved.size());
}

extern "C" BOOL WINAPI RestoreDC(HDC dc, int savedDC)
{
    CDcLock locked(dc);
    if (!locked)
        return FALSE;
    const int count = int(locked->saved.size());
    const int level = savedDC < 0 ? count + 1 + savedDC : savedDC;
    if (level < 1 || level > count)
        return FALSE;
    Hold(locked->state, -1);
    locked->state = locked->saved[size_t(level - 1)];
    for (int i = level; i < count; ++i)
        Hold(locked->saved[size_t(i)], -1);
    locked->saved.resize(size_t(level - 1));
    return TRUE;
}

// ---- objects ---------------------------------------------------------------

extern "C" HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    LOGFONTA copy = *font;
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return HFONT(Add(MakeFont(copy)));
}

extern "C" HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                    DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                    DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = BYTE(italic);
    font.lfUnderline = BYTE(underline);
    font.lfStrikeOut = BYTE(strikeOut);
    font.lfCharSet = BYTE(charSet);
    font.lfOutPrecision = BYTE(outPrecision);
    font.lfClipPrecision = BYTE(clipPrecision);
    font.lfQuality = BYTE(quality);
    font.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face)
        std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

extern "C" HPEN WINAPI CreatePen(int style, int width, COLORREF color)
{
    return HPEN(Add(MakePen(UINT(style), std::max(0, width), color)));
}

extern "C" HPEN WINAPI CreatePenIndirect(const LOGPEN* pen)
{
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : NULL;
}

extern "C" HBRUSH WINAPI CreateSolidBrush(COLORREF color)
{
    return HBRUSH(Add(MakeBrush(BS_SOLID, color)));
}

extern "C" HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
        return NULL;
    return HBRUSH(Add(MakeBrush(brush->lbStyle, brush->lbColor)));
}

extern "C" HBRUSH WINAPI GetSysColorBrush(int index)
{
    if (index < 0 || index > kLastSysColor)
        return NULL;
    HGDIOBJ handle = QvStockObject(kSysColorBrushes + index);
    // The colour of now, should the system's have changed.
    if (std::shared_ptr<TGdiObject> object = QvGdiObject(handle))
        object->brush.lbColor = GetSysColor(index);
    return HBRUSH(handle);
}

extern "C" HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom)
{
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Region;
    RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    object->region = IsEmpty(rect) ? RECT{0, 0, 0, 0} : rect;
    return HRGN(Add(object));
}

extern "C" HRGN WINAPI CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : NULL;
}

extern "C" HGDIOBJ WINAPI GetStockObject(int index)
{
    return index < kSysColorBrushes ? QvStockObject(index) : NULL;
}

extern "C" HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ handle)
{
    CDcLock locked(dc);
    std::shared_ptr<TGdiObject> object = QvGdiObject(handle);
    if (!locked || !object)
        return NULL;
    TGdiState& state = locked->state;
    if (object->kind == TGdiKind::Region) {
        const int kind = SelectClipRgn(dc, HRGN(handle));
        return reinterpret_cast<HGDIOBJ>(INT_PTR(kind));
    }
    HGDIOBJ previous = NULL;
    switch (object->kind) {
    case TGdiKind::Pen: previous = state.pen; break;
    case TGdiKind::Brush: previous = state.brush; break;
    case TGdiKind::Font: previous = state.font; break;
    case TGdiKind::Bitmap:
        if (locked->kind != TDcKind::Memory)
            return NULL;
        previous = state.bitmap;
        locked->profile.physicalWidth = locked->profile.printableWidth = object->bitmap.cx;
        locked->profile.physicalHeight = locked->profile.printableHeight = object->bitmap.cy;
        break;
    // SelectPalette's, as Windows has it.
    case TGdiKind::Palette: return NULL;
    case TGdiKind::Region: break;
    }
    if (std::shared_ptr<TGdiObject> old = QvGdiObject(previous))
        old->selections--;
    object->selections++;
    Select(state, handle, *object);
    return previous;
}

extern "C" BOOL WINAPI DeleteObject(HGDIOBJ handle)
{
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    auto found = table.objects.find(handle);
    if (found == table.objects.end() || found->second->stock || found->second->selections > 0)
        return FALSE;
    table.objects.erase(found);
    return TRUE;
}

extern "C" int WINAPI GetObjectA(HGDIOBJ handle, int size, LPVOID buffer)
{
    std::shared_ptr<TGdiObject> object = QvGdiObject(handle);
    if (!object)
        return 0;
    const void* data = nullptr;
    int length = 0;
    BITMAP bitmap{};
    WORD entryCount = 0;
    switch (object->kind) {
    case TGdiKind::Pen: data = &object->pen; length = sizeof(LOGPEN); break;
    case TGdiKind::Brush: data = &object->brush; length = sizeof(LOGBRUSH); break;
    case TGdiKind::Font: data = &object->font; length = sizeof(LOGFONTA); break;
    case TGdiKind::Bitmap: {
        const TGdiBitmap& image = *object->image;
        bitmap.bmWidth = image.width;
        bitmap.bmHeight = image.height;
        // A DIB section's rows are DWORDs long, a DDB's words.
        const int align = image.dibSection ? 32 : 16;
        bitmap.bmWidthBytes = LONG((image.width * image.bitsPixel + align - 1) / align * (align / 8));
        bitmap.bmPlanes = 1;
        bitmap.bmBitsPixel = WORD(image.bitsPixel);
        bitmap.bmBits = image.dibSection ? image.bits.get() : nullptr;
        data = &bitmap;
        length = sizeof(BITMAP);
        break;
    }
    case TGdiKind::Palette:
        // A palette tells its count of entries.
        entryCount = WORD(object->entries.size());
        data = &entryCount;
        length = sizeof(WORD);
        break;
    case TGdiKind::Region: return 0;
    }
    if (!buffer)
        return length;
    const int copied = std::min(size, length);
    if (copied <= 0)
        return 0;
    std::memcpy(buffer, data, size_t(copied));
    return copied;
}

extern "C" DWORD WINAPI GetGuiResources(HANDLE process, DWORD flags)
{
    if (process != GetCurrentProcess() || flags != GR_GDIOBJECTS)
        return 0;
    GdiTable& table = Table();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    DWORD count = DWORD(table.contexts.size());
    for (const auto& [handle, object] : table.objects)
        if (!object->stock)
            ++count;
    return count;
}

extern "C" DWORD WINAPI GetObjectType(HGDIOBJ handle)
{
    if (std::shared_ptr<TGdiObject> object = QvGdiObject(handle))
        return DWORD(object->kind);
    CDcLock locked(static_cast<HDC>(handle));
    if (locked)
        return locked->kind == TDcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

extern "C" HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type)
{
    CDcLock locked(dc);
    if (!locked)
        return NULL;
    switch (type) {
    case OBJ_PEN: return locked->state.pen;
    case OBJ_BRUSH: return locked->state.brush;
    case OBJ_FONT: return locked->state.font;
    case OBJ_BITMAP: return locked->state.bitmap;
    default: return NULL;
    }
}

extern "C" int WINAPI CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    std::shared_ptr<TGdiObject> to = QvGdiObject(destination);
    std::shared_ptr<TGdiObject> a = QvGdiObject(source1);
    std::shared_ptr<TGdiObject> b = mode == RGN_COPY ? a : QvGdiObject(source2);
    if (!to || !a || !b || to->kind != TGdiKind::Region || a->kind != TGdiKind::Region ||
        b->kind != TGdiKind::Region)
        return ERROR;
    RECT result{};
    switch (mode) {
    case RGN_COPY: result = a->region; break;
    case RGN_AND: result = Intersect(a->region, b->region); break;
    case RGN_OR: {
        if (IsEmpty(a->region) || IsEmpty(b->region)) {
            result = IsEmpty(a->region) ? b->region : a->region;
            break;
        }
        result = RECT{std::min(a->region.left, b->region.left), std::min(a->region.top, b->region.top),
                      std::max(a->region.right, b->region.right), std::max(a->region.bottom, b->region.bottom)};
        // Only a union that is itself a rectangle can be kept.
        if (Area(result) != Area(a->region) + Area(b->region) - Area(Intersect(a->region, b->region)))
            return ERROR;
        break;
    }
    default: return ERROR;
    }
    to->region = result;
    return IsEmpty(result) ? NULLREGION : SIMPLEREGION;
}

extern "C" int WINAPI GetRgnBox(HRGN region, LPRECT rect)
{
    std::shared_ptr<TGdiObject> object = QvGdiObject(region);
    if (!object || object->kind != TGdiKind::Region || !rect)
        return ERROR;
    *rect = object->region;
    return IsEmpty(object->region) ? NULLREGION : SIMPLEREGION;
}

// ---- state -----------------------------------------------------------------

extern "C" int WINAPI SetMapMode(HDC dc, int mode)
{
    CDcLock locked(dc);
    if (!locked || mode < MM_TEXT || mode > MM_TWIPS)
        return 0;
    const int previous = locked->state.mapMode;
    locked->state.mapMode = mode;
    return previous;
}

extern "C" int WINAPI GetMapMode(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.mapMode : 0;
}

extern "C" int WINAPI SetGraphicsMode(HDC dc, int mode)
{
    CDcLock locked(dc);
    if (!locked || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    const int previous = locked->state.graphicsMode;
    locked->state.graphicsMode = mode;
    return previous;
}

extern "C" COLORREF WINAPI SetTextColor(HDC dc, COLORREF color)
{
    CDcLock locked(dc);
    if (!locked)
        return CLR_INVALID;
    std::swap(locked->state.textColor, color);
    return color;
}

extern "C" COLORREF WINAPI GetTextColor(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.textColor : CLR_INVALID;
}

extern "C" COLORREF WINAPI SetBkColor(HDC dc, COLORREF color)
{
    CDcLock locked(dc);
    if (!locked)
        return CLR_INVALID;
    std::swap(locked->state.bkColor, color);
    return color;
}

extern "C" COLORREF WINAPI GetBkColor(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.bkColor : CLR_INVALID;
}

extern "C" int WINAPI SetBkMode(HDC dc, int mode)
{
    CDcLock locked(dc);
    if (!locked || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    std::swap(locked->state.bkMode, mode);
    return mode;
}

extern "C" int WINAPI GetBkMode(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.bkMode : 0;
}

extern "C" UINT WINAPI SetTextAlign(HDC dc, UINT align)
{
    CDcLock locked(dc);
    if (!locked)
        return GDI_ERROR;
    std::swap(locked->state.textAlign, align);
    return align;
}

extern "C" UINT WINAPI GetTextAlign(HDC dc)
{
    CDcLock locked(dc);
    return locked ? locked->state.textAlign : GDI_ERROR;
}

namespace {

// The clip that a window DC starts with: its client area.
RECT BaseClip(const QvDC& dc)
{
    return dc.window ? dc.windowClient : RECT{0, 0, dc.profile.physicalWidth, dc.profile.physicalHeight};
}

int ClipKind(const QvDC& dc)
{
    return dc.state.clipped && IsEmpty(dc.state.clip) ? NULLREGION : SIMPLEREGION;
}

} // namespace

extern "C" int WINAPI SelectClipRgn(HDC dc, HRGN region)
{
    CDcLock locked(dc);
    if (!locked)
        return ERROR;
    if (!region) {
        locked->state.clipped = locked->window != NULL;
        locked->state.clip = BaseClip(*locked);
        return SIMPLEREGION;
    }
    std::shared_ptr<TGdiObject> object = QvGdiObject(region);
    if (!object || object->kind != TGdiKind::Region)
        return ERROR;
    // A clip region is in device units.
    locked->state.clipped = true;
    locked->state.clip = locked->window ? Intersect(object->region, BaseClip(*locked)) : object->region;
    return ClipKind(*locked);
}

extern "C" int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    CDcLock locked(dc);
    if (!locked)
        return ERROR;
    const RECT rect = QvToDeviceRect(*locked, RECT{left, top, right, bottom});
    locked->state.clip = locked->state.clipped ? Intersect(locked->state.clip, rect) : rect;
    locked->state.clipped = true;
    return ClipKind(*locked);
}

extern "C" int WINAPI GetClipBox(HDC dc, LPRECT rect)
{
    CDcLock locked(dc);
    if (!locked || !rect)
        return ERROR;
    const RECT device = locked->state.clipped ? locked->state.clip : BaseClip(*locked);
    POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
    DPtoLP(dc, corners, 2);
    *rect = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                 std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return ClipKind(*locked);
}

extern "C" BOOL WINAPI LPtoDP(HDC dc, LPPOINT points, int count)
{
    CDcLock locked(dc);
    if (!locked || !points)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const TDevicePoint device = QvToDevice(*locked, points[i].x, points[i].y);
        points[i] = POINT{LONG(std::lround(device.x)), LONG(std::lround(device.y))};
    }
    return TRUE;
}

extern "C" BOOL WINAPI DPtoLP(HDC dc, LPPOINT points, int count)
{
    CDcLock locked(dc);
    if (!locked || !points)
        return FALSE;
    const bool upwards = locked->state.mapMode != MM_TEXT;
    for (int i = 0; i < count; ++i) {
        const double x = QvLengthToLogical(*locked, points[i].x, false);
        const double y = QvLengthToLogical(*locked, points[i].y, true);
        points[i] = POINT{LONG(std::lround(x)), LONG(std::lround(upwards ? -y : y))};
    }
    return TRUE;
}

extern "C" int WINAPI MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = (long long)number * numerator;
    // Rounds half away from zero, as Windows does.
    long long quotient = product / denominator;
    const long long remainder = product % denominator;
    if (2 * std::llabs(remainder) >= std::llabs((long long)denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return int(quotient);
}
