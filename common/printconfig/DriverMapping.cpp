/*
 * Loads and stores the driver mapping as the values of one registry key. Reading walks the values
 * by index until the registry has no more or the entry limit is reached. Writing first deletes
 * every value and then sets the list's entries, so no former name survives. A failure returns at
 * once through Fail and leaves the list or the key as the steps before it made them.
 */
#include "DriverMapping.h"

#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "settings/CommonLogger.h"
#include "logging/LogIf.h"

namespace {

// Bytes of a value's name and of its data, the terminating zero included.
const DWORD kMaxNameSize = 1024;
const DWORD kMaxDataSize = 1024;

BOOL Fail(CString& errorText)
{
    QV_LOG(CQuorvaneCommon::GetCommonLogger(), LogLevelError, "%s", (LPCTSTR)errorText);
    return FALSE;
}

} // namespace

BOOL CQuorvaneCommon::ReadDriverMapping(CArray<TDriverMapping>& mapping, CString& errorText)
{
    mapping.RemoveAll();
    CRegistry key(HKEY_LOCAL_MACHINE, DriverMappingKeyPath, NULL, KEY_READ);
    // Opened without creating it, so a missing key shows up as ERROR_FILE_NOT_FOUND.
    if (!key.Open(FALSE)) {
        if (key.GetLastError() == ERROR_FILE_NOT_FOUND)
            return TRUE;
        errorText.Format("Unable to open reg key '%s' (%s)", DriverMappingKeyPath, (LPCTSTR)key.GetLastErrorText());
        return Fail(errorText);
    }
    for (DWORD index = 0; index < DriverMappingMaxEntries; ++index) {
        TCHAR name[kMaxNameSize] = {};
        BYTE data[kMaxDataSize] = {};
        DWORD type = 0;
        // Capacity on the way in, bytes stored on the way out; set anew on each pass so that a
        // short value does not shrink the room for the next.
        DWORD dataSize = sizeof data;
        LONG error = ERROR_SUCCESS;
        if (!key.EnumValue(index, name, kMaxNameSize, &type, data, &dataSize, &error)) {
            if (error == ERROR_NO_MORE_ITEMS)
                return TRUE;
            errorText.Format("Unable to EnumValue '%u' for '%s' (%s)", index, DriverMappingKeyPath,
                             GetSystemErrorText((DWORD)error));
            return Fail(errorText);
        }
        TDriverMapping entry;
        entry.Name = name;
        // Data without its terminating zero stops at its size.
        DWORD length = 0;
        // "abc" stored with its zero has size 4, without it size 3; both give length 3.
        while (length < dataSize && data[length] != 0)
            ++length;
        entry.Value = CString(reinterpret_cast<const char*>(data), (int)length);
        mapping.Add(entry);
    }
    // Reached only when the limit ended the loop, which is not an error.
    return TRUE;
}

BOOL CQuorvaneCommon::WriteDriverMapping(const CArray<TDriverMapping>& mapping, CString& errorText)
{
    CRegistry key(HKEY_LOCAL_MACHINE, DriverMappingKeyPath, NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        errorText.Format("Unable to open reg key '%s' (%s)", DriverMappingKeyPath, (LPCTSTR)key.GetLastErrorText());
        return Fail(errorText);
    }
    // Always the first value: each deletion moves the next one down.
    for (;;) {
        TCHAR name[kMaxNameSize] = {};
        LONG error = ERROR_SUCCESS;
        if (!key.EnumValue(0, name, kMaxNameSize, NULL, NULL, NULL, &error)) {
            if (error == ERROR_NO_MORE_ITEMS)
                break;
            errorText.Format("Unable to delete all values in '%s' (%s)", DriverMappingKeyPath,
                             GetSystemErrorText((DWORD)error));
            return Fail(errorText);
        }
        // A failed deletion has to end the loop: index 0 would deliver the same value again
        // without end.
        if (!key.DeleteValue(name)) {
            errorText.Format("Unable to delete all values in '%s' (%s)", DriverMappingKeyPath,
                             (LPCTSTR)key.GetLastErrorText());
            return Fail(errorText);
        }
    }
    // Value names are unique within a key, ignoring case, so of two entries with one name the
    // later one's data remains.
    for (INT_PTR i = 0; i < mapping.GetSize(); ++i) {
        if (!key.SetValue(mapping[i].Name, mapping[i].Value)) {
            errorText.Format("Unable to set registry value in  '%s' (%s)", DriverMappingKeyPath,
                             (LPCTSTR)key.GetLastErrorText());
            return Fail(errorText);
        }
    }
    return TRUE;
}
