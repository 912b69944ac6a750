// The overlay list a printer keeps in its printer data, the tag lists the
// driver hands the toolkit UI module (read back from the module's journal),
// the feedback through which the module changes the list, and the download
// of a job's overlay, which removes the job's overlay file and no other.
// Tag lists are written here byte by byte, apart from the driver's builder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TemporaryFolder.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/OutputAccessors.h"
#include "ui/Overlays.h"
#include "ui/TagList.h"
#include "ui/ToolKit.h"
#include "ui/UiData.h"

namespace {

typedef std::vector<BYTE> Bytes;
typedef std::vector<std::string> Lines;

const char kPrinterName[] = "Hallvik Overlays";

// The printer has a hard disk and no flash memory by its installed options.
const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Overlays"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenGroup: InstallableOptions/Options Installed
*OpenUI *HardDisk/Hard Disk: Boolean
*DefaultHardDisk: True
*HardDisk True/Installed: ""
*HardDisk False/Not Installed: ""
*CloseUI: *HardDisk
*OpenUI *Flash/Flash Memory: PickOne
*DefaultFlash: None
*Flash None/None: ""
*Flash 4MB/4 MB: ""
*CloseUI: *Flash
*CloseGroup: InstallableOptions
)";

// A tag is a two-byte id, a two-byte length and the value, low byte first. The length counts the
// whole tag: four bytes of header, two of value and a closing zero make 7, so Word(1, 11) is 01 00
// 07 00 0B 00 00.
Bytes Word(WORD id, WORD value)
{
    return {BYTE(id), BYTE(id >> 8), 7, 0, BYTE(value), BYTE(value >> 8), 0};
}

// The length adds the four header bytes and two closing zeros to the text: "Logo" gives 10. A text
// of 300 letters gives 306, which needs the high length byte.
Bytes Text(WORD id, const std::string& text)
{
    const size_t length = text.size() + 6;
    Bytes tag = {BYTE(id), BYTE(id >> 8), BYTE(length), BYTE(length >> 8)};
    tag.insert(tag.end(), text.begin(), text.end());
    tag.push_back(0);
    tag.push_back(0);
    return tag;
}

// The end tag has id 0 and the length 6: its header and two zero bytes.
Bytes End()
{
    return {0, 0, 6, 0, 0, 0};
}

// The tags follow each other without count or padding, so a reader finds the next one by the
// length of the last. That lets a case put in a tag with a false length.
Bytes List(std::initializer_list<Bytes> tags)
{
    Bytes list;
    for (const Bytes& tag : tags)
        list.insert(list.end(), tag.begin(), tag.end());
    return list;
}

// The stored overlay list as the printer's data holds it, written and read
// here with the spooler's own calls.
void Store(HANDLE printer, const Lines& names)
{
    // The count is stored first, then the values, which are numbered from 1. Values past the new
    // count are not removed, so storing a shorter list over a longer one leaves old names behind.
    // A failed assertion here ends this helper but not the case that called it.
    DWORD count = DWORD(names.size());
    ASSERT_EQ(DWORD(ERROR_SUCCESS),
              SetPrinterDataW(printer, const_cast<LPWSTR>(u"Number of Macros"), REG_DWORD, (LPBYTE)&count, 4));
    for (size_t n = 0; n < names.size(); ++n) {
        const std::u16string value = QvUtf16(names[n]);
        const std::u16string name = u"Macro" + QvUtf16(std::to_string(n + 1));
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), REG_SZ,
                                                        (LPBYTE)value.c_str(), DWORD(value.size() + 1) * 2));
    }
}

DWORD StoredCount(HANDLE printer)
{
    // GetPrinterDataW answers 0 on success. A failure gives 0xFFFFFFFF, which cannot be taken for
    // an empty list.
    DWORD count = 0, type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"Number of Macros"), &type, (LPBYTE)&count, 4, &needed))
        return DWORD(-1);
    return count;
}

