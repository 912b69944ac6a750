// What the file layer leaves for the restart, carried out by a restart of
// the stand-in machine: a locked destination replaced, a module's old image
// deleted, zombies still held removed, WinInit.INI's lines honoured and the
// batch file run once, each leaving nothing pending.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "base/FileOp.h"
#include "base/Registry.h"
#include "base/RestartWork.h"
#include "platform/registry/PendingRenames.h"
#include "platform/service/MachineRestart.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"

using fixtures::Exists;
using fixtures::Put;
using fixtures::Slurp;

namespace {

std::string Md5(const std::string& windowsPath)
{
    FILE* sum = ::popen(("md5sum < '" + QvHostPath(windowsPath.c_str()) + "'").c_str(), "r");
    char text[64] = {};
    const size_t n = sum ? std::fread(text, 1, 32, sum) : 0;
    if (sum)
        ::pclose(sum);
    return std::string(text, n);
}

std::vector<TPendingFileRename> Pending()
{
    std::vector<TPendingFileRename> pending;
    EXPECT_EQ((DWORD)ERROR_SUCCESS, QvPendingFileRenames(pending));
    return pending;
}

void Restart()
{
    std::vector<std::string> log;
    const BOOL restarted = QvRestartMachine(log);
    std::string lines;
    for (const std::string& line : log)
        lines += line + "\n";
    EXPECT_TRUE(restarted) << lines;
}

// The machine's own command, as an administrator restarts it.
void RestartByCommand()
{
    EXPECT_EQ(0, std::system((std::string("'") + QV_MACHINE_PATH + "' restart").c_str()));
}

size_t TemporaryFilesIn(const char* folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QvHostPath(folder)))
        count += entry.path().filename().string().rfind("tmp", 0) == 0;
    return count;
}

PathObject Path(const char* text)
{
    return PathObject(CStdStr(text));
}

// A destination that another holder keeps open without letting it be
// renamed gets the new file beside it, moved over it at the restart.
TEST(CopyAtRestart, ReplacesADestinationThatWouldNotMove)
{
    Put("C:\\src\\F.DLL", std::string(5000, 'n'));
    Put("C:\\dst\\F.DLL", "old bytes");
    HANDLE holder = CreateFileA("C:\\dst\\F.DLL", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    EXPECT_TRUE(FileOp::Copy(Path("C:\\src\\F.DLL"), Path("C:\\dst\\F.DLL"), FileOp::COPY_SHARING_IS_IN_USE));

    EXPECT_TRUE(FileOp::IsRebootRequired());
    EXPECT_EQ("old bytes", Slurp("C:\\dst\\F.DLL"));
    ASSERT_EQ(1u, Pending().size());
    CloseHandle(holder);

    RestartByCommand();

    EXPECT_EQ(Md5("C:\\src\\F.DLL"), Md5("C:\\dst\\F.DLL"));
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(0u, TemporaryFilesIn("C:\\dst"));
}

// A loaded module is renamed aside and the new file copied at once; its old
// image, which cannot be deleted while loaded, goes at the restart.
TEST(CopyAtRestart, MovesALoadedModuleAsideAndDeletesItLater)
{
    Put("C:\\src\\held.so", std::string(5000, 'n'));
    ::mkdir(QvHostPath("C:\\dst").c_str(), 0777);
    std::filesystem::copy_file(QV_TEST_MODULE_PATH, QvHostPath("C:\\dst\\held.so"));
    HMODULE module = LoadLibraryA("C:\\dst\\held.so");
    ASSERT_NE(nullptr, module) << GetLastError();

    EXPECT_TRUE(FileOp::Copy(Path("C:\\src\\held.so"), Path("C:\\dst\\held.so"), FileOp::COPY_SHARING_IS_IN_USE));

    EXPECT_EQ(Md5("C:\\src\\held.so"), Md5("C:\\dst\\held.so"));
    EXPECT_TRUE(FileOp::IsRebootRequired());
    ASSERT_EQ(1u, Pending().size());
    EXPECT_EQ("", Pending()[0].newName);
    EXPECT_EQ(1u, TemporaryFilesIn("C:\\dst"));
    FreeLibrary(module);

    Restart();

    EXPECT_EQ(0u, TemporaryFilesIn("C:\\dst"));
    EXPECT_TRUE(Pending().empty());
}

TEST(ZombiesAtRestart, StillHeldZombiesGoAtTheRestart)
{
    Put("C:\\d\\z.dll", "z");
    HANDLE holder = CreateFileA("C:\\d\\z.dll", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    FileOp::SetZombieMode(true);
    ASSERT_TRUE(FileOp::Remove(Path("C:\\d\\z.dll"), 0));
    ASSERT_TRUE(FileOp::IsScheduledForRemoval(Path("C:\\d\\z.dll")));

    EXPECT_TRUE(FileOp::RemoveZombieFiles(false));
    EXPECT_TRUE(FileOp::IsRebootRequired());
    CloseHandle(holder);
    Restart();

    EXPECT_FALSE(Exists("C:\\d\\z.dll"));
    EXPECT_TRUE(Pending().empty());
}

TEST(WinInitAtRestart, CommittedLinesAreCarriedOut)
{
    Put("C:\\d\\gone.txt", "g");
    Put("C:\\d\\new.tmp", "new");
    Put("C:\\d\\old.txt", "old");
    addToWinInitList("NUL=C:\\d\\gone.txt");
    addToWinInitList("C:\\d\\old.txt=C:\\d\\new.tmp");
    CommitWinInitFile();

    Restart();

    EXPECT_FALSE(Exists("C:\\d\\gone.txt"));
    EXPECT_EQ("new", Slurp("C:\\d\\old.txt"));
    EXPECT_EQ(std::string::npos, Slurp("C:\\Windows\\WinInit.INI").find("C:\\d\\"));
}

TEST(BatchAtRestart, RemovesBothDirectoriesAndItself)
{
    ::mkdir(QvHostPath("C:\\Program Files").c_str(), 0777);
    ::mkdir(QvHostPath("C:\\Program Files\\one").c_str(), 0777);
    ::mkdir(QvHostPath("C:\\Program Files\\two").c_str(), 0777);
    addToRebootBatFile("C:\\Program Files\\one");
    addToRebootBatFile("C:\\Program Files\\two");
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string batch = std::string(temp) + "unsttmp0.bat";
    ASSERT_TRUE(Exists(batch));

    Restart();

    EXPECT_FALSE(Exists("C:\\Program Files\\one"));
    EXPECT_FALSE(Exists("C:\\Program Files\\two"));
    EXPECT_FALSE(Exists(batch));
    Registry registry;
    EXPECT_FALSE(registry.ValueExists("HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "HlvTmpDelBat"));
}

} // namespace
