// The printer picture control on a printer of the package: the picture
// utility KQDRVBT and the model's module are the package's stand-ins, whose
// journal gives every ManagePal and PaintPrt call with the configuration
// record the control built.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AttachedPackage.h"
#include "FixturePpds.h"
#include "WindowPixels.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gdi/WinGdi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Window.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/Memory.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "testing/HostTempDir.h"
#include "ui/BinaryPpd.h"
#include "ui/DevModeServices.h"
#include "ui/ModuleInit.h"
#include "ui/PpdQuery.h"
#include "ui/PrinterBitmap.h"
#include "ui/PsDevMode.h"
#include "ui/UiData.h"

namespace {

const char* const kPicturePpd = QV_PPD_DATA_DIR "/printer-picture.ppd";
const char kParentClass[] = "QvPrinterPictureParent";
const int kParentWidth = 240, kParentHeight = 160;
// The model module the picture PPD names (KWFileBitmapID 4).
const char kModel[] = "Model 04";

using TWords = std::array<DWORD, PTRBMP_RECORD_WORDS>;

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

// One PaintPrt call of the journal.
struct TPaint
{
    std::vector<int> arguments;   // x, y, width, height, picture width and height, 0, 0, 100, size, 0
    bool sameModule = false;
    std::string model;
    TWords words = {};
};

std::vector<TPaint> Paints(const std::vector<std::string>& journal)
{
    std::vector<TPaint> paints;
    for (const std::string& line : journal) {
        const std::vector<std::string> f = Fields(line);
        if (f.empty() || f[0] != "PaintPrt" || f.size() < 21)
            continue;
        TPaint paint;
        for (size_t i = 1; i <= 11; ++i)
            paint.arguments.push_back(std::stoi(f[i]));
        paint.sameModule = f[12] == "1";
        paint.model = f[13];
        for (size_t i = 0; i < PTRBMP_RECORD_WORDS; ++i)
            paint.words[i] = DWORD(std::stoul(f[14 + i], nullptr, 16));
        paints.push_back(paint);
    }
    return paints;
}

// The codes of the ManagePal calls, in their order.
std::vector<int> PaletteCodes(const std::vector<std::string>& journal)
{
    std::vector<int> codes;
    for (const std::string& line : journal) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() >= 2 && f[0] == "ManagePal")
            codes.push_back(std::stoi(f[1]));
    }
    return codes;
}

std::string Hex(const TWords& words)
{
    std::string text;
    for (DWORD word : words) {
        char item[12];
        std::snprintf(item, sizeof item, "%08X ", word);
        text += item;
    }
    return text;
}

// A sheet's page data over a PPD of the case's own, as the core hands it to
// its pages: the printer, the loaded PPD, the defaults of the DEVMODE and of
// the printer data, and a private heap.
class CPageData
{
public:
    CPageData(HANDLE printer, const std::string& ppdText)
    {
        const std::string path = m_dir.Write("picture.ppd", ppdText);
        m_ppd = PpdCreate(QvUtf16(path).c_str());
        m_data.startMark = m_data.endMark = &m_data;
        m_data.printer = printer;
        m_data.ppd = m_ppd;
        m_data.heap = HeapCreate(0, 0, 0);
        if (!m_ppd)
            return;
        SetDefaultDevMode(&m_data.devMode, u"Picture Printer", m_ppd, FALSE);
        if (PRINTERDATA* defaults = DefaultPrinterProperties(printer, m_ppd)) {
            m_data.printerData = *defaults;
            HeapFree(GetProcessHeap(), 0, defaults);
        }
    }
    ~CPageData()
    {
        UnloadBitmapDLLs(&m_data);
        HeapDestroy(m_data.heap);
        PpdDelete(m_ppd);
    }
    CPageData(const CPageData&) = delete;
    CPageData& operator=(const CPageData&) = delete;

    UiData* Get() { return &m_data; }
    bool Parsed() const { return m_ppd != nullptr; }

    // The option of that keyword selected as the sheets select it: in the
    // DEVMODE for a document feature, in the printer data for an
    // installable one.
    bool Select(const char* feature, const char* option)
    {
        const UIGROUP* group = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, feature);
        if (!group)
            return false;
        WORD index = 0;
        if (!PpdFindUiOptionWithName(group->options, option, &index))
            return false;
        SetOptFeatCurrentSetting(m_data.printer, m_ppd, &m_data.devMode, &m_data.printerData, group, 0, 0, 0, 0, 0,
                                 0, option);
        return true;
    }

    void Unselect(const char* feature)
    {
        if (const UIGROUP* group = (const UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, feature))
            m_data.printerData.features[group->classIndex] = PPD_NO_OPTION;
    }

