#pragma once
// One key of the registry: a root, a path below it, the access to open it with
// and, optionally, another computer whose registry is meant. Every operation
// keeps the Windows error code of its last registry call in the object and
// traces its steps under "qorlog.common.registry". The data of values whose
// name marks a secret (password, passwd, pwd, pass phrase, secret,
// credential, token, ...key), and of every value of an object told that its
// values are secrets, never reaches the log: their lines give the name and
// the length only.
//
// TCHAR is char, so strings store their length + 1 bytes. UINT is the same
// type as DWORD here and LONG the same as int, so those overloads serve both;
// long is 64 bits wide here and keeps its 32-bit REG_DWORD form, sign-extended
// when read.
#include <memory>

#include "platform/mfc/String.h"
#include "platform/registry/WinReg.h"
#include "platform/win32/Types.h"

class CLogger;

// An Add/Remove Programs entry.
struct TUninstallEntry {
    CString DisplayName;
    CString UninstallString;
    CString DisplayIcon;
    CString DisplayVersion;
    CString InstallLocation;
    CString QuietUninstallString;
    CString Publisher;
    CString URLInfoAbout;
    CString URLUpdateInfo;
    DWORD64 EstimatedSize = 0;
};

// The connection to another computer's registry; it owns the connected root.
class RegistryConnect
{
public:
    RegistryConnect(HKEY rootKey, LPCTSTR computerName);
    ~RegistryConnect();
    RegistryConnect(const RegistryConnect&) = delete;
    RegistryConnect& operator=(const RegistryConnect&) = delete;

    // Connects the predefined root on the computer; the result stays in the
    // connection's error.
    BOOL Connect();

    HKEY GetRootKey() const { return m_rootKey; }
    HKEY GetConnectedKey() const { return m_connectedKey; }
    const CString& GetComputerName() const { return m_computerName; }
    DWORD GetLastError() const { return m_error; }
    CString GetLastErrorText() const;

private:
    HKEY m_rootKey;
    HKEY m_connectedKey = NULL;
    CString m_computerName;
    DWORD m_error = 0;
};

class CRegistry
{
public:
    // Callers use KEY_READ for reads and KEY_ALL_ACCESS for writes,
    // deletions and copies. The key stays closed until Open.
    CRegistry(HKEY rootKey, LPCTSTR subKey, LPCTSTR computerName = NULL, REGSAM access = KEY_ALL_ACCESS);
    // Takes the root (the predefined one when the other is connected to
    // another computer), the subkey, the access and the computer name; the
    // copy starts closed, without connection.
    CRegistry(const CRegistry& other);
    CRegistry& operator=(const CRegistry&) = delete;
    ~CRegistry();

    // Closes the key and drops the connection, then describes another key.
    void SetKey(HKEY rootKey, LPCTSTR subKey, LPCTSTR computerName = NULL, REGSAM access = KEY_ALL_ACCESS);
    // Takes the class logger anew from the factory, for use once the logging
    // configuration has been loaded: loggers taken before keep the state of
    // their ancestors at that moment.
    static CLogger& ResetLogger();

    // With create, a missing key is made (with full access, whatever the mask).
    BOOL Open(BOOL create = FALSE);
    // TRUE when closed or not open; on failure the handle stays recorded.
    BOOL Close();
    // A child of this open key, opened with creation and full access; whether
    // that worked is the child's to tell.
    std::unique_ptr<CRegistry> GetSubKey(LPCTSTR subKey);
    static BOOL KeyExists(HKEY rootKey, LPCTSTR subKey);

    // Every value this object writes is traced as a secret, whatever its
    // name: for callers that know a value holds one.
    void SetSecretValues(BOOL secret) { m_secretValues = secret != FALSE; }

    HKEY GetKey() const { return m_key; }
    // The connection made by Open for another computer, NULL before.
    const RegistryConnect* GetConnection() const { return m_connection.get(); }

