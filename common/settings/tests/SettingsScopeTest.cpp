// The settings store's readers, writers and deleters on the machine and user
// hives: stored data the readers take as they find it, computed defaults that
// follow the process, what hides what, and a second process that sees every
// change at its next call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "SettingsAccessors.h"
#include "foundation/PathUtil.h"
#include "platform/registry/WinReg.h"
#include "testing/MachineFolder.h"

// Checks what the settings accessors return against what the registry holds. For a setting, a
// getter and a found reader look at one hive, while the session value takes the user's value
// first, then the machine's, then a default. Each test creates its own MachineFolder before
// touching the registry and expects hives with nothing stored, so its steps depend only on its own
// earlier writes. StoreRaw goes round the setters to plant chosen types and bytes; the other tests
// write through CQuorvaneCommon. Environment variables switch the screen and the user, and
// ProbeProcess asks a child process for its view over two pipes.
extern char** environ;

using namespace settings_test;

namespace {

// Stores exactly data.size() bytes and adds no terminating zero, so a case can store text with or
// without one. A failed ASSERT returns from this helper only; the calling test runs on with the
// failure recorded.
void StoreRaw(HKEY root, const char* path, const char* name, DWORD type, const std::string& data)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size()));
    RegCloseKey(key);
}

// Opens without creating, so the check cannot itself make the key it looks for. Any failure to
// open counts as absent.
bool KeyExists(HKEY root, const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Lays the number out lowest byte first, as the registry holds a REG_DWORD: 66569 (0x00010409)
// becomes 09 04 01 00. The explicit length keeps the zero bytes in the string.
std::string Dword(DWORD value)
{
    const char bytes[4] = {(char)value, (char)(value >> 8), (char)(value >> 16), (char)(value >> 24)};
    return std::string(bytes, 4);
}

// The zero is added as a counted string because appending the literal "\0" would add nothing.
// Sz("") is therefore one byte long, not empty.
std::string Sz(const std::string& text)
{
    return text + std::string(1, '\0');
}

std::string Chars(size_t count)
{
    return std::string(count, 'x');
}

// Data stored under one hive against what that hive's reader and the session
// value make of it; the other hive holds nothing.
struct StoredReadCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* member;
    HKEY hive;
    DWORD type;
    std::string data;
    std::string read; // the getter's result and the found reader's output
    // When false, read holds the default, which the found reader still puts into its output.
    bool found;
};

class SettingsStoredRead : public ::testing::TestWithParam<StoredReadCase> {};

TEST_P(SettingsStoredRead, TakesTheBytesAsTheyAre)
{
    MachineFolder fresh;
    const StoredReadCase& c = GetParam();
    const SettingAccessors* setting = FindSetting(c.member);
    ASSERT_NE(nullptr, setting);
    const std::string path = setting->valuePath().GetString();
    // The last backslash separates the key's path from the value's name, so the raw bytes land
    // exactly where the accessors look.
    const size_t cut = path.rfind('\\');
    StoreRaw(c.hive, path.substr(0, cut).c_str(), path.substr(cut + 1).c_str(), c.type, c.data);

    const bool machine = c.hive == HKEY_LOCAL_MACHINE;
    // The bytes are in one hive only, so the accessors of that same hive are the ones to ask.
    EXPECT_EQ(c.read, machine ? setting->getHKLM() : setting->getHKCU());
    std::string out;
    EXPECT_EQ(c.found, machine ? setting->readHKLM(out) : setting->readHKCU(out));
    EXPECT_EQ(c.read, out);
    // Either way the session value is what a reader finds, with the machine's
    // default behind an unreadable user value.
    EXPECT_EQ(c.read, setting->session());
}

