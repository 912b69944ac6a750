#include "FaxCoverPage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleInit.h"
#include "PrinterUserKey.h"
#include "PsForms.h"
#include "Sprintf.h"
#include "platform/registry/WinReg.h"
#include "platform/ui/Resource.h"
#include "platform/win32/Memory.h"

namespace {

// The language module's texts of the page.
enum : UINT {
    IDS_FAX_TITLE = 1560,
    IDS_FAX_PAGE_COUNT = 1561,
    IDS_FAX_RECIPIENT = 1562,
    IDS_FAX_SENDER = 1563,
    IDS_FAX_COMMENTS = 1564,
    IDS_FAX_NAME = 1565,
    IDS_FAX_NUMBER = 1566,
    IDS_FAX_SENDER_LINE1 = 1567,
    IDS_FAX_SENDER_LINE2 = 1568,
    IDS_FAX_SENDER_LINE3 = 1569,
    IDS_FAX_SENDER_LINE4 = 1570,
    IDS_FAX_FONT_FACE = 806,
    IDS_FAX_CHARSET = 1601,
};

// The sections the DEVMODE asks to be filled in.
enum : BYTE { FAX_RECIPIENT_DETAILS = 0x1, FAX_SENDER_DETAILS = 0x2, FAX_COMMENTS = 0x4 };

const WCHAR kCoverPageInfo[] = u"CoverPageInfo";
// The sender's block: six fields of 30 characters, then the comments.
const DWORD kCoverPageInfoBytes = 1560;
const size_t kSenderFieldChars = 30;
const size_t kSenderFields = 6;
const size_t kCommentsAt = kSenderFieldChars * kSenderFields;
const int kResourceChars = 256;

const char kCoverPageMark[] = "%%Make this page the Fax Cover page: \n"
                              " statusdict /setcoverpage known \n"
                              " {statusdict begin true setcoverpage end} if \n";

std::u16string ResourceString(UINT id)
{
    WCHAR text[kResourceChars] = {};
    const int length = LoadStringW(GetLangResModule(), id, text, kResourceChars);
    return std::u16string(text, length > 0 ? size_t(length) : 0);
}

// The printer's language module gives the character set in digits.
BYTE ResourceCharSet()
{
    DWORD value = 0;
    for (char16_t c : ResourceString(IDS_FAX_CHARSET)) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + DWORD(c - u'0');
        if (value > 255)
            return DEFAULT_CHARSET;
    }
    return BYTE(value);
}

// A text of the DEVMODE or of the stored block, which need not be
// terminated within its field.
std::u16string FieldText(const WCHAR* field, size_t chars)
{
    size_t length = 0;
    while (length < chars && field[length])
        ++length;
    return std::u16string(field, length);
}

// Written as it stands, or not at all: a printer that took part of it would
// run the rest of the page into what it missed.
BOOL PassThrough(HDC dc, const char* text)
{
    const size_t length = std::strlen(text);
    if (length > 0xFFFF)
        return FALSE;
    std::vector<char> input(sizeof(WORD) + length);
    const WORD count = WORD(length);
    std::memcpy(input.data(), &count, sizeof(count));
    std::memcpy(input.data() + sizeof(count), text, length);
    return ExtEscape(dc, PASSTHROUGH, int(input.size()), input.data(), 0, nullptr) == int(length);
}

// The page in device units, turned the way the document prints.
struct TCoverGeometry
{
    LONG width = 0;
    LONG height = 0;
    LONG left = 0;
    LONG top = 0;
};

LONG DeviceUnits(LONG micrometres, LONG quality)
{
    return LONG(LONGLONG(micrometres) * quality / 25400);
}

TCoverGeometry Geometry(const FORM_INFO_1W& form, const DEVMODEW& dm)
{
    const LONG quality = dm.dmPrintQuality;
    const RECTL& area = form.ImageableArea;
    TCoverGeometry page{DeviceUnits(form.Size.cx, quality), DeviceUnits(form.Size.cy, quality),
                        DeviceUnits(area.left, quality), DeviceUnits(area.top, quality)};
    const bool turned = (dm.dmOrientation == DMORIENT_LANDSCAPE && form.Size.cx < form.Size.cy)
                        || (dm.dmOrientation == DMORIENT_PORTRAIT && form.Size.cy < form.Size.cx);
    if (turned) {
        // The portrait page's bottom margin is the turned page's left one.
        page = TCoverGeometry{page.height, page.width, DeviceUnits(form.Size.cy - area.bottom, quality), page.left};
    }
    return page;
}

// The sender's lines and the comments of the current user's printer key;
// FALSE when the key is there but its block cannot be read.
struct TSenderInfo
{
    std::u16string lines[kSenderFields];
    std::u16string comments;
};

