// The quality and colour tags of configuration data: which tag an option's
// DrvCfg numbers give, which feature a tag is applied to on PPDs that offer
// different ones, the DEVMODE words the colour tags carry, and the halftone
// resolution objects. Tags are written and read as "id:value", "id{...}" or
// a bare "id" for an empty tag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTagBytes.h"
#include "HallvikDataFile.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeServices.h"
#include "ui/DrvCfgData.h"
#include "ui/PpdCache.h"
#include "ui/PsDevMode.h"
#include "ui/QualityTags.h"

namespace {

typedef std::vector<BYTE> Bytes;

struct TOption
{
    const char* name;
    const char* numbers;   // none: the option has no extension data
};

// Writes one feature as PPD text. The first option becomes the default, so the list must not be
// empty, and the order of options matters to the tests. The extension lines follow the CloseUI:
// "Smooth" with "355 4" gives *KWEXTScreening Smooth: "DrvCfg: 355 4".
std::string Feature(const std::string& name, std::initializer_list<TOption> options)
{
    std::string out = "*OpenUI *" + name + ": PickOne\n*Default" + name + ": " + options.begin()->name + "\n";
    for (const TOption& option : options)
        out += "*" + name + " " + option.name + ": \"\"\n";
    out += "*CloseUI: *" + name + "\n";
    for (const TOption& option : options)
        if (option.numbers)
            out += "*KWEXT" + name + " " + option.name + ": \"DrvCfg: " + option.numbers + "\"\n";
    return out;
}

// Builds a whole PPD. PageSize always comes first with Letter alone, so even an empty list of
// features gives a PPD with one feature in it.
std::string Ppd(std::initializer_list<std::string> features, bool advancedColor = false)
{
    std::string out = "*PPD-Adobe: \"4.3\"\n";
    if (advancedColor)
        out += "*KWAdvancedColor: True\n";
    out += Feature("PageSize", {{"Letter", "1 1"}});
    for (const std::string& feature : features)
        out += feature;
    return out + "*End\n";
}

// Tag 16, then the two resolutions and perhaps a third number. Two options share 600 600, so a tag
// without the third value fits both, and the order of the options decides between them.
const std::string kResolution =
    Feature("Resolution", {{"300dpi", "16 300 300"}, {"600dpi", "16 600 600"}, {"600x600dpi", "16 600 600 2"}});
// In the options starting with 178, the second number is the tag to write and the rest are its
// values: "178 192 1" is written as 192{1:1}. "355 6" names its tag directly, and Plain has no
// numbers and so writes no tag.
const std::string kPrintQuality = Feature("PrintQuality", {{"Plain", nullptr},
                                                           {"Fast", "178 178 1 3"},
                                                           {"Draft", "178 178 1"},
                                                           {"Best", "178 178 2 1"},
                                                           {"Bold", "178 192 1"},
                                                           {"Delay", "178 193 4 5"},
                                                           {"Glossy", "178 3 7"},
                                                           {"Photo", "355 6"}});
// Screening and ImageEnhance both use tags 355 and 401, and PrintQuality uses 355 too. Only the
// value tells which feature a tag belongs to: 401 with 2 is here, 401 with 5 is in ImageEnhance.
const std::string kScreening = Feature("Screening", {{"Smooth", "355 4"}, {"Fine", "401 2"}});
const std::string kImageEnhance = Feature("ImageEnhance", {{"Off", "355 0"}, {"On", "401 5"}});
const std::string kDensity = Feature("JCLDensity", {{"D1", "177 1"}, {"D3", "177 3"}, {"Eco", "179 1"}});
// Tag 356 joins darkness and economy in one option: the second number is the darkness, the last is
// 1 for economy. It is written as the separate tags 177 and 179.
const std::string kToner =
    Feature("JCLTonerDarkness", {{"L1", "356 1 0 0"}, {"L1E", "356 1 0 1"}, {"L3", "356 3 0 0"}, {"L3E", "356 3 0 1"}});
// "179" without a value is an option of its own and is written as an empty tag, not left out.
const std::string kEconomode = Feature("JCLEconomode", {{"Off", "179"}, {"On", "179 1"}});
const std::string kCorrection = Feature("ColorCorrection", {{"Vivid", "186 1"}, {"Match", "186 2"}});
const std::string kBalance = Feature("TColorBalance", {{"Off", "357"}, {"Custom", "357 1"}});
// The second number is the key inside tag 65606: 6 for brightness, 7 for contrast. "Odd" has key 9
// to show what an unexpected key does.
const std::string kBrightness =
    Feature("PBrightness", {{"B0", "65606 6 0"}, {"B40", "65606 6 40"}, {"Odd", "65606 9 50"}});
const std::string kContrast = Feature("PContrast", {{"C0", "65606 7 0"}, {"C30", "65606 7 30"}});

// A 4-byte tag is a value, any longer one a container.
std::string Describe(const BYTE* data, DWORD size)
{
    std::string out;
    // A tag is its number, its length and its data, both numbers little-endian and 4 bytes long.
    // The length counts the 8 bytes of the header too, so 16{1:2} is 12 bytes within 20.
    for (DWORD at = 0; at + 8 <= size;) {
        const DWORD id = DumpLe32(data + at), length = DumpLe32(data + at + 4);
        // A length below 8 would not get past the header, and one beyond the rest would read
        // outside the block, so the text ends here with a mark that fails the comparison.
        if (length < 8 || length > size - at)
            return out + " (bad length)";
        out += out.empty() ? "" : " ";
        out += std::to_string(id);
        // Values are shown signed, so a stored 0xFFFFFFFB appears as -5.
        if (length == 12)
            out += ":" + std::to_string((LONG)DumpLe32(data + at + 8));
        else if (length > 8)
            out += "{" + Describe(data + at + 8, length - 8) + "}";
        at += length;
    }
    return out;
}

// The bytes of tags in the form Describe gives.
Bytes Encode(const char*& text)
{
    // The text pointer is passed by reference and moves on with the reading, so after a nested
    // call the caller goes on from the closing brace. Each tag must begin with its number in
    // decimal.
    Bytes out;
    while (*text == ' ')
        ++text;
    while (*text && *text != '}') {
        char* end = nullptr;
        const DWORD id = (DWORD)std::strtoul(text, &end, 10);
        text = end;
        Bytes data;
        if (*text == ':') {
            // Base 0 lets a case write a value as hex, such as 0x8000, as well as in decimal with
            // a sign.
            data = Le32((DWORD)std::strtoll(text + 1, &end, 0));
            text = end;
        } else if (*text == '{') {
            ++text;
            data = Encode(text);
            // The nested call stops at the closing brace without taking it, so it is passed over
            // here.
            ++text;
        }
        const Bytes tag = Tag(id, data);
        out.insert(out.end(), tag.begin(), tag.end());
        while (*text == ' ')
            ++text;
    }
    return out;
}

// A case runs Install first, then Select for the starting options, then either Built to see the
// tags written or Apply and Selected to see what tags change.
class QualityTags : public ::testing::Test
{
protected:
    void TearDown() override
    {
        PpdDelete(m_ppd);
        if (m_printer)
            ClosePrinter(m_printer);
        // The install counter starts at 0 again with each test's new fixture, so the PPD names
        // repeat between tests. Emptying the cache keeps a later test from getting a PPD of this
        // one.
        FlushPpdCache();
    }

