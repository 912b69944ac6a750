/*
 * Makes a static control behave as a link. Subclassing prepares the fonts, the notify style and
 * the cursor; later the mouse handlers decide by m_activation and the Control key whether to call
 * Open. Open reads the keys held and either starts a program through Start or fills the clipboard.
 * Start passes only well-formed single arguments to the shell, and its failures are both logged
 * and shown to the user.
 */
#include "Hyperlink.h"

#include <cstring>

#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/mfc/DC.h"
#include "platform/shell/Clipboard.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Environment.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.Hyperlink");
    return logger;
}

// The hand cursor of the help viewer that every Windows has.
constexpr WORD kLinkCursorId = 106;

// In double quotes, so that a path with blanks stays one argument; a text
// that is empty or already quoted is left as it is.
CString Quoted(const CString& text)
{
    // A text that merely begins with a quote also passes unchanged; IsOneArgument judges it later,
    // in Start.
    if (text.IsEmpty() || text[0] == '"')
        return text;
    return "\"" + text + "\"";
}

// Whether a text is one argument, bare or in quotes: a double quote inside
// it would end the argument there and let the rest add arguments of its own.
bool IsOneArgument(const CString& text)
{
    const char* const start = text;
    const char* const quote = std::strchr(start, '"');
    if (!quote)
        return true;
    const int length = text.GetLength();
    // The second quote must be the last character. "a b" has 5 characters with quotes at 0 and 4
    // and passes; "a" b has its second quote at 2 and is refused, as are a lone quote and a quote
    // in the middle of a bare text.
    return quote == start && length >= 2 && std::strchr(start + 1, '"') == start + length - 1;
}

bool KeyDown(int key)
{
    // GetKeyState sets the high bit of its short while the key is down, which makes the value
    // negative.
    return GetKeyState(key) < 0;
}

} // namespace

CHyperlink::CCursorCopy::~CCursorCopy()
{
    if (m_cursor)
        DestroyCursor(m_cursor);
}

void CHyperlink::CCursorCopy::Take(HCURSOR cursor)
{
    // The object owns one cursor at a time, so the previous one is destroyed before it is
    // replaced.
    if (m_cursor)
        DestroyCursor(m_cursor);
    m_cursor = cursor;
}

CHyperlink::CHyperlink() = default;

void CHyperlink::SetTarget(LPCTSTR target, LPCTSTR parameters)
{
    m_target = target ? target : "";
    m_parameters = parameters ? parameters : "";
}

void CHyperlink::SetUnderline(BOOL underline)
{
    // Any nonzero value becomes TRUE, so that the comparison below sees only real changes.
    const BOOL wanted = underline ? TRUE : FALSE;
    if (wanted == m_underline)
        return;
    m_underline = wanted;
    // Before the control has a window only the flag is kept; PreSubclassWindow applies it later.
    if (!m_hWnd)
        return;
    // If no underlined font could be made, the plain one is used even with the flag set.
    const HFONT font = m_underline && m_underlinedFont.m_hObject ? HFONT(m_underlinedFont) : m_plainFont;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ::InvalidateRect(m_hWnd, NULL, TRUE);
}

void CHyperlink::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // Read before any underlined font is sent, since this is the font SetUnderline goes back to.
    m_plainFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // A control without a font of its own draws in the dialogs' font.
    const HGDIOBJ plain = m_plainFont ? HGDIOBJ(m_plainFont) : GetStockObject(DEFAULT_GUI_FONT);
    LOGFONT description{};
    // GetObject returns the number of bytes it wrote; anything but the full size leaves the
    // control without an underlined font.
    if (::GetObjectA(plain, sizeof(description), &description) == int(sizeof(description))) {
        description.lfUnderline = TRUE;
        m_underlinedFont.CreateFontIndirect(&description);
    }
    // Without SS_NOTIFY a static control lets mouse messages through to its parent, and neither
    // the clicks nor the link cursor would work.
    ModifyStyle(0, SS_NOTIFY);
    LoadLinkCursor();
    if (m_underline && m_underlinedFont.m_hObject)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(m_underlinedFont)), TRUE);
}

void CHyperlink::LoadLinkCursor()
{
    char root[MAX_PATH] = "";
    const DWORD length = GetEnvironmentVariable("SYSTEMROOT", root, sizeof(root));
    // 0 means the variable is not set, and a length of the buffer size or more means the value did
    // not fit. The control then keeps the standard cursor.
    if (length == 0 || length >= sizeof(root))
        return;
    const CString file = CString(root) + "\\winhlp32.exe";
    // Mapped as data only: the cursor resource is needed, and no code of the file runs.
    HMODULE module = LoadLibraryEx(file, NULL, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        QV_LOG(Log(), LogLevelDebug, "CHyperlink::PreSubclassWindow no link cursor in %s", (LPCTSTR)file);
        return;
    }
    // The copy outlives the module it came from.
    if (HCURSOR cursor = LoadCursor(module, MAKEINTRESOURCE(kLinkCursorId)))
        m_linkCursor.Take(CopyCursor(cursor));
    FreeLibrary(module);
}

