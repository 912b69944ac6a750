// PPD features in configuration data: which feature a lookup number names on
// a PPD, the DrvCfg numbers of a feature's current option, and a stored
// value matched back to the first option that carries it.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTagBytes.h"
#include "HallvikDataFile.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "testing/HostTempDir.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeServices.h"
#include "ui/DrvCfgData.h"
#include "ui/DrvCfgLookup.h"
#include "ui/PpdCache.h"
#include "ui/PpdFeatureTags.h"
#include "ui/PsDevMode.h"
#include "ui/StrCopy.h"

namespace {

// One PickOne feature per keyword, with options "A" and "B"; the keywords
// after a "|" are installable options.
std::string FeaturesPpd(const std::string& keywords)
{
    // The text always has the version header first, so an empty keyword list would still give a
    // PPD, only one without features.
    std::string text = "*PPD-Adobe: \"4.3\"\n";
    std::istringstream words(keywords);
    bool installable = false;
    for (std::string word; words >> word;) {
        // The bar opens the group, and every later keyword lands inside it. "Duplex | Flash
        // HardDisk" gives Duplex as a document feature and the other two as installable ones. One
        // bar per list is the limit, because the group is closed only once, after the loop.
        if (word == "|") {
            text += "*OpenGroup: InstallableOptions\n";
            installable = true;
            continue;
        }
        // Option A is the default and comes first, so its index is 0 and B's is 1. Neither carries
        // DrvCfg numbers, so a lookup on such a PPD can go by the feature keywords alone.
        text += "*OpenUI *" + word + ": PickOne\n*Default" + word + ": A\n*" + word + " A: \"\"\n*" + word +
                " B: \"\"\n*CloseUI: *" + word + "\n";
    }
    if (installable)
        text += "*CloseGroup: InstallableOptions\n";
    return text;
}

// Each text under a name of its own: a binary PPD beside a PPD rewritten
// within the same second would pass for current.
TPpd Load(const HostTempDir& dir, const std::string& text)
{
    // The counter is static so that the names keep rising across all calls: t1.ppd, t2.ppd and so
    // on, whichever directory is passed.
    static int files = 0;
    const std::string name = "t" + std::to_string(++files) + ".ppd";
    // The returned holder owns the PPD and frees it at the end of the caller's scope. A failed
    // parse comes back as null, which the callers assert on before they use it.
    return TPpd(PpdCreate(QvUtf16(dir.Write(name, text)).c_str()));
}

std::string Name(const UIGROUP* feature)
{
    // A missing feature becomes the text "none", so a table row can expect it like any keyword.
    return feature ? feature->list.name : "none";
}

class FeaturePrinter : public HallvikPpdPrinterTest
{
};

} // namespace

// One row per lookup number: the first keyword it tries when the PPD has
// several, the fallback when it has only that one, and the selectors of the
// lookups that take one.
struct LookupCase
{
    // The number passed to FindCurOptFeat. It need not have a feature: the last row asks for 4 on
    // a PPD with three features and expects "none".
    DWORD lookup;
    // Lookup 256 counts only the installable features from 0: with "Duplex Jog | Flash HardDisk",
    // selector 0 is Flash and not Duplex, and 2 is past the end of a list of two. Lookups 263 and
    // 65606 use it to tell two features of one number apart.
    DWORD selector;
    const char* features;
    const char* found;
};

// Rows that share a number show the preference order. For 3 it is MediaWeight, then KWMediaType,
// then MediaType, whatever their order in the PPD. Keywords match by exact case, so "mediatype"
// finds nothing. Lookup 262 finds neither cartridge, which only 263 with its selector does.
const LookupCase kLookupCases[] = {
    {1, 0, "PageSize InputSlot", "PageSize"},
    {2, 0, "MediaType InputSlot", "InputSlot"},
    {3, 0, "MediaType KWMediaType MediaWeight", "MediaWeight"},
    {3, 0, "MediaType KWMediaType", "KWMediaType"},
    {3, 0, "MediaType", "MediaType"},
    {3, 0, "mediatype", "none"},
    {6, 0, "OutputBin KWOutputBin", "KWOutputBin"},
    {6, 0, "OutputBin", "OutputBin"},
    {12, 0, "Duplex", "Duplex"},
    {13, 0, "JCLCollate Collate", "Collate"},
    {13, 0, "JCLCollate", "JCLCollate"},
    {14, 0, "TrayLinking TraySwitch", "TraySwitch"},
    {14, 0, "TrayLinking", "TrayLinking"},
    {15, 0, "StapleLocation", "StapleLocation"},
    {16, 0, "Resolution", "Resolution"},
    {21, 0, "HolePunch", "HolePunch"},
    {22, 0, "Jog", "Jog"},
    {176, 0, "JCLPortRotation", "JCLPortRotation"},
    {177, 0, "JCLDensity", "JCLDensity"},
    {178, 0, "MediaColor PrintQuality", "PrintQuality"},
    {178, 0, "MediaColor", "MediaColor"},
    {179, 0, "JCLEconomode", "JCLEconomode"},
    {181, 0, "JCLPictureGrade", "JCLPictureGrade"},
    {184, 0, "Smoothing", "Smoothing"},
    {186, 0, "ColorCorrection", "ColorCorrection"},
    {187, 0, "ColorRegistration", "ColorRegistration"},
    {189, 0, "ImageDiffusion", "ImageDiffusion"},
    {190, 0, "OutputMode", "OutputMode"},
    {191, 0, "FinishQuality", "FinishQuality"},
    {256, 0, "Duplex Jog | Flash HardDisk", "Flash"},
    {256, 1, "Duplex | Flash HardDisk", "HardDisk"},
    {256, 2, "Duplex | Flash HardDisk", "none"},
    {257, 0, "| Finisher OutputBins", "OutputBins"},
    {257, 0, "| Finisher", "Finisher"},
    {258, 0, "| Duplexer", "Duplexer"},
    {259, 0, "| VMOption", "VMOption"},
    {260, 0, "| Flash", "Flash"},
    {261, 0, "| HardDisk", "HardDisk"},
    {262, 0, "| LeftCartridge RightCartridge", "none"},
    {263, 0x10000, "| LeftCartridge RightCartridge", "LeftCartridge"},
    {263, 1, "| LeftCartridge RightCartridge", "RightCartridge"},
    {264, 0, "| InstFontSimm", "InstFontSimm"},
    {265, 0, "| FaxCard", "FaxCard"},
    {355, 0, "MediaType Screening", "Screening"},
    {355, 0, "MediaType", "MediaType"},
    {401, 0, "MediaType Screening", "Screening"},
    {401, 0, "MediaType", "MediaType"},
    {356, 0, "JCLTonerDarkness", "JCLTonerDarkness"},
    {357, 0, "TColorBalance", "TColorBalance"},
    {358, 0, "Tintkeep", "Tintkeep"},
    {756, 0, "ImageEnhance ImageEnhancement", "ImageEnhancement"},
    {756, 0, "ImageEnhance", "ImageEnhance"},
    {65606, 0x10006, "PContrast PBrightness", "PBrightness"},
    {65606, 7, "PContrast PBrightness", "PContrast"},
    {65664, 0, "ColorMatching", "ColorMatching"},
    {4, 0, "Duplex MediaType InputSlot", "none"},
};