    // Each PPD becomes the data file of "Hallvik PS" under a name of its own,
    // so that the driver's cache never gives the one before; the DEVMODE
    // takes its defaults.
    void Install(const std::string& ppd)
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        std::string error;
        const std::string windowsPath = UseHallvikDataFile(ppd, m_installs++, &m_printer, &error);
        ASSERT_FALSE(windowsPath.empty()) << error;
        // The PPD of the case before is given up only here, as one test installs many of them.
        PpdDelete(m_ppd);
        m_ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
        ASSERT_NE(nullptr, m_ppd);
        ASSERT_TRUE(SetDefaultDevMode(&m_devMode, u"Hallvik P", m_ppd, FALSE));
        // The printer data starts at zero for each PPD, so nothing carries over from the options
        // chosen for the last one.
        m_printerData = {};
    }

    // Gives null for a feature the PPD does not have; Select fails on that, and Selected leaves
    // the value empty.
    UIGROUP* FindFeature(const std::string& name) const
    {
        return (UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, name.c_str());
    }

    // "Feature=Option" pairs separated by spaces.
    void Select(const std::string& pairs)
    {
        // An empty string holds no pairs, and all features then stay at their defaults, the first
        // option of each.
        std::istringstream in(pairs);
        for (std::string pair; in >> pair;) {
            const size_t equals = pair.find('=');
            UIGROUP* feature = FindFeature(pair.substr(0, equals));
            ASSERT_NE(nullptr, feature) << pair;
            // The option is set by name through the driver's own function, which is given the
            // DEVMODE and the printer data together.
            SetOptFeatCurrentSetting(m_printer, m_ppd, &m_devMode, &m_printerData, feature, 0, 0, 0, 0, 0, 0,
                                     pair.substr(equals + 1).c_str());
        }
    }

