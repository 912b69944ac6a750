// Watermarks in configuration data: the two stored lists written into a
// block with the code pages of their character sets, a block's lists stored
// over the watermarks of the same text (each element on its own, texts
// whole and without commas), and the document's two choices there and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ConfigTagBytes.h"
#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Utf16.h"
#include "testing/HostTempDir.h"
#include "ui/ConfigRegData.h"
#include "ui/DrvCfgData.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"
#include "ui/SimpleTextTags.h"

namespace {

typedef std::vector<BYTE> Bytes;
typedef std::vector<std::string> Lines;

const char16_t kUserKey[] = u"Software\\Hallvik\\Printers";
// The numbers of a stored watermark at the defaults: regular, 72 points,
// positioned, full intensity, character set 1.
const char kPlain[] = "0,0,720,0,1,0,0,0,0,0,0,0,100,1";

std::string Form(const std::string& text, const std::string& font, const std::string& name,
                 const std::string& numbers = kPlain)
{
    return text + "," + font + "," + numbers + "," + name;
}

// The walked lines that carry a text, without their indentation, joined by "|".
std::string Texts(const std::string& walked)
{
    std::string out;
    size_t at = 0;
    while (at < walked.size()) {
        size_t end = walked.find('\n', at);
        if (end == std::string::npos)
            end = walked.size();
        const std::string line = walked.substr(at, end - at);
        if (line.find('"') != std::string::npos)
            out += (out.empty() ? "" : "|") + line.substr(line.find_first_not_of(' '));
        at = end + 1;
    }
    return out;
}

std::string Ansi(std::string text)
{
    const std::string acp = std::to_string(GetACP());
    for (size_t at; (at = text.find("ACP")) != std::string::npos;)
        text.replace(at, 3, acp);
    return text;
}

class SimpleTextTags : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        std::memset(&m_devMode, 0, sizeof(m_devMode));
        std::memset(&m_printerData, 0, sizeof(m_printerData));
    }

    // Both lists gone, as on a new machine.
    void Clear()
    {
        RegDeleteKeyW(HKEY_CURRENT_USER, kUserKey);
        DeletePrinterDataW(m_printer, u"Number of Watermark Strings");
        for (int index = 1; index <= 4; ++index)
            DeletePrinterDataW(m_printer, QvUtf16("Watermark" + std::to_string(index)).c_str());
    }
    // Writes a list as the sheets leave it: the values and their count.
    void Store(bool admin, const Lines& forms)
    {
        HKEY key = nullptr;
        if (!admin) {
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                     nullptr, &key, nullptr));
        }
        DWORD index = 0;
        for (const std::string& form : forms) {
            const std::u16string name = QvUtf16("Watermark" + std::to_string(++index));
            const std::u16string value = QvUtf16(form);
            const DWORD size = DWORD((value.size() + 1) * sizeof(WCHAR));
            const BYTE* data = reinterpret_cast<const BYTE*>(value.c_str());
            EXPECT_EQ(0u, admin ? SetPrinterDataW(m_printer, name.c_str(), REG_SZ, const_cast<BYTE*>(data), size)
                                : DWORD(RegSetValueExW(key, name.c_str(), 0, REG_SZ, data, size)));
        }
        BYTE* count = reinterpret_cast<BYTE*>(&index);
        EXPECT_EQ(0u, admin ? SetPrinterDataW(m_printer, u"Number of Watermark Strings", REG_DWORD, count, 4)
                            : DWORD(RegSetValueExW(key, u"Number of Watermark Strings", 0, REG_DWORD, count, 4)));
        if (key)
            RegCloseKey(key);
    }
    // The list by its count, read past the store under test.
    Lines Stored(bool admin)
    {
        HKEY key = nullptr;
        if (!admin && RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        auto read = [&](const std::u16string& name, BYTE* data, DWORD size) {
            DWORD type = 0;
            DWORD needed = size;
            return admin ? GetPrinterDataW(m_printer, name.c_str(), &type, data, size, &needed)
                         : DWORD(RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &needed));
        };
        Lines out;
        DWORD count = 0;
        if (read(u"Number of Watermark Strings", reinterpret_cast<BYTE*>(&count), sizeof(count)) == 0) {
            for (DWORD index = 1; index <= count; ++index) {
                WCHAR value[300] = {};
                read(QvUtf16("Watermark" + std::to_string(index)), reinterpret_cast<BYTE*>(value),
                     sizeof(value) - 2);
                out.push_back(QvUtf8(value));
            }
        }
        if (key)
            RegCloseKey(key);
        return out;
    }
    void Apply(const Bytes& block)
    {
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData, block.data(), DWORD(block.size()));
        ASSERT_NE(nullptr, config);
        EXPECT_EQ(1, RestoreDrvCfgDataBlockToCurSet(config));
        FreeParseCfgDataCntrl(config);
    }
    // The block of that type, empty when none is made.
    Bytes Built(DWORD type)
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        if (!config)
            return {};
        Bytes out;
        if (GenerateDrvCfgDataBlockByType(config, type))
            out.assign(config->block, config->block + config->blockSize);
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    // The selection tag alone in a root.
    Bytes BuiltSelection()
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        if (!config)
            return {};
        Bytes out;
        if (TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP) &&
            CreateSimpleTextSelectionTag(config, DRVCFG_ADD_AND_CLOSE))
            out.assign(config->create->item[0].buffer, config->create->item[0].buffer + config->create->item[0].used);
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    // The root's first child applied as the selection tag.
    void ApplySelection(const Bytes& block)
    {
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData, block.data(), DWORD(block.size()));
        ASSERT_NE(nullptr, config);
        TAGINFO root, tag;
        ASSERT_TRUE(TagParse_Open(config->parse, &root));
        ASSERT_TRUE(TagParse_Open(config->parse, &tag));
        RestoreSimpleTextSelection(config);
        FreeParseCfgDataCntrl(config);
    }

    PSDEVMODE m_devMode;
    PRINTERDATA m_printerData;
};

} // namespace

