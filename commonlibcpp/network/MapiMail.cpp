#include "MapiMail.h"

#include <cstdio>
#include <vector>

#include "foundation/ErrorText.h"
#include "platform/win32/Module.h"

namespace {

const char* const kResultTexts[] = {
    "MAPI Sucsess",
    "MAPI User abort",
    "MAPI General Failure",
    "MAPI Logon failure",
    "MAPI Disk full",
    "MAPI Insufficient memory",
    "MAPI Access denied",
    nullptr,
    "MAPI Too many sessions",
    "MAPI Too many files",
    "MAPI Too may recipients",
    "MAPI Attachment not found",
    "MAPI Attachment Open failure",
    "MAPI Attachment Write failure",
    "MAPI Unknown recipient",
    "MAPI Bad ReciYype",
    "MAPI No messages",
    "MAPI Invalid message",
    "MAPI Text too large",
    "MAPI Invalid session",
    "MAPI Type not supported",
    "MAPI Ambiguous recipient",
    "MAPI Message in use",
    "MAPI Network failure",
    "MAPI Invalid edit fields",
    "MAPI Invalid recipient(s)",
    "MAPI not supported",
};

char g_otherResultText[128];

} // namespace

CMapiMail::CMapiMail()
{
    Init(nullptr);
}

CMapiMail::~CMapiMail()
{
    Unload();
}

BOOL CMapiMail::Init(CString* errorText)
{
    if (m_module)
        FreeLibrary(m_module);
    m_logon = nullptr;
    m_sendMail = nullptr;
    m_logoff = nullptr;
    m_module = LoadLibrary("MAPI32.DLL");
    if (!m_module) {
        if (errorText)
            *errorText = "!MapiError: Unable to initialise MAPI send.";
        return FALSE;
    }
    m_logon = (LPMAPILOGON)(void (*)())GetProcAddress(m_module, "MAPILogon");
    m_logoff = (LPMAPILOGOFF)(void (*)())GetProcAddress(m_module, "MAPILogoff");
    m_sendMail = (LPMAPISENDMAIL)(void (*)())GetProcAddress(m_module, "MAPISendMail");
    if (m_logon && m_logoff && m_sendMail)
        return TRUE;
    Unload();
    return FALSE;
}

BOOL CMapiMail::AddAttachment(LPCTSTR path)
{
    m_attachments.Add(path);
    return TRUE;
}

BOOL CMapiMail::AddRecipient(LPCTSTR text)
{
    m_recipients.Add(text);
    return TRUE;
}

BOOL CMapiMail::SendMail(LPCTSTR subject, LPCTSTR text, CString* errorText, BOOL dialog)
{
    if (!m_module || !m_sendMail) {
        // 21 is what callers have always been given for a missing mail client.
        m_lastResult = MAPI_E_AMBIGUOUS_RECIPIENT;
        return FALSE;
    }
    std::vector<MapiRecipDesc> recipients((size_t)m_recipients.GetSize());
    for (size_t i = 0; i < recipients.size(); ++i) {
        recipients[i] = MapiRecipDesc{};
        recipients[i].ulRecipClass = MAPI_TO;
        recipients[i].lpszName = (LPSTR)(LPCTSTR)m_recipients[(INT_PTR)i];
    }
    std::vector<MapiFileDesc> files((size_t)m_attachments.GetSize());
    for (size_t i = 0; i < files.size(); ++i) {
        files[i] = MapiFileDesc{};
        files[i].nPosition = (ULONG)-1;
        files[i].lpszPathName = (LPSTR)(LPCTSTR)m_attachments[(INT_PTR)i];
    }
    MapiMessage message{};
    message.lpszSubject = (LPSTR)subject;
    message.lpszNoteText = (LPSTR)text;
    message.nRecipCount = (ULONG)recipients.size();
    message.lpRecips = recipients.empty() ? nullptr : recipients.data();
    message.nFileCount = (ULONG)files.size();
    message.lpFiles = files.empty() ? nullptr : files.data();

    m_lastResult = m_sendMail(m_session, 0, &message, dialog ? MAPI_DIALOG : 0, 0);
    if (m_lastResult == SUCCESS_SUCCESS || m_lastResult == MAPI_USER_ABORT)
        return TRUE;
    if (errorText)
        errorText->Format("!MapiError: %s", GetResultText(m_lastResult));
    return FALSE;
}

LPCTSTR CMapiMail::GetResultText(ULONG code)
{
    if (code < sizeof(kResultTexts) / sizeof(kResultTexts[0]) && kResultTexts[code])
        return kResultTexts[code];
    std::snprintf(g_otherResultText, sizeof(g_otherResultText), "MAPI %d (%08lXh) (%s)", (int)code,
                  (unsigned long)code, GetSystemErrorText(code));
    return g_otherResultText;
}

BOOL CMapiMail::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_logon = nullptr;
    m_sendMail = nullptr;
    m_logoff = nullptr;
    m_attachments.RemoveAll();
    m_recipients.RemoveAll();
    return TRUE;
}
