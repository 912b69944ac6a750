// The archive's owners of a large site, 100,000 owners with two devices each,
// on the machine's SQLite data source and on a MariaDB server started here,
// read through the ODBC layer as the mobile commands read them (all owners,
// then owners one by one by SID), against each system's client program
// (sqlite3, mariadb) running the same queries on the same database, started
// from here as a script would start it: best wall time of several rounds
// each, and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ArchiveDataSources.h"
#include "archive/ArchiveDBCon.h"
#include "archive/ODBCDataSources.h"
#include "platform/win32/Machine.h"

namespace {

using Clock = std::chrono::steady_clock;

// The fill statements, Sid() and the closing row check take the count from here; the fill gives
// the owners the ids 1 to kOwners.
const int kOwners = 100000;
const int kLookups = 100;
const int kRounds = 5;
// The client selects these columns by name. The fill sets only DEVICEID0 and DEVICEID1, yet the
// other eight device columns stay in the query and so in the measured work.
const char kColumns[] = "OWNERID, OWNERNAME, SID, LANGID, CREATIONDATE, LASTLOGIN, DEVICEID0, DEVICEID1, DEVICEID2, "
                        "DEVICEID3, DEVICEID4, DEVICEID5, DEVICEID6, DEVICEID7, DEVICEID8, DEVICEID9";

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Maps a lookup number to the SID of a filled owner: the last part is always from 1 to kOwners, as
// the fill numbers them. Lookup 0 gives 1, lookup 1 gives 8 and lookup 99 gives 694, so the 100
// lookups hit 100 different owners, not neighbours in the table.
std::string Sid(int owner)
{
    return "S-1-5-21-1004336348-1177238915-682003330-" + std::to_string(owner * 7 % kOwners + 1);
}

// One database system: its data source, its account, its fill statement
// and the client program that runs a script of queries on it.
struct TBackend {
    // Used for output only. main() initialises this struct by position, so a new field in between
    // shifts the values after it.
    const char* name;
    std::string dataSource;
    std::string user;
    std::string password;
    // Run before the fill, when not empty.
    std::string prepare;
    // A format string for CString::Format with one %d, the number of owners; a literal percent
    // sign in it would have to be doubled.
    std::string fill;
    // Goes to the shell as it stands, so paths in it carry their own quotes. It must print one
    // line per row and no header, because RunClient counts lines.
    std::string client;
};

// Rows the client printed for the script, -1 when it failed.
long RunClient(const std::string& client, const std::string& script)
{
    // The shell reports the status of wc, the last command of the pipeline, so a client that stops
    // early shows up as a short count, which Measure compares with the expected one.
    const std::string command = client + " < '" + script + "' | wc -l";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long rows = -1;
    if (std::fscanf(pipe, "%ld", &rows) != 1)
        rows = -1;
    // pclose waits for the pipeline to end, so the caller's time covers the whole life of the
    // client.
    return pclose(pipe) == 0 ? rows : -1;
}

bool Measure(const TBackend& backend, const std::string& dir)
{
    CArchiveDBCon db;
    CString sql;
    sql.Format(backend.fill.c_str(), kOwners);
    // The chain runs in this order and stops at the first step that fails. The prepare statement
    // has to use the same connection as the fill, since a session setting holds for one connection
    // only.
    if (!db.Connect(backend.dataSource.c_str(), backend.user.c_str(), backend.password.c_str()) ||
        !db.CheckSchema() || (!backend.prepare.empty() && !db.Execute(backend.prepare.c_str())) ||
        !db.Execute(sql)) {
        std::fprintf(stderr, "bench_ArchiveOwners: %s: %s\n", backend.name, (LPCTSTR)db.GetLastErrorText());
        return false;
    }
    const std::string listing = dir + "/listing.sql", lookups = dir + "/lookups.sql";
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before the client reads it. The inner block below does the same for the lookups.
    std::ofstream(listing) << "SELECT " << kColumns << " FROM QUORVANEARC_OWNER;\n";
    {
        std::ofstream file(lookups);
        for (int i = 0; i < kLookups; ++i)
            file << "SELECT " << kColumns << " FROM QUORVANEARC_OWNER WHERE SID = '" << Sid(i) << "';\n";
    }

    // Start values above any real time, so the first round always replaces them.
    double oursAll = 1e30, clientAll = 1e30, oursOne = 1e30, clientOne = 1e30;
    long ourRows = 0, clientRows = 0, ourFound = 0, clientFound = 0;
    for (int round = 0; round < kRounds; ++round) {
        Clock::time_point start = Clock::now();
        // Made anew in each round, and destroyed only at the end of the round, after the last time
        // is taken.
        CArchiveOwners owners;
        CString errorText;
        if (!db.QueryOwners(owners, NULL, NULL, errorText)) {
            std::fprintf(stderr, "bench_ArchiveOwners: %s\n", (LPCTSTR)errorText);
            return false;
        }
        oursAll = std::min(oursAll, SecondsSince(start));
        ourRows = (long)owners.GetSize();

        start = Clock::now();
        clientRows = RunClient(backend.client, listing);
        clientAll = std::min(clientAll, SecondsSince(start));

        start = Clock::now();
        ourFound = 0;
        // A lookup that fails is only left out of the count; the comparison after the rounds turns
        // it into an error.
        for (int i = 0; i < kLookups; ++i) {
            CArchiveOwner owner;
            if (db.FindOwner(owner, Sid(i).c_str(), NULL, errorText))
                ++ourFound;
        }
        oursOne = std::min(oursOne, SecondsSince(start));

        start = Clock::now();
        // All the lookups go through one client process, so its start is paid once per round and
        // not once per query.
        clientFound = RunClient(backend.client, lookups);
        clientOne = std::min(clientOne, SecondsSince(start));
    }
    // Times count only if both sides read everything. The counts are those of the last round, and
    // the client's -1 fails here too.
    if (ourRows != kOwners || clientRows != kOwners || ourFound != kLookups || clientFound != kLookups) {
        std::fprintf(stderr, "bench_ArchiveOwners: %s: read %ld and %ld owners, found %ld and %ld\n", backend.name,
                     ourRows, clientRows, ourFound, clientFound);
        return false;
    }
    std::printf("archive owners on %s: %d owners with two devices each\n", backend.name, kOwners);
    std::printf("  QueryOwners, all               %8.2f ms\n", oursAll * 1e3);
    std::printf("  client, same query             %8.2f ms (process start included)\n", clientAll * 1e3);
    // Below 1 means the ODBC layer was faster: 50 ms against 100 ms prints 0.50.
    std::printf("  ratio ours / client            %8.2f\n", oursAll / clientAll);
    std::printf("  FindOwner by SID, %d owners   %8.2f ms\n", kLookups, oursOne * 1e3);
    std::printf("  client, same queries           %8.2f ms (process start included)\n", clientOne * 1e3);
    std::printf("  ratio ours / client            %8.2f\n", oursOne / clientOne);
    return true;
}

} // namespace