// Language: 66569 is 0x10409, whose low 16 bits 0x0409 are 1033. Text: 3998 characters and a zero
// make 3999 bytes, which still read; 3999 and a zero make 4000, which do not. Numbers take at most
// four bytes: "1234" with its zero is five and fails, while "1" with its zero is 31 00, read as
// 49. The other way round, DWORD 65 is 41 00 00 00, which reads as the text "A". The multi-string
// needs its count of 9, or the string would stop at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStoredRead,
    ::testing::Values(
        StoredReadCase{"LanguageKeepsTheLow16Bits", "QuorvaneLanguage", HKEY_LOCAL_MACHINE, REG_DWORD, Dword(66569),
                       "1033", true},
        StoredReadCase{"UserLanguageKeepsTheLow16Bits", "QuorvaneLanguage", HKEY_CURRENT_USER, REG_DWORD,
                       Dword(0x1040C), "1036", true},
        StoredReadCase{"AllBitsAreADwordWhole", "QuorvanePortMonUsrBase", HKEY_LOCAL_MACHINE, REG_DWORD,
                       Dword(0xFFFFFFFF), "4294967295", true},
        StoredReadCase{"AllBitsAreMinusOneAsInt", "QuorvaneCompressionLevel", HKEY_LOCAL_MACHINE, REG_DWORD,
                       Dword(0xFFFFFFFF), "-1", true},
        StoredReadCase{"AllBitsAreMinusOneAsBool", "QuorvaneSimulXenDesktop", HKEY_CURRENT_USER, REG_DWORD,
                       Dword(0xFFFFFFFF), "-1", true},
        StoredReadCase{"EmptyUserTextIsAValue", "QuorvaneUSRMappedDrive", HKEY_CURRENT_USER, REG_SZ, Sz(""), "", true},
        StoredReadCase{"TextOf3999BytesReadsWhole", "QuorvaneUSRGSPath", HKEY_LOCAL_MACHINE, REG_SZ, Sz(Chars(3998)),
                       Chars(3998), true},
        StoredReadCase{"TextWithoutZeroOf3999BytesReadsWhole", "QuorvaneAlertFrom", HKEY_LOCAL_MACHINE, REG_SZ,
                       Chars(3999), Chars(3999), true},
        StoredReadCase{"TextOf4000BytesIsUnreadable", "QuorvaneUSRMappedDrive", HKEY_LOCAL_MACHINE, REG_SZ,
                       Sz(Chars(3999)), "c:", false},
        StoredReadCase{"UserTextOf5000BytesIsUnreadable", "QuorvaneUSRMappedDrive", HKEY_CURRENT_USER, REG_SZ,
                       Sz(Chars(4999)), "c:", false},
        StoredReadCase{"NumberAsLongTextIsUnreadable", "QuorvaneUSRTempoPreview", HKEY_CURRENT_USER, REG_SZ,
                       Sz("1234"), "2000", false},
        StoredReadCase{"NumberAsShortTextIsItsBytes", "QuorvaneUSRTempoPreview", HKEY_LOCAL_MACHINE, REG_SZ, Sz("1"),
                       "49", true},
        StoredReadCase{"TextAsDwordIsItsBytes", "QuorvaneAlertFrom", HKEY_LOCAL_MACHINE, REG_DWORD, Dword(65), "A",
                       true},
        StoredReadCase{"ExpandableTextIsNotExpanded", "QuorvaneUSRLogDirectory", HKEY_CURRENT_USER, REG_EXPAND_SZ,
                       Sz("%TEMP%\\Logs"), "%TEMP%\\Logs", true},
        StoredReadCase{"MultiTextEndsAtItsFirstZero", "QuorvaneUSRQuorvaneServers", HKEY_LOCAL_MACHINE, REG_MULTI_SZ,
                       std::string("one\0two\0\0", 9), "one", true},
        StoredReadCase{"CipheredTextIsReturnedAsStored", "QuorvaneArcDBPwdCrypted", HKEY_LOCAL_MACHINE, REG_SZ,
                       Sz("{CRYPTED_VALUE}00112233445566778899AABBCCDDEEFF"),
                       "{CRYPTED_VALUE}00112233445566778899AABBCCDDEEFF", true}),
    [](const ::testing::TestParamInfo<StoredReadCase>& info) { return std::string(info.param.name); });

// The window position defaults against the primary screen of the moment.
struct ScreenCase {
    const char* size;
    int left;
    int top;
};

