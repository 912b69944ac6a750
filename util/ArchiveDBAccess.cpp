/*
 * Works out which account and data source a command uses for the archive database, and connects
 * with them. A command declares the options first, has the parser read its line, fills a
 * TArchiveDBAccess from it and hands that to ConnectArchiveDB. Each value is chosen separately, so
 * a typed user can go with a stored password. Failures are logged here and returned as FALSE.
 */
#include "ArchiveDBAccess.h"

#include "foundation/ErrorText.h"
#include "foundation/Registry.h"
#include "logging/LogIf.h"
#include "settings/QuorvaneSettings.h"

namespace {

// The option's value as typed, else the stored setting deciphered.
CString TakeSecretValue(const CCommandLineParser& parser, LPCTSTR option, CString (*read)())
{
    // Only the stored form is deciphered; a typed value is taken as it stands, and the setting is
    // then not read.
    return IsOptionSet(parser, option) ? parser.GetOptionValue(option) : GetDecryptedValue(read());
}

} // namespace

void AddArchiveDBOptions(CCommandLineParser& parser)
{
    parser.AddOption("dbuser", "ODBC DB user", TRUE, FALSE);
    CProgramOption password("dbpassword", "ODBC DB password", TRUE, FALSE);
    // Set before AddOption is given the option, which is why the password is built separately.
    password.m_secret = TRUE;
    parser.AddOption(password);
    parser.AddOption("dbalias", "ODBC DB alias", TRUE, FALSE);
}

BOOL ArchiveSettingsReadable()
{
    CRegistry key(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY_Archive, NULL, KEY_READ);
    // Only a refusal counts as unreadable. With a missing key the getters' defaults are the right
    // answer, so that gives TRUE.
    if (key.Open() || key.GetLastError() != ERROR_ACCESS_DENIED)
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Unable to read registry key '%s' (%s).", QV_SETTINGS_KEY_Archive,
           GetSystemErrorText(key.GetLastError()));
    return FALSE;
}

BOOL TakeArchiveDBAccess(const CCommandLineParser& parser, TArchiveDBAccess& access)
{
    // With all three options typed the key is not tried, so an account without access to it can
    // still connect. On FALSE the caller's record is untouched.
    const BOOL allGiven = IsOptionSet(parser, "dbuser") && IsOptionSet(parser, "dbpassword") &&
                          IsOptionSet(parser, "dbalias");
    if (!allGiven && !ArchiveSettingsReadable())
        return FALSE;
    access.user = TakeSecretValue(parser, "dbuser", CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted);
    access.password = TakeSecretValue(parser, "dbpassword", CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted);
    access.dataSource = IsOptionSet(parser, "dbalias") ? parser.GetOptionValue("dbalias")
                                                       : CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName();
    return TRUE;
}

BOOL ConnectArchiveDB(CArchiveDBCon& db, const TArchiveDBAccess& access)
{
    if (!db.Connect(access.dataSource, access.user, access.password)) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to connect to odbc resource '%s@%s' (%s)", (LPCTSTR)access.user,
               (LPCTSTR)access.dataSource, (LPCTSTR)db.GetLastErrorText());
        return FALSE;
    }
    QV_LOG(UtilLog(), LogLevelInfo, "Connected at %s@%s.", (LPCTSTR)access.user, (LPCTSTR)access.dataSource);
    QV_LOG(UtilLog(), LogLevelInfo, "Driver infos: %s", (LPCTSTR)db.GetDriverInfos());
    QV_LOG(UtilLog(), LogLevelInfo, "Current database: %s", (LPCTSTR)db.GetInfoString(SQL_DATABASE_NAME));
    return TRUE;
}
