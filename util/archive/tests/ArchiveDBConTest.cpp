// The archive database on real data sources: the machine's SQLite one and a
// MariaDB server, each case on a database of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ArchiveDataSources.h"
#include "archive/ArchiveDBCon.h"
#include "archive/ODBCStatement.h"
#include "testing/LogCapture.h"

namespace {

using qvtest::ArchiveBackend;

// The driver manager keeps what it read of odbc.ini for a while: each case
// names a data source of its own.
std::string NewDataSourceName()
{
    static int count = 0;
    return "ArchiveCase" + std::to_string(++count);
}
// Upper case, because Tables() upper-cases the names it reads; the comparison then does not depend
// on how a database stores the case of table names.
const std::set<std::string> kArchiveTables = {"QUORVANEARC_DOCUMENT", "QUORVANEARC_OID", "QUORVANEARC_OWNER",
                                              "QUORVANEARC_PARAMS", "QUORVANEARC_SERVER"};

// Each case runs once for each backend listed in the instantiation below. The test framework
// builds a new fixture for every run, so m_source is a fresh name each time, and SetUp registers
// it as a data source before m_db connects to it.
class ArchiveDB : public ::testing::TestWithParam<ArchiveBackend>
{
protected:
    void SetUp() override
    {
        qvtest::AddArchiveDataSource(GetParam(), m_source);
        // A fatal assertion inside a helper leaves only that helper, so SetUp has to look for the
        // failure itself before it tries to connect.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Connect(m_db)) << m_db.GetLastErrorText();
    }

    bool Connect(CArchiveDBCon& db)
    {
        // Only the MariaDB source is given a user and password; SQLite connects with empty ones.
        const bool maria = GetParam() == ArchiveBackend::MariaDB;
        return db.Connect(m_source.c_str(), maria ? qvtest::MariaDbUser() : "", maria ? qvtest::MariaDbPassword() : "");
    }

    std::set<std::string> Tables()
    {
        ODBC::CTablesDesc tables;
        // The pattern also lets through tables that are not the archive's own, such as the
        // QUORVANEARC_EXTRA of a case below.
        EXPECT_TRUE(m_db.GetTablesDescription(tables, CArchiveDBCon::kTablesPattern)) << m_db.GetLastErrorText();
        std::set<std::string> names;
        for (INT_PTR i = 0; i < tables.GetSize(); ++i)
            names.insert(CString(tables[i].m_name).MakeUpper().GetString());
        return names;
    }

    // The first column of the first row of a query, as text.
    std::string Value(const char* sql, const std::vector<CString>& parameters = {})
    {
        ODBC::CStatement statement(m_db.GetConnectionHandle());
        SQLWCHAR buffer[600] = {};
        SQLLEN indicator = 0;
        // ODBC numbers parameters from 1, the vector from 0.
        for (size_t i = 0; i < parameters.size(); ++i)
            EXPECT_TRUE(statement.BindTextParameter((SQLUSMALLINT)(i + 1), parameters[i]));
        // The size is in bytes, as BindTextColumn expects: 600 units make 1200 bytes, so up to 599
        // characters fit beside the terminator.
        EXPECT_TRUE(statement.BindTextColumn(1, buffer, sizeof(buffer), &indicator));
        EXPECT_TRUE(statement.ExecDirect(sql)) << statement.GetErrorText();
        // The bracketed results keep three outcomes apart: no row at all, a NULL column, and a
        // column holding an empty text.
        if (!ODBC::Succeeded(statement.Fetch()))
            return "[no row]";
        return indicator == SQL_NULL_DATA ? "[NULL]" : std::string(ODBC::FromSqlText(buffer));
    }

    void Execute(const char* sql, const std::vector<CString>& parameters = {})
    {
        EXPECT_TRUE(m_db.Execute(sql, parameters)) << m_db.GetLastErrorText();
    }

