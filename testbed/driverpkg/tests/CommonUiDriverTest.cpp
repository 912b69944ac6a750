// The common-UI stand-in as a module, through the request driver: requests
// reach the installed handler with the addressed node and the UiData, the
// answers are read back, the sheets' opening asks for the bound settings,
// and the page it adds shows the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "driverpkg/CommonUiDriver.h"
#include "platform/compstui/CompStui.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/Machine.h"
#include "platform/win32/Module.h"
#include "platform/win32/Utf16.h"

namespace {

// What the handler was asked.
struct TSeen {
    LONG code;
    DWORD action;
    UiData* uiData;
    std::string node;
    std::string value; // the request's value as the handler read it
};

std::vector<TSeen> g_seen;

std::string PathOf(SettingsNode* node)
{
    std::string path;
    SettingsNode* root = node->Root();
    for (SettingsNode* step = node; step && step != root; step = step->Find(u".."))
        path = "\\" + QvUtf8(step->Name()) + path;
    return path;
}

// A handler as the driver's answers: a get writes the code as a 32-bit
// number, a set reads the value it is given, a fill of the watermark list
// adds one watermark from its template; code 999 fails with E_INVALIDARG.
LONG RecordingHandler(UiRequest* request)
{
    SettingsNode* node = request->context;
    TSeen seen{request->code, request->action, request->uiData, PathOf(node), ""};
    SettingsValue* value = node->Value();
    if (request->action == UIREQUEST_GET) {
        value->SetLong(request->code);
    } else if (request->action == UIREQUEST_SET) {
        SHORT number = 0;
        SettingsNode* chosen = nullptr;
        if (value->GetShort(&number) == 0)
            seen.value = std::to_string(number);
        else if (value->GetNode(&chosen) == 0)
            seen.value = PathOf(chosen);
    } else if (request->action == UIREQUEST_FILL && request->code == 1850) {
        SettingsNode* clone = node->Find(u"\\Templates\\Watermark")->Clone();
        clone->SetName(u"1");
        NodeList* list = node->Children();
        list->Append(clone);
        list->Release();
        node->Notify(5, clone, -1);
        node->Notify(6, clone, -1);
    }
    g_seen.push_back(seen);
    return request->code == 999 ? E_INVALIDARG : 0;
}

// The module built beside the driver, loaded for the case and freed after.
class CommonUiModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_seen.clear();
        m_module = LoadLibraryA(QvWindowsPath(QV_KQDRVCU_MODULE).c_str());
        ASSERT_NE(nullptr, m_module) << GetLastError();
        auto getDevIC = reinterpret_cast<PFN_getDevIC>(reinterpret_cast<void*>(GetProcAddress(m_module, "getDevIC")));
        ASSERT_NE(nullptr, getDevIC);
        m_object = getDevIC();
        ASSERT_NE(nullptr, m_object);
    }
    void TearDown() override
    {
        if (m_object)
            m_object->Release();
        if (m_module)
            FreeLibrary(m_module);
    }

    HMODULE m_module = nullptr;
    CommonUiObject* m_object = nullptr;
    int m_uiData = 0;
    UiData* UiDataOfCase() { return reinterpret_cast<UiData*>(&m_uiData); }
};

TEST_F(CommonUiModule, TheDriverFindsTheNewestObjectAndItsTree)
{
    CCommonUiDriver driver(m_module);
    ASSERT_TRUE(driver.Bound());
    EXPECT_EQ(m_object, driver.Object());
    EXPECT_EQ(m_object, CCommonUiDriver().Object()) << "the module the process loaded, found by its name";
    EXPECT_EQ("0", driver.Text("\\DeviceContext\\SettingsChanged"));
    EXPECT_EQ("1200", driver.Text("\\DeviceContext\\MasterUnits"));
    EXPECT_EQ("(none)", driver.Text("\\PSDevmode\\Orientation"));
    EXPECT_EQ("(no node)", driver.Text("\\PSDevmode\\Nothing"));
    EXPECT_EQ("\\PrivateDevmode\\InstallableOptions\\Duplexer\\Options\\Installed",
              driver.Text("\\PrivateDevmode\\InstallableOptions\\Duplexer"));
    // Each object has a tree of its own; the driver of the module follows
    // the newest.
    auto getDevIC = reinterpret_cast<PFN_getDevIC>(reinterpret_cast<void*>(GetProcAddress(m_module, "getDevIC")));
    CommonUiObject* second = getDevIC();
    ASSERT_NE(nullptr, second);
    CCommonUiDriver newest(m_module);
    EXPECT_EQ(second, newest.Object());
    EXPECT_NE(driver.Root(), newest.Root());
    second->Release();
    EXPECT_EQ(m_object, CCommonUiDriver(m_module).Object());
    EXPECT_FALSE(CCommonUiDriver(m_module, second).Bound()) << "a released object is no longer reached";
}

