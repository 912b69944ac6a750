/*
 * Routes each key operation either through the spooler's registry callbacks or straight to the
 * Win32 registry, and builds the port operations on top. The monitor handle makes the choice
 * inside small wrappers for opening, creating, closing, listing and deleting, so one call chain
 * must keep the same handle from opening a key to closing it. Opening, creating and deleting a
 * port all derive its key name in one helper, so they reach the same key. Open functions hand an
 * open key to the caller, who closes it, mostly through CMonregKey. With a null handle the paths
 * come from the process-wide legacy root, which must be set before.
 */
#include "MonitorRegistry.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "MonitorLog.h"
#include "MonitorProcess.h"
#include "foundation/ErrorText.h"
#include "logging/LogIf.h"
#include "platform/spooler/WinSplp.h"
#include "platform/win32/LastError.h"
#include "printconfig/PortConfig.h"
#include "printconfig/WideText.h"

namespace {

const char kPortsKey[] = "Ports";
// Registry key names have at most 255 characters.
const DWORD kMaxKeyName = 256;
// Counted in characters without the ending zero. EnumValueName adds room for that zero, and takes
// four bytes for each character in its narrow buffer: 1024 * 4 + 1 = 4097 bytes.
const DWORD kMaxValueName = 1024;

CLogger& Log()
{
    return MonitorLog::MonitorRegistry();
}

// The spooler's record; null in the legacy mode.
PMONITORINIT InitOf(HANDLE hMonitor)
{
    return static_cast<PMONITORINIT>(hMonitor);
}

// Keeps the low 32 bits of the handle to fit the %08X of the log line; the result must not be
// turned back into a handle.
unsigned HandleText(HANDLE hMonitor)
{
    return (unsigned)(uintptr_t)hMonitor;
}

// Goes together with PortsPathOf: the spooler's root takes the short path "Ports", while
// HKEY_LOCAL_MACHINE takes the full legacy path. Mixing the two modes would address another place
// in the registry.
HKEY RootOf(HANDLE hMonitor)
{
    return hMonitor ? (HKEY)InitOf(hMonitor)->hckRegistryRoot : HKEY_LOCAL_MACHINE;
}

CString PortsPathOf(HANDLE hMonitor)
{
    return hMonitor ? CString(kPortsKey) : GetLegacyPortsKeyPath();
}

// The key name as the port's path holds it once cut to its limit: a long name
// loses its end, and nothing is left of it when the Ports path alone fills
// the limit.
CString PortKeyNameOf(HANDLE hMonitor, LPCTSTR portName)
{
    const CString ports = PortsPathOf(hMonitor);
    CString path;
    // The whole path is cut, not the name alone, so the room for the name depends on the mode.
    // With a handle, "Ports\" takes 6 of the 113 characters and leaves 107 for the name. A legacy
    // Ports path of 112 characters fills the limit together with its backslash, so the result is
    // empty and callers must refuse it.
    path.Format("%s\\%s", (LPCTSTR)ports, (LPCTSTR)ConvertPortKeyName(portName, PortNameToKeyName));
    path = CutToWideLength(path, MONREG_MAX_PORT_PATH);
    return path.GetLength() > ports.GetLength() + 1 ? path.Mid(ports.GetLength() + 1) : CString();
}

// Returns the registry code and leaves the last error alone; OpenBelow turns the code into one.
// The key is NULL after any failure in the spooler mode, whatever the callback left in its output.
LONG OpenKey(HANDLE hMonitor, HKEY parent, const CString& path, REGSAM access, HKEY* key)
{
    *key = NULL;
    if (!hMonitor)
        return RegOpenKeyExA(parent, path, 0, access, key);
    PMONITORINIT init = InitOf(hMonitor);
    HANDLE opened = NULL;
    // The wide text is a temporary that lives until the end of this statement, so the callback may
    // use the pointer only during the call.
    LONG rc = init->pMonitorReg->fpOpenKey((HANDLE)parent, ToWideText(path).c_str(), access, &opened, init->hSpooler);
    *key = rc == ERROR_SUCCESS ? (HKEY)opened : NULL;
    return rc;
}

// In the legacy mode a key that already exists is simply opened, so a key made by someone else
// between the failed open and this call does no harm. The disposition, which would tell the two
// cases apart, is not passed on.
LONG CreateKey(HANDLE hMonitor, HKEY parent, const CString& path, REGSAM access, HKEY* key)
{
    *key = NULL;
    if (!hMonitor)
        return RegCreateKeyExA(parent, path, 0, NULL, REG_OPTION_NON_VOLATILE, access, NULL, key, NULL);
    PMONITORINIT init = InitOf(hMonitor);
    HANDLE created = NULL;
    DWORD disposition = 0;
    LONG rc = init->pMonitorReg->fpCreateKey((HANDLE)parent, ToWideText(path).c_str(), REG_OPTION_NON_VOLATILE,
                                             access, NULL, &created, &disposition, init->hSpooler);
    *key = rc == ERROR_SUCCESS ? (HKEY)created : NULL;
    return rc;
}

// A key must go back the way it came: one opened through the spooler's callbacks is closed through
// them, with the same hSpooler.
LONG CloseKey(HANDLE hMonitor, HKEY key)
{
    if (!hMonitor)
        return RegCloseKey(key);
    PMONITORINIT init = InitOf(hMonitor);
    return init->pMonitorReg->fpCloseKey((HANDLE)key, init->hSpooler);
}

// RegDeleteKeyA refuses a key that still has subkeys, which is why myRegDeleteKey empties the key
// before it calls this.
LONG DeleteKey(HANDLE hMonitor, HKEY parent, const CString& subKey)
{
    if (!hMonitor)
        return RegDeleteKeyA(parent, subKey);
    PMONITORINIT init = InitOf(hMonitor);
    return init->pMonitorReg->fpDeleteKey((HANDLE)parent, ToWideText(subKey).c_str(), init->hSpooler);
}

// The name is written only on success. ERROR_NO_MORE_ITEMS comes back unchanged as the normal end
// of a list, so callers have to tell it from real failures.
LONG EnumKey(HANDLE hMonitor, HKEY key, DWORD index, CString& name)
{
    if (!hMonitor) {
        char buffer[kMaxKeyName * 4];
        // The length goes in as the buffer size with room for the zero, here 256 * 4 = 1024, and
        // comes out as the name's length without it. It must be set again before each call.
        DWORD length = sizeof(buffer);
        LONG rc = RegEnumKeyExA(key, index, buffer, &length, NULL, NULL, NULL, NULL);
        if (rc == ERROR_SUCCESS)
            name = CString(buffer, (int)length);
        return rc;
    }
    PMONITORINIT init = InitOf(hMonitor);
    WCHAR buffer[kMaxKeyName];
    DWORD length = kMaxKeyName;
    LONG rc = init->pMonitorReg->fpEnumKey((HANDLE)key, index, buffer, &length, NULL, init->hSpooler);
    if (rc == ERROR_SUCCESS)
        name = FromWideText(buffer, length);
    return rc;
}

// The name of the value at the index. Only the name is asked for, so a value
// reported as longer than the buffer is still taken, as far as its name came.
LONG EnumValueName(HANDLE hMonitor, HKEY key, DWORD index, CString& name)
{
    LONG rc;
    if (!hMonitor) {
        std::vector<char> buffer(kMaxValueName * 4 + 1);
        DWORD length = (DWORD)buffer.size();
        rc = RegEnumValueA(key, index, buffer.data(), &length, NULL, NULL, NULL, NULL);
        // The length is not relied on after ERROR_MORE_DATA; the name is measured in the buffer
        // instead, and strnlen stops at the buffer's end even when no zero is found.
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)
            name = CString(buffer.data(), (int)strnlen(buffer.data(), buffer.size()));
    } else {
        PMONITORINIT init = InitOf(hMonitor);
        std::vector<WCHAR> buffer(kMaxValueName + 1, u'\0');
        DWORD length = (DWORD)buffer.size();
        rc = init->pMonitorReg->fpEnumValue((HANDLE)key, index, buffer.data(), &length, NULL, NULL, NULL,
                                            init->hSpooler);
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)
            name = FromWideText(buffer.data(), buffer.size() - 1);
    }
    return rc == ERROR_MORE_DATA ? ERROR_SUCCESS : rc;
}

