#pragma once
// The pixels of icons and cursors: the images of Windows icon (.ico) and
// cursor (.cur) files, as the resource text of a module names them
// (platform/ui/Resource.h) or LoadImage with LR_LOADFROMFILE gives them.
// Images of 1, 4, 8, 24 and 32 bits a pixel with their AND mask are read;
// an image stored as PNG inside the file is not, nor is a file over 1 MiB.
#include <string>
#include <vector>

#include "platform/ui/Resource.h"

// An image top row first, each pixel 0xAARRGGBB; alpha 0 where the icon is
// transparent.
struct TIconPixels {
    int width = 0;
    int height = 0;
    std::vector<DWORD> argb;
};

// The image of the file's bytes closest to width by height (the same size,
// else the largest), scaled to that size; false with the reason when the
// bytes hold no image it reads.
QVAPI bool QvDecodeIconFile(const std::vector<BYTE>& bytes, int width, int height, TIconPixels& out,
                            std::string& error);
// The pixels of an icon or cursor handle at that size (0: its own), read
// from its file on first use and kept while the process lives; FALSE with
// ERROR_FILE_NOT_FOUND when its file is missing, ERROR_INVALID_DATA when it
// holds no image read here, ERROR_INVALID_HANDLE for no icon.
QVAPI BOOL QvGetIconPixels(HICON icon, int width, int height, TIconPixels* out);

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003

extern "C" {
// Draws the icon's pixels at x, y as cx by cy (0: the icon's own size), over
// a fill of the brush when one is given. A pixel shows where its alpha is at least half, as the picture
// has no layer to blend with; with DI_IMAGE alone every pixel shows. FALSE
// with the error of QvGetIconPixels when the icon has no pixels to draw.
QVAPI BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background,
                             UINT flags);
}
