#pragma once
// The option list controls on a plain window: the package's module attached
// so that the classes are registered with the real language module, a
// parent that keeps the commands its controls send, the classic system
// metrics the layouts are computed from, and the tick count held still
// until the case moves it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttachedPackage.h"
#include "WindowPixels.h"
#include "platform/gdi/Snapshot.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Help.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/UiTest.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TestClock.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"
#include "ui/OptionLists.h"

struct TParentCommand {
    int id;
    int code;
    LPARAM lParam;
    bool operator==(const TParentCommand&) const = default;
};
// A message a control passed on to its parent: help with the item it names.
struct TPassedMessage {
    UINT message;
    WPARAM wParam;
    HANDLE item;
    bool operator==(const TPassedMessage&) const = default;
};

class OptionListWindows : public ::testing::Test
{
protected:
    static constexpr const char* kParentClass = "QvOptionListParent";
    // The classic desktop's: thin borders, a 16-pixel scroll bar, an
    // 18-pixel caption.
    static constexpr int kBorder = 1, kScrollWidth = 16, kCaption = 18;

    OptionListWindows() = default;
    // The same windows on a driver whose data file is that PPD.
    OptionListWindows(const std::string& ppdName, const std::string& ppd) : m_package(ppdName, ppd) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.AttachModule(m_package));
        QvSetTestTicks(&m_ticks);
        for (int metric : {SM_CXBORDER, SM_CYBORDER})
            QvSetSystemMetric(metric, kBorder);
        QvSetSystemMetric(SM_CXVSCROLL, kScrollWidth);
        QvSetSystemMetric(SM_CYCAPTION, kCaption);
        Font() = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans");
        ASSERT_NE(nullptr, Font());
        WNDCLASSA parentClass = {};
        parentClass.lpfnWndProc = &ParentProcedure;
        parentClass.lpszClassName = kParentClass;
        ASSERT_NE(0, RegisterClassA(&parentClass));
        m_parent = CreateWindowExA(0, kParentClass, "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(nullptr, m_parent);
        Commands().clear();
        Passed().clear();
        QvTakeMessageBoxes();
    }

    void TearDown() override
    {
        if (m_dialog)
            DestroyWindow(m_dialog);
        if (m_parent)
            DestroyWindow(m_parent);
        UnregisterClassA(kParentClass, nullptr);
        if (Font())
            DeleteObject(Font());
        Font() = nullptr;
        QvResetKeyState();
        for (int metric : {SM_CXBORDER, SM_CYBORDER, SM_CXVSCROLL, SM_CYCAPTION})
            QvSetSystemMetric(metric, -1);
        QvSetTestTicks(nullptr);
        m_attached.Release();
        QvTakeMessageBoxes();
    }

    // A control of the class on the parent, as a page's template would make it.
    HWND Control(const char* className, const char* text, int width, int height, int id = 100)
    {
        return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, width, height,
                               m_parent, (HMENU)(INT_PTR)id, GetLangResModule(), nullptr);
    }

    // The test template's dialog, shown, with the focus where it put it.
    HWND Dialog(int templateId)
    {
        m_dialog = CreateDialogParamA(GetLangResModule(), MAKEINTRESOURCE(templateId), nullptr, &DialogProcedure, 0);
        if (m_dialog)
            ShowWindow(m_dialog, SW_SHOW);
        return m_dialog;
    }

    // A key pressed in the dialog, what it posted run, and timers of up to
    // a quarter of a second run out.
    void Key(int key, bool shift)
    {
        QvSetKeyState(VK_SHIFT, shift);
        MSG message{GetFocus(), WM_KEYDOWN, WPARAM(key), 0, GetTickCount(), POINT{0, 0}};
        if (!IsDialogMessageA(m_dialog, &message))
            DispatchMessageA(&message);
        QvUiPumpUntilIdle();
        QvSetKeyState(VK_SHIFT, false);
        Advance(250);
    }

    void Advance(DWORD milliseconds)
    {
        m_ticks += milliseconds;
        QvSetTestTicks(&m_ticks);
        QvUiPumpUntilIdle();
    }

    static std::vector<TParentCommand>& Commands()
    {
        static std::vector<TParentCommand> commands;
        return commands;
    }
    static std::vector<TPassedMessage>& Passed()
    {
        static std::vector<TPassedMessage> passed;
        return passed;
    }
    // The parent's font, which the controls measure their rows in.
    static HFONT& Font()
    {
        static HFONT font = nullptr;
        return font;
    }

    HWND m_parent = nullptr;
    HWND m_dialog = nullptr;

private:
    static LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_COMMAND: Commands().push_back(TParentCommand{LOWORD(wParam), HIWORD(wParam), lParam}); return 0;
        case WM_GETFONT: return LRESULT(Font());
        case WM_NEXTDLGCTL: Passed().push_back(TPassedMessage{message, wParam, nullptr}); return 0;
        case WM_HELP:
            Passed().push_back(TPassedMessage{message, wParam, lParam ? ((const HELPINFO*)lParam)->hItemHandle : nullptr});
            return TRUE;
        default: return DefWindowProcA(window, message, wParam, lParam);
        }
    }
    static INT_PTR CALLBACK DialogProcedure(HWND, UINT message, WPARAM, LPARAM)
    {
        return message == WM_INITDIALOG;
    }

    static constexpr const char kPpd[] = "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Lists\"\n"
                                         "*DefaultPageSize: A4\n*PageSize A4: \"<</PageSize [595 842]>>setpagedevice\"\n";
    DriverPackage m_package{"KQDRVP1.PPD", kPpd};
    AttachedPackage m_attached;
    ULONGLONG m_ticks = 5000000;
};
