#include "PaperControl.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "ModuleInit.h"
#include "PaperSheet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

namespace {

// Message 1024's grid: the first and the second count of each N-up index.
const WORD kNUpCounts[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 3}, {3, 4}, {4, 4}};
const UINT IDS_CAPTION_FACE = 806;
const char16_t kEllipsis[] = u"...";

// The window data's four blocks and their sizes; the geometry record lies
// in the geometry block behind it.
struct TPaperSlot {
    int offset;
    SIZE_T bytes;
};
const TPaperSlot kSlots[] = {
    {PAPER_FIRST_TEXT, sizeof(SimpleTextRecord)},
    {PAPER_OTHER_TEXT, sizeof(SimpleTextRecord)},
    {PAPER_LAYOUT, sizeof(PaperLayout)},
    {PAPER_GEOMETRY, sizeof(PaperGeometryBlock) + sizeof(PaperGeometry)},
};

template <typename T>
T* SlotOf(HWND window, int offset)
{
    return reinterpret_cast<T*>(GetWindowLongPtrA(window, offset));
}

PaperGeometryBlock* BlockOf(HWND window)
{
    return SlotOf<PaperGeometryBlock>(window, PAPER_GEOMETRY);
}

// The height of 8-point text on the screen.
LONG EightPointHeight(HWND window)
{
    HDC dc = GetDC(window);
    const LONG height = MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(window, dc);
    return height;
}

void FreeBlocks(HWND window)
{
    PaperGeometryBlock* block = BlockOf(window);
    if (block && block->captionFont)
        DeleteObject(block->captionFont);
    for (const TPaperSlot& slot : kSlots) {
        if (HGLOBAL memory = SlotOf<void>(window, slot.offset))
            GlobalFree(memory);
        SetWindowLongPtrA(window, slot.offset, 0);
    }
}

LRESULT Create(HWND window, const CREATESTRUCTA* create)
{
    for (const TPaperSlot& slot : kSlots) {
        // Fixed blocks: the handle is the address the window data keeps.
        HGLOBAL memory = GlobalAlloc(GPTR, slot.bytes);
        if (!memory) {
            FreeBlocks(window);
            return -1;
        }
        SetWindowLongPtrA(window, slot.offset, LONG_PTR(memory));
    }
    PaperGeometryBlock* block = BlockOf(window);
    block->geometry = reinterpret_cast<PaperGeometry*>(block + 1);
    block->self = HGLOBAL(block);
    HWND caption = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, 0, 0, window,
                                   HMENU(INT_PTR(IDC_PAPER_CAPTION)), create->hInstance, nullptr);
    if (!caption) {
        FreeBlocks(window);
        return -1;
    }
    return 0;
}

void SetGeometry(HWND window, LONG paperWidth, LONG paperHeight)
{
    RECT client = {};
    GetClientRect(window, &client);
    const LONG t8 = EightPointHeight(window);
    // The paper page's preview keeps room for its caption below the sheet.
    const LONG reserved = GetDlgCtrlID(window) == IDC_PAPER_PREVIEW ? t8 + t8 / 7 : 0;
    *BlockOf(window)->geometry = PaperGeometryFor(client.right, client.bottom, paperWidth, paperHeight, reserved);
}

void CopyRecord(HWND window, int offset, LPARAM from, size_t bytes)
{
    if (!from)
        return;
    std::memcpy(SlotOf<void>(window, offset), reinterpret_cast<const void*>(from), bytes);
    InvalidateRect(window, nullptr, TRUE);
}

// The parent's font at the height of 8-point text in the resource module's face.
HFONT MakeCaptionFont(HWND window, LONG t8)
{
    LOGFONTA description = {};
    HFONT parentFont = HFONT(SendMessageA(GetParent(window), WM_GETFONT, 0, 0));
    if (!parentFont || !GetObjectA(parentFont, sizeof description, &description))
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
    description.lfHeight = -t8;
    description.lfWidth = 0;
    LoadStringA(GetLangResModule(), IDS_CAPTION_FACE, description.lfFaceName, LF_FACESIZE);
    return CreateFontIndirectA(&description);
}