    // The version 1 schema as the first releases left it.
    void CreateVersion1()
    {
        // The type texts come from the connection's own type table, so the same statements suit
        // both backends.
        const CString text64 = m_db.GetDataTypes().GetTypeDeclaration(SQL_VARCHAR, 64);
        const CString text128 = m_db.GetDataTypes().GetTypeDeclaration(SQL_VARCHAR, 128);
        const CString text255 = m_db.GetDataTypes().GetTypeDeclaration(SQL_VARCHAR, 255);
        CString sql;
        sql.Format("CREATE TABLE QUORVANEARC_PARAMS (PARAMNAME %s NOT NULL, PARAMVALUE %s NOT NULL)",
                   (LPCTSTR)text128, (LPCTSTR)text255);
        Execute(sql);
        Execute("INSERT INTO QUORVANEARC_PARAMS VALUES ('SCHEMAVERS', '1')");
        sql.Format("CREATE TABLE QUORVANEARC_OID (OBJECTNAME %s NOT NULL, NEXTOID INTEGER NOT NULL)", (LPCTSTR)text64);
        Execute(sql);
        sql.Format("CREATE TABLE QUORVANEARC_DOCUMENT (DOCUMENTID INTEGER NOT NULL, DOCUMENTNAME %s NOT NULL)",
                   (LPCTSTR)text255);
        Execute(sql);
        sql.Format("CREATE TABLE QUORVANEARC_SERVER (SERVERID INTEGER NOT NULL, SERVERNAME %s NOT NULL)",
                   (LPCTSTR)text255);
        Execute(sql);
        // Version 1 has no SID, LANGID, LASTLOGIN or DEVICEID columns here, and its document table
        // has no PAGECOUNT. CheckSchema has to add what the upgrade case then reads and writes.
        sql.Format("CREATE TABLE QUORVANEARC_OWNER (OWNERID INTEGER NOT NULL, OWNERNAME %s NOT NULL, CREATIONDATE "
                   "DATETIME NOT NULL)",
                   (LPCTSTR)text255);
        Execute(sql);
    }

    // An owner row of the version 2 schema; devices by slot.
    void AddOwner(int id, const char* name, const char* sid, const char* langId,
                  const std::vector<std::pair<int, CString>>& devices = {})
    {
        CString sql;
        // langId goes in as SQL text, so a caller can pass "NULL" as well as a number. Name and
        // SID are bound as parameters, which lets a name such as O'Brien through unchanged.
        sql.Format("INSERT INTO QUORVANEARC_OWNER (OWNERID, OWNERNAME, CREATIONDATE, SID, LANGID) VALUES (%d, ?, "
                   "'2024-03-05 10:11:12', ?, %s)",
                   id, langId);
        Execute(sql, {name, sid});
        for (const auto& [slot, value] : devices) {
            // A column name cannot be a parameter, so the slot number becomes part of the
            // statement and each device takes an UPDATE of its own. Slots that are not listed stay
            // NULL.
            sql.Format("UPDATE QUORVANEARC_OWNER SET DEVICEID%d = ? WHERE OWNERID = %d", slot, id);
            Execute(sql, {value});
        }
    }

    const std::string m_source = NewDataSourceName();
    CArchiveDBCon m_db;
};

// Checks an empty database twice. The first run must build the whole schema; the second is judged
// by the statements it logs.
TEST_P(ArchiveDB, CheckSchemaCreatesVersion2AndARerunChangesNothing)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    EXPECT_EQ(kArchiveTables, Tables());
    DWORD version = 0;
    ASSERT_TRUE(m_db.GetSchemaVersion(version)) << m_db.GetLastErrorText();
    EXPECT_EQ(2u, version);
    // A new schema starts these three counters at 1.
    for (const char* object : {"DOCUMENT", "SERVER", "OWNER"})
        EXPECT_EQ(1, m_db.GetNextOID(object)) << object;
    // The columns of version 2 are there and empty.
    EXPECT_EQ("[no row]", Value("SELECT SID, DEVICEID0, DEVICEID9, LASTLOGIN, LANGID FROM QUORVANEARC_OWNER"));
    EXPECT_EQ("[no row]", Value("SELECT PAGECOUNT FROM QUORVANEARC_DOCUMENT"));

    // The logger keeps its appenders for the process.
    static qvtest::LogCapture& statements = [] () -> qvtest::LogCapture& {
        static qvtest::LogCapture attached("StatementCapture");
        return attached.Attach("qorlog.common.odbc.Statement", LogLevelDebug);
    }();
    // The capture is attached once and serves the runs on both backends, so lines left by the
    // first check or by an earlier run must go before counting.
    statements.Clear();
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    // Only the version's read runs: nothing is created or altered again.
    std::vector<std::string> executed;
    // CStatement::ExecDirect logs a line with this prefix before it runs a statement; other lines
    // of that logger are skipped.
    for (const std::string& line : statements.Lines())
        if (line.rfind("Executing query [", 0) == 0)
            executed.push_back(line);
    ASSERT_EQ(1u, executed.size());
    EXPECT_NE(std::string::npos, executed[0].find("QUORVANEARC_PARAMS")) << executed[0];
    // The rerun has not added a second version row.
    EXPECT_EQ("1", Value("SELECT COUNT(*) FROM QUORVANEARC_PARAMS"));
}

