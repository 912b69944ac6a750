// CException, CFileException, CFile and CStdioFile of MFC over the platform's
// Windows file API. CStdioFile buffers in the object rather than in a C
// run-time stream; see File.h.
#include "platform/mfc/File.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "platform/win32/SystemMessage.h"

namespace {

// Large enough that text files are read and written in few system calls.
const size_t kBufferSize = 64 * 1024;

// The exceptions that were made with new, so that Delete() frees those and
// leaves the ones on the stack alone.
struct HeapExceptions {
    std::mutex lock;
    std::unordered_set<const void*> blocks;
};

HeapExceptions& Heap()
{
    static HeapExceptions* heap = new HeapExceptions; // outlives every static CException
    return *heap;
}

// The meaning of each cause, for errors that the system has no text for.
const char* const kCauseTexts[] = {
    "No error occurred.",
    "An unspecified error occurred.",
    "The file could not be located.",
    "All or part of the path is invalid.",
    "The permitted number of open files was exceeded.",
    "The file could not be accessed.",
    "There was an attempt to use an invalid file handle.",
    "The current working directory cannot be removed.",
    "There are no more directory entries.",
    "There was an error trying to set the file pointer.",
    "There was a hardware error.",
    "A shared region was locked.",
    "There was an attempt to lock a region that was already locked.",
    "The disk is full.",
    "The end of file was reached.",
};
static_assert(sizeof(kCauseTexts) / sizeof(kCauseTexts[0]) == CFileException::endOfFile + 1, "one text per cause");

// The system's text for an error, without its line end, with the file name
// for the insert some texts carry; empty when the system has none. The
// thread's last error stays as it was.
CString SystemText(LONG error, const CString& fileName)
{
    const DWORD lastError = GetLastError();
    char buffer[1024];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, (DWORD)error, 0,
                                  buffer, sizeof(buffer), NULL);
    SetLastError(lastError);
    CString text(buffer, (int)length);
    text.TrimRight();
    if (!fileName.IsEmpty())
        text.Replace("%1", fileName);
    return text;
}

BOOL CopyTruncated(const CString& text, LPTSTR buffer, UINT size)
{
    if (!buffer || size == 0)
        return FALSE;
    const size_t length = std::min((size_t)text.GetLength(), (size_t)size - 1);
    std::memcpy(buffer, text.GetString(), length);
    buffer[length] = '\0';
    return TRUE;
}

// Everything after the last separator of a Windows path ("\", "/" or the
// colon of a drive).
CString NamePart(const CString& path)
{
    int last = -1;
    for (int i = 0; i < path.GetLength(); ++i) {
        TCHAR c = path[i];
        if (c == '\\' || c == '/' || c == ':')
            last = i;
    }
    return path.Mid(last + 1);
}

// The absolute Windows form of a path, as MFC keeps it for GetFilePath.
CString FullPath(LPCTSTR fileName)
{
    std::vector<char> buffer(MAX_PATH);
    DWORD length = GetFullPathNameA(fileName, (DWORD)buffer.size(), buffer.data(), NULL);
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = GetFullPathNameA(fileName, (DWORD)buffer.size(), buffer.data(), NULL);
    }
    if (length == 0 || length >= buffer.size())
        return CString(fileName);
    return CString(buffer.data(), (int)length);
}

} // namespace

// ---- CException -----------------------------------------------------------

CException::~CException() = default;

void* CException::operator new(size_t size)
{
    void* block = ::operator new(size);
    HeapExceptions& heap = Heap();
    std::lock_guard<std::mutex> hold(heap.lock);
    heap.blocks.insert(block);
    return block;
}

void CException::operator delete(void* block)
{
    {
        HeapExceptions& heap = Heap();
        std::lock_guard<std::mutex> hold(heap.lock);
        heap.blocks.erase(block);
    }
    ::operator delete(block);
}

