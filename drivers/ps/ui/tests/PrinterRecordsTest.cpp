// The driver's records in printer data: the size and data values of each
// record (read only when the data has exactly the stored size), the
// form-to-tray and download tables, the halftone setup, switches read as
// numbers and the spooler's printer and driver records.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"

namespace {

// Runs the driver's record functions against the printer behind m_printer and checks both sides of
// the spooler's storage. What the driver saves is read back raw through Stored, and values written
// raw through SetBinary and SetDword are given to the driver's readers. Damaged or mis-sized input
// can be stored that way, so the parameterised suites pair such bytes with the result the reader
// must give. Buffers the driver hands out go back through the free function of their own kind,
// after the last comparison that uses them.
typedef std::vector<BYTE> Bytes;

class PrinterRecords : public DriverPrinterTest
{
protected:
    // A failed ASSERT in here ends only this helper, not the test that called it, so the test runs
    // on with the value unset. The const_cast is there because SetPrinterDataW takes a non-const
    // pointer.
    void SetBinary(LPCWSTR name, const Bytes& data)
    {
        ASSERT_EQ((DWORD)ERROR_SUCCESS,
                  SetPrinterDataW(m_printer, name, REG_BINARY, const_cast<LPBYTE>(data.data()), (DWORD)data.size()));
    }
    void SetDword(LPCWSTR name, DWORD value)
    {
        ASSERT_EQ((DWORD)ERROR_SUCCESS,
                  SetPrinterDataW(m_printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof(value)));
    }
    // The value as the spooler has it: type and bytes, none when missing.
    std::optional<std::pair<DWORD, Bytes>> Stored(LPCWSTR name)
    {
        DWORD type = 0, needed = 0;
        // This call passes no buffer and only asks for the length, so its result is ignored. The
        // second call decides: if it fails the answer is none, while a value of zero bytes that
        // reads successfully would be an empty vector.
        GetPrinterDataW(m_printer, name, &type, nullptr, 0, &needed);
        Bytes data(needed);
        if (GetPrinterDataW(m_printer, name, &type, data.data(), needed, &needed) != ERROR_SUCCESS)
            return std::nullopt;
        return std::make_pair(type, data);
    }
};

Bytes Dword(DWORD value)
{
    Bytes out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

// Every record index writes its own two values, size first.
TEST_F(PrinterRecords, EachRecordIsASizeValueAndADataValueOfThatSize)
{
    // Rows stand in the order of the record indexes, and the loop below runs to RECORD_COUNT, so a
    // new record needs its row here or the lookup goes past the array.
    const LPCWSTR names[][2] = {{u"TTFontSubTableSize", u"TTFontSubTable"},   {u"TrayFormSize", u"TrayFormTable"},
                                {u"PrinterDataSize", u"PrinterData"},         {u"DLFontTableSize", u"DLFontTable"},
                                {u"DefDrvCfgDataSize", u"DefDrvCfgData"},     {u"CurDefPSDEVMODESize", u"CurDefPSDEVMODE"}};
    for (DWORD index = 0; index < RECORD_COUNT; ++index) {
        // Length and fill both depend on the index, 5 bytes of 0x40 for index 0 and 7 bytes of
        // 0x42 for index 2, so a record stored under another one's names can't pass.
        const Bytes data(5 + index, BYTE(0x40 + index));
        ASSERT_TRUE(SavePrinterDataToRegistry(m_printer, data.data(), (DWORD)data.size(), index)) << index;
        EXPECT_EQ(std::make_pair((DWORD)REG_DWORD, Dword((DWORD)data.size())), Stored(names[index][0])) << index;
        EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, data), Stored(names[index][1])) << index;
        DWORD size = 0;
        LPBYTE read = GetPrinterDataFromRegistry(m_printer, &size, index);
        ASSERT_NE(nullptr, read) << index;
        EXPECT_EQ(data, Bytes(read, read + size)) << index;
        FreeRecord(read);
    }
    // RECORD_COUNT is the first index out of range; saving and reading must both refuse it, here
    // even with null pointers.
    EXPECT_FALSE(SavePrinterDataToRegistry(m_printer, nullptr, 0, RECORD_COUNT));
    EXPECT_EQ(nullptr, GetPrinterDataFromRegistry(m_printer, nullptr, RECORD_COUNT));
}

