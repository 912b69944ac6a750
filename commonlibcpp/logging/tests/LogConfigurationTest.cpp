/*
 * Tests XML logging configuration from the parsed text to working loggers. CLogConfiguration is
 * checked first for the records it keeps and merges, then CLogFactory for the loggers and
 * appenders it makes from a default text with a file's text laid over it. The rest covers the dump
 * of the configuration, reading files and the registry, the order in which folders are searched,
 * and the generated console configuration. Tests that touch files or the registry create a
 * MachineFolder before anything that uses it. The program folder needs a separate process, so a
 * probe program is copied and run for it.
 */
#include <gmock/gmock.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LoggingTestSupport.h"
#include "logging/LogConfiguration.h"
#include "logging/LogFactory.h"
#include "platform/registry/RegImport.h"
#include "platform/testing/MachineFolder.h"
#include "platform/win32/Machine.h"

// POSIX leaves it to the program to declare this. RunProbe passes it on, so that the probe
// inherits the environment of this process.
extern char** environ;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A program's built-in text: its default appender writes a file, another
// appender is configured but reached by no logger.
const char kBuiltIn[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
    "<!-- built into the agent -->\r\n"
    "<logger:configuration replace=\"false\">\r\n"
    "    <appender name=\"DefaultAppender\" class=\"FileAppender\">\r\n"
    "        <param name=\"File\" value=\"C:\\\\logs\\\\agent.log\"/>\r\n"
    "        <layout class=\"PatternLayout\">\r\n"
    "            <param name=\"ConversionPattern\" value=\"%m%n\"/>\r\n"
    "        </layout>\r\n"
    "    </appender>\r\n"
    "    <appender name=\"Unused\" class=\"ConsoleAppender\"/>\r\n"
    "    <root>\r\n"
    "        <priority value=\"info\"/>\r\n"
    "        <appender-ref ref=\"DefaultAppender\"/>\r\n"
    "    </root>\r\n"
    "</logger:configuration>\r\n";

// Names come in the order of attachment and repeat when an appender is attached twice, so
// ElementsAre on the result checks both order and duplicates.
std::vector<std::string> AppenderNames(CLogger& logger)
{
    std::vector<std::string> names;
    for (int i = 0; i < logger.GetAppenderCount(); ++i)
        names.push_back(logger.GetAppenderName(i));
    return names;
}

} // namespace

TEST(LogConfiguration, DescribesItsRecords)
{
    CLogConfiguration configuration;
    // The text holds several things that leave no record: a parameter without a value, a reference
    // "f" that repeats "F" in another case, a reference without a name and a category without a
    // name.
    ASSERT_TRUE(configuration.Load(
        "<c>"
        " <appender name=\"F\" class=\"FileAppender\"><priority value=\"debug\"/>"
        "  <param name=\"File\" value=\"x.log\"/><param name=\"Append\"/>"
        "  <layout class=\"PatternLayout\"><param name=\"ConversionPattern\" value=\"%m\"/></layout>"
        " </appender>"
        " <appender name=\"P\" class=\"ConsoleAppender\"/>"
        " <category name=\"qorlog.x\" additivity=\"false\"><priority value=\"warn\"/>"
        "  <appender-ref ref=\"F\"/><appender-ref ref=\"f\"/><appender-ref/></category>"
        " <category additivity=\"false\"/>"
        " <root><appender-ref ref=\"P\"/></root>"
        "</c>"));
    // Root is listed first although it stands last in the text. Without a priority of its own it
    // gets INFO, whereas the appender without one shows NOTSET.
    EXPECT_STREQ("Loggers(2):\r\n-----------\r\n"
                 "Logger: root, threshold:INFO, additivity:no\r\n"
                 "      appender-ref: P\r\n"
                 "Logger: qorlog.x, threshold:WARN, additivity:no\r\n"
                 "      appender-ref: F\r\n"
                 "Appenders(2):\r\n-------------\r\n"
                 "Appender name: F, class:FileAppender, threshold:DEBUG, layout:PatternLayout\r\n"
                 "   appender-param: File                 value:x.log\r\n"
                 "   layout-param  : ConversionPattern    value:%m\r\n"
                 "Appender name: P, class:ConsoleAppender, threshold:NOTSET, layout:[NoLayout]\r\n",
                 configuration.Describe());
    // The count includes root, which is record 0; that makes qorlog.x record 1 and index 2 the
    // first one out of range.
    EXPECT_EQ(2, configuration.GetLoggerCount());
    EXPECT_EQ(configuration.GetLoggerAt(1), configuration.FindLogger("QORLOG.X"));
    EXPECT_EQ(nullptr, configuration.GetLoggerAt(2));
    EXPECT_STREQ("P", configuration.FindAppender("p")->m_name);
    EXPECT_EQ(nullptr, configuration.FindAppender("none"));
}

struct PriorityCase { const char* value; int category; int appender; };

class ConfiguredPriority : public ::testing::TestWithParam<PriorityCase> {};

// The same word is given to a category and to an appender, because the two fall back to different
// values when it is not a level name.
TEST_P(ConfiguredPriority, TakesOnlyLevelNames)
{
    const auto& c = GetParam();
    CString text;
    text.Format("<c><category name=\"k\"><priority value=\"%s\"/></category>"
                "<appender name=\"a\" class=\"FileAppender\"><priority value=\"%s\"/></appender><root/></c>",
                c.value, c.value);
    CLogConfiguration configuration;
    ASSERT_TRUE(configuration.Load(text));
    EXPECT_EQ(c.category, configuration.FindLogger("k")->m_priority);
    EXPECT_EQ(c.appender, configuration.FindAppender("a")->m_threshold);
}

