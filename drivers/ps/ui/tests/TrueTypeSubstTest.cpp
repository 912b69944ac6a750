// The TrueType substitution table: the defaults of the font resource
// module in their order, the printer's stored pairs over them only while the
// table's version is 2, the stored form written back, and a stored table
// whose texts run past its end applied only up to there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "ui/PrinterRecords.h"
#include "ui/TrueTypeSubst.h"

namespace {

// Loads a font module made of an empty file with a resource text beside it, and turns the
// substitution lists built from its strings into one line of text each, so that order and content
// are compared together. The stored cases write a table and its version into the printer's data
// with Store, then read the merged list through Current. The other tests call the list functions
// directly, where moving the head and joining lists change which pointer the caller has to keep.
// Each list is a chain that the test frees from its current head.
const char kFontModule[] = "C:\\Drivers\\KQFONT.DLL";
// Runs at 5300 and 5500, a string without a comma at 5700, none at 5900 or 6100.
const char kFontStrings[] = R"(STRING 5300 "Arial,Helvetica"
STRING 5301 "Arial Bold,Helvetica-Bold"
STRING 5302 "Courier New,Courier,Mono"
STRING 5500 "Times New Roman,Times-Roman"
STRING 5700 "Symbol"
STRING 5902 "Unreached,Never"
)";

// The list as "face=device;" each.
std::string Entries(const TTSUBSTENTRY* list)
{
    // A null list gives an empty string, and an entry without a device still shows its face, as in
    // "Symbol=;".
    std::string out;
    for (const TTSUBSTENTRY* entry = list; entry; entry = entry->next)
        out += QvUtf8(entry->face) + "=" + QvUtf8(entry->device) + ";";
    return out;
}

// Stored pairs in their stored form: face, zero, device, zero each, one more zero.
std::vector<BYTE> StoredForm(const std::vector<std::pair<std::u16string, std::u16string>>& pairs)
{
    // The pair Verdana and Helvetica takes 7 + 1 + 9 + 1 units, and the closing zero makes 19, or
    // 38 bytes. No pairs at all leave the closing zero alone, 2 bytes.
    std::u16string units;
    for (const auto& [face, device] : pairs)
        units += face + u'\0' + device + u'\0';
    units += u'\0';
    const BYTE* bytes = reinterpret_cast<const BYTE*>(units.data());
    return std::vector<BYTE>(bytes, bytes + units.size() * 2);
}

class TrueTypeSubst : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the module is loaded and freed
        // while the base's set-up still stands.
        DriverPrinterTest::SetUp();
        const std::string host = QvHostPath(kFontModule);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        // The module file itself stays empty; its strings come from KQFONT.rc.txt in the same
        // folder. Both streams are temporaries that close at the end of their statement, so both
        // files are complete before the load.
        std::ofstream(host).close();
        std::ofstream(std::filesystem::path(host).replace_extension(".rc.txt")) << kFontStrings;
        m_fonts = LoadLibraryExA(kFontModule, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_fonts) << GetLastError();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no module to
        // free.
        if (m_fonts)
            FreeLibrary(m_fonts);
        DriverPrinterTest::TearDown();
    }
    void Store(const std::vector<BYTE>& table, DWORD version)
    {
        // A failed assertion leaves only Store, not the test that called it. The table and its
        // version are separate values, and a case needs both.
        ASSERT_TRUE(SavePrinterDataToRegistry(m_printer, table.data(), (DWORD)table.size(), RECORD_TTFONT_SUBST));
        ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(m_printer, u"TTFontSubTableVer", REG_DWORD,
                                                        reinterpret_cast<LPBYTE>(&version), sizeof(version)));
    }
    std::string Current()
    {
        TTSUBSTENTRY* list = CurrentTrueTypeSubstTable(m_printer, m_fonts);
        // The text is taken before the list is freed, since the entries' strings go with it.
        const std::string entries = Entries(list);
        FreeSubTable(list);
        return entries;
    }

    HMODULE m_fonts = nullptr;
};

// Strings 5300 to 5302 come out last first, then the blocks at 5500 and 5700. Only the first comma
// splits a string, so "Courier New,Courier,Mono" keeps "Courier,Mono" as its device, and "Symbol"
// without a comma gets an empty one. String 5902 is absent because its block has nothing at 5900.
const char kDefaults[] = "Courier New=Courier,Mono;Arial Bold=Helvetica-Bold;Arial=Helvetica;"
                         "Times New Roman=Times-Roman;Symbol=;";

TEST_F(TrueTypeSubst, DefaultsRunBackwardsInsideABlockAndBlocksFollowInOrder)
{
    TTSUBSTENTRY* list = DefaultTrueTypeSubstTable(m_fonts);
    EXPECT_EQ(kDefaults, Entries(list));
    FreeSubTable(list);
    // With no pairs stored by the test, the printer's list equals the module's defaults.
    EXPECT_EQ(kDefaults, Current());
}

// One stored table and the list expected from it; the bytes may be cut short on purpose, so they
// need not form whole pairs.
struct StoredCase {
    const char* label;
    std::vector<BYTE> table;
    DWORD version;
    std::string entries;
};

// Found by the test framework when it prints a case, so a failure shows the label instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const StoredCase& c) { return out << c.label; }

class TrueTypeSubstStored : public TrueTypeSubst, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(TrueTypeSubstStored, AppliesThePrintersPairsInOrder)
{
    Store(GetParam().table, GetParam().version);
    EXPECT_EQ(GetParam().entries, Current());
}

std::vector<BYTE> Truncated(std::vector<BYTE> table, size_t bytes)
{
    // The count must not exceed the table's size, as the unsigned subtraction would wrap.
    table.resize(table.size() - bytes);
    return table;
}

