#pragma once
// An event source of the Application log, as the monitor reports its load:
// construction registers the source's message file in the registry, then the
// source is opened, written to and closed.
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CEventSource
{
public:
    // Writes "EventMessageFile" (the central print service's program in the
    // install directory) and "TypesSupported" under the source's key; a
    // failure there is kept in the object and does not stop the source.
    CEventSource(LPCTSTR sourceName, LPCTSTR installDir);
    ~CEventSource();
    CEventSource(const CEventSource&) = delete;
    CEventSource& operator=(const CEventSource&) = delete;

    // NULL for the local computer.
    BOOL Register(LPCTSTR server = NULL);
    // One event with the text as its only string, no user, no data, category 0.
    BOOL Report(WORD type, DWORD eventId, LPCTSTR text);
    void Deregister();

    BOOL IsKeyWritten() const { return m_keyWritten; }
    const CString& GetLastErrorText() const { return m_lastError; }

private:
    BOOL WriteKey(LPCTSTR installDir);
    BOOL Fail(LPCTSTR step, DWORD error);

    CString m_sourceName;
    HANDLE m_eventLog = NULL;
    BOOL m_keyWritten = FALSE;
    CString m_lastError;
};
