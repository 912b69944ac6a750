// Page layout in configuration data: the four tags the DEVMODE's layout
// fields write, with and without the EDF utility beside the driver, what
// they store back, and stored values at the edges: the later poster size,
// a poster size of no sheets, short poster records, off for any other value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AttachedPackage.h"
#include "ConfigTagBytes.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/DrvCfgData.h"
#include "ui/DrvCfgGroups.h"
#include "ui/ModuleInit.h"
#include "ui/PsDevMode.h"

namespace {

const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Layout\"\n*DefaultPageSize: A4\n"
                    "*PageSize A4: \"<</PageSize [595 842]>>setpagedevice\"\n";

// The DEVMODE's page-layout fields; the defaults are where each row starts.
struct TLayout
{
    WORD layout = 4;
    DWORD last = 0;
    WORD sheets = 5;
    DWORD fold = 0;
    WORD edge = 0;
    WORD size = 2;
    DWORD crop = 0;
    WORD overlap = 9;
    DWORD metric = 1;
};

void Put(const TLayout& fields, PSDEVMODE* devMode)
{
    devMode->pageLayout = fields.layout;
    devMode->lastPageFirst = fields.last;
    devMode->bookletSheets = fields.sheets;
    devMode->bookletFoldMarks = fields.fold;
    devMode->bookletEdge = fields.edge;
    devMode->posterSize = fields.size;
    devMode->posterCropMarks = fields.crop;
    devMode->posterOverlap = fields.overlap;
    devMode->posterMetric = fields.metric;
}

std::string Text(const PSDEVMODE& devMode)
{
    return "layout=" + std::to_string(devMode.pageLayout) + " last=" + std::to_string(devMode.lastPageFirst) +
           " sheets=" + std::to_string(devMode.bookletSheets) + " fold=" + std::to_string(devMode.bookletFoldMarks) +
           " edge=" + std::to_string(devMode.bookletEdge) + " size=" + std::to_string(devMode.posterSize) +
           " crop=" + std::to_string(devMode.posterCropMarks) + " overlap=" + std::to_string(devMode.posterOverlap) +
           " metric=" + std::to_string(devMode.posterMetric);
}

std::string Text(const TLayout& fields)
{
    PSDEVMODE devMode = {};
    Put(fields, &devMode);
    return Text(devMode);
}

TTagBytes Dwords(std::initializer_list<DWORD> values)
{
    TTagBytes out;
    for (DWORD value : values)
        PutLe32(&out, value);
    return out;
}

// The package's driver with its module attached, as the EDF utility's
// presence is asked of the module's own folder, and a printer of it.
class PageLayoutTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        QvTakeMessageBoxes();
        ASSERT_NO_FATAL_FAILURE(m_driver.Attach(m_package, "Hallvik Layout"));
        m_printer = m_driver.Printer();
    }
    void TearDown() override
    {
        m_driver.Release();
        QvTakeMessageBoxes();
    }

    void PlaceEdfUtility(bool placed)
    {
        const std::string path = DriverPackage::DriverHostFile("KQDRVED.so");
        if (placed)
            std::ofstream(path) << "";
        else
            std::filesystem::remove(path);
    }

    // The group's tags alone, in the order the group writes them.
    TTagBytes Written(const TLayout& fields)
    {
        PSDEVMODE devMode = {};
        Put(fields, &devMode);
        PRINTERDATA data = {};
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &devMode, &data);
        if (!config || !TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP)) {
            FreeCreateCfgDataCntrl(config);
            return {};
        }
        EXPECT_EQ(1, CreateEDFTag(config, DRVCFG_ADD_AND_CLOSE));
        // Every creator closes what it opened: the root is the open tag again.
        const BYTE* root = TagCreate_GetMemPointer(config->create);
        const TTagBytes block(root, root + TagCreate_GetSize(config->create));
        FreeCreateCfgDataCntrl(config);
        return block;
    }

    // The DEVMODE's layout fields after the block is applied to the start.
    std::string Applied(const TTagBytes& block, const TLayout& start)
    {
        PSDEVMODE devMode = {};
        Put(start, &devMode);
        PRINTERDATA data = {};
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &devMode, &data, block.data(), (DWORD)block.size());
        if (!config)
            return "no control";
        EXPECT_EQ(1, RestoreDrvCfgDataBlockToCurSet(config));
        FreeParseCfgDataCntrl(config);
        return Text(devMode);
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_driver;
    HANDLE m_printer = nullptr;
};

// What the fields write (only tag 27 where a row gives it), and what the
// block stores back into a DEVMODE of the start fields.
struct TWrittenCase
{
    const char* label;
    bool edf;
    TLayout fields;
    DWORD tag;
    const char* written;
    TLayout back;
};

