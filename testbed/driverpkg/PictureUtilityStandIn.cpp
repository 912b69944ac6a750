// Stands in for the driver package's picture utility "KQDRVBT.DLL", which
// paints the printer model in its configuration from the per-model picture
// module's images. Here the picture module holds only its model's name
// (STRING 1, see make_picture_modules.py) and the painting is a schematic
// of the configuration record a person can read: the model's name, the
// printer's body with a drawer for each installed input (the envelope
// feeder, the multi-purpose feeder, the first to fifth trays, each with its
// installed code) and the duplex unit, the 20 output bins with their values,
// and the two cartridges. The record's word 5 marks the selected input (low
// half: position code; 1 to 5 the trays, 7 the envelope feeder, 6 and 8 the
// multi-purpose feeder) and the selected bin (high half: 1 to 20; 0 none).
// Only the record's seven words are read, whatever block size the caller
// gives beyond them, and nothing is written into it.
//
// Each call appends one line to kqdrvbt-journal.txt in the machine folder,
// fields separated by tabs:
//   ManagePal <code> <DC given: 1 or 0> <window given: 1 or 0>
//   PaintPrt <x> <y> <width> <height> <picture width> <picture height>
//            <zero 1> <zero 2> <hundred> <record size> <zero 3>
//            <both modules the same non-null module: 1 or 0>
//            <the model's name, "(none)" without one>
//            <the record's seven words, 8 upper-case hex digits each,
//             "(no record)" in their place for a block of under 28 bytes>
// ManagePal answers from kqdrvbt-script.txt there, one item a line, words
// separated by blanks:
//   palette <code> <answer>     the answer to that code (default 0)
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "StandInJournal.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Machine.h"
#include "ui/PrinterBitmap.h"

namespace {

const UINT kModelNameId = 1;

void Journal(const std::string& line)
{
    qvjournal::AppendLine("kqdrvbt-journal.txt", line);
}

int PaletteAnswer(int code)
{
    int answer = 0;
    std::ifstream script(QvMachineDir() + "/kqdrvbt-script.txt");
    for (std::string line; std::getline(script, line);) {
        std::istringstream words(line);
        std::string kind;
        int scripted = 0;
        int value = 0;
        if (words >> kind >> scripted >> value && kind == "palette" && scripted == code)
            answer = value;
    }
    return answer;
}

std::string ModelName(HMODULE pictures)
{
    char name[128] = "";
    if (!pictures || LoadStringA(pictures, kModelNameId, name, sizeof name) <= 0)
        return "(none)";
    return name;
}

std::string Hex(DWORD word)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", word);
    return text;
}

// The configuration as the schematic shows it.
struct TConfiguration {
    DWORD trays[5];     // installed codes of the first to fifth tray
    DWORD envelopeFeeder;
    bool multiPurpose;
    bool duplex;
    DWORD bins[20];
    bool cartridges[2];
    DWORD input;        // position code
    DWORD output;       // bin number
};

TConfiguration Decode(const DWORD* record)
{
    TConfiguration c = {};
    c.trays[0] = (record[0] >> 8) & 3;
    c.trays[1] = (record[0] >> 6) & 3;
    c.trays[2] = (record[0] >> 4) & 3;
    c.trays[3] = (record[0] >> 2) & 3;
    c.trays[4] = record[0] & 3;
    c.duplex = (record[0] >> 10) & 1;
    c.multiPurpose = (record[0] >> 11) & 1;
    c.envelopeFeeder = (record[0] >> 12) & 3;
    for (int bin = 0; bin < 6; ++bin)
        c.bins[bin] = (record[0] >> (14 + 3 * bin)) & 7;
    for (int bin = 6; bin < 16; ++bin)
        c.bins[bin] = (record[1] >> (3 * (bin - 6))) & 7;
    for (int bin = 16; bin < 20; ++bin)
        c.bins[bin] = (record[2] >> (3 * (bin - 16))) & 7;
    c.cartridges[0] = (record[2] >> 12) & 1;
    c.cartridges[1] = (record[2] >> 13) & 1;
    c.input = record[5] & 0xFFFF;
    c.output = record[5] >> 16;
    return c;
}

const COLORREF kInk = RGB(0, 0, 0);
const COLORREF kFaint = RGB(160, 160, 160);
const COLORREF kPaper = RGB(255, 255, 255);
const COLORREF kBody = RGB(200, 200, 200);
const COLORREF kDuplex = RGB(170, 200, 235);
const COLORREF kSelected = RGB(255, 200, 0);
const COLORREF kCartridge = RGB(60, 60, 60);

