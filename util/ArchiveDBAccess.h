#pragma once
// What the commands that open the archive database share: its three options,
// the data source and account they give or the settings hold, and the
// connection with its report.
#include "UtilCommon.h"
#include "archive/ArchiveDBCon.h"

// The data source, account and password of a run: options over settings.
struct TArchiveDBAccess {
    CString user;
    CString password;
    CString dataSource;
};

// Declares "dbuser", "dbpassword" and "dbalias", in this order.
void AddArchiveDBOptions(CCommandLineParser& parser);
// The values as typed, else the settings (the account and password
// deciphered, the installation's when none was registered).
void TakeArchiveDBAccess(const CCommandLineParser& parser, TArchiveDBAccess& access);
// Connects and logs the connection, the driver and the current database;
// FALSE with "Unable to connect to odbc resource" logged.
BOOL ConnectArchiveDB(CArchiveDBCon& db, const TArchiveDBAccess& access);