// The values Macro1 to Macro<n>, "-" for one that is missing.
Lines StoredValues(HANDLE printer, DWORD n)
{
    Lines values;
    for (DWORD i = 1; i <= n; ++i) {
        // The buffer starts as zeros and the call is told two bytes less than its size, so the
        // text stays terminated even if the stored value is not.
        WCHAR value[300] = {};
        DWORD type = 0, needed = 0;
        const std::u16string name = u"Macro" + QvUtf16(std::to_string(i));
        // A missing value must be told from an empty one, because deleting an overlay empties its
        // last place and does not remove the value.
        values.push_back(GetPrinterDataW(printer, const_cast<LPWSTR>(name.c_str()), &type, (LPBYTE)value,
                                         sizeof(value) - 2, &needed)
                             ? "-"
                             : QvUtf8(value));
    }
    return values;
}

// Each case gets its own package, loaded driver module, printer and heap. The temporary folder is
// a member, so TMP is set before SetUp loads the driver and put back after TearDown has unloaded
// it.
class ToolKit : public ::testing::Test
{
protected:
    // The overlay's file is named in it.
    const TemporaryFolder m_temporary{"C:\\Tmp\\"};

    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP5.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        // Boxes left over from earlier are taken here, so that they are not counted as this
        // case's.
        QvTakeMessageBoxes();
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        // The attach is made by hand, and the flag is set after it succeeds, so TearDown does not
        // detach a driver that never attached.
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinterName);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        // The boxes of the spooler's events on the new printer are not the case's.
        QvTakeMessageBoxes();
        // The overlay lists of a case are made in this heap and must be freed with it.
        m_heap = HeapCreate(0, 0, 0);
        m_feedBack = reinterpret_cast<PFN_KQToolKitFeedBack>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "KQToolKitFeedBack")));
        ASSERT_NE(nullptr, m_feedBack);
    }
    // This also runs when SetUp stops at a failed assertion, hence the test before each release.
    // The driver is detached before its module is unloaded, as its code is gone afterwards. The
    // exports are restored last, in case a case ended between removing one and putting it back.
    void TearDown() override
    {
        if (m_heap)
            HeapDestroy(m_heap);
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        m_package.reset();
        QvRestoreModuleExports();
    }

    // The export's answer to the list, given as a fixed global block.
    BOOL FeedBack(const Bytes& list)
    {
        // The handle of a GMEM_FIXED block is its address, so the list can be copied in without a
        // lock. The block stays the caller's and is freed here after the call.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, list.size());
        std::memcpy(block, list.data(), list.size());
        const BOOL result = m_feedBack(nullptr, block);
        GlobalFree(block);
        return result;
    }

    std::unique_ptr<DriverPackage> m_package;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    HANDLE m_heap = nullptr;
    PFN_KQToolKitFeedBack m_feedBack = nullptr;
};

// The record starts as zeros and the copy stops one byte before the end of the name, so the name
// is terminated and the record has no successor.
OVERLAYSTRUCT Overlay(const char* name)
{
    OVERLAYSTRUCT overlay = {};
    std::strncpy(overlay.name, name, sizeof(overlay.name) - 1);
    return overlay;
}

