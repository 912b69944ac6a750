// DEVMODEs of other versions: the conversion modes of the spooler's entry
// with the caller's size at and one short of what each needs, what a copy
// between two versions takes and keeps, and records whose own sizes claim
// more than their buffers hold. Every record lies in a heap block of exactly
// its size, so a byte read or written past one is the sanitizer's fault.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeConvert.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"

namespace {

const DWORD kUntouchedError = 0xDEAD;
const BYTE kFill = 0xA5;

// A record of the given sizes in a block of exactly room bytes (at least
// its header), the public bytes after the header and the private bytes
// numbered so that what was copied where can be told.
struct TRecord
{
    std::unique_ptr<BYTE[]> bytes;
    size_t room;
    DEVMODEW* Get() const { return reinterpret_cast<DEVMODEW*>(bytes.get()); }
};

TRecord Record(WORD specVersion, WORD publicSize, WORD driverVersion, WORD privateSize, size_t room, BYTE seed)
{
    TRecord record{std::make_unique<BYTE[]>(room), room};
    for (size_t i = 0; i < room; ++i)
        record.bytes[i] = (BYTE)(seed + i * 7);
    DEVMODEW* dm = record.Get();
    dm->dmSpecVersion = specVersion;
    dm->dmSize = publicSize;
    dm->dmDriverVersion = driverVersion;
    dm->dmDriverExtra = privateSize;
    return record;
}

TRecord Current(BYTE seed = 1)
{
    return Record(0x0401, PSDEVMODE_PUBLIC_SIZE, PSDEVMODE_DRIVER_VERSION, PSDEVMODE_PRIVATE_SIZE, PSDEVMODE_SIZE,
                  seed);
}

TRecord Filled(size_t room)
{
    TRecord record{std::make_unique<BYTE[]>(room), room};
    memset(record.bytes.get(), kFill, room);
    return record;
}

bool AllFill(const TRecord& record)
{
    for (size_t i = 0; i < record.room; ++i) {
        if (record.bytes[i] != kFill)
            return false;
    }
    return true;
}

} // namespace

// The modes by the caller's size: the size answered, the last error and
// whether the output was written.
struct ModeCase
{
    const char* name;
    DWORD mode;
    LONG size;
    BOOL ok;
    LONG sizeAfter;
    DWORD error;
    bool written;
};

class DevModeConvertModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DevModeConvertModes, AnswerSizeErrorAndOutput)
{
    const ModeCase& c = GetParam();
    TRecord input = Current();
    TRecord output = Filled(std::max<LONG>(c.size, 1));
    LONG size = c.size;
    SetLastError(kUntouchedError);
    EXPECT_EQ(c.ok, ConvertPrinterDevMode(nullptr, input.Get(), output.Get(), &size, c.mode)) << c.name;
    EXPECT_EQ(c.sizeAfter, size) << c.name;
    EXPECT_EQ(c.error, GetLastError()) << c.name;
    EXPECT_EQ(c.written, !AllFill(output)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, DevModeConvertModes, ::testing::Values(
    ModeCase{.name = "old format one short", .mode = CDM_CONVERT351, .size = 299, .ok = FALSE, .sizeAfter = 300,
             .error = ERROR_INSUFFICIENT_BUFFER, .written = false},
    ModeCase{.name = "old format", .mode = CDM_CONVERT351, .size = 300, .ok = TRUE, .sizeAfter = 300,
             .error = kUntouchedError, .written = true},
    ModeCase{.name = "defaults one short", .mode = CDM_DRIVER_DEFAULT, .size = 1803, .ok = FALSE, .sizeAfter = 1804,
             .error = ERROR_INSUFFICIENT_BUFFER, .written = false},
    ModeCase{.name = "unknown mode", .mode = 3, .size = 1804, .ok = FALSE, .sizeAfter = 1804,
             .error = kUntouchedError, .written = false}));

// Mode 1 converts into the output's own version, when the output's own
// sizes fit the room the caller gave.
struct ConvertCase
{
    const char* name;
    WORD specVersion;
    WORD publicSize;
    WORD driverVersion;
    WORD privateSize;
    size_t room;
    LONG size;
    BOOL ok;
    LONG sizeAfter;
};

class DevModeConvertInto : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(DevModeConvertInto, FitsTheOutputOrRefuses)
{
    const ConvertCase& c = GetParam();
    TRecord input = Current();
    TRecord output = Record(c.specVersion, c.publicSize, c.driverVersion, c.privateSize, c.room, 99);
    const std::vector<BYTE> before(output.bytes.get(), output.bytes.get() + c.room);
    LONG size = c.size;
    SetLastError(kUntouchedError);
    EXPECT_EQ(c.ok, ConvertPrinterDevMode(nullptr, input.Get(), output.Get(), &size, CDM_CONVERT)) << c.name;
    EXPECT_EQ(c.sizeAfter, size) << c.name;
    if (c.ok) {
        EXPECT_EQ(c.publicSize, output.Get()->dmSize) << c.name;
        EXPECT_EQ(c.privateSize, output.Get()->dmDriverExtra) << c.name;
        EXPECT_EQ(c.driverVersion, output.Get()->dmDriverVersion) << c.name;
    } else {
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError()) << c.name;
        EXPECT_EQ(before, std::vector<BYTE>(output.bytes.get(), output.bytes.get() + c.room)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DevModeConvertInto, ::testing::Values(
    ConvertCase{.name = "current", .specVersion = 0x0401, .publicSize = 220, .driverVersion = 0x0100,
                .privateSize = 1584, .room = 1804, .size = 1804, .ok = TRUE, .sizeAfter = 1804},
    ConvertCase{.name = "current one short", .specVersion = 0x0401, .publicSize = 220, .driverVersion = 0x0100,
                .privateSize = 1584, .room = 1803, .size = 1803, .ok = FALSE, .sizeAfter = 1803},
    ConvertCase{.name = "old format", .specVersion = 0x0320, .publicSize = 188, .driverVersion = 0x0350,
                .privateSize = 112, .room = 300, .size = 300, .ok = TRUE, .sizeAfter = 300},
    ConvertCase{.name = "private size past the room", .specVersion = 0x0400, .publicSize = 212,
                .driverVersion = 0x0100, .privateSize = 60000, .room = 400, .size = 400, .ok = FALSE,
                .sizeAfter = 400},
    ConvertCase{.name = "shorter than its header", .specVersion = 0x0401, .publicSize = 40, .driverVersion = 0x0100,
                .privateSize = 0, .room = 72, .size = 72, .ok = FALSE, .sizeAfter = 72},
    ConvertCase{.name = "room shorter than a header", .specVersion = 0x0401, .publicSize = 220,
                .driverVersion = 0x0100, .privateSize = 0, .room = 72, .size = 60, .ok = FALSE, .sizeAfter = 60}));

// An input of no known size and no version, in modes 1 and 2.
TEST(DevModeConvert, AnInputWithoutVersionIsRefused)
{
    for (DWORD mode : {(DWORD)CDM_CONVERT, (DWORD)CDM_CONVERT351}) {
        TRecord input = Record(0, 200, 0x0100, 0, 200, 3);
        TRecord output = Current(5);
        LONG size = PSDEVMODE_SIZE;
        EXPECT_FALSE(ConvertPrinterDevMode(nullptr, input.Get(), output.Get(), &size, mode)) << mode;
        EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError()) << mode;
    }
    LONG* none = nullptr;
    TRecord input = Current();
    EXPECT_FALSE(ConvertPrinterDevMode(nullptr, input.Get(), input.Get(), none, CDM_CONVERT));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
}

// The current record into the 188-byte format: what both share, each part
// from its own start, the output keeping its own sizes and driver version.
TEST(DevModeConvert, CopiesWhatBothVersionsShare)
{
    TRecord input = Current(1);
    TRecord output = Record(0x0401, 188, 0x0350, 112, 300, 200);
    EXPECT_EQ(300, ConvertDevmode(input.Get(), output.Get()));
    const DEVMODEW* out = output.Get();
    EXPECT_EQ(0x0320, out->dmSpecVersion);
    EXPECT_EQ(188, out->dmSize);
    EXPECT_EQ(0x0350, out->dmDriverVersion);
    EXPECT_EQ(112, out->dmDriverExtra);
    EXPECT_EQ(0, memcmp(input.bytes.get(), output.bytes.get(), 64));
    EXPECT_EQ(0, memcmp(input.bytes.get() + 72, output.bytes.get() + 72, 188 - 72));
    EXPECT_EQ(0, memcmp(input.bytes.get() + 220, output.bytes.get() + 188, 112));

    struct VersionCase { WORD size; WORD written; WORD version; };
    for (const VersionCase& v : {VersionCase{188, 7, 0x0320}, VersionCase{212, 7, 0x0400},
                                 VersionCase{220, 7, 0x0401}, VersionCase{216, 7, 7}, VersionCase{216, 0, 0}}) {
        TRecord record = Record(v.written, v.size, 0, 0, v.size, 0);
        EXPECT_EQ(v.version, CheckDevmodeVersion(record.Get())) << v.size;
    }
    EXPECT_EQ(0, CheckDevmodeVersion(nullptr));
}

// A kept DEVMODE of this driver carries neither this process's key handle
// nor the PIN of the job it came with.
TEST(DevModeConvert, TheConvertedRecordHoldsNoHandleAndNoPin)
{
    TRecord input = Current();
    PSDEVMODE* in = reinterpret_cast<PSDEVMODE*>(input.bytes.get());
    in->userKey = 0x1234;
    memcpy(in->holdPin, "987654", 6);
    TRecord output = Current(9);
    LONG size = PSDEVMODE_SIZE;
    ASSERT_TRUE(ConvertPrinterDevMode(nullptr, input.Get(), output.Get(), &size, CDM_CONVERT));
    const PSDEVMODE* out = reinterpret_cast<const PSDEVMODE*>(output.bytes.get());
    EXPECT_EQ(0u, out->userKey);
    EXPECT_EQ(std::string(6, '\0'), std::string(out->holdPin, 6));
    EXPECT_EQ(in->watermarkPageMode, out->watermarkPageMode);
}

// The current record handed back in the caller's smaller version.
TEST(DevModeConvert, TheCurrentRecordGoesOutInTheCallersVersion)
{
    TRecord current = Current(1);
    TRecord caller = Record(0x0400, 212, 0x0200, 40, 252, 50);
    TRecord output = Filled(252);
    ASSERT_TRUE(ConvertDevmodeOut(current.Get(), caller.Get(), output.Get()));
    EXPECT_EQ(0x0400, output.Get()->dmSpecVersion);
    EXPECT_EQ(212, output.Get()->dmSize);
    EXPECT_EQ(0x0200, output.Get()->dmDriverVersion);
    EXPECT_EQ(40, output.Get()->dmDriverExtra);
    EXPECT_EQ(0, memcmp(current.bytes.get() + 220, output.bytes.get() + 212, 40));

    TRecord whole = Filled(PSDEVMODE_SIZE);
    ASSERT_TRUE(ConvertDevmodeOut(current.Get(), nullptr, whole.Get()));
    EXPECT_EQ(0, memcmp(current.bytes.get(), whole.bytes.get(), PSDEVMODE_SIZE));
}

// Mode 4 writes the printer's defaults from a fresh parse of its PPD.
class DevModeConvertDefaults : public DriverPrinterTest {};

TEST_F(DevModeConvertDefaults, AreThoseOfTheDriversPpd)
{
    TRecord output = Filled(PSDEVMODE_SIZE);
    LONG size = PSDEVMODE_SIZE;
    WCHAR name[] = u"Hallvik P";
    ASSERT_TRUE(ConvertPrinterDevMode(name, nullptr, output.Get(), &size, CDM_DRIVER_DEFAULT)) << GetLastError();
    EXPECT_EQ(PSDEVMODE_SIZE, size);
    DRIVER_INFO_2W* driver = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(m_printer, 2));
    ASSERT_NE(nullptr, driver);
    PPDOBJ* ppd = PpdCreate(driver->pDataFile);
    ASSERT_NE(nullptr, ppd);
    PSDEVMODE expected;
    SetDefaultDevMode(&expected, driver->pName, ppd, IsMetricCountry(FALSE));
    EXPECT_TRUE(IsLatestPSDEVMODE(reinterpret_cast<PSDEVMODE*>(output.bytes.get()), name, ppd));
    EXPECT_EQ(0, memcmp(&expected, output.bytes.get(), PSDEVMODE_SIZE));
    PpdDelete(ppd);
    FreeRecord(driver);

    WCHAR missing[] = u"No such printer";
    size = PSDEVMODE_SIZE;
    EXPECT_FALSE(ConvertPrinterDevMode(missing, nullptr, output.Get(), &size, CDM_DRIVER_DEFAULT));
}
