// The agent's settings report against golden texts for three registry states,
// and the lookups of readers and Ghostscript outside the product's key.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/PathUtil.h"
#include "CommonLogCapture.h"
#include "platform/registry/RegImport.h"
#include "testing/MachineFolder.h"
#include "settings/QuorvaneLookups.h"
#include "settings/SettingsReport.h"

using namespace settings_test;

namespace {

// Binary mode keeps the bytes as they are in the file, so line ends are not translated before the
// comparison. A file that cannot be opened gives an empty string here, not an error.
std::string ReadFixture(const std::string& name)
{
    std::ifstream file(std::string(SETTINGS_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A failed ASSERT leaves only this function, which must return void for that macro; the calling
// test goes on with whatever was imported. The importer's message is printed with the failure.
void Import(const std::string& text)
{
    std::string error;
    ASSERT_TRUE(QvRegImport(text.c_str(), &error)) << error;
}

class SettingsReportState : public ::testing::TestWithParam<const char*> {};

// The parameter names a pair of fixtures: thin-<state>.reg is loaded into the registry and
// thin-<state>.txt holds the report expected from it.
TEST_P(SettingsReportState, MatchesTheGoldenText)
{
    MachineFolder fresh;
    const std::string state = GetParam();
    Import(ReadFixture("thin-" + state + ".reg"));
    std::string expected = ReadFixture("thin-" + state + ".txt");
    // The report contains the directory of the running program, which differs between machines, so
    // the golden text has a placeholder for it.
    const std::string program = GetModuleDirectory(NULL).GetString();
    // Repeats until no placeholder is left; 9 is the length of "{program}".
    for (size_t at = expected.find("{program}"); at != std::string::npos; at = expected.find("{program}"))
        expected.replace(at, 9, program);

    const std::string report = CQuorvaneCommon::DumpThinSettings().GetString();
    // Every line ends in CR LF; the golden files hold LF alone.
    std::string lines;
    // Drops each CR after checking that an LF follows, and accepts an LF only after a CR:
    // "a\r\nb\r\n" is collected as "a\nb\n". Checking both directions matters, since simply
    // removing CRs would let a line that ends in a bare LF pass.
    for (size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r') {
            ASSERT_TRUE(i + 1 < report.size() && report[i + 1] == '\n') << "lone CR at " << i;
            continue;
        }
        // Holds for any character other than LF. For an LF, the test of i comes first so that the
        // character before it is not read at index 0.
        ASSERT_TRUE(report[i] != '\n' || (i > 0 && report[i - 1] == '\r')) << "LF without CR at " << i;
        lines += report[i];
    }
    EXPECT_EQ(expected, lines);
}

// Without a naming function the cases are numbered in this order: /0 is the empty state, /1 the
// machine state and /2 the user state.
INSTANTIATE_TEST_SUITE_P(States, SettingsReportState, ::testing::Values("empty", "machine", "user"));

struct ReaderLookupCase {
    const char* name;
    // Registry text without its header line, which the test puts in front; an empty string imports
    // nothing.
    const char* registry;
    std::string path;
    std::string error; // what errorText holds afterwards ("keep" when untouched)
    int retries;       // retry lines in the common log
};

class SettingsReaderLookup : public ::testing::TestWithParam<ReaderLookupCase> {};

// Checks the returned path, the error text and the log lines of one lookup, so a case fails if the
// lookup finds the right program but reports an error or retries on the way.
TEST_P(SettingsReaderLookup, FindsTheProgramOfThePdfOpenCommand)
{
    MachineFolder fresh;
    const ReaderLookupCase& c = GetParam();
    Import(std::string("REGEDIT4\n") + c.registry);
    // Has to be in place before the lookup runs, because the lines it collects are compared at the
    // end.
    qvtest::LogCapture& capture = CaptureCommonLog();

    // A marker that no lookup error equals: finding it afterwards shows that the lookup did not
    // touch the parameter.
    CString error = "keep";
    EXPECT_EQ(c.path, CQuorvaneCommon::GetReaderPathFromHKeyClassesRoot(error).GetString());
    EXPECT_EQ(c.error, error.GetString());
    std::vector<std::string> retries;
    // Builds the lines for retry 1 up to the expected count. With a count of 0 the list stays
    // empty, and the comparison then demands that nothing was logged at all.
    for (int retry = 1; retry <= c.retries; ++retry)
        retries.push_back("  GetReaderPathFromHKeyClassesRoot/AcroExch.Document\\Shell\\Open\\Command. unable to open "
                          "registry key, retry " +
                          std::to_string(retry) + "...");
    EXPECT_EQ(retries, capture.Lines());
}

// The lookup goes from the default value of .pdf to a class name, and from there to the default
// value of that class's open command. A command that starts with a quote gives the text up to the
// next quote, or up to the end if there is none; an unquoted one is returned whole, arguments
// included. A single quote gives an empty path without an error. Only an absent command key is
// retried: of 6 attempts the first 5 failures log a retry line and the last fills the error text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReaderLookup,
    ::testing::Values(
        ReaderLookupCase{"QuotedProgram",
                         "[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                         "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n"
                         "@=\"\\\"C:\\\\Apps\\\\Reader\\\\reader.exe\\\" \\\"%1\\\"\"\n",
                         "C:\\Apps\\Reader\\reader.exe", "keep", 0},
        ReaderLookupCase{"UnquotedCommandLineWhole",
                         "[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                         "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n"
                         "@=\"C:\\\\Apps\\\\reader.exe /open \\\"%1\\\"\"\n",
                         "C:\\Apps\\reader.exe /open \"%1\"", "keep", 0},
        ReaderLookupCase{"UnclosedQuote",
                         "[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                         "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n"
                         "@=\"\\\"C:\\\\Apps\\\\reader.exe /open\"\n",
                         "C:\\Apps\\reader.exe /open", "keep", 0},
        ReaderLookupCase{"LoneQuote",
                         "[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                         "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n@=\"\\\"\"\n",
                         "", "keep", 0},
        ReaderLookupCase{"NoExtensionKey", "",
                         "", "[GetReaderPathFromHKeyClassesRoot] Unable to open HKCR registry key '.pdf' (The system "
                             "cannot find the file specified. (2/00000002h))",
                         0},
        ReaderLookupCase{"NoDocumentClass", "[HKEY_CLASSES_ROOT\\.pdf]\n\"Content Type\"=\"application/pdf\"\n", "",
                         "[GetReaderPathFromHKeyClassesRoot] Unable to query default value for Reader Path (The "
                         "system cannot find the file specified. (2/00000002h))",
                         0},
        ReaderLookupCase{"NoCommandKey", "[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n", "",
                         "[GetReaderPathFromHKeyClassesRoot/AcroExch.Document\\Shell\\Open\\Command] maxretries 6 "
                         "reached - Unable to open HKCR registry key 'AcroExch.Document\\Shell\\Open\\Command' (The "
                         "system cannot find the file specified. (2/00000002h))",
                         5},
        ReaderLookupCase{"NoCommand",
                         "[HKEY_CLASSES_ROOT\\.pdf]\n@=\"AcroExch.Document\"\n"
                         "[HKEY_CLASSES_ROOT\\AcroExch.Document\\Shell\\Open\\Command]\n",
                         "",
                         "[GetReaderPathFromHKeyClassesRoot/AcroExch.Document\\Shell\\Open\\Command] Unable to query "
                         "default value for Reader Path (The system cannot find the file specified. (2/00000002h))",
                         0}),
    [](const ::testing::TestParamInfo<ReaderLookupCase>& info) { return std::string(info.param.name); });

// Acrobat and Ghostscript executables: the key each lookup reads, its result
// and the error text (untouched, "keep", on success).
struct ExecutableLookupCase {
    const char* name;
    const char* registry;
    // Each row wraps its call in a lambda without captures that fixes the other arguments, so
    // lookups with different parameter lists fit one pointer type and one test body.
    CString (*lookup)(CString& error);
    std::string path;
    std::string error;
};

class SettingsExecutableLookup : public ::testing::TestWithParam<ExecutableLookupCase> {};

// As in the reader test, the error parameter starts as "keep", and a successful lookup must leave
// it so.
TEST_P(SettingsExecutableLookup, ReadsTheRegisteredPath)
{
    MachineFolder fresh;
    const ExecutableLookupCase& c = GetParam();
    Import(std::string("REGEDIT4\n") + c.registry);
    CString error = "keep";
    EXPECT_EQ(c.path, c.lookup(error).GetString());
    EXPECT_EQ(c.error, error.GetString());
}

// The system's text for error code 2, shared by the rows that expect a failure. Those rows wrap
// their first part in std::string because two character arrays cannot be joined with +.
const char kNotFound[] = "(The system cannot find the file specified. (2/00000002h))";

// With a first flag of TRUE the lookup reads the App Paths key and takes its value as the full
// path, so the version argument has no effect. With FALSE it reads the InstallPath key of that
// version, which holds a folder, and appends the program name chosen by the second flag: C:\Reader
// becomes C:\Reader\AcroRd32.exe. For Ghostscript the file name in GS_DLL is replaced, so
// C:\gs\bin\gsdll64.dll gives C:\gs\bin\gswin32.exe. An absent key and an absent value have
// different error texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsExecutableLookup,
    ::testing::Values(
        ExecutableLookupCase{"ReaderInstallPath",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Acrobat Reader\\11.0\\InstallPath]\n"
                             "@=\"C:\\\\Reader\"\n",
                             [](CString& e) { return CQuorvaneCommon::GetAcrobatPath(FALSE, TRUE, "11.0", e); },
                             "C:\\Reader\\AcroRd32.exe", "keep"},
        ExecutableLookupCase{"AcrobatInstallPath",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Adobe Acrobat\\DC\\InstallPath]\n"
                             "@=\"C:\\\\Acrobat\"\n",
                             [](CString& e) { return CQuorvaneCommon::GetAcrobatPath(FALSE, FALSE, "DC", e); },
                             "C:\\Acrobat\\Acrobat.exe", "keep"},
        ExecutableLookupCase{"ReaderAppPath",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
                             "Paths\\AcroRd32.exe]\n@=\"C:\\\\R\\\\AcroRd32.exe\"\n",
                             [](CString& e) { return CQuorvaneCommon::GetAcrobatPath(TRUE, TRUE, "ignored", e); },
                             "C:\\R\\AcroRd32.exe", "keep"},
        ExecutableLookupCase{"AcrobatAppPathMissing", "",
                             [](CString& e) { return CQuorvaneCommon::GetAcrobatPath(TRUE, FALSE, "", e); }, "",
                             std::string("[GetAcrobatPath/Auto] Unable to open HKLM registry key "
                                         "'SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Acrobat.exe' ") +
                                 kNotFound},
        ExecutableLookupCase{"AcrobatInstallPathWithoutValue",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Adobe\\Adobe Acrobat\\DC\\InstallPath]\n",
                             [](CString& e) { return CQuorvaneCommon::GetAcrobatPath(FALSE, FALSE, "DC", e); }, "",
                             std::string("[GetAcrobatPath/!Auto] Unable to query default value for Reader Path ") +
                                 kNotFound},
        ExecutableLookupCase{"GhostscriptBesideItsDll",
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\GPL Ghostscript\\9.50]\n"
                             "\"GS_DLL\"=\"C:\\\\gs\\\\bin\\\\gsdll64.dll\"\n",
                             [](CString& e) { return CQuorvaneCommon::GetGhostScriptPath("GPL Ghostscript\\9.50", e); },
                             "C:\\gs\\bin\\gswin32.exe", "keep"},
        ExecutableLookupCase{"GhostscriptMissing", "",
                             [](CString& e) { return CQuorvaneCommon::GetGhostScriptPath("GPL Ghostscript\\9.50", e); },
                             "",
                             std::string("[GetGhostScriptPath] Unable to open HKLM registry key "
                                         "'SOFTWARE\\GPL Ghostscript\\9.50' ") +
                                 kNotFound},
        ExecutableLookupCase{"GhostscriptWithoutDll", "[HKEY_LOCAL_MACHINE\\SOFTWARE\\GPL Ghostscript\\9.50]\n",
                             [](CString& e) { return CQuorvaneCommon::GetGhostScriptPath("GPL Ghostscript\\9.50", e); },
                             "", std::string("[GetGhostScriptPath] Unable to query GS_DLL value for Reader Path ") +
                                     kNotFound}),
    [](const ::testing::TestParamInfo<ExecutableLookupCase>& info) { return std::string(info.param.name); });

