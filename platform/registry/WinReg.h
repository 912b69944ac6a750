#pragma once
// The registry of the Windows API over a SQLite database in the machine
// folder, shared by every process of the machine; each call is one
// transaction, so a write is seen at once by all of them. It lies in two
// files: registry.db, which every host account may read as every account
// reads the machine's keys, and registry-private.db, owner-only with its log
// and shared-memory files, which holds the values and the subkeys of the keys
// whose DACL lets only administrators and the system read them (no entry that
// applies to the key gives anyone else KEY_QUERY_VALUE or
// KEY_ENUMERATE_SUB_KEYS). Such a key's own name stays in the file of its
// parent's contents, where the parent's enumeration finds it. A change of
// security moves the key's contents between the files; the first call that
// meets such a key opens the private file. A process of another host account
// reads registry.db (while the machine's processes have it open) and changes
// nothing (ERROR_ACCESS_DENIED); opening a key whose contents are in
// registry-private.db, or reading through it, is ERROR_ACCESS_DENIED for it
// whatever account it claims.
//
// Key security: a key may carry a self-relative security descriptor, stored
// with it and so seen by every process (RegSetKeySecurity, or the
// lpSecurityAttributes of RegCreateKeyEx for a key it creates). Opening a key
// that has one, by RegOpenKeyEx or RegCreateKeyEx, checks the access asked
// (generic rights mapped to the key's) against its DACL for the account the
// process started as (QUORVANE_USER of its start-up environment, else its
// host user) and the groups that account is in; the owner always has
// READ_CONTROL and WRITE_DAC. A refusal is ERROR_ACCESS_DENIED. Only the key
// opened is checked, not the keys on the way to it; a parent's enumeration
// still lists a protected key's name. A new key inherits its parent's ACEs
// that carry CONTAINER_INHERIT_ACE, after its own ones, unless its own DACL
// is protected; with no descriptor given and nothing to inherit it has none.
// A key without a descriptor is checked only by its handle's access mask, and
// below HKEY_LOCAL_MACHINE by the machine rule: every account reads, only a
// process started as an administrator changes (values, new keys, deletions,
// security); that rule holds whatever a DACL grants.
//
// Where it differs from Windows: keys have no class; a thread's
// impersonation and a later change of QUORVANE_USER change no check;
// RegGetKeySecurity of a key without a descriptor describes the rules above
// (machine keys: Administrators and SYSTEM full control, Everyone KEY_READ;
// other keys a NULL DACL); deleting a key with a descriptor takes DELETE in
// its DACL; the descriptor given to RegCreateKeyEx is the last key's of the
// path (the keys made on the way only inherit); inherited ACEs are copied
// when a key is created, not recomputed when the parent's DACL changes
// later; no SACL is kept (asking for one is ERROR_PRIVILEGE_NOT_HELD);
// REG_OPTION_VOLATILE keys persist, there is
// one view for 32- and 64-bit callers (KEY_WOW64_* are ignored), names fold
// the case of ASCII letters only, RegConnectRegistry reaches the local machine
// alone, and a name buffer that is too small for RegEnumKeyEx or RegEnumValue
// gets the size it needs (NUL included) in its count, where Windows leaves the
// count undefined. The functions return Windows error codes and leave the
// thread's last error alone, as on Windows.
#include "platform/win32/Security.h"
#include "platform/win32/Time.h"
#include "platform/win32/Types.h"
#include "platform/win32/WinError.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#include "platform/win32/AccessRights.h"

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x00020019
#define KEY_WRITE 0x00020006
#define KEY_EXECUTE 0x00020019
#define KEY_ALL_ACCESS 0x000F003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001

#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

extern "C" {
// An empty or NULL subkey opens a new handle to hKey's own key.
QVAPI LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
// Creates the missing keys of the path, parents first.
QVAPI LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                  REGSAM samDesired, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                  LPDWORD disposition);
QVAPI LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD cbData);
QVAPI LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                 DWORD cbData);
// Subkeys come in the order of their upper-cased names.
QVAPI LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved,
                                LPSTR keyClass, LPDWORD cchClass, PFILETIME lastWriteTime);
// Values come in the order they were created; rewriting one keeps its place.
QVAPI LONG WINAPI RegEnumValueA(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD cchValueName, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD cbData);
QVAPI LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR valueName);
// Deletes a key without subkeys, with its values.
QVAPI LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR subKey);
QVAPI LONG WINAPI RegCloseKey(HKEY hKey);
QVAPI LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR keyClass, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys,
                                   LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                                   LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD cbSecurityDescriptor,
                                   PFILETIME lastWriteTime);
