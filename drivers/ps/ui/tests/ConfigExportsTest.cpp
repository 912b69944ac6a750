// The configuration tool's three exports on a printer of the driver: the
// support record by version and caller, a printer's settings turned into a
// block, and a block applied to a printer, each with the records a tool
// may get wrong answered by their codes before anything of them is used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/ConfigExports.h"
#include "ui/DrvCfgData.h"
#include "ui/ModuleInit.h"
#include "ui/Overlays.h"
#include "ui/UiData.h"

namespace {

// Calls three functions found by export name in the loaded driver module with hand-filled records,
// and checks both the code returned and which record fields were written. The fixture installs and
// loads the package, attaches the driver, adds a printer and keeps a copy of its default DEVMODE,
// which every convert and force case starts from. Output fields are prefilled with a byte pattern,
// so a field the export left alone can be told from one it set. The last test joins two exports:
// the overlay block one produces is what the other applies.
const char kPrinterName[] = "Hallvik Config";
// Four bytes of the 0xEE pattern that the records are filled with; the constant and the memset
// calls must change together.
const DWORD kUntouched = 0xEEEEEEEE;

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Config"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
)";

// Sets the account for one scope. The destructor removes the variable instead of restoring an
// earlier value, so an inner scope would end an outer one too.
class AsAccount
{
public:
    explicit AsAccount(const char* account) { ::setenv("QUORVANE_USER", account, 1); }
    ~AsAccount() { ::unsetenv("QUORVANE_USER"); }
};