private:
    HostTempDir m_dir;
    PPDOBJ* m_ppd = nullptr;
    UiData m_data = {};
};

class PrinterPicture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_attached.Attach(m_package, "Picture Printer");
        if (HasFatalFailure())
            return;
        WNDCLASSA parentClass = {};
        parentClass.lpfnWndProc = &DefWindowProcA;
        parentClass.lpszClassName = kParentClass;
        parentClass.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        ASSERT_NE(0, RegisterClassA(&parentClass));
        m_parent = CreateWindowExA(0, kParentClass, "", WS_POPUP | WS_VISIBLE, 0, 0, kParentWidth, kParentHeight,
                                   nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_parent);
        DriverPackage::TakePictureJournal();
    }
    void TearDown() override
    {
        if (m_parent)
            DestroyWindow(m_parent);
        UnregisterClassA(kParentClass, nullptr);
        DriverPackage::SetPictureScript("");
        QvRestoreModuleExports();
        m_attached.Release();
    }

    HANDLE Printer() const { return m_attached.Printer(); }
    std::string PictureText() const { return ReadPpdText(kPicturePpd); }

    HWND Create(int width = 100, int height = 60)
    {
        return CreateWindowExA(0, "HlvPtrBmp", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, m_parent,
                               HMENU(INT_PTR(100)), GetLangResModule(), nullptr);
    }

    // The printer's picture code, or none.
    void SetBitmapId(int code)
    {
        if (code < 0) {
            DeletePrinterDataW(Printer(), const_cast<LPWSTR>(u"BitmapId"));
            return;
        }
        BYTE value[2] = {BYTE(code), 0};
        ASSERT_EQ(DWORD(ERROR_SUCCESS),
                  SetPrinterDataW(Printer(), const_cast<LPWSTR>(u"BitmapId"), REG_BINARY, value, sizeof(value)));
    }

    // The parent's picture with its children: the colour at each point.
    std::vector<COLORREF> PixelsAt(const std::vector<POINT>& points) const { return PicturePixels(m_parent, points); }

    static bool PictureModulesLoaded()
    {
        if (GetModuleHandleA(DriverPackage::kPictureUtility))
            return true;
        for (const std::string& module : DriverPackage::PictureModules()) {
            if (QvIsDataFileLoaded(module.c_str()))
                return true;
        }
        return false;
    }

    DriverPackage m_package{"KQDRVPB.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Pictures\"\n"};
    AttachedPackage m_attached;
    HWND m_parent = nullptr;
};

// Words of the record.
constexpr DWORD Bin(int field, DWORD value)
{
    return value << (field <= 6 ? 14 + 3 * (field - 1) : field <= 16 ? 3 * (field - 7) : 3 * (field - 17));
}
// Fields from..to of one word, each set to the value.
constexpr DWORD Bins(int from, int to, DWORD value)
{
    DWORD word = 0;
    for (int field = from; field <= to; ++field)
        word |= Bin(field, value);
    return word;
}
constexpr DWORD kFirstTraySelected = 3u << 8, kFirstTray = 1u << 8, kDuplex = 1u << 10, kFeeder = 1u << 11;

struct TConfigCase
{
    const char* label;
    const char* ppd = kPicturePpd;   // or a fixture of the sample by its place
    int fixture = -1;
    std::string extra = {};          // lines the case adds to the PPD
    bool winBins = false;            // the DEVMODE keeps the source as a Windows bin
    std::vector<std::pair<const char*, const char*>> selections = {};
    const char* unselected = nullptr;   // an installable option left without a selection
    int bitmapId = -1;
    int input = -1;                  // sent with 1025 once attached
    int output = -1;                 // sent with 1026 once attached
    WPARAM mode = 0;
    TWords words = {};
};

