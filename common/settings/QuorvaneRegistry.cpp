/*
 * Reads and writes single registry values through short-lived key objects, so no handle or cached
 * value is shared between calls. The typed readers are thin wrappers over one template, and the
 * component flags and the logon-script check are built on those readers. The flag functions are
 * generated by a macro, one pair for each component, and both halves of a pair use the same value
 * name. Reads open a key only if it exists, whereas setting or clearing a flag or the logon script
 * may create it.
 */
#include "settings/QuorvaneRegistry.h"

#include "foundation/PathUtil.h"
#include "foundation/Registry.h"
#include "logging/LogIf.h"
#include "logging/Logger.h"
#include "settings/CommonLogger.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Shared by the setter and the check below, together with the value name, so that both reach the
// same entry.
const char kWinlogonKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
const char kLogonScriptValue[] = "QuorvaneServer";

// T selects the QueryValue overload. The caller's variable is passed straight to the query, with
// no default put in first.
template <class T>
BOOL ReadRegistry(HKEY root, LPCTSTR subKey, LPCTSTR name, T& value)
{
    CRegistry registry(root, subKey, NULL, KEY_READ);
    return registry.Open(FALSE) && registry.QueryValue(name, value);
}

// The stored number comes back as it is, so a flag of 2 gives 2; test for non-zero rather than for
// 1.
int IsInstalled(LPCTSTR flag)
{
    int value = 0;
    return CQuorvaneCommon::ReadRegistryInt(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Root, flag, value) ? value : 0;
}

BOOL SetInstalled(LPCTSTR flag, int installed)
{
    CLogger* logger = CQuorvaneCommon::GetCommonLogger();
    CRegistry registry(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Root, NULL, KEY_ALL_ACCESS);
    // The key is opened or created even when the flag is to be cleared.
    if (!registry.Open(TRUE)) {
        QV_LOG(logger, LogLevelError, "Unable to open registry entry (%s)", (LPCTSTR)registry.GetLastErrorText());
        return FALSE;
    }
    if (!installed) {
        // A flag that is already absent is as cleared as it gets.
        registry.DeleteValue(flag);
        return TRUE;
    }
    if (registry.SetValue(flag, 1))
        return TRUE;
    QV_LOG(logger, LogLevelError, "Unable set registry value (%s)", (LPCTSTR)registry.GetLastErrorText());
    return FALSE;
}

} // namespace

BOOL CQuorvaneCommon::ReadRegistryString(HKEY root, LPCTSTR subKey, LPCTSTR name, CString& value)
{
    return ReadRegistry(root, subKey, name, value);
}

BOOL CQuorvaneCommon::ReadRegistryDword(HKEY root, LPCTSTR subKey, LPCTSTR name, DWORD& value)
{
    return ReadRegistry(root, subKey, name, value);
}

BOOL CQuorvaneCommon::ReadRegistryInt(HKEY root, LPCTSTR subKey, LPCTSTR name, int& value)
{
    return ReadRegistry(root, subKey, name, value);
}

BOOL CQuorvaneCommon::ReadRegistryWord(HKEY root, LPCTSTR subKey, LPCTSTR name, WORD& value)
{
    return ReadRegistry(root, subKey, name, value);
}

// The component name is both pasted and turned into text: QuorvaneD gives IsQuorvaneDInstalled,
// SetQuorvaneDInstalled and the value "QuorvaneDInstalled". Renaming a component therefore also
// changes where its flag is stored.
#define QV_COMPONENT_FLAG(component)                                                                                   \
    int CQuorvaneCommon::Is##component##Installed()                                                                    \
    {                                                                                                                  \
        return IsInstalled(#component "Installed");                                                                    \
    }                                                                                                                  \
    BOOL CQuorvaneCommon::Set##component##Installed(int installed)                                                     \
    {                                                                                                                  \
        return SetInstalled(#component "Installed", installed);                                                        \
    }

// A component added here also needs its two declarations in the header, because a qualified
// definition must match an earlier declaration.
QV_COMPONENT_FLAG(QuorvaneArchive)
QV_COMPONENT_FLAG(QuorvaneD)
QV_COMPONENT_FLAG(QuorvaneMobile)
QV_COMPONENT_FLAG(QuorvaneNull)
QV_COMPONENT_FLAG(QuorvaneS)
QV_COMPONENT_FLAG(QuorvaneThin)

BOOL CQuorvaneCommon::SetLogonScriptEntry(BOOL remove, const CString& directory)
{
    CRegistry registry(HKEY_LOCAL_MACHINE, kWinlogonKey, NULL, KEY_ALL_ACCESS);
    if (!registry.Open(TRUE))
        return FALSE;
    // Unlike the component flags, a removal passes on the result of the delete.
    if (remove)
        return registry.DeleteValue(kLogonScriptValue);
    return registry.SetValue(kLogonScriptValue, MakeFilePath(directory, "QuorvaneServer.cmd"));
}

// Only the text is tested, neither its file name nor whether the script exists.
BOOL CQuorvaneCommon::IsLogonScriptRegistered()
{
    CString script;
    return ReadRegistryString(HKEY_LOCAL_MACHINE, kWinlogonKey, kLogonScriptValue, script) && !script.IsEmpty();
}

BOOL CQuorvaneCommon::RegSetHKCUDefaultPrinterDevice(LPCTSTR printerName)
{
    CRegistry registry(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", NULL,
                       KEY_ALL_ACCESS);
    if (!registry.Open(FALSE))
        return FALSE;
    CString device;
    // "Office Laser" is stored as "Office Laser,winspool".
    device.Format("%s,winspool", printerName);
    return registry.SetValue("Device", device);
}