// Starts from the old layout with one counter already at 7, so the case shows both what the
// upgrade adds and what it leaves alone.
TEST_P(ArchiveDB, CheckSchemaUpgradesVersion1)
{
    CreateVersion1();
    Execute("INSERT INTO QUORVANEARC_OID VALUES ('OWNER', 7)");
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    EXPECT_EQ("2", Value("SELECT PARAMVALUE FROM QUORVANEARC_PARAMS WHERE PARAMNAME = 'SCHEMAVERS'"));
    EXPECT_EQ("[no row]", Value("SELECT PAGECOUNT FROM QUORVANEARC_DOCUMENT"));
    // A counter is never changed once made; the upgrade makes none.
    EXPECT_EQ(7, m_db.GetNextOID("OWNER"));
    // -1 is the answer for a counter that does not exist.
    EXPECT_EQ(-1, m_db.GetNextOID("DOCUMENT"));
    // This insert names SID and LANGID, so it succeeds only if the upgrade added those columns to
    // the existing owner table.
    AddOwner(1, "alice", "S-1-5-21-1", "12");
    EXPECT_EQ("12", Value("SELECT LANGID FROM QUORVANEARC_OWNER"));
}

TEST_P(ArchiveDB, AParamsTableWithoutAVersionFailsTheCheck)
{
    // What a creation cut short after its first table leaves.
    Execute("CREATE TABLE QUORVANEARC_PARAMS (PARAMNAME VARCHAR(128) NOT NULL, PARAMVALUE VARCHAR(255) NOT NULL)");
    EXPECT_FALSE(m_db.CheckSchema());
    // The table can be read but holds no row, so the text comes from the fetch and not from the
    // execution.
    EXPECT_EQ("fetch : No more datas", std::string(m_db.GetLastErrorText()));
}

// QUORVANEARC_EXTRA shares the prefix and appears in the same listing, yet it must survive:
// dropping goes by the archive's own table names, not by the pattern alone.
TEST_P(ArchiveDB, DropSchemaDropsTheArchiveTablesOnly)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    Execute("CREATE TABLE QUORVANEARC_EXTRA (NAME VARCHAR(10))");
    ASSERT_TRUE(m_db.DropSchema()) << m_db.GetLastErrorText();
    EXPECT_EQ(std::set<std::string>{"QUORVANEARC_EXTRA"}, Tables());
    // Nothing left to drop is no failure.
    EXPECT_TRUE(m_db.DropSchema());
}

// With four of the five tables absent the drop must still succeed and remove the one that is
// there.
TEST_P(ArchiveDB, DropSchemaOfAParamsTableAlone)
{
    Execute("CREATE TABLE QUORVANEARC_PARAMS (PARAMNAME VARCHAR(128) NOT NULL, PARAMVALUE VARCHAR(255) NOT NULL)");
    ASSERT_TRUE(m_db.DropSchema()) << m_db.GetLastErrorText();
    EXPECT_TRUE(Tables().empty());
}

// An unknown counter reads as -1 until AddNextOIDObject makes it, and then as 1.
TEST_P(ArchiveDB, CountersAreMadeOnceWithOne)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    EXPECT_EQ(-1, m_db.GetNextOID("PRINTER"));
    ASSERT_TRUE(m_db.AddNextOIDObject("PRINTER"));
    EXPECT_EQ(1, m_db.GetNextOID("PRINTER"));
    // A name is a value, not a part of the statement.
    EXPECT_EQ(-1, m_db.GetNextOID("x' OR '1'='1"));
}

