// A printer's current settings as every entry point builds them: stored
// DEVMODEs of older drivers carried over or replaced, a caller's DEVMODE
// merged, collate on colour printers, the switches kept in printer data,
// what the stored copies may carry, the CRC against Python's zlib, and two
// processes building one printer's settings at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriverPrinter.h"
#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Utf16.h"
#include "platform/win32/WinError.h"
#include "testing/ChildProcess.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeServices.h"
#include "ui/HlvSpooler.h"
#include "ui/PrinterRecords.h"
#include "ui/PrinterUserKey.h"

namespace {

const WCHAR kName[] = u"Hallvik P";

// For the PRINTERDATA records handed out by ExtDeviceModeNT and DefaultPrinterProperties, which
// are released to the process heap and not through FreeRecord.
struct TPrinterDataDeleter {
    void operator()(PRINTERDATA* data) const { HeapFree(GetProcessHeap(), 0, data); }
};
using TPrinterData = std::unique_ptr<PRINTERDATA, TPrinterDataDeleter>;

struct TPpdDeleter {
    void operator()(PPDOBJ* ppd) const { PpdDelete(ppd); }
};
using TPpd = std::unique_ptr<PPDOBJ, TPpdDeleter>;

// Parses the PPD named as the data file of the printer's driver. The result is null when the
// driver record cannot be had, which the fixture's SetUp asserts against.
TPpd DriverPpd(HANDLE printer)
{
    DRIVER_INFO_2W* driver = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(printer, 2));
    TPpd ppd(driver ? PpdCreate(driver->pDataFile) : nullptr);
    // Freed only after the parse, because pDataFile belongs to this record.
    FreeRecord(driver);
    return ppd;
}

// What one build gives back: the DEVMODE by value and the PRINTERDATA owned, so a test can build
// several times and compare the results.
struct TEnvironment
{
    BOOL ok = FALSE;
    PSDEVMODE devMode = {};
    TPrinterData data;
};

// Runs the build under test. Without an input it asks for a copy of the current settings; with one
// it adds DM_MODIFY so that the caller's DEVMODE is merged in. A printer other than the fixture's
// needs its own name passed, as the default is kName.
TEnvironment Build(HANDLE printer, const PPDOBJ* ppd, const DEVMODEW* input = nullptr, LPCWSTR name = kName)
{
    TEnvironment env;
    PRINTERDATA* data = nullptr;
    env.ok = ExtDeviceModeNT(printer, name, input, &env.devMode, &data, ppd, DM_COPY | (input ? DM_MODIFY : 0));
    // Taken over before the caller looks at ok, so a record returned by a failed build is released
    // as well.
    env.data.reset(data);
    return env;
}

// Hands the record over just as the test made it, old version and all, to plant what an earlier
// driver could have left behind.
void StoreDevMode(HANDLE printer, const PSDEVMODE& devMode)
{
    ASSERT_TRUE(SavePrinterDataToRegistry(printer, reinterpret_cast<const BYTE*>(&devMode), sizeof(devMode),
                                          RECORD_DEF_PSDEVMODE));
}

// Asks for the size first, then reads the value. Any first answer but ERROR_MORE_DATA gives an
// empty vector and leaves type alone, so a test sees a missing value as empty.
std::vector<BYTE> PrinterValue(HANDLE printer, LPCWSTR name, DWORD* type = nullptr)
{
    DWORD found = 0, needed = 0;
    if (GetPrinterDataW(printer, name, &found, nullptr, 0, &needed) != ERROR_MORE_DATA)
        return {};
    std::vector<BYTE> value(needed);
    GetPrinterDataW(printer, name, &found, value.data(), needed, &needed);
    if (type)
        *type = found;
    return value;
}

std::u16string FormName(const PSDEVMODE& devMode)
{
    return std::u16string(reinterpret_cast<const char16_t*>(devMode.dm.dmFormName));
}

// N counts the terminator, so u"Legal" copies 6 units or 12 bytes. The field is cleared first so
// that no tail of a longer earlier name remains behind the new one.
template <size_t N> void SetForm(PSDEVMODE* devMode, short paper, const char16_t (&form)[N])
{
    devMode->dm.dmPaperSize = paper;
    memset(devMode->dm.dmFormName, 0, sizeof(devMode->dm.dmFormName));
    memcpy(devMode->dm.dmFormName, form, sizeof(form));
}

} // namespace

