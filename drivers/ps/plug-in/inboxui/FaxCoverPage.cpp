/*
 * Draws a fax cover sheet through the device context, mixing ordinary drawing calls with raw
 * PostScript. An escape announces the cover before the page begins, a marker follows inside the
 * page, and the sections are then laid out from top to bottom in fractions of the paper size.
 * CoverPage owns the fonts and pens and writes at the context's current position, so the alignment
 * that updates this position must be set before any text is written. The context is saved before
 * the objects are selected and restored before they are deleted.
 */
#include "FaxCoverPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/PlugInEscapes.h"
#include "platform/gdi/WinGdi.h"
#include "platform/ui/Resource.h"

namespace {

// The values run on from 10 in step with the module's string table, ending with StrCharSet at 24,
// so an entry put in the middle would shift all the later ones.
enum FaxCoverString : UINT {
    StrTitle = 10,
    StrPagesToFollow,
    StrTo,
    StrRecipientName,
    StrRecipientFax,
    StrFrom,
    StrSenderName,
    StrCompany,
    StrAddress,
    StrSenderFax,
    StrPhone,
    StrMail,
    StrComments,
    StrFace,
    StrCharSet,
};
// The three section bits together: 1 for the recipient, 2 for the sender, 4 for the comments.
constexpr DWORD kAllSections = 7;

const char kCoverPageMarker[] = "%%Make this page the Fax Cover page: \r\n statusdict /setcoverpage known \n"
                                " {statusdict begin true setcoverpage end} if \n";
// The printer's own count of printed pages when its status dictionary knows
// one, else the count the plug-in passes.
const char kPageCountSnippet[] =
    "%d %d moveto \n gsave\n -1 1 scale\n 180 rotate\n /Helvetica findfont\n%d scalefont\nsetfont\n /strPP 10 "
    "string def \n statusdict /pagesprinted known \n {statusdict begin pagesprinted strPP cvs show end}  {%d strPP "
    "cvs show} ifelse \n grestore\n currentdict /strPP undef \n";
constexpr size_t kSnippetLimit = 511;

// A string that cannot be loaded becomes empty text, so the page is still drawn without that
// label.
std::u16string LoadText(HMODULE module, UINT id)
{
    WCHAR buffer[256] = {};
    const int length = LoadStringW(module, id, buffer, 256);
    return std::u16string(buffer, size_t(length > 0 ? length : 0));
}

template <size_t N>
std::u16string Field(const WCHAR (&text)[N])
{
    // Stops at the first zero or at the array's end, so a field with no terminator is not read
    // past its size.
    return std::u16string(text, std::find(text, text + N, 0));
}

// PostScript the printer takes as it is: its 16-bit count, then the text.
void SendPostScript(HDC dc, const char* text, size_t length)
{
    std::vector<char> block(2 + length);
    // The count goes low byte first: a length of 300 (0x012C) is sent as 2C 01.
    block[0] = char(length & 0xFF);
    block[1] = char((length >> 8) & 0xFF);
    std::memcpy(block.data() + 2, text, length);
    ExtEscape(dc, PASSTHROUGH, int(block.size()), block.data(), 0, nullptr);
}

class CoverPage
{
public:
    CoverPage(HMODULE module, HDC dc) : m_module(module), m_dc(dc) {}

    ~CoverPage()
    {
        for (HGDIOBJ object : m_objects)
            DeleteObject(object);
    }

    // Sizes come from the shorter paper edge m and the resolution d. With m = 4800 and d = 600,
    // the title is 4800 / 200 = 24 points, or 24 * 600 / 72 = 200 units; the heading is 133, the
    // body 100, and the pens are 16 and 9 units wide. FALSE means that at least one object is
    // missing; those already made are still deleted by the destructor.
    BOOL MakeObjects(LONG m, LONG d)
    {
        const std::u16string face = LoadText(m_module, StrFace);
        const std::u16string charSet = LoadText(m_module, StrCharSet);
        const BYTE set = BYTE(std::atoi(std::string(charSet.begin(), charSet.end()).c_str()));
        m_title = Font(face, set, 800, TRUE, MulDiv(m / 200, d, 72));
        m_heading = Font(face, set, FW_BOLD, FALSE, MulDiv(m / 300, d, 72));
        m_body = Font(face, set, FW_NORMAL, FALSE, MulDiv(m / 400, d, 72));
        m_thick = Keep(CreatePen(PS_SOLID, m / 300, RGB(0, 0, 0)));
        m_thin = Keep(CreatePen(PS_SOLID, m / 500, RGB(0, 0, 0)));
        return m_title && m_heading && m_body && m_thick && m_thin;
    }

