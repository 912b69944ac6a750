#include "logging/LoggerUtility.h"

#include <cctype>

#include "logging/LogLevel.h"
#include "platform/win32/Environment.h"
#include "platform/win32/EventLog.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"
#include "platform/win32/SystemMessage.h"

namespace {

// The parts of split paths are at most this long, the whole path one less than
// MAX_PATH, as the fixed buffers they were made for.
constexpr int kMaxPathPart = 255;
constexpr int kMaxPathText = MAX_PATH - 1;

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "Aughust",  "September", "October", "November", "December"};
const char* const kShortMonthNames[] = {"Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                                        "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};

bool IsSeparator(TCHAR c)
{
    return c == '\\' || c == '/';
}

bool IsNameChar(TCHAR c)
{
    return std::isalnum((unsigned char)c) || c == '_';
}

void AppendNumber(CString& text, int value, int digits)
{
    text.AppendFormat("%0*d", digits, value);
}

// A name right-aligned in a field of count characters, filled with '0'.
void AppendName(CString& text, LPCTSTR name, int count)
{
    int fill = count - (int)CString(name).GetLength();
    if (fill > 0)
        text += CString('0', fill);
    text += name;
}

// The value a $ reference stands for.
CString DollarValue(const CString& name)
{
    if (name == "EXEPATH")
        return CLoggerUtility::GetProgramDirectory();
    return CLoggerUtility::GetEnvironmentText(name);
}

// The running program's path; empty when it cannot be had whole.
CString ProgramPath()
{
    // Host build trees nest deeper than MAX_PATH allows for.
    char path[4096] = {};
    DWORD length = GetModuleFileNameA(NULL, path, sizeof(path));
    if (length == 0 || length >= sizeof(path))
        return CString();
    return path;
}

} // namespace

