// The questions the driver asks a loaded PPD, and the constraint search
// behind its conflict checks.
#include "ui/BinaryPpd.h"
#include "ui/PpdQuery.h"

#include "testing/HostTempDir.h"

#include "platform/win32/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the text to a file in a temporary directory of its own and loads it from there; Get
// returns whatever PpdCreate gave, null included. Copying is deleted because the destructor
// deletes the PPDOBJ, and two owners would delete it twice.
class LoadedPpd
{
public:
    explicit LoadedPpd(const std::string& text)
        : m_path(m_dir.Write("query.ppd", text)), m_ppd(PpdCreate(QvUtf16(m_path).c_str()))
    {
    }
    ~LoadedPpd() { PpdDelete(m_ppd); }
    LoadedPpd(const LoadedPpd&) = delete;
    LoadedPpd& operator=(const LoadedPpd&) = delete;
    PPDOBJ* Get() const { return m_ppd; }

private:
    // The order of these members matters: m_path comes from writing through m_dir, and m_ppd is
    // loaded from m_path, so each must be initialized before the next.
    HostTempDir m_dir;
    std::string m_path;
    PPDOBJ* m_ppd;
};

const char* kResolutions =
    "*OpenUI *Resolution: PickOne\n*DefaultResolution: 1200x1200x2\n"
    "*Resolution 600dpi/Normal: \"a\"\n*Resolution 600x600dpi/Fine: \"b\"\n*Resolution 1200x1200x2: \"c\"\n"
    "*CloseUI: *Resolution\n";

TEST(PpdQueries, Resolutions)
{
    LoadedPpd none("*NickName: \"No resolution\"\n");
    ASSERT_NE(nullptr, none.Get());
    // A PPD without a Resolution feature still has a default of 300, though no option can be found
    // for any dpi.
    EXPECT_EQ(300u, PpdDefaultResolution(none.Get()));
    EXPECT_EQ(nullptr, PpdFindResolution(none.Get(), 600, 0, 0));

    LoadedPpd ppd(kResolutions);
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_EQ(1200u, PpdDefaultResolution(ppd.Get()));
    struct FindCase { DWORD dpi; DWORD mark; WORD kind; const char* found; };
    // Two options offer 600 dpi, and mark and kind choose between them: 0, 0 passes over the
    // earlier 600dpi for 600x600dpi, while 1, 2 takes 600dpi. 1200x1200x2 answers to both pairs.
    // 60 must not match as the beginning of 600, and 300 is not found because the fallback default
    // does not create an option.
    for (const auto& c : {FindCase{600, 0, 0, "600x600dpi"}, FindCase{600, 1, 2, "600dpi"},
                          FindCase{1200, 1, 2, "1200x1200x2"}, FindCase{1200, 0, 0, "1200x1200x2"},
                          FindCase{60, 0, 0, nullptr}, FindCase{300, 0, 0, nullptr}}) {
        RESOPTION* option = PpdFindResolution(ppd.Get(), c.dpi, c.mark, c.kind);
        // A dash stands for no option on both sides, since a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ(std::string(c.found ? c.found : "-"), option ? option->head.list.name : "-") << c.dpi;
    }
    // The default names an option without a number, which reads as 0 and so stays distinct from
    // the 300 of a PPD that has no resolutions.
    LoadedPpd named("*OpenUI *Resolution: PickOne\n*DefaultResolution: High\n*Resolution High: \"h\"\n"
                    "*CloseUI: *Resolution\n");
    EXPECT_EQ(0u, PpdDefaultResolution(named.Get()));
}

