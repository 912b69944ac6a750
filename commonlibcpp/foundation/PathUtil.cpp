#include "foundation/PathUtil.h"

#include <cstring>

#include "foundation/ErrorText.h"
#include "platform/mfc/File.h"
#include "platform/win32/File.h"
#include "platform/win32/Module.h"

namespace {

const int kPathLimit = 259;
const int kTempDirLimit = 399;

// A find handle closed on every way out.
class CFindHandle
{
public:
    CFindHandle(LPCTSTR pattern, WIN32_FIND_DATA& data) : m_handle(FindFirstFile(pattern, &data)) {}
    ~CFindHandle()
    {
        if (IsValid())
            FindClose(m_handle);
    }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;

    BOOL IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    BOOL Next(WIN32_FIND_DATA& data) { return FindNextFile(m_handle, &data); }

private:
    HANDLE m_handle;
};

BOOL IsDotEntry(const WIN32_FIND_DATA& data)
{
    return strcmp(data.cFileName, ".") == 0 || strcmp(data.cFileName, "..") == 0;
}

void SetErrorText(CString* errorText, LPCTSTR format, LPCTSTR path)
{
    if (errorText)
        errorText->Format(format, path, GetLastErrorText());
}

} // namespace

CString MakeFilePath(LPCTSTR directory, LPCTSTR fileName, LPCTSTR extension)
{
    CString path(directory);
    CString name(fileName);
    if (name.IsEmpty() && extension == NULL)
        return path;
    int length = path.GetLength();
    if (length > 0 && path[length - 1] != '\\') {
        BOOL hasColon = path.Find(':') >= 0;
        // A three-character directory with a colon ("C:x") is taken as a drive
        // with a relative name and gets no separator.
        if ((hasColon && length < 3) || length > 3 || path.CompareNoCase(".") == 0 || !hasColon)
            path += '\\';
    }
    path += name;
    if (extension != NULL && extension[0] != '\0') {
        path += '.';
        path += extension;
    }
    return path;
}

CString GetPathPart(LPCTSTR path, int part)
{
    CString text = CString(path).Left(kPathLimit);
    int slash = text.ReverseFind('\\');
    CString name = slash >= 0 ? text.Mid(slash + 1) : text;
    switch (part) {
    case PathPartDirectory: {
        if (slash < 0)
            return CString();
        CString directory = text.Left(slash);
        // A drive keeps its separator: the directory of C:\file is C:\.
        if (directory.GetLength() < 3)
            directory += '\\';
        return directory;
    }
    case PathPartFileName:
        return name;
    case PathPartExtension: {
        int dot = name.ReverseFind('.');
        return dot >= 0 ? name.Mid(dot + 1) : CString();
    }
    case PathPartBaseName: {
        int dot = name.ReverseFind('.');
        if (dot < 0 || (dot == 0 && slash < 0))
            return name;
        return name.Left(dot);
    }
    default:
        return CString();
    }
}

CString InsertBeforeExtension(LPCTSTR path, LPCTSTR text)
{
    CString directory = GetPathPart(path, PathPartDirectory);
    CString baseName = GetPathPart(path, PathPartBaseName);
    CString extension = GetPathPart(path, PathPartExtension);
    if (extension.IsEmpty())
        return MakeFilePath(directory, baseName, text);
    return MakeFilePath(directory, baseName, MakeFilePath("", text, extension));
}

CString GetModuleFilePath(HMODULE module)
{
    char buffer[MAX_PATH + 1] = {};
    GetModuleFileName(module, buffer, sizeof(buffer));
    return CString(buffer);
}

CString GetModuleDirectory(HMODULE module)
{
    return GetPathPart(GetModuleFilePath(module), PathPartDirectory);
}

LPCTSTR GetProgramName()
{
    static char s_programName[MAX_PATH + 1];
    CString name = GetPathPart(GetModuleFilePath(NULL), PathPartBaseName);
    strncpy(s_programName, name, MAX_PATH);
    s_programName[MAX_PATH] = '\0';
    return s_programName;
}

CString GetModuleFileDateString(HMODULE module, BOOL withTime)
{
    char path[MAX_PATH + 1] = {};
    if (GetModuleFileName(module, path, sizeof(path)) == 0)
        return CString("!GetModuleFileName ") + GetLastErrorText();
    WIN32_FIND_DATA data;
    CFindHandle find(path, data);
    if (!find.IsValid())
        return CString("!FindFirstFile");
    FILETIME local;
    SYSTEMTIME time = {};
    FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
    FileTimeToSystemTime(&local, &time);
    CString text;
    if (withTime)
        text.Format("%04d/%02d/%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute,
                    time.wSecond);
    else
        text.Format("%04d/%02d/%02d", time.wYear, time.wMonth, time.wDay);
    return text;
}

CString GetCurrentDirectoryString()
{
    char buffer[MAX_PATH + 1] = {};
    DWORD length = GetCurrentDirectory(MAX_PATH + 1, buffer);
    return length <= MAX_PATH ? CString(buffer, (int)length) : CString();
}

CString GetTempPathString()
{
    char buffer[kTempDirLimit + 1] = {};
    DWORD length = GetTempPath(kTempDirLimit + 1, buffer);
    return length <= kTempDirLimit ? CString(buffer, (int)length) : CString();
}

CString GetTempFileNameString(LPCTSTR prefix)
{
    char name[MAX_PATH + 1] = {};
    // A unique number of 0 lets the system pick a free name and create the
    // file, so the name cannot be taken by someone else before it is used.
    if (GetTempFileName(GetTempPathString(), prefix, 0, name) == 0)
        return CString();
    return CString(name);
}

