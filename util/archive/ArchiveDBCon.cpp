/*
 * Keeps the archive's tables at the schema version this program knows, and reads and frees the
 * device slots of their owners. A successful Connect has to come first, because the column types
 * in the CREATE and ALTER texts are those the base class collects while connecting. CheckSchema
 * then leads a database from nothing through version 1 to version 2, and the owner queries count
 * on the columns version 2 adds. FindOwner and GetOwnerDevices both end in QueryOwners, which
 * turns each fetched row into an owner. SIDs, names and owner numbers travel as bound parameters.
 */
#include "ArchiveDBCon.h"

#include <cstdlib>
#include <vector>

#include "ODBCStatement.h"
#include "logging/LogFactory.h"
#include "logging/LogIf.h"

using ODBC::CStatement;

const TCHAR CArchiveDBCon::kTablesPattern[] = "QUORVANEARC_%";

namespace {

CLogger& Log()
{
    // The logger is looked up once, on the first call, and the reference is kept for the rest of
    // the program.
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.ArchiveDBConnection");
    return logger;
}

const TCHAR kParamsTable[] = "QUORVANEARC_PARAMS";
const TCHAR kOwnerTable[] = "QUORVANEARC_OWNER";
const TCHAR kDocumentTable[] = "QUORVANEARC_DOCUMENT";
const TCHAR kSchemaParam[] = "SCHEMAVERS";
// Each name gets its own counter row in QUORVANEARC_OID when version 1 is created.
const LPCTSTR kOIDObjects[] = {"DOCUMENT", "SERVER", "OWNER"};
// In the order they are dropped: the documents first, the parameters last.
const LPCTSTR kDropOrder[] = {"QUORVANEARC_DOCUMENT", "QUORVANEARC_SERVER", "QUORVANEARC_OWNER", "QUORVANEARC_OID",
                              "QUORVANEARC_PARAMS"};

// A decimal text as a number, 0 when it is none.
long DecimalValue(const CString& text)
{
    // Conversion stops at the first character that is no digit, so "12 " gives 12 and an empty
    // text gives 0. Callers can't tell a stored 0 from a text without a number.
    return std::strtol(text, NULL, 10);
}

// Compares whole names without regard to case, since a database may report them in another case
// than they were created in. The exact check is also needed because "_" in kTablesPattern stands
// for any one character in an ODBC search, so the list may hold tables that are not the archive's.
BOOL HasTable(const ODBC::CTablesDesc& tables, LPCTSTR name)
{
    for (INT_PTR i = 0; i < tables.GetSize(); ++i)
        if (tables[i].m_name.CompareNoCase(name) == 0)
            return TRUE;
    return FALSE;
}

// The owner table's columns as the query reads them: a 255-character text
// and its terminator fit the text buffers.
struct TOwnerColumn {
    LPCTSTR name;
    // Size of the buffer in bytes, not characters: 512 bytes are 256 UTF-16 units, which is 255
    // and the terminator.
    SQLLEN bytes;
    LPCTSTR label;
};

// The order is a contract: it is the order of the select list, of the bound columns and of the
// fixed indexes in TOwnerRow::Read. A new column must not shift the ones Read takes by number.
const TOwnerColumn kOwnerColumns[] = {
    {"OWNERID", 40, "ownerId"},       {"OWNERNAME", 512, "ownerName"},     {"SID", 510, "SID"},
    {"LANGID", 40, "langId"},         {"CREATIONDATE", 510, "creationDate"}, {"LASTLOGIN", 510, "lastLogin"},
    {"DEVICEID0", 512, "deviceid0"}, {"DEVICEID1", 512, "deviceid1"},     {"DEVICEID2", 512, "deviceid2"},
    {"DEVICEID3", 512, "deviceid3"}, {"DEVICEID4", 512, "deviceid4"},     {"DEVICEID5", 512, "deviceid5"},
    {"DEVICEID6", 512, "deviceid6"}, {"DEVICEID7", 512, "deviceid7"},     {"DEVICEID8", 512, "deviceid8"},
    {"DEVICEID9", 512, "deviceid9"},
};
const int kOwnerColumnCount = (int)(sizeof(kOwnerColumns) / sizeof(kOwnerColumns[0]));
// Columns 0 to 5 describe the owner, and the ten device slots follow as 6 to 15, so slot 3 is
// column 9.
const int kFirstDeviceColumn = 6;

// The bound buffers of one row of the owner query.
struct TOwnerRow {
    // The driver writes into these buffers and indicators on each fetch through the addresses
    // QueryOwners binds. They must not be resized, moved or destroyed while rows are still being
    // fetched.
    std::vector<SQLWCHAR> buffers[kOwnerColumnCount];
    SQLLEN indicators[kOwnerColumnCount] = {};