LONG DeleteValue(HANDLE hMonitor, HKEY key, const CString& name)
{
    if (!hMonitor)
        return RegDeleteValueA(key, name);
    PMONITORINIT init = InitOf(hMonitor);
    return init->pMonitorReg->fpDeleteValue((HANDLE)key, ToWideText(name).c_str(), init->hSpooler);
}

// The open of myRegOpen, below any parent.
HKEY OpenBelow(HANDLE hMonitor, HKEY parent, const CString& path, BOOL write, BOOL create)
{
    // The access asked for here also limits what callers can do with the key later: deleting
    // values or subkeys needs a key opened with write set.
    const REGSAM access = write ? KEY_ALL_ACCESS : KEY_READ;
    QV_LOG(Log(), LogLevelDebug, "myRegOpen(key=%s) hMonitor=%08X Write=%s samdes=0x%08lX", (LPCTSTR)path,
           HandleText(hMonitor), GetResultText(write), (unsigned long)access);
    HKEY key = NULL;
    LONG rc = OpenKey(hMonitor, parent, path, access, &key);
    if (rc == ERROR_SUCCESS)
        return key;
    // With both flags set, any failed open leads on to the creation, whatever its code, and a
    // failure then reports the creation's code instead of the open's.
    if (!(write && create)) {
        QV_LOG(Log(), LogLevelDebug, "RegOpenKeyEx(key=%s) (%s)", (LPCTSTR)path, (LPCTSTR)GetErrorCodeText(rc));
        // Set after the log line, so that nothing done while logging can replace the code the
        // caller reads.
        SetLastError((DWORD)rc);
        return NULL;
    }
    QV_LOG(Log(), LogLevelDebug, "myRegOpen(key=%s) doesn't exist --> creation", (LPCTSTR)path);
    rc = CreateKey(hMonitor, parent, path, KEY_ALL_ACCESS, &key);
    if (rc == ERROR_SUCCESS)
        return key;
    QV_LOG(Log(), LogLevelDebug, "RegCreateKeyEx(key=%s) (%s)", (LPCTSTR)path, (LPCTSTR)GetErrorCodeText(rc));
    SetLastError((DWORD)rc);
    return NULL;
}

