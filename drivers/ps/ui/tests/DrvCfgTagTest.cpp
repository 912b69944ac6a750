// The tag builder and parser of driver configuration data: what the builder
// writes and refuses, what the parser reports and where it stops, malformed
// blocks walked without a byte read outside them (each block lies in a heap
// block of its exact size, so the sanitizer sees any such read), and a built
// block read back by an independent walker of the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTagBytes.h"
#include "platform/win32/Memory.h"
#include "testing/HostTempDir.h"
#include "ui/DrvCfgData.h"
#include "ui/DrvCfgTag.h"

namespace {

// Blocks go through the tag builder and parser, and what comes out is turned into short strings
// that tables of named cases compare. CBuilder owns a builder control and hands out the root's
// bytes; Walk parses an exact heap copy and prints the tree as id:size, where the size leaves out
// the 8-byte header. Hand-written tags supply the blocks the builder would not make. Tags must be
// closed from the innermost outwards before the root's bytes are read, since a child enters its
// parent's buffer when it is added to it. The last tests take single steps: reading numbered
// fields, finishing tags and visiting children.
typedef std::vector<BYTE> Bytes;

void Put32(Bytes& out, DWORD value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((BYTE)(value >> shift));
}

// A tag written by hand whose length field says what the case gives.
Bytes TagOfLength(DWORD id, const Bytes& data, DWORD length)
{
    Bytes out;
    Put32(out, id);
    Put32(out, length);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Besides values, this supplies loose header words: Int(3) followed by Int(0) is the header of a
// tag 3 whose length is 0. Negative numbers keep their two's complement bytes, so -2 becomes fe ff
// ff ff.
Bytes Int(int value)
{
    Bytes out;
    Put32(out, (DWORD)value);
    return out;
}

// The builder of one block, freed at the end.
class CBuilder
{
public:
    CBuilder() { m_config.create = TagCreate_InitCntrl(); }
    ~CBuilder() { TagCreate_FreeCntrlAll(m_config.create); }
    // The destructor frees the control, so a copy would free the same one a second time.
    CBuilder(const CBuilder&) = delete;
    CBuilder& operator=(const CBuilder&) = delete;

    TAGCREATECNTRL* Tags() { return m_config.create; }
    CFGDATACREATECNTRL* Config() { return &m_config; }
    // The root's bytes, once every other level is closed.
    Bytes Block() const
    {
        // Level 0 holds the root, and its used count covers the header as well as the children
        // added so far. The bytes are copied, so the result stays valid after the builder has
        // freed its buffers.
        const TAGITEMCNTRL& root = m_config.create->item[0];
        return Bytes(root.buffer, root.buffer + root.used);
    }
    // Adds one complete value tag to the innermost open tag: open it, put in 4 bytes, then add it
    // to the parent and close it. The number of open levels is the same afterwards.
    void Value(DWORD id, int value)
    {
        const Bytes data = Int(value);
        ASSERT_EQ(1, TagCreate_Create(Tags(), id, DRVCFG_TAG_STEP));
        ASSERT_EQ(1, TagCreate_AddData(Tags(), 4, data.data()));
        PerformCreateTagFlagsRoutines(Config(), DRVCFG_ADD_AND_CLOSE);
    }

private:
    CFGDATACREATECNTRL m_config = {};
};

// The block in a heap block of exactly its size.
std::unique_ptr<BYTE[]> Exact(const Bytes& block)
{
    // An empty block still gets an allocation of one byte, and the copy is skipped for it because
    // an empty vector's data pointer may be null.
    std::unique_ptr<BYTE[]> copy(new BYTE[block.size() ? block.size() : 1]);
    if (!block.empty())
        std::memcpy(copy.get(), block.data(), block.size());
    return copy;
}

// The children of the open tag as "id:size{children}", comma-separated.
std::string WalkChildren(TAGPARSECNTRL* parse)
{
    std::string out;
    TAGINFO info;
    // Opening gives the next child of the innermost open tag, so each successful open needs its
    // close before the next sibling can be reached. The recursion ends because the parser refuses
    // to open a tag beyond its level limit.
    while (TagParse_Open(parse, &info)) {
        if (!out.empty())
            out += ",";
        out += std::to_string(info.id) + ":" + std::to_string(info.size);
        // A tag without data has to come with a null pointer and a tag with data must not; a
        // mismatch puts "!data" into the string and fails the comparison.
        if ((info.size == 0) != (info.data == nullptr))
            out += "!data";
        const std::string inner = WalkChildren(parse);
        if (!inner.empty())
            out += "{" + inner + "}";
        TagParse_Close(parse);
    }
    return out;
}

// The whole block walked: the root and its tree, or "-" without a root.
std::string Walk(const Bytes& block)
{
    std::unique_ptr<BYTE[]> exact = Exact(block);
    TAGPARSECNTRL* parse = TagParse_InitCntrl(exact.get(), (DWORD)block.size());
    if (!parse)
        return "no control";
    TAGINFO root;
    std::string out = "-";
    // A refused root leaves "-" in place, which differs from a root without children such as
    // "1:0". The control is freed with the root still open and before the heap copy goes.
    if (TagParse_Open(parse, &root)) {
        out = std::to_string(root.id) + ":" + std::to_string(root.size);
        const std::string inner = WalkChildren(parse);
        if (!inner.empty())
            out += "{" + inner + "}";
    }
    TagParse_FreeCntrlAll(parse);
    return out;
}

// Reads the string subtag of setting 9, the root's only child, into a
// destination of the size given, sentinel-filled: result, length, bytes.
std::string ReadText(const Bytes& block, DWORD size, DWORD flags)
{
    std::unique_ptr<BYTE[]> exact = Exact(block);
    TAGPARSECNTRL* parse = TagParse_InitCntrl(exact.get(), (DWORD)block.size());
    TAGINFO info;
    std::string out = "walk failed";
    // The three opens go down one level at a time, to the root, setting 9 and its string subtag,
    // and the chain stops at the first that fails. The string reader then works on the innermost
    // open tag.
    if (TagParse_Open(parse, &info) && TagParse_Open(parse, &info) && TagParse_Open(parse, &info)) {
        // Two bytes beyond the stated size stay in the output, so a terminator written past the
        // end would replace an ee. The length starts at 99 to show whether the reader sets it even
        // when it copies nothing.
        std::vector<BYTE> destination(size + 2, 0xEE);
        DWORD length = 99;
        const int result = ParseStringSubTag(parse, destination.data(), size, &length, flags);
        out = "result " + std::to_string(result) + " length " + std::to_string(length) + " bytes";
        char hex[4];
        for (BYTE byte : destination) {
            std::snprintf(hex, sizeof hex, " %02x", byte);
            out += hex;
        }
    }
    TagParse_FreeCntrlAll(parse);
    return out;
}

// A root holding setting 9 with a string subtag of the text.
Bytes TextBlock(const void* text, DWORD entryFlags, int* result)
{
    CBuilder builder;
    TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
    TagCreate_Create(builder.Tags(), 9, DRVCFG_TAG_STEP);
    *result = CreateStringSubTag(text, entryFlags, 1252, builder.Config(), DRVCFG_ADD_AND_CLOSE);
    // This closes setting 9 whether or not the string was written, so a refused text still leaves
    // the tag in the root, seen as 9:0.
    PerformCreateTagFlagsRoutines(builder.Config(), DRVCFG_ADD_AND_CLOSE);
    return builder.Block();
}

// Tags nested depth deep under the root, built by hand: the innermost holds a number.
Bytes Nested(int depth)
{
    Bytes tag = Tag(2, Int(7));
    // The innermost tag and the root are two of the levels, so the loop wraps depth minus 2 times.
    // Nested(3) wraps once and walks as 1:20{2:12{2:4}}.
    for (int level = depth - 1; level > 1; --level)
        tag = Tag(2, tag);
    return Tag(1, tag);
}

// The levels of a walk of nested tags and the innermost one walked.
std::string Depth(std::string walked)
{
    // There is one opening brace for each level below the root. For "1:20{2:12{2:4}}" the count is
    // 3, and with the closing braces cut off the text after the last opening one is 2:4, giving "3
    // 2:4".
    const size_t levels = 1 + std::count(walked.begin(), walked.end(), '{');
    walked.erase(walked.find_last_not_of('}') + 1);
    return std::to_string(levels) + " " + walked.substr(walked.rfind('{') + 1);
}

struct TagCase {
    const char* label;
    std::function<std::string()> run;
    std::string expected;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its label.
std::ostream& operator<<(std::ostream& out, const TagCase& c) { return out << c.label; }

class DrvCfgTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(DrvCfgTag, BuildsAndWalks)
{
    EXPECT_EQ(GetParam().expected, GetParam().run());
}

// An entry of zeros ends a tag list. Container entries also have length 0 and no data, but they
// start with 1 and carry an ID, so they do not end it.
const TAGLISTENTRY kEnd = {};

INSTANTIATE_TEST_SUITE_P(Cases, DrvCfgTag, ::testing::Values(
    TagCase{"a root of length 8 has no data", [] {
        CBuilder builder;
        TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
        return std::to_string(TagCreate_GetSize(builder.Tags())) + " " + Walk(builder.Block());
    }, "8 1:0"},
    TagCase{"a container of 12 yields no child", [] { return Walk(Tag(1, Int(5))); }, "1:4"},
    TagCase{"twenty levels are built, the 21st refused", [] {
        CBuilder builder;
        std::string out;
        for (DWORD level = 1; level <= DRVCFG_MAX_LEVELS + 1; ++level)
            out += std::to_string(TagCreate_Create(builder.Tags(), level == 1 ? 1 : 2, 255));
        const Bytes seven = Int(7);
        // The refused 21st create leaves the 20th level open and innermost, so the number lands
        // there. The loop below then adds each level to its parent until the root is left, and the
        // block must equal the one nested by hand.
        TagCreate_AddData(builder.Tags(), 4, seven.data());
        out += " " + std::to_string(builder.Tags()->levels);
        while (builder.Tags()->levels > 1)
            PerformCreateTagFlagsRoutines(builder.Config(), DRVCFG_ADD_AND_CLOSE);
        return out + " " + std::to_string(builder.Block() == Nested(DRVCFG_MAX_LEVELS));
    }, "111111111111111111110 20 1"},
    TagCase{"twenty levels are walked", [] { return Depth(Walk(Nested(DRVCFG_MAX_LEVELS))); }, "20 2:4"},
    TagCase{"the 21st level is not walked", [] { return Depth(Walk(Nested(DRVCFG_MAX_LEVELS + 1))); }, "20 2:12"},
    TagCase{"three UTF-16 letters become 4 bytes of text and a code page", [] {
        int result = 0;
        // The sizes add up from the inside: "abc" and its terminator take 4 bytes as 8-bit text,
        // the code page another 4. With two headers that makes 24 in the string subtag, 32 in
        // setting 9 and 40 in the root.
        const Bytes block = TextBlock(u"abc", TAGLIST_TEXT | TAGLIST_UNICODE, &result);
        return std::to_string(result) + " " + Walk(block);
    }, "1 1:40{9:32{1:24{1:4,2:4}}}"},
    TagCase{"an empty text writes no container", [] {
        int result = 0;
        const Bytes block = TextBlock("", TAGLIST_TEXT, &result);
        return std::to_string(result) + " " + Walk(block);
    }, "0 1:8{9:0}"},
    TagCase{"a text not marked as text is refused", [] {
        int result = 0;
        const Bytes block = TextBlock("abc", TAGLIST_VALUE, &result);
        return std::to_string(result) + " " + Walk(block);
    }, "0 1:8{9:0}"},
    TagCase{"four characters into 4 bytes: cut, no terminator", [] {
        int result = 0;
        return ReadText(TextBlock("abcd", TAGLIST_TEXT, &result), 4, 0);
    }, "result 2 length 4 bytes 61 62 63 64 ee ee"},
    TagCase{"four characters into 5 bytes: whole, terminated", [] {
        int result = 0;
        return ReadText(TextBlock("abcd", TAGLIST_TEXT, &result), 5, 0);
    }, "result 0 length 5 bytes 61 62 63 64 00 ee ee"},
    TagCase{"four characters into 8 UTF-16 bytes: cut, terminated", [] {
        int result = 0;
        // The 8 bytes hold four UTF-16 units, so three letters and a terminator fit. Unlike the
        // 8-bit read above, the cut text keeps its terminator, and the length counts units and not
        // bytes.
        return ReadText(TextBlock("abcd", TAGLIST_TEXT, &result), 8, TAGPARSE_UNICODE);
    }, "result 2 length 4 bytes 61 00 62 00 63 00 00 00 ee ee"},
    TagCase{"a text without its terminator is read terminated", [] {
        const Bytes block = Tag(1, Tag(9, Tag(1, Cat({Tag(1, {'a', 'b'}), Tag(2, Int(1252))}))));
        return ReadText(block, 4, 0);
    }, "result 0 length 3 bytes 61 62 00 ee ee ee"},
    TagCase{"a string subtag without text copies nothing", [] {
        // The string subtag holds its code page child alone. The result of 1 sets this apart from
        // a cut text, which gives 2, and the length is set to 0 while the destination keeps its
        // fill.
        return ReadText(Tag(1, Tag(9, Tag(1, Tag(2, Int(1252))))), 4, 0);
    }, "result 1 length 0 bytes ee ee ee ee ee ee"},
    TagCase{"a tag list stops at an entry of length zero", [] {
        CBuilder builder;
        TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
        static const int values[] = {11, 12, 13};
        // The middle entry is a value of length 0, so neither it nor tag 20 behind it is written.
        // The list still counts as done, with result 1.
        const TAGLISTENTRY list[] = {{1, 18, TAGLIST_VALUE, &values[0], 4, 0},
                                     {1, 19, TAGLIST_VALUE, &values[1], 0, 0},
                                     {1, 20, TAGLIST_VALUE, &values[2], 4, 0},
                                     kEnd};
        const int result = TagCreate_CreateWholeTagFromList(builder.Config(), list, DRVCFG_ADD_AND_CLOSE);
        return std::to_string(result) + " " + Walk(builder.Block());
    }, "1 1:12{18:4}"},
    TagCase{"a container entry holds the rest of the list", [] {
        CBuilder builder;
        TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
        static const int values[] = {1, 2};
        // The two container entries nest, and the values after them go into the inner one. "Form"
        // with its terminator makes 5 bytes, so its string subtag holds 13 + 12 = 25 and tag 3
        // holds 33. The record then holds 12 + 41 + 12 = 65, its container 73 and the root 81.
        const TAGLISTENTRY list[] = {{1, 65537, 0, nullptr, 0, 0},
                                     {1, DRVCFG_RECORD_ID, 0, nullptr, 0, 0},
                                     {1, 1, TAGLIST_VALUE, &values[0], 4, 0},
                                     {1, 3, TAGLIST_VALUE | TAGLIST_TEXT | TAGLIST_TEXT_8BIT, "Form", 5, 1252},
                                     {1, 2, TAGLIST_VALUE, &values[1], 4, 0},
                                     kEnd};
        TagCreate_CreateWholeTagFromList(builder.Config(), list, DRVCFG_ADD_AND_CLOSE);
        return Walk(builder.Block());
    }, "1:81{65537:73{65536:65{1:4,3:33{1:25{1:5,2:4}},2:4}}}"},
    TagCase{"a tag list without a control or a list is refused", [] {
        // A null control or list gives 0, while a list that holds nothing but its end entry
        // succeeds without writing anything.
        CBuilder builder;
        return std::to_string(TagCreate_CreateWholeTagFromList(nullptr, &kEnd, 3))
               + std::to_string(TagCreate_CreateWholeTagFromList(builder.Config(), nullptr, 3))
               + std::to_string(TagCreate_CreateWholeTagFromList(builder.Config(), &kEnd, 3));
    }, "001"},
    TagCase{"the builder refuses what it cannot hold", [] {
        CBuilder builder;
        const Bytes four = Int(4);
        // Four refusals come before any tag is open: no control, a step of 0, data without a tag
        // and a tag without a parent. After the root is opened come data of size 0, null data and
        // adding the root to a parent it does not have. The root stays open through all of them.
        std::string out = std::to_string(TagCreate_Create(nullptr, 1, 255))
                          + std::to_string(TagCreate_Create(builder.Tags(), 1, 0))
                          + std::to_string(TagCreate_AddData(builder.Tags(), 4, four.data()))
                          + std::to_string(TagCreate_AddTagToParentTag(builder.Tags()));
        TagCreate_Create(builder.Tags(), 1, 255);
        out += std::to_string(TagCreate_AddData(builder.Tags(), 0, four.data()))
               + std::to_string(TagCreate_AddData(builder.Tags(), 4, nullptr))
               + std::to_string(TagCreate_AddTagToParentTag(builder.Tags()));
        return out + " " + std::to_string(builder.Tags()->levels);
    }, "0000000 1"},
    TagCase{"a closed level's buffer is reused, zeroed", [] {
        CBuilder builder;
        TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
        builder.Value(18, 3);
        BYTE* first = builder.Tags()->item[1].buffer;
        // Offsets 0, 4 and 8 are the low bytes of the ID, length and value, which were 18, 12 and
        // 3 before the tag was closed. This has to be read before the next value fills the buffer
        // again.
        const bool zeroed = first[0] == 0 && first[4] == 0 && first[8] == 0;
        builder.Value(19, 4);
        return std::to_string(zeroed) + std::to_string(builder.Tags()->item[1].buffer == first) + " "
               + Walk(builder.Block());
    }, "11 1:24{18:4,19:4}"},
    TagCase{"a level grows past its step", [] {
        CBuilder builder;
        TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP);
        TagCreate_Create(builder.Tags(), 8, DRVCFG_TAG_STEP);
        const Bytes big(1000, 0x5A);
        TagCreate_AddData(builder.Tags(), (DWORD)big.size(), big.data());
        TagCreate_AddData(builder.Tags(), (DWORD)big.size(), big.data());
        // The buffer pointer is fetched after both additions because growing may have moved it.
        // The tag is still open here, and comparing it with a finished tag shows that its length
        // field already says 2008.
        const Bytes tag(builder.Tags()->item[1].buffer, builder.Tags()->item[1].buffer + 2008);
        return std::to_string(TagCreate_GetSize(builder.Tags())) + " "
               + std::to_string(tag == Tag(8, Cat({big, big})));
    }, "2008 1"}));

struct MalformedCase {
    const char* label;
    Bytes block;
    std::string walked;
};

std::ostream& operator<<(std::ostream& out, const MalformedCase& c) { return out << c.label; }

class DrvCfgMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(DrvCfgMalformed, IsWalkedWithinTheBlock)
{
    EXPECT_EQ(GetParam().walked, Walk(GetParam().block));
}

// A bad child ends the walk of its own parent, and the levels above go on. In "a grandchild past
// its parent, root fits" the grandchild starts at offset 16 and claims 20, ending at 36: past its
// parent's end at 28 but inside the root's 40. It is left out, yet tag 4 is still read. A child of
// length 0 must stop the walk, since stepping by it would never move on.
INSTANTIATE_TEST_SUITE_P(Cases, DrvCfgMalformed, ::testing::Values(
    MalformedCase{"shorter than a header", {1, 0, 0, 0, 8, 0, 0}, "-"},
    MalformedCase{"a root length below 8", Cat({TagOfLength(1, {}, 4), Int(0)}), "-"},
    MalformedCase{"a root longer than the block", TagOfLength(1, Int(3), 13), "-"},
    MalformedCase{"a root of length 0 given", Cat({Int(1), Int(0), Tag(2, Int(1))}), "-"},
    MalformedCase{"a first child past its parent", Tag(1, TagOfLength(2, Int(1), 16)), "1:12"},
    MalformedCase{"a child of length 0", Tag(1, Cat({Tag(2, Int(1)), Int(3), Int(0), Int(9)})), "1:24{2:4}"},
    MalformedCase{"a child length below 8", Tag(1, Cat({TagOfLength(2, {}, 7), Int(0)})), "1:12"},
    MalformedCase{"a second child past its parent", Tag(1, Cat({Tag(2, Int(1)), TagOfLength(3, Int(1), 20)})),
                  "1:24{2:4}"},
    MalformedCase{"a second header cut by the parent's end", Tag(1, Cat({Tag(2, Int(1)), Int(3)})), "1:16{2:4}"},
    MalformedCase{"a grandchild past its parent but in the block",
                  Cat({Tag(1, Tag(2, TagOfLength(3, Int(1), 40))), Bytes(32, 0)}), "1:20{2:12}"},
    MalformedCase{"a grandchild past its parent, root fits",
                  Tag(1, Cat({Tag(2, TagOfLength(3, Int(1), 20)), Tag(4, Int(2))})), "1:32{2:12,4:4}"},
    MalformedCase{"a root shorter than the block walks the root alone", Cat({Tag(1, Tag(2, Int(1))), Int(9)}),
                  "1:12{2:4}"}));

// A type-less block of every kind of tag, written by the builder and read by
// a walker written from the layout alone.
TEST(DrvCfgGolden, AnIndependentWalkerReadsTheBuiltBlock)
{
    CBuilder builder;
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP));
    builder.Value(18, 3);
    builder.Value(11, -2);
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), 8, DRVCFG_TAG_STEP));
    PerformCreateTagFlagsRoutines(builder.Config(), DRVCFG_ADD_AND_CLOSE);
    static const int order = 2;
    // The text's length is given in bytes: seven letters and a terminator in UTF-16 make 16. The
    // list call closes both containers itself, so the next tag goes straight into the root.
    const TAGLISTENTRY overlay[] = {{1, 65537, 0, nullptr, 0, 0},
                                    {1, DRVCFG_RECORD_ID, 0, nullptr, 0, 0},
                                    {1, 1, TAGLIST_VALUE | TAGLIST_TEXT | TAGLIST_UNICODE, u"Entwurf", 16, 1252},
                                    {1, 2, TAGLIST_VALUE, &order, 4, 0},
                                    kEnd};
    ASSERT_EQ(1, TagCreate_CreateWholeTagFromList(builder.Config(), overlay, DRVCFG_ADD_AND_CLOSE));
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), 288, DRVCFG_TAG_STEP));
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), DRVCFG_RECORD_ID, DRVCFG_TAG_STEP));
    ASSERT_EQ(1, CreateStringSubTag("CONFIDENTIAL", TAGLIST_TEXT | TAGLIST_TEXT_8BIT, 65001, builder.Config(),
                                    DRVCFG_ADD_AND_CLOSE));
    // Two closes are needed, first for the record and then for tag 288. The level check after them
    // makes sure that the root is the only open tag, as Block() requires.
    PerformCreateTagFlagsRoutines(builder.Config(), DRVCFG_ADD_AND_CLOSE);
    PerformCreateTagFlagsRoutines(builder.Config(), DRVCFG_ADD_AND_CLOSE);
    ASSERT_EQ(1, builder.Tags()->levels);

    // The status starts at -1, so a walker that never ran cannot look like a success. Its output
    // is shown when the status is not 0.
    int status = -1;
    const std::string walked = ScriptWalk(builder.Block(), &status);
    ASSERT_EQ(0, status) << walked;
    EXPECT_EQ("1\n"
              "  18 = 3\n"
              "  11 = -2\n"
              "  8\n"
              "  65537\n"
              "    65536\n"
              "      1 \"Entwurf\" cp=1252\n"
              "      2 = 2\n"
              "  288\n"
              "    65536 \"CONFIDENTIAL\" cp=65001\n",
              walked);
}

} // namespace