TEST(PpdQueries, OptionsByTranslationOrName)
{
    LoadedPpd ppd("*OpenUI *PageSize: PickOne\n*PageSize A4/A4 Paper: \"a4\"\n*PageSize Letter: \"l\"\n"
                  "*PageSize Legal/: \"x\"\n*CloseUI: *PageSize\n*InputSlot Upper/Top Tray: \"u\"\n");
    ASSERT_NE(nullptr, ppd.Get());
    struct FindCase { const char* text; WORD index; };
    // An option with a translation is found by that text only, so A4 Paper matches and A4 does
    // not. Letter has none and is found by its name, in exact case. Legal has an empty translation
    // after its slash, and its name does not match either.
    for (const auto& c : {FindCase{"A4 Paper", 0}, FindCase{"A4", PPD_NOT_FOUND}, FindCase{"Letter", 1},
                          FindCase{"letter", PPD_NOT_FOUND}, FindCase{"Legal", PPD_NOT_FOUND}}) {
        // Starting from 7 shows that a failed search within an existing feature does write
        // PPD_NOT_FOUND.
        WORD index = 7;
        MEDIAOPTION* option = PpdFindMediaOption(ppd.Get(), c.text, &index);
        EXPECT_EQ(c.index, index) << c.text;
        EXPECT_EQ(c.index != PPD_NOT_FOUND, option != nullptr) << c.text;
    }
    WORD index = 7;
    EXPECT_NE(nullptr, PpdFindInputSlot(ppd.Get(), "Top Tray", &index));
    EXPECT_EQ(0, index);
    EXPECT_NE(nullptr, PpdFindUiOptionWithName(ppd.Get()->predefined[GROUP_PAGESIZE]->options, "Letter", &index));
    EXPECT_EQ(1, index);
    // Nothing is written when the PPD has no such feature.
    LoadedPpd bare("*NickName: \"Bare\"\n");
    // Here the index keeps its old value, unlike a failed search in a feature that exists. A
    // caller must test the returned pointer or preset the index before relying on it.
    index = 7;
    EXPECT_EQ(nullptr, PpdFindMediaOption(bare.Get(), "A4", &index));
    EXPECT_EQ(7, index);
}

TEST(PpdQueries, InvocationsOfManualFeedCollateAndDuplex)
{
    LoadedPpd ppd("*ManualFeed True: \"mt\"\n*ManualFeed False: \"mf\"\n*Collate True: \"ct\"\n"
                  "*Duplex None: \"dn\"\n*Duplex DuplexTumble: \"dt\"\n");
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_STREQ("mt", PpdFindManualFeedCode(ppd.Get(), TRUE));
    EXPECT_STREQ("mf", PpdFindManualFeedCode(ppd.Get(), FALSE));
    EXPECT_STREQ("ct", PpdFindCollateCode(ppd.Get(), TRUE));
    EXPECT_EQ(nullptr, PpdFindCollateCode(ppd.Get(), FALSE));
    EXPECT_TRUE(PpdSupportDuplex(ppd.Get()));
    // The arguments are the DEVMODE duplex values: 3 maps to DuplexTumble and 1 to None. 2 maps to
    // an option this PPD does not list, so there is no code for it, although PpdSupportDuplex is
    // true.
    EXPECT_STREQ("dt", PpdFindDuplexCode(ppd.Get(), MapDevModeDuplexOption(3)));
    EXPECT_EQ(nullptr, PpdFindDuplexCode(ppd.Get(), MapDevModeDuplexOption(2)));
    EXPECT_STREQ("dn", PpdFindDuplexCode(ppd.Get(), MapDevModeDuplexOption(1)));
    LoadedPpd bare("*NickName: \"Bare\"\n");
    EXPECT_FALSE(PpdSupportDuplex(bare.Get()));
    EXPECT_EQ(nullptr, PpdFindManualFeedCode(bare.Get(), TRUE));
    EXPECT_TRUE(EmptyInvocationStr(nullptr));
    EXPECT_TRUE(EmptyInvocationStr(" \t"));
    EXPECT_FALSE(EmptyInvocationStr(" x"));
}

// Width and height are given in points; the test multiplies them by 256 to get PSREAL units.
struct CustomCase { const char* name; std::string ppd; PSREAL width, height; BOOL fits; };

class PpdCustomPageSize : public ::testing::TestWithParam<CustomCase> {};

TEST_P(PpdCustomPageSize, FitsInEitherOrientation)
{
    LoadedPpd ppd(GetParam().ppd);
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_EQ(GetParam().fits, PpdSupportCustomPageSize(ppd.Get(), GetParam().width * 256, GetParam().height * 256));
}