// A port path without a key name would be the Ports key itself: deleting
// that port would delete every port.
HKEY OpenPortKey(HANDLE hMonitor, LPCTSTR portName, BOOL create)
{
    QV_LOG(Log(), LogLevelDebug, "monregCreatePort(Port name='%s')", portName ? portName : "");
    const CString keyName = PortKeyNameOf(hMonitor, portName);
    if (keyName.IsEmpty()) {
        QV_LOG(Log(), LogLevelDebug, "RegOpenKeyEx(key=%s) (%s)", portName ? portName : "",
               (LPCTSTR)GetErrorCodeText(ERROR_INVALID_PARAMETER));
        SetLastError(ERROR_INVALID_PARAMETER);
        return NULL;
    }
    // The path is put together again from the name already cut, so it stays within the limit and
    // matches the name that monregDeletePort passes to myRegDeleteKey.
    CString path;
    path.Format("%s\\%s", (LPCTSTR)PortsPathOf(hMonitor), (LPCTSTR)keyName);
    return OpenBelow(hMonitor, RootOf(hMonitor), path, TRUE, create);
}

// The text of a value error, taken at once: the foundation's buffer is
// shared by every thread.
CString SystemErrorText(LONG rc)
{
    return CString(GetSystemErrorText((DWORD)rc));
}

} // namespace

HKEY myRegOpen(HANDLE hMonitor, LPCTSTR path, BOOL write, BOOL create)
{
    return OpenBelow(hMonitor, RootOf(hMonitor), CString(path), write, create);
}

