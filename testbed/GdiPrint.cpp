// An application of the user's session that prints one page through GDI, as
// a word processor would: a printer DC of the named printer, a document, a
// frame, a circle and the given lines of text. The page goes to the spooler
// as the printer's job.
//
// qvgdiprint [--watermark <text>] <printer> <document name> [line...]
// Prints "printed <job id>" or "failed <step> (<error>)" with exit code 1.
// With --watermark the printer is one of the package's PostScript driver:
// its default DEVMODE, as the driver gives it to the application, carries the
// text as the watermark of every page, as its watermark page would set it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "render/PlugInDevMode.h"

namespace {

int Fail(const char* step, HDC dc)
{
    std::printf("failed %s (%u)\n", step, unsigned(GetLastError()));
    if (dc)
        DeleteDC(dc);
    return 1;
}

// The printer's default DEVMODE with the watermark chosen in the package's
// part, found by its published header; empty when the driver has none.
std::vector<BYTE> WatermarkDevMode(const char* printerName, const char* text)
{
    HANDLE printer = NULL;
    std::u16string name = QvUtf16(printerName);
    if (!OpenPrinterA(const_cast<char*>(printerName), &printer, NULL))
        return {};
    const LONG size = DocumentPropertiesW(NULL, printer, name.data(), NULL, NULL, 0);
    std::vector<BYTE> devMode(size > 0 ? size_t(size) : 0);
    if (size <= 0 || DocumentPropertiesW(NULL, printer, name.data(), reinterpret_cast<DEVMODEW*>(devMode.data()),
                                         NULL, DM_OUT_BUFFER) < 0)
        devMode.clear();
    ClosePrinter(printer);
    const OEM_DMEXTRAHEADER header{sizeof(PlugInDevMode), kPlugInSignature, kPlugInVersion};
    for (size_t at = sizeof(DEVMODEW); at + sizeof(PlugInDevMode) <= devMode.size(); at += 4) {
        if (std::memcmp(devMode.data() + at, &header, sizeof(header)) != 0)
            continue;
        PlugInDevMode part;
        std::memcpy(&part, devMode.data() + at, sizeof(part));
        part.watermarksOn = 1;
        part.watermarkPageMode = 1;
        part.watermarkAbove = 0;
        const std::u16string wide = QvUtf16(text).substr(0, 127);
        std::memset(part.watermark1.text, 0, sizeof(part.watermark1.text));
        wide.copy(part.watermark1.text, wide.size());
        part.watermark1.angle = 45.0;
        part.watermark1.colour[0] = part.watermark1.colour[1] = part.watermark1.colour[2] = 0xCD;
        part.watermark1.fontSize = 72;
        part.watermark1.position = 0;
        part.watermark1.dynamicText = 0;
        std::memcpy(devMode.data() + at, &part, sizeof(part));
        return devMode;
    }
    return {};
}

}

int main(int argc, char** argv)
{
    const char* watermark = NULL;
    if (argc > 2 && std::strcmp(argv[1], "--watermark") == 0) {
        watermark = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvgdiprint [--watermark <text>] <printer> <document name> [line...]\n");
        return 2;
    }
    std::vector<BYTE> devMode;
    if (watermark && (devMode = WatermarkDevMode(argv[1], watermark)).empty())
        return Fail("DocumentProperties", NULL);
    const std::u16string device = QvUtf16(argv[1]);
    HDC dc = devMode.empty() ? CreateDCA("WINSPOOL", argv[1], NULL, NULL)
                             : CreateDCW(u"WINSPOOL", device.c_str(), NULL,
                                         reinterpret_cast<const DEVMODEW*>(devMode.data()));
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