TEST_P(ArchiveDB, OwnersAreReadWithTheirDevices)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    // "a@@" and 252 characters fill the 255 of a slot.
    const CString fullId('x', 252);
    // The slots cover the forms a device text can take: three parts, two parts without a last
    // connection, no separator at all, and a fourth part too many. The expected table below shows
    // that the third form reads as an empty device and that the extra part is ignored.
    AddOwner(3, "alice", "S-1-5-21-3", "12",
             {{0, "android@@tok-a@@2024/03/05"}, {2, "ios@@tok-b"}, {4, "no-separator"},
              {9, "ios@@tok-c@@2024/01/01@@extra"}});
    AddOwner(4, "O'Brien", "S-1-5-21-4", "0", {{1, CString("a@@") + fullId}});
    AddOwner(5, "carol", "S-1-5-21-5", "NULL");

    CArchiveOwners owners;
    CString errorText;
    // With neither SID nor name given, QueryOwners lists every owner.
    ASSERT_TRUE(m_db.QueryOwners(owners, NULL, NULL, errorText)) << errorText;
    ASSERT_EQ(3, owners.GetSize());

    CArchiveOwner alice;
    ASSERT_TRUE(m_db.FindOwner(alice, NULL, "alice", errorText)) << errorText;
    EXPECT_EQ(3, alice.OwnerId);
    EXPECT_STREQ("S-1-5-21-3", alice.SID);
    EXPECT_EQ(12, alice.LangId);
    // Only the date is looked for, so the way a driver writes the time of day does not matter.
    EXPECT_NE(std::string::npos, std::string(alice.CreationDate).find("2024-03-05")) << alice.CreationDate;
    // All ten slots are present although only four were filled; a slot's position in the array is
    // its column number.
    ASSERT_EQ(10, alice.Devices.GetSize());
    struct {
        int slot;
        const char *os, *id, *last;
    } expected[] = {{0, "android", "tok-a", "2024/03/05"}, {1, "", "", ""}, {2, "ios", "tok-b", ""},
                    {4, "", "", ""}, {9, "ios", "tok-c", "2024/01/01"}};
    // Slot 1 was never written and slot 4 has no separator; both must come back with empty fields
    // but with their column name set.
    for (const auto& e : expected) {
        const CArchiveOwner::CDevice& device = alice.Devices[e.slot];
        EXPECT_EQ("deviceid" + std::to_string(e.slot), std::string(device.ColumnName));
        EXPECT_STREQ(e.os, device.DeviceOS) << e.slot;
        EXPECT_STREQ(e.id, device.DeviceId) << e.slot;
        EXPECT_STREQ(e.last, device.LastConnection) << e.slot;
    }

    // A quote in a value, a language 0 and a full slot.
    CArchiveOwner brien;
    ASSERT_TRUE(m_db.FindOwner(brien, "S-1-5-21-4", "O'Brien", errorText)) << errorText;
    // A stored language of 0 and a stored NULL, as in carol's row below, both read as -1.
    EXPECT_EQ(-1, brien.LangId);
    EXPECT_EQ(std::string(fullId), std::string(brien.Devices[1].DeviceId));

    CArchiveOwner carol;
    ASSERT_TRUE(m_db.FindOwner(carol, "S-1-5-21-5", NULL, errorText)) << errorText;
    EXPECT_EQ(-1, carol.LangId);
    EXPECT_TRUE(carol.LastLogin.IsEmpty());

    CArchiveOwner::CDevices devices;
    short langId = 0;
    // GetOwnerDevices takes no error text argument; its failures are read from the connection's
    // GetLastErrorText.
    ASSERT_TRUE(m_db.GetOwnerDevices("S-1-5-21-3", devices, langId)) << m_db.GetLastErrorText();
    EXPECT_EQ(12, langId);
    EXPECT_STREQ("tok-b", devices[2].DeviceId);
}

