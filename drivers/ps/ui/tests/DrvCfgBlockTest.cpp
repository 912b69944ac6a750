// Configuration data blocks with every setting group at once, on printers of
// the maker-style PPDs: the block each type gives for fixed settings, against
// a golden tree printed by the independent walker; random settings that
// survive build, apply and build unchanged; a block of one model applied to
// another whose options carry the same numbers under other keywords; the list
// restorers applied twice; and the stored default configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "FixturePpds.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/HostTempDir.h"
#include "ui/DevModeServices.h"
#include "ui/DrvCfgData.h"
#include "ui/ModuleInit.h"
#include "ui/PpdCache.h"
#include "ui/PpdQuery.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"

namespace {

typedef std::vector<BYTE> Bytes;

const char kPrinterName[] = "Hallvik Block";
// Relative to HKEY_CURRENT_USER; the user's watermark list lies here, apart from the printer's own
// list of the same value names.
const char16_t kUserKey[] = u"Software\\Hallvik\\Printers";

// The tree the independent walker prints of a block.
std::string Walk(const Bytes& block)
{
    // The walker is a separate process that takes a path, so the block goes through a file, and
    // the folder object has to live until the walker has ended.
    HostTempDir dir;
    const std::string path = dir.Write("block.bin", std::string(block.begin(), block.end()));
    FILE* walker = ::popen(("/usr/bin/python3 " QV_DRVCFG_WALKER " '" + path + "'").c_str(), "r");
    if (!walker)
        return "walker not started";
    std::string walked;
    char buffer[4096];
    // The output is read to its end before pclose, so that the walker is not cut off while it
    // still writes.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), walker)) > 0;)
        walked.append(buffer, n);
    // A failed walk leaves a mark in the text, so that a tree cut short does not match the golden
    // one.
    if (::pclose(walker) != 0)
        walked += "walker failed\n";
    return walked;
}

// A feature's option chosen by keyword.
struct TSelection
{
    const char* feature;
    const char* option;
};

// The package's driver with a PPD as its data file, its module attached as
// the spooler's programs have it, a printer of it and that printer's
// settings as the driver's environment builds them.
class DrvCfgBlock : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, and after a case that has already called Uninstall
    // itself, so Uninstall must cope with a half-finished or an undone Install.
    void TearDown() override { Uninstall(); }

    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because an ASSERT in here leaves only this
    // method and the case would go on without a printer. The steps depend on one another: the
    // package gives the module, the module is attached, the printer names the package's driver,
    // and the environment is built from that printer.
    void Install(const std::string& ppdName, const std::string& ppd)
    {
        m_package = std::make_unique<DriverPackage>(ppdName, ppd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        // The overwrite lets a case that installs several PPDs in turn copy the library again.
        std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        // Set after the attach succeeded, so that Uninstall detaches exactly what was attached.
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinterName);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        ASSERT_TRUE(Environment(&m_devMode, &m_printerData));
        // The untouched pair is kept beside the working one. Cases that build several sets of
        // settings start each from this copy, so that no choice of an earlier set leaks into the
        // next.
        m_defaultDevMode = m_devMode;
        m_defaultPrinterData = m_printerData;
    }

    // The printer and the package gone, so that another PPD can follow.
    void Uninstall()
    {
        // Takes Install back in reverse: the printer, the attachment, the module, the package.
        // DeletePrinter works on an open handle and therefore comes before ClosePrinter. Each
        // member is reset after its step, which makes a second call do nothing.
        if (m_printer) {
            DeletePrinter(m_printer);
            ClosePrinter(m_printer);
        }
        m_printer = nullptr;
        if (m_attached)
            DrvProcessDetach();
        m_attached = false;
        // A module that is set came from m_package, so the package still exists here and may be
        // reset only afterwards.
        if (m_module)
            m_package->Unload(m_module);
        m_module = nullptr;
        m_package.reset();
    }

    // Fills the caller's two records from what the printer has stored. MakeEnvironment writes the
    // DEVMODE in place but hands the printer data back as a block of the process heap, which is
    // copied and freed here. The result is false when the PPD does not load or the environment
    // cannot be made.
    bool Environment(PSDEVMODE* devMode, PRINTERDATA* printerData)
    {
        PPDOBJ* ppd = LoadPpdFile(m_printer, TRUE);
        PRINTERDATA* built = nullptr;
        const BOOL ok = ppd && MakeEnvironment(m_printer, QvUtf16(kPrinterName).c_str(), devMode, &built, ppd);
        // Tested apart from the result, so that a block handed back by a call that failed is freed
        // as well.
        if (built) {
            *printerData = *built;
            HeapFree(GetProcessHeap(), 0, built);
        }
        UnloadPpdFile(ppd);
        return ok;
    }

