// Installable options in configuration data: the records each option's
// current choice writes, what they select again on a printer of the same
// numbers, and the edges of the matching rules: a paper source matched on
// its first three numbers, output bins written up to the current one, the
// duplexer by position, flash memory and hard disk gated by their first
// subtag, one record per cartridge with numbers; and the user names of media
// types and output bins that go with them.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "ConfigTagBytes.h"
#include "HallvikDataFile.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/MachineFolder.h"
#include "ui/BinaryPpd.h"
#include "ui/DrvCfgData.h"
#include "ui/DrvCfgGroups.h"
#include "ui/ModuleInit.h"
#include "ui/PpdCache.h"
#include "ui/PsDevMode.h"

namespace {

// Installable features, one a line: the keyword, then its options, each
// "Option=n,n,..." with its DrvCfg numbers, "Option=-" with extension data
// but no numbers, or the bare keyword without extension data.
std::string OptionsPpd(const std::vector<std::string>& features)
{
    std::string text = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Options\"\n"
                       "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                       "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                       "*OpenGroup: InstallableOptions\n";
    for (const std::string& line : features) {
        std::istringstream words(line);
        std::string feature, extensions;
        words >> feature;
        text += "*OpenUI *" + feature + ": PickOne\n";
        bool first = true;
        for (std::string word; words >> word;) {
            const size_t equals = word.find('=');
            const std::string option = word.substr(0, equals);
            if (first)
                text += "*Default" + feature + ": " + option + "\n";
            first = false;
            text += "*" + feature + " " + option + ": \"\"\n";
            if (equals == std::string::npos)
                continue;
            std::string numbers = word.substr(equals + 1);
            if (numbers == "-") {
                extensions += "*KWEXT" + feature + " " + option + ": \"Bidi: " + option + "\"\n";
                continue;
            }
            for (char& c : numbers)
                c = c == ',' ? ' ' : c;
            extensions += "*KWEXT" + feature + " " + option + ": \"DrvCfg: " + numbers + "\"\n";
        }
        text += "*CloseUI: *" + feature + "\n" + extensions;
    }
    return text + "*CloseGroup: InstallableOptions\n";
}

// Every installable option the group knows, with choices whose numbers the
// rows below name.
const std::string kOptionsPpd = OptionsPpd({
    "Tray2 None=256,0 Seven=256,3,2,7 Plain=256,3,2",
    "Tray3 None=256,0 Big=256,4,1,0,8,9",
    "Envelope None Feeder=300,5,1",
    "OutputBins Standard=257,1,1 Mailbox=257,2,15,6 Stacker=257,3,2 Sorter=257,4,3",
    "Duplexer None=258,15 Unit=-",
    "Flash None=260,0 F64=260,5,0,9,7,3",
    "HardDisk None=261,0 HD=261,4",
    "LeftCartridge Black=- Color=263,28,5,1,2,3,4",
    "RightCartridge Photo=263,29,7 Color=263,29,8,9",
    "InstFontSimm None=264,0 Simm1=264,2,6",
    "FaxCard None=265,0 Card=265,3,3",
});

// A memory option without extension data before trays that have numbers.
const std::string kMemoryFirstPpd = "*PPD-Adobe: \"4.3\"\n"
                                    "*OpenGroup: InstallableOptions\n"
                                    "*OpenUI *InstalledMemory: PickOne\n*DefaultInstalledMemory: 8MB\n"
                                    "*InstalledMemory 8MB: \"\"\n*InstalledMemory 16MB: \"\"\n"
                                    "*CloseUI: *InstalledMemory\n*VMOption 8MB: \"4000000\"\n"
                                    "*OpenUI *Tray2: PickOne\n*DefaultTray2: A\n*Tray2 A: \"\"\n"
                                    "*CloseUI: *Tray2\n*KWEXTTray2 A: \"DrvCfg: 256 1 1\"\n"
                                    "*CloseGroup: InstallableOptions\n";

std::string ManyTraysPpd(int count)
{
    std::vector<std::string> trays;
    for (int n = 1; n <= count; ++n)
        trays.push_back("Tray" + std::to_string(n) + " A=256," + std::to_string(n) + ",1");
    return OptionsPpd(trays);
}

// The printer's installable options as the data file gives them.
class OptionTags : public HallvikPpdPrinterTest
{
protected:
    const UIGROUP* Feature(const std::string& name) const
    {
        return (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, name.c_str());
    }

