// An application of the user's session that prints one page through GDI, as
// a word processor would: a printer DC of the named printer, a document, a
// frame, a circle and the given lines of text. The page goes to the spooler
// as the printer's job.
//
// qvgdiprint <printer> <document name> [line...]
// Prints "printed <job id>" or "failed <step> (<error>)" with exit code 1.
#include <cstdio>
#include <cstring>

#include "platform/gdi/WinGdi.h"
#include "platform/win32/LastError.h"

namespace {

int Fail(const char* step, HDC dc)
{
    std::printf("failed %s (%u)\n", step, unsigned(GetLastError()));
    if (dc)
        DeleteDC(dc);
    return 1;
}

}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvgdiprint <printer> <document name> [line...]\n");
        return 2;
    }
    HDC dc = CreateDCA("WINSPOOL", argv[1], NULL, NULL);
    if (!dc)
        return Fail("CreateDC", dc);
    // Positions in the printer's own units, so the page looks the same at
    // any resolution.
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    const int width = GetDeviceCaps(dc, HORZRES);
    const int margin = dpi;
    DOCINFOA doc{};
    doc.cbSize = sizeof(doc);
    doc.lpszDocName = argv[2];
    const int job = StartDocA(dc, &doc);
    if (job <= 0)
        return Fail("StartDoc", dc);
    if (StartPage(dc) <= 0)
        return Fail("StartPage", dc);
    HFONT title = CreateFontA(-dpi / 3, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HFONT body = CreateFontA(-dpi / 6, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    Rectangle(dc, margin / 2, margin / 2, width - margin / 2, margin * 2);
    Ellipse(dc, width - margin * 3, margin * 3, width - margin, margin * 5);
    HGDIOBJ old = SelectObject(dc, title);
    TextOutA(dc, margin, margin, argv[2], (int)std::strlen(argv[2]));
    SelectObject(dc, body);
    int y = margin * 3;
    for (int i = 3; i < argc; ++i, y += dpi / 3)
        TextOutA(dc, margin, y, argv[i], (int)std::strlen(argv[i]));
    SelectObject(dc, old);
    DeleteObject(title);
    DeleteObject(body);
    if (EndPage(dc) <= 0)
        return Fail("EndPage", dc);
    if (EndDoc(dc) <= 0)
        return Fail("EndDoc", dc);
    DeleteDC(dc);
    std::printf("printed %d\n", job);
    return 0;
}
