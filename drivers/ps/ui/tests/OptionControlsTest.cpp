// The pages' option controls as the core fills them, read back through
// the messages of "multiplecatbox" and "hlv_combobox": which rows and
// options they get, which option is current, which are marked, and the
// list helpers the pages share.
#include "ConstraintPrinter.h"
#include "OptionListRead.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry/WinReg.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/win32/Utf16.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionControls.h"
#include "ui/OptionLists.h"
#include "ui/UserCountry.h"

namespace {

enum : int { OPTIONS_CONTROL = 2052, PAPER_SOURCE = 2353, COMBO = 2251, TRAYS_CONTROL = 2601, TRAYS_FRAME = 2600 };

// A page with both option controls, a combo box and the frame the
// form-to-tray control is sized from.
class OptionControls : public ConstraintPrinter
{
protected:
    void SetUp() override
    {
        ConstraintPrinter::SetUp();
        if (HasFatalFailure())
            return;
        m_page = CreateWindowExA(0, "STATIC", "page", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(nullptr, m_page);
        Child("multiplecatbox", OPTIONS_CONTROL, 300, 120);
        Child("multiplecatbox", TRAYS_CONTROL, 200, 50);
        Child("STATIC", TRAYS_FRAME, 280, 90);
        Child("hlv_combobox", PAPER_SOURCE, 150, 20);
        Child("hlv_combobox", COMBO, 150, 20);
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        if (m_page)
            DestroyWindow(m_page);
        ConstraintPrinter::TearDown();
    }

    void Child(const char* className, int id, int width, int height)
    {
        HWND child = CreateWindowExA(0, className, "", WS_CHILD, 0, 0, width, height, m_page, (HMENU)(INT_PTR)id,
                                     GetLangResModule(), nullptr);
        ASSERT_NE(nullptr, child) << className;
    }
    HWND Control(int id) const { return GetDlgItem(m_page, id); }
    void SetPrinterText(const char* name, const char* text)
    {
        const std::u16string value = QvUtf16(text), valueName = QvUtf16(name);
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printer, (LPCWSTR)valueName.c_str(), REG_SZ,
                                                        (LPBYTE)value.c_str(), DWORD((value.size() + 1) * 2)));
    }
    void SetCountry(const char* code)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr));
        RegSetValueExA(key, "iCountry", 0, REG_SZ, (const BYTE*)code, DWORD(strlen(code) + 1));
        RegCloseKey(key);
    }

    HWND m_page = nullptr;
};

struct TRowsCase {
    const char* name;
    BOOL printer;
    WORD section;
    const char* country;   // null: not set
    std::vector<std::string> rows;   // "label: option|option (current n) = value"
};

std::string RowText(HWND box, int row)
{
    HWND names = GetDlgItem(box, MCSB_NAMES);
    std::string label(size_t(std::max<LRESULT>(0, SendMessageA(names, LB_GETTEXTLEN, WPARAM(row), 0))) + 1, '\0');
    SendMessageA(names, LB_GETTEXT, WPARAM(row), (LPARAM)label.data());
    label.resize(label.find('\0'));
    const TOptionList options = ReadOptionList(CategoryRow(box, row));
    std::string text = label + ":";
    for (size_t i = 0; i < options.texts.size(); ++i)
        text += (i ? "|" : " ") + options.texts[i];
    return text + " (current " + std::to_string(options.current) + ") = " +
           std::to_string(SendMessageA(box, MCSB_GET_VALUE, WPARAM(row), 0));
}

std::vector<std::string> RowTexts(HWND box)
{
    std::vector<std::string> rows;
    const LRESULT count = SendMessageA(box, MCSB_ROW_COUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row)
        rows.push_back(RowText(box, int(row)));
    return rows;
}

std::vector<bool> RowMarks(HWND box, int row)
{
    return OptionMarks(CategoryRow(box, row));
}

// The box laid out for its rows: its right column as high as whole rows.
void ExpectLaidOut(HWND box, size_t rows, int width)
{
    HWND list = GetDlgItem(box, MCSB_LIST);
    const LRESULT rowHeight = SendMessageA(list, LCB_FIELD_HEIGHT, 0, 0) + LCB_ROW_MARGIN;
    RECT header = {}, column = {};
    GetWindowRect(GetDlgItem(box, MCSB_HEADER), &header);
    GetWindowRect(list, &column);
    EXPECT_EQ(width - 2 * GetSystemMetrics(SM_CXBORDER), header.right - header.left) << "laid out for the width";
    if (rows) {
        EXPECT_EQ(0, (column.bottom - column.top) % rowHeight) << "laid out for whole rows";
    }
    for (size_t row = 0; row < rows; ++row)
        EXPECT_NE(nullptr, CategoryRow(box, int(row))) << row;
}

