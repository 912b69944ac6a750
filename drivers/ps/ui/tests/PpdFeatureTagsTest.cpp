// PPD features in configuration data: which feature a lookup number names on
// a PPD, the DrvCfg numbers of a feature's current option, and a stored
// value matched back to the first option that carries it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "testing/HostTempDir.h"
#include "ui/BinaryPpd.h"
#include "ui/DrvCfgLookup.h"
#include "ui/PpdCache.h"
#include "ui/PsDevMode.h"

namespace {

struct TPpdDeleter {
    void operator()(PPDOBJ* ppd) const { PpdDelete(ppd); }
};
using TPpd = std::unique_ptr<PPDOBJ, TPpdDeleter>;

// One PickOne feature per keyword, with options "A" and "B"; the keywords
// after a "|" are installable options.
std::string FeaturesPpd(const std::string& keywords)
{
    std::string text = "*PPD-Adobe: \"4.3\"\n";
    std::istringstream words(keywords);
    bool installable = false;
    for (std::string word; words >> word;) {
        if (word == "|") {
            text += "*OpenGroup: InstallableOptions\n";
            installable = true;
            continue;
        }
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
    static int files = 0;
    const std::string name = "t" + std::to_string(++files) + ".ppd";
    return TPpd(PpdCreate(QvUtf16(dir.Write(name, text)).c_str()));
}

std::string Name(const UIGROUP* feature)
{
    return feature ? feature->list.name : "none";
}

// A printer of the driver "Hallvik PS" whose data file a case gives, with
// the driver's shared PPD cache.
class FeaturePrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        InitPpdCache(nullptr);
    }
    void TearDown() override
    {
        m_ppd.reset();
        if (m_printer)
            ClosePrinter(m_printer);
        FreePpdCache();
    }

    // The text becomes the printer's data file, under a name of its own so
    // that neither the cache nor a binary PPD takes it for the one before.
    bool Use(const std::string& text)
    {
        static const char kMarks[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        const std::string name = std::string("KQDRVP") + kMarks[m_files++ % 36] + ".PPD";
        char folder[MAX_PATH] = {};
        DWORD needed = 0;
        if (!GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1, reinterpret_cast<LPBYTE>(folder),
                                        sizeof(folder), &needed))
            return false;
        const std::string file = std::string(folder) + "\\3\\" + name;
        const std::string host = QvHostPath(file.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << text;
        const std::string driver = "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                                   "Windows NT x86\\Drivers\\Version-3\\Hallvik PS]\n"
                                   "\"Driver\"=\"KQDRVUI.DLL\"\n\"Configuration File\"=\"KQDRVUI.DLL\"\n"
                                   "\"Data File\"=\"" + name + "\"\n";
        std::string error;
        if (!QvRegImport(driver.c_str(), &error))
            return false;
        if (!m_printer) {
            PRINTER_INFO_2A info = {};
            info.pPrinterName = const_cast<char*>("Hallvik P");
            info.pPortName = const_cast<char*>("LPT1:");
            info.pDriverName = const_cast<char*>("Hallvik PS");
            m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        }
        m_ppd.reset(PpdCreate(QvUtf16(file.c_str()).c_str()));
        return m_printer && m_ppd;
    }

    HANDLE m_printer = nullptr;
    TPpd m_ppd;       // the data file as the driver parses it

private:
    int m_files = 0;
};

} // namespace

// One row per lookup number: the first keyword it tries when the PPD has
// several, the fallback when it has only that one, and the selectors of the
// lookups that take one.
struct LookupCase
{
    DWORD lookup;
    DWORD selector;
    const char* features;
    const char* found;
};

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
        TPpd ppd = Load(dir, FeaturesPpd(c.features));
        ASSERT_NE(nullptr, ppd) << c.features;
        EXPECT_EQ(c.found, Name(FindCurOptFeat(nullptr, ppd.get(), c.lookup, c.selector)))
            << c.lookup << " " << c.selector << " on " << c.features;
    }
}

namespace {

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
    if (!extension)
        return "none";
    std::string out;
    for (DWORD n = 0; n < extension->drvCfgCount; ++n)
        out += (n ? " " : "") + std::to_string(DrvCfgNumber(extension, n));
    return out + (DrvCfgNumber(extension, extension->drvCfgCount) ? " !" : "");
}

} // namespace

// The current option's numbers from either record, at the feature's own
// selection: page sizes keep theirs in the media option record.
struct ExtensionCase
{
    DWORD lookup;
    DWORD source;
    BYTE selection;
    const char* numbers;
};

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
        if (const UIGROUP* feature = FindCurOptFeat(nullptr, ppd.get(), c.lookup, 0)) {
            BYTE* selections = c.source == DRVCFG_SOURCE_DEVMODE ? devMode.features : printerData.features;
            selections[feature->classIndex] = c.selection;
        }
        CFGDATACREATECNTRL config = {};
        config.devMode = &devMode;
        config.printerData = &printerData;
        EXPECT_EQ(c.numbers, Numbers(GetPPDExtensionCurSetting(&config, ppd.get(), c.lookup, c.source, 0)))
            << c.lookup << " " << int(c.selection);
    }
}

namespace {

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

const BYTE kUntouched = 0x77;

} // namespace

// A stored value selects the first option in PPD order whose D1 it is, in
// the record the feature belongs to; the economode filter also asks for D0.
struct RestoreCase
{
    DWORD value;
    DWORD lookup;
    DWORD filter;
    BYTE selection;
    short duplex;
};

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

TEST_F(FeaturePrinter, SelectsTheFirstOptionWithTheValue)
{
    ASSERT_TRUE(Use(kRestorePpd));
    for (const RestoreCase& c : kRestoreCases) {
        PSDEVMODE devMode = {};
        PRINTERDATA printerData = {};
        memset(devMode.features, kUntouched, sizeof(devMode.features));
        memset(printerData.features, kUntouched, sizeof(printerData.features));
        CFGDATAPARSECNTRL config = {};
        config.printer = m_printer;
        config.devMode = &devMode;
        config.printerData = &printerData;
        RestorePPDFeatureCurSetting(&config, c.value, c.lookup, c.filter);
        const UIGROUP* feature = FindCurOptFeat(nullptr, m_ppd.get(), c.lookup, 0);
        const BYTE* selections = feature && feature->printerFeature ? printerData.features : devMode.features;
        EXPECT_EQ(c.selection, feature ? selections[feature->classIndex] : kUntouched)
            << c.value << " " << c.lookup << " " << c.filter;
        EXPECT_EQ(c.duplex, devMode.dm.dmDuplex) << c.value << " " << c.lookup;
    }
}
