/*
 * Puts the plain ODBC calls behind functions that log, convert text and report failures as BOOL or
 * readable text. The typed allocate and free functions go through AllocHandle and FreeHandle,
 * which differ by handle type only in the THandleTexts table they are given. Text crosses to and
 * from the driver manager through ToSqlText and FromSqlText, and GetDiagnosticText uses the latter
 * for its message and state. StatementLock pairs a connection count with one recursive mutex:
 * Create and Delete change the count, and Acquire locks only while it is above zero.
 */
#include "ODBCUtils.h"

#include <cstdint>
#include <mutex>

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "platform/win32/CodePage.h"

namespace ODBC {

CLogger& UtilsLog()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.odbc.ODBCUtils");
    return logger;
}

CLogger& ConnectionLog()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.odbc.Connection");
    return logger;
}

CLogger& StatementLog()
{
    static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.common.odbc.Statement");
    return logger;
}

namespace {

// The handle texts print with %08lX, which takes an unsigned long, so the pointer goes through an
// integer of its own size first.
unsigned long HandleValue(SQLHANDLE handle)
{
    return (unsigned long)(uintptr_t)handle;
}

// The log texts of one handle type: allocating, allocated, allocation
// failed, freeing, freed, freeing failed.
struct THandleTexts {
    SQLSMALLINT type;
    // All but allocating are used as format strings, so their conversions must fit the arguments
    // passed: allocated, freeing and freed take the handle, allocFailed the return code,
    // freeFailed the handle and then the code.
    LPCTSTR allocating, allocated, allocFailed, freeing, freed, freeFailed;
};

const THandleTexts kEnvTexts = {SQL_HANDLE_ENV,          "Allocating ENV handle...", "ENV handle allocated:%08lX",
                                "Alloc. ENV handle error:%d", "Freeing ENV handle:%08lX...", "ENV handle freed:%08lX.",
                                "Free. ENV handle:%08lX error:%d."};
const THandleTexts kDbcTexts = {SQL_HANDLE_DBC,      "Allocating DBC handle...", "DBC handle allocated:%08lX",
                                "DBC handle error:%d", "Freeing DBC handle:%08lX...", "DBC handle freed:%08lX.",
                                "Free. DBC handle:%08lX error:%d."};
const THandleTexts kStmtTexts = {SQL_HANDLE_STMT,      "Allocating STMT handle...", "STMT handle allocated:%08lX",
                                 "STMT handle error:%d", "Freeing STMT handle:%08lX...", "STMT handle freed:%08lX.",
                                 "Free. STMT handle:%08lX error:%d."};

BOOL AllocHandle(const THandleTexts& texts, SQLHANDLE input, SQLHANDLE& handle)
{
    QV_LOG(UtilsLog(), LogLevelTrace, "%s", texts.allocating);
    const SQLRETURN code = SQLAllocHandle(texts.type, input, &handle);
    if (!Succeeded(code)) {
        // A failed allocation leaves a null handle whatever the driver manager wrote, so a later
        // FreeHandle on it does nothing.
        handle = SQL_NULL_HANDLE;
        QV_LOG(UtilsLog(), LogLevelError, texts.allocFailed, (int)code);
        return FALSE;
    }
    QV_LOG(UtilsLog(), LogLevelTrace, texts.allocated, HandleValue(handle));
    return TRUE;
}

BOOL FreeHandle(const THandleTexts& texts, SQLHANDLE& handle)
{
    // A handle that was never allocated, or was freed before, counts as freed.
    if (handle == SQL_NULL_HANDLE)
        return TRUE;
    QV_LOG(UtilsLog(), LogLevelTrace, texts.freeing, HandleValue(handle));
    const SQLRETURN code = SQLFreeHandle(texts.type, handle);
    if (!Succeeded(code)) {
        QV_LOG(UtilsLog(), LogLevelError, texts.freeFailed, HandleValue(handle), (int)code);
        // The handle keeps its value here, so a later call tries to free it again.
        return FALSE;
    }
    QV_LOG(UtilsLog(), LogLevelTrace, texts.freed, HandleValue(handle));
    handle = SQL_NULL_HANDLE;
    return TRUE;
}

// Indexed by EHandleKind: connection 0, environment 1, statement 2. The order must follow that
// enum, which is not the order of the ODBC constants.
const SQLSMALLINT kHandleTypes[] = {SQL_HANDLE_DBC, SQL_HANDLE_ENV, SQL_HANDLE_STMT};

struct TTypeName {
    int code;
    LPCTSTR name;
};

const TTypeName kTypeNames[] = {
    {0, "SQL_UNKNOWN_TYPE"}, {1, "SQL_CHAR"},           {2, "SQL_NUMERIC"},        {3, "SQL_DECIMAL"},
    {4, "SQL_INTEGER"},      {5, "SQL_SMALLINT"},       {6, "SQL_FLOAT"},          {7, "SQL_REAL"},
    {8, "SQL_DOUBLE"},       {9, "SQL_DATE"},           {10, "SQL_TIME"},          {12, "SQL_VARCHAR"},
    {91, "SQL_TYPE_DATE"},   {92, "SQL_TYPE_TIME"},     {93, "SQL_TYPE_TIMESTAMP"}, {-1, "SQL_LONGVARCHAR"},
    {-2, "SQL_BINARY"},      {-3, "SQL_VARBINARY"},     {-4, "SQL_LONGVARBINARY"}, {-5, "SQL_BIGINT"},
    {-6, "SQL_TINYINT"},     {-7, "SQL_BIT"},           {-8, "SQL_WCHAR"},         {-9, "SQL_WVARCHAR"},
    {-10, "SQL_WLONGVARCHAR"},
};

// GetDiagnosticText comes here for any code but SQL_SUCCESS, when reading the diagnostic record
// itself gave no complete text.
CString DiagReturnExplanation(SQLRETURN code)
{
    switch (code) {
    case SQL_SUCCESS_WITH_INFO:
        return "SQL_SUCCESS_WITH_INFO The *MessageText buffer was too small to hold the requested diagnostic "
               "message. No diagnostic records were generated. To determine that a truncation occurred, the "
               "application must compare BufferLength to the actual number of bytes available, which is written to "
               "*StringLengthPtr.";
    case SQL_NO_DATA:
        return "SQL_NO_DATA RecNumber was greater than the number of diagnostic records that existed for the handle "
               "specified in Handle. The function also returns SQL_NO_DATA for any positive RecNumber if there are no "
               "diagnostic records for Handle.";
    case SQL_INVALID_HANDLE:
        return "SQL_INVALID_HANDLE The handle indicated by HandleType and Handle was not a valid handle.";
    case SQL_ERROR:
        return "SQL_ERROR One of the following occurred: RecNumber was negative or 0. BufferLength was less than zero.";
    default: {
        CString text;
        text.Format("DiagRecError %d", (int)code);
        return text;
    }
    }
}

} // namespace