TEST_F(OptionControls, TheSelectionControlGetsTheSectionsFeaturesWithTheirSelection)
{
    SetPrinterText("UserMailboxName_Lower", "Reports");
    const UIGROUP* stapling = Feature("Stapling");
    const UIGROUP* bins = Feature("KWOutputBin");
    const UIGROUP* smoothing = Feature("Smoothing");
    const UIGROUP* tray2 = Feature("Tray2");
    const auto value = [](const UIGROUP* group) { return std::to_string(group->classIndex); };
    const TRowsCase cases[] = {
        {.name = "finishing", .printer = FALSE, .section = 3, .country = nullptr,
         .rows = {"Stapling: Off|On (current 0) = " + value(stapling),
                  "Output Bin: Upper Bin|Lower - Reports (current 0) = " + value(bins)}},
        {.name = "outside any group", .printer = FALSE, .section = 0, .country = nullptr,
         .rows = {"Smoothing: On|Off (current 0) = " + value(smoothing)}},
        {.name = "features with controls of their own", .printer = FALSE, .section = 4, .country = nullptr, .rows = {}},
        {.name = "no such section", .printer = FALSE, .section = 2, .country = nullptr, .rows = {}},
        {.name = "installed options", .printer = TRUE, .section = 1, .country = "49",
         .rows = {"Tray 2: Not Installed|250 Sheets|500 Sheets (current 0) = " + value(tray2),
                  "Tray 3: Not Installed|500 Sheets (current 0) = " + value(Feature("Tray3")),
                  "Duplex Unit: Not Installed|Installed (current 1) = " + value(Feature("Duplexer"))}},
        {.name = "installed options in the Far East", .printer = TRUE, .section = 1, .country = "81",
         .rows = {"Tray 2: Not Installed|250 Sheets|500 Sheets (current 0) = " + value(tray2),
                  "Tray 3: Not Installed|500 Sheets (current 0) = " + value(Feature("Tray3")),
                  "Duplex Unit: Not Installed|Installed (current 1) = " + value(Feature("Duplexer")),
                  "Font Memory: None|4 MB (current 0) = " + value(Feature("InstFontSimm"))}},
    };
    for (const TRowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.country)
            SetCountry(c.country);
        // The cases fill the same control: each empties it first.
        InitOptFeatCntrl(m_page, OPTIONS_CONTROL, c.printer, c.section, 0, m_uiData);
        EXPECT_EQ(c.rows, RowTexts(Control(OPTIONS_CONTROL)));
        ExpectLaidOut(Control(OPTIONS_CONTROL), c.rows.size(), 300);
    }
}

TEST_F(OptionControls, UpdatesMakeTheSelectionsCurrentAndMarkWhatTheyForbid)
{
    SetPrinterText("UserMailboxName_Lower", "Reports");
    InitOptFeatCntrl(m_page, OPTIONS_CONTROL, FALSE, 3, 0, m_uiData);
    Select({"Stapling=True", "KWOutputBin=Lower", "MediaType=Labels"});
    UpdateMCSBSelections(m_page, OPTIONS_CONTROL, FALSE, 3, 0, m_uiData);
    HWND control = Control(OPTIONS_CONTROL);
    ASSERT_EQ(2, SendMessageA(control, MCSB_ROW_COUNT, 0, 0));
    EXPECT_EQ(1, SendMessageA(control, MCSB_GET_CURRENT, 0, 0));
    EXPECT_EQ(1, SendMessageA(control, MCSB_GET_CURRENT, 1, 0)) << "found by the text it was given, the user's name included";

    UpdateMCSBConstraints(m_page, OPTIONS_CONTROL, FALSE, 3, m_uiData, &m_uiData->devMode);
    EXPECT_EQ((std::vector<bool>{false, false}), RowMarks(control, 0));
    EXPECT_EQ((std::vector<bool>{true, true}), RowMarks(control, 1));
    // Marks of earlier selections go first.
    Select({"MediaType=Plain"});
    SendMessageA(control, MCSB_MARK, 0, MAKELPARAM(0, 1));
    UpdateMCSBConstraints(m_page, OPTIONS_CONTROL, FALSE, 3, m_uiData, &m_uiData->devMode);
    EXPECT_EQ((std::vector<bool>{false, false}), RowMarks(control, 0));
    EXPECT_EQ((std::vector<bool>{true, false}), RowMarks(control, 1));

    InitOptFeatCntrl(m_page, OPTIONS_CONTROL, TRUE, 1, 0, m_uiData);
    Select({"Duplex=DuplexTumble"});
    UpdateMCSBConstraints(m_page, OPTIONS_CONTROL, TRUE, 1, m_uiData, &m_uiData->devMode);
    ASSERT_EQ(3, SendMessageA(control, MCSB_ROW_COUNT, 0, 0));
    EXPECT_EQ((std::vector<bool>{false, false, false}), RowMarks(control, 0));
    EXPECT_EQ((std::vector<bool>{true, false}), RowMarks(control, 2));
}