TEST_P(ArchiveDB, OwnerLookupsThatFindNothing)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    CArchiveOwners owners;
    CString errorText;
    // Listing an empty table succeeds even though the text of the ended fetch is left in
    // errorText. Success has to be read from the return value, not from an empty text.
    ASSERT_TRUE(m_db.QueryOwners(owners, NULL, NULL, errorText));
    EXPECT_EQ(0, owners.GetSize());
    EXPECT_STREQ("fetch : No more datas", errorText);

    AddOwner(3, "alice", "S-1-5-21-3", "12");
    CArchiveOwner owner;
    // NULL for both is refused, unlike the empty SID further down, which is accepted and finds the
    // only owner.
    EXPECT_FALSE(m_db.FindOwner(owner, NULL, NULL, errorText));
    EXPECT_STREQ("Mandatory SID or Ownername not provided", errorText);
    // The SID exists but belongs to alice. Finding nobody shows that both conditions must hold,
    // and the message names both values.
    EXPECT_FALSE(m_db.FindOwner(owner, "S-1-5-21-3", "bob", errorText));
    EXPECT_STREQ("No any user found matching 'SID:S-1-5-21-3UserName:bob'", errorText);
    // As part of the SQL text this would match every row; as a value it equals no SID.
    EXPECT_FALSE(m_db.FindOwner(owner, "' OR ''='", NULL, errorText));
    // An empty SID adds no condition.
    EXPECT_TRUE(m_db.FindOwner(owner, "", NULL, errorText)) << errorText;

    CArchiveOwner::CDevices devices;
    short langId = 0;
    EXPECT_FALSE(m_db.GetOwnerDevices("S-1-5-21-9", devices, langId));
    EXPECT_STREQ("No any user found matching 'SID:S-1-5-21-9'", m_db.GetLastErrorText());
}

// Lists of several sizes, one past the growth steps of the list: every row
// once, in the table's order, appended after what the list held. Owners
// alternate between filled and NULL columns, so a NULL never shows the
// previous row's value.
TEST_P(ArchiveDB, AllOwnersAreListedCompleteAndInOrder)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    const int slots = CArchiveOwner::kDeviceSlots;
    // None, a single one, and enough to make the list grow many times. The table is emptied before
    // each round.
    for (const int count : {0, 1, 3000}) {
        Execute("DELETE FROM QUORVANEARC_OWNER");
        // Inserts at most 500 rows a statement, so 3000 owners take six and a count of 0 takes
        // none. The id == first test leaves out the comma before the first row of each statement.
        for (int first = 1; first <= count; first += 500) {
            CString sql = "INSERT INTO QUORVANEARC_OWNER (OWNERID, OWNERNAME, CREATIONDATE, SID, LANGID, LASTLOGIN, "
                          "DEVICEID0, DEVICEID9) VALUES ";
            for (int id = first; id < first + 500 && id <= count; ++id) {
                // Odd ids are filled and even ones are NULL. id % 7 + 1 keeps the language between
                // 1 and 7 (id 7 gives 1, id 13 gives 7), never 0, which would read back as -1 and
                // look like a NULL.
                if (id % 2)
                    sql.AppendFormat("%s(%d, 'user%d', '2024-03-05 10:11:12', 'S-1-5-21-%d', %d, '2024-04-01', "
                                     "'android@@tok-%d@@2024/03/05', 'ios@@last-%d')",
                                     id == first ? "" : ", ", id, id, id, id % 7 + 1, id, id);
                else
                    sql.AppendFormat("%s(%d, 'user%d', '2024-03-05 10:11:12', NULL, NULL, NULL, NULL, NULL)",
                                     id == first ? "" : ", ", id, id);
            }
            Execute(sql);
        }

        CArchiveOwners owners;
        // One entry is held before the query. It must remain as it was, with its single device,
        // and it moves the rows so that owner 1 stands at index 1 and id serves as the index.
        owners.SetSize(1);
        owners[0].OwnerName = "held";
        owners[0].Devices.SetSize(1);
        CString errorText;
        ASSERT_TRUE(m_db.QueryOwners(owners, NULL, NULL, errorText)) << errorText;
        ASSERT_EQ(1 + count, owners.GetSize()) << count;
        EXPECT_STREQ("held", owners[0].OwnerName);
        EXPECT_EQ(1, owners[0].Devices.GetSize());
        for (int id = 1; id <= count; ++id) {
            const CArchiveOwner& owner = owners[id];
            const bool filled = id % 2;
            SCOPED_TRACE("owner " + std::to_string(id) + " of " + std::to_string(count));
            // Fatal, because one missing or misplaced row would make the checks of all later
            // owners fail as well.
            ASSERT_EQ(id, owner.OwnerId);
            EXPECT_EQ("user" + std::to_string(id), std::string(owner.OwnerName));
            EXPECT_EQ(filled ? "S-1-5-21-" + std::to_string(id) : "", std::string(owner.SID));
            EXPECT_EQ(filled ? id % 7 + 1 : -1, owner.LangId);
            EXPECT_EQ(filled, !owner.LastLogin.IsEmpty());
            ASSERT_EQ(slots, owner.Devices.GetSize());
            for (int slot = 0; slot < slots; ++slot)
                EXPECT_EQ("deviceid" + std::to_string(slot), std::string(owner.Devices[slot].ColumnName));
            EXPECT_EQ(filled ? "tok-" + std::to_string(id) : "", std::string(owner.Devices[0].DeviceId));
            EXPECT_EQ(filled ? "2024/03/05" : "", std::string(owner.Devices[0].LastConnection));
            EXPECT_EQ(filled ? "last-" + std::to_string(id) : "", std::string(owner.Devices[9].DeviceId));
            // Slot 5 is never written, so it must be free in filled and NULL rows alike.
            EXPECT_TRUE(owner.Devices[5].IsFree());
        }
    }
}