    // Printer data whose installable options hold these choices
    // ("Feature=Option"), every other the first.
    PRINTERDATA Choices(const std::vector<std::string>& choices) const
    {
        PRINTERDATA data = {};
        for (const std::string& choice : choices) {
            const size_t equals = choice.find('=');
            const UIGROUP* feature = Feature(choice.substr(0, equals));
            WORD index = PPD_NOT_FOUND;
            if (feature)
                LISTOBJ_FindItemIndex((LISTOBJ*)feature->options, choice.substr(equals + 1).c_str(), &index);
            if (!feature || index == PPD_NOT_FOUND || feature->classIndex >= FEATURE_SELECTIONS) {
                ADD_FAILURE() << "no choice " << choice;
                continue;
            }
            data.features[feature->classIndex] = (BYTE)index;
        }
        return data;
    }

    // The installable options not on their first choice, as "Feature=Option".
    std::string Chosen(const PRINTERDATA& data) const
    {
        std::string out;
        for (const UIGROUP* feature = m_ppd->features; feature; feature = (const UIGROUP*)feature->list.next) {
            if (feature->groupSection != 1 || feature->classIndex >= FEATURE_SELECTIONS ||
                data.features[feature->classIndex] == 0)
                continue;
            const LISTOBJ* option =
                LISTOBJ_FindIndexed((LISTOBJ*)feature->options, data.features[feature->classIndex]);
            out += (out.empty() ? "" : " ") + std::string(feature->list.name) + "=" +
                   (option ? option->name : "?");
        }
        return out;
    }

    // The group's tags alone, written from the printer data.
    TTagBytes Written(PRINTERDATA data)
    {
        PSDEVMODE devMode = {};
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &devMode, &data);
        if (!config || !TagCreate_Create(config->create, DRVCFG_ROOT_ID, DRVCFG_ROOT_STEP)) {
            FreeCreateCfgDataCntrl(config);
            return {};
        }
        EXPECT_EQ(1, CreatePPDOptionsTag(config, DRVCFG_ADD_AND_CLOSE));
        // Every creator closes what it opened: the root is the open tag again.
        const BYTE* root = TagCreate_GetMemPointer(config->create);
        const TTagBytes block(root, root + TagCreate_GetSize(config->create));
        FreeCreateCfgDataCntrl(config);
        return block;
    }

    // What the block selects on printer data whose options all hold their first choice.
    std::string Applied(const TTagBytes& block)
    {
        PSDEVMODE devMode = {};
        PRINTERDATA data = {};
        CFGDATAPARSECNTRL* config =
            InitParseCfgDataCntrl(m_printer, &devMode, &data, block.data(), (DWORD)block.size());
        if (!config)
            return "no control";
        EXPECT_EQ(1, RestoreDrvCfgDataBlockToCurSet(config));
        FreeParseCfgDataCntrl(config);
        return Chosen(data);
    }
};

std::string Records(int count)
{
    std::string out = "256(";
    for (int n = 1; n <= count; ++n)
        out += (n > 1 ? " " : "") + std::string("65536(1=") + std::to_string(n) + " 2=1)";
    return out + ")";
}

// What each option's current choice writes, and what the block selects
// again on the same printer with every choice reset.
struct TWrittenCase
{
    const char* label;
    const std::string* ppd;
    std::vector<std::string> choices;
    DWORD tag;
    std::string written;
    const char* back;
};