    // Gives the block of the settings in the two records. The type is one of the DRVCFG constants
    // or several joined by "|", as ListsAppliedTwiceComeBackOnce uses it. An empty vector means
    // that the control could not be made, the generation failed or no block came out.
    Bytes Build(DWORD type, PSDEVMODE* devMode, PRINTERDATA* printerData)
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, devMode, printerData);
        Bytes out;
        // The bytes are copied out while the control still exists; it is freed on the next line.
        if (config && GenerateDrvCfgDataBlockByType(config, type) && config->block)
            out.assign(config->block, config->block + config->blockSize);
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    Bytes Build(DWORD type) { return Build(type, &m_devMode, &m_printerData); }

    // Restores a block into the two records given. The lists in it go to the printer and its user
    // instead, which is why ListsAppliedTwiceComeBackOnce looks for them there and not in the
    // records.
    void Apply(const Bytes& block, PSDEVMODE* devMode, PRINTERDATA* printerData)
    {
        // A heap block of its exact size, so that a read past it is seen.
        std::unique_ptr<BYTE[]> exact(new BYTE[block.size()]);
        std::memcpy(exact.get(), block.data(), block.size());
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, devMode, printerData, exact.get(), (DWORD)block.size());
        ASSERT_NE(nullptr, config);
        EXPECT_EQ(1, RestoreDrvCfgDataBlockToCurSet(config));
        FreeParseCfgDataCntrl(config);
    }

    // Makes the option current in the record its feature belongs to.
    void Select(const PPDOBJ* ppd, const TSelection& selection, PSDEVMODE* devMode, PRINTERDATA* printerData)
    {
        // The caller's PPD must be that of the printer now installed, since the feature's
        // classIndex is an index into that printer's records.
        const UIGROUP* feature = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, selection.feature);
        ASSERT_NE(nullptr, feature) << selection.feature;
        // A paper is chosen with its Windows paper number, as the sheets choose it.
        WORD index = 0;
        // The search fills the index before it is used. A page size the PPD does not list falls
        // through to the general setter, and the check at the end then shows whether it took.
        if (feature->groupIndex == GROUP_PAGESIZE && PpdFindUiOptionWithName(feature->options, selection.option, &index))
            SetFormsTypeCurrentSetting(m_printer, ppd, devMode, feature->classIndex, index, nullptr);
        else
            SetOptFeatCurrentSetting(m_printer, ppd, devMode, printerData, feature, 0, 0, 0, 0, 0, 0,
                                     selection.option);
        // Read back at once, so that a choice that did not take is reported by its feature and not
        // as an unexplained difference between blocks later.
        EXPECT_EQ(selection.option, Current(ppd, selection.feature, *devMode, *printerData)) << selection.feature;
    }
    // For single choices on the working pair; it loads and unloads the PPD at every call. Loops
    // that choose many options hold the PPD themselves and use the other overload.
    void Select(const TSelection& selection)
    {
        PPDOBJ* ppd = LoadPpdFile(m_printer, TRUE);
        ASSERT_NE(nullptr, ppd);
        Select(ppd, selection, &m_devMode, &m_printerData);
        UnloadPpdFile(ppd);
    }

    // The keyword, or the numbers, of the feature's current option.
    static std::string Current(const PPDOBJ* ppd, const char* name, const PSDEVMODE& devMode,
                               const PRINTERDATA& printerData, bool numbers = false)
    {
        // A missing feature or option is told as text and not as a failure, so that it shows up in
        // the caller's comparison beside the expected keyword.
        const UIGROUP* feature = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, name);
        if (!feature)
            return "no feature";
        // Groups of section 1 keep their choice in the printer's record, the others in the
        // DEVMODE. Both arrays are indexed by the group's classIndex and hold the position of the
        // chosen option in the feature's list.
        const BYTE index = feature->groupSection == 1 ? printerData.features[feature->classIndex]
                                                      : devMode.features[feature->classIndex];
        OPTIONHEAD* option = (OPTIONHEAD*)LISTOBJ_FindIndexed((LISTOBJ*)feature->options, index);
        if (!option)
            return "no option";
        if (!numbers)
            return option->list.name;
        // The extension may be null, which gives an empty text. Numbers 256, 2 and 3 give "256 2
        // 3", the form in which the rows of kCrossCases are written.
        const EXTOPTION* extension = *UIOPTION_Extension(feature, option);
        std::string out;
        for (WORD i = 0; extension && i < extension->drvCfgCount; ++i)
            out += (i ? " " : "") + std::to_string(extension->drvCfg[i]);
        return out;
    }

    void SetPrinterValue(const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        EXPECT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(m_printer, name, type, (LPBYTE)data, size))
            << QvUtf8(name);
    }
    void SetPrinterText(const char16_t* name, const std::u16string& text)
    {
        // The size is in bytes and includes the terminator: "Invoice" has 7 characters and is
        // stored as (7 + 1) * 2 = 16 bytes.
        SetPrinterValue(name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(char16_t)));
    }
    void SetPrinterNumber(const char16_t* name, DWORD value) { SetPrinterValue(name, REG_DWORD, &value, 4); }
    void SetUserValue(const char16_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        // Creates the key when the user has none yet and opens it otherwise, so the order of the
        // calls does not matter.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                 nullptr, &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, (const BYTE*)data, size));
        RegCloseKey(key);
    }

    // One record of each list the printer and its user keep: overlays,
    // downloaded fonts, a user form of 210 x 297 mm, a watermark of each
    // list and the user names of a media type and an output bin.
    void StoreLists()
    {
        // Overlays are kept as a count and one value for each, numbered from 1; the count has to
        // agree with the values that follow.
        SetPrinterNumber(u"Number of Macros", 2);
        SetPrinterText(u"Macro1", u"Letterhead");
        SetPrinterText(u"Macro2", u"Invoice");
        // Each name ends in a zero and an empty name ends the table. The written "\0" closes "Gill
        // Sans", and the literal's own terminator, which sizeof counts, is the empty name.
        const char16_t fonts[] = u"Garamond\0Gill Sans\0";
        ASSERT_TRUE(SaveType1DownloadTable(m_printer, (const BYTE*)fonts, sizeof(fonts)));
        // Form sizes are in thousandths of a millimetre, so 210000 is 210 mm. The imageable area
        // is the whole sheet.
        FORM_INFO_1W form = {FORM_USER, const_cast<LPWSTR>(u"Quorvane A4"), {210000, 297000},
                             {0, 0, 210000, 297000}};
        ASSERT_TRUE(AddFormW(m_printer, 1, (LPBYTE)&form)) << GetLastError();
        // The last field, "Draft", is the text SetFixedFields puts into watermarkFirst; the
        // printer's record ends in "Secret", which goes into watermarkOthers.
        const std::u16string user = u"DRAFT,Arial,1,0,48,45,0,0,0,0,0,0,0,255,50,0,Draft";
        const DWORD one = 1;
        // This list goes to the user's key and the next one to the printer's data, under the same
        // value names. Their differing texts show a restorer that mixes the two up.
        SetUserValue(u"Number of Watermark Strings", REG_DWORD, &one, sizeof(one));
        SetUserValue(u"Watermark1", REG_SZ, user.c_str(), DWORD((user.size() + 1) * sizeof(char16_t)));
        SetPrinterNumber(u"Number of Watermark Strings", 1);
        SetPrinterText(u"Watermark1", u"SECRET,Courier New,2,0,36,0,1,100,200,1,1,0,0,0,100,0,Secret");
        // The value name ends in the option's keyword: "Heavy" is an option of KWMediaType, and
        // "FaceUp" in the next line one of KWOutputBin.
        SetPrinterText(u"UserMediaName_Heavy", u"Card stock");
        SetPrinterText(u"UserMailboxName_FaceUp", u"Rear tray");
    }

    // The feature's option keywords, in the PPD's order.
    static std::vector<std::string> Options(const PPDOBJ* ppd, const char* name)
    {
        // Stays empty when the PPD lacks the feature. RandomSettingsSurviveBuildApplyAndBuild
        // asserts against that, because it divides by the number of keywords.
        std::vector<std::string> options;
        if (const UIGROUP* feature = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)ppd->features, name))
            for (const OPTIONHEAD* option = feature->options; option; option = (const OPTIONHEAD*)option->list.next)
                options.push_back(option->list.name);
        return options;
    }

    std::string PrinterText(const char16_t* name)
    {
        // The buffer is zeroed and its last character withheld from the call, so that a text
        // stored without a terminator still ends. A number comes back as decimal text, which lets
        // counts and strings share one table of expectations.
        char16_t value[256] = {};
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(m_printer, name, &type, (LPBYTE)value, sizeof(value) - 2, &needed) != ERROR_SUCCESS)
            return "none";
        return type == REG_DWORD ? std::to_string(*(DWORD*)value) : QvUtf8(value);
    }
    std::string UserText(const char16_t* name)
    {
        HKEY key = nullptr;
        // Opened and not created, so that asking for a value leaves no key behind; a missing key
        // and a missing value both read as "none".
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "none";
        char16_t value[256] = {};
        DWORD type = 0, size = sizeof(value) - 2;
        const LONG status = RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)value, &size);
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return "none";
        return type == REG_DWORD ? std::to_string(*(DWORD*)value) : QvUtf8(value);
    }
    // The downloaded-font table's entries, "|" after each.
    std::string Fonts()
    {
        DWORD size = 0;
        LPBYTE table = CurrentType1DownloadTable(m_printer, &size);
        std::string out;
        // Steps from name to name, past each terminator, until the empty name. The table of
        // StoreLists gives "Garamond|Gill Sans|"; no table at all gives an empty text.
        for (const char16_t* entry = (const char16_t*)table; table && *entry; entry += std::char_traits<char16_t>::length(entry) + 1)
            out += QvUtf8(entry) + "|";
        FreeType1DownloadTable(table);
        return out;
    }
    std::string Form(const char16_t* name)
    {
        // Larger than the structure, because GetFormW puts the form's name into the same buffer
        // behind it.
        BYTE buffer[512] = {};
        DWORD needed = 0;
        if (!GetFormW(m_printer, name, 1, buffer, sizeof(buffer), &needed))
            return "none";
        const FORM_INFO_1W* form = (const FORM_INFO_1W*)buffer;
        // Flags first, then width and height in thousandths of a millimetre, as "0 209804 x
        // 296926", where 0 is FORM_USER.
        return std::to_string(form->Flags) + " " + std::to_string(form->Size.cx) + " x " + std::to_string(form->Size.cy);
    }

    // What StoreLists stored, gone again.
    void ClearLists()
    {
        for (const char16_t* name : {u"Number of Macros", u"Macro1", u"Macro2", u"Number of Watermark Strings",
                                     u"Watermark1", u"UserMediaName_Heavy", u"UserMailboxName_FaceUp"})
            DeletePrinterDataW(m_printer, name);
        // An empty name alone is a table without entries, so saving it empties the list.
        const char16_t empty[] = u"";
        ASSERT_TRUE(SaveType1DownloadTable(m_printer, (const BYTE*)empty, sizeof(empty)));
        ASSERT_TRUE(DeleteFormW(m_printer, const_cast<LPWSTR>(u"Quorvane A4")));
        HKEY key = nullptr;
        // The key must exist by now, since StoreLists wrote to it; the assertion catches a call
        // made without it.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_ALL_ACCESS, &key));
        RegDeleteValueW(key, u"Number of Watermark Strings");
        RegDeleteValueW(key, u"Watermark1");
        RegCloseKey(key);
    }

    // Owns the installed driver files and loads the module, so it has to be reset after m_module
    // is unloaded.
    std::unique_ptr<DriverPackage> m_package;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    // The working pair, which the short forms of Select and Build use and which SaveEnvironment
    // stores.
    PSDEVMODE m_devMode = {};
    PRINTERDATA m_printerData = {};
    // The pair as Environment gave it for the PPD installed last; Install renews it, so it changes
    // with the model.
    PSDEVMODE m_defaultDevMode = {};
    PRINTERDATA m_defaultPrinterData = {};
};

