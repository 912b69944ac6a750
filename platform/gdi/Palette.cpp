// Stands in for GDI's logical palettes (platform/gdi/WinGdi.h) on a
// true-colour surface: nothing is mapped to a system palette; the entries
// give DIB_PAL_COLORS indices their colours, and realising tells what
// changed since the last time.
#include <algorithm>

#include "platform/gdi/internal/DeviceContext.h"
#include "platform/ui/Window.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace {

// A handle to another kind of object gives null, just as an unknown one does, so callers need a
// single test.
std::shared_ptr<TGdiObject> PaletteOf(HPALETTE handle)
{
    std::shared_ptr<TGdiObject> object = QvGdiObject(handle);
    return object && object->kind == TGdiKind::Palette ? object : nullptr;
}

// Whether [start, start + count) lies inside the palette's entries.
bool InRange(const TGdiObject& palette, UINT start, UINT count)
{
    // Subtracting avoids start + count wrapping round. With 16 entries, start 10 accepts a count
    // of 6 and refuses 7; start 16 is refused even for a count of 0.
    return start < palette.entries.size() && count <= palette.entries.size() - start;
}

COLORREF ColorOf(const PALETTEENTRY& entry)
{
    // The flags are dropped, so a change of peFlags alone does not count as a changed colour in
    // RealizePalette.
    return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

BOOL CALLBACK TellPaletteChanged(HWND window, LPARAM realising)
{
    SendMessageA(window, WM_PALETTECHANGED, WPARAM(realising), 0);
    // TRUE keeps EnumWindows going to the next window.
    return TRUE;
}

} // namespace

extern "C" HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    auto object = std::make_shared<TGdiObject>();
    object->kind = TGdiKind::Palette;
    // The entries run past the record's one declared element.
    const PALETTEENTRY* entries = palette->palPalEntry;
    object->entries.assign(entries, entries + palette->palNumEntries);
    return HPALETTE(QvAddObject(object));
}

extern "C" UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries)
{
    std::shared_ptr<TGdiObject> palette = PaletteOf(handle);
    if (!palette)
        return 0;
    // A null buffer asks for the number of entries; start and count are then ignored.
    if (!entries)
        return UINT(palette->entries.size());
    // A range partly outside the palette is refused whole, not clipped.
    if (!InRange(*palette, start, count))
        return 0;
    std::copy_n(palette->entries.begin() + start, count, entries);
    return count;
}

extern "C" UINT WINAPI SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries)
{
    std::shared_ptr<TGdiObject> palette = PaletteOf(handle);
    if (!palette || !entries || palette->stock || !InRange(*palette, start, count))
        return 0;
    // Only the entries change here; the realized colours stay, so the next RealizePalette can
    // count the difference.
    std::copy_n(entries, count, palette->entries.begin() + start);
    return count;
}

extern "C" BOOL WINAPI AnimatePalette(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries)
{
    std::shared_ptr<TGdiObject> palette = PaletteOf(handle);
    if (!palette || !entries || !InRange(*palette, start, count))
        return FALSE;
    for (UINT i = 0; i < count; ++i) {
        PALETTEENTRY& entry = palette->entries[start + i];
        // Entries without PC_RESERVED are skipped, yet the call still returns TRUE. The
        // replacement brings its own flags, so one lacking PC_RESERVED ends the animation of that
        // entry.
        if (entry.peFlags & PC_RESERVED)
            entry = entries[i];
    }
    return TRUE;
}

extern "C" HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE handle, BOOL)
{
    CDcLock locked(dc);
    std::shared_ptr<TGdiObject> palette = PaletteOf(handle);
    // Both handles are checked before any selection count moves, so a failed call changes nothing.
    if (!locked || !palette)
        return NULL;
    const HGDIOBJ previous = locked->state.palette;
    // Selecting the palette already in the DC lowers and raises the same count, leaving it as it
    // was.
    if (std::shared_ptr<TGdiObject> old = QvGdiObject(previous))
        old->selections--;
    palette->selections++;
    locked->state.palette = handle;
    return HPALETTE(previous);
}

extern "C" UINT WINAPI RealizePalette(HDC dc)
{
    UINT changed = 0;
    HWND window = NULL;
    {
        CDcLock locked(dc);
        if (!locked)
            return GDI_ERROR;
        std::shared_ptr<TGdiObject> palette = QvGdiObject(locked->state.palette);
        if (!palette || palette->stock)
            return 0;
        const std::vector<PALETTEENTRY>& entries = palette->entries;
        // The first realisation counts all entries, later ones only new or recoloured ones: 16
        // entries give 16, then 0, then 2 after two colours change. The record belongs to the
        // palette, so realising it in another DC does not count them again.
        for (size_t i = 0; i < entries.size(); ++i)
            if (!palette->everRealized || i >= palette->realized.size() ||
                palette->realized[i] != ColorOf(entries[i]))
                ++changed;
        // The record is replaced only after the comparison that reads it.
        palette->realized.clear();
        for (const PALETTEENTRY& entry : entries)
            palette->realized.push_back(ColorOf(entry));
        palette->everRealized = true;
        // The window is copied out because the DC is unlocked before the messages go. A DC without
        // a window still returns its count but tells nobody.
        window = locked->window;
    }
    // Told with no DC locked: the windows paint in answer.
    if (changed && window)
        EnumWindows(&TellPaletteChanged, LPARAM(window));
    return changed;
}