    // Under TA_UPDATECP the coordinates given to TextOutW are ignored: the label starts at the
    // position set by MoveToEx and the field carries on where the label ended.
    void Write(HGDIOBJ font, LONG x, LONG y, UINT text, const std::u16string& field = std::u16string())
    {
        SelectObject(m_dc, font);
        MoveToEx(m_dc, x, y, nullptr);
        const std::u16string label = LoadText(m_module, text);
        TextOutW(m_dc, 0, 0, label.c_str(), int(label.size()));
        if (!field.empty())
            TextOutW(m_dc, 0, 0, field.c_str(), int(field.size()));
    }

    void Line(HGDIOBJ pen, LONG y, LONG from, LONG to)
    {
        SelectObject(m_dc, pen);
        MoveToEx(m_dc, from, y, nullptr);
        LineTo(m_dc, to, y);
    }

    SIZE Extent(HGDIOBJ font, UINT text)
    {
        SelectObject(m_dc, font);
        const std::u16string label = LoadText(m_module, text);
        SIZE size{};
        GetTextExtentPoint32W(m_dc, label.c_str(), int(label.size()), &size);
        return size;
    }

    HGDIOBJ m_title = nullptr;
    HGDIOBJ m_heading = nullptr;
    HGDIOBJ m_body = nullptr;
    HGDIOBJ m_thick = nullptr;
    HGDIOBJ m_thin = nullptr;

private:
    // Records the object for deletion by the destructor; a failed creation is passed back as null
    // and not recorded.
    HGDIOBJ Keep(HGDIOBJ object)
    {
        if (object)
            m_objects.push_back(object);
        return object;
    }

    HGDIOBJ Font(const std::u16string& face, BYTE charSet, LONG weight, BOOL italic, LONG height)
    {
        LOGFONTW font{};
        // A negative height asks for the character height, without the internal leading that a
        // positive one would include.
        font.lfHeight = -height;
        font.lfWeight = weight;
        font.lfItalic = BYTE(italic);
        font.lfCharSet = charSet;
        font.lfPitchAndFamily = FF_SWISS;
        // One unit is held back, so the zeroed structure keeps a terminator after a long face
        // name.
        face.copy(font.lfFaceName, std::min<size_t>(face.size(), LF_FACESIZE - 1));
        return Keep(CreateFontIndirectW(&font));
    }

