/*
 * Opens an ODBC connection, finds out which database system answers and works out how that system
 * spells the column types the program needs. Connect runs the whole chain: handles, login, then
 * PostConnect, which sets the system's kind and has BuildDataTypes fill the type list.
 * GetTypeDeclaration later serves that list to the code that writes CREATE and ALTER statements.
 * Most failing calls leave their reason in m_lastError. The handles live until the destructor,
 * which gives them back in the reverse order of their making.
 */
#include "ODBCConnection.h"

#include "ODBCDataSources.h"
#include "ODBCStatement.h"
#include "logging/LogIf.h"

namespace ODBC {

namespace {

// In bytes, as SQLGetInfoW expects: room for 255 UTF-16 units with the terminator.
const int kInfoBufferBytes = 510;
const int kTableColumnBytes = 1000;
const int kTypeInfoColumnBytes = 500;

// The names SQL_DBMS_NAME gives, compared as whole texts without regard to
// case; the first match decides. MariaDB's driver names its server
// "MariaDB": it speaks MySQL's SQL.
const struct {
    LPCTSTR name;
    int kind;
} kDBMSNames[] = {{"MySQL", DBMSMySQL},   {"MariaDB", DBMSMySQL}, {"Oracle", DBMSOracle},
                  {"Microsoft SQL Server", DBMSSQLServer}, {"ACCESS", DBMSAccess}, {"SQLite", DBMSSQLite},
                  {"Firebird", DBMSFirebird}};

struct TAbstractType {
    SQLSMALLINT sqlType;
    // 1 when a declaration must carry a length, as in VARCHAR(64); 0 when the type name stands
    // alone.
    DWORD needSize;
};

// Each of these types must find a native name, or BuildDataTypes fails and the connection with it.
const TAbstractType kAbstractTypes[] = {{SQL_VARCHAR, 1},       {SQL_DATE, 0},    {SQL_INTEGER, 0},
                                        {SQL_LONGVARBINARY, 0}, {SQL_DOUBLE, 0},  {SQL_NUMERIC, 0},
                                        {SQL_TEXT_NOSIZE, 0}};

// The fixed type texts by kind, MySQL to Firebird; NULL leaves the type to
// the driver.
struct TTypeMapping {
    int sqlType;
    // Indexed by the kind less one, so the order of the texts must follow the values of the kinds.
    // A further kind needs a further text in every row.
    LPCTSTR texts[6];
};

const TTypeMapping kTypeMappings[] = {
    {SQL_VARCHAR, {NULL, NULL, NULL, "LONGCHAR", NULL, "VARCHAR"}},
    {SQL_DATE, {"DATETIME", "DATE", "DATETIME", "DATETIME", "DATETIME", "TIMESTAMP"}},
    {SQL_TYPE_DATE, {"DATETIME", "DATE", "DATETIME", "DATETIME", "DATETIME", "TIMESTAMP"}},
    {SQL_INTEGER, {NULL, "INTEGER", NULL, NULL, NULL, "INTEGER"}},
    {SQL_LONGVARBINARY, {NULL, NULL, NULL, NULL, NULL, "BLOB"}},
    {SQL_DOUBLE, {"DOUBLE", NULL, "FLOAT", NULL, NULL, NULL}},
    {SQL_NUMERIC, {"BIGINT(20)", NULL, "NUMERIC", NULL, "NUMERIC", NULL}},
    {SQL_TEXT_NOSIZE, {"TEXT", NULL, "TEXT", NULL, "TEXT", NULL}},
};

// A column of a row as an 8-bit text: NULL gives an empty text.
SQLRETURN GetCharData(SQLHSTMT statement, SQLUSMALLINT column, int bufferBytes, CString& text)
{
    // A value longer than the buffer is cut and reported as SQL_SUCCESS_WITH_INFO. The code goes
    // back to the caller, who decides: GetTablesDescription takes nothing but SQL_SUCCESS, while
    // GetTypeInfo asks Succeeded.
    std::vector<char> buffer((size_t)bufferBytes, '\0');
    SQLLEN indicator = 0;
    const SQLRETURN code = SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), bufferBytes, &indicator);
    text = Succeeded(code) && indicator != SQL_NULL_DATA ? CString(buffer.data()) : CString();
    return code;
}

} // namespace

