// The programs' built-in logging configurations as the logging library loads
// them, and the search for a program's own configuration file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/EnvironmentUtil.h"
#include "foundation/PathUtil.h"
#include "logging/LogFactory.h"
#include "logging/LogLevel.h"
#include "settings/QuorvaneCommonLogConfig.h"
#include "settings/QuorvaneSettings.h"
#include "testing/MachineFolder.h"

namespace {

// "<priority> <additive or alone> name:class:layout ...".
std::string Describe(const CLogger& logger)
{
    // The text holds everything the cases compare, so one string comparison covers priority,
    // additivity and appenders. A logger without appenders gives just "ERROR alone". Appenders
    // follow in index order, which makes their order part of the expectation.
    std::string text = GetPriorityName(logger.GetPriority());
    text += logger.GetAdditivity() ? " additive" : " alone";
    for (int i = 0; i < logger.GetAppenderCount(); ++i) {
        text += std::string(" ") + logger.GetAppenderName(i) + ":" + logger.GetAppenderClassName(i) + ":" +
            logger.GetAppenderLayoutName(i);
    }
    return text;
}

// One program's built-in configuration and what must come of loading it. The root and the second
// half of each category pair are written in the form Describe returns, so a change to that form
// must be made in the cases too.
struct LogConfigCase {
    const char* name;
    // The function is called inside the test body, after the test's MachineFolder has been made,
    // and not while the case table is built.
    CString (*config)();
    std::string root;
    std::vector<std::pair<std::string, std::string>> categories;
    // Appenders whose parameters the program relies on: name, parameter, value.
    std::vector<std::vector<std::string>> params;
};

class CommonLogConfig : public ::testing::TestWithParam<LogConfigCase> {};

// Loads the configuration into a factory of its own, so the loggers of one case cannot affect the
// next. Then it compares the root, the listed categories and the listed appender parameters with
// the case.
TEST_P(CommonLogConfig, LoadsIntoTheLoggersAndAppendersItNames)
{
    MachineFolder machine;
    const LogConfigCase& c = GetParam();
    const CString text = c.config();
    // Position 0 is required because an XML declaration is valid only at the very start of a
    // document. In the next check -1 is Find's answer for text that does not occur.
    EXPECT_EQ(0, text.Find("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
    EXPECT_NE(-1, text.Find("<logger:configuration replace=\"false\">"));

    CLogFactory factory;
    CString error;
    // This stops the test on failure, since the checks below would only describe loggers that were
    // never configured. The loader's error text is added to the failure message.
    ASSERT_TRUE(factory.LoadConfigurationXml("QvProgram", text, error, "")) << error;
    EXPECT_STREQ("", error);
    EXPECT_EQ(c.root, Describe(factory.GetRootLogger()));
    // A file appender waits for the program to name its file.
    if (CAppenderSkeleton* file = factory.FindAppender("FileAppender")) {
        EXPECT_FALSE(file->IsAutoStart());
    }
    // The category is the full dotted name. It need not be named in the configuration itself: the
    // Usr case asks for a Listener category and expects the settings of a category above it.
    for (const auto& [category, description] : c.categories)
        EXPECT_EQ(description, Describe(factory.GetLogger(category.c_str()))) << category;
    for (const std::vector<std::string>& param : c.params) {
        CAppenderSkeleton* appender = factory.FindAppender(param[0].c_str());
        ASSERT_NE(nullptr, appender) << param[0];
        // The conversion pattern belongs to the appender's layout, while the other names, such as
        // File or Append, are parameters of the appender itself. The assertion before the
        // comparison keeps a null layout from being dereferenced.
        const bool onLayout = param[1] == "ConversionPattern";
        ASSERT_TRUE(!onLayout || appender->GetLayout()) << param[0];
        EXPECT_EQ(param[2], std::string(onLayout ? appender->GetLayout()->GetParam(param[1].c_str())
                                                 : appender->GetParam(param[1].c_str())))
            << param[0] << " " << param[1];
    }
}

// These are single appenders in the name:class:layout form of Describe. The cases put the
// priority, the additivity and the separating spaces around them.
const char kRolling[] = "DefaultAppender:RollingFileAppender:PatternLayout";
const char kConsole[] = "DefaultAppender:ConsoleAppender:BasicLayout";
const char kFile[] = "FileAppender:FileAppender:PatternLayout";

// The case name becomes the last part of the test name, so it may hold only letters, digits and
// underscores. A root given as "ERROR alone" has no appender of its own. In the Usr case the
// additive category lists only its own two appenders, because Describe does not gather those of
// its parents.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommonLogConfig,
    ::testing::Values(
        LogConfigCase{"Usr",
                      CQuorvaneCommon::GetUsrDefaultLogConfig,
                      "ERROR alone",
                      // The engine page's lines go to its window and, through
                      // the parent category, to the file.
                      {{"qorlog.Quorvane.QuorvaneUsr.PPBackProcess",
                        std::string("INFO additive LOGBOX:EditWindowAppender:PatternLayout ") + kRolling},
                       {"qorlog.Quorvane", std::string("INFO alone ") + kRolling},
                       // A category below the agent's writes to the file alone.
                       {"qorlog.Quorvane.QuorvaneUsr.Listener", std::string("INFO alone ") + kRolling}},
                      {{"DefaultAppender", "File", "*[NoFileNameSet]*"},
                       {"DefaultAppender", "ConversionPattern", "%d [%-5p] %m %n"},
                       {"LOGBOX", "ConversionPattern", "%d{ABSOLUTE} [%p] %m %n"}}},
        LogConfigCase{"SendTo",
                      CQuorvaneCommon::GetDefaultRollingLogConfig,
                      std::string("ERROR alone ") + kRolling,
                      {{"qorlog.Quorvane.QuorvaneSendTo", std::string("INFO alone ") + kRolling}},
                      {{"DefaultAppender", "File", "*[NoFileNameSet]*"},
                       {"DefaultAppender", "ConversionPattern", "%d [%-5p] %m %n"}}},
        LogConfigCase{"MonMngr",
                      CQuorvaneCommon::GetMonMngrDefaultLogConfig,
                      std::string("ERROR alone ") + kConsole,
                      {{"qorlog.Quorvane.QuorvaneMonMngr", std::string("INFO alone ") + kConsole},
                       {"qorlog.Quorvane.MonitorManager", std::string("INFO alone ") + kConsole}},
                      {}},
        LogConfigCase{"Util",
                      CQuorvaneCommon::GetUtilDefaultLogConfig,
                      std::string("ERROR alone ") + kConsole + " " + kFile,
                      {{"qorlog.Quorvane.QuorvaneUtil", std::string("INFO alone ") + kConsole + " " + kFile},
                       {"qorlog.Quorvane.Common.MonitorUtilities",
                        std::string("INFO alone ") + kConsole + " " + kFile},
                       {"qorlog.Quorvane.IndWtsCtxApiQuorvane", std::string("ERROR alone ") + kConsole + " " + kFile}},
                      {{"FileAppender", "File", "*[NoFileNameSet]*"},
                       {"FileAppender", "Append", "false"},
                       {"FileAppender", "ConversionPattern", "%d [%-5p] %m %n"}}},
        LogConfigCase{"Monitor",
                      CQuorvaneCommon::GetMonitorDefaultLogConfig,
                      "ERROR alone",
                      {{"qorlog.Quorvane.QuorvaneMon.Statistics", "INFO alone CSVStatistics:DailyFileAppender:CSVLayout"},
                       {"qorlog.Quorvane.QuorvaneMon", std::string("INFO alone ") + kRolling},
                       // The monitor's own categories write to its file alone.
                       {"qorlog.Quorvane.QuorvaneMon.MonitorCommon", std::string("INFO alone ") + kRolling},
                       {"qorlog.Quorvane.Common.MonitorUtilities", std::string("INFO alone ") + kRolling}},
                      {{"DefaultAppender", "ConversionPattern", "%d [%-5p] [%-17c{1}-%8t] %m%n"},
                       {"CSVStatistics", "HeaderOnlyOnCreation", "true"},
                       {"CSVStatistics", "DatePattern", "'.'yyyy-MM"}}}),
    [](const ::testing::TestParamInfo<LogConfigCase>& info) { return std::string(info.param.name); });

// Writes a file at a Windows path of the test machine, going through Host for the path the stream
// can open. The folder is created first because ofstream does not create folders. A failed
// assertion leaves this helper only; the calling test goes on.
void WriteText(const MachineFolder& machine, const CString& windowsPath, const std::string& text)
{
    ASSERT_TRUE(CreateDirectoryPath(GetPathPart(windowsPath, PathPartDirectory)));
    std::ofstream(machine.Host(windowsPath), std::ios::binary) << text;
}

// The three stages build on each other: no file, then the install file alone, then both. As the
// install file is still there in the last stage, getting the profile text proves the order of the
// search.
TEST(CommonFindLogConfigFile, ProfileFolderFirstThenTheInstallFolder)
{
    MachineFolder machine;
    const CString profileFile = MakeFilePath(GetEnvironmentValue("USERPROFILE"), "QvProgram.qorlog.xml");
    const CString installFile = "C:\\Apps\\Quorvane\\QvProgram.qorlog.xml";
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir("C:\\Apps\\Quorvane"));

    // The old text is there to show that a search without a result empties the output instead of
    // leaving it as it was.
    CString text = "old";
    EXPECT_FALSE(CQuorvaneCommon::FindLogConfigFile("QvProgram", text));
    EXPECT_STREQ("", text);

    WriteText(machine, installFile, "<c>install</c>");
    EXPECT_TRUE(CQuorvaneCommon::FindLogConfigFile("QvProgram", text));
    EXPECT_STREQ("<c>install</c>", text);

    WriteText(machine, profileFile, "<c>profile</c>");
    EXPECT_TRUE(CQuorvaneCommon::FindLogConfigFile("QvProgram", text));
    EXPECT_STREQ("<c>profile</c>", text);
    // Another program's name finds neither.
    EXPECT_FALSE(CQuorvaneCommon::FindLogConfigFile("QvOther", text));
}

} // namespace