void CException::Delete()
{
    bool onHeap;
    {
        HeapExceptions& heap = Heap();
        std::lock_guard<std::mutex> hold(heap.lock);
        onHeap = heap.blocks.count(this) != 0;
    }
    if (onHeap)
        delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (lpszError && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

// ---- CFileException -------------------------------------------------------

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

CFileException::~CFileException() = default;

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    // There is no help file to point into.
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text = m_lOsError == -1 ? CString() : SystemText(m_lOsError, m_strFileName);
    if (text.IsEmpty())
        text = (m_cause >= none && m_cause <= endOfFile) ? kCauseTexts[m_cause] : kCauseTexts[genericException];
    return CopyTruncated(text, lpszError, nMaxError);
}

int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NO_MORE_FILES: return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_CRC:
    case ERROR_BAD_LENGTH:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// ---- CFile ----------------------------------------------------------------

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE)
{
}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile()
{
    CFileException error;
    if (!CFile::Open(lpszFileName, nOpenFlags, &error))
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CloseHandle(m_hFile);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    assert(m_hFile == hFileNull);
    DWORD error = ERROR_SUCCESS;
    DWORD access = 0;
    switch (nOpenFlags & (modeRead | modeWrite | modeReadWrite)) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: error = ERROR_INVALID_PARAMETER; break;
    }
    DWORD share = 0;
    switch (nOpenFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: error = ERROR_INVALID_PARAMETER; break;
    }
    DWORD disposition = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    if (!lpszFileName)
        error = ERROR_INVALID_PARAMETER;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (error == ERROR_SUCCESS) {
        SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), NULL, (nOpenFlags & modeNoInherit) == 0};
        file = CreateFileA(lpszFileName, access, share, &security, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE)
            error = GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE) {
        if (pError) {
            pError->m_cause = CFileException::OsErrorToException((LONG)error);
            pError->m_lOsError = (LONG)error;
            pError->m_strFileName = lpszFileName;
        }
        SetLastError(error);
        return FALSE;
    }
    const DWORD openError = GetLastError(); // ERROR_ALREADY_EXISTS tells callers the file was there
    m_strFileName = FullPath(lpszFileName);
    m_hFile = file;
    m_bCloseOnDelete = TRUE;
    SetLastError(openError);
    return TRUE;
}

void CFile::Close()
{
    DWORD error = ERROR_SUCCESS;
    if (m_hFile != hFileNull && !CloseHandle(m_hFile))
        error = GetLastError();
    const CString name = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (error != ERROR_SUCCESS)
        CFileException::ThrowOsError((LONG)error, name);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    assert(lpBuf != nullptr);
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, NULL))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    assert(lpBuf != nullptr);
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, NULL))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    if (written != nCount)
        throw new CFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LARGE_INTEGER distance;
    distance.QuadPart = lOff;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, distance, &position, nFrom))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (ULONGLONG)position.QuadPart;
}

void CFile::SeekToBegin()
{
    Seek(0, begin);
}

ULONGLONG CFile::SeekToEnd()
{
    return Seek(0, end);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    size.QuadPart = 0;
    if (!GetFileSizeEx(m_hFile, &size))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (ULONGLONG)size.QuadPart;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    Seek((LONGLONG)dwNewLen, begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER distance;
    distance.QuadPart = 0;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
    return (ULONGLONG)position.QuadPart;
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError((LONG)GetLastError(), m_strFileName);
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

CString CFile::GetFileName() const
{
    return NamePart(m_strFileName);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot > 0 ? name.Left(dot) : name;
}

void CFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFileA(lpszFileName))
        CFileException::ThrowOsError((LONG)GetLastError(), lpszFileName);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError((LONG)GetLastError(), lpszOldName);
}

// ---- CStdioFile -----------------------------------------------------------

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!CStdioFile::Open(lpszFileName, nOpenFlags, &error))
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    if (m_hFile == hFileNull)
        return;
    try {
        WriteOut();
    } catch (CFileException* error) {
        // A destructor has no one to report to; Close is the call that reports.
        error->Delete();
    }
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_readBuffer.clear();
    m_readPos = 0;
    m_writeBuffer.clear();
    m_bText = (nOpenFlags & typeBinary) == 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~(UINT)(typeText | typeBinary), pError);
}

void CStdioFile::Close()
{
    CFileException* pending = nullptr;
    try {
        WriteOut();
    } catch (CFileException* error) {
        pending = error;
    }
    m_readBuffer.clear();
    m_readPos = 0;
    if (pending) {
        Abort();
        throw pending;
    }
    CFile::Close();
}

void CStdioFile::Abort()
{
    try {
        WriteOut();
    } catch (CFileException* error) {
        error->Delete();
    }
    m_readBuffer.clear();
    m_readPos = 0;
    CFile::Abort();
}