// A type that needs a size is completed with it, so VARCHAR and 64 give "VARCHAR(64)"; for the
// others the size is ignored. An unknown type or a missing size gives a bracketed message instead
// of a declaration, which callers receive as ordinary text.
CString CDBMSDataTypes::GetTypeDeclaration(int sqlType, int size) const
{
    CString text;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        const CDBMSDataType& entry = GetAt(i);
        if (entry.m_sqlType != sqlType)
            continue;
        if (!entry.m_needSize)
            return entry.m_dbmsType;
        if (size < 0)
            text.Format("[DataType %d need size to be defined]", sqlType);
        else
            text.Format("%s(%d)", (LPCTSTR)entry.m_dbmsType, size);
        return text;
    }
    text.Format("[DataType %d not set]", sqlType);
    return text;
}

CConnection::CConnection()
{
    QV_LOG(ConnectionLog(), LogLevelTrace, "CConnection::CConnection");
    // Paired with StatementLock::Delete in the destructor.
    StatementLock::Create();
}

CConnection::~CConnection()
{
    QV_LOG(ConnectionLog(), LogLevelTrace, "CConnection::~CConnection");
    // The class's own disconnect: a derived class is gone by now.
    CConnection::Disconnect();
    // ODBC wants this order: a connection handle can be freed only once disconnected, and the
    // environment only after its connections.
    FreeConnectionHandle(m_connection);
    FreeEnvHandle(m_environment);
    StatementLock::Delete();
}

// Each step needs the one before it, and the first failure ends the call with the reason in
// m_lastError. Handles made up to then are kept for the destructor to free.
BOOL CConnection::Connect(LPCTSTR dataSource, LPCTSTR user, LPCTSTR password)
{
    // Used in the log, so it holds the user and the data source but not the password.
    m_name.Format("%s@%s", user, dataSource);
    PrepareMachineDataSources();
    if (!AllocEnvHandle(m_environment)) {
        m_lastError = "Unable to allocate environment handle";
        return FALSE;
    }
    QV_LOG(ConnectionLog(), LogLevelInfo, "Setting ODBC env. attributes...");
    // The version must be declared before a connection handle is allocated; the driver manager
    // refuses the allocation otherwise.
    if (!Succeeded(SQLSetEnvAttr(m_environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0))) {
        m_lastError = GetDiagnosticText(HandleEnvironment, m_environment);
        return FALSE;
    }
    if (!AllocConnectionHandle(m_environment, m_connection)) {
        m_lastError = GetDiagnosticText(HandleEnvironment, m_environment);
        return FALSE;
    }
    // Five seconds for the login. The attribute has effect only when set before connecting.
    if (!Succeeded(SQLSetConnectAttrW(m_connection, SQL_ATTR_LOGIN_TIMEOUT, (SQLPOINTER)5, 0))) {
        m_lastError.Format("Unable to set connect option SQL_LOGIN_TIMEOUT (%s)",
                           (LPCTSTR)GetDiagnosticText(HandleConnection, m_connection));
        return FALSE;
    }
    QV_LOG(ConnectionLog(), LogLevelInfo, "Connecting to %s...", (LPCTSTR)m_name);
    // The converted texts are named variables because SQLConnectW gets pointers into them, which
    // must stay valid during the call.
    TSqlText source = ToSqlText(dataSource);
    TSqlText account = ToSqlText(user);
    TSqlText secret = ToSqlText(password);
    // An empty text goes as none: the driver manager reads past the end of
    // an empty terminated one.
    const auto text = [](TSqlText& value) { return value.empty() ? NULL : value.data(); };
    const SQLRETURN code = SQLConnectW(m_connection, text(source), (SQLSMALLINT)source.size(), text(account),
                                       (SQLSMALLINT)account.size(), text(secret), (SQLSMALLINT)secret.size());
    if (!Succeeded(code)) {
        m_lastError = GetDiagnosticText(HandleConnection, m_connection);
        m_lastReturnCode = -1;
        return FALSE;
    }
    QV_LOG(ConnectionLog(), LogLevelInfo, "Connected to %s.", (LPCTSTR)m_name);
    // Set before PostConnect, because Disconnect does nothing while this is FALSE and could not
    // undo the login when PostConnect fails.
    m_connected = TRUE;
    if (!PostConnect()) {
        Disconnect();
        return FALSE;
    }
    return TRUE;
}

