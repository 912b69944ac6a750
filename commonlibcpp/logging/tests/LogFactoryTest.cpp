/*
 * Exercises a factory that hands out loggers by category name and makes appenders and layouts by
 * class name. Nearly all tests work on a fresh CLogFactory of their own, so loggers, appenders and
 * the last error text do not leak between them. The table of registered appender classes and the
 * object behind CLogFactory::Get() are shared by the whole process. A failed request is seen as
 * nullptr or FALSE plus a text from GetLastErrorText. RecordingAppender stands in for real outputs
 * and counts opens, closes and events, so that ownership and start order can be checked from
 * outside.
 */
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LoggingTestSupport.h"
#include "logging/AppenderRegistrar.h"
#include "logging/BasicLayout.h"
#include "logging/LogFactory.h"

using ::testing::MatchesRegex;

TEST(LogFactory, DerivesACategoryFromItsNearestListedAncestor)
{
    CLogFactory factory;
    RecordingAppender appender("A");
    // Priority 700 and additivity FALSE differ from what a logger derived from a fresh root gets
    // (600 for the priority), so the checks below can tell copying from defaults.
    CLogger* configured = factory.GetOrCreateLogger("qorlog.a", 700, FALSE);
    configured->AddAppender(&appender);

    CLogger& derived = factory.GetLogger("qorlog.a.b.c");
    EXPECT_STREQ("qorlog.a.b.c", derived.GetName());
    EXPECT_EQ(700, derived.GetPriority());
    EXPECT_FALSE(derived.GetAdditivity());
    ASSERT_EQ(1, derived.GetAppenderCount());
    EXPECT_EQ(&appender, derived.GetAppender(0));
    // The walk goes from qorlog.a.b.c to qorlog.a.b, which is not listed, and on to qorlog.a,
    // without creating the level it passes.
    EXPECT_EQ(nullptr, factory.FindLogger("qorlog.a.b"));
    // The root is not counted: the two are qorlog.a and qorlog.a.b.c.
    EXPECT_EQ(2, factory.GetLoggerCount());

    EXPECT_EQ(&derived, &factory.GetLogger("qorlog.a.b.c"));
    // Lookup ignores letter case, so another spelling must not add a second logger.
    EXPECT_EQ(&derived, &factory.GetLogger("QORLOG.A.B.C"));
    EXPECT_EQ(2, factory.GetLoggerCount());

    // Later changes of the ancestor are not followed.
    configured->SetPriority(300);
    EXPECT_EQ(700, derived.GetPriority());
}

TEST(LogFactory, DerivesFromTheRootWhenNoAncestorIsListed)
{
    CLogFactory factory;
    RecordingAppender appender("A");
    factory.GetRootLogger().SetPriority(800);
    factory.GetRootLogger().AddAppender(&appender);

    // A name without a dot has no ancestor to try, so priority and appenders come straight from
    // the root logger.
    CLogger& single = factory.GetLogger("agent");
    EXPECT_EQ(800, single.GetPriority());
    EXPECT_EQ(1, single.GetAppenderCount());

    // "Root" is only the end of the walk: asking for it makes a logger of its own.
    CLogger& root = factory.GetLogger("Root");
    EXPECT_NE(&factory.GetRootLogger(), &root);
    EXPECT_STREQ("Root", root.GetName());
    // Finds the listed logger made just above, not the factory's root logger.
    EXPECT_EQ(&root, factory.FindLogger("root"));
}

TEST(LogFactory, FindsNoRootAndReportsMissingLoggers)
{
    CLogFactory factory;
    // FindLogger searches only the listed loggers, so even the root is reported as missing under
    // its own name.
    EXPECT_EQ(nullptr, factory.FindLogger("Root"));
    EXPECT_STREQ("Logger 'Root' not found in factory", factory.GetLastErrorText());
    EXPECT_FALSE(factory.RemoveLogger("qorlog.none"));
    EXPECT_STREQ("Logger 'qorlog.none' not found in factory", factory.GetLastErrorText());
}