// Names are taken in any case. Anything else leaves the defaults, 600 for a category and 900 for
// an appender. The "600" row shows that numbers are not read: the category's 600 is only its
// default, as the appender's 900 proves.
INSTANTIATE_TEST_SUITE_P(Cases, ConfiguredPriority, ::testing::Values(
    PriorityCase{"Debug", 700, 700},
    PriorityCase{"OFF", -2, -2},
    PriorityCase{"force", 9998, 9998},
    PriorityCase{"600", 600, 900},
    PriorityCase{"verbose", 600, 900},
    PriorityCase{"", 600, 900}));

struct RootCheckCase { const char* text; const char* error; };

class ConfigurationRootCheck : public ::testing::TestWithParam<RootCheckCase> {};

TEST_P(ConfigurationRootCheck, FailsWithoutExactlyOneRoot)
{
    CLogConfiguration configuration;
    // A root is already held from this load, so the failure below shows that the check looks at
    // the roots of the new text and not at the records kept so far.
    ASSERT_TRUE(configuration.Load("<c><root/></c>"));
    EXPECT_FALSE(configuration.Load(GetParam().text));
    EXPECT_STREQ(GetParam().error, configuration.GetErrorText());
}

// The last two rows are refused as XML, hence the prefix in their messages. An empty text is an
// error at this level, while LoadConfigurationXml takes an empty file text to mean that there is
// none. Messages are compared to the letter, so a change of wording in the loader has to be
// repeated here.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationRootCheck, ::testing::Values(
    RootCheckCase{"<c><category name=\"qorlog\"/></c>", "unable to find root configuration in XML stream"},
    RootCheckCase{"<c><root/><root/></c>", "more than one root configuration defined in XML stream"},
    RootCheckCase{"<c><root></c>", "Load XML file stream:'<root> ... </c>' is not wel-formed."},
    RootCheckCase{"", "Load XML file stream:XML open tag not found"}));

TEST(LogConfiguration, ReplaceDropsEarlierRecordsEvenWhenTheRootCheckFails)
{
    CLogConfiguration configuration;
    ASSERT_TRUE(configuration.Load(kBuiltIn));
    EXPECT_FALSE(configuration.Load("<c replace=\"TRUE\"><category name=\"x\"/></c>"));
    // Zero means that the old records are gone and that category x was not added either: the
    // replacing comes before the root check, the adding after it.
    EXPECT_EQ(0, configuration.GetLoggerCount());
    EXPECT_EQ(nullptr, configuration.FindAppender("DefaultAppender"));
}

TEST(LogConfiguration, OnlyTheFirstActiveAndReplaceAttributesCount)
{
    CLogConfiguration configuration;
    ASSERT_TRUE(configuration.Load(kBuiltIn));
    // The first attribute makes the text inactive, and it is then skipped with success. Its two
    // roots would make an active text fail.
    EXPECT_TRUE(configuration.Load("<c active=\"False\" active=\"true\"><root/><root/></c>"));
    // Here the first attribute says no, so the later "true" must not drop the records of the
    // built-in text.
    EXPECT_TRUE(configuration.Load("<c replace=\"no\" replace=\"true\"><root/></c>"));
    EXPECT_NE(nullptr, configuration.FindAppender("DefaultAppender"));
}

TEST(LogConfiguration, MergesLaterTextsOverEarlierOnes)
{
    CLogConfiguration configuration;
    ASSERT_TRUE(configuration.Load(kBuiltIn));
    // The appender is the built-in one written in another case, so its record is updated and no
    // second one is added. The root names one new appender and one that it already refers to.
    ASSERT_TRUE(configuration.Load(
        "<c><appender name=\"defaultappender\" class=\"RollingFileAppender\">"
        "  <param name=\"MaxFileSize\" value=\"100\"/><param name=\"File\" value=\"b.log\"/></appender>"
        " <category name=\"qorlog.x\"><appender-ref ref=\"Unused\"/></category>"
        " <root><appender-ref ref=\"Unused\"/><appender-ref ref=\"DEFAULTAPPENDER\"/></root></c>"));

    const CLoggerConfiguration* root = configuration.FindLogger("root");
    // 600 is info, which the built-in text sets and which a root without a priority also gets.
    EXPECT_EQ(600, root->m_priority);
    EXPECT_FALSE(root->m_additivity);
    // The reference already held keeps its place and its spelling. The repeated one is dropped and
    // the new one goes to the end.
    EXPECT_THAT(root->m_appenderRefs, ElementsAre(CString("DefaultAppender"), CString("Unused")));

    const CAppenderConfiguration* appender = configuration.FindAppender("DefaultAppender");
    // Name, class and layout class are those of the later text, even where it gives none: the
    // layout class becomes empty.
    EXPECT_STREQ("defaultappender", appender->m_name);
    EXPECT_STREQ("RollingFileAppender", appender->m_class);
    EXPECT_EQ(900, appender->m_threshold);
    EXPECT_STREQ("", appender->m_layoutClass);
    // Parameters are added behind the earlier ones and not replaced by name, so File is there
    // twice: the old path at 0, MaxFileSize at 1 and b.log at 2.
    ASSERT_EQ(3u, appender->m_params.size());
    EXPECT_STREQ("C:\\logs\\agent.log", appender->m_params[0].m_value);
    EXPECT_STREQ("MaxFileSize", appender->m_params[1].m_name);
    EXPECT_STREQ("b.log", appender->m_params[2].m_value);
    // The parameter of the old layout stays, although the layout class itself was emptied.
    EXPECT_EQ(1u, appender->m_layoutParams.size());
}

class LoadConfiguration : public ::testing::Test
{
protected:
    // Gives the factory an appender under a name before loading, so that a text can refer to it
    // without an appender element. The vector owns the object and the factory gets a bare pointer.
    // That pointer stays valid when the vector grows, since only the unique_ptr moves.
    RecordingAppender* Register(const char* name)
    {
        m_appenders.push_back(std::make_unique<RecordingAppender>(name));
        factory.AddAppender(m_appenders.back().get(), FALSE);
        return m_appenders.back().get();
    }

