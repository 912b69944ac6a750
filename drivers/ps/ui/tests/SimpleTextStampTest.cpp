// Simple texts on a printer DC of the package's driver: the document's names
// checked against the stored definitions of the user and of the printer, the
// setup's drawing pass (each text once, for its fonts) and its form pass
// (each text in its colour, centred on the page its form and orientation
// give), the escapes the rendering module gets and the forms it writes into
// the job, and the mapping mode of a DC under code page 936.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/File.h"
#include "platform/win32/LocaleProfile.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Utf16.h"
#include "testing/PrintedText.h"
#include "testing/WaitFor.h"
#include "testing/DriverPackage.h"
#include "ui/DocumentData.h"
#include "ui/ModuleInit.h"
#include "ui/SimpleTextStamp.h"
#include "ui/UiData.h"

namespace {

const char kPrinterName[] = "Hallvik Stamp";
const char16_t kUserKey[] = u"Software\\Hallvik\\Printers";
const char kOutput[] = "C:\\stamp-job.ps";
// The print quality of the driver's DEVMODE for a PPD without resolutions.
const int kDots = 300;

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Stamp"
*LanguageLevel: "3"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
)";

// One stored definition; without a name the value has 16 fields.
struct TDefinition {
    const char* text;
    const char* name = nullptr;
    const char* font = "Arial";
    int style = 0;
    int size = 120;
    int angle = 0;
    int positioned = 0;
    int x = 0;
    int y = 0;
    int units = 0;
    int underline = 0;
    int strikeout = 0;
    int outline = 0;
    DWORD color = 0;
    int darkness = 100;
    int charSet = 0;
};

std::string Value(const TDefinition& d)
{
    std::ostringstream value;
    value << d.text << ',' << d.font << ',' << d.style << ",0," << d.size << ',' << d.angle << ',' << d.positioned
          << ',' << d.x << ',' << d.y << ',' << d.units << ',' << d.underline << ',' << d.strikeout << ','
          << d.outline << ',' << d.color << ',' << d.darkness << ',' << d.charSet;
    if (d.name)
        value << ',' << d.name;
    return value.str();
}

// An ExtTextOut of the display list.
struct TDrawn {
    int x = 0;
    int y = 0;
    std::string text;
    std::string font;     // "\"Arial\",-50,400" and its marks
    std::string colour;
    std::string map;
};

std::vector<TDrawn> Drawn(const std::string& displayList)
{
    std::vector<TDrawn> drawn;
    std::istringstream lines(displayList);
    for (std::string line; std::getline(lines, line);) {
        TDrawn d;
        if (std::sscanf(line.c_str(), "ExtTextOut %d %d", &d.x, &d.y) != 2)
            continue;
        const size_t open = line.find('"');
        const size_t close = line.find('"', open + 1);
        const size_t font = line.find(" font=", close);
        const size_t colour = line.find(" color=", font);
        const size_t map = line.find(" map=", colour);
        if (close == std::string::npos || font == std::string::npos || colour == std::string::npos ||
            map == std::string::npos)
            continue;
        d.text = line.substr(open + 1, close - open - 1);
        d.font = line.substr(font + 6, colour - font - 6);
        d.colour = line.substr(colour + 7, 7);
        d.map = line.substr(map + 5);
        drawn.push_back(d);
    }
    return drawn;
}

std::vector<std::string> Texts(const std::vector<TDrawn>& drawn)
{
    std::vector<std::string> texts;
    for (const TDrawn& d : drawn)
        texts.push_back(d.text);
    return texts;
}

// The rendering module's journal in short: "P" a pass-through, "5001:1" an
// escape with its value, "5009" one without.
std::string Escapes(const std::vector<std::string>& journal)
{
    std::string out;
    for (const std::string& line : journal) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        std::string token = fields.empty() ? "?" : fields[0];
        if (token == "19")
            token = "P";
        else if (fields.size() > 2)
            token += ":" + fields[2];
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

// The lines of the job, each without its line feed.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string line; std::getline(split, line);)
        lines.push_back(line);
    return lines;
}