TEST_F(OptionTags, TheCurrentChoicesAreWrittenByTheirNumbersAndSelectedAgain)
{
    const std::string manyTrays = ManyTraysPpd(66);
    const TWrittenCase cases[] = {
        {.label = "every tray whose choice is a paper source, of 3 and 6 numbers",
         .ppd = &kOptionsPpd, .choices = {"Tray2=Plain", "Tray3=Big", "Envelope=Feeder"}, .tag = 256,
         .written = "256(65536(1=3 2=2) 65536(1=4 2=1 3=0 4=8 5=9))", .back = "Tray2=Plain Tray3=Big"},
        {.label = "a paper source of 4 numbers", .ppd = &kOptionsPpd, .choices = {"Tray2=Seven", "Tray3=Big"},
         .tag = 256, .written = "256(65536(1=3 2=2 3=7) 65536(1=4 2=1 3=0 4=8 5=9))",
         .back = "Tray2=Seven Tray3=Big"},
        {.label = "the third output bin: three records", .ppd = &kOptionsPpd, .choices = {"OutputBins=Stacker"},
         .tag = 257, .written = "257(65536(1=1 2=1) 65536(1=2 2=15 4=6) 65536(1=3 2=2))",
         .back = "OutputBins=Stacker"},
        {.label = "the first output bin", .ppd = &kOptionsPpd, .choices = {}, .tag = 257,
         .written = "257(65536(1=1 2=1))", .back = ""},
        {.label = "the duplexer's first choice", .ppd = &kOptionsPpd, .choices = {}, .tag = 258,
         .written = "258(1=15)", .back = ""},
        {.label = "a duplexer choice without numbers", .ppd = &kOptionsPpd, .choices = {"Duplexer=Unit"},
         .tag = 258, .written = "", .back = ""},
        {.label = "flash memory 260 0 changes nothing", .ppd = &kOptionsPpd, .choices = {}, .tag = 260,
         .written = "260(1=0 65536(1=1 4=0))", .back = ""},
        {.label = "flash memory of 6 numbers", .ppd = &kOptionsPpd, .choices = {"Flash=F64"}, .tag = 260,
         .written = "260(1=5 65536(1=1 2=9 3=7 4=5))", .back = "Flash=F64"},
        {.label = "a hard disk", .ppd = &kOptionsPpd, .choices = {"HardDisk=HD"}, .tag = 261,
         .written = "261(1=4 65536(1=1 4=4))", .back = "HardDisk=HD"},
        {.label = "no toner cartridge", .ppd = &kOptionsPpd, .choices = {}, .tag = 262, .written = "",
         .back = ""},
        {.label = "only the right cartridge has numbers", .ppd = &kOptionsPpd, .choices = {}, .tag = 263,
         .written = "263(65536(1=29 2=7))", .back = ""},
        {.label = "both cartridges, the left first", .ppd = &kOptionsPpd,
         .choices = {"LeftCartridge=Color", "RightCartridge=Color"}, .tag = 263,
         .written = "263(65536(1=28 2=5 3=1 4=2 5=3 6=4) 65536(1=29 2=8 3=9))",
         .back = "LeftCartridge=Color RightCartridge=Color"},
        {.label = "a font SIMM of 3 numbers", .ppd = &kOptionsPpd, .choices = {"InstFontSimm=Simm1"}, .tag = 264,
         .written = "264(65536(1=1 2=6 3=2))", .back = "InstFontSimm=Simm1"},
        {.label = "a fax card of 3 numbers", .ppd = &kOptionsPpd, .choices = {"FaxCard=Card"}, .tag = 265,
         .written = "265(65536(1=1 3=3))", .back = "FaxCard=Card"},
        {.label = "no paper sources after a memory option without numbers", .ppd = &kMemoryFirstPpd,
         .choices = {}, .tag = 256, .written = "", .back = ""},
        {.label = "64 installable options at most", .ppd = &manyTrays, .choices = {}, .tag = 256,
         .written = Records(64), .back = ""},
    };
    const std::string* used = nullptr;
    for (const TWrittenCase& c : cases) {
        if (c.ppd != used) {
            ASSERT_TRUE(Use(*c.ppd)) << c.label;
            used = c.ppd;
        }
        const TTagBytes block = Written(Choices(c.choices));
        EXPECT_EQ(c.written, DumpBlock(block.data(), block.size(), c.tag)) << c.label;
        EXPECT_EQ(c.back, Applied(block)) << c.label;
    }
}

