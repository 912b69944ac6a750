// Printer-resident fonts: which Font entries the driver lists, with which
// metrics resource and character-set mask, and the prebuilt list of a font
// resource module.
#include "ParsedPpd.h"

#include "ui/PpdFont.h"

#include "testing/MachineFolder.h"

#include "platform/ui/Resource.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Joins the font list into one string of name:resource:mask:encoding:charSet with a blank after
// each font, so expected rows end in a blank and an empty list gives an empty string.
std::string FontRows(const PPDOBJ* ppd)
{
    std::string rows;
    for (const FONTNODE* font = ppd->fonts; font; font = (const FONTNODE*)font->list.next) {
        char row[160];
        // %lX prints the mask in hex without a prefix: the 93 of an Arial row is 0x93, while its
        // resource 6 is decimal. snprintf cuts a row at 159 characters instead of overrunning the
        // buffer.
        snprintf(row, sizeof(row), "%s:%u:%lX:%u:%u ", font->list.name, font->resource,
                 (unsigned long)font->charSetMask, font->encoding, font->charSet);
        rows += row;
    }
    return rows;
}

// entries is the PPD text to parse and rows the FontRows string it must give; empty rows mean the
// font was dropped.
struct FontCase { const char* name; const char* entries; const char* rows; };

class PpdFonts : public ::testing::TestWithParam<FontCase> {};

TEST_P(PpdFonts, AreListedByTheResidentTable)
{
    ParsedPpd ppd(GetParam().entries);
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_EQ(GetParam().rows, FontRows(ppd.Get()));
    // The directory holds the same fonts in the same order.
    const FONTDIR* dir = ppd->fontDir;
    ASSERT_NE(nullptr, dir);
    const FONTNODE* font = ppd->fonts;
    // List and directory are walked together: the check inside the loop catches a list that is
    // shorter than the directory, the one after it a list that is longer.
    for (DWORD i = 0; i < dir->count; ++i, font = (const FONTNODE*)font->list.next) {
        ASSERT_NE(nullptr, font);
        EXPECT_EQ(font->resource, dir->entries[i].resource);
        EXPECT_EQ(font->charSetMask, dir->entries[i].charSetMask);
    }
    EXPECT_EQ(nullptr, font);
}