class SettingsScreenDefault : public ::testing::TestWithParam<ScreenCase>
{
protected:
    // The variable belongs to the whole process, so it is removed here, where a failed ASSERT in
    // the body cannot skip it.
    void TearDown() override { ::unsetenv("QUORVANE_SCREEN_SIZE"); }
};

TEST_P(SettingsScreenDefault, CentresTheWindowOnThePrimaryScreen)
{
    MachineFolder fresh;
    const ScreenCase& c = GetParam();
    ::setenv("QUORVANE_SCREEN_SIZE", c.size, 1);
    EXPECT_EQ(c.left, CQuorvaneCommon::RegGetHKLMQuorvaneUSRPosLeft());
    EXPECT_EQ(c.left, CQuorvaneCommon::RegGetHKCUQuorvaneUSRPosLeft());
    EXPECT_EQ(c.left, CQuorvaneCommon::SessionValueQuorvaneUSRPosLeft());
    int out = 0;
    // False means nothing is stored, yet out is still filled with the computed default.
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneUSRPosTop(out));
    EXPECT_EQ(c.top, out);
    EXPECT_EQ(c.top, CQuorvaneCommon::SessionValueQuorvaneUSRPosTop());

    // A stored position wins over any screen.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRPosLeft(-20));
    EXPECT_EQ(-20, CQuorvaneCommon::RegGetHKCUQuorvaneUSRPosLeft());
    EXPECT_EQ(-20, CQuorvaneCommon::SessionValueQuorvaneUSRPosLeft());
    // The position was stored for the user only, so the machine's getter goes on computing from
    // the screen.
    EXPECT_EQ(c.left, CQuorvaneCommon::RegGetHKLMQuorvaneUSRPosLeft());
}

// Left is half the width minus 180 and top is half the height minus 250, with halves rounded down:
// 1367x769 gives 683 - 180 = 503 and 384 - 250 = 134. A screen smaller than that is not clamped:
// 300x200 gives 150 - 180 = -30 and 100 - 250 = -150.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsScreenDefault,
                         ::testing::Values(ScreenCase{"1024x768", 332, 134}, ScreenCase{"1280x1024", 460, 262},
                                           ScreenCase{"1920x1080", 780, 290}, ScreenCase{"1367x769", 503, 134},
                                           ScreenCase{"300x200", -30, -150}));

// The service directories default to the machine's installation directory,
// whoever asks, and to the program's directory when it has none.
struct InstallDirCase {
    const char* name;
    const char* installDir; // nullptr: not stored
    std::string logDir;
    std::string workDir;
};

class SettingsInstallDirDefault : public ::testing::TestWithParam<InstallDirCase> {};

TEST_P(SettingsInstallDirDefault, JoinsTheInstallationDirectory)
{
    MachineFolder fresh;
    const InstallDirCase& c = GetParam();
    // A null pointer leaves the value unstored, while empty text is stored as a value. The two
    // give different defaults: the program's directory for the first, a bare folder name for the
    // second.
    if (c.installDir) {
        ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir(c.installDir));
    }
    const std::string program = GetModuleDirectory(NULL).GetString();
    // Puts the program's directory in place of a leading {program}, which is 9 characters long.
    // The directory depends on where the test binary runs, so the case table cannot spell it out.
    auto expected = [&](std::string text) {
        if (text.rfind("{program}", 0) == 0)
            text.replace(0, 9, program);
        return text;
    };
    EXPECT_EQ(expected(c.logDir), CQuorvaneCommon::RegGetHKLMQuorvaneSvcLogDir().GetString());
    EXPECT_EQ(expected(c.logDir), CQuorvaneCommon::SessionValueQuorvaneSvcLogDir().GetString());
    CString out;
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneSvcLogDir(out));
    EXPECT_EQ(expected(c.logDir), out.GetString());
    EXPECT_EQ(expected(c.workDir), CQuorvaneCommon::RegGetHKCUQuorvaneSvcWorkDir().GetString());
    // The out string still holds the log directory from the read above, so the next check also
    // shows that a failed read overwrites it.
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKLMQuorvaneSvcWorkDir(out));
    EXPECT_EQ(expected(c.workDir), out.GetString());
}

