// The machine's ODBC data sources as a process of the archive finds them: the
// machine's odbc.ini unless ODBCINI names another file, the archive's data
// source written into a fresh one only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "archive/ODBCDataSources.h"

namespace {

enum class Ini { Unset, Machine, Other };

struct DataSourcesCase {
    const char* name;
    Ini ini;                 // ODBCINI before the call
    const char* existing;    // the machine's odbc.ini before the call, null for none
    bool archiveWritten;     // the machine's file holds the archive's data source after
};

std::string Machine()
{
    return std::getenv("QUORVANE_MACHINE_DIR");
}

std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MachineDataSources : public ::testing::TestWithParam<DataSourcesCase> {};

TEST_P(MachineDataSources, NameTheMachinesFileAndFillOnlyAFreshOne)
{
    const DataSourcesCase& c = GetParam();
    const std::string machineIni = Machine() + "/odbc.ini";
    const std::string otherIni = Machine() + "/other.ini";
    if (c.ini != Ini::Unset)
        ::setenv("ODBCINI", (c.ini == Ini::Machine ? machineIni : otherIni).c_str(), 1);
    if (c.existing)
        std::ofstream(machineIni) << c.existing;

    ODBC::PrepareMachineDataSources();
    ODBC::PrepareMachineDataSources();

    const char* ini = std::getenv("ODBCINI");
    ASSERT_NE(nullptr, ini);
    EXPECT_EQ(c.ini == Ini::Other ? otherIni : machineIni, ini);
    EXPECT_FALSE(std::filesystem::exists(otherIni));
    if (c.archiveWritten) {
        EXPECT_EQ("[QuorvaneArchive]\nDescription=Quorvane archive database\nDriver=SQLite3\nDatabase=" + Machine()
                      + "/QuorvaneArchive.sqlite3\nTimeout=5000\nStepAPI=1\n",
                  Read(machineIni));
    } else if (c.existing) {
        EXPECT_EQ(c.existing, Read(machineIni));
    } else {
        EXPECT_FALSE(std::filesystem::exists(machineIni));
    }
    for (const auto& entry : std::filesystem::directory_iterator(Machine()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("odbc.ini.")) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, MachineDataSources, ::testing::Values(
    DataSourcesCase{.name = "UnsetFresh", .ini = Ini::Unset, .existing = nullptr, .archiveWritten = true},
    DataSourcesCase{.name = "UnsetAdministrators", .ini = Ini::Unset, .existing = "[Mine]\nDriver=SQLite3\n",
                    .archiveWritten = false},
    DataSourcesCase{.name = "MachinesFresh", .ini = Ini::Machine, .existing = nullptr, .archiveWritten = true},
    DataSourcesCase{.name = "AnotherFile", .ini = Ini::Other, .existing = nullptr, .archiveWritten = false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