// The digits after the separator choose the table row: Arial "(001.001)" is version 1 with mask
// 0x93, "(001.000)" version 0 with mask 1. A name or version the table lacks drops the font, as
// Courier version 4 shows, but an unknown encoding keeps it with resource 0, mask 0 and encoding
// 9. An unknown character set only turns charSet into 12.
INSTANTIATE_TEST_SUITE_P(Cases, PpdFonts, ::testing::Values(
    FontCase{"CourierVersion0", "*Font Courier: Standard \"(002.000)\" Standard ROM\n", "Courier:28:1:0:0 "},
    FontCase{"CourierVersion4Dropped", "*Font Courier: Standard \"(002.004)\" Standard ROM\n", ""},
    FontCase{"ArialVersion1", "*Font Arial: Standard \"(001.001)\" ISOLatin1 ROM\n", "Arial:6:93:0:3 "},
    FontCase{"ArialVersion0", "*Font Arial: Standard \"(001.000)\" Standard ROM\n", "Arial:6:1:0:0 "},
    FontCase{"CgTimesVersion1", "*Font CG-Times: Special \"(1,1)\" Special ROM\n", "CG-Times:22:9F:1:2 "},
    FontCase{"SymbolHasNoMask", "*Font Symbol: Special \"(001.000)\" Special ROM\n", "Symbol:60:0:1:2 "},
    FontCase{"VersionTwoRow", "*Font LetterGothic: Standard \"(001.002)\" Standard ROM\n", "LetterGothic:137:1:0:0 "},
    FontCase{"EastAsian", "*Font MD_Dotum-nt: RKSJ \"(1.1)\" 83pv ROM\n", "MD_Dotum-nt:195:100000:6:8 "},
    FontCase{"NoVersionWordIsVersion0", "*Font Times-Roman: Standard\n", "Times-Roman:64:1:0:0 "},
    FontCase{"UnknownEncodingListedWithoutResource", "*Font Mystery: Klingon \"(001.000)\" Standard ROM\n",
             "Mystery:0:0:9:0 "},
    FontCase{"UnknownNameDropped", "*Font Mystery: Standard \"(001.000)\" Standard ROM\n", ""},
    FontCase{"UnknownCharSet", "*Font Courier: Standard \"(001.000)\" Cyrillic ROM\n", "Courier:28:1:0:12 "},
    FontCase{"FirstEntryWins",
             "*Font Courier: Standard \"(001.000)\" Standard ROM\n*Font Courier: Special \"(001.000)\" Special ROM\n"
             "*Font Helvetica: Standard \"(001.000)\" Standard ROM\n",
             "Courier:28:1:0:0 Helvetica:36:1:0:0 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdFontTable, VersionsAndRows)
{
    struct VersionCase { const char* word; WORD version; };
    for (const auto& c : {VersionCase{"\"(001.002)\"", 2}, VersionCase{"(2,3)", 3}, VersionCase{"(005)", 0},
                          VersionCase{"1.", 0}}) {
        // The start value 99 shows that 0 is really stored when no digits follow a separator, as
        // in "(005)" and "1.".
        WORD version = 99;
        GetFontVersion(&version, c.word);
        EXPECT_EQ(c.version, version) << c.word;
    }
    DWORD resource = 0, mask = 0;
    EXPECT_TRUE(GetFontRes(&resource, &mask, "Univers-Medium", 1));
    EXPECT_EQ(65u, resource);
    EXPECT_EQ(0x9Fu, mask);
    // A mask of 0 is a valid answer. The variable still holds 0x9F from the call before, so the
    // check also proves that it is written.
    EXPECT_TRUE(GetFontRes(&resource, &mask, "Wingdings-Regular", 2));
    EXPECT_EQ(177u, resource);
    EXPECT_EQ(0u, mask);
    EXPECT_TRUE(GetFontRes(&resource, &mask, "MingMT-Light-B5pc-H", 1));
    EXPECT_EQ(0x200000u, mask);
    // Courier has a row for version 0 but none for 1, and a name must match whole, so "Cour" finds
    // nothing.
    EXPECT_FALSE(GetFontRes(&resource, &mask, "Courier", 1));
    EXPECT_FALSE(GetFontRes(&resource, &mask, "Cour", 0));
}

// The prebuilt list of a font resource module replaces the directory, never
// with more entries than the resource holds.
TEST(PpdFontTable, PrebuiltListOfTheFontModule)
{
    MachineFolder machine;
    // words is the raw resource: an announced entry count, a second word that is 0 here, then
    // pairs of resource and mask. count is the number of entries that must arrive.
    struct ListCase { std::vector<DWORD> words; DWORD count; };
    // The second list announces 1000 entries but holds one pair, so one is taken; the third
    // announces 3 with no pair behind it and gives an empty directory.
    for (const auto& c : {ListCase{{2, 0, 10, 1, 11, 0x93}, 2}, ListCase{{1000, 0, 5, 6}, 1}, ListCase{{3, 0}, 0}}) {
        const std::string folder = machine.Dir() + "/fontres" + std::to_string(c.words[0]);
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "/QvFonts.so").flush();
        std::ofstream(folder + "/list.bin", std::ios::binary)
            .write((const char*)c.words.data(), (std::streamsize)(c.words.size() * sizeof(DWORD)));
        std::ofstream(folder + "/QvFonts.rc.txt") << "RCDATA 1 \"list.bin\"\n";
        HMODULE module = LoadLibraryExA(QvWindowsPath(folder + "/QvFonts.dll").c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module);
        ParsedPpd ppd("*Font Courier: Standard \"(001.000)\" Standard ROM\n");
        ASSERT_NE(nullptr, ppd.Get());
        GetPS2Fonts(module, ppd.Get());
        // The directory is read after this call, so its entries have to outlive the module.
        FreeLibrary(module);
        ASSERT_EQ(c.count, ppd->fontDir->count) << c.words[0];
        for (DWORD i = 0; i < c.count; ++i) {
            // Pair i starts at word 2 + 2 * i: for i = 1 that is words[4] = 11, with its mask in
            // words[5] = 0x93.
            EXPECT_EQ(c.words[2 + 2 * i], ppd->fontDir->entries[i].resource);
            EXPECT_EQ(c.words[3 + 2 * i], ppd->fontDir->entries[i].charSetMask);
        }
        // Set even by the list that yields no entries.
        EXPECT_EQ(1, ppd->nonLatin1Support);
    }
    // A module without the list leaves the directory as it was.
    ParsedPpd ppd("*Font Courier: Standard \"(001.000)\" Standard ROM\n");
    GetPS2Fonts(nullptr, ppd.Get());
    EXPECT_EQ(1u, ppd->fontDir->count);
    EXPECT_EQ(0, ppd->nonLatin1Support);
}

}