TSqlText ToSqlText(LPCTSTR text)
{
    TSqlText result;
    // Null and empty text both give an empty result.
    if (!text || !*text)
        return result;
    // A source length of -1 makes the count include the terminator, so 1 means no characters.
    // "abc" gives 4: the buffer is sized to 4 for the conversion and cut to 3 afterwards, as the
    // string keeps its own terminator.
    const int count = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (count <= 1)
        return result;
    result.resize((size_t)count);
    MultiByteToWideChar(CP_ACP, 0, text, -1, result.data(), count);
    result.resize((size_t)count - 1);
    return result;
}

CString FromSqlText(const SQLWCHAR* text, SQLLEN count)
{
    if (!text)
        return CString();
    // Any other negative count, such as SQL_NULL_DATA, ends as an empty text below.
    const int length = count == SQL_NTS ? (int)std::char_traits<char16_t>::length(text) : (int)count;
    if (length <= 0)
        return CString();
    // Most texts of a result are ASCII, which the conversion keeps byte for
    // byte: copied straight into the result, up to a terminator as the
    // conversion's text would end there.
    CString result;
    LPTSTR out = result.GetBufferSetLength(length);
    int ascii = 0;
    // Stops at the first null or non-ASCII unit. With five units "ab", null, "cd" it stops at 2
    // and the result is "ab".
    while (ascii < length && text[ascii] != 0 && text[ascii] < 0x80) {
        out[ascii] = (TCHAR)text[ascii];
        ++ascii;
    }
    if (ascii == length || text[ascii] == 0) {
        result.ReleaseBuffer(ascii);
        return result;
    }
    // One pass into room for the longest form: three bytes a unit.
    std::string narrow((size_t)length * 3, '\0');
    // Starts again from the first unit; the ASCII characters copied so far are dropped with the
    // unused result. In UTF-8 a surrogate pair takes four bytes for its two units, within the six
    // reserved.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, narrow.data(), (int)narrow.size(), NULL, NULL);
    narrow.resize(bytes > 0 ? (size_t)bytes : 0);
    // Building from c_str() ends the text at an embedded null, just as the ASCII path does.
    return CString(narrow.c_str());
}