CString CLoggerUtility::FormatCurrentTime(LPCTSTR pattern)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    CString text;
    CString form(pattern);
    if (form.IsEmpty() || form.CompareNoCase("ISO8601") == 0) {
        text.Format("%04d-%02d-%02d %02d:%02d:%02d,%03d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                    now.wSecond, now.wMilliseconds);
        return text;
    }
    if (form.CompareNoCase("YY_MM_dd_HH_mm_ss") == 0) {
        text.Format("%02d-%02d-%02d %02d:%02d:%02d", now.wYear - 2000, now.wMonth, now.wDay, now.wHour, now.wMinute,
                    now.wSecond);
        return text;
    }
    if (form.CompareNoCase("ABSOLUTE") == 0) {
        text.Format("%02d:%02d:%02d,%03d", now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
        return text;
    }
    const int length = form.GetLength();
    TCHAR runLetter = 0;
    int runLength = 0;
    auto endRun = [&]() {
        if (runLength > 0)
            FormatDateField(text, now, runLetter, runLength);
        runLength = 0;
    };
    int i = 0;
    while (i < length) {
        TCHAR c = form[i];
        if (c == '\'') {
            endRun();
            ++i;
            while (i < length) {
                if (form[i] == '\'') {
                    if (i + 1 < length && form[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += form[i++];
            }
            continue;
        }
        if (runLength > 0 && c == runLetter) {
            ++runLength;
        } else {
            endRun();
            runLetter = c;
            runLength = 1;
        }
        ++i;
    }
    endRun();
    return text;
}

void CLoggerUtility::FormatDateField(CString& text, const SYSTEMTIME& time, TCHAR letter, int count)
{
    switch (letter) {
    case 'y':
        AppendNumber(text, count <= 2 ? time.wYear - 2000 : time.wYear, count);
        break;
    case 'M':
        if (count <= 2)
            AppendNumber(text, time.wMonth, count);
        else if (time.wMonth < 1 || time.wMonth > 12)
            text += "[UnknownMonth]";
        else
            AppendName(text, count == 3 ? kShortMonthNames[time.wMonth - 1] : kMonthNames[time.wMonth - 1], count);
        break;
    case 'd': AppendNumber(text, time.wDay, count); break;
    case 'H': AppendNumber(text, time.wHour, count); break;
    case 'h': AppendNumber(text, time.wHour % 12 == 0 ? 12 : time.wHour % 12, count); break;
    case 'm': AppendNumber(text, time.wMinute, count); break;
    case 's': AppendNumber(text, time.wSecond, count); break;
    case 'S': AppendNumber(text, time.wMilliseconds, count); break;
    case 'a': text += time.wHour < 12 ? "AM" : "PM"; break;
    default: text += letter; break;
    }
}

CString CLoggerUtility::ExpandFileName(LPCTSTR fileName)
{
    const CString source(fileName);
    const int length = source.GetLength();
    CString out;
    int i = 0;
    while (i < length) {
        TCHAR c = source[i];
        if (c == '%') {
            if (i + 1 < length && source[i + 1] == '%') {
                out += '%';
                i += 2;
                continue;
            }
            int close = source.Find('%', i + 1);
            if (close < 0) {
                // Still open at the end: read as a $ reference.
                out += DollarValue(source.Mid(i + 1));
                break;
            }
            out += GetEnvironmentText(source.Mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (c == '$') {
            if (i + 1 < length && source[i + 1] == '{') {
                int close = source.Find('}', i + 2);
                if (close < 0) {
                    out += DollarValue(source.Mid(i + 2));
                    break;
                }
                out += DollarValue(source.Mid(i + 2, close - i - 2));
                i = close + 1;
                continue;
            }
            int end = i + 1;
            while (end < length && IsNameChar(source[end]))
                ++end;
            out += DollarValue(source.Mid(i + 1, end - i - 1));
            // The character that ended the name is plain text, whatever it is.
            if (end < length)
                out += source[end];
            i = end + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

CString CLoggerUtility::GetProgramDirectory()
{
    CString path = ProgramPath();
    int slash = path.ReverseFind('\\');
    return slash < 0 ? CString() : path.Left(slash);
}

CString CLoggerUtility::GetProgramFileName()
{
    CString path = ProgramPath();
    if (path.IsEmpty())
        return "[NoModuleName]";
    return path.Mid(path.ReverseFind('\\') + 1);
}

void CLoggerUtility::SplitPath(LPCTSTR path, CString& drive, CString& directory, CString& baseName,
                               CString& extension)
{
    CString text = CString(path).Left(kMaxPathText);
    const int length = text.GetLength();
    drive.Empty();
    directory.Empty();
    baseName.Empty();
    extension.Empty();

    int rest = 0;
    bool network = length >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]);
    if (network || (length >= 2 && text[1] == ':')) {
        int separator = -1;
        for (int k = 2; k < length && separator < 0; ++k)
            if (IsSeparator(text[k]))
                separator = k;
        // A drive letter with no separator after it (C:name) keeps the name
        // as the file; a server name alone is all drive.
        rest = separator >= 0 ? separator : (network ? length : 2);
        drive = text.Left(rest).Left(kMaxPathPart);
    }
    int lastSeparator = -1;
    for (int k = rest; k < length; ++k)
        if (IsSeparator(text[k]))
            lastSeparator = k;
    if (lastSeparator >= 0)
        directory = text.Mid(rest, lastSeparator + 1 - rest).Left(kMaxPathPart);
    CString file = text.Mid(lastSeparator >= 0 ? lastSeparator + 1 : rest);
    int dot = file.ReverseFind('.');
    if (dot >= 0) {
        extension = file.Mid(dot + 1).Left(kMaxPathPart);
        file = file.Left(dot);
    }
    baseName = file.Left(kMaxPathPart);
}

CString CLoggerUtility::MakePath(LPCTSTR drive, LPCTSTR directory, LPCTSTR baseName, LPCTSTR extension)
{
    CString path(drive);
    path += directory;
    path += baseName;
    if (extension && *extension) {
        path += '.';
        path += extension;
    }
    return path;
}

BOOL CLoggerUtility::DirectoryExists(LPCTSTR path)
{
    const CString text(path);
    // A drive share of the session's client workstation cannot be looked at
    // from the server, only the folders below it: taken as existing, so that a
    // log folder on a client drive is created below the share.
    if (text.Left(8) == "\\\\client" && text.GetLength() >= 9 && text.Mid(9).Find('\\') < 0)
        return TRUE;
    const DWORD attributes = GetFileAttributesA(text);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL CLoggerUtility::CreateDirectoryPath(LPCTSTR path, CString* errorText)
{
    const CString text(path);
    if (DirectoryExists(text))
        return TRUE;
    auto create = [&](const CString& partial) {
        if (DirectoryExists(partial) || CreateDirectoryA(partial, NULL) || GetLastError() == ERROR_ALREADY_EXISTS)
            return true;
        if (errorText)
            errorText->Format("!Error: Unable to create directory '%s' (%s)", (LPCTSTR)partial,
                              (LPCTSTR)GetLastErrorCodeText());
        return false;
    };
    auto nextSeparator = [&](int from) {
        for (int k = from; k < text.GetLength(); ++k)
            if (IsSeparator(text[k]))
                return k;
        return -1;
    };
    int start = text.GetLength() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]) ? 2 : 0;
    int separator = nextSeparator(start);
    if (separator < 0)
        return create(text) ? TRUE : FALSE;
    // The first component, the drive or the server, is taken to exist.
    for (separator = nextSeparator(separator + 1); separator >= 0; separator = nextSeparator(separator + 1)) {
        if (!create(text.Left(separator).Left(kMaxPathText)))
            return FALSE;
    }
    if (!IsSeparator(text[text.GetLength() - 1]) && !create(text))
        return FALSE;
    return TRUE;
}

CString CLoggerUtility::GetEnvironmentText(LPCTSTR name)
{
    // Values are read whole, however long.
    CString value;
    DWORD size = 2000;
    for (;;) {
        LPTSTR buffer = value.GetBuffer((int)size);
        DWORD length = GetEnvironmentVariableA(name, buffer, size);
        if (length < size) {
            value.ReleaseBuffer((int)length);
            return value;
        }
        value.ReleaseBuffer(0);
        size = length;
    }
}

CString CLoggerUtility::GetErrorCodeText(DWORD code)
{
    char* message = NULL;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                      | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&message, 0, NULL);
    CString text;
    if (length == 0 || !message) {
        text.Format("[Unknown error code:%u]", code);
    } else {
        CString sentence(message);
        int cr = sentence.Find('\r');
        if (cr >= 0)
            sentence = sentence.Left(cr);
        text.Format("%s [%u]", (LPCTSTR)sentence, code);
    }
    if (message)
        LocalFree(message);
    return text;
}

CString CLoggerUtility::GetLastErrorCodeText()
{
    return GetErrorCodeText(GetLastError());
}

LPCTSTR CLoggerUtility::BoolToText(BOOL flag)
{
    return flag ? "true" : "false";
}

BOOL CLoggerUtility::TextToBool(LPCTSTR text)
{
    CString value(text);
    return value.CompareNoCase("true") == 0 || value == "1";
}

int CLoggerUtility::SplitAtAny(LPCTSTR text, LPCTSTR separators, CStringArray& fields)
{
    const CString source(text);
    const CString cut(separators);
    int added = 0;
    int start = 0;
    for (int i = 0; i <= source.GetLength(); ++i) {
        if (i == source.GetLength() || cut.Find(source[i]) >= 0) {
            fields.Add(source.Mid(start, i - start));
            ++added;
            start = i + 1;
        }
    }
    return added;
}

void CLoggerUtility::ReportToEventLog(LPCTSTR appenderName, LPCTSTR text, BOOL isError)
{
    CString prefix = GetEventLogSourcePrefix();
    CString sourceName;
    if (prefix.IsEmpty())
        sourceName = appenderName;
    else
        sourceName.Format("%s/%s", (LPCTSTR)prefix, appenderName ? appenderName : "");
    CEventLogSource source(sourceName);
    if (!source.GetHandle())
        return;
    CString line = CString("\n") + text;
    LPCTSTR strings[1] = {line};
    ReportEventA(source.GetHandle(), isError ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE, 0, 0, NULL, 1, 0,
                 strings, NULL);
}

CEventLogSource::CEventLogSource(LPCTSTR sourceName) : m_name(sourceName)
{
    m_handle = RegisterEventSourceA(NULL, m_name);
}

CEventLogSource::~CEventLogSource()
{
    if (m_handle)
        DeregisterEventSource(m_handle);
}

CString UIntToString(UINT value)
{
    CString text;
    text.Format("%u", value);
    return text;
}
