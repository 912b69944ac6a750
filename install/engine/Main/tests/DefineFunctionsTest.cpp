// The define functions with their argument counts, their StopOnFail
// failures and what each reads: the registry, INI files, the install
// script, the driver list, files and their versions on the sample media,
// and the host-name verifier found by its absolute folder only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DefineWorld.h"
#include "Main/CifDefine.h"
#include "base/SystemPath.h"
#include "base/SystemVariable.h"
#include "platform/win32/Machine.h"

namespace {

// The four Drivers values cover a non-zero number, a zero, an empty value and plain text.
// AllKeyNames on this section must give A|D, which drops B for its 0 and C for being empty, while
// allkeys gives 1|0|x and drops only the empty one. Changing a value here changes the results
// expected in the ReadIsf cases.
constexpr char kScript[] = "[Drivers]\nA=1\nB=0\nC=\nD=x\n[Tools]\nHelp=2\n[Install]\nInstallDir=C:\\Q\n";

// The cases fill this with designated initializers, which must follow the order of declaration, so
// a new field has to go where the existing lists stay in order. A case that names only the first
// two fields expects success and an empty value.
struct FunctionCase
{
    // Becomes the last part of the test name, so gtest needs it non-empty, made of letters, digits
    // and underscores, and unique within its suite.
    const char* name;
    std::string expression;
    // Handed to getDefine as its third argument. With "Tools#Quorvane Test" the text
    // $CURRENT_COMP$ turns into "Quorvane Test", the part after the #; with an empty context the
    // same expression gives MUTABLE_DEF instead of a registry value.
    std::string context = {};
    bool withScript = true;
    // When this is false the value is not compared, so a failing case should set logLine to tell
    // one failure from another.
    bool ok = true;
    std::string value = {};
    // A line the debug log holds; empty when none is looked for.
    std::string logLine = {};
};

class DefineFunction : public ::testing::TestWithParam<FunctionCase> {};

TEST_P(DefineFunction, GivesItsResultOrFailsWithItsLine)
{
    const auto& c = GetParam();
    fixtures::CaseLog log;
    // Must come before the getDefine call: the cases read registry values, C:\cfg\x.ini and a
    // printer entry that nothing else in this body creates.
    fixtures::MakeDefineWorld();
    // ExistFileOfTheSystem looks for this file through $WINDOWS_DIR$, which is not among the
    // defines passed below, so the path is built from the same system variable.
    fixtures::Put(std::string(GetSystemVariable("WINDOWS_DIR")) + "\\win.ini", "[windows]\n");
    const auto script = fixtures::InstallScript(c.withScript ? kScript : "");
    // The table gets a bare pointer to the script. Since script is declared first it is destroyed
    // last and outlives the table. LIST holds a comma on purpose: in GetTokenAtCommasTrimmed it
    // must separate tokens and not add an argument to the call.
    const CifDefine table(fixtures::Defines({{"REGPATH", "Software\\Quorvane Test"},
                                             {"VER", "10.3.0"},
                                             {"LIST", "x , y"},
                                             {"SHORT", "C:\\cfg\\x.ini"}}),
                          script.get());
    // Goes in as the expression and comes back as the result, since getDefine rewrites it in
    // place.
    CStdStr value = c.expression;
    EXPECT_EQ(c.ok, table.getDefine("F", value, c.context));
    if (c.ok) {
        EXPECT_EQ(c.value, value);
    }
    // Looked for whatever ok says, because a call can succeed and still log: ShortNameOfNoFile
    // returns its path unchanged and reports code 2.
    if (!c.logLine.empty()) {
        EXPECT_NE(std::string::npos, log.Text().find("CifDefine::getDefine: " + c.logLine + "\r\n")) << log.Text();
    }
}

// A missing value counts as success with an empty result until StopOnFail is added, which turns it
// into a failure with a log line. Function names and StopOnFail match in any case, and numbers
// come back as signed decimal text, so Negative reads as -1. ExistReg tests the key when given two
// arguments and the value when given three.
INSTANTIATE_TEST_SUITE_P(Registry, DefineFunction, ::testing::Values(
    FunctionCase{.name = "ReadRegText", .expression = "<ReadReg, HKLM, Software\\Quorvane Test, Path>",
                 .value = "C:\\Tools"},
    FunctionCase{.name = "ReadRegNumber", .expression = "<readreg, HKLM, $REGPATH$, Count>", .value = "7"},
    FunctionCase{.name = "ReadRegSignedNumber", .expression = "  <  ReadReg, HKLM, $REGPATH$, Negative  >  ",
                 .value = "-1"},
    FunctionCase{.name = "ReadRegMissing", .expression = "<ReadReg, HKLM, $REGPATH$, Nope>", .value = ""},
    FunctionCase{.name = "ReadRegMissingStops", .expression = "<ReadReg, HKLM, $REGPATH$, Nope, stoponfail>",
                 .ok = false,
                 .logLine = "<ReadReg> define function failed for(HKLM, Software\\Quorvane Test, Nope)"},
    FunctionCase{.name = "ReadRegTooFew", .expression = "<ReadReg, HKLM>", .ok = false,
                 .logLine = "Wrong number of parms for <ReadReg> define function."},
    FunctionCase{.name = "ReadRegTooMany", .expression = "<ReadReg, HKLM, K, V, StopOnFail, more>", .ok = false,
                 .logLine = "Wrong number of parms for <ReadReg> define function."},
    FunctionCase{.name = "ReadRegOfTheComponentWithoutOne",
                 .expression = "<ReadReg, HKLM, Software\\$CURRENT_COMP$, Path>", .value = "MUTABLE_DEF"},
    FunctionCase{.name = "ReadRegOfTheComponent", .expression = "<ReadReg, HKLM, Software\\$CURRENT_COMP$, Path>",
                 .context = "Tools#Quorvane Test", .value = "C:\\Tools"},
    FunctionCase{.name = "ExistRegKey", .expression = "<ExistReg, HKLM, $REGPATH$>", .value = "TRUE"},
    FunctionCase{.name = "ExistRegValue", .expression = "<ExistReg, HKLM, $REGPATH$, Count>", .value = "TRUE"},
    FunctionCase{.name = "ExistRegMissingValue", .expression = "<ExistReg, HKLM, $REGPATH$, Nope>", .value = "FALSE"},
    FunctionCase{.name = "ExistRegMissingKey", .expression = "<ExistReg, HKLM, Software\\Nowhere>", .value = "FALSE"},
    FunctionCase{.name = "ExistRegTooFew", .expression = "<ExistReg, HKLM>", .ok = false,
                 .logLine = "Wrong number of parms for <ExistReg> define function."}),
    [](const auto& info) { return std::string(info.param.name); });

// StopOnFail treats a missing file and a missing key alike for ReadIni, and the log line repeats
// the three arguments. ReadFileVer on a missing file succeeds with an empty value; only a wrong
// argument count makes it fail here.
INSTANTIATE_TEST_SUITE_P(Files, DefineFunction, ::testing::Values(
    FunctionCase{.name = "ReadIniValue", .expression = "<ReadIni, C:\\cfg\\x.ini, S, K>", .value = "value1"},
    FunctionCase{.name = "ReadIniMissingFile", .expression = "<ReadIni, x.ini, S, K>", .value = ""},
    FunctionCase{.name = "ReadIniMissingFileStops", .expression = "<ReadIni, x.ini, S, K, StopOnFail>", .ok = false,
                 .logLine = "<ReadIni> define function failed for (x.ini, S, K)"},
    FunctionCase{.name = "ReadIniMissingKeyStops", .expression = "<ReadIni, C:\\cfg\\x.ini, S, Nope, StopOnFail>",
                 .ok = false, .logLine = "<ReadIni> define function failed for (C:\\cfg\\x.ini, S, Nope)"},
    FunctionCase{.name = "ReadIniTooFew", .expression = "<ReadIni, x.ini, S>", .ok = false,
                 .logLine = "Wrong number of parms for <ReadIni> define function."},
    FunctionCase{.name = "ExistFileOfTheSystem", .expression = "<ExistFile, $WINDOWS_DIR$\\win.ini>", .value = "TRUE"},
    FunctionCase{.name = "ExistFileMissing", .expression = "<ExistFile, C:\\none.txt>", .value = "FALSE"},
    FunctionCase{.name = "ExistFileTooMany", .expression = "<ExistFile, a, b>", .ok = false,
                 .logLine = "Wrong number of parms for <ExistFile> define function."},
    FunctionCase{.name = "ShortNameOfAFile", .expression = "<ShortName, $SHORT$>", .value = "C:\\cfg\\x.ini"},
    FunctionCase{.name = "ShortNameOfNoFile", .expression = "<ShortName, C:\\none.txt>", .value = "C:\\none.txt",
                 .logLine = "GetShortPathName failed with code 2"},
    FunctionCase{.name = "ReadFileVerWithoutFile", .expression = "<ReadFileVer, C:\\none.dll>", .value = ""},
    FunctionCase{.name = "ReadFileVerTooFew", .expression = "<ReadFileVer>", .ok = false,
                 .logLine = "Wrong number of parms for <ReadFileVer> define function."}),
    [](const auto& info) { return std::string(info.param.name); });

// Sections are read left to right and their results joined with a bar: Drivers|Tools gives A|D and
// then Help. A missing section clears what was gathered so far, so Tools|Nowhere|Drivers loses
// Help and ends as A|D. With StopOnFail the failure names only the missing section. Without a
// script the result is empty and the call still succeeds, even with StopOnFail.
INSTANTIATE_TEST_SUITE_P(InstallScriptAndDrivers, DefineFunction, ::testing::Values(
    FunctionCase{.name = "ReadIsfKey", .expression = "<ReadIsf, Tools, Help>", .value = "2"},
    FunctionCase{.name = "ReadIsfKeyNamesNotEmptyNorZero", .expression = "<ReadIsf, Drivers, AllKeyNames>",
                 .value = "A|D"},
    FunctionCase{.name = "ReadIsfValuesNotEmpty", .expression = "<ReadIsf, Drivers, allkeys>", .value = "1|0|x"},
    FunctionCase{.name = "ReadIsfSections", .expression = "<ReadIsf, Drivers|Tools, AllKeyNames>",
                 .value = "A|D|Help"},
    FunctionCase{.name = "ReadIsfMissingSectionEmptiesWhatCameBefore",
                 .expression = "<ReadIsf, Tools|Nowhere|Drivers, AllKeyNames>", .value = "A|D"},
    FunctionCase{.name = "ReadIsfSectionGivingNothing", .expression = "<ReadIsf, Drivers|Tools, Nope>", .value = ""},
    FunctionCase{.name = "ReadIsfMissingSectionStops", .expression = "<ReadIsf, Tools|Nowhere, Help, StopOnFail>",
                 .ok = false, .logLine = "<ReadIsf> define function failed for (Nowhere, Help)"},
    FunctionCase{.name = "ReadIsfWithoutScript", .expression = "<ReadIsf, Tools, Help, StopOnFail>",
                 .withScript = false, .value = ""},
    FunctionCase{.name = "ReadIsfTooFew", .expression = "<ReadIsf, Tools>", .ok = false,
                 .logLine = "Wrong number of parms for <ReadIsf> define function."},
    FunctionCase{.name = "PrinterInf", .expression = "<GetPrinterInfo, Hallvik 4050, inffile>",
                 .value = "hv4050p.inf"},
    FunctionCase{.name = "PrinterOtherItem", .expression = "<GetPrinterInfo, Hallvik 4050, Driver>", .value = ""},
    FunctionCase{.name = "PrinterOtherItemStops", .expression = "<GetPrinterInfo, Hallvik 4050, Driver, StopOnFail>",
                 .ok = false, .logLine = "<GetPrinterInfo> define function failed for(Hallvik 4050, Driver)"},
    FunctionCase{.name = "PrinterUnknownStops", .expression = "<GetPrinterInfo, Nobody 1, InfFile, StopOnFail>",
                 .ok = false, .logLine = "<GetPrinterInfo> define function failed for(Nobody 1, InfFile)"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetLabel does not fail on its argument count: a lone word gives FALSE, and words after the third
// are ignored, so a EQ A is TRUE with the case disregarded. GetToken counts from 0, so index 1 of
// a;b;c is b, while 3 and -1 give nothing. An unknown function loses its angle brackets and outer
// blanks and is kept as plain text.
INSTANTIATE_TEST_SUITE_P(Texts, DefineFunction, ::testing::Values(
    FunctionCase{.name = "SetLabelHolds", .expression = "<SetLabel, $VER$, GTE:VER, 10.3>", .value = "TRUE"},
    FunctionCase{.name = "SetLabelFails", .expression = "<SetLabel, 10.2.9, GTE:VER, 10.3>", .value = "FALSE"},
    FunctionCase{.name = "SetLabelPadded", .expression = "<SetLabel, a>", .value = "FALSE"},
    FunctionCase{.name = "SetLabelCut", .expression = "<SetLabel, a, EQ, A, more, words>", .value = "TRUE"},
    FunctionCase{.name = "GetTokenAtIndex", .expression = "<GetToken, a;b;c, 1, ;>", .value = "b"},
    FunctionCase{.name = "GetTokenPastTheEnd", .expression = "<GetToken, a;b;c, 3, ;>", .value = ""},
    FunctionCase{.name = "GetTokenNegative", .expression = "<GetToken, a;b;c, -1, ;>", .value = ""},
    FunctionCase{.name = "GetTokenAtCommasTrimmed", .expression = "<GetToken, $LIST$, 1>", .value = "y"},
    FunctionCase{.name = "GetTokenOfNothing", .expression = "<GetToken, , 0, ;>", .value = ""},
    FunctionCase{.name = "NoSuchFunction", .expression = "< NoSuch, a , b >", .value = "NoSuch, a , b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes a path of the host, not an emulated one. A file that cannot be opened gives an empty
// string, which the caller notices by its count of files.
std::string HostRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every PE file of the sample media with the version its MANIFEST.txt gives.
TEST(DefineFunctionOnMedia, ReadFileVerGivesTheVersionBlocksOfTheMedia)
{
    std::istringstream lines(HostRead(std::string(QV_INSTALL_MEDIA_DIR) + "/MANIFEST.txt"));
    std::string line;
    int files = 0;
    const CifDefine table({}, nullptr);
    while (std::getline(lines, line)) {
        // The file is read as binary and getline cuts only at the line feed, so a carriage return
        // would stay on the last field and spoil the version comparison.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream fields(line);
        std::string kind, path, version;
        // Fields are separated by tabs: kind, path, version. Lines of another kind, or with fewer
        // than three fields, are passed over.
        if (!std::getline(fields, kind, '\t') || kind != "pe" || !std::getline(fields, path, '\t')
            || !std::getline(fields, version, '\t'))
            continue;
        ++files;
        // The host folder is given to the engine as a path on drive Z:. The path becomes an
        // argument of the expression, so a comma in it would split it in two.
        CStdStr value = "<ReadFileVer, Z:" + std::string(QV_INSTALL_MEDIA_DIR) + "\\" + path + ">";
        ASSERT_TRUE(table.getDefine("VER", value, ""));
        // A dash in the manifest marks a file without a version, for which the function must give
        // an empty value.
        EXPECT_EQ(version == "-" ? "" : version, value) << path;
    }
    // Without this check an absent or empty manifest would let the test pass with nothing
    // compared.
    EXPECT_LT(0, files) << "no PE files in the media's MANIFEST.txt";
}

// The verifier lies in the folder "Common" beside the program folder of
// the media; a library of that name anywhere else is never asked.
class HostNameVerification : public ::testing::Test
{
protected:
    // Sets the program folder from which the verifier's place follows: its sibling,
    // C:\Media\Common.
    void SetUp() override { SetEngineWorkingDirectory("C:\\Media\\install"); }

    static void PlaceVerifier(const std::string& windowsFolder)
    {
        std::filesystem::create_directories(QvHostPath(windowsFolder.c_str()));
        // Overwriting matters because copy_file otherwise throws when the target exists, for
        // instance on a second placement in the same folder.
        std::filesystem::copy_file(QV_SEVRIN_PATH, QvHostPath((windowsFolder + "\\Sevrin.so").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Expects success every time, because a name that is not confirmed is no error: the value is
    // then the address itself. The name travels through the HOST define, so an empty one can be
    // tested with the same expression.
    static CStdStr Verified(const std::string& address, const std::string& name)
    {
        const CifDefine table(fixtures::Defines({{"HOST", name}}), nullptr);
        CStdStr value = "<VerifyHostName, " + address + ", $HOST$>";
        EXPECT_TRUE(table.getDefine("ADDRESS", value, ""));
        return value;
    }
};

TEST_F(HostNameVerification, TakesTheNameThatTheVerifierConfirms)
{
    PlaceVerifier("C:\\Media\\Common");
    EXPECT_EQ("printhost.example.com", Verified("192.168.10.20", "printhost.example.com"));
    EXPECT_EQ("PrintHost2", Verified("192.168.10.21", "PrintHost2"));
    // PRINTHOST2 was confirmed for .21 above in another spelling, but it does not belong to .20,
    // so the address stays. The next two lines do the same for an address with no match and for an
    // empty name.
    EXPECT_EQ("192.168.10.20", Verified("192.168.10.20", "PRINTHOST2"));
    EXPECT_EQ("10.9.9.9", Verified("10.9.9.9", "printhost.example.com"));
    EXPECT_EQ("192.168.10.20", Verified("192.168.10.20", ""));
}

TEST_F(HostNameVerification, AsksNoLibraryOutsideItsFolder)
{
    // Beside the program, and on the library path, as a search would find it.
    PlaceVerifier("C:\\Media\\install");
    PlaceVerifier("C:\\libs");
    const std::string libs = QvHostPath("C:\\libs");
    // The variable needs the host form of the folder, as it is read outside the emulated drives.
    setenv("QUORVANE_LIB_PATH", libs.c_str(), 1);
    // The first test has this same pair confirmed, so getting the address back shows that neither
    // copy was used. EXPECT rather than ASSERT lets the unsetenv below run even on a mismatch,
    // which keeps the variable out of later tests.
    EXPECT_EQ("192.168.10.20", Verified("192.168.10.20", "printhost.example.com"));
    unsetenv("QUORVANE_LIB_PATH");
}

TEST_F(HostNameVerification, KeepsTheAddressWithoutAVerifier)
{
    // Holds only while no Sevrin.so lies in C:\Media\Common when the test starts.
    EXPECT_EQ("192.168.10.20", Verified("192.168.10.20", "printhost.example.com"));
}

TEST_F(HostNameVerification, CountOfWordsIsChecked)
{
    fixtures::CaseLog log;
    const CifDefine table({}, nullptr);
    // Leaving out the name fails the define with a log line, unlike an empty name, which succeeds
    // and gives the address.
    CStdStr value = "<VerifyHostName, 192.168.10.20>";
    EXPECT_FALSE(table.getDefine("ADDRESS", value, ""));
    EXPECT_NE(std::string::npos,
              log.Text().find("CifDefine::getDefine: Wrong number of parms for <VerifyHostName> define function.\r\n"));
}

} // namespace
