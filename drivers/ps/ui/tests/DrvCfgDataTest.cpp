// Building and applying configuration data: which block types give a block,
// blocks applied without a change where no group knows their tags (a root
// other than 1, unknown IDs or malformed children), and the printer's stored
// default configuration, written to printer data and the user's key, the
// user's copy winning when it is read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DriverPrinterTest.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/win32/Memory.h"
#include "ui/DrvCfgData.h"
#include "ui/PrinterRecords.h"
#include "ui/PsDevMode.h"

namespace {

// Little-endian tag blocks are built here byte by byte and passed to the configuration code
// through a fixture that fills both settings structures with fixed patterns. A build is summed up
// as a short string or a copy of its bytes, and an apply is judged by comparing the bytes of both
// structures before and after. The storage tests put blocks into printer data and the user's key
// through separate helpers, then ask the reader which one it finds. Both stores persist between
// steps of a test, so the order of the store calls matters.
typedef std::vector<BYTE> Bytes;
typedef std::vector<std::string> Lines;

const char16_t kOwnKey[] = u"Software\\Hallvik\\Printers\\Hallvik P";
const Bytes kRootOnly = {1, 0, 0, 0, 8, 0, 0, 0};

// A length of 0 means the true length, header included: Tag(18, {3, 0, 0, 0}) is 12 bytes and says
// 12. A length given by the caller is written as it stands, so Tag(6, {1, 0, 0, 0}, 40) is still
// 12 bytes but claims 40. A length field of 0 therefore cannot be made with this helper.
Bytes Tag(DWORD id, const Bytes& data, DWORD length = 0)
{
    Bytes out;
    const DWORD fields[] = {id, length ? length : DWORD(8 + data.size())};
    for (DWORD field : fields)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(BYTE(field >> shift));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

class DrvCfgData : public DriverPrinterTest
{
protected:
    void SetUp() override
    {
        DriverPrinterTest::SetUp();
        // The two structures get different fill bytes, so Settings() has a known content to
        // compare and a stray write into one of them shows unless it happens to write the fill
        // value itself.
        std::memset(&m_devMode, 0x3C, sizeof(m_devMode));
        std::memset(&m_printerData, 0x5D, sizeof(m_printerData));
    }
    // The settings' bytes, to see that nothing changed them.
    Bytes Settings() const
    {
        const BYTE* devMode = reinterpret_cast<const BYTE*>(&m_devMode);
        const BYTE* data = reinterpret_cast<const BYTE*>(&m_printerData);
        Bytes out(devMode, devMode + sizeof(m_devMode));
        out.insert(out.end(), data, data + sizeof(m_printerData));
        return out;
    }
    // The block a build of that type gives, or "none".
    std::string Built(DWORD type)
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        if (!config)
            return "no control";
        // The result number comes first in the string, then what the block holds, then a mark if
        // the builder's tag control is still set after the build. "1 settings" thus also says that
        // the control was gone by then.
        const int result = GenerateDrvCfgDataBlockByType(config, type);
        std::string out = std::to_string(result);
        if (config->block)
            out += Bytes(config->block, config->block + config->blockSize) == kRootOnly ? " root" : " settings";
        out += config->create ? " control kept" : "";
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    Bytes BuiltBlock(DWORD type)
    {
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &m_devMode, &m_printerData);
        Bytes out;
        if (config && GenerateDrvCfgDataBlockByType(config, type) && config->block)
            out.assign(config->block, config->block + config->blockSize);
        FreeCreateCfgDataCntrl(config);
        return out;
    }
    int Apply(const Bytes& block)
    {
        // A heap block of its exact size, so that a read past it is seen.
        std::unique_ptr<BYTE[]> exact(new BYTE[block.size()]);
        // The parse control is given this heap copy, so the copy has to outlive it: the control is
        // freed before the return, and the copy goes when the method ends. A result of -1 keeps a
        // control that was never made apart from the 0 and 1 of the restore call.
        std::memcpy(exact.get(), block.data(), block.size());
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData, exact.get(), (DWORD)block.size());
        if (!config)
            return -1;
        const int result = RestoreDrvCfgDataBlockToCurSet(config);
        FreeParseCfgDataCntrl(config);
        return result;
    }
    void StorePrinterCopy(const Bytes& block)
    {
        ASSERT_TRUE(SavePrinterDataToRegistry(m_printer, block.data(), (DWORD)block.size(), RECORD_DEF_DRVCFG_DATA));
    }
    void StoreUserCopy(const Bytes& block)
    {
        HKEY key = nullptr;
        // The call opens the key if it exists and creates it otherwise, so a test can store a user
        // copy several times and the last value replaces the one before.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                 &key, nullptr));
        EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"DefDrvCfgData", 0, REG_BINARY, block.data(),
                                                (DWORD)block.size()));
        RegCloseKey(key);
    }
    // The stored default configuration as the reader finds it, or "none".
    Bytes Stored()
    {
        DWORD size = 0;
        BYTE* block = GetStoredDrvCfgData(m_printer, &size);
        if (!block)
            return Bytes{'n', 'o', 'n', 'e'};
        // The bytes are copied out before the record is released, because the reader hands over a
        // buffer that the caller has to free.
        Bytes out(block, block + size);
        FreeRecord(block);
        return out;
    }

    PSDEVMODE m_devMode;
    PRINTERDATA m_printerData;
};

