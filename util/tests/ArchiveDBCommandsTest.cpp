// The archive database commands run as the built utility against the
// machine's SQLite data source and a MariaDB server, answered on the console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ArchiveDataSources.h"
#include "UtilRun.h"
#include "archive/ArchiveDBCon.h"

namespace {

using qvtest::ArchiveBackend;

bool Has(const UtilRun& run, const std::string& text)
{
    return run.output.find(text) != std::string::npos;
}

// Counts up within the process, so that tests run one after another do not meet the tables of an
// earlier one: ArchiveCommands1, ArchiveCommands2 and so on.
std::string NewDataSourceName()
{
    static int count = 0;
    return "ArchiveCommands" + std::to_string(++count);
}

// Each test runs the built utility as its own process and then looks at the database over a
// connection opened here, so the outcome does not rest on the console text alone. SetUp stores the
// data source and account that the commands pick up when no options are given.
class ArchiveDBCommands : public ::testing::TestWithParam<ArchiveBackend>
{
protected:
    void SetUp() override
    {
        qvtest::AddArchiveDataSource(GetParam(), m_source);
        // A fatal failure inside the helper returns from the helper only; without this check SetUp
        // would go on to register a data source that was not made.
        if (HasFatalFailure())
            return;
        // The commands take the data source and account of the settings.
        const UtilRun registered = RunUtil({"RegisterQuorvaneArchiveDBParameters", User(), Password(), m_source});
        ASSERT_EQ(0, registered.exitCode) << registered.output;
    }

    // Only MariaDB checks the account. The SQLite values are fillers, still needed because
    // registering takes all three arguments and the name appears in the "Connected at" line.
    std::string User() const { return GetParam() == ArchiveBackend::MariaDB ? qvtest::MariaDbUser() : "archivist"; }
    std::string Password() const
    {
        return GetParam() == ArchiveBackend::MariaDB ? qvtest::MariaDbPassword() : "unused";
    }

    // The schema's version as this process reads it; 0 without tables.
    DWORD Version()
    {
        // A new connection for each call, so the version is what the utility's process left in the
        // database and not something held over here. The version is read only when the pattern
        // finds tables, as there is no parameter table to ask otherwise.
        CArchiveDBCon db;
        EXPECT_TRUE(db.Connect(m_source.c_str(), User().c_str(), Password().c_str())) << db.GetLastErrorText();
        ODBC::CTablesDesc tables;
        EXPECT_TRUE(db.GetTablesDescription(tables, CArchiveDBCon::kTablesPattern));
        DWORD version = 0;
        if (tables.GetSize() > 0) {
            EXPECT_TRUE(db.GetSchemaVersion(version)) << db.GetLastErrorText();
        }
        return version;
    }

    // No connection ends the helper, but a statement that fails is noted and the following ones
    // still run.
    void Execute(const std::vector<const char*>& statements)
    {
        CArchiveDBCon db;
        ASSERT_TRUE(db.Connect(m_source.c_str(), User().c_str(), Password().c_str())) << db.GetLastErrorText();
        for (const char* sql : statements)
            EXPECT_TRUE(db.Execute(sql)) << db.GetLastErrorText();
    }