    // Members are destroyed in reverse order, so the order here matters: the factory goes before
    // the appenders it points to, and the machine's folder goes last.
    MachineFolder machine;
    std::vector<std::unique_ptr<RecordingAppender>> m_appenders;
    CLogFactory factory;
    CString error;
};

TEST_F(LoadConfiguration, RunsOnTheLibraryTextWithoutAnyOther)
{
    // NULL for the default text and "" for the file's text leave only the configuration that the
    // library brings along.
    EXPECT_TRUE(factory.LoadConfigurationXml("QvAgent", NULL, error, ""));
    EXPECT_STREQ("", error);
    CLogger& root = factory.GetRootLogger();
    EXPECT_EQ(LogLevelAll, root.GetPriority());
    ASSERT_THAT(AppenderNames(root), ElementsAre("DefaultAppender"));
    CAppenderSkeleton* appender = factory.FindAppender("DefaultAppender");
    EXPECT_STREQ("ConsoleAppender", appender->GetClassName());
    // The threshold comes from the appender's Threshold parameter and not from a priority element,
    // which is why the description below still says NOTSET for the record.
    EXPECT_EQ(LogLevelInfo, appender->GetThreshold());
    EXPECT_STREQ("BasicLayout", root.GetAppenderLayoutName(0));
    EXPECT_STREQ("Loggers(1):\r\n-----------\r\n"
                 "Logger: root, threshold:ALL, additivity:no\r\n"
                 "      appender-ref: DefaultAppender\r\n"
                 "Appenders(1):\r\n-------------\r\n"
                 "Appender name: DefaultAppender, class:ConsoleAppender, threshold:NOTSET, layout:BasicLayout\r\n"
                 "   appender-param: Threshold            value:info\r\n",
                 factory.GetConfigurationText());
}

TEST_F(LoadConfiguration, BuiltInTextCreatesOnlyWhatLoggersReach)
{
    ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error, ""));
    EXPECT_EQ(1, factory.GetAppenderCount());
    EXPECT_EQ(nullptr, factory.FindAppender("Unused"));
    CAppenderSkeleton* appender = factory.FindAppender("DefaultAppender");
    ASSERT_NE(nullptr, appender);
    // The XML text holds doubled backslashes, and the value comes out with single ones.
    EXPECT_STREQ("C:\\logs\\agent.log", appender->GetParam("File"));
    EXPECT_STREQ("%m%n", appender->GetLayout()->GetParam("ConversionPattern"));
    // Unlike CLogConfiguration, the factory does not count the root logger.
    EXPECT_EQ(0, factory.GetLoggerCount());
    EXPECT_EQ(LogLevelInfo, factory.GetRootLogger().GetPriority());
    EXPECT_FALSE(factory.GetRootLogger().GetAdditivity());
}

TEST_F(LoadConfiguration, InactiveFileLeavesTheBuiltInTextInForce)
{
    // The file's text is well formed and has a root, so only active="FALSE" keeps its trace
    // priority from applying. Skipping it is a success.
    EXPECT_TRUE(factory.LoadConfigurationXml(
        "QvAgent", kBuiltIn, error, "<c active=\"FALSE\"><root><priority value=\"trace\"/></root></c>"));
    EXPECT_EQ(LogLevelInfo, factory.GetRootLogger().GetPriority());
    EXPECT_THAT(AppenderNames(factory.GetRootLogger()), ElementsAre("DefaultAppender"));
}

TEST_F(LoadConfiguration, ReplacingFileStandsAlone)
{
    Register("Own");
    // The file drops the built-in records before anything is made from them, so DefaultAppender
    // never comes to exist. "Own" has no appender element and is found because it was registered.
    EXPECT_TRUE(factory.LoadConfigurationXml(
        "QvAgent", kBuiltIn, error,
        "<c replace=\"true\"><root><priority value=\"warn\"/><appender-ref ref=\"Own\"/></root></c>"));
    EXPECT_EQ(LogLevelWarn, factory.GetRootLogger().GetPriority());
    EXPECT_THAT(AppenderNames(factory.GetRootLogger()), ElementsAre("Own"));
    EXPECT_EQ(nullptr, factory.FindAppender("DefaultAppender"));
}

TEST_F(LoadConfiguration, PriorityOnlyFileKeepsTheBuiltInAppenders)
{
    // The file's root names no appender. References are merged, so those of the built-in root stay
    // and only the priority changes.
    EXPECT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error,
                                             "<c replace=\"false\"><root><priority value=\"Debug\"/></root></c>"));
    EXPECT_EQ(LogLevelDebug, factory.GetRootLogger().GetPriority());
    EXPECT_THAT(AppenderNames(factory.GetRootLogger()), ElementsAre("DefaultAppender"));
    EXPECT_STREQ("C:\\logs\\agent.log", factory.FindAppender("DefaultAppender")->GetParam("File"));
}

TEST_F(LoadConfiguration, NonAdditiveCategoryGetsItsOwnAppendersOnly)
{
    RecordingAppender* b = Register("B");
    Register("R");
    ASSERT_TRUE(factory.LoadConfigurationXml(
        "QvAgent", "<c><category name=\"qorlog.x\" additivity=\"false\"><appender-ref ref=\"B\"/></category>"
                   "<root><appender-ref ref=\"R\"/></root></c>",
        error, ""));
    CLogger* x = factory.FindLogger("qorlog.x");
    ASSERT_NE(nullptr, x);
    EXPECT_THAT(AppenderNames(*x), ElementsAre("B"));
    EXPECT_FALSE(x->GetAdditivity());

    // This logger has no configuration of its own. It gets the appenders of qorlog.x and stops
    // there, because that category is not additive, so R is not reached.
    CLogger& below = factory.GetLogger("qorlog.x.y");
    EXPECT_THAT(AppenderNames(below), ElementsAre("B"));
    below.Info("one");
    EXPECT_THAT(b->Messages(), ElementsAre("one"));
}