TEST(LogFactory, GetOrCreateLeavesAnExistingLoggerAlone)
{
    CLogFactory factory;
    CLogger* created = factory.GetOrCreateLogger("qorlog.x", 300, FALSE);
    // The lookup that comes before the creation leaves its message behind. An error text after
    // GetOrCreateLogger therefore does not mean that the call failed.
    EXPECT_STREQ("Logger 'qorlog.x' not found in factory", factory.GetLastErrorText());
    EXPECT_EQ(0, created->GetAppenderCount());
    // A marker text: the next call finds the logger, so it must leave the text as it is.
    factory.ReportError("cleared");
    // On a hit the priority and additivity arguments are ignored; 700 and TRUE must not reach the
    // existing logger.
    EXPECT_EQ(created, factory.GetOrCreateLogger("QorLog.X", 700, TRUE));
    EXPECT_EQ(300, created->GetPriority());
    EXPECT_FALSE(created->GetAdditivity());
    EXPECT_STREQ("cleared", factory.GetLastErrorText());
}

TEST(LogFactory, KeepsARemovedLoggerAliveForItsHolders)
{
    bool destroyed = false;
    {
        CLogFactory factory;
        RecordingAppender appender("A", LogLevelNotSet, &destroyed);
        CLogger& held = factory.GetLogger("qorlog.common.registry");
        held.AddAppender(&appender);
        EXPECT_TRUE(factory.RemoveLogger("QORLOG.common.registry"));
        EXPECT_EQ(nullptr, factory.FindLogger("qorlog.common.registry"));

        // Removal takes the logger off the list but does not delete it, because callers keep plain
        // references such as this one.
        held.Info("still %s", "usable");
        EXPECT_EQ(1u, appender.events.size());
        // The name is free again, so a new logger is derived from the root and gets none of the
        // appenders of the removed one.
        CLogger& fresh = factory.GetLogger("qorlog.common.registry");
        EXPECT_NE(&held, &fresh);
        EXPECT_EQ(0, fresh.GetAppenderCount());
        EXPECT_STREQ("qorlog.common.registry", held.GetName());
    }
}

TEST(LogFactory, AddedLoggerIsOwnedAndFound)
{
    CLogFactory factory;
    // Not deleted here, because AddLogger takes over the ownership.
    CLogger* logger = new CLogger("qorlog.added", 500, TRUE);
    EXPECT_EQ(logger, factory.AddLogger(logger));
    EXPECT_EQ(logger, &factory.GetLogger("qorlog.added"));
    EXPECT_EQ(logger, &factory.GetLoggerAt(0));
    // With one listed logger only index 0 is valid; an index past the end or below zero gives the
    // root logger instead of failing.
    EXPECT_EQ(&factory.GetRootLogger(), &factory.GetLoggerAt(1));
    EXPECT_EQ(&factory.GetRootLogger(), &factory.GetLoggerAt(-1));
}

TEST(LogFactory, SetPriorityMatchesThePrefixLettersOnly)
{
    CLogFactory factory;
    CLogger& a = factory.GetLogger("qorlog.a");
    CLogger& b = factory.GetLogger("QORLOG.b.c");
    // Shares the first six letters but has no dot after them. It is changed too, since the prefix
    // is compared as plain text and not by category levels.
    CLogger& glued = factory.GetLogger("qorlogger");
    CLogger& other = factory.GetLogger("other.qorlog");
    factory.SetPriority("qorlog", 700);
    EXPECT_EQ(700, a.GetPriority());
    EXPECT_EQ(700, b.GetPriority());
    EXPECT_EQ(700, glued.GetPriority());
    // The prefix counts only at the start of a name, so this logger keeps the 600 it took from the
    // root.
    EXPECT_EQ(600, other.GetPriority());
    EXPECT_EQ(600, factory.GetRootLogger().GetPriority());
}

// Every class a configuration can name, in the letter case a text may use.
class CreatableAppender : public ::testing::TestWithParam<const char*> {};

