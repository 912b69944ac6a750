// The recognition of the database system and its type table for every
// system the product accepts, through the real driver manager and a driver
// that reports the system's name and answers every type code with "drv" and
// the code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/ArchiveDBCon.h"
#include "archive/ODBCDataSources.h"

namespace {

// The declarations of the seven abstract types in the order of the table:
// text of 255, date and time, integer, long binary, double, numeric and
// unbounded text.
const int kTypes[] = {SQL_VARCHAR, SQL_DATE, SQL_INTEGER, SQL_LONGVARBINARY, SQL_DOUBLE, SQL_NUMERIC,
                      ODBC::SQL_TEXT_NOSIZE};

// One row per reported system name. MariaDB has a row of its own but expects the MySQL kind and
// the MySQL declarations.
struct MappingCase {
    const char* name;
    const char* dbmsName;
    int kind;
    // In the order of kTypes, since the test compares the two lists position by position.
    std::vector<std::string> declarations;
};

// Each case names a data source of its own: the driver manager keeps what
// it read of odbc.ini for a while.
std::string AddFakeDataSource(const std::string& dbmsName, const std::string& missingTypes = "",
                              const std::string& journal = "")
{
    // Counts over the whole test program, so the sections become Fake1, Fake2 and so on, and no
    // two tests share one.
    static int count = 0;
    const std::string name = "Fake" + std::to_string(++count);
    ODBC::PrepareMachineDataSources();
    // Appending keeps the sections written earlier. The stream closes on return, so the section is
    // on disk before the caller passes the name to Connect.
    std::ofstream file(std::getenv("ODBCINI"), std::ios::app);
    file << "\n[" << name << "]\nDriver=" << QV_FAKE_ODBC_DRIVER << "\nDbmsName=" << dbmsName << "\n";
    // The added commas put one on both sides of each code: "4" is written as ",4,", which does not
    // occur in ",-4,".
    if (!missingTypes.empty())
        file << "MissingTypes=," << missingTypes << ",\n";
    if (!journal.empty())
        file << "Journal=" << journal << "\n";
    return name;
}

class DBMSTypeMapping : public ::testing::TestWithParam<MappingCase> {};

// Connects under the reported name, then checks the recognised kind and the seven declarations.
TEST_P(DBMSTypeMapping, DeclaresEachAbstractType)
{
    const MappingCase& c = GetParam();
    CArchiveDBCon db;
    ASSERT_TRUE(db.Connect(AddFakeDataSource(c.dbmsName).c_str(), "user", "password")) << db.GetLastErrorText();
    EXPECT_EQ(c.kind, db.GetDBMSKind());
    std::vector<std::string> declarations;
    // Only the VARCHAR is given a size; -1 stands for none. A driver's answer of "drv12" thus
    // becomes "drv12(255)", while Access turns the same request into a plain LONGCHAR.
    for (int type : kTypes)
        declarations.push_back(std::string(db.GetDataTypes().GetTypeDeclaration(type, type == SQL_VARCHAR ? 255 : -1)));
    EXPECT_EQ(c.declarations, declarations);
}

// An expected text starting with "drv" came from the driver, with the type code after it; any
// other is fixed by the system's table. For MySQL the integer is the driver's "drv4", but the
// numeric is the table's BIGINT(20).
INSTANTIATE_TEST_SUITE_P(Systems, DBMSTypeMapping, ::testing::Values(
    MappingCase{"MySQL", "MySQL", ODBC::DBMSMySQL,
                {"drv12(255)", "DATETIME", "drv4", "drv-4", "DOUBLE", "BIGINT(20)", "TEXT"}},
    MappingCase{"MySQLInLowerCase", "mysql", ODBC::DBMSMySQL,
                {"drv12(255)", "DATETIME", "drv4", "drv-4", "DOUBLE", "BIGINT(20)", "TEXT"}},
    MappingCase{"MariaDB", "MariaDB", ODBC::DBMSMySQL,
                {"drv12(255)", "DATETIME", "drv4", "drv-4", "DOUBLE", "BIGINT(20)", "TEXT"}},
    MappingCase{"Oracle", "Oracle", ODBC::DBMSOracle,
                {"drv12(255)", "DATE", "INTEGER", "drv-4", "drv8", "drv2", "drv1001"}},
    MappingCase{"SQLServer", "Microsoft SQL Server", ODBC::DBMSSQLServer,
                {"drv12(255)", "DATETIME", "drv4", "drv-4", "FLOAT", "NUMERIC", "TEXT"}},
    MappingCase{"Access", "ACCESS", ODBC::DBMSAccess,
                {"LONGCHAR", "DATETIME", "drv4", "drv-4", "drv8", "drv2", "drv1001"}},
    MappingCase{"SQLite", "SQLite", ODBC::DBMSSQLite,
                {"drv12(255)", "DATETIME", "drv4", "drv-4", "drv8", "NUMERIC", "TEXT"}},
    MappingCase{"Firebird", "Firebird", ODBC::DBMSFirebird,
                {"VARCHAR(255)", "TIMESTAMP", "INTEGER", "BLOB", "drv8", "drv2", "drv1001"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A declaration that cannot be given comes back as a bracketed text, not as a null pointer. The
// date is known under SQL_DATE, code 9, so SQL_TYPE_TIMESTAMP, code 93, is not set. A size passed
// for an integer is dropped.
TEST(DBMSTypeMappingLimits, FirebirdTextNeedsASizeAndIntegersTakeNone)
{
    CArchiveDBCon db;
    ASSERT_TRUE(db.Connect(AddFakeDataSource("Firebird").c_str(), "user", "password")) << db.GetLastErrorText();
    EXPECT_STREQ("[DataType 12 need size to be defined]", db.GetDataTypes().GetTypeDeclaration(SQL_VARCHAR, -1));
    EXPECT_STREQ("INTEGER", db.GetDataTypes().GetTypeDeclaration(SQL_INTEGER, 255));
    EXPECT_STREQ("[DataType 93 not set]", db.GetDataTypes().GetTypeDeclaration(SQL_TYPE_TIMESTAMP, 10));
}

// The missing types are codes the driver is told not to know, and the error is the whole text
// expected.
struct RefusalCase {
    const char* name;
    const char* dbmsName;
    const char* missingTypes;
    std::string error;
};

class DBMSRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A refusal must leave both an exact error text and a closed connection.
TEST_P(DBMSRefusal, FailsTheConnection)
{
    const RefusalCase& c = GetParam();
    CArchiveDBCon db;
    EXPECT_FALSE(db.Connect(AddFakeDataSource(c.dbmsName, c.missingTypes).c_str(), "user", "password"));
    EXPECT_EQ(c.error, std::string(db.GetLastErrorText()));
    // The connection made is undone.
    EXPECT_FALSE(db.IsConnected());
}

// The reported name has to match as a whole: "MySQL Server" is refused although "mysql" is
// accepted. The last two cases withhold a type that the system's table leaves to the driver, so
// the connection fails.
INSTANTIATE_TEST_SUITE_P(Cases, DBMSRefusal, ::testing::Values(
    RefusalCase{"UnknownSystem", "PostgreSQL", "",
                "DBMS name:'PostgreSQL', type:'PostgreSQL [1.0] - (03.00-01.00[fakeodbc])' not supported by this "
                "product."},
    RefusalCase{"NameWithMoreWords", "MySQL Server", "",
                "DBMS name:'MySQL Server', type:'MySQL Server [1.0] - (03.00-01.00[fakeodbc])' not supported by this "
                "product."},
    RefusalCase{"DriverWithoutAnInteger", "SQLite", "4", "No type mapping for type 'SQL_INTEGER'"},
    // A type the system's table fixes is never asked of the driver.
    RefusalCase{"DriverWithoutALongBinary", "MySQL", "-4", "No type mapping for type 'SQL_LONGVARBINARY'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The driver lacks the codes of the text, the date, the integer and the long binary. Were one of
// them asked for, Connect would fail as in the refusal cases.
TEST(DBMSTypeMappingFixed, TypesTheTableFixesAreNeverAskedOfTheDriver)
{
    CArchiveDBCon db;
    // Firebird fixes all but the double, the numeric and the unbounded text.
    EXPECT_TRUE(db.Connect(AddFakeDataSource("Firebird", "12,9,4,-4").c_str(), "user", "password"))
        << db.GetLastErrorText();
}

// Runs the schema check against a driver that keeps a journal, and returns the first ALTER TABLE
// line that adds SID, or "[none]". The checks are EXPECT because ASSERT cannot be used in a
// function that returns a value.
std::string AlterOfTheOwnersSid(const char* dbmsName)
{
    const std::string journal = std::string(std::getenv("QUORVANE_MACHINE_DIR")) + "/journal-" + dbmsName;
    CArchiveDBCon db;
    EXPECT_TRUE(db.Connect(AddFakeDataSource(dbmsName, "", journal).c_str(), "user", "password"))
        << db.GetLastErrorText();
    EXPECT_TRUE(db.CheckSchema()) << db.GetLastErrorText();
    // The connection is still open here, so the driver must have written its statements out by the
    // time CheckSchema returns.
    std::ifstream file(journal);
    for (std::string line; std::getline(file, line);)
        if (line.find(" SID ") != std::string::npos && line.rfind("ALTER TABLE", 0) == 0)
            return line;
    return "[none]";
}

// The texts are compared exactly, double spaces included. The column's size of 64 shows in
// "drv12(64)" and disappears for Access, whose LONGCHAR takes none.
TEST(DBMSSchemaStatements, SQLServerAddsColumnsWithoutTheWordColumn)
{
    EXPECT_EQ("ALTER TABLE QUORVANEARC_OWNER  ADD  SID drv12(64)", AlterOfTheOwnersSid("Microsoft SQL Server"));
    EXPECT_EQ("ALTER TABLE QUORVANEARC_OWNER  ADD COLUMN SID drv12(64)", AlterOfTheOwnersSid("Oracle"));
    EXPECT_EQ("ALTER TABLE QUORVANEARC_OWNER  ADD COLUMN SID LONGCHAR", AlterOfTheOwnersSid("ACCESS"));
}

} // namespace
