/*
 * Tests the reader of the resource text, QvParseResources, and the version block built from what
 * it read. One test reads a well-formed text and looks into the resulting maps, one feeds broken
 * texts and compares the exact message with its line number, and one tries the size limit of a
 * version block. Parsing returns true and fills a QvResources, or returns false with the error
 * text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Resource.h"

namespace {

TEST(ResourceText, ParsesDialogsStringsAndImages)
{
    // Mixes what the format allows: a comment, escapes, a statement in lower case, flags by name
    // and by number, NOT, and numbers with or without commas.
    const std::string text =
        "# comment\n"
        "STRING 7 \"About \\\"me\\\"\\n\"\n"
        "bitmap Trees \"trees.bmp\" 32 16\n"
        "DIALOG 146 1 2 220 120\n"
        "  STYLE WS_POPUP | WS_CAPTION | 0x4\n"
        "  CAPTION \"Quorvane : choose an action\"\n"
        "  FONT 9 \"Tahoma\"\n"
        "  CONTROL 1097 EDIT \"\" 7 20 100 12 ES_PASSWORD | NOT WS_VISIBLE EXSTYLE WS_EX_CLIENTEDGE\n"
        "  CONTROL 1 BUTTON \"&OK\" 7, 40, 50, 14\n"
        "END\n";
    QvResources resources;
    std::string error;
    ASSERT_TRUE(QvParseResources(text, resources, error)) << error;
    EXPECT_EQ("About \"me\"\n", resources.strings.at(7));
    // The name is kept in capitals, "Trees" as "TREES", while the file name stays as written.
    const QvImageResource& trees = resources.images[IMAGE_BITMAP].at("TREES");
    EXPECT_EQ("trees.bmp", trees.file);
    EXPECT_EQ(32, trees.width);
    // Numbered resources are found under "#" and the number, here "#146".
    const QvDialogTemplate& dialog = resources.dialogs.at(QvResourceKey(MAKEINTRESOURCE(146)));
    EXPECT_EQ(DWORD(WS_POPUP | WS_CAPTION | 0x4), dialog.style);
    EXPECT_EQ(9, dialog.fontSize);
    EXPECT_EQ("Tahoma", dialog.fontFace);
    // The text gives position and size, the rectangle holds edges: 1 + 220 = 221.
    EXPECT_EQ(221, dialog.rect.right);
    ASSERT_EQ(2u, dialog.items.size());
    // A control starts out as WS_CHILD and WS_VISIBLE. NOT takes WS_VISIBLE away here, while the
    // button, which names no flags, keeps both.
    EXPECT_EQ(DWORD(WS_CHILD | ES_PASSWORD), dialog.items[0].style);
    EXPECT_EQ(DWORD(WS_EX_CLIENTEDGE), dialog.items[0].exStyle);
    EXPECT_EQ(DWORD(WS_CHILD | WS_VISIBLE), dialog.items[1].style);
    // 40 + 14 = 54, with the numbers separated by commas.
    EXPECT_EQ(RECT({7, 40, 57, 54}).bottom, dialog.items[1].rect.bottom);
    EXPECT_EQ("#146", QvResourceKey("#146"));
    EXPECT_EQ("TREES", QvResourceKey("trees"));
}

// Broken texts: which line, and that nothing half-read is kept.
struct BrokenCase {
    const char* text;
    const char* error;
};

TEST(ResourceText, RefusesBrokenTextsNamingTheLine)
{
    // A block without its END is reported at the line that opened it, a duplicate at its second
    // appearance. Numbers such as 70000 do not fit in 16 bits. Data and image files must be plain
    // names, so a folder, a drive or an empty name is refused. RCDATA is resource type 10, which
    // is how its duplicate is named.
    const BrokenCase cases[] = {
        {"STRING 1 \"open", "line 1: text without its closing quote"},
        {"STRING 1 \"a\\q\"", "line 1: unknown escape \\q"},
        {"STRING 70000 \"x\"", "line 1: bad string id '70000'"},
        {"STRING 1 \"a\"\nSTRING 1 \"b\"", "line 2: string 1 given twice"},
        {"STRING 1", "line 1: expected the string in double quotes"},
        {"STRING 1 \"a\" extra", "line 1: unexpected 'extra' at the end"},
        {"MENU 1", "line 1: unknown statement 'MENU'"},
        {"ICON 1 \"a.ico\" 0 32", "line 1: bad width '0'"},
        {"DIALOG 1 0 0 10 10\nCONTROL 1 BUTTON \"x\" 0 0 1 1 BS_NOSUCH", "line 2: unknown flag 'BS_NOSUCH'"},
        {"DIALOG 1 0 0 10 10\nCONTROL 1 BUTTON \"x\" 0 0 1 1 WS_TABSTOP WS_GROUP", "line 2: expected '|' between flags"},
        {"DIALOG 1 0 0 10 10\nSTYLE", "line 2: expected a flag"},
        {"DIALOG 1 0 0 10\n", "line 1: expected height"},
        {"DIALOG 1 0 0 10 10\nDIALOG 2 0 0 1 1\nEND", "line 2: unknown dialog statement 'DIALOG'"},
        {"DIALOG 1 0 0 10 10\nCAPTION \"x\"\n", "line 1: DIALOG without END"},
        {"DIALOG 1 0 0 10 10\nEND\nDIALOG 1 0 0 10 10\nEND", "line 3: DIALOG #1 given twice"},
        {"CONTROL 1 BUTTON \"x\" 0 0 1 1", "line 1: unknown statement 'CONTROL'"},
        {"DIALOG 1 0 0 -5 10\nEND", "line 1: bad width '-5'"},
        {"DIALOG 1 0 0 10 10\nFONT 8\nEND", "line 2: expected the font name in double quotes"},
        {"RCDATA 1 \"../x.bin\"", "line 1: data file '../x.bin' is not a plain name"},
        {"RCDATA 1 \"sub/x.bin\"", "line 1: data file 'sub/x.bin' is not a plain name"},
        {"RCDATA 1 \"\"", "line 1: data file '' is not a plain name"},
        {"BITMAP 1 \"../x.bmp\" 1 1", "line 1: bitmap file '../x.bmp' is not a plain name"},
        {"BITMAP 1 \"C:x.bmp\" 1 1", "line 1: bitmap file 'C:x.bmp' is not a plain name"},
        {"RCDATA 1 \"a\"\nRCDATA 1 \"b\"", "line 2: resource 10 #1 given twice"},
        {"RESOURCE 16 1 \"a\"", "line 1: bad resource type '16'"},
        {"VERSIONINFO 1\nFILEVERSION 1 2 3", "line 2: expected version number"},
        {"VERSIONINFO 1\nFILEVERSION 1 2 3 70000\nEND", "line 2: bad version number '70000'"},
        {"VERSIONINFO 1\nVALUE \"A\" \"b\"\nEND", "line 2: VALUE before its BLOCK"},
        {"VERSIONINFO 1\nBLOCK \"040904B0\"\n", "line 1: VERSIONINFO without END"},
        {"VERSIONINFO 1\nSTRING 1 \"x\"\nEND", "line 2: unknown version statement 'STRING'"},
        {"VERSIONINFO 1\nEND\nVERSIONINFO 1\nEND", "line 3: VERSIONINFO #1 given twice"},
    };
    QvResources resources;
    std::string error;
    // Stands apart from the table because a plain C string would end at the zero. The length is
    // given explicitly, less the literal's own terminator.
    const char zero[] = "STRING 1 \"a\"\nSTRING\0 2 \"b\"";   // a word cut by a zero byte
    EXPECT_FALSE(QvParseResources(std::string(zero, sizeof zero - 1), resources, error));
    EXPECT_EQ("line 2: a zero byte in the text", error);
    for (const BrokenCase& c : cases) {
        // Fresh for each case, so nothing an earlier text left can blur the check for empty maps.
        QvResources resources;
        std::string error;
        EXPECT_FALSE(QvParseResources(c.text, resources, error)) << c.text;
        EXPECT_EQ(c.error, error) << c.text;
        // In the case of string 1 given twice the first line was good, and yet it must not remain.
        EXPECT_TRUE(resources.dialogs.empty() && resources.strings.empty() && resources.data.empty()
                    && resources.versions.empty())
            << c.text;
    }
}

// A version block's lengths are 16-bit: one that would not fit is refused
// at its END, one just under the limit parses.
TEST(ResourceText, AVersionBlockFitsItsLengths)
{
    // At two bytes a character, 32000 characters take 64000 bytes and leave room for the headers;
    // 32800 take 65600, more than the 65535 a 16-bit length can hold.
    const struct {
        size_t valueLength;
        bool ok;
    } cases[] = {{32000, true}, {32800, false}};
    for (const auto& c : cases) {
        const std::string text = "VERSIONINFO 1\nBLOCK \"040904B0\"\nVALUE \"V\" \"" + std::string(c.valueLength, 'x')
            + "\"\nEND\n";
        QvResources resources;
        std::string error;
        EXPECT_EQ(c.ok, QvParseResources(text, resources, error)) << c.valueLength;
        EXPECT_EQ(c.ok ? "" : "line 4: VERSIONINFO #1 larger than 64 KiB", error);
        if (c.ok) {
            const std::vector<BYTE> image = QvVersionImage(resources.versions.at("#1"));
            ASSERT_FALSE(image.empty());
            // The block begins with its own total length, low byte first, which must agree with
            // the bytes produced.
            EXPECT_EQ(image.size(), size_t(image[0] | image[1] << 8));
        }
    }
}

} // namespace
