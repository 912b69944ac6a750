// The commands that store and show the archive database's connection
// parameters and register the mobile server's script at the user's logon.
// The parameters' key is readable by administrators and the system alone:
// the enciphered account is only as safe as the key that holds it, since
// the cipher's key is built into every copy of the product.
#include "ArchiveDBAccess.h"
#include "UtilCommands.h"

#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "foundation/Registry.h"
#include "foundation/SecurityDescriptor.h"
#include "foundation/ValueEncryption.h"
#include "logging/LogIf.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Relative to HKEY_CURRENT_USER, so what is stored here starts at the logon of the one account
// that ran the command, not of everybody on the machine.
const TCHAR kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const TCHAR kMobileServerValue[] = "QuorvaneMobileServer";
// A password argument of this text is read from the console instead, so that
// it stays out of the command line that other users can list.
const TCHAR kReadPasswordArgument[] = "-";

// The well-known SID of the LocalSystem account. It is the same on every machine, while the
// account's display name changes with the language of Windows.
const TCHAR kSystemSid[] = "S-1-5-18";

// Full control for BUILTIN\Administrators and NT AUTHORITY\SYSTEM, nothing
// inherited, set before any parameter is written into the key.
BOOL ProtectArchiveKey()
{
    // KEY_ALL_ACCESS includes the right to change the key's access list, which RegSetKeySecurity
    // needs on this handle further down.
    CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Archive, NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open registry key '%s' (%s).", QV_SETTINGS_KEY_Archive,
               GetSystemErrorText(key.GetLastError()));
        return FALSE;
    }
    CSecurityDescriptor descriptor;
    // The new list replaces the old one as a whole, so both entries must be in it: an account left
    // out here loses its access to the key. If either entry fails, the key keeps the security it
    // had.
    if (!descriptor.AddAccessAllowedAceForAdministrators(KEY_ALL_ACCESS) ||
        !descriptor.AddAccessAllowedAceForTextualSid(kSystemSid, KEY_ALL_ACCESS)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to build the security of registry key '%s' (%s).",
               QV_SETTINGS_KEY_Archive, GetSystemErrorText(GetLastError()));
        return FALSE;
    }
    // Only the access list is replaced; owner and group stay as they are. The PROTECTED flag cuts
    // off entries inherited from the parent key, which would otherwise still let other users read.
    // The call returns its error code directly, so the log takes result rather than
    // GetLastError().
    const LONG result = RegSetKeySecurity(key.GetKey(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                          descriptor.GetDescriptor());
    if (result != ERROR_SUCCESS) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to protect registry key '%s' (%s).", QV_SETTINGS_KEY_Archive,
               GetSystemErrorText(result));
        return FALSE;
    }
    return TRUE;
}

// Enciphers the text, then hands it to the registry setter given as store, so that user and
// password take the same path. If the encryption fails the setter is not called and no plain text
// reaches the registry. FALSE stands for a failure of either step.
BOOL StoreEnciphered(LPCTSTR text, BOOL (*store)(const CString&))
{
    CString enciphered;
    return EncryptValue(text, enciphered) && store(enciphered);
}

} // namespace

// Checks the arguments, protects the key, stores user, password and alias one after the other, and
// reads all three back before it reports success. Each failing step logs its own message and ends
// with 1; values written before it stay in the registry.
int RegisterQuorvaneArchiveDBParameters(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    parser.AddParameter("dbuser", "ODBC DB user");
    parser.AddParameter("dbpassword", "ODBC DB password", TRUE);
    parser.AddParameter("dbalias", "ODBC DB alias");
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    const CString user = parser.GetParameterValue("dbuser");
    CString password = parser.GetParameterValue("dbpassword");
    const CString alias = parser.GetParameterValue("dbalias");
    // A password other than "-" is taken as typed and the console is not touched. For "-" the text
    // read replaces it in the same variable, and a failed read ends the command before anything is
    // written.
    if (password == kReadPasswordArgument && !ReadSecretText("ODBC DB password: ", password)) {
        UtilLog().Error("No DB password given");
        return 1;
    }
    UtilLog().Info("Registering DB connection parameters...");
    if (!CQuorvaneCommon::SetQuorvaneArchiveInstalled(1)) {
        UtilLog().Error("Unable to register QuorvaneArchive module");
        return 1;
    }
    // Must stay ahead of the first StoreEnciphered call, or the account would lie for a moment
    // under whatever access the key had before.
    if (!ProtectArchiveKey())
        return 1;
    if (!StoreEnciphered(user, CQuorvaneCommon::RegSetHKLMQuorvaneArcDBUserCrypted)) {
        UtilLog().Error("Unable to set DB user in registry");
        return 1;
    }
    if (!StoreEnciphered(password, CQuorvaneCommon::RegSetHKLMQuorvaneArcDBPwdCrypted)) {
        UtilLog().Error("Unable to set DB password in registry");
        return 1;
    }
    if (!CQuorvaneCommon::RegSetHKLMQuorvaneArcDBName(alias)) {
        UtilLog().Error("Unable to set DB name in registry");
        return 1;
    }
    // Reads the values back from the registry and deciphers them, so a value that was stored but
    // does not come back as typed is caught here and not at the first database connection. The
    // comparison is case-sensitive.
    if (GetDecryptedValue(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted()) != user ||
        GetDecryptedValue(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted()) != password ||
        CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName() != alias) {
        UtilLog().Error("Registered have not been registered correctly.");
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "DB connection parameters %s/%s@%s have been registered.", (LPCTSTR)user,
           "********", (LPCTSTR)alias);
    return 0;
}

int DisplayQuorvaneArchiveDBParameters(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    UtilLog().Info("Displaying DB connection parameters...");
    // Ends the command with 1 before any value is read or shown.
    if (!ArchiveSettingsReadable())
        return 1;
    const CString user = GetDecryptedValue(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted());
    const CString alias = CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName();
    QV_LOG(UtilLog(), LogLevelInfo, "DBUser     : %s", (LPCTSTR)user);
    // The stored password is neither read nor deciphered by this command; the asterisks are a
    // constant.
    QV_LOG(UtilLog(), LogLevelInfo, "DBPassword : %s", "*************");
    QV_LOG(UtilLog(), LogLevelInfo, "DBAlias    : %s", (LPCTSTR)alias);
    return 0;
}

int RegisterQuorvaneMobileServerRun(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddVerboseOption(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;

    CString script;
    // The quotes are part of the stored value. Without them a path such as C:\Program
    // Files\App\QuorvaneMobileServer.cmd could be cut at its first blank when Windows starts it at
    // logon.
    script.Format("\"%s\"", (LPCTSTR)MakeFilePath(GetModuleDirectory(), "QuorvaneMobileServer.cmd"));
    QV_LOG(UtilLog(), LogLevelInfo, "Registering '%s' script in 'HKCU\\%s'...", (LPCTSTR)script, kRunKey);
    CRegistry key(HKEY_CURRENT_USER, kRunKey, NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to open registry key '%s' (%s).", kRunKey,
               GetSystemErrorText(key.GetLastError()));
        return 1;
    }
    // A key holds one value per name, so running the command again replaces the earlier path
    // instead of adding a second start of the script.
    if (!key.SetValue(kMobileServerValue, script)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to create registry key '%s' (%s).", kMobileServerValue,
               GetSystemErrorText(key.GetLastError()));
        return 1;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "'%s' [%s] registered.", kMobileServerValue, (LPCTSTR)script);
    return 0;
}
