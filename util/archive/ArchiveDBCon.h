#pragma once
// The archive database: its schema check, creation and upgrade to the
// version this program knows, its removal, and the owners with their
// registered devices.
#include "ArchiveOwner.h"
#include "ODBCConnection.h"

class CArchiveDBCon : public ODBC::CConnection
{
public:
    // The schema version this program creates and upgrades to.
    static const DWORD kSchemaVersion = 2;
    // The pattern of the archive's table names.
    static const TCHAR kTablesPattern[];

    CArchiveDBCon();

    BOOL CheckSchema();
    BOOL DropSchema();
    BOOL GetSchemaVersion(DWORD& version);
    BOOL GetParamValue(CString& value);
    // The counter of an object name, -1 when it has none.
    int GetNextOID(LPCTSTR objectName);
    BOOL AddNextOIDObject(LPCTSTR objectName);

    // Appends the owners whose SID and name equal the ones given (NULL or
    // empty: no condition) to the list.
    BOOL QueryOwners(CArchiveOwners& owners, LPCTSTR sid, LPCTSTR ownerName, CString& errorText);
    // The first owner that matches; the SID and the name may not both be NULL.
    BOOL FindOwner(CArchiveOwner& owner, LPCTSTR sid, LPCTSTR ownerName, CString& errorText);
    BOOL GetOwnerDevices(LPCTSTR sid, CArchiveOwner::CDevices& devices, short& langId);
    // Frees slot 0 to 9 of the owner.
    BOOL ClearOwnerDevice(int ownerId, DWORD deviceIndex, CString& errorText);

private:
    BOOL ListArchiveTables(ODBC::CTablesDesc& tables);
    BOOL CreateVersion1();
    BOOL UpgradeToVersion2();
    // The declaration of a column type of the connected system.
    CString Declare(int sqlType, int size = -1) const;
};