TEST_F(PrinterPicture, BuildsTheConfigurationRecordFromTheInstalledOptionsAndTheSelections)
{
    // The picture PPD's defaults: the upper tray selected, nothing fitted.
    const TConfigCase cases[] = {
        {.label = "the first tray selected", .words = {kFirstTraySelected, 0, 0, 0, 0, 1, 0}},
        {.label = "family 34 forces the first tray to 1", .extra = "*KWPrtFamilyID: \"34\"",
         .words = {kFirstTray, 0, 0, 0, 0, 1, 0}},
        {.label = "family 54 too", .extra = "*KWPrtFamilyID: \"54\"", .selections = {{"LowerTray", "3True"}},
         .words = {kFirstTray | 3u << 6, 0, 0, 0, 0, 1, 0}},
        {.label = "another tray selected", .selections = {{"InputSlot", "Tray4"}},
         .words = {kFirstTray, 0, 0, 0, 0, 4, 0}},
        {.label = "the trays fitted, each with its kind",
         .selections = {{"LowerTray", "2True"}, {"Tray3", "1True"}, {"Tray4", "2True"}, {"Tray5", "3True"}},
         .words = {kFirstTraySelected | 2u << 6 | 1u << 4 | 2u << 2 | 3u, 0, 0, 0, 0, 1, 0}},
        {.label = "family 31 makes the lower tray the large one", .extra = "*KWPrtFamilyID: \"31\"",
         .selections = {{"LowerTray", "1True"}}, .words = {kFirstTraySelected | 2u << 6, 0, 0, 0, 0, 1, 0}},
        {.label = "the feeders fitted", .selections = {{"MPFeeder", "Installed"}, {"Feeder", "Installed"}},
         .words = {kFirstTraySelected | kFeeder | 1u << 12, 0, 0, 0, 0, 1, 0}},
        {.label = "family 53's manual feed is a feeder", .extra = "*KWPrtFamilyID: \"53\"",
         .words = {kFirstTraySelected | kFeeder, 0, 0, 0, 0, 1, 0}},
        {.label = "family 26's manual feed goes with the duplex unit", .extra = "*KWPrtFamilyID: \"26\"",
         .selections = {{"Duplexer", "True"}}, .words = {kFirstTraySelected | kDuplex | kFeeder, 0, 0, 0, 0, 1, 0}},
        {.label = "family 26 without the duplex unit", .extra = "*KWPrtFamilyID: \"26\"",
         .words = {kFirstTraySelected, 0, 0, 0, 0, 1, 0}},
        {.label = "family 57's small model feeds by hand from its first tray",
         .extra = "*KWPrtFamilyID: \"57\"\n*KWModelSizeID: \"2\"", .selections = {{"InputSlot", "Manual"}},
         .words = {kFirstTraySelected, 0, 0, 0, 0, 1, 0}},
        {.label = "manual feed of the others", .selections = {{"InputSlot", "Manual"}},
         .words = {kFirstTray, 0, 0, 0, 0, 6, 0}},
        // Link data: the kind says the part, the value its code. The
        // keyword trays after them find the cursor still at the first
        // installable option, so the feeders count as built in.
        {.label = "link kind 1 on the selected tray", .extra = "*KWEXTInputSlot Upper: \"Bitmap: 12\"",
         .words = {2u << 8, 0, 0, 0, 0, 1, 0}},
        {.label = "link kind 1 on a tray not selected", .extra = "*KWEXTInputSlot Upper: \"Bitmap: 12\"",
         .selections = {{"InputSlot", "Lower"}}, .words = {kFirstTray, 0, 0, 0, 0, 2, 0}},
        {.label = "link kind 1 keeps its value with a linked feature",
         .extra = "*KWEXTInputSlot Upper: \"Bitmap: 12\nOptFeat: LowerTray\"",
         .selections = {{"LowerTray", "3True"}}, .words = {2u << 8 | 3u << 6, 0, 0, 0, 0, 1, 0}},
        {.label = "link kinds 2 to 5 without a linked feature",
         .extra = "*KWEXTInputSlot Lower: \"Bitmap: 23\"\n*KWEXTInputSlot Tray3: \"Bitmap: 32\"\n"
                  "*KWEXTInputSlot Tray4: \"Bitmap: 41\"\n*KWEXTInputSlot Tray5: \"Bitmap: 53\"",
         .selections = {{"LowerTray", "1True"}},
         .words = {kFirstTraySelected | 3u << 6 | 2u << 4 | 1u << 2 | 3u | kFeeder | 1u << 12, 0, 0, 0, 0, 1, 0}},
        {.label = "link kinds 2 to 5 with their linked trays",
         .extra = "*KWEXTInputSlot Lower: \"Bitmap: 23\nOptFeat: LowerTray\"\n"
                  "*KWEXTInputSlot Tray3: \"Bitmap: 33\nOptFeat: Tray3\"\n"
                  "*KWEXTInputSlot Tray4: \"Bitmap: 43\nOptFeat: Tray4\"\n"
                  "*KWEXTInputSlot Tray5: \"Bitmap: 53\nOptFeat: Tray5\"",
         .selections = {{"LowerTray", "1True"}, {"Tray3", "2True"}, {"Tray5", "3True"}},
         .words = {kFirstTraySelected | 1u << 6 | 2u << 4 | 3u | kFeeder | 1u << 12, 0, 0, 0, 0, 1, 0}},
        {.label = "link kind 8 makes a feeder that kind 6 leaves alone",
         .extra = "*KWEXTInputSlot MultiPurpose: \"Bitmap: 81\"\n*KWEXTInputSlot Manual: \"Bitmap: 60\"",
         .words = {kFirstTraySelected | kFeeder | 1u << 12, 0, 0, 0, 0, 1, 0}},
        {.label = "link kinds 6 and 7 without a linked feature, kind 7 selected",
         .extra = "*KWEXTInputSlot MultiPurpose: \"Bitmap: 80\"\n*KWEXTInputSlot Manual: \"Bitmap: 61\"\n"
                  "*KWEXTInputSlot Feeder: \"Bitmap: 72\"",
         .selections = {{"InputSlot", "Feeder"}}, .words = {kFirstTray | kFeeder | 2u << 12, 0, 0, 0, 0, 7, 0}},
        {.label = "link kind 6 takes the duplex unit, 7 its linked feeder",
         .extra = "*KWEXTInputSlot MultiPurpose: \"Bitmap: 80\"\n"
                  "*KWEXTInputSlot Manual: \"Bitmap: 60\nOptFeat: Duplexer\"\n"
                  "*KWEXTInputSlot Feeder: \"Bitmap: 70\nOptFeat: Feeder\"",
         .selections = {{"Duplexer", "True"}, {"Feeder", "Installed"}},
         .words = {kFirstTraySelected | kDuplex | kFeeder | 1u << 12, 0, 0, 0, 0, 1, 0}},
        {.label = "link kinds 7 and 8 with their feeders not fitted",
         .extra = "*KWEXTInputSlot MultiPurpose: \"Bitmap: 81\nOptFeat: MPFeeder\"\n"
                  "*KWEXTInputSlot Feeder: \"Bitmap: 71\nOptFeat: Feeder\"",
         .selections = {{"InputSlot", "MultiPurpose"}}, .words = {kFirstTray, 0, 0, 0, 0, 8, 0}},
        {.label = "link kinds 7 and 8 with their feeders fitted",
         .extra = "*KWEXTInputSlot MultiPurpose: \"Bitmap: 81\nOptFeat: MPFeeder\"\n"
                  "*KWEXTInputSlot Feeder: \"Bitmap: 71\nOptFeat: Feeder\"",
         .selections = {{"MPFeeder", "Installed"}, {"Feeder", "Installed"}},
         .words = {kFirstTraySelected | kFeeder | 1u << 12, 0, 0, 0, 0, 1, 0}},
        // Output bins.
        {.label = "bins by link data, in their low three bits",
         .extra = "*KWEXTKWOutputBin Main: \"Bitmap: 19\"\n*KWEXTKWOutputBin Side: \"Bitmap: 75\"\n"
                  "*KWEXTKWOutputBin Box: \"Bitmap: 96\"",
         .words = {kFirstTraySelected | Bin(1, 1), Bin(7, 5) | Bin(9, 6), 0, 0, 0, 1, 0}},
        {.label = "a linked feature's bin list ends the walk",
         .extra = "*KWEXTKWOutputBin Main: \"Bitmap: 11\nOptFeat: OutputBins\"\n"
                  "*KWEXTKWOutputBin Side: \"Bitmap: 75\"",
         .selections = {{"OutputBins", "Sorter"}},
         .words = {kFirstTraySelected | Bin(1, 1) | Bin(2, 2) | Bin(3, 3) | Bin(4, 4), 0, 0, 0, 0, 1, 0}},
        {.label = "an option without link data takes the installed bins",
         .extra = "*KWEXTKWOutputBin Main: \"Bitmap: 75\"", .selections = {{"OutputBins", "Sorter"}},
         .words = {kFirstTraySelected | Bin(1, 1) | Bin(2, 2) | Bin(3, 3) | Bin(4, 4), Bin(7, 5), 0, 0, 0, 1, 0}},
        {.label = "a bin list sets 15 bins at most", .selections = {{"OutputBins", "Finisher"}},
         .words = {kFirstTraySelected | Bin(1, 1) | Bin(2, 2) | Bin(3, 3) | Bin(4, 4) | Bin(5, 5) | Bin(6, 6),
                   Bin(7, 7) | Bin(8, 1) | Bin(9, 2) | Bin(10, 3) | Bin(11, 4) | Bin(12, 5) | Bin(13, 6) |
                       Bin(14, 7) | Bin(15, 1),
                   0, 0, 0, 1, 0}},
        {.label = "output option 17 marks bins 1 to 17", .selections = {{"OutputBins", "Bins17"}},
         .words = {kFirstTraySelected | Bins(1, 6, 1), Bins(7, 16, 1), Bins(17, 17, 1), 0, 0, 1, 0}},
        {.label = "output option 20 marks all bins", .selections = {{"OutputBins", "Bins20"}},
         .words = {kFirstTraySelected | Bins(1, 6, 1), Bins(7, 16, 1), Bins(17, 20, 1), 0, 0, 1, 0}},
        {.label = "output option 21 marks none", .selections = {{"OutputBins", "Bins21"}},
         .words = {kFirstTraySelected, 0, 0, 0, 0, 1, 0}},
        // The selections' word.
        {.label = "the output selection", .output = 2, .words = {kFirstTraySelected, 0, 0, 0, 0, 0x20001, 0}},
        {.label = "a source kept as a Windows bin", .winBins = true, .selections = {{"InputSlot", "Tray3"}},
         .words = {kFirstTray, 0, 0, 0, 0, 3, 0}},
        {.label = "the input selection sent", .input = 4, .words = {kFirstTray, 0, 0, 0, 0, 5, 0}},
        {.label = "the configuration alone", .output = 2, .mode = 1, .words = {kFirstTraySelected, 0, 0, 0, 0, 0, 0}},
        // The duplex unit and the cartridges.
        {.label = "the duplex unit fitted", .selections = {{"Duplexer", "True"}},
         .words = {kFirstTraySelected | kDuplex, 0, 0, 0, 0, 1, 0}},
        {.label = "a duplex unit without a selection is not fitted", .unselected = "Duplexer",
         .words = {kFirstTraySelected, 0, 0, 0, 0, 1, 0}},
        {.label = "a cartridge of the first kind", .selections = {{"RightCartridge", "Cartridge5"}},
         .words = {kFirstTraySelected, 0, 1u << 12, 0, 0, 1, 0}},
        {.label = "the second kind alone shows nothing unpaired", .selections = {{"LeftCartridge", "Cartridge3"}},
         .words = {kFirstTraySelected, 0, 0, 0, 0, 1, 0}},
        {.label = "paired, one cartridge of each kind", .selections = {{"LeftCartridge", "Cartridge2"},
                                                                       {"RightCartridge", "Cartridge3"}},
         .bitmapId = 5, .words = {kFirstTraySelected, 0, 1u << 13, 0, 0, 1, 0}},
        {.label = "paired, the first kind alone", .selections = {{"LeftCartridge", "Cartridge5"}}, .bitmapId = 6,
         .words = {kFirstTraySelected, 0, 1u << 12, 0, 0, 1, 0}},
        {.label = "unpaired, one cartridge of each kind", .selections = {{"LeftCartridge", "Cartridge2"},
                                                                         {"RightCartridge", "Cartridge3"}},
         .bitmapId = 4, .words = {kFirstTraySelected, 0, 1u << 12, 0, 0, 1, 0}},
        // The maker-style PPD: its trays by keyword, whose installable
        // options are not the keyword trays'; its bins by the installed
        // option's bin list.
        {.label = "the maker-style model's defaults", .ppd = kMakerStylePpd, .bitmapId = 4,
         .words = {kFirstTray | Bin(1, 1) | Bin(2, 2), 0, 0, 0, 0, 0, 0}},
        {.label = "the maker-style model fitted", .ppd = kMakerStylePpd,
         .selections = {{"InputSlot", "Tray1"}, {"OutputBins", "Stacker"}, {"Duplexer", "True"},
                        {"LeftCartridge", "Color"}},
         .bitmapId = 4,
         .words = {kFirstTraySelected | kDuplex | Bin(1, 1) | Bin(2, 2) | Bin(3, 5), 0, 0, 0, 0, 1, 0}},
        // A real model with the maker's options added: its upper tray is
        // the second source, none selected; its bins by the installed
        // option's place.
        {.label = "a real model's sources and installed bins", .ppd = nullptr, .fixture = 0,
         .selections = {{"OutputBins", "Stacker"}, {"Duplexer", "True"}}, .bitmapId = 4,
         .words = {kFirstTray | kDuplex | Bin(1, 1) | Bin(2, 1), 0, 0, 0, 0, 0, 0}},
    };
    for (const TConfigCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text;
        if (c.ppd) {
            text = ReadPpdText(c.ppd);
        } else if (c.fixture < int(FixturePpds().size())) {
            text = ReadPpdText(FixturePpds()[c.fixture].path);
        } else {
            std::printf("no sample fixture %d: \"%s\" not run\n", c.fixture, c.label);
            continue;
        }
        CPageData page(Printer(), text + "\n" + c.extra + "\n");
        ASSERT_TRUE(page.Parsed());
        if (c.winBins)
            page.Get()->devMode.optionFlags2 |= PSDM2_WIN_BIN_INDEX;
        for (const auto& [feature, option] : c.selections)
            ASSERT_TRUE(page.Select(feature, option)) << feature << " " << option;
        if (c.unselected)
            page.Unselect(c.unselected);
        SetBitmapId(c.bitmapId);
        HWND control = Create();
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(0, SendMessageA(control, PTRBMP_ATTACH, c.mode, LPARAM(page.Get())));
        if (c.input >= 0)
            SendMessageA(control, PTRBMP_SET_INPUT, WPARAM(c.input), 0);
        if (c.output >= 0)
            SendMessageA(control, PTRBMP_SET_OUTPUT, WPARAM(c.output), 0);
        UpdateWindow(control);
        const std::vector<TPaint> paints = Paints(DriverPackage::TakePictureJournal());
        DestroyWindow(control);
        ASSERT_FALSE(paints.empty());
        EXPECT_EQ(Hex(c.words), Hex(paints.back().words));
    }
}

