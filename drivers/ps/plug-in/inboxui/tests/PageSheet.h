#pragma once
// One of the plug-in's document pages on a sheet of its own, as compstui
// would show it: the plug-in loaded as the core loads it, a core answering
// the printer description's features from a table, the page made from the
// record the plug-in added, and its notifications sent as the sheet sends
// them. A modal dialog the page opens is driven by a script run inside its
// loop.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UiPlugInSupport.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrSht.h"
#include "platform/ui/Resource.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/Window.h"
#include "platform/win32/Memory.h"
#include "render/PlugInDevMode.h"

namespace {

inline std::vector<PROPSHEETPAGEW>& AddedPageRecords()
{
    static std::vector<PROPSHEETPAGEW> pages;
    return pages;
}

inline LONG_PTR CALLBACK PageRecordingSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM)
{
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
        AddedPageRecords().push_back(*reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
        return LONG_PTR(1000 + AddedPageRecords().size());
    }
    return function == CPSFUNC_SET_RESULT ? 1 : 0;
}

// The script of the next modal dialog and the caption it waits for.
struct TDialogScript {
    std::string caption;
    std::function<void(HWND)> run;
};

struct TFoundDialog {
    const std::string* caption;
    HWND found;
};

inline BOOL CALLBACK FindCaptionedDialog(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<TFoundDialog*>(lParam);
    char className[32] = {}, text[256] = {};
    GetClassNameA(window, className, sizeof(className));
    GetWindowTextA(window, text, sizeof(text));
    if (std::string(className) == WC_DIALOG && *search->caption == text)
        search->found = window;
    return TRUE;
}

