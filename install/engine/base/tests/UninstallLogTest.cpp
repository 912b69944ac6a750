// The uninstall log as the install and uninstall flows use it: where each
// kind of item goes for an edition, shared components, the walks of the
// component tree (also over a log whose lists name each other), removal of
// components, loading with the older logs converted in, and saving so that
// another process reads the same tree and never half a log.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FileFixtures.h"
#include "UninstallLogText.h"
#include "base/FileOp.h"
#include "base/UninstallLog.h"
#include "platform/registry/WinReg.h"
#include "testing/ChildProcess.h"
#include "testing/MachineFolder.h"

namespace {

using fixtures::Exists;
using fixtures::Put;
using fixtures::Slurp;

const char kSystemDir[] = "C:\\Windows\\System32";
const char kLogFile[] = "C:\\Windows\\System32\\HlvFiles.ulf";
const char kOlderLogFile[] = "C:\\Windows\\System32\\HlvFiles.usr";

// Gives each test its own machine environment with the log's folder in place and a debug log to
// look messages up in. The log objects are made by the tests themselves, mostly empty and then
// filled by calls or from text.
class UninstallLogCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        // Tests put log files straight into this folder and save into it, so it has to exist
        // before the test body runs.
        ASSERT_TRUE(FileOp::MakePath(PathObject(CStdStr(kLogFile))));
        m_debug = std::make_unique<fixtures::CaseLog>();
    }

    // A log read from the text, as the installers wrote it.
    static void Fill(UninstallLog& log, const std::string& text)
    {
        Put("C:\\fixture.ini", text);
        ASSERT_TRUE(log.Read("C:\\fixture.ini"));
    }

    // Held by pointer so that it is made in SetUp, after the environment is set, and not together
    // with the fixture.
    std::unique_ptr<fixtures::CaseLog> m_debug;
};

// ---- items -------------------------------------------------------------------

struct ItemCase {
    const char* name;
    const char* edition;
    bool shared;            // the component is edition-independent
    int type;
    const char* section;    // where the item lands; empty: nowhere
    const char* value;
};

class UninstallLogItem : public UninstallLogCase, public ::testing::WithParamInterface<ItemCase> {};

// A section is named after the component, the suffix of the item's kind and, unless the component
// is shared, a comma and the edition. Type 1 for Drivers in edition A therefore lands in
// Drivers_Files,A, and for a shared component in Drivers_Files.
TEST_P(UninstallLogItem, LandsInTheSectionOfItsKindAndEditionWithItsValue)
{
    const ItemCase& c = GetParam();
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetEdition(c.edition);
    if (c.shared) {
        ASSERT_TRUE(log.AddComponent("Drivers", "Install", true));
    }
    // Taken after the component was added, because a shared one has already written its own
    // entries; a refused item must add nothing to these.
    const std::string before = LogText(log);
    // AddItem below gets an empty component name, which stands for the current component set here.
    log.SetCurrentComponent("Drivers");

    EXPECT_EQ(*c.section != '\0', log.AddItem(c.type, "", "C:\\Hallvik\\a.dll"));
    if (*c.section == '\0') {
        EXPECT_EQ(before, LogText(log));
        return;
    }
    EXPECT_EQ(c.section, log.getSection(c.type, "Drivers"));
    EXPECT_EQ(c.value, log.GetValue(c.section, "C:\\Hallvik\\a.dll"));
    // The item was added in mixed case and is found in capitals: items are compared without regard
    // to letter case.
    EXPECT_TRUE(log.HasItem(c.type, "Drivers", "C:\\HALLVIK\\A.DLL"));
}

