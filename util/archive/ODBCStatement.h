#pragma once
// One ODBC statement on a connection handle, holding the process's statement
// lock for its lifetime.
#include <deque>

#include "ODBCUtils.h"

namespace ODBC {

class CStatement
{
public:
    explicit CStatement(SQLHDBC connection);
    virtual ~CStatement();
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    SQLHSTMT GetHandle() const { return m_handle; }
    const CString& GetErrorText() const { return m_errorText; }
    void SetErrorText(const CString& text) { m_errorText = text; }
    // The diagnostic text of the statement handle.
    CString GetDiagnostic() const { return GetDiagnosticText(HandleStatement, m_handle); }

    // Values go to the driver as parameters, never into the SQL text: the
    // text stays the program's own whatever a value holds. Bound for the
    // statement's lifetime; FALSE with the error text set when refused.
    BOOL BindTextParameter(SQLUSMALLINT index, const CString& value);
    BOOL BindIntegerParameter(SQLUSMALLINT index, SQLINTEGER value);
    // Binds a result column as wide text into the buffer (size in bytes);
    // FALSE with the error text "Binding column error %s".
    BOOL BindTextColumn(SQLUSMALLINT index, SQLWCHAR* buffer, SQLLEN size, SQLLEN* indicator);

    BOOL ExecDirect(LPCTSTR sql);
    SQLRETURN Fetch();
    void Close();

private:
    SQLHSTMT m_handle = SQL_NULL_HANDLE;
    CString m_errorText;
    BOOL m_locked = FALSE;
    // Parameter values the driver reads at execution; a deque keeps the
    // bound ones in place as more are added.
    std::deque<TSqlText> m_textParameters;
    std::deque<SQLINTEGER> m_integerParameters;
    std::deque<SQLLEN> m_parameterLengths;
};

} // namespace ODBC
