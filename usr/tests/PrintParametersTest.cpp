// The print request's parameter strings and the paths of the PDF on the
// server and the workstation, from the print settings of both scopes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "logging/LogFactory.h"
#include "settings/QuorvaneSettings.h"
#include "testing/LogCapture.h"
#include "usr/PrintParameters.h"

using namespace CQuorvaneCommon;

namespace {

// Made and attached once, then kept until the process ends. There is no fixture to empty it, so
// the test clears it itself right before the build it examines.
qvtest::LogCapture& Capture()
{
    static qvtest::LogCapture* capture = [] {
        auto* appender = new qvtest::LogCapture("PrintParametersCapture");
        appender->Attach("qorlog.Quorvane.Usr.PrintParameters");
        return appender;
    }();
    return *capture;
}

struct ParametersCase {
    const char* name;
    // A function, so that the registry is written when the test runs and not when the list of
    // cases is put together.
    std::function<void()> settings;
    // Two digits, the print options and then the client options: "12" is print option 1, the
    // default, with client option 2.
    const char* options;
    // One number with print option 1; in the cases with other print options it is print mode and
    // preview, joined as "3>0".
    const char* printConfig;
    // The reader's number, ">" and the path as the workstation sees it, so it ends in the same
    // text as stationPath.
    const char* reader;
    const char* serverPath;
    const char* stationPath;
    const char* warning;   // a line the build must log, or empty
};

class PrintParameters : public ::testing::TestWithParam<ParametersCase> {};

TEST_P(PrintParameters, GivesTheseStringsAndPaths)
{
    const ParametersCase& c = GetParam();
    c.settings();
    // Cleared after the settings are written, so that only lines of the build itself can satisfy
    // the warning check.
    Capture().Clear();
    CString options, printConfig, reader, serverPath, stationPath;
    CPrintParameters parameters(LANG_ENGLISH);
    ASSERT_TRUE(parameters.BuildPrintParameters("job.pdf", options, printConfig, reader, serverPath, stationPath));
    EXPECT_STREQ(c.options, options);
    EXPECT_STREQ(c.printConfig, printConfig);
    EXPECT_STREQ(c.reader, reader);
    EXPECT_STREQ(c.serverPath, serverPath);
    EXPECT_STREQ(c.stationPath, stationPath);
    // An empty warning means that the log is not examined, not that it must be empty.
    if (*c.warning) {
        EXPECT_TRUE(Capture().Has(c.warning)) << Capture().Text();
    }
}

// Values that a case does not set fall back to drive c:, folder Temp, reader 89, print mode 2 and
// preview 1. An option number that is not supported still appears in the options string and the
// build still succeeds; the defaults are used and a warning is logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintParameters,
    ::testing::Values(
        ParametersCase{"NoSettings", [] {}, "10", "1", "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf",
                       "c:\\Temp\\job.pdf", ""},
        ParametersCase{"EmptyFolderIsTheDriveAlone", [] { RegSetHKLMQuorvaneUSRPDFPath(""); }, "10", "1",
                       "89>c:\\job.pdf", "c:\\job.pdf", "c:\\job.pdf", ""},
        ParametersCase{"MachineDrivesAndFolder",
                       [] {
                           // The two drives differ so that a mix-up would show: the mapped one
                           // belongs in the server path, the station one in the station path and
                           // the reader string.
                           RegSetHKLMQuorvaneUSRMappedDrive("m:");
                           RegSetHKLMQuorvaneUSRStationDrive("w:");
                           RegSetHKLMQuorvaneUSRPDFPath("Out");
                           RegSetHKLMQuorvaneUSRReader(99);
                       },
                       "10", "1", "99>w:\\Out\\job.pdf", "m:\\Out\\job.pdf", "w:\\Out\\job.pdf", ""},
        ParametersCase{"ClientOptionsOneIsNotSupported", [] { RegSetHKLMQuorvaneUSRClientOptions(1); }, "11", "1",
                       "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf",
                       "ClientOptions(1) not supported."},
        ParametersCase{"UserClientOptionsTakeTheUserValues",
                       [] {
                           RegSetHKCUQuorvaneUSRClientOptions(2);
                           RegSetHKCUQuorvaneUSRMappedDrive("h:");
                           RegSetHKCUQuorvaneUSRStationDrive("u:");
                           RegSetHKCUQuorvaneUSRPDFPath("Docs");
                           RegSetHKCUQuorvaneUSRReader(99);
                           // The machine's reader is set as well, to show that client option 2
                           // takes the user's 99 over it.
                           RegSetHKLMQuorvaneUSRReader(89);
                       },
                       "12", "1", "99>u:\\Docs\\job.pdf", "h:\\Docs\\job.pdf", "u:\\Docs\\job.pdf", ""},
        ParametersCase{"UserPrintOptionsWithoutUserValues", [] { RegSetHKCUQuorvaneUSRPrintOptions(2); }, "20",
                       "2>1", "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", ""},
        ParametersCase{"UserPrintOptionsTakeTheUserModes",
                       [] {
                           RegSetHKCUQuorvaneUSRPrintOptions(2);
                           RegSetHKCUQuorvaneUSRPrintMode(3);
                           RegSetHKCUQuorvaneUSRPreview(0);
                           // A rival value: with print option 2 the user's 3 has to win, giving
                           // "3>0".
                           RegSetHKLMQuorvaneUSRPrintMode(1);
                       },
                       "20", "3>0", "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", ""},
        ParametersCase{"MachinePrintOptionsIgnoreTheUserModes",
                       [] {
                           RegSetHKLMQuorvaneUSRPrintOptions(0);
                           RegSetHKLMQuorvaneUSRPrintMode(1);
                           RegSetHKLMQuorvaneUSRPreview(0);
                           // The reverse check: print option 0 reads the machine's mode, so this 4
                           // must not appear in "1>0".
                           RegSetHKCUQuorvaneUSRPrintMode(4);
                       },
                       "00", "1>0", "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", ""},
        ParametersCase{"StationConfigurationKind", [] { RegSetHKCUQuorvaneUSRPrintConfig(0); }, "10", "0",
                       "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", ""},
        ParametersCase{"UnknownPrintOptionsKeepTheDefault", [] { RegSetHKLMQuorvaneUSRPrintOptions(5); }, "50",
                       "2>1", "89>c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf", "c:\\Temp\\job.pdf",
                       "PrintOptions(5) not supported."}),
    [](const ::testing::TestParamInfo<ParametersCase>& info) { return std::string(info.param.name); });