// The dialog with this caption, the newest shown; null when none is up.
inline HWND DialogCaptioned(const std::string& caption)
{
    TFoundDialog search{&caption, nullptr};
    EnumWindows(&FindCaptionedDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs the script on its dialog; a dialog the script leaves up, or one of
// another caption, is cancelled so that its loop cannot hold the case.
inline LRESULT CALLBACK ScriptWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        // The script lives with the window: the class is registered once
        // for the program, by whichever case comes first.
        auto* pending = reinterpret_cast<TDialogScript*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!pending)
            return 0;
        TDialogScript script = std::move(*pending);
        *pending = TDialogScript{};
        HWND dialog = DialogCaptioned(script.caption);
        EXPECT_NE(nullptr, dialog) << script.caption;
        if (dialog && script.run)
            script.run(dialog);
        if (dialog && IsWindow(dialog) && IsWindowVisible(dialog)) {
            ADD_FAILURE() << "the script left " << script.caption << " up";
            EndDialog(dialog, IDCANCEL);
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class PageSheet
{
public:
    PageSheet()
    {
        AddedPageRecords().clear();
        EXPECT_TRUE(m_loaded.Ready());
        if (m_loaded.Ready()) {
            EXPECT_EQ(S_OK, m_loaded.plugIn->PublishDriverInterface(&core));
        }
        m_heap = HeapCreate(0, 0, 0);
        OEMDMPARAM dm = {};
        dm.cbSize = sizeof(dm);
        dm.pOEMDMOut = &part;
        dm.cbBufSize = sizeof(part);
        if (m_loaded.Ready()) {
            EXPECT_EQ(S_OK, m_loaded.plugIn->DevMode(OEMDM_DEFAULT, &dm));
        }
        publicPart.dmSize = sizeof(publicPart);
        publicPart.dmColor = 2;
        params.cbSize = sizeof(params);
        params.poemuiobj = &m_object;
        params.hOEMHeap = m_heap;
        params.pOEMDM = &part;
        params.pPublicDM = &publicPart;
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &ScriptWindowProc;
        windowClass.lpszClassName = "QvPageScript";
        RegisterClassA(&windowClass);
        m_scriptWindow = CreateWindowExA(0, "QvPageScript", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                         nullptr);
        EXPECT_NE(nullptr, m_scriptWindow);
        SetWindowLongPtrA(m_scriptWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_script));
    }
    ~PageSheet()
    {
        Close();
        if (m_scriptWindow)
            DestroyWindow(m_scriptWindow);
        HeapDestroy(m_heap);
        QvTakeMessageBoxes();
    }

    // The plug-in's sheet on the printer, with the page of the template.
    HWND Open(HANDLE printer, WORD templateId)
    {
        params.hPrinter = printer;
        AddedPageRecords().clear();
        m_info = {};
        m_info.cbSize = sizeof(m_info);
        m_info.Version = PROPSHEETUI_INFO_VERSION;
        m_info.Reason = PROPSHEETUI_REASON_INIT;
        m_info.hComPropSheet = reinterpret_cast<HANDLE>(0x5150);
        m_info.pfnComPropSheet = &PageRecordingSheet;
        m_info.lParamInit = reinterpret_cast<LPARAM>(&params);
        EXPECT_EQ(S_OK, m_loaded.plugIn->DocumentPropertySheets(&m_info, 0));
        m_open = true;
        sheet = CreateWindowExA(0, "STATIC", "sheet", WS_POPUP, 0, 0, 500, 400, nullptr, nullptr, nullptr, nullptr);
        for (const PROPSHEETPAGEW& record : AddedPageRecords())
            if (WORD(reinterpret_cast<ULONG_PTR>(record.pszTemplate)) == templateId) {
                m_record = record;
                page = CreateDialogParamA(record.hInstance, MAKEINTRESOURCEA(templateId), sheet, record.pfnDlgProc,
                                          reinterpret_cast<LPARAM>(&m_record));
            }
        EXPECT_NE(nullptr, page) << templateId;
        return page;
    }

    // The page's answer to the notification.
    LONG_PTR Notify(UINT code)
    {
        PSHNOTIFY notice = {};
        notice.hdr.hwndFrom = sheet;
        notice.hdr.code = code;
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }

    // The sheet goes away, applied or cancelled; the plug-in's result.
    ULONG_PTR Close()
    {
        if (!m_open)
            return 0;
        m_open = false;
        if (sheet)
            DestroyWindow(sheet);
        sheet = page = nullptr;
        m_info.Reason = PROPSHEETUI_REASON_DESTROY;
        EXPECT_EQ(S_OK, m_loaded.plugIn->DocumentPropertySheets(&m_info, 0));
        return m_info.Result;
    }

    HWND Control(int id) const { return GetDlgItem(page, id); }

    // Clicks the control, running the script on the modal dialog of the
    // caption once the click has opened it.
    void ClickWithDialog(int id, const std::string& caption, std::function<void(HWND)> script)
    {
        m_script = TDialogScript{caption, std::move(script)};
        EXPECT_TRUE(PostMessageA(m_scriptWindow, WM_APP, 0, 0));
        EXPECT_TRUE(QvUiClick(Control(id)));
        EXPECT_FALSE(m_script.run) << "the dialog's script never ran";
        m_script = TDialogScript{};
        QvUiPumpUntilIdle();
    }

    std::string Text(int id) const
    {
        char buffer[2048] = {};
        GetDlgItemTextA(page, id, buffer, sizeof(buffer));
        return buffer;
    }

    TableCore core;
    PlugInDevMode part{};
    DEVMODEW publicPart{};
    OEMUIPSPARAM params{};
    HWND sheet = nullptr;
    HWND page = nullptr;

private:
    LoadedUiPlugIn m_loaded;
    HANDLE m_heap = nullptr;
    OEMUIOBJ m_object{};
    PROPSHEETUI_INFO m_info{};
    PROPSHEETPAGEW m_record{};
    bool m_open = false;
    HWND m_scriptWindow = nullptr;
    TDialogScript m_script;
};

inline std::string Narrow(LPCWSTR text)
{
    return QvUtf8(text);
}

template <size_t N> void SetWide(WCHAR (&field)[N], const char* text)
{
    const std::u16string wide = QvUtf16(text);
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, wide.data(), std::min(wide.size(), N - 1) * sizeof(WCHAR));
}

}