TEST_F(ToolKit, OverlayListInPrinterData)
{
    // Deleting the second of three moves the third down and empties its place.
    Store(m_printer, {"Logo", "Letterhead", "Form"});
    OVERLAYSTRUCT second = Overlay("Letterhead");
    // Form moves from Macro3 to Macro2, the count drops to 2 and Macro3 stays as an empty value.
    EXPECT_TRUE(DeleteOverlayFromReg(m_heap, m_printer, &second));
    EXPECT_EQ(2u, StoredCount(m_printer));
    EXPECT_EQ((Lines{"Logo", "Form", ""}), StoredValues(m_printer, 3));
    // Deleting compares in exact case; the name's freedom in any case.
    OVERLAYSTRUCT upper = Overlay("LOGO");
    // The same name gives FALSE twice for opposite reasons: "LOGO" is not found for deleting, but
    // it is taken by "Logo" when a new name is checked.
    EXPECT_FALSE(DeleteOverlayFromReg(m_heap, m_printer, &upper));
    EXPECT_FALSE(VerifyOverlayDescriptiveName(m_heap, m_printer, &upper));
    OVERLAYSTRUCT other = Overlay("Other");
    EXPECT_TRUE(VerifyOverlayDescriptiveName(m_heap, m_printer, &other));
    OVERLAYSTRUCT empty = Overlay("");
    // An empty name is refused too, although no overlay within the count has it.
    EXPECT_FALSE(VerifyOverlayDescriptiveName(m_heap, m_printer, &empty));

    EXPECT_FALSE(AddOverlayToReg(m_printer, ""));
    // The new name goes to the place after the count, here Macro3, which the deletion had emptied.
    EXPECT_TRUE(AddOverlayToReg(m_printer, "Seal"));
    EXPECT_EQ((Lines{"Logo", "Form", "Seal"}), StoredValues(m_printer, 3));
    // The list keeps the stored order.
    OVERLAYSTRUCT* list = CreateOverlayListFromReg(m_printer, m_heap);
    Lines listed;
    for (const OVERLAYSTRUCT* overlay = list; overlay; overlay = overlay->next)
        listed.push_back(overlay->name);
    FreeOverlayList(m_heap, list);
    EXPECT_EQ((Lines{"Logo", "Form", "Seal"}), listed);

    // The values are emptied and the count set to 0. A second call finds nothing to delete and
    // answers FALSE, which callers must not take for a failed write.
    EXPECT_TRUE(DeleteAllOverlaysFromReg(m_printer));
    EXPECT_EQ(0u, StoredCount(m_printer));
    EXPECT_EQ((Lines{"", "", ""}), StoredValues(m_printer, 3));
    EXPECT_FALSE(DeleteAllOverlaysFromReg(m_printer));
    EXPECT_TRUE(VerifyOverlayDescriptiveName(m_heap, m_printer, &other));

    // A count past the stored names gives no list rather than one with a hole.
    Store(m_printer, {"Logo"});
    // The deletions above left Macro2 in place as an empty value. It has to be removed for the
    // count of 3 to run into a missing one.
    DeletePrinterDataW(m_printer, u"Macro2");
    DWORD count = 3;
    SetPrinterDataW(m_printer, const_cast<LPWSTR>(u"Number of Macros"), REG_DWORD, (LPBYTE)&count, 4);
    EXPECT_EQ(nullptr, CreateOverlayListFromReg(m_printer, m_heap));
}

// The parse of a list: what the record holds afterwards.
struct TParseCase
{
    // The defaults are what a zeroed record holds. A case names the fields its list should set,
    // and the others are checked to have stayed empty.
    const char* name = nullptr;
    Bytes list = {};
    WORD command = 0;
    std::string printerName = {};
    std::string text16 = {};
    Lines overlays = {};
    WORD value13 = 0;
};

TEST_F(ToolKit, ParsesTheToolKitsLists)
{
    const std::string longText(300, 'x');
    // Three lists are damaged on purpose. A length of 3 is less than the four header bytes, so the
    // tag after it is not reached. A length of 200 with six bytes left is not followed. A word tag
    // of length 5 has one byte of value, so the command stays 0. What was read before the damage
    // is kept: the commands 9 and 10 stand.
    const TParseCase cases[] = {
        {.name = "end tag first", .list = List({End(), Word(1, 12), Text(4, "P")})},
        {.name = "every field",
         .list = List({Word(1, 11), Text(4, "P"), Text(16, "sixteen"), Text(9, "A"), Text(9, "B"), Word(13, 7),
                       Text(30, "skipped"), End()}),
         .command = 11,
         .printerName = "P",
         .text16 = "sixteen",
         .overlays = {"A", "B"},
         .value13 = 7},
        {.name = "texts cut to their fields",
         .list = List({Text(4, longText), Text(16, longText), Text(9, longText), End()}),
         .printerName = std::string(259, 'x'),
         .text16 = std::string(255, 'x'),
         .overlays = {std::string(63, 'x')}},
        {.name = "a length below the header's ends the walk",
         .list = List({Word(1, 9), {9, 0, 3, 0}, Text(4, "after")}),
         .command = 9},
        {.name = "a tag past the list is not read",
         .list = List({Word(1, 10), {4, 0, 200, 0, 'P', 0}}),
         .command = 10},
        {.name = "a value too short for 16 bits is left", .list = List({{1, 0, 5, 0, 9}, End()})},
        {.name = "no end tag: the list's bytes bound the walk", .list = List({Word(1, 12), Text(9, "A")}),
         .command = 12, .overlays = {"A"}},
    };
    for (const TParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TOOLKITFEEDBACK record = {};
        // The answer is TRUE for the damaged lists as well, so a caller learns from the record,
        // not from the result, what was found. The size is passed because a list may lack its end
        // tag.
        ASSERT_TRUE(ParseTheTags(m_heap, c.list.data(), DWORD(c.list.size()), &record));
        EXPECT_EQ(c.command, record.command);
        EXPECT_EQ(c.printerName, record.printerName);
        EXPECT_EQ(c.text16, record.text16);
        Lines overlays;
        // The bounded length keeps a name without terminator from being read past its field; it
        // would show up as one letter too many.
        for (const OVERLAYSTRUCT* overlay = record.overlays; overlay; overlay = overlay->next)
            overlays.push_back(std::string(overlay->name, strnlen(overlay->name, sizeof(overlay->name))));
        EXPECT_EQ(c.overlays, overlays);
        EXPECT_EQ(c.value13, record.value13);
        // The parser allocates the names from the given heap and leaves them to the caller.
        FreeOverlayList(m_heap, record.overlays);
    }
}