// The document and printer bits always give their settings; the list groups
// alone give nothing while the printer has no list.
TEST_F(DrvCfgData, ABlockTypeGivesABlockWhenItsGroupsDo)
{
    const Bytes before = Settings();
    struct TypeCase {
        DWORD type;
        const char* built;
    };
    // The text group gives no block alone, but joined with the document bit it does not stop that
    // group's settings from being built. The last case joins three list bits and still gives 0, so
    // no bare root is handed out.
    for (const TypeCase& c : {TypeCase{0, "0"}, TypeCase{DRVCFG_SIMPLE_TEXTS, "0"},
                              TypeCase{DRVCFG_SIMPLE_TEXTS | DRVCFG_DOCUMENT, "1 settings"},
                              TypeCase{DRVCFG_DOCUMENT, "1 settings"}, TypeCase{DRVCFG_PRINTER, "1 settings"},
                              TypeCase{DRVCFG_DEFAULT_TYPE, "1 settings"},
                              TypeCase{DRVCFG_DOWNLOADED_FONTS | DRVCFG_OVERLAYS | DRVCFG_USER_PAPERS, "0"}}) {
        EXPECT_EQ(c.built, Built(c.type)) << c.type;
    }
    EXPECT_EQ(before, Settings());
    EXPECT_EQ(0, GenerateDrvCfgDataBlockByType(nullptr, DRVCFG_DEFAULT_TYPE));
    EXPECT_EQ(nullptr, InitCreateCfgDataCntrl(m_printer, nullptr, &m_printerData));
    EXPECT_EQ(nullptr, InitCreateCfgDataCntrl(nullptr, &m_devMode, &m_printerData));
}

TEST_F(DrvCfgData, ABlockNoGroupKnowsChangesNothing)
{
    const Bytes before = Settings();
    struct ApplyCase {
        const char* label;
        Bytes block;
    };
    // The malformed cases differ in where the length goes wrong. In "a child past the root" the
    // root is 32 bytes long, and its second child starts at offset 20 and claims 40, which would
    // end at 60. "A root longer than the block" claims 64 bytes in a block of 8.
    const ApplyCase cases[] = {
        {"the root alone", kRootOnly},
        {"a root of another ID", Tag(2, Tag(18, {3, 0, 0, 0}))},
        {"tags no group knows", Tag(1, Cat({Tag(5, {1, 0, 0, 0}), Tag(1000, {}), Tag(24, Tag(1, {9, 0, 0, 0}))}))},
        {"the same tag twice", Tag(1, Cat({Tag(23, {1, 0, 0, 0}), Tag(23, {2, 0, 0, 0})}))},
        {"a child past the root", Tag(1, Cat({Tag(5, {1, 0, 0, 0}), Tag(6, {1, 0, 0, 0}, 40)}))},
        {"a root longer than the block", Tag(1, {}, 64)},
        {"a block shorter than a header", Bytes{1, 0, 0}},
    };
    for (const ApplyCase& c : cases) {
        // A block with nothing to apply still counts as success, so the result alone cannot show
        // that it was ignored; the comparison of the settings does that. The restore call gives 0
        // for a missing control, as checked below the loop.
        EXPECT_EQ(1, Apply(c.block)) << c.label;
        EXPECT_EQ(before, Settings()) << c.label;
    }
    EXPECT_EQ(0, RestoreDrvCfgDataBlockToCurSet(nullptr));
    EXPECT_EQ(nullptr, InitParseCfgDataCntrl(m_printer, &m_devMode, &m_printerData, kRootOnly.data(), 0));
}