BOOL DirectoryExists(LPCTSTR path)
{
    CString text(path);
    // A drive of the session's client workstation cannot be listed from the
    // server; its share name is taken as existing.
    if (text.Left(8) == "\\\\client" && text.GetLength() >= 9 && text.Mid(9).Find('\\') < 0)
        return TRUE;
    if (text.GetLength() <= 3)
        return GetDriveType(text) > DRIVE_NO_ROOT_DIR;
    WIN32_FIND_DATA data;
    CFindHandle find(text, data);
    return find.IsValid() && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

BOOL FileExists(LPCTSTR path)
{
    WIN32_FIND_DATA data;
    CFindHandle find(path, data);
    return find.IsValid() && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

BOOL FindFileSize(LPCTSTR path, DWORD& size)
{
    size = 0;
    WIN32_FIND_DATA data;
    CFindHandle find(path, data);
    if (!find.IsValid())
        return FALSE;
    size = data.nFileSizeLow;
    return TRUE;
}

BOOL GetFileLastWriteTime(LPCTSTR path, SYSTEMTIME& localTime)
{
    memset(&localTime, 0, sizeof(localTime));
    WIN32_FIND_DATA data;
    CFindHandle find(path, data);
    if (!find.IsValid())
        return FALSE;
    FILETIME local;
    return FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &localTime);
}

BOOL CreateDirectoryPath(LPCTSTR path, CString* errorText)
{
    if (DirectoryExists(path))
        return TRUE;
    CString text(path);
    int first = text.Find('\\', text.Left(2) == "\\\\" ? 2 : 0);
    if (first < 0) {
        if (CreateDirectory(text, NULL))
            return TRUE;
        SetErrorText(errorText, "unable to create directory '%s' (%s)", text);
        return FALSE;
    }
    // The drive, or the server of a network path, is never created.
    for (int slash = text.Find('\\', first + 1); slash >= 0; slash = text.Find('\\', slash + 1)) {
        CString prefix = text.Left(slash);
        if (DirectoryExists(prefix))
            continue;
        if (!CreateDirectory(prefix, NULL)) {
            SetErrorText(errorText, "unable to create directory '%s' (%s)", prefix);
            return FALSE;
        }
    }
    if (text[text.GetLength() - 1] == '\\' || DirectoryExists(text))
        return TRUE;
    if (!CreateDirectory(text, NULL)) {
        SetErrorText(errorText, "unable to create directory '%s' (%s)", text);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFilesInDirectory(LPCTSTR directory, CString* errorText)
{
    WIN32_FIND_DATA data;
    CFindHandle find(MakeFilePath(directory, "*.*"), data);
    if (!find.IsValid()) {
        SetErrorText(errorText, "Unable to list directory '%s' (%s)", directory);
        return FALSE;
    }
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString file = MakeFilePath(directory, data.cFileName);
        if (!DeleteFile(file)) {
            SetErrorText(errorText, "Unable to delete file '%s' (%s)", file);
            return FALSE;
        }
    } while (find.Next(data));
    return TRUE;
}

BOOL DeleteDirectoryTree(LPCTSTR directory, CString* errorText)
{
    {
        WIN32_FIND_DATA data;
        CFindHandle find(MakeFilePath(directory, "*.*"), data);
        if (!find.IsValid()) {
            SetErrorText(errorText, "Unable to list directory '%s' (%s)", directory);
            return FALSE;
        }
        do {
            if (IsDotEntry(data))
                continue;
            CString entry = MakeFilePath(directory, data.cFileName);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!DeleteDirectoryTree(entry, errorText))
                    return FALSE;
            } else if (!DeleteFile(entry)) {
                SetErrorText(errorText, "!Error: Unable to delete file '%s' (%s)", entry);
                return FALSE;
            }
        } while (find.Next(data));
    }
    // The listing is closed first: an open listing keeps the folder in use.
    if (!RemoveDirectory(directory)) {
        SetErrorText(errorText, "!Error: Unable to remove directory '%s' (%s)", directory);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileContents(LPCTSTR destination, LPCTSTR source)
{
    CFile input;
    if (!input.Open(source, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return FALSE;
    CFile output;
    if (!output.Open(destination, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    BYTE block[4096];
    for (UINT read; (read = input.Read(block, sizeof(block))) > 0;)
        output.Write(block, read);
    return TRUE;
}

BOOL TouchFile(LPCTSTR path, CString* errorText, const SYSTEMTIME* utcTime)
{
    HANDLE file = CreateFile(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        if (errorText)
            errorText->Format("Open: %s", GetLastErrorText());
        return FALSE;
    }
    FILETIME creation, lastAccess, lastWrite;
    BOOL ok = GetFileTime(file, &creation, &lastAccess, &lastWrite);
    if (!ok) {
        if (errorText)
            errorText->Format("GetFileTime: %s", GetLastErrorText());
    } else {
        if (utcTime) {
            SystemTimeToFileTime(utcTime, &lastWrite);
        } else {
            GetSystemTimeAsFileTime(&lastWrite);
            creation = lastAccess = lastWrite;
        }
        ok = SetFileTime(file, &creation, &lastAccess, &lastWrite);
        if (!ok && errorText)
            errorText->Format("SetFileTime: %s", GetLastErrorText());
    }
    CloseHandle(file);
    return ok;
}
