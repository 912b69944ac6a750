#pragma once
// The event log of the Windows API. Every source writes to the Application log,
// a journal file of the machine folder (<machine>/eventlog/Application.log)
// with one record per line, appended by each process in one write, so records
// of several processes never mix. Sources need no registration in the registry
// and carry no message files: a record keeps its insertion strings as given.
// Only the local computer has an event log.
#include <string>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

#define EVENTLOG_SUCCESS 0x0000
#define EVENTLOG_ERROR_TYPE 0x0001
#define EVENTLOG_WARNING_TYPE 0x0002
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define EVENTLOG_AUDIT_SUCCESS 0x0008
#define EVENTLOG_AUDIT_FAILURE 0x0010

extern "C" {
// NULL or an empty server name, or the local computer's name, is the local
// computer; another computer fails with RPC_S_SERVER_UNAVAILABLE.
QVAPI HANDLE WINAPI RegisterEventSourceA(LPCSTR uncServerName, LPCSTR sourceName);
QVAPI BOOL WINAPI DeregisterEventSource(HANDLE eventLog);
QVAPI BOOL WINAPI ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid,
                               WORD numStrings, DWORD dataSize, LPCSTR* strings, LPVOID rawData);
}

inline HANDLE RegisterEventSource(LPCSTR uncServerName, LPCSTR sourceName)
{
    return RegisterEventSourceA(uncServerName, sourceName);
}
inline BOOL ReportEvent(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID userSid, WORD numStrings,
    DWORD dataSize, LPCSTR* strings, LPVOID rawData)
{
    return ReportEventA(eventLog, type, category, eventId, userSid, numStrings, dataSize, strings, rawData);
}

// One record of the journal, as ReportEvent wrote it.
struct QvEventRecord {
    FILETIME time;                     // system time of the report
    DWORD processId;
    std::string source;
    WORD type;
    WORD category;
    DWORD eventId;
    std::vector<BYTE> data;
    std::vector<std::string> strings;
};

// The records of the Application log of this machine folder, oldest first.
QVAPI std::vector<QvEventRecord> QvReadEventLog();