    HMODULE m_module;
    HDC m_dc;
    std::vector<HGDIOBJ> m_objects;
};

void DrawSections(CoverPage& page, HDC dc, const PlugInFaxInfo& fax, LONG W, LONG H, LONG m, LONG d, int pageCount)
{
    // With W = 4800 and H = 6600 the lines run from x = 240 to 4320, and the steps are s = 330, i
    // = 165 and u = 220.
    const LONG x0 = W / 20;
    const LONG xe = W - 2 * (W / 20);
    const LONG s = H / 20;
    const LONG i = H / 40;
    const LONG u = H / 30;

    page.Write(page.m_title, x0, s, StrTitle);
    page.Line(page.m_thick, 2 * s, x0, xe);

    LONG y = 3 * s;
    page.Write(page.m_heading, x0, y, StrPagesToFollow);
    const SIZE extent = page.Extent(page.m_body, StrPagesToFollow);
    const LONG hh = MulDiv(m / 300, d, 72);
    char snippet[kSnippetLimit + 1];
    const int length = std::snprintf(snippet, sizeof(snippet), kPageCountSnippet, int(x0 + MulDiv(extent.cx, hh, 72)),
                                     int(y + MulDiv(extent.cy, hh, 72) / 2), int(MulDiv(m / 400, d, 72)), pageCount);
    // snprintf returns the length the full text would have had, so it is capped at what the buffer
    // really holds.
    if (length > 0)
        SendPostScript(dc, snippet, std::min<size_t>(size_t(length), kSnippetLimit));

    y += u;
    page.Line(page.m_thin, y, x0, xe);
    if (fax.coverParts & 1) {
        page.Write(page.m_heading, x0, y + u, StrTo);
        page.Write(page.m_body, x0 + i, y + u + s, StrRecipientName, Field(fax.recipientName));
        page.Write(page.m_body, x0 + i, y + 2 * u + s, StrRecipientFax, Field(fax.faxNumber));
        page.Line(page.m_thin, y + 3 * u + s, x0, xe);
    }
    // The position moves on whether or not the section was drawn, so the others keep their places.
    // With H = 6600, y goes from 1210 to 2200 here and to 4070 after the sender, and the comments
    // box spans 4620 to 6270.
    y += 3 * u + s;
    if (fax.coverParts & 2) {
        page.Write(page.m_heading, x0, y + u, StrFrom);
        page.Write(page.m_body, x0 + i, y + u + s, StrSenderName, Field(fax.senderName));
        page.Write(page.m_body, x0 + i, y + 2 * u + s, StrCompany, Field(fax.senderCompany));
        page.Write(page.m_body, x0 + i, y + 3 * u + s, StrAddress, Field(fax.senderAddress));
        page.Write(page.m_body, x0 + i, y + 4 * u + s, StrSenderFax, Field(fax.senderFax));
        page.Write(page.m_body, x0 + i, y + 5 * u + s, StrPhone, Field(fax.senderPhone));
        page.Write(page.m_body, x0 + i, y + 6 * u + s, StrMail, Field(fax.senderMail));
        page.Line(page.m_thin, y + 7 * u + s, x0, xe);
    }
    y += 7 * u + s;
    if (fax.coverParts & 4) {
        page.Write(page.m_heading, x0, y + u, StrComments);
        SelectObject(dc, page.m_body);
        // The comments wrap inside their box, away from the current position.
        const UINT align = SetTextAlign(dc, TA_TOP | TA_LEFT);
        const std::u16string comments = Field(fax.comments);
        RECT box{x0 + i, y + u + s, xe - i, H - s};
        DrawTextW(dc, comments.c_str(), int(comments.size()), &box, DT_LEFT | DT_WORDBREAK);
        SetTextAlign(dc, align);
    }
    page.Line(page.m_thick, H - s, x0, xe);
}

}

BOOL DrawFaxCoverPage(HMODULE module, HDC dc, const PlugInDevMode& part, const DEVMODEW& dm, int pageCount)
{
    const PlugInFaxInfo& fax = part.fax;
    // Only the three known bits count; with none of them set nothing is sent to the device, and
    // this is still a success.
    if ((fax.coverParts & kAllSections) == 0)
        return TRUE;
    const DWORD cover = 1;
    ExtEscape(dc, int(EscFaxCover), int(sizeof(cover)), reinterpret_cast<LPCSTR>(&cover), 0, nullptr);
    if (StartPage(dc) <= 0)
        return FALSE;
    // The size leaves out the literal's terminating zero, which must not reach the printer.
    SendPostScript(dc, kCoverPageMarker, sizeof(kCoverPageMarker) - 1);

    const LONG pw = GetDeviceCaps(dc, PHYSICALWIDTH);
    const LONG ph = GetDeviceCaps(dc, PHYSICALHEIGHT);
    // The edges are reordered to suit the orientation, whichever way round the device reports
    // them: 4800 by 6600 in landscape gives W = 6600 and H = 4800. Any other orientation value
    // keeps the device's own order.
    LONG W = pw;
    LONG H = ph;
    if (dm.dmOrientation == DMORIENT_PORTRAIT) {
        W = std::min(pw, ph);
        H = std::max(pw, ph);
    } else if (dm.dmOrientation == DMORIENT_LANDSCAPE) {
        W = std::max(pw, ph);
        H = std::min(pw, ph);
    }
    const LONG m = std::min(W, H);
    const LONG d = GetDeviceCaps(dc, LOGPIXELSX);
    {
        // Saving first lets one RestoreDC undo the selected fonts and pens as well as the text
        // alignment.
        const int saved = SaveDC(dc);
        CoverPage page(module, dc);
        if (page.MakeObjects(m, d)) {
            SetTextAlign(dc, TA_UPDATECP);
            DrawSections(page, dc, fax, W, H, m, d, std::max(pageCount, 0));
        }
        // The objects are deselected before the page deletes them.
        RestoreDC(dc, saved);
    }
    // The page was begun, so it is ended even when the objects could not be made and nothing was
    // drawn.
    EndPage(dc);
    return TRUE;
}