// Adds the parsed PPD of the printer's driver to the base fixture. The tests pass it to each build
// and check the resulting records against it.
class DevModeServices : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        // The base comes first, as DriverPpd needs the printer handle.
        DriverPrinterTest::SetUp();
        m_ppd = DriverPpd(m_printer);
        ASSERT_NE(nullptr, m_ppd);
    }
    TPpd m_ppd;
};

// A stored DEVMODE of an older driver keeps its paper, which is remembered
// for the next stale one; from version 369 on a stale record is replaced
// by the defaults.
struct StaleCase
{
    // Goes into dmDriverVersion of the stored record.
    WORD version;
    // Whether the stored paper is expected in the rebuilt DEVMODE and in the UpdatePaper values of
    // the printer data.
    bool keepsPaper;
};

// Takes the parameter through WithParamInterface because the fixture already derives from the
// gtest base class.
class DevModeServicesStale : public DevModeServices, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(DevModeServicesStale, KeepsThePaperOfAnOlderDriverOnly)
{
    const StaleCase& c = GetParam();
    PSDEVMODE stale;
    // Starting from valid defaults leaves the version and the paper as the things that make this
    // record differ.
    SetDefaultDevMode(&stale, kName, m_ppd.get(), FALSE);
    stale.dm.dmDriverVersion = c.version;
    SetForm(&stale, DMPAPER_LEGAL, u"Legal");
    StoreDevMode(m_printer, stale);

    TEnvironment env = Build(m_printer, m_ppd.get());
    ASSERT_TRUE(env.ok);
    // Holds for both outcomes: whether the paper is kept or not, the result must be a current
    // record for this PPD.
    EXPECT_TRUE(IsLatestPSDEVMODE(&env.devMode, kName, m_ppd.get()));
    const std::vector<BYTE> savedName = PrinterValue(m_printer, u"UpdatePaperName");
    if (!c.keepsPaper) {
        EXPECT_NE(DMPAPER_LEGAL, env.devMode.dm.dmPaperSize);
        // A replaced record must not leave its paper behind for a later build either.
        EXPECT_TRUE(savedName.empty());
        return;
    }
    EXPECT_EQ(DMPAPER_LEGAL, env.devMode.dm.dmPaperSize);
    EXPECT_EQ(u"Legal", FormName(env.devMode));
    // The whole form name field is stored, 32 UTF-16 units of two bytes, not just the letters in
    // use.
    ASSERT_EQ(64u, savedName.size());
    EXPECT_EQ(u"Legal", std::u16string(reinterpret_cast<const char16_t*>(savedName.data())));
    const std::vector<BYTE> savedSize = PrinterValue(m_printer, u"UpdatePaperSize");
    ASSERT_EQ(4u, savedSize.size());
    // The value is a four-byte number with its low byte first, and DMPAPER_LEGAL, which is 5, fits
    // in that byte.
    EXPECT_EQ(DMPAPER_LEGAL, savedSize[0]);

    // A second stale record takes the remembered paper, not its own.
    SetForm(&stale, DMPAPER_A5, u"A5");
    StoreDevMode(m_printer, stale);
    TEnvironment second = Build(m_printer, m_ppd.get());
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(DMPAPER_LEGAL, second.devMode.dm.dmPaperSize);
    EXPECT_EQ(u"Legal", FormName(second.devMode));
}

// The cases 368 and 369 sit on either side of the limit, and 0x00FF (255) and 0x0200 (512) lie
// further out. Version 0 is below the limit and yet counts as replaced, so the rule is not a plain
// comparison with 369.
INSTANTIATE_TEST_SUITE_P(Cases, DevModeServicesStale, ::testing::Values(
    StaleCase{.version = 0x0064, .keepsPaper = true}, StaleCase{.version = 368, .keepsPaper = true},
    StaleCase{.version = 369, .keepsPaper = false}, StaleCase{.version = 0x00FF, .keepsPaper = true},
    StaleCase{.version = 0x0200, .keepsPaper = false}, StaleCase{.version = 0, .keepsPaper = false}));