TEST_F(PrinterPicture, PaintsTheSunkenFrameAndThePictureInsideIt)
{
    struct TGeometryCase
    {
        const char* label;
        int width, height;
        std::vector<int> arguments;
    };
    const TGeometryCase cases[] = {
        {"100 by 60", 100, 60, {3, 3, 95, 55, 96, 59, 0, 0, 100, PTRBMP_PAINT_BLOCK, 0}},
        {"200 by 130", 200, 130, {3, 3, 195, 125, 191, 124, 0, 0, 100, PTRBMP_PAINT_BLOCK, 0}},
    };
    CPageData page(Printer(), PictureText());
    ASSERT_TRUE(page.Parsed());
    const COLORREF grey = RGB(0x7A, 0x7A, 0x7A), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    for (const TGeometryCase& c : cases) {
        SCOPED_TRACE(c.label);
        HWND control = Create(c.width, c.height);
        SendMessageA(control, PTRBMP_ATTACH, 0, LPARAM(page.Get()));
        DriverPackage::TakePictureJournal();
        UpdateWindow(control);
        const std::vector<TPaint> paints = Paints(DriverPackage::TakePictureJournal());
        EXPECT_EQ(size_t(1), paints.size());
        if (!paints.empty()) {
            EXPECT_EQ(c.arguments, paints[0].arguments);
            EXPECT_TRUE(paints[0].sameModule) << "the model module given twice";
            EXPECT_EQ(kModel, paints[0].model);
        }
        // Grey outside, black inside along the top and the left; white
        // along the bottom and the right.
        const int r = c.width, b = c.height;
        EXPECT_EQ(std::vector<COLORREF>({grey, grey, black, black, white, white}),
                  PixelsAt({{r / 2, 1}, {1, b / 2}, {r / 2, 2}, {2, b / 2}, {r / 2, b - 2}, {r - 1, b / 2}}));
        DestroyWindow(control);
    }

    // Without its model module the control draws the frame alone and asks
    // nothing of the utility.
    CPageData missing(Printer(), PictureText() + "\n*KWFileBitmapDLL: \"KQBM03.DLL\"\n");
    DriverPackage::TakePictureJournal();
    HWND control = Create();
    EXPECT_EQ(0, SendMessageA(control, PTRBMP_ATTACH, 0, LPARAM(missing.Get())));
    UpdateWindow(control);
    EXPECT_EQ(std::vector<COLORREF>({grey, black, white}), PixelsAt({{50, 1}, {50, 2}, {99, 30}}));
    EXPECT_EQ(std::vector<std::string>(), DriverPackage::TakePictureJournal());
    EXPECT_FALSE(PictureModulesLoaded());
    EXPECT_EQ(1, SendMessageA(control, WM_QUERYNEWPALETTE, 0, 0)) << "nothing to ask: repainted";
    EXPECT_TRUE(GetUpdateRect(control, nullptr, FALSE));
    DestroyWindow(control);
}