// Types 1 and 2, 3 and 4, and 5 and 6 share a section in pairs, where the value 1 or 2 tells the
// two kinds apart. Type 0 has no suffix because it goes into the component's own list of children.
INSTANTIATE_TEST_SUITE_P(Kinds, UninstallLogItem, ::testing::Values(
    ItemCase{.name = "File", .edition = "", .shared = false, .type = 1, .section = "Drivers_Files", .value = "1"},
    ItemCase{.name = "FileOfEdition", .edition = "OEM_HostCD", .shared = false, .type = 1,
             .section = "Drivers_Files,OEM_HostCD", .value = "1"},
    ItemCase{.name = "SharedFileHasNoEdition", .edition = "OEM_HostCD", .shared = true, .type = 1,
             .section = "Drivers_Files", .value = "1"},
    ItemCase{.name = "Directory", .edition = "A", .shared = false, .type = 2, .section = "Drivers_Files,A", .value = "2"},
    ItemCase{.name = "RegistryValue", .edition = "A", .shared = false, .type = 3, .section = "Drivers_Reg,A", .value = "1"},
    ItemCase{.name = "RegistryKey", .edition = "A", .shared = false, .type = 4, .section = "Drivers_Reg,A", .value = "2"},
    ItemCase{.name = "StartEntry", .edition = "A", .shared = false, .type = 5, .section = "Drivers_Start,A", .value = "1"},
    ItemCase{.name = "StartFolder", .edition = "A", .shared = false, .type = 6, .section = "Drivers_Start,A", .value = "2"},
    ItemCase{.name = "Property", .edition = "A", .shared = false, .type = 7, .section = "Drivers_Special,A", .value = ""},
    ItemCase{.name = "Service", .edition = "A", .shared = false, .type = 8, .section = "Drivers_Service,A", .value = "1"},
    ItemCase{.name = "Child", .edition = "A", .shared = false, .type = 0, .section = "Drivers,A", .value = ""},
    ItemCase{.name = "TypeNine", .edition = "A", .shared = false, .type = 9, .section = "", .value = ""},
    ItemCase{.name = "NegativeType", .edition = "A", .shared = true, .type = -1, .section = "", .value = ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UninstallLogCase, FilesAndDirectoriesShareASectionAndComeApartWhenRead)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\d\\a.dll"));
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_DIRECTORY, "Drivers", "C:\\d"));
    EXPECT_EQ("[Drivers_Files]\nC:\\d\\a.dll=1\nC:\\d=2\n", LogText(log));

    // Both reads go to the same section, so each list may hold only the entry whose value fits the
    // asked type.
    for (const auto& [type, expected] : {std::pair{UninstallLog::ITEM_FILE, "C:\\d\\a.dll"},
                                         std::pair{UninstallLog::ITEM_DIRECTORY, "C:\\d"}}) {
        CStdStringList items;
        log.GetItems(type, "Drivers", items);
        EXPECT_EQ(std::vector<CStdStr>{expected}, std::vector<CStdStr>(items.begin(), items.end())) << type;
    }
    // An entry added again keeps its place and takes the new value.
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\d"));
    EXPECT_EQ("[Drivers_Files]\nC:\\d\\a.dll=1\nC:\\d=1\n", LogText(log));
}

TEST_F(UninstallLogCase, AnInvalidItemTypeIsLoggedAndChangesNothing)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    // Adding, removing and looking up all refuse a type that has no section; the empty text
    // afterwards shows that no section was made on the way.
    EXPECT_FALSE(log.AddItem(9, "Drivers", "x"));
    EXPECT_FALSE(log.RemoveItem(9, "Drivers", "x"));
    EXPECT_FALSE(log.HasItem(9, "Drivers", "x"));
    EXPECT_EQ("", LogText(log));
    EXPECT_NE(std::string::npos, m_debug->Text().find("UninstallLog::getSection: invalid item type 9\r\n"));
}

