/*
 * Runs one ODBC statement from allocation to release, under the process's statement lock whenever
 * that lock can be had. The constructor takes the lock before it allocates the handle, and the
 * destructor frees the handle before it gives the lock back. In between, a caller binds parameters
 * and columns, executes, then fetches row by row. A refused bind or execution leaves its text in
 * m_errorText, while Fetch hands back the bare return code. Parameter values stay in the
 * statement's own deques because the driver reads them by address at execution.
 */
#include "ODBCStatement.h"

#include <cstdint>

#include "logging/LogIf.h"

namespace ODBC {

CStatement::CStatement(SQLHDBC connection)
{
    // FALSE when no connection is counted. The result is kept so that the destructor unlocks only
    // what was really locked.
    m_locked = StatementLock::Acquire();
    QV_LOG(StatementLog(), LogLevelTrace, "CStatement::CStatement DBC:%08lX", (unsigned long)(uintptr_t)connection);
    // A failed allocation is logged there; every later call on the
    // statement then fails and is reported by its caller.
    if (!AllocStatementHandle(connection, m_handle))
        return;
    // Drivers that cannot give these cursors fall back to theirs.
    SQLSetStmtAttrW(m_handle, SQL_ATTR_CONCURRENCY, (SQLPOINTER)SQL_CONCUR_ROWVER, 0);
    SQLSetStmtAttrW(m_handle, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_KEYSET_DRIVEN, 0);
}

CStatement::~CStatement()
{
    QV_LOG(StatementLog(), LogLevelTrace, "CStatement::~CStatement");
    Close();
    if (m_locked)
        StatementLock::Release();
}

BOOL CStatement::BindTextParameter(SQLUSMALLINT index, const CString& value)
{
    m_textParameters.push_back(ToSqlText(value));
    const TSqlText& text = m_textParameters.back();
    // In bytes and without the terminator: "abc" gives 6 here, with a column size of 3 and a
    // buffer length of 8 below.
    m_parameterLengths.push_back((SQLLEN)(text.size() * sizeof(SQLWCHAR)));
    // A column size of at least one character: drivers refuse 0 for an
    // empty text.
    const SQLULEN columnSize = text.empty() ? 1 : text.size();
    const SQLRETURN code = SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, columnSize, 0,
                                            (SQLPOINTER)text.c_str(), (SQLLEN)((text.size() + 1) * sizeof(SQLWCHAR)),
                                            &m_parameterLengths.back());
    if (!Succeeded(code)) {
        m_errorText.Format("Binding parameter error %s", (LPCTSTR)GetDiagnostic());
        return FALSE;
    }
    return TRUE;
}

BOOL CStatement::BindIntegerParameter(SQLUSMALLINT index, SQLINTEGER value)
{
    m_integerParameters.push_back(value);
    // An integer has a fixed size, so no length is needed; the entry only has to differ from
    // markers such as SQL_NULL_DATA.
    m_parameterLengths.push_back(0);
    const SQLRETURN code = SQLBindParameter(m_handle, index, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                            &m_integerParameters.back(), 0, &m_parameterLengths.back());
    if (!Succeeded(code)) {
        m_errorText.Format("Binding parameter error %s", (LPCTSTR)GetDiagnostic());
        return FALSE;
    }
    return TRUE;
}

BOOL CStatement::BindTextColumn(SQLUSMALLINT index, SQLWCHAR* buffer, SQLLEN size, SQLLEN* indicator)
{
    QV_LOG(StatementLog(), LogLevelTrace, "Binding column index:%d, bufferSize:%u", (int)index, (unsigned)size);
    const SQLRETURN code = SQLBindCol(m_handle, index, SQL_C_WCHAR, buffer, size, indicator);
    if (!Succeeded(code)) {
        m_errorText.Format("Binding column error %s", (LPCTSTR)GetDiagnostic());
        return FALSE;
    }
    return TRUE;
}

BOOL CStatement::ExecDirect(LPCTSTR sql)
{
    QV_LOG(StatementLog(), LogLevelDebug, "Executing query [%s]...", sql);
    TSqlText text = ToSqlText(sql);
    const SQLRETURN code = SQLExecDirectW(m_handle, text.data(), SQL_NTS);
    // An ODBC 3 driver may answer SQL_NO_DATA to an UPDATE or DELETE that matched no row, which is
    // no failure.
    if (Succeeded(code) || code == SQL_NO_DATA)
        return TRUE;
    if (code == SQL_NEED_DATA) {
        m_errorText = "SQLExecDirect returns SQL_NEED_DATA. SQLPutData not supported. Abnormal execution.";
        return FALSE;
    }
    QV_LOG(StatementLog(), LogLevelError, "SQLExecDirect returns error %d.", (int)code);
    m_errorText.Format("[%s] (%s)", sql, (LPCTSTR)GetDiagnostic());
    QV_LOG(StatementLog(), LogLevelError, "Unable to execute query: %s", (LPCTSTR)m_errorText);
    return FALSE;
}

SQLRETURN CStatement::Fetch()
{
    return SQLFetch(m_handle);
}

void CStatement::Close()
{
    // A successful free sets the handle to null, so the destructor's Close does nothing after an
    // explicit one.
    if (m_handle == SQL_NULL_HANDLE)
        return;
    QV_LOG(StatementLog(), LogLevelTrace, "Closing stmt %08lX", (unsigned long)(uintptr_t)m_handle);
    FreeStatementHandle(m_handle);
}

} // namespace ODBC