// The join adds a backslash only where one is needed: "C:\Srv" gets one, "C:\" keeps its own, and
// an empty directory gets none. Variables such as %ProgramFiles% stay as literal text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsInstallDirDefault,
    ::testing::Values(
        InstallDirCase{"NotStored", nullptr, "{program}\\QuorvaneSvcLogDir", "{program}\\QuorvaneSvcWorkDir"},
        InstallDirCase{"Folder", "C:\\Srv", "C:\\Srv\\QuorvaneSvcLogDir", "C:\\Srv\\QuorvaneSvcWorkDir"},
        InstallDirCase{"DriveRoot", "C:\\", "C:\\QuorvaneSvcLogDir", "C:\\QuorvaneSvcWorkDir"},
        InstallDirCase{"Empty", "", "QuorvaneSvcLogDir", "QuorvaneSvcWorkDir"},
        InstallDirCase{"Unexpanded", "%ProgramFiles%\\Q", "%ProgramFiles%\\Q\\QuorvaneSvcLogDir",
                       "%ProgramFiles%\\Q\\QuorvaneSvcWorkDir"}),
    [](const ::testing::TestParamInfo<InstallDirCase>& info) { return std::string(info.param.name); });

TEST(SettingsPrinterNameFormat, PlainFormsPointToTheFlagFormsWhichChooseTheDefault)
{
    MachineFolder fresh;
    // What the forms without a flag give when no format is stored; it is a marker text, not a
    // usable format.
    const CString placeholder = "[Set in GetDefaultAutoCreatedPrinterNameFormat]";
    const CString nameOnly = "%PRINTER_NAME%";
    const CString longForm = "Quorvane-%PRINTER_NAME% (on %QUORVANES_SERVER%) in session %SESSION_NUM%";
    EXPECT_EQ(nameOnly, CQuorvaneCommon::GetDefaultAutoCreatedPrinterNameFormat(1));
    // Any flag other than zero asks for the short form, so -5 acts like 1.
    EXPECT_EQ(nameOnly, CQuorvaneCommon::GetDefaultAutoCreatedPrinterNameFormat(-5));
    EXPECT_EQ(longForm, CQuorvaneCommon::GetDefaultAutoCreatedPrinterNameFormat(0));

    EXPECT_EQ(placeholder, CQuorvaneCommon::RegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat());
    EXPECT_EQ(placeholder, CQuorvaneCommon::RegGetHKCUQuorvaneSvcAutoCreatedPrinterNameFormat());
    EXPECT_EQ(placeholder, CQuorvaneCommon::SessionValueQuorvaneSvcAutoCreatedPrinterNameFormat());
    EXPECT_EQ(nameOnly, CQuorvaneCommon::RegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(1));
    EXPECT_EQ(longForm, CQuorvaneCommon::RegGetHKCUQuorvaneSvcAutoCreatedPrinterNameFormat(0));
    EXPECT_EQ(nameOnly, CQuorvaneCommon::RegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormatWithDefault(TRUE));
    CString out;
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKCUQuorvaneSvcAutoCreatedPrinterNameFormat(out, 1));
    EXPECT_EQ(nameOnly, out);
    // The flag decides only what out receives when nothing is stored; the result is false for
    // either flag.
    EXPECT_FALSE(CQuorvaneCommon::RegReadHKLMQuorvaneSvcAutoCreatedPrinterNameFormatWithDefault(out, FALSE));
    EXPECT_EQ(longForm, out);

    // A stored format wins over every default.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat("%USER_NAME%-%PRINTER_NAME%"));
    EXPECT_EQ(CString("%USER_NAME%-%PRINTER_NAME%"),
              CQuorvaneCommon::RegGetHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(0));
    EXPECT_TRUE(CQuorvaneCommon::RegReadHKLMQuorvaneSvcAutoCreatedPrinterNameFormat(out, 1));
    EXPECT_EQ(CString("%USER_NAME%-%PRINTER_NAME%"), out);
    // The format was stored for the machine only. A user getter does not fall back to the
    // machine's value; only the session value does that.
    EXPECT_EQ(placeholder, CQuorvaneCommon::RegGetHKCUQuorvaneSvcAutoCreatedPrinterNameFormat());
}

