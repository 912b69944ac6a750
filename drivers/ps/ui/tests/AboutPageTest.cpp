// The about page of a printer of the package's driver, made from its
// template under a sheet, over the driver directory as the package installs
// it and with every companion placed: the header, each file's version from
// its own version block, and what a file without one shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/gdi/Snapshot.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/win32/File.h"
#include "platform/win32/Utf16.h"
#include "testing/DriverPackage.h"
#include "ui/AboutPage.h"
#include "ui/ModuleInit.h"
#include "ui/UiData.h"

namespace {

const char kPpd[] = R"(*PPD-Adobe: "4.3"
*NickName: "Hallvik About"
*FileVersion: "2.7"
*LanguageLevel: "3"
*ColorDevice: False
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize [595 842]>>setpagedevice"
*CloseUI: *PageSize
)";
const char kCopyright[] = "Copyright (C) 2001-2026 Hallvik. All rights reserved.";

// A row of the list: the file and its version as installed and once every
// companion is placed. The files the package does not ship (the shell
// extension, the toolkit's language module) stay "N/A", as does the toolkit
// module, which is there without a version block.
struct TFileRow {
    const char* file;
    const char* installed;
    const char* placed;
};
const TFileRow kRows[] = {
    {"KQDRVPA.PPD", "2.7", "2.7"},
    // The rendering module's row shows this module's version, not its own 5.20.0.9.
    {"ZOZADEV.DLL", "5.20.0.17", "5.20.0.17"},
    {"KQDRVUI.DLL", "5.20.0.17", "5.20.0.17"},
    {"KQDRVDL.DLL", "5.20.0.3", "5.20.0.3"},
    // The first translation's, German, not the English table's.
    {"KQDRVDF.DLL", "5.20.0.5", "5.20.0.5"},
    {"KQDRVPU.DLL", "N/A", "5.20.0.6"},
    {"KQDRVSE.DLL", "N/A", "N/A"},
    {"KQDRVBJ.DLL", "N/A", "5.20.0.7"},
    {"KQDRVBT.DLL", "5.20.0.8", "5.20.0.8"},
    {"KQstat.exe", "5.20.0.10", "5.20.0.10"},
    {"ZAVOVAV.EXE", "N/A", "5.20.0.11"},
    {"REDUVAR.DLL", "N/A", "5.20.0.12"},
    {"KQDRVTF.DLL", "N/A", "N/A"},
    {"KQDRVTD.DLL", "N/A", "N/A"},
    {"KQDRVED.DLL", "N/A", "5.20.0.14"},
    // From the system directory alone: it is placed nowhere else.
    {"KQCOMM.DLL", "N/A", "5.20.0.15"},
};

std::string CellText(HWND list, int row, int column)
{
    char text[300] = {};
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
    return text;
}

// The driver directory's version folder, where the package's files lie.
std::string DriverFolder()
{
    const std::string module = DriverPackage::DriverFile(DriverPackage::kInterfaceModule);
    return module.substr(0, module.rfind('\\'));
}

std::string ItemText(HWND page, int id)
{
    char text[300] = {};
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
}

class AboutPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, "Hallvik About"));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData) << GetLastError();
        m_sheet = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_sheet);
    }
    void TearDown() override
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_uiData)
            FreeUiData(m_uiData);
        m_attached.Release();
    }

    HWND Open()
    {
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        return CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_ABOUT), m_sheet, fnAboutDlg,
                                  reinterpret_cast<LPARAM>(&sheetPage));
    }

    DriverPackage m_package{"KQDRVPA.PPD", kPpd};
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
};