    TOwnerRow()
    {
        for (int i = 0; i < kOwnerColumnCount; ++i)
            buffers[i].assign((size_t)kOwnerColumns[i].bytes / sizeof(SQLWCHAR), 0);
    }

    // The column's text of the row fetched last; NULL is empty.
    CString Take(int column) const
    {
        return indicators[column] == SQL_NULL_DATA ? CString() : ODBC::FromSqlText(buffers[column].data());
    }

    // Converts the row fetched last. It has to run before the next fetch, which overwrites the
    // same buffers.
    void Read(CArchiveOwner& owner) const
    {
        owner.OwnerId = (int)DecimalValue(Take(0));
        owner.OwnerName = Take(1);
        owner.SID = Take(2);
        const long langId = DecimalValue(Take(3));
        // The column is NULL for owners stored before version 2 added it. NULL reads as an empty
        // text and then as 0, which becomes -1, the value a new CArchiveOwner starts with.
        owner.LangId = langId == 0 ? -1 : (short)langId;
        owner.CreationDate = Take(4);
        owner.LastLogin = Take(5);
        // The owner is new: its slots are made at once and filled in place.
        owner.Devices.SetSize(CArchiveOwner::kDeviceSlots);
        for (int slot = 0; slot < CArchiveOwner::kDeviceSlots; ++slot) {
            CArchiveOwner::CDevice& device = owner.Devices[slot];
            device.ColumnName = kOwnerColumns[kFirstDeviceColumn + slot].label;
            // A NULL column gives an empty text, which ParseValue turns into a free slot.
            device.ParseValue(Take(kFirstDeviceColumn + slot));
        }
    }
};

} // namespace

CArchiveDBCon::CArchiveDBCon()
{
    Log();
}

// For a type the connection has no entry for, the result is a bracketed message in place of a
// type, so the statement built with it fails in the database.
CString CArchiveDBCon::Declare(int sqlType, int size) const
{
    return GetDataTypes().GetTypeDeclaration(sqlType, size);
}

BOOL CArchiveDBCon::ListArchiveTables(ODBC::CTablesDesc& tables)
{
    return GetTablesDescription(tables, kTablesPattern);
}

// Brings the database to the known version from whatever it finds. Without the parameter table the
// version stays 0, so the table is made, CreateVersion1 runs and the version is read back as 1,
// and UpgradeToVersion2 follows. A database at version 1 goes straight to the upgrade, and one at
// version 2 or higher is left as it is.
BOOL CArchiveDBCon::CheckSchema()
{
    Log().Info("Checking for DBMS schema...");
    QV_LOG(Log(), LogLevelInfo, "Driver infos:%s", (LPCTSTR)GetDriverInfos());
    ODBC::CTablesDesc tables;
    if (!ListArchiveTables(tables))
        return FALSE;
    DWORD version = 0;
    if (HasTable(tables, kParamsTable)) {
        if (!GetSchemaVersion(version))
            return FALSE;
    } else {
        Log().Info("New installation, creating schema...");
        Log().Info("Creating QUORVANEARC_PARAMS table...");
        CString sql;
        sql.Format("CREATE TABLE QUORVANEARC_PARAMS ( PARAMNAME %s NOT NULL, PARAMVALUE %s NOT NULL)",
                   (LPCTSTR)Declare(SQL_VARCHAR, 128), (LPCTSTR)Declare(SQL_VARCHAR, 255));
        if (!Execute(sql))
            return FALSE;
    }
    QV_LOG(Log(), LogLevelInfo, "DBMS version is %d", (int)version);
    if (version == 0) {
        // The version is read back from the table rather than assumed, so the next test works on
        // what was really stored.
        if (!CreateVersion1() || !GetSchemaVersion(version))
            return FALSE;
    }
    if (version < kSchemaVersion)
        return UpgradeToVersion2();
    QV_LOG(Log(), LogLevelInfo, "DBMS version is up to date: %d", (int)version);
    return TRUE;
}