TEST(DrvCfgLookup, NamesTheFeatureOfEachLookupNumber)
{
    HostTempDir dir;
    for (const LookupCase& c : kLookupCases) {
        // Each row gets a PPD with just its own features, so a fallback such as JCLCollate is
        // reached because Collate is truly absent.
        TPpd ppd = Load(dir, FeaturesPpd(c.features));
        ASSERT_NE(nullptr, ppd) << c.features;
        // The PPD is passed directly, so no configuration record is needed and the first argument
        // stays null. The comparison is by text, since Name returns a std::string.
        EXPECT_EQ(c.found, Name(FindCurOptFeat(nullptr, ppd.get(), c.lookup, c.selector)))
            << c.lookup << " " << c.selector << " on " << c.features;
    }
}

namespace {

// Option indexes follow the order in the text: Letter is 0 and A4 is 1. Jog B has no KWEXT line on
// purpose, to give an option without an extension, and Flash sits in InstallableOptions so that
// its selection lives in the printer data.
const char kExtensionPpd[] = R"(*PPD-Adobe: "4.3"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*KWEXTPageSize Letter: "DrvCfg: 1 1"
*KWEXTPageSize A4: "DrvCfg: 1 2"
*OpenUI *InputSlot: PickOne
*DefaultInputSlot: Auto
*InputSlot Auto: ""
*InputSlot Tray1: ""
*CloseUI: *InputSlot
*KWEXTInputSlot Auto: "DrvCfg: 2 1"
*KWEXTInputSlot Tray1: "DrvCfg: 2 2 5"
*OpenUI *Jog: PickOne
*DefaultJog: A
*Jog A: ""
*Jog B: ""
*CloseUI: *Jog
*KWEXTJog A: "DrvCfg: 22 1"
*OpenGroup: InstallableOptions
*OpenUI *Flash: PickOne
*DefaultFlash: A
*Flash A: ""
*Flash B: ""
*CloseUI: *Flash
*CloseGroup: InstallableOptions
*KWEXTFlash A: "DrvCfg: 260 1"
*KWEXTFlash B: "DrvCfg: 260 2"
)";

// The option's numbers, and a number beyond them, which reads as 0.
std::string Numbers(const EXTOPTION* extension)
{
    // An option without an extension record is shown as "none", apart from one whose record holds
    // no numbers, which gives an empty text.
    if (!extension)
        return "none";
    std::string out;
    for (DWORD n = 0; n < extension->drvCfgCount; ++n)
        out += (n ? " " : "") + std::to_string(DrvCfgNumber(extension, n));
    // Reads one place past the last number. For "2 2 5" the count is 3 and index 3 must give 0;
    // any other value adds " !" and makes the comparison fail.
    return out + (DrvCfgNumber(extension, extension->drvCfgCount) ? " !" : "");
}

} // namespace

// The current option's numbers from either record, at the feature's own
// selection: page sizes keep theirs in the media option record.
struct ExtensionCase
{
    DWORD lookup;
    // Tells which record's selections are read: the DEVMODE's for document features, the printer
    // data's for installable ones such as Flash.
    DWORD source;
    // The option's index in its feature, or PPD_NO_OPTION for no selection at all.
    BYTE selection;
    const char* numbers;
};

// Without a selection the input slot still reads the numbers of Auto, "2 1", but Jog reads none
// although its default option A has some. Index 1 of Jog is the option without numbers, index 2 is
// past its last option, and lookup 21 names a feature this PPD does not have.
const ExtensionCase kExtensionCases[] = {
    {1, DRVCFG_SOURCE_DEVMODE, 1, "1 2"},
    {2, DRVCFG_SOURCE_DEVMODE, 1, "2 2 5"},
    {2, DRVCFG_SOURCE_DEVMODE, PPD_NO_OPTION, "2 1"},
    {22, DRVCFG_SOURCE_DEVMODE, 0, "22 1"},
    {22, DRVCFG_SOURCE_DEVMODE, PPD_NO_OPTION, "none"},
    {22, DRVCFG_SOURCE_DEVMODE, 1, "none"},
    {22, DRVCFG_SOURCE_DEVMODE, 2, "none"},
    {260, DRVCFG_SOURCE_PRINTERDATA, 1, "260 2"},
    {21, DRVCFG_SOURCE_DEVMODE, 0, "none"},
};