TEST_F(AboutPage, ShowsTheDriverAndEachFileWithItsVersion)
{
    struct TScenario {
        const char* label;
        bool placed;                 // every companion placed before the page is made
        const char16_t* driverName;  // null: the printer's driver
        const char* shownName;
        bool ppdVersion;             // the parsed PPD keeps its "FileVersion"
        bool copyright;
        const char* gallery;
    };
    const TScenario scenarios[] = {
        {"as the package installs it", false, nullptr, DriverPackage::kDriverName, true, true, nullptr},
        {"with every companion placed", true, nullptr, DriverPackage::kDriverName, true, true, "about-page.png"},
        {"the partner's edition, its PPD without a version", true, u"VANNIC PS 3", "VANNIC PS 3", false, false,
         nullptr},
        {"a name shorter than the partner's", true, u"Vanni", "Vanni", true, true, nullptr},
    };
    char system[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemDirectoryA(system, sizeof(system)));
    LPWSTR driverName = m_uiData->driverName;
    LPSTR ppdVersion = m_uiData->ppd->fileVersion;
    for (const TScenario& s : scenarios) {
        SCOPED_TRACE(s.label);
        if (s.placed) {
            for (const char* file : {"KQDRVPU.DLL", "KQDRVBJ.DLL", "ZAVOVAV.EXE", "REDUVAR.DLL", "KQDRVED.DLL"})
                ASSERT_TRUE(DriverPackage::PlaceCompanion(file, DriverFolder())) << file;
            ASSERT_TRUE(DriverPackage::PlaceCompanion("KQCOMM.DLL", system));
        }
        m_uiData->driverName = s.driverName ? const_cast<LPWSTR>(s.driverName) : driverName;
        m_uiData->ppd->fileVersion = s.ppdVersion ? ppdVersion : nullptr;
        const WORD pages = m_uiData->pageCount;
        HWND page = Open();
        m_uiData->ppd->fileVersion = ppdVersion;
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(pages, m_uiData->pageCount) << "the page takes no part in the apply";
        EXPECT_EQ(LONG_PTR(m_uiData), GetWindowLongPtrA(page, DWLP_USER));

        EXPECT_EQ(s.shownName, ItemText(page, IDC_ABOUT_DRIVER_NAME));
        EXPECT_EQ("Version 5.20.0.17", ItemText(page, IDC_ABOUT_VERSION));
        EXPECT_EQ(s.copyright ? kCopyright : "", ItemText(page, IDC_ABOUT_COPYRIGHT));

        HWND list = GetDlgItem(page, IDC_ABOUT_FILES);
        ASSERT_EQ(int(std::size(kRows)), ListView_GetItemCount(list));
        for (int row = 0; row < int(std::size(kRows)); ++row) {
            SCOPED_TRACE(kRows[row].file);
            EXPECT_EQ(kRows[row].file, CellText(list, row, 0));
            const char* expected = s.placed ? kRows[row].placed : kRows[row].installed;
            EXPECT_EQ(row == 0 && !s.ppdVersion ? "N/A" : expected, CellText(list, row, 1));
        }
        EXPECT_EQ(0, int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)));

        if (s.gallery) {
            const std::filesystem::path folder = QV_GALLERY_DIR;
            std::filesystem::create_directories(folder);
            ShowWindow(page, SW_SHOW);
            std::string error;
            EXPECT_TRUE(QvSnapshotWindow(page, (folder / s.gallery).string(), error)) << error;
        }
        DestroyWindow(page);
    }
    m_uiData->driverName = driverName;
}

// The list's two columns share its width less a scroll bar's, under their
// captions; the page answers nothing but its start.
TEST_F(AboutPage, SplitsItsListAndAnswersOnlyItsStart)
{
    HWND page = Open();
    ASSERT_NE(nullptr, page);
    HWND list = GetDlgItem(page, IDC_ABOUT_FILES);
    RECT client = {};
    GetClientRect(list, &client);
    const int width = (client.right - GetSystemMetrics(SM_CXVSCROLL)) / 2;
    for (const auto& [column, caption] : {std::pair{0, "File"}, std::pair{1, "Version"}}) {
        SCOPED_TRACE(caption);
        char text[64] = {};
        LVCOLUMNA read = {};
        read.mask = LVCF_TEXT | LVCF_WIDTH;
        read.pszText = text;
        read.cchTextMax = sizeof(text);
        ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, WPARAM(column), LPARAM(&read)));
        EXPECT_EQ(caption, std::string(text));
        EXPECT_EQ(width, read.cx);
    }
    PSHNOTIFY apply = {{m_sheet, 0, UINT(PSN_APPLY)}, 1};
    EXPECT_EQ(FALSE, SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply)));
    EXPECT_EQ(0u, m_uiData->saveSettings) << "the OK of the sheet is the other pages' to note";
    DestroyWindow(page);

    // A version entry within the caller's buffer, always terminated.
    const std::u16string module = QvUtf16(DriverPackage::DriverFile("KQDRVUI.DLL"));
    struct TVersionCase {
        const char16_t* entry;
        DWORD size;
        BOOL found;
        std::u16string text;
    };
    for (const TVersionCase& c : {TVersionCase{u"FileVersion", ABOUT_TEXT_CHARS, TRUE, u"5.20.0.17"},
                                  TVersionCase{u"FileVersion", 5, TRUE, u"5.20"},
                                  TVersionCase{u"FileDescription", ABOUT_TEXT_CHARS, TRUE,
                                               u"Hallvik PostScript driver interface"},
                                  TVersionCase{u"ProductName", ABOUT_TEXT_CHARS, FALSE, u""}}) {
        WCHAR out[ABOUT_TEXT_CHARS + 1];
        std::fill(std::begin(out), std::end(out), u'#');
        EXPECT_EQ(c.found, GetVerInfo(module.c_str(), c.entry, out, c.size));
        EXPECT_EQ(c.text, std::u16string(out));
        EXPECT_EQ(u'#', out[c.size]) << "nothing past the buffer";
    }
}

} // namespace