    // Reads take the stored bytes whatever the value's type. A value larger
    // than the bytes asked fails with ERROR_MORE_DATA, a missing one with
    // ERROR_FILE_NOT_FOUND; both leave the output untouched. A shorter value
    // fills only the first bytes of the output.
    BOOL QueryValue(LPCTSTR name, CString& value);                 // up to 3999 bytes, cut at the first NUL
    BOOL QueryValue(LPCTSTR name, LPTSTR buffer, DWORD bufferSize); // up to size - 1 bytes, then a NUL
    BOOL QueryValue(LPCTSTR name, DWORD& value);
    BOOL QueryValue(LPCTSTR name, int& value);
    BOOL QueryValue(LPCTSTR name, long& value);
    BOOL QueryValue(LPCTSTR name, WORD& value);                    // low bits of a 4-byte read
    BOOL QueryValue(LPCTSTR name, BYTE& value);
    BOOL QueryValue(LPCTSTR name, double& value);
    BOOL QueryValue(LPCTSTR name, DWORD64& value);
    BOOL QueryValue(LPCTSTR name, void* buffer, LPDWORD size);     // *size in: bytes asked, out: bytes read
    BOOL QueryValue(LPCTSTR name, LPDWORD type, void* buffer, LPDWORD size);
    BOOL ExistValue(LPCTSTR name);
    // The value read as text contains the text, in any letter case.
    BOOL ValueContains(LPCTSTR name, LPCTSTR text);
    static BOOL ValueContains(HKEY rootKey, LPCTSTR subKey, LPCTSTR name, LPCTSTR text);

    // Writes create or replace the value. Strings are REG_SZ with their NUL,
    // numbers up to 32 bits REG_DWORD, doubles REG_BINARY, DWORD64 REG_QWORD.
    BOOL SetValue(LPCTSTR name, LPCTSTR text);
    BOOL SetValue(LPCTSTR name, const CString& text);
    BOOL SetValue(LPCTSTR name, DWORD value);
    BOOL SetValue(LPCTSTR name, int value);
    BOOL SetValue(LPCTSTR name, long value);
    BOOL SetValue(LPCTSTR name, WORD value);
    BOOL SetValue(LPCTSTR name, BYTE value);
    BOOL SetValue(LPCTSTR name, double value);
    BOOL SetValue(LPCTSTR name, DWORD64 value);
    BOOL SetValue(LPCTSTR name, const void* data, DWORD size); // REG_BINARY
    // The size includes the terminating NUL (two for REG_MULTI_SZ).
    BOOL SetValueExpandSZ(LPCTSTR name, const void* data, DWORD size);
    BOOL SetValueMultiSZ(LPCTSTR name, const void* data, DWORD size);
    BOOL SetValue(LPCTSTR name, DWORD type, const void* data, DWORD size);

    BOOL DeleteValue(LPCTSTR name);
    // Goes on past values that cannot be deleted; always TRUE.
    BOOL DeleteAllValues();
    // Fails for a subkey that has subkeys of its own.
    BOOL DeleteKey(LPCTSTR subKey);
    // Counts up to the first index that fails, names of up to 260 characters.
    DWORD GetValueCount();
    DWORD GetSubKeyCount();
    // The sizes are in characters; type, data and dataSize may be NULL. The
    // error, when asked for, receives the call's result in every case.
    BOOL EnumValue(DWORD index, LPTSTR name, DWORD nameSize, LPDWORD type = NULL, LPBYTE data = NULL,
                   LPDWORD dataSize = NULL, LONG* error = NULL);
    BOOL EnumKey(DWORD index, LPTSTR name, DWORD nameSize);
    // The name of the next REG_BINARY value from the enumeration position on.
    BOOL EnumNextBinaryValue(LPTSTR name, DWORD nameSize);
    void ResetEnum() { m_enumIndex = 0; }
    // A subkey of that name in any letter case; found receives the name as stored.
    BOOL FindSubKey(LPCTSTR name, CString* found = NULL);

