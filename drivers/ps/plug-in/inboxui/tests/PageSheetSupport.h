#pragma once
// The plug-in's document sheet as a test opens it: its pages made over a
// frame that counts the changes they report, the core's standard items
// with a driver object that records what the plug-in tells it, and the
// steps a user takes in the modal dialogs the pages open, run inside their
// modal loops.
#include <deque>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "inboxui/UiPageContext.h"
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

// What every test program's sheets share, one for the whole program: the
// frame's window class and the queue its windows run.
// The user's steps, each run from the thread's queue so that a step that
// opens a modal dialog lets the next ones run inside its loop.
inline std::deque<std::function<void()>>& Steps()
{
    static std::deque<std::function<void()>> steps;
    return steps;
}
constexpr UINT kRunStep = WM_APP + 7;
constexpr UINT kCloseLeftDialogs = WM_APP + 8;

inline LRESULT CALLBACK StepWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kCloseLeftDialogs) {
        // A step that failed left its dialog up: cancel the newest one, and
        // come back for the one below it, a bounded number of times.
        HWND dialog = nullptr;
        for (HWND found = QvUiFind(nullptr, -1, "#32770", nullptr); found;
             found = FindWindowExA(nullptr, found, "#32770", nullptr))
            if ((GetWindowLongA(found, GWL_STYLE) & WS_CHILD) == 0 && IsWindowEnabled(found))
                dialog = found;
        if (dialog && wParam < 16) {
            EndDialog(dialog, IDCANCEL);
            PostMessageA(window, kCloseLeftDialogs, wParam + 1, 0);
        }
        return 0;
    }
    if (message == kRunStep && !Steps().empty()) {
        std::function<void()> step = std::move(Steps().front());
        Steps().pop_front();
        step();
        return 0;
    }
    if (message == PSM_CHANGED) {
        SetWindowLongPtrA(window, GWLP_USERDATA, GetWindowLongPtrA(window, GWLP_USERDATA) + 1);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

inline const char* FrameClass()
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &StepWindowProc;
        windowClass.lpszClassName = "QvTestSheetFrame";
        RegisterClassA(&windowClass);
        registered = true;
    }
    return "QvTestSheetFrame";
}

struct TRecordedUpdate {
    POPTITEM item;
    DWORD previous;
    DWORD mode;
};
inline std::vector<TRecordedUpdate>& Updates()
{
    static std::vector<TRecordedUpdate> updates;
    return updates;
}
inline BOOL RecordUpdate(PVOID, PVOID item, DWORD previous, DWORD mode)
{
    Updates().push_back({static_cast<POPTITEM>(item), previous, mode});
    return TRUE;
}

namespace {

inline TTestDriver PageDriver()
{
    TTestDriver driver;
    driver.configFile = "QVCONFIG.dll";
    driver.files[driver.configFile] = "";
    driver.files["KQUIPLUG.dll"] = std::string("@") + QV_KQUIPLUG_PATH;
    driver.files["KQUIPLUG.rc.txt"] = std::string("@") + QV_KQUIPLUG_RESOURCES;
    driver.dependents = {"KQUIPLUG.dll", "KQUIPLUG.rc.txt"};
    return driver;
}

// The dialog that holds a control of this id, which no page has.
inline HWND DialogWith(int control)
{
    HWND found = QvUiFind(nullptr, control, nullptr, nullptr);
    return found ? GetParent(found) : nullptr;
}

inline HWND DialogTitled(const char* title)
{
    return QvUiFind(nullptr, -1, "#32770", title);
}

inline std::string Utf8(const std::u16string& text)
{
    return QvUtf8(text.c_str(), int(text.size()));
}

inline std::string TextOf(HWND window)
{
    char buffer[1024] = {};
    GetWindowTextA(window, buffer, sizeof(buffer));
    return buffer;
}

LONG_PTR CALLBACK AddingSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM);

inline std::vector<PROPSHEETPAGEW>& AddedPages()
{
    static std::vector<PROPSHEETPAGEW> pages;
    return pages;
}