// The kind has to be known before the types are built, since MapDataType chooses its texts by it.
// A system not listed in kDBMSNames is refused. The same happens when its name can't be read, as
// the message GetInfoString then returns matches no entry.
BOOL CConnection::PostConnect()
{
    QV_LOG(ConnectionLog(), LogLevelInfo, "Post connection operations...");
    const CString driver = GetDriverInfos();
    const CString dbmsName = GetInfoString(SQL_DBMS_NAME);
    for (const auto& known : kDBMSNames) {
        if (dbmsName.CompareNoCase(known.name) == 0) {
            m_dbmsKind = known.kind;
            break;
        }
    }
    if (m_dbmsKind == DBMSNone) {
        m_lastError.Format("DBMS name:'%s', type:'%s' not supported by this product.", (LPCTSTR)dbmsName,
                           (LPCTSTR)driver);
        return FALSE;
    }
    return BuildDataTypes();
}

// Not being connected counts as success, so a second call does no harm. When the driver refuses,
// m_connected stays TRUE and a later call, the destructor's at the latest, tries again.
BOOL CConnection::Disconnect()
{
    if (!m_connected)
        return TRUE;
    QV_LOG(ConnectionLog(), LogLevelInfo, "Disconnecting from %s...", (LPCTSTR)m_name);
    m_lastReturnCode = SQLDisconnect(m_connection);
    if (!Succeeded(m_lastReturnCode)) {
        m_lastError = GetDiagnosticText(HandleConnection, m_connection);
        return FALSE;
    }
    m_connected = FALSE;
    QV_LOG(ConnectionLog(), LogLevelInfo, "Disconnected from %s.", (LPCTSTR)m_name);
    return TRUE;
}

CString CConnection::GetInfoString(SQLUSMALLINT infoType)
{
    SQLWCHAR buffer[kInfoBufferBytes / sizeof(SQLWCHAR)] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLGetInfoW(m_connection, infoType, buffer, kInfoBufferBytes, &length);
    // Only a plain SQL_SUCCESS counts, so a value cut to the buffer is answered with the message
    // too. Callers get that message as if it were the value.
    if (code != SQL_SUCCESS)
        return "Unable to get driver infos";
    return FromSqlText(buffer);
}

CString CConnection::GetDriverInfos()
{
    CString text;
    text.Format("%s [%s] - (%s-%s[%s])", (LPCTSTR)GetInfoString(SQL_DBMS_NAME), (LPCTSTR)GetInfoString(SQL_DBMS_VER),
                (LPCTSTR)GetInfoString(SQL_DRIVER_ODBC_VER), (LPCTSTR)GetInfoString(SQL_DRIVER_VER),
                (LPCTSTR)GetInfoString(SQL_DRIVER_NAME));
    return text;
}

