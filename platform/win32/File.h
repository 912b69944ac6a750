#pragma once
// Files and folders of the Windows API over the host file system. Paths are
// Windows paths mapped by QvHostPath (platform/win32/Machine.h); handles are
// host file descriptors behind a HANDLE. Share modes are honoured between the
// handles of all processes on the machine, as Windows does.
#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

typedef struct _BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

extern "C" {
QVAPI HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                                DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
QVAPI BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
QVAPI BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
// Closes any handle of the platform (files, find handles, later events,
// processes...): each kind registers how it is closed.
QVAPI BOOL WINAPI CloseHandle(HANDLE object);
QVAPI BOOL WINAPI FlushFileBuffers(HANDLE file);
QVAPI BOOL WINAPI SetEndOfFile(HANDLE file);
QVAPI DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
QVAPI BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPointer, DWORD moveMethod);
QVAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
QVAPI BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// FILE_TYPE_DISK for a file (and a block device), FILE_TYPE_CHAR for a
// character device, FILE_TYPE_PIPE for a FIFO or a socket.
QVAPI DWORD WINAPI GetFileType(HANDLE file);
QVAPI BOOL WINAPI GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
QVAPI BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
QVAPI BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);

QVAPI HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA findData);
QVAPI BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA findData);
QVAPI BOOL WINAPI FindClose(HANDLE find);

QVAPI DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
QVAPI BOOL WINAPI SetFileAttributesA(LPCSTR fileName, DWORD attributes);
QVAPI BOOL WINAPI CopyFileA(LPCSTR existing, LPCSTR newName, BOOL failIfExists);
QVAPI BOOL WINAPI MoveFileA(LPCSTR existing, LPCSTR newName);
// MOVEFILE_DELAY_UNTIL_REBOOT records the move (newName null: a delete) for
// the machine's next restart (QvRestartMachine, platform/service/Restart.h)
// and moves nothing now; it cannot be combined with MOVEFILE_COPY_ALLOWED.
QVAPI BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR newName, DWORD flags);
QVAPI BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags);
QVAPI BOOL WINAPI DeleteFileA(LPCSTR fileName);
QVAPI BOOL WINAPI CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
QVAPI BOOL WINAPI RemoveDirectoryA(LPCSTR pathName);
QVAPI UINT WINAPI GetDriveTypeA(LPCSTR rootPathName);

QVAPI DWORD WINAPI GetTempPathA(DWORD bufferLength, LPSTR buffer);
QVAPI UINT WINAPI GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName);
QVAPI DWORD WINAPI GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);
QVAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR pathName);
QVAPI DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// There are no short names: the path comes back as it is given (shortPath may
// be longPath itself). Its length as GetFullPathNameA counts it; a missing
// file is ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, as on Windows.
QVAPI DWORD WINAPI GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);

// SystemRoot and its System32, which exist once asked for. The length
// without the NUL, or with it when the buffer of size characters is short.
QVAPI UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
QVAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size);
QVAPI UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
QVAPI UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);
}

inline HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
    DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile)
{
    return CreateFileA(fileName, desiredAccess, shareMode, security, creationDisposition, flagsAndAttributes,
        templateFile);
}
inline HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATAA findData) { return FindFirstFileA(pattern, findData); }
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAA findData) { return FindNextFileA(find, findData); }
inline DWORD GetFileAttributes(LPCSTR fileName) { return GetFileAttributesA(fileName); }
inline BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes) { return SetFileAttributesA(fileName, attributes); }
inline BOOL CopyFile(LPCSTR existing, LPCSTR newName, BOOL failIfExists)
{
    return CopyFileA(existing, newName, failIfExists);
}
inline BOOL MoveFile(LPCSTR existing, LPCSTR newName) { return MoveFileA(existing, newName); }
inline BOOL MoveFileEx(LPCSTR existing, LPCSTR newName, DWORD flags) { return MoveFileExA(existing, newName, flags); }
inline DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength)
{
    return GetShortPathNameA(longPath, shortPath, bufferLength);
}
inline BOOL DeleteFile(LPCSTR fileName) { return DeleteFileA(fileName); }
inline BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security)
{
    return CreateDirectoryA(pathName, security);
}
inline BOOL RemoveDirectory(LPCSTR pathName) { return RemoveDirectoryA(pathName); }
inline UINT GetDriveType(LPCSTR rootPathName) { return GetDriveTypeA(rootPathName); }
inline DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) { return GetTempPathA(bufferLength, buffer); }
inline UINT GetTempFileName(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName)
{
    return GetTempFileNameA(pathName, prefix, unique, tempFileName);
}
inline DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer)
{
    return GetCurrentDirectoryA(bufferLength, buffer);
}
inline UINT GetWindowsDirectory(LPSTR buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }
inline UINT GetSystemDirectory(LPSTR buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }
inline BOOL SetCurrentDirectory(LPCSTR pathName) { return SetCurrentDirectoryA(pathName); }
inline DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart)
{
    return GetFullPathNameA(fileName, bufferLength, buffer, filePart);
}

// Where MoveFileExA records a move for the next restart: the registry, which
// sits above this layer, sets it when the platform library loads. It gets
// the two full Windows paths (target empty for a delete) and answers a
// Windows error code.
typedef DWORD (*QvDelayedMoveRecorder)(const std::string& existing, const std::string& newName);
QVAPI void QvSetDelayedMoveRecorder(QvDelayedMoveRecorder recorder);