inline LONG_PTR CALLBACK AddingSheet(HANDLE, UINT function, LPARAM lParam1, LPARAM)
{
    if (function == CPSFUNC_ADD_PROPSHEETPAGEW) {
        AddedPages().push_back(*reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
        return LONG_PTR(AddedPages().size());
    }
    return 0;
}

// A document sheet of the plug-in on a printer of its own driver: the
// standard items it was given, the frame and the pages by template.
class PageSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Steps().clear();
        Updates().clear();
        AddedPages().clear();
        QvTakeMessageBoxes();
        ASSERT_TRUE(loaded.Ready());
        ASSERT_EQ(S_OK, loaded.plugIn->PublishDriverInterface(&core));
        heap = HeapCreate(0, 0, 0);
        OEMDMPARAM dm = {};
        dm.cbSize = sizeof(dm);
        dm.pOEMDMOut = &part;
        dm.cbBufSize = sizeof(part);
        ASSERT_EQ(S_OK, loaded.plugIn->DevMode(OEMDM_DEFAULT, &dm));
        printer = std::make_unique<TestDriverPrinter>(PageDriver());
        params.cbSize = sizeof(params);
        params.poemuiobj = &object;
        params.hOEMHeap = heap;
        params.pOEMDM = &part;
        params.hPrinter = printer->handle;
        frame = CreateWindowExA(0, FrameClass(), "sheet", WS_POPUP, 0, 0, 520, 460, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_NE(nullptr, frame);
    }

    void TearDown() override
    {
        Steps().clear();
        if (opened) {
            PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_DESTROY);
            info.UserData = userData;
            loaded.plugIn->DocumentPropertySheets(&info, 0);
        }
        DestroyWindow(frame);
        HeapDestroy(heap);
        QvTakeMessageBoxes();
    }

    PROPSHEETUI_INFO Info(WORD reason)
    {
        PROPSHEETUI_INFO info = {};
        info.cbSize = sizeof(info);
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.Reason = reason;
        info.hComPropSheet = reinterpret_cast<HANDLE>(0x5150);
        info.pfnComPropSheet = &AddingSheet;
        info.lParamInit = reinterpret_cast<LPARAM>(&params);
        return info;
    }

    // CommonUIProp over the items, then the sheet's pages; the standard page
    // activated once, as the core's sheet shows it first.
    void Open(std::vector<OPTITEM>& items)
    {
        OEMCUIPPARAM param = {};
        param.cbSize = sizeof(param);
        param.poemuiobj = &object;
        param.hPrinter = params.hPrinter;
        param.hOEMHeap = heap;
        param.pOEMDM = &part;
        param.pDrvOptItems = items.data();
        param.cDrvOptItems = DWORD(items.size());
        param.pOEMOptItems = items.data() + items.size();
        ASSERT_EQ(S_OK, loaded.plugIn->CommonUIProp(OEMCUIP_DOCPROP, &param));
        PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
        ASSERT_EQ(S_OK, loaded.plugIn->DocumentPropertySheets(&info, 0));
        opened = true;
        userData = info.UserData;
        context = reinterpret_cast<UiPageContext*>(info.UserData);
        standard = param;
        ActivateStandardPage(items);
    }

    void ActivateStandardPage(std::vector<OPTITEM>& items)
    {
        HWND page = CreateWindowExA(0, "STATIC", "standard", WS_CHILD, 0, 0, 300, 200, frame, nullptr, nullptr,
                                    nullptr);
        CPSUICBPARAM cb = {};
        cb.cbSize = sizeof(cb);
        cb.Reason = CPSUICB_REASON_SETACTIVE;
        cb.hDlg = page;
        cb.pOptItem = items.data();
        cb.cOptItem = DWORD(items.size());
        standard.OEMCUIPCallback(&cb, &standard);
        DestroyWindow(page);
    }

    HWND Page(WORD id)
    {
        for (PROPSHEETPAGEW& record : AddedPages()) {
            if (WORD(reinterpret_cast<ULONG_PTR>(record.pszTemplate)) != id)
                continue;
            HWND page = CreateDialogParamA(record.hInstance, MAKEINTRESOURCEA(id), frame, record.pfnDlgProc,
                                           reinterpret_cast<LPARAM>(&record));
            EXPECT_NE(nullptr, page) << id << " error " << GetLastError();
            return page;
        }
        ADD_FAILURE() << "no page " << id;
        return nullptr;
    }

    LONG_PTR Notify(HWND page, UINT code)
    {
        PSHNOTIFY notice = {};
        notice.hdr.hwndFrom = frame;
        notice.hdr.code = code;
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }

    LONG_PTR Changes() const { return GetWindowLongPtrA(frame, GWLP_USERDATA); }

    // The steps run once the control's click has opened its dialog.
    void ClickThen(HWND control, std::vector<std::function<void()>> steps)
    {
        for (auto& step : steps) {
            Steps().push_back(std::move(step));
            PostMessageA(frame, kRunStep, 0, 0);
        }
        PostMessageA(frame, kCloseLeftDialogs, 0, 0);
        QvUiClick(control);
        QvUiPumpUntilIdle();
        EXPECT_TRUE(Steps().empty()) << "steps left over";
    }

    LoadedUiPlugIn loaded;
    TableCore core;
    OEMUIPROCS procs = {nullptr, &RecordUpdate};
    OEMUIOBJ object = {sizeof(OEMUIOBJ), &procs};
    HANDLE heap = nullptr;
    PlugInDevMode part;
    OEMUIPSPARAM params = {};
    std::unique_ptr<TestDriverPrinter> printer;
    HWND frame = nullptr;
    bool opened = false;
    ULONG_PTR userData = 0;
    UiPageContext* context = nullptr;
    OEMCUIPPARAM standard = {};
};

}