// Fixed settings of the maker-style printer, none of them its default.
const TSelection kFixedSelections[] = {
    {"PageSize", "A4"}, {"InputSlot", "Tray2"}, {"KWMediaType", "Heavy"}, {"KWOutputBin", "FaceUp"},
    {"Duplex", "DuplexTumble"}, {"Collate", "True"}, {"StapleLocation", "DualTop"}, {"Resolution", "600x600dpi"},
    {"JCLKWImageSmoothing", "True"}, {"JCLDensity", "4"}, {"JCLEconomode", "True"},
    {"JCLTonerDarkness", "Level3Econo"}, {"PrintQuality", "Delay"}, {"ColorCorrection", "Photo"},
    {"TColorBalance", "Manual"}, {"PBrightness", "Lighter"}, {"PContrast", "Lower"}, {"Screening", "MonoFine"},
    {"ImageEnhancement", "On"}, {"Smoothing", "False"}, {"KWTray3", "True"}, {"KWTray4", "True"},
    {"OutputBins", "Stacker"}, {"Duplexer", "True"}, {"Flash", "8MB"}, {"HardDisk", "Installed"},
    {"LeftCartridge", "Color"}, {"RightCartridge", "Photo"}, {"InstFontSimm", "Kanji"}, {"FaxCard", "Installed"},
    {"VMOption", "64MB"},
};

// Sets fields directly that the selections by keyword do not name, with values that are easy to
// tell apart in the tree.
void SetFixedFields(PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    devMode->dm.dmCopies = 3;
    devMode->dm.dmOrientation = 2;
    devMode->pageLayout = 3;
    devMode->bookletSheets = 4;
    devMode->bookletFoldMarks = 1;
    devMode->bookletEdge = 1;
    devMode->posterSize = 1;
    devMode->posterCropMarks = 1;
    devMode->posterOverlap = 12;
    devMode->posterMetric = 1;
    devMode->lastPageFirst = 1;
    devMode->rgbText = 1;
    devMode->rgbGraphics = 2;
    devMode->rgbImages = 3;
    devMode->cmykCorrection = 4;
    devMode->balanceCyan = -3;
    devMode->balanceMagenta = 2;
    devMode->balanceYellow = -1;
    devMode->balanceBlack = 5;
    // The size of the literal includes its terminator, so 12 bytes are copied for "Draft". This
    // name, "Secret" and "Letterhead" are those of records that StoreLists stores.
    std::memcpy(devMode->watermarkFirst, u"Draft", sizeof(u"Draft"));
    std::memcpy(devMode->watermarkOthers, u"Secret", sizeof(u"Secret"));
    devMode->watermarkOthersShared = 1;
    std::strcpy(devMode->overlayFirst, "Letterhead");
    // Agrees with the "64MB" that kFixedSelections chooses for VMOption.
    printerData->installedMemory = 64;
}