// One labelled box: filled, outlined, its text centred and cut to it.
void Box(HDC dc, const RECT& box, COLORREF fill, COLORREF line, COLORREF text, const std::string& label)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, line);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
    if (!label.empty()) {
        RECT inner = box;
        SetTextColor(dc, text);
        DrawTextA(dc, label.c_str(), int(label.size()), &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// An input drawer of the body, highlighted when it is the selected input.
struct TDrawer {
    std::string label;
    bool selected;
};

void PaintSchematic(HDC dc, const std::string& model, const TConfiguration& c, int x, int y, int width, int height)
{
    const int fontHeight = std::clamp(height / 9, 7, 12);
    HFONT font = CreateFontA(-fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);

    const RECT whole = {x, y, x + width, y + height};
    HBRUSH paper = CreateSolidBrush(kPaper);
    FillRect(dc, &whole, paper);
    DeleteObject(paper);

    // The title row: the model's name, the two cartridges at its right.
    const int rowHeight = fontHeight + 3;
    const int cartridgeWidth = 2 * fontHeight;
    RECT title = {x + 2, y + 1, x + width - 2 * cartridgeWidth - 4, y + 1 + rowHeight};
    SetTextColor(dc, kInk);
    DrawTextA(dc, model.c_str(), int(model.size()), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX
                                                                | DT_END_ELLIPSIS);
    for (int k = 0; k < 2; ++k) {
        const int right = x + width - 2 - (1 - k) * (cartridgeWidth + 1);
        const RECT cartridge = {right - cartridgeWidth, y + 1, right, y + 1 + rowHeight};
        Box(dc, cartridge, c.cartridges[k] ? kCartridge : kPaper, c.cartridges[k] ? kInk : kFaint,
            c.cartridges[k] ? kPaper : kFaint, "C" + std::to_string(k + 1));
    }

    // The body on the left, the bins on the right.
    const int top = y + rowHeight + 3;
    const int bottom = y + height - 2;
    const int split = x + width * 3 / 5;
    const RECT body = {x + 2, top, split - 2, bottom};
    Box(dc, body, kBody, kInk, kInk, "");

    std::vector<TDrawer> drawers;
    if (c.envelopeFeeder)
        drawers.push_back({"Env " + std::to_string(c.envelopeFeeder), c.input == 7});
    if (c.multiPurpose)
        drawers.push_back({"MP", c.input == 6 || c.input == 8});
    for (int tray = 0; tray < 5; ++tray)
        if (c.trays[tray])
            drawers.push_back({"T" + std::to_string(tray + 1) + " " + std::to_string(c.trays[tray]),
                               c.input == DWORD(tray + 1)});
    // Rows under the engine's strip: the duplex unit, then the drawers.
    const int rows = int(drawers.size()) + (c.duplex ? 1 : 0);
    const int engine = std::max(2, (body.bottom - body.top) / (rows + 2));
    const int rowSpace = rows ? std::min(rowHeight + 1, (body.bottom - body.top - engine - 1) / rows) : 0;
    int rowTop = body.top + engine;
    // Many drawers in a low picture take a font of their rows' height.
    HFONT rowFont = nullptr;
    if (rows && rowSpace - 2 < fontHeight) {
        rowFont = CreateFontA(-std::max(5, rowSpace - 2), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                              "Arial");
        SelectObject(dc, rowFont);
    }
    if (c.duplex) {
        Box(dc, {body.left + 2, rowTop, body.right - 2, rowTop + rowSpace - 1}, kDuplex, kInk, kInk, "Duplex");
        rowTop += rowSpace;
    }
    for (const TDrawer& drawer : drawers) {
        Box(dc, {body.left + 2, rowTop, body.right - 2, rowTop + rowSpace - 1}, drawer.selected ? kSelected : kPaper,
            kInk, kInk, drawer.label);
        rowTop += rowSpace;
    }
    if (rowFont) {
        SelectObject(dc, font);
        DeleteObject(rowFont);
    }

    // The bins, four a row, numbered from the top left.
    const int columns = 4;
    const int lines = 5;
    const int binWidth = std::max(1, (x + width - 2 - split) / columns);
    const int binHeight = std::max(1, (bottom - top) / lines);
    for (int bin = 0; bin < 20; ++bin) {
        const int left = split + (bin % columns) * binWidth;
        const int binTop = top + (bin / columns) * binHeight;
        const bool selected = c.output == DWORD(bin + 1);
        const bool used = c.bins[bin] != 0;
        Box(dc, {left, binTop, left + binWidth - 1, binTop + binHeight - 1}, selected ? kSelected : kPaper,
            used || selected ? kInk : kFaint, used ? kInk : kFaint, std::to_string(c.bins[bin]));
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

} // namespace

extern "C" QVAPI int ManagePal(HDC dc, HWND window, int code)
{
    Journal("ManagePal\t" + std::to_string(code) + "\t" + (dc ? "1" : "0") + "\t" + (window ? "1" : "0"));
    return PaletteAnswer(code);
}

extern "C" QVAPI int PaintPrt(HDC dc, HMODULE pictures, HMODULE picturesAgain, int x, int y, int width, int height,
                              int pictureWidth, int pictureHeight, int zero1, int zero2, int hundred,
                              const DWORD* record, int recordSize, int zero3)
{
    const bool recordGiven = record && recordSize >= int(PTRBMP_RECORD_WORDS * sizeof(DWORD));
    const std::string model = ModelName(pictures);
    std::string line = "PaintPrt";
    for (int value : {x, y, width, height, pictureWidth, pictureHeight, zero1, zero2, hundred, recordSize, zero3})
        line += "\t" + std::to_string(value);
    line += std::string("\t") + (pictures && pictures == picturesAgain ? "1" : "0") + "\t" + model;
    if (recordGiven) {
        for (DWORD word = 0; word < PTRBMP_RECORD_WORDS; ++word)
            line += "\t" + Hex(record[word]);
    } else {
        line += "\t(no record)";
    }
    Journal(line);
    if (!dc || !recordGiven || width <= 0 || height <= 0)
        return 0;
    const int saved = SaveDC(dc);
    if (!saved)
        return 0;
    IntersectClipRect(dc, x, y, x + width, y + height);
    PaintSchematic(dc, model, Decode(record), x, y, width, height);
    RestoreDC(dc, saved);
    return 1;
}

static_assert(std::is_same_v<decltype(&ManagePal), PFN_ManagePal>);
static_assert(std::is_same_v<decltype(&PaintPrt), PFN_PaintPrt>);