TEST_P(CreatableAppender, IsMadeByItsClassName)
{
    CLogFactory factory;
    CString lower(GetParam());
    // The request is in lower case, while GetClassName must still answer in the class's own
    // spelling.
    lower.MakeLower();
    CAppenderSkeleton* appender = factory.CreateAppender(lower, "made", 400);
    ASSERT_NE(nullptr, appender) << factory.GetLastErrorText().GetString();
    EXPECT_STREQ(GetParam(), appender->GetClassName());
    EXPECT_STREQ("made", appender->GetName());
    EXPECT_EQ(400, appender->GetThreshold());
    EXPECT_TRUE(appender->IsOwned());
    // A created appender is also registered in the factory, where its name is found in any letter
    // case.
    EXPECT_EQ(appender, factory.FindAppender("MADE"));
}

// Each name becomes a test of its own with a new factory.
INSTANTIATE_TEST_SUITE_P(Classes, CreatableAppender, ::testing::Values(
    "ConsoleAppender", "DailyFileAppender", "DailyRollingFileAppender", "EditWindowAppender",
    "EventLogAppender", "FileAppender", "RollingFileAppender", "SlowResourceAppender", "Win32DebugAppender"));

// The UDP console appenders belong to the network library, which this
// program does not link.
TEST(LogFactory, CreatesNoAppenderOfAnotherClass)
{
    CLogFactory factory;
    for (const char* className : {"NullAppender", "SkeletonAppender", "RecordingAppender", "UDPConsoleAppender",
                                  "UDPConsoleColorAppender", ""}) {
        EXPECT_EQ(nullptr, factory.CreateAppender(className, "x", 900));
        EXPECT_EQ("Appender class '" + std::string(className) + "' not supported",
                  factory.GetLastErrorText().GetString());
    }
    // A refused class must not leave an entry behind under the requested name.
    EXPECT_EQ(0, factory.GetAppenderCount());
}

namespace {

// A class from outside the library, made known as the libraries above it do.
class OutsideAppender : public RecordingAppender
{
public:
    OutsideAppender(LPCTSTR name, int threshold) : RecordingAppender(name, threshold) {}
    // Without this override the class would report the name of its base, RecordingAppender.
    LPCTSTR GetClassName() const override { return "OutsideAppender"; }
};

// Registers during static initialization, before the tests run. The name is therefore taken for
// all of them, whatever order they run in.
const CAppenderRegistrar g_outsideClass("OutsideAppender", CreateAppenderOf<OutsideAppender>);

// A creator that makes nothing. If a refused registration replaced the known class after all, the
// later CreateAppender would return nullptr and the test would notice.
CAppenderSkeleton* CreateNothing(LPCTSTR, int)
{
    return nullptr;
}

} // namespace

TEST(LogFactory, CreatesARegisteredClassByItsName)
{
    ASSERT_TRUE(g_outsideClass.IsRegistered());
    CLogFactory factory;
    CAppenderSkeleton* appender = factory.CreateAppender("OUTSIDEAPPENDER", "outside", 500);
    ASSERT_NE(nullptr, appender) << factory.GetLastErrorText().GetString();
    EXPECT_STREQ("OutsideAppender", appender->GetClassName());
    EXPECT_EQ(500, appender->GetThreshold());
    EXPECT_TRUE(appender->IsOwned());
}

// A second class under a known name would change what existing configurations make.
TEST(LogFactory, KeepsTheClassKnownFirstUnderAName)
{
    for (const char* taken : {"fileappender", "OutsideAppender", ""}) {
        EXPECT_FALSE(CLogFactory::RegisterAppenderClass(taken, CreateNothing));
        // RegisterAppenderClass is called without a factory object, so its error text is read from
        // the global factory.
        EXPECT_EQ("Unable to register appender class '" + std::string(taken) + "'",
                  CLogFactory::Get().GetLastErrorText().GetString());
    }
    // The name is free here; the missing creator alone is enough for a refusal.
    EXPECT_FALSE(CLogFactory::RegisterAppenderClass("NoCreator", nullptr));
    CLogFactory factory;
    for (const char* className : {"FileAppender", "OutsideAppender"}) {
        CAppenderSkeleton* appender = factory.CreateAppender(className, className, 900);
        ASSERT_NE(nullptr, appender) << className;
        EXPECT_STREQ(className, appender->GetClassName());
    }
    EXPECT_EQ(nullptr, factory.CreateAppender("NoCreator", "none", 900));
}