TEST_F(UninstallLogCase, RemovingTheLastEntryRemovesTheSection)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetEdition("A");
    // Removing from a section that does not exist is reported as false and is no reason to create
    // it.
    EXPECT_FALSE(log.RemoveItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\a"));
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\a"));
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\b"));
    EXPECT_TRUE(log.RemoveItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\A"));
    EXPECT_EQ("[Drivers_Files,A]\nC:\\b=1\n", LogText(log));
    EXPECT_TRUE(log.RemoveItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\b"));
    // The heading goes with its last entry, so an emptied section leaves no trace in the text.
    EXPECT_EQ("", LogText(log));
    EXPECT_FALSE(log.HasItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\b"));
}

// ---- properties --------------------------------------------------------------

struct ListCase {
    const char* before;
    bool add;           // else remove
    const char* name;
    const char* after;
};

class UninstallLogListProperty : public UninstallLogCase, public ::testing::WithParamInterface<ListCase> {};

TEST_P(UninstallLogListProperty, ChangesTheListOnlyWhereTheNameIsNewOrPresent)
{
    const ListCase& c = GetParam();
    UninstallLog log(UninstallLog::MODE_EMPTY);
    // An empty start value is not stored, so those cases begin with a property that does not exist
    // at all.
    if (*c.before)
        log.SetProperty("Tools", "RequiredBy", c.before);
    if (c.add)
        log.AddRequiredBy("Tools", c.name);
    else
        log.RemoveFromListProperty("Tools", "RequiredBy", c.name);
    EXPECT_EQ(c.after, log.GetProperty("Tools", "RequiredBy"));
    // One comparison serves both directions: after an add the name must be in the list, after a
    // removal it must be gone, even where the call had nothing to change.
    EXPECT_EQ(c.add, log.ListPropertyContains("Tools", "RequiredBy", c.name));
}

// Names match without regard to case or to blanks around them. A list that changes is written back
// trimmed, as in the removal that gives Drivers,Scan; one that already holds the added name keeps
// its blanks as they were.
INSTANTIATE_TEST_SUITE_P(Lists, UninstallLogListProperty, ::testing::Values(
    ListCase{.before = "", .add = true, .name = "Fonts", .after = "Fonts"},
    ListCase{.before = "Drivers", .add = true, .name = "Fonts", .after = "Drivers,Fonts"},
    ListCase{.before = "Drivers,", .add = true, .name = "Fonts", .after = "Drivers,Fonts"},
    ListCase{.before = "Drivers , fonts ", .add = true, .name = "Fonts", .after = "Drivers , fonts "},
    ListCase{.before = " Drivers , FONTS ,Scan", .add = false, .name = "fonts", .after = "Drivers,Scan"},
    ListCase{.before = "Fonts", .add = false, .name = "FONTS", .after = ""},
    // Only a change beyond letter case is written back.
    ListCase{.before = "Drivers,FONTS", .add = false, .name = "Scan", .after = "Drivers,FONTS"}));

TEST_F(UninstallLogCase, RequiredByListsItsNamesInStoredOrderWithoutEmptyOnes)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetProperty("Tools", "RequiredBy", " Scan,, Drivers ,");
    // The entry put in beforehand must survive, since GetRequiredBy appends to the caller's vector
    // and does not clear it.
    std::vector<CStdStr> names{"First"};
    log.GetRequiredBy("Tools", names);
    EXPECT_EQ((std::vector<CStdStr>{"First", "Scan", "Drivers"}), names);
}

TEST_F(UninstallLogCase, AComponentIsInstalledByAnotherEditionWhenItsListIsNotExactlyOurs)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetEdition("B");
    // A component without any InstalledBy list counts as not installed by another edition.
    EXPECT_FALSE(log.IsInstalledByOtherEdition("Tools"));
    // The whole list is compared with our edition, without regard to case: b equals B, while A,B
    // counts as another edition although ours is in it.
    for (const auto& [installedBy, other] : {std::pair{"b", false}, std::pair{"A", true}, std::pair{"A,B", true}}) {
        log.SetProperty("Tools", "InstalledBy", installedBy);
        EXPECT_EQ(other, log.IsInstalledByOtherEdition("Tools")) << installedBy;
    }
}

struct PairCase {
    const char* text;
    const char* first;
    const char* second;
};

TEST(SplitCommaPair, GivesTheFirstTwoFieldsAsTheTokenizerSplitsThem)
{
    // Blanks are not treated alike in the two fields: the first keeps its leading blank and loses
    // the trailing one, the second loses both. A third field is dropped.
    for (const PairCase& c : {PairCase{"Drivers,OEM_HostCD", "Drivers", "OEM_HostCD"},
                              PairCase{"Drivers", "Drivers", ""}, PairCase{" a , b ,c", " a", "b"},
                              PairCase{",b", "", "b"}, PairCase{"", "", ""}}) {
        // Starting from non-empty strings shows that both results are overwritten, also where a
        // field is missing.
        CStdStr first = "x", second = "y";
        SplitCommaPair(c.text, first, second);
        EXPECT_EQ(c.first, first) << c.text;
        EXPECT_EQ(c.second, second) << c.text;
    }
}

// ---- the component tree ------------------------------------------------------

TEST_F(UninstallLogCase, AnEditionDependentComponentIsListedWithItsEdition)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetEdition("OEM_HostCD");
    ASSERT_TRUE(log.AddComponent("Drivers", "Install", false));
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\d\\a.dll"));
    EXPECT_EQ("[Install]\nDrivers,OEM_HostCD=1\n[Drivers_Files,OEM_HostCD]\nC:\\d\\a.dll=1\n", LogText(log));
    EXPECT_TRUE(log.IsComponentInstalled("drivers", true));
    EXPECT_EQ("Install", log.FindParent("Drivers"));
    EXPECT_TRUE(log.HasInstalledComponents());
    // The edition is switched to show the second argument of IsComponentInstalled: true asks for
    // the current edition only, false accepts the component under whichever edition lists it.
    log.SetEdition("Other");
    EXPECT_FALSE(log.IsComponentInstalled("Drivers", true));
    EXPECT_TRUE(log.IsComponentInstalled("Drivers", false));
}