BOOL ReadSenderInfo(HANDLE printer, TSenderInfo& info)
{
    HKEY key = nullptr;
    if (!GetPrtObjUserRegHandle(printer, HKEY_CURRENT_USER, &key, FALSE))
        return TRUE;
    DWORD size = 0;
    LPBYTE value = GetPtrObjUserRegKeyValue(printer, HKEY_CURRENT_USER, key, &size, kCoverPageInfo);
    RegCloseKey(key);
    if (!value)
        return FALSE;
    // Each text ends at its field's end, the comments at the block's, even
    // when the stored bytes hold no terminator there.
    const size_t chars = (size < kCoverPageInfoBytes ? size : kCoverPageInfoBytes) / sizeof(WCHAR);
    const WCHAR* block = reinterpret_cast<const WCHAR*>(value);
    for (size_t field = 0; field < kSenderFields; ++field) {
        const size_t at = field * kSenderFieldChars;
        if (at < chars)
            info.lines[field] = FieldText(block + at, std::min(kSenderFieldChars, chars - at));
    }
    if (kCommentsAt < chars)
        info.comments = FieldText(block + kCommentsAt, chars - kCommentsAt);
    HeapFree(GetProcessHeap(), 0, value);
    return TRUE;
}

// With TA_UPDATECP the text starts where the last one ended.
void Write(HDC dc, const std::u16string& text)
{
    if (!text.empty())
        TextOutW(dc, 0, 0, text.c_str(), int(text.size()));
}

// The page's drawing, from the top down; the fonts and pens are the
// caller's, selected and released by it.
class TCoverPainter
{
public:
    TCoverPainter(HDC dc, const TCoverGeometry& page, HFONT titleFont, HFONT headingFont, HFONT textFont,
                  HPEN thickPen, HPEN thinPen)
        : m_dc(dc), m_page(page), m_titleFont(titleFont), m_headingFont(headingFont), m_textFont(textFont),
          m_thickPen(thickPen), m_thinPen(thinPen)
    {
        m_x = page.width / 20 + page.left;
        m_right = page.width - 2 * (page.width / 20) - page.left;
        m_y = page.top + page.height / 20;
        m_lineStep = page.height / 30;
        m_sectionStep = page.height / 20;
        m_indent = page.height / 40;
    }

    void Title(const std::u16string& title)
    {
        Line(m_titleFont, m_x, title);
        m_y += m_sectionStep;
        Rule(m_thickPen, m_y);
        m_y += m_sectionStep;
    }

    // The printer fills in its own count of the pages it printed, the
    // driver's count where it keeps none.
    BOOL PageCount(const std::u16string& label, int textSize, DWORD pageCount)
    {
        Line(m_headingFont, m_x, label);
        SIZE extent = {};
        GetTextExtentPoint32W(m_dc, label.c_str(), int(label.size()), &extent);
        char text[512] = {};
        SPRINTF(text, sizeof(text),
                "%d %d moveto \ngs\n0 0[%d 0 0 -%d 0 0] /Helvetica MF\n/strPP 10 string def \n"
                "statusdict /pagesprinted known \n"
                " {statusdict begin pagesprinted strPP cvs show end} {%d strPP cvs show} ifelse \n"
                "gr\ncurrentdict /strPP undef \n",
                int(m_x + extent.cx), int(m_y + extent.cy / 2), textSize, textSize, int(pageCount));
        m_y += m_lineStep;
        return PassThrough(m_dc, text);
    }

    void Section(const std::u16string& heading)
    {
        Rule(m_thinPen, m_y);
        m_y += m_lineStep;
        Line(m_headingFont, m_x, heading);
        m_y += m_sectionStep;
    }

    // A label and, when the section is filled in, its value after it.
    void Entry(const std::u16string& label, const std::u16string& value, bool filled)
    {
        Line(m_textFont, m_x + m_indent, label);
        if (filled)
            Write(m_dc, value);
        m_y += m_lineStep;
    }

    void Comments(const std::u16string& comments)
    {
        SelectObject(m_dc, m_textFont);
        RECT box = {m_x + m_indent, m_y, m_right - 2 * m_indent - m_page.width / 20,
                    m_page.height - m_page.height / 20};
        DrawTextW(m_dc, comments.c_str(), int(comments.size()), &box, DT_WORDBREAK);
    }

    void Closing() { Rule(m_thickPen, m_page.height - m_page.height / 20); }

private:
    void Line(HFONT font, LONG x, const std::u16string& text)
    {
        SelectObject(m_dc, font);
        MoveToEx(m_dc, x, m_y, nullptr);
        Write(m_dc, text);
    }

    void Rule(HPEN pen, LONG y)
    {
        SelectObject(m_dc, pen);
        MoveToEx(m_dc, m_x, y, nullptr);
        LineTo(m_dc, m_right, y);
    }