// Stored records against the matching rules, on printer data whose options
// all hold their first choice.
struct TAppliedCase
{
    const char* label;
    TTagBytes block;
    const char* chosen;
};

TEST_F(OptionTags, ARecordSelectsTheFirstChoiceOfItsNumbers)
{
    ASSERT_TRUE(Use(kOptionsPpd));
    const auto record = [](std::initializer_list<TTagBytes> subtags) { return Container(0x10000, subtags); };
    const TAppliedCase cases[] = {
        {"three numbers match three, not four", Block({Container(256, {record({Value(1, 3), Value(2, 2)})})}),
         "Tray2=Plain"},
        {"a third subtag of 7 matches the four",
         Block({Container(256, {record({Value(1, 3), Value(2, 2), Value(3, 7)})})}), "Tray2=Seven"},
        {"subtags 4 and 5 are not compared",
         Block({Container(256, {record({Value(1, 4), Value(2, 1), Value(4, 99), Value(5, 99)})})}), "Tray3=Big"},
        {"the first numbers match whatever the kind", Block({Container(256, {record({Value(1, 5), Value(2, 1)})})}),
         "Envelope=Feeder"},
        {"no paper source of those numbers", Block({Container(256, {record({Value(1, 9), Value(2, 1)})})}), ""},
        {"output bins one after another: the last match stays",
         Block({Container(257, {record({Value(1, 4), Value(2, 3)}), record({Value(1, 2), Value(2, 15)})})}),
         "OutputBins=Mailbox"},
        {"duplexer 16: the second choice, whatever its numbers", Block({Container(258, {Value(1, 16)})}),
         "Duplexer=Unit"},
        {"duplexer 17 changes nothing", Block({Container(258, {Value(1, 17)})}), ""},
        {"flash memory 0: its record is not applied",
         Block({Container(260, {Value(1, 0), record({Value(1, 1), Value(4, 5)})})}), ""},
        {"flash memory installed", Block({Container(260, {Value(1, 5), record({Value(1, 1), Value(4, 5)})})}),
         "Flash=F64"},
        {"a record before the first subtag is not applied",
         Block({Container(260, {record({Value(1, 1), Value(4, 5)}), Value(1, 5)})}), ""},
        {"a hard disk", Block({Container(261, {Value(1, 4), record({Value(1, 1), Value(4, 4)})})}), "HardDisk=HD"},
        {"the right cartridge by its second number",
         Block({Container(263, {record({Value(1, 29), Value(2, 8)})})}), "RightCartridge=Color"},
        {"the left cartridge", Block({Container(263, {record({Value(1, 28), Value(2, 5)})})}),
         "LeftCartridge=Color"},
        {"no cartridge 30", Block({Container(263, {record({Value(1, 30), Value(2, 8)})})}), ""},
        {"a font SIMM by its third subtag", Block({Container(264, {record({Value(1, 1), Value(3, 2)})})}),
         "InstFontSimm=Simm1"},
        {"a fax card", Block({Container(265, {record({Value(3, 3)})})}), "FaxCard=Card"},
        {"a toner cartridge", Block({Container(262, {record({Value(1, 1)})})}), ""},
    };
    for (const TAppliedCase& c : cases)
        EXPECT_EQ(c.chosen, Applied(c.block)) << c.label;
}

