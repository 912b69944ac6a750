// Components made from component scripts: the names, settings and checks of
// the main section, every refusal with the debug-log line it leaves, and the
// action sets filled with defines, platform lists, labels and GoToSection
// chains applied. Keywords whose classes do not exist yet make recording
// actions, so the words each line hands its action are seen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Main/ActionKeywords.h"
#include "Main/CustomFactory.h"
#include "Main/InstallMap.h"
#include "Main/ProductIni.h"
#include "Main/RebootAlertAction.h"
#include "Main/UninstallerComponent.h"
#include "RunningPlatform.h"
#include "ScriptFixtures.h"
#include "base/UninstallLog.h"

namespace {

// Component scripts given as text go through CustomFactory, and the tests check the component that
// comes back, the log lines of a refusal and the contents of the action sets. The Factory fixture
// registers recording makers for several keywords before each test, so the words left after
// defines, quotes and platform lists are applied can be read back through Texts. Its Make method
// writes the script, runs the factory and hands over the component, or null on refusal. The log is
// a fixture member and so covers everything a test does.
constexpr char kScriptPath[] = "C:\\media\\config\\Test.cif";

// An action that keeps its keyword and words.
class RecordingAction : public Action
{
public:
    RecordingAction(const char* keyword, std::vector<CStdStr> words) : m_keyword(keyword), m_words(std::move(words)) {}
    bool Perform() override { return true; }
    bool IsSameAs(const Action&) const override { return false; }

    // The bars keep empty words visible: the keyword File with an empty word and x reads File||x,
    // so a lost or shifted word shows up in the comparison.
    std::string Text() const
    {
        std::string text = m_keyword;
        for (const CStdStr& word : m_words)
            text += "|" + word;
        return text;
    }

private:
    std::string m_keyword;
    std::vector<CStdStr> m_words;
};

// What each action of a set shows: a recording action its keyword and words.
std::vector<std::string> Texts(const ActionSet& set)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < set.GetCount(); ++i) {
        const Action& action = set.GetAction(i);
        // Reboot lines make the real action class, which exposes no words here, so its type alone
        // is shown. Any other class becomes a question mark and fails the comparison instead of
        // passing unnoticed.
        if (const auto* recorded = dynamic_cast<const RecordingAction*>(&action))
            texts.push_back(recorded->Text());
        else
            texts.push_back(dynamic_cast<const RebootAlertAction*>(&action) ? "Reboot" : "?");
    }
    return texts;
}

class Factory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Monitor is left out on purpose of this list: a refusal row relies on that keyword having
        // no maker. The lambda keeps just the pointer to the keyword, which stays valid because
        // string literals live as long as the program.
        for (const char* keyword : {"File", "Unzip", "Service", "RegistryEntry"})
            RegisterActionMaker(keyword, [keyword](std::vector<CStdStr> words) -> std::unique_ptr<Action> {
                return std::make_unique<RecordingAction>(keyword, std::move(words));
            });
    }

    std::unique_ptr<GenericComponent> Make(const std::string& scriptText, const char* componentName,
                                           const IniFile* installScript = nullptr)
    {
        fixtures::Put(kScriptPath, scriptText);
        // Each call replaces the script of the call before it. As a member it outlives this
        // method, and it stays available while the test looks at the component.
        m_script = std::make_unique<CifFile>();
        m_script->SetFileName(kScriptPath);
        CustomFactory factory(installScript);
        std::unique_ptr<InstallComponent> made = factory.Make(componentName, *m_script);
        // The cast comes before the release so that ownership moves only on success. If the
        // factory made some other type, the first pointer still owns the object and deletes it,
        // and the caller receives null, just as for a refusal.
        auto* component = dynamic_cast<GenericComponent*>(made.get());
        if (component)
            made.release();
        return std::unique_ptr<GenericComponent>(component);
    }

    // Built with the fixture, before SetUp and the test body, so lines from each Make call in a
    // test end up in the same text.
    fixtures::CaseLog m_log;
    std::unique_ptr<CifFile> m_script;
};

// ---- refusals ---------------------------------------------------------------