class ConfigExports : public ::testing::Test
{
protected:
    // The order matters: the package must be installed before it is loaded, and the driver
    // attached before the printer is added. A failed ASSERT leaves SetUp at once, but TearDown
    // still runs, so each member set here starts out null or false.
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP6.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        // Set only after the attach succeeded, so that TearDown does not detach a driver that was
        // never attached.
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinterName);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        QvTakeMessageBoxes();
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        // The DEVMODE is copied by value, so it outlives the UiData, which was filled just to get
        // it.
        m_devMode = uiData->devMode;
        FreeUiData(uiData);
        m_support = Export<int (*)(LPVOID)>("EnumDrvCfgSupport");
        m_force = Export<DWORD (*)(LPVOID)>("Cfi2DrvForceDCDIntoPrtObj");
        m_convert = Export<DWORD (*)(LPVOID)>("ConvertPrtIntoDCD");
        ASSERT_TRUE(m_support && m_force && m_convert);
    }
    // Undoes SetUp backwards, skipping the steps it did not reach. The package goes last because
    // it also unloads the module.
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        m_package.reset();
    }

    // T must be the export's exact signature, since nothing checks it. The cast goes through void*
    // because a direct one between unrelated function types draws warnings from some compilers. A
    // missing export gives null, which SetUp asserts on.
    template <class T> T Export(const char* name)
    {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    // A convert record for the printer over the DEVMODE, its outputs unset.
    DRVCFGCONVERT ConvertRecord(const PSDEVMODE* devMode, DWORD kind)
    {
        DRVCFGCONVERT record;
        std::memset(&record, 0xEE, sizeof(record));
        record.size = sizeof(record);
        record.version = 1;
        // The record keeps only the pointer, so the caller's DEVMODE has to outlive it.
        record.devMode = devMode;
        record.value12 = 1;
        record.blockKind = kind;
        std::memset(record.printerName, 0, sizeof(record.printerName));
        std::strcpy(record.printerName, kPrinterName);
        return record;
    }

    // The copies of the printer's default DEVMODE, as the spooler keeps it.
    std::vector<BYTE> PrinterInfo()
    {
        DWORD needed = 0;
        // The first call has no buffer and only asks for the size. The strings and the DEVMODE of
        // the result lie inside the same buffer, so pointers taken from it are good only while the
        // vector lives. An empty vector means failure.
        GetPrinterW(m_printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        if (!needed || !GetPrinterW(m_printer, 2, info.data(), needed, &needed))
            info.clear();
        return info;
    }
    short DefaultCopies()
    {
        std::vector<BYTE> info = PrinterInfo();
        const DEVMODEW* stored = info.empty() ? nullptr : reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
        // -1 stands for a failed query as well as for a printer without a DEVMODE, and matches
        // neither 1 nor 7, the counts the force test expects.
        return stored ? stored->dmCopies : -1;
    }
    void SetDefaultCopies(short copies)
    {
        std::vector<BYTE> info = PrinterInfo();
        ASSERT_FALSE(info.empty());
        auto* printer = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
        // Taking dm from a whole PSDEVMODE, not from a bare DEVMODEW, keeps the driver's private
        // part with it. The local copy has to live until SetPrinterW returns.
        PSDEVMODE devMode = m_devMode;
        devMode.dm.dmCopies = copies;
        printer->pDevMode = &devMode.dm;
        // Cleared so that the call carries the printer's settings and no security descriptor.
        printer->pSecurityDescriptor = nullptr;
        ASSERT_TRUE(SetPrinterW(m_printer, 2, info.data(), 0));
    }

    std::unique_ptr<DriverPackage> m_package;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    PSDEVMODE m_devMode = {};
    int (*m_support)(LPVOID) = nullptr;
    DWORD (*m_force)(LPVOID) = nullptr;
    DWORD (*m_convert)(LPVOID) = nullptr;
};

// The support record by version, size, caller and the texts it brings.
struct TSupportCase
{
    const char* name;
    DWORD version;
    DWORD size;
    const char* account;
    const char* printer;
    const char* text;
    int result;
    DWORD configurable;   // 164; kUntouched when the record is left
    DWORD access;         // 172
    DWORD textKind;       // 176
};

TEST_F(ConfigExports, SupportRecordByVersionAndCaller)
{
    // Each version's size ends where the next version's first field begins: v1 stops before
    // access, v2 before textKind.
    const DWORD v1 = offsetof(DRVCFGSUPPORT, access), v2 = offsetof(DRVCFGSUPPORT, textKind);
    const DWORD all = sizeof(DRVCFGSUPPORT);
    // The version decides what is written, not the size: version 1 with the full size still leaves
    // access and textKind untouched. The size is a minimum, so v2 is refused for version 3. For
    // the printer "Nobody" even the administrator gets the user's 0 and 2.
    const TSupportCase cases[] = {
        {"version 1, administrator", 1, v1, "Administrator", "", "", 0, 54, kUntouched, kUntouched},
        {"version 1, user", 1, all, "alice", "", "", 0, 0, kUntouched, kUntouched},
        {"version 2, administrator", 2, v2, "Administrator", "", "", 0, 54, 3, kUntouched},
        {"version 2, user", 2, v2, "alice", "", "", 0, 0, 2, kUntouched},
        {"version 3, the printer administered", 3, all, "Administrator", kPrinterName, "", 0, 54, 3, 1},
        {"version 3, a user of the printer", 3, all, "alice", kPrinterName, "Hallvik Tools", 0, 0, 2, 2},
        {"version 3, no such printer", 3, all, "Administrator", "Nobody", "Another maker", 0, 0, 2, 3},
        {"version 3, too small", 3, v2, "Administrator", kPrinterName, "", 1, kUntouched, kUntouched, kUntouched},
        {"version 2, too small", 2, v1, "Administrator", "", "", 1, kUntouched, kUntouched, kUntouched},
    };
    for (const TSupportCase& c : cases) {
        SCOPED_TRACE(c.name);
        DRVCFGSUPPORT record;
        std::memset(&record, 0xEE, sizeof(record));
        record.size = c.size;
        record.version = c.version;
        std::memset(record.printerName, 0, sizeof(record.printerName));
        std::strcpy(record.printerName, c.printer);
        std::memset(record.text, 0, sizeof(record.text));
        std::strcpy(record.text, c.text);
        int result;
        {
            // The inner scope drops the account again before the results are checked.
            AsAccount as(c.account);
            result = m_support(&record);
        }
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.configurable, record.configurable);
        EXPECT_EQ(c.access, record.access);
        EXPECT_EQ(c.textKind, record.textKind);
        if (c.result == 0) {
            EXPECT_EQ(384u, record.value8);
            EXPECT_EQ(1u, record.value12);
            EXPECT_EQ(1u, record.value16);
            EXPECT_STREQ("1.0", record.versionText);
            EXPECT_EQ(1u, record.value148);
            // The OR is zero only if all three fields are zero.
            EXPECT_EQ(0u, record.value152 | record.value156 | record.value160);
            EXPECT_EQ(77u, record.value168);
        } else {
            EXPECT_EQ(kUntouched, record.value8);
        }
    }
    EXPECT_EQ(1, m_support(nullptr));
}