// A feedback list against the stored overlays: the answer and the list after.
struct TFeedbackCase
{
    // Both the answer and the list are checked, since FALSE does not mean that nothing was
    // changed.
    const char* name;
    Lines before;
    Bytes list;
    BOOL result;
    Lines after;
};

TEST_F(ToolKit, FeedbackCommandsChangeTheOverlayList)
{
    const Bytes printer = Text(4, kPrinterName);
    // Commands 9 and 11 treat a bad name differently. With B, X and C to delete, 9 removes B,
    // fails at X and never tries C, which leaves A and C. With LOGO and Seal to add, 11 refuses
    // LOGO but goes on and adds Seal. Both answer FALSE after changing the list. Command 12 checks
    // a name and changes nothing.
    const TFeedbackCase cases[] = {
        {"9 deletes each listed", {"A", "B", "C"}, List({Word(1, 9), printer, Text(9, "C"), Text(9, "A"), End()}),
         TRUE, {"B"}},
        {"9 stops at the first it lacks", {"A", "B", "C"},
         List({Word(1, 9), printer, Text(9, "B"), Text(9, "X"), Text(9, "C"), End()}), FALSE, {"A", "C"}},
        {"10 deletes all", {"A", "B"}, List({Word(1, 10), printer, End()}), TRUE, {}},
        {"10 without overlays", {}, List({Word(1, 10), printer, End()}), FALSE, {}},
        {"11 adds each free name", {"A"}, List({Word(1, 11), printer, Text(9, "B"), Text(9, "C"), End()}), TRUE,
         {"A", "B", "C"}},
        {"11 refuses a name taken in another case", {"Logo"},
         List({Word(1, 11), printer, Text(9, "LOGO"), Text(9, "Seal"), End()}), FALSE, {"Logo", "Seal"}},
        {"11 cuts a long name", {}, List({Word(1, 11), printer, Text(9, std::string(300, 'n')), End()}), TRUE,
         {std::string(63, 'n')}},
        {"12 reports a name taken in another case", {"Logo"}, List({Word(1, 12), printer, Text(9, "lOgO"), End()}),
         FALSE, {"Logo"}},
        {"12 reports a free name", {"Logo"}, List({Word(1, 12), printer, Text(9, "Seal"), End()}), TRUE, {"Logo"}},
        {"command 0", {"A"}, List({Word(1, 0), printer, Text(9, "A"), End()}), FALSE, {"A"}},
        {"end tag first", {"A"}, List({End(), Word(1, 10), printer}), FALSE, {"A"}},
        {"unknown printer", {"A"}, List({Word(1, 10), Text(4, "Nobody"), End()}), FALSE, {"A"}},
    };
    for (const TFeedbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This empties the values of the case before. Its answer is ignored because it is FALSE
        // when the list is already empty.
        DeleteAllOverlaysFromReg(m_printer);
        Store(m_printer, c.before);
        EXPECT_EQ(c.result, FeedBack(c.list));
        // The count is checked apart from the values: just as many values are read as are
        // expected, so one name too many would show in the count alone.
        EXPECT_EQ(DWORD(c.after.size()), StoredCount(m_printer));
        EXPECT_EQ(c.after, StoredValues(m_printer, DWORD(c.after.size())));
    }
    EXPECT_FALSE(m_feedBack(nullptr, nullptr));
}

