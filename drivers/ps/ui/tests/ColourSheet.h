/*
 * Sets up everything a colour page needs and lets a test play both the sheet and the user. Open
 * attaches the packaged driver's printer, fills its UiData and makes the sheet window; OpenPage
 * calls it and then creates the page on that UiData. From there a test sends messages through
 * Notify, Command, Click and Pick and reads the outcome from the controls or from the settings in
 * UiData, which page and test share. What the page tells its sheet goes into one static list that
 * TakeHeard empties. Close takes it all down in the reverse direction, windows first.
 */
#pragma once
// A printer of the package's driver on a colour variant of the hand-written
// PPD, with its UiData, under a window that stands for the sheet and
// records what its pages tell it; the colour page made on it from the
// language module's template, as the sheet makes it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "FixturePpds.h"
#include "platform/gdi/Snapshot.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "testing/DriverPackage.h"
#include "ui/ColorPage.h"
#include "ui/ModuleInit.h"
#include "ui/OptionControlMessages.h"
#include "ui/OptionLists.h"
#include "ui/PpdObj.h"
#include "ui/UiData.h"

// Open or OpenPage must succeed before the other methods are used, as those rely on m_uiData and
// m_page without checking them. Copying is ruled out because one object owns the windows, the
// printer and the UiData.
class CColourSheet
{
public:
    // The path is initialised before the package that reads the PPD through it, which holds only
    // while m_ppdPath is declared first. An empty path is reported by Open, because gtest's fatal
    // assertions can't be used in a constructor.
    explicit CColourSheet(EPpdVariant variant)
        : m_ppdPath(PpdVariantPath(variant)), m_package("KQDRVPG.PPD", ReadPpdText(m_ppdPath))
    {
    }
    ~CColourSheet() { Close(); }
    CColourSheet(const CColourSheet&) = delete;
    CColourSheet& operator=(const CColourSheet&) = delete;