    // The same pairs as the DEVMODE now has them; "correction" and "balance"
    // stand for the colour words.
    std::string Selected(const std::string& pairs) const
    {
        std::istringstream in(pairs);
        std::string out;
        for (std::string pair; in >> pair;) {
            // Only the part before the equals sign counts. The expected text can thus be passed in
            // as the question, and the answer comes back in the same form and order.
            const std::string name = pair.substr(0, pair.find('='));
            std::string value;
            if (name == "correction") {
                value = std::to_string(m_devMode.rgbText) + "," + std::to_string(m_devMode.rgbGraphics) + ","
                        + std::to_string(m_devMode.rgbImages) + "," + std::to_string(m_devMode.cmykCorrection);
            } else if (name == "balance") {
                value = std::to_string(m_devMode.balanceCyan) + "," + std::to_string(m_devMode.balanceMagenta)
                        + "," + std::to_string(m_devMode.balanceYellow) + ","
                        + std::to_string(m_devMode.balanceBlack);
            } else if (const UIGROUP* feature = FindFeature(name)) {
                // The feature's classIndex picks its entry in the DEVMODE, and that entry is the
                // position of the chosen option in the feature's list. A position with no option
                // is shown as "?".
                const auto* option = (const OPTIONHEAD*)LISTOBJ_FindIndexed(
                    (LISTOBJ*)feature->options, m_devMode.features[feature->classIndex]);
                value = option ? option->list.name : "?";
            }
            out += (out.empty() ? "" : " ") + name + "=" + value;
        }
        return out;
    }

    // The root's children after the creator, and whether it left a level open.
    std::string Built(int (*create)(CFGDATACREATECNTRL*, DWORD))
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        // The creators add their tags under an open root, so it has to be there before they are
        // called.
        if (!config || !TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP))
            return "no control";
        create(config, DRVCFG_ADD_AND_CLOSE);
        // The root's own header, 8 bytes, is skipped, so the text has only what the creator added.
        // It is made before the control is freed, because the bytes belong to the control.
        std::string out = Describe(TagCreate_GetMemPointer(config->create) + 8, TagCreate_GetSize(config->create) - 8);
        // Only the root may still be open at this point. A creator that opens a container and does
        // not close it would make later tags land inside that container.
        if (config->create->levels != 1)
            out += " (levels left open)";
        FreeCreateCfgDataCntrl(config);
        return out;
    }

    void Apply(const char* tags)
    {
        // The tags are wrapped in the same root as the driver writes, and the block stays in place
        // until the parse control is freed.
        Bytes block = Tag(DRVCFG_ROOT_ID, Encode(tags));
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData, block.data(), (DWORD)block.size());
        ASSERT_NE(nullptr, config);
        RestoreDrvCfgDataBlockToCurSet(config);
        FreeParseCfgDataCntrl(config);
    }

    HANDLE m_printer = nullptr;
    PPDOBJ* m_ppd = nullptr;
    PSDEVMODE m_devMode;
    PRINTERDATA m_printerData;
    // Counts the PPDs installed within a test and gives each data file its own number.
    int m_installs = 0;
};

// The values lie at the ends of 16 bits to show how signs are treated. The correction words are
// unsigned in the DEVMODE but widened with their sign when written: 0xFFFF becomes -1 and 0x8000
// becomes -32768. The four balance values all differ, so a mix-up of colours would show.
void SetColourWords(PSDEVMODE* devMode)
{
    devMode->rgbText = 0xFFFF;
    devMode->rgbGraphics = 1;
    devMode->rgbImages = 2;
    devMode->cmykCorrection = 0x8000;
    devMode->balanceCyan = -5;
    devMode->balanceMagenta = 7;
    devMode->balanceYellow = -32768;
    devMode->balanceBlack = 32767;
}