TEST(DrvCfgLookup, ReadsTheCurrentOptionsNumbers)
{
    HostTempDir dir;
    TPpd ppd = Load(dir, kExtensionPpd);
    ASSERT_NE(nullptr, ppd);
    for (const ExtensionCase& c : kExtensionCases) {
        PSDEVMODE devMode = {};
        PRINTERDATA printerData = {};
        // The selection goes to the feature's own classIndex, found by the same lookup that is
        // tested afterwards. If the PPD lacks the feature, both records stay zeroed and the lookup
        // has to cope by itself.
        if (const UIGROUP* feature = FindCurOptFeat(nullptr, ppd.get(), c.lookup, 0)) {
            BYTE* selections = c.source == DRVCFG_SOURCE_DEVMODE ? devMode.features : printerData.features;
            selections[feature->classIndex] = c.selection;
        }
        // Reading a setting needs only the two records; the printer and the tag buffer of the
        // control stay zero.
        CFGDATACREATECNTRL config = {};
        config.devMode = &devMode;
        config.printerData = &printerData;
        EXPECT_EQ(c.numbers, Numbers(GetPPDExtensionCurSetting(&config, ppd.get(), c.lookup, c.source, 0)))
            << c.lookup << " " << int(c.selection);
    }
}

namespace {

// Jog's first option has an extension without DrvCfg numbers, and its last two carry the same
// ones, "22 2". JCLEconomode's first option carries another number in front, "7 1", so that only
// the filter can tell it from "179 1".
const char kRestorePpd[] = R"(*PPD-Adobe: "4.3"
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: ""
*Duplex DuplexNoTumble: ""
*Duplex DuplexTumble: ""
*CloseUI: *Duplex
*KWEXTDuplex None: "DrvCfg: 12 1"
*KWEXTDuplex DuplexNoTumble: "DrvCfg: 12 2"
*KWEXTDuplex DuplexTumble: "DrvCfg: 12 3"
*OpenUI *Jog: PickOne
*DefaultJog: Bare
*Jog Bare: ""
*Jog Off: ""
*Jog On: ""
*Jog Also: ""
*CloseUI: *Jog
*KWEXTJog Bare: "Bidi: no numbers"
*KWEXTJog Off: "DrvCfg: 22 1"
*KWEXTJog On: "DrvCfg: 22 2"
*KWEXTJog Also: "DrvCfg: 22 2"
*OpenUI *JCLEconomode: PickOne
*DefaultJCLEconomode: Other
*JCLEconomode Other: ""
*JCLEconomode Eco: ""
*CloseUI: *JCLEconomode
*KWEXTJCLEconomode Other: "DrvCfg: 7 1"
*KWEXTJCLEconomode Eco: "DrvCfg: 179 1"
*OpenGroup: InstallableOptions
*OpenUI *Flash: PickOne
*DefaultFlash: A
*Flash A: ""
*Flash B: ""
*CloseUI: *Flash
*CloseGroup: InstallableOptions
*KWEXTFlash A: "DrvCfg: 260 1"
*KWEXTFlash B: "DrvCfg: 260 2"
)";

// Fills the selections before a restore. It is far above any option index these PPDs have, so an
// entry left alone cannot be taken for a selected first option, whose index is 0.
const BYTE kUntouched = 0x77;

class DrvCfgRestore : public FeaturePrinter
{
};

} // namespace

// A stored value selects the first option in PPD order whose D1 it is, in
// the record the feature belongs to; the economode filter also asks for D0.
struct RestoreCase
{
    DWORD value;
    DWORD lookup;
    // Zero asks for the value alone. Any other number must also equal the option's first DrvCfg
    // number.
    DWORD filter;
    BYTE selection;
    // Expected dmDuplex. The DEVMODE starts zeroed and no DMDUP constant is 0, so 0 means that the
    // restore did not write it.
    short duplex;
};

// Value 2 on Jog matches On and Also, and On wins with index 2. Value 0 matches nothing: Bare has
// no numbers and must not pass for an option whose number is 0. Value 1 on lookup 179 takes Other,
// index 0, without a filter, and Eco, index 1, with filter 179.
const RestoreCase kRestoreCases[] = {
    {3, 12, 0, 2, DMDUP_HORIZONTAL},
    {2, 22, 0, 2, 0},
    {9, 22, 0, kUntouched, 0},
    {0, 22, 0, kUntouched, 0},
    {1, 179, 0, 0, 0},
    {1, 179, 179, 1, 0},
    {2, 260, 0, 1, 0},
    {1, 21, 0, kUntouched, 0},
};

TEST_F(DrvCfgRestore, SelectsTheFirstOptionWithTheValue)
{
    ASSERT_TRUE(Use(kRestorePpd));
    for (const RestoreCase& c : kRestoreCases) {
        PSDEVMODE devMode = {};
        PRINTERDATA printerData = {};
        // Both records are filled, though only one holds the feature, and this must follow the
        // zeroing above, which would otherwise wipe the marker.
        memset(devMode.features, kUntouched, sizeof(devMode.features));
        memset(printerData.features, kUntouched, sizeof(printerData.features));
        // No stored block is attached, because the value comes as an argument. The PPD is not
        // passed either, so the restore has to reach it through the printer.
        CFGDATAPARSECNTRL config = {};
        config.printer = m_printer;
        config.devMode = &devMode;
        config.printerData = &printerData;
        RestorePPDFeatureCurSetting(&config, c.value, c.lookup, c.filter);
        const UIGROUP* feature = FindCurOptFeat(nullptr, m_ppd.get(), c.lookup, 0);
        // An installable feature has its selection in the printer data, so the same classIndex is
        // read from a different array than for a document feature.
        const BYTE* selections = feature && feature->printerFeature ? printerData.features : devMode.features;
        EXPECT_EQ(c.selection, feature ? selections[feature->classIndex] : kUntouched)
            << c.value << " " << c.lookup << " " << c.filter;
        EXPECT_EQ(c.duplex, devMode.dm.dmDuplex) << c.value << " " << c.lookup;
    }
}