TEST_F(UninstallLogCase, ASharedComponentIsListedOnceAndSeenByTheEditionsThatInstalledIt)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    // The third round repeats the first edition in small letters. It must succeed without a second
    // entry, which leaves InstalledBy at A,B.
    for (const char* edition : {"A", "B", "a"}) {
        log.SetEdition(edition);
        ASSERT_TRUE(log.AddComponent("Tools", "Install", true));
    }
    EXPECT_EQ("[Install]\nTools=1\n[Tools_Special]\nShared=1\nInstalledBy=A,B\n", LogText(log));
    // With false as last argument GetChildren gives a shared component only to the editions in its
    // InstalledBy list, here B but not C. With true it gives the component to both.
    for (const auto& [edition, seen] : {std::pair{"B", true}, std::pair{"C", false}}) {
        log.SetEdition(edition);
        std::vector<CStdStr> children;
        log.GetChildren("Install", children, false);
        EXPECT_EQ(seen ? std::vector<CStdStr>{"Tools"} : std::vector<CStdStr>{}, children) << edition;
        children.clear();
        log.GetChildren("Install", children, true);
        EXPECT_EQ(std::vector<CStdStr>{"Tools"}, children) << edition;
    }
    // Added again for one edition alone, it is no longer shared.
    log.SetEdition("C");
    ASSERT_TRUE(log.AddComponent("Tools", "Install", false));
    EXPECT_EQ("0", log.GetValue("Tools_Special", "Shared"));
    EXPECT_EQ("1", log.GetValue("Install", "Tools,C"));
    EXPECT_FALSE(log.IsEditionIndependent("Tools"));
}

TEST_F(UninstallLogCase, AComponentCannotBeItsOwnParent)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    // Parent and component are compared without regard to case; a component listed below itself
    // would make a loop in the tree.
    EXPECT_FALSE(log.AddComponent("Tools", "tools", false));
    EXPECT_EQ("", LogText(log));
    EXPECT_NE(std::string::npos,
              m_debug->Text().find("UninstallLog::AddComponent: Tools: cannot be the same as its parent\r\n"));
    // Without a parent nothing is listed, and that is no failure.
    EXPECT_TRUE(log.AddComponent("Tools", "", false));
    EXPECT_EQ("", LogText(log));
}

TEST_F(UninstallLogCase, TheEditionsAreThoseOfTheTopLevelComponents)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, "[Install]\nDrivers,B=1\nTools=1\nScan,A=1\nFonts,b=1\n");
    CStdStringList editions(0);
    // The list is replaced, not extended, so this entry must not come back.
    editions.push_back("stale");
    log.GetEditions(editions);
    // Tools has no edition in its key and gives the empty name. The result is sorted, and Fonts,b
    // adds nothing because b is the same edition as B.
    EXPECT_EQ((std::vector<CStdStr>{"", "A", "B"}), std::vector<CStdStr>(editions.begin(), editions.end()));
}