// One call of the toolkit: the journal of the module, the boxes shown.
struct TCallCase
{
    // The defaults describe a call that succeeds with the module in place, shows no box and leaves
    // the stored overlays alone. A case states where it departs from that.
    const char* name;
    WORD kind;
    bool placed = true;
    const char* missingEntry = nullptr;
    bool withPpd = true;
    const char* printerProfile = nullptr;
    Bytes feedback = {};
    int result = 1;
    // The entry's name comes first, then a line for each tag with its id, length and value. An
    // empty journal means that the module was not called.
    Lines journal = {};
    std::string box = {};
    Lines overlaysAfter = {"Logo", "Form"};
};

TEST_F(ToolKit, CallsTheToolKitWithEachKindsList)
{
    const std::string driver = DriverPackage::DriverFile("KQDRVUI.DLL");
    // Lengths of text tags are the text plus six: the printer's name has 16 letters and gives 22,
    // "LPT1:" gives 11.
    const std::string driverTag = "5\t" + std::to_string(driver.size() + 6) + "\t" + driver;
    const std::string printerTag = "4\t22\tHallvik Overlays";
    WCHAR overlayFile[40];
    ASSERT_TRUE(GetOverlayOutputFile(overlayFile));
    const std::string file = QvUtf8(overlayFile);
    // Kind 1 alone sends the overlay file as tag 7, and kind 3 sends the stored names as tags 9 in
    // place of tags 3 and 11 to 13. Tag 12 tells of flash memory and tag 13 of a hard disk. By the
    // PPD's installed options they are 0 and 1; a printer that answers with flash and no disk
    // turns them into 1 and 0. A missing PPD or an unknown kind fails without a box, a missing
    // module or entry with one.
    const TCallCase cases[] = {
        {.name = "kind 1",
         .kind = 1,
         .journal = {"KQToolKit", "1\t7\t3", "2\t7\t3", "3\t7\t1", printerTag, driverTag, "6\t11\tLPT1:",
                     "7\t" + std::to_string(file.size() + 6) + "\t" + file, "11\t7\t0", "12\t7\t0", "13\t7\t1",
                     "end\t6"}},
        {.name = "kind 2",
         .kind = 2,
         .journal = {"KQToolKit", "1\t7\t3", "2\t7\t3", "3\t7\t1", printerTag, driverTag, "6\t11\tLPT1:",
                     "11\t7\t0", "12\t7\t0", "13\t7\t1", "end\t6"}},
        {.name = "kind 3 lists the overlays",
         .kind = 3,
         .journal = {"KQToolKit", "1\t7\t4", "2\t7\t3", printerTag, driverTag, "6\t11\tLPT1:", "9\t10\tLogo",
                     "9\t10\tForm", "end\t6"}},
        {.name = "kind 4",
         .kind = 4,
         .journal = {"KQToolKit", "1\t7\t1", "2\t7\t3", "3\t7\t1", printerTag, driverTag, "6\t11\tLPT1:",
                     "11\t7\t1", "12\t7\t0", "13\t7\t1", "end\t6"}},
        {.name = "the module answers through the feedback",
         .kind = 3,
         .feedback = List({Word(1, 11), Text(4, kPrinterName), Text(9, "Seal"), End()}),
         .journal = {"KQToolKit", "1\t7\t4", "2\t7\t3", printerTag, driverTag, "6\t11\tLPT1:", "9\t10\tLogo",
                     "9\t10\tForm", "end\t6", "feedback\t1"},
         .overlaysAfter = {"Logo", "Form", "Seal"}},
        {.name = "no PPD: no call", .kind = 1, .withPpd = false, .result = 0},
        {.name = "unknown kind: no call", .kind = 5, .result = 0},
        {.name = "module missing", .kind = 1, .placed = false, .result = 0,
         .box = "The printer toolkit is not installed."},
        {.name = "entry missing", .kind = 1, .missingEntry = "KQToolKit", .result = 0,
         .box = "The printer toolkit does not offer its entry."},
        // The printer modules stay placed from here on.
        {.name = "the printer's own answer on its devices",
         .kind = 2,
         .printerProfile = "flash\t1\ndisk\t0\n",
         .journal = {"KQToolKit", "1\t7\t3", "2\t7\t3", "3\t7\t1", printerTag, driverTag, "6\t11\tLPT1:",
                     "11\t7\t0", "12\t7\t1", "13\t7\t0", "end\t6"}},
        {.name = "flash and disk by their sizes",
         .kind = 2,
         .printerProfile = "flash\t4096000\t0\ndisk\t20480\t0\n",
         .journal = {"KQToolKit", "1\t7\t3", "2\t7\t3", "3\t7\t1", printerTag, driverTag, "6\t11\tLPT1:",
                     "11\t7\t0", "12\t7\t1", "13\t7\t1", "end\t6"}},
        {.name = "an answer whose first word is 0: the installed options",
         .kind = 2,
         .printerProfile = "answered\t0\nflash\t4096000\t0\n",
         .journal = {"KQToolKit", "1\t7\t3", "2\t7\t3", "3\t7\t1", printerTag, driverTag, "6\t11\tLPT1:",
                     "11\t7\t0", "12\t7\t0", "13\t7\t1", "end\t6"}},
    };
    for (const TCallCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        // The file is removed first in each round, so a case that does not place the module really
        // lacks it, whatever the rounds before did.
        std::filesystem::remove(DriverPackage::DriverHostFile("REDUVAR.DLL"), error);
        if (c.placed) {
            ASSERT_TRUE(DriverPackage::PlaceToolKit());
        }
        if (c.missingEntry)
            QvRemoveModuleExport("REDUVAR.DLL", c.missingEntry);
        if (c.printerProfile) {
            // Once placed, these modules are not taken away again. Cases that expect the installed
            // options without setting a profile therefore have to stand before the first one that
            // sets it.
            ASSERT_TRUE(m_package->PlacePrinterModules());
            DriverPackage::SetPrinterProfile(c.printerProfile);
        }
        // Otherwise the answer set for an earlier case could be given again and change this case's
        // overlays.
        std::filesystem::remove(QvMachineDir() + "/reduvar-feedback.bin", error);
        if (!c.feedback.empty())
            DriverPackage::SetToolKitFeedback(c.feedback);
        // The feedback case adds a third overlay, so the list is made anew in each round.
        DeleteAllOverlaysFromReg(m_printer);
        Store(m_printer, {"Logo", "Form"});
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        // The name sent in tag 7 comes from the DEVMODE, so it must hold the same name the
        // expected journal was built with.
        EXPECT_TRUE(GetOverlayOutputFile(uiData->devMode.outputTo));
        // The PPD belongs to the UI data and is freed with it. Passing null instead tests the
        // refusal without touching that ownership.
        EXPECT_EQ(c.result, CallToolKit(nullptr, c.kind, c.withPpd ? uiData->ppd : nullptr, uiData, "LPT1:"));
        FreeUiData(uiData);
        // The journal is taken even when no call is expected, which shows that the module was not
        // reached.
        EXPECT_EQ(c.journal, DriverPackage::TakeToolKitJournal());
        const auto boxes = QvTakeMessageBoxes();
        if (c.box.empty()) {
            // The first box is read for the message only when the check fails, and then there is
            // at least one.
            EXPECT_TRUE(boxes.empty()) << boxes[0].caption << ": " << boxes[0].text;
        } else {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("KQDRVUI", boxes[0].caption);
            EXPECT_EQ(c.box, boxes[0].text);
        }
        EXPECT_EQ(c.overlaysAfter, StoredValues(m_printer, DWORD(c.overlaysAfter.size())));
        // The module must not stay loaded after the call, whether it succeeded or not, since the
        // next round replaces its file.
        EXPECT_EQ(nullptr, GetModuleHandleA("REDUVAR.DLL"));
        // An export removed for this case must be back before the next one looks for it.
        QvRestoreModuleExports();
        DriverPackage::TakeBidiJournal();
    }
}

