// Whose binary PPD the spooler uses: in the spooler's process only one that
// its account or an administrator wrote, any other is parsed again and
// written anew; outside the spooler a current, whole binary PPD is used
// whoever wrote it. The load runs in a program of its own, started as the
// "Spooler" service or as a plain process; the planting runs as another host
// account.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/service/WinSvc.h"
#include "platform/win32/Machine.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

const char kPpd[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OWN.PPD"
*ModelName: "Hallvik Owner"
*NickName: "Hallvik Owner PS"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
)PPD";

const char kOriginal[] = "Hallvik Owner PS";
// As long as the original, so that the planted file stays whole.
const char kPlanted[] = "Planted Owner PS";

const char kFolder[] = "C:\\Drivers\\W32X86\\3";
const char kPpdPath[] = "C:\\Drivers\\W32X86\\3\\OWN.PPD";
const char kBpdPath[] = "C:\\Drivers\\W32X86\\3\\OWN.BPD";
const unsigned kStranger = 4242;

std::string ReadHostFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

struct stat HostInfo(const std::string& path)
{
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info;
}

enum class Planter { Stranger, SpoolersAccount };
enum class Loader { Spooler, OtherProcess };

struct OwnerCase {
    const char* name;
    Planter planter;
    Loader loader;
    bool used;
};

std::ostream& operator<<(std::ostream& out, const OwnerCase& c) { return out << c.name; }

class BinaryPpdOwner : public ::testing::TestWithParam<OwnerCase>
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        std::filesystem::create_directories(QvHostPath(kFolder));
        std::ofstream(QvHostPath(kPpdPath), std::ios::binary) << kPpd;
        const auto written = std::filesystem::last_write_time(QvHostPath(kPpdPath));
        std::filesystem::last_write_time(QvHostPath(kPpdPath), written - std::chrono::seconds(60));
    }

    // The binary PPD of the PPD with the planted nickname, written as the
    // planter, in place of the one the load wrote.
    void Plant(Planter planter)
    {
        ASSERT_EQ(kOriginal, Load(Loader::OtherProcess));
        std::string bytes = ReadHostFile(QvHostPath(kBpdPath));
        const size_t nick = bytes.find(kOriginal);
        ASSERT_NE(std::string::npos, nick);
        bytes.replace(nick, sizeof kPlanted - 1, kPlanted);
        const std::string source = QvHostPath(kFolder) + "/planted";
        std::ofstream(source, std::ios::binary) << bytes;
        std::filesystem::remove(QvHostPath(kBpdPath));
        if (planter == Planter::SpoolersAccount) {
            std::filesystem::rename(source, QvHostPath(kBpdPath));
            return;
        }
        // The other account reaches the folder only for the planting.
        for (std::string folder = QvHostPath(kFolder); folder.size() >= QvMachineDir().size();
             folder = std::filesystem::path(folder).parent_path().string())
            ASSERT_EQ(0, ::chmod(folder.c_str(), 0755));
        ASSERT_EQ(0, ::chmod(QvHostPath(kFolder).c_str(), 0777));
        ASSERT_EQ(0, ::chmod(source.c_str(), 0644));
        ChildProcess copy(AsHostAccount(kStranger, {"/bin/cp", source, QvHostPath(kBpdPath)}));
        ASSERT_EQ(0, copy.WaitExit()) << copy.Output();
        ASSERT_EQ(0, ::chmod(QvHostPath(kFolder).c_str(), 0755));
        ASSERT_EQ(kStranger, HostInfo(QvHostPath(kBpdPath)).st_uid);
    }

    // The nickname of the PPD as the loader got it.
    std::string Load(Loader loader)
    {
        const std::string ppd = QvHostPath(kPpdPath);
        const std::string result = QvHostPath(kFolder) + "/result";
        std::filesystem::remove(result);
        if (loader == Loader::OtherProcess) {
            ChildProcess load({QV_PPD_LOADER, ppd, result});
            EXPECT_EQ(0, load.WaitExit()) << load.Output();
            return ReadHostFile(result);
        }
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        EXPECT_NE(nullptr, manager) << GetLastError();
        SC_HANDLE service = CreateServiceA(manager, "Spooler", "Print Spooler", SERVICE_ALL_ACCESS,
                                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                           QvWindowsPath(QV_PPD_LOADER).c_str(), nullptr, nullptr, nullptr, nullptr,
                                           nullptr);
        EXPECT_NE(nullptr, service) << GetLastError();
        LPCSTR arguments[] = {ppd.c_str(), result.c_str()};
        EXPECT_TRUE(StartServiceA(service, 2, arguments)) << GetLastError();
        SERVICE_STATUS status = {};
        EXPECT_TRUE(qvtest::WaitFor(
            [&] { return QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_STOPPED; }));
        EXPECT_TRUE(DeleteService(service)) << GetLastError();
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return ReadHostFile(result);
    }
};

TEST_P(BinaryPpdOwner, IsUsedOnlyWhenItsWriterIsTrusted)
{
    const OwnerCase& c = GetParam();
    if (c.planter == Planter::Stranger) {
        if (const std::string reason = NoOtherHostAccount(); !reason.empty())
            GTEST_SKIP() << reason;
    }
    ASSERT_NO_FATAL_FAILURE(Plant(c.planter));
    const struct stat planted = HostInfo(QvHostPath(kBpdPath));
    EXPECT_EQ(c.used ? kPlanted : kOriginal, Load(c.loader));
    // A refused one is replaced by a new file of the loader's.
    const struct stat after = HostInfo(QvHostPath(kBpdPath));
    EXPECT_EQ(c.used, planted.st_ino == after.st_ino);
    EXPECT_EQ(c.used ? planted.st_uid : ::geteuid(), after.st_uid);
    if (!c.used) {
        EXPECT_EQ(kOriginal, Load(c.loader));
        EXPECT_EQ(after.st_ino, HostInfo(QvHostPath(kBpdPath)).st_ino);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BinaryPpdOwner, ::testing::Values(
    OwnerCase{.name = "AnotherAccountsInTheSpooler", .planter = Planter::Stranger, .loader = Loader::Spooler,
              .used = false},
    OwnerCase{.name = "TheSpoolersAccountsInTheSpooler", .planter = Planter::SpoolersAccount,
              .loader = Loader::Spooler, .used = true},
    OwnerCase{.name = "AnotherAccountsOutsideTheSpooler", .planter = Planter::Stranger,
              .loader = Loader::OtherProcess, .used = true}),
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

} // namespace
