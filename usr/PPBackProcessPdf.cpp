// The engine's PDF actions: a PDF opened with the reader of PDF files, mailed
// through Simple MAPI or saved where the user says, as chosen in the PDF
// action dialog; or, when the machine asks for no question, saved into the
// default save directory.
#include "PPBackProcess.h"

#include "MyFileDialog.h"
#include "PDFChooseActionDlg.h"
#include "PSConversion.h"
#include "foundation/EnvironmentUtil.h"
#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "foundation/ShellLink.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "messages/MessageText.h"
#include "network/MapiMail.h"
#include "platform/shell/Shell.h"
#include "platform/shell/ShellApi.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/LastError.h"
#include "printconfig/QuorvaneCommonText.h"
#include "settings/QuorvaneSettings.h"

using namespace CQuorvaneCommon;

namespace {

CLogger& Log()
{
    // The name is the one the engine's logon tasks use, so the messages of both go to the same
    // logger.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess");
    return logger;
}

// These numbers are stored in the user's registry as the last choice and also index the names in
// GetPDFActionName. Renumbering them would change the meaning of choices already stored.
constexpr int PDF_ACTION_OPEN = 0;
constexpr int PDF_ACTION_MAIL = 1;
constexpr int PDF_ACTION_SAVE_AS = 2;

// Labels and patterns alternate between single bars, and the double bar ends the list.
const char kPdfFilter[] = "PDF files (*.pdf)|*.pdf|All files (*.*)|*.*||";

LPCTSTR GetPDFActionName(int action)
{
    static const LPCTSTR names[] = {"PDF open", "PDF mail to", "PDF save as"};
    // The action can come from the registry, so it is checked against the table before it is used
    // as an index; 3 or -1 gives the fallback text.
    return action >= 0 && action < int(sizeof(names) / sizeof(names[0])) ? names[action] : "[UnknwonAction]";
}

// The folder of QuorvaneUSRPDFDefaultSaveDirectory: the user's documents or
// desktop for their two names, else the text with its variables expanded.
CString ExpandDefaultSaveDirectory()
{
    const CString setting = SessionValueQuorvaneUSRPDFDefaultSaveDir();
    CString directory;
    // The two names are not environment variables and must be recognised before the expansion.
    // They count only as the whole setting, in any letter case: "%mydesktop%" is the desktop, but
    // "%MyDesktop%\PDF" goes to the expansion.
    if (setting.IsEmpty() || setting.CompareNoCase("%MyDocuments%") == 0)
        directory = GetSpecialFolder(CSIDL_PERSONAL);
    else if (setting.CompareNoCase("%MyDesktop%") == 0)
        directory = GetSpecialFolder(CSIDL_DESKTOPDIRECTORY);
    else
        directory = ExpandEnvironmentVars(setting);
    QV_LOG(Log(), LogLevelInfo, "Default directory for saving file: '%s' [%s]", (LPCTSTR)setting, (LPCTSTR)directory);
    return directory;
}

void ShowError(CPPBackProcess& page, const CString& text)
{
    const CString caption = GetMessageText(page.GetLanguage(), MSG_LEVEL_ERROR, MSG_ERROR);
    MessageBoxA(page.GetSafeHwnd(), text, caption, MB_OK | MB_ICONERROR);
}

// Copies the PDF over whatever file the target names; a failure is logged and
// shown.
BOOL SavePdf(CPPBackProcess& page, const CString& pdfPath, const CString& target, BOOL chosen)
{
    page.ReportText(ALERT_NONE, REPORT_INFO, "Saving file '%s' to '%s'...", (LPCTSTR)pdfPath, (LPCTSTR)target);
    // FALSE lets the copy replace an existing file without asking. Any question to the user has to
    // come before this call, as it does in SavePdfAs.
    if (CopyFileA(pdfPath, target, FALSE)) {
        if (chosen)
            QV_LOG(Log(), LogLevelInfo, "file '%s' saved successfully.", (LPCTSTR)target);
        else
            QV_LOG(Log(), LogLevelInfo, "File '%s' saved successfully.", (LPCTSTR)target);
        return TRUE;
    }
    // The error code is taken at once, because building the message makes further calls that may
    // change it.
    const DWORD error = GetLastError();
    const CString text = FormatPlainMessageText(page.GetLanguage(), MSG_USR_UNABLE_COPY_FILE, (LPCTSTR)pdfPath,
                                                (LPCTSTR)target, GetSystemErrorText(error));
    QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)text);
    ShowError(page, text);
    return FALSE;
}