// A stored record shorter than the driver's is never read past its end nor
// taken as current: only its paper is carried over.
TEST_F(DevModeServices, AShortStoredRecordIsNotCurrent)
{
    // Built before the short record is stored, to know which private values the driver would
    // choose by itself.
    TEnvironment defaults = Build(m_printer, m_ppd.get());
    PSDEVMODE current = defaults.devMode;
    SetForm(&current, DMPAPER_LEGAL, u"Legal");
    // A mark in the private part. It must not turn up in the result, since the record it belongs
    // to is incomplete.
    current.watermarkPageMode = 7;
    // 1000 bytes cover the whole 220-byte public part, paper included, but cut the private part
    // short of the full 1804 bytes.
    ASSERT_TRUE(SavePrinterDataToRegistry(m_printer, reinterpret_cast<const BYTE*>(&current), 1000,
                                          RECORD_DEF_PSDEVMODE));
    TEnvironment env = Build(m_printer, m_ppd.get());
    ASSERT_TRUE(env.ok);
    EXPECT_EQ(DMPAPER_LEGAL, env.devMode.dm.dmPaperSize);
    EXPECT_EQ(defaults.devMode.watermarkPageMode, env.devMode.watermarkPageMode);
    EXPECT_TRUE(IsLatestPSDEVMODE(&env.devMode, kName, m_ppd.get()));
}

// A caller's current DEVMODE brings its private part, without its key
// handle; one made from another PPD brings only its public fields.
TEST_F(DevModeServices, AnInputKeepsItsPrivatePartOnlyWhenCurrent)
{
    TEnvironment base = Build(m_printer, m_ppd.get());
    ASSERT_TRUE(base.ok);
    // Shifting the checksum by 1 makes the input look as if it came from a different PPD. The
    // expected page mode is then the base's and not the input's 7.
    struct InputCase { const char* name; int checksumShift; DWORD watermarkPageMode; };
    for (const InputCase& c : {InputCase{"current", 0, 7}, InputCase{"another PPD", 1, base.devMode.watermarkPageMode}}) {
        PSDEVMODE input = base.devMode;
        input.checksum = (WORD)(input.checksum + c.checksumShift);
        input.watermarkPageMode = 7;
        // An arbitrary non-zero handle that must come back as 0 in both cases, even when the rest
        // of the private part is accepted.
        input.userKey = 0x5151;
        input.dm.dmCopies = 3;
        // The mask bit declares dmCopies as set. Copies are public, so the 3 is expected from the
        // other PPD's record too.
        input.dm.dmFields |= DM_COPIES;
        TEnvironment env = Build(m_printer, m_ppd.get(), &input.dm);
        ASSERT_TRUE(env.ok) << c.name;
        EXPECT_EQ(c.watermarkPageMode, env.devMode.watermarkPageMode) << c.name;
        EXPECT_EQ(0u, env.devMode.userKey) << c.name;
        EXPECT_EQ(3, env.devMode.dm.dmCopies) << c.name;
        // The result carries the checksum of the PPD it was built with, also when the input's was
        // shifted.
        EXPECT_EQ(base.devMode.checksum, env.devMode.checksum) << c.name;
    }
}

// An older caller's DEVMODE ends at its own public size: the fields its
// mask names past it are neither read (its record lies in a block of
// exactly its size) nor merged.
TEST_F(DevModeServices, AnOlderInputMergesOnlyTheFieldsItHolds)
{
    TEnvironment base = Build(m_printer, m_ppd.get());
    ASSERT_TRUE(base.ok);
    struct ShortCase { WORD size; bool copies; };
    // 188 bytes hold dmCopies but end right before dmICMMethod; 80 bytes end before dmCopies as
    // well.
    for (const ShortCase& c : {ShortCase{188, true}, ShortCase{80, false}}) {
        std::unique_ptr<BYTE[]> block(new BYTE[c.size]);
        memcpy(block.get(), &base.devMode, c.size);
        DEVMODEW* input = reinterpret_cast<DEVMODEW*>(block.get());
        // The copied header still states the full sizes, so both are set to what the block really
        // holds: a shorter public part and no private one.
        input->dmSize = c.size;
        input->dmDriverExtra = 0;
        // dmCopies takes up bytes 86 and 87, so a record must have at least 88 bytes before the
        // test may write it. The 80-byte block keeps the mask it was copied with.
        if (c.size >= 88) {
            input->dmCopies = 8;
            // Names the ICM fields although they lie past the 188 bytes; the build has to go by
            // dmSize and not by the mask alone.
            input->dmFields |= DM_COPIES | DM_ICMMETHOD | DM_ICMINTENT | DM_COLLATE;
        }
        TEnvironment env = Build(m_printer, m_ppd.get(), input);
        ASSERT_TRUE(env.ok) << c.size;
        EXPECT_EQ(c.copies ? 8 : base.devMode.dm.dmCopies, env.devMode.dm.dmCopies) << c.size;
        EXPECT_EQ(base.devMode.dm.dmICMMethod, env.devMode.dm.dmICMMethod) << c.size;
    }
}

