// The process's one shared parsed PPD: which data files are the driver's,
// who shares the cached PPD and who gets one of their own, what a release
// keeps, a PPD replaced under the same name, the level-2 font list that
// goes only into the printer's own PPD, and the UiData built on it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DriverPrinterTest.h"
#include "PpdSample.h"
#include "platform/registry/RegImport.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/MachineFolder.h"
#include "ui/DevModeServices.h"
#include "ui/PpdCache.h"
#include "ui/UiData.h"

namespace {

std::string DriverFolder()
{
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectoryA(nullptr, "Windows NT x86", 1, reinterpret_cast<LPBYTE>(folder), sizeof(folder), &needed);
    return std::string(folder) + "\\3\\";
}

} // namespace

// Which data file names are the driver's PPDs.
struct NameCase
{
    const char16_t* path;
    BOOL valid;
};

class PpdCacheDataFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PpdCacheDataFileName, IsThePrefixAndOneCharacter)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(c.valid, ValidateDataFileName((LPCWSTR)c.path)) << QvUtf8((LPCWSTR)c.path);
}

INSTANTIATE_TEST_SUITE_P(Cases, PpdCacheDataFileName, ::testing::Values(
    NameCase{u"C:\\Drivers\\KQDRVP1.ppd", TRUE}, NameCase{u"C:\\Drivers\\kqdrvpX.PPD", TRUE},
    NameCase{u"C:\\a.b\\KQDRVP1.Ppd", TRUE}, NameCase{u"C:\\Drivers\\KQDRVP1.ppdx", FALSE},
    NameCase{u"C:\\Drivers\\KQDRVP.ppd", FALSE}, NameCase{u"C:\\Drivers\\KQDRVP12.ppd", FALSE},
    NameCase{u"KQDRVP1.ppd", FALSE}, NameCase{u"C:\\Drivers\\OTHERP1.ppd", FALSE},
    NameCase{u"C:\\Drivers\\KQDRVP1", FALSE}, NameCase{u"C:\\Drivers\\.ppd", FALSE},
    NameCase{nullptr, FALSE}));

TEST(PpdCacheDataFileNames, ALongerPathThanAnsiHoldsIsRefused)
{
    const std::u16string path = u"C:\\" + std::u16string(250, u'd') + u"\\KQDRVP1.ppd";
    EXPECT_FALSE(ValidateDataFileName((LPCWSTR)path.c_str()));
}

// Printers of drivers whose data files are copies of real PPDs in the
// driver directory, the cache set up and freed around each case.
class PpdCache : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        if (SamplePpds().size() < 2)
            GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
        InitPpdCache(m_fonts);
        m_cacheMade = true;
    }
    void TearDown() override
    {
        if (m_cacheMade)
            FreePpdCache();
        if (m_fonts)
            FreeLibrary(m_fonts);
        DriverPrinterTest::TearDown();
    }

    // Copies the sampled PPD to the driver directory as the data file.
    std::string Place(size_t sample, const std::string& dataFile)
    {
        const std::string host = QvHostPath((DriverFolder() + dataFile).c_str());
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(SamplePpds()[sample].path, host, std::filesystem::copy_options::overwrite_existing);
        return host;
    }

    // A printer of a driver of its own with that data file.
    HANDLE Printer(const std::string& name, const std::string& dataFile)
    {
        std::string escaped;
        for (char c : dataFile)
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        const std::string key = "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\"
                                "Windows NT x86\\Drivers\\Version-3\\" + name + " Driver]\n"
                                "\"Driver\"=\"KQDRVUI.DLL\"\n\"Configuration File\"=\"KQDRVUI.DLL\"\n"
                                "\"Data File\"=\"" + escaped + "\"\n";
        std::string error;
        EXPECT_TRUE(QvRegImport(key.c_str(), &error)) << error;
        return AddDriverPrinter(name.c_str(), (name + " Driver").c_str());
    }

    HMODULE m_fonts = nullptr;
    bool m_cacheMade = false;
};

