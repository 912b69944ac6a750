#include "ArchiveDBAccess.h"

#include "settings/QuorvaneSettings.h"

namespace {

// The option's value as typed, else the stored setting deciphered.
CString TakeSecretValue(const CCommandLineParser& parser, LPCTSTR option, CString (*read)())
{
    return IsOptionSet(parser, option) ? parser.GetOptionValue(option) : GetDecryptedValue(read());
}

} // namespace

void AddArchiveDBOptions(CCommandLineParser& parser)
{
    parser.AddOption("dbuser", "ODBC DB user", TRUE, FALSE);
    parser.AddOption("dbpassword", "ODBC DB password", TRUE, FALSE);
    parser.AddOption("dbalias", "ODBC DB alias", TRUE, FALSE);
}

void TakeArchiveDBAccess(const CCommandLineParser& parser, TArchiveDBAccess& access)
{
    access.user = TakeSecretValue(parser, "dbuser", CQuorvaneCommon::RegGetHKLMQuorvaneArcDBUserCrypted);
    access.password = TakeSecretValue(parser, "dbpassword", CQuorvaneCommon::RegGetHKLMQuorvaneArcDBPwdCrypted);
    access.dataSource = IsOptionSet(parser, "dbalias") ? parser.GetOptionValue("dbalias")
                                                       : CQuorvaneCommon::RegGetHKLMQuorvaneArcDBName();
}

BOOL ConnectArchiveDB(CArchiveDBCon& db, const TArchiveDBAccess& access)
{
    if (!db.Connect(access.dataSource, access.user, access.password)) {
        UtilLog().Error("Unable to connect to odbc resource '%s@%s' (%s)", (LPCTSTR)access.user,
                        (LPCTSTR)access.dataSource, (LPCTSTR)db.GetLastErrorText());
        return FALSE;
    }
    UtilLog().Info("Connected at %s@%s.", (LPCTSTR)access.user, (LPCTSTR)access.dataSource);
    UtilLog().Info("Driver infos: %s", (LPCTSTR)db.GetDriverInfos());
    UtilLog().Info("Current database: %s", (LPCTSTR)db.GetInfoString(SQL_DATABASE_NAME));
    return TRUE;
}