// The golden text: the tree of the block of each type. To accept a change,
// run the case with QV_REWRITE_GOLDEN=1, which writes the file anew in the
// sources, with the blocks as seeds of the block fuzz target, and review
// the difference.
TEST_F(DrvCfgBlock, EachTypeGivesTheGoldenBlockForFixedSettings)
{
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", ReadPpdText(kMakerStylePpd)));
    for (const TSelection& selection : kFixedSelections)
        Select(selection);
    SetFixedFields(&m_devMode, &m_printerData);
    // Needed before the blocks are built, since overlays, fonts, watermarks and papers are read
    // from the printer and its user and not from the two records.
    StoreLists();

    // Rewriting needs a value that begins with "1"; an unset, empty or "0" variable leaves the
    // comparison on.
    const char* rewrite = std::getenv("QV_REWRITE_GOLDEN");
    const bool rewriting = rewrite && *rewrite == '1';
    std::string walked;
    // The golden file holds the trees in this order, each behind its "type" line, so a type added
    // or moved here calls for a rewrite.
    for (DWORD type : {DRVCFG_DEFAULT_TYPE, DRVCFG_DOCUMENT, DRVCFG_PRINTER, DRVCFG_SIMPLE_TEXTS,
                       DRVCFG_DOWNLOADED_FONTS, DRVCFG_OVERLAYS, DRVCFG_USER_PAPERS}) {
        const Bytes block = Build(type);
        walked += "type " + std::to_string(type) + "\n" + Walk(block);
        // A type that gives no block leaves no seed, but its "type" line still goes into the
        // golden text.
        if (rewriting && !block.empty())
            std::ofstream(QV_DRVCFG_FUZZ_CORPUS "/maker-style-type-" + std::to_string(type), std::ios::binary)
                .write((const char*)block.data(), (std::streamsize)block.size());
    }
    const std::string golden = QV_PPD_DATA_DIR "/maker-style-blocks.txt";
    // Ends as skipped and not as passed, because the text was written and not compared with
    // anything.
    if (rewriting) {
        std::ofstream(golden, std::ios::binary) << walked;
        GTEST_SKIP() << "rewrote " << golden;
    }
    EXPECT_EQ(ReadPpdText(golden), walked);
}


// The features whose option a round may choose freely. The others of the
// maker-style PPD hold their defaults, because on a PPD that has them all a
// tag is applied to another feature by design: darkness and economode to
// "JCLTonerDarkness", screening to "ImageEnhancement"; and the print quality
// "Smooth" writes a screening tag, which this PPD applies to image
// enhancement.
const char* const kFreeFeatures[] = {
    "PageSize", "InputSlot", "KWMediaType", "KWOutputBin", "Duplex", "Collate", "StapleLocation", "Resolution",
    "JCLKWImageSmoothing", "JCLTonerDarkness", "ColorCorrection", "TColorBalance", "PBrightness", "PContrast",
    "Smoothing", "KWTray3", "KWTray4", "OutputBins", "Duplexer", "Flash", "HardDisk", "LeftCartridge",
    "RightCartridge", "InstFontSimm", "FaxCard",
};
// The options of PrintQuality are named here and not read from the PPD, since the feature takes
// part with some of its options and so cannot stand in kFreeFeatures.
const char* const kFreeQualities[] = {"Standard", "Fine", "ProRes", "BoldBlack", "Delay", "Transparency"};