TEST(SettingsKeys, ReadersNeverCreateKeysAndWritersCreateTheWholePath)
{
    MachineFolder fresh;
    for (const SettingAccessors& setting : AllSettings()) {
        // An alias is a second JSON name for another setting's value, and the table test uses only
        // its JSON accessors, so the plain ones are not called on it here.
        if (setting.alias)
            continue;
        std::string out;
        // Results are ignored from here on, since only side effects count: if any one of these
        // calls created a key, the checks after the loop would find it.
        setting.getHKLM();
        setting.getHKCU();
        setting.session();
        setting.readHKLM(out);
        setting.readHKCU(out);
        setting.deleteHKLM();
        setting.deleteHKCU();
        CJSon json;
        setting.jsonPut(json);
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Maltro"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Maltro"));

    // A single write has to create each missing level below Software, and in its own hive only.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRTempoPreview(500));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Maltro\\Quorvane\\QuorvaneThin"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Maltro"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneSvcReader(99));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Maltro\\Quorvane\\QuorvaneSvc"));
}

TEST(SettingsDelete, TakesOneValueOfOneHiveAndLeavesTheRest)
{
    MachineFolder fresh;
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRGSPath("C:\\gs"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRGSPath("D:\\gs"));
    // A second user value that must outlive the deletion of the first.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRReader(99));

    // The user's deletion hands the setting back to the machine.
    EXPECT_TRUE(CQuorvaneCommon::RegDeleteHKCUQuorvaneUSRGSPath());
    EXPECT_EQ(CString("C:\\gs"), CQuorvaneCommon::SessionValueQuorvaneUSRGSPath());
    EXPECT_EQ(99, CQuorvaneCommon::RegGetHKCUQuorvaneUSRReader());
    // The value went with the first deletion, so a repeated one reports false.
    EXPECT_FALSE(CQuorvaneCommon::RegDeleteHKCUQuorvaneUSRGSPath());

    // The machine's deletion leaves the user's value.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRGSPath("D:\\gs"));
    EXPECT_TRUE(CQuorvaneCommon::RegDeleteHKLMQuorvaneUSRGSPath());
    EXPECT_EQ(CString("D:\\gs"), CQuorvaneCommon::SessionValueQuorvaneUSRGSPath());
    EXPECT_TRUE(CQuorvaneCommon::RegDeleteHKCUQuorvaneUSRGSPath());
    // With both hives empty the session value falls back to the computed default, the GS folder
    // beside the program.
    EXPECT_EQ(MakeFilePath(GetModuleDirectory(NULL), "GS"), CQuorvaneCommon::SessionValueQuorvaneUSRGSPath());

    // A key left empty stays; a missing key is not made by a deletion.
    EXPECT_TRUE(CQuorvaneCommon::RegDeleteHKCUQuorvaneUSRReader());
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Maltro\\Quorvane\\QuorvaneThin"));
    EXPECT_FALSE(CQuorvaneCommon::RegDeleteHKCUQuorvaneArcDBName());
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Maltro\\Quorvane\\QuorvaneArchive"));
}

TEST(SettingsUsers, EachAccountHasItsOwnValuesOverTheSharedMachine)
{
    MachineFolder fresh;
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneUSRMappedDrive("M:"));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRMappedDrive("H:"));
    EXPECT_EQ(CString("H:"), CQuorvaneCommon::SessionValueQuorvaneUSRMappedDrive());

    ::setenv("QUORVANE_USER", "settings-other-user", 1);
    // The user is looked up at each call, so the switch shows at once. This account has nothing
    // stored: its getter gives the default "c:", while the session value finds the machine's "M:".
    EXPECT_EQ(CString("c:"), CQuorvaneCommon::RegGetHKCUQuorvaneUSRMappedDrive());
    EXPECT_EQ(CString("M:"), CQuorvaneCommon::SessionValueQuorvaneUSRMappedDrive());
    // Stored empty text counts as a value and hides "M:". As an EXPECT, a failure here still
    // reaches the unsetenv below, so the other user does not leak into later tests.
    EXPECT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRMappedDrive(""));
    EXPECT_EQ(CString(""), CQuorvaneCommon::SessionValueQuorvaneUSRMappedDrive());
    ::unsetenv("QUORVANE_USER");

    EXPECT_EQ(CString("H:"), CQuorvaneCommon::SessionValueQuorvaneUSRMappedDrive());
}

