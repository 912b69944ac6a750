// Script components as the factory makes them and the engine's flows use
// them: their settings in constructor order, their children, their merged
// and run action sets and their record in the uninstall log.
#include <gtest/gtest.h>

#include <functional>

#include "Main/GenericComponent.h"
#include "Main/UninstallerComponent.h"
#include "RecordingAction.h"
#include "base/UninstallLogNames.h"

namespace {

using MakeComponent = std::function<std::unique_ptr<GenericComponent>(
    const CStdStr&, const CStdStr&, const CStdStr&, const CStdStr&, bool, std::vector<CStdStr>,
    std::vector<CStdStr>, std::vector<CStdStr>, std::vector<CStdStr>, std::vector<CStdStr>)>;

// Gives the constructors of both component types one signature, so a single test body can check
// either. The lists arrive by value and are moved on, and the result converts to a pointer to
// GenericComponent.
template <typename Component>
MakeComponent Maker()
{
    return [](const CStdStr& name, const CStdStr& version, const CStdStr& source, const CStdStr& installDir,
              bool common, std::vector<CStdStr> requires_, std::vector<CStdStr> platform,
              std::vector<CStdStr> subComponents, std::vector<CStdStr> groupComponents,
              std::vector<CStdStr> templates) {
        return std::make_unique<Component>(name, version, source, installDir, common, std::move(requires_),
                                           std::move(platform), std::move(subComponents),
                                           std::move(groupComponents), std::move(templates));
    };
}

// The type text doubles as the suffix of the test's name, and isUninstaller says whether the made
// object must also be an UninstallerComponent.
struct ConstructionCase
{
    const char* type;
    MakeComponent make;
    bool isUninstaller;
};

class ComponentConstruction : public ::testing::TestWithParam<ConstructionCase> {};

// Every argument differs from the others, so a swap shows.
TEST_P(ComponentConstruction, KeepsEachArgumentInItsPlace)
{
    const ConstructionCase& c = GetParam();
    // The required names and the platforms are deliberately not in alphabetical order, so a
    // component that sorted its lists would fail as well as one that swapped them.
    const std::unique_ptr<GenericComponent> component =
        c.make("Office", "10.3", "C:\\Media\\Office", "C:\\Program Files\\Hallvik", true, {"Fonts", "Core"},
               {"XP", "2K"}, {"Sub1"}, {"Group1", "Group2"}, {"Template1"});

    // Checks both directions: the plain component must not be an uninstaller, and the other must
    // be one.
    EXPECT_EQ(c.isUninstaller, dynamic_cast<UninstallerComponent*>(component.get()) != nullptr);
    EXPECT_EQ("Office", component->GetName());
    EXPECT_EQ("10.3", component->GetVersion());
    EXPECT_EQ("C:\\Media\\Office", component->GetSourceLocation());
    // The text of a component is its source location, so one argument answers both getters.
    EXPECT_EQ("C:\\Media\\Office", component->GetText());
    EXPECT_EQ("C:\\Program Files\\Hallvik", component->GetInstallDir());
    EXPECT_TRUE(component->IsOemCommon());
    EXPECT_EQ((std::vector<CStdStr>{"Fonts", "Core"}), component->GetRequires());
    EXPECT_EQ((std::vector<CStdStr>{"XP", "2K"}), component->GetPlatform());
    EXPECT_EQ((std::vector<CStdStr>{"Sub1"}), component->GetSubComponents());
    EXPECT_EQ((std::vector<CStdStr>{"Group1", "Group2"}), component->GetGroupComponents());
    EXPECT_EQ((std::vector<CStdStr>{"Template1"}), component->GetTemplates());
    EXPECT_TRUE(component->IsReady());
    EXPECT_EQ(0, component->GetInstallStepCount());
    for (ActionSet* set : {&component->GetInstallActions(), &component->GetUninstallActions(),
                           &component->GetCleanupActions(), &component->GetPreInstallActions(),
                           &component->GetPostInstallActions()})
        EXPECT_EQ(0u, set->GetCount());
    // What the factory sets afterwards starts as a fresh component has it.
    EXPECT_TRUE(component->GetLogFlag());
    EXPECT_FALSE(component->IsPlaceHolder());
    EXPECT_FALSE(component->IsParentOnly());
    EXPECT_TRUE(component->GetScriptName().empty());
}

INSTANTIATE_TEST_SUITE_P(Types, ComponentConstruction,
                         ::testing::Values(ConstructionCase{"GenericComponent", Maker<GenericComponent>(), false},
                                           ConstructionCase{"UninstallerComponent", Maker<UninstallerComponent>(),
                                                            true}),
                         [](const ::testing::TestParamInfo<ConstructionCase>& info) {
                             // The name becomes part of the test's name, where gtest allows only
                             // letters, digits and underscores.
                             return std::string(info.param.type);
                         });

// Makes a small component whose install folder follows from its name: "Fonts" gets
// C:\Hallvik\Fonts. Version and source stay empty because the tree's tests don't look at them.
std::unique_ptr<GenericComponent> Component(const CStdStr& name, std::vector<CStdStr> requires_ = {})
{
    return std::make_unique<GenericComponent>(name, "", "", "C:\\Hallvik\\" + name, false, std::move(requires_),
                                              std::vector<CStdStr>{}, std::vector<CStdStr>{},
                                              std::vector<CStdStr>{}, std::vector<CStdStr>{});
}

// A parent with a script child and the child's own child.
class ComponentTree : public ::testing::Test
{
protected:
    // Builds Printers > Fonts > Glyphs. The raw pointers are taken before the moves, since child
    // and grandChild are empty once Add has been given them.
    ComponentTree()
    {
        auto child = Component("Fonts", {"Core"});
        auto grandChild = Component("Glyphs");
        m_child = child.get();
        m_grandChild = grandChild.get();
        child->Add(std::move(grandChild));
        m_parent->Add(std::move(child));
    }