// Alice has two devices and bob has one in the same slot 9, so clearing too many columns or too
// many rows would both show.
TEST_P(ArchiveDB, ClearOwnerDeviceFreesOneSlot)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    AddOwner(3, "alice", "S-1-5-21-3", "12", {{0, "android@@tok-a"}, {9, "ios@@tok-c"}});
    AddOwner(4, "bob", "S-1-5-21-4", "12", {{9, "ios@@tok-d"}});
    CString errorText;
    ASSERT_TRUE(m_db.ClearOwnerDevice(3, 9, errorText)) << errorText;
    EXPECT_EQ("[NULL]", Value("SELECT DEVICEID9 FROM QUORVANEARC_OWNER WHERE OWNERID = 3"));
    EXPECT_EQ("android@@tok-a", Value("SELECT DEVICEID0 FROM QUORVANEARC_OWNER WHERE OWNERID = 3"));
    EXPECT_EQ("ios@@tok-d", Value("SELECT DEVICEID9 FROM QUORVANEARC_OWNER WHERE OWNERID = 4"));
    // The index names a column: there are ten.
    EXPECT_FALSE(m_db.ClearOwnerDevice(3, 10, errorText));
    // The refusal of slot 10 also has to give a reason.
    EXPECT_FALSE(errorText.IsEmpty());
}

TEST_P(ArchiveDB, StatementsThatTouchNothingAndListingsThatFindNothingSucceed)
{
    ASSERT_TRUE(m_db.CheckSchema()) << m_db.GetLastErrorText();
    // No counter has this name, so the UPDATE changes no row and must still count as success.
    Execute("UPDATE QUORVANEARC_OID SET NEXTOID = 2 WHERE OBJECTNAME = ?", {"NONE"});
    ODBC::CTablesDesc tables;
    // A listing without a match is an empty list, not an error.
    EXPECT_TRUE(m_db.GetTablesDescription(tables, "NOSUCHTABLE_%"));
    EXPECT_EQ(0, tables.GetSize());
    EXPECT_FALSE(m_db.Execute("SELECT FROM WHERE"));
    // Find must return 0: the text starts with the statement that failed. What follows the
    // parenthesis comes from the driver and differs between backends, so it is not compared.
    EXPECT_EQ(0, m_db.GetLastErrorText().Find("execute query msg:[SELECT FROM WHERE] (")) << m_db.GetLastErrorText();
    // The connection stays usable after a failed statement.
    EXPECT_TRUE(m_db.Execute("DELETE FROM QUORVANEARC_OID WHERE OBJECTNAME = ?", {"NONE"}));
}

TEST_P(ArchiveDB, DisconnectsOnceAndKnowsItsSystem)
{
    // MariaDB's driver names its own server, which speaks MySQL's SQL.
    EXPECT_STREQ(GetParam() == ArchiveBackend::SQLite ? "SQLite" : "MariaDB", m_db.GetInfoString(SQL_DBMS_NAME));
    EXPECT_EQ(GetParam() == ArchiveBackend::SQLite ? ODBC::DBMSSQLite : ODBC::DBMSMySQL, m_db.GetDBMSKind());
    // The type table has the same number of entries on both systems.
    EXPECT_EQ(7, m_db.GetDataTypes().GetSize());
    EXPECT_TRUE(m_db.Disconnect());
    EXPECT_FALSE(m_db.IsConnected());
    // Disconnecting again when already disconnected also returns TRUE.
    EXPECT_TRUE(m_db.Disconnect());
}

// The last argument names each run after its backend. The framework accepts only letters, digits
// and underscores in such a name.
INSTANTIATE_TEST_SUITE_P(Backends, ArchiveDB, ::testing::Values(ArchiveBackend::SQLite, ArchiveBackend::MariaDB),
                         [](const auto& info) { return std::string(qvtest::BackendName(info.param)); });

