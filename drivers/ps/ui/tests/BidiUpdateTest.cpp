// The bidirectional update's data side: the printer's texts read in the
// printer's encoding, the installable options set from the printer's
// report, and the names the printer's users gave its output bins and media
// types stored as printer data, read back and shown by the option lists.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OptionListRead.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/LastError.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/BinaryPpd.h"
#include "ui/BidiUpdate.h"
#include "ui/ModuleInit.h"
#include "ui/OptionControls.h"
#include "ui/SheetServices.h"
#include "ui/UiData.h"

namespace {

// Puts in a default profile that differs by the code page alone. The assertion returns from this
// helper, not from the calling test, which runs on after a failure.
void SetAnsiCodePage(UINT codePage)
{
    QvLocaleProfile profile;
    profile.ansiCodePage = codePage;
    ASSERT_TRUE(QvSetLocaleProfile(profile));
}

// Under each system code page the printer's text is read in the encoding
// the printer uses with it.
TEST(BidiPrinterText, IsReadInThePrintersEncodingOfTheCodePage)
{
    // The size is the room PrinterTextToAnsi is told of, which may be less than the 16 bytes of
    // the array. A code page of 0 is the UTF-8 system's case.
    struct TTextCase {
        const char* name;
        UINT codePage;
        std::string printer;
        DWORD size;
        BOOL converted;
        std::string ansi;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: without the
    // break the A would join \x86. "Printer" is 7 characters, so size 7 fails for want of the
    // terminator and size 8 just fits.
    const TTextCase cases[] = {
        {"East Asian: UTF-8", 932, "\xE3\x83\x86" "A", 16, TRUE, "\x83\x65" "A"},
        {"Central European: ISO 8859-2", 1250, "\xB1\xE6", 16, TRUE, "\xB9\xE6"},
        {"Cyrillic: ISO 8859-5", 1251, "\xBF\xE0\xD8\xDD\xE2\xD5\xE0", 16, TRUE, "\xCF\xF0\xE8\xED\xF2\xE5\xF0"},
        {"Western: 850", 1252, "Caf\x82", 16, TRUE, "Caf\xE9"},
        {"a UTF-8 system: 850 as well", 0, "Caf\x82", 16, TRUE, "Caf\xC3\xA9"},
        {"the empty text", 1252, "", 16, TRUE, ""},
        {"not UTF-8", 936, "A\xFF\xFE", 16, FALSE, ""},
        {"no room for the end", 1252, "Printer", 7, FALSE, ""},
        {"just the room", 1252, "Printer", 8, TRUE, "Printer"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetAnsiCodePage(c.codePage);
        char ansi[16];
        // The filler makes a missing terminator show: strnlen would then run on into the #
        // characters and the comparison would fail. The failing cases expect an empty text, so
        // they also need a terminator in the first byte.
        std::memset(ansi, '#', sizeof(ansi));
        EXPECT_EQ(c.converted, PrinterTextToAnsi(c.printer.c_str(), ansi, c.size));
        // The length is bounded by the size the function was told of, so an unterminated result
        // cannot be read past that room.
        EXPECT_EQ(c.ansi, std::string(ansi, strnlen(ansi, c.size)));
    }
    // Starting from a filled buffer shows that a null text gives an empty result as well as FALSE,
    // rather than leaving the old characters.
    char ansi[4] = "xyz";
    EXPECT_FALSE(PrinterTextToAnsi(nullptr, ansi, sizeof(ansi)));
    EXPECT_STREQ("", ansi);
}

// A text without digits gives -1, apart from the exact word "False", which counts as 0; "false"
// stays at -1. Of several runs the last one counts, so "2Bins10" is 10, and a number too large for
// an int stops at INT_MAX.
TEST(BidiLastNumber, IsTheNumberOfTheLastRunOfDigits)
{
    struct TNumberCase {
        const char* text;
        int number;
    };
    const TNumberCase cases[] = {
        {"Sheets250", 250}, {"250Sheets", 250}, {"2Bins10", 10}, {"1True", 1},     {"False", 0},
        {"false", -1},      {"True", -1},       {"", -1},        {"0", 0},         {"x007y", 7},
        {"99999999999", INT_MAX},
    };
    for (const TNumberCase& c : cases)
        EXPECT_EQ(c.number, GetLastNumInStr(c.text)) << c.text;
    // A null text is answered like one without a number.
    EXPECT_EQ(-1, GetLastNumInStr(nullptr));
}

// Reads in binary mode so that the PPD's line ends reach the package unchanged. A file that cannot
// be opened gives an empty string and no failure at this point.
std::string BidiOptionsPpd()
{
    std::ifstream file(std::string(QV_PPD_DATA_DIR) + "/bidi-options.ppd", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The bin keeps the two pointers and not the characters, so the texts must outlive every report
// the bin is used in. Fields not set here stay zero.
NPABIN Bin(WORD code, LPCSTR configuration, LPCSTR userName)
{
    NPABIN bin = {};
    bin.code = code;
    bin.configuration = configuration;
    bin.userName = userName;
    return bin;
}

// Only code and capacity matter to these tests; the rest of the tray is zero.
NPATRAY Tray(WORD code, DWORD capacity)
{
    NPATRAY tray = {};
    tray.code = code;
    tray.capacity = capacity;
    return tray;
}

// As with a bin, the user name is kept as a pointer and its text must outlive the report.
NPAMEDIA Media(WORD number, LPCSTR userName)
{
    NPAMEDIA media = {};
    media.number = number;
    media.userName = userName;
    return media;
}

// A printer's report as the bidirectional module hands it over.
struct TReport {
    // These vectors own the arrays that the block handed to the driver points into.
    std::vector<NPATRAY> trays;
    std::vector<NPABIN> bins;
    std::vector<NPAMEDIA> media;
    // With the defaults untouched, a report stands for a printer that answered but has nothing
    // installed: a case fills in just the figures it is about.
    BYTE duplex = 0;
    DWORD memory = 0;
    DWORD flashSize = 0;
    DWORD diskSize = 0;
    LPCSTR fontCardName = nullptr;
    std::vector<DWORD> cartridges;
    std::vector<DWORD> faxCard;

    // Rebuilds the block from the current fields and returns a pointer to the member. The pointer
    // holds as long as the report lives and its vectors are not changed; after a change, call it
    // again.
    const NPADATA* Block()
    {
        m_block = NPADATA{};
        m_block.answered = 1;
        m_block.duplex = duplex;
        m_block.memory = memory;
        m_block.flashSize = flashSize;
        m_block.diskSize = diskSize;
        m_block.fontCardName = fontCardName;
        m_block.trayCount = DWORD(trays.size());
        // An empty list is passed as a null pointer with a count of 0, since data() of an empty
        // vector need not be null.
        m_block.trays = trays.empty() ? nullptr : trays.data();
        m_block.binCount = DWORD(bins.size());
        m_block.bins = bins.empty() ? nullptr : bins.data();
        m_block.mediaCount = DWORD(media.size());
        m_block.media = media.empty() ? nullptr : media.data();
        // The block gets no count for the cartridges or the fax card, so a list that is given must
        // be as long as the reader expects. The cases give two cartridges, left then right, and
        // one fax card figure.
        m_block.cartridges = cartridges.empty() ? nullptr : cartridges.data();
        m_block.faxCard = faxCard.empty() ? nullptr : faxCard.data();
        return &m_block;
    }

    NPADATA m_block = {};
};

// A printer of the package's driver with the installable features' PPD, the
// module attached as in a process that loaded it, and the printer's UiData.
class BidiPrinter : public ::testing::Test
{
protected:
    // The order matters: the package must be installed before its module is loaded, the module
    // attached before the driver's functions are used, and the printer must exist before its
    // UiData is filled. A failed assertion ends the set-up there, and TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        // Remembered apart from the module handle, because a module can be loaded and yet fail to
        // attach; TearDown must detach only after a successful attach.
        m_attached = true;
        PRINTER_INFO_2A info = {};
        // The structure's strings are not const, hence the casts from literals.
        info.pPrinterName = const_cast<char*>("Hallvik Bidi");
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        m_uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // A copy of the untouched installable settings. The table tests put it back before each
        // case, so no case sees the selections of the one before.
        m_defaults = m_uiData->printerData;
    }
    // Undoes the set-up in reverse: the UiData goes before its printer is closed, and the module
    // is detached before it is unloaded. The checks cover a set-up that stopped half way.
    void TearDown() override
    {
        FreeUiData(m_uiData);
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package.Unload(m_module);
        QvTakeMessageBoxes();
    }

    // Finds a feature by its keyword through the generic list search, and gives null where the PPD
    // has none. The casts rely on a UIGROUP starting with the LISTOBJ part.
    UIGROUP* Feature(const char* name) const
    {
        return (UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_uiData->ppd->features, name);
    }
    // The installable feature's selected option keyword.
    std::string Selected(const char* name) const
    {
        // The selection is stored as an index into the feature's options, at the feature's
        // classIndex in the printer data. The texts in brackets stand for a missing feature or an
        // index without an option, so a comparison fails readably instead of using a null pointer.
        const UIGROUP* feature = Feature(name);
        if (!feature)
            return "(no feature)";
        const LISTOBJ* option =
            LISTOBJ_FindIndexed((LISTOBJ*)feature->options, m_uiData->printerData.features[feature->classIndex]);
        return option ? option->name : "(none)";
    }
    // "Feature=Option" into the installable selections.
    void Select(const std::string& selection)
    {
        // Splits at the equal sign: "Tray4=Missing" looks up the feature Tray4 and then the index
        // of its option Missing. A failed lookup is reported with the whole selection and leaves
        // the printer data as it was.
        const size_t equal = selection.find('=');
        UIGROUP* feature = Feature(selection.substr(0, equal).c_str());
        ASSERT_NE(nullptr, feature) << selection;
        WORD index = PPD_NO_OPTION;
        ASSERT_NE(nullptr, LISTOBJ_FindItemIndex((LISTOBJ*)feature->options, selection.c_str() + equal + 1, &index))
            << selection;
        // The index is narrowed to a byte, so this works for options up to index 255.
        m_uiData->printerData.features[feature->classIndex] = BYTE(index);
    }
    void SetPrinterText(const std::string& name, const std::u16string& value)
    {
        const std::u16string valueName = QvUtf16(name);
        // The size is in bytes and takes in the terminator: "Old" is (3 + 1) * 2 = 8 bytes.
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, valueName.c_str(), REG_SZ, (LPBYTE)value.c_str(),
                                                        DWORD((value.size() + 1) * sizeof(WCHAR))));
    }
    // Any error counts as no data, including a value too large for the 512 bytes. The longest text
    // stored here, 200 characters, needs 402 bytes.
    bool HasPrinterData(const std::string& name)
    {
        DWORD type = 0, needed = 0;
        BYTE buffer[512];
        return GetPrinterDataW(m_printer, QvUtf16(name).c_str(), &type, buffer, sizeof(buffer), &needed) ==
               ERROR_SUCCESS;
    }
    // The names list of the feature, "(none)" where an option has none.
    std::vector<std::string> UserNames(DWORD listId)
    {
        // The result follows the order of the feature's options, with one entry for each. An
        // unknown list id gives no list, and so an empty vector, which differs from a list in
        // which no option has a name.
        std::vector<std::string> names;
        FeatUserNamesList* list = CreateFeatUserNamesList(m_uiData->ppd->features, m_printer, listId);
        for (DWORD i = 0; list && i < list->count; ++i)
            names.push_back(list->names[i] ? list->names[i] : "(none)");
        FreeFeatUserNamesList(list);
        return names;
    }

    // The fixture is built anew for each test, so each one has its own package, printer and
    // UiData.
    DriverPackage m_package{"KQDRVP1.PPD", BidiOptionsPpd()};
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    UiData* m_uiData = nullptr;
    PRINTERDATA m_defaults = {};
};

// One installable feature set from one figure of the report, by the kind of
// the figure; an empty option keeps the default selection.
TEST_F(BidiPrinter, OneFeatureFollowsItsFigureByKind)
{
    // What the value means depends on the kind: sheets for a tray, megabytes for memory, a count
    // for bins, a code for a cartridge. The before selection is made first where the default would
    // not show the change.
    struct TSettingCase {
        const char* name;
        DWORD kind;
        const char* feature;
        DWORD value;
        const char* option;
        DWORD virtualMemory;   // 0: the default's
        const char* before = nullptr;
    };
    // Trays go to the nearest number: 300 is 50 from 250 and 200 from 500, while 375 is 125 from
    // both and takes the first. Memory and bins go down instead, so 40 gives 32MB and 4 gives
    // 3Bins. The smallest virtual memory is 100 * 1024 = 102400 bytes.
    const TSettingCase cases[] = {
        {"a tray of its capacity", BIDI_KIND_TRAY, "LowerTray", 250, "Sheets250", 0},
        {"a tray nearest its capacity", BIDI_KIND_TRAY, "LowerTray", 300, "Sheets250", 0},
        {"a tray nearer the larger one", BIDI_KIND_TRAY, "LowerTray", 450, "Sheets500", 0},
        {"a tray halfway: the first", BIDI_KIND_TRAY, "LowerTray", 375, "Sheets250", 0},
        {"a tray not reported", BIDI_KIND_TRAY, "LowerTray", 0, "False", 0},
        {"a tray installed", BIDI_KIND_TRAY, "Tray3", 500, "True", 0},
        {"a tray not installed", BIDI_KIND_TRAY, "Tray3", 0, "False", 0},
        {"a tray without numbers: the default", BIDI_KIND_TRAY, "Tray4", 500, "Fitted", 0, "Tray4=Missing"},
        {"memory of an option", BIDI_KIND_MEMORY, "VMOption", 32, "32MB", 24000000},
        {"memory between options: the lower", BIDI_KIND_MEMORY, "VMOption", 40, "32MB", 24000000},
        {"memory above them all", BIDI_KIND_MEMORY, "VMOption", 128, "64MB", 56000000},
        {"memory below them all: at least 100 KB", BIDI_KIND_MEMORY, "VMOption", 0, "1MB", 102400},
        {"output bins of a number", BIDI_KIND_OUTPUT_BINS, "OutputBins", 3, "3Bins", 0},
        {"output bins between numbers", BIDI_KIND_OUTPUT_BINS, "OutputBins", 4, "3Bins", 0},
        {"a cartridge of its code", BIDI_KIND_LEFT_CARTRIDGE, "LeftCartridge", 2, "2", 0},
        {"a cartridge of no option", BIDI_KIND_RIGHT_CARTRIDGE, "RightCartridge", 9, "", 0},
        {"a font card by position", BIDI_KIND_FONT_SIMM, "InstFontSimm", 2, "Korean", 0},
        {"a font card past the options", BIDI_KIND_FONT_SIMM, "InstFontSimm", 5, "", 0},
        {"the duplexer installed", BIDI_KIND_DUPLEXER, "Duplexer", 1, "True", 0},
        {"the fax card installed", BIDI_KIND_FAX_CARD, "FaxCard", 7, "True", 0},
        {"the finisher installed", BIDI_KIND_FINISHER, "Finisher", 1, "True", 0},
        {"a disk installed", BIDI_KIND_HARD_DISK, "HardDisk", 2048, "True", 0},
        {"no flash", BIDI_KIND_FLASH, "Flash", 0, "False", 0},
        {"a names list's kind sets nothing", FEAT_USER_NAMES_MAILBOXES, "Duplexer", 1, "", 0},
        {"a document feature is not installable", BIDI_KIND_DUPLEXER, "KWOutputBin", 0, "", 0},
        {"a feature the PPD lacks", BIDI_KIND_TRAY, "Tray5", 500, "", 0},
    };
    for (const TSettingCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_uiData->printerData = m_defaults;
        if (c.before)
            Select(c.before);
        // Read after the before selection, since this is what must remain where the case names no
        // option. For a feature the PPD lacks, both readings are "(no feature)".
        const std::string before = Selected(c.feature);
        BYTE documentFeatures[FEATURE_SELECTIONS];
        // The document's own selections lie in the devmode. They are copied here to show that
        // setting an installable option leaves them alone, even when the feature named is a
        // document feature.
        std::memcpy(documentFeatures, m_uiData->devMode.features, sizeof(documentFeatures));
        BiDiUpdateOptSetting(c.kind, c.feature, c.value, m_uiData);
        EXPECT_EQ(c.option[0] ? c.option : before, Selected(c.feature));
        // Memory is the one kind that also moves freeVm; for the other kinds it must stay at the
        // default.
        EXPECT_EQ(c.virtualMemory ? c.virtualMemory : m_defaults.freeVm, m_uiData->printerData.freeVm);
        EXPECT_EQ(0, std::memcmp(documentFeatures, m_uiData->devMode.features, sizeof(documentFeatures)));
    }

    // By the configuration texts: the option whose text the bins make, any
    // case, else the first.
    struct TTextCase {
        const char* text;
        const char* option;
    };
    const TTextCase texts[] = {{"STDMB1MB2", "3Bins"}, {"stdmb1mb2mb3mb4", "5Bins"}, {"STD", "1Bin"}};
    for (const TTextCase& c : texts) {
        // Begins at 3Bins each time, so the texts for 5Bins and 1Bin have to move the selection.
        Select("OutputBins=3Bins");
        BiDiUpdateOptSettingByStr(BIDI_KIND_OUTPUT_BINS, "OutputBins", c.text, m_uiData);
        EXPECT_EQ(c.option, Selected("OutputBins")) << c.text;
    }

    // A cartridge's text: its option's translation, else its keyword, to 64
    // characters.
    struct TCartridgeCase {
        // Kind and feature must belong together: the duplexer's kind with LeftCartridge finds
        // nothing, although that feature has an option 2.
        DWORD kind;
        const char* feature;
        DWORD code;
        BOOL found;
        std::string text;
    };
    // Option 3 has no translation of its own, so its keyword comes back. The long name is cut by
    // the string constructor to its first 64 characters, which is what the function should give.
    const TCartridgeCase cartridges[] = {
        {BIDI_KIND_LEFT_CARTRIDGE, "LeftCartridge", 2, TRUE, "Black Cartridge"},
        {BIDI_KIND_LEFT_CARTRIDGE, "LeftCartridge", 3, TRUE, "3"},
        {BIDI_KIND_RIGHT_CARTRIDGE, "RightCartridge", 4, TRUE,
         std::string("Photo Cartridge With A Name Longer Than The Sixty-Four Characters The Update Gives", 64)},
        {BIDI_KIND_RIGHT_CARTRIDGE, "RightCartridge", 2, FALSE, ""},
        {BIDI_KIND_DUPLEXER, "LeftCartridge", 2, FALSE, ""},
    };
    for (const TCartridgeCase& c : cartridges) {
        SCOPED_TRACE(c.feature + std::to_string(c.code));
        // One more than the limit leaves room for the terminator. The "x" shows that a code not
        // found empties the text.
        char text[BIDI_OPTION_TEXT_CHARS + 1] = "x";
        EXPECT_EQ(c.found, GetOptSettingStrFromBiDiInfo(m_uiData, c.kind, c.feature, c.code, 0, text));
        EXPECT_EQ(c.text, text);
    }
}

// The whole report over the installable features: each case starts from the
// defaults with its own selections.
TEST_F(BidiPrinter, TheReportSetsTheInstallableFeatures)
{
    // The fill functions capture nothing, so they convert to plain function pointers. Only the
    // features listed under after are compared.
    struct TReportCase {
        const char* name;
        void (*fill)(TReport&);
        const char* model;
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // Tray code 7104 sets LowerTray and 7105 sets Tray3. A tray left out of the report counts as
    // not installed, which is why a report of 7104 alone turns Tray3 from True to False.
    const TReportCase cases[] = {
        {"a tray of 250", [](TReport& r) { r.trays = {Tray(7104, 250)}; }, nullptr, {"Tray3=True"},
         {"LowerTray=Sheets250", "Tray3=False"}},
        {"a tray of 300: the nearer", [](TReport& r) { r.trays = {Tray(7104, 300), Tray(7105, 500)}; }, nullptr, {},
         {"LowerTray=Sheets250", "Tray3=True"}},
        {"memory between two options: the lower", [](TReport& r) { r.memory = 24; }, nullptr, {}, {"VMOption=16MB"}},
        {"units, storage, fonts and cartridges",
         [](TReport& r) {
             r.duplex = 1;
             r.memory = 64;
             r.flashSize = 4096000;
             r.diskSize = 2048000;
             // The font card is recognised by its name: "korfont" selects Korean, while "LATIN" in
             // the next case selects None.
             r.fontCardName = "korfont";
             r.cartridges = {2, 4};
             r.faxCard = {1};
         },
         nullptr,
         {},
         {"Duplexer=True", "VMOption=64MB", "Flash=True", "HardDisk=True", "InstFontSimm=Korean", "FaxCard=True",
          "LeftCartridge=2", "RightCartridge=4", "Finisher=False"}},
        {"nothing installed", [](TReport& r) { r.fontCardName = "LATIN"; }, nullptr,
         {"Duplexer=True", "Flash=True", "HardDisk=True", "InstFontSimm=Japanese", "FaxCard=True", "LeftCartridge=2",
          "Finisher=True"},
         {"Duplexer=False", "Flash=False", "HardDisk=False", "InstFontSimm=None", "FaxCard=False", "LeftCartridge=2",
          "Finisher=False", "OutputBins=1Bin"}},
        {"model 54 keeps its fax card", [](TReport& r) { r.faxCard = {0}; }, "54", {"FaxCard=True"},
         {"FaxCard=True"}},
        {"the finisher and the bins counted",
         [](TReport& r) {
             // Code 7204 stands for the finisher and sets that feature. Five bins are listed here,
             // yet the bins counted lead to 3Bins, not 5Bins.
             r.bins = {Bin(7204, "", ""), Bin(7211, "", ""), Bin(7212, "", ""), Bin(7213, "", ""),
                       Bin(7205, "", "")};
         },
         nullptr, {}, {"Finisher=True", "OutputBins=3Bins"}},
        {"the bins by their configuration texts",
         [](TReport& r) {
             // The configuration texts are joined in the order of the bins, giving
             // STDMB1MB2MB3MB4, the text of 5Bins.
             r.bins = {Bin(7211, "STD", ""), Bin(7212, "MB1", ""), Bin(7213, "MB2", ""), Bin(7251, "MB3", ""),
                       Bin(7252, "MB4", "")};
         },
         nullptr, {"OutputBins=3Bins"}, {"OutputBins=5Bins"}},
        {"configuration texts no option has: the first", [](TReport& r) { r.bins = {Bin(7211, "XX", "")}; }, nullptr,
         {"OutputBins=5Bins"}, {"OutputBins=1Bin"}},
        {"more bins than any printer has: nothing",
         [](TReport& r) {
             // One bin over the limit drops the whole report, not just the bins: the 64 MB are not
             // taken and Tray3 keeps its True, though no tray is reported.
             r.bins.assign(NPA_MAX_BINS + 1, Bin(7211, "MB1", "Mine"));
             r.memory = 64;
         },
         nullptr, {"Tray3=True"}, {"Tray3=True", "VMOption=16MB", "OutputBins=1Bin"}},
        {"more trays than any printer has: nothing",
         [](TReport& r) { r.trays.assign(NPA_MAX_TRAYS + 1, Tray(7104, 500)); }, nullptr, {}, {"LowerTray=False"}},
    };
    // Some cases put a literal in place of the family id, so the UiData's own pointer is kept here
    // and put back after the loop, before TearDown frees the UiData. An assertion that left the
    // test in between would skip that.
    const LPSTR model = m_uiData->ppd->prtFamilyId;
    for (const TReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_uiData->printerData = m_defaults;
        for (const std::string& selection : c.before)
            Select(selection);
        m_uiData->ppd->prtFamilyId = c.model ? const_cast<LPSTR>(c.model) : model;
        TReport report;
        c.fill(report);
        // The block points into the report, which lives to the end of this pass of the loop.
        BiDiUpdateOptions(report.Block(), m_uiData);
        for (const std::string& selection : c.after) {
            const std::string feature = selection.substr(0, selection.find('='));
            EXPECT_EQ(selection, feature + "=" + Selected(feature.c_str()));
        }
    }
    m_uiData->ppd->prtFamilyId = model;
    // No report at all must simply be accepted; there is no result to compare.
    BiDiUpdateOptions(nullptr, m_uiData);
}

// The users' names the printer reports go to the printer data under the
// driver's prefixes and the option keywords, replacing those stored before;
// the names lists give them back by option, and the option lists show them
// after the option's text.
TEST_F(BidiPrinter, TheUsersNamesAreStoredAndReadBack)
{
    // Declared before the cases because a bin holds just a pointer to these characters.
    const std::string longName(200, 'n');
    struct TNameCase {
        const char* name;
        UINT codePage;
        std::vector<NPABIN> bins;
        std::vector<std::string> names;   // False, 1, 2, 3
    };
    // Several codes share one option: 7211 and 7231 both name option 1, 7212 and 7252 both name
    // option 2. In 850 the byte 82 is the accented e that 1252 has at E9. The split literals keep
    // C and D out of the hex escapes.
    const std::vector<TNameCase> cases = {
        {"a bin of code 7205 under False", 1252, {Bin(7205, "", "Reports")},
         {"Reports", "(none)", "(none)", "(none)"}},
        {"a bin by its code's keyword, in 850", 1252, {Bin(7231, "", "Caf\x82"), Bin(7297, "", "Third")},
         {"(none)", "Caf\xE9", "(none)", "Third"}},
        {"a printer name read as ISO 8859-5 under 1251", 1251, {Bin(7252, "", "\xBF\xE0\xD8\xDD\xE2\xD5\xE0")},
         {"(none)", "(none)", "\xCF\xF0\xE8\xED\xF2\xE5\xF0", "(none)"}},
        {"UTF-8 under an East Asian code page", 932, {Bin(7211, "", "\xE3\x83\x86")},
         {"(none)", "\x83\x65", "(none)", "(none)"}},
        {"a long name cut to 64 characters", 1252, {Bin(7211, "", longName.c_str())},
         {"(none)", std::string(64, 'n'), "(none)", "(none)"}},
        {"control characters stripped", 1252, {Bin(7212, "", "A\tB\x01" "C\x7F" "D")},
         {"(none)", "(none)", "ABCD", "(none)"}},
        {"a name of control characters only, skipped", 1252, {Bin(7212, "", "\r\n")},
         {"(none)", "(none)", "(none)", "(none)"}},
        {"a name that fails conversion, skipped", 936, {Bin(7211, "", "\xFF\xFE"), Bin(7212, "", "Fine")},
         {"(none)", "(none)", "Fine", "(none)"}},
        {"codes without a keyword and empty names, skipped", 1252,
         {Bin(7204, "", "Finisher"), Bin(7400, "", "Other"), Bin(7213, "", ""), Bin(7213, "", nullptr)},
         {"(none)", "(none)", "(none)", "(none)"}},
        {"more bins than any printer has: nothing stored", 1252,
         std::vector<NPABIN>(NPA_MAX_BINS + 1, Bin(7211, "", "Mine")), {"Old", "(none)", "(none)", "(none)"}},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetAnsiCodePage(c.codePage);
        // A leftover name under False in every case. Writing the new names must remove it, whereas
        // the report with too many bins is turned down before anything is touched and leaves "Old"
        // in place.
        SetPrinterText("UserMailboxName_False", u"Old");
        TReport report;
        report.bins = c.bins;
        WriteMailboxNames(nullptr, report.Block(), m_uiData, m_printer);
        EXPECT_EQ(c.names, UserNames(FEAT_USER_NAMES_MAILBOXES));
        // Clears what the case stored, so the next one starts without names and the clearing
        // itself is tested too.
        ClearAllFeatUserNamesFromReg(m_uiData, m_printer, FEAT_USER_NAMES_MAILBOXES);
        EXPECT_FALSE(HasPrinterData("UserMailboxName_False"));
    }

    SetAnsiCodePage(1252);
    // Number 3 is not in the report that follows, so its old name must be gone afterwards. The
    // empty name for number 1 stores nothing that is shown.
    SetPrinterText("UserMediaName_3", u"Old");
    TReport media;
    media.media = {Media(2, "Card"), Media(7, "Unlisted"), Media(1, "")};
    WriteMediaTypeNames(nullptr, media.Block(), m_uiData, m_printer);
    EXPECT_EQ((std::vector<std::string>{"(none)", "Card", "(none)"}), UserNames(FEAT_USER_NAMES_MEDIA));
    EXPECT_TRUE(HasPrinterData("UserMediaName_7")) << "a media number no option has is stored still";
    EXPECT_TRUE(UserNames(FEAT_USER_NAMES_MEDIA + 1).empty()) << "no list of another id";

    // Names stored by others are bounded the same way when read back.
    SetPrinterText("UserMailboxName_1", std::u16string(200, u'x'));
    // Reading applies the same rules as writing: 200 characters come back as 64, the tab is
    // dropped to give "Tabbed", and an empty value counts as no name.
    SetPrinterText("UserMailboxName_2", u"Tab\tbed");
    SetPrinterText("UserMailboxName_3", u"");
    EXPECT_EQ((std::vector<std::string>{"(none)", std::string(64, 'x'), "Tabbed", "(none)"}),
              UserNames(FEAT_USER_NAMES_MAILBOXES));

    // The page is never shown; it is there as the parent through which the combo box is found by
    // its id.
    HWND page = CreateWindowExA(0, "STATIC", "page", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
    ASSERT_NE(nullptr, page);
    // For a child window the menu argument carries the control id, which must match the 2251 given
    // to InitHLV_CBCntrl.
    HWND combo = CreateWindowExA(0, "hlv_combobox", "", WS_CHILD, 0, 0, 150, 20, page, (HMENU)(INT_PTR)2251,
                                 GetLangResModule(), nullptr);
    ASSERT_NE(nullptr, combo);
    InitHLV_CBCntrl(page, 2251, Feature("KWMediaType"), m_uiData);
    // "Card" is the name stored above for media number 2, so this check depends on the media names
    // still being in the printer data.
    EXPECT_EQ((std::vector<std::string>{"Plain", "Heavy - Card", "Glossy"}), ReadOptionList(combo).texts);
    // Destroying the page destroys its child combo box as well.
    DestroyWindow(page);
}

// The scripted printer's whole answer, as the bidirectional module gives it
// under a Cyrillic system: its names in ISO 8859-5 and its options taken in.
TEST_F(BidiPrinter, TheBidirectionalModulesWholeAnswerIsTakenIn)
{
    // The modules must be in place before GetPrinterChars asks for the printer's answer.
    ASSERT_TRUE(m_package.PlacePrinterModules());
    SetAnsiCodePage(1251);
    // One record to a line, with tabs between the fields. The doubled backslashes put the escapes
    // into the profile as text, not as the bytes themselves. The second bin's name is plain text
    // and the third has none.
    DriverPackage::SetPrinterProfile("duplex\t1\nmemory\t40\ntray\t7104\t300\t22\t80\n"
                                     "bin\t7211\tSTD\t\\xBF\\xE0\\xD8\\xDD\\xE2\\xD5\\xE0\n"
                                     "bin\t7205\tMB1\tDown\nbin\t7212\tMB2\nmedia\t2\t\\xBA\\xD0\\xE0\\xE2\\xDE\\xDD\n"
                                     "cartridges\t2\t4\nfax-card\t1\n");
    // Starts away from the expected 3Bins, so the texts STD, MB1 and MB2 of the answer must bring
    // about the change.
    Select("OutputBins=5Bins");
    LPVOID answer = nullptr;
    HMODULE module = nullptr;
    ASSERT_TRUE(GetPrinterChars("Hallvik Bidi", "LPT1:", NPA_REQUEST_ALL, &answer, &module));
    // The data belongs to the answer, so all three functions that read it run before the answer
    // and its module are given back. The checks below read the printer data and the UiData
    // instead.
    const NPADATA* data = CheckedPrinterChars(answer);
    ASSERT_NE(nullptr, data);
    WriteMailboxNames(nullptr, data, m_uiData, m_printer);
    WriteMediaTypeNames(nullptr, data, m_uiData, m_printer);
    BiDiUpdateOptions(data, m_uiData);
    FreePrinterChars(answer, module);

    EXPECT_EQ((std::vector<std::string>{"Down", "\xCF\xF0\xE8\xED\xF2\xE5\xF0", "(none)", "(none)"}),
              UserNames(FEAT_USER_NAMES_MAILBOXES));
    EXPECT_EQ((std::vector<std::string>{"(none)", "\xCA\xE0\xF0\xF2\xEE\xED", "(none)"}),
              UserNames(FEAT_USER_NAMES_MEDIA));
    // The 300 sheets go to Sheets250 and the 40 MB down to 32MB, by the same rules as when a
    // single feature is set.
    const std::vector<std::string> selections = {"LowerTray=Sheets250", "Duplexer=True", "VMOption=32MB",
                                                 "FaxCard=True", "LeftCartridge=2", "RightCartridge=4",
                                                 "OutputBins=3Bins"};
    for (const std::string& selection : selections) {
        const std::string feature = selection.substr(0, selection.find('='));
        EXPECT_EQ(selection, feature + "=" + Selected(feature.c_str()));
    }
    // The virtual memory that goes with the 32MB option, not a figure worked out from the 40 MB
    // reported.
    EXPECT_EQ(24000000u, m_uiData->printerData.freeVm);
}

} // namespace