// The driver's data files load; another name does not, whatever it holds.
TEST_F(PpdCache, LoadsOnlyTheDriversDataFiles)
{
    Place(0, "KQDRVP1.PPD");
    Place(0, "Generic.ppd");
    HANDLE ours = Printer("Ours", "KQDRVP1.PPD");
    HANDLE other = Printer("Other", "Generic.ppd");
    PPDOBJ* ppd = LoadPpdFile(ours, TRUE);
    ASSERT_NE(nullptr, ppd);
    EXPECT_NE(nullptr, ppd->nickName);
    EXPECT_EQ(nullptr, LoadPpdFile(other, TRUE));
    EXPECT_EQ(nullptr, UnloadPpdFile(ppd));
}

// Identical files of one name share the cached PPD; while it is held, a
// printer with another PPD gets one of its own, released by deletion; once
// released, the cached PPD is taken again without a parse.
TEST_F(PpdCache, SharesHoldsAndReuses)
{
    const std::string first = Place(0, "KQDRVP1.PPD");
    const std::string copy = Place(0, "copy\\KQDRVP1.PPD");
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(first));
    Place(1, "KQDRVP2.PPD");
    HANDLE a = Printer("A", "KQDRVP1.PPD");
    HANDLE b = Printer("B", "copy\\KQDRVP1.PPD");
    HANDLE c = Printer("C", "KQDRVP2.PPD");

    PPDOBJ* cached = LoadPpdFile(a, TRUE);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(cached, LoadPpdFile(b, TRUE));
    PPDOBJ* own = LoadPpdFile(c, TRUE);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(cached, own);
    EXPECT_STRNE(cached->nickName, own->nickName);
    UnloadPpdFile(own);
    PPDOBJ* fresh = LoadPpdFile(a, FALSE);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(cached, fresh);
    UnloadPpdFile(fresh);
    UnloadPpdFile(cached);
    UnloadPpdFile(cached);

    EXPECT_EQ(cached, LoadPpdFile(a, TRUE));
    UnloadPpdFile(cached);
    // With no one holding it, another PPD takes its place.
    PPDOBJ* next = LoadPpdFile(c, TRUE);
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(next, LoadPpdFile(c, TRUE));
    UnloadPpdFile(next);
    UnloadPpdFile(next);
}

// A PPD of the cached name written since it was read is parsed again; a
// copy of another age is not the cached one either.
TEST_F(PpdCache, ComparesTheLastWriteTime)
{
    const std::string path = Place(0, "KQDRVP1.PPD");
    const std::string copy = Place(0, "copy\\KQDRVP1.PPD");
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    HANDLE a = Printer("A", "KQDRVP1.PPD");
    HANDLE b = Printer("B", "copy\\KQDRVP1.PPD");
    PPDOBJ* cached = LoadPpdFile(a, TRUE);
    ASSERT_NE(nullptr, cached);
    PPDOBJ* older = LoadPpdFile(b, TRUE);
    ASSERT_NE(nullptr, older);
    EXPECT_NE(cached, older);
    UnloadPpdFile(older);
    const std::string nickName = cached->nickName;
    UnloadPpdFile(cached);

    Place(1, "KQDRVP1.PPD");
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    PPDOBJ* replaced = LoadPpdFile(a, TRUE);
    ASSERT_NE(nullptr, replaced);
    EXPECT_NE(nickName, replaced->nickName);
    UnloadPpdFile(replaced);
}

// A flush deletes the cached PPD even while it is held.
TEST_F(PpdCache, AFlushEmptiesTheCache)
{
    Place(0, "KQDRVP1.PPD");
    HANDLE a = Printer("A", "KQDRVP1.PPD");
    PPDOBJ* cached = LoadPpdFile(a, TRUE);
    ASSERT_NE(nullptr, cached);
    FlushPpdCache();
    PPDOBJ* again = LoadPpdFile(a, TRUE);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(again, LoadPpdFile(a, TRUE));
    UnloadPpdFile(again);
    UnloadPpdFile(again);
}