// Creates the tables besides QUORVANEARC_PARAMS, which CheckSchema has made by then. The first
// statement that fails ends the work.
BOOL CArchiveDBCon::CreateVersion1()
{
    const CString text64 = Declare(SQL_VARCHAR, 64);
    const CString text255 = Declare(SQL_VARCHAR, 255);
    const CString integer = Declare(SQL_INTEGER);
    const CString date = Declare(SQL_DATE);
    CString sql;
    Log().Info("Creating V1 tables...");
    Log().Info("Creating QUORVANEARC_OID table...");
    sql.Format("CREATE TABLE QUORVANEARC_OID ( OBJECTNAME %s NOT NULL, NEXTOID %s NOT NULL)", (LPCTSTR)text64,
               (LPCTSTR)integer);
    if (!Execute(sql))
        return FALSE;
    Log().Info("Initializing OIDs...");
    for (LPCTSTR object : kOIDObjects) {
        // A counter is added only when the lookup finds none, so a name never gets a second row
        // here.
        if (GetNextOID(object) == -1 && !AddNextOIDObject(object))
            return FALSE;
    }
    Log().Info("Creating QUORVANEARC_DOCUMENT table...");
    sql.Format("CREATE TABLE QUORVANEARC_DOCUMENT ( DOCUMENTID %s NOT NULL, OWNERID %s NOT NULL, SERVERID %s NOT NULL, "
               "DOCUMENTNAME %s NOT NULL, PRINTERNAME %s NOT NULL, ORIGINALFILENAME %s NOT NULL, ARCHIVEFILENAME %s NOT "
               "NULL, FILESIZE %s NOT NULL, ARCHIVEDATE %s NOT NULL)",
               (LPCTSTR)integer, (LPCTSTR)integer, (LPCTSTR)integer, (LPCTSTR)text255, (LPCTSTR)text255,
               (LPCTSTR)text255, (LPCTSTR)text255, (LPCTSTR)integer, (LPCTSTR)date);
    if (!Execute(sql))
        return FALSE;
    Log().Info("Creating QUORVANEARC_SERVER table...");
    sql.Format("CREATE TABLE QUORVANEARC_SERVER ( SERVERID %s NOT NULL, SERVERNAME %s NOT NULL, CREATIONDATE %s NOT "
               "NULL)",
               (LPCTSTR)integer, (LPCTSTR)text255, (LPCTSTR)date);
    if (!Execute(sql))
        return FALSE;
    Log().Info("Creating QUORVANEARC_OWNER table...");
    sql.Format("CREATE TABLE QUORVANEARC_OWNER ( OWNERID %s NOT NULL, OWNERNAME %s NOT NULL, CREATIONDATE %s NOT NULL)",
               (LPCTSTR)integer, (LPCTSTR)text255, (LPCTSTR)date);
    if (!Execute(sql))
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "Adding param %s, value:%s...", kSchemaParam, "1");
    // The version row is written last, so version 1 is recorded only after every table and counter
    // is in place.
    return Execute("INSERT INTO QUORVANEARC_PARAMS (PARAMNAME, PARAMVALUE)  VALUES (?,?)", {kSchemaParam, "1"});
}

