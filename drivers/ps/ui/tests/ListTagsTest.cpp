// The list tags of configuration data: the layout their creators write (read
// back by the independent walker of the block layout), and what their
// restorers leave in the printer's data, its download table and the forms
// database. Every block is applied twice, through a handle that may only use
// the printer, so that a restorer is seen to store each item once and to
// write through a printer of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ConfigTagBytes.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/DriverPackage.h"
#include "ui/DrvCfgData.h"
#include "ui/ListTags.h"
#include "ui/ModuleInit.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"

namespace {

typedef std::vector<BYTE> Bytes;
typedef std::vector<std::string> Lines;

// The PPD's media types and output bins carry D0 (the tag) and D1 (the value).
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Lists"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *KWMediaType/Media Type: PickOne
*DefaultKWMediaType: Plain
*KWMediaType Plain/Plain: ""
*KWMediaType Thick/Thick: ""
*KWMediaType Bare/Bare: ""
*KWMediaType Heavy/Heavy: ""
*CloseUI: *KWMediaType
*KWEXTKWMediaType Plain: "DrvCfg: 3 1"
*KWEXTKWMediaType Thick: "DrvCfg: 3 2"
*KWEXTKWMediaType Heavy: "DrvCfg: 3 2"
*OpenUI *KWOutputBin/Output Bin: PickOne
*DefaultKWOutputBin: Upper
*KWOutputBin Upper/Upper: ""
*KWOutputBin Box1/Mailbox 1: ""
*CloseUI: *KWOutputBin
*KWEXTKWOutputBin Upper: "DrvCfg: 6 1"
*KWEXTKWOutputBin Box1: "DrvCfg: 6 2"
)";

// The setting tag sits directly inside the root, which is why Apply opens exactly two tags before
// it hands over to a restorer. An empty list gives a setting tag without elements.
Bytes Block(DWORD id, std::initializer_list<Bytes> elements)
{
    return Tag(DRVCFG_ROOT_ID, Tag(id, Cat(elements)));
}

// A paper record of the user-paper tag: its size, the length, the units.
Bytes PaperRecord(DWORD id, DWORD length)
{
    // The leading 20 is the record's own size, five DWORDs of four bytes. A length of 826 (0x33A)
    // gives the bytes 14000000 3a030000 fe000000 48000000 23000000, the form in which the walker
    // prints the records that CreateUserPaperTag writes.
    return Tag(id, Cat({Le32(20), Le32(length), Le32(254), Le32(72), Le32(35)}));
}

// Despite its name the result is narrow UTF-8 text. The cast only changes the pointer's type, so
// the text has to be 16-bit units with a terminating zero.
std::string Wide(const char16_t* text)
{
    return QvUtf8(reinterpret_cast<LPCWSTR>(text));
}