// The log of the reference cases: Drivers of editions A and B, the shared
// Tools installed by A with Scan under it, and Fonts reached from Install
// and from Tools.
const char kTree[] =
    "[Install]\nDrivers,A=1\nDrivers,B=1\nTools=1\nFonts,A=1\n"
    "[Tools_Special]\nShared=1\nInstalledBy=A\n"
    "[Tools]\nScan,A=1\nFonts,A=1\n"
    "[Drivers_Files,A]\nC:\\common.dll=1\nC:\\a.dll=1\n"
    "[Drivers_Files,B]\nC:\\common.dll=1\n"
    "[Fonts_Files,A]\nC:\\font.ttf=1\n"
    "[Scan_Files,A]\nC:\\common.dll=1\n";

// Components whose lists name each other, below Install and beside it.
const char kCycle[] =
    "[Install]\nLoop,A=1\n"
    "[Loop,A]\nBack,A=1\n"
    "[Back,A]\nLoop,A=1\nInstall=1\n"
    "[Install_Special]\nInstalledBy=A\n"
    "[Back_Files,A]\nC:\\loop.dll=1\n"
    "[Loop_Files,A]\nC:\\loop.dll=1\n";

struct CountCase {
    const char* name;
    const char* log;
    int type;
    const char* item;
    int count;
};

class UninstallLogReferences : public UninstallLogCase, public ::testing::WithParamInterface<CountCase> {};

// The holder sections are not searched by name alone: each is counted through the tree from
// Install, so a component listed by two parents counts twice and one listed by none counts zero.
TEST_P(UninstallLogReferences, CountOneForEveryWayAnInstalledHolderIsReached)
{
    const CountCase& c = GetParam();
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, c.log);
    // An edition that occurs in none of the trees. The counts still cover A and B, and the
    // caller's edition must be the same afterwards.
    log.SetEdition("Kept");
    EXPECT_EQ(c.count, log.CountReferences(c.type, c.item));
    EXPECT_EQ("Kept", log.GetEdition());
}

// In the tree above, common.dll gives 3: Drivers in A, Drivers in B, and Scan below Tools. The
// font gives 2, as Fonts is listed by Install and by Tools. In the looped log Loop and Back count
// once each, and the way back to Loop adds nothing.
INSTANTIATE_TEST_SUITE_P(Trees, UninstallLogReferences, ::testing::Values(
    CountCase{.name = "TwoComponentsOfTwoEditions", .log = "[Install]\nDrivers,A=1\nFonts,B=1\n"
              "[Drivers_Files,A]\nC:\\f=1\n[Fonts_Files,B]\nC:\\f=1\n", .type = 1, .item = "C:\\f", .count = 2},
    CountCase{.name = "EveryEditionOfTheTree", .log = kTree, .type = 1, .item = "C:\\common.dll", .count = 3},
    CountCase{.name = "HeldOnceInOneEdition", .log = kTree, .type = 1, .item = "C:\\a.dll", .count = 1},
    CountCase{.name = "ReachedThroughTwoParents", .log = kTree, .type = 1, .item = "C:\\font.ttf", .count = 2},
    CountCase{.name = "NotInstalledHolder", .log = "[Install]\nDrivers,A=1\n[Fonts_Files,A]\nC:\\f=1\n",
              .type = 1, .item = "C:\\f", .count = 0},
    CountCase{.name = "ListsThatNameEachOther", .log = kCycle, .type = 1, .item = "C:\\loop.dll", .count = 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that is nowhere in the log gives a search no match to stop at, so it has to come to an
// end by itself although Loop and Back list each other and Back lists Install.
TEST_F(UninstallLogCase, WalksOfALogWhoseListsNameEachOtherEnd)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, kCycle);
    log.SetEdition("A");
    EXPECT_FALSE(log.IsComponentInstalled("Missing", false));
    EXPECT_FALSE(log.IsReachableFrom("Loop", "Missing", true));
    EXPECT_TRUE(log.IsReachableFrom("Loop", "Install", true));
    EXPECT_EQ("", log.FindParent("Missing"));
    EXPECT_EQ("Loop", log.FindParent("Back"));
    EXPECT_FALSE(log.RemoveComponent("Missing", false));
}

// The sections to remove cannot be chosen by the prefix Tools_ alone, since Tools_X and its
// sections begin with it too. Those of Tools go if they have no edition or the current one, E;
// Tools_Start,Other belongs to another edition and stays.
TEST_F(UninstallLogCase, RemovingASharedComponentLeavesTheListsOfComponentsNamedLikeIt)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, "[Install]\nTools=1\nTools_X=1\n"
              "[Tools]\nScan=1\n[Tools_Files]\nC:\\t.exe=1\n[Tools_Special]\nShared=1\nInstalledBy=Other\n"
              "[Tools_Reg,E]\nHKLM\\Software\\Tools=2\n[Tools_Start,Other]\nTools.lnk=1\n"
              "[Tools_X]\nHelper=1\n[Tools_X_Files]\nC:\\x.exe=1\n[Tools_X_Special]\nShared=1\nInstalledBy=E\n");
    log.SetEdition("E");
    EXPECT_TRUE(log.RemoveComponent("Tools", false));
    EXPECT_EQ("[Install]\nTools_X=1\n[Tools_Start,Other]\nTools.lnk=1\n"
              "[Tools_X]\nHelper=1\n[Tools_X_Files]\nC:\\x.exe=1\n[Tools_X_Special]\nShared=1\nInstalledBy=E\n",
              LogText(log));
    EXPECT_NE(std::string::npos, m_debug->Text().find("- Component: Tools\r\n"));
}

