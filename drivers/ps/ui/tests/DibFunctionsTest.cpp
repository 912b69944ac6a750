/*
 * Checks the readers of packed DIBs, the validator that has to pass a DIB before the readers are
 * used on it, and the transfer of palette entries through a callback. The first two tests copy
 * bitmap resources of the language module into vectors, so a case can alter or cut its own copy.
 * The readers' results are compared with offsets from the start of that copy, and the validator
 * gets headers changed one or two fields at a time. The transfer test builds its palette in memory
 * and needs no module, so it stands outside the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "LanguageModule.h"
#include "platform/ui/Resource.h"
#include "ui/DibFunctions.h"
#include "ui/ModuleInit.h"

namespace {

// A bitmap resource of the language module: its packed DIB's bytes.
std::vector<BYTE> BitmapResource(LPCSTR name)
{
    HMODULE module = GetLangResModule();
    HRSRC found = FindResourceA(module, name, RT_BITMAP);
    // A resource that is not found gives an empty vector, which the tests turn into a failure
    // before they index the bytes.
    if (!found)
        return {};
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return data ? std::vector<BYTE>(data, data + SizeofResource(module, found)) : std::vector<BYTE>();
}

using DibFunctions = LanguageModuleCase;

// The test pictures of KQDRVDL: where the readers find their parts.
TEST_F(DibFunctions, ReadTheTestPicturesOfEitherHeader)
{
    struct PictureCase {
        LPCSTR name;
        WORD colors;
        size_t table;       // offset of the colour table
        size_t bits;        // offset of the bits
        BYTE firstBits;     // the bottom row's first byte
    };
    // The offsets follow from the header size and the entry size: a 12-byte core header has 3-byte
    // entries, a 40-byte header 4-byte ones. For 256 colours the bits start at 12 + 256 * 3 = 780
    // or at 40 + 256 * 4 = 1064.
    const PictureCase cases[] = {
        {"DIB1CORE", 2, 12, 18, 0xA0},
        {"DIB1INFO", 2, 40, 48, 0xA0},
        {"DIB4CORE", 16, 12, 60, 0x32},
        {"DIB4INFO", 16, 40, 104, 0x32},
        {MAKEINTRESOURCEA(9111), 16, 40, 104, 0x32},
        {"DIB8CORE", 256, 12, 780, 3},
        {"DIB8INFO", 256, 40, 1064, 3},
        // Colours used 16 in an 8-bit picture: the bits after 16 entries.
        {"DIB8USED16", 16, 40, 104, 3},
        // No colour table: the bits right after the header.
        {"DIB24CORE", 0, 12, 12, 0xFF},
        {"DIB24INFO", 0, 40, 40, 0xFF},
    };
    for (const PictureCase& c : cases) {
        // A name made by MAKEINTRESOURCEA is a number in a pointer, so it must not be read as a
        // string.
        const std::string label = IS_INTRESOURCE(c.name) ? "#" + std::to_string(uintptr_t(c.name)) : c.name;
        const std::vector<BYTE> dib = BitmapResource(c.name);
        ASSERT_FALSE(dib.empty()) << label;
        EXPECT_TRUE(IsUsableDib(dib.data(), DWORD(dib.size()))) << label;
        EXPECT_EQ(5, GetDibWidth(dib.data())) << label;
        EXPECT_EQ(3, GetDibHeight(dib.data())) << label;
        EXPECT_EQ(c.colors, GetDibNumColors(dib.data())) << label;
        const BYTE* base = dib.data();
        EXPECT_EQ(base + c.table, GetDibColorTable(base)) << label;
        EXPECT_EQ(base + c.bits, GetDibBitsAddr(base)) << label;
        // The bit count lies at offset 10 of a core header and 14 of the longer one. Rows are
        // padded to 4 bytes: 5 pixels of 4 bits give (20 + 31) / 32 * 4 = 4, of 24 bits (120 + 31)
        // / 32 * 4 = 16.
        const size_t stride = (5 * size_t(dib[c.table == 12 ? 10 : 14]) + 31) / 32 * 4;
        EXPECT_EQ(c.bits + 3 * stride, dib.size()) << label << ": the rows end the resource";
        EXPECT_EQ(c.firstBits, dib[c.bits]) << label;
    }
}

// A header the readers would misread, or a picture that its bytes do not
// hold, is refused before they are used.
TEST_F(DibFunctions, RefuseHeadersThatDoNotFitTheirBytes)
{
    const std::vector<BYTE> good = BitmapResource("DIB4INFO");   // 40 + 64 + 12 bytes
    const std::vector<BYTE> core = BitmapResource("DIB8CORE");   // 12 + 768 + 24 bytes
    ASSERT_EQ(size_t(116), good.size());
    ASSERT_EQ(size_t(804), core.size());
    // Works on its own copy and writes the low bytes of the value, so calls can be nested to
    // change two fields and the good picture stays whole.
    auto with = [](std::vector<BYTE> dib, size_t offset, DWORD value, size_t width) {
        std::memcpy(dib.data() + offset, &value, width);
        return dib;
    };
    // Gives an oversized header enough bytes, so that its refusal comes from the header's size and
    // not from running past the end.
    auto padded = [](std::vector<BYTE> dib, size_t size) {
        dib.resize(size);
        return dib;
    };
    struct RefusalCase {
        const char* label;
        std::vector<BYTE> dib;
        DWORD size;   // the resource's size as the caller gives it
        BOOL usable;
    };
    // The two sizes past 16 bits keep the good low word: 0x10005 cut to 16 bits would be the valid
    // width 5. Three rows of 4 bytes need an image size of 12, so 11 is refused.
    const RefusalCase cases[] = {
        {"the picture as it is", good, 116, TRUE},
        {"a core picture as it is", core, 804, TRUE},
        {"header of 20 bytes", with(good, 0, 20, 4), 116, FALSE},
        {"header past the bytes", with(good, 0, 124, 4), 116, FALSE},
        {"header larger than any kind", padded(with(good, 0, 128, 4), 1200), 1200, FALSE},
        {"fewer bytes than a size", good, 3, FALSE},
        {"17 colours for 4 bits", with(good, 32, 17, 4), 116, FALSE},
        {"257 colours", with(with(good, 14, 8, 2), 32, 257, 4), 116, FALSE},
        {"a table before 24-bit rows", with(with(good, 14, 24, 2), 32, 2, 4), 116, FALSE},
        {"width past 16 bits", with(good, 4, 0x10005, 4), 116, FALSE},
        {"height past 16 bits", with(good, 8, 0x10003, 4), 116, FALSE},
        {"rows top-down", with(good, 8, DWORD(-3), 4), 116, FALSE},
        {"no width", with(good, 4, 0, 4), 116, FALSE},
        {"compressed", with(good, 16, 2, 4), 116, FALSE},
        {"image size short of the rows", with(good, 20, 11, 4), 116, FALSE},
        {"image size of the rows", with(good, 20, 12, 4), 116, TRUE},
        {"16 bits", with(good, 14, 16, 2), 116, FALSE},
        {"two planes", with(good, 12, 2, 2), 116, FALSE},
        {"colour table past the bytes", good, 100, FALSE},
        {"rows past the bytes", good, 115, FALSE},
        {"more colours than the bytes hold", with(with(good, 14, 8, 2), 32, 0, 4), 116, FALSE},
        {"core rows past the bytes", core, 803, FALSE},
        {"core height 0", with(core, 6, 0, 2), 804, FALSE},
        {"core of 32 bits", with(core, 10, 32, 2), 804, FALSE},
    };
    for (const RefusalCase& c : cases)
        EXPECT_EQ(c.usable, IsUsableDib(c.dib.data(), c.size)) << c.label;
    EXPECT_FALSE(IsUsableDib(nullptr, 116));
}

// Sets the unused high byte as well: 0x00123456 becomes 0xFFEDCBA9, from which ED, CB and A9 must
// reach the entry.
DWORD CALLBACK Invert(DWORD rgb)
{
    return ~rgb;
}

DWORD CALLBACK RedToBlue(DWORD rgb)
{
    return rgb >> 16;
}

TEST(DibTransfer, GivesEachEntryAsRedGreenBlueAndTakesTheResultsColours)
{
    struct TransferCase {
        const char* label;
        PTRANSFERFUNC function;
        std::vector<PALETTEENTRY> expected;
    };
    const std::vector<PALETTEENTRY> entries = {{0xFF, 0x00, 0x00, PC_RESERVED}, {0x12, 0x34, 0x56, PC_RESERVED}};
    const TransferCase cases[] = {
        {"the complement, its high byte dropped", &Invert,
         {{0x00, 0xFF, 0xFF, PC_RESERVED}, {0xED, 0xCB, 0xA9, PC_RESERVED}}},
        {"red read where 0x00RRGGBB has it", &RedToBlue,
         {{0x00, 0x00, 0xFF, PC_RESERVED}, {0x00, 0x00, 0x12, PC_RESERVED}}},
    };
    for (const TransferCase& c : cases) {
        // LOGPALETTE already holds one entry, so the buffer has room for one more than is filled.
        std::vector<BYTE> bytes(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
        auto* palette = reinterpret_cast<LOGPALETTE*>(bytes.data());
        palette->palVersion = 0x300;
        palette->palNumEntries = WORD(entries.size());
        PALETTEENTRY* table = palette->palPalEntry;
        std::copy(entries.begin(), entries.end(), table);
        ApplyTransfer(palette, c.function);
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(c.expected[i].peRed, table[i].peRed) << c.label << " " << i;
            EXPECT_EQ(c.expected[i].peGreen, table[i].peGreen) << c.label << " " << i;
            EXPECT_EQ(c.expected[i].peBlue, table[i].peBlue) << c.label << " " << i;
            EXPECT_EQ(PC_RESERVED, table[i].peFlags) << c.label << ": the flags stay";
        }
    }
}

} // namespace
