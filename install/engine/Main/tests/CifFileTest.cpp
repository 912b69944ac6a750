// Component scripts: the platform lists of action lines and keys on each
// system, the numbered action lines, the sections a component and a
// GoToSection line reach, the requirement object and its labels, and the
// define references of every value for the component being built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DefineWorld.h"
#include "Main/CifFile.h"
#include "RunningPlatform.h"
#include "ScriptFixtures.h"
#include "base/ScriptNames.h"

namespace {

// Small component scripts are written to one path, read through CifFile and checked for what their
// action sections, single keys, requirement sections and define references give. The helper Script
// keeps the order the class needs: put the text, read the file, then read the defines, after which
// lookups return resolved values. The outcome also depends on the running system, which
// fixtures::RunOn sets outside the script object, so tests with platform lists set it first.
// Requirement labels join in once the requirement object has been evaluated.
constexpr char kScriptPath[] = "C:\\config\\Comp.cif";

// A bar separates the lines because action lines hold commas of their own.
std::string Joined(const std::vector<CStdStr>& lines)
{
    std::string joined;
    for (const CStdStr& line : lines)
        joined += (joined.empty() ? "" : "|") + line;
    return joined;
}

// The script of the text, read as the factory reads it, its defines built
// without an install script.
std::unique_ptr<CifFile> Script(const std::string& text)
{
    fixtures::Put(kScriptPath, text);
    auto script = std::make_unique<CifFile>(true);
    script->SetFileName(kScriptPath);
    // EXPECT is needed here, since gtest's fatal assertions return without a value and do not
    // compile in a function that returns one. After a failed read the test therefore runs on.
    EXPECT_TRUE(script->Read(kScriptPath));
    // DefineReplacement calls ReadDefines again on the returned script, this time with an install
    // script, so a later call must be able to take over from this one.
    script->ReadDefines(nullptr);
    return script;
}

std::string Actions(CifFile& script, const char* component, const char* suffix)
{
    std::vector<CStdStr> lines;
    // A section that does not exist also answers true, with an empty list. False is left for
    // malformed lines, and the test for those calls GetActions directly.
    EXPECT_TRUE(script.GetActions(component, suffix, lines));
    return Joined(lines);
}

// The lines include near misses that no system keeps: the lower-case [xp] and [true], and [9x].
// [NT, 98SE] is not kept anywhere either, because the two words are conditions to be met together
// and not a choice. The text after the bracket is kept as it stands, so Spaced retains its leading
// blank.
constexpr char kListedLines[] = "[Comp_Actions]\n"
                                "Plain\n"
                                "[XP]OnlyXP\n"
                                "[xp]LowerXP\n"
                                "[NT, 98SE]NtAnd98SE\n"
                                "[XP,XPSP2]XPWithSP2\n"
                                "[NT_XP]NtFamily\n"
                                "[95,98]NineFiveEight\n"
                                "[TRUE]Always\n"
                                "[true]LowerTrue\n"
                                "[2K_XP]TwoKXP\n"
                                "[98SE]Se\n"
                                "[9x]Nines\n"
                                "[ XP ] Spaced\n"
                                "[XP,]TrailingComma\n"
                                "[]EmptyList\n";

struct PlatformCase
{
    const char* name;
    int platform;
    int servicePack;
    std::string kept;
};

class ActionPlatformLists : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(ActionPlatformLists, KeepTheLinesTheSystemMeets)
{
    const auto& c = GetParam();
    // The system is set before the script is read, so the row does not depend on whether platform
    // words are gathered at reading or at the query.
    fixtures::RunOn(c.platform, c.servicePack);
    const auto script = Script(kListedLines);
    EXPECT_EQ(c.kept, Actions(*script, "Comp", ScriptNames::ActionsSuffix));
}

// 98SE also meets the word 98, whereas ME meets neither 95 nor 98. NT_XP spans NT4 to XP and 2K_XP
// starts at 2000. [XP,XPSP2] needs both words, so XP with service pack 1 meets the first and still
// loses the line.
INSTANTIATE_TEST_SUITE_P(Systems, ActionPlatformLists, ::testing::Values(
    PlatformCase{"Win95", OSInfo::WIN95, 0, "Plain|NineFiveEight|Always|EmptyList"},
    PlatformCase{"Win98", OSInfo::WIN98, 0, "Plain|NineFiveEight|Always|EmptyList"},
    PlatformCase{"Win98SE", OSInfo::WIN98SE, 0, "Plain|NineFiveEight|Always|Se|EmptyList"},
    PlatformCase{"WinME", OSInfo::WINME, 0, "Plain|Always|EmptyList"},
    PlatformCase{"NT4", OSInfo::WINNT4, 0, "Plain|NtFamily|Always|EmptyList"},
    PlatformCase{"Win2000", OSInfo::WIN2000, 0, "Plain|NtFamily|Always|TwoKXP|EmptyList"},
    PlatformCase{"XP", OSInfo::WINXP, 0, "Plain|OnlyXP|NtFamily|Always|TwoKXP| Spaced|TrailingComma|EmptyList"},
    PlatformCase{"XPServicePack1", OSInfo::WINXP, 1,
                 "Plain|OnlyXP|NtFamily|Always|TwoKXP| Spaced|TrailingComma|EmptyList"},
    PlatformCase{"XPServicePack2", OSInfo::WINXP, 2,
                 "Plain|OnlyXP|XPWithSP2|NtFamily|Always|TwoKXP| Spaced|TrailingComma|EmptyList"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ListCase
{
    const char* name;
    std::vector<CStdStr> list;
    bool passes;
};

class PlatformListWords : public ::testing::TestWithParam<ListCase> {};

// The words that hold on XP with service pack 2 and a requirement label.
TEST_P(PlatformListWords, PassOnlyWhenEachGroupMeetsATrueWord)
{
    const auto& c = GetParam();
    const std::vector<CStdStr> trueWords{"TRUE", "XP", "NT_XP", "2K_XP", "XPSP2", "HASPRINTER"};
    EXPECT_EQ(c.passes, MatchesPlatformList(c.list, trueWords));
}

// Words of one kind are a choice, and the kinds must be met together. {98, XP} passes through XP,
// and {XP, HASPRINTER} passes because each kind has a true word; {2K, HASPRINTER} fails on the
// platform and {XP, NOPRINTER} on the label. Blank words belong to no kind, so a list of blanks
// passes like an empty one. Letter case must match exactly.
INSTANTIATE_TEST_SUITE_P(Words, PlatformListWords, ::testing::Values(
    ListCase{"Empty", {}, true},
    ListCase{"Label", {"HASPRINTER"}, true},
    ListCase{"LabelInOtherCase", {"hasprinter"}, false},
    ListCase{"UnsetLabel", {"NOPRINTER"}, false},
    ListCase{"PlatformAndLabel", {"XP", "HASPRINTER"}, true},
    ListCase{"OtherPlatformAndLabel", {"2K", "HASPRINTER"}, false},
    ListCase{"PlatformAndUnsetLabel", {"XP", "NOPRINTER"}, false},
    ListCase{"EitherPlatform", {"98", "XP"}, true},
    ListCase{"EitherLabel", {"NOPRINTER", "HASPRINTER"}, true},
    ListCase{"PlatformWordInOtherCase", {"Nt_Xp"}, false},
    ListCase{"OtherServicePack", {"XPSP1"}, false},
    ListCase{"BlankWordsOnly", {"", ""}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CifActions, LabelsOfTheEvaluatedRequirementsAndDefinesJoinTheTrueWords)
{
    fixtures::RunOn(OSInfo::WINXP);
    const auto script = Script("[Defines]\nON=TRUE\nWHICH=HASPRINTER\nOFF=false\n"
                               "[Comp_ExtReq]\nA, EQ, A, , HASPRINTER\n"
                               "[Comp_Actions]\nPlain\n[HASPRINTER]Labelled\n[NOPRINTER]Unset\n"
                               "[$ON$]DefinedTrue\n[$WHICH$]DefinedLabel\n[$OFF$]DefinedOff\n");
    // No requirement has been evaluated yet, so HASPRINTER is not a true word, whether written out
    // or reached through $WHICH$. $ON$ already passes, because it resolves to TRUE.
    EXPECT_EQ("Plain|DefinedTrue", Actions(*script, "Comp", ScriptNames::ActionsSuffix));
    CifExtReq* requirements = script->GetExtReq("Comp", ScriptNames::ExtReqSuffix);
    ASSERT_NE(nullptr, requirements);
    // The evaluation is what sets the label. An action list taken before this call lacks the
    // labelled lines, so the order matters to callers.
    ASSERT_EQ(0, requirements->IsExtReqSatisfied());
    EXPECT_EQ("Plain|Labelled|DefinedTrue|DefinedLabel", Actions(*script, "Comp", ScriptNames::ActionsSuffix));
}

TEST(CifActions, StopAtTheFirstMissingNumber)
{
    // The plain lines take numbers one to three and the explicit key is five. Number four is
    // missing, so the walk ends there and Five is not reached.
    const auto script = Script("[Comp_Actions]\nOne\nTwo\nThree\nKEY#005=Five\n");
    EXPECT_EQ("One|Two|Three", Actions(*script, "Comp", ScriptNames::ActionsSuffix));
}

TEST(CifActions, ABracketWithoutItsEndFailsTheWholeSectionAndNamesTheLine)
{
    fixtures::CaseLog log;
    const auto script = Script("[Comp_Actions]\nFirst\n[XP File,COPY,a,b\nThird\n");
    // The old entry shows that a failure empties the caller's list; First, although well formed,
    // is not handed out either.
    std::vector<CStdStr> lines{"stale"};
    EXPECT_FALSE(script->GetActions("Comp", ScriptNames::ActionsSuffix, lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(std::string::npos,
              log.Text().find("CifFile::GetActions: Incorrect Action format for action #2 ; Component=Comp, "
                              "Section=_Actions, CIF=C:\\config\\Comp.cif\r\n"))
        << log.Text();
}

struct SectionCase
{
    const char* name;
    const char* suffix;
    std::string lines;
    // A line the debug log holds, or none when it must hold no GetActions line.
    std::string logLine = {};
};

class ActionSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(ActionSections, ReachTheComponentsSectionThenTheNamedOne)
{
    const auto& c = GetParam();
    fixtures::CaseLog log;
    const auto script = Script("[Comp_Actions]\nOwn\n[Shared]\nShared line\n[CompLocal]\nComponent's\n"
                               "[Local]\nAnyone's\n");
    // The suffix is first joined to the component's name and then tried alone: Local finds
    // [CompLocal] before [Local], while Shared has no [CompShared] and falls back to [Shared]. A
    // missing _Cleanup is normal for a script and stays quiet, but a missing named section is
    // logged.
    EXPECT_EQ(c.lines, Actions(*script, "Comp", c.suffix));
    if (c.logLine.empty()) {
        EXPECT_EQ(std::string::npos, log.Text().find("CifFile::GetActions")) << log.Text();
    } else {
        EXPECT_NE(std::string::npos, log.Text().find(c.logLine + "\r\n")) << log.Text();
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, ActionSections, ::testing::Values(
    SectionCase{"ComponentsOwn", "_Actions", "Own"},
    SectionCase{"MissingFixedSuffixIsQuiet", "_Cleanup", ""},
    SectionCase{"NamedSection", "Shared", "Shared line"},
    SectionCase{"ComponentsNamedSectionFirst", "Local", "Component's"},
    SectionCase{"MissingNamedSection", "Nowhere", "",
                "CifFile::GetActions: Invalid section Nowhere in Component Comp"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyedCase
{
    const char* name;
    int platform;
    const char* key;
    bool found;
    std::string value = {};
};

class PlatformValues : public ::testing::TestWithParam<KeyedCase> {};

TEST_P(PlatformValues, TakeTheFirstKeyOfTheName)
{
    const auto& c = GetParam();
    fixtures::RunOn(c.platform);
    const auto script = Script("[Defines]\nREQ=Printers\n"
                               "[Comp]\n[95]Version=1.0\n[NT]Version=2.0\n[NT_XP]Requires=$REQ$\n"
                               "[HASPRINTER]Log=FALSE\n[TRUE]Templates=T1\nPlatform=NT_XP\n[XP Name=Broken\n");
    CStdStr value;
    EXPECT_EQ(c.found, script->GetCifSection("Comp")->GetPlatformValue(c.key, value));
    // What a refused lookup leaves in the value is not part of the contract checked here.
    if (c.found) {
        EXPECT_EQ(c.value, value);
    }
}

// The first key of the name decides alone, whatever its list says. On NT4 the lookup of version
// meets [95]Version, which refuses the system, and the fitting [NT]Version after it is not tried.
// An unclosed bracket is no error here, unlike in an action line: it simply belongs to the key's
// name.
INSTANTIATE_TEST_SUITE_P(Keys, PlatformValues, ::testing::Values(
    KeyedCase{"FirstKeyMatches", OSInfo::WIN95, "Version", true, "1.0"},
    KeyedCase{"FirstKeyDecidesAgainstALaterOne", OSInfo::WINNT4, "version", false},
    KeyedCase{"ValueWithItsDefines", OSInfo::WIN2000, "REQUIRES", true, "Printers"},
    KeyedCase{"ListRefusesTheSystem", OSInfo::WIN98, "Requires", false},
    KeyedCase{"LabelsDoNotCount", OSInfo::WINXP, "Log", false},
    KeyedCase{"TrueHolds", OSInfo::WINME, "Templates", true, "T1"},
    KeyedCase{"KeyWithoutList", OSInfo::WIN98, "Platform", true, "NT_XP"},
    KeyedCase{"OpenBracketIsPartOfTheName", OSInfo::WINXP, "[XP Name", true, "Broken"},
    KeyedCase{"MissingKey", OSInfo::WINXP, "SubComponents", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplaceCase
{
    const char* name;
    std::string text;
    std::string result;
};

class DefineReplacement : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(DefineReplacement, ReplacesEachReferenceTheTableResolves)
{
    const auto& c = GetParam();
    const auto install = fixtures::InstallScript("[Comp]\nPort=LPT1:\n");
    // A is defined twice and the later value wins. Port is missing from these defines, so it has
    // to come from the install script's [Comp], which the current component set below selects.
    const auto script = Script("[Defines]\nA=alpha\nB=beta\nA=last\nBOTH=$A$+$B$\n[Comp]\nKey=" + c.text + "\n");
    script->ReadDefines(install.get());
    script->SetCurrentComponent("Comp");
    CStdStr value;
    ASSERT_TRUE(script->GetCifSection("Comp")->GetValue("Key", value));
    EXPECT_EQ(c.result, value);
}

// The scan runs from the left and uses up both signs of a resolved reference: in $A$B$ the first
// two signs enclose A, and B$ remains as text. An unknown name stays whole, signs included, and
// the scan still resolves what follows.
INSTANTIATE_TEST_SUITE_P(Texts, DefineReplacement, ::testing::Values(
    ReplaceCase{"TwoReferences", "$A$x$B$", "lastxbeta"},
    ReplaceCase{"AdjacentReferences", "$A$$B$", "lastbeta"},
    ReplaceCase{"ClosingSignOpensNothing", "$A$B$", "lastB$"},
    ReplaceCase{"RepeatedReference", "$B$/$B$", "beta/beta"},
    ReplaceCase{"DefineOfDefines", "[$BOTH$]", "[last+beta]"},
    ReplaceCase{"UnknownReferenceStays", "$NOPE$ and $A$", "$NOPE$ and last"},
    ReplaceCase{"ValueOfTheInstanceSection", "$Port$", "LPT1:"},
    ReplaceCase{"UnpairedSignStays", "\\\\host\\C$\\share", "\\\\host\\C$\\share"},
    ReplaceCase{"CaseOfTheName", "$b$", "beta"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CifValues, StayAsWrittenUntilTheDefinesAreRead)
{
    fixtures::Put(kScriptPath, "[Defines]\nA=alpha\n[Comp]\nKey=$A$\n");
    CifFile script(true);
    ASSERT_TRUE(script.Read(kScriptPath));
    EXPECT_FALSE(script.AreDefinesRead());
    CStdStr value;
    ASSERT_TRUE(script.GetCifSection("Comp")->GetValue("Key", value));
    EXPECT_EQ("$A$", value);
    script.ReadDefines(nullptr);
    EXPECT_TRUE(script.AreDefinesRead());
    ASSERT_TRUE(script.GetCifSection("Comp")->GetValue("Key", value));
    EXPECT_EQ("alpha", value);
}

// However the install script names it, a printer's component reaches the
// sections of [Printer] and resolves its defines as the named instance.
TEST(CifComponents, EachNameOfAnInstanceResolvesItsOwnDefines)
{
    fixtures::MakeDefineWorld();
    const auto install = fixtures::InstallScript("[Printer]\nInstallDir=C:\\P\\\n[Install]\nInstallDir=C:\\I\n");
    fixtures::Put(kScriptPath,
                  "[Printer]\nVersion=$CURRENT_COMP$\n[Printer_Actions]\nLog,$CURRENT_COMP$,$INSTALL_DIR$\n");
    CifFile script(true);
    ASSERT_TRUE(script.Read(kScriptPath));
    script.ReadDefines(install.get());
    // Other#Hall has no section in the install script, so its folder comes from [Install]. The
    // three Printer names share the folder of [Printer], and the closing backslash is dropped from
    // the result.
    struct
    {
        const char* component;
        std::string instance;
        std::string folder;
    } const names[] = {{"Drivers.Printer#Office", "Office", "C:\\P"},
                       {"Printer#Office", "Office", "C:\\P"},
                       {"Printer", "Printer", "C:\\P"},
                       {"Other#Hall", "Hall", "C:\\I"}};
    for (const auto& name : names) {
        // One script object serves all the names, so this must be set before each lookup;
        // otherwise $CURRENT_COMP$ would still resolve to the previous instance.
        script.SetCurrentComponent(name.component);
        CStdStr value;
        ASSERT_TRUE(script.GetCifSection("Printer")->GetValue("Version", value));
        EXPECT_EQ(name.instance, value) << name.component;
        EXPECT_EQ("Log," + name.instance + "," + name.folder, Actions(script, "Printer", ScriptNames::ActionsSuffix))
            << name.component;
        EXPECT_TRUE(script.GetInstallDir(name.component, value));
        EXPECT_EQ(name.folder, value) << name.component;
    }
}

TEST(CifRequirements, AreBuiltOnceWithTheirDefinesAndNoneForAnEmptySection)
{
    const auto script =
        Script("[Defines]\nA=alpha\n[Comp_ExtReq]\n$A$, EQ, alpha, Alpha missing, SEEN\n[Empty_ExtReq]\n");
    CifExtReq* first = script->GetExtReq("Comp", ScriptNames::ExtReqSuffix);
    ASSERT_NE(nullptr, first);
    // The same pointer for another letter case shows that the script keeps the object, and with it
    // the labels an evaluation gathers.
    EXPECT_EQ(first, script->GetExtReq("comp", ScriptNames::ExtReqSuffix));
    ASSERT_TRUE(first->isValid());
    EXPECT_EQ(0, first->IsExtReqSatisfied());
    std::vector<CStdStr> labels;
    EXPECT_TRUE(first->GetLabels(labels));
    EXPECT_EQ("SEEN", Joined(labels));
    // An empty section and a missing one both give null, so callers have to test the pointer
    // before asking for validity.
    EXPECT_EQ(nullptr, script->GetExtReq("Empty", ScriptNames::ExtReqSuffix));
    EXPECT_EQ(nullptr, script->GetExtReq("Missing", ScriptNames::ExtReqSuffix));
}

} // namespace
