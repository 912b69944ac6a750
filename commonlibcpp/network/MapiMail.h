#pragma once
#include "platform/mapi/Mapi.h"
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"

// A mail handed to the mail client of the user's desktop through Simple MAPI,
// sent at once or shown first in the client's compose dialog. "MAPI32.DLL" is
// loaded at run time, so a program without a mail client still starts.
class CMapiMail
{
public:
    CMapiMail();
    ~CMapiMail();
    CMapiMail(const CMapiMail&) = delete;
    CMapiMail& operator=(const CMapiMail&) = delete;

    // Loads the library and its three entry points; the error text (when given)
    // is written only when the library cannot be loaded.
    BOOL Init(CString* errorText = nullptr);
    BOOL AddAttachment(LPCTSTR path);
    BOOL AddRecipient(LPCTSTR text);
    // TRUE when the mail was sent or the user cancelled the compose dialog.
    BOOL SendMail(LPCTSTR subject, LPCTSTR text, CString* errorText, BOOL dialog);

    ULONG GetLastResult() const { return m_lastResult; }
    // The text of a MAPI result code; the text of a code of no entry is built
    // in one process-wide buffer.
    static LPCTSTR GetResultText(ULONG code);
    LPCTSTR GetLastResultText() const { return GetResultText(m_lastResult); }

    // Frees the library and clears the entry points and both lists.
    BOOL Unload();

private:
    LPMAPILOGON m_logon = nullptr;
    LPMAPISENDMAIL m_sendMail = nullptr;
    LPMAPILOGOFF m_logoff = nullptr;
    LHANDLE m_session = 0;       // no log-on is made: the client's default session
    HMODULE m_module = nullptr;
    CStringArray m_attachments;
    CStringArray m_recipients;
    ULONG m_lastResult = SUCCESS_SUCCESS;
};
