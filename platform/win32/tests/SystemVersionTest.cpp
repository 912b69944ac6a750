#include <gtest/gtest.h>

#include <string>

#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Process.h"
#include "platform/win32/SystemVersion.h"
#include "platform/win32/Utf16.h"

namespace {

TEST(SystemVersionRecord, ServerVersionInBothRecordSizes)
{
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    ex.wReserved = 77;
    ASSERT_TRUE(GetVersionExA((LPOSVERSIONINFOA)&ex));
    EXPECT_EQ(10u, ex.dwMajorVersion);
    EXPECT_EQ(0u, ex.dwMinorVersion);
    EXPECT_EQ(17763u, ex.dwBuildNumber);
    EXPECT_EQ((DWORD)VER_PLATFORM_WIN32_NT, ex.dwPlatformId);
    EXPECT_STREQ("", ex.szCSDVersion);
    EXPECT_EQ(VER_NT_SERVER, ex.wProductType);
    EXPECT_EQ(0, ex.wReserved);

    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    EXPECT_TRUE(GetVersionExA(&plain));
    EXPECT_EQ(17763u, plain.dwBuildNumber);
    plain.dwOSVersionInfoSize = sizeof(plain) - 1;
    EXPECT_FALSE(GetVersionExA(&plain));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

TEST(SystemVersionRecord, WorkstationSystemOnlyOnceTheMachineIsOne)
{
    for (bool workstation : {true, false}) {
        ASSERT_TRUE(QvSetWorkstationSystem(workstation));
        OSVERSIONINFOEXA ex{};
        ex.dwOSVersionInfoSize = sizeof(ex);
        ASSERT_TRUE(GetVersionExA((LPOSVERSIONINFOA)&ex));
        EXPECT_EQ(workstation ? VER_NT_WORKSTATION : VER_NT_SERVER, ex.wProductType);
        EXPECT_EQ(17763u, ex.dwBuildNumber);
    }
}

// Code that picks its files by the major version sees the machine's setting
// in both records; the rest of the version stays the system's.
TEST(SystemVersionRecord, MajorVersionIsTheMachinesSetting)
{
    MachineFolder machine;
    EXPECT_EQ(10u, QvSystemMajorVersion()) << "a fresh machine";
    for (DWORD major : {5u, 6u, 10u}) {
        ASSERT_TRUE(QvSetSystemMajorVersion(major));
        EXPECT_EQ(major, QvSystemMajorVersion());
        OSVERSIONINFOEXA ex{};
        ex.dwOSVersionInfoSize = sizeof(ex);
        ASSERT_TRUE(GetVersionExA((LPOSVERSIONINFOA)&ex));
        EXPECT_EQ(major, ex.dwMajorVersion);
        EXPECT_EQ(0u, ex.dwMinorVersion);
        EXPECT_EQ(17763u, ex.dwBuildNumber);
        OSVERSIONINFOA plain{};
        plain.dwOSVersionInfoSize = sizeof(plain);
        ASSERT_TRUE(GetVersionExA(&plain));
        EXPECT_EQ(major, plain.dwMajorVersion);
    }
}

TEST(SystemVersionRecord, Kernel32ExportsWhatCallersLookUp)
{
    HMODULE kernel32 = GetModuleHandleA("KERNEL32.DLL");
    ASSERT_NE(nullptr, kernel32);
    EXPECT_EQ((FARPROC)(void (*)())&GetVersionExA, GetProcAddress(kernel32, "GetVersionExA"));
    EXPECT_EQ((FARPROC)(void (*)())&IsWow64Process, GetProcAddress(kernel32, "IsWow64Process"));
    EXPECT_NE(nullptr, GetProcAddress(kernel32, "GetNativeSystemInfo"));
    EXPECT_EQ(nullptr, GetProcAddress(kernel32, "QvNoSuchFunction"));
    EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
}

TEST(SystemVersionRecord, NativeSystemIsX64WithoutWow64)
{
    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    EXPECT_EQ(PROCESSOR_ARCHITECTURE_AMD64, info.wProcessorArchitecture);
    EXPECT_EQ((DWORD)PROCESSOR_AMD_X8664, info.dwProcessorType);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    BOOL wow64 = TRUE;
    EXPECT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);
    EXPECT_FALSE(IsWow64Process((HANDLE)0x7777, &wow64));
    EXPECT_EQ((DWORD)ERROR_INVALID_HANDLE, GetLastError());
}

// The machine's own environment decides the processor both calls report.
TEST(SystemVersionRecord, TheMachinesEnvironmentGivesItsProcessor)
{
    const struct {
        const char* environment;
        WORD architecture;
        DWORD processorType;
        ULONG_PTR highestAddress;
    } cases[] = {
        {"Windows NT x86", PROCESSOR_ARCHITECTURE_INTEL, PROCESSOR_INTEL_PENTIUM, 0x7FFEFFFF},
        {"Windows x64", PROCESSOR_ARCHITECTURE_AMD64, PROCESSOR_AMD_X8664, 0x7FFFFFFEFFFF},
    };
    MachineFolder machine;
    EXPECT_STREQ("Windows x64", QvMachineEnvironment()) << "a fresh machine is x64";
    for (const auto& c : cases) {
        MachineFolder::SetOwnEnvironment(c.environment);
        EXPECT_STREQ(c.environment, QvMachineEnvironment());
        for (auto call : {&GetSystemInfo, &GetNativeSystemInfo}) {
            SYSTEM_INFO info;
            call(&info);
            EXPECT_EQ(c.architecture, info.wProcessorArchitecture) << c.environment;
            EXPECT_EQ(c.processorType, info.dwProcessorType) << c.environment;
            EXPECT_EQ(c.highestAddress, (ULONG_PTR)info.lpMaximumApplicationAddress) << c.environment;
            EXPECT_GE(info.dwNumberOfProcessors, 1u);
        }
    }
    EXPECT_FALSE(QvSetMachineEnvironment("Windows IA64"));
    EXPECT_EQ((DWORD)ERROR_INVALID_ENVIRONMENT, GetLastError());
    EXPECT_FALSE(QvSetMachineEnvironment(nullptr));
    EXPECT_STREQ("Windows x64", QvMachineEnvironment()) << "a refused name changes nothing";
}

TEST(SystemVersionNames, ComputerAndUserNameBufferSizes)
{
    MachineFolder machine;
    std::string computer = QvComputerName().substr(0, MAX_COMPUTERNAME_LENGTH);
    char buffer[300];
    DWORD size = 1;
    EXPECT_FALSE(GetComputerNameA(buffer, &size));
    EXPECT_EQ((DWORD)ERROR_BUFFER_OVERFLOW, GetLastError());
    EXPECT_EQ(computer.size() + 1, size);
    EXPECT_TRUE(GetComputerNameA(buffer, &size));
    EXPECT_EQ(computer, buffer);
    EXPECT_EQ(computer.size(), size);

    std::string user = QvAccountName();
    size = 1;
    EXPECT_FALSE(GetUserNameA(buffer, &size));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(user.size() + 1, size);
    EXPECT_TRUE(GetUserNameA(buffer, &size));
    EXPECT_EQ(user, buffer);
    EXPECT_EQ(user.size() + 1, size);
}

// The W forms count UTF-16 units with the same rules as the A forms.
TEST(SystemVersionNames, WideFormsGiveTheNamesInUnits)
{
    MachineFolder machine;
    struct TNameCase {
        const char* call;
        BOOL(WINAPI* get)(LPWSTR, LPDWORD);
        std::string name;
        DWORD shortError;
        DWORD nul;
    };
    const TNameCase cases[] = {
        {"GetComputerNameW", &GetComputerNameW, QvComputerName().substr(0, MAX_COMPUTERNAME_LENGTH),
         ERROR_BUFFER_OVERFLOW, 0},
        {"GetUserNameW", &GetUserNameW, QvAccountName(), ERROR_INSUFFICIENT_BUFFER, 1},
    };
    for (const TNameCase& c : cases) {
        const std::u16string expected = QvUtf16(c.name);
        WCHAR buffer[300] = {};
        DWORD size = DWORD(expected.size());
        EXPECT_FALSE(c.get(buffer, &size)) << c.call;
        EXPECT_EQ(c.shortError, GetLastError()) << c.call;
        EXPECT_EQ(expected.size() + 1, size) << c.call;
        EXPECT_FALSE(c.get(buffer, nullptr)) << c.call;
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError()) << c.call;
        EXPECT_TRUE(c.get(buffer, &size)) << c.call;
        EXPECT_EQ(expected, std::u16string(buffer)) << c.call;
        EXPECT_EQ(expected.size() + c.nul, size) << c.call;
    }
}

} // namespace
