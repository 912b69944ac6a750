// The product description's readers: the sample media's names, the driver
// folder of each system, the platforms the product installs on, and the
// language texts of its Add/Remove Programs values.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Main/ProductIni.h"
#include "RunningPlatform.h"
#include "ScriptFixtures.h"
#include "base/NlsFile.h"

namespace {

// Checks the readers of the product description, which take no path and answer from what the last
// ReadProductIni left behind. A case therefore loads its description first, mostly through
// Describe, and asks afterwards. Readers that depend on the running system also need
// fixtures::RunOn before the question, because they take the platform from the machine's registry
// values.
constexpr char kProduct[] = "C:\\config\\product.ini";

// Replaces the current description by the given text. A failed ASSERT_TRUE here leaves only this
// helper, so the calling test still runs on.
void Describe(const std::string& text)
{
    fixtures::Put(kProduct, text);
    ASSERT_TRUE(ReadProductIni(kProduct));
}

TEST(ProductDescription, SampleMediaNamesTheProductAndItsLog)
{
    ASSERT_TRUE(ReadProductIni("Z:" + std::string(QV_INSTALL_MEDIA_DIR) + "\\install\\config\\product.ini"));
    CStdStr value;
    ASSERT_TRUE(ReadProductKey(value));
    EXPECT_EQ("Sample", value);
    ASSERT_TRUE(ReadOemDisplay(value));
    EXPECT_EQ("Quorvane Sample Edition", value);
    ASSERT_TRUE(ReadLogName(value));
    EXPECT_EQ("QuorvaneSample.log", value);
    ASSERT_TRUE(GetProductValue("general", "usedriversini", value));
    EXPECT_EQ("0", value);
    EXPECT_FALSE(GetProductValue("GENERAL", "Missing", value));
    EXPECT_FALSE(GetProductValue("Missing", "LogName", value));
    // A failed read also drops the description loaded before: ReadLogName succeeded above and must
    // fail now.
    EXPECT_FALSE(ReadProductIni("C:\\config\\none.ini"));
    EXPECT_FALSE(ReadLogName(value));
}

struct DriverDirCase
{
    const char* name;
    std::string general;
    int platform;
    bool found;
    // Compared only when found is true, so rows without a folder leave it out.
    std::string folder = {};
};

class ProductDriverDir : public ::testing::TestWithParam<DriverDirCase> {};

// Asks each row twice, once with the platform handed in and once for the running system, and both
// ways must agree.
TEST_P(ProductDriverDir, IsTheFolderOfThePlatformsFamily)
{
    const auto& c = GetParam();
    Describe("[GENERAL]\n" + c.general);
    CStdStr folder;
    EXPECT_EQ(c.found, ReadProductDriverDir(folder, OSInfo(c.platform)));
    if (c.found) {
        EXPECT_EQ(c.folder, folder);
    }
    // ReadDriverDirForThisOS takes no platform, so the machine has to become the row's system
    // before the call.
    fixtures::RunOn(c.platform);
    EXPECT_EQ(c.found, ReadDriverDirForThisOS(folder));
    if (c.found) {
        EXPECT_EQ(c.folder, folder);
    }
}

// A different folder for each family, so a reader that picks the wrong key shows up in the result.
constexpr char kAllFolders[] = "DriverDir9X=d9x\nDriverDirNT=dnt\nDriverDir2K=d2k\nDriverDirXP=dxp\n";

// Only XP has a second choice: without DriverDirXP it takes DriverDir2K, but not DriverDirNT. NT 4
// and Windows 98 fail when their own key is missing, even if another family's folder is given.
INSTANTIATE_TEST_SUITE_P(Folders, ProductDriverDir, ::testing::Values(
    DriverDirCase{"Win95", kAllFolders, OSInfo::WIN95, true, "d9x"},
    DriverDirCase{"Win98SE", kAllFolders, OSInfo::WIN98SE, true, "d9x"},
    DriverDirCase{"WinME", kAllFolders, OSInfo::WINME, true, "d9x"},
    DriverDirCase{"NT4", kAllFolders, OSInfo::WINNT4, true, "dnt"},
    DriverDirCase{"Win2000BesideAnXPFolder", kAllFolders, OSInfo::WIN2000, true, "d2k"},
    DriverDirCase{"XPOwnFolder", kAllFolders, OSInfo::WINXP, true, "dxp"},
    DriverDirCase{"XPTakesThe2000Folder", "DriverDir2K=d2k\n", OSInfo::WINXP, true, "d2k"},
    DriverDirCase{"XPWithoutEither", "DriverDirNT=dnt\n", OSInfo::WINXP, false},
    DriverDirCase{"NT4DoesNotTakeThe2000Folder", "DriverDir2K=d2k\n", OSInfo::WINNT4, false},
    DriverDirCase{"Win98WithoutItsFolder", "DriverDirNT=dnt\n", OSInfo::WIN98, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The key is present but in another section, which must not count.
TEST(ProductDriverDir, NeedsTheGeneralSection)
{
    Describe("[Other]\nDriverDirNT=dnt\n");
    CStdStr folder;
    EXPECT_FALSE(ReadProductDriverDir(folder, OSInfo(OSInfo::WINNT4)));
}

struct PlatformCase
{
    const char* name;
    // The "Platform" line, or none for a description without it.
    const char* line;
    int platform;
    int servicePack;
    bool supported;
};

class ProductPlatforms : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(ProductPlatforms, AcceptTheRunningPlatformByItsNames)
{
    const auto& c = GetParam();
    // With a null line the section still holds ProductKey, so the row tests a missing Platform key
    // and not a missing section.
    Describe(std::string("[GENERAL]\nProductKey=Sample\n") + (c.line ? c.line : "") + "\n");
    fixtures::RunOn(c.platform, c.servicePack);
    EXPECT_EQ(c.supported, IsProductPlatformSupported());
}

// NT_XP accepts NT 4, 2000 and XP but not 98, and a description without a list accepts 98. Words
// match without regard to case but with their blanks: "98, XP" gives "98" and " XP", so 98 is
// accepted and XP is not. XPSP2 needs service pack 2 exactly; service pack 1 is refused.
INSTANTIATE_TEST_SUITE_P(Platforms, ProductPlatforms, ::testing::Values(
    PlatformCase{"NtFamilyOnNT4", "Platform=NT_XP", OSInfo::WINNT4, 0, true},
    PlatformCase{"NtFamilyOn2000", "Platform=NT_XP", OSInfo::WIN2000, 0, true},
    PlatformCase{"NtFamilyOnXP", "Platform=NT_XP", OSInfo::WINXP, 0, true},
    PlatformCase{"NtFamilyOn98", "Platform=NT_XP", OSInfo::WIN98, 0, false},
    PlatformCase{"NoListOn98", nullptr, OSInfo::WIN98, 0, true},
    PlatformCase{"LowerCaseWord", "Platform=98,xp", OSInfo::WINXP, 0, true},
    PlatformCase{"BlankBeforeTheWord", "Platform=98, XP", OSInfo::WINXP, 0, false},
    PlatformCase{"WordBeforeTheBlank", "Platform=98, XP", OSInfo::WIN98, 0, true},
    PlatformCase{"ServicePackName", "Platform=xpsp2", OSInfo::WINXP, 2, true},
    PlatformCase{"OtherServicePack", "Platform=XPSP2", OSInfo::WINXP, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductPlatforms, ListTheWordsAsWritten)
{
    Describe("[GENERAL]\nPlatform=98, XP,,NT\n");
    // The old entry proves that the list is replaced, not added to.
    std::vector<CStdStr> words{"stale"};
    ASSERT_TRUE(ReadProductPlatforms(words));
    // Splitting happens at commas alone: the blank before XP stays, and the two commas in a row
    // give an empty word.
    EXPECT_EQ((std::vector<CStdStr>{"98", " XP", "", "NT"}), words);
    Describe("[GENERAL]\nProductKey=Sample\n");
    EXPECT_FALSE(ReadProductPlatforms(words));
}

TEST(ProductArpInformation, ReplacesLanguageReferencesInEachTrimmedValue)
{
    fixtures::Put("C:\\config\\nls\\English.nls", "[Product]\nName=Quorvane\nMaker=Quorvane Makers\n");
    // The language texts must be in place before the values that refer to them are read.
    SetCurrentLanguage("C:\\config\\nls\\English.nls", "en");
    Describe("[ARP_INFORMATION]\nDisplayName=%Product.Name%\nDisplayVersion=1.4.0.12\n"
             "Comments=  By %Product.Maker% for %Product.Name% (sample)  \nHelp=%Product.Missing%\n"
             "Rebate=50% off\nDisplayVersion=2.0\n");
    std::map<CStdStr, CStdStr, CStdStrLess> values;
    ASSERT_TRUE(ReadArpInformation(values));
    // The later DisplayVersion wins over 1.4.0.12. Comments loses its outer blanks only, an
    // unknown reference stays visible between # signs, and a single % is plain text.
    const std::map<CStdStr, CStdStr, CStdStrLess> expected{
        {"DisplayName", "Quorvane"},
        {"DisplayVersion", "2.0"},
        {"Comments", "By Quorvane Makers for Quorvane (sample)"},
        {"Help", "#Product.Missing#"},
        {"Rebate", "50% off"}};
    EXPECT_EQ(expected, values);
    Describe("[GENERAL]\nProductKey=Sample\n");
    EXPECT_FALSE(ReadArpInformation(values));
}

} // namespace