// Random values in the ranges their tags carry whole, the option-flag bits
// one each.
void SetRandomFields(std::mt19937& random, PSDEVMODE* devMode, PRINTERDATA* printerData)
{
    // Both ends are included, so pick(0, 2) reaches the three entries of an array.
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    DEVMODEW& dm = devMode->dm;
    dm.dmCopies = (short)pick(1, 9999);
    dm.dmScale = (short)pick(10, 400);
    dm.dmOrientation = (short)pick(1, 2);
    // A draw of 1 sets the bit and 0 clears it; bits not listed keep the default. The same is done
    // for optionFlags2 and, further down, for the printer's flags.
    for (int bit : {9, 10, 11, 12, 15, 16, 18, 21, 23, 24, 25, 26, 27, 28, 30, 31})
        devMode->optionFlags = pick(0, 1) ? devMode->optionFlags | (1u << bit) : devMode->optionFlags & ~(1u << bit);
    for (int bit : {0, 3})
        devMode->optionFlags2 = pick(0, 1) ? devMode->optionFlags2 | (1u << bit) : devMode->optionFlags2 & ~(1u << bit);
    devMode->subForms = (WORD)pick(0, 7);
    // The values are drawn through a table because they are not consecutive: 3 is not among them.
    const DWORD formats[] = {1, 2, 4};
    devMode->downloadFormat = formats[pick(0, 2)];
    devMode->pagesPerSheet = (WORD)pick(0, 7);
    devMode->nupOrder = (BYTE)pick(0, 1);
    devMode->nupBorder = (BYTE)pick(0, 1);
    devMode->nupByPrinter = (BYTE)pick(0, 1);
    devMode->nupPreviewOne = (BYTE)pick(0, 1);
    // The mask clears bits 5 and 6, so a draw of 255 is stored as 0x9F.
    devMode->charSetEnable = (DWORD)pick(0, 255) & 0x9F;
    devMode->printColor = (DWORD)pick(0, 1);
    devMode->fillRes = (DWORD)pick(0, 1);
    devMode->acctTrack = (DWORD)pick(0, 1);
    devMode->hideAcctMessage = (DWORD)pick(0, 1);
    devMode->hideJobMessage = (DWORD)pick(0, 1);
    devMode->hideFaxMessage = (DWORD)pick(0, 1);
    devMode->greyCorrection = (DWORD)pick(0, 1);
    devMode->fineLines = (DWORD)pick(0, 1);
    // A negative draw is stored as its 32-bit pattern, -100 as 0xFFFFFF9C, and has to come back
    // with the same bits. This holds for the four fields below as well.
    devMode->holes = (DWORD)pick(-100, 100);
    devMode->qualityMagic = (DWORD)pick(-100, 100);
    devMode->saturation = (DWORD)pick(-100, 100);
    devMode->brightness = (DWORD)pick(-100, 100);
    devMode->contrast = (DWORD)pick(-100, 100);
    // Page layout 2 is left out of the draw, as the table shows.
    const WORD modes[] = {0, 1, 3, 4};
    devMode->pageLayout = modes[pick(0, 3)];
    devMode->lastPageFirst = (DWORD)pick(0, 1);
    devMode->bookletSheets = (WORD)pick(1, 16);
    devMode->bookletFoldMarks = (DWORD)pick(0, 1);
    devMode->bookletEdge = (WORD)pick(0, 1);
    devMode->posterSize = (WORD)pick(0, 2);
    devMode->posterCropMarks = (DWORD)pick(0, 1);
    devMode->posterOverlap = (WORD)pick(0, 500);
    devMode->posterMetric = (DWORD)pick(0, 1);
    for (WORD* word : {&devMode->rgbText, &devMode->rgbGraphics, &devMode->rgbImages, &devMode->cmykCorrection})
        *word = (WORD)pick(0, 0xFFFF);
    // The whole signed 16-bit range, so that a loss of the sign or of the high byte on the way
    // shows.
    for (SHORT* balance :
         {&devMode->balanceCyan, &devMode->balanceMagenta, &devMode->balanceYellow, &devMode->balanceBlack})
        *balance = (SHORT)pick(-32768, 32767);
    // The screens keep their resolutions, which an applied screen must find;
    // an applied screen sets every entry of its resolutions, so entries of
    // the same resolutions share theirs.
    std::map<std::pair<WORD, WORD>, std::pair<WORD, WORD>> screens;
    for (HTSCREEN& screen : devMode->htScreens) {
        // Entries that are zero throughout are unused and stay so.
        if (screen.xResolution || screen.yResolution || screen.frequency || screen.angle) {
            const auto key = std::make_pair(screen.xResolution, screen.yResolution);
            // The first entry of a resolution pair draws the values and later ones reuse them. If
            // two entries are both 600 x 600 and the first draws 120 and 45, the second gets 120
            // and 45 too. Separate draws would make the second block differ from the first,
            // because applying a screen sets both entries.
            if (!screens.count(key))
                screens[key] = {(WORD)pick(1, 300), (WORD)pick(0, 359)};
            screen.frequency = screens[key].first;
            screen.angle = screens[key].second;
        }
    }
    printerData->jobTimeout = (DWORD)pick(0, 100);
    // The installed memory selects the memory option whose size it reaches
    // and takes that option's virtual memory: the maker-style PPD's three.
    const DWORD memory[][2] = {{16, 8000000}, {32, 24000000}, {64, 56000000}};
    // The addition of at most 15 stays below the next size: 16 + 15 = 31 is less than 32, and 32 +
    // 15 = 47 less than 64. The option chosen on applying is therefore the one whose virtual
    // memory is stored in freeVm.
    const int size = pick(0, 2);
    printerData->installedMemory = memory[size][0] + (DWORD)pick(0, 15);
    printerData->freeVm = memory[size][1];
    for (int bit : {5, 22})
        printerData->flags = pick(0, 1) ? printerData->flags | (1u << bit) : printerData->flags & ~(1u << bit);
}

TEST_F(DrvCfgBlock, RandomSettingsSurviveBuildApplyAndBuild)
{
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", ReadPpdText(kMakerStylePpd)));
    // Held for the case, so that choosing options costs no spooler call.
    PPDOBJ* ppd = LoadPpdFile(m_printer, TRUE);
    ASSERT_NE(nullptr, ppd);
    // The keywords are copied once before the rounds. The selections below point into these
    // strings, so the map has to stay unchanged while the rounds run.
    std::map<std::string, std::vector<std::string>> options;
    for (const char* feature : kFreeFeatures)
        options[feature] = Options(ppd, feature);
    for (unsigned round = 0; round < 3; ++round) {
        // The round's number is the seed, so a round named in a failure can be run again with the
        // same settings.
        std::mt19937 random(round);
        PSDEVMODE devMode = m_defaultDevMode;
        PRINTERDATA printerData = m_defaultPrinterData;
        for (const char* feature : kFreeFeatures) {
            const std::vector<std::string>& keywords = options[feature];
            // Guards the division below and names a feature that the PPD does not have.
            ASSERT_FALSE(keywords.empty()) << feature;
            const std::string& keyword = keywords[random() % keywords.size()];
            Select(ppd, {feature, keyword.c_str()}, &devMode, &printerData);
        }
        Select(ppd, {"PrintQuality", kFreeQualities[random() % std::size(kFreeQualities)]}, &devMode, &printerData);
        SetRandomFields(random, &devMode, &printerData);

        const Bytes first = Build(DRVCFG_DEFAULT_TYPE, &devMode, &printerData);
        // The block is applied to fresh defaults and not to the records it was built from. A tag
        // that is written but not applied thus leaves a default behind, which shows in the second
        // block wherever the drawn value was another.
        PSDEVMODE appliedDevMode = m_defaultDevMode;
        PRINTERDATA appliedPrinterData = m_defaultPrinterData;
        Apply(first, &appliedDevMode, &appliedPrinterData);
        const Bytes second = Build(DRVCFG_DEFAULT_TYPE, &appliedDevMode, &appliedPrinterData);
        // Equal bytes need no walker, which costs a process for each block. The trees are printed
        // when the bytes differ, so that a failure names the setting.
        if (first != second) {
            EXPECT_EQ(Walk(first), Walk(second)) << "round " << round;
        }
    }
    UnloadPpdFile(ppd);
}


// A block of one model applied to another: the options of the other carry
// the same numbers under other keywords, and what it lacks (a form of
// darkness, image enhancement) leaves the tag to the feature that stands in.
struct TExpected
{
    const char* feature;   // on the target
    // The option's numbers separated by blanks, in the form Current gives when asked for numbers.
    const char* numbers;
};