// Each applied pair ends at the head, so the last one stored is listed first: Symbol, then
// Wingdings gives Wingdings in front. In the cut case 72 bytes lose 6, which takes the closing
// zero, the terminator and the last letter of the second Helvetica, so Tahoma is dropped whole. In
// the odd case 37 of 38 bytes remain, and only the closing zero is damaged.
INSTANTIATE_TEST_SUITE_P(Cases, TrueTypeSubstStored, ::testing::Values(
    StoredCase{"version 1 keeps the defaults", StoredForm({{u"Verdana", u"Helvetica"}}), 1, kDefaults},
    StoredCase{"a face without a default goes in front", StoredForm({{u"Verdana", u"Helvetica"}}), 2,
               std::string("Verdana=Helvetica;") + kDefaults},
    StoredCase{"a face with a default replaces it at the front", StoredForm({{u"Arial", u"Helvetica-Narrow"}}), 2,
               "Arial=Helvetica-Narrow;Courier New=Courier,Mono;Arial Bold=Helvetica-Bold;"
               "Times New Roman=Times-Roman;Symbol=;"},
    StoredCase{"faces are told apart by case", StoredForm({{u"arial", u"Courier"}}), 2,
               std::string("arial=Courier;") + kDefaults},
    StoredCase{"pairs apply in their stored order",
               StoredForm({{u"Symbol", u"Symbol"}, {u"Wingdings", u"ZapfDingbats"}}), 2,
               "Wingdings=ZapfDingbats;Symbol=Symbol;Courier New=Courier,Mono;Arial Bold=Helvetica-Bold;"
               "Arial=Helvetica;Times New Roman=Times-Roman;"},
    StoredCase{"a pair cut by the record's end is not applied",
               Truncated(StoredForm({{u"Verdana", u"Helvetica"}, {u"Tahoma", u"Helvetica"}}), 6), 2,
               std::string("Verdana=Helvetica;") + kDefaults},
    StoredCase{"an odd byte at the end is left", Truncated(StoredForm({{u"Verdana", u"Helvetica"}}), 1), 2,
               std::string("Verdana=Helvetica;") + kDefaults}));

TEST_F(TrueTypeSubst, TheStoredFormIsWrittenWithVersionTwo)
{
    TTSUBSTENTRY* list = DefaultTrueTypeSubstTable(m_fonts);
    // Five entries of 2 bytes a unit with their terminators, and the last zero.
    const std::vector<BYTE> stored = StoredForm({{u"Courier New", u"Courier,Mono"},
                                                 {u"Arial Bold", u"Helvetica-Bold"},
                                                 {u"Arial", u"Helvetica"},
                                                 {u"Times New Roman", u"Times-Roman"},
                                                 {u"Symbol", u""}});
    // The entries take 25, 26, 16, 28 and 8 units, and the closing zero makes 104, so both sides
    // are 208 bytes. An empty list still needs that zero, hence 2 bytes for null.
    EXPECT_EQ(stored.size(), SizeOfSubTable(list));
    EXPECT_EQ(2u, SizeOfSubTable(nullptr));
    ASSERT_TRUE(SaveTrueTypeSubstTable(m_printer, m_fonts, list));
    FreeSubTable(list);
    DWORD size = 0;
    LPBYTE record = GetPrinterDataFromRegistry(m_printer, &size, RECORD_TTFONT_SUBST);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(stored, std::vector<BYTE>(record, record + size));
    FreeRecord(record);
    // Starts at 0 so that the 2 expected below can only come from the saved value.
    DWORD version = 0;
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetRegSwitch(m_printer, u"TTFontSubTableVer", &version));
    EXPECT_EQ(2u, version);
}

TEST_F(TrueTypeSubst, AFoundFaceMovesToTheFront)
{
    TTSUBSTENTRY* list = DefaultTrueTypeSubstTable(m_fonts);
    // The list goes in by address because a hit rewrites the caller's head; without that the
    // caller would hold an entry in the middle and lose those before it.
    TTSUBSTENTRY* found = FindTrueTypeSubst(&list, u"Times New Roman");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(list, found);
    EXPECT_EQ("Times New Roman=Times-Roman;Courier New=Courier,Mono;Arial Bold=Helvetica-Bold;Arial=Helvetica;"
              "Symbol=;",
              Entries(list));
    // Neither another case nor a trailing space counts as the same face, and a miss returns null.
    EXPECT_EQ(nullptr, FindTrueTypeSubst(&list, u"times new roman"));
    EXPECT_EQ(nullptr, FindTrueTypeSubst(&list, u"Arial "));
    FreeSubTable(list);
}

TEST_F(TrueTypeSubst, TablesAreJoinedEitherMayBeEmpty)
{
    TTSUBSTENTRY* first = GetSubTableResource(m_fonts, 5500);
    TTSUBSTENTRY* second = GetSubTableResource(m_fonts, 5700);
    // A block whose first string is missing gives no list, even though 5902 exists further on.
    EXPECT_EQ(nullptr, GetSubTableResource(m_fonts, 5900));
    EXPECT_EQ(nullptr, AddSubTables(nullptr, nullptr));
    // The inner call has nothing on the left and returns first; the outer one hangs second behind
    // it. The result is first itself, so from here joined owns both and is the one pointer to
    // free.
    TTSUBSTENTRY* joined = AddSubTables(AddSubTables(nullptr, first), second);
    EXPECT_EQ(first, joined);
    EXPECT_EQ("Times New Roman=Times-Roman;Symbol=;", Entries(AddSubTables(joined, nullptr)));
    FreeSubTable(joined);
}

} // namespace
