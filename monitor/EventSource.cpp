/*
 * Keeps one event source of the Application log and writes events through it. The constructor
 * tries the registry key once and keeps the outcome; Register() opens the log handle that Report()
 * needs, and Deregister() or the destructor closes it. Failures pass through Fail(), which holds
 * only the latest text, and a later success does not clear it.
 */
#include "EventSource.h"

#include "MonitorLog.h"
#include "foundation/PathUtil.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/EventLog.h"

namespace {

// The key path is built in a buffer of this many characters.
const int EventKeyBuffer = 261;
const DWORD TypesSupported = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

} // namespace

CEventSource::CEventSource(LPCTSTR sourceName, LPCTSTR installDir) : m_sourceName(sourceName)
{
    m_keyWritten = WriteKey(installDir);
}

CEventSource::~CEventSource()
{
    Deregister();
}

BOOL CEventSource::Fail(LPCTSTR step, DWORD error)
{
    // Kept, not logged: a report that cannot be made changes nothing else.
    m_lastError.Format("%s (%s)", step, (LPCTSTR)GetErrorCodeText(error));
    return FALSE;
}

BOOL CEventSource::WriteKey(LPCTSTR installDir)
{
    CString path;
    path.Format("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\%s", (LPCTSTR)m_sourceName);
    // The fixed part of the path takes 55 characters, so a source name of up to 205 fits into the
    // 260 kept here.
    path = path.Left(EventKeyBuffer - 1);
    HKEY key = NULL;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, &key,
                              NULL);
    if (rc != ERROR_SUCCESS)
        return Fail("RegCreateKeyEx", (DWORD)rc);
    const CString messageFile = MakeFilePath(installDir, "QuorvaneSvc.exe");
    // The size of a registry string counts its terminating zero, hence the + 1.
    rc = RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, (const BYTE*)(LPCTSTR)messageFile,
                        (DWORD)messageFile.GetLength() + 1);
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key, "TypesSupported", 0, REG_DWORD, (const BYTE*)&TypesSupported, sizeof(DWORD));
    // Closed before rc is tested, so the key is released on both outcomes.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return Fail("RegSetValueEx", (DWORD)rc);
    return TRUE;
}

BOOL CEventSource::Register(LPCTSTR server)
{
    // A second Register() would otherwise overwrite the open handle and leak it.
    Deregister();
    m_eventLog = RegisterEventSourceA(server, m_sourceName);
    if (!m_eventLog)
        return Fail("RegisterEventSource", GetLastError());
    return TRUE;
}

BOOL CEventSource::Report(WORD type, DWORD eventId, LPCTSTR text)
{
    if (!m_eventLog)
        return Fail("ReportEvent", ERROR_INVALID_HANDLE);
    LPCSTR strings[] = {text};
    if (!ReportEventA(m_eventLog, type, 0, eventId, NULL, 1, 0, strings, NULL))
        return Fail("ReportEvent", GetLastError());
    return TRUE;
}

void CEventSource::Deregister()
{
    if (m_eventLog) {
        DeregisterEventSource(m_eventLog);
        m_eventLog = NULL;
    }
}