TEST(LogFactory, GivesTheRegisteredAppenderOfANameWhateverTheClass)
{
    CLogFactory factory;
    CAppenderSkeleton* file = factory.CreateAppender("FileAppender", "Main", 900);
    // The name decides: the existing FileAppender comes back, and neither the other class nor the
    // threshold 300 has an effect.
    EXPECT_EQ(file, factory.CreateAppender("ConsoleAppender", "MAIN", 300));
    EXPECT_EQ(900, file->GetThreshold());
    EXPECT_EQ(1, factory.GetAppenderCount());

    RecordingAppender recording("main");
    // The name is taken, so the caller gets the registered appender back. The one passed in is
    // neither registered nor opened, although TRUE asks for a start. Callers must go on with the
    // returned pointer.
    EXPECT_EQ(file, factory.AddAppender(&recording, TRUE));
    EXPECT_EQ(0, recording.opens);
    EXPECT_EQ(1, factory.GetAppenderCount());
}

TEST(LogFactory, AddsAndRemovesAppendersItDoesNotOwn)
{
    bool destroyed = false;
    RecordingAppender* appender = new RecordingAppender("Outside", LogLevelNotSet, &destroyed);
    {
        CLogFactory factory;
        // TRUE starts the appender at once, hence the one open. Adding it does not make the
        // factory its owner.
        EXPECT_EQ(appender, factory.AddAppender(appender, TRUE));
        EXPECT_EQ(1, appender->opens);
        EXPECT_TRUE(appender->IsStarted());
        EXPECT_FALSE(appender->IsOwned());
        EXPECT_EQ(appender, &factory.GetAppender("outside"));
        EXPECT_EQ(appender, &factory.GetAppenderAt(0));

        EXPECT_TRUE(factory.RemoveAppender(appender));
        EXPECT_FALSE(factory.RemoveAppender(appender));
        EXPECT_STREQ("Appender 'Outside' not found in factory", factory.GetLastErrorText());
        EXPECT_EQ(nullptr, factory.FindAppender("Outside"));

        // GetAppender returns a reference, so a missing name yields a placeholder appender. An
        // index outside the list gives the same object.
        CAppenderSkeleton& fallback = factory.GetAppender("Outside");
        EXPECT_STREQ("[NoAppenderName]", fallback.GetName());
        EXPECT_EQ(&fallback, &factory.GetAppenderAt(0));
        // Registered again without a start, so that teardown has an appender to close. The two
        // closes counted below are one from the successful RemoveAppender and one from teardown.
        factory.AddAppender(appender, FALSE);
    }
    // Stopped and closed once more at teardown, but left to its creator.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(2, appender->closes);
    delete appender;
}

TEST(LogFactory, DestroysTheAppendersItCreatedAtTeardown)
{
    bool destroyed = false;
    {
        CLogFactory factory;
        RecordingAppender* appender = new RecordingAppender("Mine", LogLevelNotSet, &destroyed);
        // Sets by hand the mark that CreateAppender puts on its own products; it makes the factory
        // delete the appender.
        appender->SetOwned(TRUE);
        factory.AddAppender(appender, FALSE);
        // The logger now refers to the same appender as the factory, and teardown has to cope with
        // both references.
        factory.GetLogger("qorlog.x").AddAppender(appender);
    }
    EXPECT_TRUE(destroyed);
}

class CreatableLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(CreatableLayout, IsMadeAnewByItsClassName)
{
    CLogFactory factory;
    CString upper(GetParam());
    upper.MakeUpper();
    CLayoutSkeleton* first = factory.CreateLayout(upper);
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ(GetParam(), first->GetClassName());
    // Unlike appenders, layouts have no name to be found by, so each call makes a new object.
    CLayoutSkeleton* second = factory.CreateLayout(GetParam());
    EXPECT_NE(first, second);
}

INSTANTIATE_TEST_SUITE_P(Classes, CreatableLayout, ::testing::Values(
    "BasicLayout", "CSVLayout", "HTMLLayout", "NullLayout", "PatternLayout", "SimpleLayout"));

TEST(LogFactory, CreatesNoLayoutOfAnotherClass)
{
    CLogFactory factory;
    EXPECT_EQ(nullptr, factory.CreateLayout("SkeletonLayout"));
    EXPECT_STREQ("Layout class 'SkeletonLayout' not supported", factory.GetLastErrorText());
}