// Adds the page count to the documents and the SID, device, last login and language columns to the
// owners. The new columns carry no NOT NULL, so rows already stored hold NULL in them, which
// TOwnerRow reads as empty.
BOOL CArchiveDBCon::UpgradeToVersion2()
{
    // SQL Server adds a column without the word COLUMN.
    const LPCTSTR add = GetDBMSKind() == ODBC::DBMSSQLServer ? "ADD " : "ADD COLUMN";
    CString sql;
    QV_LOG(Log(), LogLevelInfo, "Upgrading schema to V%u...", (unsigned)kSchemaVersion);
    Log().Info("Initializing OIDs...");
    QV_LOG(Log(), LogLevelInfo, "Altering %s table...", kDocumentTable);
    sql.Format("ALTER TABLE %s  %s PAGECOUNT %s ", kDocumentTable, add, (LPCTSTR)Declare(SQL_INTEGER));
    if (!Execute(sql))
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "Altering %s table...", kOwnerTable);
    sql.Format("ALTER TABLE %s  %s SID %s", kOwnerTable, add, (LPCTSTR)Declare(SQL_VARCHAR, 64));
    if (!Execute(sql))
        return FALSE;
    for (unsigned slot = 0; slot < (unsigned)CArchiveOwner::kDeviceSlots; ++slot) {
        // Builds the names DEVICEID0 to DEVICEID9, the same ones kOwnerColumns lists for the
        // query.
        sql.Format("ALTER TABLE %s  %s DEVICEID%u %s", kOwnerTable, add, slot, (LPCTSTR)Declare(SQL_VARCHAR, 255));
        if (!Execute(sql))
            return FALSE;
    }
    sql.Format("ALTER TABLE %s  %s LASTLOGIN %s", kOwnerTable, add, (LPCTSTR)Declare(SQL_DATE));
    if (!Execute(sql))
        return FALSE;
    sql.Format("ALTER TABLE %s  %s LANGID %s", kOwnerTable, add, (LPCTSTR)Declare(SQL_INTEGER));
    if (!Execute(sql))
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "Updating param %s, value:%s...", kSchemaParam, "2");
    // The values follow the order of the question marks: the new version first, then the
    // parameter's name. This comes after all the ALTER statements, so the stored version stays at
    // 1 when one of them fails.
    if (!Execute("UPDATE QUORVANEARC_PARAMS set PARAMVALUE = ? where PARAMNAME = ? ", {"2", kSchemaParam}))
        return FALSE;
    DWORD version = 0;
    if (!GetSchemaVersion(version))
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "DBMS version is up to date: %d", (int)version);
    return TRUE;
}

// Drops the archive tables that exist. A table that can't be dropped is logged and the loop goes
// on with the next, so FALSE means only that the table list could not be read.
BOOL CArchiveDBCon::DropSchema()
{
    QV_LOG(Log(), LogLevelInfo, "Dropping schema (clearOnly:%u, force:%u)...", 0u, 1u);
    ODBC::CTablesDesc tables;
    if (!ListArchiveTables(tables))
        return FALSE;
    for (LPCTSTR table : kDropOrder) {
        // Tables the list doesn't hold are skipped, so a partly created schema can be dropped too.
        if (!HasTable(tables, table))
            continue;
        QV_LOG(Log(), LogLevelInfo, "Dropping table %s...", table);
        CString sql;
        sql.Format("DROP TABLE %s", table);
        if (Execute(sql))
            QV_LOG(ODBC::ConnectionLog(), LogLevelDebug, "table '%s' dropped successfully.", table);
        else
            QV_LOG(ODBC::ConnectionLog(), LogLevelError, "unable to drop table '%s' (%s).", table,
                   (LPCTSTR)GetLastErrorText());
    }
    return TRUE;
}

BOOL CArchiveDBCon::GetSchemaVersion(DWORD& version)
{
    CString value;
    if (!GetParamValue(value)) {
        QV_LOG(Log(), LogLevelWarn, "unable to get param '%s' (%s)", kSchemaParam, (LPCTSTR)GetLastErrorText());
        return FALSE;
    }
    const long number = DecimalValue(value);
    // A stored value that is zero, negative or no number counts as version 0, which CheckSchema
    // takes as a schema still to be created.
    version = number > 0 ? (DWORD)number : 0;
    return TRUE;
}

BOOL CArchiveDBCon::GetParamValue(CString& value)
{
    QV_LOG(Log(), LogLevelDebug, "Getting param value for '%s'...", kSchemaParam);
    CStatement statement(GetConnectionHandle());
    // 2048 bytes hold 1023 UTF-16 units and the terminator; the size handed to the binding is in
    // bytes.
    SQLWCHAR buffer[2048 / sizeof(SQLWCHAR)] = {};
    SQLLEN indicator = 0;
    CString text;
    if (!statement.BindTextColumn(1, buffer, sizeof(buffer), &indicator)) {
        text.Format("binding error: %s", (LPCTSTR)statement.GetErrorText());
        SetLastErrorText(text);
        return FALSE;
    }
    if (!statement.BindTextParameter(1, kSchemaParam) ||
        !statement.ExecDirect("select PARAMVALUE from QUORVANEARC_PARAMS where PARAMNAME = ?")) {
        text.Format("query error: %s", (LPCTSTR)statement.GetErrorText());
        SetLastErrorText(text);
        return FALSE;
    }
    QV_LOG(Log(), LogLevelDebug, "Fetching value...");
    const SQLRETURN fetched = statement.Fetch();
    // No row for the parameter is a failure, unlike a row whose value is NULL, which succeeds with
    // an empty text.
    if (fetched == SQL_NO_DATA) {
        SetLastErrorText("fetch : No more datas");
        return FALSE;
    }
    if (fetched != SQL_SUCCESS) {
        text.Format("fetch error: %s", (LPCTSTR)statement.GetDiagnostic());
        SetLastErrorText(text);
        return FALSE;
    }
    value = indicator == SQL_NULL_DATA ? CString() : ODBC::FromSqlText(buffer);
    return TRUE;
}

