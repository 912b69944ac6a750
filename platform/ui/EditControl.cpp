/*
 * Handles an edit control's messages, keeping the selection, scroll position, typing limit,
 * modified flag and font beside the text the base window object stores. Typed characters are
 * filtered, checked against the limit, stored and then reported to the parent by WM_COMMAND. Once
 * EM_FMTLINES has turned soft breaks on, reading the text wraps each hard line to the client width
 * in a copy; the stored text stays unwrapped, so line counting and scrolling go by its own "\r\n"
 * pairs.
 */
#include "platform/ui/internal/EditControl.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/WinGdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Window.h"

namespace {

// The text's room inside the control, as its picture draws the text.
const int kTextMargin = 4;
const char kSoftBreak[] = "\r\r\n";

// Steps over UTF-8 continuation bytes (10xxxxxx), so a cut never splits a character: from 0 in the
// bytes C3 A9 41 it gives 2. The position passed in must lie before the text's end.
size_t NextCharacter(const std::string& text, size_t at)
{
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

// The widths of parts of a text in a control's font; a control without a
// font of its own measures in the one its picture draws with.
class CTextWidth
{
public:
    explicit CTextWidth(HFONT font) : m_dc(CreateCompatibleDC(NULL))
    {
        // Only a font made here is kept in m_ownFont, so the destructor never deletes the one the
        // caller passed in.
        if (!font) {
            LOGFONTA shown{};
            shown.lfHeight = -11;
            shown.lfWeight = FW_NORMAL;
            std::strcpy(shown.lfFaceName, "MS Shell Dlg");
            m_ownFont = CreateFontIndirectA(&shown);
            font = m_ownFont;
        }
        if (m_dc)
            m_oldFont = SelectObject(m_dc, font);
    }
    ~CTextWidth()
    {
        // The old font goes back into the device context first, since GDI does not delete a font
        // that is still selected.
        if (m_dc) {
            SelectObject(m_dc, m_oldFont);
            DeleteDC(m_dc);
        }
        if (m_ownFont)
            DeleteObject(m_ownFont);
    }
    CTextWidth(const CTextWidth&) = delete;
    CTextWidth& operator=(const CTextWidth&) = delete;

    bool Valid() const { return m_dc != NULL; }
    // Measures the bytes from from up to to, without to itself. A failed measurement counts as not
    // fitting; call it only when Valid() holds.
    bool Fits(const std::string& text, size_t from, size_t to, int width) const
    {
        SIZE extent{};
        return GetTextExtentPoint32A(m_dc, text.data() + from, int(to - from), &extent) && extent.cx <= width;
    }

private:
    HDC m_dc;
    HFONT m_ownFont = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

// One line (up to its hard break) as wrapped into width: the spaces after
// a word stay on its line, a word wider than the line is cut where it no
// longer fits, each piece but the last followed by the soft break.
void AppendWrapped(const std::string& text, size_t from, size_t to, int width, const CTextWidth& measure,
                   std::string& out)
{
    // With room for five equally wide characters, "aa bb cc" takes "aa", then "aa bb", and fails
    // at "aa bb cc"; the first piece is "aa bb " with a soft break, the last "cc" without one.
    size_t start = from;
    while (start < to) {
        size_t fitEnd = start;
        size_t at = start;
        size_t firstWordEnd = std::string::npos;
        while (at < to) {
            size_t wordEnd = at;
            while (wordEnd < to && text[wordEnd] != ' ')
                ++wordEnd;
            if (firstWordEnd == std::string::npos)
                firstWordEnd = wordEnd;
            // Measured from the start of the line, so the words already taken count; the spaces
            // after the last word do not and may reach past the width.
            if (!measure.Fits(text, start, wordEnd, width))
                break;
            size_t spacesEnd = wordEnd;
            while (spacesEnd < to && text[spacesEnd] == ' ')
                ++spacesEnd;
            fitEnd = at = spacesEnd;
        }
        if (at >= to) {
            out.append(text, start, to - start);
            return;
        }
        // Nothing was taken, so the first word alone is too wide and is cut by characters:
        // "abcdef" with room for four gives "abcd", a soft break, then "ef".
        if (fitEnd == start) {
            // At least one character a line, or the text would never end.
            fitEnd = NextCharacter(text, start);
            while (fitEnd < firstWordEnd) {
                const size_t next = NextCharacter(text, fitEnd);
                if (!measure.Fits(text, start, next, width))
                    break;
                fitEnd = next;
            }
        }
        out.append(text, start, fitEnd - start);
        out += kSoftBreak;
        start = fitEnd;
    }
}

} // namespace

// With ES_NUMBER only ASCII digits remain: "a1b2" gives "12". WM_CHAR passes one character at a
// time and takes an empty result as a refusal.
std::string QvEditTyped(DWORD style, const std::string& typed)
{
    if (!(style & ES_NUMBER))
        return typed;
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

std::unique_ptr<QvWindowObject> QvEditControl::Make()
{
    return std::make_unique<QvEditControl>();
}

// One more than the number of hard breaks, so an empty text has one line and "a\r\n" has two. The
// result is at least 1, which EM_LINESCROLL needs for its range.
int QvEditControl::LineCount() const
{
    if (!(GetStyle() & ES_MULTILINE))
        return 1;
    const std::string& text = GetText();
    int lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

std::string QvEditControl::TextWithSoftBreaks() const
{
    const std::string& text = GetText();
    // ES_AUTOHSCROLL lines scroll sideways instead of wrapping, so they get no soft breaks.
    if (!m_markSoftBreaks || !(GetStyle() & ES_MULTILINE) || (GetStyle() & ES_AUTOHSCROLL))
        return text;
    const CTextWidth measure(reinterpret_cast<HFONT>(m_font));
    if (!measure.Valid())
        return text;
    RECT client{};
    GetClientRect(GetHandle(), &client);
    // The margin is taken off both sides: a client area 100 wide leaves 92 for text.
    const int width = client.right - client.left - 2 * kTextMargin;
    std::string out;
    for (size_t start = 0;;) {
        // Each hard line is wrapped on its own and its "\r\n" copied unchanged; an empty line adds
        // nothing but that break.
        const size_t found = text.find("\r\n", start);
        const size_t end = found == std::string::npos ? text.size() : found;
        AppendWrapped(text, start, end, width, measure, out);
        if (found == std::string::npos)
            return out;
        out += "\r\n";
        start = found + 2;
    }
}

LRESULT QvEditControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // The old positions may lie beyond the new text, so they return to the start; text set by
        // a program also counts as unmodified.
        m_firstVisibleLine = 0;
        m_modified = false;
        m_selectionStart = m_selectionEnd = 0;
        return QvWindowObject::OnMessage(message, wParam, lParam);
    case WM_SETFONT:
        m_font = wParam;
        return 0;
    case WM_GETFONT:
        return LRESULT(m_font);
    case EM_FMTLINES:
        m_markSoftBreaks = wParam != 0;
        return wParam != 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // Length and text take the same path, so a buffer sized by WM_GETTEXTLENGTH has room for
        // the soft breaks too.
        if (!m_markSoftBreaks)
            return QvWindowObject::OnMessage(message, wParam, lParam);
        const std::string text = TextWithSoftBreaks();
        if (message == WM_GETTEXTLENGTH)
            return LRESULT(text.size());
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminator: a size of 5 for "abcdefg" copies "abcd" and returns 4.
        const size_t copied = std::min(text.size(), size_t(wParam) - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
        return LRESULT(copied);
    }
    case EM_GETMODIFY:
        return m_modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        m_modified = wParam != 0;
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (HWND parent = GetParent(GetHandle()))
            SendMessageA(parent, WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(GetHandle()), message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS),
                         (LPARAM)GetHandle());
        return 0;
    case EM_SETSEL: {
        const long long length = (long long)GetText().size();
        const long long start = (long long)(int)wParam, end = (long long)(LONG)lParam;
        // A negative start drops the selection to its current end. Otherwise a negative end means
        // the text's end, and both are clamped and ordered: in five bytes, (0, -1) gives 0 to 5
        // and (3, 1) gives 1 to 3.
        if (start < 0) {
            m_selectionStart = m_selectionEnd;
            return 0;
        }
        const long long last = end < 0 ? length : std::min(end, length);
        const long long first = std::min(start, length);
        m_selectionStart = DWORD(std::min(first, last));
        m_selectionEnd = DWORD(std::max(first, last));
        return 0;
    }
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = m_selectionStart;
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = m_selectionEnd;
        // The packed result has 16 bits for each position, so larger ones give -1; the pointers
        // above still receive the full values.
        if (m_selectionStart > 0xFFFF || m_selectionEnd > 0xFFFF)
            return -1;
        return LRESULT(DWORD(MAKELONG(WORD(m_selectionStart), WORD(m_selectionEnd))));
    case EM_GETLINECOUNT:
        return LineCount();
    case EM_LINESCROLL: {
        if (!(GetStyle() & ES_MULTILINE))
            return FALSE;
        const long long target = (long long)m_firstVisibleLine + (long long)lParam;
        m_firstVisibleLine = int(std::clamp<long long>(target, 0, LineCount() - 1));
        return TRUE;
    }
    case EM_LIMITTEXT:
        // Zero asks for the largest limit the style allows. Text already present is not shortened;
        // the limit is checked when a character is typed.
        if (wParam != 0)
            m_limit = DWORD(wParam);
        else
            m_limit = (GetStyle() & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu;
        return 0;
    case EM_GETLIMITTEXT:
        return m_limit;
    case EM_GETFIRSTVISIBLELINE:
        return (GetStyle() & ES_MULTILINE) ? m_firstVisibleLine : 0;
    case WM_CHAR: {
        if (GetStyle() & ES_READONLY)
            return 0;
        // The change is made on a copy, so a refused character leaves the stored text as it was.
        std::string text = GetText();
        if (wParam == '\b') {
            if (text.empty())
                return 0;
            text.pop_back();
        } else if (wParam == '\r') {
            if (!(GetStyle() & ES_MULTILINE))
                return 0;
            text += "\r\n";
        } else if ((wParam >= 0x20 || wParam == '\t') && !QvEditTyped(GetStyle(), std::string(1, char(wParam))).empty()) {
            text += char(wParam);
        } else {
            return 0;
        }
        // The parent learns of each change, and of a character the limit
        // refused, as a user's typing tells it.
        HWND parent = GetParent(GetHandle());
        // Only growth is checked, so Backspace still works on a text already over the limit. Enter
        // adds two bytes: with a limit of 3, "ab" would become 4 and is refused with EN_MAXTEXT.
        if (text.size() > GetText().size() && text.size() > m_limit) {
            if (parent)
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(GetHandle()), EN_MAXTEXT),
                             (LPARAM)GetHandle());
            return 0;
        }
        // Text, flag and selection are all updated before EN_CHANGE, because the parent may query
        // the control while handling it.
        SetText(text);
        m_modified = true;
        m_selectionStart = m_selectionEnd = DWORD(text.size());
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(GetHandle()), EN_CHANGE), (LPARAM)GetHandle());
        return 0;
    }
    // A password character of 0 shows the text as it is.
    case EM_SETPASSWORDCHAR:
        m_passwordChar = char(wParam);
        SetStyle(wParam ? (GetStyle() | ES_PASSWORD) : (GetStyle() & ~DWORD(ES_PASSWORD)));
        return 0;
    case EM_GETPASSWORDCHAR:
        // The cast through unsigned char keeps a character above 0x7F from coming back negative.
        return (GetStyle() & ES_PASSWORD) ? LRESULT((unsigned char)m_passwordChar) : 0;
    case EM_SETREADONLY:
        SetStyle(wParam ? (GetStyle() | ES_READONLY) : (GetStyle() & ~DWORD(ES_READONLY)));
        return TRUE;
    default:
        return QvWindowObject::OnMessage(message, wParam, lParam);
    }
}
