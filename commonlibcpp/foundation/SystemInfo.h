#pragma once
// The computer, its accounts and the running system, and the time stamps the
// programs put into their files and log lines.
#include "platform/mfc/String.h"
#include "platform/win32/Time.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Types.h"

// "YYYY/MM/DD hh:mm:ss", with ".mmm" after it when withMilliseconds is set,
// of the given time as it stands (no zone conversion); of the local time now
// when time is NULL.
CString FormatSystemTime(const SYSTEMTIME* time = NULL, BOOL withMilliseconds = FALSE);

// "%04d-%02d-%02d" of today's local date, "%04d%02d%02d" without separators.
CString GetDateString(BOOL withSeparators);
// The local time now as "YYYY-MM-DD_hh-mm-ss" (".mmm" added with
// milliseconds), or all digits "YYYYMMDDhhmmss" ("mmm" added) without
// separators.
CString GetTimeStampString(BOOL withSeparators, BOOL withMilliseconds);

// The NetBIOS computer name (at most 99 characters; empty when unknown).
CString GetComputerNameString();
// USERDOMAIN when not empty, else the machine's cached primary domain
// (Winlogon "CachePrimaryDomain"), else the empty text.
CString GetUserDomainName();
// The account's SID in its text form "S-1-5-..."; FALSE when the account is
// not found.
BOOL GetAccountSidString(LPCTSTR accountName, CString& sidText);
// The account and domain names of the SID text. The identifier authority is
// always the NT authority and only the first five sub-authorities are read
// (further ones are zero), as the text form the callers store holds no more.
BOOL LookupSidAccount(LPCTSTR sidText, CString& accountName, CString& domainName);

// "64Bits/MBCS".
LPCTSTR GetBuildTag();
// The multi-line description of the system for start-up logs, or
// "[Unable to get version infos]".
CString GetSystemVersionReport();
// GetVersionExA, looked up in "kernel32.dll" at each call; the caller sets
// the record's size. FALSE when it cannot be found or fails.
BOOL CallGetVersionEx(OSVERSIONINFOA* versionInfo);
DWORD GetOSMajorVersion();   // 0 on failure
DWORD GetOSMinorVersion();   // 0 on failure
BOOL IsWindowsNT();
// Whether the process (this one by default) runs under Wow64; FALSE when
// the system has no IsWow64Process.
BOOL IsWow64(HANDLE process = NULL);
BOOL IsVisualStudioDirSet();
// Under Visual Studio (VisualStudioDir set) asks for a key on the console and
// waits for it, so the console window stays open; does nothing otherwise.
void WaitKeyUnderVisualStudio();

LPCTSTR ProductTypeName(BYTE productType);
LPCTSTR ProcessorArchitectureName(WORD architecture);
LPCTSTR ProcessorTypeName(DWORD processorType);