int main()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char folder[] = "/tmp/qvbench-archiveowners-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    const std::string dir = folder;
    ::setenv("QUORVANE_MACHINE_DIR", (dir + "/machine").c_str(), 1);
    QvInitWindowsEnvironment(true);
    // The bench's own machine's data sources, whatever the shell's ODBCINI.
    ::unsetenv("ODBCINI");

    TBackend sqlite = {"SQLite", "QuorvaneArchive", "", "", "", "", ""};
    // The recursive query counts from 1 up to the %d and yields one owner per number.
    sqlite.fill = "INSERT INTO QUORVANEARC_OWNER (OWNERID, OWNERNAME, CREATIONDATE, SID, LANGID, DEVICEID0, DEVICEID1) "
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                  "SELECT i, 'user' || i, '2024-03-05 10:11:12', 'S-1-5-21-1004336348-1177238915-682003330-' || i, "
                  "12, 'android@@fcm-token-' || i || '@@2024/03/05 10:11:12', 'ios@@apns-token-' || i FROM n";
    sqlite.client = "sqlite3 -batch '" + dir + "/machine/QuorvaneArchive.sqlite3'";
    bool measured = Measure(sqlite, dir);

    qvtest::MariaDbServer& server = qvtest::MariaDbServer::Get();
    if (!server.Running()) {
        std::fprintf(stderr, "bench_ArchiveOwners: MariaDB: %s\n", server.Failure().c_str());
        return 1;
    }
    const std::string database = server.CreateDatabase();
    ODBC::PrepareMachineDataSources();
    // ODBCINI was unset above, so one of the calls since then must have set it again. Appending
    // keeps the data sources already in that file.
    std::ofstream(std::getenv("ODBCINI"), std::ios::app)
        << "\n[ArchiveOnMariaDB]\nDriver=MariaDB Unicode\nServer=127.0.0.1\nPort=" << server.Port()
        << "\nDatabase=" << database << "\n";
    TBackend maria = {"MariaDB", "ArchiveOnMariaDB", qvtest::MariaDbUser(), qvtest::MariaDbPassword(), "", "", ""};
    // MariaDB limits the steps of a recursive query by this variable. Counting from 1 to 100,000
    // takes 99,999 steps, so the limit of 100,001 leaves room.
    maria.prepare = "SET SESSION max_recursive_iterations = " + std::to_string(kOwners + 1);
    // CONCAT replaces SQLite's || operator, which MariaDB by default reads as a logical OR.
    maria.fill = "INSERT INTO QUORVANEARC_OWNER (OWNERID, OWNERNAME, CREATIONDATE, SID, LANGID, DEVICEID0, DEVICEID1) "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
                 "SELECT i, CONCAT('user', i), '2024-03-05 10:11:12', "
                 "CONCAT('S-1-5-21-1004336348-1177238915-682003330-', i), 12, "
                 "CONCAT('android@@fcm-token-', i, '@@2024/03/05 10:11:12'), CONCAT('ios@@apns-token-', i) FROM n";
    // The client accepts --no-defaults only as its first option, and -p takes the password without
    // a space.
    maria.client = "mariadb --no-defaults --batch --skip-column-names -h 127.0.0.1 -P " + std::to_string(server.Port()) +
                   " -u " + maria.user + " -p" + maria.password + " " + database;
    // Measure stands on the left of && so that MariaDB is measured even when the SQLite run
    // failed.
    measured = Measure(maria, dir) && measured;
    std::filesystem::remove_all(dir);
    return measured ? 0 : 1;
}
