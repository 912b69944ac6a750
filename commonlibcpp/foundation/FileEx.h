#pragma once
// CFile with handle hand-over (attach, detach), open-or-create, open for
// append, an end-of-file test, and the size and times of an open or a named
// file. The invalid handle marks a closed object; CFile's Close always leaves
// it so, whether or not the close succeeded.
#include "platform/mfc/File.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

class CFileEx : public CFile
{
public:
    CFileEx() = default;

    // Takes the handle, to be closed by Close or the destructor, only into a
    // closed object.
    BOOL Attach(HANDLE hFile);
    // Leaves the handle open for whoever holds it now; FALSE when none is held.
    BOOL Detach();
    BOOL IsOpen() const { return m_hFile != hFileNull; }

    // Opens with the mode, else again with modeCreate added; when both fail
    // the last error (and pError) is that of the second attempt.
    BOOL OpenOrCreate(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
    // OpenOrCreate, then the position is at the end of the file.
    BOOL OpenForAppend(LPCTSTR lpszFileName, UINT nOpenFlags);
    BOOL IsEOF() const;

    // FALSE when the system gives no size, the high half then 0xFFFFFFFF.
    BOOL GetFileSize(DWORD& sizeHigh, DWORD& sizeLow) const;
    // Opened for reading with reading and writing shared, so a file another
    // process is still writing can be measured.
    static BOOL GetFileSizeByName(LPCTSTR lpszFileName, DWORD& sizeHigh, DWORD& sizeLow);

    // Each time may be NULL: not read, or not changed.
    BOOL GetFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) const;
    BOOL SetFileTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
    static BOOL GetFileTime(LPCTSTR lpszFileName, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
    // The file must exist; it is opened for writing alone, without sharing.
    static BOOL SetFileTime(LPCTSTR lpszFileName, const FILETIME* creation, const FILETIME* lastAccess,
                            const FILETIME* lastWrite);
};