TEST_F(LoadConfiguration, AdditiveCategoryAlsoGetsTheAncestorsAppenders)
{
    Register("B");
    Register("M");
    Register("R");
    // The child category stands before its parent, so the result must not depend on the order in
    // the text. The parent has no additivity attribute and still gets R: a category is additive
    // unless it says otherwise.
    ASSERT_TRUE(factory.LoadConfigurationXml(
        "QvAgent", "<c><category name=\"qorlog.x\" additivity=\"true\"><appender-ref ref=\"B\"/></category>"
                   "<category name=\"qorlog\"><appender-ref ref=\"M\"/></category>"
                   "<root><appender-ref ref=\"R\"/></root></c>",
        error, ""));
    // A logger's own appenders come first, then those of its nearest ancestor and so on up to
    // root.
    EXPECT_THAT(AppenderNames(*factory.FindLogger("qorlog.x")), ElementsAre("B", "M", "R"));
    EXPECT_THAT(AppenderNames(*factory.FindLogger("qorlog")), ElementsAre("M", "R"));
    EXPECT_THAT(AppenderNames(factory.GetLogger("qorlog.x.y.z")), ElementsAre("B", "M", "R"));
}

TEST_F(LoadConfiguration, SharedAppenderIsCreatedOnceAndMayBeAttachedTwice)
{
    // qorlog.b is additive and reaches Shared by its own reference and again through root.
    // qorlog.a is not, and has it once.
    ASSERT_TRUE(factory.LoadConfigurationXml(
        "QvAgent",
        "<c><appender name=\"Shared\" class=\"FileAppender\"><param name=\"File\" value=\"C:\\\\logs\\\\s.log\"/>"
        "<layout class=\"PatternLayout\"><param name=\"ConversionPattern\" value=\"%m%n\"/></layout></appender>"
        "<category name=\"qorlog.a\" additivity=\"false\"><appender-ref ref=\"Shared\"/></category>"
        "<category name=\"qorlog.b\"><appender-ref ref=\"Shared\"/></category>"
        "<root><appender-ref ref=\"Shared\"/></root></c>",
        error, ""));
    EXPECT_EQ(1, factory.GetAppenderCount());
    CLogger* a = factory.FindLogger("qorlog.a");
    CLogger* b = factory.FindLogger("qorlog.b");
    EXPECT_EQ(1, a->GetAppenderCount());
    ASSERT_EQ(2, b->GetAppenderCount());
    // Both loggers must hold the same object, since two appenders would each open the same file.
    EXPECT_EQ(a->GetAppender(0), b->GetAppender(1));

    // Loading only sets the appenders up; they are started here and stopped before the file is
    // read. The event of qorlog.b passes through both of its attachments and is written twice, the
    // one of qorlog.a once.
    ASSERT_TRUE(factory.StartAppenders(error)) << error.GetString();
    b->Info("twice");
    a->Info("once");
    ASSERT_TRUE(factory.StopAppenders(error)) << error.GetString();
    EXPECT_EQ("twice\r\ntwice\r\nonce\r\n", GetMachineFile("C:\\logs\\s.log"));
}

TEST_F(LoadConfiguration, ExistingLoggerKeepsItsPriorityAndGainsAppenders)
{
    Register("B");
    // The logger is created before the configuration is loaded, as happens when code asks for a
    // logger early. Loading must keep this object, because callers hold references to it.
    CLogger& early = factory.GetLogger("qorlog.x");
    ASSERT_TRUE(factory.LoadConfigurationXml(
        "QvAgent", "<c><category name=\"qorlog.x\" additivity=\"false\"><priority value=\"trace\"/>"
                   "<appender-ref ref=\"B\"/></category><root/></c>",
        error, ""));
    EXPECT_EQ(&early, factory.FindLogger("qorlog.x"));
    // The configured trace is not applied to a logger that already exists; only its appenders are
    // added.
    EXPECT_EQ(LogLevelInfo, early.GetPriority());
    EXPECT_THAT(AppenderNames(early), ElementsAre("B"));
}

TEST_F(LoadConfiguration, CollectsNestedMessagesAndGoesOn)
{
    // Each appender is wrong in a different way, and one reference has no appender at all. The
    // result is FALSE, but whatever can be set up is set up.
    EXPECT_FALSE(factory.LoadConfigurationXml(
        "QvAgent",
        "<c>"
        "<appender name=\"Nulled\" class=\"NullAppender\"/>"
        "<appender name=\"BadParam\" class=\"ConsoleAppender\"><param name=\"Bogus\" value=\"1\"/>"
        " <param name=\"Threshold\" value=\"warn\"/></appender>"
        "<appender name=\"BadLayout\" class=\"ConsoleAppender\"><layout class=\"FancyLayout\"/></appender>"
        "<appender name=\"BadLayoutParam\" class=\"ConsoleAppender\">"
        " <layout class=\"PatternLayout\"><param name=\"Colour\" value=\"red\"/></layout></appender>"
        "<root><appender-ref ref=\"Missing\"/><appender-ref ref=\"Nulled\"/><appender-ref ref=\"BadParam\"/>"
        " <appender-ref ref=\"BadLayout\"/><appender-ref ref=\"BadLayoutParam\"/></root>"
        "</c>",
        error, ""));
    // Messages follow the order of the root's references, joined by line feeds with none after the
    // last.
    EXPECT_STREQ("Unable to find 'Missing' appender configuration\n"
                 "Unable to add appender 'Nulled' in factory (Appender class 'NullAppender' not supported).\n"
                 "Unrecognized param 'Bogus' for appender [class:ConsoleAppender]:BadParam.\n"
                 "Unable to add layout 'FancyLayout' for appender 'BadLayout' in factory "
                 "(Layout class 'FancyLayout' not supported).\n"
                 "Unrecognized param 'Colour' for layout 'PatternLayout'.",
                 error);
    // An unknown parameter, of the appender or of its layout, does not keep the appender from
    // being attached. An unknown layout class does.
    EXPECT_THAT(AppenderNames(factory.GetRootLogger()), ElementsAre("BadParam", "BadLayoutParam"));
    // The good parameter stands after the bad one, so this shows that the remaining parameters are
    // still applied.
    EXPECT_EQ(LogLevelWarn, factory.FindAppender("BadParam")->GetThreshold());
    EXPECT_NE(nullptr, factory.FindAppender("BadLayout"));
    // BadLayout is counted although it is attached to no logger. Missing and Nulled were never
    // created.
    EXPECT_EQ(3, factory.GetAppenderCount());
}

