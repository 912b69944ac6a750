/*
 * Picks a list icon for a form from the words of its name and paints bitmaps through a mask with
 * GDI raster operations. The name is split at spaces and its words are compared in turn, ASCII
 * case ignored, with two words loaded from the language module. The two drawing functions make
 * their own memory contexts, put back the settings they change in the target context and release
 * what they made, even when a creation failed and nothing was drawn.
 */
#include "FormIcons.h"

#include "ModuleInit.h"
#include "platform/ui/Resource.h"
#include "platform/ui/Window.h"

namespace {

#define IDS_ENVELOPE_LONG 135
#define IDS_ENVELOPE_SHORT 136
constexpr int kWordChars = 32;

// Folds only a to z; accented letters must match exactly.
WCHAR Upper(WCHAR c)
{
    return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c;
}

// The word at text begins with prefix, case blind.
bool BeginsWith(LPCWSTR text, LPCWSTR prefix)
{
    for (; *prefix; ++text, ++prefix) {
        // The test for zero stops the walk at the end of the name, and the test for a space keeps
        // the match inside one word.
        if (*text == 0 || *text == u' ' || Upper(*text) != Upper(*prefix))
            return false;
    }
    return true;
}

int Length(LPCWSTR text)
{
    int length = 0;
    while (text[length])
        ++length;
    return length;
}

} // namespace

DWORD GetFormIconID(LPCWSTR formName)
{
    WCHAR shortWord[kWordChars + 1] = {};
    WCHAR longWord[kWordChars + 1] = {};
    // Without a name or either word there is nothing to compare, so the form counts as a sheet.
    if (!formName || LoadStringW(GetLangResModule(), IDS_ENVELOPE_SHORT, shortWord, kWordChars + 1) <= 0 ||
        LoadStringW(GetLangResModule(), IDS_ENVELOPE_LONG, longWord, kWordChars + 1) <= 0)
        return FORM_ICON_SHEET;
    const int shortLength = Length(shortWord);
    for (LPCWSTR word = formName; *word;) {
        if (*word == u' ') {
            ++word;
            continue;
        }
        if (BeginsWith(word, shortWord)) {
            // The short word must stand alone, followed by a space or the end of the name. The
            // long word is tried only where the short one already matched, so it counts only if it
            // starts with the short one.
            const WCHAR after = word[shortLength];
            if (after == 0 || after == u' ' || BeginsWith(word, longWord))
                return FORM_ICON_ENVELOPE;
        }
        while (*word && *word != u' ')
            ++word;
    }
    return FORM_ICON_SHEET;
}

void DisplayTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int, int, COLORREF transparent)
{
    BITMAP info = {};
    if (!dc || !bitmap || GetObjectA(bitmap, sizeof(info), &info) != int(sizeof(info)))
        return;
    const int width = info.bmWidth;
    const int height = info.bmHeight;
    HDC image = CreateCompatibleDC(dc);
    HDC maskDC = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (image && maskDC && mask) {
        HGDIOBJ oldImage = SelectObject(image, bitmap);
        HGDIOBJ oldMask = SelectObject(maskDC, mask);
        // A colour source onto one bit is white where it has the source's
        // background colour: the transparent pixels.
        const COLORREF imageBack = SetBkColor(image, transparent);
        BitBlt(maskDC, 0, 0, width, height, image, 0, 0, SRCCOPY);
        SetBkColor(image, imageBack);
        const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
        const COLORREF text = SetTextColor(dc, RGB(0, 0, 0));
        // XOR, AND, XOR: a transparent pixel (mask white) becomes D^S, stays, then D^S^S = D, the
        // old target. An opaque one (mask black) becomes D^S, 0, then S. The white background and
        // black text colours set above make the one-bit mask expand to exactly those values.
        BitBlt(dc, x, y, width, height, image, 0, 0, SRCINVERT);
        BitBlt(dc, x, y, width, height, maskDC, 0, 0, SRCAND);
        BitBlt(dc, x, y, width, height, image, 0, 0, SRCINVERT);
        SetBkColor(dc, back);
        SetTextColor(dc, text);
        // A bitmap cannot be deleted while it is selected, so the old objects go back first.
        SelectObject(maskDC, oldMask);
        SelectObject(image, oldImage);
    }
    if (mask)
        DeleteObject(mask);
    if (maskDC)
        DeleteDC(maskDC);
    if (image)
        DeleteDC(image);
}

void DisplayAdminIcon(const DRAWITEMSTRUCT* item)
{
    if (!item || !item->hDC)
        return;
    const HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(GetParent(item->hwndItem), GWLP_HINSTANCE));
    HBITMAP mask = LoadBitmapA(module, "ADMIN2");
    HBITMAP image = LoadBitmapA(module, "ADMIN1");
    HDC source = CreateCompatibleDC(item->hDC);
    if (mask && image && source) {
        // An item from 0 to 16 gives a side of 15, drawn from row 1, which leaves the top row
        // free.
        const int side = item->rcItem.bottom - item->rcItem.top - 1;
        const int x = item->rcItem.left;
        const int y = item->rcItem.top + 1;
        BITMAP maskInfo = {};
        BITMAP imageInfo = {};
        GetObjectA(mask, sizeof(maskInfo), &maskInfo);
        GetObjectA(image, sizeof(imageInfo), &imageInfo);
        HGDIOBJ old = SelectObject(source, mask);
        // Shrinking for an AND must keep black pixels and shrinking for an OR must keep lit ones,
        // hence a different stretch mode for each pass.
        const int mode = SetStretchBltMode(item->hDC, BLACKONWHITE);
        StretchBlt(item->hDC, x, y, side, side, source, 0, 0, maskInfo.bmWidth, maskInfo.bmHeight, SRCAND);
        SelectObject(source, image);
        SetStretchBltMode(item->hDC, WHITEONBLACK);
        StretchBlt(item->hDC, x, y, side, side, source, 0, 0, imageInfo.bmWidth, imageInfo.bmHeight, SRCPAINT);
        SetStretchBltMode(item->hDC, mode);
        SelectObject(source, old);
    }
    if (source)
        DeleteDC(source);
    if (image)
        DeleteObject(image);
    if (mask)
        DeleteObject(mask);
}