// The package's driver with the PPD, its module attached, a printer of it,
// and a second handle to it that may only use it.
class ListTags : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and skips the test's body, but TearDown still runs, so it
    // has to cope with a fixture that is only partly set up.
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP4.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        // Without overwrite_existing, copy_file would throw when the target is already there.
        std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        QvTakeMessageBoxes();
        // An ASSERT that fails inside Attach only returns from Attach. The wrapper makes it end
        // SetUp too, so no printer is taken from a driver that was not attached.
        ASSERT_NO_FATAL_FAILURE(m_driver.Attach(*m_package, "Hallvik Lists"));
        m_printer = m_driver.Printer();
        // This handle goes to the restorers only. The fixture prepares and reads the stores
        // through m_printer, so a restorer that wrote through the handle it was given would leave
        // nothing there to be found.
        PRINTER_DEFAULTSA use = {nullptr, nullptr, PRINTER_ACCESS_USE};
        ASSERT_TRUE(OpenPrinterA("Hallvik Lists", &m_user, &use));
        // Neither structure has an initialiser, and both are handed to the creators and restorers
        // by address, so they have to be cleared before the first use.
        std::memset(&m_devMode, 0, sizeof(m_devMode));
        std::memset(&m_printerData, 0, sizeof(m_printerData));
    }
    void TearDown() override
    {
        // m_user is still null when SetUp failed before OpenPrinterA. The handle is closed while
        // its printer's driver and package are still in place; the driver is released next, and
        // the package it was attached from goes after it.
        if (m_user)
            ClosePrinter(m_user);
        m_driver.Release();
        m_package.reset();
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    // The root with what the creator wrote into it.
    Bytes Built(int (*create)(CFGDATACREATECNTRL*, DWORD))
    {
        // The creator sees the fixture's current m_devMode and the printer's stores, so a test
        // sets these before the call. The root is opened here, and the creator adds its setting
        // inside it. If the control or the root cannot be made, the result is empty and m_created
        // keeps its earlier value.
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        if (!config || !TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP)) {
            FreeCreateCfgDataCntrl(config);
            return {};
        }
        const int result = create(config, DRVCFG_ADD_AND_CLOSE);
        // The bytes are copied out before the control is freed, since the buffer belongs to it.
        // Item 0 is the root, the outermost tag; a creator that had nothing to write leaves it
        // bare, which the walker prints as "1" alone.
        Bytes root(config->create->item[0].buffer, config->create->item[0].buffer + config->create->item[0].used);
        FreeCreateCfgDataCntrl(config);
        m_created = result;
        return root;
    }
    // The block's setting tag applied by the restorer, through the handle
    // that may only use the printer.
    void Apply(const Bytes& block, void (*restore)(CFGDATAPARSECNTRL*))
    {
        // This way round the dispatch runs the given restorer whatever the setting's id is. What
        // it restores lands in the fixture's m_devMode, which outlives the control and is what the
        // caller examines.
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_user, &m_devMode, &m_printerData, block.data(), (DWORD)block.size());
        ASSERT_NE(nullptr, config);
        TAGINFO root, setting;
        // The two opens step into the root and then into the setting, so that the restorer begins
        // at the setting's first element.
        ASSERT_TRUE(TagParse_Open(config->parse, &root));
        ASSERT_TRUE(TagParse_Open(config->parse, &setting));
        restore(config);
        FreeParseCfgDataCntrl(config);
    }
    // The whole block through the groups' dispatch.
    void ApplyBlock(const Bytes& block)
    {
        // Unlike Apply, this opens no tag itself: the dispatch starts at the root and finds the
        // restorer by the setting's id. A block without elements, or with elements that store
        // nothing, is still expected to return 1.
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_user, &m_devMode, &m_printerData, block.data(), (DWORD)block.size());
        ASSERT_NE(nullptr, config);
        EXPECT_EQ(1, RestoreDrvCfgDataBlockToCurSet(config));
        FreeParseCfgDataCntrl(config);
    }

    void SetText(const char16_t* name, const std::u16string& text)
    {
        // The size is in bytes and includes the terminator: "Letterhead" has 10 characters and is
        // stored as 22 bytes.
        ASSERT_EQ(DWORD(ERROR_SUCCESS),
                  SetPrinterDataW(m_printer, reinterpret_cast<LPCWSTR>(name), REG_SZ,
                                  (LPBYTE)text.c_str(), DWORD((text.size() + 1) * 2)));
    }
    void SetNumber(const char16_t* name, DWORD value)
    {
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, reinterpret_cast<LPCWSTR>(name), REG_DWORD,
                                                        (LPBYTE)&value, sizeof(value)));
    }
    // A text value of the printer's data, "-" when it is missing.
    std::string TextValue(const std::string& name)
    {
        // The buffer is zeroed and its last byte is withheld from the call, so the text ends in a
        // zero even when the stored data has none. A value of more than 1023 bytes fails the call
        // and reads as "-", while an empty text reads as "".
        char text[1024] = {};
        DWORD type = 0, needed = 0;
        if (GetPrinterDataA(m_printer, name.c_str(), &type, (LPBYTE)text, sizeof(text) - 1, &needed) != ERROR_SUCCESS)
            return "-";
        return text;
    }
    // "Number of Macros" and the "Macro" values it counts, or "-".
    Lines Overlays()
    {
        // Without the count the result is "-" alone, and no "Macro" value is looked at.
        DWORD count = 0, type = 0, needed = 0;
        if (GetPrinterDataA(m_printer, "Number of Macros", &type, (LPBYTE)&count, sizeof(count), &needed)
            != ERROR_SUCCESS)
            return {"-"};
        Lines out = {std::to_string(count)};
        // The loop reads one value past the count, so a correct list ends in "-". With a count of
        // 2 the third entry shows whether a Macro3 was left behind that the count does not cover.
        for (DWORD n = 1; n <= count + 1; ++n)
            out.push_back(TextValue("Macro" + std::to_string(n)));
        return out;
    }
    void SetDownloadTable(const std::vector<std::u16string>& entries)
    {
        // The table is a run of 16-bit texts, low byte first, each closed by a zero unit, with one
        // more zero unit to end the table. "Courier" and "Century" take 8 + 8 + 1 = 17 units, 34
        // bytes; an empty list still makes a table of 2 bytes.
        Bytes table;
        for (const std::u16string& entry : entries) {
            for (char16_t unit : entry)
                table.insert(table.end(), {BYTE(unit), BYTE(unit >> 8)});
            table.insert(table.end(), {0, 0});
        }
        table.insert(table.end(), {0, 0});
        ASSERT_TRUE(SaveType1DownloadTable(m_printer, table.data(), (DWORD)table.size()));
    }
    // The stored table's texts, "-" when none is stored.
    Lines DownloadTable()
    {
        // The zero unit that ends the table comes out as a last, empty text, so the expected lists
        // end in "". That also keeps an empty table, one "" entry, apart from a missing one, which
        // is "-".
        DWORD size = 0;
        LPBYTE table = CurrentType1DownloadTable(m_printer, &size);
        Lines out;
        if (size == 0)
            out.push_back("-");
        std::u16string text;
        // Requiring a whole unit keeps the read of the high byte inside the table if its size is
        // odd.
        for (DWORD at = 0; at + 1 < size; at += 2) {
            const char16_t unit = char16_t(table[at] | table[at + 1] << 8);
            if (unit) {
                text += unit;
            } else {
                out.push_back(Wide(text.c_str()));
                text.clear();
            }
        }
        FreeType1DownloadTable(table);
        return out;
    }
    // The user forms of the database as "name width x height".
    Lines UserForms()
    {
        // The first call has no buffer and only reports the size needed; the second one fills the
        // buffer. If that fails, the result is empty, the same as for a database without user
        // forms.
        DWORD needed = 0, count = 0;
        EnumFormsW(m_printer, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        Lines out;
        if (!EnumFormsW(m_printer, 1, buffer.data(), needed, &needed, &count))
            return out;
        const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            // The database also holds the built-in forms, which would otherwise appear in the list
            // of every row.
            if (forms[i].Flags != FORM_USER)
                continue;
            const FORM_INFO_1W& f = forms[i];
            out.push_back(QvUtf8(f.pName) + " " + std::to_string(f.Size.cx) + " x " + std::to_string(f.Size.cy) + " ("
                          + std::to_string(f.ImageableArea.left) + " " + std::to_string(f.ImageableArea.top) + " "
                          + std::to_string(f.ImageableArea.right) + " " + std::to_string(f.ImageableArea.bottom)
                          + ")");
        }
        return out;
    }
    void AddUserForm(const char16_t* name, LONG width, LONG height)
    {
        // Sizes are in thousandths of a millimetre, so 210000 is 210 mm. The imageable area is the
        // whole sheet.
        FORM_INFO_1W form = {FORM_USER, (LPWSTR)name, {width, height}, {0, 0, width, height}};
        ASSERT_TRUE(AddFormW(m_printer, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
    }

    // What one row of a table stored: the printer's data values of the
    // lists and the user forms.
    void Forget()
    {
        // The rows of a table share one printer, so what one row stored must be gone before the
        // next. Results are ignored because most of these values are missing at any one time. A
        // row that stores a value under a new name needs that name added here, or it leaks into
        // the rows after it.
        for (const char* name : {"Number of Macros", "Macro1", "Macro2", "Macro3", "Macro4",
                                 "UserMediaName_Plain", "UserMediaName_Thick", "UserMediaName_Bare",
                                 "UserMediaName_Heavy", "UserMailboxName_Upper", "UserMailboxName_Box1"})
            DeletePrinterDataA(m_printer, name);
        // The download table is kept as two values, its size and its data. They are removed
        // together so that neither is left to describe a table that is gone.
        DeletePrinterDataW(m_printer, RecordSizeValueName(RECORD_DOWNLOAD_FONTS));
        DeletePrinterDataW(m_printer, RecordDataValueName(RECORD_DOWNLOAD_FONTS));
        DWORD needed = 0, count = 0;
        EnumFormsW(m_printer, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (!EnumFormsW(m_printer, 1, buffer.data(), needed, &needed, &count))
            return;
        const FORM_INFO_1W* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
        // The loop walks the copy that EnumFormsW made, so deleting forms does not disturb it.
        for (DWORD i = 0; i < count; ++i) {
            if (forms[i].Flags == FORM_USER)
                DeleteFormW(m_printer, forms[i].pName);
        }
    }

    std::unique_ptr<DriverPackage> m_package;
    AttachedPackage m_driver;
    // Taken from m_driver and not closed by the fixture; m_user is the handle that TearDown
    // closes.
    HANDLE m_printer = nullptr;
    HANDLE m_user = nullptr;
    PSDEVMODE m_devMode;
    PRINTERDATA m_printerData;
    // The last creator's result, set by Built. The initial -1 matches neither of the results that
    // the cases expect, 0 and 1.
    int m_created = -1;
};

// The two elements of the document's overlay selection, from its names,
// page selection and placement.
TEST_F(ListTags, OverlaySelectionIsWrittenFromTheDevMode)
{
    const std::string full(64, 'F');
    struct SelectionCase {
        const char* label;
        std::string first = {}, second = {};
        DWORD pages = 0, placement = 0;
        std::string walked;
    };
    // An empty name is written as "(None)". Child 1 of child 2 joins the page selection with the
    // element's place: 18 and 19 for selection 0, 20 and 21 for selection 1. Child 3 is 26 plus
    // the placement, and child 4 is 33 in all four elements.
    const SelectionCase cases[] = {
        {.label = "no overlays",
         .walked = "1\n  65538\n"
                   "    65536\n      1 \"(None)\" cp=1252\n      2\n        1 = 18\n      3 = 26\n      4 = 33\n"
                   "    65536\n      1 \"(None)\" cp=1252\n      2\n        1 = 19\n      3 = 26\n      4 = 33\n"},
        // A name that fills the DEVMODE's field has no terminator there.
        {.label = "both overlays, odd and even pages, over the content",
         .first = full,
         .second = "Invoice",
         .pages = 1,
         .placement = 1,
         .walked = "1\n  65538\n"
                   "    65536\n      1 \"" + full + "\" cp=1252\n      2\n        1 = 20\n      3 = 27\n      4 = 33\n"
                   "    65536\n      1 \"Invoice\" cp=1252\n      2\n        1 = 21\n      3 = 27\n      4 = 33\n"},
    };
    for (const SelectionCase& c : cases) {
        // The names are copied without a terminator, so the zeros set here are what ends a short
        // one. They also remove the previous row's name. A strcpy of the 64-character name would
        // write its terminator past the field.
        std::memset(&m_devMode, 0, sizeof(m_devMode));
        std::memcpy(m_devMode.overlayFirst, c.first.data(), c.first.size());
        std::memcpy(m_devMode.overlaySecond, c.second.data(), c.second.size());
        m_devMode.overlayPages = c.pages;
        m_devMode.overlayPlacement = c.placement;
        // Built has to run before m_created is compared, as it is what sets it.
        EXPECT_EQ(c.walked, ScriptWalk(Built(CreateOverlaySelectionTag))) << c.label;
        EXPECT_EQ(1, m_created) << c.label;
    }
}

// The first two elements give the names; the first valid page selection
// and placement of any element count, other values leave them.
TEST_F(ListTags, OverlaySelectionRestoresTheDevMode)
{
    // Six characters longer than the DEVMODE's field, so the restorer has to cut it.
    const std::string full(70, 'L');
    struct RestoreCase {
        const char* label;
        Bytes block;
        std::string first, second;
        DWORD pages, placement;
    };
    // In the third row 22 and 25 are out of range and skipped, so the page selection comes from
    // the second element's 19, which gives 0. The third element's 20 is then too late to change
    // it, but its 26 is the first valid placement and gives 0. Its name is dropped because only
    // the first two elements name overlays, and those two carry none.
    const RestoreCase cases[] = {
        {.label = "both elements",
         .block = Block(DRVCFG_ID_OVERLAY_SELECTION,
                        {Element({Text(1, "Letterhead"), Tag(2, Value(1, 20)), Value(3, 26), Value(4, 33)}),
                         Element({Text(1, "Invoice"), Tag(2, Value(1, 21)), Value(3, 27)})}),
         .first = "Letterhead", .second = "Invoice", .pages = 1, .placement = 0},
        {.label = "without child 2 the page selection stays",
         .block = Block(DRVCFG_ID_OVERLAY_SELECTION, {Element({Text(1, "(None)"), Value(3, 27)})}),
         .first = "(None)", .second = "Old second", .pages = 7, .placement = 1},
        {.label = "a child 2 out of range does not count; the next element's does",
         .block = Block(DRVCFG_ID_OVERLAY_SELECTION,
                        {Element({Tag(2, Value(1, 22)), Value(3, 25)}), Element({Tag(2, Value(1, 19))}),
                         Element({Text(1, "Third"), Tag(2, Value(1, 20)), Value(3, 26)})}),
         .first = "Old first", .second = "Old second", .pages = 0, .placement = 0},
        // The field keeps no terminator for a name that fills it.
        {.label = "a long name fills the field",
         .block = Block(DRVCFG_ID_OVERLAY_SELECTION, {Element({Text(1, full)})}),
         .first = full.substr(0, 64), .second = "Old second", .pages = 7, .placement = 7},
    };
    for (const RestoreCase& c : cases) {
        std::memset(&m_devMode, 0, sizeof(m_devMode));
        std::strcpy(m_devMode.overlayFirst, "Old first");
        std::strcpy(m_devMode.overlaySecond, "Old second");
        // A valid selection or placement restores as 0 or 1, so a 7 found afterwards proves that
        // the restorer left the field alone.
        m_devMode.overlayPages = 7;
        m_devMode.overlayPlacement = 7;
        Apply(c.block, RestoreOverlaySelection);
        // The length is bounded because a name that fills the field has no terminator, and an
        // unbounded read would run on into what follows it.
        EXPECT_EQ(c.first, std::string(m_devMode.overlayFirst, strnlen(m_devMode.overlayFirst, 64))) << c.label;
        EXPECT_EQ(c.second, std::string(m_devMode.overlaySecond, strnlen(m_devMode.overlaySecond, 64))) << c.label;
        EXPECT_EQ(c.pages, m_devMode.overlayPages) << c.label;
        EXPECT_EQ(c.placement, m_devMode.overlayPlacement) << c.label;
    }
}

// What the list creators write from the printer's stores.
TEST_F(ListTags, ListsAreWrittenOneElementEach)
{
    // The store function runs in the loop, after Forget, and not while the array is built, so one
    // row's preparation cannot reach another's.
    struct CreateCase {
        const char* label;
        std::function<void()> store;
        int (*create)(CFGDATACREATECNTRL*, DWORD);
        int result;
        std::string walked;
    };
    // Names from the printer's stores are expected with the machine's ANSI code page, so the
    // expected text asks for it. The overlay selection's cases expect 1252 instead.
    const std::string cp = " cp=" + std::to_string(GetACP()) + "\n";
    // The count alone decides which "Macro" values are read. With a count of 3 and no Macro2 the
    // list goes on to Macro3, while a Macro1 without a count is not written at all. A creator that
    // finds nothing returns 0 and adds no setting tag.
    const CreateCase cases[] = {
        {.label = "overlays, a missing one skipped",
         .store =
             [&] {
                 SetNumber(u"Number of Macros", 3);
                 SetText(u"Macro1", u"Letterhead");
                 SetText(u"Macro3", u"Invoice");
             },
         .create = CreateOverlayTag,
         .result = 1,
         .walked = "1\n  65537\n    65536\n      1 \"Letterhead\"" + cp + "      2 = 1\n"
                   "    65536\n      1 \"Invoice\"" + cp + "      2 = 1\n"},
        {.label = "no overlay count",
         .store = [&] { SetText(u"Macro1", u"Letterhead"); },
         .create = CreateOverlayTag,
         .result = 0,
         .walked = "1\n"},
        {.label = "downloaded fonts",
         .store = [&] { SetDownloadTable({u"Courier", u"Century"}); },
         .create = CreateDownloadedFontTag,
         .result = 1,
         .walked = "1\n  66049\n    65536\n      1 \"Courier\"" + cp + "    65536\n      1 \"Century\"" + cp},
        {.label = "an empty download table",
         .store = [&] { SetDownloadTable({}); },
         .create = CreateDownloadedFontTag,
         .result = 0,
         .walked = "1\n"},
        // 210 x 297 mm in hundredths of an inch: 826 x 1169.
        {.label = "user papers, the built-in forms left out",
         .store =
             [&] {
                 // A hundredth of an inch is 254 thousandths of a millimetre, and the fraction is
                 // cut: 210000 / 254 is 826.77 and is written as 826. The envelope's 110000 and
                 // 220000 become 433 (0x1B1) and 866 (0x362).
                 AddUserForm(u"Hallvik A4", 210000, 297000);
                 AddUserForm(u"Hallvik Envelope", 110000, 220000);
             },
         .create = CreateUserPaperTag,
         .result = 1,
         .walked = "1\n  9\n    65536\n      1 \"Hallvik A4\"" + cp
                   + "      2 bytes 140000003a030000fe0000004800000023000000\n"
                     "      3 bytes 1400000091040000fe0000004800000023000000\n"
                     "      4 = 4\n      5 = 2\n"
                     "    65536\n      1 \"Hallvik Envelope\"" + cp
                   + "      2 bytes 14000000b1010000fe0000004800000023000000\n"
                     "      3 bytes 1400000062030000fe0000004800000023000000\n"
                     "      4 = 4\n      5 = 1\n"},
        {.label = "no user paper",
         .store = [] {},
         .create = CreateUserPaperTag,
         .result = 0,
         .walked = "1\n"},
    };
    for (const CreateCase& c : cases) {
        // Forget comes before the store function, or it would delete what the row has just
        // prepared.
        Forget();
        c.store();
        EXPECT_EQ(c.walked, ScriptWalk(Built(c.create))) << c.label;
        EXPECT_EQ(c.result, m_created) << c.label;
    }
}

// Each stored overlay name once, compared without regard to case, and the
// count of the names.
TEST_F(ListTags, OverlaysAreStoredOnceWhateverTheirCase)
{
    // The handle the blocks are applied through cannot write the printer's data itself.
    ASSERT_NE(DWORD(ERROR_SUCCESS), SetPrinterDataA(m_user, "Probe", REG_DWORD, (LPBYTE)"\1\0\0\0", 4));
    const std::string longName = "Quarterly report letterhead, page 2";
    // These are the two children that CreateOverlayTag writes for an overlay.
    auto overlay = [](const std::string& name) { return Element({Text(1, name), Value(2, 1)}); };
    struct OverlayCase {
        const char* label;
        std::vector<std::u16string> stored;
        Bytes block;
        Lines after;
    };
    // A match takes the block's spelling and keeps its number: "INVOICE" replaces "Invoice" in
    // Macro2 and the count stays 2. In the third row "Invoice" becomes Macro1 and "invoice" then
    // replaces it, so the last spelling remains with a count of 1. An element without a name does
    // not even create the count.
    const OverlayCase cases[] = {
        {.label = "stored under Macro2 in another case",
         .stored = {u"Letterhead", u"Invoice"},
         .block = Block(0x10001, {overlay("INVOICE")}),
         .after = {"2", "Letterhead", "INVOICE", "-"}},
        {.label = "a new name after the stored ones",
         .stored = {u"Letterhead"},
         .block = Block(0x10001, {overlay("Invoice")}),
         .after = {"2", "Letterhead", "Invoice", "-"}},
        {.label = "none stored, the second element the first's in another case",
         .stored = {},
         .block = Block(0x10001, {overlay("Invoice"), overlay("invoice")}),
         .after = {"1", "invoice", "-"}},
        {.label = "a long name comes back whole",
         .stored = {},
         .block = Block(0x10001, {overlay(longName)}),
         .after = {"1", longName, "-"}},
        {.label = "an element without a name",
         .stored = {},
         .block = Block(0x10001, {Element({Value(2, 1)})}),
         .after = {"-"}},
    };
    for (const OverlayCase& c : cases) {
        Forget();
        // For a row with nothing stored the count is left missing rather than set to 0, so the
        // restorer also has to start from a printer that has no count.
        if (!c.stored.empty())
            SetNumber(u"Number of Macros", (DWORD)c.stored.size());
        for (size_t n = 0; n < c.stored.size(); ++n)
            SetText((u"Macro" + QvUtf16(std::to_string(n + 1))).c_str(), c.stored[n]);
        // The second run must find the names stored by the first. If it added them again, the
        // count would grow, for example from 2 to 3 in the second row.
        ApplyBlock(c.block);
        ApplyBlock(c.block);
        EXPECT_EQ(c.after, Overlays()) << c.label;
    }
}

// Each font once, by its whole text; the size counts the final empty text.
TEST_F(ListTags, DownloadedFontsAreAddedOnce)
{
    auto font = [](const std::string& name) { return Element({Text(1, name)}); };
    struct FontCase {
        const char* label;
        std::vector<std::u16string> stored;
        Bytes block;
        Lines after;
        DWORD size;
    };
    // The names share a first letter or a beginning, so a comparison of anything less than the
    // whole text would drop a font. Sizes are in bytes: "Courier" and "CourierNew" take 8 + 11 + 1
    // = 20 units, 40 bytes. Without a stored table the reported size is still 2, that of the final
    // empty text alone.
    const FontCase cases[] = {
        {.label = "two fonts of one first letter",
         .stored = {},
         .block = Block(0x10201, {font("Courier"), font("Century")}),
         .after = {"Courier", "Century", ""},
         .size = 34},
        {.label = "a stored font and one it begins",
         .stored = {u"Courier"},
         .block = Block(0x10201, {font("Courier"), font("CourierNew")}),
         .after = {"Courier", "CourierNew", ""},
         .size = 40},
        {.label = "a font that begins a stored one",
         .stored = {u"Helvetica-Bold"},
         .block = Block(0x10201, {font("Helvetica")}),
         .after = {"Helvetica-Bold", "Helvetica", ""},
         .size = 52},
        {.label = "no element", .stored = {}, .block = Block(0x10201, {}), .after = {"-"}, .size = 2},
    };
    for (const FontCase& c : cases) {
        // The table is stored only for rows that list fonts. SetDownloadTable with an empty list
        // would save a table holding just its closing zero, which is not the same start as no
        // table.
        Forget();
        if (!c.stored.empty())
            SetDownloadTable(c.stored);
        ApplyBlock(c.block);
        ApplyBlock(c.block);
        EXPECT_EQ(c.after, DownloadTable()) << c.label;
        EXPECT_EQ(c.size, GetDownloadedFontTableSize(m_printer)) << c.label;
    }
}

// A user form for each whole element, in thousandths of a millimetre; a
// form of that name that exists already stays as it is.
TEST_F(ListTags, UserPapersBecomeForms)
{
    const std::string longName = "Hallvik Quarterly Folder";
    // A whole element as CreateUserPaperTag writes it: the name, the width in child 2, the height
    // in child 3, and the values it gives for the A4 form in children 4 and 5.
    auto paper = [](const std::string& name, DWORD width, DWORD height) {
        return Element({Text(1, name), PaperRecord(2, width), PaperRecord(3, height), Value(4, 4), Value(5, 2)});
    };
    struct PaperCase {
        const char* label;
        bool existing;
        Bytes block;
        Lines after;
    };
    // Each length is multiplied by 254: 826 gives 209804 and 1169 gives 296926, so a 210 x 297 mm
    // form does not come back to its exact size. In the third row a height kept from the element
    // before would show up as a second form, "Hallvik Half" of 104902 x 296926.
    const PaperCase cases[] = {
        {.label = "210 x 297 mm as written",
         .existing = false,
         .block = Block(9, {paper("Hallvik A4", 826, 1169)}),
         .after = {"Hallvik A4 209804 x 296926 (0 0 209804 296926)"}},
        {.label = "a name longer than 19 characters",
         .existing = false,
         .block = Block(9, {paper(longName, 500, 700)}),
         .after = {longName + " 127000 x 177800 (0 0 127000 177800)"}},
        {.label = "an element lacking its height takes none from the one before",
         .existing = false,
         .block = Block(9, {paper("Hallvik A4", 826, 1169),
                            Element({Text(1, "Hallvik Half"), PaperRecord(2, 413)})}),
         .after = {"Hallvik A4 209804 x 296926 (0 0 209804 296926)"}},
        {.label = "an existing form",
         .existing = true,
         .block = Block(9, {paper("Hallvik A4", 826, 1169)}),
         .after = {"Hallvik A4 100000 x 100000 (0 0 100000 100000)"}},
    };
    for (const PaperCase& c : cases) {
        Forget();
        // The existing form has a size of its own, so a restorer that replaced it would be seen.
        if (c.existing)
            AddUserForm(u"Hallvik A4", 100000, 100000);
        ApplyBlock(c.block);
        ApplyBlock(c.block);
        EXPECT_EQ(c.after, UserForms()) << c.label;
    }
}

// A user name goes to the first option of its feature whose D1 is the
// element's value key, under the feature's prefix and the option's keyword.
TEST_F(ListTags, UserNamesGoToTheMatchingOption)
{
    const std::string longName(50, 'n');
    // The key is child 1 and the name child 2, whereas overlays, fonts and papers carry their name
    // in child 1.
    auto named = [](DWORD key, const std::string& name) { return Element({Value(1, key), Text(2, name)}); };
    struct NameCase {
        const char* label;
        Bytes block;
        Lines after;   // Plain, Thick, Bare, Heavy; Upper, Box1
    };
    // Thick and Heavy both have D1 = 2 in the PPD, and Thick comes first. Bare has no numbers at
    // all, so the key 0 shows that a missing D1 is not taken for a 0. Key 1 belongs to both Plain
    // and Upper; the setting's id decides which feature is searched.
    const NameCase cases[] = {
        {.label = "the first media type",
         .block = Block(DRVCFG_ID_USER_MEDIA_TYPE, {named(1, "Recycled")}),
         .after = {"Recycled", "-", "-", "-", "-", "-"}},
        {.label = "two media types of one value key: the first",
         .block = Block(DRVCFG_ID_USER_MEDIA_TYPE, {named(2, "Card")}),
         .after = {"-", "Card", "-", "-", "-", "-"}},
        {.label = "an output bin",
         .block = Block(DRVCFG_ID_USER_OUTPUT_BIN, {named(2, "Alice")}),
         .after = {"-", "-", "-", "-", "-", "Alice"}},
        {.label = "a value key no option has",
         .block = Block(DRVCFG_ID_USER_MEDIA_TYPE, {named(9, "Nowhere"), named(0, "Bare")}),
         .after = {"-", "-", "-", "-", "-", "-"}},
        {.label = "an element lacking its key or its name",
         .block = Block(DRVCFG_ID_USER_MEDIA_TYPE, {Element({Text(2, "Lost")}), Element({Value(1, 1)})}),
         .after = {"-", "-", "-", "-", "-", "-"}},
        {.label = "a name cut to 40 characters",
         .block = Block(DRVCFG_ID_USER_OUTPUT_BIN, {named(1, longName)}),
         .after = {"-", "-", "-", "-", longName.substr(0, 40), "-"}},
    };
    for (const NameCase& c : cases) {
        Forget();
        ApplyBlock(c.block);
        ApplyBlock(c.block);
        Lines after;
        // The names are read in the order in which the rows list their expected values, so the two
        // have to change together.
        for (const char* name : {"UserMediaName_Plain", "UserMediaName_Thick", "UserMediaName_Bare",
                                 "UserMediaName_Heavy", "UserMailboxName_Upper", "UserMailboxName_Box1"})
            after.push_back(TextValue(name));
        EXPECT_EQ(c.after, after) << c.label;
    }
}

} // namespace
