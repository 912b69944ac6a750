#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <unistd.h>
#include <string>

#include "foundation/Registry.h"
#include "foundation/SystemInfo.h"
#include "testing/MachineFolder.h"
#include "platform/win32/Machine.h"
#include "platform/win32/TestClock.h"

namespace {

struct FormatTimeCase { SYSTEMTIME time; BOOL withMilliseconds; const char* text; };

class FormatSystemTimeOf : public ::testing::TestWithParam<FormatTimeCase> {};

TEST_P(FormatSystemTimeOf, GivesTheFieldsAsTheyStand)
{
    const auto& c = GetParam();
    EXPECT_STREQ(c.text, FormatSystemTime(&c.time, c.withMilliseconds));
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatSystemTimeOf, ::testing::Values(
    FormatTimeCase{{2024, 2, 4, 29, 23, 59, 58, 7}, FALSE, "2024/02/29 23:59:58"},
    FormatTimeCase{{2024, 2, 4, 29, 23, 59, 58, 7}, TRUE, "2024/02/29 23:59:58.007"},
    FormatTimeCase{{1601, 1, 1, 1, 0, 0, 0, 0}, TRUE, "1601/01/01 00:00:00.000"},
    FormatTimeCase{{999, 12, 0, 31, 9, 5, 1, 999}, TRUE, "0999/12/31 09:05:01.999"},
    FormatTimeCase{{30827, 12, 0, 31, 23, 59, 59, 999}, FALSE, "30827/12/31 23:59:59"}));

class FormatSystemTimeNow : public ::testing::Test
{
protected:
    void TearDown() override { QvSetTestClock(NULL); }
};

TEST_F(FormatSystemTimeNow, NullTimeIsTheLocalTimeNow)
{
    // 2024-02-29 23:59:58.321 UTC: a leap day just before midnight, so any
    // zone offset moves the date as well as the hour.
    const time_t unixTime = 1709251198;
    const ULONGLONG ticks = ((ULONGLONG)unixTime + 11644473600ull) * 10000000ull + 321ull * 10000ull;
    const FILETIME utc = {(DWORD)ticks, (DWORD)(ticks >> 32)};
    QvSetTestClock(&utc);

    struct tm local;
    ASSERT_NE(nullptr, localtime_r(&unixTime, &local));
    char expected[64];
    std::strftime(expected, sizeof(expected), "%Y/%m/%d %H:%M:%S", &local);

    EXPECT_STREQ(expected, FormatSystemTime(NULL, FALSE));
    EXPECT_EQ(std::string(expected) + ".321", (LPCTSTR)FormatSystemTime(NULL, TRUE));

    std::strftime(expected, sizeof(expected), "%Y-%m-%d_%H-%M-%S", &local);
    EXPECT_EQ(std::string(expected) + ".321", (LPCTSTR)GetTimeStampString(TRUE, TRUE));
    EXPECT_STREQ(expected, GetTimeStampString(TRUE, FALSE));
    std::strftime(expected, sizeof(expected), "%Y%m%d%H%M%S", &local);
    EXPECT_EQ(std::string(expected) + "321", (LPCTSTR)GetTimeStampString(FALSE, TRUE));
    EXPECT_STREQ(expected, GetTimeStampString(FALSE, FALSE));
    std::strftime(expected, sizeof(expected), "%Y-%m-%d", &local);
    EXPECT_STREQ(expected, GetDateString(TRUE));
    std::strftime(expected, sizeof(expected), "%Y%m%d", &local);
    EXPECT_STREQ(expected, GetDateString(FALSE));
}

TEST(SystemInfoAccounts, SidTextsOfAccounts)
{
    MachineFolder machine;
    CString sid;
    EXPECT_TRUE(GetAccountSidString("SYSTEM", sid));
    EXPECT_STREQ("S-1-5-18", sid);
    std::string user = QvAccountName();
    EXPECT_TRUE(GetAccountSidString(user.c_str(), sid));
    EXPECT_EQ(QvAccountSid(user), (LPCTSTR)sid);
    EXPECT_THAT((LPCTSTR)sid, ::testing::StartsWith("S-1-5-21-"));
    sid = "unchanged";
    EXPECT_FALSE(GetAccountSidString("qvNoSuchAccount", sid));
}

struct SidLookupCase { const char* sidText; BOOL found; const char* account; const char* domain; };

class SystemInfoSidLookup : public ::testing::TestWithParam<SidLookupCase> {};

TEST_P(SystemInfoSidLookup, NamesTheAccount)
{
    MachineFolder machine;
    const auto& c = GetParam();
    CString account = "-", domain = "-";
    EXPECT_EQ(c.found, LookupSidAccount(c.sidText, account, domain));
    EXPECT_STREQ(c.account, account);
    EXPECT_STREQ(c.domain, domain);
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemInfoSidLookup, ::testing::Values(
    SidLookupCase{"S-1-5-18", TRUE, "SYSTEM", "NT AUTHORITY"},
    SidLookupCase{"S-1-5-32-544", TRUE, "Administrators", "BUILTIN"},
    // The authority of the text is not read: it is always the NT authority.
    SidLookupCase{"S-1-1-18", TRUE, "SYSTEM", "NT AUTHORITY"},
    SidLookupCase{"S-1-5-32-544-1-2-3-4", FALSE, "-", "-"},
    SidLookupCase{"S-1-5", FALSE, "-", "-"},
    SidLookupCase{"S-1-5-999", FALSE, "-", "-"}));

TEST(SystemInfoAccounts, LocalAccountSidNamesTheAccount)
{
    MachineFolder machine;
    std::string user = QvAccountName();
    CString account, domain;
    EXPECT_TRUE(LookupSidAccount(QvAccountSid(user).c_str(), account, domain));
    EXPECT_EQ(user, (LPCTSTR)account);
    EXPECT_EQ(QvComputerName(), (LPCTSTR)domain);
    EXPECT_EQ(QvComputerName().substr(0, 15), (LPCTSTR)GetComputerNameString());
}

class SystemInfoUserDomain : public ::testing::Test
{
protected:
    void TearDown() override { QvInitWindowsEnvironment(true); }
    MachineFolder m_machine;
};

TEST_F(SystemInfoUserDomain, EnvironmentThenCachedDomainThenEmpty)
{
    ::setenv("USERDOMAIN", "", 1);
    EXPECT_STREQ("", GetUserDomainName());
    CRegistry key(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
    ASSERT_TRUE(key.Open(TRUE));
    ASSERT_TRUE(key.SetValue("CachePrimaryDomain", "CORP"));
    EXPECT_STREQ("CORP", GetUserDomainName());
    ::setenv("USERDOMAIN", "ENVDOM", 1);
    EXPECT_STREQ("ENVDOM", GetUserDomainName());
}

TEST(SystemInfoVersion, ReportsTheServerVersion)
{
    MachineFolder machine;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    ASSERT_TRUE(CallGetVersionEx(&version));
    EXPECT_EQ(10u, version.dwMajorVersion);
    EXPECT_EQ(10u, GetOSMajorVersion());
    EXPECT_EQ(0u, GetOSMinorVersion());
    EXPECT_TRUE(IsWindowsNT());
    EXPECT_FALSE(IsWow64());
    version.dwOSVersionInfoSize = 3;
    EXPECT_FALSE(CallGetVersionEx(&version));
    EXPECT_STREQ("64Bits/MBCS", GetBuildTag());

    SYSTEM_INFO info;
    GetNativeSystemInfo(&info);
    char revision[8];
    std::snprintf(revision, sizeof(revision), "%04x", (unsigned)info.wProcessorRevision);
    const std::string block = "Num processors         : " + std::to_string(info.dwNumberOfProcessors) + "\n"
                              "Processor identifier   : \n"
                              "Processor architecture : x64 (AMD or Intel)\n"
                              "Processor type         : AMD_X8664\n"
                              "Processor level        : " + std::to_string(info.wProcessorLevel) + "\n"
                              "Processor revision     : " + revision + "\n";
    ::unsetenv("PROCESSOR_IDENTIFIER");
    EXPECT_EQ("-- Compilation: 64Bits/MBCS\n"
              "-- OS Version and revision:\n"
              "Version      : 10.0 (Build 17763 )\n"
              "Product type : Windows NT server\n"
              "Platform ID  : 2\n"
              "-- System infos:\n" + block +
              "-- Native system infos:\n" + block +
              "Running on Wow64 system: No\n",
              (LPCTSTR)GetSystemVersionReport());
}

TEST(SystemInfoNames, CodesAndTheirNames)
{
    EXPECT_STREQ("Windows NT workstation", ProductTypeName(1));
    EXPECT_STREQ("Domain controller", ProductTypeName(2));
    EXPECT_STREQ("Windows NT server", ProductTypeName(3));
    EXPECT_STREQ("[Unable to determine product type]", ProductTypeName(0));
    EXPECT_STREQ("x86", ProcessorArchitectureName(0));
    EXPECT_STREQ("Intel Itanium Processor Family (IPF)", ProcessorArchitectureName(6));
    EXPECT_STREQ("x64 (AMD or Intel)", ProcessorArchitectureName(9));
    EXPECT_STREQ("[Unknown processor architecture]", ProcessorArchitectureName(12));
    EXPECT_STREQ("386", ProcessorTypeName(386));
    EXPECT_STREQ("IA64", ProcessorTypeName(2200));
    EXPECT_STREQ("Pentium", ProcessorTypeName(586));
    EXPECT_STREQ("AMD_X8664", ProcessorTypeName(8664));
    EXPECT_STREQ("[Unknown processor type]", ProcessorTypeName(8665));
}

TEST(SystemInfoNames, VisualStudioDirMustBeSetAndNotEmpty)
{
    ::setenv("VisualStudioDir", "", 1);
    EXPECT_FALSE(IsVisualStudioDirSet());
    ::setenv("VisualStudioDir", "C:\\VS", 1);
    EXPECT_TRUE(IsVisualStudioDirSet());
    ::unsetenv("VisualStudioDir");
    EXPECT_FALSE(IsVisualStudioDirSet());
}

// Standard input and output replaced by pipes for one test.
class SystemInfoConsole : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, ::pipe(m_in));
        ASSERT_EQ(0, ::pipe(m_out));
        std::fflush(stdout);
        m_savedIn = ::dup(STDIN_FILENO);
        m_savedOut = ::dup(STDOUT_FILENO);
        ::dup2(m_in[0], STDIN_FILENO);
        ::dup2(m_out[1], STDOUT_FILENO);
    }
    void TearDown() override
    {
        std::fflush(stdout);
        ::dup2(m_savedIn, STDIN_FILENO);
        ::dup2(m_savedOut, STDOUT_FILENO);
        for (int fd : {m_in[0], m_in[1], m_out[0], m_out[1], m_savedIn, m_savedOut})
            ::close(fd);
        ::unsetenv("VisualStudioDir");
    }
    std::string Output()
    {
        std::fflush(stdout);
        ::close(m_out[1]);
        m_out[1] = ::dup(m_savedOut);   // keeps TearDown's close balanced
        ::dup2(m_savedOut, STDOUT_FILENO);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = ::read(m_out[0], buffer, sizeof(buffer))) > 0;)
            text.append(buffer, (size_t)n);
        return text;
    }
    int m_in[2] = {-1, -1}, m_out[2] = {-1, -1};
    int m_savedIn = -1, m_savedOut = -1;
};

TEST_F(SystemInfoConsole, WaitsForOneKeyOnlyUnderVisualStudio)
{
    ASSERT_EQ(2, ::write(m_in[1], "xy", 2));
    ::unsetenv("VisualStudioDir");
    WaitKeyUnderVisualStudio();
    ::setenv("VisualStudioDir", "C:\\VS", 1);
    WaitKeyUnderVisualStudio();
    EXPECT_EQ("Hit any key to exit from this program\n", Output());
    char rest = 0;
    ASSERT_EQ(1, ::read(STDIN_FILENO, &rest, 1));
    EXPECT_EQ('y', rest);
}

} // namespace