void SetName(WCHAR* field, const char* name)
{
    const std::u16string wide = QvUtf16(name);
    std::memset(field, 0, 40 * sizeof(WCHAR));
    std::memcpy(field, wide.data(), std::min<size_t>(wide.size(), 39) * sizeof(WCHAR));
}

std::string NameOf(const WCHAR* field)
{
    size_t length = 0;
    while (length < 40 && field[length])
        ++length;
    return QvUtf8(field, int(length));
}

bool IsNoneName(const WCHAR* field)
{
    return NameOf(field) == "(None)";
}

struct TJob {
    std::string displayList;
    std::string postScript;
    std::vector<std::string> escapes;   // the rendering module's journal of the setup
    int mapModeAfter = 0;
};

class SimpleTextStamp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_package = std::make_unique<DriverPackage>("KQDRVP7.PPD", kPpd);
        ASSERT_TRUE(m_package->Installed()) << m_package->Error();
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, sizeof(system));
        std::filesystem::copy_file(QV_HLVLOG_STANDIN, QvHostPath((std::string(system) + "\\HLVLOG.DLL").c_str()),
                                   std::filesystem::copy_options::overwrite_existing);
        m_module = m_package->Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
        PRINTER_INFO_2A info = {};
        info.pPrinterName = const_cast<char*>(kPrinterName);
        info.pPortName = const_cast<char*>("LPT1:");
        info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
        info.pPrintProcessor = const_cast<char*>("winprint");
        m_printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(nullptr, m_printer) << GetLastError();
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        m_devMode = uiData->devMode;
        FreeUiData(uiData);
        m_devMode.userKey = 0;
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        if (m_printer)
            ClosePrinter(m_printer);
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package->Unload(m_module);
        m_package.reset();
        QvTakeMessageBoxes();
    }

    // A list as the sheets leave it: the values and their count, in the
    // user's printers key or in the printer's data.
    void Store(bool printerData, const std::vector<TDefinition>& definitions)
    {
        HKEY key = nullptr;
        if (!printerData) {
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                     nullptr, &key, nullptr));
        }
        DWORD index = 0;
        for (const TDefinition& definition : definitions) {
            const std::u16string name = QvUtf16("Watermark" + std::to_string(++index));
            const std::u16string value = QvUtf16(Value(definition));
            const DWORD size = DWORD((value.size() + 1) * sizeof(WCHAR));
            BYTE* data = reinterpret_cast<BYTE*>(const_cast<char16_t*>(value.c_str()));
            EXPECT_EQ(0u, printerData ? SetPrinterDataW(m_printer, name.c_str(), REG_SZ, data, size)
                                      : DWORD(RegSetValueExW(key, name.c_str(), 0, REG_SZ, data, size)));
        }
        BYTE* count = reinterpret_cast<BYTE*>(&index);
        EXPECT_EQ(0u, printerData ? SetPrinterDataW(m_printer, u"Number of Watermark Strings", REG_DWORD, count, 4)
                                  : DWORD(RegSetValueExW(key, u"Number of Watermark Strings", 0, REG_DWORD, count, 4)));
        if (key)
            RegCloseKey(key);
    }

    // The DEVMODE of a document that names the two texts.
    PSDEVMODE Document(const char* first, DWORD firstSelector, const char* second, DWORD secondSelector)
    {
        PSDEVMODE devMode = m_devMode;
        SetName(devMode.watermarkFirst, first);
        SetName(devMode.watermarkOthers, second);
        devMode.watermarkFirstShared = firstSelector;
        devMode.watermarkOthersShared = secondSelector;
        return devMode;
    }

    // The setup run on the first page of a document on the printer's DC,
    // which is made with the document's page but no texts of its own: the
    // document events would otherwise stamp it themselves.
    TJob Print(const PSDEVMODE& document, const DWORD* pageValues, int mapMode = MM_TEXT)
    {
        TJob job;
        PSDEVMODE plain = document;
        SetName(plain.watermarkFirst, "(None)");
        SetName(plain.watermarkOthers, "(None)");
        const std::u16string printer = QvUtf16(kPrinterName);
        HDC dc = CreateDCW(nullptr, printer.c_str(), nullptr, &plain.dm);
        EXPECT_NE(nullptr, dc) << GetLastError();
        if (!dc)
            return job;
        const std::u16string output = QvUtf16(kOutput);
        DOCINFOW doc = {};
        doc.cbSize = sizeof(doc);
        doc.lpszDocName = u"Stamped";
        doc.lpszOutput = output.c_str();
        EXPECT_GT(StartDocW(dc, &doc), 0) << GetLastError();
        EXPECT_GT(StartPage(dc), 0);
        SetMapMode(dc, mapMode);
        PSDEVMODE stamped = document;
        DriverPackage::TakeRenderJournal();
        SimpleTextSetup(&stamped, pageValues, m_printer, dc);
        job.escapes = DriverPackage::TakeRenderJournal();
        EXPECT_EQ(document.userKey, stamped.userKey);
        job.mapModeAfter = GetMapMode(dc);
        job.displayList = QvGdiDisplayList(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        // The spooler writes the file once the job is through.
        auto read = [&job] {
            std::ifstream file(QvHostPath(kOutput), std::ios::binary);
            job.postScript.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            return job.postScript.size() >= 6 && job.postScript.compare(job.postScript.size() - 6, 6, "%%EOF\n") == 0;
        };
        EXPECT_TRUE(qvtest::WaitFor(read));
        std::filesystem::remove(QvHostPath(kOutput));
        return job;
    }

    std::unique_ptr<DriverPackage> m_package;
    HMODULE m_module = nullptr;
    bool m_attached = false;
    HANDLE m_printer = nullptr;
    PSDEVMODE m_devMode;
};

