#pragma once
// The logging library's own utilities: date patterns, file-name expansion, path
// splitting and joining, log directories, error texts, environment lookup, the
// program's name, boolean texts, text splitting and event-log reports. They
// keep no state and may run on any thread.
#include "platform/mfc/Array.h"
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

class CLoggerUtility
{
public:
    // The local time now by a date pattern ("'.'yyyy-MM-dd", "HH:mm:ss"); a
    // NULL or empty pattern and "ISO8601" give 2020-08-11 09:05:03,042;
    // "ABSOLUTE" gives 09:05:03,042; "YY_MM_dd_HH_mm_ss" gives 20-08-11 09:05:03.
    static CString FormatCurrentTime(LPCTSTR pattern);
    // Appends the field of one run of count equal pattern letters.
    static void FormatDateField(CString& text, const SYSTEMTIME& time, TCHAR letter, int count);

    // Expands %NAME%, $NAME and ${NAME} (EXEPATH: the program's directory);
    // "%%" gives "%".
    static CString ExpandFileName(LPCTSTR fileName);
    // The running program's directory without a trailing backslash; empty when
    // it cannot be had.
    static CString GetProgramDirectory();
    // The running program's file name with extension; "[NoModuleName]" when it
    // cannot be had.
    static CString GetProgramFileName();

    // C:\logs\app.log gives C:, \logs\, app and log ("/" separates as "\"
    // does); MakePath joins the parts back, adding the dot before a non-empty
    // extension and nothing else.
    static void SplitPath(LPCTSTR path, CString& drive, CString& directory, CString& baseName, CString& extension);
    static CString MakePath(LPCTSTR drive, LPCTSTR directory, LPCTSTR baseName, LPCTSTR extension);
    // TRUE for an existing directory and for a drive share of the session's
    // client workstation ("\\client\C").
    static BOOL DirectoryExists(LPCTSTR path);
    // Creates the directory and its missing parents; TRUE when it exists
    // afterwards, else errorText (when given) names the first path that failed.
    static BOOL CreateDirectoryPath(LPCTSTR path, CString* errorText = NULL);

    static CString GetEnvironmentText(LPCTSTR name);
    // "<system text> [<code>]", or "[Unknown error code:<code>]".
    static CString GetErrorCodeText(DWORD code);
    static CString GetLastErrorCodeText();

    static LPCTSTR BoolToText(BOOL flag);
    // TRUE for "true" and "1" in any letter case.
    static BOOL TextToBool(LPCTSTR text);
    // Adds the fields of the text cut at any of the separator characters (empty
    // fields included) and returns how many were added.
    static int SplitAtAny(LPCTSTR text, LPCTSTR separators, CStringArray& fields);

    // Reports the text as one event-log entry under the source named after the
    // appender (behind the event-source prefix when one is set); silent when the
    // source cannot be registered.
    static void ReportToEventLog(LPCTSTR appenderName, LPCTSTR text, BOOL isError);
};

// A registered event source for the span of one report; deregistered when it
// goes out of scope.
class CEventLogSource
{
public:
    explicit CEventLogSource(LPCTSTR sourceName);
    ~CEventLogSource();
    CEventLogSource(const CEventLogSource&) = delete;
    CEventLogSource& operator=(const CEventLogSource&) = delete;

    const CString& GetName() const { return m_name; }
    // NULL when the source could not be registered.
    HANDLE GetHandle() const { return m_handle; }

private:
    CString m_name;
    HANDLE m_handle = NULL;
};

CString UIntToString(UINT value);
