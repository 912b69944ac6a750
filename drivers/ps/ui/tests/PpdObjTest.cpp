// The parsed PPD's lists and units: what the keyword procedures and the
// packer rely on.
#include "ParsedPpd.h"

#include "ui/PpdKeyword.h"
#include "ui/PpdObj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The list points into both vectors: each node's name into names, and head and the links into
// nodes. A copy of the struct would still point into the object it was copied from.
struct Nodes
{
    std::vector<std::string> names;
    std::vector<LISTOBJ> nodes;
    LISTOBJ* head = nullptr;

    // names must stay declared before nodes, because members are initialized in that order and
    // nodes takes its size from names. Sizing nodes up front also keeps the addresses given to
    // LISTOBJ_Add from moving.
    explicit Nodes(std::vector<std::string> list) : names(std::move(list)), nodes(names.size())
    {
        for (size_t i = 0; i < names.size(); ++i) {
            nodes[i].name = names[i].data();
            LISTOBJ_Add(&head, &nodes[i]);
        }
    }
};

struct FindCase { const char* name; WORD index; bool found; };

class ListFindItemIndex : public ::testing::TestWithParam<FindCase> {};

TEST_P(ListFindItemIndex, GivesPositionOrReplaceableIndex)
{
    Nodes list({"Letter", "A4", "Replaceable2", "letter"});
    const auto& c = GetParam();
    // No case expects this value, so a lookup that left the index unwritten would fail, even where
    // 0xFFFF is due for no match.
    WORD index = 0x1234;
    LISTOBJ* node = LISTOBJ_FindItemIndex(list.head, c.name, &index);
    EXPECT_EQ(c.index, index);
    EXPECT_EQ(c.found, node != nullptr);
    if (node) {
        EXPECT_STREQ(c.name, node->name);
    }
}

// Names match by exact case, and a name in the list gives its position: Replaceable2 is 2, not
// 4097. Otherwise Replaceable with a number n from 1 to 4999 gives 4096 + n - 1, so 3 gives 4098
// and 4999 gives 9094. The digit in front of 2Replaceable3 is added on top: 4098 + 2 = 4100.
INSTANTIATE_TEST_SUITE_P(Cases, ListFindItemIndex, ::testing::Values(
    FindCase{.name = "Letter", .index = 0, .found = true},
    FindCase{.name = "letter", .index = 3, .found = true},
    FindCase{.name = "A4", .index = 1, .found = true},
    FindCase{.name = "A5", .index = 0xFFFF, .found = false},
    FindCase{.name = "Replaceable2", .index = 2, .found = true},
    FindCase{.name = "Replaceable3", .index = 4098, .found = false},
    FindCase{.name = "2Replaceable3", .index = 4100, .found = false},
    FindCase{.name = "Replaceable0", .index = 0xFFFF, .found = false},
    FindCase{.name = "Replaceable5000", .index = 0xFFFF, .found = false},
    FindCase{.name = "Replaceable4999", .index = 9094, .found = false},
    // Longer than the number's buffer: only its first digits are read.
    FindCase{.name = "Replaceable00000000003999", .index = 4098, .found = false},
    FindCase{.name = "Replaceable99999999999", .index = 0xFFFF, .found = false},
    FindCase{.name = "Replaceable4294967297", .index = 0xFFFF, .found = false},
    FindCase{.name = "Replaceable00000000001xyz", .index = 4096, .found = false},
    FindCase{.name = "XReplaceable3", .index = 0xFFFF, .found = false},
    FindCase{.name = "Rep", .index = 0xFFFF, .found = false}));

TEST(ListObj, KeepsOrderAndCounts)
{
    Nodes list({"One", "Two", "Three"});
    EXPECT_EQ(3u, LISTOBJ_Count(list.head));
    EXPECT_STREQ("Three", LISTOBJ_FindIndexed(list.head, 2)->name);
    EXPECT_EQ(nullptr, LISTOBJ_FindIndexed(list.head, 3));
    EXPECT_EQ(HashKeyword("Two"), list.nodes[1].hash);
    int seen = 0;
    // Returning FALSE ends the walk, and LISTOBJ_Enum returns the node it stopped at. Two is the
    // second node, so the count is 2 and Three is not visited.
    LISTOBJ* stop = LISTOBJ_Enum(list.head, [](LISTOBJ* node, void* context) -> BOOL {
        ++*(int*)context;
        return std::string(node->name) != "Two";
    }, &seen);
    EXPECT_STREQ("Two", stop->name);
    EXPECT_EQ(2, seen);
    EXPECT_EQ(0u, UIGROUP_CountOptions(nullptr));
}

struct HashCase { const char* text; DWORD hash; };