TEST_F(SimpleTextTags, ApplyingTheListsStoresEachWatermarkOverTheOneOfTheSameText)
{
    const std::string longName = "Board  first draft name";
    struct TApplyCase {
        const char* what;
        Lines userBefore;
        Bytes elements;
        int times;
        Lines userAfter;
        Lines adminAfter;
    };
    const TApplyCase cases[] = {
        {.what = "a matching text is overwritten whatever its name, the count staying",
         .userBefore = {Form("Draft", "Arial", "Old"), Form("Other", "Arial", "Other")},
         .elements = Element({Text(1, "New"), Text(2, "Draft"), Text(3, "Arial"), Value(21, 2)}),
         .times = 1,
         .userAfter = {Form("Draft", "Arial", "New"), Form("Other", "Arial", "Other")},
         .adminAfter = {}},
        {.what = "an element that names no list goes to the administrator's",
         .userBefore = {},
         .elements = Element({Text(1, "Mark"), Text(2, "Mark"), Text(3, "Arial")}),
         .times = 1,
         .userAfter = {},
         .adminAfter = {Form("Mark", "Arial", "Mark")}},
        {.what = "each element starts from the defaults, its list too",
         .userBefore = {},
         .elements = Cat({Element({Text(1, "One"), Text(2, "One"), Text(3, "Courier New"), Value(4, 480),
                                   Value(21, 2)}),
                          Element({Text(1, "Two"), Text(2, "Two")})}),
         .times = 1,
         .userAfter = {Form("One", "Courier New", "One", "0,0,480,0,1,0,0,0,0,0,0,0,100,1")},
         .adminAfter = {Form("Two", "Arial", "Two")}},
        {.what = "every field maps back",
         .userBefore = {},
         .elements = Element({Text(1, "N"), Text(2, "T"), Text(3, "Arial"), Value(4, 300), Value(5, 4), Value(6, 5),
                              Value(7, 45), Value(8, 255), Value(9, 50), Value(10, 1), Value(11, 10), Value(12, -20),
                              Value(13, 4), Value(14, 1), Value(15, 2), Value(16, 1), Value(21, 2)}),
         .times = 1,
         .userAfter = {Form("T", "Arial", "N", "3,0,300,45,0,10,-20,1,0,1,1,255,50,3")},
         .adminAfter = {}},
        {.what = "a style or character set out of range keeps the default",
         .userBefore = {},
         .elements = Element({Text(1, "N"), Text(2, "T"), Text(3, "Arial"), Value(5, 0), Value(6, 7), Value(21, 2)}),
         .times = 1,
         .userAfter = {Form("T", "Arial", "N")},
         .adminAfter = {}},
        {.what = "commas become blanks and long texts stay whole",
         .userBefore = {},
         .elements = Element({Text(1, "Board, first draft name"), Text(2, "Confidential, do not copy this"),
                              Text(3, "DejaVu Sans Condensed Bold"), Value(21, 2)}),
         .times = 1,
         .userAfter = {Form("Confidential  do not copy this", "DejaVu Sans Condensed Bold", longName)},
         .adminAfter = {}},
        {.what = "the same block applied twice adds nothing",
         .userBefore = {},
         .elements = Cat({Element({Text(1, "A"), Text(2, "A"), Text(3, "Arial"), Value(21, 2)}),
                          Element({Text(1, "B"), Text(2, "B"), Text(3, "Arial"), Value(21, 1)})}),
         .times = 2,
         .userAfter = {Form("A", "Arial", "A")},
         .adminAfter = {Form("B", "Arial", "B")}},
    };
    for (const TApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        if (!c.userBefore.empty())
            Store(false, c.userBefore);
        const Bytes block = Tag(DRVCFG_ROOT_ID, Tag(288, c.elements));
        for (int i = 0; i < c.times; ++i)
            Apply(block);
        EXPECT_EQ(c.userAfter, Stored(false));
        EXPECT_EQ(c.adminAfter, Stored(true));
    }
}