// The ParamCustomPageSize lines allow widths of 100 to 1000 and heights of 200 to 2000 points.
// These limits count, not the larger MaxMedia values. The offsets have minimums of 30 and 40.
const std::string kCustom = "*CustomPageSize True: \"c\"\n*MaxMediaWidth: \"5000\"\n*MaxMediaHeight: \"6000\"\n"
                            "*ParamCustomPageSize Width: 1 points 100 1000\n"
                            "*ParamCustomPageSize Height: 2 points 200 2000\n"
                            "*ParamCustomPageSize WidthOffset: 3 points 30 0\n"
                            "*ParamCustomPageSize HeightOffset: 4 points 40 0\n";
const std::string kMargins = kCustom + "*HWMargins: 0 0 0 0\n";
const std::string kNoLimits = "*CustomPageSize True: \"c\"\n*MaxMediaWidth: \"500\"\n*MaxMediaHeight: \"600\"\n"
                              "*HWMargins: 0 0 0 0\n";

// A size fits if either orientation is within the limits. 1500 x 150 is too wide as given but fits
// turned, as 150 x 1500. 50 x 1500 fails both ways: 50 is below the minimum width, and turned,
// 1500 is above the maximum. In OffsetsTakenOff the maximums become 1000 - 30 = 970 and 2000 - 40
// = 1960, which is exactly the size asked for.
INSTANTIATE_TEST_SUITE_P(Cases, PpdCustomPageSize, ::testing::Values(
    CustomCase{"Portrait", kMargins, 150, 1500, TRUE},
    CustomCase{"Landscape", kMargins, 1500, 150, TRUE},
    CustomCase{"TooNarrow", kMargins, 50, 1500, FALSE},
    CustomCase{"AtTheLimits", kMargins, 1000, 2000, TRUE},
    CustomCase{"TooLong", kMargins, 1000, 2001, FALSE},
    // Without hardware margins the offsets' minimums come off the maximums.
    CustomCase{"OffsetsTakenOff", kCustom, 970, 1960, TRUE},
    CustomCase{"OffsetsTakenOffTooLarge", kCustom, 980, 1970, FALSE},
    CustomCase{"MaxMediaWhenNoLimits", kNoLimits, 1, 600, TRUE},
    CustomCase{"MaxMediaExceeded", kNoLimits, 501, 501, FALSE},
    CustomCase{"NotSupported", "*MaxMediaWidth: \"500\"\n", 100, 100, FALSE}),
    [](const auto& info) { return std::string(info.param.name); });

// Document features Duplex (0) and MediaType (1); printer features Unit (2)
// and Finisher (3).
const std::string kFeatures =
    "*OpenUI *Duplex: PickOne\n*DefaultDuplex: None\n*Duplex None: \"\"\n*Duplex DuplexNoTumble: \"\"\n"
    "*Duplex DuplexTumble: \"\"\n*CloseUI: *Duplex\n"
    "*OpenUI *MediaType: PickOne\n*DefaultMediaType: Plain\n*MediaType Plain: \"\"\n*MediaType Transparency: \"\"\n"
    "*CloseUI: *MediaType\n"
    "*OpenGroup: InstallableOptions\n"
    "*OpenUI *Unit: PickOne\n*DefaultUnit: None\n*Unit None: \"\"\n*Unit Installed: \"\"\n*CloseUI: *Unit\n"
    "*OpenUI *Finisher: PickOne\n*DefaultFinisher: Staple\n*Finisher Staple: \"\"\n*Finisher Punch: \"\"\n"
    "*CloseUI: *Finisher\n"
    "*CloseGroup: InstallableOptions\n"
    "*OrderDependency: 10 AnySetup *Duplex DuplexTumble\n*OrderDependency: 20 AnySetup *Duplex\n";

// Builds the result expected from PpdFeatureConstrained: the option's index in the low byte, and
// above it the feature's index combined with the flag for its kind. A result of 0 means no
// conflict.
DWORD Conflict(BYTE option, WORD feature, DWORD kind) { return option | ((DWORD)(feature | kind) << 8); }

