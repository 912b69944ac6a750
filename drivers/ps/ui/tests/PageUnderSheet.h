#pragma once
// A page of the driver's sheets as its sheet drives it: made from its
// template with the UiData of a printer of the package's driver, under a
// recording window that stands for the sheet. What the sheet hears and the
// message boxes the page shows are the cases' to take.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "platform/gdi/Snapshot.h"
#include "platform/spooler/WinSpool.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/PpdObj.h"
#include "ui/PsDevMode.h"
#include "ui/SpinControl.h"
#include "ui/UiData.h"

// What the sheet heard from its pages: "changed" and "unchanged", each
// "... without its page" when the notice does not name the page.
inline std::vector<std::string>& SheetHeard()
{
    static std::vector<std::string> heard;
    return heard;
}

inline std::vector<std::string> TakeHeard()
{
    std::vector<std::string> heard;
    heard.swap(SheetHeard());
    return heard;
}

inline std::vector<std::string> TakeBoxTexts()
{
    std::vector<std::string> texts;
    for (const QvMessageBoxRecord& box : QvTakeMessageBoxes())
        texts.push_back(box.text);
    return texts;
}

inline const UIGROUP* FeatureNamed(const PPDOBJ* ppd, const char* name)
{
    for (const UIGROUP* feature = ppd->features; feature; feature = (const UIGROUP*)feature->list.next)
        if (std::strcmp(feature->list.name, name) == 0)
            return feature;
    return nullptr;
}

// The option's place among the feature's options; -1 when it has none of
// that keyword.
inline int OptionIndex(const UIGROUP* feature, const std::string& keyword)
{
    int index = 0;
    for (const LISTOBJ* option = (const LISTOBJ*)feature->options; option; option = option->next, ++index)
        if (keyword == option->name)
            return index;
    return -1;
}

// What one page's cases are made of.
struct TSheetPage
{
    const char* ppdName;      // the PPD's file name in the package
    const char* printerName;  // unless a case names its own
    WORD templateId;
    DLGPROC procedure;
    const char* sheetClass;   // the recording sheet's window class
};