// A convert record changed by one step from a good one: the code, and
// whether a block came back.
struct TConvertCase
{
    const char* name;
    // Gets the record and the DEVMODE it points to, so a step can spoil either one.
    std::function<void(DRVCFGCONVERT&, PSDEVMODE&)> change;
    DWORD result;
};

TEST_F(ConfigExports, ConvertsThePrintersSettingsIntoABlock)
{
    // Code 1 means refused before any output is written; 3 and 24 come later, after the block
    // pointer and size were cleared. Size 1724 has to differ from sizeof(DRVCFGCONVERT), as it
    // does where pointers are wider than 32 bits. The name filled with 'x' has no terminator
    // within its field.
    const TConvertCase cases[] = {
        {"whole record", [](DRVCFGCONVERT&, PSDEVMODE&) {}, 0},
        {"no DEVMODE", [](DRVCFGCONVERT& r, PSDEVMODE&) { r.devMode = nullptr; }, 1},
        {"field 12 zero", [](DRVCFGCONVERT& r, PSDEVMODE&) { r.value12 = 0; }, 1},
        {"no printer name", [](DRVCFGCONVERT& r, PSDEVMODE&) { r.printerName[0] = 0; }, 1},
        {"printer name without its end",
         [](DRVCFGCONVERT& r, PSDEVMODE&) { std::memset(r.printerName, 'x', sizeof(r.printerName)); }, 1},
        {"the 32-bit size", [](DRVCFGCONVERT& r, PSDEVMODE&) { r.size = 1724; }, 1},
        {"another driver's DEVMODE", [](DRVCFGCONVERT&, PSDEVMODE& d) { d.dm.dmDriverExtra = 0; }, 1},
        {"no such printer", [](DRVCFGCONVERT& r, PSDEVMODE&) { std::strcpy(r.printerName, "Nobody"); }, 3},
        {"no block kind", [](DRVCFGCONVERT& r, PSDEVMODE&) { r.blockKind = 0; }, 24},
    };
    for (const TConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        PSDEVMODE devMode = m_devMode;
        DRVCFGCONVERT record = ConvertRecord(&devMode, DRVCFG_DEFAULT_TYPE);
        c.change(record, devMode);
        // Taken after the change, so that only what the export itself alters is caught.
        const PSDEVMODE before = devMode;
        EXPECT_EQ(c.result, m_convert(&record));
        EXPECT_EQ(0, std::memcmp(&before, &devMode, sizeof(devMode))) << "the caller's DEVMODE changed";
        if (c.result == 0) {
            ASSERT_NE(nullptr, record.block);
            // Eight bytes are the block's head: its id, then its total size, which must agree with
            // the size in the record.
            ASSERT_GE(record.blockSize, 8u);
            EXPECT_EQ(DWORD(DRVCFG_ROOT_ID), *reinterpret_cast<const DWORD*>(record.block));
            EXPECT_EQ(record.blockSize, reinterpret_cast<const DWORD*>(record.block)[1]);
            EXPECT_EQ(384u, record.value1556);
            EXPECT_EQ(1u, record.value1560 & record.value1564 & record.value1568);
            EXPECT_EQ(0u, record.value1572 | record.value1576 | record.value1580);
            EXPECT_STREQ("1.0", record.versionText);
            EXPECT_EQ(0x10001u, record.value1720);
            // The block belongs to the caller, who has to free it.
            GlobalFree(record.block);
        } else if (c.result != 1) {
            EXPECT_EQ(nullptr, record.block);
            EXPECT_EQ(0u, record.blockSize);
            EXPECT_EQ(kUntouched, record.value1720);
        } else {
            EXPECT_EQ(kUntouched, record.blockSize);
        }
    }
    EXPECT_EQ(1u, m_convert(nullptr));
}

// A force record changed by one step from a good one: the code, whether
// the block's overlay list reached the printer, the copies of the
// printer's default DEVMODE and the profile state of the caller's DEVMODE
// afterwards.
struct TForceCase
{
    const char* name;
    // The third argument is the case's own copy of the block, for steps that replace its bytes.
    std::function<void(DRVCFGFORCE&, PSDEVMODE&, std::vector<BYTE>&)> change;
    DWORD result;
    bool applied;
    DWORD profileKind;
};