    // Set when the fixture is built, before SetUp, and shared by the settings, Version and
    // Execute.
    const std::string m_source = NewDataSourceName();
    // Held for the whole test because Version and Execute load the driver into this process; left
    // empty for MariaDB.
    std::optional<qvtest::HostDriverLeaksIgnored> m_leaksIgnored =
        GetParam() == ArchiveBackend::SQLite ? std::make_optional<qvtest::HostDriverLeaksIgnored>() : std::nullopt;
};

TEST_P(ArchiveDBCommands, CheckCreatesOnYesOnlyThenFindsItUpToDate)
{
    // The second argument is the key typed at the question. Declining counts as success: exit code
    // 0, and the database still without tables.
    const UtilRun declined = RunUtil({"CheckDBConsistency"}, "n");
    EXPECT_EQ(0, declined.exitCode) << declined.output;
    EXPECT_TRUE(Has(declined, "Connected at " + User() + "@" + m_source + ".")) << declined.output;
    EXPECT_TRUE(Has(declined, "This database is not initialized with QuorvaneArchive. Do you want to initialize it "
                              "(y/N) ?"))
        << declined.output;
    EXPECT_EQ(0u, Version());

    const UtilRun created = RunUtil({"CheckDBConsistency"}, "Y");
    EXPECT_EQ(0, created.exitCode) << created.output;
    EXPECT_EQ(2u, Version());

    // Asks nothing: no key is typed, and the input's end would be a no.
    const UtilRun rerun = RunUtil({"CheckDBConsistency"});
    EXPECT_EQ(0, rerun.exitCode) << rerun.output;
    EXPECT_TRUE(Has(rerun, "Schema version: 2\n")) << rerun.output;
    EXPECT_TRUE(Has(rerun, "Schema version is up to date: 2\n")) << rerun.output;
    EXPECT_FALSE(Has(rerun, "(y/N)")) << rerun.output;
}

TEST_P(ArchiveDBCommands, CheckUpgradesVersion1AfterItsQuestion)
{
    Execute({"CREATE TABLE QUORVANEARC_PARAMS (PARAMNAME VARCHAR(128) NOT NULL, PARAMVALUE VARCHAR(255) NOT NULL)",
             "INSERT INTO QUORVANEARC_PARAMS VALUES ('SCHEMAVERS', '1')",
             "CREATE TABLE QUORVANEARC_DOCUMENT (DOCUMENTID INTEGER NOT NULL)",
             "CREATE TABLE QUORVANEARC_OWNER (OWNERID INTEGER NOT NULL)"});
    const std::string question =
        "WARNING : QuorvaneArchive DB schema will be updated from V1 to V2. Are you sure (y/N) ?";
    // A key that is neither y nor n counts as no, so the version stays 1.
    const UtilRun declined = RunUtil({"CheckDBConsistency"}, "x");
    EXPECT_EQ(0, declined.exitCode) << declined.output;
    EXPECT_TRUE(Has(declined, question)) << declined.output;
    EXPECT_EQ(1u, Version());

    const UtilRun upgraded = RunUtil({"CheckDBConsistency"}, "y");
    EXPECT_EQ(0, upgraded.exitCode) << upgraded.output;
    EXPECT_TRUE(Has(upgraded, "Schema version is up to date: 2\n")) << upgraded.output;
    EXPECT_EQ(2u, Version());
}

// A schema newer than the program, 3 against 2, is an error and not an offer to change it; the
// stored 3 must survive the run.
TEST_P(ArchiveDBCommands, CheckRefusesALaterVersion)
{
    ASSERT_EQ(0, RunUtil({"CheckDBConsistency"}, "Y").exitCode);
    Execute({"UPDATE QUORVANEARC_PARAMS SET PARAMVALUE = '3' WHERE PARAMNAME = 'SCHEMAVERS'"});
    const UtilRun run = RunUtil({"CheckDBConsistency"});
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "DB version error 3 > 2")) << run.output;
    EXPECT_EQ(3u, Version());
}

TEST_P(ArchiveDBCommands, DropRemovesTheTablesOnYesOnly)
{
    ASSERT_EQ(0, RunUtil({"CheckDBConsistency"}, "Y").exitCode);
    // The tables are created first, so that version 2 afterwards proves the refusal kept them.
    const UtilRun declined = RunUtil({"DropDB"}, "n");
    EXPECT_EQ(0, declined.exitCode) << declined.output;
    EXPECT_TRUE(Has(declined, "WARNING : ")) << declined.output;
    EXPECT_EQ(2u, Version());

    for (int run = 0; run < 2; ++run) {
        // The second run finds nothing to drop, which is no failure.
        const UtilRun dropped = RunUtil({"DropDB"}, "Y");
        EXPECT_EQ(0, dropped.exitCode) << dropped.output;
        EXPECT_TRUE(Has(dropped, "All QuorvaneArchive DB tables have been dropped succesfully.")) << dropped.output;
        EXPECT_EQ(0u, Version());
    }
}