TEST_F(PrinterPicture, PaletteMessagesGoToManagePalAndItsAnswerRepaints)
{
    CPageData page(Printer(), PictureText());
    ASSERT_TRUE(page.Parsed());
    HWND control = Create();
    EXPECT_EQ(0, SendMessageA(control, PTRBMP_ATTACH, 0, LPARAM(page.Get())));
    UpdateWindow(control);
    EXPECT_EQ(std::vector<int>{WM_QUERYNEWPALETTE}, PaletteCodes(DriverPackage::TakePictureJournal()))
        << "asked once when attached";

    struct TPaletteCase
    {
        const char* label;
        UINT message;
        bool workaround;   // the test holds the named event
        std::string script;
        LRESULT result;
        std::vector<int> codes;
        bool repainted;
    };
    const TPaletteCase cases[] = {
        {"its palette asked for and changed", WM_QUERYNEWPALETTE, false, "palette 783 1", 1, {783}, true},
        {"its palette asked for, unchanged", WM_QUERYNEWPALETTE, false, "palette 783 0\npalette 1025 1", 0, {783},
         false},
        {"while the workaround's event exists", WM_QUERYNEWPALETTE, true, "palette 1025 1", 1, {1025}, true},
        {"the workaround's code unchanged", WM_QUERYNEWPALETTE, true, "palette 783 1", 0, {1025}, false},
        {"another window's palette changed", WM_PALETTECHANGED, false, "palette 783 1", 0, {}, false},
        {"attached again while the event exists", PTRBMP_ATTACH, true, "", 0, {1025}, true},
    };
    for (const TPaletteCase& c : cases) {
        SCOPED_TRACE(c.label);
        DriverPackage::SetPictureScript(c.script + "\n");
        HANDLE event = c.workaround ? CreateEventA(nullptr, TRUE, FALSE, "HLV_EVNT_BGP_WORKAROUND") : nullptr;
        const LRESULT result = SendMessageA(control, c.message, 0, c.message == PTRBMP_ATTACH ? LPARAM(page.Get()) : 0);
        if (event)
            CloseHandle(event);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.repainted, bool(GetUpdateRect(control, nullptr, FALSE)));
        UpdateWindow(control);
        const std::vector<std::string> journal = DriverPackage::TakePictureJournal();
        EXPECT_EQ(c.codes, PaletteCodes(journal));
        EXPECT_EQ(c.repainted ? 1u : 0u, Paints(journal).size());
    }

    EXPECT_EQ(1, SendMessageA(control, WM_ERASEBKGND, 0, 0)) << "nothing erased";
    DestroyWindow(control);
    EXPECT_EQ(std::vector<int>{2}, PaletteCodes(DriverPackage::TakePictureJournal())) << "told of its end";
    EXPECT_EQ(nullptr, page.Get()->printerBitmapUtility);
    EXPECT_EQ(nullptr, page.Get()->paintPrt);
    EXPECT_FALSE(PictureModulesLoaded());
}

