// Document sheets of printers of the driver as a program opens them and a
// user goes through their pages. Two sheets of two printers open at once,
// the second opened from the first: the user's job summary switch and the
// printer's status window switch are written while each sheet is up, and
// Cancel on each puts back the values of its own printer as they were when
// its sheet opened them, whatever the other sheet did meanwhile. Image
// smoothing, a box of the graphics page and a feature of the PPD on the
// features page, shows on each page as it was last set on the other.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SheetScript.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionLists.h"
#include "platform/registry/WinReg.h"
#include "platform/spooler/WinDdiUi.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Module.h"
#include "testing/DriverPackage.h"
#include "ui/PsDevMode.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik Two Sheets"
*LanguageLevel: "3"
*KWStatusWinSupport: True
*JCLOpenUI *JCLKWImageSmoothing/Image Smoothing: Boolean
*DefaultJCLKWImageSmoothing: False
*JCLKWImageSmoothing False/Off: ""
*JCLKWImageSmoothing True/On: ""
*JCLCloseUI: *JCLKWImageSmoothing
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
)";

const char* const kPrinters[] = {"Hallvik Sheet One", "Hallvik Sheet Two"};
const int IDC_PS_SUMMARY = 2466;
const int IDC_FEATURES_LIST = 2151;
const int IDC_FEATURES_STATUS_ENABLE = 2154;
const int IDC_GRAPHICS_SMOOTHING = 2271;
// The smoothing feature's options, and its row: the PPD's one general feature.
const LRESULT kSmoothingOff = 0;
const LRESULT kSmoothingOn = 1;
const WPARAM kSmoothingRow = 0;

// The user's "EnableSummary" and the printer's "SWEnable"; -1 when missing.
struct TSwitches {
    long long summary;
    int statusWindow;
    bool operator==(const TSwitches& other) const
    {
        return summary == other.summary && statusWindow == other.statusWindow;
    }
};

std::ostream& operator<<(std::ostream& out, const TSwitches& switches)
{
    return out << "summary " << switches.summary << ", status window " << switches.statusWindow;
}

std::string UserKeyPath(const char* printer)
{
    return std::string("Software\\Hallvik\\Printers\\") + printer;
}

class DocumentSheetSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        // The driver's own pages, as where the common-UI component is not installed.
        ASSERT_TRUE(QvRemoveModuleExport("KQDRVCU.DLL", nullptr));
        for (int i = 0; i < 2; ++i) {
            PRINTER_INFO_2A info = {};
            info.pPrinterName = const_cast<char*>(kPrinters[i]);
            info.pPortName = const_cast<char*>("LPT1:");
            info.pDriverName = const_cast<char*>(DriverPackage::kDriverName);
            m_printers[i] = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
            ASSERT_NE(nullptr, m_printers[i]) << GetLastError();
        }
        QvTakeMessageBoxes();
    }
    void TearDown() override
    {
        for (HANDLE printer : m_printers)
            if (printer)
                ClosePrinter(printer);
        QvRestoreModuleExports();
        QvTakeMessageBoxes();
    }

    void Store(int printer, const TSwitches& switches)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, UserKeyPath(kPrinters[printer]).c_str(), 0,
                                                 nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        const DWORD summary = DWORD(switches.summary);
        RegSetValueExA(key, "EnableSummary", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&summary), 4);
        RegCloseKey(key);
        BYTE on = BYTE(switches.statusWindow);
        ASSERT_EQ(DWORD(ERROR_SUCCESS), SetPrinterDataW(m_printers[printer], u"SWEnable", REG_BINARY, &on, 1));
    }

    TSwitches Stored(int printer) const
    {
        TSwitches switches = {-1, -1};
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, UserKeyPath(kPrinters[printer]).c_str(), 0, KEY_READ, &key)
            == ERROR_SUCCESS) {
            DWORD type = 0, value = 0, size = sizeof(value);
            if (RegQueryValueExA(key, "EnableSummary", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size)
                == ERROR_SUCCESS)
                switches.summary = value;
            RegCloseKey(key);
        }
        BYTE on = 0;
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(m_printers[printer], u"SWEnable", &type, &on, 1, &needed) == ERROR_SUCCESS)
            switches.statusWindow = on;
        return switches;
    }

    // The printer's document sheet, opened as a program opens it, owned by
    // the window given; its answer.
    LONG OpenSheet(int printer, HWND owner, PSDEVMODE* chosen = nullptr)
    {
        std::u16string name(kPrinters[printer], kPrinters[printer] + std::strlen(kPrinters[printer]));
        PSDEVMODE output = {};
        const LONG answer = DocumentPropertiesW(owner, m_printers[printer], name.data(), &output.dm, nullptr,
                                                DM_IN_PROMPT | DM_OUT_BUFFER);
        if (chosen)
            *chosen = output;
        return answer;
    }

    // The user's steps on a sheet that turn both switches over: the job
    // summary box, left for the features page, and the status window box.
    static std::vector<CSheetScript::TStep> TurnBothSwitches()
    {
        return {CSheetScript::SelectPage("PostScript"), CSheetScript::Click(IDC_PS_SUMMARY),
                CSheetScript::SelectPage("Features"), CSheetScript::Click(IDC_FEATURES_STATUS_ENABLE)};
    }

    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    HANDLE m_printers[2] = {};
};