TEST_F(LoadConfiguration, BrokenDefaultTextAppliesNothing)
{
    RecordingAppender* r = Register("R");
    // The file's text is good and names a registered appender, but a failure of the default text
    // ends the load before any of it is applied. XMLStream1 in the message is the default text and
    // XMLStream2, in the next tests, the file's.
    EXPECT_FALSE(factory.LoadConfigurationXml("QvAgent", "no xml", error,
                                              "<c><root><appender-ref ref=\"R\"/></root></c>"));
    EXPECT_STREQ("unable to load configuration [XMLStream1] (Load XML file stream:XML open tag not found)", error);
    EXPECT_EQ(0, factory.GetRootLogger().GetAppenderCount());
    EXPECT_STREQ("", factory.GetConfigurationText());
    (void)r;
}

TEST_F(LoadConfiguration, BrokenFileKeepsTheDefaultAndJoinsAllMessages)
{
    Register("R");
    EXPECT_FALSE(factory.LoadConfigurationXml(
        "QvAgent", "<c><root><appender-ref ref=\"R\"/><appender-ref ref=\"Gone\"/></root></c>", error,
        "<c><category name=\"qorlog\"/></c>"));
    // The message for the file comes first. The default text is then applied alone, and its own
    // failure is added on a new line. The result is FALSE even though the default configuration is
    // in force.
    EXPECT_STREQ("unable to load configuration [XMLStream2] (unable to find root configuration in XML stream)\n"
                 "Unable to find 'Gone' appender configuration",
                 error);
    EXPECT_THAT(AppenderNames(factory.GetRootLogger()), ElementsAre("R"));
    EXPECT_EQ(nullptr, factory.FindLogger("qorlog"));
}

TEST_F(LoadConfiguration, DeeplyNestedFileFailsClearlyAndKeepsTheDefault)
{
    Register("R");
    // The text starts with a valid root, so the missing root cannot be the reason for the failure.
    // None of the 50000 elements is closed; the expected message shows that the limit of 256
    // levels is reported and not the missing end tags.
    std::string deep = "<c><root/>";
    for (int i = 0; i < 50000; ++i)
        deep += "<category>";
    EXPECT_FALSE(factory.LoadConfigurationXml("QvAgent", "<c><root><appender-ref ref=\"R\"/></root></c>", error,
                                              deep.c_str()));
    EXPECT_STREQ("unable to load configuration [XMLStream2] (Load XML file stream:elements are nested deeper than "
                 "256 levels)",
                 error);
    EXPECT_THAT(AppenderNames(factory.GetRootLogger()), ElementsAre("R"));
}

TEST_F(LoadConfiguration, ClearsTheFactoryErrorBeforeApplying)
{
    // A message left from before must not remain in the factory after a load that succeeds, nor
    // make that load fail.
    factory.ReportError("old failure");
    ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", "<c><root/></c>", error, ""));
    EXPECT_STREQ("", factory.GetLastErrorText());
}

class ConfigurationDump : public LoadConfiguration
{
protected:
    // Finds the temporary folder of the machine and creates it on the host, since the tests put
    // files and links there themselves. LoadConfiguration has no SetUp of its own, so none is
    // called here.
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_GT(GetEnvironmentVariable("TEMP", temp, sizeof(temp)), 0u);
        m_temp = temp;
        std::filesystem::create_directories(QvHostPath(m_temp.c_str()));
        // The name contains the program name given to LoadConfigurationXml, so a test has to load
        // as QvAgent to find its dump here.
        m_dump = m_temp + "\\QorLogConfigDump_QvAgent.log";
    }

    std::string m_temp;
    std::string m_dump;
};

TEST_F(ConfigurationDump, WritesTheDescriptionWhenAskedByOne)
{
    // The variable has to be set before loading, because the dump is written during the load.
    ScopedEnvironment dump("QORLOG_DUMP_CONFIG", "1");
    ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error, ""));
    EXPECT_EQ("QorLog configuration for 'QvAgent'\r\n\r\n" + std::string(factory.GetConfigurationText()),
              GetMachineFile(m_dump.c_str()));
}

TEST_F(ConfigurationDump, IsReadableByItsOwnerOnly)
{
    ScopedEnvironment dump("QORLOG_DUMP_CONFIG", "1");
    ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error, ""));
    // Only the bits for group and others are looked at; those of the owner are left open.
    const std::filesystem::perms others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
    EXPECT_EQ(std::filesystem::perms::none, std::filesystem::status(QvHostPath(m_dump.c_str())).permissions() & others);
}

TEST_F(ConfigurationDump, WritesNothingForAnyOtherValue)
{
    // The value must be exactly "1". The long row of ones and "1 " both begin with it, so a
    // comparison of the first character alone would let them through.
    for (const char* value : {"true", "01", "1 ", "", "111111111111111111111"}) {
        ScopedEnvironment dump("QORLOG_DUMP_CONFIG", value);
        ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error, ""));
        EXPECT_FALSE(std::filesystem::exists(QvHostPath(m_dump.c_str()))) << value;
    }
}