namespace {

// A root child and its subtags as "id{sub=value ...}", a string subtag as
// its text in quotes, read from the published layout alone.
std::string ShowChild(const TDumpTag& tag)
{
    const std::string id = std::to_string(tag.id);
    // Any four bytes of data are read as a number, and as a signed one: a stored 0x80000000 shows
    // as -2147483648 in the expected texts.
    if (tag.size == 4)
        return id + "=" + std::to_string((LONG)DumpLe32(tag.data));
    std::vector<TDumpTag> children, parts;
    // A string subtag holds a single child 1, which has two parts: part 1 is the text with its
    // closing NUL, part 2 is only checked to be there. The NUL is dropped from the output, so the
    // name of A4 in subtag 4 shows as 4"A4". Anything of another shape falls through to the
    // braces.
    if (DumpSplit(tag.data, tag.size, &children) && children.size() == 1 && children[0].id == 1 &&
        DumpSplit(children[0].data, children[0].size, &parts) && parts.size() == 2 && parts[0].id == 1 &&
        parts[1].id == 2 && parts[0].size > 0 && parts[0].data[parts[0].size - 1] == 0)
        return id + "\"" + std::string((const char*)parts[0].data, parts[0].size - 1) + "\"";
    std::string out = id + "{";
    // Calls itself for each child, so nesting of any depth is shown. A tag without subtags gives
    // empty braces, as in "13{}", which differs from no tag at all.
    for (size_t i = 0; i < children.size(); ++i)
        out += (i ? " " : "") + ShowChild(children[i]);
    return out + "}";
}

std::string Walk(const BYTE* block, DWORD size)
{
    // The block starts with two little-endian DWORDs, the root id 1 and the size of the whole
    // block with these 8 bytes included. The size test comes first, so an empty block is never
    // read.
    if (size < 8 || DumpLe32(block) != 1 || DumpLe32(block + 4) != size)
        return "no block";
    std::vector<TDumpTag> tags;
    // The three outcomes stay apart: "no block", "malformed", and an empty text for a sound root
    // without children, which is what the rows with no tag expect.
    if (!DumpSplit(block + 8, size - 8, &tags))
        return "malformed";
    std::string out;
    for (const TDumpTag& tag : tags)
        out += (out.empty() ? "" : " ") + ShowChild(tag);
    return out;
}


// The custom page size takes 72 to 720 by 72 to 1008 points, which decides the fate of the user
// forms. Legal and Jog Off have no numbers. Collate Off and staple Bare have only the feature
// number. Staple Left, "1 9 5", is the beginning of Corner, "1 9 5 7", so the two differ only in
// the fourth number.
const char kTagsPpd[] = R"(*PPD-Adobe: "4.3"
*MaxMediaWidth: "720"
*MaxMediaHeight: "1008"
*CustomPageSize True: "pop pop pop pop pop"
*ParamCustomPageSize Width: 1 points 72 720
*ParamCustomPageSize Height: 2 points 72 1008
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Legal: "<</PageSize[612 1008]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Letter: "612 792"
*PaperDimension A4: "595 842"
*PaperDimension Legal: "612 1008"
*ImageableArea Letter: "0 0 612 792"
*ImageableArea A4: "0 0 595 842"
*ImageableArea Legal: "0 0 612 1008"
*KWEXTPageSize Letter: "DrvCfg: 1 1"
*KWEXTPageSize A4: "DrvCfg: 1 2"
*OpenUI *InputSlot: PickOne
*DefaultInputSlot: Auto
*InputSlot Auto: ""
*InputSlot Tray1: ""
*CloseUI: *InputSlot
*KWEXTInputSlot Auto: "DrvCfg: 2 1"
*KWEXTInputSlot Tray1: "DrvCfg: 2 2 5"
*OpenUI *MediaType: PickOne
*DefaultMediaType: Plain
*MediaType Plain: ""
*CloseUI: *MediaType
*KWEXTMediaType Plain: "DrvCfg: 3 1"
*OpenUI *KWMediaType: PickOne
*DefaultKWMediaType: Paper
*KWMediaType Paper: ""
*KWMediaType Card: ""
*CloseUI: *KWMediaType
*KWEXTKWMediaType Paper: "DrvCfg: 3 7"
*KWEXTKWMediaType Card: "DrvCfg: 3 8"
*OpenUI *OutputBin: PickOne
*DefaultOutputBin: Upper
*OutputBin Upper: ""
*OutputBin Lower: ""
*CloseUI: *OutputBin
*KWEXTOutputBin Upper: "DrvCfg: 6 1"
*KWEXTOutputBin Lower: "DrvCfg: 6 2 4"
*OpenUI *Duplex: PickOne
*DefaultDuplex: None
*Duplex None: ""
*Duplex DuplexNoTumble: ""
*Duplex DuplexTumble: ""
*CloseUI: *Duplex
*KWEXTDuplex None: "DrvCfg: 12 1"
*KWEXTDuplex DuplexNoTumble: "DrvCfg: 12 2"
*KWEXTDuplex DuplexTumble: "DrvCfg: 12 3"
*OpenUI *JCLCollate: PickOne
*DefaultJCLCollate: On
*JCLCollate On: ""
*JCLCollate Off: ""
*CloseUI: *JCLCollate
*KWEXTJCLCollate On: "DrvCfg: 13 2 7"
*KWEXTJCLCollate Off: "DrvCfg: 13"
*OpenUI *StapleLocation: PickOne
*DefaultStapleLocation: None
*StapleLocation None: ""
*StapleLocation Corner: ""
*StapleLocation Left: ""
*StapleLocation Two: ""
*StapleLocation Bare: ""
*CloseUI: *StapleLocation
*KWEXTStapleLocation None: "DrvCfg: 15 0"
*KWEXTStapleLocation Corner: "DrvCfg: 15 1 9 5 7"
*KWEXTStapleLocation Left: "DrvCfg: 15 1 9 5"
*KWEXTStapleLocation Two: "DrvCfg: 15 2 9"
*KWEXTStapleLocation Bare: "DrvCfg: 15"
*OpenUI *Jog: PickOne
*DefaultJog: On
*Jog On: ""
*Jog Off: ""
*CloseUI: *Jog
*KWEXTJog On: "DrvCfg: 22 1"
*OpenUI *PrintQuality: PickOne
*DefaultPrintQuality: Std
*PrintQuality Std: ""
*PrintQuality Glossy: ""
*CloseUI: *PrintQuality
*KWEXTPrintQuality Std: "DrvCfg: 178 9 1 2"
*KWEXTPrintQuality Glossy: "DrvCfg: 178 3 8"
)";