std::vector<std::string> TakeRegistryItems()
{
    std::vector<std::string> items;
    const std::string path = QvMachineDir() + "/hlvlog-journal.txt";
    std::ifstream journal(path);
    for (std::string line; std::getline(journal, line);)
        if (line.rfind("registry\t", 0) == 0)
            items.push_back(line);
    journal.close();
    std::filesystem::remove(path);
    return items;
}

const std::string kUserKeyItem = "registry\tDrivers\thkcu, \"Software\\Hallvik\\Printers\"";

} // namespace

// A document's name stays when a definition of the list its selector reads
// has it as display name, by its 17th field or, without one, by its text;
// else it becomes "(None)". The user's key is opened for the read only.
TEST_F(SimpleTextStamp, NamesCheckedAgainstTheStoredDefinitions)
{
    Store(false, {{.text = "Confidential", .name = "Secret"}, {.text = "Plain"}});
    Store(true, {{.text = "Shared text", .name = "Shared"}});
    struct TCheckCase {
        const char* name;
        DWORD selector;
        const char* kept;
    };
    const TCheckCase cases[] = {
        {"Secret", 0, "Secret"},
        {"Plain", 0, "Plain"},
        {"Confidential", 0, "(None)"},   // a text is no name where the 17th field gives one
        {"Missing", 0, "(None)"},
        {"Shared", 0, "(None)"},         // the printer's list is not the user's
        {"Shared", 1, "Shared"},
        {"Secret", 1, "(None)"},
    };
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.selector));
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        const DWORD held = uiData->devMode.userKey;
        TakeRegistryItems();
        WCHAR name[40];
        SetName(name, c.name);
        CheckSimpleTextSetting(uiData, c.selector, name);
        EXPECT_EQ(c.kept, NameOf(name));
        EXPECT_EQ(held, uiData->devMode.userKey);
        const std::vector<std::string> items = TakeRegistryItems();
        EXPECT_EQ(c.selector == 0, std::find(items.begin(), items.end(), kUserKeyItem) != items.end());
        FreeUiData(uiData);
    }
}