TEST(LogFactory, HtmlLayoutStartsWithTheLibraryTitle)
{
    CLogFactory factory;
    EXPECT_STREQ("QorLog logging report", factory.CreateLayout("HTMLLayout")->GetParam("Title"));
}

// Gives each test a factory and appenders that the test owns, registered but not yet started.
class FactoryAppenders : public ::testing::Test
{
protected:
    RecordingAppender* Add(const char* name)
    {
        // The vector may move its unique_ptrs when it grows, but the appenders stay where they
        // are, so pointers returned earlier remain valid.
        m_appenders.push_back(std::make_unique<RecordingAppender>(name));
        factory.AddAppender(m_appenders.back().get(), FALSE);
        return m_appenders.back().get();
    }

    // Must stay declared before the factory. Members are destroyed in reverse order, and the
    // factory still closes its registered appenders at teardown.
    std::vector<std::unique_ptr<RecordingAppender>> m_appenders;
    CLogFactory factory;
};

TEST_F(FactoryAppenders, StartOpensTheAutoStartAppendersAndCollectsFailures)
{
    RecordingAppender* good = Add("Good");
    RecordingAppender* failing = Add("Failing");
    failing->openSucceeds = false;
    RecordingAppender* manual = Add("Manual");
    manual->SetAutoStart(FALSE);

    // The old content must vanish: StartAppenders replaces the text and does not append to it.
    CString error = "stale";
    EXPECT_FALSE(factory.StartAppenders(error));
    EXPECT_STREQ("Unable to start appender 'Failing' (open refused)", error);
    EXPECT_TRUE(good->IsStarted());
    EXPECT_FALSE(failing->IsStarted());
    EXPECT_EQ(0, manual->opens);
    EXPECT_FALSE(manual->IsStarted());

    // Good is already running, yet the next start opens it again and so reports its failure.
    // Messages follow the order of registration, joined by a line break with none at the end.
    good->openSucceeds = false;
    EXPECT_FALSE(factory.StartAppenders(error));
    EXPECT_STREQ("Unable to start appender 'Good' (open refused)\n"
                 "Unable to start appender 'Failing' (open refused)",
                 error);
}

TEST_F(FactoryAppenders, StopClosesEveryAppenderAndCollectsFailures)
{
    RecordingAppender* good = Add("Good");
    RecordingAppender* failing = Add("Failing");
    RecordingAppender* manual = Add("Manual");
    manual->SetAutoStart(FALSE);
    CString error;
    ASSERT_TRUE(factory.StartAppenders(error));
    EXPECT_STREQ("", error);

    failing->closeSucceeds = false;
    manual->closeSucceeds = false;
    EXPECT_FALSE(factory.StopAppenders(error));
    EXPECT_STREQ("Unable to stop appender 'Failing' (close refused)\n"
                 "Unable to stop appender 'Manual' (close refused)",
                 error);
    EXPECT_FALSE(good->IsStarted());
    // A refused close leaves the appender marked as started, so a later stop can try again.
    EXPECT_TRUE(failing->IsStarted());
    // Manual was never started, but stopping closes every registered appender regardless of the
    // auto-start setting.
    EXPECT_EQ(1, manual->closes);

    failing->closeSucceeds = true;
    manual->closeSucceeds = true;
    EXPECT_TRUE(factory.StopAppenders(error));
    EXPECT_STREQ("", error);
}