TEST_F(PrinterPicture, LoadsBothModulesOrNeither)
{
    struct TLoadCase
    {
        const char* label;
        std::string extra;
        const char* removed;   // an entry the machine's utility lacks
        int result;
    };
    const TLoadCase cases[] = {
        {"the utility, its entries and the model's module", "", nullptr, 1},
        {"no model module of that name", "*KWFileBitmapDLL: \"KQBM03.DLL\"", nullptr, 0},
        {"a model module outside the driver's folder", "*KWFileBitmapDLL: \"..\\3\\KQBM04.DLL\"", nullptr, 0},
        {"no ManagePal", "", "ManagePal", 0},
        {"no PaintPrt", "", "PaintPrt", 0},
    };
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.label);
        CPageData page(Printer(), PictureText() + "\n" + c.extra + "\n");
        ASSERT_TRUE(page.Parsed());
        if (c.removed) {
            ASSERT_TRUE(QvRemoveModuleExport("KQDRVBT.DLL", c.removed));
        }
        UiData* uiData = page.Get();
        EXPECT_EQ(c.result, LoadBitmapDLLs(uiData));
        EXPECT_EQ(c.result == 1, uiData->printerBitmapUtility != nullptr);
        EXPECT_EQ(c.result == 1, uiData->printerBitmapResources != nullptr);
        EXPECT_EQ(c.result == 1, uiData->managePal != nullptr);
        EXPECT_EQ(c.result == 1, uiData->paintPrt != nullptr);
        EXPECT_EQ(c.result == 1, PictureModulesLoaded()) << "what it loaded freed again";
        if (c.result == 1) {
            const HMODULE utility = uiData->printerBitmapUtility;
            EXPECT_EQ(1, LoadBitmapDLLs(uiData)) << "taken as loaded";
            EXPECT_EQ(utility, uiData->printerBitmapUtility);
        }
        UnloadBitmapDLLs(uiData);
        EXPECT_EQ(nullptr, uiData->printerBitmapUtility);
        EXPECT_EQ(nullptr, uiData->printerBitmapResources);
        EXPECT_FALSE(PictureModulesLoaded()) << "one unload frees both";
        QvRestoreModuleExports();
    }
}

