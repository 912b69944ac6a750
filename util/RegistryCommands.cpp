// The commands that store and show the archive database's connection
// parameters and register the mobile server's script at the user's logon.
#include "UtilCommands.h"

#include "foundation/ErrorText.h"
#include "foundation/PathUtil.h"
#include "foundation/Registry.h"
#include "foundation/ValueEncryption.h"
#include "settings/QuorvaneRegistry.h"
#include "settings/QuorvaneSettings.h"

namespace {

const TCHAR kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const TCHAR kMobileServerValue[] = "QuorvaneMobileServer";
// A password argument of this text is read from the console instead, so that
// it stays out of the command line that other users can list.
const TCHAR kReadPasswordArgument[] = "-";

BOOL StoreEnciphered(LPCTSTR text, BOOL (*store)(const CString&))
{
    CString enciphered;
    return EncryptValue(text, enciphered) && store(enciphered);
}

} // namespace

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
    if (password == kReadPasswordArgument && !ReadSecretText("ODBC DB password: ", password)) {
        UtilLog().Error("No DB password given");
        return 1;
    }
    UtilLog().Info("Registering DB connection parameters...");
    if (!CQuorvaneCommon::SetQuorvaneArchiveInstalled(1)) {
        UtilLog().Error("Unable to register QuorvaneArchive module");
        return 1;
    }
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
    if (GetDecryptedValue(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted()) != user ||
        GetDecryptedValue(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted()) != password ||
        CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName() != alias) {
        UtilLog().Error("Registered have not been registered correctly.");
        return 1;
    }
    UtilLog().Info("DB connection parameters %s/%s@%s have been registered.", (LPCTSTR)user, "********",
                   (LPCTSTR)alias);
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
    const CString user = GetDecryptedValue(CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted());
    const CString alias = CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName();
    UtilLog().Info("DBUser     : %s", (LPCTSTR)user);
    UtilLog().Info("DBPassword : %s", "*************");
    UtilLog().Info("DBAlias    : %s", (LPCTSTR)alias);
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
    script.Format("\"%s\"", (LPCTSTR)MakeFilePath(GetModuleDirectory(), "QuorvaneMobileServer.cmd"));
    UtilLog().Info("Registering '%s' script in 'HKCU\\%s'...", (LPCTSTR)script, kRunKey);
    CRegistry key(HKEY_CURRENT_USER, kRunKey, NULL, KEY_ALL_ACCESS);
    if (!key.Open(TRUE)) {
        UtilLog().Error("Unable to open registry key '%s' (%s).", kRunKey, GetSystemErrorText(key.GetLastError()));
        return 1;
    }
    if (!key.SetValue(kMobileServerValue, script)) {
        UtilLog().Error("Unable to create registry key '%s' (%s).", kMobileServerValue,
                        GetSystemErrorText(key.GetLastError()));
        return 1;
    }
    UtilLog().Info("'%s' [%s] registered.", kMobileServerValue, (LPCTSTR)script);
    return 0;
}