// The drawing pass draws each text once, in the DC's colour, only to bring
// its fonts into the job; the form pass draws each named text in its own.
// Names are checked first, as the document's start does. The key handle
// the document brings is another key's: the definitions are still the
// user's printers key's, and the document keeps its handle.
TEST_F(SimpleTextStamp, SetupDrawsEachTextInBothPasses)
{
    HKEY elsewhere = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Hallvik", 0, nullptr, 0, KEY_READ,
                                             nullptr, &elsewhere, nullptr));
    Store(false, {{.text = "Alpha", .name = "A", .color = 0x0000FF},
                  {.text = "Beta", .name = "B", .color = 0x00FF00},
                  {.text = "Plain", .color = 0xFF0000},
                  {.text = "Outlined", .name = "O", .outline = 1}});
    Store(true, {{.text = "Shared", .name = "A", .color = 0x00FFFF}});
    struct TSetupCase {
        const char* first;
        DWORD firstSelector;
        const char* second;
        DWORD secondSelector;
        std::vector<std::string> texts;
        std::vector<std::string> formColours;
        std::string escapes;
    };
    // The setup's frame: its opening lines, the brackets of the whole and
    // of the drawing pass, each form's head and end, the closing lines.
    const std::string two = "P P 5001:1 5002:1 5002:0 P P P P 5001:0 P 5009";
    const std::string one = "P P 5001:1 5002:1 5002:0 P P 5001:0 P 5009";
    const TSetupCase cases[] = {
        {"A", 0, "B", 0, {"Alpha", "Beta", "Alpha", "Beta"}, {"#FF0000", "#00FF00"}, two},
        {"A", 0, "A", 0, {"Alpha", "Alpha", "Alpha"}, {"#FF0000", "#FF0000"}, two},
        {"A", 0, "A", 1, {"Alpha", "Shared", "Alpha", "Shared"}, {"#FF0000", "#FFFF00"}, two},
        {"(None)", 0, "Plain", 0, {"Plain", "Plain"}, {"#0000FF"}, one},
        {"A", 0, "Gone", 0, {"Alpha", "Alpha"}, {"#FF0000"}, one},
        {"O", 0, "(None)", 0, {"Outlined", "Outlined"}, {"#000000"},
         "P P 5001:1 5002:1 5002:0 P 5004:1 5004:0 P 5001:0 P 5009"},
        {"(None)", 0, "(None)", 0, {}, {}, ""},
    };
    for (const TSetupCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second + " " + std::to_string(c.secondSelector));
        PSDEVMODE document = Document(c.first, c.firstSelector, c.second, c.secondSelector);
        document.userKey = DWORD(reinterpret_cast<ULONG_PTR>(elsewhere));
        UiData* uiData = FillUiData(m_printer, nullptr);
        ASSERT_NE(nullptr, uiData);
        if (!IsNoneName(document.watermarkFirst))
            CheckSimpleTextSetting(uiData, document.watermarkFirstShared, document.watermarkFirst);
        if (!IsNoneName(document.watermarkOthers))
            CheckSimpleTextSetting(uiData, document.watermarkOthersShared, document.watermarkOthers);
        FreeUiData(uiData);
        const TJob job = Print(document, nullptr);
        const std::vector<TDrawn> drawn = Drawn(job.displayList);
        EXPECT_EQ(c.texts, Texts(drawn));
        std::vector<std::string> formColours;
        for (size_t i = c.texts.size() - c.formColours.size(); i < drawn.size(); ++i)
            formColours.push_back(drawn[i].colour);
        EXPECT_EQ(c.formColours, formColours);
        EXPECT_EQ(c.escapes, Escapes(job.escapes));
    }
    RegCloseKey(elsewhere);
}