void OpenPdf(CPPBackProcess& page, const CString& pdfPath)
{
    const INT_PTR result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(page.GetSafeHwnd(), "open", pdfPath, NULL, NULL, SW_SHOWNORMAL));
    // ShellExecute reports success by a value above 32; lower values are error codes, which the
    // message text is made from.
    if (result > 32)
        return;
    ShowError(page, FormatPlainMessageText(page.GetLanguage(), MSG_USR_UNABLE_VISUALIZE_FILE, (LPCTSTR)pdfPath,
                                           GetShellExecuteErrorText(result)));
}

// The user addresses and sends the mail in the mail program's own dialog.
void MailPdf(const CString& pdfPath)
{
    // Every failure in this function goes to the log only; unlike opening or saving, mailing shows
    // no error box of its own.
    CMapiMail mail;
    CString error;
    if (!mail.Init(&error)) {
        // The reason given by Init comes first; the system's last error stands in only when Init
        // gave none.
        if (error.IsEmpty())
            error = GetLastErrorText();
        QV_LOG(Log(), LogLevelError, "unable to initialize MAPI interface (%s)", (LPCTSTR)error);
        return;
    }
    if (!mail.AddAttachment(pdfPath)) {
        QV_LOG(Log(), LogLevelError, "unable to attach PDF file (%s)", GetLastErrorText());
        return;
    }
    const CString fileName = GetPathPart(pdfPath, PathPartFileName);
    CString subject;
    subject.Format("Sending file: '%s'", (LPCTSTR)fileName);
    CString text;
    text.Format("Please find attached file '%s'.", (LPCTSTR)fileName);
    if (!mail.SendMail(subject, text, &error, TRUE))
        QV_LOG(Log(), LogLevelError, "unable to send MAPI message (%s)", (LPCTSTR)error);
}

// Whether the PDF was saved.
BOOL SavePdfAs(CPPBackProcess& page, const CString& pdfPath, CString& lastSaveDirectory)
{
    // This is the page's own member, passed by reference. The configured directory is proposed
    // only until the user has picked a place; after that the last directory is proposed.
    if (lastSaveDirectory.IsEmpty())
        lastSaveDirectory = ExpandDefaultSaveDirectory();
    const CString proposed = MakeFilePath(lastSaveDirectory, GetPathPart(pdfPath, PathPartFileName));
    QV_LOG(Log(), LogLevelDebug, "Displaying 'choose file' dialog box with default file to '%s'...", (LPCTSTR)proposed);
    // The dialog itself asks before an existing file is replaced, since SavePdf copies over it
    // without a question.
    CMyFileDialog dialog(&page, FALSE, kPdfFilter, "*.pdf", proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // Cancelling counts as not saved, so the caller keeps the converted PDF.
    if (!dialog.DoModal())
        return FALSE;
    const CString target = dialog.GetPathName();
    // The directory is remembered before the copy is tried, so it is proposed again even when the
    // copy fails.
    lastSaveDirectory = GetPathPart(target, PathPartDirectory);
    return SavePdf(page, pdfPath, target, TRUE);
}

// The stored password, deciphered; empty when it does not decipher.
CString ReadPdfPassword()
{
    const CString stored = RegGetHKCUQuorvaneUSRPDFPassword();
    CString password;
    // No stored password is the normal case and gives no warning. After a failed attempt the text
    // is emptied, so that nothing left over from it reaches the dialog.
    if (!stored.IsEmpty() && !DecryptHexText(stored, password)) {
        Log().Warn("CPPBackProcess::DoPDFAction the stored PDF password does not decipher; it is not proposed");
        password.Empty();
    }
    return password;
}

void StoreChoice(const CPDFChooseActionDlg& dialog)
{
    // The encryption flag is written only if the action could be stored; the password below is
    // tried in either case.
    if (!RegSetHKCUQuorvaneUSRPdfAction(dialog.m_action) || !RegSetHKCUQuorvaneUSRPDFEncrypt(dialog.m_encrypt))
        QV_LOG(Log(), LogLevelError, "CPPBackProcess::DoPDFAction unable to store the PDF action (%s)",
               GetLastErrorText());
    // The password is a secret: stored enciphered or not at all.
    CString enciphered;
    // The password is stored whether or not encryption is ticked, so it can be proposed the next
    // time.
    if (!EncryptToHexText(dialog.m_password, enciphered))
        Log().Error("CPPBackProcess::DoPDFAction the PDF password cannot be enciphered; it is not stored");
    else if (!RegSetHKCUQuorvaneUSRPDFPassword(enciphered))
        QV_LOG(Log(), LogLevelError, "CPPBackProcess::DoPDFAction unable to store the PDF password (%s)",
               GetLastErrorText());
}

} // namespace