TEST_F(CommonUiModule, WithoutAHandlerNoRequestIsIssued)
{
    CCommonUiDriver driver(m_module);
    EXPECT_EQ(1, driver.Request(100, UIREQUEST_GET, "\\PSDevmode\\Copies"));
    EXPECT_FALSE(driver.Issued());
    EXPECT_EQ(0u, driver.OpenRequests());
    EXPECT_TRUE(g_seen.empty());
}

// One request through the driver: what the handler saw and what the node
// holds after.
struct TRequestCase {
    LONG code;
    DWORD action;
    const char* path;
    LONG result;
    bool issued;
    const char* after;
};

TEST_F(CommonUiModule, RequestsReachTheHandlerWithTheNodeAndTheUiDataAndAnswerBack)
{
    ASSERT_EQ(0, m_object->SetRequestHandler(&RecordingHandler, UiDataOfCase()));
    CCommonUiDriver driver(m_module);
    const TRequestCase cases[] = {
        {100, UIREQUEST_GET, "\\PSDevmode\\Copies", 0, true, "100"},
        {110, UIREQUEST_SET, "\\PSDevmode\\Collate", 0, true, "0"},
        {9000, UIREQUEST_EXECUTE, "\\Procedures\\AddWatermark", 0, true, "(none)"},
        {999, UIREQUEST_GET, "\\DeviceContext\\ModelBit", E_INVALIDARG, true, "999"},
        {100, UIREQUEST_GET, "\\PSDevmode\\NoSuchNode", 1, false, "(no node)"},
    };
    for (const TRequestCase& c : cases) {
        SCOPED_TRACE(c.path);
        g_seen.clear();
        EXPECT_EQ(c.result, driver.Request(c.code, c.action, c.path));
        EXPECT_EQ(c.issued, driver.Issued());
        EXPECT_EQ(c.after, driver.Text(c.path));
        ASSERT_EQ(c.issued ? 1u : 0u, g_seen.size());
        if (c.issued) {
            EXPECT_EQ(c.code, g_seen[0].code);
            EXPECT_EQ(c.action, g_seen[0].action);
            EXPECT_EQ(UiDataOfCase(), g_seen[0].uiData);
            EXPECT_EQ(c.path, g_seen[0].node);
        }
    }
    // A node of another tree is not the component's to ask about.
    CCommonUiDriver stranger(m_module);
    BOOL issued = TRUE;
    auto request = reinterpret_cast<PFN_QvCommonUiRequest>(
        reinterpret_cast<void*>(GetProcAddress(m_module, "QvCommonUiRequest")));
    SettingsNode* foreign = reinterpret_cast<SettingsNode*>(&m_uiData);
    EXPECT_EQ(1, request(m_object, 100, UIREQUEST_GET, foreign, &issued));
    EXPECT_FALSE(issued);
}

TEST_F(CommonUiModule, ASetHandsTheHandlerTheValueTheTestChose)
{
    ASSERT_EQ(0, m_object->SetRequestHandler(&RecordingHandler, UiDataOfCase()));
    CCommonUiDriver driver(m_module);
    ASSERT_TRUE(driver.Set("\\PSDevmode\\Copies", CCommonUiDriver::Short(3)));
    EXPECT_EQ(0, driver.Request(100, UIREQUEST_SET, "\\PSDevmode\\Copies"));
    ASSERT_TRUE(driver.Choose("\\PSDevmode\\Orientation", "\\PSDevmode\\Orientation\\Options\\Landscape"));
    EXPECT_EQ(0, driver.Request(120, UIREQUEST_SET, "\\PSDevmode\\Orientation"));
    ASSERT_TRUE(driver.SetText("\\PrivateDevmode\\PHUserName", "Zoé"));
    EXPECT_EQ("Zoé", driver.Text("\\PrivateDevmode\\PHUserName"));
    EXPECT_FALSE(driver.Choose("\\PSDevmode\\Orientation", "\\PSDevmode\\Orientation\\Options\\Sideways"));
    EXPECT_FALSE(driver.Set("\\PSDevmode\\Nothing", CCommonUiDriver::Bool(1)));
    ASSERT_EQ(2u, g_seen.size());
    EXPECT_EQ("3", g_seen[0].value);
    EXPECT_EQ("\\PSDevmode\\Orientation\\Options\\Landscape", g_seen[1].value);
}

