#include "FileEx.h"

BOOL CFileEx::Attach(HANDLE hFile)
{
    if (IsOpen())
        return FALSE;
    m_hFile = hFile;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

BOOL CFileEx::Detach()
{
    if (!IsOpen())
        return FALSE;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    return TRUE;
}

BOOL CFileEx::OpenOrCreate(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (Open(lpszFileName, nOpenFlags, pError))
        return TRUE;
    return Open(lpszFileName, nOpenFlags | modeCreate, pError);
}

BOOL CFileEx::OpenForAppend(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    if (!OpenOrCreate(lpszFileName, nOpenFlags))
        return FALSE;
    SeekToEnd();
    return TRUE;
}

BOOL CFileEx::IsEOF() const
{
    return GetPosition() == GetLength();
}

BOOL CFileEx::GetFileSize(DWORD& sizeHigh, DWORD& sizeLow) const
{
    // The system leaves the high half alone when it cannot take the size.
    sizeHigh = INVALID_FILE_SIZE;
    sizeLow = ::GetFileSize(m_hFile, &sizeHigh);
    return sizeHigh != INVALID_FILE_SIZE;
}

BOOL CFileEx::GetFileSizeByName(LPCTSTR lpszFileName, DWORD& sizeHigh, DWORD& sizeLow)
{
    CFileEx file;
    if (!file.Open(lpszFileName, modeRead | shareDenyNone))
        return FALSE;
    const BOOL ok = file.GetFileSize(sizeHigh, sizeLow);
    file.Close();
    return ok;
}

BOOL CFileEx::GetFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) const
{
    return ::GetFileTime(m_hFile, creation, lastAccess, lastWrite);
}

BOOL CFileEx::SetFileTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    return ::SetFileTime(m_hFile, creation, lastAccess, lastWrite);
}

BOOL CFileEx::GetFileTime(LPCTSTR lpszFileName, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    CFileEx file;
    if (!file.Open(lpszFileName, modeRead | shareDenyNone))
        return FALSE;
    const BOOL ok = file.GetFileTime(creation, lastAccess, lastWrite);
    file.Close();
    return ok;
}

BOOL CFileEx::SetFileTime(LPCTSTR lpszFileName, const FILETIME* creation, const FILETIME* lastAccess,
                          const FILETIME* lastWrite)
{
    CFileEx file;
    if (!file.Open(lpszFileName, modeWrite))
        return FALSE;
    const BOOL ok = file.SetFileTime(creation, lastAccess, lastWrite);
    file.Close();
    return ok;
}