// What the size and data values hold, against what the reader gives.
struct ReadCase {
    const char* label;
    std::optional<Bytes> size;   // the size value's bytes (REG_BINARY when not 4)
    std::optional<Bytes> data;
    bool read;
    // What the caller's size must hold afterwards, also when no record comes back.
    DWORD outSize;
};

// Lets GoogleTest print a failing case by its label instead of dumping the object's bytes.
std::ostream& operator<<(std::ostream& out, const ReadCase& c) { return out << c.label; }

class PrinterRecordRead : public PrinterRecords, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PrinterRecordRead, GivesTheRecordOnlyAtItsExactSize)
{
    const ReadCase& c = GetParam();
    // Four bytes go in as a REG_DWORD; any other length can't, so it is stored as binary to give
    // the reader a malformed size.
    if (c.size && c.size->size() == 4)
        SetDword(u"PrinterDataSize", *reinterpret_cast<const DWORD*>(c.size->data()));
    else if (c.size)
        SetBinary(u"PrinterDataSize", *c.size);
    if (c.data)
        SetBinary(u"PrinterData", *c.data);
    // No case expects 77, so a reader that left the size untouched on failure would be caught.
    DWORD size = 77;
    LPBYTE record = GetPrinterDataFromRegistry(m_printer, &size, RECORD_PRINTER_DATA);
    EXPECT_EQ(c.read, record != nullptr);
    EXPECT_EQ(c.outSize, size);
    if (record && c.data) {
        EXPECT_EQ(*c.data, Bytes(record, record + size));
    }
    FreeRecord(record);
}

// A readable size is reported even if the data doesn't match it: 6 against 5 bytes gives no record
// but still 6. A missing or 2-byte size value counts as 0.
INSTANTIATE_TEST_SUITE_P(Cases, PrinterRecordRead, ::testing::Values(
    ReadCase{"exact", Dword(6), Bytes(6, 1), true, 6},
    ReadCase{"data one byte short", Dword(6), Bytes(5, 1), false, 6},
    ReadCase{"data one byte over", Dword(6), Bytes(7, 1), false, 6},
    ReadCase{"a size far beyond the data", Dword(0xFFFFFFF0u), Bytes(6, 1), false, 0xFFFFFFF0u},
    ReadCase{"size 0", Dword(0), Bytes(6, 1), false, 0},
    ReadCase{"no size value", std::nullopt, Bytes(6, 1), false, 0},
    ReadCase{"a size value of 2 bytes", Bytes{6, 0}, Bytes(6, 1), false, 0},
    ReadCase{"no data value", Dword(6), std::nullopt, false, 6}));

// A form-to-tray table of entries (slot, form, printer form, number).
Bytes TrayTable(const std::vector<std::tuple<std::u16string, std::u16string, std::u16string, WORD>>& entries,
                int sizeDelta = 0)
{
    // Room for the leading size word, which is filled in once the length is known.
    Bytes table(2);
    // Appends the text as UTF-16, low byte first, with a closing zero unit.
    auto text = [&](const std::u16string& value) {
        for (char16_t unit : value) {
            table.push_back(BYTE(unit));
            table.push_back(BYTE(unit >> 8));
        }
        table.push_back(0);
        table.push_back(0);
    };
    for (const auto& [slot, form, printerForm, number] : entries) {
        text(slot);
        text(form);
        text(printerForm);
        table.push_back(BYTE(number));
        table.push_back(BYTE(number >> 8));
    }
    // An empty text where the next slot would stand ends the table.
    text(u"");
    // The size counts the whole table, its own two bytes and the end mark included. For Tray 1,
    // A4, A4, 3 that is 2 + 14 + 6 + 6 + 2 + 2 = 32; a sizeDelta of 2 stores 34 over those same 32
    // bytes.
    const WORD size = WORD(table.size() + sizeDelta);
    table[0] = BYTE(size);
    table[1] = BYTE(size >> 8);
    return table;
}