CString GetDiagnosticText(int kind, SQLHANDLE handle)
{
    // A kind outside the enum is treated as a statement.
    const SQLSMALLINT type = kind >= 0 && kind < 3 ? kHandleTypes[kind] : SQL_HANDLE_STMT;
    // An SQLSTATE has five characters; the sixth place is for the terminator.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[255] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN code = SQLGetDiagRecW(type, handle, 1, state, &native, message, 255, &length);
    QV_LOG(UtilsLog(), LogLevelTrace, "SQLGetDiagRec Ret=%d (size(SQLTCHAR):%u)", (int)code, 2u);
    CString text;
    if (code == SQL_SUCCESS) {
        text.Format("%s (diag:%s,nativeErrorCode:%d)", (LPCTSTR)FromSqlText(message), (LPCTSTR)FromSqlText(state),
                    (int)native);
        QV_LOG(UtilsLog(), LogLevelTrace, "SQLGetDiagRec returns : %s", (LPCTSTR)text);
    } else {
        text.Format("Get error diag [%s]", (LPCTSTR)DiagReturnExplanation(code));
    }
    return text;
}

CString GetSQLTypeName(int code)
{
    // A code missing from the table gets a numbered text instead: SQL_TEXT_NOSIZE, for example,
    // gives "Unknown SQL type 1001".
    for (const TTypeName& entry : kTypeNames)
        if (entry.code == code)
            return entry.name;
    CString text;
    text.Format("Unknown SQL type %u", (unsigned)code);
    return text;
}

BOOL AllocEnvHandle(SQLHENV& handle)
{
    return AllocHandle(kEnvTexts, SQL_NULL_HANDLE, handle);
}

BOOL FreeEnvHandle(SQLHENV& handle)
{
    return FreeHandle(kEnvTexts, handle);
}

BOOL AllocConnectionHandle(SQLHENV environment, SQLHDBC& handle)
{
    return AllocHandle(kDbcTexts, environment, handle);
}

BOOL FreeConnectionHandle(SQLHDBC& handle)
{
    return FreeHandle(kDbcTexts, handle);
}

BOOL AllocStatementHandle(SQLHDBC connection, SQLHSTMT& handle)
{
    return AllocHandle(kStmtTexts, connection, handle);
}

BOOL FreeStatementHandle(SQLHSTMT& handle)
{
    return FreeHandle(kStmtTexts, handle);
}

namespace StatementLock {

namespace {
// Recursive, so a thread that already holds a statement can open another without blocking on
// itself. Other threads wait until its outermost statement is gone.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}
std::mutex g_countLock;
// The lock exists while a connection does; the mutex itself lives for the
// process, so a statement still holding it when its connection goes away
// releases a lock that is still there.
int g_connections = 0;
} // namespace

void Create()
{
    std::lock_guard<std::mutex> guard(g_countLock);
    if (g_connections++ == 0)
        QV_LOG(StatementLog(), LogLevelDebug, "Initializing semaphore for ODBCStatement...");
}

void Delete()
{
    std::lock_guard<std::mutex> guard(g_countLock);
    // A Delete without a matching Create leaves the count at 0 rather than taking it below.
    if (g_connections > 0 && --g_connections == 0)
        QV_LOG(StatementLog(), LogLevelDebug, "Deleting semaphore for ODBCStatement...");
}

BOOL Acquire()
{
    {
        // The count's guard must end before the wait on the statement lock. Held during that wait,
        // it would block the lock's owner as soon as that thread opened a nested statement, and
        // neither thread could go on.
        std::lock_guard<std::mutex> guard(g_countLock);
        if (g_connections == 0)
            return FALSE;
    }
    Lock().lock();
    return TRUE;
}

void Release()
{
    // Must run on the thread that acquired the lock, once for each Acquire that returned TRUE.
    Lock().unlock();
}

} // namespace StatementLock

} // namespace ODBC
