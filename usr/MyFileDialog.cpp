/*
 * Fills an OPENFILENAME record in the constructor and runs the system's open or save dialog on it
 * in DoModal. The record points into the object's own buffers, where the dialog leaves the path
 * and the name for the getters, so the object must outlive the dialog and stay where it is.
 */
#include "MyFileDialog.h"

#include <cstring>

#include "foundation/ErrorText.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/mfc/WinApp.h"

namespace {

CLogger& Log()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.MyFileDialog");
    return logger;
}

} // namespace

CMyFileDialog::CMyFileDialog(CWnd* owner, BOOL open, LPCTSTR filter, LPCTSTR defaultExtension, LPCTSTR fileName,
                             DWORD flags)
    : CCommonDialog(owner), m_open(open), m_defaultExtension(defaultExtension)
{
    m_record.lStructSize = sizeof(OPENFILENAME);
    if (fileName)
        std::strncpy(m_file, fileName, sizeof(m_file) - 1);
    m_record.lpstrFile = m_file;
    m_record.nMaxFile = sizeof(m_file) - 1;
    m_record.lpstrFileTitle = m_fileTitle;
    m_record.nMaxFileTitle = sizeof(m_fileTitle) - 1;
    m_record.lpstrDefExt = defaultExtension ? (LPCTSTR)m_defaultExtension : NULL;
    m_record.Flags = flags;
    if (filter) {
        // The system reads pairs of zero-ended texts up to an empty one; the
        // string's own zero ends a filter that lacks the final "||".
        m_filter = filter;
        // "PDF files (*.pdf)|*.pdf||" turns into the texts "PDF files (*.pdf)" and "*.pdf" and
        // then an empty one.
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        m_record.lpstrFilter = m_filter.c_str();
    }
}

INT_PTR CMyFileDialog::DoModal()
{
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_record.hwndOwner = owner ? owner->GetSafeHwnd() : NULL;
    const BOOL chosen = m_open ? GetOpenFileName(&m_record) : GetSaveFileName(&m_record);
    if (!chosen) {
        // A cancelled dialog also returns zero, but with error 0, so it is not logged.
        const DWORD error = CommDlgExtendedError();
        if (error != 0)
            QV_LOG(Log(), LogLevelError, "CMyFileDialog::DoModal %s", GetCommonDialogErrorText(error));
    }
    return chosen;
}