struct RefusalCase
{
    const char* name;
    const char* script;
    const char* component;
    bool made;
    // Lines the log must contain, in any order. Further lines are allowed, and an empty list
    // checks nothing about the log.
    std::vector<std::string> lines = {};
};

// The parameter comes in through WithParamInterface because Factory already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class FactoryRefusal : public Factory, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FactoryRefusal, LogsItsLineAndDropsOrKeepsTheComponent)
{
    const auto& c = GetParam();
    const std::unique_ptr<GenericComponent> component = Make(c.script, c.component);
    EXPECT_EQ(c.made, component != nullptr);
    const std::string log = m_log.Text();
    // The line end is part of the search, so a logged line has to stop where the row's text stops.
    for (const std::string& line : c.lines)
        EXPECT_NE(std::string::npos, log.find(line + "\r\n")) << line << "\n" << log;
}

const std::string kCif = std::string(",CIF=") + kScriptPath;
// A std::string and not a literal, so that the rows can append it to their literals with a plus
// sign.
const std::string kCifAfterComma = std::string(", CIF=") + kScriptPath;

// A refusal leaves two kinds of line: the cause, which names the section Printer, and the one from
// doMake, which names the component as it was asked for, such as Printer#Office. A keyword without
// a maker or a malformed platform list costs the whole component, whereas a Create line whose
// service section is missing costs just that action. Platform words must match in letter case, and
// TRUE, which passes for action lines, names no platform.
INSTANTIATE_TEST_SUITE_P(Lines, FactoryRefusal, ::testing::Values(
    RefusalCase{.name = "MissingMainSection",
                .script = "[Other]\nVersion=1\n",
                .component = "Drivers.Printer",
                .made = false,
                .lines = {"CustomFactory::createObject: Could not find main section for component Printer"
                              + kCifAfterComma,
                          "CustomFactory::doMake: Could not create object for component Drivers.Printer"}},
    RefusalCase{.name = "InvalidRequirements",
                .script = "[Printer]\n[Printer_ExtReq]\nA,IS,B,m\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::createObject: External requirements are invalid for component Printer",
                          "CustomFactory::doMake: Could not create object for component Printer"}},
    RefusalCase{.name = "UnsatisfiedRequirements",
                .script = "[Printer]\n[Printer_ExtReq]\nA, EQ, B, Not the same\n",
                .component = "Printer#Office",
                .made = false,
                .lines = {"CustomFactory::createObject: External requirements not satisfied for component Printer",
                          "CustomFactory::doMake: Could not create object for component Printer#Office"}},
    RefusalCase{.name = "SatisfiedRequirements",
                .script = "[Printer]\n[Printer_ExtReq]\nA, EQ, A, Same\n",
                .component = "Printer",
                .made = true},
    RefusalCase{.name = "MissingSourceLocation",
                .script = "[Printer]\nSourceLocation=C:\\media\\nowhere\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::createObject: Component Printer source location does not exist: "
                          "C:\\media\\nowhere"}},
    RefusalCase{.name = "ExistingSourceLocation",
                .script = "[Printer]\nSourceLocation=C:\\media\\config\n",
                .component = "Printer",
                .made = true},
    RefusalCase{.name = "WrongPlatform",
                .script = "[Printer]\nPlatform=95,98\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::createObject: Component Printer cannot run on this platform."}},
    RefusalCase{.name = "PlatformInAnotherCase",
                .script = "[Printer]\nPlatform=nt_xp\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::createObject: Component Printer cannot run on this platform."}},
    RefusalCase{.name = "TrueIsNoPlatform",
                .script = "[Printer]\nPlatform=TRUE\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::createObject: Component Printer cannot run on this platform."}},
    RefusalCase{.name = "RunningPlatform",
                .script = "[Printer]\nPlatform=98, NT_XP\n",
                .component = "Printer",
                .made = true},
    RefusalCase{.name = "InvalidKeywordDropsTheComponent",
                .script = "[Printer]\n[Printer_Actions]\nFile,Copy,a,b\nCopyFiles,a,b\n"
                          "[Printer_Uninstall]\nFile,Delete,b\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::getActionList: Invalid action name CopyFiles, Component=Printer, "
                          "Section=_Actions" + kCifAfterComma,
                          "CustomFactory::doMake: Fatal error making action lists for component Printer"}},
    RefusalCase{.name = "KeywordWithoutItsClassYet",
                .script = "[Printer]\n[Printer_PostInstall]\nMonitor,Create,Sample\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::getActionList: Invalid action name Monitor, Component=Printer, "
                          "Section=_PostInstall" + kCifAfterComma}},
    RefusalCase{.name = "ServiceSectionMissingKeepsTheComponent",
                .script = "[Printer]\n[Printer_Actions]\nService,Create,NoSuchService\n",
                .component = "Printer",
                .made = true,
                .lines = {"CustomFactory::makeServiceAction: Service section does not exist, Section=NoSuchService",
                          "CustomFactory::getActionList: Create service failed for NoSuchService, "
                          "Component=Printer, Section=_Actions" + kCifAfterComma}},
    RefusalCase{.name = "MalformedPlatformListDropsTheComponent",
                .script = "[Printer]\n[Printer_Cleanup]\n[XP File,Delete,a\n",
                .component = "Printer",
                .made = false,
                .lines = {"CustomFactory::doMake: Fatal error making action lists for component Printer"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// ---- the platform list against the running system ---------------------------

struct PlatformCase
{
    const char* name;
    const char* platformList;
    int platform;
    int servicePack;
    bool made;
};

class FactoryPlatform : public Factory, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(FactoryPlatform, MakesTheComponentOnlyWhereAWordNamesTheSystem)
{
    const auto& c = GetParam();
    // The system has to be set before Make, because the factory decides on the platform while it
    // builds the component.
    fixtures::RunOn(c.platform, c.servicePack);
    // The label the requirements set holds for action lines, not here.
    const auto component = Make(std::string("[Printer]\nPlatform=") + c.platformList
                                    + "\n[Printer_ExtReq]\nA, EQ, A, Same, FAST\n",
                                "Printer");
    EXPECT_EQ(c.made, component != nullptr) << c.platformList << "\n" << m_log.Text();
    // The message must be there exactly when no component was made. A refusal for some other
    // reason, such as the requirements, therefore fails the row.
    EXPECT_EQ(!c.made, m_log.Text().find("Component Printer cannot run on this platform.") != std::string::npos)
        << m_log.Text();
}

// One fitting word is enough: the list 95, XPSP2 holds on XP with service pack 2 through its
// second word alone, and XPSP2 refuses service pack 1. NT_XP takes in 2000, which lies between its
// ends, but not 98. FAST is set by the satisfied requirement and still does not count as a
// platform.
INSTANTIATE_TEST_SUITE_P(Systems, FactoryPlatform, ::testing::Values(
    PlatformCase{.name = "NtToXpOn2000", .platformList = "NT_XP", .platform = OSInfo::WIN2000, .servicePack = 0,
                 .made = true},
    PlatformCase{.name = "NtToXpOnXp", .platformList = "NT_XP", .platform = OSInfo::WINXP, .servicePack = 0,
                 .made = true},
    PlatformCase{.name = "NtToXpOn98", .platformList = "NT_XP", .platform = OSInfo::WIN98, .servicePack = 0,
                 .made = false},
    PlatformCase{.name = "ServicePackNameHeld", .platformList = "95, XPSP2", .platform = OSInfo::WINXP,
                 .servicePack = 2, .made = true},
    PlatformCase{.name = "ServicePackNameOfAnother", .platformList = "XPSP2", .platform = OSInfo::WINXP,
                 .servicePack = 1, .made = false},
    PlatformCase{.name = "LabelIsNoPlatform", .platformList = "FAST", .platform = OSInfo::WINXP, .servicePack = 0,
                 .made = false}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return std::string(info.param.name); });

// ---- names and settings -----------------------------------------------------

struct NameCase
{
    const char* component;
    const char* name;
    const char* scriptName;
};

class FactoryNames : public Factory, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FactoryNames, ReachSectionPrinter)
{
    const auto& c = GetParam();
    // [Office] is there to catch a mix-up: version 9 would show that the instance's name had been
    // used to find the section.
    const auto component = Make("[Printer]\nVersion=1.2\n[Office]\nVersion=9\n", c.component);
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(c.name, component->GetName());
    EXPECT_EQ("1.2", component->GetVersion());
    EXPECT_EQ(c.scriptName, component->GetScriptName());
}

// The script name is kept where it says more than the component's own name. For Printer and for
// Printer#printer, which differ in letter case alone, it is empty, and the name keeps the letter
// case written after the sign.
INSTANTIATE_TEST_SUITE_P(Cases, FactoryNames, ::testing::Values(
    NameCase{.component = "Drivers.Printer#Office", .name = "Office", .scriptName = "Drivers.Printer#Office"},
    NameCase{.component = "Printer#Office", .name = "Office", .scriptName = "Printer#Office"},
    NameCase{.component = "Printer", .name = "Printer", .scriptName = ""},
    NameCase{.component = "Printer#printer", .name = "printer", .scriptName = ""}));

TEST_F(Factory, ReadsTheMainSectionsSettings)
{
    const auto component = Make("[Defines]\nREQ=Drivers\n"
                                "[Printer]\nOEMCommon=1\nPlaceHolder=1\nLog=false\n"
                                "Requires=$REQ$, Tools\nPlatform= NT_XP , 98\nSubComponents=A,B\n"
                                "GroupComponents=G\nTemplates=T1, T2\n",
                                "Printer");
    ASSERT_NE(nullptr, component);
    // The two flags accept different words. 1 sets OEMCommon but not PlaceHolder, while further
    // down True sets PlaceHolder and yes does not set OEMCommon.
    EXPECT_TRUE(component->IsOemCommon());
    EXPECT_FALSE(component->IsPlaceHolder());
    EXPECT_FALSE(component->GetLogFlag());
    // The reference $REQ$ is resolved as well as the list split, and blanks around each entry are
    // removed.
    EXPECT_EQ((std::vector<CStdStr>{"Drivers", "Tools"}), component->GetRequires());
    EXPECT_EQ((std::vector<CStdStr>{"NT_XP", "98"}), component->GetPlatform());
    EXPECT_EQ((std::vector<CStdStr>{"A", "B"}), component->GetSubComponents());
    EXPECT_EQ((std::vector<CStdStr>{"G"}), component->GetGroupComponents());
    EXPECT_EQ((std::vector<CStdStr>{"T1", "T2"}), component->GetTemplates());
    EXPECT_EQ(nullptr, dynamic_cast<UninstallerComponent*>(component.get()));

    const auto defaults = Make("[Printer]\nPlaceHolder=True\nOEMCommon=yes\n", "Printer");
    ASSERT_NE(nullptr, defaults);
    EXPECT_TRUE(defaults->IsPlaceHolder());
    EXPECT_FALSE(defaults->IsOemCommon());
    // The settings left out of this script take their defaults: logging is on, and the lists are
    // empty.
    EXPECT_TRUE(defaults->GetLogFlag());
    EXPECT_TRUE(defaults->GetRequires().empty());
    EXPECT_TRUE(defaults->GetPlatform().empty());
}

TEST_F(Factory, MakesTheUninstallerInAnyLetterCase)
{
    // The section and the requested name differ in letter case, so both the lookup of the section
    // and the choice of the class have to ignore it.
    const auto component = Make("[UNINSTALLER]\nVersion=1\n", "Tools.uninstaller");
    EXPECT_NE(nullptr, dynamic_cast<UninstallerComponent*>(component.get()));
}

struct UpgradeCase
{
    const char* script;
    const char* logged;
    bool upgrade;
};

class FactoryUpgrade : public Factory, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(FactoryUpgrade, ComparesWithTheVersionTheLogRecords)
{
    const auto& c = GetParam();
    fixtures::Put("C:\\media\\config\\product.ini", "[GENERAL]\nProductKey=Sample\n");
    ASSERT_TRUE(ReadProductIni("C:\\media\\config\\product.ini"));
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetEdition("Sample");
    // The version is recorded under the section's name, although the component is requested as
    // Drivers.Printer#Office. The factory must look it up by section and not by instance.
    log.SetProperty("Printer", "Version", c.logged);
    // The log is saved before Make because the factory is not handed this object and can learn the
    // version only from what was stored.
    ASSERT_TRUE(log.Save());
    const auto component = Make(std::string("[Printer]\nVersion=") + c.script + "\n", "Drivers.Printer#Office");
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(c.upgrade, component->IsUpgrade());
}

// An upgrade needs a script version above the recorded one. 10.3 has fewer parts than 10.3.0 and
// counts as older, and 2 is below 10 because parts compare as numbers. An empty recorded version
// makes any version given here an upgrade.
INSTANTIATE_TEST_SUITE_P(Cases, FactoryUpgrade, ::testing::Values(
    UpgradeCase{.script = "10.3", .logged = "10.3.0", .upgrade = false},
    UpgradeCase{.script = "10.3.1", .logged = "10.3", .upgrade = true},
    UpgradeCase{.script = "2", .logged = "10", .upgrade = false},
    UpgradeCase{.script = "2", .logged = "", .upgrade = true}));

// ---- action sets ------------------------------------------------------------

TEST_F(Factory, FillsTheFiveSetsWithDefinesListsAndLabels)
{
    IniFile install;
    // The install script has no section for Office or Printer, so the folder has to come from
    // [Drivers], the first part of the component's name. The folder in [Install] would show that
    // this step was missed.
    fixtures::Put("C:\\media\\Sample.cif", "[Install]\nInstallDir=C:\\Elsewhere\n[Drivers]\nInstallDir=C:\\Drivers\\Here\n");
    ASSERT_TRUE(install.Read("C:\\media\\Sample.cif"));
    // TARGET itself contains a reference, so Office.dat appears only if defines are resolved
    // inside defines. The quoted a,b must stay one word. Of the two alternatives the first fails
    // and the second sets FAST, so the FAST line is kept and the SLOW one dropped, as is the line
    // for 95.
    const auto component = Make("[Defines]\nTARGET=$CURRENT_COMP$.dat\n"
                                "[Printer]\n"
                                "[Printer_ExtReq]\nA, EQ, B, , SLOW\nA, EQ, A, , FAST\nError:Neither\n"
                                "[Printer_Actions]\nFile,Copy,\"a,b\",$INSTALL_DIR$\\$TARGET$\n[XP]Unzip,z,$CURRENT_COMP$\n"
                                "[95]Unzip,never\n[FAST]RegistryEntry,fast\n[SLOW]RegistryEntry,slow\n"
                                "[Printer_Cleanup]\nFile,Delete,c\n"
                                "[Printer_PreInstall]\nReboot,now,later\n"
                                "[Printer_PostInstall]\nFile,,x,\n"
                                "[Printer_Uninstall]\nService,Create,Svc\nService,Stop,Other\n"
                                "[Svc]\nDisplayName=$CURRENT_COMP$ service\nStartType=2\n",
                                "Drivers.Printer#Office", &install);
    ASSERT_NE(nullptr, component) << m_log.Text();
    EXPECT_EQ("C:\\Drivers\\Here", component->GetInstallDir());
    EXPECT_EQ((std::vector<std::string>{"File|Copy|a,b|C:\\Drivers\\Here\\Office.dat", "Unzip|z|Office",
                                        "RegistryEntry|fast"}),
              Texts(component->GetInstallActions()));
    EXPECT_EQ((std::vector<std::string>{"File|Delete|c"}), Texts(component->GetCleanupActions()));
    EXPECT_EQ((std::vector<std::string>{"Reboot"}), Texts(component->GetPreInstallActions()));
    // The empty word in the middle of File,,x, is kept, since later words depend on their
    // position, while the one after the last comma is dropped.
    EXPECT_EQ((std::vector<std::string>{"File||x"}), Texts(component->GetPostInstallActions()));
    // Create receives the settings of [Svc] at fixed places, with an empty word for each key the
    // section lacks, so StartType stands third after the display name. Stop passes its words on
    // unchanged and needs no section named Other.
    EXPECT_EQ((std::vector<std::string>{"Service|Create|Office service|||2||||", "Service|Stop|Other"}),
              Texts(component->GetUninstallActions()));
}

TEST_F(Factory, AMissingActionSectionLeavesItsSetEmpty)
{
    const auto component = Make("[Printer]\n[Printer_Actions]\nFile,Copy,a,b\n", "Printer");
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(1u, component->GetInstallActions().GetCount());
    EXPECT_EQ(0u, component->GetCleanupActions().GetCount());
    // A script may leave out action sections, so the factory must not log anything about them.
    EXPECT_EQ(std::string::npos, m_log.Text().find("CustomFactory::")) << m_log.Text();
}

TEST_F(Factory, TwoRebootLinesMakeActionsThatCompareEqual)
{
    // One line carries three words and the other none, yet the actions compare equal: the words
    // play no part in the comparison. The set keeps both, so it does not drop duplicates while it
    // is filled.
    const auto component = Make("[Printer]\n[Printer_Actions]\nReboot,1,2,3\nReboot\n", "Printer");
    ASSERT_NE(nullptr, component);
    const ActionSet& set = component->GetInstallActions();
    // Fatal on purpose, because the next line reads entry 1 and would run past the end of a
    // shorter set.
    ASSERT_EQ(2u, set.GetCount());
    EXPECT_TRUE(set.GetAction(0).IsSameAs(set.GetAction(1)));
}

struct GoToCase
{
    const char* name;
    const char* sections;
    std::vector<std::string> actions;
    // The refused lines' log texts.
    std::vector<std::string> refused = {};
};

class FactoryGoTo : public Factory, public ::testing::WithParamInterface<GoToCase> {};

TEST_P(FactoryGoTo, ExpandsInPlaceAndRefusesAChainBackToASectionBeingRead)
{
    const auto& c = GetParam();
    const auto component = Make(std::string("[Printer]\n") + c.sections, "Printer");
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(c.actions, Texts(component->GetInstallActions()));
    const std::string log = m_log.Text();
    // The target is searched in the letter case the script line used, not in that of the section
    // it leads to.
    for (const std::string& target : c.refused) {
        EXPECT_NE(std::string::npos,
                  log.find("CustomFactory::getActionList: GoToSection " + target
                           + " leads back to a section being read, line refused, Component=Printer, "
                             "Section=_Actions" + kCifAfterComma + "\r\n"))
            << target << "\n" << log;
    }
    if (c.refused.empty()) {
        EXPECT_EQ(std::string::npos, log.find("leads back")) << log;
    }
}

// Only a section still being read is refused as a target. Shared can be named twice in a row
// because the first reading has ended. In LongerCycle, Printer_Actions opens A and A opens B; from
// B, both a and Printer_Actions lead back to open sections, so those lines are refused and reading
// goes on with b2 and then end. A target such as _Common is tried with the component's name in
// front first, which finds [Printer_Common]. An unknown target adds nothing and keeps the
// component.
INSTANTIATE_TEST_SUITE_P(Chains, FactoryGoTo, ::testing::Values(
    GoToCase{.name = "ComponentSectionFirstThenPlain",
             .sections = "[Printer_Actions]\nFile,1\nGoToSection,_Common\nGoToSection,Shared\nFile,4\n"
                         "[Printer_Common]\nFile,2\n[_Common]\nFile,never\n[Shared]\nFile,3\n",
             .actions = {"File|1", "File|2", "File|3", "File|4"}},
    GoToCase{.name = "SameSectionTwiceInARow",
             .sections = "[Printer_Actions]\nGoToSection,Shared\nGoToSection,shared\n[Shared]\nFile,s\n",
             .actions = {"File|s", "File|s"}},
    GoToCase{.name = "BackToItself",
             .sections = "[Printer_Actions]\nFile,1\nGoToSection,_Actions\nFile,2\n",
             .actions = {"File|1", "File|2"},
             .refused = {"_Actions"}},
    GoToCase{.name = "LongerCycle",
             .sections = "[Printer_Actions]\nGoToSection,A\nFile,end\n[A]\nFile,a\nGoToSection,B\n"
                         "[B]\nFile,b\nGoToSection,a\nGoToSection,Printer_Actions\nFile,b2\n",
             .actions = {"File|a", "File|b", "File|b2", "File|end"},
             .refused = {"a", "Printer_Actions"}},
    GoToCase{.name = "MissingTargetAddsNothing",
             .sections = "[Printer_Actions]\nGoToSection,Nowhere\nFile,1\n",
             .actions = {"File|1"}}),
    [](const ::testing::TestParamInfo<GoToCase>& info) { return std::string(info.param.name); });

TEST_F(Factory, AnInvalidKeywordInsideAnExpandedSectionDropsTheComponent)
{
    EXPECT_EQ(nullptr, Make("[Printer]\n[Printer_Actions]\nGoToSection,Shared\n[Shared]\nBogus,1\n", "Printer"));
    // The message names _Actions, the section where the reading began, and not Shared, where the
    // bad line stands. Anyone searching a script for the keyword has to follow its GoToSection
    // lines.
    EXPECT_NE(std::string::npos, m_log.Text().find("Invalid action name Bogus, Component=Printer, Section=_Actions"))
        << m_log.Text();
}

// ---- the sample media -------------------------------------------------------

TEST_F(Factory, MakesEveryComponentOfTheSampleMedia)
{
    // The folder comes from the build, so this test reads the sample files themselves and not text
    // put in place by the fixture. A change to those scripts can therefore break the counts below.
    const std::string config = "Z:" + std::string(QV_INSTALL_MEDIA_DIR) + "\\install\\config";
    ASSERT_TRUE(ReadProductIni(config + "\\product.ini"));
    IniFile install;
    ASSERT_TRUE(install.Read(config + "\\Sample.cif"));
    InstallMap map;
    ASSERT_TRUE(map.Read(config + "\\install.map", config));
    CustomFactory factory(&install);
    std::vector<std::unique_ptr<InstallComponent>> made;
    // The order matters: the checks below reach the components by position, with Printers at 0,
    // Tools at 2, Help at 3 and Uninstaller at 4.
    for (const char* name : {"Printers", "Drivers", "Tools", "Help", "Uninstaller"}) {
        CifFile* script = map.GetScript(name);
        // Fatal, since the next line dereferences the pointer.
        ASSERT_NE(nullptr, script) << name;
        made.push_back(factory.Make(name, *script));
        ASSERT_NE(nullptr, made.back()) << name << "\n" << m_log.Text();
        EXPECT_EQ(name, made.back()->GetName());
    }
    // A cast to a reference throws if the component has another type, so the test fails here and
    // does not go on with a null pointer.
    auto& tools = dynamic_cast<GenericComponent&>(*made[2]);
    EXPECT_EQ((std::vector<CStdStr>{"Help"}), tools.GetSubComponents());
    EXPECT_EQ((std::vector<CStdStr>{"Printers"}), tools.GetRequires());
    const std::vector<std::string> actions = Texts(tools.GetInstallActions());
    // The line for 2000 and XP is kept on the running XP.
    ASSERT_EQ(4u, actions.size());
    // A search backwards that may start at position 0 only answers 0 exactly when the text begins
    // with this prefix.
    EXPECT_EQ(0u, actions[3].rfind("Unzip|", 0)) << actions[3];
    for (const std::string& action : actions) {
        // An unknown reference keeps its signs, so a text without any shows that each define in
        // the line was resolved.
        EXPECT_EQ(std::string::npos, action.find('$')) << action;
        EXPECT_NE(std::string::npos, action.find("\\Quorvane\\Tools")) << action;
    }
    EXPECT_EQ(1u, tools.GetUninstallActions().GetCount());
    EXPECT_FALSE(dynamic_cast<GenericComponent&>(*made[3]).GetLogFlag());
    EXPECT_EQ(1u, dynamic_cast<GenericComponent&>(*made[3]).GetInstallActions().GetCount());
    EXPECT_NE(nullptr, dynamic_cast<UninstallerComponent*>(made[4].get()));
    EXPECT_EQ(nullptr, dynamic_cast<UninstallerComponent*>(made[0].get()));
}

} // namespace
