// KQDRVUI.so as the spooler and the driver's programs load it from the
// driver directory: its export table, its attach with and without its
// companions, its detach, and the handle values its records keep in 32 bits.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>
#include <string>

#include "platform/gdi/WinGdi.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/win32/Module.h"
#include "platform/win32/TestClock.h"
#include "platform/win32/Time.h"
#include "testing/DriverPackage.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Module"
*LanguageLevel: "3"
*DefaultPageSize: A4
*PageSize A4: "<</PageSize [595 842]>>setpagedevice"
)";

const char* const kExports[] = {
    "DllInitialize", "DrvDocumentPropertySheets", "DrvDevicePropertySheets", "DrvDocumentProperties",
    "DrvAdvancedDocumentProperties", "PrinterProperties", "DrvDeviceCapabilities", "DrvConvertDevMode",
    "DevQueryPrintEx", "DrvDocumentEvent", "DrvPrinterEvent", "DrvDriverEvent", "DrvUpgradePrinter",
    "PromptOutputFileName", "OneStepDloadOverlay", "KQToolKitFeedBack", "EnumDrvCfgSupport",
    "Cfi2DrvForceDCDIntoPrtObj", "ConvertPrtIntoDCD", "HlvDrvDeletePrtObj", "Rename"};

struct TSheetClass {
    const char* name;
    int windowBytes;
};
// Each pointer the 32-bit layout keeps in 4 bytes takes 8.
const TSheetClass kSheetClasses[] = {{"HlvBmp", 8},          {"HlvPaper", 40},         {"HlvpsSimpleText", 8},
                                     {"HlvScroll", 36},      {"multiplecatbox", 10},   {"listofcomboboxes", 26},
                                     {"hlv_combobox", 20},   {"HlvPtrBmp", 16}};

int RegisteredSheetClasses()
{
    int registered = 0;
    for (const TSheetClass& sheetClass : kSheetClasses) {
        WNDCLASSA found = {};
        registered += GetClassInfoA(nullptr, sheetClass.name, &found) ? 1 : 0;
    }
    return registered;
}

// The test's clock, with the moments its listener saw the tick count move.
ULONGLONG g_ticks = 0;
int g_tickMoves = 0;
bool g_restoreOnMove = false;

void OnTicks()
{
    ++g_tickMoves;
    if (g_restoreOnMove)
        QvRestoreModuleExports();
}

class KqDrvUiModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QvTakeMessageBoxes();
        g_ticks = 1000000;
        g_tickMoves = 0;
        g_restoreOnMove = false;
        QvSetTestTicks(&g_ticks);
        QvSetTestTicksListener(&OnTicks);
        g_tickMoves = 0;
    }
    void TearDown() override
    {
        QvSetTestTicksListener(nullptr);
        QvSetTestTicks(nullptr);
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
};

TEST_F(KqDrvUiModule, ExportsItsTableUnmangledAndNothingElse)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    const std::string command = "nm -D --defined-only '" +
                                DriverPackage::DriverHostFile(DriverPackage::kInterfaceModule) + "'";
    FILE* listing = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, listing);
    std::set<std::string> shown;
    std::array<char, 512> line{};
    while (fgets(line.data(), int(line.size()), listing)) {
        char kind = 0;
        char name[400] = {};
        if (sscanf(line.data(), "%*s %c %399s", &kind, name) == 2 && kind != 'A')
            shown.insert(name);
    }
    ASSERT_EQ(0, pclose(listing));
    EXPECT_EQ(std::set<std::string>(std::begin(kExports), std::end(kExports)), shown);
}

TEST_F(KqDrvUiModule, AttachLoadsTheLanguageModuleOnceWithoutDelayAndRegistersTheClasses)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    EXPECT_EQ(1000000u, GetTickCount64());
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    for (const TSheetClass& sheetClass : kSheetClasses) {
        SCOPED_TRACE(sheetClass.name);
        WNDCLASSA found = {};
        ASSERT_TRUE(GetClassInfoA(nullptr, sheetClass.name, &found));
        EXPECT_EQ(UINT(CS_VREDRAW | CS_HREDRAW), found.style);
        EXPECT_EQ(sheetClass.windowBytes, found.cbWndExtra);
        EXPECT_NE(nullptr, found.hInstance);
        EXPECT_NE(module, found.hInstance) << "the classes belong to the language module";
        EXPECT_NE(nullptr, found.hCursor);
        EXPECT_EQ(nullptr, found.lpszMenuName);
    }
    EXPECT_TRUE(m_package.Unload(module));
    EXPECT_EQ(0, RegisteredSheetClasses());
}

TEST_F(KqDrvUiModule, AttachRetriesOnceAfterFiveSecondsForALanguageModuleThatComes)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    ASSERT_TRUE(QvRemoveModuleExport("KQDRVDL.DLL", nullptr));
    g_restoreOnMove = true;
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    EXPECT_EQ(1005000u, GetTickCount64());
    EXPECT_EQ(1, g_tickMoves);
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_EQ(8, RegisteredSheetClasses());
    EXPECT_TRUE(m_package.Unload(module));
}