// Gives the print quality creator, which takes a third argument, the two-argument form that Built
// calls.
int CreateQuality(CFGDATACREATECNTRL* config, DWORD flags)
{
    return CreatePPDPrintQualityTag(config, flags, 0);
}

struct TWriteCase
{
    std::string ppd;
    const char* selections;
    int (*create)(CFGDATACREATECNTRL*, DWORD);
    // The expected tags in Describe's form; an empty string means that the creator writes nothing
    // at all.
    const char* tags;
};

TEST_F(QualityTags, AnOptionsNumbersChooseTheTagsWritten)
{
    // Resolutions are written in 65536ths, so 600 is 600 * 65536 = 39321600. The third number of
    // 600x600dpi adds both the value 3:2 and a second tag, 178. The numbers also decide the key:
    // "178 3 7" gives 3{2:7}, under key 2, while "178 193 4 5" puts its two values one level
    // deeper. An option with key 9 in the place of brightness ends the list as a missing
    // brightness does.
    const TWriteCase cases[] = {
        {Ppd({kResolution}), "Resolution=600x600dpi", CreatePPDResolutionTag,
         "16{1:39321600 2:39321600 3:2} 178{1:258 2:4}"},
        {Ppd({kResolution}), "Resolution=600dpi", CreatePPDResolutionTag, "16{1:39321600 2:39321600}"},
        {Ppd({kPrintQuality}), "PrintQuality=Bold", CreateQuality, "192{1:1}"},
        {Ppd({kPrintQuality}), "PrintQuality=Delay", CreateQuality, "193{1{1:4 2:5}}"},
        {Ppd({kPrintQuality}), "PrintQuality=Glossy", CreateQuality, "3{2:7}"},
        {Ppd({kPrintQuality}), "PrintQuality=Best", CreateQuality, "178{1:2 2:1}"},
        {Ppd({kPrintQuality}), "PrintQuality=Photo", CreateQuality, "355{1:6}"},
        {Ppd({kPrintQuality}), "PrintQuality=Plain", CreateQuality, ""},
        {Ppd({kScreening}), "Screening=Fine", CreatePPDScreeningTag, "401{1:2}"},
        {Ppd({kScreening}), "Screening=Smooth", CreatePPDScreeningTag, "355{1:4}"},
        {Ppd({kImageEnhance}), "ImageEnhance=On", CreatePPDImageEnhancementTag, "401{1:5}"},
        {Ppd({kDensity}), "JCLDensity=D3", CreatePPDPrintDarknessTag, "177{1:3}"},
        {Ppd({kDensity}), "JCLDensity=Eco", CreatePPDPrintDarknessTag, "179{1:1}"},
        {Ppd({kToner}), "JCLTonerDarkness=L3E", CreatePPDTonerDarknessTag, "177{1:3} 179{1:1}"},
        {Ppd({kEconomode}), "JCLEconomode=On", CreatePPDEconomodeTag, "179{1:1}"},
        {Ppd({kEconomode}), "JCLEconomode=Off", CreatePPDEconomodeTag, "179"},
        {Ppd({kCorrection}), "ColorCorrection=Match", CreatePPDColorCorrectionTag, "186{1:2}"},
        {Ppd({kCorrection}), "ColorCorrection=Match", CreatePPDNewColorCorrectionTag,
         "186{1:2 65536{1:-1 2:1 3:2 4:-32768}}"},
        {Ppd({kBalance}), "TColorBalance=Custom", CreatePPDColorBalanceTag, "357{1:1 2:-5 3:7 4:-32768 5:32767}"},
        {Ppd({kBrightness, kContrast}), "PBrightness=B40 PContrast=C30", CreatePPDManualColorAdjTag,
         "65606{6:40 7:30}"},
        // A contrast without a brightness ends the tag's list at once.
        {Ppd({kContrast}), "PContrast=C30", CreatePPDManualColorAdjTag, "65606"},
        {Ppd({kBrightness, kContrast}), "PBrightness=Odd PContrast=C30", CreatePPDManualColorAdjTag, "65606"},
        {Ppd({}), "", CreatePPDPrintDarknessTag, ""},
    };
    for (const TWriteCase& c : cases) {
        Install(c.ppd);
        Select(c.selections);
        // This has to follow Install, which fills the DEVMODE with defaults and would overwrite
        // the words.
        SetColourWords(&m_devMode);
        EXPECT_EQ(c.tags, Built(c.create)) << c.selections;
    }
}