// The printer data values the build leaves: the software switch once, by
// the partner's name in any case, and the write test in place.
struct SwitchCase
{
    const char* printer;
    // The single byte expected in SWEnable after the first build.
    BYTE value;
};

class DevModeServicesSwitch : public DevModeServices, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DevModeServicesSwitch, IsWrittenOnceByTheName)
{
    const SwitchCase& c = GetParam();
    HANDLE printer = AddDriverPrinter(c.printer, "Hallvik PS");
    ASSERT_NE(nullptr, printer);
    const std::u16string name = QvUtf16(c.printer);
    // The name is given explicitly, since the switch depends on it and kName would stand for the
    // fixture's printer.
    ASSERT_TRUE(Build(printer, m_ppd.get(), nullptr, (LPCWSTR)name.c_str()).ok);
    DWORD type = 0;
    EXPECT_EQ(std::vector<BYTE>{c.value}, PrinterValue(printer, u"SWEnable", &type));
    EXPECT_EQ((DWORD)REG_BINARY, type);
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), PrinterValue(printer, u"PRT_HKLM_REG_WRITE_TEST", &type));
    EXPECT_EQ((DWORD)REG_DWORD, type);

    // 9 is a value the build does not choose in these cases, so finding it afterwards shows that
    // the second build left the existing switch alone.
    BYTE changed = 9;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(printer, u"SWEnable", REG_BINARY, &changed, 1));
    // With the stored DEVMODE gone, the second build has to make one anew instead of reading it
    // back.
    ASSERT_EQ((DWORD)ERROR_SUCCESS, HlvDelPrinterData(printer, u"CurDefPSDEVMODE"));
    // The stored default configuration carries the switch as well and would
    // bring it back with the rebuilt DEVMODE: without it the build alone speaks.
    ASSERT_EQ((DWORD)ERROR_SUCCESS, HlvDelPrinterData(printer, u"DefDrvCfgData"));
    // The default configuration is also kept under the user's key, so that copy is deleted as
    // well. The path is a heap string of the caller's and is freed once the key is open.
    LPWSTR path = GetPrtObjUserRegKeyPath(printer);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, &key));
    HeapFree(GetProcessHeap(), 0, path);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(key, u"DefDrvCfgData"));
    RegCloseKey(key);
    ASSERT_TRUE(Build(printer, m_ppd.get(), nullptr, (LPCWSTR)name.c_str()).ok);
    EXPECT_EQ(std::vector<BYTE>{9}, PrinterValue(printer, u"SWEnable"));
}

// The name must begin with the partner's word, in whatever case and with or without more text
// after it. A name that stops short of the word and one where it comes second both get 0.
INSTANTIATE_TEST_SUITE_P(Cases, DevModeServicesSwitch, ::testing::Values(
    SwitchCase{.printer = "VANNIC Office", .value = 1}, SwitchCase{.printer = "vannic", .value = 1},
    SwitchCase{.printer = "VannIc 2", .value = 1}, SwitchCase{.printer = "Vann", .value = 0},
    SwitchCase{.printer = "My Vannic", .value = 0}));