TEST_F(UninstallLogCase, RemovingAnEditionDependentComponentTakesOnlyItsKey)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, "[Install]\nDrivers,A=1\nDrivers,B=1\n[Drivers_Files,A]\nC:\\a.dll=1\n");
    log.SetEdition("A");
    log.SetCurrentComponent("Drivers");
    // The empty name stands for the current component, Drivers, while the message below keeps the
    // name as it was passed. The key Drivers,A is gone although the result is false, so false does
    // not mean that nothing changed. The component's file section stays.
    EXPECT_FALSE(log.RemoveComponent("", false));
    EXPECT_EQ("[Install]\nDrivers,B=1\n[Drivers_Files,A]\nC:\\a.dll=1\n", LogText(log));
    EXPECT_NE(std::string::npos, m_debug->Text().find("- Component: \r\n"));
}

TEST_F(UninstallLogCase, RemovingTheEditionMarkLeavesTheOtherEditions)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, "[Install]\nTools=1\n[Tools_Special]\nShared=1\nInstalledBy=A,B\n");
    log.SetEdition("a");
    // With true only the current edition's name is taken from InstalledBy; the component stays
    // listed for B. The edition a matches the stored A.
    EXPECT_TRUE(log.RemoveComponent("Tools", true));
    EXPECT_EQ("[Install]\nTools=1\n[Tools_Special]\nShared=1\nInstalledBy=B\n", LogText(log));
}

struct FixupCase {
    const char* name;
    const char* log;
    const char* after;
};

class UninstallLogFixup : public UninstallLogCase, public ::testing::WithParamInterface<FixupCase> {};

// The font tool's key moves from the Tools list to Install as it is, with or without an edition.
// Tools leaves Install only if the move took its last child.
TEST_P(UninstallLogFixup, MovesTheFontToolToTheTopAndDropsAnEmptyToolsGroup)
{
    UninstallLog log(UninstallLog::MODE_EMPTY);
    Fill(log, GetParam().log);
    log.SetEdition("E");
    log.ApplyComponentFixups();
    EXPECT_EQ(GetParam().after, LogText(log));
}