int CStdioFile::ReadByte()
{
    if (m_readPos == m_readBuffer.size()) {
        WriteOut();
        m_readBuffer.resize(kBufferSize);
        m_readPos = 0;
        UINT read = CFile::Read(m_readBuffer.data(), (UINT)m_readBuffer.size());
        m_readBuffer.resize(read);
        if (read == 0)
            return -1;
    }
    return (unsigned char)m_readBuffer[m_readPos++];
}

int CStdioFile::ReadChar()
{
    int c = ReadByte();
    if (c == '\r' && m_bText) {
        int next = ReadByte();
        if (next == '\n')
            return '\n';
        if (next >= 0)
            --m_readPos; // the byte is still in the buffer: ReadByte just returned it
    }
    return c;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    int c;
    while ((c = ReadChar()) >= 0 && c != '\n')
        line.push_back((char)c);
    rString.SetString(line.c_str(), (int)line.size());
    return c == '\n' || !line.empty();
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    assert(lpsz != nullptr && nMax > 0);
    if (!lpsz || nMax == 0)
        return NULL;
    UINT count = 0;
    int c = 0;
    while (count + 1 < nMax && (c = ReadChar()) >= 0) {
        lpsz[count++] = (char)c;
        if (c == '\n')
            break;
    }
    lpsz[count] = '\0';
    return (count == 0 && c < 0) ? NULL : lpsz;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    assert(lpsz != nullptr);
    if (lpsz)
        Write(lpsz, (UINT)std::strlen(lpsz));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    char* out = (char*)lpBuf;
    UINT count = 0;
    if (!m_bText) {
        while (count < nCount) {
            // An empty buffer is refilled by reading one byte and taking it back.
            if (m_readPos == m_readBuffer.size() && ReadByte() >= 0)
                --m_readPos;
            size_t available = m_readBuffer.size() - m_readPos;
            if (available == 0)
                break;
            size_t take = std::min(available, (size_t)(nCount - count));
            std::memcpy(out + count, m_readBuffer.data() + m_readPos, take);
            m_readPos += take;
            count += (UINT)take;
        }
        return count;
    }
    int c;
    while (count < nCount && (c = ReadChar()) >= 0)
        out[count++] = (char)c;
    return count;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    DropReadAhead();
    const char* data = (const char*)lpBuf;
    if (!m_bText) {
        PutBytes(data, nCount);
        return;
    }
    const char* end = data + nCount;
    while (data < end) {
        const char* newline = (const char*)std::memchr(data, '\n', (size_t)(end - data));
        const char* stop = newline ? newline : end;
        PutBytes(data, (size_t)(stop - data));
        if (newline)
            PutBytes("\r\n", 2);
        data = newline ? newline + 1 : end;
    }
}

void CStdioFile::PutBytes(const char* data, size_t count)
{
    m_writeBuffer.append(data, count);
    if (m_writeBuffer.size() >= kBufferSize)
        WriteOut();
}

void CStdioFile::WriteOut()
{
    if (m_writeBuffer.empty())
        return;
    // Taken out first, so that a failed write is reported once and not again
    // by the next call.
    std::string pending;
    pending.swap(m_writeBuffer);
    CFile::Write(pending.data(), (UINT)pending.size());
}

void CStdioFile::DropReadAhead()
{
    const size_t unread = m_readBuffer.size() - m_readPos;
    m_readBuffer.clear();
    m_readPos = 0;
    if (unread)
        CFile::Seek(-(LONGLONG)unread, current);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    WriteOut();
    if (nFrom == current)
        lOff -= (LONGLONG)(m_readBuffer.size() - m_readPos);
    m_readBuffer.clear();
    m_readPos = 0;
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetLength() const
{
    // Pending bytes go to the file at the handle's position.
    ULONGLONG length = CFile::GetLength();
    if (!m_writeBuffer.empty())
        length = std::max(length, CFile::GetPosition() + m_writeBuffer.size());
    return length;
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    WriteOut();
    m_readBuffer.clear();
    m_readPos = 0;
    CFile::SetLength(dwNewLen);
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() + m_writeBuffer.size() - (m_readBuffer.size() - m_readPos);
}

void CStdioFile::Flush()
{
    WriteOut();
}