// Reads the stored counter without advancing it. The result is also -1 when the query or the fetch
// fails, so -1 alone doesn't prove that the row is missing.
int CArchiveDBCon::GetNextOID(LPCTSTR objectName)
{
    QV_LOG(Log(), LogLevelTrace, "Getting next OID for object:%s...", objectName);
    CStatement statement(GetConnectionHandle());
    // A failed execution shows in the fetch.
    if (statement.BindTextParameter(1, objectName))
        statement.ExecDirect("select NEXTOID from QUORVANEARC_OID where objectname = ?");
    SQLWCHAR buffer[32 / sizeof(SQLWCHAR)] = {};
    statement.BindTextColumn(1, buffer, sizeof(buffer), NULL);
    QV_LOG(Log(), LogLevelTrace, "Fetching...");
    const SQLRETURN fetched = statement.Fetch();
    int result = -1;
    if (ODBC::Succeeded(fetched)) {
        const CString text = ODBC::FromSqlText(buffer);
        QV_LOG(Log(), LogLevelTrace, "NextOID:%s", (LPCTSTR)text);
        result = (int)DecimalValue(text);
    }
    statement.Close();
    return result;
}

// The new counter starts at 1. No check for an existing row is made here; CreateVersion1 asks
// GetNextOID first.
BOOL CArchiveDBCon::AddNextOIDObject(LPCTSTR objectName)
{
    QV_LOG(Log(), LogLevelInfo, "Adding new NextOID object '%s'...", objectName);
    CStatement statement(GetConnectionHandle());
    if (!statement.BindTextParameter(1, objectName) ||
        !statement.ExecDirect("insert into QUORVANEARC_OID (OBJECTNAME, NEXTOID) values(?, 1)"))
        return FALSE;
    QV_LOG(Log(), LogLevelInfo, "NextOID object '%s' successfully added.", objectName);
    statement.Close();
    return TRUE;
}