// Appended to kTagsPpd for the rows with manualDuplex set. Subtag 4 of the duplex tag is written
// only on a PPD with these keywords, and without them the flag in optionFlags2 has no effect on
// the tag.
const char kManualDuplex[] = "*KWManualDuplexFront: \"front\"\n*KWManualDuplexBack: \"back\"\n";

// The PPD with a PageSize option whose numbers are Letter's under another keyword.
const char kOtherPaperPpd[] = R"(*PPD-Adobe: "4.3"
*OpenUI *PageSize: PickOne
*DefaultPageSize: A4
*PageSize A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Legal: "<</PageSize[612 1008]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension A4: "595 842"
*PaperDimension Legal: "612 1008"
*ImageableArea A4: "0 0 595 842"
*ImageableArea Legal: "0 0 612 1008"
*KWEXTPageSize A4: "DrvCfg: 1 2"
*KWEXTPageSize Legal: "DrvCfg: 1 1"
)";

// A printer with its document settings, whose tags a case writes and applies.
class PpdFeatureTags : public FeaturePrinter
{
protected:
    // The option of the feature becomes the DEVMODE's selection, a paper
    // with its number and name; "*name" selects the user form of that name.
    void Select(const char* feature, const char* option)
    {
        const UIGROUP* group = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, feature);
        // A failed assertion leaves only this helper, not the test that called it, so the test
        // goes on with the selection it had.
        ASSERT_NE(nullptr, group) << feature;
        DEVMODEW& dm = m_devMode.dm;
        if (option[0] == '*') {
            // A user form is no option of the PPD, so the selection says that none is current, and
            // the form is known by its name and the paper size 256.
            m_devMode.features[group->classIndex] = PPD_NO_OPTION;
            dm.dmPaperSize = 256;
            CopyStringW(dm.dmFormName, QvUtf16(option + 1).c_str(), CCHFORMNAME);
            return;
        }
        WORD index = 0;
        const LISTOBJ* found = LISTOBJ_FindItemIndex((LISTOBJ*)group->options, option, &index);
        ASSERT_NE(nullptr, found) << option;
        // Selections are stored as one byte each, hence the cast of the WORD index.
        m_devMode.features[group->classIndex] = (BYTE)index;
        // Only page size options are MEDIAOPTION records, so the cast to read winPaper is valid
        // only inside this test. The form name is the option's keyword, widened to UTF-16.
        if (group->groupIndex == GROUP_PAGESIZE) {
            dm.dmPaperSize = (short)((const MEDIAOPTION*)found)->winPaper;
            CopyStringW(dm.dmFormName, QvUtf16(option).c_str(), CCHFORMNAME);
        }
    }
    // The PPD on the printer, whose forms database has two user forms: one
    // the PPD's custom page size takes and one too large for it.
    bool UsePpd(const std::string& text)
    {
        // The PPD comes first because adding forms needs m_printer, and Use runs again for each
        // table row, while the forms are added just once per test.
        if (!Use(text))
            return false;
        if (m_formsAdded)
            return true;
        // Carte is 100 by 150 mm, about 283 by 425 points, inside the PPD's custom range. Affiche
        // is 400 mm square, about 1134 points, above the limits of 720 and 1008.
        m_formsAdded = AddUserForm(u"Carte", 100000, 150000) && AddUserForm(u"Affiche", 400000, 400000);
        return m_formsAdded;
    }
    // Sizes in micrometres.
    bool AddUserForm(const char16_t* name, LONG width, LONG height)
    {
        FORM_INFO_1W form = {};
        form.Flags = FORM_USER;
        form.pName = const_cast<LPWSTR>(name);
        form.Size = SIZEL{width, height};
        // The printable area is the whole sheet, so the size alone decides whether the form fits.
        form.ImageableArea = RECTL{0, 0, width, height};
        return AddFormW(m_printer, 1, (LPBYTE)&form);
    }
    std::string Selected(const char* feature) const
    {
        const UIGROUP* group = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, feature);
        if (!group)
            return "no feature";
        const BYTE index = m_devMode.features[group->classIndex];
        const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)group->options, index);
        // An index that names no option is returned as digits, which is how a user form shows as
        // 255 in the expected states.
        return option ? option->name : std::to_string(index);
    }
    // The block a creator writes, as a root of its own.
    TTagBytes Block(int (*create)(CFGDATACREATECNTRL*, DWORD))
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        TTagBytes block;
        // The root is opened as item 0 of the control, and the creator then adds its own tag
        // inside it. If the control or the root cannot be made, the block stays empty and Walk
        // reports "no block".
        if (config && TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP)) {
            create(config, DRVCFG_ADD_AND_CLOSE);
            const TAGITEMCNTRL& root = config->create->item[0];
            // Takes only the bytes used, not the whole buffer, and copies them before the control
            // is freed. The copy is what lets a block outlive a change of PPD.
            block.assign(root.buffer, root.buffer + root.used);
        }
        FreeCreateCfgDataCntrl(config);
        return block;
    }
    std::string Written(int (*create)(CFGDATACREATECNTRL*, DWORD))
    {
        const TTagBytes block = Block(create);
        return Walk(block.data(), (DWORD)block.size());
    }
    // The block applied to the settings.
    void ApplyBlock(const TTagBytes& block)
    {
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData, block.data(), (DWORD)block.size());
        ASSERT_NE(nullptr, config);
        RestoreDrvCfgDataBlockToCurSet(config);
        FreeParseCfgDataCntrl(config);
    }
    // A block of these root children.
    void Apply(const TTagBytes& children) { ApplyBlock(Tag(DRVCFG_ROOT_ID, children)); }

    // Holds the document selections that Select sets. The tables reset it for each row, since it
    // would otherwise carry the last row's selection and flags along.
    PSDEVMODE m_devMode = {};
    // Stays zeroed from the start of a test, as Select writes only the DEVMODE.
    PRINTERDATA m_printerData = {};
    bool m_formsAdded = false;
};

} // namespace

