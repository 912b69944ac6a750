#pragma once
// What lies behind HDC and the object handles, inside the platform library
// only: the objects, a DC's state, and its display list of recorded calls
// with the geometry the renderer needs, already in device units.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/gdi/internal/Bitmap.h"

enum class TGdiKind {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Palette = OBJ_PAL,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION
};

struct TGdiObject {
    TGdiKind kind;
    bool stock = false;
    LOGPEN pen{};
    LOGBRUSH brush{};
    LOGFONTA font{};
    SIZE bitmap{};
    std::shared_ptr<TGdiBitmap> image;   // a bitmap's pixels
    RECT region{};   // empty for a null region
    std::vector<PALETTEENTRY> entries;   // a palette's
    std::vector<COLORREF> realized;      // its colours when last realised
    bool everRealized = false;
    int selections = 0; // DCs that hold it now
};

// The objects by handle, for every DC of the process.
std::shared_ptr<TGdiObject> QvGdiObject(HGDIOBJ handle);
HGDIOBJ QvStockObject(int index);
// A new bitmap object for the pixels; NULL when there are none.
HBITMAP QvAddBitmap(std::shared_ptr<TGdiBitmap> image);
// A new handle for the object.
HGDIOBJ QvAddObject(std::shared_ptr<TGdiObject> object);

enum class TDcKind { Display, Memory, Window, Printer };

// Dots per inch and the page of a device; a screen's page is its surface.
struct TDeviceProfile {
    int dpiX = 96;
    int dpiY = 96;
    int physicalWidth = 1024;   // device units
    int physicalHeight = 768;
    int offsetX = 0;            // the printable area's origin on the page
    int offsetY = 0;
    int printableWidth = 1024;
    int printableHeight = 768;
    int bitsPixel = 32;
    int technology = DT_RASDISPLAY;
};

TDeviceProfile QvScreenProfile();
// The printer profile that the DEVMODE bytes describe; short or missing
// bytes leave the defaults.
QVAPI TDeviceProfile QvPrinterProfile(const std::vector<BYTE>& devMode);
// The leading fields of a wide DEVMODE that GDI reads the device's page from.
constexpr size_t kWideDevModeRead = offsetof(DEVMODEW, dmYResolution) + sizeof(short);
// Whether the DEVMODE bytes are of the wide form, by its dmSize.
bool QvIsWideDevMode(const std::vector<BYTE>& devMode);
// A caller's DEVMODE of either form as bytes, its private part included, as
// long as its dmSize and dmDriverExtra say; empty for none.
std::vector<BYTE> QvDevModeBytes(const DEVMODEA* devMode);
std::vector<BYTE> QvDevModeBytes(const DEVMODEW* devMode);

// The state a call draws with.
struct TGdiState {
    HGDIOBJ pen = NULL;
    HGDIOBJ brush = NULL;
    HGDIOBJ font = NULL;
    HGDIOBJ bitmap = NULL;
    HGDIOBJ palette = NULL;
    LOGPEN penInfo{};
    LOGBRUSH brushInfo{};
    LOGFONTA fontInfo{};
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    int graphicsMode = GM_COMPATIBLE;
    int stretchMode = BLACKONWHITE;
    int rop2 = R2_COPYPEN;
    POINT position{0, 0};          // logical
    bool clipped = false;
    RECT clip{};                   // device units
};

// A point or length in device units, as the renderer draws it.
struct TDevicePoint {
    double x;
    double y;
};

