// The quality and colour tags of configuration data: which tag an option's
// DrvCfg numbers give, which feature a tag is applied to on PPDs that offer
// different ones, the DEVMODE words the colour tags carry, and the halftone
// resolution objects. Tags are written and read as "id:value", "id{...}" or
// a bare "id" for an empty tag.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/RegImport.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"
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

DWORD Le32(const BYTE* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (DWORD)bytes[3] << 24;
}

// A 4-byte tag is a value, any longer one a container.
std::string Describe(const BYTE* data, DWORD size)
{
    std::string out;
    for (DWORD at = 0; at + 8 <= size;) {
        const DWORD id = Le32(data + at), length = Le32(data + at + 4);
        if (length < 8 || length > size - at)
            return out + " (bad length)";
        out += out.empty() ? "" : " ";
        out += std::to_string(id);
        if (length == 12)
            out += ":" + std::to_string((LONG)Le32(data + at + 8));
        else if (length > 8)
            out += "{" + Describe(data + at + 8, length - 8) + "}";
        at += length;
    }
    return out;
}

class QualityTags : public ::testing::Test
{
protected:
    void TearDown() override
    {
        PpdDelete(m_ppd);
        if (m_printer)
            ClosePrinter(m_printer);
        FlushPpdCache();
    }

    // Each PPD becomes the data file of "Hallvik PS" under a name of its own,
    // so that the driver's cache never gives the one before; the DEVMODE
    // takes its defaults.
    void Install(const std::string& ppd)
    {
        MachineFolder::SetOwnEnvironment("Windows NT x86");
        const std::string name = std::string("KQDRVP") + "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[m_installs++ % 36]
                                 + ".PPD";
        char folder[MAX_PATH] = {};
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1, reinterpret_cast<LPBYTE>(folder),
                                               sizeof(folder), &needed));
        const std::string windowsPath = std::string(folder) + "\\3\\" + name;
        const std::string host = QvHostPath(windowsPath.c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary | std::ios::trunc) << ppd;
        const std::string driver = "Windows Registry Editor Version 5.00\n\n"
                                   "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                                   "Windows NT x86\\Drivers\\Version-3\\Hallvik PS]\n"
                                   "\"Driver\"=\"KQDRVUI.DLL\"\n"
                                   "\"Configuration File\"=\"KQDRVUI.DLL\"\n"
                                   "\"Data File\"=\"" + name + "\"\n";
        std::string error;
        ASSERT_TRUE(QvRegImport(driver.c_str(), &error)) << error;
        if (!m_printer) {
            PRINTER_INFO_2A info = {};
            info.pPrinterName = const_cast<char*>("Hallvik P");
            info.pPortName = const_cast<char*>("LPT1:");
            info.pDriverName = const_cast<char*>("Hallvik PS");
            m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
            ASSERT_NE(nullptr, m_printer);
        }
        PpdDelete(m_ppd);
        m_ppd = PpdCreate(QvUtf16(windowsPath.c_str()).c_str());
        ASSERT_NE(nullptr, m_ppd);
        ASSERT_TRUE(SetDefaultDevMode(&m_devMode, u"Hallvik P", m_ppd, FALSE));
        m_printerData = {};
    }

    // The root's children after the creator, and whether it left a level open.
    std::string Built(int (*create)(CFGDATACREATECNTRL*, DWORD))
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        if (!config || !TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP))
            return "no control";
        create(config, DRVCFG_ADD_AND_CLOSE);
        std::string out = Describe(TagCreate_GetMemPointer(config->create) + 8, TagCreate_GetSize(config->create) - 8);
        if (config->create->levels != 1)
            out += " (levels left open)";
        FreeCreateCfgDataCntrl(config);
        return out;
    }

    HANDLE m_printer = nullptr;
    PPDOBJ* m_ppd = nullptr;
    PSDEVMODE m_devMode;
    PRINTERDATA m_printerData;
    int m_installs = 0;
};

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
    const HTSCREEN table[HT_SCREEN_ENTRIES] = {{600, 600, 60, 45}, {300, 300, 50, 30}, {},
                                               {1200, 1200, 90, 15}, {600, 600, 70, 10}};
    std::memcpy(m_devMode.htScreens, table, sizeof(table));
    EXPECT_EQ("65568{65536{1:600 2:600 3:60 4:45} 65536{1:300 2:300 3:50 4:30}}", Built(CreateHalftone));
    m_devMode.htScreens[0] = {65535, 1, 2, 40000};
    EXPECT_EQ("65568{65536{1:65535 2:1 3:2 4:40000} 65536{1:300 2:300 3:50 4:30}}", Built(CreateHalftone));
    std::memset(m_devMode.htScreens, 0, sizeof(m_devMode.htScreens));
    EXPECT_EQ("65568", Built(CreateHalftone));

    std::memcpy(m_devMode.htScreens, table, sizeof(table));
    CFGDATAPARSECNTRL* config = InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData,
                                                      reinterpret_cast<const BYTE*>("x"), 1);
    ASSERT_NE(nullptr, config);
    RestoreHalfToneResolutionSetting(config, 600, 600, 85, 30);
    FreeParseCfgDataCntrl(config);
    const HTSCREEN expected[] = {{600, 600, 85, 30}, {300, 300, 50, 30}, {}, {1200, 1200, 90, 15},
                                 {600, 600, 85, 30}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const HTSCREEN& screen = m_devMode.htScreens[i];
        EXPECT_EQ(expected[i].frequency, screen.frequency) << i;
        EXPECT_EQ(expected[i].angle, screen.angle) << i;
    }
}

} // namespace
