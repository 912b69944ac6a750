/*
 * Puts one file, C:\img\held.so, to use as an image in three ways and checks that file operations
 * on it give the same results in each. Hold builds the Holder that a Kind asks for and hands it
 * over only once Ready says the image is in use, so a failed start ends the test before its
 * checks. The test then tries to delete, overwrite, replace, read and rename the file, and calls
 * Release last to see the renamed file become deletable. Setup copies files through host paths
 * from MachineFolder, while the calls under test name the same files by their C: paths.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell/Windows.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"
#include "testing/WaitFor.h"

namespace {

std::string ExecutableFolder()
{
    char path[4096];
    // readlink adds no terminator and returns -1 on failure, so the string is built from the
    // count, and a failure gives an empty folder.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return std::filesystem::path(std::string(path, n > 0 ? (size_t)n : 0)).parent_path();
}

// Something that holds C:\img\held as an image while it lives.
class Holder
{
public:
    virtual ~Holder() = default;
    // Lets the image go; false when that fails.
    virtual bool Release() = 0;
};

// A module loaded from the file.
class LoadedModule : public Holder
{
public:
    explicit LoadedModule(const MachineFolder& machine)
    {
        std::filesystem::copy_file(ExecutableFolder() + "/qvtestmodule.so", machine.Host("C:\\img\\held.so"));
        // The file on disk is held.so but the load asks for held.dll, so this succeeds only if
        // LoadLibraryA finds the .so for that name.
        m_module = LoadLibraryA("C:\\img\\held.dll");
    }
    ~LoadedModule() override { Release(); }
    bool Ready() const { return m_module != nullptr; }
    bool Release() override
    {
        HMODULE module = m_module;
        // Cleared before the free, so the destructor's Release after an explicit one frees nothing
        // twice and returns true.
        m_module = nullptr;
        return !module || FreeLibrary(module);
    }

private:
    HMODULE m_module = nullptr;
};

// A host program that CreateProcess started from the file.
class StartedProgram : public Holder
{
public:
    explicit StartedProgram(const MachineFolder& machine)
    {
        std::filesystem::copy_file("/bin/sleep", machine.Host("C:\\img\\held.so"));
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        // The argument keeps sleep running for 30 seconds, which has to outlast the checks made
        // while the image is held.
        char commandLine[] = "C:\\img\\held.so 30";
        if (!CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_info))
            m_info.hProcess = nullptr;
    }
    ~StartedProgram() override { Release(); }
    bool Ready() const { return m_info.hProcess != nullptr; }
    bool Release() override
    {
        if (!m_info.hProcess)
            return true;
        TerminateProcess(m_info.hProcess, 1);
        // Termination need not be complete when TerminateProcess returns, so the wait decides the
        // result. Both handles are closed even if the 20 seconds run out.
        const bool ended = WaitForSingleObject(m_info.hProcess, 20000) == WAIT_OBJECT_0;
        CloseHandle(m_info.hProcess);
        CloseHandle(m_info.hThread);
        m_info.hProcess = nullptr;
        return ended;
    }

private:
    PROCESS_INFORMATION m_info = {};
};

// A program of the platform started by the host, which holds its own file.
class PlatformProgram : public Holder
{
public:
    explicit PlatformProgram(const MachineFolder& machine)
    {
        std::filesystem::copy_file(QV_OBJECTPEER_PATH, machine.Host("C:\\img\\held.so"));
        m_child = std::make_unique<ChildProcess>(
            std::vector<std::string>{machine.Host("C:\\img\\held.so"), "event", "ImageInUseProbe"});
    }
    // A started child may not have got going yet, so this also waits for its event=1 before the
    // checks begin.
    bool Ready() const { return m_child->Started() && !m_child->WaitFor("event=1").empty(); }
    bool Release() override
    {
        m_child.reset();
        return true;
    }

private:
    std::unique_ptr<ChildProcess> m_child;
};

enum class Kind { Module, Program, PlatformProgram };

std::unique_ptr<Holder> Hold(Kind kind, const MachineFolder& machine)
{
    switch (kind) {
    case Kind::Module: {
        auto holder = std::make_unique<LoadedModule>(machine);
        // When the holder is not ready, the local pointer still owns it and its destructor lets go
        // of whatever was acquired.
        return holder->Ready() ? std::move(holder) : nullptr;
    }
    case Kind::Program: {
        auto holder = std::make_unique<StartedProgram>(machine);
        return holder->Ready() ? std::move(holder) : nullptr;
    }
    case Kind::PlatformProgram: {
        auto holder = std::make_unique<PlatformProgram>(machine);
        return holder->Ready() ? std::move(holder) : nullptr;
    }
    }
    return nullptr;
}

struct ImageCase {
    const char* name;
    Kind kind;
};

class ImageInUse : public ::testing::TestWithParam<ImageCase> {};

// What FileOp's move-aside relies on: the image cannot be deleted or written
// over, but it can be renamed, and it is free again once let go.
TEST_P(ImageInUse, RefusesDeleteAndOverwriteButRenames)
{
    MachineFolder machine;
    ASSERT_TRUE(CreateDirectoryA("C:\\img", nullptr));
    HANDLE other = CreateFileA("C:\\img\\new.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    CloseHandle(other);
    // Declared after machine, so it is destroyed first, also when an assertion returns early.
    std::unique_ptr<Holder> holder = Hold(GetParam().kind, machine);
    ASSERT_TRUE(holder);

    EXPECT_FALSE(DeleteFileA("C:\\img\\held.so"));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("C:\\img\\held.so", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    // Writing into the image is a sharing violation, as with the open above, while removing it, by
    // delete or by a replacing move, is access denied.
    EXPECT_FALSE(CopyFileA("C:\\img\\new.bin", "C:\\img\\held.so", FALSE));
    EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_FALSE(MoveFileExA("C:\\img\\new.bin", "C:\\img\\held.so", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    HANDLE reader = CreateFileA("C:\\img\\held.so", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    CloseHandle(reader);

    ASSERT_TRUE(MoveFileA("C:\\img\\held.so", "C:\\img\\aside.tmp"));
    // The hold follows the file and not its name: held.so can be created anew, while aside.tmp
    // still refuses deletion.
    EXPECT_TRUE(CopyFileA("C:\\img\\new.bin", "C:\\img\\held.so", FALSE));
    EXPECT_FALSE(DeleteFileA("C:\\img\\aside.tmp"));
    ASSERT_TRUE(holder->Release());
    // Polled, because PlatformProgram's Release returns true without checking that the image is
    // free.
    EXPECT_TRUE(qvtest::WaitFor([] { return DeleteFileA("C:\\img\\aside.tmp") != FALSE; }));
}

INSTANTIATE_TEST_SUITE_P(Holders, ImageInUse, ::testing::Values(
    ImageCase{.name = "LoadedModule", .kind = Kind::Module},
    ImageCase{.name = "ProgramStartedByCreateProcess", .kind = Kind::Program},
    ImageCase{.name = "PlatformProgramStartedByTheHost", .kind = Kind::PlatformProgram}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