// A value tag's 32-bit fields by number: present only when the data holds
// the whole field.
TEST(DrvCfgTagSteps, ReadsAValueTagsFieldsByNumber)
{
    const Bytes two = Cat({Int(-5), Int(7)});
    struct TFieldCase {
        TAGINFO tag;
        DWORD n;
        BOOL ok;
        DWORD value;
    };
    // Field n takes bytes 4n to 4n + 3, so field 1 needs a size of at least 8. With size 7 it is
    // refused even though the vector behind it has the eighth byte: the tag's size decides.
    const TFieldCase cases[] = {
        {{3, two.data(), 8}, 0, TRUE, DWORD(-5)},
        {{3, two.data(), 8}, 1, TRUE, 7},
        {{3, two.data(), 8}, 2, FALSE, 0},
        {{3, two.data(), 7}, 1, FALSE, 0},
        {{3, two.data(), 3}, 0, FALSE, 0},
        {{3, nullptr, 0}, 0, FALSE, 0},
    };
    for (const TFieldCase& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.tag.size) + " field " + std::to_string(c.n));
        DWORD value = 0;
        EXPECT_EQ(c.ok, TagParse_GetValue(c.tag, &value, c.n));
        EXPECT_EQ(c.value, value);
    }
}

// A value child goes into the innermost open tag; the flags' step says
// whether the tag reached its parent, and the walk gives each child once,
// in order, open while it is visited.
TEST(DrvCfgTagSteps, WritesValueChildrenAndWalksThemBack)
{
    CBuilder builder;
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP));
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), 9, DRVCFG_TAG_STEP));
    EXPECT_EQ(1, TagCreate_AddValueTag(builder.Tags(), 2, 0x01020304));
    EXPECT_EQ(1, TagCreate_AddValueTag(builder.Tags(), 5, DWORD(-1)));
    EXPECT_EQ(1, TagCreate_Finish(builder.Tags(), DRVCFG_ADD_AND_CLOSE));
    ASSERT_EQ(1, TagCreate_Create(builder.Tags(), 10, DRVCFG_TAG_STEP));
    // Closing without adding reports 0 because tag 10 did not reach its parent. It is dropped, so
    // the block compared below holds tag 9 alone under the root.
    EXPECT_EQ(0, TagCreate_Finish(builder.Tags(), DRVCFG_CLOSE));
    EXPECT_EQ(0, TagCreate_Finish(builder.Tags(), DRVCFG_ADD_TO_PARENT));   // the root has no parent
    EXPECT_EQ(0, TagCreate_AddValueTag(nullptr, 2, 1));
    const Bytes block = builder.Block();
    EXPECT_EQ(Tag(1, Tag(9, Cat({Tag(2, Int(0x01020304)), Tag(5, Int(-1))}))), block);

    std::unique_ptr<BYTE[]> exact = Exact(block);
    TAGPARSECNTRL* parse = TagParse_InitCntrl(exact.get(), (DWORD)block.size());
    TAGINFO info;
    ASSERT_TRUE(TagParse_Open(parse, &info) && TagParse_Open(parse, &info));
    std::string walked;
    // With the root and tag 9 open, a visited child is the third level. The walk closes each child
    // after the callback, so two levels remain at the end.
    TagParse_ForEachChild(parse, [&](const TAGINFO& child) {
        DWORD value = 0;
        TagParse_GetValue(child, &value);
        walked += std::to_string(child.id) + "=" + std::to_string(value) + " level " +
                  std::to_string(parse->levels) + ";";
    });
    EXPECT_EQ("2=16909060 level 3;5=4294967295 level 3;", walked);
    EXPECT_EQ(2, parse->levels);
    TagParse_FreeCntrlAll(parse);
}