// The text after is both the list of features to look at and the values they should have, so
// features not named in it are not checked.
struct TApplyCase
{
    std::string ppd;
    const char* before;
    const char* tags;
    const char* after;
};

TEST_F(QualityTags, ATagIsAppliedToTheFeatureThePpdOffers)
{
    // In this PPD 600dpi stands before 600x600dpi, so a tag without a third value takes 600dpi.
    // The fourth case turns the order round and gets the other one.
    const std::string quality = Ppd({kResolution, kPrintQuality});
    const std::string correction = Ppd({kCorrection});
    // A value no option has leaves the choice alone: 3:5 keeps 300dpi, and 186 with 9 keeps Vivid
    // though the colour words beside it are still taken. Tags are applied one after another: with
    // JCLDensity alone, 177 chooses D3 and 179 then replaces it with Eco, while JCLTonerDarkness
    // goes from L3 to L3E. JCLEconomode is preferred to JCLDensity for 179. On a PPD with
    // KWAdvancedColor the correction words keep what SetColourWords put there. A balance of 0x8000
    // ends up as -32768 in its 16 bits.
    const TApplyCase cases[] = {
        {quality, "Resolution=300dpi", "16{1:39321600 2:39321600}", "Resolution=600dpi"},
        {quality, "Resolution=300dpi", "16{1:39321600 2:39321600 3:2}", "Resolution=600x600dpi"},
        {quality, "Resolution=300dpi", "16{1:39321600 2:39321600 3:5}", "Resolution=300dpi"},
        {Ppd({Feature("Resolution",
                      {{"300dpi", "16 300 300"}, {"600x600dpi", "16 600 600 2"}, {"600dpi", "16 600 600"}})}),
         "Resolution=300dpi", "16{1:39321600 2:39321600}", "Resolution=600x600dpi"},
        {quality, "", "192{1:1}", "PrintQuality=Bold"},
        {quality, "", "193{1{1:4 2:5}}", "PrintQuality=Delay"},
        {quality, "", "178{1:1}", "PrintQuality=Draft"},
        {quality, "", "178{1:1 2:3}", "PrintQuality=Fast"},
        {quality, "", "178{1:2 2:1}", "PrintQuality=Best"},
        {quality, "", "355{1:6}", "PrintQuality=Photo"},
        {Ppd({kPrintQuality, kScreening}), "", "355{1:4}", "Screening=Smooth PrintQuality=Plain"},
        {Ppd({kPrintQuality, kScreening}), "", "401{1:2}", "Screening=Fine"},
        {Ppd({kScreening, kImageEnhance}), "", "401{1:5}", "ImageEnhance=On Screening=Smooth"},
        {Ppd({kPrintQuality}), "", "401{1:6}", "PrintQuality=Plain"},
        {Ppd({kToner, kDensity}), "", "177{1:3} 179{1:1}", "JCLTonerDarkness=L3E JCLDensity=D1"},
        {Ppd({kToner}), "", "177{1:3}", "JCLTonerDarkness=L3"},
        {Ppd({kDensity}), "", "177{1:3}", "JCLDensity=D3"},
        {Ppd({kDensity}), "", "177{1:3} 179{1:1}", "JCLDensity=Eco"},
        {Ppd({kDensity, kEconomode}), "", "179{1:1}", "JCLEconomode=On JCLDensity=D1"},
        {correction, "", "186{1:9 65536{1:1 2:2 3:3 4:-1}}", "ColorCorrection=Vivid correction=1,2,3,65535"},
        {correction, "", "186{1:2 65536{1:1 2:2 3:3 4:4}}", "ColorCorrection=Match correction=1,2,3,4"},
        // A key after the words does not count.
        {correction, "", "186{65536{1:1 2:2 3:3 4:4} 1:2}", "ColorCorrection=Vivid correction=1,2,3,4"},
        {Ppd({kCorrection}, true), "", "186{1:2 65536{1:1 2:2 3:3 4:4}}",
         "ColorCorrection=Match correction=65535,1,2,32768"},
        {Ppd({kBalance}), "", "357{1:1 2:0xFFFFFFFB 3:7 4:0x8000 5:0x7FFF}",
         "TColorBalance=Custom balance=-5,7,-32768,32767"},
        {Ppd({kBalance}), "", "357{1:9 2:1 3:2 4:3 5:-4}", "TColorBalance=Off balance=1,2,3,-4"},
        {Ppd({kBrightness, kContrast}), "", "65606{6:40 7:30}", "PBrightness=B40 PContrast=C30"},
        {Ppd({kBrightness, kContrast}), "PBrightness=B40", "65606{7:30}", "PBrightness=B40 PContrast=C30"},
    };
    for (const TApplyCase& c : cases) {
        Install(c.ppd);
        Select(c.before);
        // Known words are set before the tags are applied, so a word that a tag leaves alone can
        // be told from one it has written.
        SetColourWords(&m_devMode);
        Apply(c.tags);
        EXPECT_EQ(c.after, Selected(c.after)) << c.tags;
    }
}

