// An ODBC driver for the tests of the database systems that cannot run here:
// loaded by the real driver manager from a data source's Driver path, it
// answers SQLGetInfo with the DBMS name of its data source and SQLGetTypeInfo
// with one type per code, and accepts every statement without rows. The data
// source's keys: DbmsName, MissingTypes (codes it has no type for, as
// ",4,-4,") and Journal (a file it appends each executed statement to).
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Environment {
    int kind = SQL_HANDLE_ENV;
};

// Filled from the data source by SQLConnect and read through the statements afterwards; all three
// are empty until then.
struct Connection {
    int kind = SQL_HANDLE_DBC;
    std::string dbmsName;
    std::string missingTypes;
    std::string journal;
};

// A result is no more than a row count and one text. SQLGetTypeInfo and SQLExecDirect set both,
// SQLFetch counts down, and SQLFetch or SQLGetData hands the text out. The connection is borrowed
// and must outlive the statement.
struct Statement {
    int kind = SQL_HANDLE_STMT;
    Connection* connection = nullptr;
    // The rows left of the current result: a type's one row, or none.
    int rows = 0;
    // The text of column 1, such as "drv12" for type 12, or "1" after an executed statement.
    std::string typeName;
    // Column 1 when bound.
    SQLSMALLINT boundType = 0;
    SQLPOINTER bound = nullptr;
    // In bytes, also for a wide buffer; SQLFetch converts it to characters.
    SQLLEN boundSize = 0;
    SQLLEN* boundLength = nullptr;
};

// A key that is absent reads as an empty string, which switches the matching behaviour off. Values
// are cut at 511 characters, which bounds a journal path.
std::string Setting(const std::string& source, const char* key)
{
    char value[512] = {};
    SQLGetPrivateProfileString(source.c_str(), key, "", value, sizeof(value), "odbc.ini");
    return value;
}

// The length reported is that of the whole text even when the buffer takes less. "drv12" into 4
// bytes writes "drv" and a terminator, reports 5 and returns SQL_SUCCESS_WITH_INFO. A null buffer
// asks for the length alone.
SQLRETURN PutText(const std::string& text, SQLPOINTER buffer, SQLLEN size, SQLLEN* length)
{
    if (length)
        *length = (SQLLEN)text.size();
    if (buffer && size > 0) {
        const size_t count = std::min((size_t)size - 1, text.size());
        std::memcpy(buffer, text.data(), count);
        ((char*)buffer)[count] = 0;
        if (count < text.size())
            return SQL_SUCCESS_WITH_INFO;
    }
    return SQL_SUCCESS;
}

std::string Text(SQLCHAR* text, SQLSMALLINT length)
{
    if (!text)
        return std::string();
    return length == SQL_NTS ? std::string((const char*)text) : std::string((const char*)text, (size_t)length);
}

} // namespace

extern "C" {

// The caller owns the object and gives it back through SQLFreeHandle with the same type; a
// statement can also go through SQLFreeStmt with SQL_DROP. For a statement the input handle is its
// connection.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output)
{
    switch (type) {
    case SQL_HANDLE_ENV:
        *output = new Environment;
        return SQL_SUCCESS;
    case SQL_HANDLE_DBC:
        *output = new Connection;
        return SQL_SUCCESS;
    case SQL_HANDLE_STMT: {
        Statement* statement = new Statement;
        statement->connection = (Connection*)input;
        *output = statement;
        return SQL_SUCCESS;
    }
    default:
        return SQL_ERROR;
    }
}

// The handle is an untyped pointer, so the type passed in alone decides which destructor runs.
SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    if (type == SQL_HANDLE_ENV)
        delete (Environment*)handle;
    else if (type == SQL_HANDLE_DBC)
        delete (Connection*)handle;
    else if (type == SQL_HANDLE_STMT)
        delete (Statement*)handle;
    return SQL_SUCCESS;
}

// SQL_DROP ends the statement itself; SQL_CLOSE only discards the rows left and keeps the bound
// column for the next result.
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option)
{
    if (option == SQL_DROP)
        delete (Statement*)handle;
    else if (option == SQL_CLOSE)
        ((Statement*)handle)->rows = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle)
{
    ((Statement*)handle)->rows = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

// The settings are read once here, so a change to the data source shows only after another
// connect. User and password are ignored: each account gets in.
SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* source, SQLSMALLINT sourceLength, SQLCHAR*, SQLSMALLINT,
                             SQLCHAR*, SQLSMALLINT)
{
    Connection* connection = (Connection*)handle;
    const std::string name = Text(source, sourceLength);
    connection->dbmsName = Setting(name, "DbmsName");
    connection->missingTypes = Setting(name, "MissingTypes");
    connection->journal = Setting(name, "Journal");
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC)
{
    return SQL_SUCCESS;
}