// The stored copies, the printer's and the user's, hold neither the key
// handle of this process nor the PIN of a job.
TEST_F(DevModeServices, StoredCopiesHoldNoHandleAndNoPin)
{
    TEnvironment base = Build(m_printer, m_ppd.get());
    PSDEVMODE job = base.devMode;
    // Both secrets of a running job are planted, so that zeros in the copies prove they were
    // removed on saving.
    job.userKey = 0x4242;
    memcpy(job.holdPin, "123456", 6);
    // A handle that may not write printer data: the user's copy is written.
    PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE user = nullptr;
    ASSERT_TRUE(OpenPrinterW(kName, &user, &use));
    // Saved once through the restricted handle and once through the fixture's, which between them
    // must leave both a user's and a printer's copy.
    SavePSDEVMODESettings(user, m_ppd.get(), nullptr, &job);
    SavePSDEVMODESettings(m_printer, m_ppd.get(), nullptr, &job);
    ClosePrinter(user);

    DWORD size = 0;
    LPBYTE printerCopy = GetPrinterDataFromRegistry(m_printer, &size, RECORD_DEF_PSDEVMODE);
    LPBYTE userCopy = GetPtrObjUserRegKeyValue(m_printer, HKEY_CURRENT_USER, nullptr, &size, u"CurDefPSDEVMODE");
    ASSERT_NE(nullptr, printerCopy);
    ASSERT_NE(nullptr, userCopy);
    ASSERT_EQ(sizeof(PSDEVMODE), size);
    for (const PSDEVMODE* copy : {(const PSDEVMODE*)printerCopy, (const PSDEVMODE*)userCopy}) {
        EXPECT_EQ(0u, copy->userKey);
        EXPECT_EQ(std::string(6, '\0'), std::string(copy->holdPin, 6));
        // The copies are real settings of the job and not blank records, in which the two checks
        // above would pass for nothing.
        EXPECT_EQ(job.dm.dmCopies, copy->dm.dmCopies);
    }
    FreeRecord(printerCopy);
    FreeRecord(userCopy);

    // The user's copy comes first, and brings no handle in.
    PSDEVMODE withHandle = job;
    memset(withHandle.holdPin, 0, sizeof(withHandle.holdPin));
    HKEY key = nullptr;
    ASSERT_TRUE(GetPrtObjUserRegHandle(m_printer, HKEY_CURRENT_USER, &key, TRUE));
    // Sets the user's copy apart from the printer's, which still has the job's number of copies. A
    // 5 in the build's result can then come from the user's copy alone.
    withHandle.dm.dmCopies = 5;
    // Written straight to the registry, because saving through SavePSDEVMODESettings would clear
    // the handle before the build could be tested with it.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"CurDefPSDEVMODE", 0, REG_BINARY,
                                            reinterpret_cast<const BYTE*>(&withHandle), sizeof(withHandle)));
    RegCloseKey(key);
    TEnvironment env = Build(m_printer, m_ppd.get());
    EXPECT_EQ(5, env.devMode.dm.dmCopies);
    EXPECT_EQ(0u, env.devMode.userKey);
}

// The selections written as printer data, one value per feature keyword
// holding the option's keyword, are read back into new records.
TEST_F(DevModeServices, FeatureSelectionsGoToPrinterDataAndBack)
{
    TEnvironment env = Build(m_printer, m_ppd.get());
    ASSERT_TRUE(env.ok);
    const UIGROUP* document = nullptr;
    const UIGROUP* printer = nullptr;
    DWORD index = 0;
    // The list holds the document features first and the printer's after them, so the position
    // tells the two kinds apart.
    for (const UIGROUP* f = m_ppd->features; f; f = (const UIGROUP*)f->list.next, ++index) {
        const bool isPrinter = index >= m_ppd->documentFeatures;
        // A usable feature needs a second option to switch to and a classIndex inside the
        // selections array.
        if (UIGROUP_CountOptions(f) < 2 || f->classIndex >= FEATURE_SELECTIONS || f->groupIndex != GROUP_OTHER)
            continue;
        if (!isPrinter && !document)
            document = f;
        if (isPrinter && !printer && f->groupSection == 1)
            printer = f;
    }
    if (!document)
        GTEST_SKIP() << "the PPD has no other document feature of two options";
    // Picks whichever of the first two options is not selected now: 1 becomes 0, and anything else
    // becomes 1.
    const BYTE chosen = env.devMode.features[document->classIndex] == 1 ? 0 : 1;
    env.devMode.features[document->classIndex] = chosen;
    WriteFeatSettings(m_printer, m_ppd.get(), &env.devMode);
    // The selection is a position in the option list, while the stored value is the keyword found
    // at that position.
    const LISTOBJ* option = LISTOBJ_FindIndexed((LISTOBJ*)document->options, chosen);
    DWORD type = 0;
    const std::vector<BYTE> stored = PrinterValue(m_printer, (LPCWSTR)QvUtf16(document->list.name).c_str(), &type);
    EXPECT_EQ((DWORD)REG_SZ, type);
    // Compared up to the first zero byte, so the keyword is expected in single-byte characters
    // although the value's name is passed as UTF-16.
    EXPECT_EQ(std::string(option->name), std::string(stored.begin(), std::find(stored.begin(), stored.end(), 0)));
    PSDEVMODE fresh;
    SetDefaultDevMode(&fresh, kName, m_ppd.get(), FALSE);
    // If the default were already the chosen option, the read below would prove nothing.
    ASSERT_NE(chosen, fresh.features[document->classIndex]);
    ReadFeatSettings(m_printer, m_ppd.get(), &fresh);
    EXPECT_EQ(chosen, fresh.features[document->classIndex]);

    // A PPD without a suitable printer feature ends the test here, with the document half checked.
    if (!printer)
        return;
    const BYTE installed = env.data->features[printer->classIndex] == 1 ? 0 : 1;
    env.data->features[printer->classIndex] = installed;
    WriteOptSettings(m_printer, m_ppd.get(), env.data.get());
    // A new record of defaults, so that the selection found in it after the read comes from the
    // printer data and not from env.
    TPrinterData data(DefaultPrinterProperties(m_printer, m_ppd.get()));
    ReadOptSettings(m_printer, m_ppd.get(), data.get());
    EXPECT_EQ(installed, data->features[printer->classIndex]);
}

