#pragma once
// The machine's ODBC data sources are the driver manager's user data sources,
// kept in the machine folder (the drivers stay the host's): ODBCINI names
// <machine folder>/odbc.ini unless the process was given another file. A
// fresh machine's file gets the archive's data source "QuorvaneArchive" on a
// database file beside it, as a server's set-up leaves it; a file already
// there is the administrator's.

namespace ODBC {

// Before the driver manager first looks for a data source; cheap to call
// again.
void PrepareMachineDataSources();

} // namespace ODBC