HBRUSH CHyperlink::CtlColor(CDC* dc, UINT)
{
    dc->SetTextColor(m_color);
    dc->SetBkMode(TRANSPARENT);
    // The brush must not be NULL, or the reflected message would go on to the parent and the
    // colour set here could be lost. A hollow brush leaves the background unpainted.
    return HBRUSH(GetStockObject(HOLLOW_BRUSH));
}

BOOL CHyperlink::OnSetCursor(CWnd* window, UINT hitTest, UINT message)
{
    if (!m_linkCursor.Get())
        return CStatic::OnSetCursor(window, hitTest, message);
    ::SetCursor(m_linkCursor.Get());
    // TRUE ends the handling, so the default cursor does not replace this one.
    return TRUE;
}

BOOL CHyperlink::Open(int show)
{
    const CString target = Quoted(m_target);
    // Shift is tested first and so wins when Control is held too. The target becomes the viewer's
    // only argument.
    if (KeyDown(VK_SHIFT))
        return Start(m_viewer, target, show);
    if (KeyDown(VK_CONTROL)) {
        // A failed copy is only logged; the user sees no message box for it.
        if (!CopyToClipboard(target))
            return FALSE;
        CString text;
        text.Format("%s has been copied into clipboard", (LPCTSTR)target);
        Inform(text);
        return TRUE;
    }
    // The parameters are quoted as a whole, so a b reaches the program as the single argument "a
    // b".
    return Start(target, Quoted(m_parameters), show);
}

BOOL CHyperlink::Start(const CString& file, const CString& parameters, int show)
{
    // A refused argument keeps this code and is reported to the user like a file that was not
    // found.
    INT_PTR code = SE_ERR_FNF;
    if (IsOneArgument(file) && IsOneArgument(parameters)) {
        code = reinterpret_cast<INT_PTR>(ShellExecute(m_hWnd, "open", file,
                                                      parameters.IsEmpty() ? NULL : (LPCTSTR)parameters, NULL, show));
    } else {
        QV_LOG(Log(), LogLevelError, "CHyperlink::Open refused %s %s: a quote inside an argument", (LPCTSTR)file,
               (LPCTSTR)parameters);
    }
    // ShellExecute reports success with a value above 32; lower values are error codes.
    if (code > 32)
        return TRUE;
    const CString reason = GetShellExecuteErrorText(code);
    CString text;
    text.Format("Unable to start '%s' (%s)", (LPCTSTR)m_target, (LPCTSTR)reason);
    QV_LOG(Log(), LogLevelError, "CHyperlink::Open %s", (LPCTSTR)text);
    Inform(text);
    return FALSE;
}

BOOL CHyperlink::CopyToClipboard(const CString& text)
{
    if (!OpenClipboard(m_hWnd)) {
        QV_LOG(Log(), LogLevelError, "CHyperlink::Open OpenClipboard error %lu", (unsigned long)GetLastError());
        return FALSE;
    }
    // Emptying also makes this window the clipboard's owner, which has to happen before data is
    // set.
    EmptyClipboard();
    // One more byte for the terminating null, which marks the end of CF_TEXT data.
    const SIZE_T size = SIZE_T(text.GetLength()) + 1;
    BOOL copied = FALSE;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size)) {
        std::memcpy(GlobalLock(memory), (LPCTSTR)text, size);
        GlobalUnlock(memory);
        // Once set, the clipboard owns the memory.
        copied = SetClipboardData(CF_TEXT, memory) != NULL;
        // When the clipboard refuses the block, it still belongs to this method.
        if (!copied)
            GlobalFree(memory);
    }
    CloseClipboard();
    if (!copied)
        QV_LOG(Log(), LogLevelError, "CHyperlink::Open SetClipboardData error %lu", (unsigned long)GetLastError());
    return copied;
}

void CHyperlink::Inform(const CString& text)
{
    MessageBox(m_hWnd, text, "Information", MB_OK | MB_ICONINFORMATION);
}

void CHyperlink::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_activation == HYPERLINK_OPEN_ON_CLICK)
        Open(SW_SHOWNORMAL);
    CStatic::OnLButtonUp(flags, point);
}

void CHyperlink::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (m_activation == HYPERLINK_OPEN_ON_DOUBLE_CLICK)
        Open(SW_SHOWNORMAL);
    CStatic::OnLButtonDblClk(flags, point);
}

void CHyperlink::OnRButtonUp(UINT flags, CPoint point)
{
    // Works under either activation mode. As Control is down, Open copies the target, or starts
    // the viewer if Shift is held too.
    if (KeyDown(VK_CONTROL))
        Open(SW_SHOWNORMAL);
    CStatic::OnRButtonUp(flags, point);
}

BEGIN_MESSAGE_MAP(CHyperlink, CStatic)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETCURSOR()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()
