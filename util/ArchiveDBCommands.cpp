// The commands that check, create, upgrade and drop the archive database's
// schema.
#include <cctype>

#include "ArchiveDBAccess.h"
#include "UtilCommands.h"
#include "platform/win32/Conio.h"

namespace {

void AddOptions(CCommandLineParser& parser)
{
    AddArchiveDBOptions(parser);
    AddVerboseOption(parser);
}

BOOL Connect(CArchiveDBCon& db, const TArchiveDBAccess& access)
{
    UtilLog().Info("Connecting to DB %s@%s...", (LPCTSTR)access.user, (LPCTSTR)access.dataSource);
    return ConnectArchiveDB(db, access);
}

// Waits for one key; TRUE for Y in either case.
BOOL AnsweredYes()
{
    ShowWaitingLines();
    return std::toupper(_getch()) == 'Y';
}

BOOL UpdateSchema(CArchiveDBCon& db)
{
    if (db.CheckSchema())
        return TRUE;
    UtilLog().Error("Error while updating DB schema (%s)", (LPCTSTR)db.GetLastErrorText());
    return FALSE;
}

} // namespace

int CmdCheckDBConsistency(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddOptions(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    TArchiveDBAccess access;
    if (!TakeArchiveDBAccess(parser, access))
        return 1;

    UtilLog().Info("Checking for DB consistency...");
    CArchiveDBCon db;
    if (!Connect(db, access))
        return 1;
    ODBC::CTablesDesc tables;
    if (db.GetTablesDescription(tables, CArchiveDBCon::kTablesPattern) && tables.GetSize() > 0) {
        DWORD version = 0;
        if (!db.GetSchemaVersion(version))
            return 1;
        UtilLog().Info("Schema version: %u", (unsigned)version);
        if (version > CArchiveDBCon::kSchemaVersion) {
            UtilLog().Error("DB version error %u > %u", (unsigned)version, (unsigned)CArchiveDBCon::kSchemaVersion);
            return 1;
        }
        if (version < CArchiveDBCon::kSchemaVersion) {
            UtilLog().Warn("WARNING : QuorvaneArchive DB schema will be updated from V%u to V%u. Are you sure (y/N) ?",
                           (unsigned)version, (unsigned)CArchiveDBCon::kSchemaVersion);
            if (!AnsweredYes())
                return 0;
            if (!UpdateSchema(db))
                return 1;
        }
        UtilLog().Info("Schema version is up to date: %d", (int)CArchiveDBCon::kSchemaVersion);
        db.Disconnect();
        return 0;
    }
    UtilLog().Info("This database is not initialized with QuorvaneArchive. Do you want to initialize it (y/N) ?");
    if (!AnsweredYes())
        return 0;
    if (!UpdateSchema(db))
        return 1;
    db.Disconnect();
    return 0;
}

int CmdDropDB(int count, LPCTSTR* arguments, const CCommand& command)
{
    CCommandLineParser parser;
    AddOptions(parser);
    int result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return result;
    TArchiveDBAccess access;
    if (!TakeArchiveDBAccess(parser, access))
        return 1;

    UtilLog().Info("Droping DB...");
    CArchiveDBCon db;
    if (!Connect(db, access))
        return 1;
    UtilLog().LogWarn("WARNING : All QuorvaneArchive DB tables will be dropped. Are you sure (y/N) ?");
    if (!AnsweredYes())
        return 0;
    if (!db.DropSchema()) {
        UtilLog().Error("Unable to drop schema '%s@%s' (%s)", (LPCTSTR)access.user, (LPCTSTR)access.dataSource,
                        (LPCTSTR)db.GetLastErrorText());
        return 1;
    }
    UtilLog().Info("All QuorvaneArchive DB tables have been dropped succesfully.");
    db.Disconnect();
    return 0;
}
