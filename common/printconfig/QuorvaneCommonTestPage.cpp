/*
 * Prints a printer test page by building a list of numbered, coloured rows and handing it to one
 * drawing routine. PrintCommonTestPage opens the spooler document, fills the rows and closes the
 * document; DrawTestPageText adds the single page inside it, so it has to run between StartDoc and
 * EndDoc. A row's number, not its place in the list, sets its height on the page, which is how the
 * body can begin at row 8, below the titles. The result reported to the caller rests on StartDoc
 * and EndDoc alone.
 */
#include "QuorvaneCommonTestPage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/ErrorText.h"
#include "foundation/SystemInfo.h"
#include "logging/LogIf.h"
#include "platform/win32/LastError.h"
#include "settings/CommonLogger.h"

namespace {

// Positive, so GDI takes it as the height of the character cell; the negative body height asks for
// the character height instead.
const LONG kTitleHeight = 250;
const int kBodyPoints = 9;
const int kTitleTop = 50;
const int kRowLeft = 20;
const int kRowTop = 50;
const int kRowGap = 5;
// Follows the last fixed row, 21; adding a fixed row means moving this too, or the texts overlap.
const int kCommonFirstExtraRow = 22;

LOGFONTA ArialFont(LONG height, BYTE italic)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfItalic = italic;
    std::snprintf(font.lfFaceName, LF_FACESIZE, "%s", "Arial");
    return font;
}

void DrawLine(HDC dc, int x, int y, COLORREF colour, const CString& text)
{
    SetTextColor(dc, colour);
    TextOutA(dc, x, y, text, text.GetLength());
}

// Measures with the font currently selected into dc, so the caller selects the font before asking.
int TextHeight(HDC dc, LPCTSTR text)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &size);
    return size.cy;
}

} // namespace

// Arguments pass through "..." unconverted, so a CString meant for "%s" is cast to LPCTSTR by the
// caller.
CString CQuorvaneCommon::FormatTestPageText(LPCTSTR format, ...)
{
    CString text;
    va_list args;
    va_start(args, format);
    text.FormatV(format, args);
    va_end(args);
    return text;
}

void CQuorvaneCommon::DrawTestPageText(HDC dc, LPCTSTR firstTitle, COLORREF firstColour, LPCTSTR secondTitle,
                                       COLORREF secondColour, const std::vector<TTestPageRow>& rows)
{
    StartPage(dc);
    SetBkMode(dc, TRANSPARENT);
    const int x0 = GetDeviceCaps(dc, HORZRES) / 6;

    const LOGFONTA titleDescription = ArialFont(kTitleHeight, TRUE);
    HFONT titleFont = CreateFontIndirectA(&titleDescription);
    HGDIOBJ previous = SelectObject(dc, titleFont);
    DrawLine(dc, x0, kTitleTop, firstColour, firstTitle);
    // Needs the title font still selected: if the first title measures 250, the second starts at
    // 50 + 250 = 300.
    DrawLine(dc, x0, kTitleTop + TextHeight(dc, firstTitle), secondColour, secondTitle);
    SelectObject(dc, previous);

    // Nine points for the printer's resolution, as a point font is made for a DC.
    const LOGFONTA bodyDescription = ArialFont(-MulDiv(kBodyPoints * 10, GetDeviceCaps(dc, LOGPIXELSY), 720), FALSE);
    // At 600 dots per inch the height above is -MulDiv(90, 600, 720) = -75.
    HFONT bodyFont = CreateFontIndirectA(&bodyDescription);
    previous = SelectObject(dc, bodyFont);
    // A measured height of 80 gives a pitch of 85, so row 8 is drawn at 50 + 8 x 85 = 730.
    const int pitch = TextHeight(dc, "information") + kRowGap;
    for (const TTestPageRow& row : rows)
        DrawLine(dc, kRowLeft, kRowTop + row.Row * pitch, row.Colour, row.Text);
    SelectObject(dc, previous);

    // A font must not be deleted while a DC has it selected, so this waits until the earlier font
    // is back.
    DeleteObject(titleFont);
    DeleteObject(bodyFont);
    EndPage(dc);
}

BOOL CQuorvaneCommon::PrintCommonTestPage(HDC dc, LPCTSTR documentName, LPCTSTR printerName, LPCTSTR printerModel,
                                          LPCTSTR portName, int copies, LPCTSTR title,
                                          const CStringArray& extraLines)
{
    DOCINFOA document{sizeof(DOCINFOA), documentName, NULL, NULL, 0};
    if (StartDocA(dc, &document) <= 0) {
        // Kept before logging, which may change the last error, and restored for the caller
        // afterwards.
        const DWORD error = GetLastError();
        QV_LOG(GetCommonLogger(), LogLevelError, "PrintCommonTestPage/StartDoc msg:%s", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }

    std::vector<TTestPageRow> rows = {
        {8, TestPageBlack, ""},
        {9, TestPageBlack, ""},
        {10, TestPageRed, TestPageCongratulations},
        {11, TestPageBlack, ""},
        {12, TestPageBlack,
         FormatTestPageText("Si vous pouvez lire ces informations, votre imprimante %s est installée correctement.",
                            printerName)},
        {13, TestPageBlack, ""},
        {14, TestPageBlack, FormatTestPageText(TestPageSubmitTime, (LPCTSTR)GetTimeStampString(TRUE, FALSE))},
        {15, TestPageBlack, FormatTestPageText(TestPageComputerName, (LPCTSTR)GetComputerNameString())},
        {16, TestPageBlack, FormatTestPageText(TestPagePrinterName, printerName)},
        {17, TestPageBlack, FormatTestPageText("Modèle de l'imprimante: '%s'", printerModel)},
        {18, TestPageBlack, FormatTestPageText(TestPagePortName, portName)},
        {19, TestPageBlack, FormatTestPageText(TestPageCopies, copies)},
        {20, TestPageBlack, ""},
        {21, TestPageBlack, ""},
    };
    int endRow = kCommonFirstExtraRow;
    if (extraLines.GetSize() > 0) {
        for (INT_PTR i = 0; i < extraLines.GetSize(); ++i)
            rows.push_back({kCommonFirstExtraRow + (int)i, i == 0 ? TestPageBlue : TestPageBlack, extraLines[i]});
        // Three extra lines take rows 22 to 24, blanks take 25 and 26, and the end text lands on
        // row 27; with no extra lines it stays on row 22.
        const int afterLines = kCommonFirstExtraRow + (int)extraLines.GetSize();
        rows.push_back({afterLines, TestPageBlack, ""});
        rows.push_back({afterLines + 1, TestPageBlack, ""});
        endRow = afterLines + 2;
    }
    rows.push_back({endRow, TestPageBlack, "Ceci est la fin de la page de test de l'imprimante."});

    DrawTestPageText(dc, title, TestPageBlue, TestPageTitle, TestPageBlack, rows);
    if (EndDoc(dc) <= 0) {
        const DWORD error = GetLastError();
        QV_LOG(GetCommonLogger(), LogLevelError, "PrintCommonTestPage/EndDoc msg:%s", GetSystemErrorText(error));
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