// One recorded call: its display-list line and its geometry in device units.
struct TGdiRecord {
    enum Op {
        Line,        // points: from, to
        Rect,        // points: top-left, bottom-right; pen and brush
        Ellipse,     // as Rect
        Fill,        // points: top-left, bottom-right; brush colour
        Gradient,    // points: top-left, bottom-right; colours: from, to; vertical
        Text,        // origin: the baseline's start; font; text
        PathBegin,
        PathEnd,
        PathStroke,
        PathFill,
        PathStrokeFill,
        PageStart,
        PageEnd,
        Mark,        // a line of the display list that draws nothing
        Image,       // points: the destination's corners, mirrored by their order; image, rop
    };
    Op op;
    std::string line;
    std::vector<TDevicePoint> points;
    LOGPEN pen{};
    int rop2 = R2_COPYPEN;         // a line's mix
    long styleStart = 0;           // a line's first pixel in its pen's style
    double penWidth = 1;           // device units
    LOGBRUSH brush{};
    COLORREF colors[2] = {0, 0};
    bool vertical = false;
    // Text: the device font size and look, the baseline origin and angle.
    LOGFONTA font{};
    double emSize = 0;
    double angle = 0;              // degrees, counter-clockwise
    TDevicePoint origin{0, 0};
    std::string text;
    COLORREF textColor = 0;
    bool opaque = false;           // the cell (or rectOpaque) gets bkColor
    COLORREF bkColor = 0;
    bool hasRect = false;          // ExtTextOut's rectangle, device units
    bool rectOpaque = false;
    bool rectClips = false;
    RECT rect{};
    bool clipped = false;
    RECT clip{};
    bool inPath = false;           // adds to the path instead of drawing
    // Image: the source's pixels (0x00RRGGBB, top-down), the operation and
    // the stretch mode; the brush is PATCOPY's.
    std::shared_ptr<const std::vector<uint32_t>> image;
    int imageWidth = 0;
    int imageHeight = 0;
    DWORD rop = 0;
    int stretchMode = 0;
};

struct QvDC {
    // The number that names the DC, which fits the 32 bits of the records
    // that keep one; given by QvNewDC.
    HDC handle = nullptr;
    TDcKind kind = TDcKind::Display;
    TDeviceProfile profile;
    TGdiState state;
    std::vector<TGdiState> saved;
    std::vector<TGdiRecord> records;
    bool inPath = false;            // between BeginPath and EndPath
    bool hasPath = false;           // a path ended and not yet drawn
    // Where the device's origin lies on the surface it renders to (a window
    // inside the snapshot of its top-level window).
    TDevicePoint surfaceOrigin{0, 0};
    HWND window = NULL;
    RECT windowClient{};            // the window's client area when the DC was made
    // A window DC made during a snapshot draws into the snapshot's DC.
    HDC target = NULL;
    // A window's picture (platform/gdi/Snapshot.h), its drawing rendered on
    // white when a pixel of it is asked for, again once it has drawn more.
    bool picture = false;
    std::vector<uint32_t> picturePixels;
    size_t pictureRecords = 0;
    // Printer DCs
    std::string printer;
    std::vector<BYTE> devMode;
    struct TPrintJob* job = nullptr;
    ABORTPROC abortProc = nullptr;
    // The printer-driver module's hold on the DC, for a printer whose driver
    // is one (platform/gdi/internal/PrinterDriver.h).
    struct TDriverDC* driver = nullptr;
};

// The DC behind a handle, with the lock of every DC held while it lives.
class CDcLock
{
public:
    explicit CDcLock(HDC dc);
    QvDC* operator->() const { return m_dc; }
    QvDC& operator*() const { return *m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

private:
    std::unique_lock<std::recursive_mutex> m_guard;
    QvDC* m_dc = nullptr;
};

HDC QvNewDC(std::unique_ptr<QvDC> dc);
// The DC's attributes back to those it was made with (ResetDC), its saved
// states dropped.
void QvResetDCState(QvDC& dc);

// Logical units to device units and back, by the DC's mapping mode.
TDevicePoint QvToDevice(const QvDC& dc, double x, double y);
// A logical rectangle in device units, its corners ordered.
RECT QvToDeviceRect(const QvDC& dc, const RECT& logical);
double QvLengthToDevice(const QvDC& dc, double length, bool vertical);
double QvLengthToLogical(const QvDC& dc, double length, bool vertical);

// Appends the record to the DC's list (to its target's in a snapshot), with
// the DC's clip; a memory DC with a bitmap renders it into the bitmap too.
void QvRecord(QvDC& dc, TGdiRecord record);
// The entries of the palette selected into the DC.
std::vector<PALETTEENTRY> QvPaletteOf(const QvDC& dc);
// The bitmap a memory DC draws into; null for a DC that keeps records only.
std::shared_ptr<TGdiBitmap> QvSurfaceOf(const QvDC& dc);
// The state's part of a display-list line.
std::string QvDescribeColor(COLORREF color);
std::string QvDescribePen(const LOGPEN& pen);
std::string QvDescribeBrush(const LOGBRUSH& brush);
std::string QvDescribeFont(const LOGFONTA& font);
std::string QvDescribeMapMode(int mode);
std::string QvDescribeTextState(const TGdiState& state);

// Ends the printer DC's job without printing it (DeleteDC, AbortDoc).
void QvAbortPrintJob(QvDC& dc);
