/*
 * Wraps a device context and tracks two things beside the handle: whether to delete it, and
 * wrapper objects for whatever was selected before. Most methods pass straight to the GDI function
 * of the same name. The usual drawing sequence is to select an object, draw, and select the
 * returned one again before the first is deleted. The derived classes tie getting and releasing a
 * window's DC to a scope, and the reflection handler lends a control's DC to its CtlColor method.
 */
#pragma once
// CDC of MFC and the DCs of a window's painting: CPaintDC between BeginPaint
// and EndPaint, CClientDC of a window's client area. SelectObject gives the
// object that was selected before as a temporary object of the CDC (valid
// while the CDC lives, and never deleting its handle), as MFC does.
#include <memory>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/mfc/GdiObject.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Wnd.h"

// Adds constructors to SIZE and no data, so it can be passed wherever a SIZE is wanted.
class CSize : public tagSIZE
{
public:
    CSize() : tagSIZE{0, 0} {}
    CSize(LONG x, LONG y) : tagSIZE{x, y} {}
};

class QVAPI CDC
{
public:
    CDC() = default;
    // Deletes the DC it made (CreateDC, CreateCompatibleDC); an attached one stays.
    virtual ~CDC();
    // A copy would share the handle, and two owners would both delete it.
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Assigning this directly bypasses m_owned; Attach and Detach keep the two in step.
    HDC m_hDC = NULL;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC dc);
    // Gives up ownership as well: after detaching a created DC, the caller has to delete it.
    HDC Detach();

    BOOL CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode);
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    // One overload for each kind, so the returned pointer has the type that was passed in and can
    // go straight back to restore the old selection.
    CPen* SelectObject(CPen* pen) { return Select<CPen>(pen); }
    CBrush* SelectObject(CBrush* brush) { return Select<CBrush>(brush); }
    CFont* SelectObject(CFont* font) { return Select<CFont>(font); }
    CBitmap* SelectObject(CBitmap* bitmap) { return Select<CBitmap>(bitmap); }
    CGdiObject* SelectStockObject(int index);
    // A null region removes the clipping, so the whole surface can be drawn on again.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? HRGN(region->m_hObject) : NULL); }
    int IntersectClipRect(int left, int top, int right, int bottom)
    {
        return ::IntersectClipRect(m_hDC, left, top, right, bottom);
    }
    int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }

    int SaveDC() { return ::SaveDC(m_hDC); }
    // Takes the number SaveDC returned, or a negative one counted back from the latest save: -1
    // undoes the last.
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    int SetGraphicsMode(int mode) { return ::SetGraphicsMode(m_hDC, mode); }
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    BOOL LPtoDP(LPPOINT points, int count = 1) const { return ::LPtoDP(m_hDC, points, count); }
    BOOL DPtoLP(LPPOINT points, int count = 1) const { return ::DPtoLP(m_hDC, points, count); }

    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom) { return ::Ellipse(m_hDC, left, top, right, bottom); }
    // Unlike the region above, the brush is dereferenced and must not be null.
    void FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, HBRUSH(brush->m_hObject)); }
    void FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, HBRUSH(brush->m_hObject)); }
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    BOOL GradientFill(TRIVERTEX* vertices, ULONG count, void* mesh, ULONG meshCount, ULONG mode)
    {
        return ::GradientFill(m_hDC, vertices, count, mesh, meshCount, mode);
    }
    // The source may be null for raster operations that read no source, such as PATCOPY.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : NULL, xSource, ySource, rop);
    }
    BOOL BeginPath() { return ::BeginPath(m_hDC); }
    BOOL EndPath() { return ::EndPath(m_hDC); }
    BOOL StrokePath() { return ::StrokePath(m_hDC); }
    BOOL FillPath() { return ::FillPath(m_hDC); }
    BOOL StrokeAndFillPath() { return ::StrokeAndFillPath(m_hDC); }

    BOOL TextOut(int x, int y, const CString& text);
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths = nullptr);
    // With DT_CALCRECT the rectangle is changed to fit the text and nothing is drawn.
    int DrawText(const CString& text, LPRECT rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(LPTEXTMETRICA metrics) const { return ::GetTextMetricsA(m_hDC, metrics); }

    int StartDoc(LPCSTR documentName);
    int StartDoc(const DOCINFOA* doc) { return ::StartDocA(m_hDC, doc); }
    int StartPage() { return ::StartPage(m_hDC); }
    int EndPage() { return ::EndPage(m_hDC); }
    int EndDoc() { return ::EndDoc(m_hDC); }
    int AbortDoc() { return ::AbortDoc(m_hDC); }
    int SetAbortProc(ABORTPROC procedure) { return ::SetAbortProc(m_hDC, procedure); }
    int Escape(int escape, int inputSize, LPCSTR input, LPVOID output)
    {
        return ::Escape(m_hDC, escape, inputSize, input, output);
    }

private:
    template <class T> T* Select(T* object)
    {
        return static_cast<T*>(Temporary<T>(::SelectObject(m_hDC, object ? object->m_hObject : NULL)));
    }
    // Finds or makes the wrapper for a handle. Reusing a known one keeps the list short: swapping
    // pen A in and the default pen back a hundred times leaves two entries, not two hundred. A
    // null handle, from a failed selection, gives null and adds nothing.
    template <class T> CGdiObject* Temporary(HGDIOBJ handle)
    {
        if (!handle)
            return nullptr;
        for (const std::unique_ptr<CGdiObject>& known : m_temporaries)
            if (known->m_hObject == handle)
                return known.get();
        // The vector may move its elements as it grows, but the wrappers are allocated separately,
        // so pointers given out earlier stay valid.
        m_temporaries.push_back(std::make_unique<T>());
        m_temporaries.back()->m_hObject = handle;
        return m_temporaries.back().get();
    }

    // True only for a DC made by CreateDC or CreateCompatibleDC and still held.
    bool m_owned = false;
    // Grows until the CDC is destroyed; Detach and DeleteDC leave it alone. The destructor
    // detaches each entry before freeing it.
    std::vector<std::unique_ptr<CGdiObject>> m_temporaries;
};