TEST(HashKeyword, ShiftsAndXorsEveryByte)
{
    // For AB, 0x41 shifted left is 0x82, and XOR with 0x42 gives 0xC0. The last case needs bytes
    // read as unsigned: a sign-extended 0xFF would give 0xFFFFFFFF.
    for (const auto& c : {HashCase{"PageSize", 14685}, HashCase{"", 0}, HashCase{"A", 0x41},
                          HashCase{"AB", (0x41u << 1) ^ 0x42}, HashCase{"\xFF", 0xFF}}) {
        EXPECT_EQ(c.hash, HashKeyword(c.text)) << c.text;
    }
    // A long keyword loses the bits shifted out instead of wrapping them in.
    std::string longText(40, 'a');
    // Of the 40 characters the first eight are shifted out of the 32 bits altogether, so only the
    // last 32 shape the result.
    DWORD expected = 0;
    for (char c : longText)
        expected = (DWORD)((expected << 1) ^ (unsigned char)c);
    EXPECT_EQ(expected, HashKeyword(longText.c_str()));
}

TEST(PpdUnits, ConvertRealsMicronsAndPixels)
{
    // A PSREAL counts 1/256 point, so 18432 is 72 points or one inch: 600 pixels at 600 dpi, or
    // 25400 microns.
    EXPECT_EQ(600, PSRealToPixel(18432, 600));
    EXPECT_EQ(18432, MicronToPSReal(25400));
    EXPECT_EQ(25400, PSRealToMicron(18432));
    // A4's width in points, and products that 32 bits would overflow.
    EXPECT_EQ(4958, PSRealToPixel(595 * 256, 600));
    EXPECT_EQ(1000000, PSRealToPixel(1000000 * 256, 72));
    // 210000 * 18432 / 25400 is 152390.55, rounded to the nearest; the product is beyond a signed
    // 32-bit integer.
    EXPECT_EQ(152391, MicronToPSReal(210000));
    EXPECT_EQ(1, PSRealToPixel(16, 600));   // 0.52 pixel rounds up
    EXPECT_EQ(0, PSRealToPixel(15, 600));
}

struct ParseCase { const char* name; std::string ppd; bool parses; };

class PpdParse : public ::testing::TestWithParam<ParseCase> {};

// What ends a parse and what loses one entry only.
TEST_P(PpdParse, LoadsOrRefuses)
{
    ParsedPpd ppd(GetParam().ppd);
    EXPECT_EQ(GetParam().parses, ppd.Get() != nullptr);
    if (ppd.Get()) {
        // In SyntaxErrorsLoseTheirEntry the NickName with malformed hexadecimal text is dropped
        // whole, so the later one still sets the name.
        EXPECT_EQ("Kept", Text(ppd->nickName));
    }
}

// The overlong cases put a valid NickName first, so the null result shows that one overlong
// keyword, option or translation discards what was already read.
INSTANTIATE_TEST_SUITE_P(Cases, PpdParse, ::testing::Values(
    ParseCase{"SyntaxErrorsLoseTheirEntry", "*: x\n*Foo Bar\n*NickName: \"<4>\"\n*NickName: \"Kept\"\n", true},
    ParseCase{"LastEntryWithoutLineEnd", "*NickName: \"Kept\"\n*FileVersion: \"1\"", true},
    ParseCase{"LongKeywordEndsTheParse", "*NickName: \"Kept\"\n*" + std::string(41, 'K') + ": x\n", false},
    ParseCase{"LongOptionEndsTheParse", "*NickName: \"Kept\"\n*PageSize " + std::string(41, 'o') + ": \"x\"\n", false},
    ParseCase{"LongTranslationEndsTheParse", "*NickName: \"Kept\"\n*PageSize A4/" + std::string(251, 't') + ": \"x\"\n",
              false},
    ParseCase{"EmptyFile", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PpdParse, SetsDefaultsPathAndTime)
{
    ParsedPpd ppd("*NickName: \"Kept\"\n");
    ASSERT_NE(nullptr, ppd.Get());
    EXPECT_EQ(1, ppd->languageLevel);
    EXPECT_EQ(240, ppd->waitTimeout);
    EXPECT_EQ(0x2D00, ppd->screenAngle);
    EXPECT_EQ(0x3C00, ppd->screenFreq);
    EXPECT_EQ(QvUtf16(ppd.Path()), std::u16string(ppd->path));
    EXPECT_NE(0u, ppd->lastWrite.dwHighDateTime);
    ASSERT_NE(nullptr, ppd->fontDir);
    EXPECT_EQ(0u, ppd->fontDir->count);
    EXPECT_EQ(nullptr, PPDOBJ_Create(u"/nonexistent/missing.ppd"));
    EXPECT_EQ(nullptr, PPDOBJ_Create(nullptr));
}

}