struct ConflictCase
{
    const char* name;
    const char* constraints;
    std::vector<BYTE> documents, printers;
    bool document;   // a document feature is asked for, else a printer feature
    // feature counts within its own kind, so printer feature 1 is Finisher, which has index 3 in
    // the whole PPD. The conflict returned uses the whole PPD's index instead: Unit is reported as
    // 2.
    WORD feature, option;
    DWORD conflict;
};

class PpdConflicts : public ::testing::TestWithParam<ConflictCase> {};

TEST_P(PpdConflicts, GiveTheFirstConflictingSelection)
{
    const auto& c = GetParam();
    LoadedPpd ppd(kFeatures + c.constraints);
    ASSERT_NE(nullptr, ppd.Get());
    // The selection arrays hold one byte for each feature of their kind, so these counts must
    // match the two entries that the cases supply.
    ASSERT_EQ(2, ppd.Get()->documentFeatures);
    ASSERT_EQ(2, ppd.Get()->printerFeatures);
    // A null document array goes with a question about a printer feature, which is checked against
    // printer selections only.
    EXPECT_EQ(c.conflict, PpdFeatureConstrained(ppd.Get(), c.printers.data(), c.document ? c.documents.data() : nullptr,
                                                c.feature, c.option));
}

// A constraint side without an option stands for every option but None: *Unit fires with Installed
// selected and not with None. The feature asked about must be on the constraint's second side,
// with the selected one on the first. So with Transparency selected, a constraint from MediaType
// to Duplex stops DuplexNoTumble, while OneDirectionOnly, written the other way round, leaves it
// free.
INSTANTIATE_TEST_SUITE_P(Cases, PpdConflicts, ::testing::Values(
    ConflictCase{"AnyOptionButNoneFires", "*UIConstraints: *Unit *Duplex DuplexTumble\n", {0, 0}, {1, 0}, true, 0, 2,
                 Conflict(1, 2, CONFLICT_PRINTER)},
    ConflictCase{"NoneSelectedDoesNotFire", "*UIConstraints: *Unit *Duplex DuplexTumble\n", {0, 0}, {0, 0}, true, 0, 2, 0},
    ConflictCase{"OtherOptionFree", "*UIConstraints: *Unit *Duplex DuplexTumble\n", {0, 0}, {1, 0}, true, 0, 1, 0},
    ConflictCase{"SecondSideAnyOption", "*UIConstraints: *MediaType Transparency *Duplex\n", {0, 1}, {0, 0}, true, 0, 1,
                 Conflict(1, 1, CONFLICT_DOCUMENT)},
    ConflictCase{"SecondSideNoneIsFree", "*UIConstraints: *MediaType Transparency *Duplex\n", {0, 1}, {0, 0}, true, 0, 0, 0},
    ConflictCase{"NothingSelectedIsFree", "*UIConstraints: *MediaType Transparency *Duplex\n", {0, 1}, {0, 0}, true, 0,
                 PPD_NO_OPTION, 0},
    ConflictCase{"OtherDocumentUnselected", "*UIConstraints: *MediaType Transparency *Duplex\n", {0, PPD_NO_OPTION},
                 {0, 0}, true, 0, 1, 0},
    // Constraints hold in the direction the PPD gives them only.
    ConflictCase{"OneDirectionOnly", "*UIConstraints: *Duplex DuplexNoTumble *MediaType Transparency\n", {0, 1},
                 {0, 0}, true, 0, 1, 0},
    ConflictCase{"PrinterFeature", "*UIConstraints: *Unit None *Finisher Staple\n", {}, {0, 0}, false, 1, 0,
                 Conflict(0, 2, CONFLICT_PRINTER)},
    ConflictCase{"PrinterFeatureNotItself", "*UIConstraints: *Finisher Staple *Finisher Punch\n", {}, {0, 0}, false, 1,
                 1, 0},
    ConflictCase{"MissingNamesNeverFire", "*UIConstraints: *Nothing *Duplex\n*UIConstraints: *Unit Absent *Duplex\n",
                 {0, 0}, {1, 0}, true, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct DefaultsCase { const char* name; const char* constraints; std::vector<BYTE> printers; };

class PpdPrinterDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(PpdPrinterDefaults, AreFreeOfConstraints)
{
    LoadedPpd ppd(kFeatures + GetParam().constraints);
    ASSERT_NE(nullptr, ppd.Get());
    // The 0xEE filling is no valid option here, so an entry left unwritten would show up in the
    // comparisons.
    std::vector<BYTE> printers(2, 0xEE), documents(2, 0xEE);
    EXPECT_EQ(2, PpdDefaultDocumentStickyFeatures(ppd.Get(), documents.data()));
    EXPECT_EQ((std::vector<BYTE>{0, 0}), documents);
    EXPECT_EQ(2, PpdDefaultPrinterStickyFeatures(ppd.Get(), printers.data()));
    EXPECT_EQ(GetParam().printers, printers);
}

// In ConflictingDefaultMoves, Unit None rules out Staple, so Finisher moves to option 1, Punch. In
// NothingFreeStays both Unit options conflict with both Finisher options, and the PPD's own
// defaults remain.
INSTANTIATE_TEST_SUITE_P(Cases, PpdPrinterDefaults, ::testing::Values(
    DefaultsCase{"Defaults", "", {0, 0}},
    DefaultsCase{"ConflictingDefaultMoves", "*UIConstraints: *Unit None *Finisher Staple\n", {0, 1}},
    // Every option of Finisher conflicts: Unit moves instead.
    DefaultsCase{"OtherFeatureMoves",
                 "*UIConstraints: *Unit None *Finisher Staple\n*UIConstraints: *Unit None *Finisher Punch\n", {1, 0}},
    DefaultsCase{"NothingFreeStays",
                 "*UIConstraints: *Unit *Finisher\n*UIConstraints: *Unit None *Finisher\n", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdQueries, SelectionsAndOrderDependencies)
{
    LoadedPpd ppd(kFeatures);
    ASSERT_NE(nullptr, ppd.Get());
    UIGROUP* group = nullptr;
    OPTIONHEAD* option = nullptr;
    // The index runs over document features first and then printer features, so 3 is Finisher.
    EXPECT_TRUE(PpdFindFeatureSelection(ppd.Get(), 3, 1, &group, &option));
    EXPECT_STREQ("Finisher", group->list.name);
    EXPECT_STREQ("Punch", option->list.name);
    // Each pair has one index out of range: the PPD has features 0 to 3, and Duplex has options 0
    // to 2. A failed call clears both outputs, so nothing from the earlier success is left in
    // them.
    for (const auto& [feature, choice] : {std::pair<WORD, WORD>{PPD_NOT_FOUND, 0}, {0, PPD_NO_OPTION}, {4, 0}, {0, 3}}) {
        EXPECT_FALSE(PpdFindFeatureSelection(ppd.Get(), feature, choice, &group, &option));
        EXPECT_EQ(nullptr, group);
        EXPECT_EQ(nullptr, option);
    }
    EXPECT_TRUE(FeatureSelectionNone(ppd.Get(), 0, 0));
    EXPECT_FALSE(FeatureSelectionNone(ppd.Get(), 0, 1));
    EXPECT_FALSE(FeatureSelectionNone(ppd.Get(), 0, PPD_NO_OPTION));
    // The first entry of the feature whose option is none or the one asked for.
    const ORDERDEPENTRY* tumble = PpdFindOrderDep(ppd.Get(), 0, 2);
    ASSERT_NE(nullptr, tumble);
    EXPECT_EQ(10 * 256, tumble->order);
    // DuplexNoTumble passes over the entry for DuplexTumble and takes the one without an option.
    // For DuplexTumble both would do, and the first in the PPD wins.
    const ORDERDEPENTRY* other = PpdFindOrderDep(ppd.Get(), 0, 1);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(20 * 256, other->order);
    EXPECT_EQ(nullptr, PpdFindOrderDep(ppd.Get(), 1, 0));
}

}