// The download at the end of a job: what lies at the DEVMODE's output file
// name, and whether the download removes it.
enum class Lying { OwnFile, OtherName, Link, Folder, StrangersFile, Nothing };
struct TDownloadCase
{
    // The result is 1 in each case, whether or not the toolkit is called or the file removed. The
    // last two fields are what tells the cases apart.
    const char* name;
    DWORD optionFlags;
    Lying lying;
    int result;
    bool called;
    bool removed;
};

TEST_F(ToolKit, OneStepDownloadRemovesOnlyTheJobsOverlayFile)
{
    ASSERT_TRUE(DriverPackage::PlaceToolKit());
    auto download = reinterpret_cast<int (*)(LPVOID)>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "OneStepDloadOverlay")));
    ASSERT_NE(nullptr, download);
    WCHAR own[40];
    ASSERT_TRUE(GetOverlayOutputFile(own));
    const std::string ownHost = QvHostPath(QvUtf8(own).c_str());
    // The driver's temporary folder need not exist on the host, and a file stream would fail there
    // without a word.
    std::filesystem::create_directories(std::filesystem::path(ownHost).parent_path());
    const std::string otherName = "C:\\kept.ps";
    const std::string otherHost = QvHostPath(otherName.c_str());
    const std::string target = QvMachineDir() + "/target.ps";
    // Removal needs the job's own name and, at that name, a plain file of the same account. In the
    // next five cases the toolkit is still called, but what lies there stays. Without a request
    // for the overlay neither the call nor the removal takes place.
    const TDownloadCase cases[] = {
        {"the job's overlay file", 14, Lying::OwnFile, 1, true, true},
        {"another file named", 14, Lying::OtherName, 1, true, false},
        {"a link at the name", 14, Lying::Link, 1, true, false},
        {"a folder at the name", 14, Lying::Folder, 1, true, false},
        {"another account's file", 14, Lying::StrangersFile, 1, true, false},
        {"nothing there", 14, Lying::Nothing, 1, true, false},
        {"no overlay asked for", 5, Lying::OwnFile, 1, false, false},
    };
    for (const TDownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only root gives a file to another account.
        if (c.lying == Lying::StrangersFile && geteuid() != 0)
            continue;
        std::error_code error;
        // An earlier round may have left a folder or a link here. A folder goes with its contents,
        // a link goes without its target, and a missing entry is no error.
        std::filesystem::remove_all(ownHost, error);
        std::filesystem::remove(otherHost, error);
        // The link's target is written anew in each round, so the check at the end speaks for this
        // round alone.
        std::ofstream(target) << "%!PS\n";
        std::string lyingHost = c.lying == Lying::OtherName ? otherHost : ownHost;
        switch (c.lying) {
        case Lying::OwnFile:
        case Lying::OtherName:
        case Lying::StrangersFile:
            std::ofstream(lyingHost) << "%!PS overlay\n";
            if (c.lying == Lying::StrangersFile) {
                ASSERT_EQ(0, chown(lyingHost.c_str(), 4242, 4242));
            }
            break;
        case Lying::Link: std::filesystem::create_symlink(target, lyingHost); break;
        case Lying::Folder: std::filesystem::create_directory(lyingHost); break;
        case Lying::Nothing: break;
        }
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        DOCUMENTDATA data = {};
        // The DEVMODE is copied into the document's data, so the UI data can be freed before the
        // download.
        data.devMode = uiData->devMode;
        FreeUiData(uiData);
        // The five low bits are replaced by the case's value, 14 or 5, and the other flags stay as
        // they were filled in.
        data.devMode.optionFlags = (data.devMode.optionFlags & ~0x1Fu) | c.optionFlags;
        const std::u16string named = c.lying == Lying::OtherName ? QvUtf16(otherName) : std::u16string(own);
        // The name is copied without its terminator, so the field has to be zeroed first; the rest
        // of an older, longer name would otherwise follow it.
        std::memset(data.devMode.outputTo, 0, sizeof(data.devMode.outputTo));
        std::memcpy(data.devMode.outputTo, named.c_str(), named.size() * 2);
        data.printer = m_printer;
        EXPECT_EQ(c.result, download(&data));
        const Lines journal = DriverPackage::TakeToolKitJournal();
        EXPECT_EQ(c.called, !journal.empty());
        if (c.called && journal.size() > 8) {
            const std::string name = QvUtf8(named.c_str());
            EXPECT_EQ("7\t" + std::to_string(name.size() + 6) + "\t" + name, journal[7]);
        }
        if (c.lying != Lying::Nothing) {
            // The status is that of the link itself. A plain existence check would follow it and
            // report on the target instead.
            EXPECT_EQ(c.removed, !std::filesystem::exists(std::filesystem::symlink_status(lyingHost)));
        }
        // The target must survive in each case, which shows that a link is not followed to the
        // file behind it.
        EXPECT_TRUE(std::filesystem::exists(target));
    }
    // Missing document data gives -1, unlike the 1 of a job that merely asks for no overlay.
    EXPECT_EQ(-1, download(nullptr));
}

} // namespace
