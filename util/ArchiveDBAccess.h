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
// Whether this account may read the archive's settings key (administrators
// only, once parameters were registered); the refusal logged. The settings'
// getters give their defaults for a key they may not open, which would pass
// for the stored values.
BOOL ArchiveSettingsReadable();
// The values as typed, else the settings (the account and password
// deciphered, the installation's when none was registered); FALSE when a
// setting is needed and its key refuses this account.
BOOL TakeArchiveDBAccess(const CCommandLineParser& parser, TArchiveDBAccess& access);
// Connects and logs the connection, the driver and the current database;
// FALSE with "Unable to connect to odbc resource" logged.
BOOL ConnectArchiveDB(CArchiveDBCon& db, const TArchiveDBAccess& access);