// Two processes building and storing the same printer's settings at once
// leave whole, current records.
TEST_F(DevModeServices, TwoProcessesLeaveConsistentRecords)
{
    // Both children work on the fixture's printer and get the same arguments, so they compete for
    // the same stored records.
    ChildProcess first({QV_ENV_BUILDER, "Hallvik P", "4"});
    ChildProcess second({QV_ENV_BUILDER, "Hallvik P", "4"});
    // Both must report ready before either is told to go; otherwise the first could be finished
    // before the second has started.
    ASSERT_FALSE(first.WaitFor("ready").empty()) << first.Output();
    ASSERT_FALSE(second.WaitFor("ready").empty()) << second.Output();
    first.Type("go\n");
    second.Type("go\n");
    EXPECT_FALSE(first.WaitFor("built 4").empty()) << first.Output();
    EXPECT_FALSE(second.WaitFor("built 4").empty()) << second.Output();
    // The exit codes are collected before the records are read, so no child is still writing
    // during the checks below.
    EXPECT_EQ(0, first.WaitExit());
    EXPECT_EQ(0, second.WaitExit());

    for (DWORD index : {(DWORD)RECORD_PRINTER_DATA, (DWORD)RECORD_DEF_PSDEVMODE}) {
        DWORD size = 0;
        LPBYTE record = GetPrinterDataFromRegistry(m_printer, &size, index);
        ASSERT_NE(nullptr, record) << index << first.Output() << second.Output() ;
        // Each record must have its full size and be current for the PPD. A mixture of two writes
        // or a half-written record would have to pass both checks to go unnoticed.
        if (index == RECORD_PRINTER_DATA) {
            ASSERT_EQ(sizeof(PRINTERDATA), size);
            EXPECT_TRUE(IsLatestPRINTERDATA(reinterpret_cast<PRINTERDATA*>(record), m_ppd.get()));
        } else {
            ASSERT_EQ(sizeof(PSDEVMODE), size);
            EXPECT_TRUE(IsLatestPSDEVMODE(reinterpret_cast<PSDEVMODE*>(record), kName, m_ppd.get()));
        }
        FreeRecord(record);
    }
}

// Collate leaves a colour printer's DEVMODE when the printer does not
// collate, by the PRINTERDATA's flag.
struct CollateCase
{
    const char* ppd;
    // Decides whether PD_PRINTER_COLLATE is set in the stored PRINTERDATA.
    bool printerCollates;
    bool kept;
};

// Does not use the fixture above, because it needs a printer set up with a colour PPD from the
// sample.
class DevModeServicesCollate : public ::testing::TestWithParam<CollateCase> {};