// Opens the container that the resolution objects go into, since the function under test writes
// only the objects. The last call acts on the caller's flags, closing the container so that Built
// finds just the root open.
int CreateHalftone(CFGDATACREATECNTRL* config, DWORD flags)
{
    if (!TagCreate_Create(config->create, 65568, DRVCFG_TAG_STEP))
        return 0;
    CreateHalfToneResolutionObject(config, DRVCFG_ADD_AND_CLOSE);
    PerformCreateTagFlagsRoutines(config, flags);
    return 1;
}

// The halftone screens up to the first empty entry are written; a stored
// screen changes every entry of its resolution.
TEST_F(QualityTags, HalftoneScreensTravelAsResolutionObjects)
{
    Install(Ppd({}));
    // Each entry is the two resolutions, the frequency and the angle. The empty third entry hides
    // the two after it from writing, and the last has the same resolution as the first.
    const HTSCREEN table[HT_SCREEN_ENTRIES] = {{600, 600, 60, 45}, {300, 300, 50, 30}, {},
                                               {1200, 1200, 90, 15}, {600, 600, 70, 10}};
    std::memcpy(m_devMode.htScreens, table, sizeof(table));
    EXPECT_EQ("65568{65536{1:600 2:600 3:60 4:45} 65536{1:300 2:300 3:50 4:30}}", Built(CreateHalftone));
    // These values are written unsigned: 65535 and 40000 stay as they are, unlike the colour
    // words, where 0xFFFF comes out as -1.
    m_devMode.htScreens[0] = {65535, 1, 2, 40000};
    EXPECT_EQ("65568{65536{1:65535 2:1 3:2 4:40000} 65536{1:300 2:300 3:50 4:30}}", Built(CreateHalftone));
    // With the first entry empty there are no objects, and only the bare container is left.
    std::memset(m_devMode.htScreens, 0, sizeof(m_devMode.htScreens));
    EXPECT_EQ("65568", Built(CreateHalftone));

    // The table is put back whole, as the steps above have changed its first entry and then
    // cleared it.
    std::memcpy(m_devMode.htScreens, table, sizeof(table));
    // The restore function is called directly and the block is not parsed here, so a single byte
    // is enough to get a control.
    CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData,
                                                      reinterpret_cast<const BYTE*>("x"), 1);
    ASSERT_NE(nullptr, config);
    // Both entries for 600 x 600 go from 60/45 and 70/10 to 85/30. The second of them lies behind
    // the empty entry, so restoring looks past the point where writing stops.
    RestoreHalfToneResolutionSetting(config, 600, 600, 85, 30);
    FreeParseCfgDataCntrl(config);
    const HTSCREEN expected[] = {{600, 600, 85, 30}, {300, 300, 50, 30}, {}, {1200, 1200, 90, 15},
                                 {600, 600, 85, 30}};
    // Only frequency and angle are compared, over the five entries given; the 300 and 1200 screens
    // and the empty one must be as before.
    for (size_t i = 0; i < std::size(expected); ++i) {
        const HTSCREEN& screen = m_devMode.htScreens[i];
        EXPECT_EQ(expected[i].frequency, screen.frequency) << i;
        EXPECT_EQ(expected[i].angle, screen.angle) << i;
    }
}

} // namespace
