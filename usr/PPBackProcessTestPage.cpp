// The printer test page of the agent window: the print dialog, the document
// on the printer chosen, and the page with the printer's identity and the
// agent's own information.
#include "PPBackProcess.h"

#include <vector>

#include "UsrVersion.h"
#include "foundation/ErrorText.h"
#include "foundation/SystemInfo.h"
#include "messages/MessageText.h"
#include "platform/win32/Memory.h"
#include "printconfig/PrinterConfig.h"
#include "printconfig/QuorvaneCommonProduct.h"
#include "printconfig/QuorvaneCommonTestPage.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

const TCHAR kDocumentName[] = "QuorvaneUSR - Test page";

// One of the names of the dialog's DEVNAMES block; empty without one.
CString DialogName(const PRINTDLG& dialog, WORD DEVNAMES::*offset)
{
    const auto* names = dialog.hDevNames ? static_cast<const DEVNAMES*>(GlobalLock(dialog.hDevNames)) : nullptr;
    if (!names)
        return CString();
    // The member holds an offset in characters from the start of the block, the same as bytes with
    // char text: an offset of 8 is the text right behind the four WORDs. The name is copied into
    // the CString before the unlock, after which the pointer may no longer be used.
    const CString name = reinterpret_cast<const char*>(names) + names->*offset;
    GlobalUnlock(dialog.hDevNames);
    return name;
}

// The DC and the blocks the dialog gave back.
void ReleaseDialog(PRINTDLG& dialog)
{
    // Each handle is tested on its own, since a cancelled or failed dialog may have filled none or
    // just some of them.
    if (dialog.hDC)
        DeleteDC(dialog.hDC);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    // Cleared, so that a second call finds nothing left to free.
    dialog.hDC = NULL;
    dialog.hDevNames = dialog.hDevMode = NULL;
}

} // namespace

// Runs the whole job in one call: the dialog is modal, the page is drawn while the document is
// open, and both ways out pass through ReleaseDialog.
void CPPBackProcess::PrintTestPage()
{
    ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_STARTING_PRINTING);
    // Zeroed, so that PrintDlg starts from the default printer and ReleaseDialog sees null for
    // what the dialog did not fill in.
    PRINTDLG dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd;
    // PD_RETURNDC makes the dialog create the DC that StartDoc needs. Selection and page range are
    // switched off, and copies and collation are left to the driver, so the page is drawn once.
    dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    dialog.nCopies = 1;
    if (!PrintDlg(&dialog)) {
        // PrintDlg returns FALSE for a cancel as well as for an error; an extended error of 0
        // tells the cancel, which is logged but not shown.
        if (CommDlgExtendedError() != 0)
            ShowError(FormatPlainMessageText(GetLanguage(), MSG_USR_UNABLE_START_PRINTING,
                                             GetLastCommonDialogErrorText()));
        else
            ReportMessage(ALERT_NONE, REPORT_DEBUG, MSG_USR_PRINTING_ABORTED_USER);
        ReleaseDialog(dialog);
        return;
    }

    ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_PRINTING_PARAMETERS_NUM_COPIES_DEVICENAME_DRIVERNAME,
                  (int)dialog.nCopies, (LPCTSTR)DialogName(dialog, &DEVNAMES::wDeviceOffset),
                  (LPCTSTR)DialogName(dialog, &DEVNAMES::wDriverOffset),
                  (LPCTSTR)DialogName(dialog, &DEVNAMES::wOutputOffset));
    const DOCINFO document{sizeof(DOCINFO), kDocumentName, NULL, NULL, 0};
    // StartDoc gives a job number above 0 on success. EndDoc belongs to a started document, so it
    // stays in this branch.
    if (StartDoc(dialog.hDC, &document) > 0) {
        DrawTestPage(this, 1, 1, dialog, dialog.hDC);
        EndDoc(dialog.hDC);
        ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_PRINTING_GENERATED);
    }
    // Comes last, because DrawTestPage reads names from hDevNames and draws on hDC.
    ReleaseDialog(dialog);
}

// Collects the rows first and draws them in one call at the end. The engine serves just for the
// client's protocol name, page and pageCount for the closing line, which reads (1/1) for
// PrintTestPage.
void DrawTestPage(CPPBackProcess* engine, int page, int pageCount, const PRINTDLG& dialog, HDC dc)
{
    const CString device = DialogName(dialog, &DEVNAMES::wDeviceOffset);
    // An unreadable configuration leaves the driver's name empty.
    CPrinterConfig config;
    config.ReadPrinterConfig(device);

    // The leading numbers run from 9 to 31 without a gap, empty rows included, so a row put in
    // between means renumbering those after it.
    const std::vector<TTestPageRow> rows = {
        {9, TestPageBlue, ""},
        {10, TestPageBlue, ""},
        {11, TestPageRed, TestPageCongratulations},
        {12, TestPageBlack, ""},
        {13, TestPageBlack,
         FormatTestPageText("Si vous pouvez lire ces informations, votre imprimante '%s' est installée correctement.",
                            (LPCTSTR)device)},
        {14, TestPageBlack, ""},
        {15, TestPageBlack, FormatTestPageText(TestPageSubmitTime, (LPCTSTR)GetTimeStampString(TRUE, FALSE))},
        {16, TestPageBlack, FormatTestPageText(TestPageComputerName, (LPCTSTR)GetComputerNameString())},
        {17, TestPageBlack, FormatTestPageText(TestPagePrinterName, (LPCTSTR)device)},
        {18, TestPageBlack, FormatTestPageText("Pilote de l'imprimante: '%s'", (LPCTSTR)config.GetDriverName())},
        {19, TestPageBlack, FormatTestPageText(TestPagePortName, (LPCTSTR)DialogName(dialog, &DEVNAMES::wOutputOffset))},
        {20, TestPageBlack, FormatTestPageText(TestPageCopies, (int)dialog.nCopies)},
        {21, TestPageBlack, ""},
        {22, TestPageBlack, ""},
        {23, TestPageBlue, "Informations Quorvane:"},
        {24, TestPageBlack,
         FormatTestPageText("Protocole de dialogue utilisé par le client: %s", engine->GetChannel().GetClientProtocolName())},
        {25, TestPageBlack, FormatTestPageText("Version protocole Quorvane: %d", SessionValueQuorvaneUSRClientCompatibility())},
        {26, TestPageBlack, FormatTestPageText("Version QuorvaneServer: %s", USR_VERSION)},
        {27, TestPageBlack, ""},
        {28, TestPageBlack, ""},
        {29, TestPageBlack, FormatTestPageText("Ceci est la fin de la page de test de l'imprimante. (%d/%d)", page, pageCount)},
        {30, TestPageBlack, ""},
        {31, TestPageLightBlue, GetCopyrightText()},
    };
    DrawTestPageText(dc, TestPageTitle, TestPageBlack, FormatTestPageText("Quorvane %s", USR_TITLE_VERSION), TestPageBlue, rows);
}