// The file comes either from a conversion (form 0) or from the caller (any other form), and then
// takes one of two ways: straight into the default directory, or through the dialog. The
// conversion is put off until the way is known, because the dialog supplies the password.
void CPPBackProcess::DoPDFAction(LPCTSTR filePath, int form, LPCTSTR spoolPath, const CPrintDatasUSR* record)
{
    const BOOL convert = form == 0;
    // A conversion needs both the record and a job file. With a file given as it is, the record
    // may be null, since it is read only when converting.
    if (convert && (record == nullptr || spoolPath == nullptr || *spoolPath == 0)) {
        Log().Error("CPPBackProcess::DoPDFAction no PostScript job to convert");
        return;
    }
    // For a conversion this is only a starting value: ConvertPSToPDF puts the path of the new PDF
    // here.
    CString pdfPath = filePath ? filePath : "";
    int copies = 1;
    // Once saved, the conversion's PDF in the work directory is a copy nobody
    // reads: it goes unless intermediate files are kept. An opened or mailed
    // one may still be read, and a file given as it is stays its owner's.
    const auto removeSavedConversion = [&] {
        CPSConversion conversion(GetLanguage(), GetSafeHwnd(), m_startupPath);
        conversion.SetKeepIntermediateFiles(IsKeepIntermediateFile());
        conversion.RemoveConvertedFile(pdfPath);
    };

    // On this way nothing is asked or stored: the PDF is made without a password, and neither the
    // user's last action nor the last save directory is used.
    if (RegGetHKLMQuorvaneUSRUseDefaultSaveDirForPDFPrinters()) {
        if (convert && !ConvertPSToPDF(spoolPath, *record, "", pdfPath, copies))
            return;
        const CString target = MakeFilePath(ExpandDefaultSaveDirectory(), GetPathPart(pdfPath, PathPartFileName));
        // The copy comes first. The converted PDF is removed only after it has succeeded, so a
        // failed save does not destroy the only PDF.
        if (SavePdf(*this, pdfPath, target, FALSE) && convert)
            removeSavedConversion();
        return;
    }

    int storedAction = PDF_ACTION_SAVE_AS;
    CPDFChooseActionDlg dialog(this);
    dialog.m_language = short(GetLanguage());
    // When no action can be read from the registry, the dialog starts with saving, whatever the
    // failed read left in the variable.
    dialog.m_action = RegReadHKCUQuorvaneUSRPdfAction(storedAction) ? storedAction : PDF_ACTION_SAVE_AS;
    dialog.m_form = form;
    dialog.m_encrypt = RegGetHKCUQuorvaneUSRPDFEncrypt();
    dialog.m_password = ReadPdfPassword();
    ReportMessage(ALERT_NONE, REPORT_INFO, MSG_USR_CHOOSE_PDF_ACTION_SERVER);
    const INT_PTR answer = dialog.DoModal();
    // A dialog that could not be shown is logged, while a cancelled one is an ordinary answer.
    // Both end here, before anything is converted or stored.
    if (answer == -1)
        QV_LOG(Log(), LogLevelError, "CPPBackProcess::DoPDFAction the PDF action dialog cannot be shown (%s)",
               ::GetLastErrorText());
    if (answer != IDOK)
        return;

    // The choice is stored before the conversion, so it is kept even when the conversion or the
    // action fails.
    StoreChoice(dialog);
    QV_LOG(Log(), LogLevelInfo, "Action choosen: '%s'", GetPDFActionName(dialog.m_action));

    if (convert) {
        // A password left in the dialog while encryption is not ticked must not protect the PDF,
        // so the conversion gets an empty one.
        const CString password = dialog.m_encrypt ? dialog.m_password : CString();
        if (!ConvertPSToPDF(spoolPath, *record, password, pdfPath, copies))
            return;
    }

    switch (dialog.m_action) {
    case PDF_ACTION_OPEN:
        OpenPdf(*this, pdfPath);
        break;
    case PDF_ACTION_MAIL:
        MailPdf(pdfPath);
        break;
    case PDF_ACTION_SAVE_AS:
        if (SavePdfAs(*this, pdfPath, m_lastSaveDirectory) && convert)
            removeSavedConversion();
        break;
    default:
        break;
    }
}