TEST_F(SimpleTextTags, TheListsAreWrittenUserFirstWithTheCodePagesOfTheirCharacterSets)
{
    EXPECT_TRUE(Built(DRVCFG_SIMPLE_TEXTS).empty()) << "no watermark is stored";
    Store(false, {Form("Secret", "Arial", "Sec", "2,0,480,30,1,5,-6,1,1,0,1,255,80,204")});
    Store(true, {Form("Shared", "Arial", "Shr")});
    EXPECT_EQ(Ansi("1\n"
                   "  288\n"
                   "    65536\n"
                   "      1 \"Sec\" cp=1251\n"
                   "      2 \"Secret\" cp=1251\n"
                   "      3 \"Arial\" cp=1251\n"
                   "      4 = 480\n"
                   "      5 = 3\n"
                   "      7 = 30\n"
                   "      8 = 255\n"
                   "      9 = 80\n"
                   "      10 = 2\n"
                   "      11 = 5\n"
                   "      12 = -6\n"
                   "      13 = 4\n"
                   "      14 = 2\n"
                   "      15 = 1\n"
                   "      16 = 1\n"
                   "      17 = 0\n"
                   "      18 = 700\n"
                   "      21 = 2\n"
                   "    65536\n"
                   "      1 \"Shr\" cp=ACP\n"
                   "      2 \"Shared\" cp=ACP\n"
                   "      3 \"Arial\" cp=ACP\n"
                   "      4 = 720\n"
                   "      5 = 1\n"
                   "      6 = 2\n"
                   "      7 = 0\n"
                   "      8 = 0\n"
                   "      9 = 100\n"
                   "      10 = 2\n"
                   "      11 = 0\n"
                   "      12 = 0\n"
                   "      13 = 3\n"
                   "      14 = 2\n"
                   "      15 = 2\n"
                   "      16 = 2\n"
                   "      17 = 0\n"
                   "      18 = 400\n"
                   "      21 = 1\n"),
              ScriptWalk(Built(DRVCFG_SIMPLE_TEXTS)));
}

TEST_F(SimpleTextTags, TheDocumentsChoicesGoThereAndBack)
{
    Store(false, {Form("Secret", "Arial", "Sec", "0,0,720,0,1,0,0,0,0,0,0,0,100,204")});
    Store(true, {Form("Shared", "Arial", "Shr")});
    const std::u16string longName = u"Quarterly figures for the board only 9";   // 39 characters
    struct TSelectionCase {
        const char16_t* first;
        const char16_t* others;
        DWORD pageMode;
        DWORD over;
        DWORD firstShared;
        DWORD othersShared;
        const char* texts;
        const char16_t* firstAfter;
        const char16_t* othersAfter;
    };
    const TSelectionCase cases[] = {
        {u"", u"(None)", 0, 0, 0, 0, "1 \"(None)\" cp=ACP|1 \"(None)\" cp=ACP", u"(None)", u"(None)"},
        {u"Sec", u"Shr", 1, 1, 0, 1, "1 \"Sec\" cp=1251|1 \"Shr\" cp=ACP", u"Sec", u"Shr"},
        {longName.c_str(), u"Sec", 1, 0, 1, 0,
         "1 \"Quarterly figures for the board only 9\" cp=ACP|1 \"Sec\" cp=1251", longName.c_str(), u"Sec"},
    };
    for (const TSelectionCase& c : cases) {
        SCOPED_TRACE(QvUtf8(c.first) + " / " + QvUtf8(c.others));
        QvCopyWide(c.first, m_devMode.watermarkFirst, 40);
        QvCopyWide(c.others, m_devMode.watermarkOthers, 40);
        m_devMode.watermarkPageMode = c.pageMode;
        m_devMode.watermarkOver = c.over;
        m_devMode.watermarkFirstShared = c.firstShared;
        m_devMode.watermarkOthersShared = c.othersShared;
        const Bytes block = BuiltSelection();
        EXPECT_EQ(Ansi(c.texts), Texts(ScriptWalk(block)));
        QvCopyWide(u"X", m_devMode.watermarkFirst, 40);
        QvCopyWide(u"X", m_devMode.watermarkOthers, 40);
        m_devMode.watermarkPageMode = 1 - c.pageMode;
        m_devMode.watermarkOver = 1 - c.over;
        m_devMode.watermarkFirstShared = 1 - c.firstShared;
        m_devMode.watermarkOthersShared = 1 - c.othersShared;
        ApplySelection(block);
        EXPECT_EQ(std::u16string(c.firstAfter), std::u16string(m_devMode.watermarkFirst));
        EXPECT_EQ(std::u16string(c.othersAfter), std::u16string(m_devMode.watermarkOthers));
        EXPECT_EQ(c.pageMode, m_devMode.watermarkPageMode);
        EXPECT_EQ(c.over, m_devMode.watermarkOver);
        EXPECT_EQ(c.firstShared, m_devMode.watermarkFirstShared);
        EXPECT_EQ(c.othersShared, m_devMode.watermarkOthersShared);
    }
    // The layout of the last: page mode and placement in both elements.
    EXPECT_EQ(Ansi("1\n"
                   "  289\n"
                   "    65536\n"
                   "      1 \"Quarterly figures for the board only 9\" cp=ACP\n"
                   "      2\n"
                   "        1 = 20\n"
                   "      3 = 26\n"
                   "      4 = 33\n"
                   "      5 = 1\n"
                   "    65536\n"
                   "      1 \"Sec\" cp=1251\n"
                   "      2\n"
                   "        1 = 21\n"
                   "      3 = 26\n"
                   "      4 = 33\n"
                   "      5 = 2\n"),
              ScriptWalk(BuiltSelection()));
}