// The job holds the setup's lines in order, each form's PaintProc holding
// what was drawn in it, its box the page of the document's orientation; the
// drawing pass leaves nothing on the page, so each text prints once.
TEST_F(SimpleTextStamp, JobDefinesTheFormsWithTheirDrawnText)
{
    Store(false, {{.text = "Alpha", .name = "A"}, {.text = "Beta", .name = "B"}});
    struct TJobCase {
        short orientation;
        const char* box;
    };
    for (const TJobCase& c : {TJobCase{DMORIENT_PORTRAIT, "/BBox [0 3300 2550 0] def "},
                              TJobCase{DMORIENT_LANDSCAPE, "/BBox [0 2550 3300 0] def "}}) {
        SCOPED_TRACE(c.box);
        PSDEVMODE document = Document("A", 0, "B", 0);
        document.dm.dmOrientation = c.orientation;
        const TJob job = Print(document, nullptr);
        const std::vector<std::string> form = {"userdict /HlvSimpleText1 7 dict dup begin put ", "/FormType 1 def ",
                                               "/Matrix [1 0 0 1 0 0] def ", c.box, "/PaintProc { "};
        std::vector<std::string> expected = {"NTPSOct95 begin", "%KWBeginSimpleTextSetup"};
        for (const char* name : {"HlvSimpleText1", "HlvSimpleText2"}) {
            expected.push_back(std::string("userdict /") + name + " 7 dict dup begin put ");
            expected.insert(expected.end(), form.begin() + 1, form.end());
            expected.push_back("%%BeginDocument: drawn");
            expected.push_back("pop } def end ");
        }
        expected.insert(expected.end(), {"%KWEndSimpleTextSetup", "end"});
        const std::vector<std::string> lines = Lines(job.postScript);
        std::vector<std::string> found;
        auto at = lines.begin();
        for (const std::string& line : expected) {
            at = std::find(at, lines.end(), line);
            if (at == lines.end())
                break;
            found.push_back(line);
        }
        EXPECT_EQ(expected, found);
        std::ofstream(QvMachineDir() + "/stamped.ps", std::ios::binary) << job.postScript;
        const std::string text = qvtest::GhostscriptText(QvMachineDir() + "/stamped.ps");
        std::string printed;
        std::remove_copy_if(text.begin(), text.end(), std::back_inserter(printed), [](char ch) { return std::isspace(ch); });
        EXPECT_EQ("AlphaBeta", printed);
    }
}