TEST_F(DocumentSheetSession, CancelOnEachOfTwoSheetsPutsBackItsOwnPrintersSwitches)
{
    const TSwitches before[2] = {{0, 0}, {1, 1}};
    const TSwitches turned[2] = {{1, 1}, {0, 0}};
    Store(0, before[0]);
    Store(1, before[1]);
    TSwitches whileSecondUp[2] = {};
    TSwitches afterSecond[2] = {};
    LONG secondAnswer = 0;

    std::vector<CSheetScript::TStep> steps = TurnBothSwitches();
    steps.push_back([&](HWND first) { secondAnswer = OpenSheet(1, first); });
    for (CSheetScript::TStep& step : TurnBothSwitches())
        steps.push_back(step);
    steps.push_back([&](HWND) { whileSecondUp[0] = Stored(0); whileSecondUp[1] = Stored(1); });
    steps.push_back(CSheetScript::Press(IDCANCEL));
    steps.push_back([&](HWND) { afterSecond[0] = Stored(0); afterSecond[1] = Stored(1); });
    steps.push_back(CSheetScript::Press(IDCANCEL));
    const size_t count = steps.size();
    LONG firstAnswer = 0;
    {
        CSheetScript script;
        script.Arm(std::move(steps));
        firstAnswer = OpenSheet(0, nullptr);
        EXPECT_EQ(count, script.StepsRun()) << "a sheet closed before the user was done";
    }
    EXPECT_EQ(IDCANCEL, secondAnswer);
    EXPECT_EQ(IDCANCEL, firstAnswer);
    // Both sheets wrote their printer's switches at once.
    EXPECT_EQ(turned[0], whileSecondUp[0]);
    EXPECT_EQ(turned[1], whileSecondUp[1]);
    // The second's Cancel put back its own printer's and left the first's.
    EXPECT_EQ(turned[0], afterSecond[0]);
    EXPECT_EQ(before[1], afterSecond[1]);
    EXPECT_EQ(before[0], Stored(0));
    EXPECT_EQ(before[1], Stored(1));
}

TEST_F(DocumentSheetSession, ImageSmoothingShowsOnEachPageAsTheOtherLastSetIt)
{
    const auto shownOnFeatures = [](std::vector<LRESULT>* seen) {
        return [seen](HWND sheet) {
            HWND list = GetDlgItem(CSheetScript::CurrentPage(sheet), IDC_FEATURES_LIST);
            seen->push_back(SendMessageW(list, MCSB_GET_CURRENT, kSmoothingRow, 0));
        };
    };
    const auto shownOnGraphics = [](std::vector<LRESULT>* seen) {
        return [seen](HWND sheet) {
            seen->push_back(IsDlgButtonChecked(CSheetScript::CurrentPage(sheet), IDC_GRAPHICS_SMOOTHING));
        };
    };
    const auto pickOnFeatures = [](LRESULT option) {
        return [option](HWND sheet) {
            HWND page = CSheetScript::CurrentPage(sheet);
            SendMessageW(GetDlgItem(page, IDC_FEATURES_LIST), MCSB_SET_CURRENT, kSmoothingRow, option);
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_FEATURES_LIST, LCB_PICKED),
                         MAKELPARAM(kSmoothingRow, LCB_PICKED));
        };
    };
    std::vector<LRESULT> features, graphics;
    std::vector<CSheetScript::TStep> steps = {
        CSheetScript::SelectPage("Features"), shownOnFeatures(&features),
        CSheetScript::SelectPage("Graphics"), shownOnGraphics(&graphics),
        CSheetScript::Click(IDC_GRAPHICS_SMOOTHING),
        CSheetScript::SelectPage("Features"), shownOnFeatures(&features), pickOnFeatures(kSmoothingOff),
        CSheetScript::SelectPage("Graphics"), shownOnGraphics(&graphics),
        CSheetScript::SelectPage("Features"), pickOnFeatures(kSmoothingOn),
        CSheetScript::SelectPage("Graphics"), shownOnGraphics(&graphics),
        CSheetScript::Press(IDOK)};
    const size_t count = steps.size();
    PSDEVMODE chosen = {};
    {
        CSheetScript script;
        script.Arm(std::move(steps));
        EXPECT_EQ(IDOK, OpenSheet(0, nullptr, &chosen));
        EXPECT_EQ(count, script.StepsRun()) << "the sheet closed before the user was done";
    }
    EXPECT_EQ((std::vector<LRESULT>{kSmoothingOff, kSmoothingOn}), features);
    EXPECT_EQ((std::vector<LRESULT>{BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED}), graphics);
    EXPECT_NE(0u, chosen.optionFlags & PSDM_SMOOTH_IMAGE);
}

} // namespace