// Creates nothing: while the Ports key is missing this gives NULL, and monregFindPort then answers
// FALSE.
HKEY monregOpenPortsRd(HANDLE hMonitor)
{
    QV_LOG(Log(), LogLevelDebug, "monregOpenPortsRd");
    return myRegOpen(hMonitor, PortsPathOf(hMonitor), FALSE, FALSE);
}

HKEY monregOpenPortsWr(HANDLE hMonitor)
{
    QV_LOG(Log(), LogLevelDebug, "monregOpenPortsWr");
    return myRegOpen(hMonitor, PortsPathOf(hMonitor), TRUE, TRUE);
}

HKEY monregCreatePort(HANDLE hMonitor, LPCTSTR portName)
{
    return OpenPortKey(hMonitor, portName, TRUE);
}

HKEY monregOpenPort(HANDLE hMonitor, LPCTSTR portName)
{
    return OpenPortKey(hMonitor, portName, FALSE);
}

// Callers count the index up from 0 until FALSE; the last error is ERROR_NO_MORE_ITEMS at the
// regular end. Ports must not be deleted during such a loop, since the later indexes would shift.
BOOL monregEnumPorts(HANDLE hMonitor, HKEY hPorts, DWORD index, CString& portName, DWORD cchName)
{
    QV_LOG(Log(), LogLevelDebug, "monregEnumPorts(index:%u)", (unsigned)index);
    CString keyName;
    LONG rc = EnumKey(hMonitor, hPorts, index, keyName);
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelDebug, "monregEnumPorts/RegEnumKeyEx msg:%s", (LPCTSTR)GetErrorCodeText(rc));
        SetLastError((DWORD)rc);
        return FALSE;
    }
    // The room includes an ending zero, so the default of 64 keeps 63 characters. A cchName of 0
    // is handled apart because 0 - 1 in a DWORD would wrap to 4294967295 and lift the limit.
    portName = CutToWideLength(ConvertPortKeyName(keyName, KeyNameToPortName), cchName > 0 ? cchName - 1 : 0);
    return TRUE;
}

BOOL monregDeletePort(HANDLE hMonitor, LPCTSTR portName)
{
    QV_LOG(Log(), LogLevelDebug, "monregDeletePort(Port name='%s')", portName ? portName : "");
    {
        // Opened just to learn whether the port exists. Any failure, also the
        // ERROR_INVALID_PARAMETER of an unusable name, is reported as ERROR_UNKNOWN_PORT.
        CMonregKey port(hMonitor, monregOpenPort(hMonitor, portName));
        if (!port) {
            SetLastError(ERROR_UNKNOWN_PORT);
            return FALSE;
        }
    }
    // The port's own key was closed at the end of the block above; Windows keeps a deleted key
    // around until its last handle is closed.
    CMonregKey ports(hMonitor, monregOpenPortsWr(hMonitor));
    if (!ports)
        return FALSE;
    return myRegDeleteKey(hMonitor, ports.Get(), PortKeyNameOf(hMonitor, portName));
}

