#pragma once
// PostScript jobs made into PDF: the head of the job file rewritten in place
// (its creator becomes the product), then Ghostscript's batch converter run as
// a hidden child process, waited for on the calling thread. A PDF password
// reaches the converter in an argument file only the user can read, removed
// after the run, never on its command line.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The copies the job asks for: the number after the first
// "%%BeginNonPPDFeature: NumCopies " line, 1 without one or when the file
// cannot be read.
int GetPSNumCopies(LPCTSTR psPath);

class CPSConversion
{
public:
    // Reports come in the session's language; the error box of a failed
    // conversion is owned by the window given. The converter's PATH is the
    // Ghostscript folders before the PATH the program started with.
    CPSConversion(DWORD language, HWND owner, LPCTSTR startupPath);

    // Keeps the PostScript file after the conversion, and the PDF after its
    // delivery (RemoveConvertedFile).
    void SetKeepIntermediateFiles(BOOL keep) { m_keepFiles = keep; }
    BOOL GetKeepIntermediateFiles() const { return m_keepFiles; }

    // The PDF beside the PostScript file; an empty password makes it
    // unencrypted. Deletes the PostScript file unless kept.
    BOOL ConvertPSToPDF(LPCTSTR psPath, LPCTSTR pdfPassword, CString& pdfPath, int& copies);
    BOOL PreparePostScript(LPCTSTR psPath);
    BOOL RunPS2PDFConverter(LPCTSTR gsDirectory, LPCTSTR psPath, LPCTSTR pdfPassword, LPCTSTR pdfPath);
    // For the caller once the PDF has been delivered: deletes it unless kept.
    BOOL RemoveConvertedFile(LPCTSTR pdfPath);

    const CString& GetLastErrorText() const { return m_lastError; }

private:
    // Logs the text at the level; an error is also sent as an alert of its type.
    void Report(int level, UINT alertType, LPCTSTR text);
    BOOL Fail(UINT alertType, LPCTSTR text);
    BOOL SetVariable(LPCTSTR name, const CString& value, int failureId);
    // The password options in a new argument file of the temporary folder;
    // its name, relative to that folder, or empty on failure.
    CString WritePasswordArguments(const CString& tempDirectory, LPCTSTR pdfPassword, CString& argumentPath);

    DWORD m_language;
    HWND m_owner;
    CString m_startupPath;
    BOOL m_keepFiles = FALSE;
    CString m_lastError;
};
