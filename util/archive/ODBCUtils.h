#pragma once
// The utility's object layer over the ODBC 3 driver manager: handle
// management, diagnostic texts, SQL type names, the text conversions of the
// wide entry points, and the process-wide lock that serialises statements.
#include <string>

#include "ODBCApi.h"
#include "logging/Logger.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

namespace ODBC {

// The system's own code of a text column without a size.
const SQLSMALLINT SQL_TEXT_NOSIZE = 1001;

// The handle kinds of GetDiagnosticText.
enum EHandleKind { HandleConnection = 0, HandleEnvironment = 1, HandleStatement = 2 };

typedef std::u16string TSqlText;

// The wide text the driver manager takes, from the program's text.
TSqlText ToSqlText(LPCTSTR text);
// The program's text of a wide text of the driver manager; count in
// characters, or SQL_NTS for a terminated text.
CString FromSqlText(const SQLWCHAR* text, SQLLEN count = SQL_NTS);

// Return codes are compared as unsigned 16-bit values: SQL_SUCCESS and
// SQL_SUCCESS_WITH_INFO are success.
inline BOOL Succeeded(SQLRETURN code) { return (WORD)code < 2; }

// The text of the first diagnostic record of the handle.
CString GetDiagnosticText(int kind, SQLHANDLE handle);
// The ODBC name of an SQL type code, for log and error texts.
CString GetSQLTypeName(int code);

BOOL AllocEnvHandle(SQLHENV& handle);
BOOL FreeEnvHandle(SQLHENV& handle);
BOOL AllocConnectionHandle(SQLHENV environment, SQLHDBC& handle);
BOOL FreeConnectionHandle(SQLHDBC& handle);
BOOL AllocStatementHandle(SQLHDBC connection, SQLHSTMT& handle);
BOOL FreeStatementHandle(SQLHSTMT& handle);

// The loggers of the layer, fetched on first use.
CLogger& UtilsLog();
CLogger& ConnectionLog();
CLogger& StatementLog();

// One recursive lock for the statements of the process. It exists while a
// connection does; a statement made while it does not takes none.
namespace StatementLock {
void Create();
void Delete();
// TRUE when the lock was taken (and must be released).
BOOL Acquire();
void Release();
} // namespace StatementLock

} // namespace ODBC