// The entries read back, "slot/form/printer form=number;" each.
std::string TrayEntries(HANDLE printer)
{
    LPBYTE first = CurrentFormTrayTable(printer);
    if (!first)
        return "none";
    std::string out;
    for (LPBYTE at = first;;) {
        LPCWSTR slot = nullptr, form = nullptr, printerForm = nullptr;
        WORD number = 0;
        LPBYTE next = EnumFormTrayTable(at, &slot, &form, &printerForm, &number);
        // The enumerator returns the pointer it was given once there are no more entries. A valid
        // table without entries therefore yields an empty string, distinct from "none" for a table
        // that was refused.
        if (next == at)
            break;
        out += QvUtf8(slot) + "/" + QvUtf8(form) + "/" + QvUtf8(printerForm) + "=" + std::to_string(number) + ";";
        at = next;
    }
    // The loop moves its own pointer, because the table must be freed by the address it was handed
    // out with.
    FreeFormTrayTable(first);
    return out;
}

struct TrayCase {
    const char* label;
    Bytes table;
    std::string entries;
};

std::ostream& operator<<(std::ostream& out, const TrayCase& c) { return out << c.label; }

class FormTrayTable : public PrinterRecords, public ::testing::WithParamInterface<TrayCase> {};

TEST_P(FormTrayTable, IsReadOnlyInItsCurrentForm)
{
    // Saving succeeds for the damaged tables too; the check happens on reading.
    ASSERT_TRUE(SaveFormTrayTable(m_printer, GetParam().table.data(), (DWORD)GetParam().table.size()));
    EXPECT_EQ(GetParam().entries, TrayEntries(m_printer));
}

// Drops bytes from the end and rewrites the size word to match, so the reader can't refuse the
// table by its size alone. Of the 32-byte table, cutting 2 removes the end mark, 3 also the
// number's high byte, and 6 the end mark, the number and the last text's terminator.
Bytes Cut(Bytes table, size_t bytes)
{
    table.resize(table.size() - bytes);
    table[0] = BYTE(table.size());
    table[1] = BYTE(table.size() >> 8);
    return table;
}

INSTANTIATE_TEST_SUITE_P(Cases, FormTrayTable, ::testing::Values(
    TrayCase{"two entries", TrayTable({{u"Tray 1", u"A4", u"A4", 3}, {u"Manual", u"Letter", u"", 0x102}}),
             "Tray 1/A4/A4=3;Manual/Letter/=258;"},
    TrayCase{"no entries", TrayTable({}), ""},
    TrayCase{"the old form without its size", TrayTable({{u"Tray 1", u"A4", u"A4", 3}}, 2), "none"},
    TrayCase{"a table without its end", Cut(TrayTable({{u"Tray 1", u"A4", u"A4", 3}}), 2), "none"},
    TrayCase{"an entry cut in its number", Cut(TrayTable({{u"Tray 1", u"A4", u"A4", 3}}), 3), "none"},
    TrayCase{"a text running to the end", Cut(TrayTable({{u"Tray 1", u"A4", u"A4", 3}}), 6), "none"}));

TEST_F(PrinterRecords, ADownloadTableIsStoredOrStaticEmpty)
{
    DWORD size = 9;
    LPBYTE none = CurrentType1DownloadTable(m_printer, &size);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, size);
    FreeType1DownloadTable(none);
    // The same pointer after a free shows that the empty table is shared, not allocated for each
    // call. The size pointer may be null.
    EXPECT_EQ(none, CurrentType1DownloadTable(m_printer, nullptr));
    const Bytes table = {1, 2, 3, 4, 5};
    ASSERT_TRUE(SaveType1DownloadTable(m_printer, table.data(), (DWORD)table.size()));
    LPBYTE stored = CurrentType1DownloadTable(m_printer, &size);
    EXPECT_EQ(table, Bytes(stored, stored + size));
    FreeType1DownloadTable(stored);
}

TEST_F(PrinterRecords, PrinterPropertiesWriteTheirSwitchesAndTheRecord)
{
    PRINTERDATA data = {};
    data.version = PRINTERDATA_VERSION;
    data.size = PRINTERDATA_SIZE;
    // FreeMem is kept in whole kilobytes, rounded down: the extra 1000 bytes vanish and 3072 is
    // stored, where rounding to the nearest would give 3073.
    data.freeVm = 3 * 1024 * 1024 + 1000;
    data.flags = PD_PRINTER_HALFTONE | PD_METRIC;
    ASSERT_TRUE(SavePrinterProperties(m_printer, nullptr, &data, sizeof(data)));
    EXPECT_EQ(std::make_pair((DWORD)REG_DWORD, Dword(3 * 1024)), Stored(u"FreeMem"));
    EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, Dword(1)), Stored(u"PrinterHT"));
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&data);
    EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, Bytes(bytes, bytes + sizeof(data))), Stored(u"PrinterData"));
    // Saving again without the halftone flag must write 0 over the earlier 1, not merely skip the
    // value.
    data.flags = PD_METRIC;
    ASSERT_TRUE(SavePrinterProperties(m_printer, nullptr, &data, sizeof(data)));
    EXPECT_EQ(std::make_pair((DWORD)REG_BINARY, Dword(0)), Stored(u"PrinterHT"));
}

