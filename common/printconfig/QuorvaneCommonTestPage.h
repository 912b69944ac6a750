#pragma once
// The printer test pages: the layout, colours and texts that the agent's page
// and the common library's stand-alone page share, and the stand-alone page.
// A page is GDI text in the device units of the printer's device context:
// two title lines in Arial italic of height 250 starting a sixth of the
// printable width in, then numbered body rows in Arial at 9 points.
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace CQuorvaneCommon {

// 0x00BBGGRR.
constexpr COLORREF TestPageBlack = 0;
constexpr COLORREF TestPageBlue = 0xFF7B00;
constexpr COLORREF TestPageRed = 200;
constexpr COLORREF TestPageLightBlue = 0xFFC0C0;

inline constexpr TCHAR TestPageTitle[] = "Page de test d'imprimante";
inline constexpr TCHAR TestPageCongratulations[] = "Félicitations !";
inline constexpr TCHAR TestPageSubmitTime[] = "Heure de soumission: %s";
inline constexpr TCHAR TestPageComputerName[] = "Nom d'ordinateur: %s";
inline constexpr TCHAR TestPagePrinterName[] = "Nom d'imprimante: %s";
inline constexpr TCHAR TestPagePortName[] = "Nom du port: '%s'";
inline constexpr TCHAR TestPageCopies[] = "Nombre de copies: %d";

// A body row: drawn at x 20, y 50 + Row x pitch, where the pitch is the
// height of "information" in the body font plus 5. An empty text is still
// drawn, as an empty text.
struct TTestPageRow {
    int Row;
    COLORREF Colour;
    CString Text;
};

// A row's text from its printf-style format.
CString FormatTestPageText(LPCTSTR format, ...) __attribute__((format(printf, 1, 2)));

// One page between its own StartPage and EndPage, the background transparent
// throughout: the first title at (x0, 50), the second at (x0, 50 + h), h
// being the first's height in the title font and x0 the printable width / 6;
// then the rows in their order. The DC's font is put back before the page
// ends. Drawing failures are not looked at.
void DrawTestPageText(HDC dc, LPCTSTR firstTitle, COLORREF firstColour, LPCTSTR secondTitle, COLORREF secondColour,
                      const std::vector<TTestPageRow>& rows);

// The stand-alone test page as a document of its own named documentName:
// the title text, then the printer's name, model, port and copies, and the
// extra lines (the first in blue) before the end text. FALSE at once when
// the document does not start, and when the spooler does not take it at its
// end; the spooler's error is then the last error.
BOOL PrintCommonTestPage(HDC dc, LPCTSTR documentName, LPCTSTR printerName, LPCTSTR printerModel, LPCTSTR portName,
                         int copies, LPCTSTR title, const CStringArray& extraLines);

} // namespace CQuorvaneCommon