TEST_F(ConfigExports, AppliesABlockToThePrinter)
{
    // These two overlays go into the block, which is why an applied case expects a count of 2.
    ASSERT_TRUE(AddOverlayToReg(m_printer, "Logo") && AddOverlayToReg(m_printer, "Form"));
    DRVCFGCONVERT convert = ConvertRecord(&m_devMode, DRVCFG_OVERLAYS);
    ASSERT_EQ(0u, m_convert(&convert));
    // Copied out so that the exported block can be freed and each case can start from the same
    // bytes.
    const std::vector<BYTE> overlays(convert.block, convert.block + convert.blockSize);
    GlobalFree(convert.block);

    auto zero = [](DWORD DRVCFGFORCE::*field) {
        // The member pointer is captured by value, because the parameter is gone when the returned
        // lambda runs.
        return [field](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.*field = 0; };
    };
    // The profile state starts at 5. A record refused with 1 leaves it; one that passes those
    // checks has it set to 0, even if the printer (17) or the block (38) then fails. A first
    // profile id byte of 2 keeps the 5. A dmSize of 156 is that of the ANSI DEVMODEA, not of the
    // wide one. The block size of 1u << 30 is far beyond the real buffer, so it has to be refused
    // before the block is read.
    const TForceCase cases[] = {
        {"whole record", [](DRVCFGFORCE&, PSDEVMODE&, std::vector<BYTE>&) {}, 0, true, 0},
        {"a kept personal profile", [](DRVCFGFORCE&, PSDEVMODE& d, std::vector<BYTE>&) { d.profileId[0] = 2; }, 0,
         true, 5},
        {"the 32-bit size", [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.size = 84; }, 1, false, 5},
        {"no version", zero(&DRVCFGFORCE::version), 1, false, 5},
        {"field 20 zero", zero(&DRVCFGFORCE::value20), 1, false, 5},
        {"field 24 zero", zero(&DRVCFGFORCE::value24), 1, false, 5},
        {"field 40 zero", zero(&DRVCFGFORCE::value40), 1, false, 5},
        {"field 44 zero", zero(&DRVCFGFORCE::value44), 1, false, 5},
        {"field 48 zero", zero(&DRVCFGFORCE::value48), 1, false, 5},
        {"field 80 zero", zero(&DRVCFGFORCE::value80), 1, false, 5},
        {"empty text 12", [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.text12 = ""; }, 1, false, 5},
        {"no text 68", [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.text68 = nullptr; }, 1, false, 5},
        {"no block", [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.block = nullptr; }, 1, false, 5},
        {"a block past the largest", [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.blockSize = 1u << 30; },
         1, false, 5},
        {"another driver's DEVMODE", [](DRVCFGFORCE&, PSDEVMODE& d, std::vector<BYTE>&) { d.dm.dmSize = 156; }, 1,
         false, 5},
        {"no such printer", [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>&) { r.printerName = "Nobody"; }, 17,
         false, 0},
        {"a block that is none",
         [](DRVCFGFORCE& r, PSDEVMODE&, std::vector<BYTE>& b) {
             // assign may move the vector's storage, so the record's pointer and size are set
             // again afterwards.
             b.assign(16, 0xAB);
             r.block = b.data();
             r.blockSize = DWORD(b.size());
         },
         38, false, 0},
    };
    for (const TForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed in every case: overlays or copies left by the one before would
        // look like a block applied now.
        DeleteAllOverlaysFromReg(m_printer);
        SetDefaultCopies(1);
        PSDEVMODE devMode = m_devMode;
        // Differs from the printer's default of 1, so the copies read back tell whether this
        // DEVMODE reached the printer.
        devMode.dm.dmCopies = 7;
        devMode.profileKind = 5;
        devMode.profileId[0] = 1;
        std::vector<BYTE> block = overlays;
        // Filled by position, so the values must follow the order of the fields in DRVCFGFORCE.
        // The block's address is taken before the change step runs.
        DRVCFGFORCE record = {sizeof(DRVCFGFORCE), 1, kPrinterName, "a", &devMode, 1, 1, "b", "c", 0, 1, 1, 1, {},
                              "d", block.data(), DWORD(block.size()), 1};
        c.change(record, devMode, block);
        EXPECT_EQ(c.result, m_force(&record));
        EXPECT_EQ(c.profileKind, devMode.profileKind);
        // Asked of the real printer, also in the case that names "Nobody", where nothing may have
        // changed.
        EXPECT_EQ(c.applied ? 2u : 0u, GetNumberOfOverlays(m_printer));
        EXPECT_EQ(c.applied ? 7 : 1, DefaultCopies());
    }
    EXPECT_EQ(1u, m_force(nullptr));
}

} // namespace