// What each creator writes for the current option: the numbers it carries,
// and no tag where the option has none.
struct WriteCase
{
    const char* feature;
    const char* option;
    bool manualDuplex;
    // Copied to the DEVMODE before the option is selected. On a PPD with the manual duplex
    // keywords, a set PSDM2_TAG_MANUAL_DUPLEX gives 4=1 and a clear one gives 4=2.
    DWORD optionFlags2;
    int (*create)(CFGDATACREATECNTRL*, DWORD);
    // The children as Walk shows them, empty where the creator adds no tag.
    const char* written;
};

// In the paper tag subtag 3 is the width and 2 the height in points, so A4 gives 3=595 2=842.
// Collate On has the numbers 2 and 7 but writes only the first. Staple kind 1 writes up to four
// numbers, while kind 2 writes just itself and drops the 9. The last row asks for the hole punch
// on a PPD that lacks the feature.
const WriteCase kWriteCases[] = {
    {"PageSize", "A4", false, 0, CreatePPDPaperSizeTag, "1{1=2 3=595 2=842 4\"A4\"}"},
    {"PageSize", "Legal", false, 0, CreatePPDPaperSizeTag, ""},
    {"PageSize", "*Carte", false, 0, CreatePPDPaperSizeTag, "1{1=-2147483648 3=283 2=425 4\"Carte\"}"},
    {"InputSlot", "Tray1", false, 0, CreatePPDPaperSourceTag, "2{1=2 2=5}"},
    {"InputSlot", "Auto", false, 0, CreatePPDPaperSourceTag, "2{1=1}"},
    {"KWMediaType", "Card", false, 0, CreatePPDMediaTypeTag, "3{1=8}"},
    {"OutputBin", "Lower", false, 0, CreatePPDOutputBinsTag, "6{1=2 2=4}"},
    {"JCLCollate", "On", false, 0, CreatePPDCollateTag, "13{1=2}"},
    {"JCLCollate", "Off", false, 0, CreatePPDCollateTag, "13{}"},
    {"Duplex", "DuplexNoTumble", false, PSDM2_TAG_MANUAL_DUPLEX, CreatePPDDuplexTag, "12{1=2}"},
    {"Duplex", "DuplexNoTumble", true, PSDM2_TAG_MANUAL_DUPLEX, CreatePPDDuplexTag, "12{1=2 4=1}"},
    {"Duplex", "DuplexTumble", true, 0, CreatePPDDuplexTag, "12{1=3 4=2}"},
    {"StapleLocation", "Corner", false, 0, CreatePPDStapleTag, "15{1=1 2=9 3=5 4=7}"},
    {"StapleLocation", "Left", false, 0, CreatePPDStapleTag, "15{1=1 2=9 3=5}"},
    {"StapleLocation", "Two", false, 0, CreatePPDStapleTag, "15{1=2}"},
    {"StapleLocation", "Bare", false, 0, CreatePPDStapleTag, "15{}"},
    {"Jog", "On", false, 0, CreatePPDJobOffsetTag, "22{1=1}"},
    {"Jog", "Off", false, 0, CreatePPDJobOffsetTag, ""},
    {"Jog", "On", false, 0, CreatePPDHoldPunchTag, ""},
};

TEST_F(PpdFeatureTags, EachTagCarriesTheCurrentOptionsNumbers)
{
    for (const WriteCase& c : kWriteCases) {
        // The PPD is put on the printer before Select, which looks the feature and the option up
        // in m_ppd.
        ASSERT_TRUE(UsePpd(std::string(kTagsPpd) + (c.manualDuplex ? kManualDuplex : "")));
        m_devMode = PSDEVMODE{};
        m_devMode.optionFlags2 = c.optionFlags2;
        Select(c.feature, c.option);
        const PSDEVMODE before = m_devMode;
        EXPECT_EQ(c.written, Written(c.create)) << c.feature << " " << c.option;
        // The creators get a pointer they could write through, so the whole record is compared
        // byte by byte to prove that writing a tag changes no setting.
        EXPECT_EQ(0, memcmp(&before, &m_devMode, sizeof(before))) << "the settings changed: " << c.option;
    }
}