TEST_F(DrvCfgData, TheDefaultConfigurationIsStoredForThePrinterAndTheUser)
{
    // Built first from the same settings, this is the reference for both stored copies. The check
    // against the bare root keeps the test from passing on a configuration without any settings.
    const Bytes built = BuiltBlock(DRVCFG_DEFAULT_TYPE);
    ASSERT_NE(kRootOnly, built);
    ASSERT_EQ(1, WriteCurSetDrvCfgDataToReg(m_printer, &m_devMode, &m_printerData));
    DWORD size = 0;
    LPBYTE printerCopy = GetPrinterDataFromRegistry(m_printer, &size, RECORD_DEF_DRVCFG_DATA);
    ASSERT_NE(nullptr, printerCopy);
    EXPECT_EQ(built, Bytes(printerCopy, printerCopy + size));
    FreeRecord(printerCopy);
    // Writing the configuration also leaves a 4-byte value of 1 under this name in the printer
    // data, so the test reads it back as a number.
    DWORD test = 0, type = 0, needed = 0;
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GetPrinterDataW(m_printer, u"PRT_HKLM_REG_WRITE_TEST", &type,
                                                    reinterpret_cast<LPBYTE>(&test), sizeof(test), &needed));
    EXPECT_EQ(1u, test);
    EXPECT_EQ(built, Stored());
    const Lines journal = TakeJournal();
    ASSERT_FALSE(journal.empty());
    // The user's key has to be the last thing in the journal, which pins the order of the writes:
    // printer data first, then the user's copy.
    EXPECT_EQ("registry\tPrinter Hallvik P\thkcu, \"Software\\Hallvik\\Printers\\Hallvik P\", DefDrvCfgData",
              journal.back());
    EXPECT_EQ(0, WriteCurSetDrvCfgDataToReg(m_printer, nullptr, &m_printerData));
}

// The user's copy wins, even over a printer copy written after it; an
// empty one or a printer copy of another size than its size value does not.
TEST_F(DrvCfgData, TheUsersStoredConfigurationWinsOverThePrinters)
{
    // The two blocks differ in the value of tag 18 alone, 2 for the user and 3 for the printer, so
    // the bytes returned tell which copy was read.
    const Bytes user = Tag(1, Tag(18, {2, 0, 0, 0})), printer = Tag(1, Tag(18, {3, 0, 0, 0}));
    EXPECT_EQ((Bytes{'n', 'o', 'n', 'e'}), Stored());
    StoreUserCopy(user);
    StorePrinterCopy(printer);
    EXPECT_EQ(user, Stored());
    StoreUserCopy({});
    EXPECT_EQ(printer, Stored());
    // The printer block is 20 bytes long, 8 for the root and 12 for tag 18, so the size value now
    // says 21. The user's value is still empty at this point, which leaves the reader without a
    // usable copy.
    DWORD wrongSize = (DWORD)printer.size() + 1;
    ASSERT_EQ((DWORD)ERROR_SUCCESS, SetPrinterDataW(m_printer, u"DefDrvCfgDataSize", REG_DWORD,
                                                    reinterpret_cast<LPBYTE>(&wrongSize), sizeof(wrongSize)));
    EXPECT_EQ((Bytes{'n', 'o', 'n', 'e'}), Stored());
    const Bytes before = Settings();
    // Tag 7 is a bare 8-byte header that claims 99 bytes in a block of 28. The well-formed tag 18
    // before it must not lead to a changed setting either.
    StoreUserCopy(Tag(1, Cat({Tag(18, {2, 0, 0, 0}), Tag(7, {}, 99)})));
    RestoreCurSetByDrvCfgDataFromReg(m_printer, &m_devMode, &m_printerData);
    EXPECT_EQ(before, Settings());
}

} // namespace