// The text answers share the PutText call at the end; the default case returns before it because
// its answer is four zero bytes, not text.
SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER buffer, SQLSMALLINT size,
                             SQLSMALLINT* length)
{
    Connection* connection = (Connection*)handle;
    std::string text;
    switch (type) {
    case SQL_DBMS_NAME:
        text = connection->dbmsName;
        break;
    case SQL_DBMS_VER:
        text = "1.0";
        break;
    case SQL_DRIVER_ODBC_VER:
        text = "03.00";
        break;
    case SQL_DRIVER_VER:
        text = "01.00";
        break;
    case SQL_DRIVER_NAME:
        text = "fakeodbc";
        break;
    case SQL_DATABASE_NAME:
        text = "fake";
        break;
    default:
        // Numbers the driver manager asks about: none of them matters here.
        if (buffer && size >= 4)
            std::memset(buffer, 0, 4);
        if (length)
            *length = 4;
        return SQL_SUCCESS;
    }
    // PutText counts in SQLLEN while the caller's length is a SQLSMALLINT, hence the step through
    // a local of the wider type.
    SQLLEN full = 0;
    const SQLRETURN code = PutText(text, buffer, size, &full);
    if (length)
        *length = (SQLSMALLINT)full;
    return code;
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT type)
{
    Statement* statement = (Statement*)handle;
    // The commas on both sides keep codes apart: type 4 looks for ",4,", which is not found in
    // ",-4,". A list without its outer commas would miss its first and last code.
    const bool missing = statement->connection->missingTypes.find("," + std::to_string(type) + ",") !=
                         std::string::npos;
    statement->rows = missing ? 0 : 1;
    // The code is part of the name, -4 giving "drv-4", so a declaration built from it shows which
    // type was asked for.
    statement->typeName = "drv" + std::to_string(type);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                            SQLCHAR*, SQLSMALLINT)
{
    ((Statement*)handle)->rows = 0;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length)
{
    Statement* statement = (Statement*)handle;
    const std::string sql = length == SQL_NTS ? std::string((const char*)text)
                                              : std::string((const char*)text, (size_t)length);
    // Opened for appending and closed for each statement, so the journal is complete after every
    // call, even with the connection still open. A file that cannot be opened does not fail the
    // statement.
    if (!statement->connection->journal.empty()) {
        if (FILE* file = std::fopen(statement->connection->journal.c_str(), "a")) {
            std::fprintf(file, "%s\n", sql.c_str());
            std::fclose(file);
        }
    }
    // Every query finds the version of the schema just stored, so a check
    // runs its whole course.
    statement->rows = sql.rfind("select", 0) == 0 ? 1 : 0;
    // What a query reads in column 1. Whether there is a row to read depends on the statement
    // beginning with "select" in lower case.
    statement->typeName = "1";
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN,
                                   SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* count)
{
    *count = 19;
    return SQL_SUCCESS;
}

// Bindings of other columns are accepted and forgotten, so SQLFetch leaves their buffers
// untouched.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER buffer, SQLLEN size,
                             SQLLEN* length)
{
    Statement* statement = (Statement*)handle;
    if (column == 1) {
        statement->boundType = type;
        statement->bound = buffer;
        statement->boundSize = size;
        statement->boundLength = length;
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle)
{
    Statement* statement = (Statement*)handle;
    if (statement->rows <= 0)
        return SQL_NO_DATA;
    // The row is used up before the binding is looked at: without a bound column the fetch only
    // moves on, and SQLGetData supplies the text.
    --statement->rows;
    if (!statement->bound)
        return SQL_SUCCESS;
    if (statement->boundType == SQL_C_WCHAR) {
        const std::string& text = statement->typeName;
        SQLWCHAR* out = (SQLWCHAR*)statement->bound;
        // Bytes to characters, with one kept for the terminator: 8 bytes of two-byte SQLWCHAR hold
        // three characters and the zero.
        const size_t room = (size_t)statement->boundSize / sizeof(SQLWCHAR);
        size_t i = 0;
        for (; i + 1 < room && i < text.size(); ++i)
            out[i] = (SQLWCHAR)(unsigned char)text[i];
        if (room > 0)
            out[i] = 0;
        if (statement->boundLength)
            *statement->boundLength = (SQLLEN)(text.size() * sizeof(SQLWCHAR));
        return SQL_SUCCESS;
    }
    return PutText(statement->typeName, statement->bound, statement->boundSize, statement->boundLength);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT, SQLPOINTER buffer, SQLLEN size,
                             SQLLEN* length)
{
    Statement* statement = (Statement*)handle;
    // Columns past the first have no data and come back as NULL, reported through the length only.
    if (column != 1) {
        if (length)
            *length = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }
    return PutText(statement->typeName, buffer, size, length);
}

// Says at the first record that there are none, which ends a caller's loop over the diagnostics.
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                                SQLSMALLINT*)
{
    return SQL_NO_DATA;
}

} // extern "C"
