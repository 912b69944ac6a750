#pragma once
// The system's file open and save dialogs on a record of their own: a path
// of at most 259 characters, the chosen file's name, and an MFC-style filter
// text ("PDF files (*.pdf)|*.pdf||").
#include <string>

#include "platform/mfc/Dialog.h"
#include "platform/mfc/String.h"
#include "platform/shell/CommDlg.h"

class CMyFileDialog : public CCommonDialog
{
public:
    // open: the open dialog, else the save dialog. An initial file name longer
    // than the buffer keeps its first 259 characters.
    CMyFileDialog(CWnd* owner, BOOL open, LPCTSTR filter, LPCTSTR defaultExtension, LPCTSTR fileName, DWORD flags);
    CMyFileDialog(const CMyFileDialog&) = delete;
    CMyFileDialog& operator=(const CMyFileDialog&) = delete;

    // Non-zero when a file was chosen.
    INT_PTR DoModal() override;

    // The chosen file's path and its name alone.
    CString GetPathName() const { return CString(m_file); }
    CString GetFileName() const { return CString(m_fileTitle); }
    const OPENFILENAME& GetRecord() const { return m_record; }

private:
    BOOL m_open;
    OPENFILENAME m_record{};
    char m_file[260] = {};
    char m_fileTitle[64] = {};
    std::string m_filter;       // the filter's texts, each ended by a zero
    CString m_defaultExtension;
};
