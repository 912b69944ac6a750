#pragma once
// Windows paths, module files, temporary names, directories and files: the
// helpers every program uses to build and take apart paths and to test,
// create and clear directories.
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"

// Parts of a path for GetPathPart.
enum EPathPart {
    PathPartDirectory = 0,
    PathPartFileName = 1,
    PathPartExtension = 2,
    PathPartBaseName = 3,
};

CString MakeFilePath(LPCTSTR directory, LPCTSTR fileName, LPCTSTR extension = NULL);
CString GetPathPart(LPCTSTR path, int part);
CString InsertBeforeExtension(LPCTSTR path, LPCTSTR text);

CString GetModuleFilePath(HMODULE module = NULL);
CString GetModuleDirectory(HMODULE module = NULL);
// The program's file name without directory and extension, in one buffer of
// the process that each call overwrites.
LPCTSTR GetProgramName();
CString GetModuleFileDateString(HMODULE module, BOOL withTime);
CString GetCurrentDirectoryString();
CString GetTempPathString();
// A new, empty file of a unique name in the temporary directory, created
// exclusively so no other process can slip its own file in under that name.
// Empty when no file could be created.
CString GetTempFileNameString(LPCTSTR prefix);

BOOL DirectoryExists(LPCTSTR path);
BOOL FileExists(LPCTSTR path);
BOOL FindFileSize(LPCTSTR path, DWORD& size);
BOOL GetFileLastWriteTime(LPCTSTR path, SYSTEMTIME& localTime);
BOOL CreateDirectoryPath(LPCTSTR path, CString* errorText = NULL);
BOOL DeleteFilesInDirectory(LPCTSTR directory, CString* errorText = NULL);
BOOL DeleteDirectoryTree(LPCTSTR directory, CString* errorText = NULL);
// Read or write errors after both files are open are thrown as the platform's
// file exception.
BOOL CopyFileContents(LPCTSTR destination, LPCTSTR source);
// The time, when given, is taken as UTC and becomes the last-write time;
// without one all three times become now.
BOOL TouchFile(LPCTSTR path, CString* errorText = NULL, const SYSTEMTIME* utcTime = NULL);