TEST_F(ConfigurationDump, NeverWritesThroughALinkLeftInTheTemporaryFolder)
{
    PutMachineFile("C:\\victim.txt", "precious");
    const std::string link = QvHostPath(m_dump.c_str());
    // The link lies where the dump will be written. Writing by simply opening that path would end
    // up in victim.txt.
    std::filesystem::create_symlink(QvHostPath("C:\\victim.txt"), link);

    ScopedEnvironment dump("QORLOG_DUMP_CONFIG", "1");
    ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error, ""));
    EXPECT_EQ("precious", GetMachineFile("C:\\victim.txt"));
    // The link itself must be gone, with a plain file holding the dump in its place.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_THAT(GetMachineFile(m_dump.c_str()), HasSubstr("QorLog configuration for 'QvAgent'"));
}

TEST_F(ConfigurationDump, ReplacesAnEarlierDumpAndKeepsToTheTemporaryFolder)
{
    // The old content is a long run of one letter, so any rest of it left behind the new text
    // would show up as "ooo".
    PutMachineFile(m_dump.c_str(), std::string(10000, 'o'));
    ScopedEnvironment dump("QORLOG_DUMP_CONFIG", "1");
    ASSERT_TRUE(factory.LoadConfigurationXml("QvAgent", kBuiltIn, error, ""));
    EXPECT_EQ(0u, GetMachineFile(m_dump.c_str()).find("QorLog configuration for 'QvAgent'\r\n"));
    EXPECT_EQ(std::string::npos, GetMachineFile(m_dump.c_str()).find("ooo"));

    // The program name becomes part of a file name, so its backslashes have to turn into
    // underscores. "..\..\escape" gives ".._.._escape" and the file stays in the temporary folder.
    ASSERT_TRUE(factory.LoadConfigurationXml("..\\..\\escape", kBuiltIn, error, ""));
    EXPECT_TRUE(std::filesystem::exists(QvHostPath((m_temp + "\\QorLogConfigDump_.._.._escape.log").c_str())));
}

TEST(ReadFileToString, ReadsWholeFilesAndCutsEachChunkAtAZeroByte)
{
    MachineFolder machine;
    CString text = "stale";
    // A missing file gives FALSE and empties the text. An empty file gives the same text but TRUE,
    // so only the result tells the two apart.
    EXPECT_FALSE(ReadFileToString("C:\\missing.xml", text));
    EXPECT_STREQ("", text);

    PutMachineFile("C:\\empty.xml", "");
    EXPECT_TRUE(ReadFileToString("C:\\empty.xml", text));
    EXPECT_STREQ("", text);

    // 70000 bytes do not fit into one chunk of 65536, so the text has to be put together from two
    // reads, the second of 4464 bytes.
    const std::string large(70000, 'x');
    PutMachineFile("C:\\large.xml", large);
    EXPECT_TRUE(ReadFileToString("C:\\large.xml", text));
    EXPECT_EQ(large, text.GetString());

    // "abc", the zero byte and 65532 letters fill the first chunk exactly, so "tail" begins the
    // second. The zero cuts off the z's of its own chunk only, and what is left is "abc" and
    // "tail".
    std::string cut = "abc" + std::string(1, '\0') + std::string(65536 - 4, 'z') + "tail";
    PutMachineFile("C:\\cut.xml", cut);
    EXPECT_TRUE(ReadFileToString("C:\\cut.xml", text));
    EXPECT_STREQ("abctail", text);
}

TEST(LogConfigPathFromRegistry, ReadsTheMachineValue)
{
    MachineFolder machine;
    // Nothing has been imported yet, and a missing value gives an empty path. The later steps
    // overwrite one and the same value.
    EXPECT_STREQ("", GetLogConfigPathFromRegistry());
    ASSERT_TRUE(QvRegImport("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\com\\QorLog]\n"
                            "\"LogConfigPath\"=\"D:\\\\Conf\\\\QorLog\"\n"));
    EXPECT_STREQ("D:\\Conf\\QorLog", GetLogConfigPathFromRegistry());
    // The value exists but is a number, which must read as no path instead of as the bytes of a
    // string.
    ASSERT_TRUE(QvRegImport("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\com\\QorLog]\n"
                            "\"LogConfigPath\"=dword:00000001\n"));
    EXPECT_STREQ("", GetLogConfigPathFromRegistry());
    // A path of 300 characters is longer than the function takes. It gives an empty path and not a
    // cut one, which could name a wrong folder.
    const std::string tooLong(300, 'd');
    ASSERT_TRUE(QvRegImport(("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\com\\QorLog]\n\"LogConfigPath\"=\"" + tooLong +
                             "\"\n").c_str()));
    EXPECT_STREQ("", GetLogConfigPathFromRegistry());
}

namespace {

// Doubles each backslash, as the registry text format demands inside quotes: C:\RegConf is written
// as C:\\RegConf. The function returns nothing because ASSERT_TRUE needs that; a failure here ends
// only this helper, and the calling test goes on.
void ImportRegistryFolder(const char* folder)
{
    std::string text = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\com\\QorLog]\n\"LogConfigPath\"=\"";
    for (const char* p = folder; *p; ++p)
        text += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
    ASSERT_TRUE(QvRegImport((text + "\"\n").c_str()));
}

// A configuration whose root priority tells which file was taken.
std::string RootAt(const char* priority)
{
    return std::string("<c><root><priority value=\"") + priority + "\"/></root></c>";
}

} // namespace

// Where the files lie and whether QORLOG_CONFIG_PATH is set: the file taken.
// The program folder of this test program is never written; its own case is
// in ProgramFolderSearch.
struct SearchCase { bool configPathSet; bool inConfigPath; bool inProfile; bool inRegistry; const char* found; };

class ConfigurationSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ConfigurationSearch, TakesTheFirstFileInOrder)
{
    const auto& c = GetParam();
    MachineFolder machine;
    CLogFactory factory;
    ScopedEnvironment profile("USERPROFILE", "C:\\Users\\tester");
    ScopedEnvironment configPath("QORLOG_CONFIG_PATH", c.configPathSet ? "C:\\Conf" : nullptr);
    // The registry names its folder in every case; the flag decides only whether a file lies in
    // it.
    ImportRegistryFolder("C:\\RegConf");
    if (c.inConfigPath)
        PutMachineFile("C:\\Conf\\QvSearch.xml", RootAt("warn"));
    if (c.inProfile)
        PutMachineFile("C:\\Users\\tester\\QvSearch.xml", RootAt("debug"));
    if (c.inRegistry)
        PutMachineFile("C:\\RegConf\\QvSearch.xml", RootAt("error"));

    CString error;
    // The explicit file is missing, so its name is searched for.
    EXPECT_TRUE(factory.LoadConfiguration("QvAgent", RootAt("fatal").c_str(), error, TRUE, "C:\\Absent\\QvSearch.xml"));
    EXPECT_STREQ("", error);
    // The root of the default text is fatal and each folder's file has another priority, but this
    // test goes by the path alone.
    EXPECT_STREQ(c.found, factory.GetConfigurationPath());
}

// The order is the folder of QORLOG_CONFIG_PATH, the user's profile, then the registry's folder.
// In the third row a file lies in C:\Conf but the variable is not set, so it is passed over. The
// last row finds no file, which is no error: the default text applies and the path is empty.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigurationSearch, ::testing::Values(
    SearchCase{true, true, true, true, "C:\\Conf\\QvSearch.xml"},
    SearchCase{true, false, true, true, "C:\\Users\\tester\\QvSearch.xml"},
    SearchCase{false, true, true, true, "C:\\Users\\tester\\QvSearch.xml"},
    SearchCase{false, true, false, true, "C:\\RegConf\\QvSearch.xml"},
    SearchCase{true, false, false, true, "C:\\RegConf\\QvSearch.xml"},
    SearchCase{false, false, false, false, ""}));

TEST(ConfigurationFile, ExplicitFileIsTakenFirstAndMergedOverTheDefault)
{
    MachineFolder machine;
    CLogFactory factory;
    ScopedEnvironment configPath("QORLOG_CONFIG_PATH", "C:\\Conf");
    // A file of the same name lies where the search would look first, so the test shows that the
    // explicit file comes before the search.
    PutMachineFile("C:\\Conf\\mon.xml", RootAt("warn"));
    PutMachineFile("C:\\Program Files\\Mon\\mon.xml", RootAt("trace"));
    CString error;
    EXPECT_TRUE(factory.LoadConfiguration("QvMon", RootAt("fatal").c_str(), error, TRUE, "C:\\Program Files\\Mon\\mon.xml"));
    EXPECT_STREQ("C:\\Program Files\\Mon\\mon.xml", factory.GetConfigurationPath());
    EXPECT_EQ(LogLevelTrace, factory.GetRootLogger().GetPriority());
}

TEST(ConfigurationFile, WithoutSearchOnlyTheExplicitFileCounts)
{
    MachineFolder machine;
    CLogFactory factory;
    ScopedEnvironment configPath("QORLOG_CONFIG_PATH", "C:\\Conf");
    PutMachineFile("C:\\Conf\\mon.xml", RootAt("warn"));
    CString error;
    // FALSE turns the search off. The file in C:\Conf has the right name and would be found
    // otherwise; here the default text stays in force, and the missing file is no failure.
    EXPECT_TRUE(factory.LoadConfiguration("QvMon", RootAt("fatal").c_str(), error, FALSE, "C:\\Absent\\mon.xml"));
    EXPECT_STREQ("", factory.GetConfigurationPath());
    EXPECT_EQ(LogLevelFatal, factory.GetRootLogger().GetPriority());
}

TEST(ConfigurationFile, EmptyFileEndsTheSearchWithoutAPath)
{
    MachineFolder machine;
    CLogFactory factory;
    ScopedEnvironment profile("USERPROFILE", "C:\\Users\\tester");
    // The profile is searched before the registry's folder, so this empty file is met first. It
    // ends the search and counts as no configuration: the good file in C:\RegConf is not reached
    // and fatal, from the default text, applies.
    PutMachineFile("C:\\Users\\tester\\mon.xml", "");
    ImportRegistryFolder("C:\\RegConf");
    PutMachineFile("C:\\RegConf\\mon.xml", RootAt("warn"));
    CString error;
    EXPECT_TRUE(factory.LoadConfiguration("QvMon", RootAt("fatal").c_str(), error, TRUE, "C:\\Absent\\mon.xml"));
    EXPECT_STREQ("", factory.GetConfigurationPath());
    EXPECT_EQ(LogLevelFatal, factory.GetRootLogger().GetPriority());
}

namespace {

// Runs a copy of the probe program from a program folder of the machine and
// gives its output lines: the file taken, the root's priority, the errors.
std::vector<std::string> RunProbe(const char* programFolder)
{
    // The probe is copied because the search looks in the folder of the running program, and the
    // copy's name, QvProbe, gives the name of the file searched for.
    const std::filesystem::path folder = QvHostPath(programFolder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "QvProbe";
    std::filesystem::copy_file(QV_CONFIG_PROBE, program, std::filesystem::copy_options::overwrite_existing);

    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe. It closes the reading end, which belongs
    // to this process.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // This has to come before reading. While this process keeps its own writing end open, read
    // never reports the end of the output and the loop below would hang.
    close(out[1]);
    std::string output;
    char buffer[4096];
    // Everything is read before waiting for the child. The other way round, a child that fills the
    // pipe would block while this process waits for it to end.
    for (ssize_t n; (n = read(out[0], buffer, sizeof(buffer))) > 0;)
        output.append(buffer, (size_t)n);
    close(out[0]);
    // If the start failed, no process holds the writing end, so the loop above ended at once.
    // There is also no child to wait for.
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);

    std::vector<std::string> lines;
    size_t start = 0;
    // A line counts only with its line feed. "a\nb\n\n" gives "a", "b" and "", so an empty last
    // line is kept, which callers need to see that there were no errors.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    return lines;
}

} // namespace