// The lookup has no error output: a value that is too long, an unknown name and an unknown user
// all give an empty string.
TEST(SettingsUserEnvironment, ReadsTheStoredTextOfOneUser)
{
    MachineFolder fresh;
    // The longest text the lookup returns. The TOOLONG value adds one more character, making 999.
    const std::string text998(998, 'e');
    // The expand: prefix stores the value as expandable text. Backslashes are doubled once for the
    // registry file and once more for the C++ literal, so the stored value has one.
    Import("REGEDIT4\n[HKEY_USERS\\S-1-5-21-7\\Environment]\n\"TEMP\"=expand:\"%USERPROFILE%\\\\Temp\"\n"
           "\"LONG\"=\"" +
           text998 + "\"\n\"TOOLONG\"=\"" + text998 + "e\"\n");
    // The variable comes back as written, not replaced by a directory.
    EXPECT_EQ(CString("%USERPROFILE%\\Temp"), CQuorvaneCommon::GetUserEnvironmentValue("S-1-5-21-7", "TEMP"));
    EXPECT_EQ(CString(text998.c_str()), CQuorvaneCommon::GetUserEnvironmentValue("S-1-5-21-7", "LONG"));
    // One character over the limit gives nothing at all rather than the first 998 characters, so a
    // caller does not get a path that was cut short.
    EXPECT_EQ(CString(""), CQuorvaneCommon::GetUserEnvironmentValue("S-1-5-21-7", "TOOLONG"));
    // The user's key exists here but has no such value; in the next check the user has no key.
    EXPECT_EQ(CString(""), CQuorvaneCommon::GetUserEnvironmentValue("S-1-5-21-7", "PATH"));
    EXPECT_EQ(CString(""), CQuorvaneCommon::GetUserEnvironmentValue("S-1-5-21-8", "TEMP"));
}

} // namespace