// One transfer between two models. The selections are made on the source, and what is expected is
// read on the target after the block was applied there.
struct TCrossCase
{
    const char* label;
    int source;   // -1 the maker-style PPD, else that fixture
    // An index into the fixtures; it has to come later than the source in the order in which the
    // case installs the PPDs.
    int target;
    std::vector<TSelection> selections;
    // Beside every selected feature of the same name, which must carry the
    // selected option's numbers.
    std::vector<TExpected> expected;
};

// The features whose tag another feature of the target may take.
bool AppliedElsewhere(const std::string& feature)
{
    // A search from the end that may start at position 0 only is a test for a prefix. "KWTray"
    // thus covers KWTray3, KWTray4 and KWTrayC. Selections of these features get no expectation
    // from their source; what the target should show stands in the row's own list.
    return feature.rfind("JCL", 0) == 0 || feature == "ImageEnhancement" || feature.rfind("KWTray", 0) == 0 ||
           feature == "KWLowerTray";
}

// Shared by the three rows that start from the maker-style PPD. PrintQuality is left out because
// each of those rows adds a different one.
const std::vector<TSelection> kMakerSelections = {
    {"PageSize", "A4"}, {"InputSlot", "Manual"}, {"KWMediaType", "Heavy"}, {"KWOutputBin", "FaceUp"},
    {"Duplex", "DuplexTumble"}, {"Collate", "False"}, {"StapleLocation", "TopLeft"}, {"Resolution", "600dpi"},
    {"JCLTonerDarkness", "Level3Econo"}, {"ColorCorrection", "Photo"}, {"TColorBalance", "Manual"},
    {"PBrightness", "Lighter"}, {"PContrast", "Lower"}, {"Screening", "Fine"}, {"Smoothing", "False"},
    {"KWTray3", "True"}, {"KWTray4", "True"}, {"OutputBins", "Mailbox"}, {"Duplexer", "True"},
    {"Flash", "4MB"}, {"HardDisk", "Installed"}, {"LeftCartridge", "Color"}, {"RightCartridge", "Photo"},
    {"InstFontSimm", "Kanji"}, {"FaxCard", "Installed"},
};

// Takes the list by value, so the shared selections stay as they are. Those must be defined above
// kCrossCases, since objects of one source file are initialised in the order of their definitions.
std::vector<TSelection> With(std::vector<TSelection> selections, std::initializer_list<TSelection> more)
{
    selections.insert(selections.end(), more);
    return selections;
}

// In the first row "Level3Econo" is chosen for JCLTonerDarkness on the source, while the target
// has to show it as JCLDensity with the numbers "179 2". The same row expects the third tray,
// KWTray3 on the source, as KWLowerTray with "256 2 3".
const TCrossCase kCrossCases[] = {
    {"darkness by density alone; the advanced colour correction",
     -1, 1, With(kMakerSelections, {{"PrintQuality", "BoldBlack"}}),
     {{"JCLDensity", "179 2"}, {"KWLowerTray", "256 2 3"}, {"KWTray4", "256 2 4 500"}}},
    {"darkness and economode by toner darkness",
     -1, 0, With(kMakerSelections, {{"PrintQuality", "Delay"}}),
     {{"JCLTonerDarkness", "356 3 0 2"}, {"JCLDensity", "177 1"}, {"KWTray3", "256 2 3"},
      {"KWTray4", "256 2 4 500"}}},
    {"darkness by density, economode by its own feature",
     -1, 2, With(kMakerSelections, {{"PrintQuality", "Transparency"}}),
     {{"JCLDensity", "177 3"}, {"JCLEconomode", "179 2"}, {"KWTrayC", "256 2 3"}, {"KWTray4", "256 2 4 500"}}},
    {"every added feature under other keywords",
     0, 1,
     {{"PageSize", "A4"}, {"InputSlot", "Upper"}, {"Duplex", "DuplexNoTumble"}, {"Resolution", "600dpi"},
      {"KWMediaType", "Bond"}, {"KWOutputBin", "Mailbox1"}, {"StapleLocation", "DualLeft"},
      {"PrintQuality", "Fine"}, {"JCLTonerDarkness", "Level1Econo"}, {"ColorCorrection", "None"},
      {"TColorBalance", "Manual"}, {"PBrightness", "Darker"}, {"PContrast", "Higher"}, {"Screening", "MonoFine"},
      {"Smoothing", "True"}, {"KWTray3", "Installed"}, {"KWTray4", "Installed"}, {"OutputBins", "Stacker"},
      {"Duplexer", "True"}, {"Flash", "4MB"}, {"HardDisk", "Installed"}, {"LeftCartridge", "Color"},
      {"RightCartridge", "Photo"}, {"InstFontSimm", "Kanji"}, {"FaxCard", "Installed"}},
     {{"JCLDensity", "179 2"}, {"KWLowerTray", "256 2 3"}, {"KWTray4", "256 2 4 500"}}},
};

// The document fields the cross cases carry over, none at its default.
void SetCarriedFields(PSDEVMODE* devMode)
{
    // The bit is added and the others keep the model's default, unlike the fields below, which are
    // overwritten.
    devMode->optionFlags2 |= 1u << 3;   // manual duplex by the second procedure
    devMode->pageLayout = 4;
    devMode->posterSize = 2;
    devMode->posterCropMarks = 1;
    devMode->posterOverlap = 25;
    devMode->posterMetric = 1;
    devMode->lastPageFirst = 1;
    devMode->bookletSheets = 8;
    devMode->bookletEdge = 1;
    devMode->bookletFoldMarks = 1;
    devMode->rgbText = 3;
    devMode->rgbGraphics = 1;
    devMode->rgbImages = 2;
    devMode->cmykCorrection = 7;
    devMode->balanceCyan = -4;
    devMode->balanceMagenta = 6;
    devMode->balanceYellow = -8;
    devMode->balanceBlack = 9;
    // Entries without a resolution are unused and stay zero. The others get one pair of values, so
    // the check can look for 97 and 33 at whatever resolution both models share.
    for (HTSCREEN& screen : devMode->htScreens) {
        if (screen.xResolution || screen.yResolution) {
            screen.frequency = 97;
            screen.angle = 33;
        }
    }
}

// Takes -1 for the maker-style PPD or an index the caller has checked; the case below skips itself
// when there are fewer than three fixtures.
std::string PpdBytes(int which)
{
    return ReadPpdText(which < 0 ? std::string(kMakerStylePpd) : FixturePpds()[which].path);
}