TEST_F(FactoryAppenders, DumpsAndListsTheLiveConfiguration)
{
    RecordingAppender* console = Add("Console");
    RecordingAppender* file = Add("File");
    CBasicLayout layout;
    file->SetLayout(&layout);
    file->SetThreshold(LogLevelDebug);
    // Has to come before GetLogger: the agent logger copies the root's appenders when it is made,
    // which is why Console is listed under it before File.
    factory.GetRootLogger().AddAppender(console);
    CLogger& agent = factory.GetLogger("qorlog.agent");
    agent.AddAppender(file);
    agent.SetAdditivity(FALSE);
    // Set after the agent logger was made, so only the root shows ALL and the agent keeps INFO.
    factory.GetRootLogger().SetPriority(LogLevelAll);

    EXPECT_STREQ("Logger:Root, threshold:ALL, additivity:yes\r\n"
                 "   Appender(1):Console, class:RecordingAppender, layout:[NoLayout], params:Recording:yes\r\n"
                 "Logger:qorlog.agent, threshold:INFO, additivity:no\r\n"
                 "   Appender(1):Console, class:RecordingAppender, layout:[NoLayout], params:Recording:yes\r\n"
                 "   Appender(2):File, class:RecordingAppender, layout:BasicLayout, params:Recording:yes\r\n",
                 factory.DumpConfiguration());
    // This listing leaves out the root, so it counts one logger, and it shows the appender
    // thresholds where the dump shows the parameters.
    EXPECT_STREQ("Loggers(1):\r\n-----------\r\n"
                 "Logger: qorlog.agent, threshold:INFO, additivity:no\r\n"
                 "      appender-ref: Console\r\n"
                 "      appender-ref: File\r\n"
                 "Appenders(2):\r\n-------------\r\n"
                 "Appender name: Console, class:RecordingAppender, threshold:NOTSET, layout:[NoLayout]\r\n"
                 "Appender name: File, class:RecordingAppender, threshold:DEBUG, layout:BasicLayout\r\n",
                 factory.ListConfiguration());
}

TEST(LogFactory, KeepsReportedErrorsTo4999Characters)
{
    CLogFactory factory;
    const std::string longText(6000, 'e');
    factory.ReportError("%s", longText.c_str());
    // A longer text is cut and not refused: of 6000 characters the first 4999 remain.
    EXPECT_EQ(longText.substr(0, 4999), factory.GetLastErrorText().GetString());
}

TEST(LogFactory, ThreadsTakingTheSameCategoriesShareOneLoggerEach)
{
    CLogFactory factory;
    // Gives all categories below a listed ancestor, so each derived logger must show 700 and not
    // the root's 600.
    factory.GetOrCreateLogger("qorlog", 700, TRUE);
    const int threads = 8;
    const int categories = 40;
    // Sized before the threads start; each one appends only to its own inner vector, so no lock is
    // needed.
    std::vector<std::vector<CLogger*>> seen(threads);
    std::vector<std::thread> workers;
    // The worker takes t by value, because the loop goes on changing it while the threads run.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < categories; ++i) {
                CString name;
                // As 7 and 40 share no factor, each thread visits all 40 class numbers in an order
                // of its own. Threads whose numbers differ by 5 meet on the same names: thread 0
                // at i = 0 and thread 5 at i = 5 both ask for qorlog.part0.class0.
                name.Format("qorlog.part%d.class%d", i % 5, (i * 7 + t) % categories);
                CLogger& logger = factory.GetLogger(name);
                logger.Info("from %d", t);
                seen[t].push_back(&logger);
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    std::map<std::string, CLogger*> byName;
    for (const auto& list : seen)
        for (CLogger* logger : list) {
            // emplace keeps the first pointer stored for a name, so a second logger made for the
            // same name shows up as a mismatch.
            auto [it, inserted] = byName.emplace(logger->GetName().GetString(), logger);
            EXPECT_EQ(it->second, logger) << it->first;
            EXPECT_EQ(700, logger->GetPriority());
        }
    // The extra one is the configured qorlog logger, which no thread asks for; the root is not
    // counted.
    EXPECT_EQ((int)byName.size() + 1, factory.GetLoggerCount());
}

TEST(LogFactory, GlobalFactoryIsOneObject)
{
    EXPECT_EQ(&CLogFactory::Get(), &CLogFactory::Get());
    EXPECT_STREQ("Root", CLogFactory::Get().GetRootLogger().GetName());
}

TEST(LogFactory, VersionCarriesTheBuildStamp)
{
    // The pattern has to match the whole text. The day may begin with a space, which is why its
    // first place allows one.
    EXPECT_THAT(GetLogLibraryVersion().GetString(),
                MatchesRegex("0\\.4 [A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4}-[0-9]{2}:[0-9]{2}:[0-9]{2}"));
}