namespace {

typedef TTagBytes Bytes;

} // namespace

// A stored tag applied to the DEVMODE: the first option that carries its
// numbers, the user form by name when the forms database and the PPD's
// custom page size both take it, the manual-duplex flag by subtag 4, and
// the staple kinds' tests; anything that matches nothing changes nothing.
struct ApplyCase
{
    bool manualDuplex;
    const char* feature;
    // The option selected before the tag is applied. It differs from the one the tag names, so a
    // change can be seen, and rows without a match expect it back.
    const char* preset;
    bool manualBit;
    Bytes tags;
    // The selected option, followed by dmPaperSize for a page size and by the form name if that is
    // 256, or by 1 or 0 for the manual duplex flag of a duplex feature.
    const char* after;
};

// A width and height without subtag 1 select nothing. Letter is refused as a user form though its
// 612 by 792 points would fit the custom range. Subtag 2 is not compared for the input slot or the
// staples. Staple subtag 4 is: a 0 there passes over Corner, whose fourth number is 7, and takes
// Left, which has none. Tag 3 with value 8 also moves PrintQuality to Glossy, whose numbers are 3
// and 8. A duplex subtag 4 of 3 leaves the flag as it was.
const ApplyCase kApplyCases[] = {
    {false, "PageSize", "A4", false, Tag(1, Value(1, 1)), "Letter 1"},
    {false, "PageSize", "A4", false, Tag(1, Value(1, 9)), "A4 9"},
    {false, "PageSize", "A4", false, Tag(1, Cat({Value(3, 612), Value(2, 792)})), "A4 9"},
    {false, "PageSize", "A4", false, Tag(1, Cat({Value(1, 0x80000000), Text(4, "Carte")})), "255 256 Carte"},
    {false, "PageSize", "A4", false, Tag(1, Cat({Value(1, 0x80000000), Text(4, "Gone")})), "A4 9"},
    {false, "PageSize", "A4", false, Tag(1, Cat({Value(1, 0x80000000), Text(4, "Affiche")})), "A4 9"},
    {false, "PageSize", "A4", false, Tag(1, Cat({Value(1, 0x80000000), Text(4, "Letter")})), "A4 9"},
    {false, "InputSlot", "Auto", false, Tag(2, Cat({Value(1, 2), Value(2, 9)})), "Tray1"},
    {false, "KWMediaType", "Paper", false, Tag(3, Value(1, 8)), "Card"},
    {false, "MediaType", "Plain", false, Tag(3, Value(1, 8)), "Plain"},
    {false, "PrintQuality", "Std", false, Tag(3, Value(1, 8)), "Glossy"},
    {false, "KWMediaType", "Paper", false, Tag(3, Value(2, 8)), "Paper"},
    {false, "PrintQuality", "Std", false, Tag(3, Value(2, 8)), "Glossy"},
    {false, "OutputBin", "Upper", false, Tag(6, Value(1, 2)), "Lower"},
    {true, "Duplex", "None", false, Tag(12, Cat({Value(1, 3), Value(4, 1)})), "DuplexTumble 1"},
    {true, "Duplex", "None", true, Tag(12, Value(4, 2)), "None 0"},
    {true, "Duplex", "None", true, Tag(12, Value(4, 3)), "None 1"},
    {false, "Duplex", "None", true, Tag(12, Value(1, 2)), "DuplexNoTumble 1"},
    {false, "Duplex", "None", false, Tag(12, Value(1, 2)), "DuplexNoTumble 0"},
    {false, "JCLCollate", "Off", false, Tag(13, Value(1, 2)), "On"},
    {false, "JCLCollate", "Off", false, Tag(13, Value(2, 2)), "Off"},
    {false, "StapleLocation", "None", false, Tag(15, Cat({Value(1, 1), Value(3, 5), Value(4, 0)})), "Left"},
    {false, "StapleLocation", "None", false, Tag(15, Cat({Value(1, 1), Value(2, 0), Value(3, 5), Value(4, 7)})),
     "Corner"},
    {false, "StapleLocation", "None", false, Tag(15, Cat({Value(1, 1), Value(3, 6)})), "None"},
    {false, "StapleLocation", "None", false, Tag(15, Value(1, 2)), "Two"},
    {false, "StapleLocation", "Two", false, Tag(15, Value(1, 0)), "None"},
    {false, "StapleLocation", "None", false, Tag(15, Value(1, 3)), "None"},
    {false, "StapleLocation", "Two", false, Tag(15, Value(3, 5)), "Two"},
    {false, "Jog", "Off", false, Tag(22, Value(1, 1)), "On"},
};

TEST_F(PpdFeatureTags, AStoredTagSelectsTheOptionOfItsNumbers)
{
    for (const ApplyCase& c : kApplyCases) {
        ASSERT_TRUE(UsePpd(std::string(kTagsPpd) + (c.manualDuplex ? kManualDuplex : "")));
        m_devMode = PSDEVMODE{};
        // Preset to either state, so that the rows without subtag 4 can show that the flag is kept
        // and not merely cleared.
        m_devMode.optionFlags2 = c.manualBit ? (DWORD)PSDM2_TAG_MANUAL_DUPLEX : 0;
        Select(c.feature, c.preset);
        Apply(c.tags);
        std::string state = Selected(c.feature);
        // The paper number is checked along with the selection, because both must move together:
        // Letter goes with 1, A4 with 9 and a user form with 256.
        if (strcmp(c.feature, "PageSize") == 0)
            state += " " + std::to_string(m_devMode.dm.dmPaperSize) +
                     (m_devMode.dm.dmPaperSize == 256 ? " " + QvUtf8(m_devMode.dm.dmFormName) : "");
        if (strcmp(c.feature, "Duplex") == 0)
            state += (m_devMode.optionFlags2 & PSDM2_TAG_MANUAL_DUPLEX) ? " 1" : " 0";
        EXPECT_EQ(c.after, state) << c.feature << " from " << c.preset;
    }
}