    // A failed assertion only returns from this method, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. Whatever was made by then is released by Close, which checks each
    // piece.
    void Open()
    {
        ASSERT_FALSE(m_ppdPath.empty()) << "a line the variant edits is missing";
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, "Hallvik Colour"));
        m_uiData = FillUiData(m_attached.Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        // The page is editable unless a test sets this to 0 and activates it again.
        m_uiData->mayChange = 1;
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = kSheetClass;
        sheetClass.lpfnWndProc = SheetProcedure;
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        // Noted at once, so that Close unregisters the class even if creating the window fails.
        m_registered = true;
        m_sheet = CreateWindowExA(0, kSheetClass, "", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, m_sheet);
        // These records outlive a single fixture; without emptying them a test could find the
        // messages and help requests of the one before.
        Heard().clear();
        QvTakeMessageBoxes();
        QvTakeHelpRequests();
    }
    void OpenPage()
    {
        ASSERT_NO_FATAL_FAILURE(Open());
        // Lives only until this method returns. The page is handed its address while it is being
        // created and has to take the UiData pointer out of lParam then.
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        m_page = CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(IDD_COLOR), m_sheet, fnColorDlg,
                                    reinterpret_cast<LPARAM>(&sheetPage));
        ASSERT_NE(nullptr, m_page);
        // Whatever the page reported while it was being set up is dropped, so the first step hears
        // only its own messages.
        Heard().clear();
    }

    void Close()
    {
        // The page goes with its sheet, and both must be gone before the class can be unregistered
        // and before the UiData they work on is freed. The printer is deleted only after that.
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_registered)
            UnregisterClassA(kSheetClass, nullptr);
        if (m_uiData)
            FreeUiData(m_uiData);
        if (m_attached.Printer())
            DeletePrinter(m_attached.Printer());
        m_attached.Release();
        m_sheet = m_page = nullptr;
        m_registered = false;
        m_uiData = nullptr;
        QvTakeMessageBoxes();
    }

    // What the sheet heard from its page since the last call.
    static std::vector<std::string> TakeHeard()
    {
        std::vector<std::string> heard;
        // The swap leaves the shared list empty, so nothing is reported twice.
        heard.swap(Heard());
        return heard;
    }

    LONG_PTR Notify(UINT code, LPARAM lParam = 0)
    {
        // A value no handler is expected to give, so that an answer of 0 can be told from no
        // answer at all.
        SetWindowLongPtrA(m_page, DWLP_MSGRESULT, -7);
        PSHNOTIFY notify = {{m_sheet, 0, code}, lParam};
        SendMessageW(m_page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        return GetWindowLongPtrA(m_page, DWLP_MSGRESULT);
    }
    void Command(int id, WORD code, LPARAM lParam)
    {
        SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    }
    // The user clicks a box or radio, which takes the click first.
    void Click(int id, BOOL check = TRUE)
    {
        // CheckDlgButton sends no notification, so BN_CLICKED has to follow by hand; by then the
        // page's handler finds the new state in place.
        CheckDlgButton(m_page, id, check ? BST_CHECKED : BST_UNCHECKED);
        Command(id, BN_CLICKED, LPARAM(Item(id)));
    }

    const UIGROUP* Feature(const char* name) const
    {
        for (const UIGROUP* f = m_uiData->ppd->features; f; f = (const UIGROUP*)f->list.next)
            if (std::strcmp(f->list.name, name) == 0)
                return f;
        return nullptr;
    }
    // The option's place in the feature's list, counted from 0, which is also the value stored as
    // the selection: the third option gives 2. A missing feature or option gives -1.
    int OptionIndex(const char* featureName, const char* option) const
    {
        const UIGROUP* feature = Feature(featureName);
        int index = 0;
        for (const LISTOBJ* o = feature ? (const LISTOBJ*)feature->options : nullptr; o; o = o->next, ++index)
            if (std::strcmp(o->name, option) == 0)
                return index;
        return -1;
    }
    // A reference into the settings, so a test can also store a selection without the page
    // knowing. For an unknown feature the test fails and gets a spare byte to read or write
    // instead.
    BYTE& Selection(const char* featureName)
    {
        static BYTE none = 0;
        const UIGROUP* feature = Feature(featureName);
        EXPECT_NE(nullptr, feature) << featureName;
        return feature ? m_uiData->devMode.features[feature->classIndex] : none;
    }
    // The user picks the feature's option in the colour features list.
    void Pick(const char* featureName, const char* option)
    {
        const UIGROUP* feature = Feature(featureName);
        ASSERT_NE(nullptr, feature) << featureName;
        HWND list = Item(IDC_COLOR_FEATURES);
        int row = -1;
        const LRESULT rows = SendMessageW(list, MCSB_ROW_COUNT, 0, 0);
        // The rows are searched for the feature's classIndex, since a feature's place in the grid
        // need not be its place in the PPD.
        for (LRESULT r = 0; r < rows && row < 0; ++r)
            if (SendMessageW(list, MCSB_GET_VALUE, WPARAM(r), 0) == feature->classIndex)
                row = int(r);
        ASSERT_LE(0, row) << featureName << " has no row";
        const int index = OptionIndex(featureName, option);
        ASSERT_LE(0, index) << option;
        SendMessageW(list, MCSB_SET_CURRENT, WPARAM(row), index);
        // Sent in the form the list uses for a user's pick, with the row in the low word and the
        // notification in the high word.
        Command(IDC_COLOR_FEATURES, LCB_PICKED, MAKELPARAM(row, LCB_PICKED));
    }

    // The window painted to the gallery as build/test/gallery/<name>.png.
    static void Paint(HWND window, const char* name)
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        ShowWindow(window, SW_SHOW);
        std::string error;
        EXPECT_TRUE(QvSnapshotWindow(window, (folder / (std::string(name) + ".png")).string(), error)) << error;
    }

    bool Checked(int id) const { return IsDlgButtonChecked(m_page, id) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    // Reads the control's own style. IsWindowVisible would also ask its parents, and the sheet is
    // created hidden, so it would give false for every control.
    bool Visible(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    HWND Item(int id) const { return GetDlgItem(m_page, id); }
    PSDEVMODE& DevMode() { return m_uiData->devMode; }

    std::string m_ppdPath;
    DriverPackage m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;
    bool m_registered = false;

private:
    static constexpr const char* kSheetClass = "QvColourSheet";

    // Static because the window procedure is a plain callback with no object at hand; all sheets
    // therefore share it.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    static LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == PSM_CHANGED)
            Heard().push_back("changed");
        else if (message == PSM_UNCHANGED)
            Heard().push_back("unchanged");
        return DefWindowProcA(window, message, wParam, lParam);
    }
};
