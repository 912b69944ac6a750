// The conflict checks on the fixture PPD's constraints: the violated pairs of
// a sheet's selections, the options one feature's current selections forbid,
// a free option for a feature, the trays named by installed capacity, the
// conflicts dialogs, and the installed-option test.
#include "ConstraintPrinter.h"
#include "ConflictsAnswer.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "ui/BinaryPpd.h"
#include "ui/OptionInstalled.h"

namespace {

// Selections of the fixture against the pairs EnumConstraintConflicts reports.
struct TConflictCase {
    const char* name;
    // Written over the PPD's defaults in this order; a feature not named keeps its default.
    std::vector<std::string> selections;
    bool printerSheet;
    std::vector<std::string> pairs;
};

// Each pair reads one way: the first selection forbids the second. Duplex and Duplexer forbid each
// other through two pairs, and the printer's sheet drops the one whose second side is Duplex, a
// document feature. Labels with no bin named reports KWOutputBin=Upper, the default, because an
// any side shows whatever is selected. With InputSlot=Tray2 a 500 sheet tray forbids A3 and a 250
// sheet tray forbids A4.
const TConflictCase kConflictCases[] = {
    {.name = "defaults", .selections = {}, .printerSheet = false, .pairs = {}},
    {.name = "both directions",
     .selections = {"Duplex=DuplexNoTumble", "Duplexer=False"},
     .printerSheet = false,
     .pairs = {"Duplexer=False>Duplex=DuplexNoTumble", "Duplex=DuplexNoTumble>Duplexer=False"}},
    {.name = "a printer's sheet leaves out a forbidden document feature",
     .selections = {"Duplex=DuplexNoTumble", "Duplexer=False"},
     .printerSheet = true,
     .pairs = {"Duplex=DuplexNoTumble>Duplexer=False"}},
    {.name = "installed", .selections = {"Duplex=DuplexTumble", "Duplexer=True"}, .printerSheet = false, .pairs = {}},
    {.name = "any option but None on the second side",
     .selections = {"MediaType=Transparency", "Duplex=DuplexTumble"},
     .printerSheet = false,
     .pairs = {"MediaType=Transparency>Duplex=DuplexTumble", "Duplex=DuplexTumble>MediaType=Transparency"}},
    {.name = "the None option on an any side",
     .selections = {"MediaType=Transparency", "Duplex=None"},
     .printerSheet = false,
     .pairs = {}},
    {.name = "one direction", .selections = {"PageSize=A3", "InputSlot=Manual"}, .printerSheet = false,
     .pairs = {"PageSize=A3>InputSlot=Manual"}},
    {.name = "False is a None option", .selections = {"Stapling=False", "MediaType=Labels"}, .printerSheet = false,
     .pairs = {"MediaType=Labels>KWOutputBin=Upper"}},
    {.name = "an any side reports its selection",
     .selections = {"Stapling=True", "MediaType=Labels", "KWOutputBin=Lower"},
     .printerSheet = false,
     .pairs = {"Stapling=True>MediaType=Labels", "MediaType=Labels>KWOutputBin=Lower"}},
    {.name = "nothing selected is no option",
     .selections = {"Duplex=", "MediaType=Transparency", "Duplexer=False"},
     .printerSheet = false,
     .pairs = {}},
    {.name = "a tray of the installed capacity",
     .selections = {"Tray2=500Sheet", "InputSlot=Tray2", "PageSize=A3"},
     .printerSheet = false,
     .pairs = {"InputSlot=Tray2>PageSize=A3"}},
    {.name = "any tray of the installed capacity",
     .selections = {"Tray2=250Sheet", "InputSlot=Tray2", "PageSize=A4"},
     .printerSheet = false,
     .pairs = {"InputSlot=Tray2>PageSize=A4"}},
    {.name = "a tray of another capacity",
     .selections = {"Tray2=250Sheet", "InputSlot=Tray2", "PageSize=A3"},
     .printerSheet = false,
     .pairs = {}},
};

class ConstraintConflicts : public ConstraintPrinter
{
};

TEST_F(ConstraintConflicts, AreTheViolatedEntriesOfTheSelections)
{
    // Value copies taken before any selection. Select changes just the features a case names, so
    // without restoring both records a case would inherit the selections of the one before it.
    const PSDEVMODE defaults = m_uiData->devMode;
    const PRINTERDATA printerDefaults = m_uiData->printerData;
    for (const TConflictCase& c : kConflictCases) {
        SCOPED_TRACE(c.name);
        m_uiData->devMode = defaults;
        m_uiData->printerData = printerDefaults;
        m_uiData->printerProperties = c.printerSheet;
        Select(c.selections);
        std::vector<std::string> pairs;
        EXPECT_EQ(c.pairs.size(), EnumConstraintConflicts(m_uiData, &m_uiData->devMode, &Collect, &pairs));
        EXPECT_EQ(c.pairs, pairs);
        EXPECT_EQ(c.pairs.size(), EnumConstraintConflicts(m_uiData, &m_uiData->devMode, nullptr, nullptr));
    }
}

TEST_F(ConstraintConflicts, StopWhenTheCallbackSaysSo)
{
    Select({"Duplex=DuplexNoTumble", "Duplexer=False", "MediaType=Transparency"});
    // Has no captures, so it converts to the plain function pointer the check takes; the counter
    // travels through context. The first call makes it 1 and returns TRUE, the second makes it 2
    // and returns FALSE.
    auto stop = [](UIGROUP*, OPTIONHEAD*, UIGROUP*, OPTIONHEAD*, LPVOID context) -> BOOL {
        return ++*(int*)context < 2;
    };
    int calls = 0;
    // The pair on which the callback stops is included in the count, hence 2 and not 1.
    EXPECT_EQ(2, EnumConstraintConflicts(m_uiData, &m_uiData->devMode, stop, &calls));
    EXPECT_EQ(2, calls);
    EXPECT_EQ(4, EnumConstraintConflicts(m_uiData, &m_uiData->devMode, nullptr, nullptr));
}

TEST_F(ConstraintConflicts, AnEntryWithoutAFeatureIsNeverViolated)
{
    Select({"Duplex=DuplexNoTumble", "Duplexer=False"});
    const UIGROUP* duplexer = Feature("Duplexer");
    // A table entry numbers document features first and printer features after them. A printer
    // feature is therefore shifted by documentFeatures: with 10 document features, classIndex 2
    // becomes 12. Duplex is a document feature and uses its classIndex unshifted.
    const WORD duplexerIndex = (WORD)(m_uiData->ppd->documentFeatures + duplexer->classIndex);
    const WORD duplex = Feature("Duplex")->classIndex;
    // The control: option 0 of Duplexer is the selected False, and PPD_NO_OPTION on the second
    // side takes any Duplex option but None, here DuplexNoTumble. It has to hold, or the failures
    // expected below would prove nothing.
    const CONSTRAINTENTRY live = {duplexerIndex, 0, duplex, PPD_NO_OPTION};
    EXPECT_TRUE(CheckConstraint(&live, m_uiData, &m_uiData->devMode));
    // Each differs from the live entry in one value: no first feature, no second feature, and
    // option 1 of Duplexer, which is not the selected one.
    const CONSTRAINTENTRY entries[] = {{PPD_NOT_FOUND, 0, duplex, PPD_NO_OPTION},
                                       {duplexerIndex, 0, PPD_NOT_FOUND, PPD_NO_OPTION},
                                       {duplexerIndex, 1, duplex, PPD_NO_OPTION}};
    for (const CONSTRAINTENTRY& entry : entries)
        EXPECT_FALSE(CheckConstraint(&entry, m_uiData, &m_uiData->devMode)) << entry.feature1 << " " << entry.feature2;
}

// One feature's forbidden options under the selections.
struct TForbiddenCase {
    const char* name;
    const char* feature;
    std::vector<std::string> selections;
    std::vector<std::string> pairs;
};

// Unlike in the conflict cases, an option counts as forbidden even when it is not selected. Duplex
// stays at None while Duplexer=False, yet both its other options are reported. The first side is a
// current selection, the second an option of the feature asked about. PageSize=A3 forbids
// InputSlot=Manual, but Manual forbids no page size.
const TForbiddenCase kForbiddenCases[] = {
    {.name = "defaults", .feature = "Duplex", .selections = {}, .pairs = {}},
    {.name = "every option but None",
     .feature = "Duplex",
     .selections = {"Duplexer=False"},
     .pairs = {"Duplexer=False>Duplex=DuplexNoTumble", "Duplexer=False>Duplex=DuplexTumble"}},
    {.name = "by two selections",
     .feature = "Duplex",
     .selections = {"Duplexer=False", "MediaType=Transparency"},
     .pairs = {"Duplexer=False>Duplex=DuplexNoTumble", "Duplexer=False>Duplex=DuplexTumble",
               "MediaType=Transparency>Duplex=DuplexNoTumble", "MediaType=Transparency>Duplex=DuplexTumble"}},
    {.name = "one option", .feature = "InputSlot", .selections = {"PageSize=A3"},
     .pairs = {"PageSize=A3>InputSlot=Manual"}},
    {.name = "only the entry's direction", .feature = "PageSize", .selections = {"InputSlot=Manual"}, .pairs = {}},
    {.name = "the feature's own selection does not count",
     .feature = "Duplexer",
     .selections = {"Duplexer=False"},
     .pairs = {}},
    {.name = "a printer feature", .feature = "Duplexer", .selections = {"Duplex=DuplexTumble"},
     .pairs = {"Duplex=DuplexTumble>Duplexer=False"}},
    {.name = "an installed tray", .feature = "PageSize", .selections = {"Tray2=500Sheet", "InputSlot=Tray2"},
     .pairs = {"InputSlot=Tray2>PageSize=A3"}},
    {.name = "a tray not selected", .feature = "PageSize", .selections = {"Tray2=500Sheet", "InputSlot=Tray3"},
     .pairs = {}},
    {.name = "a tray that names no slot", .feature = "PageSize",
     .selections = {"Tray3=500Sheet", "InputSlot=Tray3"}, .pairs = {}},
};

TEST_F(ConstraintConflicts, ForOneFeatureAreItsForbiddenOptions)
{
    const PSDEVMODE defaults = m_uiData->devMode;
    const PRINTERDATA printerDefaults = m_uiData->printerData;
    for (const TForbiddenCase& c : kForbiddenCases) {
        SCOPED_TRACE(c.name);
        m_uiData->devMode = defaults;
        m_uiData->printerData = printerDefaults;
        Select(c.selections);
        std::vector<std::string> pairs;
        const UIGROUP* group = Feature(c.feature);
        EXPECT_EQ(c.pairs.size(),
                  EnumConstraintConflictsForOptFeat(group, m_uiData, &m_uiData->devMode, &Collect, &pairs));
        EXPECT_EQ(c.pairs, pairs);
    }
}

// The free option GetConstraintConflictResolution gives a feature.
struct TResolutionCase {
    const char* name;
    const char* feature;
    std::vector<std::string> selections;
    const char* option;   // null for none
};

TEST_F(ConstraintConflicts, ResolveToTheDefaultOrTheFirstFreeOption)
{
    // Upper is the bin's default. Stapling=True forbids it and Lower is the first option left,
    // while MediaType=Labels forbids each bin and leaves no answer. Duplexer=False spares the None
    // option of Duplex, so that default stands.
    const TResolutionCase cases[] = {
        {.name = "the default is free", .feature = "Duplex", .selections = {"Duplexer=False"}, .option = "None"},
        {.name = "the default is forbidden", .feature = "KWOutputBin", .selections = {"Stapling=True"},
         .option = "Lower"},
        {.name = "every option forbidden", .feature = "KWOutputBin", .selections = {"MediaType=Labels"},
         .option = nullptr},
    };
    const PSDEVMODE defaults = m_uiData->devMode;
    const PRINTERDATA printerDefaults = m_uiData->printerData;
    for (const TResolutionCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_uiData->devMode = defaults;
        m_uiData->printerData = printerDefaults;
        Select(c.selections);
        const OPTIONHEAD* option = GetConstraintConflictResolution(Feature(c.feature), m_uiData, &m_uiData->devMode);
        // A null result is compared as lower-case "none", which cannot be mistaken for the option
        // named "None" of the first case.
        EXPECT_EQ(std::string(c.option ? c.option : "none"), option ? option->list.name : "none");
    }
}

// Tray encodings: the tray digit (0 any) plus the capacity, above 4095.
struct TTrayCase {
    const char* name;
    // 4095 + 2 + 500 is 4597: taking off 4095 leaves 502, tray digit 2 and capacity 500. 4095 +
    // 500 is 4595 and leaves 500, digit 0, so any tray of that capacity will do.
    WORD encoding;
    std::vector<std::string> installed;
    WORD slot;
};

TEST_F(ConstraintConflicts, TrayEncodingsNameTheSlotOfTheInstalledCapacity)
{
    // An any-tray encoding takes the first installed tray with the capacity: Tray2 when both hold
    // 500, Tray3 when Tray2 holds 250. A numbered tray must match in both digit and capacity, so
    // Tray3=500Sheet does not answer for digit 4. The plain value 1 lies below the encoded range
    // and names no tray.
    const TTrayCase cases[] = {
        {.name = "tray 2 of 500", .encoding = 4095 + 2 + 500, .installed = {"Tray2=500Sheet"}, .slot = 1},
        {.name = "tray 2 of 250 is not one of 500", .encoding = 4095 + 2 + 500, .installed = {"Tray2=250Sheet"},
         .slot = PPD_NOT_FOUND},
        {.name = "any tray: the first that has it", .encoding = 4095 + 500,
         .installed = {"Tray2=500Sheet", "Tray3=500Sheet"}, .slot = 1},
        {.name = "any tray: past a tray without it", .encoding = 4095 + 500,
         .installed = {"Tray2=250Sheet", "Tray3=500Sheet"}, .slot = 2},
        {.name = "tray 3 of 500", .encoding = 4095 + 3 + 500, .installed = {"Tray2=500Sheet", "Tray3=500Sheet"},
         .slot = 2},
        {.name = "nothing installed", .encoding = 4095 + 500, .installed = {}, .slot = PPD_NOT_FOUND},
        {.name = "a tray the PPD's slots lack", .encoding = 4095 + 4 + 500, .installed = {"Tray3=500Sheet"},
         .slot = PPD_NOT_FOUND},
        {.name = "no encoding", .encoding = 1, .installed = {"Tray2=500Sheet"}, .slot = PPD_NOT_FOUND},
    };
    const WORD slots = Feature("InputSlot")->classIndex;
    const PRINTERDATA printerDefaults = m_uiData->printerData;
    for (const TTrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The installed trays are printer features, so restoring printerData alone clears them
        // between cases.
        m_uiData->printerData = printerDefaults;
        Select(c.installed);
        const CONSTRAINTENTRY entry = {slots, c.encoding, Feature("PageSize")->classIndex, 2};
        EXPECT_EQ(c.slot, HlvGetTrayIndexForConstraint(m_uiData, &entry));
    }
    // The PPD has no feature 600, so the encoding must not yield a slot even though its tray is
    // installed.
    const CONSTRAINTENTRY unknown = {600, 4095 + 2 + 500, 0, 2};
    Select({"Tray2=500Sheet"});
    EXPECT_EQ(PPD_NOT_FOUND, HlvGetTrayIndexForConstraint(m_uiData, &unknown)) << "no such first feature";
}

// Two printers on the one cached PPD with other trays installed: each gets
// the answers of its own trays, and the shared PPD's table stays as it is.
TEST_F(ConstraintConflicts, TraysResolveForEachPrinterApartFromTheSharedPpd)
{
    HANDLE printer = AddPrinter("Hallvik Other Trays");
    ASSERT_NE(nullptr, printer);
    // TearDown closes the second printer with the rest but frees m_uiData alone, so the test frees
    // this record itself.
    UiData* other = FillUiData(printer, nullptr);
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(m_uiData->ppd, other->ppd) << "both on the cached PPD";
    WORD count = 0;
    const CONSTRAINTENTRY* shared = PpdConstraints(m_uiData->ppd, &count);
    // A copy by value, made before either record is checked; comparing through the shared pointer
    // later would compare the table with itself.
    const std::vector<CONSTRAINTENTRY> before(shared, shared + count);

    Select({"Tray2=500Sheet", "InputSlot=Tray2"});
    Select(other, "Tray2=250Sheet");
    Select(other, "InputSlot=Tray2");
    const UIGROUP* pageSize = Feature("PageSize");
    auto forbidden = [&](UiData* uiData) {
        std::vector<std::string> pairs;
        EnumConstraintConflictsForOptFeat(pageSize, uiData, &uiData->devMode, &Collect, &pairs);
        return pairs;
    };
    const std::vector<std::string> mine = {"InputSlot=Tray2>PageSize=A3"};
    const std::vector<std::string> theirs = {"InputSlot=Tray2>PageSize=A4"};
    EXPECT_EQ(mine, forbidden(m_uiData));
    EXPECT_EQ(theirs, forbidden(other));
    // Asked again after the other printer, to show that the other's tray did not stay behind in
    // something both share.
    EXPECT_EQ(mine, forbidden(m_uiData));
    EXPECT_EQ(0, std::memcmp(before.data(), PpdConstraints(m_uiData->ppd, &count), before.size() * sizeof(before[0])))
        << "the shared table was written";

    // Trays changed on the printer's sheet count from then on.
    Select(other, "Tray2=500Sheet");
    // The 250 sheet tray was already resolved for this record above; the new capacity has to
    // replace it, turning the forbidden A4 into A3.
    EXPECT_EQ(mine, forbidden(other));
    FreeUiData(other);
}

// The dialogs: the ignore flag, the reply of the dialog and what it leaves.
struct TDialogCase {
    const char* name;
    bool apply;
    bool ignored;
    std::vector<std::string> selections;
    const char* feature;   // the changed feature, null for any
    // Armed in each case, also where no dialog is expected, so one that appears by mistake is
    // answered and then caught by shown.
    int reply;
    bool shown;
    // The two handlers differ in meaning: on a change TRUE follows CONFLICTS_GO_ON, on apply TRUE
    // follows CONFLICTS_CANCEL, and without a dialog both give FALSE.
    BOOL result;
    DWORD ignoredAfter;
};

TEST_F(ConstraintConflicts, AskTheUserThroughTheConflictsDialogs)
{
    const std::vector<std::string> conflict = {"Duplex=DuplexNoTumble", "Duplexer=False"};
    // The ignore flag silences the dialog for a change but not for apply, where the same flag at 1
    // still shows it. CONFLICTS_IGNORE sets the flag and returns FALSE. A change to PageSize asks
    // nothing, since neither conflicting pair involves it.
    const TDialogCase cases[] = {
        {.name = "no conflict", .apply = false, .ignored = false, .selections = {}, .feature = nullptr,
         .reply = 1, .shown = false, .result = FALSE, .ignoredAfter = 0},
        {.name = "go on", .apply = false, .ignored = false, .selections = conflict, .feature = nullptr,
         .reply = CONFLICTS_GO_ON, .shown = true, .result = TRUE, .ignoredAfter = 0},
        {.name = "cancel", .apply = false, .ignored = false, .selections = conflict, .feature = "Duplex",
         .reply = CONFLICTS_CANCEL, .shown = true, .result = FALSE, .ignoredAfter = 0},
        {.name = "ignore from now on", .apply = false, .ignored = false, .selections = conflict, .feature = "Duplexer",
         .reply = CONFLICTS_IGNORE, .shown = true, .result = FALSE, .ignoredAfter = 1},
        {.name = "a change to another feature", .apply = false, .ignored = false, .selections = conflict,
         .feature = "PageSize", .reply = 1, .shown = false, .result = FALSE, .ignoredAfter = 0},
        {.name = "ignored", .apply = false, .ignored = true, .selections = conflict, .feature = nullptr, .reply = 1,
         .shown = false, .result = FALSE, .ignoredAfter = 1},
        {.name = "apply, ignored", .apply = true, .ignored = true, .selections = conflict, .feature = nullptr,
         .reply = CONFLICTS_CANCEL, .shown = true, .result = TRUE, .ignoredAfter = 1},
        {.name = "apply anyway", .apply = true, .ignored = false, .selections = conflict, .feature = nullptr,
         .reply = CONFLICTS_GO_ON, .shown = true, .result = FALSE, .ignoredAfter = 0},
        {.name = "apply without conflict", .apply = true, .ignored = false, .selections = {}, .feature = nullptr,
         .reply = CONFLICTS_CANCEL, .shown = false, .result = FALSE, .ignoredAfter = 0},
    };
    const PSDEVMODE defaults = m_uiData->devMode;
    const PRINTERDATA printerDefaults = m_uiData->printerData;
    CConflictsAnswer answer;
    for (const TDialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_uiData->devMode = defaults;
        m_uiData->printerData = printerDefaults;
        // Reset per case because the CONFLICTS_IGNORE case leaves it at 1, which would silence
        // change cases that follow it.
        m_uiData->conflictsIgnored = c.ignored;
        Select(c.selections);
        answer.Arm(c.reply);
        const BOOL result = c.apply ? HandleConstraintsOnApply(nullptr, m_uiData)
                                    : HandleConstraintConflicts(c.feature ? Feature(c.feature) : nullptr, nullptr,
                                                                m_uiData);
        EXPECT_EQ(c.result, result);
        const TConflictsSeen seen = answer.Take();
        EXPECT_EQ(c.shown, seen.shown);
        if (c.shown) {
            EXPECT_EQ(c.apply ? "Conflicting settings" : "Conflicting options", seen.caption);
        }
        EXPECT_EQ(c.ignoredAfter, m_uiData->conflictsIgnored);
    }
}

// A PPD without constraints counts nothing and asks nothing.
TEST_F(ConstraintConflicts, APpdWithoutConstraintsHasNone)
{
    const std::string ppd = ConstraintsPpd();
    const std::string windowsPath = "C:\\Drivers\\plain.ppd";
    const std::string host = QvHostPath(windowsPath.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    // Keeps the fixture's text ahead of its first constraint and closes it with *End. The unnamed
    // stream is destroyed at the end of this statement, so the file is flushed and closed before
    // PpdCreate reads it.
    std::ofstream(host, std::ios::binary) << ppd.substr(0, ppd.find("*UIConstraints")) << "*End\n";
    PPDOBJ* plain = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
    ASSERT_NE(nullptr, plain);
    // Starts at 1 so that the expected 0 has to come from the call.
    WORD count = 1;
    PpdConstraints(plain, &count);
    EXPECT_EQ(0, count);
    // A plain member copy that still shares the pointers of m_uiData. The marks are set to the
    // copy's own address, and the PPD and the constraints are replaced together, since constraints
    // made for the fixture PPD do not fit this one.
    UiData uiData = *m_uiData;
    uiData.startMark = uiData.endMark = &uiData;
    uiData.ppd = plain;
    uiData.constraints = nullptr;
    Select(&uiData, "Duplexer=False");
    Select(&uiData, "Duplex=DuplexTumble");
    EXPECT_EQ(0, EnumConstraintConflicts(&uiData, &uiData.devMode, nullptr, nullptr));
    EXPECT_EQ(0, EnumConstraintConflictsForOptFeat(Feature(&uiData, "Duplex"), &uiData, &uiData.devMode, nullptr,
                                                   nullptr));
    CConflictsAnswer answer;
    for (bool apply : {false, true}) {
        // On apply a cancelled dialog would return TRUE, so FALSE already speaks against one; on a
        // change cancel returns FALSE too, and the shown check has to tell.
        answer.Arm(CONFLICTS_CANCEL);
        EXPECT_FALSE(apply ? HandleConstraintsOnApply(nullptr, &uiData)
                           : HandleConstraintConflicts(nullptr, nullptr, &uiData));
        EXPECT_FALSE(answer.Take().shown);
    }
    // Deletes just the PPD made here. The copy is not given to FreeUiData, because the pointers it
    // shares belong to m_uiData, which TearDown frees.
    PpdDelete(plain);
}

// Whether an installable option is fitted, by the printer's selections.
struct TInstalledCase {
    // Matched with regard to case: "tray2" finds nothing though Tray2 is installed.
    const char* keyword;
    std::vector<std::string> installed;
    BOOL result;
};

TEST_F(ConstraintConflicts, InstalledOptionsAreTrueOrANumberAboveZero)
{
    // Options with a number count by it: 250Sheet and 4MB are above zero. None, and a feature with
    // nothing selected, are not installed. Stapling=True gives FALSE because it is no printer
    // feature, and a keyword the PPD lacks gives FALSE as well.
    const TInstalledCase cases[] = {
        {"Duplexer", {"Duplexer=True"}, TRUE},
        {"Duplexer", {"Duplexer=False"}, FALSE},
        {"Tray2", {"Tray2=250Sheet"}, TRUE},
        {"Tray2", {"Tray2=None"}, FALSE},
        {"Tray2", {"Tray2="}, FALSE},
        {"InstFontSimm", {"InstFontSimm=4MB"}, TRUE},
        {"tray2", {"Tray2=500Sheet"}, FALSE},
        {"Stapling", {"Stapling=True"}, FALSE},   // a document feature
        {"Missing", {}, FALSE},
    };
    for (const TInstalledCase& c : cases) {
        SCOPED_TRACE(c.keyword + (c.installed.empty() ? std::string() : " " + c.installed[0]));
        // Selections carry over from case to case here; each case that depends on one sets the
        // feature it asks about, so earlier ones do not matter.
        Select(c.installed);
        EXPECT_EQ(c.result, IsOptionInstalled(m_uiData->ppd, &m_uiData->printerData, c.keyword));
    }
    EXPECT_FALSE(IsOptionInstalled(m_uiData->ppd, nullptr, "Duplexer"));
}

} // namespace