// The level-2 font list goes into the asking printer's own PPD; the PPD
// other printers share keeps its own list.
class PpdCacheFonts : public PpdCache
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        if (SamplePpds().size() < 2)
            GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
        const std::string folder = QvMachineDir() + "/fontres";
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "/KQDRVDF.so").flush();
        const DWORD words[] = {2, 0, 10, 1, 11, 0x93};
        std::ofstream(folder + "/list.bin", std::ios::binary).write((const char*)words, sizeof(words));
        std::ofstream(folder + "/KQDRVDF.rc.txt") << "RCDATA 1 \"list.bin\"\n";
        m_fonts = LoadLibraryExA(QvWindowsPath(folder + "/KQDRVDF.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_fonts);
        InitPpdCache(m_fonts);
        m_cacheMade = true;
    }
};

TEST_F(PpdCacheFonts, GoIntoThePrintersOwnPpd)
{
    Place(0, "KQDRVP1.PPD");
    HANDLE plain = Printer("Plain", "KQDRVP1.PPD");
    HANDLE level2 = Printer("Level2", "KQDRVP1.PPD");
    DWORD on = 1;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(level2, u"PS2Fonts", REG_DWORD, (LPBYTE)&on, sizeof(on)));
    PPDOBJ* shared = LoadPpdFile(plain, TRUE);
    ASSERT_NE(nullptr, shared);
    if (shared->languageLevel <= 2)
        GTEST_SKIP() << "the first sampled PPD is not of level 3";
    const DWORD ownCount = shared->fontDir ? shared->fontDir->count : 0;
    UnloadPpdFile(shared);

    // Also when no one holds the cached PPD.
    PPDOBJ* own = LoadPpdFile(level2, TRUE);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(shared, own);
    ASSERT_NE(nullptr, own->fontDir);
    ASSERT_EQ(2u, own->fontDir->count);
    EXPECT_EQ(11u, own->fontDir->entries[1].resource);
    EXPECT_EQ(0x93u, own->fontDir->entries[1].charSetMask);
    PPDOBJ* again = LoadPpdFile(plain, TRUE);
    EXPECT_EQ(shared, again);
    EXPECT_EQ(ownCount, again->fontDir ? again->fontDir->count : 0);
    UnloadPpdFile(own);
    UnloadPpdFile(again);
}

// The UiData: the printer's defaults, or merged with a caller's DEVMODE,
// on the cached PPD, its paper checked.
TEST_F(PpdCache, FillsTheUiDataWithAndWithoutAnInput)
{
    Place(0, "KQDRVP1.PPD");
    HANDLE printer = Printer("Ui", "KQDRVP1.PPD");
    UiData* defaults = FillUiData(printer, nullptr);
    ASSERT_NE(nullptr, defaults);
    EXPECT_TRUE(IsValidUiData(defaults));
    EXPECT_EQ(u"Ui", std::u16string((const char16_t*)defaults->printerName));
    EXPECT_EQ(u"Ui Driver", std::u16string((const char16_t*)defaults->driverName));
    EXPECT_EQ(printer, defaults->printer);
    EXPECT_TRUE(IsLatestPSDEVMODE(&defaults->devMode, defaults->printerName, defaults->ppd));
    EXPECT_TRUE(IsLatestPRINTERDATA(&defaults->printerData, defaults->ppd));
    EXPECT_EQ((DWORD)(DM_PAPERSIZE | DM_FORMNAME), defaults->devMode.dm.dmFields & (DM_PAPERSIZE | DM_FORMNAME));
    EXPECT_EQ(1, defaults->devMode.dm.dmCopies);

    PSDEVMODE input = defaults->devMode;
    input.dm.dmCopies = 4;
    input.dm.dmFields |= DM_COPIES;
    input.userKey = 0x77;
    UiData* merged = FillUiData(printer, &input.dm);
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ(defaults->ppd, merged->ppd);
    EXPECT_EQ(4, merged->devMode.dm.dmCopies);
    EXPECT_EQ(0u, merged->devMode.userKey);
    FreeUiData(merged);

    // The key the record holds is closed with it.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Hallvik\\Printers", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    defaults->userKey = key;
    FreeUiData(defaults);
    EXPECT_NE(ERROR_SUCCESS, RegCloseKey(key));

    Place(0, "Generic.ppd");
    EXPECT_EQ(nullptr, FillUiData(Printer("Foreign", "Generic.ppd"), nullptr));
}