// Works depth first by calling itself. For a key A with subkeys B and C it opens A, notes both
// names, deletes B and C with all below them, closes A and finally deletes A from its parent. When
// something below cannot go, the other subkeys are still tried but A stays, so a failure can leave
// the tree partly deleted.
BOOL myRegDeleteKey(HANDLE hMonitor, HKEY hParent, LPCTSTR subKey)
{
    const CString name(subKey);
    QV_LOG(Log(), LogLevelDebug, "myRegDeleteKey(key=%s)", (LPCTSTR)name);
    if (name.IsEmpty()) {
        // An empty name opens the parent itself, whose subkeys would all go.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    BOOL result = TRUE;
    {
        // Lives in its own block so that the key is closed before DeleteKey removes it. It is
        // opened without create, because a missing key must fail here and not be made first.
        CMonregKey key(hMonitor, OpenBelow(hMonitor, hParent, name, TRUE, FALSE));
        if (!key)
            return FALSE;
        // The names first: deleting while enumerating would shift the indexes.
        std::vector<CString> children;
        for (DWORD index = 0;; ++index) {
            char buffer[kMaxKeyName * 4];
            DWORD length = sizeof(buffer);
            LONG rc = RegEnumKeyExA(key.Get(), index, buffer, &length, NULL, NULL, NULL, NULL);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            // A broken listing does not undo or stop the work: the names gathered so far are still
            // deleted below, but the key itself is kept and the result is FALSE.
            if (rc != ERROR_SUCCESS) {
                QV_LOG(Log(), LogLevelError, "myRegDeleteKey(%s)/RegEnumKeyEx msg:%s", (LPCTSTR)name,
                       (LPCTSTR)GetErrorCodeText(rc));
                SetLastError((DWORD)rc);
                result = FALSE;
                break;
            }
            children.push_back(CString(buffer, (int)length));
        }
        for (const CString& child : children) {
            QV_LOG(Log(), LogLevelDebug, "Deleting Key:'%s'...", (LPCTSTR)child);
            if (!myRegDeleteKey(hMonitor, key.Get(), child))
                result = FALSE;
        }
    }
    if (!result)
        return FALSE;
    QV_LOG(Log(), LogLevelDebug, "myRegDeleteKey deleting subkey:'%s'...", (LPCTSTR)name);
    LONG rc = DeleteKey(hMonitor, hParent, name);
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "RegDeleteKey key:'%s' msg:%s", (LPCTSTR)name, (LPCTSTR)GetErrorCodeText(rc));
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

// Hands back the registry code and sets no last error itself, unlike the functions that return
// BOOL.
LONG monregClose(HANDLE hMonitor, HKEY hKey)
{
    QV_LOG(Log(), LogLevelDebug, "<monregClose()");
    LONG rc = CloseKey(hMonitor, hKey);
    if (rc != ERROR_SUCCESS)
        QV_LOG(Log(), LogLevelError, "myRegClose error:'%s'", (LPCTSTR)GetErrorCodeText(rc));
    QV_LOG(Log(), LogLevelDebug, ">monregClose()");
    return rc;
}

// The key must be open for writing. On failure the values deleted before it stay deleted.
BOOL monregDeleteAllValues(HANDLE hMonitor, HKEY hKey)
{
    QV_LOG(Log(), LogLevelDebug, "monregDeleteAllValues()");
    for (;;) {
        CString name;
        // Index 0 is asked for each time because every deletion moves the rest down. With three
        // values there are three deletions at index 0, and the fourth call gives
        // ERROR_NO_MORE_ITEMS, which is the success exit.
        LONG rc = EnumValueName(hMonitor, hKey, 0, name);
        if (rc == ERROR_NO_MORE_ITEMS)
            return TRUE;
        if (rc != ERROR_SUCCESS) {
            QV_LOG(Log(), LogLevelError, "RegEnumValue msg:%s", (LPCTSTR)GetErrorCodeText(rc));
            SetLastError((DWORD)rc);
            return FALSE;
        }
        QV_LOG(Log(), LogLevelDebug, "Deleting Value:'%s'...", (LPCTSTR)name);
        // A value that cannot go would come back at index 0 for ever.
        if ((rc = DeleteValue(hMonitor, hKey, name)) != ERROR_SUCCESS) {
            QV_LOG(Log(), LogLevelError, "RegDeleteValue %s msg:%s", (LPCTSTR)name, (LPCTSTR)GetErrorCodeText(rc));
            SetLastError((DWORD)rc);
            return FALSE;
        }
    }
}

// The key is opened for writing and closed again on return. Any failure to open it gives FALSE,
// not just a missing key.
BOOL monregPortExists(HANDLE hMonitor, LPCTSTR portName)
{
    CMonregKey port(hMonitor, monregOpenPort(hMonitor, portName));
    return port ? TRUE : FALSE;
}

BOOL monregFindPort(HANDLE hMonitor, LPCTSTR portName)
{
    CMonregKey ports(hMonitor, monregOpenPortsRd(hMonitor));
    if (!ports)
        return FALSE;
    CString name;
    // The loop ends at the first FALSE, so a listing error looks the same as a name not found. The
    // default cchName applies, so the names compared have at most 63 characters.
    for (DWORD index = 0; monregEnumPorts(hMonitor, ports.Get(), index, name); ++index)
        if (name.CompareNoCase(portName ? portName : "") == 0)
            return TRUE;
    return FALSE;
}

BOOL myRegGetDword(HKEY hKey, LPCTSTR valueName, DWORD* value)
{
    // Goes in as the room at the target, so a value longer than four bytes fails with
    // ERROR_MORE_DATA and cannot write past it.
    DWORD size = sizeof(DWORD);
    LONG rc = RegQueryValueExA(hKey, valueName, NULL, NULL, (LPBYTE)value, &size);
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "Unable to get regsitry value ('%s', DWORD) (%s)", valueName,
               (LPCTSTR)SystemErrorText(rc));
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

// Asks for the size first and then reads into a buffer made for it. If the value grows between the
// two calls, the second one fails and the text stays untouched.
BOOL myRegGetString(HKEY hKey, LPCTSTR valueName, CString& text, DWORD cchBuffer)
{
    DWORD size = 0;
    LONG rc = RegQueryValueExA(hKey, valueName, NULL, NULL, NULL, &size);
    // Registry text may be stored without its ending zero. The extra zero byte ends it anyway:
    // "abc" stored as 3 bytes is read into 4, the last of them 0.
    std::vector<BYTE> data(size + 1, 0);
    if (rc == ERROR_SUCCESS)
        rc = RegQueryValueExA(hKey, valueName, NULL, NULL, data.data(), &size);
    CString read;
    // The limit counts wide characters, not the bytes read. With cchBuffer 64, a text of 63
    // characters fits and one of 64 fails with ERROR_MORE_DATA.
    if (rc == ERROR_SUCCESS) {
        read = CString((LPCTSTR)data.data());
        // The zero that ends the text must fit as well.
        if (GetWideLength(read) + 1 > cchBuffer)
            rc = ERROR_MORE_DATA;
    }
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "Unable to get registry value ('%s', TCHAR *) (%s)", valueName,
               (LPCTSTR)SystemErrorText(rc));
        SetLastError((DWORD)rc);
        return FALSE;
    }
    text = read;
    return TRUE;
}