TEST_F(PrinterPicture, NamesTheModelModuleFromThePpdOrThePictureCode)
{
    struct TNameCase
    {
        std::string label;
        std::string ppd;   // lines after the PPD's first
        int bitmapId;
        DWORD size;
        BOOL result;
        std::u16string name;
    };
    std::vector<TNameCase> cases = {
        {"the PPD's module wins", "*KWFileBitmapDLL: \"PICT09.DLL\"\n*KWFileBitmapID: 4", 5, MAX_PATH, TRUE,
         u"PICT09.DLL"},
        {"the PPD's module just fits", "*KWFileBitmapDLL: \"PICT09.DLL\"", -1, 11, TRUE, u"PICT09.DLL"},
        {"the PPD's module does not fit", "*KWFileBitmapDLL: \"PICT09.DLL\"", -1, 10, FALSE, u""},
        {"a folder in the PPD's name", "*KWFileBitmapDLL: \"pictures\\PICT09.DLL\"", 4, MAX_PATH, FALSE, u""},
        {"a slash in the PPD's name", "*KWFileBitmapDLL: \"pictures/PICT09.DLL\"", 4, MAX_PATH, FALSE, u""},
        {"a drive in the PPD's name", "*KWFileBitmapDLL: \"C:PICT09.DLL\"", 4, MAX_PATH, FALSE, u""},
        {"a parent in the PPD's name", "*KWFileBitmapDLL: \"..PICT09.DLL\"", 4, MAX_PATH, FALSE, u""},
        {"the printer's code wins over the PPD's", "*KWFileBitmapID: 4", 9, MAX_PATH, TRUE, u"KQBM09.DLL"},
        {"the table's name just fits", "", 4, 11, TRUE, u"KQBM04.DLL"},
        {"the table's name does not fit", "", 4, 10, FALSE, u""},
        {"no code at all", "", -1, MAX_PATH, FALSE, u""},
        {"the PPD's code 0", "*KWFileBitmapID: 0", -1, MAX_PATH, FALSE, u""},
    };
    const int codes[] = {0, 1, 2, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17};
    for (int code : codes) {
        char name[16];
        std::snprintf(name, sizeof name, "KQBM%02d.DLL", code);
        const std::u16string wide = QvUtf16(name);
        cases.push_back({"BitmapId " + std::to_string(code), "", code, MAX_PATH, TRUE, wide});
        if (code != 0)
            cases.push_back({"KWFileBitmapID " + std::to_string(code), "*KWFileBitmapID: " + std::to_string(code), -1,
                             MAX_PATH, TRUE, wide});
    }
    for (int code : {3, 8, 13, 18, 255})
        cases.push_back({"unknown BitmapId " + std::to_string(code), "", code, MAX_PATH, FALSE, u""});
    for (int code : {3, 18, 260})
        cases.push_back({"unknown KWFileBitmapID " + std::to_string(code), "*KWFileBitmapID: " + std::to_string(code),
                         -1, MAX_PATH, FALSE, u""});

    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.label);
        CPageData page(Printer(), "*PPD-Adobe: \"4.3\"\n" + c.ppd + "\n");
        ASSERT_TRUE(page.Parsed());
        SetBitmapId(c.bitmapId);
        WCHAR name[MAX_PATH] = {};
        EXPECT_EQ(c.result, GetBitmapDllName(Printer(), page.Get()->ppd, name, c.size));
        if (c.result) {
            EXPECT_EQ(c.name, std::u16string(name));
        }
    }
}

} // namespace