    HDC m_dc;
    TCoverGeometry m_page;
    HFONT m_titleFont;
    HFONT m_headingFont;
    HFONT m_textFont;
    HPEN m_thickPen;
    HPEN m_thinPen;
    LONG m_x = 0;
    LONG m_right = 0;
    LONG m_y = 0;
    LONG m_lineStep = 0;
    LONG m_sectionStep = 0;
    LONG m_indent = 0;
};

HFONT CoverFont(int points, LONG quality, int weight, BOOL italic, BYTE charSet, const std::u16string& face)
{
    return CreateFontW(-int(LONGLONG(points) * quality / 72), 0, 0, 0, weight, italic, FALSE, FALSE, charSet,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face.c_str());
}

void DrawCover(HDC dc, const TCoverGeometry& page, const DEVMODEW& dm, const PSDEVMODE& devMode,
               const TSenderInfo& sender, DWORD pageCount)
{
    const LONG smaller = page.width < page.height ? page.width : page.height;
    const LONG quality = dm.dmPrintQuality;
    const std::u16string face = ResourceString(IDS_FAX_FONT_FACE);
    const BYTE charSet = ResourceCharSet();
    const int textSize = int(smaller / 400);
    HFONT titleFont = CoverFont(int(smaller / 200), quality, FW_EXTRABOLD, TRUE, charSet, face);
    HFONT headingFont = CoverFont(int(smaller / 300), quality, FW_BOLD, FALSE, charSet, face);
    HFONT textFont = CoverFont(textSize, quality, FW_NORMAL, FALSE, charSet, face);
    HPEN thickPen = CreatePen(PS_SOLID, int(smaller / 300), RGB(0, 0, 0));
    HPEN thinPen = CreatePen(PS_SOLID, int(smaller / 500), RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, textFont);
    HGDIOBJ oldPen = SelectObject(dc, thinPen);
    // Each text goes where the last one ended, a value right after its label.
    const UINT oldAlign = SetTextAlign(dc, TA_UPDATECP);

    TCoverPainter painter(dc, page, titleFont, headingFont, textFont, thickPen, thinPen);
    painter.Title(ResourceString(IDS_FAX_TITLE));
    if (painter.PageCount(ResourceString(IDS_FAX_PAGE_COUNT), textSize, pageCount)) {
        const BYTE sections = devMode.faxCoverSections;
        const bool recipient = sections & FAX_RECIPIENT_DETAILS;
        painter.Section(ResourceString(IDS_FAX_RECIPIENT));
        painter.Entry(ResourceString(IDS_FAX_NAME),
                      FieldText(devMode.faxRecipient, sizeof(devMode.faxRecipient) / sizeof(WCHAR)), recipient);
        // The fax number opens the DEVMODE's further fax texts.
        const WCHAR* number = reinterpret_cast<const WCHAR*>(devMode.faxTexts);
        painter.Entry(ResourceString(IDS_FAX_NUMBER), FieldText(number, sizeof(devMode.faxTexts) / sizeof(WCHAR)),
                      recipient);

        static const UINT kSenderLabels[kSenderFields] = {IDS_FAX_NAME,         IDS_FAX_SENDER_LINE1,
                                                          IDS_FAX_SENDER_LINE2, IDS_FAX_NUMBER,
                                                          IDS_FAX_SENDER_LINE3, IDS_FAX_SENDER_LINE4};
        painter.Section(ResourceString(IDS_FAX_SENDER));
        for (size_t field = 0; field < kSenderFields; ++field)
            painter.Entry(ResourceString(kSenderLabels[field]), sender.lines[field], sections & FAX_SENDER_DETAILS);

        painter.Section(ResourceString(IDS_FAX_COMMENTS));
        SetTextAlign(dc, oldAlign);
        if ((sections & FAX_COMMENTS) && !sender.comments.empty())
            painter.Comments(sender.comments);
        painter.Closing();
    }

    SetTextAlign(dc, oldAlign);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(titleFont);
    DeleteObject(headingFont);
    DeleteObject(textFont);
    DeleteObject(thickPen);
    DeleteObject(thinPen);
}

} // namespace

void ComposeFaxCoverPage(HDC dc, UiData* uiData, DWORD pageCount)
{
    if (!IsValidUiData(uiData))
        return;
    FORMCHECK form = {};
    if (ValidateDevModeForm(uiData->printer, &uiData->devMode, &form, uiData->ppd) == FORM_CHECK_NONE)
        return;
    if (!PassThrough(dc, kCoverPageMark))
        return;
    const TCoverGeometry page = Geometry(form.form, uiData->devMode.dm);
    TSenderInfo sender;
    if (!ReadSenderInfo(uiData->printer, sender))
        return;
    DrawCover(dc, page, uiData->devMode.dm, uiData->devMode, sender, pageCount);
}
