#pragma once
// One connection to an ODBC data source, with the recognition of the database
// system behind it and that system's type texts for the abstract column types
// the archive schema is written in.
#include <vector>

#include "ODBCUtils.h"
#include "platform/mfc/Array.h"

namespace ODBC {

// The database systems the product accepts.
enum EDBMSKind { DBMSNone = 0, DBMSMySQL = 1, DBMSOracle = 2, DBMSSQLServer = 3, DBMSAccess = 4, DBMSSQLite = 5,
                 DBMSFirebird = 6 };

// One entry of the type table.
struct CDBMSDataType {
    SQLSMALLINT m_sqlType = 0;
    DWORD m_needSize = 1;
    CString m_dbmsType;
};

// The type table, in the order entries were added.
class CDBMSDataTypes : public CArray<CDBMSDataType>
{
public:
    // The column type text of CREATE and ALTER statements; size negative for
    // none.
    CString GetTypeDeclaration(int sqlType, int size) const;
};

// One table of a listing; tables are listed by name only, so no column is
// described.
struct CTableDesc {
    CString m_catalog;
    CString m_schema;
    CString m_name;
    CString m_type;
};

typedef CArray<CTableDesc> CTablesDesc;

// Columns 1, 4, 5 and 13 of the driver's type information.
struct TTypeInfo {
    CString m_typeName;
    CString m_literalPrefix;
    CString m_literalSuffix;
    CString m_localTypeName;
};

class CConnection
{
public:
    CConnection();
    ~CConnection();
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    BOOL Connect(LPCTSTR dataSource, LPCTSTR user, LPCTSTR password);
    BOOL PostConnect();
    virtual BOOL Disconnect();

    // "%s [%s] - (%s-%s[%s])": DBMS name and version, driver's ODBC version,
    // driver version and name.
    CString GetDriverInfos();
    // A text information value, or "Unable to get driver infos".
    CString GetInfoString(SQLUSMALLINT infoType);

    // Runs one statement that returns no rows, the values bound as its
    // parameters in order.
    BOOL Execute(LPCTSTR sql, const std::vector<CString>& parameters = {});
    BOOL GetTablesDescription(CTablesDesc& tables, LPCTSTR pattern);
    BOOL BuildDataTypes();
    CString MapDataType(int sqlType, DWORD& needSize);
    BOOL GetTypeInfo(int sqlType, TTypeInfo& info);

    BOOL IsConnected() const { return m_connected; }
    SQLHDBC GetConnectionHandle() const { return m_connection; }
    const CString& GetName() const { return m_name; }
    int GetDBMSKind() const { return m_dbmsKind; }
    const CDBMSDataTypes& GetDataTypes() const { return m_dataTypes; }
    const CString& GetLastErrorText() const { return m_lastError; }
    SQLRETURN GetLastReturnCode() const { return m_lastReturnCode; }

protected:
    void SetLastErrorText(const CString& text) { m_lastError = text; }

private:
    SQLRETURN m_lastReturnCode = -1;
    SQLHENV m_environment = SQL_NULL_HANDLE;
    SQLHDBC m_connection = SQL_NULL_HANDLE;
    BOOL m_connected = FALSE;
    CString m_name;
    CDBMSDataTypes m_dataTypes;
    int m_dbmsKind = DBMSNone;
    CString m_lastError;
};

} // namespace ODBC