const char kNamesPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Names"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
*OpenUI *KWMediaType: PickOne
*DefaultKWMediaType: Plain
*KWMediaType Plain: ""
*KWMediaType Glossy: ""
*KWMediaType Film: ""
*KWMediaType Card: ""
*CloseUI: *KWMediaType
*KWEXTKWMediaType Plain: "DrvCfg: 3 1"
*KWEXTKWMediaType Glossy: "DrvCfg: 3 2"
*KWEXTKWMediaType Card: "DrvCfg: 3 4"
*OpenUI *KWOutputBin: PickOne
*DefaultKWOutputBin: Bin1
*KWOutputBin Bin1: ""
*KWOutputBin Bin2: ""
*CloseUI: *KWOutputBin
*KWEXTKWOutputBin Bin1: "DrvCfg: 6 1"
*KWEXTKWOutputBin Bin2: "DrvCfg: 6 2"
)";

// The package's driver with its module attached, whose own strings give the
// names' prefixes, and a printer of it.
class OptionUserNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        QvTakeMessageBoxes();
        ASSERT_NO_FATAL_FAILURE(m_driver.Attach(m_package, "Hallvik Names"));
        m_printer = m_driver.Printer();
    }
    void TearDown() override
    {
        m_driver.Release();
        QvTakeMessageBoxes();
    }

    void SetName(const std::string& valueName, const std::string& text)
    {
        const std::u16string name = QvUtf16(valueName), value = QvUtf16(text);
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, (LPCWSTR)name.c_str(), REG_SZ,
                                                        (LPBYTE)value.c_str(), DWORD((value.size() + 1) * 2)));
    }

    // Tags 4 and 7 of a printer settings block.
    std::string Written()
    {
        PSDEVMODE devMode = {};
        PRINTERDATA data = {};
        CFGDATACREATECNTRL* config = InitCreateCfgDataCntrl(m_printer, &devMode, &data);
        if (!config || !GenerateDrvCfgDataBlockByType(config, DRVCFG_PRINTER)) {
            FreeCreateCfgDataCntrl(config);
            return "no block";
        }
        const std::string media = DumpBlock(config->block, config->blockSize, 4);
        const std::string bins = DumpBlock(config->block, config->blockSize, 7);
        FreeCreateCfgDataCntrl(config);
        return media + "|" + bins;
    }

    DriverPackage m_package{"KQDRVP1.PPD", kNamesPpd};
    AttachedPackage m_driver;
    HANDLE m_printer = nullptr;
};

// The names stored for the options, and the tags they give.
struct TUserNameCase
{
    const char* label;
    std::vector<std::pair<std::string, std::string>> names;
    std::string written;
};

TEST_F(OptionUserNames, AreWrittenForTheOptionsWithExtensionData)
{
    const std::string page = "\"@" + std::to_string(GetACP());
    const std::string longest(255, 'y');
    const TUserNameCase cases[] = {
        {"no names, no tags", {}, "|"},
        {"the names of options with extension data",
         {{"UserMediaName_Glossy", "Photo"}, {"UserMediaName_Film", "Clear"}, {"UserMailboxName_Bin2", "Anna's"}},
         "4(65536(1=2 2=\"Photo" + page + "))|7(65536(1=2 2=\"Anna's" + page + "))"},
        {"a name of 255 characters, not one of 256",
         {{"UserMediaName_Plain", longest}, {"UserMediaName_Card", std::string(256, 'x')}},
         "4(65536(1=1 2=\"" + longest + page + "))|"},
        {"an empty name", {{"UserMailboxName_Bin1", ""}}, "|7(65536(1=1 2))"},
    };
    for (const TUserNameCase& c : cases) {
        for (const auto& [name, text] : c.names)
            SetName(name, text);
        EXPECT_EQ(c.written, Written()) << c.label;
        for (const auto& name : c.names)
            DeletePrinterDataW(m_printer, (LPCWSTR)QvUtf16(name.first).c_str());
    }
}

} // namespace