TEST_P(DevModeServicesCollate, FollowsThePrinterCollation)
{
    const CollateCase& c = GetParam();
    // An empty sample skips the test, whereas a sample without the wanted PPD fails it below.
    if (SamplePpds().empty())
        GTEST_SKIP() << "no sample of Debian's PPDs (openprinting-ppds missing)";
    const std::string bytes = SampledPpd(c.ppd);
    ASSERT_FALSE(bytes.empty()) << c.ppd << " is not in the sample";
    DriverPrinter printer(c.ppd, bytes);
    ASSERT_TRUE(printer.Ready());
    TEnvironment base = Build(printer.Printer(), printer.Ppd());
    ASSERT_TRUE(base.ok);
    PRINTERDATA data = *base.data;
    // Changes the one flag in a copy of the built record, so the rest stays valid for this PPD.
    data.flags = c.printerCollates ? data.flags | PD_PRINTER_COLLATE : data.flags & ~PD_PRINTER_COLLATE;
    // Has to be stored before the second build, which gets no PRINTERDATA from the caller and must
    // find the flag by itself.
    ASSERT_TRUE(SavePrinterProperties(printer.Printer(), printer.Ppd(), &data, sizeof(data)));
    PSDEVMODE input = base.devMode;
    input.dm.dmFields |= DM_COLLATE;
    input.dm.dmCollate = DMCOLLATE_TRUE;
    TEnvironment env = Build(printer.Printer(), printer.Ppd(), &input.dm);
    ASSERT_TRUE(env.ok);
    // What counts is the bit in the fields mask; dmCollate itself may keep its value.
    EXPECT_EQ(c.kept, (env.devMode.dm.dmFields & DM_COLLATE) != 0) << c.ppd;
}

// Both rows use the same PPD, so the different outcomes come from the flag alone.
INSTANTIATE_TEST_SUITE_P(Cases, DevModeServicesCollate, ::testing::Values(
    CollateCase{.ppd = "hp-color_laserjet_3800-ps.ppd", .printerCollates = false, .kept = false},
    CollateCase{.ppd = "hp-color_laserjet_3800-ps.ppd", .printerCollates = true, .kept = true}));

// The CRC is the complement of the common CRC-32, as Python's zlib has it,
// and the DEVMODE's ignores whether collate is in the fields mask.
TEST(DevModeCrc, IsTheComplementOfZlibs)
{
    PSDEVMODE devMode;
    // Fills the record with a repeatable pattern that wraps at 256: byte 20 is 261 and is stored
    // as 5.
    for (size_t i = 0; i < sizeof(devMode); ++i)
        reinterpret_cast<BYTE*>(&devMode)[i] = (BYTE)(i * 13 + 1);
    devMode.dm.dmSize = PSDEVMODE_PUBLIC_SIZE;
    // An empty input, a single byte, the usual CRC check string and the 220 public bytes of the
    // DEVMODE.
    const std::vector<std::string> inputs = {"", "a", "123456789",
                                             std::string(reinterpret_cast<const char*>(&devMode), 220)};
    for (const std::string& input : inputs) {
        // Sent as hex digits, since the DEVMODE's bytes include zeros and quotes that a command
        // line argument could not carry. The empty input becomes an empty argument, which fromhex
        // accepts.
        std::string hex;
        for (unsigned char byte : input) {
            char digits[3];
            snprintf(digits, sizeof(digits), "%02x", byte);
            hex += digits;
        }
        const std::string command =
            "/usr/bin/python3 -c 'import sys, zlib; print(zlib.crc32(bytes.fromhex(sys.argv[1])))' '" + hex + "'";
        FILE* python = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, python);
        unsigned long expected = 0;
        ASSERT_EQ(1, fscanf(python, "%lu", &expected));
        pclose(python);
        // The cast keeps the low 32 bits of the complement. For the empty input zlib gives 0, so
        // 0xFFFFFFFF is expected; for "123456789" it gives 0xCBF43926, so 0x340BC6D9 is.
        EXPECT_EQ((DWORD)~expected, CalcCRC32(reinterpret_cast<const BYTE*>(input.data()), (DWORD)input.size()))
            << input.size();
    }
    devMode.dm.dmFields |= DM_COLLATE;
    const DWORD withCollate = Filter_CalcCRC32(&devMode);
    devMode.dm.dmFields &= ~DM_COLLATE;
    EXPECT_EQ(withCollate, Filter_CalcCRC32(&devMode));
    // The filtered CRC must leave the caller's mask as it found it, here with the bit still clear.
    EXPECT_EQ(0u, devMode.dm.dmFields & DM_COLLATE);
    // The plain CRC of the same record with the bit clear has to differ, so the filtered one is
    // not simply the CRC of the public bytes without the collate bit.
    EXPECT_NE(withCollate, CalcCRC32(reinterpret_cast<const BYTE*>(&devMode), PSDEVMODE_PUBLIC_SIZE));
}