// A block written on one PPD and applied on another names the paper by its
// numbers: the option of another keyword that carries them is selected.
TEST_F(PpdFeatureTags, APaperTravelsByItsNumbersToAnotherKeyword)
{
    ASSERT_TRUE(UsePpd(kTagsPpd));
    Select("PageSize", "Letter");
    const Bytes block = Block(CreatePPDPaperSizeTag);
    // The block was copied out, so it stays valid when the PPD it was written on is replaced here.
    ASSERT_TRUE(UsePpd(kOtherPaperPpd));
    m_devMode = PSDEVMODE{};
    Select("PageSize", "A4");
    ApplyBlock(block);
    // Letter was written with the number 1, which this PPD gives to Legal. The paper number then
    // follows the option found and is not the Letter it was written from.
    EXPECT_EQ("Legal", Selected("PageSize"));
    EXPECT_EQ(DMPAPER_LEGAL, m_devMode.dm.dmPaperSize);
}

// The PPD features' tags in their fixed order, the quality features' among
// them; a feature without a current option with numbers writes nothing.
TEST_F(PpdFeatureTags, TheFeaturesAreWrittenInTheirOrder)
{
    // These features are appended in an order that differs from the one expected below, which
    // shows that neither the PPD's order nor the size of the tag numbers decides the sequence.
    const std::string more = R"(*OpenUI *Resolution: PickOne
*DefaultResolution: 600dpi
*Resolution 600dpi: ""
*CloseUI: *Resolution
*KWEXTResolution 600dpi: "DrvCfg: 16 600 600"
*OpenUI *HolePunch: PickOne
*DefaultHolePunch: Two
*HolePunch Two: ""
*CloseUI: *HolePunch
*KWEXTHolePunch Two: "DrvCfg: 21 2"
*OpenUI *Tintkeep: PickOne
*DefaultTintkeep: On
*Tintkeep On: ""
*CloseUI: *Tintkeep
*KWEXTTintkeep On: "DrvCfg: 358 1"
*OpenUI *ColorMatching: PickOne
*DefaultColorMatching: On
*ColorMatching On: ""
*CloseUI: *ColorMatching
*KWEXTColorMatching On: "DrvCfg: 65664 1"
)";
    ASSERT_TRUE(UsePpd(kTagsPpd + more));
    Select("PageSize", "*Carte");
    // Resolution is written as fixed point, 600 * 65536 = 39321600. Tag 178 skips the first of the
    // numbers 9 1 2 and writes the other two. Tag 355 falls back to MediaType, whose number is 1,
    // as the PPD has no Screening, while tag 3 takes the 7 of KWMediaType. The features not
    // selected by hand are at index 0, from the zeroed DEVMODE.
    EXPECT_EQ("1{1=-2147483648 3=283 2=425 4\"Carte\"} 2{1=1} 3{1=7} 6{1=1} 12{1=1} 13{1=2} 15{1=0} "
              "16{1=39321600 2=39321600} 21{1=2} 22{1=1} 65664{1=1} 355{1=1} 358{1=1} 178{1=1 2=2}",
              Written(CreatePPDFeaturesTag));
}

// The Windows duplex and collate values of the PPD's keywords, exactly as
// the PPD spells them; another keyword leaves the value.
struct KeywordCase
{
    const char* keyword;
    // Whether the duplex conversion knows the keyword. The comparison is with TRUE itself, so
    // another nonzero result would fail.
    BOOL duplexKnown;
    SHORT duplex;
    BOOL collateKnown;
    SHORT collate;
};

// Each keyword is given to both conversions, so "None" also has to be unknown to collate and
// "True" to duplex. DuplexNoTumble is the vertical value and DuplexTumble the horizontal one.
const KeywordCase kKeywordCases[] = {
    {"None", TRUE, DMDUP_SIMPLEX, FALSE, -1},
    {"DuplexNoTumble", TRUE, DMDUP_VERTICAL, FALSE, -1},
    {"DuplexTumble", TRUE, DMDUP_HORIZONTAL, FALSE, -1},
    {"duplextumble", FALSE, -1, FALSE, -1},
    {"True", FALSE, -1, TRUE, DMCOLLATE_TRUE},
    {"False", FALSE, -1, TRUE, DMCOLLATE_FALSE},
    {"TRUE", FALSE, -1, FALSE, -1},
    {"", FALSE, -1, FALSE, -1},
};

TEST(DrvCfgKeywords, GiveTheWindowsValueOfExactKeywords)
{
    for (const KeywordCase& c : kKeywordCases) {
        // -1 is neither a DMDUP nor a DMCOLLATE value, so it shows whether an unknown keyword left
        // the output alone. Zero would not do, because it is DMCOLLATE_FALSE.
        SHORT duplex = -1, collate = -1;
        EXPECT_EQ(c.duplexKnown, ConvertDuplexPPDStr2MSDuplexValue(c.keyword, &duplex)) << c.keyword;
        EXPECT_EQ(c.duplex, duplex) << c.keyword;
        EXPECT_EQ(c.collateKnown, ConvertCollatePPDStr2MSCollateValue(c.keyword, &collate)) << c.keyword;
        EXPECT_EQ(c.collate, collate) << c.keyword;
    }
}
