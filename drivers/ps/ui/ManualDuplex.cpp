/*
 * Runs a modal dialog that plays a sequence of pictures and highlights the text line belonging to
 * each. showManualDuplexDlg loads the picture module and hands a context to the dialog procedure,
 * which keeps it in the dialog's user data. On WM_INITDIALOG the frame table is read from that
 * module and the first frame shown; each timer message then moves to the next frame and sets the
 * timer again. A template without a usable table shows as a plain dialog. The dialog frees
 * brushes, table and timer when destroyed, while the module and the context are released by
 * showManualDuplexDlg afterwards.
 */
#include "ManualDuplex.h"

#include <cstring>
#include <new>

#include "BitmapControl.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemMessage.h"

namespace {

const char kErrorCaption[] = "showManualDuplexDlg: Error";
const UINT_PTR kFrameTimer = 1;

// One run of the dialog, from showManualDuplexDlg to the dialog's end.
struct TManualDuplexContext {
    // Owned by showManualDuplexDlg and not by the dialog, so EndContext leaves it alone.
    HMODULE bitmapModule = nullptr;
    WORD templateId = 0;
    UINT_PTR timerId = 0;
    BYTE* frames = nullptr;          // the frame table's bytes
    // Other code tests this and not the frames pointer: a table that was allocated but not read
    // leaves frames set and the count 0.
    DWORD frameCount = 0;
    // Below frameCount whenever there are frames.
    DWORD currentFrame = 0;
    HBRUSH infoBrush = nullptr;      // the highlighted line's background
    HBRUSH faceBrush = nullptr;      // every other static's
};

// Null for messages that come before WM_INITDIALOG and after WM_DESTROY, so the dialog procedure
// has to check it.
TManualDuplexContext* ContextOf(HWND dialog)
{
    return reinterpret_cast<TManualDuplexContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Low byte first and without any alignment: 2C 01 gives 300.
WORD Word(const BYTE* bytes)
{
    return WORD(bytes[0] | bytes[1] << 8);
}

// The table of an animated template, read as a zero-filled block of the
// resource's size; no frames without one.
void LoadFrames(TManualDuplexContext& context)
{
    WORD name = 0;
    if (context.templateId == DLG_MANUAL_DUPLEX)
        name = FRAME_TABLE_PLAYED;
    else if (context.templateId == DLG_MANUAL_DUPLEX_MODEL)
        name = FRAME_TABLE_MODEL;
    if (!name || !context.bitmapModule)
        return;
    LPCSTR type = MAKEINTRESOURCEA(FRAME_TABLE_TYPE);
    // The first call, without a buffer, asks for the size; the second copies.
    const DWORD size = loadFrameSequence(context.bitmapModule, type, MAKEINTRESOURCEA(name), nullptr, 0);
    if (FrameCount(size) == 0)
        return;
    context.frames = new (std::nothrow) BYTE[size]();
    if (!context.frames)
        return;
    // On failure the count stays 0 and nothing is played; EndContext still frees the block.
    if (loadFrameSequence(context.bitmapModule, type, MAKEINTRESOURCEA(name), context.frames, size) != size)
        return;
    context.frameCount = FrameCount(size);
}

void RepaintLine(HWND dialog, const TManualDuplexContext& context)
{
    const TFrame frame = FrameAt(context.frames, context.currentFrame);
    // This only marks the line for painting. Its colours are chosen in LineColours when it is
    // painted, from the frame that is current by then.
    if (HWND line = GetDlgItem(dialog, MANUAL_DUPLEX_FIRST_LINE + frame.line))
        InvalidateRect(line, nullptr, TRUE);
}

// The current frame's picture and line, and the timer to the next frame. A
// picture the module does not have is not shown at all, rather than the one
// before it or one of the language module's of that number.
void ShowFrame(HWND dialog, TManualDuplexContext& context)
{
    const TFrame frame = FrameAt(context.frames, context.currentFrame);
    HWND picture = GetDlgItem(dialog, MANUAL_DUPLEX_PICTURE);
    LPCSTR name = MAKEINTRESOURCEA(frame.bitmapId);
    // The module is searched first, and the control is asked to load only a picture found there;
    // an answer of 0 means that it did.
    const BOOL shown = FindResourceA(context.bitmapModule, name, RT_BITMAP) &&
                       SendMessageA(picture, HLVBMP_LOADBITMAP, 0, reinterpret_cast<LPARAM>(name)) == 0;
    ShowWindow(picture, shown ? SW_SHOW : SW_HIDE);
    RepaintLine(dialog, context);
    // Each frame has its own duration, so the timer is set anew each time; the same id replaces
    // the one still running.
    context.timerId = SetTimer(dialog, kFrameTimer, FrameTime(frame), nullptr);
}

void NextFrame(HWND dialog, TManualDuplexContext& context)
{
    // Marks the old line before the index moves on. It is painted later, when it is no longer
    // current, and so loses its highlight.
    RepaintLine(dialog, context);
    // After the last frame comes the first again: with 5 frames, 4 is followed by 0. The count
    // must not be 0, which the WM_TIMER case checks.
    context.currentFrame = (context.currentFrame + 1) % context.frameCount;
    ShowFrame(dialog, context);
}

INT_PTR LineColours(TManualDuplexContext& context, HDC dc, HWND control)
{
    const TFrame frame = FrameAt(context.frames, context.currentFrame);
    const bool current = GetDlgCtrlID(control) == MANUAL_DUPLEX_FIRST_LINE + frame.line;
    const int text = current ? COLOR_INFOTEXT : COLOR_BTNTEXT;
    const int back = current ? COLOR_INFOBK : COLOR_BTNFACE;
    // A reference into the context, so a brush made at the first request is kept for later ones.
    // The system paints with it after the return, and EndContext deletes it.
    HBRUSH& brush = current ? context.infoBrush : context.faceBrush;
    if (!brush)
        brush = CreateSolidBrush(GetSysColor(back));
    SetTextColor(dc, GetSysColor(text));
    SetBkColor(dc, GetSysColor(back));
    return reinterpret_cast<INT_PTR>(brush);
}

void EndContext(HWND dialog, TManualDuplexContext& context)
{
    if (context.infoBrush)
        DeleteObject(context.infoBrush);
    if (context.faceBrush)
        DeleteObject(context.faceBrush);
    context.infoBrush = nullptr;
    context.faceBrush = nullptr;
    delete[] context.frames;
    context.frames = nullptr;
    context.frameCount = 0;
    // Messages that arrive after this find no context and do not touch the freed members.
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    if (context.timerId)
        KillTimer(dialog, context.timerId);
    context.timerId = 0;
}

} // namespace

DWORD FrameCount(DWORD tableSize)
{
    // A size that is not a whole number of records makes the table unusable: two and a half
    // records give 0, not 2.
    return tableSize % FRAME_RECORD_SIZE == 0 ? tableSize / FRAME_RECORD_SIZE : 0;
}

TFrame FrameAt(const BYTE* table, DWORD n)
{
    // There is no range check, so n must be below the table's frame count.
    const BYTE* record = table + n * FRAME_RECORD_SIZE;
    return TFrame{Word(record), Word(record + 2), Word(record + 4)};
}

UINT FrameTime(const TFrame& frame)
{
    // Short times, 0 included, are raised to the minimum.
    return frame.time < FRAME_MIN_TIME ? UINT(FRAME_MIN_TIME) : UINT(frame.time);
}

DWORD loadFrameSequence(HMODULE module, LPCSTR type, LPCSTR name, void* buffer, DWORD size)
{
    HRSRC found = FindResourceA(module, name, type);
    if (!found)
        return 0;
    const DWORD needed = SizeofResource(module, found);
    // Without a buffer the call only reports the size.
    if (!buffer)
        return needed;
    // Nothing is copied into a buffer that is too small. The result is then larger than the size
    // passed in, which tells the caller so.
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return needed;
    }
    const void* bytes = LockResource(LoadResource(module, found));
    if (!bytes)
        return 0;
    std::memcpy(buffer, bytes, needed);
    return needed;
}