TEST_F(OptionControls, TheUpdatedSelectionOfARowFollowsItsFeature)
{
    SetPrinterText("UserMailboxName_Upper", "");
    InitOptFeatCntrl(m_page, OPTIONS_CONTROL, FALSE, 3, 0, m_uiData);
    HWND control = Control(OPTIONS_CONTROL);
    Select({"Stapling=", "KWOutputBin=Lower"});
    UpdateMCSBSelections(m_page, OPTIONS_CONTROL, FALSE, 3, 0, m_uiData);
    ASSERT_EQ(2, SendMessageA(control, MCSB_ROW_COUNT, 0, 0));
    EXPECT_EQ(0, SendMessageA(control, MCSB_GET_CURRENT, 0, 0)) << "nothing selected leaves the row as it was";
    EXPECT_EQ(1, SendMessageA(control, MCSB_GET_CURRENT, 1, 0));
    EXPECT_EQ("Upper Bin", OptionTexts(CategoryRow(control, 1))[0]) << "an empty user name adds nothing";
}

TEST_F(OptionControls, TheComboBoxGetsOneFeaturesOptions)
{
    SetPrinterText("UserMediaName_Heavy", "Card");
    struct TComboCase {
        const char* name;
        int id;
        const char* feature;
        const char* selection;
        std::vector<std::string> entries;
        int current;
    };
    const TComboCase cases[] = {
        {"paper source with its default entry", PAPER_SOURCE, "InputSlot", "InputSlot=Tray2",
         {"Printer default", "Tray 1", "Tray 2", "Tray 3", "Manual Feed"}, 1},
        {"user names", COMBO, "KWMediaType", "KWMediaType=Heavy", {"Bond", "Heavy - Card"}, 1},
        {"the default when nothing is selected", COMBO, "KWMediaType", "KWMediaType=", {"Bond", "Heavy - Card"}, 0},
    };
    for (const TComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select({c.selection});
        InitHLV_CBCntrl(m_page, c.id, Feature(c.feature), m_uiData);
        const TOptionList combo = ReadOptionList(GetDlgItem(m_page, c.id));
        EXPECT_EQ(c.entries, combo.texts);
        EXPECT_EQ(c.current, combo.current);
    }
}

TEST_F(OptionControls, TheComboBoxMarksTheForbiddenOptions)
{
    InitHLV_CBCntrl(m_page, COMBO, Feature("PageSize"), m_uiData);
    HWND combo = GetDlgItem(m_page, COMBO);
    Select({"Tray2=500Sheet", "InputSlot=Tray2"});
    EXPECT_EQ(1, UpdateHLV_CBConstraints(m_page, COMBO, Feature("PageSize"), m_uiData, &m_uiData->devMode));
    EXPECT_EQ((std::vector<bool>{false, false, true}), OptionMarks(combo));
    Select({"InputSlot=Tray1"});
    EXPECT_EQ(0, UpdateHLV_CBConstraints(m_page, COMBO, Feature("PageSize"), m_uiData, &m_uiData->devMode));
    EXPECT_EQ((std::vector<bool>{false, false, false}), OptionMarks(combo));

    SetPrinterText("UserMailboxName_Upper", "Mine");
    InitHLV_CBCntrl(m_page, COMBO, Feature("KWOutputBin"), m_uiData);
    Select({"MediaType=Labels"});
    EXPECT_EQ(2, UpdateHLV_CBConstraints(m_page, COMBO, Feature("KWOutputBin"), m_uiData, &m_uiData->devMode));
    EXPECT_EQ((std::vector<bool>{true, true}), OptionMarks(combo)) << "found by the start of the text";
}