TEST_F(CommonUiModule, OpeningTheSheetsFillsTheListsFirstThenGetsEveryBoundSettingOutsideTheTemplates)
{
    ASSERT_EQ(0, m_object->SetRequestHandler(&RecordingHandler, UiDataOfCase()));
    CCommonUiDriver driver(m_module);
    const DWORD issued = driver.OpenRequests();
    EXPECT_EQ(g_seen.size(), size_t(issued));
    size_t fills = 0;
    while (fills < g_seen.size() && g_seen[fills].action == UIREQUEST_FILL)
        ++fills;
    EXPECT_EQ(8u, fills) << "the eight list fills the description binds";
    bool copies = false;
    bool clonedAngle = false;
    for (size_t i = fills; i < g_seen.size(); ++i) {
        EXPECT_EQ(DWORD(UIREQUEST_GET), g_seen[i].action) << g_seen[i].node;
        EXPECT_NE(0u, g_seen[i].node.find("\\Templates")) << g_seen[i].node;
        copies = copies || (g_seen[i].code == 100 && g_seen[i].node == "\\PSDevmode\\Copies");
        clonedAngle =
            clonedAngle || (g_seen[i].code == 1890 && g_seen[i].node == "\\PrinterSpec\\Watermarks\\1\\Angle");
    }
    EXPECT_TRUE(copies);
    EXPECT_TRUE(clonedAngle) << "a watermark the fill added has its fields asked for";
    EXPECT_EQ("1890", driver.Text("\\PrinterSpec\\Watermarks\\1\\Angle"));
    EXPECT_EQ("0", driver.Text("\\Templates\\Watermark\\Angle"));
    EXPECT_EQ((std::vector<std::string>{"Notify\t5\t\\PrinterSpec\\Watermarks\t\\PrinterSpec\\Watermarks\\1\t-1",
                                        "Notify\t6\t\\PrinterSpec\\Watermarks\t\\PrinterSpec\\Watermarks\\1\t-1"}),
              driver.TakeJournal());
    EXPECT_TRUE(driver.TakeJournal().empty());
}

// The sheet a driver's function builds around the component's stage, as the
// driver's entry passes each reason on; the page's lines once it shows.
CommonUiObject* g_sheetObject = nullptr;
std::vector<std::string> g_pageLines;

LONG CALLBACK ComponentStage(PPROPSHEETUI_INFO info, LPARAM lParam)
{
    const LONG answer = g_sheetObject->DocumentPropertySheets(info, lParam);
    return answer == 0 ? 1 : -1;
}

void CALLBACK ReadPage(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    HWND list = QvUiFind(nullptr, 1001, "ListBox", nullptr);
    const LRESULT count = list ? SendMessageA(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
        char line[256] = "";
        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
        g_pageLines.push_back(line);
    }
    HWND tabs = QvUiFind(nullptr, AFX_IDC_TAB_CONTROL, nullptr, nullptr);
    if (tabs)
        PostMessageA(GetParent(tabs), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

TEST_F(CommonUiModule, ItsSheetsShowTheTreeWithTheAnswersOnOnePage)
{
    ASSERT_EQ(0, m_object->SetRequestHandler(&RecordingHandler, UiDataOfCase()));
    g_sheetObject = m_object;
    g_pageLines.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 1, &ReadPage);
    ASSERT_NE(0u, timer);
    DWORD result = 0;
    EXPECT_EQ(CPSUI_CANCEL, CommonPropertySheetUIW(nullptr, &ComponentStage, 0, &result));
    g_sheetObject = nullptr;
    // A sheet that never showed leaves no timer to the next case.
    if (g_pageLines.empty())
        KillTimer(nullptr, timer);
    ASSERT_FALSE(g_pageLines.empty());
    EXPECT_EQ("\\", g_pageLines[0]);
    auto has = [&](const std::string& line) {
        return std::find(g_pageLines.begin(), g_pageLines.end(), line) != g_pageLines.end();
    };
    EXPECT_TRUE(has("  DeviceContext"));
    EXPECT_TRUE(has("    SettingsChanged: 0"));
    EXPECT_TRUE(has("    Copies: 100")) << "the page shows the handler's answer to its opening get";
    EXPECT_TRUE(has("      1")) << "and the watermark the list fill added";
    EXPECT_TRUE(has("        Angle: 1890"));
    EXPECT_TRUE(has("        @wmId"));
    EXPECT_FALSE(g_seen.empty());
}

TEST(CommonUiModuleFile, WithoutItsDescriptionThereIsNoObject)
{
    const std::string folder = QvMachineDir() + "/bare";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(QV_KQDRVCU_MODULE, folder + "/KQDRVCU.so");
    HMODULE module = LoadLibraryA(QvWindowsPath(folder + "/KQDRVCU.so").c_str());
    ASSERT_NE(nullptr, module) << GetLastError();
    auto getDevIC = reinterpret_cast<PFN_getDevIC>(reinterpret_cast<void*>(GetProcAddress(module, "getDevIC")));
    ASSERT_NE(nullptr, getDevIC);
    EXPECT_EQ(nullptr, getDevIC());
    EXPECT_FALSE(CCommonUiDriver(module).Bound());
    FreeLibrary(module);
}

} // namespace