TEST(PrintParametersStation, ReaderTakesThePathGiven)
{
    CString options, printConfig, reader;
    CPrintParameters parameters(LANG_ENGLISH);
    // The path goes into the reader string as given. The variable stays unexpanded, and no drive
    // or folder from the settings is put in front.
    ASSERT_TRUE(parameters.BuildStationPrintParameters("%QUORVANEWORKDIR%\\job.pdf", options, printConfig, reader));
    EXPECT_STREQ("10", options);
    EXPECT_STREQ("1", printConfig);
    EXPECT_STREQ("89>%QUORVANEWORKDIR%\\job.pdf", reader);
}

TEST(PrintParametersMapped, EffectiveDrivesWithOrWithoutFolder)
{
    CPrintParameters parameters(LANG_ENGLISH);
    CString serverPath, stationPath;
    // Only the mapped drive is set, so the station path keeps c: and both keep the default folder
    // Temp.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRMappedDrive("m:"));
    ASSERT_TRUE(parameters.BuildMappedPdfPaths("job.pdf", serverPath, stationPath));
    EXPECT_STREQ("m:\\Temp\\job.pdf", serverPath);
    EXPECT_STREQ("c:\\Temp\\job.pdf", stationPath);
    // A folder stored as empty is not the same as none stored: Temp is dropped, and a single
    // backslash remains between drive and name.
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFPath(""));
    ASSERT_TRUE(parameters.BuildMappedPdfPaths("job.pdf", serverPath, stationPath));
    EXPECT_STREQ("m:\\job.pdf", serverPath);
    EXPECT_STREQ("c:\\job.pdf", stationPath);
}

TEST(PrintParametersFolders, ByMode)
{
    // The mode picks the scope: 0 reads the machine's settings, 2 the user's. With an empty folder
    // the drive still gets its backslash.
    ASSERT_TRUE(RegSetHKLMQuorvaneUSRPDFPath(""));
    EXPECT_STREQ("c:\\", CPrintParameters::GetServerPdfDirectory(0));
    EXPECT_STREQ("c:\\", CPrintParameters::GetStationPdfDirectory(0));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRMappedDrive("h:"));
    ASSERT_TRUE(RegSetHKCUQuorvaneUSRPDFPath("Docs"));
    EXPECT_STREQ("h:\\Docs", CPrintParameters::GetServerPdfDirectory(2));
    // The user has no station drive of their own.
    EXPECT_STREQ("\\Docs", CPrintParameters::GetStationPdfDirectory(2));
    // Mode 1 takes neither scope, so even the user's drive and folder set above leave just the
    // backslash.
    EXPECT_STREQ("\\", CPrintParameters::GetServerPdfDirectory(1));
}

} // namespace