TEST_F(OptionControls, TheFormToTrayControlHasARowPerInstalledSlot)
{
    struct TTrayRowsCase {
        std::vector<std::string> installed;
        std::vector<std::string> rows;
    };
    const std::string slot = std::to_string(Feature("InputSlot")->classIndex);
    const std::string sizes = ": No Assignment|Letter|A4|A3 (current 0) = " + slot;
    const TTrayRowsCase cases[] = {
        {{"Tray2=None", "Tray3=None"}, {"Manual Feed" + sizes}},
        {{"Tray2=250Sheet", "Tray3=None"}, {"Tray 2" + sizes, "Manual Feed" + sizes}},
        {{"Tray2=250Sheet", "Tray3=500Sheet"}, {"Tray 2" + sizes, "Tray 3" + sizes, "Manual Feed" + sizes}},
        {{"Tray2=", "Tray3=500Sheet"}, {"Tray 2" + sizes, "Tray 3" + sizes, "Manual Feed" + sizes}},
    };
    for (const TTrayRowsCase& c : cases) {
        SCOPED_TRACE(c.installed[0] + " " + c.installed[1]);
        Select(c.installed);
        InitFormToTrayCntrl(m_page, TRAYS_CONTROL, m_uiData);
        EXPECT_EQ(c.rows, RowTexts(Control(TRAYS_CONTROL)));
        // Sized from the frame, not from its own 200 by 50.
        ExpectLaidOut(Control(TRAYS_CONTROL), c.rows.size(), 280);
    }
}

TEST_F(OptionControls, TheSectionsOfTheFixtureArePresentByKind)
{
    const BOOL present[] = {TRUE, TRUE, FALSE, TRUE, TRUE};
    for (WORD section = 0; section < 5; ++section)
        EXPECT_EQ(present[section], IsOptFeatGroupPresent(section, m_uiData->ppd)) << section;
    EXPECT_FALSE(IsOptFeatGroupPresent(9, m_uiData->ppd));
}

TEST_F(OptionControls, ListViewColumnsTakeTheirWidthsAndCaptions)
{
    InitCommonControls();
    HWND view = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 200, 100, m_page, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(nullptr, view);
    const int widths[] = {40, 70, 90};
    EXPECT_TRUE(AddListViewColumns(view, widths, 3, 500, LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM, LVCFMT_LEFT));
    const char* captions[] = {"KQDRVUI", "Simple text", "An error occurred in the printer driver."};
    for (int n = 0; n < 3; ++n) {
        char text[300] = {};
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof(text);
        ASSERT_TRUE(SendMessageA(view, LVM_GETCOLUMNA, n, (LPARAM)&column)) << n;
        EXPECT_EQ(widths[n], column.cx);
        EXPECT_STREQ(captions[n], text);
    }
}

TEST_F(OptionControls, AListBoxEntryIsFoundByItsWholeText)
{
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD, 0, 0, 100, 100, m_page, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, list);
    for (const char* entry : {"Letter Small", "Letter", "A4", "A4 Long"})
        SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)entry);
    struct TFindCase {
        const char* text;
        int index;
    };
    const TFindCase cases[] = {{"Letter Small", 0}, {"letter", 1}, {"A4", 2}, {"a4 long", 3}, {"A", -1},
                               {"Legal", -1}};
    for (const TFindCase& c : cases)
        EXPECT_EQ(c.index, FindLBIndex(list, c.text)) << c.text;
}

TEST_F(OptionControls, TheFarEastIsItsFiveCountryCodes)
{
    EXPECT_FALSE(IsFarEast()) << "not set is country 1";
    const std::pair<const char*, BOOL> cases[] = {{"81", TRUE},  {"82", TRUE},   {"86", TRUE},  {"852", TRUE},
                                                  {"886", TRUE}, {"1", FALSE},   {"49", FALSE}, {"8", FALSE},
                                                  {"", FALSE},   {"8860", FALSE}, {"12345678901", FALSE}};
    for (const auto& c : cases) {
        SetCountry(c.first);
        EXPECT_EQ(c.second, IsFarEast()) << c.first;
    }
}

// The maker's combo box finds by the start of a text, round to the first
// entry, and keeps its marks.
TEST_F(OptionControls, TheComboBoxAnswersTheCoresQueries)
{
    HWND combo = GetDlgItem(m_page, COMBO);
    for (const char* entry : {"Letter", "A4", "Legal"})
        SendMessageA(combo, CB_INSERTSTRING, (WPARAM)-1, (LPARAM)entry);
    EXPECT_EQ(2, SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)"leg"));
    EXPECT_EQ(0, SendMessageA(combo, CB_FINDSTRING, 2, (LPARAM)"L")) << "round to the start";
    EXPECT_EQ(CB_ERR, SendMessageA(combo, CB_FINDSTRING, (WPARAM)-1, (LPARAM)"B"));
    SendMessageA(combo, HLVCB_MARK, 1, 1);
    EXPECT_EQ((std::vector<bool>{false, true, false}), OptionMarks(combo));
    SendMessageA(combo, HLVCB_MARK_ALL, 0, 0);
    EXPECT_EQ((std::vector<bool>{false, false, false}), OptionMarks(combo));
}

} // namespace