INT_PTR CALLBACK manualDuplexDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TManualDuplexContext* context = ContextOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        context = reinterpret_cast<TManualDuplexContext*>(lParam);
        // Stored at once, since later messages, WM_DESTROY among them, reach the context only
        // through this slot.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (context) {
            context->infoBrush = nullptr;
            context->faceBrush = nullptr;
            context->currentFrame = 0;
            LoadFrames(*context);
        }
        CenterWindow(dialog);
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (context && context->frameCount) {
            // The control must know the module before ShowFrame sends it the first picture's
            // number.
            SendDlgItemMessageA(dialog, MANUAL_DUPLEX_PICTURE, HLVBMP_SETMODULE, 0,
                                reinterpret_cast<LPARAM>(context->bitmapModule));
            ShowFrame(dialog, *context);
        }
        return TRUE;
    case WM_TIMER:
        if (context && context->frameCount && wParam == kFrameTimer)
            NextFrame(dialog, *context);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // Without frames no line is highlighted, and the dialog keeps its default colours.
        if (!context || !context->frameCount)
            return FALSE;
        return LineColours(*context, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATE:
        SendDlgItemMessageA(dialog, MANUAL_DUPLEX_PICTURE, WM_ACTIVATE, wParam, lParam);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) != MANUAL_DUPLEX_CLOSE)
            return FALSE;
        // The result is 0 for a normal close; the dialog is destroyed after this, and WM_DESTROY
        // then does the cleaning up.
        EndDialog(dialog, 0);
        return TRUE;
    case WM_DESTROY:
        if (context)
            EndContext(dialog, *context);
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR showManualDuplexDlg(HWND owner, HINSTANCE langResModule, int dialogId, LPCWSTR bitmapDllPath)
{
    auto* context = new (std::nothrow) TManualDuplexContext;
    if (!context)
        return 1;
    // The pictures are the model's: without them there is nothing to show.
    context->bitmapModule = bitmapDllPath ? LoadLibraryExW(bitmapDllPath, nullptr, LOAD_LIBRARY_AS_DATAFILE) : nullptr;
    // Answers 0, the same as a dialog closed normally, whereas a lack of memory gives 1 and a
    // dialog that could not be created a negative number.
    if (!context->bitmapModule) {
        delete context;
        return 0;
    }
    context->templateId = WORD(dialogId);
    const INT_PTR result = DialogBoxParamW(langResModule, MAKEINTRESOURCEW(WORD(dialogId)), owner, manualDuplexDlg,
                                           reinterpret_cast<LPARAM>(context));
    if (result < 0) {
        // Taken before any other call can replace it.
        const DWORD error = GetLastError();
        char text[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                       sizeof(text), nullptr);
        MessageBoxA(owner, text, kErrorCaption, MB_ICONINFORMATION);
    }
    // Only after the dialog has ended, because its picture control and frame table use the module
    // until then.
    FreeLibrary(context->bitmapModule);
    delete context;
    return result;
}

void CenterWindow(HWND window)
{
    RECT own = {};
    if (!GetWindowRect(window, &own))
        return;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The whole screen is the area to centre in when the window has neither owner nor parent.
    RECT around = {0, 0, screenWidth, screenHeight};
    HWND owner = GetWindow(window, GW_OWNER);
    if (!owner)
        owner = GetParent(window);
    if (owner)
        GetWindowRect(owner, &around);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // With an owner from 100 to 900 and a window 400 wide, x is 100 + (800 - 400) / 2 = 300.
    int x = around.left + (around.right - around.left - width) / 2;
    int y = around.top + (around.bottom - around.top - height) / 2;
    // An owner near an edge would put part of the window off the screen.
    if (x + width > screenWidth)
        x = screenWidth - width;
    if (y + height > screenHeight)
        y = screenHeight - height;
    // Checked after the right and bottom edges, so a window larger than the screen keeps its top
    // left corner visible.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
