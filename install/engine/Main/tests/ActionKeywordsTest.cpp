// The keyword table, the makers registered for its classes, and the reboot
// action, the one class the engine has so far.
#include <gtest/gtest.h>

#include "Main/ActionKeywords.h"
#include "Main/RebootAlertAction.h"
#include "RecordingAction.h"
#include "ScriptFixtures.h"
#include "base/FileOp.h"

namespace {

// The keywords in the order they are tried, the class each makes, and
// whether that class exists yet: a row says "not yet" until the class
// itself is built and registers its maker, when the row names what it makes.
struct KeywordCase
{
    const char* keyword;
    // Null for the keyword that includes a section and so makes no action.
    const char* className;
    // Tells by the dynamic type whether a made action is of the named class; null as long as no
    // maker may be registered.
    bool (*isMadeClass)(const Action& action);
};

bool IsRebootAlertAction(const Action& action) { return dynamic_cast<const RebootAlertAction*>(&action) != nullptr; }
constexpr bool (*kNotYet)(const Action&) = nullptr;

// Compared with the engine's table index by index, so a keyword added or moved there needs the
// same change at the same place here.
const KeywordCase kKeywords[] = {
    {"File", "FileAction", kNotYet},
    {"EnvVariable", "EnvVariableAction", kNotYet},
    {"GoToSection", nullptr, kNotYet},
    {"IniFile", "IniFileAction", kNotYet},
    {"Monitor", "MonitorAction", kNotYet},
    {"MsiPackage", "MsiPackageInstallAction", kNotYet},
    {"Reboot", "RebootAlertAction", IsRebootAlertAction},
    {"RegisterFont", "RegisterFontsAction", kNotYet},
    {"RegistryEntry", "RegistryAction", kNotYet},
    {"RunProgram", "RunProgramAction", kNotYet},
    {"RunLibFunction", "RunLibAction", kNotYet},
    {"Scan", "ScanAction", kNotYet},
    {"Shortcut", "ShortcutAction", kNotYet},
    {"Service", "ServiceAction", kNotYet},
    {"TextFile", "TextFileAction", kNotYet},
    {"Unzip", "UnzipAction", kNotYet},
    {"CopyInf", "CopyInfAction", kNotYet},
    {"Port", "PortAction", kNotYet},
    {"PostMessage", "PostMessageAction", kNotYet},
    {"BidiUnst", "BidiUnstAction", kNotYet},
    {"Wait", "WaitAction", kNotYet},
    {"WindowsMessage", "WindowsMessageAction", kNotYet},
};

TEST(ActionKeywordTable, MapsEveryKeywordInOrderToItsClass)
{
    const auto& table = GetActionKeywords();
    // Must end the case on a mismatch, because the loop reads both tables with one index and would
    // run past the end of a shorter one.
    ASSERT_EQ(std::size(kKeywords), std::size(table));
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        const KeywordCase& c = kKeywords[i];
        SCOPED_TRACE(c.keyword);
        EXPECT_STREQ(c.keyword, table[i].keyword);
        if (c.className == nullptr) {
            EXPECT_EQ(nullptr, table[i].className);
            EXPECT_TRUE(IsSectionInclude(table[i]));
            // An include row has no class, so there is no maker to ask for.
            continue;
        }
        EXPECT_STREQ(c.className, table[i].className);
        EXPECT_FALSE(IsSectionInclude(table[i]));
        const ActionMaker maker = GetActionMaker(table[i]);
        // Holds in both directions: a maker registered while the row still says kNotYet fails, and
        // so does a row that names a class without a maker. Ending the case here also means that
        // isMadeClass is not null where it is called below.
        ASSERT_EQ(c.isMadeClass != nullptr, static_cast<bool>(maker));
        if (maker) {
            const std::unique_ptr<Action> action = maker({"any", "words"});
            ASSERT_NE(nullptr, action);
            EXPECT_TRUE(c.isMadeClass(*action));
        }
    }
}

struct FindCase
{
    const char* word;
    // The keyword as the table spells it, or null when the word must find nothing.
    const char* found;
};

class ActionKeywordFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(ActionKeywordFind, IgnoresLetterCaseOnly)
{
    const ActionKeyword* entry = FindActionKeyword(GetParam().word);
    if (GetParam().found == nullptr)
        EXPECT_EQ(nullptr, entry);
    else
        EXPECT_STREQ(GetParam().found, entry ? entry->keyword : "(none)");
}

// Only whole words match: one letter more, one letter less or a leading blank finds nothing, so a
// caller has to trim the word first.
INSTANTIATE_TEST_SUITE_P(Cases, ActionKeywordFind,
                         ::testing::Values(FindCase{"file", "File"}, FindCase{"WINDOWSMESSAGE", "WindowsMessage"},
                                           FindCase{"gotosection", "GoToSection"}, FindCase{"Files", nullptr},
                                           FindCase{"Fil", nullptr}, FindCase{" File", nullptr},
                                           FindCase{"", nullptr}));

TEST(ActionKeywordRegistration, TestMakersComeAndGoWithTheCase)
{
    std::vector<std::string> journal;
    const ActionKeyword& file = *FindActionKeyword("File");
    // The case needs a keyword without a maker of its own. Once File gets one, this fails and
    // another keyword has to take its place here.
    ASSERT_FALSE(GetActionMaker(file));

    // Registered in lower case and then found through the table's entry, so registering ignores
    // letter case as the search does. The maker holds the journal by reference, so it must not be
    // called once this case's locals are gone.
    ASSERT_TRUE(RegisterActionMaker("file", [&journal](std::vector<CStdStr> words) {
        return std::make_unique<RecordingAction>("file", ActionBehaviour{}, journal, std::move(words));
    }));
    // The empty word in the middle has to arrive as well, since an action reads its words by their
    // position.
    const std::unique_ptr<Action> made = GetActionMaker(file)({"Copy", "", "a.dll"});
    const auto* recording = dynamic_cast<const RecordingAction*>(made.get());
    ASSERT_NE(nullptr, recording);
    EXPECT_EQ((std::vector<CStdStr>{"Copy", "", "a.dll"}), recording->Words());

    // No maker for what is no keyword, nor for the keyword that makes none.
    EXPECT_FALSE(RegisterActionMaker("Files", [](std::vector<CStdStr>) { return nullptr; }));
    EXPECT_FALSE(RegisterActionMaker("GoToSection", [](std::vector<CStdStr>) { return nullptr; }));

    // Takes away only what was registered on top: File has no maker again, while Reboot keeps the
    // one its class registered.
    ResetActionMakers();
    EXPECT_FALSE(GetActionMaker(file));
    EXPECT_TRUE(GetActionMaker(*FindActionKeyword("Reboot")));
}

TEST(RebootAlertAction, SetsTheRebootFlagAndIsTheSameAsAnyReboot)
{
    fixtures::CaseLog log;
    std::vector<std::string> journal;
    const ActionMaker reboot = GetActionMaker(*FindActionKeyword("Reboot"));
    const std::unique_ptr<Action> first = reboot({"ignored"});
    const std::unique_ptr<Action> second = reboot({});
    // The key "*" makes a recording action the same as anything, so the false answer below can
    // only come from the reboot action's own comparison.
    const RecordingAction other("other", ActionBehaviour{.key = "*"}, journal);
    // The flag is shared by the whole process; were it set already, the check after Perform would
    // prove nothing.
    ASSERT_FALSE(FileOp::IsRebootRequired());

    EXPECT_TRUE(first->Perform());

    EXPECT_TRUE(FileOp::IsRebootRequired());
    EXPECT_NE(std::string::npos,
              log.Text().find("! Reboot Required: Forced reboot by component install - Reboot action. Inside "
                              "RebootAlertAction::Perform.\r\n"));
    // One was made with a word and the other with none, so the words play no part in the
    // comparison.
    EXPECT_TRUE(first->IsSameAs(*second));
    EXPECT_FALSE(first->IsSameAs(other));
    EXPECT_FALSE(first->MustWait());
    EXPECT_FALSE(first->IsPending());
}

} // namespace