// Builds the query from the conditions given: a SID alone yields "where SID = ?", both yield
// "where SID = ? and OWNERNAME = ?", and neither selects all owners. Finding nobody is a success:
// the list stays as it was and errorText holds a note.
BOOL CArchiveDBCon::QueryOwners(CArchiveOwners& owners, LPCTSTR sid, LPCTSTR ownerName, CString& errorText)
{
    CStatement statement(GetConnectionHandle());
    CString sql = "select ";
    for (int i = 0; i < kOwnerColumnCount; ++i)
        sql.AppendFormat("%s%s", i ? ", " : "", kOwnerColumns[i].name);
    sql += " from QUORVANEARC_OWNER";
    const BOOL bySid = sid && *sid;
    const BOOL byName = ownerName && *ownerName;
    // Counts the parameters bound so far, so the name is number 1 when it stands alone and number
    // 2 after a SID.
    SQLUSMALLINT parameter = 0;
    BOOL bound = TRUE;
    if (bySid) {
        sql += " where SID = ?";
        bound = statement.BindTextParameter(++parameter, sid);
    }
    if (byName) {
        sql += bySid ? " and OWNERNAME = ?" : " where OWNERNAME = ?";
        bound = bound && statement.BindTextParameter(++parameter, ownerName);
    }
    if (!bound || !statement.ExecDirect(sql)) {
        errorText.Format("Error occured while checking registered DeviceId for {%s} (%s)",
                         byName ? ownerName : bySid ? sid : "", (LPCTSTR)statement.GetErrorText());
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    TOwnerRow row;
    for (int i = 0; i < kOwnerColumnCount; ++i) {
        // ODBC numbers columns from 1, while the tables here start at 0.
        if (!statement.BindTextColumn((SQLUSMALLINT)(i + 1), row.buffers[i].data(), kOwnerColumns[i].bytes,
                                      &row.indicators[i])) {
            CString text;
            text.Format("binding error on '%s': %s", kOwnerColumns[i].label, (LPCTSTR)statement.GetErrorText());
            SetLastErrorText(text);
            QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)text);
            return FALSE;
        }
    }
    QV_LOG(Log(), LogLevelDebug, "Fetching value...");
    SQLRETURN fetched = statement.Fetch();
    if (fetched == SQL_NO_DATA) {
        errorText = "fetch : No more datas";
        return TRUE;
    }
    if (fetched != SQL_SUCCESS) {
        errorText.Format("fetch error on [%s] %s", (LPCTSTR)sql, (LPCTSTR)statement.GetDiagnostic());
        QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)errorText);
        return FALSE;
    }
    for (;;) {
        // Read in place: an owner is ten devices of four texts.
        owners.SetSize(owners.GetSize() + 1);
        // The reference is taken after the list has grown, since growing may move the elements. It
        // is good only until the next SetSize.
        CArchiveOwner& owner = owners[owners.GetUpperBound()];
        row.Read(owner);
        QV_LOG(Log(), LogLevelDebug, " Fetching deviceIds for SID '%s'", (LPCTSTR)owner.SID);
        fetched = statement.Fetch();
        if (fetched == SQL_NO_DATA)
            return TRUE;
        // Owners read before a failing fetch stay in the list although the result is FALSE.
        if (fetched != SQL_SUCCESS) {
            errorText.Format("SQLFetch error on [%s] %s", (LPCTSTR)sql, (LPCTSTR)statement.GetDiagnostic());
            QV_LOG(Log(), LogLevelError, "%s", (LPCTSTR)errorText);
            return FALSE;
        }
    }
}

// Reads all the matches and copies the first. The query sets no order, so with several matches the
// database decides which one that is.
BOOL CArchiveDBCon::FindOwner(CArchiveOwner& owner, LPCTSTR sid, LPCTSTR ownerName, CString& errorText)
{
    if (!sid && !ownerName) {
        errorText = "Mandatory SID or Ownername not provided";
        return FALSE;
    }
    CArchiveOwners owners;
    if (!QueryOwners(owners, sid, ownerName, errorText))
        return FALSE;
    if (owners.IsEmpty()) {
        CString filter;
        if (sid)
            filter.AppendFormat("SID:%s", sid);
        if (ownerName)
            filter.AppendFormat("UserName:%s", ownerName);
        errorText.Format("No any user found matching '%s'", (LPCTSTR)filter);
        return FALSE;
    }
    owner = owners[0];
    return TRUE;
}

BOOL CArchiveDBCon::GetOwnerDevices(LPCTSTR sid, CArchiveOwner::CDevices& devices, short& langId)
{
    CArchiveOwner owner;
    CString errorText;
    if (!FindOwner(owner, sid, NULL, errorText)) {
        SetLastErrorText(errorText);
        return FALSE;
    }
    // The slots are copied because the local owner ends with this call.
    devices.Copy(owner.Devices);
    langId = owner.LangId;
    return TRUE;
}

BOOL CArchiveDBCon::ClearOwnerDevice(int ownerId, DWORD deviceIndex, CString& errorText)
{
    // The index names a column: only the ten slots are columns.
    if (deviceIndex >= (DWORD)CArchiveOwner::kDeviceSlots) {
        errorText.Format("Device index %u out of range (0 to %d)", (unsigned)deviceIndex,
                         CArchiveOwner::kDeviceSlots - 1);
        return FALSE;
    }
    CStatement statement(GetConnectionHandle());
    CString sql;
    // A column name can't be a bound parameter, so the checked index is formatted into the text:
    // index 3 gives DEVICEID3. The NULL stored there reads back as a free slot.
    sql.Format("update %s set DEVICEID%u=NULL where OWNERID=?", kOwnerTable, (unsigned)deviceIndex);
    if (!statement.BindIntegerParameter(1, ownerId) || !statement.ExecDirect(sql)) {
        errorText = statement.GetErrorText();
        return FALSE;
    }
    return TRUE;
}