TEST_F(PageLayoutTags, TheLayoutFieldsAreWrittenAndStoredBack)
{
    const TWrittenCase cases[] = {
        {.label = "pages per sheet with last page first comes back as pages per sheet", .edf = true,
         .fields = {.layout = 2, .last = 1, .sheets = 0, .size = 0, .overlap = 50, .metric = 0}, .tag = 0,
         .written = "27(1=257) 28(1=42 2=28 3=2 4=0) 29(1=2 2=2 3=42 4=2 5=[20 50 100 72 37]) 25(1=1)",
         .back = {.layout = 1, .last = 1, .sheets = 0, .size = 0, .overlap = 50, .metric = 0}},
        {.label = "without the EDF utility no tag 27, while booklet and poster still apply", .edf = false,
         .fields = {.layout = 1, .sheets = 8, .fold = 1, .edge = 1, .size = 1, .crop = 1, .overlap = 300},
         .tag = 0, .written = "28(1=0 2=29 3=1 4=8) 29(1=3 2=3 3=0 4=1 5=[20 300 254 72 35]) 25(1=2)",
         .back = {.sheets = 8, .fold = 1, .edge = 1, .size = 1, .crop = 1, .overlap = 300}},
        {.label = "normal pages", .edf = true, .fields = {.layout = 0}, .tag = 27, .written = "27(1=256)",
         .back = {.layout = 0}},
        {.label = "pages per sheet", .edf = true, .fields = {.layout = 1}, .tag = 27, .written = "27(1=257)",
         .back = {.layout = 1}},
        {.label = "booklet", .edf = true, .fields = {.layout = 3}, .tag = 27, .written = "27(1=258)",
         .back = {.layout = 3}},
        {.label = "poster", .edf = true, .fields = {.layout = 4}, .tag = 27, .written = "27(1=259)",
         .back = {.layout = 4}},
        {.label = "a mode no tag names", .edf = true, .fields = {.layout = 9}, .tag = 27, .written = "",
         .back = {}},
    };
    for (const TWrittenCase& c : cases) {
        PlaceEdfUtility(c.edf);
        const TTagBytes block = Written(c.fields);
        EXPECT_EQ(c.written, DumpBlock(block.data(), block.size(), c.tag)) << c.label;
        EXPECT_EQ(Text(c.back), Applied(block, TLayout{})) << c.label;
    }
}

// Stored tags at the edges of what they hold.
struct TAppliedCase
{
    const char* label;
    TTagBytes block;
    TLayout start = {};
    TLayout after = {};
};

TEST_F(PageLayoutTags, StoredValuesAtTheEdges)
{
    const TAppliedCase cases[] = {
        {.label = "4 sheets across, then 3: the later wins",
         .block = Block({Container(29, {Value(1, 4), Value(2, 3)})}), .after = {.size = 1}},
        {.label = "fewer than 2 sheets is no poster size", .block = Block({Container(29, {Value(1, 1)})}),
         .after = {}},
        {.label = "a poster record of 12 bytes sets the overlap and the metric flag",
         .block = Block({Container(29, {Tag(5, Dwords({12, 77, 100}))})}), .start = {.metric = 0},
         .after = {.overlap = 77, .metric = 1}},
        {.label = "a poster record in inches", .block = Block({Container(29, {Tag(5, Dwords({20, 60, 100, 72, 37}))})}),
         .after = {.overlap = 60, .metric = 0}},
        {.label = "crop marks on", .block = Block({Container(29, {Value(3, 42), Value(4, 1)})}),
         .after = {.crop = 1}},
        {.label = "any other reverse value is off", .block = Block({Container(25, {Value(1, 7)})}),
         .start = {.last = 1}, .after = {.last = 0}},
        {.label = "any other edge is left and any other fold value off",
         .block = Block({Container(28, {Value(1, 99), Value(2, 5), Value(3, 7)})}), .start = {.fold = 1, .edge = 1},
         .after = {}},
        {.label = "sheets per bundle as stored", .block = Block({Container(28, {Value(4, 16)})}),
         .after = {.sheets = 16}},
        {.label = "a count of sheets beyond the field", .block = Block({Container(28, {Value(4, 70000)})}),
         .after = {}},
        {.label = "a layout value no mode has", .block = Block({Container(27, {Value(1, 300)})}), .after = {}},
        {.label = "a subtag without a value", .block = Block({Container(27, {Tag(1, TTagBytes{})})}), .after = {}},
    };
    for (const TAppliedCase& c : cases)
        EXPECT_EQ(Text(c.after), Applied(c.block, c.start)) << c.label;
}

} // namespace