    // "HKEY_LOCAL_MACHINE" and the other three in any letter case; NULL else.
    static HKEY GetRootKeyFromName(LPCTSTR name);
    static CString GetRootKeyName(HKEY rootKey);

    DWORD GetLastError() const { return m_lastError; }
    CString GetLastErrorText() const;

    // Subtrees. A destination inside its own source is refused with
    // ERROR_INVALID_PARAMETER: the copy would never end.
    BOOL CopyKey(LPCTSTR destination, LPCTSTR source);
    // Copies source's subkey into a subkey of this open key.
    BOOL CopyKey(LPCTSTR destination, CRegistry& source, LPCTSTR sourceSubKey);
    // The destination is created when missing.
    static BOOL CopyKey(HKEY destinationRoot, LPCTSTR destinationPath, HKEY sourceRoot, LPCTSTR sourcePath);
    // These go on past single failures; always TRUE.
    BOOL CopyValues(CRegistry& source);
    BOOL CopySubKeys(CRegistry& source);
    BOOL RenameKey(LPCTSTR oldSubKey, LPCTSTR newSubKey);
    BOOL DeleteSubKeys();
    // When the subkey does not open, the thread's last error tells why.
    BOOL DeleteKeyAndSubKeys(LPCTSTR subKey);
    // The parent of the path's last component is created when missing.
    static BOOL DeleteKeyAndSubKeys(HKEY rootKey, LPCTSTR path);

    // Adds the item to, or removes it from, a REG_SZ list of items joined by
    // the separator. An item found inside a longer one counts as present; an
    // empty item changes nothing.
    BOOL UpdateListValue(BOOL remove, LPCTSTR name, LPCTSTR item, LPCTSTR separator);
    static BOOL UpdateListValue(HKEY rootKey, LPCTSTR subKey, BOOL remove, LPCTSTR name, LPCTSTR item,
                                LPCTSTR separator);

    // Add/Remove Programs entries of the machine (HKEY_LOCAL_MACHINE) or of
    // the current user. With an expected display name, an entry whose
    // DisplayName differs (letter case included) is left alone.
    static BOOL GetUninstallEntry(BOOL machine, LPCTSTR keyName, LPCTSTR expectedDisplayName,
                                  TUninstallEntry& entry);
    // Empty fields and an EstimatedSize of 0 are not written.
    static BOOL SetUninstallEntry(BOOL machine, LPCTSTR keyName, LPCTSTR displayName, LPCTSTR uninstallCommand,
                                  const TUninstallEntry& entry);
    static BOOL DeleteUninstallEntry(BOOL machine, LPCTSTR keyName, LPCTSTR expectedDisplayName);

private:
    LONG Query(LPCTSTR name, LPDWORD type, void* data, LPDWORD size);
    LONG Store(LPCTSTR name, DWORD type, const void* data, DWORD size);
    // The typed reads whose value is stored as its own bytes; kind names the
    // type in the trace.
    template <class T>
    BOOL QueryFixed(LPCTSTR name, T& value, LPCTSTR kind);
    // The typed writes of a number as its own bytes; shown formats the value
    // for the trace, which a secret's name replaces by a mark.
    template <class T, class Shown>
    BOOL StoreFixed(LPCTSTR name, DWORD type, const T& stored, LPCTSTR kind, Shown shown);
    BOOL SetBytes(LPCTSTR name, DWORD type, const void* data, DWORD size, LPCTSTR kind);
    bool IsSecret(LPCTSTR name) const;

    HKEY m_rootKey;
    HKEY m_key = NULL;
    CString m_subKey;
    REGSAM m_access;
    DWORD m_lastError = 0;
    std::unique_ptr<RegistryConnect> m_connection;
    CString m_computerName;
    int m_enumIndex = 0;
    bool m_secretValues = false;
};