TEST_F(PrinterRecords, AHalftoneSetupIsReadOnlyWhole)
{
    Bytes setup(DEVICE_HALFTONE_SIZE);
    for (size_t i = 0; i < setup.size(); ++i)
        setup[i] = BYTE(i);
    ASSERT_TRUE(SaveDeviceHalftoneSetup(m_printer, setup.data()));
    // Eight guard bytes follow the setup, to show that the reader writes no further than
    // DEVICE_HALFTONE_SIZE.
    Bytes read(DEVICE_HALFTONE_SIZE + 8, 0xEE);
    EXPECT_TRUE(GetDeviceHalftoneSetup(m_printer, read.data()));
    EXPECT_EQ(setup, Bytes(read.begin(), read.begin() + DEVICE_HALFTONE_SIZE));
    EXPECT_EQ(Bytes(8, 0xEE), Bytes(read.begin() + DEVICE_HALFTONE_SIZE, read.end()));
    for (size_t size : {DEVICE_HALFTONE_SIZE - 1u, DEVICE_HALFTONE_SIZE + 1u}) {
        SetBinary(u"CurDevHTInfo", Bytes(size, 1));
        EXPECT_FALSE(GetDeviceHalftoneSetup(m_printer, read.data())) << size;
    }
}

TEST_F(PrinterRecords, AccessToPrinterDataIsTriedAndLeavesNothing)
{
    EXPECT_TRUE(CanAccessPrinterData(m_printer));
    EXPECT_EQ(std::nullopt, Stored(u"TempAccessData"));
}

// A switch takes at most the first 4 bytes of its value.
TEST_F(PrinterRecords, ASwitchIsReadAsANumber)
{
    struct SwitchCase {
        Bytes value;
        DWORD number;
    };
    // The two bytes 7, 1 give 7 + 1 * 256 = 0x107 with the upper half cleared; had it been left
    // alone, the preset would show as 0xEEEE0107. Of eight bytes only the first four count.
    for (const SwitchCase& c : {SwitchCase{{2, 0, 0, 0}, 2}, SwitchCase{{7, 1}, 0x107},
                                SwitchCase{{1, 2, 3, 4, 5, 6, 7, 8}, 0x04030201}}) {
        SetBinary(u"Switch", c.value);
        DWORD number = 0xEEEEEEEE;
        EXPECT_EQ((DWORD)ERROR_SUCCESS, GetRegSwitch(m_printer, u"Switch", &number));
        EXPECT_EQ(c.number, number);
    }
    // A missing value leaves the caller's number as it was, so a default set beforehand survives.
    DWORD number = 5;
    EXPECT_EQ((DWORD)ERROR_FILE_NOT_FOUND, GetRegSwitch(m_printer, u"Missing", &number));
    EXPECT_EQ(5u, number);
}

TEST_F(PrinterRecords, SpoolerRecordsComeWhole)
{
    LPBYTE printer = MyGetPrinter(m_printer, 2);
    ASSERT_NE(nullptr, printer);
    // The name is compared before the free, since the structure only points to its strings. The
    // level passed in must fit the structure cast to: 2 for PRINTER_INFO_2W, 3 for DRIVER_INFO_3W.
    EXPECT_EQ(u"Hallvik P", std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(printer)->pPrinterName));
    FreeRecord(printer);
    LPBYTE driver = MyGetPrinterDriver(m_printer, 3);
    ASSERT_NE(nullptr, driver);
    EXPECT_EQ(u"Hallvik PS", std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(driver)->pName));
    EXPECT_NE(std::u16string::npos,
              std::u16string(reinterpret_cast<DRIVER_INFO_3W*>(driver)->pDataFile).find(u"\\W32X86\\3\\"));
    FreeRecord(driver);
    EXPECT_EQ(nullptr, MyGetPrinter(INVALID_HANDLE_VALUE, 2));
}

} // namespace