// Binds the values to the question marks in their order, starting at 1, then runs the statement.
// With {"2", "SCHEMAVERS"} the first mark gets 2 and the second the name. A failed binding stops
// the loop, and the statement is not run.
BOOL CConnection::Execute(LPCTSTR sql, const std::vector<CString>& parameters)
{
    CStatement statement(m_connection);
    QV_LOG(ConnectionLog(), LogLevelDebug, "Executing query '%s'...", sql);
    BOOL bound = TRUE;
    for (size_t i = 0; bound && i < parameters.size(); ++i)
        bound = statement.BindTextParameter((SQLUSMALLINT)(i + 1), parameters[i]);
    if (!bound || !statement.ExecDirect(sql)) {
        m_lastError.Format("execute query msg:%s", (LPCTSTR)statement.GetErrorText());
        return FALSE;
    }
    return TRUE;
}

// Adds the tables matching the pattern to the list without clearing it. When a later row fails,
// the tables added before stay in it.
BOOL CConnection::GetTablesDescription(CTablesDesc& tables, LPCTSTR pattern)
{
    QV_LOG(ConnectionLog(), LogLevelDebug, "Getting tables description (TableNamesOnly:%d)...", 1);
    CStatement statement(m_connection);
    QV_LOG(ConnectionLog(), LogLevelTrace, "calling SQLTables...");
    TSqlText name = ToSqlText(pattern);
    // A MySQL server's catalogs are its databases: without the current one
    // the list would hold, and a drop would remove, the archive tables of
    // every database the account sees.
    const CString database = m_dbmsKind == DBMSMySQL ? GetInfoString(SQL_DATABASE_NAME) : CString();
    TSqlText catalog = ToSqlText(database);
    SQLWCHAR* const catalogName = database.IsEmpty() ? NULL : catalog.data();
    // NULL for the schema and the table type sets no condition on them, and neither does a NULL
    // catalog.
    if (!Succeeded(SQLTablesW(statement.GetHandle(), catalogName, catalogName ? SQL_NTS : 0, NULL, 0, name.data(),
                              SQL_NTS, NULL, 0))) {
        m_lastError.Format("SQLTables %s", (LPCTSTR)statement.GetDiagnostic());
        return FALSE;
    }
    for (;;) {
        const SQLRETURN fetched = statement.Fetch();
        if (fetched == SQL_NO_DATA)
            return TRUE;
        if (fetched != SQL_SUCCESS) {
            m_lastError.Format("SQLFetch %s", (LPCTSTR)statement.GetDiagnostic());
            return FALSE;
        }
        CTableDesc table;
        // In the order of the first four columns of the SQLTables result. They are read in
        // ascending order because many drivers allow SQLGetData no other.
        CString* const fields[] = {&table.m_catalog, &table.m_schema, &table.m_name, &table.m_type};
        for (SQLUSMALLINT column = 1; column <= 4; ++column) {
            if (GetCharData(statement.GetHandle(), column, kTableColumnBytes, *fields[column - 1]) != SQL_SUCCESS) {
                m_lastError.Format("SQLGetData %s", (LPCTSTR)statement.GetDiagnostic());
                return FALSE;
            }
        }
        QV_LOG(ConnectionLog(), LogLevelDebug, " Adding table description for '%s'...", (LPCTSTR)table.m_name);
        tables.Add(table);
    }
}

BOOL CConnection::BuildDataTypes()
{
    for (const TAbstractType& type : kAbstractTypes) {
        // A copy, because MapDataType may clear it: for Access the text type starts with 1 and
        // ends with 0.
        DWORD needSize = type.needSize;
        const CString text = MapDataType(type.sqlType, needSize);
        // Empty means that neither the fixed texts nor the driver knows the type.
        if (text.IsEmpty()) {
            m_lastError.Format("No type mapping for type '%s'", (LPCTSTR)GetSQLTypeName(type.sqlType));
            return FALSE;
        }
        QV_LOG(ConnectionLog(), LogLevelDebug, "%s mapped to %s (needSize:%u)", (LPCTSTR)GetSQLTypeName(type.sqlType),
               (LPCTSTR)text, (unsigned)needSize);
        CDBMSDataType entry;
        entry.m_sqlType = type.sqlType;
        entry.m_needSize = needSize;
        entry.m_dbmsType = text;
        m_dataTypes.Add(entry);
    }
    for (INT_PTR i = 0; i < m_dataTypes.GetSize(); ++i)
        QV_LOG(ConnectionLog(), LogLevelDebug, "DBMSType:%s --> %s",
               (LPCTSTR)GetSQLTypeName(m_dataTypes[i].m_sqlType), (LPCTSTR)m_dataTypes[i].m_dbmsType);
    return TRUE;
}

