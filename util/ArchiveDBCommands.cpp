// The commands that check, create, upgrade and drop the archive database's
// schema.
#include <cctype>

#include "ArchiveDBAccess.h"
#include "UtilCommands.h"
#include "logging/LogIf.h"
#include "platform/win32/Conio.h"

namespace {

// The command's options parsed, its start logged and the database
// connected; FALSE with the command's result set when it ends there.
BOOL OpenDatabase(int count, LPCTSTR* arguments, const CCommand& command, LPCTSTR startText,
                  TArchiveDBAccess& access, CArchiveDBCon& db, int& result)
{
    // The callers return result as the exit code whenever this gives FALSE, so it has to hold the
    // right value at each exit. BeginCommand sets it when the command ends there.
    CCommandLineParser parser;
    AddArchiveDBOptions(parser);
    AddVerboseOption(parser);
    result = 0;
    if (!BeginCommand(parser, count, arguments, command, result))
        return FALSE;
    // 1 is stored before the two steps that can still fail, so that each of them can simply return
    // FALSE. It goes back to 0 only after the connection is made.
    result = 1;
    if (!TakeArchiveDBAccess(parser, access))
        return FALSE;
    QV_LOG(UtilLog(), LogLevelInfo, "%s", startText);
    QV_LOG(UtilLog(), LogLevelInfo, "Connecting to DB %s@%s...", (LPCTSTR)access.user, (LPCTSTR)access.dataSource);
    if (!ConnectArchiveDB(db, access))
        return FALSE;
    result = 0;
    return TRUE;
}

// Waits for one key; TRUE for Y in either case.
BOOL AnsweredYes()
{
    // Has to come before _getch, which blocks until a key is pressed. The key needs no Enter and
    // is not echoed. Anything but y or Y counts as no: Enter does, and so does an arrow or
    // function key, whose first code is 0 or 0xE0.
    ShowWaitingLines();
    return std::toupper(_getch()) == 'Y';
}

// Serves both the creation of a schema in an empty database and the upgrade of an older one: the
// two cases differ only in the question asked before. CheckSchema does the work, and the failure
// is logged here so that callers only return 1.
BOOL UpdateSchema(CArchiveDBCon& db)
{
    if (db.CheckSchema())
        return TRUE;
    QV_LOG(UtilLog(), LogLevelError, "Error while updating DB schema (%s)", (LPCTSTR)db.GetLastErrorText());
    return FALSE;
}

} // namespace

// Connects, then decides by what the database holds. With tables that match the pattern, the
// stored version is compared with kSchemaVersion: a higher one is refused with 1, a lower one is
// upgraded after a yes, an equal one is just reported. Otherwise the user is asked whether to
// create the schema. Answering no is not a failure and returns 0.
int CmdCheckDBConsistency(int count, LPCTSTR* arguments, const CCommand& command)
{
    TArchiveDBAccess access;
    CArchiveDBCon db;
    int result = 0;
    if (!OpenDatabase(count, arguments, command, "Checking for DB consistency...", access, db, result))
        return result;
    ODBC::CTablesDesc tables;
    if (db.GetTablesDescription(tables, CArchiveDBCon::kTablesPattern) && tables.GetSize() > 0) {
        DWORD version = 0;
        if (!db.GetSchemaVersion(version))
            return 1;
        QV_LOG(UtilLog(), LogLevelInfo, "Schema version: %u", (unsigned)version);
        // A schema newer than this program knows is refused before any question is asked, so
        // CheckSchema never runs on it.
        if (version > CArchiveDBCon::kSchemaVersion) {
            QV_LOG(UtilLog(), LogLevelError, "DB version error %u > %u", (unsigned)version,
                   (unsigned)CArchiveDBCon::kSchemaVersion);
            return 1;
        }
        if (version < CArchiveDBCon::kSchemaVersion) {
            QV_LOG(UtilLog(), LogLevelWarn,
                   "WARNING : QuorvaneArchive DB schema will be updated from V%u to V%u. Are you sure (y/N) ?",
                   (unsigned)version, (unsigned)CArchiveDBCon::kSchemaVersion);
            if (!AnsweredYes())
                return 0;
            if (!UpdateSchema(db))
                return 1;
        }
        QV_LOG(UtilLog(), LogLevelInfo, "Schema version is up to date: %d", (int)CArchiveDBCon::kSchemaVersion);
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

// The question comes only after the connection has succeeded, and nothing is dropped before a yes.
// A no ends with 0, so the dispatcher reports the command as executed.
int CmdDropDB(int count, LPCTSTR* arguments, const CCommand& command)
{
    TArchiveDBAccess access;
    CArchiveDBCon db;
    int result = 0;
    if (!OpenDatabase(count, arguments, command, "Droping DB...", access, db, result))
        return result;
    UtilLog().LogWarn("WARNING : All QuorvaneArchive DB tables will be dropped. Are you sure (y/N) ?");
    if (!AnsweredYes())
        return 0;
    if (!db.DropSchema()) {
        QV_LOG(UtilLog(), LogLevelError, "Unable to drop schema '%s@%s' (%s)", (LPCTSTR)access.user,
               (LPCTSTR)access.dataSource, (LPCTSTR)db.GetLastErrorText());
        return 1;
    }
    UtilLog().Info("All QuorvaneArchive DB tables have been dropped succesfully.");
    db.Disconnect();
    return 0;
}