TEST_F(KqDrvUiModule, AttachRefusesTheLoadNamingTheBareFileOfAMissingLanguageModule)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    ASSERT_TRUE(QvRemoveModuleExport("KQDRVDL.DLL", nullptr));
    SetLastError(0);
    EXPECT_EQ(nullptr, m_package.Load());
    EXPECT_EQ(DWORD(ERROR_DLL_INIT_FAILED), GetLastError());
    EXPECT_EQ(1005000u, GetTickCount64()) << "one wait of 5000 ms before the second try";
    const std::vector<QvMessageBoxRecord> boxes = QvTakeMessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(nullptr, boxes[0].owner);
    EXPECT_EQ("Cannot load without the required file KQDRVDL.DLL.  Try reinstalling the driver.", boxes[0].text);
    EXPECT_EQ("KQDRVUI.DLL", boxes[0].caption);
    EXPECT_EQ(UINT(MB_OK | MB_ICONSTOP), boxes[0].type);
    EXPECT_EQ(0, RegisteredSheetClasses());
    EXPECT_FALSE(DriverPackage::Loaded());
}

// Which companions a machine lacks, and what the module holds loaded then.
struct TCompanionCase {
    const char* removed;   // a module taken away, or none
    bool commonUiLoaded;
};

class KqDrvUiCompanions : public KqDrvUiModule, public ::testing::WithParamInterface<TCompanionCase>
{
};

TEST_P(KqDrvUiCompanions, AttachGoesOnAndDetachFreesOnlyWhatWasLoaded)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    const TCompanionCase& c = GetParam();
    if (c.removed) {
        ASSERT_TRUE(QvRemoveModuleExport(c.removed, nullptr));
    }
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    EXPECT_EQ(1000000u, GetTickCount64());
    EXPECT_EQ(c.commonUiLoaded, GetModuleHandleA(DriverPackage::kCommonUiModule) != nullptr);
    EXPECT_EQ(8, RegisteredSheetClasses());
    EXPECT_TRUE(QvTakeMessageBoxes().empty()) << "a missing font or common-UI module is not reported";
    EXPECT_TRUE(m_package.Unload(module));
    EXPECT_EQ(nullptr, GetModuleHandleA(DriverPackage::kCommonUiModule));
    EXPECT_EQ(0, RegisteredSheetClasses());
}

INSTANTIATE_TEST_SUITE_P(Machines, KqDrvUiCompanions,
                         ::testing::Values(TCompanionCase{nullptr, true}, TCompanionCase{"KQDRVDF.DLL", true},
                                           TCompanionCase{"KQDRVCU.DLL", false}));

TEST_F(KqDrvUiModule, ThreadAttachAndDetachAnswerOneAndChangeNothing)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    auto entry = reinterpret_cast<BOOL (*)(HINSTANCE, DWORD, LPVOID)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllInitialize")));
    ASSERT_NE(nullptr, entry);
    const DWORD kThreadAttach = 2;
    const DWORD kThreadDetach = 3;
    for (DWORD reason : {kThreadAttach, kThreadDetach, kThreadAttach}) {
        EXPECT_EQ(TRUE, entry(module, reason, nullptr));
        EXPECT_EQ(8, RegisteredSheetClasses());
        EXPECT_NE(nullptr, GetModuleHandleA(DriverPackage::kCommonUiModule));
    }
    EXPECT_TRUE(QvTakeMessageBoxes().empty());
    EXPECT_TRUE(m_package.Unload(module));
    EXPECT_EQ(0, RegisteredSheetClasses());
}

TEST_F(KqDrvUiModule, EntryTracesOfLongArgumentsStayInTheirBuffer)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    HMODULE module = m_package.Load();
    ASSERT_NE(nullptr, module) << GetLastError();
    auto capabilities = reinterpret_cast<DWORD (*)(HANDLE, LPWSTR, WORD, LPVOID, PDEVMODEW)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvDeviceCapabilities")));
    ASSERT_NE(nullptr, capabilities);
    std::u16string device(3000, u'D');
    capabilities(nullptr, device.data(), 1, nullptr, nullptr);
    EXPECT_TRUE(m_package.Unload(module));
}

// The five kinds of handles that driver records keep in 32-bit fields.
TEST_F(KqDrvUiModule, HandlesOfTheFiveKindsStayBelowTwoToTheThirtySecond)
{
    ASSERT_TRUE(m_package.Installed()) << m_package.Error();
    const ULONG_PTR limit = ULONG_PTR(1) << 32;
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Hallvik\\Printers", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(key), limit);
    RegCloseKey(key);

    PRINTER_INFO_2A info = {};
    info.pPrinterName = const_cast<char*>("Hallvik Handles");
    info.pPortName = const_cast<char*>("LPT1:");
    info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
    info.pPrintProcessor = const_cast<char*>("winprint");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(nullptr, printer) << GetLastError();
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(printer), limit);
    ClosePrinter(printer);

    HWND window = CreateWindowExA(0, "EDIT", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(window), limit);
    DestroyWindow(window);

    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, dc);
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(dc), limit);
    HFONT font = CreateFontA(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    ASSERT_NE(nullptr, font);
    EXPECT_LT(reinterpret_cast<ULONG_PTR>(font), limit);
    DeleteObject(font);
    DeleteDC(dc);
}

} // namespace