TEST_F(DrvCfgBlock, ABlockSelectsTheOptionsOfAnotherModelByTheirNumbers)
{
    if (FixturePpds().size() < 3)
        GTEST_SKIP() << "the PPD sample gave no fixtures";
    // What outlives the source's printer: its block, its DEVMODE for comparison and the numbers
    // expected on the target. The source is uninstalled before the target comes, so nothing here
    // may point into its PPD.
    struct TBuilt
    {
        Bytes block;
        PSDEVMODE source;
        std::map<std::string, std::string> expected;
    };
    // One entry for each row of kCrossCases, at the same index.
    std::vector<TBuilt> built(std::size(kCrossCases));

    auto build = [&](const TCrossCase& c, TBuilt* out) {
        PSDEVMODE devMode = m_defaultDevMode;
        PRINTERDATA printerData = m_defaultPrinterData;
        PPDOBJ* ppd = LoadPpdFile(m_printer, TRUE);
        ASSERT_NE(nullptr, ppd);
        for (const TSelection& selection : c.selections) {
            Select(ppd, selection, &devMode, &printerData);
            // The numbers are read from the source's PPD while it is loaded. The target has to
            // reach the same numbers, whatever its keyword for them is.
            if (!AppliedElsewhere(selection.feature))
                out->expected[selection.feature] = Current(ppd, selection.feature, devMode, printerData, true);
        }
        UnloadPpdFile(ppd);
        // Entered after the selections, so a row's own expectation takes the place of one derived
        // from the source.
        for (const TExpected& row : c.expected)
            out->expected[row.feature] = row.numbers;
        SetCarriedFields(&devMode);
        // Taken after the carried fields are set, so that the check compares with exactly what
        // went into the block.
        out->source = devMode;
        out->block = Build(DRVCFG_DEFAULT_TYPE, &devMode, &printerData);
    };

    auto check = [&](const TBuilt& in) {
        const PSDEVMODE& source = in.source;
        // The rows all choose a resolution of 600 dots per inch, and 600 * 65536 = 39321600 must
        // stand in the tree for both axes.
        const std::string walked = Walk(in.block);
        // Dots per inch travel times 65536.
        EXPECT_NE(std::string::npos, walked.find("  16\n    1 = 39321600\n    2 = 39321600\n")) << walked;
        // Install has renewed the defaults for the target, so whatever differs from them after
        // this came out of the block.
        PSDEVMODE devMode = m_defaultDevMode;
        PRINTERDATA printerData = m_defaultPrinterData;
        Apply(in.block, &devMode, &printerData);
        PPDOBJ* ppd = LoadPpdFile(m_printer, TRUE);
        ASSERT_NE(nullptr, ppd);
        std::map<std::string, std::string> selected;
        // Looks up the expected features on the target; one it lacks reads "no feature" and fails
        // the comparison of the maps below.
        for (const auto& [feature, numbers] : in.expected)
            selected[feature] = Current(ppd, feature.c_str(), devMode, printerData, true);
        // Read before the PPD is unloaded, since the expectation for the colour words further down
        // depends on it.
        const bool advancedColor = ppd->advancedColor != 0;
        UnloadPpdFile(ppd);
        EXPECT_EQ(in.expected, selected);

        EXPECT_TRUE(devMode.optionFlags2 & (1u << 3));
        // The page layout is expected to arrive if the tree has an entry 27. Without that entry
        // the target must keep its own default.
        const bool edf = walked.find("\n  27\n") != std::string::npos;
        EXPECT_EQ(edf ? source.pageLayout : m_defaultDevMode.pageLayout, devMode.pageLayout);
        // The values of SetCarriedFields written out: poster size, crop marks, overlap and metric,
        // last page first, then booklet sheets, edge and fold marks.
        EXPECT_EQ(std::vector<int>({2, 1, 25, 1, 1, 8, 1, 1}),
                  std::vector<int>({devMode.posterSize, (int)devMode.posterCropMarks, devMode.posterOverlap,
                                    (int)devMode.posterMetric, (int)devMode.lastPageFirst, devMode.bookletSheets,
                                    devMode.bookletEdge, (int)devMode.bookletFoldMarks}));
        // The advanced form carries the option alone.
        const PSDEVMODE& words = advancedColor ? m_defaultDevMode : source;
        // On a target with the advanced form the four words must still be the target's defaults;
        // on another they must be the source's 3, 1, 2 and 7.
        EXPECT_EQ(std::vector<int>({words.rgbText, words.rgbGraphics, words.rgbImages, words.cmykCorrection}),
                  std::vector<int>({devMode.rgbText, devMode.rgbGraphics, devMode.rgbImages, devMode.cmykCorrection}));
        EXPECT_EQ(std::vector<int>({-4, 6, -8, 9}), std::vector<int>({devMode.balanceCyan, devMode.balanceMagenta,
                                                                      devMode.balanceYellow, devMode.balanceBlack}));
        for (const HTSCREEN& screen : devMode.htScreens) {
            for (const HTSCREEN& sent : source.htScreens) {
                // A target entry is checked if the source sent a screen of the same two
                // resolutions. Entries of resolutions the source does not have are left unchecked,
                // since no screen was sent for them.
                if ((sent.xResolution || sent.yResolution) && sent.xResolution == screen.xResolution &&
                    sent.yResolution == screen.yResolution) {
                    EXPECT_EQ(97, screen.frequency);
                    EXPECT_EQ(33, screen.angle);
                }
            }
        }
    };

    // Each PPD installed once, in the order that has every block built
    // before its target comes; each under a name of its own, so that no
    // cached parse of the one before is taken.
    const int order[] = {-1, 0, 1, 2};
    // The first row is built at the first station and checked at the third, where fixture 1 is
    // installed; the last row is built at the second station and checked at the third as well.
    for (int station = 0; station < (int)std::size(order); ++station) {
        ASSERT_NO_FATAL_FAILURE(
            Install("KQDRVP" + std::to_string(station + 1) + ".PPD", PpdBytes(order[station])));
        for (size_t i = 0; i < std::size(kCrossCases); ++i) {
            SCOPED_TRACE(kCrossCases[i].label);
            if (kCrossCases[i].target == order[station])
                check(built[i]);
            if (kCrossCases[i].source == order[station])
                build(kCrossCases[i], &built[i]);
        }
        // Install overwrites the printer's handle and the package, so the ones before must be gone
        // first.
        Uninstall();
    }
}