// Each text in its font and colour, its rotated box centred on the page the
// DC prints on (the DEVMODE's form, turned by its orientation), then moved
// by its offsets and back by the page's origin.
TEST_F(SimpleTextStamp, FormPassPlacesEachTextOnThePage)
{
    struct TPlaceCase {
        const char* label;
        TDefinition definition;
        short orientation;
        DWORD originX;          // points times 256
        DWORD originY;
        std::string font;
        std::string colour;
        int shiftX;             // device units at the DEVMODE's 300 dots per inch
        int shiftY;
    };
    ASSERT_EQ(kDots, m_devMode.dm.dmPrintQuality);
    const TPlaceCase cases[] = {
        {"darkness 100 keeps the colour", {.text = "Stamp", .color = 0x3366CC}, DMORIENT_PORTRAIT, 0, 0,
         "\"Arial\",-50,400", "#CC6633", 0, 0},
        {"darkness 0 is white", {.text = "Stamp", .color = 0x3366CC, .darkness = 0}, DMORIENT_PORTRAIT, 0, 0,
         "\"Arial\",-50,400", "#FFFFFF", 0, 0},
        {"darkness 50 halfway to white", {.text = "Stamp", .darkness = 50}, DMORIENT_PORTRAIT, 0, 0,
         "\"Arial\",-50,400", "#808080", 0, 0},
        {"bold italic underlined struck, 36 points at 45 degrees",
         {.text = "Stamp", .font = "Times New Roman", .style = 3, .size = 360, .angle = 45, .underline = 1,
          .strikeout = 1},
         DMORIENT_PORTRAIT, 0, 0, "\"Times New Roman\",-150,700,italic,underline,strikeout,escapement=450", "#000000",
         0, 0},
        {"landscape", {.text = "Landscape stamp", .angle = 90}, DMORIENT_LANDSCAPE, 0, 0,
         "\"Arial\",-50,400,escapement=900", "#000000", 0, 0},
        {"offsets in tenths of a millimetre", {.text = "Stamp", .positioned = 1, .x = 254, .y = -127, .units = 1},
         DMORIENT_PORTRAIT, 0, 0, "\"Arial\",-50,400", "#000000", 300, 150},
        {"offsets in tenths of an inch", {.text = "Stamp", .positioned = 1, .x = -5, .y = 10}, DMORIENT_PORTRAIT,
         0, 0, "\"Arial\",-50,400", "#000000", -150, -300},
        {"offsets unused when not positioned", {.text = "Stamp", .x = 50, .y = 50}, DMORIENT_PORTRAIT, 0, 0,
         "\"Arial\",-50,400", "#000000", 0, 0},
        {"page origin", {.text = "Stamp"}, DMORIENT_PORTRAIT, 72 * 256, 36 * 256, "\"Arial\",-50,400",
         "#000000", -300, -150},
        {"page origin of a landscape page", {.text = "Stamp"}, DMORIENT_LANDSCAPE, 72 * 256, 36 * 256,
         "\"Arial\",-50,400", "#000000", -150, -300},
    };
    for (const TPlaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        TDefinition definition = c.definition;
        definition.name = "S";
        Store(false, {definition});
        PSDEVMODE document = Document("S", 0, "(None)", 0);
        document.dm.dmOrientation = c.orientation;
        DWORD pageValues[PAGE_VALUES] = {};
        pageValues[PAGE_VALUE_ORIGIN_X] = c.originX;
        pageValues[PAGE_VALUE_ORIGIN_Y] = c.originY;
        const std::vector<TDrawn> drawn = Drawn(Print(document, pageValues).displayList);
        ASSERT_EQ(2u, drawn.size());
        const TDrawn& form = drawn[1];
        EXPECT_EQ(c.font, form.font);
        EXPECT_EQ(c.colour, form.colour);

        // The page and the text's extent as the DC gives them: extents are
        // in device units of the font's own height.
        PSDEVMODE plain = document;
        SetName(plain.watermarkFirst, "(None)");
        HDC dc = CreateDCW(nullptr, QvUtf16(kPrinterName).c_str(), nullptr, &plain.dm);
        ASSERT_NE(nullptr, dc);
        ASSERT_EQ(kDots, GetDeviceCaps(dc, LOGPIXELSX));
        const double width = GetDeviceCaps(dc, PHYSICALWIDTH);
        const double height = GetDeviceCaps(dc, PHYSICALHEIGHT);
        LOGFONTW font = {};
        font.lfHeight = -definition.size * kDots / 720;
        font.lfWeight = (definition.style & 2) ? FW_BOLD : FW_NORMAL;
        font.lfItalic = BYTE(definition.style & 1);
        const std::u16string face = QvUtf16(definition.font);
        std::memcpy(font.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
        HFONT measuring = CreateFontIndirectW(&font);
        HGDIOBJ previous = SelectObject(dc, measuring);
        const std::u16string text = QvUtf16(definition.text);
        SIZE extent = {};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent));
        SelectObject(dc, previous);
        DeleteObject(measuring);
        DeleteDC(dc);
        EXPECT_EQ(width > height, c.orientation == DMORIENT_LANDSCAPE);

        // The top left corner and the box's centre: along the baseline by
        // half the width, down from it by half the height, turned by the angle.
        const double radians = definition.angle * 3.14159265358979 / 180;
        const double centreX = form.x + (extent.cx * std::cos(radians) + extent.cy * std::sin(radians)) / 2;
        const double centreY = form.y + (extent.cy * std::cos(radians) - extent.cx * std::sin(radians)) / 2;
        // The form's size in thousandths of a millimetre and the tables' rounding.
        EXPECT_NEAR(width / 2 + c.shiftX, centreX, 4);
        EXPECT_NEAR(height / 2 + c.shiftY, centreY, 4);
    }
}

// Under code page 936 the texts are drawn in device units whatever mapping
// the application set, and the DC gets its own mapping back.
TEST_F(SimpleTextStamp, CodePage936DrawsInDeviceUnits)
{
    Store(false, {{.text = "Stamp", .name = "S"}});
    struct TMappingCase {
        UINT codePage;
        std::string drawnIn;
    };
    for (const TMappingCase& c : {TMappingCase{936, "MM_TEXT"}, TMappingCase{1252, "MM_LOMETRIC"}}) {
        SCOPED_TRACE(c.codePage);
        QvLocaleProfile profile;
        profile.ansiCodePage = c.codePage;
        ASSERT_TRUE(QvSetLocaleProfile(profile));
        const TJob job = Print(Document("S", 0, "(None)", 0), nullptr, MM_LOMETRIC);
        const std::vector<TDrawn> drawn = Drawn(job.displayList);
        ASSERT_EQ(2u, drawn.size());
        for (const TDrawn& d : drawn)
            EXPECT_EQ(c.drawnIn, d.map);
        EXPECT_EQ(MM_LOMETRIC, job.mapModeAfter);
    }
}