TEST_F(SimpleTextTags, AppliedChoicesTakeTheFirstValidPageModeAndPlacement)
{
    const Bytes block = Tag(
        DRVCFG_ROOT_ID,
        Tag(289, Cat({Element({Text(1, "Strictly confidential draft"), Tag(2, Value(1, 7)), Value(3, 5), Value(5, 2)}),
                      Element({Text(1, "B"), Tag(2, Value(1, 21)), Value(5, 1)}),
                      Element({Text(1, "C"), Tag(2, Value(1, 18)), Value(3, 27), Value(5, 2)})})));
    m_devMode.watermarkFirstShared = 1;
    ApplySelection(block);
    EXPECT_EQ(u"Strictly confidential draft", std::u16string(m_devMode.watermarkFirst));
    EXPECT_EQ(u"B", std::u16string(m_devMode.watermarkOthers));
    EXPECT_EQ(0u, m_devMode.watermarkFirstShared);
    EXPECT_EQ(1u, m_devMode.watermarkOthersShared);
    EXPECT_EQ(1u, m_devMode.watermarkPageMode);
    EXPECT_EQ(1u, m_devMode.watermarkOver);
}

TEST_F(SimpleTextTags, TheStoresReadWholeValuesFromTheirSourceOnly)
{
    Store(true, {Form("Shared", "Arial", "Shr")});
    Store(false, {Form("Mine", "Arial", "Mine"), Form("Second", "Arial", "Second")});
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, kUserKey, 0, KEY_ALL_ACCESS, &key));
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0));
    RegCloseKey(key);
    struct TReadCase {
        DWORD source;
        const char16_t* name;
        DWORD size;
        int found;
        DWORD sizeAfter;
    };
    const TReadCase cases[] = {
        {CFG_STORE_PRINTER, u"Number of Watermark Strings", 4, 1, 4},
        {CFG_STORE_USER, u"Number of Watermark Strings", 4, 1, 4},
        {CFG_STORE_PRINTER, u"Watermark2", 512, 0, 512},
        {CFG_STORE_USER, u"Watermark1", 8, 0, 8},
        {CFG_STORE_USER, u"Empty", 16, 0, 16},
        {3, u"Number of Watermark Strings", 4, 0, 4},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(QvUtf8(c.name) + " from " + std::to_string(c.source));
        DWORD value = 0xA5A5A5A5;
        BYTE buffer[512];
        DWORD type = 0;
        DWORD size = c.size;
        EXPECT_EQ(c.found, GetCFGRegData(nullptr, nullptr, m_printer, c.name, &type, buffer, &size, c.source));
        EXPECT_EQ(c.sizeAfter, size);
        if (c.found) {
            std::memcpy(&value, buffer, 4);
            EXPECT_EQ(c.source == CFG_STORE_PRINTER ? 1u : 2u, value);
        }
    }
    const DWORD seven = 7;
    EXPECT_EQ(0u, SetCFGRegData(m_printer, u"Number of Watermark Strings", REG_DWORD,
                                reinterpret_cast<const BYTE*>(&seven), 4, CFG_STORE_USER));
    EXPECT_EQ(0u, SetCFGRegData(m_printer, u"Number of Watermark Strings", REG_DWORD,
                                reinterpret_cast<const BYTE*>(&seven), 4, 3));
    DWORD admin = 0, user = 0;
    GetNumSimpleText(m_printer, &admin, &user);
    EXPECT_EQ(1u, admin);
    EXPECT_EQ(7u, user);
}