// In the first case the heading of the emptied Tools list stays while its key below Install is
// dropped. In the second, Scan is still there, so Tools keeps its place and the font tool is added
// behind it.
INSTANTIATE_TEST_SUITE_P(Logs, UninstallLogFixup, ::testing::Values(
    FixupCase{.name = "LastChild",
              .log = "[Install]\nTools,E=1\n[Tools,E]\nFontManager,E=1\n",
              .after = "[Install]\nFontManager,E=1\n[Tools,E]\n"},
    FixupCase{.name = "SharedFontTool",
              .log = "[Install]\nTools,E=1\n[Tools,E]\nFontManager=1\nScan,E=1\n"
                     "[FontManager_Special]\nShared=1\nInstalledBy=E\n",
              .after = "[Install]\nTools,E=1\nFontManager=1\n[Tools,E]\nScan,E=1\n"
                       "[FontManager_Special]\nShared=1\nInstalledBy=E\n"},
    FixupCase{.name = "NothingToMove", .log = "[Install]\nTools=1\n[Tools]\nScan,E=1\n",
              .after = "[Install]\nTools=1\n[Tools]\nScan,E=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case leaves the engine's log changed; the next one starts on an empty
// log again, whichever runs first.
class UninstallLogPerCase : public UninstallLogCase, public ::testing::WithParamInterface<int> {};

// The parameter is not read; its two values just run the same body twice. Whatever the first run
// sets at the end would be found by the checks at the start of the second if the engine's log were
// carried over.
TEST_P(UninstallLogPerCase, TheEnginesLogStartsEmpty)
{
    UninstallLog& log = GetUninstallLog();
    EXPECT_EQ("", LogText(log));
    EXPECT_EQ("", log.GetEdition());
    EXPECT_EQ("", log.GetCurrentComponent());
    EXPECT_FALSE(log.GetDeleteOnSave());
    log.SetEdition("E");
    log.SetCurrentComponent("Drivers");
    log.SetDeleteOnSave(true);
    ASSERT_TRUE(log.AddComponent("", "Install", false));
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallLogPerCase, ::testing::Values(1, 2));

// ---- loading and saving ------------------------------------------------------

void PutRegistryLog(const char* subKey, const char* name, const char* data)
{
    const std::string path = std::string("Software\\Hallvik\\UnstLog\\") + subKey;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // The size of a REG_SZ value includes the terminating zero, hence the 1 added to the length.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1));
    RegCloseKey(key);
}

// Opens the parent of the keys that PutRegistryLog makes, so false means that the whole registry
// log is gone and not just one list.
bool RegistryLogExists()
{
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Hallvik\\UnstLog", 0, KEY_READ, &key);
    if (opened == ERROR_SUCCESS)
        RegCloseKey(key);
    return opened == ERROR_SUCCESS;
}

// The tree that the three sources give together for edition OEM_HostCD. The file log's entries
// stay as they were. The older file's Uninstaller becomes a shared component with this edition in
// InstalledBy, and its driver list moves to a section with the edition and gets the value 1 in
// place of Generic. The registry list Uninstaller Files becomes the section Uninstaller_FILES.
const char kLoaded[] =
    "[Install]\nDrivers,OEM_HostCD=1\nUninstaller=1\n"
    "[Drivers_Files,OEM_HostCD]\nC:\\d.dll=1\n"
    "[DriverList_Special,OEM_HostCD]\nHallvik PS=1\n"
    "[Uninstaller_Special,OEM_HostCD]\nShared=1\nInstalledBy=OEM_HostCD\n"
    "[Uninstaller_FILES,OEM_HostCD]\nC:\\Hallvik\\unst.exe=1\n";

TEST_F(UninstallLogCase, LoadingConvertsTheOlderLogsAndCleaningUpSavesOnce)
{
    Put(kLogFile, "[Install]\nDrivers,OEM_HostCD=1\n[Drivers_Files,OEM_HostCD]\nC:\\d.dll=1\n");
    Put(kOlderLogFile, "[Install]\nUninstaller=1\n[DriverList_Special]\nHallvik PS=Generic\n");
    PutRegistryLog("Uninstaller Files", "C:\\Hallvik\\unst.exe", "1");

    // Without clean-up the older logs stay and are merged again, to the same log.
    for (int load = 0; load < 2; ++load) {
        // A new object for each round, so that the second result comes from the stored logs and
        // not from what the first load left in memory.
        UninstallLog log(UninstallLog::MODE_EMPTY);
        log.SetEdition("OEM_HostCD");
        EXPECT_TRUE(log.Load(true, false));
        EXPECT_EQ(kLoaded, LogText(log)) << load;
        EXPECT_TRUE(Exists(kOlderLogFile));
        EXPECT_TRUE(RegistryLogExists());
    }

    UninstallLog log(UninstallLog::MODE_EMPTY);
    log.SetEdition("OEM_HostCD");
    EXPECT_TRUE(log.Load(true, true));
    EXPECT_EQ(kLoaded, LogText(log));
    EXPECT_FALSE(Exists(kOlderLogFile));
    EXPECT_FALSE(RegistryLogExists());
    // By now both older sources are gone, so this object can find the converted entries only in
    // the file that the clean-up saved.
    UninstallLog reread(UninstallLog::MODE_LOAD);
    EXPECT_EQ(kLoaded, LogText(reread));
}

TEST_F(UninstallLogCase, WithoutAnyLogTheLogIsEmptyAndDeleteOnSaveRemovesTheFile)
{
    UninstallLog log(UninstallLog::MODE_LOAD);
    EXPECT_EQ("", LogText(log));
    EXPECT_FALSE(log.HasInstalledComponents());
    // Saving an empty log still writes a file, which gives the delete-on-save call below something
    // to remove.
    ASSERT_TRUE(log.Save());
    EXPECT_TRUE(Exists(kLogFile));
    log.SetDeleteOnSave(true);
    EXPECT_TRUE(log.Save());
    EXPECT_FALSE(Exists(kLogFile));
}

TEST_F(UninstallLogCase, AFreshProcessReadsTheSavedTree)
{
    UninstallLog& log = GetUninstallLog();
    log.SetEdition("OEM_HostCD");
    ASSERT_TRUE(log.AddComponent("Drivers", "Install", false));
    ASSERT_TRUE(log.AddComponent("Tools", "Install", true));
    ASSERT_TRUE(log.AddComponent("Scan", "Tools", false));
    // Blanks in the file name here and in the folder below have to come through the saved text
    // unchanged.
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_FILE, "Drivers", "C:\\Windows\\System32\\spool\\d 1.dll"));
    ASSERT_TRUE(log.AddItem(UninstallLog::ITEM_REGISTRY_KEY, "Tools", "HKLM\\Software\\Hallvik\\Tools"));
    log.SetProperty("Scan", "BaseDir", "C:\\Program Files\\Hallvik Scan");
    log.SetProperty("Scan", "Version", "2.1.0.7");
    ASSERT_TRUE(log.Save());

    // The tree is read by another process, so nothing the engine's log holds in memory can hide an
    // entry that was not saved.
    ChildProcess reader({QV_LOGPROBE_PATH, "dump"});
    ASSERT_EQ(0, reader.WaitExit(30));
    EXPECT_EQ(LogText(log), reader.Output());
}

// Gives the names sorted, because readdir promises no order and two listings are to be compared.
// The entries for the folder itself and its parent are included, and a folder that cannot be
// opened gives an empty list.
std::vector<std::string> FolderNames(const char* windowsPath)
{
    std::vector<std::string> names;
    if (DIR* folder = opendir(QvHostPath(windowsPath).c_str())) {
        while (const dirent* entry = readdir(folder))
            names.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A save that cannot be written whole leaves the log that was there, and no
// half-written file beside it.
TEST_F(UninstallLogCase, ASaveThatFailsLeavesTheOldLogWhole)
{
    const std::string old = "[Install]\nDrivers=1\n[Drivers_Special]\nShared=1\n";
    Put(kLogFile, old);
    // Taken after the old log was put there, so the listing after the failed save must be exactly
    // the same.
    const std::vector<std::string> before = FolderNames(kSystemDir);
    ChildProcess saver({QV_LOGPROBE_PATH, "save", "4096"});
    ASSERT_EQ(0, saver.WaitExit(30));
    // The probe ends with 0 even when its save fails; the outcome is in its output, where 0 stands
    // for a failed save.
    EXPECT_EQ("saved 0\n", saver.Output());
    EXPECT_EQ(old, Slurp(kLogFile));

    // Comparing the whole folder finds a leftover file whatever its name.
    EXPECT_EQ(before, FolderNames(kSystemDir));

    // Unbounded, the same save is made.
    ChildProcess unbounded({QV_LOGPROBE_PATH, "save", "100000000"});
    ASSERT_EQ(0, unbounded.WaitExit(30));
    EXPECT_EQ("saved 1\n", unbounded.Output());
    // An entry numbered 1999 shows that the bulk of the tree was written. The file ends its lines
    // with a carriage return and a line feed, unlike the text that LogText gives.
    EXPECT_NE(std::string::npos, Slurp(kLogFile).find("C:\\Program Files\\Bulk\\file1999=1\r\n"));
}

} // namespace
