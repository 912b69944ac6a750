/*
 * Draws a bitmap resource scaled to fill a child window and recolours it by palette animation. The
 * window procedure keeps one heap-allocated state per window in the window's extra bytes, created
 * on WM_CREATE and freed on WM_DESTROY. Setting the window text loads a picture: the resource is
 * copied, its colours become a logical palette, and the copy's colour table is rewritten as
 * indices into that palette. Painting therefore needs the palette selected first, and a transfer
 * function changes palette entries without touching the pixels.
 */
#include "BitmapControl.h"

#include <cstring>
#include <new>

#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

namespace {

const LRESULT kNotFound = -1;

// Null until WM_CREATE has stored the state and again after WM_DESTROY, since the system zeroes
// extra window bytes; messages can arrive at both times, so callers must test it.
THlvBmpState* StateOf(HWND window)
{
    return reinterpret_cast<THlvBmpState*>(GetWindowLongPtrA(window, HLVBMP_STATE));
}

// Points into the vector's own storage, so the result is stale once entries is assigned or
// cleared.
LOGPALETTE* EntriesOf(THlvBmpState& state)
{
    return state.entries.empty() ? nullptr : reinterpret_cast<LOGPALETTE*>(state.entries.data());
}

void FreePicture(THlvBmpState& state)
{
    if (state.picture)
        GlobalFree(state.picture);
    if (state.palette)
        DeleteObject(state.palette);
    // Cleared so that a second call, or a paint before the next load, finds nothing to use.
    state.picture = nullptr;
    state.palette = nullptr;
    state.entries.clear();
}

// The picture's bytes in the module, NULL when it has none by that name or
// the bytes do not hold the picture their header describes.
const BYTE* FindPicture(HMODULE module, LPCSTR name, DWORD& size)
{
    if (!module)
        return nullptr;
    HRSRC found = FindResourceA(module, name, RT_BITMAP);
    if (!found)
        return nullptr;
    const BYTE* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    // Needed by the check below and, for an accepted picture, by the caller as the number of bytes
    // to copy.
    size = SizeofResource(module, found);
    return dib && IsUsableDib(dib, size) ? dib : nullptr;
}

// The palette of the picture's colour table, each entry animatable.
std::vector<BYTE> EntriesOfPicture(const BYTE* dib)
{
    const WORD count = GetDibNumColors(dib);
    // LOGPALETTE already contains one entry, so the buffer has room for one more than count.
    std::vector<BYTE> bytes(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* palette = reinterpret_cast<LOGPALETTE*>(bytes.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = count;
    const BYTE* table = static_cast<const BYTE*>(GetDibColorTable(dib));
    // The core header's table has 3 bytes a colour, the information header's 4.
    const size_t entrySize = table - dib == sizeof(BITMAPCOREHEADER) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD);
    PALETTEENTRY* entries = palette->palPalEntry;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* color = table + i * entrySize;
        // A DIB stores blue, green, red while PALETTEENTRY starts with red. AnimatePalette changes
        // only entries marked PC_RESERVED.
        entries[i] = PALETTEENTRY{color[2], color[1], color[0], PC_RESERVED};
    }
    return bytes;
}

// Tries the state's module first, then the window's instance. Returns 0 when loaded and -1
// otherwise.
LRESULT LoadPicture(HWND window, THlvBmpState& state, LPCSTR name)
{
    DWORD size = 0;
    HMODULE module = state.module;
    const BYTE* dib = FindPicture(module, name, size);
    if (!dib) {
        module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        dib = FindPicture(module, name, size);
    }
    // A refused picture is a missing one: the one shown stays.
    if (!dib)
        return kNotFound;
    // The copy is needed because the colour table is overwritten below. It is allocated before the
    // old picture is freed, so running out of memory leaves the shown one intact.
    HGLOBAL picture = GlobalAlloc(GMEM_MOVEABLE, size);
    BYTE* copy = picture ? static_cast<BYTE*>(GlobalLock(picture)) : nullptr;
    if (!copy) {
        if (picture)
            GlobalFree(picture);
        return kNotFound;
    }
    FreePicture(state);
    std::memcpy(copy, dib, size);
    // Must precede the table rewrite, which destroys the colours these entries are read from.
    state.entries = EntriesOfPicture(copy);
    state.palette = CreatePalette(EntriesOf(state));
    // The picture is drawn through the palette: its table becomes the
    // palette's indices in order.
    BYTE* table = static_cast<BYTE*>(const_cast<void*>(GetDibColorTable(copy)));
    // Each index is a 16-bit little-endian value, so entry 5 becomes the bytes 5, 0. Two bytes an
    // entry fit within the three or four the colours took.
    for (WORD i = 0; i < GetDibNumColors(copy); ++i) {
        table[2 * i] = BYTE(i);
        table[2 * i + 1] = BYTE(i >> 8);
    }
    GlobalUnlock(picture);
    state.picture = picture;
    // The module that held the picture is the first one searched by the next load.
    state.module = module;
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

void SetTransfer(THlvBmpState& state, PTRANSFERFUNC transfer)
{
    state.transfer = transfer;
    LOGPALETTE* entries = EntriesOf(state);
    if (!entries || !state.palette)
        return;
    // The transfer works on a copy of the original colours, so successive functions replace each
    // other instead of adding up.
    std::vector<BYTE> changed = state.entries;
    auto* copy = reinterpret_cast<LOGPALETTE*>(changed.data());
    ApplyTransfer(copy, transfer);
    AnimatePalette(state.palette, 0, copy->palNumEntries, copy->palPalEntry);
}

// BeginPaint and EndPaint run even without a picture; otherwise the window would stay invalid and
// WM_PAINT would keep coming.
void Paint(HWND window, THlvBmpState* state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    BYTE* dib = state && state->picture ? static_cast<BYTE*>(GlobalLock(state->picture)) : nullptr;
    if (dc && dib) {
        RECT client;
        GetClientRect(window, &client);
        // DIB_PAL_COLORS resolves the table's indices through the palette selected in the DC, so
        // selecting and realising come before the stretch.
        HPALETTE previous = state->palette ? SelectPalette(dc, state->palette, FALSE) : nullptr;
        RealizePalette(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, GetDibWidth(dib), GetDibHeight(dib),
                      GetDibBitsAddr(dib), reinterpret_cast<const BITMAPINFO*>(dib), DIB_PAL_COLORS, SRCCOPY);
        // Deselects the control's palette, which FreePicture may delete later.
        if (previous)
            SelectPalette(dc, previous, FALSE);
    }
    if (dib)
        GlobalUnlock(state->picture);
    EndPaint(window, &paint);
}

// The palette realised in the window's DC; whether entries changed, the
// picture then painted again.
BOOL Realise(HWND window, THlvBmpState* state)
{
    if (!state || !state->palette)
        return FALSE;
    HDC dc = GetDC(window);
    HPALETTE previous = SelectPalette(dc, state->palette, FALSE);
    const UINT changed = RealizePalette(dc);
    SelectPalette(dc, previous, FALSE);
    ReleaseDC(window, dc);
    // Nothing remapped, or a failure: the pixels on screen still match, so no repaint.
    if (changed == 0 || changed == GDI_ERROR)
        return FALSE;
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return TRUE;
}

} // namespace

LRESULT CALLBACK HallvikBitmapControl(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    THlvBmpState* state = StateOf(window);
    switch (message) {
    case WM_CREATE: {
        auto* created = new (std::nothrow) THlvBmpState;
        if (!created)
            return -1;
        // Stored before the text is set, because SetWindowTextA sends WM_SETTEXT back to this
        // procedure, which looks the state up again.
        SetWindowLongPtrA(window, HLVBMP_STATE, reinterpret_cast<LONG_PTR>(created));
        // Set again, the text loads the picture it names.
        char name[256] = "";
        GetWindowTextA(window, name, sizeof name);
        SetWindowTextA(window, name);
        return 0;
    }
    case WM_SETTEXT: {
        const LRESULT loaded = state ? LoadPicture(window, *state, reinterpret_cast<LPCSTR>(lParam)) : kNotFound;
        // The text is stored even when the load fails; only the result tells the caller that no
        // picture was found.
        const LRESULT stored = DefWindowProcA(window, message, wParam, lParam);
        return loaded == kNotFound ? kNotFound : stored;
    }
    case HLVBMP_LOADBITMAP:
        return state ? LoadPicture(window, *state, reinterpret_cast<LPCSTR>(lParam)) : kNotFound;
    case HLVBMP_SETTRANSFER:
        if (state)
            SetTransfer(*state, reinterpret_cast<PTRANSFERFUNC>(lParam));
        return 0;
    case HLVBMP_SETMODULE:
        if (state)
            state->module = reinterpret_cast<HMODULE>(lParam);
        return 0;
    case WM_PAINT:
        Paint(window, state);
        return 0;
    case WM_ACTIVATE:
        return LOWORD(wParam) != WA_INACTIVE && Realise(window, state) ? 1 : 0;
    case WM_QUERYNEWPALETTE:
        return Realise(window, state) ? 1 : 0;
    case WM_PALETTECHANGED:
        // The window's own realisation also sends this message; answering it would start a loop.
        if (reinterpret_cast<HWND>(wParam) != window)
            Realise(window, state);
        return 0;
    case WM_LBUTTONUP:
        // The handle's low word alone fits beside the key flags.
        SendMessageA(GetParent(window), WM_COMMAND, WPARAM(GetDlgCtrlID(window)),
                     MAKELPARAM(LOWORD(reinterpret_cast<UINT_PTR>(window)), LOWORD(wParam)));
        return 0;
    case WM_DESTROY:
        if (state) {
            FreePicture(*state);
            delete state;
            // Messages that follow WM_DESTROY then find no state instead of a freed one.
            SetWindowLongPtrA(window, HLVBMP_STATE, 0);
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
