/*
 * Runs the built utility's DisplayLogConf command and judges it by its exit code and printed text.
 * BlockModules turns the output into the list of modules shown, so a test can compare names and
 * their order at once. The parameterised cases cover the module argument with its options, and two
 * single tests cover a refused option and an extra XML file in the installation folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "UtilRun.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "settings/QuorvaneSettings.h"

namespace {

// Ends with the opening quote, so a module's name starts right where this text stops.
const std::string kBlockStart = std::string(60, '-') + "\nDisplaying logging config for '";

std::vector<std::string> BlockModules(const std::string& output)
{
    std::vector<std::string> modules;
    // The text is 92 characters long, so a block at offset 0 has its name from 92; with
    // QuorvaneMon the closing quote is at 103 and 103 - 92 gives the 11 letters. Searching on from
    // at + 1 finds the next block, not the same one.
    for (size_t at = output.find(kBlockStart); at != std::string::npos; at = output.find(kBlockStart, at + 1)) {
        const size_t name = at + kBlockStart.size();
        modules.push_back(output.substr(name, output.find('\'', name) - name));
    }
    return modules;
}

// The module argument against the blocks shown, in their order.
struct ModuleCase { std::vector<std::string> arguments; std::vector<std::string> modules; std::string shown; };

class UtilDisplayLogConf : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(UtilDisplayLogConf, ShowsOneBlockPerModule)
{
    const ModuleCase& c = GetParam();
    std::vector<std::string> arguments = {"DisplayLogConf"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const UtilRun run = RunUtil(arguments);
    // Holds for the unknown module too: that case expects a message and no block, yet still exit
    // code 0.
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(c.modules, BlockModules(run.output)) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.shown)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Unable to load '")) << run.output;
}

// Vectors compare element by element, so this is the order in which the blocks must be printed.
const std::vector<std::string> kAll = {"QuorvaneMon", "QuorvaneUsr", "QuorvaneAdm"};

INSTANTIATE_TEST_SUITE_P(Cases, UtilDisplayLogConf, ::testing::Values(
    ModuleCase{{"All"}, kAll, "Logger: qorlog.Quorvane.QuorvaneMon.Statistics, threshold:INFO"},
    ModuleCase{{"aLL", "-VERBOSE"}, kAll, "appender-ref: LOGBOX"},
    ModuleCase{{"quorvaneadm"}, {"QuorvaneAdm"}, "value:%TEMP%\\QuorvaneAdmLogDir\\QuorvaneAdm.log\n"},
    ModuleCase{{"-xml", "QuorvaneUsr"}, {"QuorvaneUsr"}, "class=\"EditWindowAppender\""},
    // Without a file in the installation folder nothing is said about one.
    ModuleCase{{"QuorvaneMon", "-addxmlfile"}, {"QuorvaneMon"}, "appender-ref: CSVStatistics"},
    ModuleCase{{"Other"}, {}, "Unable to display logging configuration for module 'Other'"}));

TEST(UtilDisplayLogConfOptions, TheXmlOptionIsCaseSensitive)
{
    // The module argument is a valid one, so the refusal can come only from the option. The
    // message names it without its dash.
    const UtilRun run = RunUtil({"DisplayLogConf", "-XML", "All"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("Error: unknown option 'XML'")) << run.output;
    EXPECT_TRUE(BlockModules(run.output).empty()) << run.output;
}

TEST(UtilDisplayLogConfOptions, AddsTheInstallationFoldersFile)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\QvInstall", NULL));
    ASSERT_TRUE(CQuorvaneCommon::RegSetHKLMQuorvaneInstallDir("C:\\QvInstall"));
    std::ofstream(QvHostPath("C:\\QvInstall\\QuorvaneAdm.qorlog.xml"))
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<logger:configuration replace=\"false\">\r\n"
           "    <category name=\"qorlog.Quorvane.Extra\" additivity=\"false\">\r\n"
           "        <priority value=\"Debug\"/>\r\n    </category>\r\n"
           "    <root>\r\n        <priority value=\"error\"/>\r\n    </root>\r\n</logger:configuration>\r\n";
    const UtilRun run = RunUtil({"DisplayLogConf", "All", "-addxmlfile"});
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(kAll, BlockModules(run.output));
    const std::string found = "Additonal configuration file found in Quorvane install directory, appending...";
    const size_t adm = run.output.find(kBlockStart + "QuorvaneAdm'");
    // The searches below start from this position, so the test stops if the block is absent.
    ASSERT_NE(std::string::npos, adm) << run.output;
    // find gives the first place of the message and rfind the nearest block start before it.
    // Equality with adm means that no earlier block, Mon's or Usr's, printed it.
    EXPECT_EQ(adm, run.output.rfind(kBlockStart, run.output.find(found))) << "only the module with a file says so";
    EXPECT_NE(std::string::npos, run.output.find("Logger: qorlog.Quorvane.Extra, threshold:DEBUG", adm)) << run.output;
}

} // namespace