    // Adds an action that writes its name and its component's to m_journal when it runs, as in
    // "pre@Printers". The behaviour's fields set what a case needs, such as its steps or its key.
    void Put(ActionSet& set, const std::string& name, ActionBehaviour behaviour = {})
    {
        set.Add(std::make_unique<RecordingAction>(name, behaviour, m_journal));
    }

    // Declared before m_parent, so it is destroyed after the tree whose actions write to it.
    std::vector<std::string> m_journal;
    std::unique_ptr<GenericComponent> m_parent = Component("Printers", {"Core", "Spooler"});
    // Both pointers only observe: the tree under m_parent owns the components, so they hold as
    // long as it does.
    GenericComponent* m_child;
    GenericComponent* m_grandChild;
};

TEST_F(ComponentTree, FindsChildrenDepthFirstIgnoringCase)
{
    struct FindCase
    {
        const char* name;
        bool recursive;
        InstallComponent* found;
    };
    // Glyphs sits two levels down, so only the recursive search reaches it. Printers is the
    // component that searches, and it doesn't find itself.
    const FindCase cases[] = {
        {"fonts", false, m_child},  {"GLYPHS", false, nullptr}, {"glyphs", true, m_grandChild},
        {"Printers", true, nullptr}, {"Other", true, nullptr},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(c.found, m_parent->FindChild(c.name, c.recursive)) << c.name << " " << c.recursive;
}

TEST_F(ComponentTree, PassesTheTransferToEveryChild)
{
    GuiEngineTransfer transfer;
    m_parent->SetContext(&transfer);
    EXPECT_EQ(&transfer, m_parent->GetContext());
    EXPECT_EQ(&transfer, m_child->GetContext());
    EXPECT_EQ(&transfer, m_grandChild->GetContext());
}

TEST_F(ComponentTree, CollectsTheRequiredNamesOfTheTree)
{
    CStdStringList names;
    m_parent->CollectNames(names);
    // Core is required by Printers and again by Fonts, yet it is collected once. The names of the
    // components themselves are not in the list.
    EXPECT_EQ((std::vector<CStdStr>{"Core", "Spooler"}), std::vector<CStdStr>(names.begin(), names.end()));
}

TEST_F(ComponentTree, InstallStepsAddUpOverSetsAndChildren)
{
    // Each count is a different power of two, so a wrong sum tells which set was missed or added:
    // the right total is 111, and counting the uninstall steps as well would give 127.
    Put(m_parent->GetInstallActions(), "i", {.steps = 1});
    Put(m_parent->GetPreInstallActions(), "p", {.steps = 2});
    Put(m_parent->GetPostInstallActions(), "q", {.steps = 4});
    Put(m_parent->GetCleanupActions(), "c", {.steps = 8});
    // Uninstall steps are not an install's.
    Put(m_parent->GetUninstallActions(), "u", {.steps = 16});
    Put(m_child->GetInstallActions(), "ci", {.steps = 32});
    Put(m_grandChild->GetPostInstallActions(), "gq", {.steps = 64});

    EXPECT_EQ(1 + 2 + 4 + 8 + 32 + 64, m_parent->GetInstallStepCount());
}

TEST_F(ComponentTree, GatheringDropsWhatAnEarlierComponentHas)
{
    auto other = Component("Tools");
    // The key decides whether two actions are the same, while the name shows which of them was
    // kept. That is why equal keys carry different names here.
    Put(other->GetPreInstallActions(), "toolsStop", {.key = "stop"});
    Put(m_parent->GetPreInstallActions(), "stop", {.key = "stop"});
    Put(m_parent->GetPreInstallActions(), "scan", {.key = "scan"});
    Put(m_parent->GetPostInstallActions(), "start", {.key = "start"});
    Put(m_child->GetPreInstallActions(), "childScan", {.key = "scan"});
    Put(m_child->GetPreInstallActions(), "fonts", {.key = "fonts"});
    Put(m_grandChild->GetPostInstallActions(), "childStart", {.key = "start"});
    Put(m_grandChild->GetPostInstallActions(), "glyphs", {.key = "glyphs"});
    ActionSet pre;
    ActionSet post;

    // The order of the two calls decides who keeps a shared action. Tools comes first and keeps
    // "stop", so the one of Printers is dropped. Within the tree the parent goes first: its "scan"
    // stays and the childScan of Fonts goes.
    other->GatherActionSets(pre, post);
    m_parent->GatherActionSets(pre, post);

    EXPECT_EQ("toolsStop scan fonts", ActionNamesOf(pre));
    EXPECT_EQ("start glyphs", ActionNamesOf(post));
    // Gathering also takes the dropped actions out of the components' own sets, not just out of
    // the merged ones. Printers had stop and scan and is left with scan.
    EXPECT_EQ("scan", ActionNamesOf(m_parent->GetPreInstallActions()));
    EXPECT_EQ("fonts", ActionNamesOf(m_child->GetPreInstallActions()));
    EXPECT_EQ("glyphs", ActionNamesOf(m_grandChild->GetPostInstallActions()));

    // The uninstall runs the same sets that were just gathered, parent before child. Dropped
    // actions are gone from the journal too, so shared work isn't repeated by a later component.
    m_parent->RunPreUninstallActions();
    m_parent->RunPostUninstallActions();
    EXPECT_EQ("scan@Printers fonts@Fonts start@Printers glyphs@Glyphs", Joined(m_journal));
}

TEST_F(ComponentTree, RecordsItselfAndItsChildrenUnderTheCurrentComponent)
{
    // Only Fonts gets a script name, so the log must show it for Fonts and an empty text for
    // Printers.
    m_child->SetScriptName("Drivers.Fonts#Fonts");
    Put(m_parent->GetPreInstallActions(), "pre");
    Put(m_grandChild->GetPreInstallActions(), "glyphsPre");
    UninstallLog& log = GetUninstallLog();
    // Has to come before the logging, because the tree is recorded beneath whichever component is
    // current.
    log.SetCurrentComponent(UninstallLogNames::InstallList);

    m_parent->LogComponentInstall();

    std::vector<CStdStr> children;
    log.GetChildren(UninstallLogNames::InstallList, children, true);
    EXPECT_EQ((std::vector<CStdStr>{"Printers"}), children);
    // The vector is reused, so it is emptied to keep one level's names out of the next comparison.
    children.clear();
    log.GetChildren("Printers", children, true);
    EXPECT_EQ((std::vector<CStdStr>{"Fonts"}), children);
    children.clear();
    log.GetChildren("Fonts", children, true);
    EXPECT_EQ((std::vector<CStdStr>{"Glyphs"}), children);
    EXPECT_EQ("C:\\Hallvik\\Printers", log.GetProperty("Printers", UninstallLogNames::BaseDir));
    EXPECT_EQ("Drivers.Fonts#Fonts", log.GetProperty("Fonts", UninstallLogNames::TemplateMold));
    EXPECT_EQ("", log.GetProperty("Printers", UninstallLogNames::TemplateMold));
    std::vector<CStdStr> requiredBy;
    // Looks the requirement up from the other side: both components that name Core are listed, the
    // parent first.
    log.GetRequiredBy("Core", requiredBy);
    EXPECT_EQ((std::vector<CStdStr>{"Printers", "Fonts"}), requiredBy);
    // The test calls no Run method, so these entries come from LogComponentInstall, which reaches
    // the pre-install actions down to the grandchild.
    EXPECT_EQ("pre@Printers glyphsPre@Glyphs", Joined(m_journal));
}

TEST_F(ComponentTree, RunsEachSetOnceAndThawsAFrozenOne)
{
    Put(m_parent->GetCleanupActions(), "clean");
    Put(m_child->GetCleanupActions(), "childClean");
    Put(m_parent->GetPostInstallActions(), "wait", {.waits = 1});
    Put(m_parent->GetPostInstallActions(), "after");
    Put(m_child->GetPostInstallActions(), "failing", {.ok = false, .pending = true});

    EXPECT_TRUE(m_parent->RunCleanupActions());
    // The second call still reports success but adds nothing to the journal.
    EXPECT_TRUE(m_parent->RunCleanupActions());
    // In the first call "wait" freezes the parent's set before "after", while the child's set runs
    // and fails. The second call thaws the parent's set, which runs "wait" again and then "after".
    // The third finds nothing left to do, and the failed set is not tried again.
    m_parent->RunPostInstallActions();
    m_parent->RunPostInstallActions();
    m_parent->RunPostInstallActions();

    EXPECT_EQ("clean@Printers childClean@Fonts wait@Printers failing@Fonts wait@Printers after@Printers",
              Joined(m_journal));
    EXPECT_EQ(ActionSet::STATE_DONE, m_parent->GetPostInstallActions().GetState());
    // Each set keeps its own state: the child's failure doesn't stop the parent's set from ending
    // as done.
    EXPECT_EQ(ActionSet::STATE_FAILED, m_child->GetPostInstallActions().GetState());
}

TEST_F(ComponentTree, ParentOnlyRunsNoneOfItsOwnUninstallSets)
{
    Put(m_parent->GetPreInstallActions(), "pre");
    Put(m_parent->GetPostInstallActions(), "post");
    Put(m_child->GetPreInstallActions(), "childPre");
    Put(m_child->GetPostInstallActions(), "childPost");
    // The flag silences only the two sets of Printers itself; the children are still visited and
    // run theirs.
    m_parent->SetParentOnly(true);

    m_parent->RunPreUninstallActions();
    m_parent->RunPostUninstallActions();

    EXPECT_EQ("childPre@Fonts childPost@Fonts", Joined(m_journal));
}

} // namespace