BOOL myRegSetDword(HKEY hKey, LPCTSTR valueName, DWORD value)
{
    LONG rc = RegSetValueExA(hKey, valueName, 0, REG_DWORD, (const BYTE*)&value, sizeof(value));
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "Unable to set registry value ('%s', DWORD) with %u (%s)", valueName,
               (unsigned)value, (LPCTSTR)SystemErrorText(rc));
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

BOOL myRegSetString(HKEY hKey, LPCTSTR valueName, LPCTSTR text)
{
    const CString value(text);
    // The size of a REG_SZ value is in bytes and includes the ending zero, so "abc" is written as
    // 4 bytes and the empty text as 1.
    LONG rc = RegSetValueExA(hKey, valueName, 0, REG_SZ, (const BYTE*)(LPCTSTR)value, (DWORD)value.GetLength() + 1);
    if (rc != ERROR_SUCCESS) {
        QV_LOG(Log(), LogLevelError, "Unable to set registry value ('%s', CHAR *) with '%s' (%s)", valueName,
               (LPCTSTR)value, (LPCTSTR)SystemErrorText(rc));
        SetLastError((DWORD)rc);
        return FALSE;
    }
    return TRUE;
}

// May be called early and more than once: the key is NULL afterwards, so the destructor does not
// close it a second time.
void CMonregKey::Close()
{
    if (m_key) {
        const DWORD error = GetLastError();
        monregClose(m_monitor, m_key);
        // Closing must not replace the error the caller reports.
        SetLastError(error);
        m_key = NULL;
    }
}