class CPageUnderSheet
{
public:
    CPageUnderSheet(const TSheetPage& page, const std::string& ppdBytes)
        : m_package(page.ppdName, ppdBytes), m_kind(page)
    {
    }
    ~CPageUnderSheet() { Close(); }
    CPageUnderSheet(const CPageUnderSheet&) = delete;
    CPageUnderSheet& operator=(const CPageUnderSheet&) = delete;

    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(Attach());
        ASSERT_NO_FATAL_FAILURE(ReadUiData());
        ASSERT_NO_FATAL_FAILURE(OpenSheet());
    }

    // The package's module attached and a printer of its driver added,
    // unless the printer stays from an earlier sheet; placeBeside puts what
    // the case needs beside the driver before the printer is added.
    void Attach(const std::function<void()>& placeBeside = {}, const char* printerName = nullptr)
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        if (placeBeside) {
            ASSERT_NO_FATAL_FAILURE(placeBeside());
        }
        if (!Printer()) {
            ASSERT_NO_FATAL_FAILURE(m_attached.Attach(m_package, printerName ? printerName : m_kind.printerName));
        }
    }

    // The printer's UiData for a user who may change the settings; the
    // case may change it further before the page is made.
    void ReadUiData()
    {
        m_uiData = FillUiData(Printer(), nullptr);
        ASSERT_NE(nullptr, m_uiData);
        m_uiData->mayChange = 1;
    }

    // The recording sheet of that caption, and the page made on it.
    void OpenSheet(const char* caption = "")
    {
        WNDCLASSA sheetClass = {};
        sheetClass.lpszClassName = m_kind.sheetClass;
        sheetClass.lpfnWndProc = SheetProcedure;
        ASSERT_TRUE(RegisterClassA(&sheetClass));
        m_registered = true;
        m_sheet = CreateWindowExA(0, m_kind.sheetClass, caption, WS_POPUP, 0, 0, 600, 600, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(nullptr, m_sheet);
        m_page = MakePage(m_kind.templateId, m_kind.procedure);
        ASSERT_NE(nullptr, m_page);
        SheetHeard().clear();
        QvTakeMessageBoxes();
        QvTakeHelpRequests();
    }

    // Another page from its template on the same sheet and settings.
    HWND MakePage(WORD templateId, DLGPROC procedure)
    {
        PROPSHEETPAGEW sheetPage = {};
        sheetPage.dwSize = sizeof(sheetPage);
        sheetPage.lParam = reinterpret_cast<LPARAM>(m_uiData);
        return CreateDialogParamW(GetLangResModule(), MAKEINTRESOURCEW(templateId), m_sheet, procedure,
                                  reinterpret_cast<LPARAM>(&sheetPage));
    }

    // The sheet and its UiData given back; the printer stays.
    void CloseSheet()
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        if (m_registered)
            UnregisterClassA(m_kind.sheetClass, nullptr);
        if (m_uiData)
            FreeUiData(m_uiData);
        m_sheet = m_page = nullptr;
        m_registered = false;
        m_uiData = nullptr;
        QvTakeMessageBoxes();
    }

    void Close()
    {
        CloseSheet();
        // The next page of the case adds its printer under the same name.
        if (Printer())
            DeletePrinter(Printer());
        m_attached.Release();
    }

    // The page's answer in DWLP_MSGRESULT.
    LONG_PTR Notify(UINT code, LPARAM lParam = 0) { return NotifyPage(m_page, code, lParam); }
    LONG_PTR NotifyPage(HWND page, UINT code, LPARAM lParam = 0)
    {
        SetWindowLongPtrA(page, DWLP_MSGRESULT, -7);
        PSHNOTIFY notify = {{m_sheet, 0, code}, lParam};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }

    // A control's notice, which carries the control as a control sends it,
    // or what else a control of the driver's own puts there.
    void Command(int id, WORD code) { Command(id, code, reinterpret_cast<LPARAM>(Item(id))); }
    void Command(int id, WORD code, LPARAM lParam) { SendMessageW(m_page, WM_COMMAND, MAKEWPARAM(id, code), lParam); }

    // The user types into a spin control's edit box.
    void Type(int spin, const char* text)
    {
        HWND edit = GetDlgItem(Item(spin), HLVSCROLL_EDIT_ID);
        SetWindowTextA(edit, text);
        SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    }
    std::string Text(int spin) const
    {
        char text[32] = {};
        GetWindowTextA(GetDlgItem(Item(spin), HLVSCROLL_EDIT_ID), text, sizeof(text));
        return text;
    }

    const UIGROUP* Feature(const char* name) const { return FeatureNamed(m_uiData->ppd, name); }
    // The feature's selected option, in the printer's data for an
    // installable option, else in the DEVMODE.
    BYTE& Selection(const char* featureName)
    {
        const UIGROUP* feature = Feature(featureName);
        EXPECT_NE(nullptr, feature) << featureName;
        static BYTE none = 0;
        if (!feature)
            return none;
        return feature->printerFeature ? m_uiData->printerData.features[feature->classIndex]
                                       : m_uiData->devMode.features[feature->classIndex];
    }

    // The page as the user sees it, painted to the gallery under that name.
    void Snapshot(const std::string& name)
    {
        const std::filesystem::path folder = QV_GALLERY_DIR;
        std::filesystem::create_directories(folder);
        ShowWindow(m_page, SW_SHOW);
        std::string error;
        EXPECT_TRUE(QvSnapshotWindow(m_page, (folder / (name + ".png")).string(), error)) << error;
    }

    bool Checked(int id) const { return IsDlgButtonChecked(m_page, id) == BST_CHECKED; }
    bool Visible(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    HWND Item(int id) const { return GetDlgItem(m_page, id); }
    HANDLE Printer() const { return m_attached.Printer(); }
    PSDEVMODE& DevMode() { return m_uiData->devMode; }

    DriverPackage m_package;
    AttachedPackage m_attached;
    UiData* m_uiData = nullptr;
    HWND m_sheet = nullptr;
    HWND m_page = nullptr;

private:
    static LRESULT CALLBACK SheetProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == PSM_CHANGED)
            SheetHeard().push_back(wParam ? "changed" : "changed without its page");
        else if (message == PSM_UNCHANGED)
            SheetHeard().push_back(wParam ? "unchanged" : "unchanged without its page");
        return DefWindowProcA(window, message, wParam, lParam);
    }

    const TSheetPage m_kind;
    bool m_registered = false;
};