void SetCaption(HWND window, LPCWSTR text)
{
    HWND caption = GetDlgItem(window, IDC_PAPER_CAPTION);
    PaperGeometryBlock& block = *BlockOf(window);
    RECT client = {};
    GetClientRect(window, &client);
    const LONG t8 = EightPointHeight(window);
    MoveWindow(caption, 1, block.geometry->bottom - 1, client.right, t8 + t8 / 6, TRUE);
    if (!block.captionFont)
        block.captionFont = MakeCaptionFont(window, t8);
    SendMessageA(caption, WM_SETFONT, WPARAM(block.captionFont), FALSE);

    HDC dc = GetDC(caption);
    const LONG wide = MulDiv(client.right, GetDeviceCaps(dc, LOGPIXELSX), 72);
    // The width rule alone leaves a text up to a third wider than the
    // caption, which the static would break onto a line out of sight.
    const LONG available = std::min(t8 > 0 ? wide - wide / t8 : wide, client.right);
    HGDIOBJ old = block.captionFont ? SelectObject(dc, block.captionFont) : nullptr;
    const std::u16string fitted = FittedText(dc, text ? std::u16string(text) : std::u16string(), available);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(caption, dc);
    SetWindowTextW(caption, fitted.c_str());
}

void Paint(HWND window)
{
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(window, &paint);
    RECT client = {};
    GetClientRect(window, &client);
    // A count of 0 is one page.
    const LONG first = std::max<LONG>(GetWindowWord(window, PAPER_FIRST_COUNT), 1);
    const LONG second = std::max<LONG>(GetWindowWord(window, PAPER_SECOND_COUNT), 1);
    const bool portrait = GetWindowWord(window, PAPER_ORIENTATION) == 1;
    const PaperSheetState state{
        .columns = portrait ? first : second,
        .rows = portrait ? second : first,
        .portrait = portrait,
        .twoSided = GetWindowWord(window, PAPER_TWO_SIDED),
        .firstText = SlotOf<SimpleTextRecord>(window, PAPER_FIRST_TEXT),
        .otherText = SlotOf<SimpleTextRecord>(window, PAPER_OTHER_TEXT),
        .layout = SlotOf<PaperLayout>(window, PAPER_LAYOUT),
        .geometry = BlockOf(window)->geometry,
        .controlWidth = client.right,
        .controlHeight = client.bottom,
    };
    DrawPaperSheet(dc, state);
    EndPaint(window, &paint);
}

LONG TextWidth(HDC dc, const std::u16string& text)
{
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    return extent.cx;
}

bool IsLeadSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

std::u16string FittedText(HDC dc, const std::u16string& text, LONG available)
{
    if (TextWidth(dc, text) < available)
        return text;
    for (size_t length = text.size(); length-- > 0;) {
        if (length > 0 && IsLeadSurrogate(text[length - 1]))
            continue;
        std::u16string cut = text.substr(0, length) + kEllipsis;
        if (TextWidth(dc, cut) < available)
            return cut;
    }
    return kEllipsis;
}

LRESULT CALLBACK HallvikPaperControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return Create(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        FreeBlocks(window);
        return 0;
    case WM_PAINT:
        if (!BlockOf(window))
            break;
        Paint(window);
        return 0;
    case PAPER_SET_NUP:
        if (wParam < std::size(kNUpCounts)) {
            SetWindowWord(window, PAPER_FIRST_COUNT, kNUpCounts[wParam][0]);
            SetWindowWord(window, PAPER_SECOND_COUNT, kNUpCounts[wParam][1]);
        }
        return 0;
    case PAPER_SET_ORIENTATION:
        SetWindowWord(window, PAPER_ORIENTATION, WORD(wParam));
        return 0;
    case PAPER_SET_TWO_SIDED:
        SetWindowWord(window, PAPER_TWO_SIDED, WORD(wParam));
        return 0;
    case PAPER_SET_SIZE:
        SetGeometry(window, LONG(wParam), LONG(lParam));
        return 0;
    case PAPER_SET_FIRST_TEXT:
        CopyRecord(window, PAPER_FIRST_TEXT, lParam, sizeof(SimpleTextRecord));
        return 0;
    case PAPER_SET_OTHER_TEXT:
        CopyRecord(window, PAPER_OTHER_TEXT, lParam, sizeof(SimpleTextRecord));
        return 0;
    case PAPER_SET_LAYOUT:
        CopyRecord(window, PAPER_LAYOUT, lParam, sizeof(PaperLayout));
        return 0;
    case PAPER_SET_CAPTION:
        SetCaption(window, reinterpret_cast<LPCWSTR>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