TEST_P(ArchiveDBCommands, OptionsOverTheSettingsAsTyped)
{
    // The settings name a data source that does not exist.
    ASSERT_EQ(0, RunUtil({"RegisterQuorvaneArchiveDBParameters", "someone", "secret", "NoSuchSource"}).exitCode);
    // All three values come from options while the settings point nowhere, so connecting at all
    // shows that the options win.
    const UtilRun run = RunUtil({"DropDB", "-dbalias", m_source, "-dbuser", User(), "-dbpassword", Password()}, "Y");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Connected at " + User() + "@" + m_source + ".")) << run.output;
    // The connection is reported as user@source; this catches the password being printed in the
    // user's place.
    EXPECT_EQ(std::string::npos, run.output.find(Password() + "@")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Backends, ArchiveDBCommands,
                         ::testing::Values(ArchiveBackend::SQLite, ArchiveBackend::MariaDB),
                         [](const auto& info) { return std::string(qvtest::BackendName(info.param)); });

// No data source is prepared here. The command has to end with its option list before it tries to
// connect.
TEST(ArchiveDBCommandsFrame, HelpShowsTheOptionsWithoutConnecting)
{
    for (const char* command : {"CheckDBConsistency", "DropDB"}) {
        const UtilRun run = RunUtil({command, "-help"});
        EXPECT_EQ(0, run.exitCode) << run.output;
        for (const char* text : {"dbuser", "ODBC DB user", "dbpassword", "ODBC DB password", "dbalias",
                                 "ODBC DB alias", "verbose"})
            EXPECT_TRUE(Has(run, text)) << command << ": " << text << "\n" << run.output;
        EXPECT_FALSE(Has(run, "Connecting to DB")) << run.output;
    }
}

TEST(ArchiveDBCommandsFrame, AFreshMachineNeedsNoSetUp)
{
    // Nothing registered: the installation's account on the machine's own
    // data source, whose driver asks for none.
    qvtest::HostDriverLeaksIgnored leaksIgnored;
    const UtilRun run = RunUtil({"CheckDBConsistency"}, "Y");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Connected at mobalsquint@QuorvaneArchive.")) << run.output;
    EXPECT_TRUE(Has(run, "Driver infos: SQLite [")) << run.output;
}

TEST(ArchiveDBCommandsFrame, TheMachinesDataSourceNeedsOnlyAnAccount)
{
    qvtest::HostDriverLeaksIgnored leaksIgnored;
    // Names the machine's own data source, which no test adds; it must be there by the time the
    // command connects.
    ASSERT_EQ(0, RunUtil({"RegisterQuorvaneArchiveDBParameters", "archivist", "unused", "QuorvaneArchive"}).exitCode);
    const UtilRun run = RunUtil({"CheckDBConsistency"}, "Y");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_TRUE(Has(run, "Driver infos: SQLite [")) << run.output;
}

// Runs against MariaDB alone, as the SQLite driver asks for no account. The server's own reason,
// "Access denied", has to reach the console inside the brackets after the source's name.
TEST(ArchiveDBCommandsFrame, AWrongPasswordFailsToConnect)
{
    const std::string source = NewDataSourceName();
    qvtest::AddArchiveDataSource(ArchiveBackend::MariaDB, source);
    if (::testing::Test::HasFatalFailure())
        return;
    for (const char* command : {"CheckDBConsistency", "DropDB"}) {
        const UtilRun run =
            RunUtil({command, "-dbalias", source, "-dbuser", qvtest::MariaDbUser(), "-dbpassword", "wrong"}, "Y");
        EXPECT_EQ(1, run.exitCode) << run.output;
        EXPECT_TRUE(Has(run, std::string("Unable to connect to odbc resource '") + qvtest::MariaDbUser() + "@" +
                                 source + "' ("))
            << run.output;
        EXPECT_TRUE(Has(run, "Access denied")) << run.output;
    }
}

} // namespace