// Looks for a fixed text first and asks the driver only when there is none. SQL_DATE has a text
// for each kind, so the driver is never asked for it, while SQL_INTEGER is left to the driver on
// MySQL.
CString CConnection::MapDataType(int sqlType, DWORD& needSize)
{
    // Keeps the index into the six texts within 0 to 5.
    if (m_dbmsKind < DBMSMySQL || m_dbmsKind > DBMSFirebird)
        return CString();
    for (const TTypeMapping& mapping : kTypeMappings) {
        if (mapping.sqlType != sqlType)
            continue;
        if (LPCTSTR fixed = mapping.texts[m_dbmsKind - 1]) {
            // Access declares every text as LONGCHAR, which takes no size.
            if (m_dbmsKind == DBMSAccess && sqlType == SQL_VARCHAR)
                needSize = 0;
            return fixed;
        }
        // The type's row is found but leaves the name to the driver, so the search ends and
        // GetTypeInfo is asked.
        break;
    }
    TTypeInfo info;
    return GetTypeInfo(sqlType, info) ? info.m_typeName : CString();
}

BOOL CConnection::GetTypeInfo(int sqlType, TTypeInfo& info)
{
    const CString typeName = GetSQLTypeName(sqlType);
    QV_LOG(ConnectionLog(), LogLevelTrace, "Getting type info for %s...", (LPCTSTR)typeName);
    CStatement statement(m_connection);
    if (!Succeeded(SQLGetTypeInfoW(statement.GetHandle(), (SQLSMALLINT)sqlType))) {
        QV_LOG(ConnectionLog(), LogLevelError, "SQLGetTypeInfo for %s msg:%s", (LPCTSTR)typeName,
               (LPCTSTR)statement.GetDiagnostic());
        return FALSE;
    }
    // Only the first row is used. ODBC sorts the native types of one SQL type by how closely they
    // match, so the best one comes first.
    const SQLRETURN fetched = statement.Fetch();
    if (fetched == SQL_NO_DATA) {
        QV_LOG(ConnectionLog(), LogLevelWarn, "SQLGetTypeInfo no native type for %s", (LPCTSTR)typeName);
        return FALSE;
    }
    if (!Succeeded(fetched)) {
        QV_LOG(ConnectionLog(), LogLevelError, "SQLGetTypeInfo.Fetch for %s msg:%s", (LPCTSTR)typeName,
               (LPCTSTR)statement.GetDiagnostic());
        return FALSE;
    }
    // Column numbers of the SQLGetTypeInfo result, kept ascending for drivers that read columns
    // only forwards.
    const struct {
        SQLUSMALLINT column;
        CString* field;
    } columns[] = {{1, &info.m_typeName}, {4, &info.m_literalPrefix}, {5, &info.m_literalSuffix},
                   {13, &info.m_localTypeName}};
    for (const auto& column : columns) {
        if (!Succeeded(GetCharData(statement.GetHandle(), column.column, kTypeInfoColumnBytes, *column.field))) {
            QV_LOG(ConnectionLog(), LogLevelError, "SQLGetTypeInfo.SQLGetData for %d msg:%s", sqlType,
                   (LPCTSTR)statement.GetDiagnostic());
            return FALSE;
        }
    }
    QV_LOG(ConnectionLog(), LogLevelTrace, "SQLGetTypeInfo.typeName=%s for %s", (LPCTSTR)typeName,
           (LPCTSTR)info.m_typeName);
    return TRUE;
}

} // namespace ODBC