// Two archives on one server, each in a database of its own, as two sites
// may keep them: each sees, creates and drops its own tables only.
TEST(ArchiveDBNeighbours, ADatabaseLeavesTheArchiveOfAnotherAlone)
{
    const std::string first = NewDataSourceName(), second = NewDataSourceName();
    qvtest::AddArchiveDataSource(ArchiveBackend::MariaDB, first);
    qvtest::AddArchiveDataSource(ArchiveBackend::MariaDB, second);
    if (::testing::Test::HasFatalFailure())
        return;
    CArchiveDBCon a, b;
    ASSERT_TRUE(a.Connect(first.c_str(), qvtest::MariaDbUser(), qvtest::MariaDbPassword())) << a.GetLastErrorText();
    ASSERT_TRUE(b.Connect(second.c_str(), qvtest::MariaDbUser(), qvtest::MariaDbPassword())) << b.GetLastErrorText();
    // Only the first database gets a schema at this point, so the count of 0 for the second shows
    // that a listing stays within its own database.
    ASSERT_TRUE(a.CheckSchema()) << a.GetLastErrorText();
    const auto count = [](CArchiveDBCon& db) {
        ODBC::CTablesDesc tables;
        EXPECT_TRUE(db.GetTablesDescription(tables, CArchiveDBCon::kTablesPattern)) << db.GetLastErrorText();
        return tables.GetSize();
    };
    // Must come before b's own CheckSchema, after which five tables are expected there.
    EXPECT_EQ(0, count(b));
    ASSERT_TRUE(b.CheckSchema()) << b.GetLastErrorText();
    EXPECT_EQ(5, count(b));
    ASSERT_TRUE(b.DropSchema()) << b.GetLastErrorText();
    EXPECT_EQ(0, count(b));
    // The first archive still has all five tables after the second was created and dropped beside
    // it.
    EXPECT_EQ(5, count(a));
}

TEST(ArchiveDBConnect, AnUnknownDataSourceFailsWithTheDriverManagersText)
{
    CArchiveDBCon db;
    EXPECT_FALSE(db.Connect("NoSuchSource", "user", "password"));
    // IM002 is the driver manager's SQLSTATE for a data source name it cannot find, so the failure
    // comes before any server is reached.
    EXPECT_NE(std::string::npos, std::string(db.GetLastErrorText()).find("IM002")) << db.GetLastErrorText();
    EXPECT_FALSE(db.IsConnected());
    // -1 is the value of SQL_ERROR.
    EXPECT_EQ(-1, db.GetLastReturnCode());
}

TEST(ArchiveDBConnect, AWrongPasswordFailsWithTheServersText)
{
    const std::string source = NewDataSourceName();
    qvtest::AddArchiveDataSource(ArchiveBackend::MariaDB, source);
    if (::testing::Test::HasFatalFailure())
        return;
    CArchiveDBCon db;
    // Source and user are valid and only the password differs, so the text must be the server's
    // refusal and not a missing data source.
    EXPECT_FALSE(db.Connect(source.c_str(), qvtest::MariaDbUser(), "wrong"));
    EXPECT_NE(std::string::npos, std::string(db.GetLastErrorText()).find("Access denied")) << db.GetLastErrorText();
    EXPECT_FALSE(db.IsConnected());
}

TEST(ArchiveDBConnect, TheMachinesOwnDataSourceIsTheArchive)
{
    // A fresh machine needs no set-up for the default data source name.
    CArchiveDBCon db;
    // No data source is registered by the case itself. The name is the one
    // PrepareMachineDataSources writes into a new odbc.ini, with the SQLite driver and no user.
    ASSERT_TRUE(db.Connect("QuorvaneArchive", "", "")) << db.GetLastErrorText();
    EXPECT_EQ(ODBC::DBMSSQLite, db.GetDBMSKind());
    ASSERT_TRUE(db.CheckSchema()) << db.GetLastErrorText();
    // The same place as the Database entry of that odbc.ini, in the machine folder. The
    // environment variable has to be set, since a std::string cannot be built from a null pointer.
    EXPECT_TRUE(std::filesystem::exists(std::string(std::getenv("QUORVANE_MACHINE_DIR")) +
                                        "/QuorvaneArchive.sqlite3"));
}

} // namespace