// The list restorers applied twice to a printer whose lists were emptied:
// each record comes back once, the form with the size its hundredths of an
// inch give, and the lists give the same block again.
TEST_F(DrvCfgBlock, ListsAppliedTwiceComeBackOnce)
{
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", ReadPpdText(kMakerStylePpd)));
    StoreLists();
    // The list types are joined into one block, so a single apply has to restore them together.
    const DWORD lists = DRVCFG_SIMPLE_TEXTS | DRVCFG_DOWNLOADED_FONTS | DRVCFG_OVERLAYS | DRVCFG_USER_PAPERS |
                        DRVCFG_PRINTER;
    const Bytes block = Build(lists);
    const std::string walked = Walk(block);
    // 210 x 297 mm in hundredths of an inch.
    EXPECT_NE(std::string::npos, walked.find("      2 bytes 140000003a030000fe0000004800000023000000\n"))
        << walked;
    // Without this the records left by StoreLists would satisfy the checks even if nothing were
    // restored.
    ClearLists();
    Apply(block, &m_devMode, &m_printerData);
    // This pass meets records that already exist. A restorer that only appended would leave a
    // count of 4 and a "Macro3", which the rows below rule out.
    Apply(block, &m_devMode, &m_printerData);

    struct TStored
    {
        const char* label;
        std::string stored;
        std::string expected;
    };
    // The form comes back slightly smaller because its size went through whole hundredths of an
    // inch, each 254 thousandths of a millimetre. 210000 / 254 is 826.77, cut to 826, and 826 *
    // 254 = 209804; likewise 297000 gives 1169 and 296926.
    const TStored rows[] = {
        {"overlay count", PrinterText(u"Number of Macros"), "2"},
        {"first overlay", PrinterText(u"Macro1"), "Letterhead"},
        {"second overlay", PrinterText(u"Macro2"), "Invoice"},
        {"no third overlay", PrinterText(u"Macro3"), "none"},
        {"downloaded fonts", Fonts(), "Garamond|Gill Sans|"},
        {"user form", Form(u"Quorvane A4"), "0 209804 x 296926"},
        {"user's watermark count", UserText(u"Number of Watermark Strings"), "1"},
        {"user's watermark", UserText(u"Watermark1"), "DRAFT,Arial,1,0,48,45,0,0,0,0,0,0,0,255,50,0,Draft"},
        {"administrator's watermark count", PrinterText(u"Number of Watermark Strings"), "1"},
        {"administrator's watermark", PrinterText(u"Watermark1"),
         "SECRET,Courier New,2,0,36,0,1,100,200,1,1,0,0,0,100,0,Secret"},
        {"media type name", PrinterText(u"UserMediaName_Heavy"), "Card stock"},
        {"output bin name", PrinterText(u"UserMailboxName_FaceUp"), "Rear tray"},
    };
    for (const TStored& row : rows)
        EXPECT_EQ(row.expected, row.stored) << row.label;
    // Rebuilding from the restored lists also covers fields that the rows do not read.
    EXPECT_EQ(walked, Walk(Build(lists)));
}

// The default configuration follows every save of the environment, and an
// environment rebuilt because a stored record is missing takes its
// settings from it.
TEST_F(DrvCfgBlock, TheDefaultConfigurationFollowsSavesAndRebuilds)
{
    ASSERT_NO_FATAL_FAILURE(Install("KQDRVP1.PPD", ReadPpdText(kMakerStylePpd)));
    PPDOBJ* ppd = LoadPpdFile(m_printer, TRUE);
    ASSERT_NE(nullptr, ppd);
    // Copies the stored block and frees the record; a printer without a stored configuration gives
    // an empty vector.
    auto stored = [this] {
        DWORD size = 0;
        BYTE* block = GetStoredDrvCfgData(m_printer, &size);
        const Bytes out = block ? Bytes(block, block + size) : Bytes();
        FreeRecord(block);
        return out;
    };
    struct TSave
    {
        DWORD changes;
        const char* duplex;
    };
    // Each save announces a change to a different record and chooses a different duplex, so a
    // configuration left from the first save cannot pass for that of the second.
    for (const TSave& save : {TSave{ENV_DEVMODE_CHANGED, "None"}, TSave{ENV_PRINTERDATA_CHANGED, "DuplexNoTumble"}}) {
        Select(ppd, {"Duplex", save.duplex}, &m_devMode, &m_printerData);
        ASSERT_TRUE(SaveEnvironment(m_printer, nullptr, &m_devMode, &m_printerData, ppd, save.changes));
        const Bytes built = Build(DRVCFG_DEFAULT_TYPE), kept = stored();
        // Two empty blocks would compare equal, so the stored one is first required to have
        // content.
        EXPECT_FALSE(kept.empty()) << save.changes;
        if (built != kept) {
            EXPECT_EQ(Walk(built), Walk(kept)) << save.changes;
        }
    }

    // Stored now: the DEVMODE with duplex "None", the configuration with
    // "DuplexTumble" and the duplexer.
    Select(ppd, {"Duplex", "DuplexTumble"}, &m_devMode, &m_printerData);
    Select(ppd, {"Duplexer", "True"}, &m_devMode, &m_printerData);
    // Only the printer data is announced as changed, so the stored DEVMODE keeps "None". A rebuilt
    // environment that shows "DuplexTumble" must therefore have taken it from the configuration.
    ASSERT_TRUE(SaveEnvironment(m_printer, nullptr, &m_devMode, &m_printerData, ppd, ENV_PRINTERDATA_CHANGED));
    for (const DWORD record : {RECORD_PRINTER_DATA, RECORD_DEF_PSDEVMODE}) {
        // A record is stored as two values, its size and its data, and both are deleted to make it
        // missing.
        for (const LPCWSTR name : {RecordSizeValueName(record), RecordDataValueName(record)})
            ASSERT_EQ((DWORD)ERROR_SUCCESS, DeletePrinterDataW(m_printer, const_cast<LPWSTR>(name)));
        // Fresh zeroed records, so that the settings checked below come from the rebuild and not
        // from the working pair, which has the same choices.
        PSDEVMODE devMode = {};
        PRINTERDATA printerData = {};
        ASSERT_TRUE(Environment(&devMode, &printerData));
        EXPECT_EQ("DuplexTumble", Current(ppd, "Duplex", devMode, printerData)) << record;
        EXPECT_EQ("True", Current(ppd, "Duplexer", devMode, printerData)) << record;
    }
    UnloadPpdFile(ppd);
}

} // namespace
