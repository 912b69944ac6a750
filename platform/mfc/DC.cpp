/*
 * Implements the device context's ownership and its drawing helpers. Attach takes a handle without
 * owning it, and the create calls then mark it as owned, which decides whether the destructor
 * deletes it. The window DCs attach what BeginPaint or GetDC gives and hand it back by the
 * matching call in their own destructors, before the base destructor runs.
 */
#include "platform/mfc/DC.h"

CDC::~CDC()
{
    // The temporaries name objects that others own.
    for (const std::unique_ptr<CGdiObject>& temporary : m_temporaries)
        temporary->Detach();
    // The window DCs have detached by now, so their handles are not deleted here.
    if (m_owned)
        DeleteDC();
}

BOOL CDC::Attach(HDC dc)
{
    // An object that already holds a DC refuses another, so the first is not lost by being
    // overwritten.
    if (m_hDC || !dc)
        return FALSE;
    m_hDC = dc;
    m_owned = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = NULL;
    m_owned = false;
    return dc;
}

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode)
{
    HDC dc = ::CreateDCA(driver, device, output, devMode);
    if (!dc || !Attach(dc))
        return FALSE;
    // This must follow Attach, which clears the flag.
    m_owned = true;
    return TRUE;
}

BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    HDC memory = ::CreateCompatibleDC(dc ? dc->m_hDC : NULL);
    if (!memory || !Attach(memory))
        return FALSE;
    m_owned = true;
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    const BOOL deleted = ::DeleteDC(m_hDC);
    m_hDC = NULL;
    m_owned = false;
    return deleted;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    // The index decides the kind of object, so the previous one is returned as the plain base
    // type.
    return Temporary<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous{0, 0};
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous.x, previous.y);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, rect, brush);
    ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // The right and bottom edges are exclusive: x 10 and cx 5 fill columns 10 to 14.
    const RECT rect{x, y, x + cx, y + cy};
    FillSolidRect(&rect, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    // In a 10 by 6 rectangle at the origin the top line covers columns 0 to 8 and the left line
    // rows 0 to 4. The right and bottom lines run full length, so the top right and bottom left
    // corners take the bottomRight colour.
    FillSolidRect(rect->left, rect->top, width - 1, 1, topLeft);
    FillSolidRect(rect->left, rect->top, 1, height - 1, topLeft);
    FillSolidRect(rect->right - 1, rect->top, 1, height, bottomRight);
    FillSolidRect(rect->left, rect->bottom - 1, width, 1, bottomRight);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ::TextOutA(m_hDC, x, y, text, text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths)
{
    return ::ExtTextOutA(m_hDC, x, y, options, rect, text, UINT(text.GetLength()), widths);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return ::DrawTextA(m_hDC, text, text.GetLength(), rect, format);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    // Stays zero if the measurement fails.
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, text.GetLength(), &size);
    return CSize(size.cx, size.cy);
}

int CDC::StartDoc(LPCSTR documentName)
{
    DOCINFOA doc{sizeof(DOCINFOA), documentName, NULL, NULL, 0};
    return ::StartDocA(m_hDC, &doc);
}

CPaintDC::CPaintDC(CWnd* window) : m_window(window->GetSafeHwnd())
{
    Attach(::BeginPaint(m_window, &m_ps));
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_window, &m_ps);
    Detach();
}

// A null window gives the DC of the whole screen.
CClientDC::CClientDC(CWnd* window) : m_window(window ? window->GetSafeHwnd() : NULL)
{
    Attach(::GetDC(m_window));
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_window, Detach());
}