// The reflected colour message of a control (WM_CTLCOLORSTATIC from its
// parent): HBRUSH CtlColor(CDC* dc, UINT ctlColor), given the control's DC;
// a NULL brush leaves the message to the default processing.
template <auto Member> BOOL QvOnCtlColorReflect(CCmdTarget& target, UINT, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    CDC dc;
    // The DC belongs to the sender of the message; attaching leaves it unowned, so the local
    // object can't delete it.
    dc.Attach(reinterpret_cast<HDC>(wParam));
    // In the reflected message lParam carries the kind of control, not a window handle.
    const HBRUSH brush = (static_cast<QvClassOf<Member>&>(target).*Member)(&dc, UINT(lParam));
    dc.Detach();
    result = reinterpret_cast<LRESULT>(brush);
    // The return value tells the caller whether the message was handled, so the result counts only
    // with a brush.
    return brush != NULL;
}
// Expands to one message-table entry, hence the trailing comma. The class using it needs a
// ThisClass name and a CtlColor member of the expected signature.
#define ON_WM_CTLCOLOR_REFLECT() {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, &QvOnCtlColorReflect<&ThisClass::CtlColor>},

// The DC of WM_PAINT: BeginPaint at construction, EndPaint at destruction.
class QVAPI CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;

    // Filled by BeginPaint and needed again by EndPaint; its rcPaint tells painting code which
    // area is out of date.
    PAINTSTRUCT m_ps{};

private:
    HWND m_window;
};

// The DC of a window's client area, released at destruction.
class QVAPI CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    // Kept because ReleaseDC needs the same window the DC came from; NULL for the screen.
    HWND m_window;
};
