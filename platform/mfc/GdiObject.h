#pragma once
// CGdiObject of MFC and its kinds: each owns one GDI object handle
// (platform/gdi/WinGdi.h), which creating a new one or destruction deletes.
#include "platform/gdi/WinGdi.h"

class QVAPI CGdiObject
{
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = NULL;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // FALSE when the object already holds a handle.
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    // Deletes the handle it holds; FALSE when it holds none or GDI refuses
    // (a selected object stays).
    BOOL DeleteObject();
    int GetObject(int size, LPVOID buffer) const;

protected:
    // Takes a newly made handle in place of the one held; FALSE for none.
    BOOL Replace(HGDIOBJ object);
};

class QVAPI CPen : public CGdiObject
{
public:
    BOOL CreatePen(int style, int width, COLORREF color) { return Replace(::CreatePen(style, width, color)); }
    operator HPEN() const { return HPEN(m_hObject); }
};

class QVAPI CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color) { return Replace(::CreateSolidBrush(color)); }
    operator HBRUSH() const { return HBRUSH(m_hObject); }
};

class QVAPI CFont : public CGdiObject
{
public:
    BOOL CreateFontIndirect(const LOGFONTA* font) { return Replace(::CreateFontIndirectA(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR face);
    // A font of tenths of a point on the DC's device (the screen without one).
    BOOL CreatePointFont(int pointSize, LPCSTR face, HDC dc = NULL);
    int GetLogFont(LOGFONTA* font) const { return GetObject(sizeof(LOGFONTA), font); }
    operator HFONT() const { return HFONT(m_hObject); }
};

class QVAPI CBitmap : public CGdiObject
{
public:
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height)
    {
        return Replace(::CreateCompatibleBitmap(dc, width, height));
    }
    operator HBITMAP() const { return HBITMAP(m_hObject); }
};

class QVAPI CRgn : public CGdiObject
{
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom)
    {
        return Replace(::CreateRectRgn(left, top, right, bottom));
    }
    BOOL CreateRectRgnIndirect(const RECT* rect) { return Replace(::CreateRectRgnIndirect(rect)); }
    operator HRGN() const { return HRGN(m_hObject); }
};
