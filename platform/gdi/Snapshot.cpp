// Pictures of windows (platform/gdi/Snapshot.h): the classic look of the
// standard controls drawn with GDI calls from the state the controls keep,
// with their icons' pixels.
#include "platform/gdi/Snapshot.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gdi/internal/Drawing.h"
#include "platform/gdi/internal/Snapshot.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/IconImage.h"
#include "platform/win32/LastError.h"

namespace {

// The colours of the classic scheme.
const COLORREF kFace = RGB(212, 208, 200);
const COLORREF kHighlight = RGB(255, 255, 255);
const COLORREF kLight = RGB(212, 208, 200);
const COLORREF kShadow = RGB(128, 128, 128);
const COLORREF kDarkShadow = RGB(64, 64, 64);
const COLORREF kWindow = RGB(255, 255, 255);
const COLORREF kText = RGB(0, 0, 0);
const COLORREF kGrayText = RGB(128, 128, 128);
const COLORREF kSelection = RGB(10, 36, 106);
// Halfway between the face colour and white, rounded down in each channel: (212+255)/2 gives 233,
// (208+255)/2 gives 231 and (200+255)/2 gives 227.
const COLORREF kTrack = RGB(233, 231, 227);
const COLORREF kCaptionFrom = RGB(10, 36, 106);
const COLORREF kCaptionTo = RGB(166, 202, 240);

// Pixels drawn around a captioned top-level window. QvSnapshotDC adds them to the picture's size
// and to the origin, and PaintFrame draws within them, so the two must keep using the same
// constants.
const int kFrame = 4;
const int kCaption = 18;

// The snapshots being painted now, keyed by the window each one started from. The map is read and
// changed with the lock held.
struct Targets {
    std::mutex lock;
    std::map<HWND, TSnapshotTarget> byRoot;
};

Targets& TheTargets()
{
    // Allocated once and not deleted, so the lock and the map stay usable even for code that runs
    // while static objects are being destroyed.
    static Targets* targets = new Targets;
    return *targets;
}

// Registers the snapshot while it is being painted.
class CSnapshotScope
{
public:
    // The target is copied into the map, so the caller's struct need not outlive the call. There
    // is one entry per root window, and the destructor removes it by that key.
    CSnapshotScope(const TSnapshotTarget& target) : m_root(target.root)
    {
        std::lock_guard<std::mutex> guard(TheTargets().lock);
        TheTargets().byRoot[m_root] = target;
    }
    ~CSnapshotScope()
    {
        std::lock_guard<std::mutex> guard(TheTargets().lock);
        TheTargets().byRoot.erase(m_root);
    }
    // A copy would erase the entry when it died, while the first object's snapshot was still being
    // painted.
    CSnapshotScope(const CSnapshotScope&) = delete;
    CSnapshotScope& operator=(const CSnapshotScope&) = delete;

private:
    HWND m_root;
};

// The buffer starts out empty, so a failed call gives an empty name, which matches none of the
// classes PaintWindow looks for.
std::string ClassOf(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Window class names do not depend on case, so "Button" and "BUTTON" must both match.
bool Is(const std::string& className, const char* name)
{
    return strcasecmp(className.c_str(), name) == 0;
}

std::string TextOf(HWND window)
{
    // One more than the reported length, for the terminating null. The result ends at the first
    // null, so a length reported too large does no harm.
    std::vector<char> text(size_t(GetWindowTextLengthA(window)) + 1);
    GetWindowTextA(window, text.data(), int(text.size()));
    return text.data();
}

// Paints with one DC's objects, putting back what it found.
class CPainter
{
public:
    // Readies the DC for the whole life of the painter: the client box, the font, transparent text
    // and the text colour. The DC must outlive this object, since the destructor selects the old
    // font back into it.
    CPainter(HDC dc, HWND window) : m_dc(dc), m_window(window)
    {
        GetClientRect(window, &m_client);
        LOGFONTA font{};
        // A negative height asks for the size of the characters rather than of the line's cell.
        // Eleven pixels is 8 points at 96 dots per inch: 8 * 96 / 72 = 10.67.
        font.lfHeight = -11;
        font.lfWeight = FW_NORMAL;
        std::strcpy(font.lfFaceName, "MS Shell Dlg");
        m_font = CreateFontIndirectA(&font);
        // A control given a font of its own shows it.
        const auto own = HFONT(SendMessageA(window, WM_GETFONT, 0, 0));
        // The fallback font is created even when the control has its own, so the destructor can
        // delete m_font without asking which one was selected. The control's own font belongs to
        // the control and is not deleted here.
        m_oldFont = SelectObject(dc, own ? HGDIOBJ(own) : HGDIOBJ(m_font));
        // Text is drawn over fills made just before it, such as the selection bar. An opaque
        // background would put a box of the background colour behind the letters.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(window) ? kText : kGrayText);
    }
    ~CPainter()
    {
        // The old font goes back first, because a font still selected into a DC must not be
        // deleted.
        SelectObject(m_dc, m_oldFont);
        DeleteObject(m_font);
    }
    CPainter(const CPainter&) = delete;
    CPainter& operator=(const CPainter&) = delete;

    void Fill(const RECT& rect, COLORREF color)
    {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(m_dc, &rect, brush);
        DeleteObject(brush);
    }
    // LineTo leaves out the end point, so callers pass one pixel past the last one they want: a
    // line from x 2 to x 5 colours the pixels 2, 3 and 4.
    void Line(int x1, int y1, int x2, int y2, COLORREF color)
    {
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(m_dc, pen);
        MoveToEx(m_dc, x1, y1, nullptr);
        LineTo(m_dc, x2, y2);
        // The pen has to leave the DC before it can be deleted.
        SelectObject(m_dc, old);
        DeleteObject(pen);
    }
    // A 3D edge: light top and left, dark bottom and right (reversed: sunken).
    void Edge(RECT r, COLORREF topLeft, COLORREF bottomRight)
    {
        // The right and bottom of the box lie outside it, as usual for a RECT. For a box from 0,0
        // to 10,10 the lines run along column 0, row 0, column 9 and row 9. The last one goes back
        // to column 0, so the bottom left corner, like the top right one, ends up in the
        // bottomRight colour.
        Line(r.left, r.bottom - 1, r.left, r.top, topLeft);
        Line(r.left, r.top, r.right - 1, r.top, topLeft);
        Line(r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
        Line(r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
    }
    // Two edges, one inside the other, so the border takes two pixels on each side. The inside is
    // left untouched: callers fill the box first, because a fill made afterwards would cover the
    // edge.
    void Raised(RECT r)
    {
        Edge(r, kHighlight, kDarkShadow);
        Edge(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kLight, kShadow);
    }
    // Also two pixels deep, which is why the lists and fields clip or inset their contents by two.
    void Sunken(RECT r)
    {
        Edge(r, kShadow, kHighlight);
        Edge(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kDarkShadow, kLight);
    }
    // The box is taken by value because DrawTextA wants one it may write to. Without DT_NOPREFIX
    // an ampersand in the text underlines the next letter, which suits button and label captions;
    // callers showing user data, such as list items, pass the flag.
    void Text(const std::string& text, RECT r, UINT format)
    {
        DrawTextA(m_dc, text.c_str(), -1, &r, format);
    }

    HDC Dc() const { return m_dc; }
    HWND Window() const { return m_window; }
    const RECT& Client() const { return m_client; }

private:
    HDC m_dc;
    HWND m_window;
    RECT m_client{};
    // Owned by the painter, whether or not it is the font selected into the DC.
    HFONT m_font = NULL;
    HGDIOBJ m_oldFont = NULL;
};

void PaintButton(CPainter& p)
{
    const DWORD style = DWORD(GetWindowLongA(p.Window(), GWL_STYLE));
    // The button type is a number in the low bits of the style, not a set of flags, so it is
    // masked out and compared as a whole.
    const DWORD type = style & BS_TYPEMASK;
    const RECT& c = p.Client();
    const std::string text = TextOf(p.Window());
    const LRESULT check = SendMessageA(p.Window(), BM_GETCHECK, 0, 0);
    switch (type) {
    case BS_GROUPBOX: {
        SIZE size{};
        GetTextExtentPoint32A(p.Dc(), text.c_str(), int(text.size()), &size);
        // The frame's top line runs through the middle of the caption's height, while its other
        // sides follow the client box.
        const int middle = size.cy / 2;
        p.Edge(RECT{c.left, c.top + middle, c.right, c.bottom}, kShadow, kHighlight);
        // Starts one pixel further in at the left and top, so a dark and a light line lie side by
        // side there and look like a groove.
        p.Edge(RECT{c.left + 1, c.top + middle + 1, c.right, c.bottom}, kHighlight, kShadow);
        if (!text.empty()) {
            // Clears the groove behind the caption, with one pixel to spare on either side: the
            // text starts at 8 and is size.cx wide, the cleared strip runs from 7 to 9 + size.cx.
            // It has to come after the edges and before the text.
            p.Fill(RECT{c.left + 7, c.top, c.left + 9 + size.cx, c.top + size.cy}, kFace);
            p.Text(text, RECT{c.left + 8, c.top, c.right, c.top + size.cy}, DT_LEFT | DT_SINGLELINE);
        }
        return;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        const int box = 13;
        // Centres the 13 pixel box in the height of the control: a client height of 17 leaves 4
        // over, so the box starts at row 2.
        const int top = c.top + (c.bottom - c.top - box) / 2;
        const RECT mark{c.left, top, c.left + box, top + box};
        const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
        if (radio) {
            HPEN pen = CreatePen(PS_SOLID, 1, kShadow);
            HBRUSH brush = CreateSolidBrush(kWindow);
            HGDIOBJ oldPen = SelectObject(p.Dc(), pen);
            HGDIOBJ oldBrush = SelectObject(p.Dc(), brush);
            Ellipse(p.Dc(), mark.left, mark.top, mark.right, mark.bottom);
            if (check == BST_CHECKED) {
                // The stock brush and pen take the place of the two made above for the dot. Stock
                // objects need no deleting, and the objects found in the DC at the start are kept
                // in oldPen and oldBrush for the restore below.
                SelectObject(p.Dc(), GetStockObject(BLACK_BRUSH));
                SelectObject(p.Dc(), GetStockObject(NULL_PEN));
                Ellipse(p.Dc(), mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
            }
            // Both old objects are put back before the deletes, since a selected pen or brush
            // cannot be deleted. This holds with or without the dot.
            SelectObject(p.Dc(), oldPen);
            SelectObject(p.Dc(), oldBrush);
            DeleteObject(pen);
            DeleteObject(brush);
        } else {
            // The third state keeps the tick but shows it in grey on a grey box, which tells it
            // apart from a checked one.
            p.Fill(mark, check == BST_INDETERMINATE ? kFace : kWindow);
            p.Sunken(mark);
            if (check != BST_UNCHECKED) {
                const COLORREF ink = check == BST_CHECKED ? kText : kShadow;
                // The same tick drawn three times, one pixel lower each time, to make it three
                // pixels thick. With the box at 0,0 the first pass goes down over 3,5 and 4,6 and
                // then up from 5,7 to 9,3, as the end points are left out.
                for (int i = 0; i < 3; ++i) {
                    p.Line(mark.left + 3, mark.top + 5 + i, mark.left + 5, mark.top + 7 + i, ink);
                    p.Line(mark.left + 5, mark.top + 7 + i, mark.left + 10, mark.top + 2 + i, ink);
                }
            }
        }
        p.Text(text, RECT{mark.right + 4, c.top, c.right, c.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // The remaining types are painted as push buttons. The owner-drawn type does not reach this
    // function, because PaintWindow leaves it to the parent.
    default: {
        p.Fill(c, kFace);
        if (type == BS_DEFPUSHBUTTON) {
            // The default button gets a black frame one pixel wide, and its raised edge moves in
            // by one to make room.
            p.Edge(c, kText, kText);
            p.Raised(RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1});
        } else {
            p.Raised(c);
        }
        p.Text(text, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    }
}

// A bitmap static shows its bitmap at its own size, at the top left or
// centred with SS_CENTERIMAGE; without one, its place.
void PaintStaticBitmap(CPainter& p, DWORD style)
{
    const auto bitmap = HBITMAP(SendMessageA(p.Window(), STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info{};
    // GetObjectA returns the number of bytes it stored, so another result means that the handle
    // does not describe a bitmap. The place is then marked with a sunken box.
    if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != int(sizeof info)) {
        p.Sunken(p.Client());
        return;
    }
    const RECT& c = p.Client();
    const bool centred = style & SS_CENTERIMAGE;
    // The offset goes negative when the bitmap is larger than the control, so that its middle
    // shows: a width of 140 in a client area of 100 gives -20. Zero is the left edge, since these
    // are client coordinates.
    const int x = centred ? (c.right - c.left - info.bmWidth) / 2 : 0;
    const int y = centred ? (c.bottom - c.top - info.bmHeight) / 2 : 0;
    HDC memory = CreateCompatibleDC(p.Dc());
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(p.Dc(), x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap belongs to the control and can be selected into one DC at a time, so it is taken
    // out again before the memory DC goes.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintStatic(CPainter& p)
{
    const DWORD style = DWORD(GetWindowLongA(p.Window(), GWL_STYLE));
    const RECT& c = p.Client();
    // The static type is a number in the low bits too. Rectangles, lines and images are finished
    // in this first switch and return; the text types go on below it.
    switch (style & SS_TYPEMASK) {
    case SS_BLACKRECT: p.Fill(c, kText); return;
    case SS_BLACKFRAME: p.Edge(c, kText, kText); return;
    // A dark line with a light one right below it reads as a groove across the top of the control.
    case SS_ETCHEDHORZ:
        p.Line(c.left, c.top, c.right, c.top, kShadow);
        p.Line(c.left, c.top + 1, c.right, c.top + 1, kHighlight);
        return;
    case SS_BITMAP: PaintStaticBitmap(p, style); return;
    case SS_ICON:
        // An icon without pixels shows its place, as a bitmap does.
        if (!DrawIconEx(p.Dc(), c.left, c.top, HICON(SendMessageA(p.Window(), STM_GETICON, 0, 0)), 0, 0, 0, NULL,
                        DI_NORMAL))
            p.Sunken(c);
        return;
    default: break;
    }
    if (style & SS_SUNKEN)
        p.Sunken(c);
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    // DrawTextA centres vertically only when it draws a single line, so word wrapping has to be
    // switched off along with it.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
    // The parent (or the control, reflected) may colour the text, and the
    // brush it answers with is the control's background.
    if (HWND parent = GetParent(p.Window())) {
        // The message carries the DC that the text is drawn with, so a text colour the parent sets
        // on it applies to the caption. It must therefore be sent after the painter has set its
        // own colour and before the text is drawn.
        const auto brush = HBRUSH(SendMessageA(parent, WM_CTLCOLORSTATIC, WPARAM(p.Dc()), LPARAM(p.Window())));
        if (brush)
            FillRect(p.Dc(), &c, brush);
    }
    p.Text(TextOf(p.Window()), c, format);
}

// The fill comes before the border, which would otherwise be painted over. A disabled field takes
// the grey of the face.
void PaintField(CPainter& p, bool withBorder)
{
    const RECT& c = p.Client();
    p.Fill(c, IsWindowEnabled(p.Window()) ? kWindow : kFace);
    if (withBorder)
        p.Sunken(c);
}

void PaintEdit(CPainter& p)
{
    const DWORD style = DWORD(GetWindowLongA(p.Window(), GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongA(p.Window(), GWL_EXSTYLE));
    const bool readOnly = style & ES_READONLY;
    PaintField(p, (exStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER));
    // Repaints just the inside, two pixels in from each side, so the border that PaintField may
    // have drawn stays.
    if (readOnly)
        p.Fill(RECT{p.Client().left + 2, p.Client().top + 2, p.Client().right - 2, p.Client().bottom - 2}, kFace);
    std::string text = TextOf(p.Window());
    // The characters are replaced before anything is drawn, so the picture's display list holds
    // the mask character repeated to the length of the text.
    if (style & ES_PASSWORD)
        text.assign(text.size(), char(SendMessageA(p.Window(), EM_GETPASSWORDCHAR, 0, 0)));
    const RECT inner{p.Client().left + 4, p.Client().top + 2, p.Client().right - 4, p.Client().bottom - 2};
    // Centring wins if both alignment styles are set. Ampersands in the text are shown as they
    // are.
    UINT format = DT_NOPREFIX | ((style & ES_CENTER) ? DT_CENTER : (style & ES_RIGHT) ? DT_RIGHT : DT_LEFT);
    if (style & ES_MULTILINE) {
        // The lines from the first one shown, as many as the box holds from
        // there up to the last; a box that scrolls sideways wraps none.
        TEXTMETRICA metrics{};
        GetTextMetricsA(p.Dc(), &metrics);
        // How many whole lines fit, at least one: an inner height of 50 with lines of 13 gives 3.
        // The inner limit keeps a font without a height from causing a division by zero.
        const LRESULT rows = std::max<LRESULT>(1, (inner.bottom - inner.top) / std::max<LONG>(1, metrics.tmHeight));
        const LRESULT lines = SendMessageA(p.Window(), EM_GETLINECOUNT, 0, 0);
        // Does not skip so many lines that the box would be left partly empty. With 10 lines, room
        // for 3 and a first visible line of 9, seven are skipped and the last three show.
        LRESULT hidden = std::min(SendMessageA(p.Window(), EM_GETFIRSTVISIBLELINE, 0, 0), std::max<LRESULT>(0, lines - rows));
        // Cuts one line off the front in each round, up to and including its line break. When no
        // break is left the text becomes empty, and further rounds leave it so.
        for (; hidden > 0; --hidden) {
            const size_t end = text.find("\r\n");
            text = end == std::string::npos ? std::string() : text.substr(end + 2);
        }
        format |= (style & ES_AUTOHSCROLL) ? 0 : DT_WORDBREAK;
    } else {
        format |= DT_SINGLELINE | DT_VCENTER;
    }
    p.Text(text, inner, format);
}

// Serves both list boxes and combo boxes, which use different message numbers for the same two
// questions. The text message is given no buffer size, so the length must be asked first and the
// buffer made to fit.
std::string ItemText(HWND window, UINT lengthMessage, UINT textMessage, LRESULT index)
{
    const LRESULT length = SendMessageA(window, lengthMessage, WPARAM(index), 0);
    // Both kinds of list answer with a negative number for an index they do not have, and that
    // becomes an empty text.
    if (length < 0)
        return std::string();
    std::vector<char> text(size_t(length) + 1);
    SendMessageA(window, textMessage, WPARAM(index), LPARAM(text.data()));
    return text.data();
}

// An item an owner-drawn list leaves to its owner: its index and its box.
struct TOwnerItem {
    // Is -1 for the field of a combo box with nothing selected. DrawOwnedItems then asks for no
    // item data.
    LRESULT index;
    // In client coordinates of the list or combo box, as the owner expects them in rcItem.
    RECT rect;
    // The ODS_ flags known while the list is walked. DrawOwnedItems adds ODS_DISABLED for a
    // disabled window.
    UINT state;
};

// The visible items; an owner-drawn list's are drawn by its owner later.
void PaintListBox(CPainter& p, bool ownerDrawn, std::vector<TOwnerItem>& owned)
{
    PaintField(p, true);
    const RECT& c = p.Client();
    const LRESULT count = SendMessageA(p.Window(), LB_GETCOUNT, 0, 0);
    // An error answer is negative and would otherwise start the loop at an item that does not
    // exist.
    const LRESULT top = std::max<LRESULT>(0, SendMessageA(p.Window(), LB_GETTOPINDEX, 0, 0));
    TEXTMETRICA metrics{};
    GetTextMetricsA(p.Dc(), &metrics);
    const int textHeight = std::max<int>(1, metrics.tmHeight + 2);
    // Keeps the last row, which may be cut off, from running over the sunken edge. The clip is not
    // lifted again, because nothing more is drawn through this DC after the list.
    IntersectClipRect(p.Dc(), c.left + 2, c.top + 2, c.right - 2, c.bottom - 2);
    int y = c.top + 2;
    // A row that starts inside the box is drawn even if it does not fit. In a box 50 high with
    // rows of 15 they start at 2, 17, 32 and 47; the last one shows a single pixel of itself.
    for (LRESULT i = top; i < count && y < c.bottom - 2; ++i) {
        const int height = ownerDrawn ? std::max<int>(1, int(SendMessageA(p.Window(), LB_GETITEMHEIGHT, WPARAM(i), 0)))
                                      : textHeight;
        const RECT row{c.left + 2, y, c.right - 2, y + height};
        y += height;
        // Compared with zero rather than tested for truth, because the error answer is -1 and must
        // not count as selected.
        const bool selected = SendMessageA(p.Window(), LB_GETSEL, WPARAM(i), 0) > 0;
        if (ownerDrawn) {
            // The focus rectangle is the caret's, while the list has the focus.
            const bool caret = GetFocus() == p.Window() && SendMessageA(p.Window(), LB_GETCARETINDEX, 0, 0) == i;
            // The row is only noted here. DrawOwnedItems sends the messages after this painter and
            // its DC are gone, so the owner gets a DC without the font, colours and clip set here.
            owned.push_back(TOwnerItem{i, row, (selected ? UINT(ODS_SELECTED) : 0U) | (caret ? UINT(ODS_FOCUS) : 0U)});
            continue;
        }
        if (selected) {
            p.Fill(row, kSelection);
            SetTextColor(p.Dc(), kHighlight);
        }
        p.Text(ItemText(p.Window(), LB_GETTEXTLEN, LB_GETTEXT, i), RECT{row.left + 2, row.top, row.right, row.bottom},
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (selected)
            SetTextColor(p.Dc(), kText);
    }
}

// The items of a dropped list below the field, inside a plain border; an
// owner-drawn list's are its owner's.
void PaintDroppedList(CPainter& p, int top, bool ownerDrawn, std::vector<TOwnerItem>& owned)
{
    const RECT& c = p.Client();
    const RECT list{c.left, top, c.right, c.bottom};
    // Less than three pixels leaves no row between the top and bottom border.
    if (list.bottom - list.top < 3)
        return;
    p.Fill(list, kWindow);
    p.Edge(list, kText, kText);
    // Narrows the DC's clip for good, so the list has to be the last thing painted in the combo
    // box.
    IntersectClipRect(p.Dc(), list.left + 1, list.top + 1, list.right - 1, list.bottom - 1);
    const LRESULT count = SendMessageA(p.Window(), CB_GETCOUNT, 0, 0);
    const LRESULT selected = SendMessageA(p.Window(), CB_GETCURSEL, 0, 0);
    // The flag decides how the item heights are asked for in the loop below.
    const bool variable = GetWindowLongA(p.Window(), GWL_STYLE) & CBS_OWNERDRAWVARIABLE;
    int y = list.top + 1;
    for (LRESULT i = std::max<LRESULT>(0, SendMessageA(p.Window(), CB_GETTOPINDEX, 0, 0));
         i < count && y < list.bottom - 1; ++i) {
        // With variable heights each item has its own; otherwise the items share one height, which
        // is asked for with index 0. The lower limit of one turns an error answer into a step
        // forward, so y keeps growing.
        const int height = std::max<int>(1, int(SendMessageA(p.Window(), CB_GETITEMHEIGHT, variable ? WPARAM(i) : 0, 0)));
        const RECT row{list.left + 1, y, list.right - 1, y + height};
        y += height;
        if (ownerDrawn) {
            // In a dropped list the selected item is the one that carries the focus.
            owned.push_back(TOwnerItem{i, row, i == selected ? UINT(ODS_SELECTED | ODS_FOCUS) : 0U});
            continue;
        }
        if (i == selected) {
            p.Fill(row, kSelection);
            SetTextColor(p.Dc(), kHighlight);
        }
        p.Text(ItemText(p.Window(), CB_GETLBTEXTLEN, CB_GETLBTEXT, i), RECT{row.left + 2, row.top, row.right, row.bottom},
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (i == selected)
            SetTextColor(p.Dc(), kText);
    }
}

// The field and its button, and the list while it is dropped; an
// owner-drawn box's field is its owner's, shown selected while the box has
// the focus and its list is up.
void PaintComboBox(CPainter& p, bool ownerDrawn, std::vector<TOwnerItem>& owned)
{
    const RECT& c = p.Client();
    // The field is the selection field's height inside its border; the rest
    // of the window is its drop-down list.
    const int fieldHeight = int(SendMessageA(p.Window(), CB_GETITEMHEIGHT, WPARAM(-1), 0));
    // Three pixels above and below the selection field, but no more than the window has. A field
    // of 15 gives a height of 21.
    const int height = std::min<int>(c.bottom - c.top, fieldHeight + 6);
    const RECT field{c.left, c.top, c.right, c.top + height};
    p.Fill(field, kWindow);
    p.Sunken(field);
    // As wide as it is high, two pixels inside the field's border: for a height of 21 it is 17 by
    // 17 and ends two pixels before the right edge.
    const RECT button{field.right - 2 - (height - 4), field.top + 2, field.right - 2, field.bottom - 2};
    p.Fill(button, kFace);
    p.Raised(button);
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // Four rows of 7, 5, 3 and 1 pixels, centred on cx, make an arrow pointing down. The right end
    // of a line is left out, hence the 4 against the 3.
    for (int i = 0; i < 4; ++i)
        p.Line(cx - 3 + i, cy - 1 + i, cx + 4 - i, cy - 1 + i, kText);
    const DWORD style = DWORD(GetWindowLongA(p.Window(), GWL_STYLE));
    const bool dropped = SendMessageA(p.Window(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    if (ownerDrawn) {
        // While the list is dropped the highlight is on the item inside it, so the field does not
        // show one as well.
        const bool focused = GetFocus() == p.Window() && !dropped;
        owned.push_back(TOwnerItem{SendMessageA(p.Window(), CB_GETCURSEL, 0, 0),
                                   RECT{field.left + 3, field.top + 3, button.left, field.top + 3 + fieldHeight},
                                   UINT(ODS_COMBOBOXEDIT) | (focused ? UINT(ODS_SELECTED | ODS_FOCUS) : 0U)});
    } else {
        std::string text;
        // The kind of combo box is a number in the two lowest bits, so it is compared and not
        // tested as a flag. A drop-down list has no edit field, and its text is that of the
        // selected item; with no selection the field stays empty. The other kinds show the
        // window's own text.
        if ((style & 0x3) == CBS_DROPDOWNLIST) {
            const LRESULT selected = SendMessageA(p.Window(), CB_GETCURSEL, 0, 0);
            if (selected >= 0)
                text = ItemText(p.Window(), CB_GETLBTEXTLEN, CB_GETLBTEXT, selected);
        } else {
            text = TextOf(p.Window());
        }
        p.Text(text, RECT{field.left + 4, field.top, button.left - 2, field.bottom},
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Comes after the field, because PaintDroppedList clips the DC to the list.
    if (dropped)
        PaintDroppedList(p, field.bottom, ownerDrawn, owned);
}

// The tabs along the top, the chosen one raised and joined to the page.
void PaintTabControl(CPainter& p)
{
    const RECT& c = p.Client();
    TEXTMETRICA metrics{};
    GetTextMetricsA(p.Dc(), &metrics);
    const int height = metrics.tmHeight + 6;
    p.Fill(c, kFace);
    const RECT page{c.left, c.top + height, c.right, c.bottom};
    // Painted before the tabs, so that the chosen one can cover a piece of the page's top edge.
    p.Raised(page);
    const LRESULT count = SendMessageA(p.Window(), TCM_GETITEMCOUNT, 0, 0);
    const LRESULT chosen = SendMessageA(p.Window(), TCM_GETCURSEL, 0, 0);
    int x = c.left + 2;
    for (LRESULT i = 0; i < count && x < c.right; ++i) {
        char text[256] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        // Longer captions are cut to what the buffer holds, and the tab is then measured from the
        // cut text.
        item.cchTextMax = sizeof text;
        SendMessageA(p.Window(), TCM_GETITEMA, WPARAM(i), LPARAM(&item));
        SIZE size{};
        GetTextExtentPoint32A(p.Dc(), text, int(std::strlen(text)), &size);
        const bool on = i == chosen;
        // The chosen tab is two pixels larger to the left, right and top, and reaches one pixel
        // into the page, where its fill wipes out the page's top line. With x at 2 and a text 30
        // wide, a plain tab spans 2 to 44 and a chosen one 0 to 46.
        const RECT tab{x - (on ? 2 : 0), c.top + (on ? 0 : 2), x + size.cx + 12 + (on ? 2 : 0), page.top + (on ? 1 : 0)};
        p.Fill(tab, kFace);
        p.Line(tab.left, tab.bottom - 1, tab.left, tab.top, kHighlight);
        p.Line(tab.left, tab.top, tab.right - 1, tab.top, kHighlight);
        p.Line(tab.right - 1, tab.top, tab.right - 1, tab.bottom, kDarkShadow);
        p.Text(text, RECT{tab.left, tab.top, tab.right, tab.bottom}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The step is the same for the chosen tab, so choosing another one does not move the
        // captions along.
        x += size.cx + 12;
    }
}

// The image of a tree item from the tree's list, vertically centred in its
// row; the room it takes with the gap after it, 0 without a list.
int PaintTreeImage(CPainter& p, int image, int x, int y, int height)
{
    const auto images = HIMAGELIST(SendMessageA(p.Window(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    int cx = 0, cy = 0;
    // Covers both a tree without images and a list whose size cannot be told; the text then starts
    // where the image would have been.
    if (!images || !ImageList_GetIconSize(images, &cx, &cy))
        return 0;
    ImageList_Draw(images, image, p.Dc(), x, y + (height - cy) / 2, ILD_TRANSPARENT);
    return cx + 3;
}

// The items of a tree under their parents, indented, down to the collapsed
// ones with their images; the selection highlighted.
void PaintTreeItems(CPainter& p, HTREEITEM first, int depth, int& y, HTREEITEM selected, int height)
{
    const RECT& c = p.Client();
    // Walks the siblings and goes into the children of expanded items by calling itself. The row
    // position y is passed by reference, so after a branch is done the next sibling lands below
    // its last descendant. Reaching the bottom ends the walk at every depth.
    for (HTREEITEM item = first; item && y < c.bottom;
         item = HTREEITEM(SendMessageA(p.Window(), TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)))) {
        char text[256] = "";
        TVITEMA info{};
        info.mask = TVIF_TEXT | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        info.hItem = item;
        info.stateMask = TVIS_EXPANDED;
        info.pszText = text;
        info.cchTextMax = sizeof text;
        SendMessageA(p.Window(), TVM_GETITEMA, 0, LPARAM(&info));
        SIZE size{};
        GetTextExtentPoint32A(p.Dc(), text, int(std::strlen(text)), &size);
        // Each level moves the item 16 pixels to the right. At depth 2 with images 16 wide the
        // image starts at 4 + 32 = 36 and the text box at 36 + 19 = 55, counted from the client's
        // left edge.
        const int left = c.left + 4 + depth * 16 + PaintTreeImage(p, item == selected ? info.iSelectedImage : info.iImage,
                                                                  c.left + 4 + depth * 16, y, height);
        // As wide as the text with two pixels on each side, so the selection covers the label and
        // not the image or the rest of the row.
        const RECT row{left, y, left + 4 + size.cx, y + height};
        if (item == selected) {
            p.Fill(row, kSelection);
            SetTextColor(p.Dc(), kHighlight);
        }
        p.Text(text, RECT{row.left + 2, row.top, row.right, row.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (item == selected)
            SetTextColor(p.Dc(), kText);
        y += height;
        // An item marked as expanded but without children gives a null first child, and the inner
        // call returns at once.
        if (info.state & TVIS_EXPANDED)
            PaintTreeItems(p, HTREEITEM(SendMessageA(p.Window(), TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item))), depth + 1,
                           y, selected, height);
    }
}

void PaintTreeView(CPainter& p)
{
    PaintField(p, true);
    TEXTMETRICA metrics{};
    GetTextMetricsA(p.Dc(), &metrics);
    const RECT& c = p.Client();
    IntersectClipRect(p.Dc(), c.left + 2, c.top + 2, c.right - 2, c.bottom - 2);
    int y = c.top + 2;
    const auto root = HTREEITEM(SendMessageA(p.Window(), TVM_GETNEXTITEM, TVGN_ROOT, 0));
    const auto selected = HTREEITEM(SendMessageA(p.Window(), TVM_GETNEXTITEM, TVGN_CARET, 0));
    int cx = 0, cy = 0;
    const auto images = HIMAGELIST(SendMessageA(p.Window(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
    // The rows share one height, that of the taller of image and text plus two pixels: images of
    // 16 and a font of 13 give rows of 18.
    const int rows = images && ImageList_GetIconSize(images, &cx, &cy) ? std::max<int>(cy + 2, metrics.tmHeight + 2)
                                                                        : metrics.tmHeight + 2;
    PaintTreeItems(p, root, 0, y, selected, rows);
}

// The report view: a raised header of the columns at their widths, then a
// line per row with each column's text cut to its width.
// Two raised buttons, up and down (left and right with UDS_HORZ), each
// with its arrow.
void PaintUpDown(CPainter& p)
{
    const RECT& c = p.Client();
    const bool horizontal = GetWindowLongA(p.Window(), GWL_STYLE) & UDS_HORZ;
    // When the size is odd, the second button gets the extra pixel: a height of 21 is split into
    // 10 and 11.
    const int middleX = (c.left + c.right) / 2, middleY = (c.top + c.bottom) / 2;
    const RECT first = horizontal ? RECT{c.left, c.top, middleX, c.bottom} : RECT{c.left, c.top, c.right, middleY};
    const RECT second = horizontal ? RECT{middleX, c.top, c.right, c.bottom} : RECT{c.left, middleY, c.right, c.bottom};
    for (const RECT& button : {first, second}) {
        p.Fill(button, kFace);
        p.Raised(button);
    }
    // Lines of 1, 3 and 5 pixels build both triangles. The first starts at its tip and widens away
    // from it, down or to the right; the second is its mirror image.
    for (int i = 0; i < 3; ++i) {
        const int x1 = (first.left + first.right) / 2, y1 = (first.top + first.bottom) / 2;
        const int x2 = (second.left + second.right) / 2, y2 = (second.top + second.bottom) / 2;
        if (horizontal) {
            p.Line(x1 - 1 + i, y1 - i, x1 - 1 + i, y1 + i + 1, kText);
            p.Line(x2 + 1 - i, y2 - i, x2 + 1 - i, y2 + i + 1, kText);
        } else {
            p.Line(x1 - i, y1 - 1 + i, x1 + i + 1, y1 - 1 + i, kText);
            p.Line(x2 - i, y2 + 1 - i, x2 + i + 1, y2 + 1 - i, kText);
        }
    }
}

// A raised button per item with its text aligned as its format says, and
// the face beyond the last item.
void PaintHeader(CPainter& p)
{
    p.Fill(p.Client(), kFace);
    const int count = int(SendMessageA(p.Window(), HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT box{};
        // The box comes from the control, so the widths and places are the ones it keeps itself.
        // It starts out empty, so a message that fills in nothing leads to the item being skipped.
        SendMessageA(p.Window(), HDM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&box));
        if (box.right <= box.left)
            continue;
        char text[260] = "";
        HDITEMA item{};
        item.mask = HDI_TEXT | HDI_FORMAT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(p.Window(), HDM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        p.Raised(box);
        // The alignment is a number within the mask, so it is compared as a whole. A value that is
        // neither right nor centre is drawn to the left.
        const int justify = item.fmt & HDF_JUSTIFYMASK;
        const UINT align = justify == HDF_RIGHT ? DT_RIGHT : justify == HDF_CENTER ? DT_CENTER : DT_LEFT;
        p.Text(text, RECT{box.left + 6, box.top, box.right - 6, box.bottom},
               align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

// A raised button with a small black triangle pointing up, down, left or
// right (grey when the part is unavailable).
void PaintArrowButton(CPainter& p, const RECT& button, int dx, int dy, bool unavailable)
{
    p.Fill(button, kFace);
    p.Raised(button);
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    const COLORREF color = unavailable ? kGrayText : kText;
    // The signs of dx and dy say which way the triangle widens, so it points the opposite way.
    // With dy = 1 the rows y - 1, y and y + 1 are 1, 3 and 5 pixels wide, an arrow pointing up; dy
    // = -1 points down, dx = 1 left and dx = -1 right. If dy is not zero, dx is ignored.
    for (int i = 0; i < 3; ++i) {
        if (dy != 0) {
            const int row = y - dy + dy * i;
            p.Line(x - i, row, x + i + 1, row, color);
        } else {
            const int column = x - dx + dx * i;
            p.Line(column, y - i, column, y + i + 1, color);
        }
    }
}

// The two arrows at the ends, the track between them in the classic
// dither's mean colour, and the raised thumb where the bar says it is.
void PaintScrollBar(CPainter& p)
{
    const RECT& c = p.Client();
    SCROLLBARINFO info{};
    // The size must be filled in before the message is sent, as it tells the receiver which
    // structure it was given.
    info.cbSize = sizeof info;
    SendMessageA(p.Window(), SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(&info));
    const bool vertical = GetWindowLongA(p.Window(), GWL_STYLE) & SBS_VERT;
    // The states are listed by part: 0 is the whole bar, 1 the first arrow, 3 the thumb and 5 the
    // last arrow. An unavailable bar greys both arrows and shows no thumb.
    const bool off = info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE;
    const int arrow = info.dxyLineButton;
    p.Fill(c, kTrack);
    // Turns a stretch measured along the bar into a box across its full thickness, so the code
    // below need not care which way the bar runs.
    const auto along = [&](int from, int to) {
        return vertical ? RECT{c.left, c.top + from, c.right, c.top + to}
                        : RECT{c.left + from, c.top, c.left + to, c.bottom};
    };
    const int length = vertical ? c.bottom - c.top : c.right - c.left;
    PaintArrowButton(p, along(0, arrow), vertical ? 0 : 1, vertical ? 1 : 0,
                     off || (info.rgstate[1] & STATE_SYSTEM_UNAVAILABLE));
    // Measured back from the far end: a bar 200 long with arrows of 17 has this one from 183 to
    // 200.
    PaintArrowButton(p, along(length - arrow, length), vertical ? 0 : -1, vertical ? -1 : 0,
                     off || (info.rgstate[5] & STATE_SYSTEM_UNAVAILABLE));
    if (!off && !(info.rgstate[3] & STATE_SYSTEM_INVISIBLE)) {
        // The thumb's ends are counted from the start of the bar, arrow included, so they go into
        // the helper as they are.
        const RECT thumb = along(info.xyThumbTop, info.xyThumbBottom);
        p.Fill(thumb, kFace);
        p.Raised(thumb);
    }
}

// The channel across the bar and the thumb where the position lies in the range.
void PaintTrackBar(CPainter& p)
{
    const RECT& c = p.Client();
    p.Fill(c, kFace);
    const bool vertical = GetWindowLongA(p.Window(), GWL_STYLE) & TBS_VERT;
    const LRESULT low = SendMessageA(p.Window(), TBM_GETRANGEMIN, 0, 0);
    const LRESULT high = SendMessageA(p.Window(), TBM_GETRANGEMAX, 0, 0);
    const LRESULT position = SendMessageA(p.Window(), TBM_GETPOS, 0, 0);
    // Between 0 and 1 for a position inside the range. An empty range would divide by zero, so it
    // puts the thumb at the start.
    const double share = high > low ? double(position - low) / double(high - low) : 0.0;
    if (vertical) {
        const int x = (c.left + c.right) / 2;
        p.Sunken(RECT{x - 2, c.top + 8, x + 2, c.bottom - 8});
        // The thumb's middle travels along the channel, which stops 8 pixels short of both ends.
        // For a height of 116 and a position of 5 in 0 to 10, the travel is 100 and y is 8 + 50 =
        // 58, with the thumb from 53 to 63. A bar shorter than 16 has no travel.
        const int y = c.top + 8 + int(share * double(std::max<LONG>(0, c.bottom - c.top - 16)));
        const RECT thumb{c.left + 2, y - 5, c.right - 2, y + 5};
        p.Fill(thumb, kFace);
        p.Raised(thumb);
    } else {
        const int y = (c.top + c.bottom) / 2;
        p.Sunken(RECT{c.left + 8, y - 2, c.right - 8, y + 2});
        // The same reckoning along the width.
        const int x = c.left + 8 + int(share * double(std::max<LONG>(0, c.right - c.left - 16)));
        const RECT thumb{x - 5, c.top + 2, x + 5, c.bottom - 2};
        p.Fill(thumb, kFace);
        p.Raised(thumb);
    }
}

// The sunken field filled from its left edge as far as the position lies
// in the range.
void PaintProgressBar(CPainter& p)
{
    const RECT& c = p.Client();
    p.Fill(c, kWindow);
    p.Sunken(c);
    PBRANGE range{};
    SendMessageA(p.Window(), PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    const LRESULT position = SendMessageA(p.Window(), PBM_GETPOS, 0, 0);
    const double share = range.iHigh > range.iLow ? double(position - range.iLow) / (range.iHigh - range.iLow) : 0.0;
    // The sunken border takes two pixels on each side, hence the 4. A client width of 204 with the
    // position at 25 in a range of 0 to 100 fills 0.25 * 200 = 50 pixels.
    const int width = int(share * double(std::max<LONG>(0, c.right - c.left - 4)));
    if (width > 0)
        p.Fill(RECT{c.left + 2, c.top + 2, c.left + 2 + width, c.bottom - 2}, kSelection);
}

// Goes through the columns first, drawing the header and collecting the widths, then fills the
// rows cell by cell with those widths. The header has the same height as a row.
void PaintListView(CPainter& p)
{
    PaintField(p, true);
    TEXTMETRICA metrics{};
    GetTextMetricsA(p.Dc(), &metrics);
    const RECT& c = p.Client();
    const int height = metrics.tmHeight + 4;
    IntersectClipRect(p.Dc(), c.left + 2, c.top + 2, c.right - 2, c.bottom - 2);
    std::vector<int> widths;
    int x = c.left + 2;
    const DWORD style = DWORD(GetWindowLongA(p.Window(), GWL_STYLE));
    // The number of columns is not asked for: the loop ends at the first index the control has no
    // column for. The widths are collected even when the header is hidden, since the rows need
    // them.
    for (WPARAM column = 0;; ++column) {
        char text[256] = "";
        LVCOLUMNA info{};
        info.mask = LVCF_TEXT | LVCF_WIDTH;
        info.pszText = text;
        info.cchTextMax = sizeof text;
        if (!SendMessageA(p.Window(), LVM_GETCOLUMNA, column, LPARAM(&info)))
            break;
        widths.push_back(info.cx);
        if (!(style & LVS_NOCOLUMNHEADER)) {
            const RECT head{x, c.top + 2, x + info.cx, c.top + 2 + height};
            p.Fill(head, kFace);
            p.Raised(head);
            p.Text(text, RECT{head.left + 4, head.top, head.right - 2, head.bottom},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        x += info.cx;
    }
    int y = c.top + 2 + ((style & LVS_NOCOLUMNHEADER) ? 0 : height);
    const LRESULT rows = SendMessageA(p.Window(), LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT row = 0; row < rows && y < c.bottom - 2; ++row, y += height) {
        x = c.left + 2;
        // A list without columns still shows the text of its items, as one column that reaches to
        // the right edge.
        for (size_t column = 0; column < std::max<size_t>(widths.size(), 1); ++column) {
            char text[256] = "";
            LVITEMA item{};
            // The row travels in the message's first parameter, and the structure names the
            // column, where 0 is the item's own text.
            item.iSubItem = int(column);
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(p.Window(), LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
            const int width = widths.empty() ? int(c.right - x) : widths[column];
            p.Text(text, RECT{x + 4, y, x + width - 2, y + height},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += width;
        }
    }
}

// Paints in the coordinates of the picture, where the frame starts at 0,0, and not in those of the
// window. QvSnapshotDC calls it before the window's contents are painted.
void PaintFrame(HDC dc, HWND window, const RECT& whole)
{
    CPainter p(dc, window);
    p.Fill(whole, kFace);
    p.Raised(whole);
    const RECT caption{kFrame, kFrame, whole.right - kFrame, kFrame + kCaption};
    // Two opposite corners carry the two colours. The channels here have 16 bits, so the 8 bits of
    // a COLORREF are moved to the upper half: 10 becomes 2560.
    TRIVERTEX vertices[2] = {
        {caption.left, caption.top, COLOR16(GetRValue(kCaptionFrom) << 8), COLOR16(GetGValue(kCaptionFrom) << 8),
         COLOR16(GetBValue(kCaptionFrom) << 8), 0},
        {caption.right, caption.bottom, COLOR16(GetRValue(kCaptionTo) << 8), COLOR16(GetGValue(kCaptionTo) << 8),
         COLOR16(GetBValue(kCaptionTo) << 8), 0},
    };
    // Names the corners by their index in the array above. The horizontal mode lets the colour
    // change from left to right.
    GRADIENT_RECT mesh{0, 1};
    GradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
    LOGFONTA font{};
    font.lfHeight = -11;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, "MS Shell Dlg");
    HFONT bold = CreateFontIndirectA(&font);
    // Selected on top of the font the painter chose. It has to be taken out again before the
    // function ends, so that it can be deleted and the painter's destructor finds the DC as it
    // left it.
    HGDIOBJ old = SelectObject(dc, bold);
    SetTextColor(dc, kHighlight);
    RECT title{caption.left + 4, caption.top, caption.right - 4, caption.bottom};
    if (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) {
        // The help button at the caption's right end, the title kept clear of it.
        const RECT button{caption.right - 2 - (kCaption - 4), caption.top + 2, caption.right - 2, caption.bottom - 2};
        p.Fill(button, kFace);
        p.Raised(button);
        SetTextColor(dc, RGB(0, 0, 0));
        RECT mark = button;
        DrawTextA(dc, "?", -1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Back to white for the title, which is drawn after the button.
        SetTextColor(dc, kHighlight);
        // In a picture 308 wide the caption ends at 304, the button spans 288 to 302 and the title
        // stops at 286. A longer title ends in an ellipsis.
        title.right = button.left - 2;
    }
    const std::string text = TextOf(window);
    DrawTextA(dc, text.c_str(), -1, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(bold);
}

// The window's line in the display list; what it says is asked of the window
// before the DCs' lock is taken.
void Note(HDC dc, HWND window, const std::string& className)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    TGdiRecord record;
    record.op = TGdiRecord::Mark;
    // A password shows as the box shows it.
    std::string text = TextOf(window);
    if (Is(className, "EDIT") && (GetWindowLongA(window, GWL_STYLE) & ES_PASSWORD))
        text.assign(text.size(), char(SendMessageA(window, EM_GETPASSWORDCHAR, 0, 0)));
    // A button with the number 1 gives a line such as: Window BUTTON 1 "OK" 75x23. The size is
    // that of the whole window, not of its client area.
    record.line = "Window " + className + " " + std::to_string(GetDlgCtrlID(window)) + " \"" + text +
                  "\" " + std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
    CDcLock locked(dc);
    // The record is moved into the DC's list while the lock is held. If the DC could not be locked
    // the line is left out and painting goes on.
    if (locked)
        QvRecord(*locked, std::move(record));
}

// Asks the owner of a list to draw its items, each with its item data; a
// combo box without a selection still has its field drawn (item -1).
void DrawOwnedItems(HWND window, bool listBox, const std::vector<TOwnerItem>& owned)
{
    // One DC serves the whole list, so settings an owner leaves on it carry over to the next item.
    HDC itemDc = GetDC(window);
    for (const TOwnerItem& owner : owned) {
        DRAWITEMSTRUCT item{};
        item.CtlType = listBox ? ODT_LISTBOX : ODT_COMBOBOX;
        item.CtlID = UINT(GetDlgCtrlID(window));
        item.itemID = UINT(owner.index);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = owner.state | (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
        item.hwndItem = window;
        item.hDC = itemDc;
        item.rcItem = owner.rect;
        // Without an item there is nothing to ask about, and the item data stays zero from the
        // initialisation.
        if (owner.index >= 0)
            item.itemData = ULONG_PTR(SendMessageA(window, listBox ? LB_GETITEMDATA : CB_GETITEMDATA, WPARAM(owner.index), 0));
        // Drawing requests go to the parent, which finds the control by the number in the message
        // or by hwndItem. The items arrive in the order in which they were noted, so a combo box's
        // field comes before its list.
        SendMessageA(GetParent(window), WM_DRAWITEM, WPARAM(item.CtlID), LPARAM(&item));
    }
    ReleaseDC(window, itemDc);
}

// Paints one window in the snapshot, through a DC of its own.
void PaintWindow(HWND window)
{
    const std::string className = ClassOf(window);
    HDC dc = GetDC(window);
    if (!dc)
        return;
    // Written before the painting, so the window's line stands ahead of the drawing it belongs to
    // in the list of records.
    Note(dc, window, className);
    const DWORD style = DWORD(GetWindowLongA(window, GWL_STYLE));
    bool ownerDrawn = false;
    bool ownedList = false;
    std::vector<TOwnerItem> owned;
    {
        // The inner block ends the painter's life before the DC is released, because its
        // destructor still selects the old font into it.
        CPainter p(dc, window);
        if (Is(className, "BUTTON")) {
            ownerDrawn = (style & BS_TYPEMASK) == BS_OWNERDRAW;
            if (!ownerDrawn)
                PaintButton(p);
        } else if (Is(className, "STATIC")) {
            ownerDrawn = (style & SS_TYPEMASK) == SS_OWNERDRAW;
            if (!ownerDrawn)
                PaintStatic(p);
        } else if (Is(className, "EDIT")) {
            PaintEdit(p);
        } else if (Is(className, "LISTBOX")) {
            ownedList = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
            PaintListBox(p, ownedList, owned);
        } else if (Is(className, "COMBOBOX")) {
            ownedList = (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
            PaintComboBox(p, ownedList, owned);
        } else if (Is(className, WC_TREEVIEWA)) {
            PaintTreeView(p);
        } else if (Is(className, WC_TABCONTROLA)) {
            PaintTabControl(p);
        } else if (Is(className, WC_LISTVIEWA)) {
            PaintListView(p);
        } else if (Is(className, UPDOWN_CLASSA)) {
            PaintUpDown(p);
        } else if (Is(className, TRACKBAR_CLASSA)) {
            PaintTrackBar(p);
        } else if (Is(className, PROGRESS_CLASSA)) {
            PaintProgressBar(p);
        } else if (Is(className, "SCROLLBAR")) {
            PaintScrollBar(p);
        } else if (Is(className, WC_HEADERA)) {
            PaintHeader(p);
        } else if (!SendMessageA(window, WM_ERASEBKGND, WPARAM(dc), 0)) {
            p.Fill(p.Client(), kFace);
        }
    }
    ReleaseDC(window, dc);
    if (ownerDrawn) {
        // A fresh DC, so the owner does not inherit what was set while the class was being looked
        // up and painted. Its request covers the whole client area.
        HDC itemDc = GetDC(window);
        DRAWITEMSTRUCT item{};
        item.CtlType = Is(className, "BUTTON") ? ODT_BUTTON : ODT_STATIC;
        item.CtlID = UINT(GetDlgCtrlID(window));
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = IsWindowEnabled(window) ? 0 : ODS_DISABLED;
        item.hwndItem = window;
        item.hDC = itemDc;
        GetClientRect(window, &item.rcItem);
        SendMessageA(GetParent(window), WM_DRAWITEM, WPARAM(item.CtlID), LPARAM(&item));
        ReleaseDC(window, itemDc);
    }
    if (ownedList)
        DrawOwnedItems(window, Is(className, "LISTBOX"), owned);
    // What the window draws itself comes over the classic look.
    InvalidateRect(window, NULL, TRUE);
    // Sent directly instead of being left to the message queue, so the window's own drawing is
    // done before its children are painted and before the snapshot returns.
    SendMessageA(window, WM_PAINT, 0, 0);
}

// The window and its visible children; the window itself is painted even
// when hidden, so that a dialog can be looked at before it is shown.
void PaintTree(HWND window)
{
    // A parent is painted before its children, so that its background does not cover them.
    PaintWindow(window);
    HWND child = NULL;
    // Each call goes on from the child found last, and a null result ends the loop. A hidden child
    // is skipped together with everything inside it.
    while ((child = FindWindowExA(window, child, NULL, NULL)) != NULL)
        if (IsWindowVisible(child))
            PaintTree(child);
}

} // namespace

// Finds a target only for the exact window a running snapshot started from, not for its children.
// The target is copied out under the lock; when nothing is found, the caller's struct stays as it
// was.
bool QvSnapshotTargetOf(HWND root, TSnapshotTarget& target)
{
    std::lock_guard<std::mutex> guard(TheTargets().lock);
    auto found = TheTargets().byRoot.find(root);
    if (found == TheTargets().byRoot.end())
        return false;
    target = found->second;
    return true;
}

// Returns a DC whose display list is the picture, or null when there is no such window. The caller
// owns the DC and has to delete it, as QvSnapshotWindow does.
HDC QvSnapshotDC(HWND window)
{
    RECT rect{};
    if (!IsWindow(window) || !GetWindowRect(window, &rect))
        return NULL;
    // WS_CAPTION is made of two style bits, and a window with just one of them has a border but no
    // caption, so the result is compared with the full value. Child windows get no frame.
    const bool framed = !GetParent(window) && (GetWindowLongA(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
    // A captioned window of 300 by 200 becomes a picture of 308 by 226.
    const int width = rect.right - rect.left + (framed ? 2 * kFrame : 0);
    const int height = rect.bottom - rect.top + (framed ? 2 * kFrame + kCaption : 0);
    HDC dc = CreateCompatibleDC(NULL);
    {
        // The picture is the DC's display list, of the window's size.
        CDcLock locked(dc);
        // The printable area equals the physical one, so the picture has no margins. The lock ends
        // with this block, before the painting below, where Note locks the DC itself.
        locked->profile.physicalWidth = locked->profile.printableWidth = width;
        locked->profile.physicalHeight = locked->profile.printableHeight = height;
        locked->picture = true;
    }
    if (framed)
        PaintFrame(dc, window, RECT{0, 0, width, height});
    TSnapshotTarget target;
    target.root = window;
    target.dc = dc;
    // Moves the window's contents to the right of the frame and below the caption, to 4,22.
    // Without a frame they start in the corner of the picture.
    target.origin = framed ? TDevicePoint{double(kFrame), double(kFrame + kCaption)} : TDevicePoint{0, 0};
    // Registered before the windows are painted and removed when the function returns, so the
    // target can be looked up for just as long as the painting lasts.
    CSnapshotScope scope(target);
    PaintTree(window);
    return dc;
}

// Draws the window and writes the picture to a PNG file. The error text is set on each path that
// returns FALSE and left alone on success.
BOOL QvSnapshotWindow(HWND window, const std::string& pngPath, std::string& error)
{
    IGdiDrawing* drawing = QvGdiDrawing();
    // Asked for first, so that no window is painted when there is nothing to write the picture
    // with.
    if (!drawing) {
        error = "cannot load the drawing module (error " + std::to_string(GetLastError()) + ")";
        return FALSE;
    }
    HDC dc = QvSnapshotDC(window);
    if (!dc) {
        error = "no such window";
        return FALSE;
    }
    bool written = false;
    {
        CDcLock locked(dc);
        // The records are read with the lock held, and the block releases it before the DC is
        // deleted. If the file cannot be opened, written stays false and the error is reported
        // below.
        if (FILE* file = std::fopen(pngPath.c_str(), "wb")) {
            written = drawing->WritePng(locked->records, locked->profile.physicalWidth,
                                        locked->profile.physicalHeight, file);
            // The close stands first so that the file is closed even after a failed write. Its
            // result counts as well, because buffered data may reach the disk only then.
            written = std::fclose(file) == 0 && written;
        }
        if (!written)
            error = "cannot write " + pngPath + ": " + std::strerror(errno);
    }
    DeleteDC(dc);
    return written ? TRUE : FALSE;
}