// Every call already survives a crash of any process; this carries what is
// committed onto the disk as well, against a crash of the host.
QVAPI LONG WINAPI RegFlushKey(HKEY hKey);
QVAPI LONG WINAPI RegConnectRegistryA(LPCSTR machineName, HKEY hKey, PHKEY result);
// Takes WRITE_DAC on the handle for the DACL, WRITE_OWNER for the owner or
// the group; the descriptor may be absolute or self-relative.
QVAPI LONG WINAPI RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION securityInformation,
                                    PSECURITY_DESCRIPTOR securityDescriptor);
// Takes READ_CONTROL on the handle; gives a self-relative descriptor, or
// ERROR_INSUFFICIENT_BUFFER and the size it needs.
QVAPI LONG WINAPI RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION securityInformation,
                                    PSECURITY_DESCRIPTOR securityDescriptor, LPDWORD cbSecurityDescriptor);

// The W forms: names in UTF-16, counted in characters; string data (REG_SZ,
// REG_EXPAND_SZ, REG_MULTI_SZ) in UTF-16, its sizes the UTF-16 bytes. The
// store keeps UTF-8, so a string written by one form reads the same through
// the other; RegQueryInfoKeyW gives the longest names and data as UTF-16.
QVAPI LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR subKey, DWORD options, REGSAM samDesired, PHKEY result);
QVAPI LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                  REGSAM samDesired, const LPSECURITY_ATTRIBUTES security, PHKEY result,
                                  LPDWORD disposition);
QVAPI LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD cbData);
QVAPI LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                 DWORD cbData);
QVAPI LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved,
                                LPWSTR keyClass, LPDWORD cchClass, PFILETIME lastWriteTime);
QVAPI LONG WINAPI RegEnumValueW(HKEY hKey, DWORD index, LPWSTR valueName, LPDWORD cchValueName, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD cbData);
QVAPI LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR valueName);
QVAPI LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR subKey);
QVAPI LONG WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR keyClass, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys,
                                   LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                                   LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD cbSecurityDescriptor,
                                   PFILETIME lastWriteTime);
QVAPI LONG WINAPI RegConnectRegistryW(LPCWSTR machineName, HKEY hKey, PHKEY result);
}

inline LONG RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD options, REGSAM samDesired, PHKEY result)
{
    return RegOpenKeyExA(hKey, subKey, options, samDesired, result);
}
inline LONG RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM samDesired,
    const LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    return RegCreateKeyExA(hKey, subKey, reserved, keyClass, options, samDesired, security, result, disposition);
}
inline LONG RegQueryValueEx(HKEY hKey, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData)
{
    return RegQueryValueExA(hKey, valueName, reserved, type, data, cbData);
}
inline LONG RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData)
{
    return RegSetValueExA(hKey, valueName, reserved, type, data, cbData);
}
inline LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, LPDWORD cchName, LPDWORD reserved, LPSTR keyClass,
    LPDWORD cchClass, PFILETIME lastWriteTime)
{
    return RegEnumKeyExA(hKey, index, name, cchName, reserved, keyClass, cchClass, lastWriteTime);
}
inline LONG RegEnumValue(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD cchValueName, LPDWORD reserved, LPDWORD type,
    LPBYTE data, LPDWORD cbData)
{
    return RegEnumValueA(hKey, index, valueName, cchValueName, reserved, type, data, cbData);
}
inline LONG RegDeleteValue(HKEY hKey, LPCSTR valueName) { return RegDeleteValueA(hKey, valueName); }
inline LONG RegDeleteKey(HKEY hKey, LPCSTR subKey) { return RegDeleteKeyA(hKey, subKey); }
inline LONG RegQueryInfoKey(HKEY hKey, LPSTR keyClass, LPDWORD cchClass, LPDWORD reserved, LPDWORD subKeys,
    LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values, LPDWORD maxValueNameLen, LPDWORD maxValueLen,
    LPDWORD cbSecurityDescriptor, PFILETIME lastWriteTime)
{
    return RegQueryInfoKeyA(hKey, keyClass, cchClass, reserved, subKeys, maxSubKeyLen, maxClassLen, values,
        maxValueNameLen, maxValueLen, cbSecurityDescriptor, lastWriteTime);
}
inline LONG RegConnectRegistry(LPCSTR machineName, HKEY hKey, PHKEY result)
{
    return RegConnectRegistryA(machineName, hKey, result);
}