// A child process on the same machine folder, talked to one line at a time;
// killed at the end whatever happened.
class ProbeProcess
{
public:
    // If a pipe or the spawn fails, m_pid stays or becomes -1 and Started() is false, so callers
    // must check that before Ask.
    ProbeProcess()
    {
        int toChild[2];
        int fromChild[2];
        // Close-on-exec keeps the parent's pipe ends out of the child. The copies made by adddup2
        // on 0 and 1 do not carry the flag, so they survive as the child's input and output.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char* argv[] = {const_cast<char*>(SETTINGS_PROBE_PATH), nullptr};
        // The child gets this process's environment as it stands now; variables set later in a
        // test do not reach it.
        if (posix_spawn(&m_pid, SETTINGS_PROBE_PATH, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        // The child has its own copies by now. Closing the parent's write end lets Ask see end of
        // file when the child exits, instead of waiting out the timeout.
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
    }

    ~ProbeProcess()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_out >= 0)
            ::close(m_out);
        // The check matters beyond tidiness, since kill with -1 signals every process the caller
        // may signal. The wait reaps the child so that no zombie remains.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    bool Started() const { return m_pid > 0; }

    // The child's answer; empty when it gives none within ten seconds.
    std::string Ask(const std::string& command)
    {
        // The newline ends the command, as it ends the answer; a command must not contain one
        // itself.
        const std::string line = command + "\n";
        if (::write(m_in, line.data(), line.size()) != (ssize_t)line.size())
            return "";
        std::string answer;
        char c = 0;
        while (true) {
            pollfd ready = {m_out, POLLIN, 0};
            // The ten seconds start again for each byte. On a timeout, error or end of file the
            // part already read is dropped, so a cut-off answer is never taken for a whole one.
            // Reading single bytes leaves anything after the newline for the next call.
            if (::poll(&ready, 1, 10000) <= 0 || ::read(m_out, &c, 1) != 1)
                return "";
            if (c == '\n')
                return answer;
            answer += c;
        }
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
};

TEST(SettingsSecondProcess, SeesEveryChangeAtItsNextCall)
{
    MachineFolder fresh;
    ProbeProcess probe;
    ASSERT_TRUE(probe.Started());
    // The answer holds the port base and the mapped drive, here both defaults. The child stays
    // alive for the whole test, so the later answers show that it does not hold on to these first
    // values.
    EXPECT_EQ("61800 c:", probe.Ask("get"));

    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvanePortMonUsrBase(4100));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvaneUSRMappedDrive("H:"));
    EXPECT_EQ("4100 H:", probe.Ask("get"));

    // Zero is a stored value like any other, so it hides the machine's 4100 until it is deleted.
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKCUQuorvanePortMonUsrBase(0));
    EXPECT_EQ("0 H:", probe.Ask("get"));
    ASSERT_TRUE(CQuorvaneCommon::RegDeleteHKCUQuorvanePortMonUsrBase());
    EXPECT_EQ("4100 H:", probe.Ask("get"));

    // Now the child writes and this process reads. Waiting for "ok" orders the two, and the
    // session value follows the machine because the user's port base was deleted above.
    EXPECT_EQ("ok", probe.Ask("set 5000"));
    EXPECT_EQ(5000u, CQuorvaneCommon::RegGetHKLMQuorvanePortMonUsrBase());
    EXPECT_EQ(5000u, CQuorvaneCommon::SessionValueQuorvanePortMonUsrBase());
}

} // namespace