struct ProgramFolderCase { bool configPathSet; bool inProfile; bool inRegistry; const char* found; const char* priority; };

class ProgramFolderSearch : public ::testing::TestWithParam<ProgramFolderCase> {};

TEST_P(ProgramFolderSearch, PlacesTheProgramFolderByQorlogConfigPath)
{
    const auto& c = GetParam();
    MachineFolder machine;
    ScopedEnvironment profile("USERPROFILE", "C:\\Users\\tester");
    ScopedEnvironment configPath("QORLOG_CONFIG_PATH", c.configPathSet ? "C:\\Conf" : nullptr);
    // The file in the program folder is there in every case, so the rows tell which of the other
    // places comes before it.
    PutMachineFile("C:\\Apps\\Probe\\QvProbe.qorlog.xml", RootAt("trace"));
    if (c.inProfile)
        PutMachineFile("C:\\Users\\tester\\QvProbe.qorlog.xml", RootAt("debug"));
    if (c.inRegistry) {
        ImportRegistryFolder("C:\\RegConf");
        PutMachineFile("C:\\RegConf\\QvProbe.qorlog.xml", RootAt("error"));
    }
    // The empty third line means that the probe reported no errors.
    EXPECT_THAT(RunProbe("C:\\Apps\\Probe"), ElementsAre(c.found, c.priority, ""));
}

// With QORLOG_CONFIG_PATH set, the program folder comes before the profile. Without it the profile
// comes first, and the program folder still comes before the registry's folder.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramFolderSearch, ::testing::Values(
    ProgramFolderCase{true, true, true, "C:\\Apps\\Probe\\QvProbe.qorlog.xml", "TRACE"},
    ProgramFolderCase{false, true, true, "C:\\Users\\tester\\QvProbe.qorlog.xml", "DEBUG"},
    ProgramFolderCase{false, false, true, "C:\\Apps\\Probe\\QvProbe.qorlog.xml", "TRACE"}));

// The first argument is the root's level. In the list, "qorlog.a:debug" brings its own level,
// which is copied as written, while "qorlog.b" has none and takes the third argument, WARN. The
// name ConversionPattern stands without quotes in the expected text; the next test shows that Load
// reads it.
TEST(ConsoleConfiguration, IsTheUdpConsoleTextForTheCategories)
{
    EXPECT_STREQ("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                 "\r\n"
                 "<logger:configuration replace=\"false\">\r\n"
                 "\r\n"
                 "    <appender name=\"LFDefaultUDPConsoleAppender\" class=\"UDPConsoleColorAppender\">\r\n"
                 "        <param name=\"Hosts\" value=\"localhost\"/>\r\n"
                 "        <param name=\"Port\" value=\"4899\"/>\r\n"
                 "        <layout class=\"PatternLayout\">\r\n"
                 "            <param name=ConversionPattern value=\"%d [%-5p][%-12c{1}] %m %n\"/>\r\n"
                 "        </layout>\r\n"
                 "    </appender>\r\n"
                 "\r\n"
                 "    <category name=\"qorlog.a\" additivity=\"false\">\r\n"
                 "        <priority value=\"debug\"/>\r\n"
                 "        <appender-ref ref=\"LFDefaultUDPConsoleAppender\"/>\r\n"
                 "    </category>\r\n"
                 "    <category name=\"qorlog.b\" additivity=\"false\">\r\n"
                 "        <priority value=\"WARN\"/>\r\n"
                 "        <appender-ref ref=\"LFDefaultUDPConsoleAppender\"/>\r\n"
                 "    </category>\r\n"
                 "\r\n"
                 "    <root>\r\n"
                 "        <priority value=\"INFO\"/>\r\n"
                 "        <appender-ref ref=\"LFDefaultUDPConsoleAppender\"/>\r\n"
                 "    </root>\r\n"
                 "\r\n"
                 "</logger:configuration>\r\n",
                 BuildConsoleConfiguration(LogLevelInfo, "qorlog.a:debug,qorlog.b", LogLevelWarn, FALSE));
}

TEST(ConsoleConfiguration, ReadsBackWithTheConsoleAppender)
{
    CLogConfiguration configuration;
    // An empty list gives no categories, so root is the only logger and the third argument shows
    // nowhere. TRUE adds the plain console appender, which root refers to after the UDP one.
    ASSERT_TRUE(configuration.Load(BuildConsoleConfiguration(LogLevelDebug, "", LogLevelInfo, TRUE)));
    EXPECT_STREQ("Loggers(1):\r\n-----------\r\n"
                 "Logger: root, threshold:DEBUG, additivity:no\r\n"
                 "      appender-ref: LFDefaultUDPConsoleAppender\r\n"
                 "      appender-ref: LFDefaultConsoleAppender\r\n"
                 "Appenders(2):\r\n-------------\r\n"
                 "Appender name: LFDefaultUDPConsoleAppender, class:UDPConsoleColorAppender, threshold:NOTSET, "
                 "layout:PatternLayout\r\n"
                 "   appender-param: Hosts                value:localhost\r\n"
                 "   appender-param: Port                 value:4899\r\n"
                 "   layout-param  : ConversionPattern    value:%d [%-5p][%-12c{1}] %m %n\r\n"
                 "Appender name: LFDefaultConsoleAppender, class:ConsoleAppender, threshold:NOTSET, "
                 "layout:PatternLayout\r\n"
                 "   layout-param  : ConversionPattern    value:%d [%-5p][%-12c{1}] %m %n\r\n",
                 configuration.Describe());
}
